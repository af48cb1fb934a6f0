// Internet-protocol sockets (IPv4): the address value of the whole system,
// connect, bind and listen, local and peer addresses, host names, and the two
// process-wide host-name caches through which names are resolved.
#pragma once

#include "pbase/core/collections/dict.h"
#include "pbase/core/ptime.h"
#include "pbase/core/string/strlists.h"
#include "pbase/core/thread/sync.h"
#include "pbase/network/sockets/socket.h"

#include <iosfwd>

class PIPSocket : public PSocket
{
  PCLASSINFO(PIPSocket, PSocket)

  public:
    // An IPv4 address: four bytes in network order (the dotted text's first
    // byte first in memory) and a version, 4 once set, 0 for none. Valid
    // means version 4 and not 0.0.0.0, so the any-address and an address
    // never set behave alike.
    class Address : public PObject
    {
      PCLASSINFO(Address, PObject)

      public:
        Address() : value(0), version(0) { }
        // Dotted text (or "%interface"); host names are not resolved.
        explicit Address(const PString & text);
        // Four bytes set version 4; any other count leaves no address.
        Address(PINDEX length, const BYTE * bytes);
        Address(const in_addr & addr) : value(addr.s_addr), version(4) { }
        Address(BYTE b1, BYTE b2, BYTE b3, BYTE b4);
        // The value as it sits in an in_addr; 0 gives no address.
        Address(DWORD addr) : value(addr), version(addr != 0 ? 4 : 0) { }

        Address & operator=(const in_addr & addr);
        Address & operator=(DWORD addr);

        // The version, then the value read as a little-endian integer.
        Comparison Compare(const PObject & obj) const override;
        PINDEX HashValue() const override { return static_cast<PINDEX>(value); }
        // The dotted text.
        void PrintOn(std::ostream & strm) const override;
        PObject * Clone() const override { return new Address(*this); }

        // Parses dotted text, or "%name": the address of the first interface
        // whose name begins with name. Anything else gives no address.
        Address & FromString(const PString & text);
        // The same, answering whether the result is valid.
        static bool FromString(const PString & text, Address & address);

        bool IsValid() const { return version == 4 && value != 0; }
        bool IsAny() const { return !IsValid(); }
        // 127.0.0.1 exactly.
        bool IsLoopback() const;
        bool IsBroadcast() const;
        // 10/8, 172.16/12 or 192.168/16.
        bool IsRFC1918() const;

        unsigned GetVersion() const { return version; }
        // The value for version 4, else 0.
        DWORD GetValue() const { return version == 4 ? value : 0; }
        operator in_addr() const;
        BYTE Byte1() const { return Byte(0); }
        BYTE Byte2() const { return Byte(1); }

        using PObject::operator==;
        using PObject::operator!=;
        // With 0: whether the address is not valid; else the value.
        bool operator==(DWORD addr) const { return addr == 0 ? !IsValid() : value == addr; }
        bool operator!=(DWORD addr) const { return !operator==(addr); }
        bool operator==(const in_addr & addr) const { return Compare(Address(addr)) == EqualTo; }
        bool operator!=(const in_addr & addr) const { return !operator==(addr); }

        // The dotted decimal text ("0.0.0.0" for none).
        PString AsString() const;
        operator PString() const { return AsString(); }

        // 127.0.0.1, 255.255.255.255 and the (not valid) any-address.
        static const Address & GetLoopback();
        static const Address & GetBroadcast();
        static const Address & GetAny();

      private:
        BYTE Byte(int index) const { return reinterpret_cast<const BYTE *>(&value)[index]; }

        DWORD value;
        unsigned version;
    };

    // One network interface; defined with the interface table (win32/).
    class InterfaceEntry;
    typedef PArray<InterfaceEntry> InterfaceTable;

    PIPSocket() { }

    // The peer's host name and ":port"; empty without a peer.
    PString GetName() const override;

    // Dotted text or a host name, with the port field as remote port.
    bool Connect(const PString & host) override;
    bool Listen(unsigned queueSize = 5, WORD port = 0, Reusability reuse = AddressIsExclusive) override;

    using PSocket::OpenSocket;
    virtual bool OpenSocket(int family) = 0;

    // Connects to the address at the port field, first binding the local
    // interface and port when either is given. Failure closes the socket.
    virtual bool Connect(const Address & iface, WORD localPort, const Address & addr);
    virtual bool Connect(const Address & iface, const Address & addr);
    virtual bool Connect(WORD localPort, const Address & addr);
    virtual bool Connect(const Address & addr);

    // Opens the socket when closed and binds it; port 0 lets the system
    // choose, and the port field becomes the bound port. Failure closes it.
    virtual bool Listen(const Address & bind, unsigned queueSize = 5, WORD port = 0,
                        Reusability reuse = AddressIsExclusive);

    virtual bool GetLocalAddress(Address & addr, WORD & portNum);
    virtual bool GetLocalAddress(Address & addr);
    // "address:port", or empty when the system cannot tell.
    virtual PString GetLocalAddress();
    virtual bool GetPeerAddress(Address & addr, WORD & portNum);
    virtual bool GetPeerAddress(Address & addr);
    virtual PString GetPeerAddress();

    // This machine's name; "localhost" when the system cannot give it.
    static PString GetHostName();
    // The host name of the address (its dotted text when unknown or invalid).
    static PString GetHostName(const Address & addr);
    // The address of this machine's own name.
    static bool GetHostAddress(Address & addr);
    // Dotted text, "[dotted text]", or a host name resolved through the cache.
    static bool GetHostAddress(const PString & host, Address & addr);
    // Whether the host text names this machine.
    static bool IsLocalHost(const PString & host);
    // Windows 9x (asked once).
    static bool IsWin95();
    static Address GetDefaultIpAny() { return Address::GetAny(); }

    // The machine's IPv4 interfaces; defined with the interface table.
    static bool GetInterfaceTable(InterfaceTable & table, bool includeDown = false,
                                  bool includeLoopback = false);
    // The address of the first configured interface (loopback included)
    // whose name begins with the prefix; not valid when none does.
    static Address GetInterfaceAddress(const PString & namePrefix);

  protected:
    // Binds the handle to the address (0 for the any-address) and port,
    // converted in GeneralGroup.
    bool Bind(const Address & addr, WORD portNum);
    // "address:port" from the socket's local or peer name, or empty.
    PString NameText(bool peer) const;

  private:
    bool QueryName(bool peer, Address & addr, WORD & portNum);
};

std::ostream & operator<<(std::ostream & strm, const PIPSocket::Address & addr);


// One resolved host, as the resolver answered it.
class PIPCacheData : public PObject
{
  PCLASSINFO(PIPCacheData, PObject)

  public:
    // From the resolver's answer (none gives an empty entry) and the name
    // that was asked for; born at the given time.
    PIPCacheData(const hostent * host, const PString & original, const PTime & birth);

    const PString & GetHostName() const { return hostName; }
    const PIPSocket::Address & GetHostAddress() const { return address; }
    // The official name, the aliases, the dotted addresses, then the name
    // asked for unless an alias already equals it (ignoring case).
    const PStringList & GetHostAliases() const { return aliases; }
    const PTime & GetBirthTime() const { return birthTime; }

    // Born more than the age limit (five minutes) before now.
    bool HasAged(const PTime & now) const;

    static const PTimeInterval & AgeLimit();

  private:
    PString hostName;
    PIPSocket::Address address;
    PStringList aliases;
    PTime birthTime;
};


// The key of the address cache.
class PIPCacheKey : public PObject
{
  PCLASSINFO(PIPCacheKey, PObject)

  public:
    PIPCacheKey(const PIPSocket::Address & addr = PIPSocket::Address()) : addr(addr) { }

    Comparison Compare(const PObject & obj) const override;
    PINDEX HashValue() const override { return addr.HashValue(); }
    PObject * Clone() const override { return new PIPCacheKey(addr); }

    const PIPSocket::Address & GetAddress() const { return addr; }

  private:
    PIPSocket::Address addr;
};


// What the host caches ask of the outside world: the time and the resolver.
// The system's own by default; tests install their own.
class PIPCacheServices
{
  public:
    virtual ~PIPCacheServices() = default;

    virtual PTime Now() const;
    // The resolver's answer (or null) and the Winsock error read right after.
    virtual const hostent * GetHostByName(const char * name, int & error) const;
    virtual const hostent * GetHostByAddr(const PIPSocket::Address & addr, int & error) const;

    static PIPCacheServices & Current();
    // Null restores the system's own; answers the previous services. The
    // caller keeps ownership and keeps them alive while installed.
    static PIPCacheServices * Install(PIPCacheServices * services);
};


// Name to entry. GetHost returns with the cache lock held, whatever it
// answers: read the entry, then call Unlock.
class PHostByName : public PDictionary<PCaselessString, PIPCacheData>
{
  public:
    static PHostByName & Instance();

    bool GetHostAddress(const PString & name, PIPSocket::Address & addr);
    PIPCacheData * GetHost(const PString & name);
    void Unlock() { mutex.Signal(); }

    // Letters, digits, "-" and "."; starting with a letter, not ending in "-".
    static bool IsResolvableName(const PString & name);

  private:
    PHostByName() : PDictionary<PCaselessString, PIPCacheData>(PHashTableDefaultBuckets) { }

    PCriticalSection mutex;
};


// Address to entry, with the same locking as PHostByName.
class PHostByAddr : public PDictionary<PIPCacheKey, PIPCacheData>
{
  public:
    static PHostByAddr & Instance();

    bool GetHostName(const PIPSocket::Address & addr, PString & hostName);
    PIPCacheData * GetHost(const PIPSocket::Address & addr);
    void Unlock() { mutex.Signal(); }

  private:
    PHostByAddr() : PDictionary<PIPCacheKey, PIPCacheData>(PHashTableDefaultBuckets) { }

    PCriticalSection mutex;
};
