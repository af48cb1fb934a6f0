// The operating system's SNMP MIB-II agent ("inetmib1.dll") and SNMP utility
// functions ("snmpapi.dll"), both loaded at run time from the system
// directory, through which the network interface table is read.
#pragma once

#include "pbase/core/dynalink.h"
#include "pbase/network/sockets/ipsock.h"

#include "pbase/core/platform.h"

#include <snmp.h>

// The SNMP utility functions; what the agent allocates is freed with them.
class PSnmpUtilities : public PDynaLink
{
  PCLASSINFO(PSnmpUtilities, PDynaLink)

  public:
    PSnmpUtilities();

    // The library loaded with all of its functions found.
    bool IsLoaded() const override;

    void * MemAlloc(UINT size) const;
    void MemFree(void * memory) const;
    // False when the copy could not be made (the destination is then empty).
    bool OidCpy(AsnObjectIdentifier & destination, const AsnObjectIdentifier & source) const;
    void OidFree(AsnObjectIdentifier & oid) const;
    void AsnAnyFree(AsnAny & value) const;

  private:
    typedef LPVOID (SNMP_FUNC_TYPE * MemAllocFunction)(UINT);
    typedef VOID (SNMP_FUNC_TYPE * MemFreeFunction)(LPVOID);
    typedef SNMPAPI (SNMP_FUNC_TYPE * OidCpyFunction)(AsnObjectIdentifier *, AsnObjectIdentifier *);
    typedef VOID (SNMP_FUNC_TYPE * OidFreeFunction)(AsnObjectIdentifier *);
    typedef VOID (SNMP_FUNC_TYPE * AsnAnyFreeFunction)(AsnAny *);

    MemAllocFunction memAlloc;
    MemFreeFunction memFree;
    OidCpyFunction oidCpy;
    OidFreeFunction oidFree;
    AsnAnyFreeFunction asnAnyFree;
};


// A value answered by the agent, owned by the holder: an integer 0 until a
// query fills it.
class PSnmpValue
{
  public:
    explicit PSnmpValue(const PSnmpUtilities & utilities);
    PSnmpValue(const PSnmpValue &) = delete;
    PSnmpValue & operator=(const PSnmpValue &) = delete;
    ~PSnmpValue() { Release(); }

    // Frees the agent's buffer and makes the value an integer 0 again.
    void Release();

    AsnAny value;

  private:
    const PSnmpUtilities & utilities;
};


// An object identifier in the utility library's memory (which the agent may
// free and replace when it advances the identifier).
class PSnmpObjectId
{
  public:
    // Dotted decimal text; anything else, or text without a dot, gives an
    // empty identifier.
    PSnmpObjectId(const PSnmpUtilities & utilities, const char * dotted);
    PSnmpObjectId(const PSnmpObjectId &) = delete;
    PSnmpObjectId & operator=(const PSnmpObjectId &) = delete;
    ~PSnmpObjectId() { utilities.OidFree(oid); }

    UINT GetLength() const { return oid.idLength; }

    // The number at the index; the index must lie within the identifier.
    UINT & operator[](UINT index) { return oid.ids[index]; }

    // Whether the identifier begins with every number of the prefix.
    bool StartsWith(const PSnmpObjectId & prefix) const;

    AsnObjectIdentifier oid;

  private:
    const PSnmpUtilities & utilities;
};


// The process's MIB-II agent. Every use, and its lifetime, is serialised by
// the "WinSNMPLoader" hook's lock and then the library's own lock.
class PWin32SnmpLibrary : public PDynaLink
{
  PCLASSINFO(PWin32SnmpLibrary, PDynaLink)

  public:
    // Loads the agent and starts it; a failure is traced once and leaves the
    // library not loaded. Another agent name serves tests.
    explicit PWin32SnmpLibrary(const PString & agentName = "inetmib1.dll");

    // The agent and the utility functions both usable.
    bool IsLoaded() const override;

    // The process's library, built on first use under the loader's lock.
    // Hold that lock while using it: the loader deletes it at shut-down.
    static PWin32SnmpLibrary & Current();

    // The "WinSNMPLoader" start-up hook that owns the library.
    static WinSNMPLoader & GetLoader();

    PCriticalSection & GetMutex() { return mutex; }
    const PSnmpUtilities & GetUtilities() const { return utilities; }

    // One GET (SNMP_PDU_GET) or GET-NEXT (SNMP_PDU_GETNEXT) of the
    // identifier; the answer's identifier and value replace the caller's.
    bool Query(BYTE requestType, PSnmpObjectId & oid, PSnmpValue & value);

    bool GetInteger(PSnmpObjectId & oid, int & value);
    // Four bytes give an address; any other length a not-valid one.
    bool GetIpAddress(PSnmpObjectId & oid, PIPSocket::Address & address);
    bool GetString(PSnmpObjectId & oid, PString & text);
    // The value's length is reported whenever it is an octet string; one
    // longer than the buffer answers false. A shorter one is followed by a
    // zero byte.
    bool GetOctets(PSnmpObjectId & oid, void * buffer, UINT bufferSize, UINT & length);

    // The packet-capture driver's name for the adapter with the address;
    // empty when there is none.
    PString GetInterfaceName(const PIPSocket::Address & address) const;

    // The interface table from the agent (call under the lock), or the one
    // fail-safe interface of this host's own address when the agent cannot
    // be used.
    bool ReadInterfaceTable(PIPSocket::InterfaceTable & table, bool includeDown, bool includeLoopback);

  private:
    // One walk of the MIB's address table; true when it found a row.
    bool WalkAddressTable(PIPSocket::InterfaceTable & table, bool includeDown, bool includeLoopback);

    PCriticalSection mutex;
    PSnmpUtilities utilities;
    PFNSNMPEXTENSIONINIT extensionInit;
    PFNSNMPEXTENSIONQUERY extensionQuery;
};
