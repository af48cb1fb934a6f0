/*
 * Reads the network interface table through the system's MIB-II SNMP agent, with the SNMP utility
 * library allocating and freeing everything the agent touches. PSnmpObjectId and PSnmpValue keep
 * an identifier and a value in that library's memory, and PWin32SnmpLibrary::Query lends both to
 * the agent and takes back what it answers. ReadInterfaceTable walks the IP address table with
 * repeated GET-NEXT queries, reads each row's mask and interface index, then that interface's
 * physical address and a name from the packet driver or the interface description. Current builds
 * the process's single library under the loader's lock.
 */
#include "pbase/network/sockets/win32/snmplibrary.h"

#include "pbase/core/guid.h"
#include "pbase/core/thread/thread.h"
#include "pbase/core/trace.h"
#include "pbase/network/sockets/win32/interfacetable.h"
#include "pbase/network/sockets/win32/packetdriver.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char UtilitiesLibrary[] = "snmpapi.dll";
const char LoaderKey[] = "WinSNMPLoader";

// MIB-II: the IP address table's entry and columns, and the interface
// table's columns.
const char IpAddrEntry[] = "1.3.6.1.2.1.4.20.1";
// IpAddrEntry has nine numbers, so in a row identifier such as 1.3.6.1.2.1.4.20.1.3.10.0.0.5 the
// number at index 9 is the column (3, the mask) and the four after it are the row's address.
const UINT IpAddrColumn = 9;           // index of the column number
const UINT IpAdEntAddr = 1;
const UINT IpAdEntIfIndex = 2;
const UINT IpAdEntNetMask = 3;
const char IfPhysAddress[] = "1.3.6.1.2.1.2.2.1.6.%u";
const char IfDescr[] = "1.3.6.1.2.1.2.2.1.2.%u";

// A walk that finds no row is repeated up to five times; the four pauses between attempts add at
// most 200 ms.
const int TableAttempts = 5;
const unsigned AttemptPause = 50;      // ms

const char FailSafeName[] = "FailSafe Interface";

// Four bytes give an address, anything else none.
PIPSocket::Address AddressOf(const AsnAny & value)
{
  // The address member is read whatever the value's type, so callers check for ASN_IPADDRESS
  // first.
  const AsnIPAddress & bytes = value.asnValue.address;
  if (bytes.stream == nullptr || bytes.length != 4)
    return PIPSocket::Address();
  return PIPSocket::Address(4, bytes.stream);
}

} // namespace


// PSnmpUtilities

PSnmpUtilities::PSnmpUtilities()
  : PDynaLink(UtilitiesLibrary)
  , memAlloc(nullptr)
  , memFree(nullptr)
  , oidCpy(nullptr)
  , oidFree(nullptr)
  , asnAnyFree(nullptr)
{
  // Each pointer starts null, and IsLoaded asks for all five; the wrappers below check their own
  // pointer before calling.
  GetFunction("SnmpUtilMemAlloc", memAlloc);
  GetFunction("SnmpUtilMemFree", memFree);
  GetFunction("SnmpUtilOidCpy", oidCpy);
  GetFunction("SnmpUtilOidFree", oidFree);
  GetFunction("SnmpUtilAsnAnyFree", asnAnyFree);
}


bool PSnmpUtilities::IsLoaded() const
{
  return PDynaLink::IsLoaded() && memAlloc != nullptr && memFree != nullptr && oidCpy != nullptr &&
         oidFree != nullptr && asnAnyFree != nullptr;
}


void * PSnmpUtilities::MemAlloc(UINT size) const
{
  return memAlloc != nullptr ? memAlloc(size) : nullptr;
}


void PSnmpUtilities::MemFree(void * memory) const
{
  if (memFree != nullptr && memory != nullptr)
    memFree(memory);
}


bool PSnmpUtilities::OidCpy(AsnObjectIdentifier & destination, const AsnObjectIdentifier & source) const
{
  // The destination is emptied first so a failed or skipped copy leaves an identifier of length 0,
  // which OidFree and StartsWith handle.
  destination.idLength = 0;
  destination.ids = nullptr;
  return oidCpy != nullptr && oidCpy(&destination, const_cast<AsnObjectIdentifier *>(&source)) != 0;
}


void PSnmpUtilities::OidFree(AsnObjectIdentifier & oid) const
{
  if (oidFree != nullptr)
    oidFree(&oid);
  // Emptying after the free leaves no dangling pointer for a later free or lookup to follow.
  oid.idLength = 0;
  oid.ids = nullptr;
}


void PSnmpUtilities::AsnAnyFree(AsnAny & value) const
{
  if (asnAnyFree != nullptr)
    asnAnyFree(&value);
}


// PSnmpValue

PSnmpValue::PSnmpValue(const PSnmpUtilities & utilities)
  : utilities(utilities)
{
  // A zeroed integer holds no agent buffer, so releasing a fresh value frees nothing.
  std::memset(&value, 0, sizeof(value));
  value.asnType = ASN_INTEGER;
}


void PSnmpValue::Release()
{
  utilities.AsnAnyFree(value);
  std::memset(&value, 0, sizeof(value));
  value.asnType = ASN_INTEGER;
}


// PSnmpObjectId

PSnmpObjectId::PSnmpObjectId(const PSnmpUtilities & utilities, const char * dotted)
  : utilities(utilities)
{
  oid.idLength = 0;
  oid.ids = nullptr;

  // The dots bound the number of numbers: "1.3.6" has two dots and so at most three numbers.
  UINT dots = 0;
  for (const char * c = dotted; *c != '\0'; ++c) {
    if (*c == '.')
      ++dots;
  }
  if (dots == 0)
    return;

  // Each number is followed by a dot, the last by the end of the text.
  std::vector<UINT> numbers;
  const char * position = dotted;
  // For "1.3.6" the loop reads 1, 3 and 6 and stops on the terminating zero, which is accepted;
  // for "1.3x" it stops on 'x', and the identifier stays empty.
  for (UINT i = 0; i <= dots; ++i) {
    char * end = nullptr;
    numbers.push_back(UINT(std::strtoul(position, &end, 10)));
    position = end;
    if (*position != '.')
      break;
    ++position;
  }
  if (*position != '\0')
    return;

  AsnObjectIdentifier source;
  source.idLength = UINT(numbers.size());
  // The numbers live in a local vector; OidCpy gives the identifier its own copy in the utility
  // library's memory.
  source.ids = numbers.data();
  utilities.OidCpy(oid, source);
}


bool PSnmpObjectId::StartsWith(const PSnmpObjectId & prefix) const
{
  // An empty prefix matches every identifier; otherwise only the prefix's own length of numbers is
  // compared.
  return oid.idLength >= prefix.oid.idLength &&
         (prefix.oid.idLength == 0 || std::memcmp(oid.ids, prefix.oid.ids, prefix.oid.idLength * sizeof(UINT)) == 0);
}


// PWin32SnmpLibrary

PWin32SnmpLibrary::PWin32SnmpLibrary(const PString & agentName)
  : extensionInit(nullptr)
  , extensionQuery(nullptr)
{
  // The utilities are checked first because everything the agent allocates is freed through them.
  if (!utilities.IsLoaded()) {
    PTRACE(1, "PBase\tInvalid DLL: " << UtilitiesLibrary);
    return;
  }

  if (!Open(agentName) || !GetFunction("SnmpExtensionInit", extensionInit) ||
      !GetFunction("SnmpExtensionQuery", extensionQuery)) {
    Close();
    PTRACE(1, "PBase\tInvalid DLL: " << agentName);
    return;
  }

  // The trap event and supported view that initialisation answers are not kept.
  HANDLE trapEvent = nullptr;
  AsnObjectIdentifier supportedView = { 0, nullptr };
  if (!extensionInit(0, &trapEvent, &supportedView)) {
    PTRACE(1, "PBase\tCould not initialise SNMP DLL: error=" << ::GetLastError());
    Close();
  }
}


bool PWin32SnmpLibrary::IsLoaded() const
{
  return PDynaLink::IsLoaded() && utilities.IsLoaded() && extensionInit != nullptr && extensionQuery != nullptr;
}


WinSNMPLoader & PWin32SnmpLibrary::GetLoader()
{
  // The dynamic_cast gives null when the registered instance is not a WinSNMPLoader.
  WinSNMPLoader * loader = dynamic_cast<WinSNMPLoader *>(PProcessStartupFactory::CreateInstance(LoaderKey));
  if (loader != nullptr)
    return *loader;

  // A program without the process's hook registered keeps the library to
  // its end.
  static WinSNMPLoader standIn;
  return standIn;
}


PWin32SnmpLibrary & PWin32SnmpLibrary::Current()
{
  WinSNMPLoader & loader = GetLoader();
  // The check and the construction happen under one lock, so concurrent first calls build only one
  // library.
  PScopedLock lock(loader.GetMutex());
  if (loader.GetLibrary() == nullptr)
    loader.SetLibrary(new PWin32SnmpLibrary);
  return static_cast<PWin32SnmpLibrary &>(*loader.GetLibrary());
}


bool PWin32SnmpLibrary::Query(BYTE requestType, PSnmpObjectId & oid, PSnmpValue & value)
{
  // The caller's previous value is freed first so the answer can replace it without a leak.
  value.Release();
  if (!IsLoaded())
    return false;

  SnmpVarBindList bindings;
  bindings.list = static_cast<SnmpVarBind *>(utilities.MemAlloc(sizeof(SnmpVarBind)));
  if (bindings.list == nullptr)
    return false;
  bindings.len = 1;
  // These copy the structures, so the binding shares the caller's identifier numbers and value
  // buffer rather than duplicating them.
  bindings.list[0].name = oid.oid;
  bindings.list[0].value = value.value;

  AsnInteger32 errorStatus = 0;
  AsnInteger32 errorIndex = 0;
  const bool answered = extensionQuery(requestType, &bindings, &errorStatus, &errorIndex) &&
                        errorStatus == SNMP_ERRORSTATUS_NOERROR;

  // The agent frees and replaces the identifier when it advances it, so the
  // binding's identifier is the live one whatever the answer.
  oid.oid = bindings.list[0].name;
  // On failure the agent's value is freed and the caller's value stays the integer 0 set by
  // Release.
  if (answered)
    value.value = bindings.list[0].value;
  else
    utilities.AsnAnyFree(bindings.list[0].value);
  utilities.MemFree(bindings.list);
  return answered;
}


bool PWin32SnmpLibrary::GetInteger(PSnmpObjectId & oid, int & number)
{
  PSnmpValue value(utilities);
  // An answer of another type gives false; the local value frees it on return.
  if (!Query(SNMP_PDU_GET, oid, value) || value.value.asnType != ASN_INTEGER)
    return false;
  number = value.value.asnValue.number;
  return true;
}


bool PWin32SnmpLibrary::GetIpAddress(PSnmpObjectId & oid, PIPSocket::Address & address)
{
  PSnmpValue value(utilities);
  if (!Query(SNMP_PDU_GET, oid, value) || value.value.asnType != ASN_IPADDRESS ||
      value.value.asnValue.address.stream == nullptr)
    return false;
  address = AddressOf(value.value);
  return true;
}


bool PWin32SnmpLibrary::GetString(PSnmpObjectId & oid, PString & text)
{
  PSnmpValue value(utilities);
  if (!Query(SNMP_PDU_GET, oid, value) || value.value.asnType != ASN_OCTETSTRING)
    return false;
  const AsnOctetString & octets = value.value.asnValue.string;
  text = octets.stream != nullptr ? PString(reinterpret_cast<const char *>(octets.stream), PINDEX(octets.length))
                                  : PString();
  return true;
}


bool PWin32SnmpLibrary::GetOctets(PSnmpObjectId & oid, void * buffer, UINT bufferSize, UINT & length)
{
  PSnmpValue value(utilities);
  if (!Query(SNMP_PDU_GET, oid, value) || value.value.asnType != ASN_OCTETSTRING)
    return false;

  const AsnOctetString & octets = value.value.asnValue.string;
  // For a six-byte value and a six-byte buffer all six bytes are copied with no zero byte after
  // them; an eight-byte value answers false with length 8.
  length = octets.stream != nullptr ? octets.length : 0;
  if (length > bufferSize)
    return false;
  if (length > 0)
    std::memcpy(buffer, octets.stream, length);
  if (length < bufferSize)
    static_cast<BYTE *>(buffer)[length] = 0;
  return true;
}


PString PWin32SnmpLibrary::GetInterfaceName(const PIPSocket::Address & address) const
{
  // Each call makes a fresh driver, which the unique_ptr deletes on return.
  std::unique_ptr<PWin32PacketDriver> driver(PWin32PacketDriver::Create());
  return PWin32PacketDriver::FindAdapterName(*driver, address);
}


bool PWin32SnmpLibrary::ReadInterfaceTable(PIPSocket::InterfaceTable & table, bool includeDown, bool includeLoopback)
{
  table.RemoveAll();

  // With the agent loaded the answer is true even when every attempt found no rows and the table
  // stays empty.
  if (IsLoaded()) {
    for (int attempt = 1; attempt <= TableAttempts; ++attempt) {
      if (WalkAddressTable(table, includeDown, includeLoopback))
        break;
      if (attempt < TableAttempts)
        PThread::Sleep(AttemptPause);
    }
    return true;
  }

  PIPSocket::Address address;
  if (!PIPSocket::GetHostAddress(address))
    return false;
  // The fail-safe entry has an all-ones mask and no hardware address.
  table.Append(new PIPSocket::InterfaceEntry(FailSafeName, address, PIPSocket::Address(255, 255, 255, 255),
                                             PString()));
  return true;
}


bool PWin32SnmpLibrary::WalkAddressTable(PIPSocket::InterfaceTable & table, bool includeDown, bool includeLoopback)
{
  const PSnmpObjectId entry(utilities, IpAddrEntry);
  PSnmpObjectId oid(utilities, IpAddrEntry);
  PSnmpValue value(utilities);
  bool foundRow = false;

  // The walk ends when the agent's answer leaves the address table, the identifier is too short to
  // hold a column, or the value is not an address.
  while (Query(SNMP_PDU_GETNEXT, oid, value) && oid.StartsWith(entry) && oid.GetLength() > IpAddrColumn &&
         value.value.asnType == ASN_IPADDRESS) {
    const PIPSocket::Address address = AddressOf(value.value);

    PIPSocket::Address netMask;
    // Changing only the column number keeps the row's address part, so the same row's mask and
    // then its interface index are read.
    oid[IpAddrColumn] = IpAdEntNetMask;
    if (!GetIpAddress(oid, netMask))
      break;

    int interfaceIndex = -1;
    oid[IpAddrColumn] = IpAdEntIfIndex;
    if (!GetInteger(oid, interfaceIndex))
      break;

    // The buffer holds one Ethernet address; a longer physical address gives false and an empty
    // hardware address string.
    BYTE hardwareBytes[PEthernetAddress::Size] = { };
    UINT hardwareLength = 0;
    PSnmpObjectId physAddress(utilities, psprintf(IfPhysAddress, unsigned(interfaceIndex)));
    const PString hardwareAddress =
        GetOctets(physAddress, hardwareBytes, sizeof(hardwareBytes), hardwareLength) && hardwareLength != 0
            ? PEthernetAddress(hardwareBytes).AsString()
            : PString();

    // The packet driver's adapter name is preferred; the interface description is asked only when
    // the driver finds none.
    PString name = GetInterfaceName(address);
    if (name.IsEmpty()) {
      PSnmpObjectId description(utilities, psprintf(IfDescr, unsigned(interfaceIndex)));
      if (!GetString(description, name))
        break;
    }

    // Without includeDown both the address and the mask must be valid; without includeLoopback
    // loopback addresses are left out.
    if (name.Trim().IsNotEmpty() && (includeDown || (address.IsValid() && netMask.IsValid())) &&
        (includeLoopback || !address.IsLoopback()))
      table.Append(new PIPSocket::InterfaceEntry(name, address, netMask, hardwareAddress));

    // A row counts as found even when the filters left it out. Setting column 1 again makes the
    // next GET-NEXT move to the address after this row's.
    foundRow = true;
    oid[IpAddrColumn] = IpAdEntAddr;
  }
  return foundRow;
}
