/*
 * Drives the packet-capture device for raw Ethernet access. Create picks the service driver on the
 * NT platform and the VxD elsewhere; both share a base that owns the device handle, the last error
 * and the overlapped I/O helpers. A caller walks adapter names by index, opens one, and only then
 * asks for its addresses, which come from the TCP/IP registry keys that the open located. Reads
 * and writes are only started here; device queries wait in IoControl until they finish.
 */
#include "pbase/network/sockets/win32/packetdriver.h"

#include "pbase/core/os/registry.h"

#include <cstring>
#include <vector>

namespace {

// Rights for opening the service manager and the service. NoAdapterBound goes into lastError when
// the bind call succeeds but answers no bytes.
const DWORD ServiceManagerAllAccess = 0xF003F;
const DWORD ServiceStartAccess = 0x10;
const DWORD NoAdapterBound = 2001;   // the bind answered nothing

const char PacketLinkageKey[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Packet\\Linkage";
const char PacketDevicePrefix[] = "\\Device\\Packet_";
const char ServicesKey[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";
const char NetClassKey[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Class\\Net";
const char ClassKey[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Class\\";
const char EnumKey[] = "HKEY_LOCAL_MACHINE\\Enum";
const char EnumNetworkKey[] = "HKEY_LOCAL_MACHINE\\Enum\\Network\\";
// A psprintf format: number 3 gives the key ending in DhcpInfo03; numbers 0 through
// DhcpInfoKeyCount - 1 are tried.
const char DhcpInfoKey[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\VxD\\DHCP\\DhcpInfo%02u";
const unsigned DhcpInfoKeyCount = 8;

// VPacket.VXD device controls and the NDIS objects it is asked for.
const DWORD VxDBind = 0x8000001C;
const DWORD VxDRead = 0x80000010;
const DWORD VxDWrite = 0x80000014;
const DWORD VxDQueryGeneral = 0x80000008;
const DWORD VxDQueryMedium = 0x80000000;
// Objects below OidFirstMediumSpecific go through the general query, those at or above it through
// the medium query (see QueryCommandFor).
const DWORD OidGenDriverVersion = 0x00010110;
const DWORD OidFirstMediumSpecific = 0x01010101;
const DWORD Oid8023CurrentAddress = 0x01010102;
const DWORD BindAnswerSize = 20;
const DWORD QueryHeaderSize = 8;     // object identifier and data length

// The raw Windows 9x lease record: the hardware address it was leased to at
// offset 77, the leased address at offset 4 and its mask at offset 8, both
// in network order.
const PINDEX LeaseHardwareOffset = 77;
// Read through AddressAt, which answers an empty address when the record ends before offset + 4.
const PINDEX LeaseAddressOffset = 4;
const PINDEX LeaseMaskOffset = 8;

const DWORD NTPacketQuery = 0x80000000;

// The strings of a multi-string registry value.
PStringArray ReadMultiString(RegistryKey & key, const char * name)
{
  PStringArray strings;
  PString buffer;
  // A missing value gives an empty array.
  if (!key.QueryValue(name, buffer))
    return strings;

  // The buffer holds the data and one zero more.
  const char * data = buffer;
  // The walk ends at the end of the data or at an empty string, which is the list's closing zero.
  // strnlen keeps a last string that lacks its own zero inside the data. For the data a\0bc\0\0 it
  // yields a and bc, stopping at offset 5.
  const PINDEX size = buffer.GetSize() - 1;
  for (PINDEX start = 0; start < size && data[start] != '\0'; ) {
    const PINDEX length = PINDEX(strnlen(data + start, size_t(size - start)));
    strings.AppendString(PString(data + start, length));
    start += length + 1;
  }
  return strings;
}

// The raw bytes of a value; false when it is missing.
bool ReadBinary(RegistryKey & key, const char * name, std::vector<BYTE> & bytes)
{
  PString buffer;
  if (!key.QueryValue(name, buffer))
    return false;
  const BYTE * data = reinterpret_cast<const BYTE *>(static_cast<const char *>(buffer));
  bytes.assign(data, data + buffer.GetSize() - 1);
  return true;
}

// Dotted text only: the registry's addresses never name an interface, and
// following one would search the interface table from inside its own search.
PIPSocket::Address DottedAddress(const PString & text)
{
  // FindSpan answers PMaxIndex only when every character is a digit or a dot; any other character,
  // or empty text, gives the default address.
  if (text.IsEmpty() || text.FindSpan("0123456789.") != PMaxIndex)
    return PIPSocket::Address();
  return PIPSocket::Address(text);
}

PIPSocket::Address AddressAt(const std::vector<BYTE> & bytes, PINDEX offset)
{
  // Needs four bytes from the offset; an empty vector at offset 0 gives the default address.
  if (PINDEX(bytes.size()) < offset + 4)
    return PIPSocket::Address();
  return PIPSocket::Address(4, bytes.data() + offset);
}

} // namespace


// PWin32Overlapped

PWin32Overlapped::PWin32Overlapped()
{
  std::memset(static_cast<OVERLAPPED *>(this), 0, sizeof(OVERLAPPED));
  // A manual-reset event, created unsignalled; if creating it fails, hEvent stays null, which the
  // destructor and Reset check for.
  hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}


PWin32Overlapped::~PWin32Overlapped()
{
  if (hEvent != nullptr)
    ::CloseHandle(hEvent);
}


void PWin32Overlapped::Reset()
{
  Offset = 0;
  OffsetHigh = 0;
  if (hEvent != nullptr)
    ResetEvent(hEvent);
}


// PWin32PacketDriver

PWin32PacketDriver * PWin32PacketDriver::Create()
{
  OSVERSIONINFOA info = OSVERSIONINFOA();
  info.dwOSVersionInfoSize = sizeof(info);
  if (GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT)
    return new PWin32PacketSYS;
  return new PWin32PacketVxD;
}


// lastError starts as ERROR_OPEN_FAILED, so a driver reports an error until a later step sets
// lastError.
PWin32PacketDriver::PWin32PacketDriver()
  : lastError(ERROR_OPEN_FAILED)
  , handle(INVALID_HANDLE_VALUE)
{
}


PWin32PacketDriver::~PWin32PacketDriver()
{
  CloseDevice();
}


void PWin32PacketDriver::CloseDevice()
{
  if (handle == INVALID_HANDLE_VALUE)
    return;
  ::CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
}


PString PWin32PacketDriver::FindAdapterName(PWin32PacketDriver & driver, const PIPSocket::Address & address)
{
  PString name;
  // Walks the names from index 0 until GetAdapterName fails. Each adapter is opened and only its
  // first address (index 0) is compared; names that fail to open are skipped. A match answers with
  // that adapter left open; no match answers an empty name.
  for (PINDEX index = 0; driver.GetAdapterName(index, name); ++index) {
    if (!driver.OpenAdapter(name))
      continue;
    PIPSocket::Address adapterAddress;
    PIPSocket::Address netMask;
    if (driver.GetAdapterAddress(0, adapterAddress, netMask) && adapterAddress == address)
      return name;
  }
  return PString();
}


bool PWin32PacketDriver::IoControl(DWORD code, const void * input, DWORD inputSize, void * output,
                                   DWORD outputSize, DWORD & returned)
{
  // A fresh overlapped structure and event serve each call, since both device handles are opened
  // with FILE_FLAG_OVERLAPPED.
  PWin32Overlapped overlapped;
  returned = 0;
  if (DeviceIoControl(handle, code, const_cast<void *>(input), inputSize, output, outputSize, &returned,
                      &overlapped)) {
    lastError = 0;
    return true;
  }

  const DWORD error = ::GetLastError();
  if (error != ERROR_IO_PENDING) {
    lastError = error;
    return false;
  }
  // When pending, waits without a limit for the call to finish, which fills returned.
  if (!GetOverlappedResult(handle, &overlapped, &returned, TRUE)) {
    lastError = ::GetLastError();
    return false;
  }
  lastError = 0;
  return true;
}


bool PWin32PacketDriver::StartedOverlapped(BOOL result)
{
  // True when the operation finished at once or is still pending; in the pending case lastError
  // keeps ERROR_IO_PENDING.
  lastError = result ? 0 : ::GetLastError();
  return lastError == 0 || lastError == ERROR_IO_PENDING;
}


// PWin32PacketSYS

PWin32PacketSYS::PWin32PacketSYS()
{
  // If the manager or the Packet service cannot be opened, lastError keeps the value the base
  // constructor gave it.
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, ServiceManagerAllAccess);
  if (manager == nullptr)
    return;

  SC_HANDLE service = OpenServiceA(manager, "Packet", ServiceStartAccess);
  if (service != nullptr) {
    lastError = StartServiceA(service, 0, nullptr) ? 0 : ::GetLastError();
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
}


PString PWin32PacketSYS::AdapterNameFromExport(const PString & entry)
{
  const PINDEX prefixLength = PINDEX(sizeof(PacketDevicePrefix) - 1);
  // The prefix is compared without regard to case and removed, so \Device\Packet_X becomes X; any
  // other entry is kept whole.
  if (entry.Left(prefixLength).EqualsIgnoringCase(PacketDevicePrefix))
    return entry.Mid(prefixLength);
  return entry;
}


bool PWin32PacketSYS::GetAdapterName(PINDEX index, PString & name)
{
  // The Export list is read again on each call. An index past its end sets ERROR_NO_MORE_ITEMS,
  // which ends the loop in FindAdapterName.
  RegistryKey linkage(PacketLinkageKey, RegistryKey::ReadOnly);
  const PStringArray exports = ReadMultiString(linkage, "Export");
  if (index < 0 || index >= exports.GetSize()) {
    lastError = ERROR_NO_MORE_ITEMS;
    return false;
  }
  name = AdapterNameFromExport(exports[index]);
  return true;
}


bool PWin32PacketSYS::OpenAdapter(const PString & name)
{
  CloseDevice();

  // For the name X, this maps the DOS name Packet_X to the raw path \Device\Packet_X and then
  // opens \\.\Packet_X. tcpipKey, used by GetAdapterAddress, is set only when both steps succeed.
  if (!DefineDosDeviceA(DDD_RAW_TARGET_PATH, "Packet_" + name, PacketDevicePrefix + name)) {
    lastError = ::GetLastError();
    return false;
  }

  handle = CreateFileA("\\\\.\\Packet_" + name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    lastError = ::GetLastError();
    return false;
  }

  tcpipKey = ServicesKey + name + "\\Parameters\\Tcpip";
  lastError = 0;
  return true;
}


bool PWin32PacketSYS::GetAdapterAddress(PINDEX index, PIPSocket::Address & address, PIPSocket::Address & netMask)
{
  RegistryKey key(tcpipKey, RegistryKey::ReadOnly);
  const PStringArray addresses = ReadMultiString(key, "IPAddress");
  const PStringArray masks = ReadMultiString(key, "SubnetMask");
  // Addresses and masks are paired by position, so the index must lie within both lists.
  if (index < 0 || index >= addresses.GetSize() || index >= masks.GetSize()) {
    lastError = ERROR_NO_MORE_ITEMS;
    return false;
  }
  address = DottedAddress(addresses[index]);
  netMask = DottedAddress(masks[index]);
  return true;
}


bool PWin32PacketSYS::StartRead(void * buffer, DWORD size, DWORD & received, PWin32Overlapped & overlapped)
{
  overlapped.Reset();
  received = 0;
  return StartedOverlapped(ReadFile(handle, buffer, size, &received, &overlapped));
}


bool PWin32PacketSYS::StartWrite(const void * buffer, DWORD size, PWin32Overlapped & overlapped)
{
  overlapped.Reset();
  DWORD sent = 0;
  return StartedOverlapped(WriteFile(handle, buffer, size, &sent, &overlapped));
}


DWORD PWin32PacketSYS::QueryCommandFor(DWORD) const
{
  return NTPacketQuery;
}


// PWin32PacketVxD

PIPSocket::Address PWin32PacketVxD::ClassMask(const PIPSocket::Address & address)
{
  const BYTE first = address.Byte1();
  if (first < 128)
    return PIPSocket::Address(255, 0, 0, 0);
  if (first < 192)
    return PIPSocket::Address(255, 255, 0, 0);
  if (first < 224)
    return PIPSocket::Address(255, 255, 255, 0);
  return PIPSocket::Address();
}


bool PWin32PacketVxD::GetAdapterName(PINDEX index, PString & name)
{
  RegistryKey netClass(NetClassKey, RegistryKey::ReadOnly);
  PString subKey;
  if (!netClass.EnumKey(index, subKey))
    return false;

  RegistryKey adapter(PString(NetClassKey) + "\\" + subKey, RegistryKey::ReadOnly);
  PString description;
  // The name is the subkey, then a colon and the driver's description when there is one;
  // OpenAdapter binds the part before the colon.
  if (adapter.QueryValue("DriverDesc", description))
    name = subKey + ": " + PString(static_cast<const char *>(description));
  else
    name = subKey;
  return true;
}


bool PWin32PacketVxD::OpenAdapter(const PString & name)
{
  if (!IsOpen()) {
    handle = CreateFileA("\\\\.\\VPacket.VXD", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      lastError = ::GetLastError();
      return false;
    }
  }

  const PString adapter = name.Left(name.Find(':'));

  BYTE bindAnswer[BindAnswerSize];
  DWORD returned = 0;
  // The bind is sent the name with its terminating zero. An answer of no bytes also counts as a
  // failure, and gets NoAdapterBound when the system reported no error.
  if (!IoControl(VxDBind, static_cast<const char *>(adapter), DWORD(adapter.GetLength() + 1), bindAnswer,
                 sizeof(bindAnswer), returned) || returned == 0) {
    if (lastError == 0)
      lastError = NoAdapterBound;
    return false;
  }

  BYTE version[2];
  // The version answer only shows that object queries work; its value is not kept.
  if (!QueryOid(OidGenDriverVersion, version, sizeof(version)))
    return false;

  // The TCP/IP keys are rebuilt for this adapter. When no Enum key names its driver, the open
  // still succeeds, but GetAdapterAddress then fails for every index.
  tcpipKeys.RemoveAll();
  const PString enumKey = FindEnumKey(EnumKey, "Net\\" + adapter);
  if (enumKey.IsEmpty())
    return true;

  RegistryKey bindings(enumKey + "\\Bindings", RegistryKey::ReadOnly);
  PString binding;
  for (PINDEX index = 0; bindings.EnumValue(index, binding); ++index) {
    // Only MSTCP bindings lead to TCP/IP settings: each binding's Driver value under Enum\Network
    // names the Class subkey that holds them.
    if (!binding.Left(6).EqualsIgnoringCase("MSTCP\\"))
      continue;
    RegistryKey network(EnumNetworkKey + binding, RegistryKey::ReadOnly);
    PString driver;
    if (network.QueryValue("Driver", driver))
      tcpipKeys.AppendString(ClassKey + PString(static_cast<const char *>(driver)));
  }
  return true;
}


PString PWin32PacketVxD::FindEnumKey(const PString & path, const PString & driver)
{
  // A depth-first search from the path: the first key whose Driver value equals the text, ignoring
  // case, wins, and a key that cannot be opened ends its branch.
  RegistryKey key(path, RegistryKey::ReadOnly);
  if (!key.IsOpen())
    return PString();

  PString value;
  if (key.QueryValue("Driver", value) && PString(static_cast<const char *>(value)).EqualsIgnoringCase(driver))
    return path;

  PString subKey;
  for (PINDEX index = 0; key.EnumKey(index, subKey); ++index) {
    const PString found = FindEnumKey(path + "\\" + subKey, driver);
    if (found.IsNotEmpty())
      return found;
  }
  return PString();
}


bool PWin32PacketVxD::GetAdapterAddress(PINDEX index, PIPSocket::Address & address, PIPSocket::Address & netMask)
{
  if (index < 0 || index >= tcpipKeys.GetSize())
    return false;

  RegistryKey key(tcpipKeys[index], RegistryKey::ReadOnly);
  PString text;
  address = key.QueryValue("IPAddress", text) ? DottedAddress(static_cast<const char *>(text)) : PIPSocket::Address();

  // When the static address is not valid, the lease search answers instead.
  if (!address.IsValid()) {
    // Leased by DHCP: the lease is found by the adapter's hardware address.
    BYTE hardwareAddress[6];
    if (!QueryOid(Oid8023CurrentAddress, hardwareAddress, sizeof(hardwareAddress)))
      return false;
    return FindDhcpLease(hardwareAddress, address, netMask);
  }

  if (key.QueryValue("IPMask", text))
    netMask = DottedAddress(static_cast<const char *>(text));
  else
    netMask = ClassMask(address);
  return true;
}


bool PWin32PacketVxD::FindDhcpLease(const BYTE * hardwareAddress, PIPSocket::Address & address,
                                    PIPSocket::Address & netMask)
{
  // Each DhcpInfo key holds either one raw DhcpInfo record or separate HardwareAddress,
  // DhcpIPAddress and DhcpSubnetMask values. A key whose record does not match is skipped without
  // trying the second layout.
  for (unsigned number = 0; number < DhcpInfoKeyCount; ++number) {
    RegistryKey key(psprintf(DhcpInfoKey, number), RegistryKey::ReadOnly);
    if (!key.IsOpen())
      continue;

    std::vector<BYTE> lease;
    if (ReadBinary(key, "DhcpInfo", lease)) {
      if (PINDEX(lease.size()) >= LeaseHardwareOffset + 6 &&
          std::memcmp(lease.data() + LeaseHardwareOffset, hardwareAddress, 6) == 0) {
        address = AddressAt(lease, LeaseAddressOffset);
        netMask = AddressAt(lease, LeaseMaskOffset);
        return true;
      }
      continue;
    }

    std::vector<BYTE> leaseHardware;
    if (!ReadBinary(key, "HardwareAddress", leaseHardware) || leaseHardware.size() != 6 ||
        std::memcmp(leaseHardware.data(), hardwareAddress, 6) != 0)
      continue;
    std::vector<BYTE> leasedAddress;
    std::vector<BYTE> leasedMask;
    // A missing address or mask value still answers true, with the default address from AddressAt.
    ReadBinary(key, "DhcpIPAddress", leasedAddress);
    ReadBinary(key, "DhcpSubnetMask", leasedMask);
    address = AddressAt(leasedAddress, 0);
    netMask = AddressAt(leasedMask, 0);
    return true;
  }
  return false;
}


bool PWin32PacketVxD::QueryOid(DWORD oid, void * data, DWORD size)
{
  // Object identifier, data length, data; padded to whole 32-bit words.
  std::vector<BYTE> record((QueryHeaderSize + size + 3) & ~DWORD(3), 0);
  std::memcpy(record.data(), &oid, 4);
  std::memcpy(record.data() + 4, &size, 4);

  DWORD returned = 0;
  if (!IoControl(QueryCommandFor(oid), record.data(), DWORD(record.size()), record.data(), DWORD(record.size()),
                 returned) || returned < QueryHeaderSize)
    return false;

  // At most size bytes are copied back; a shorter answer fills fewer and leaves the rest of data
  // as it was.
  DWORD answered = returned - QueryHeaderSize;
  if (answered > size)
    answered = size;
  std::memcpy(data, record.data() + QueryHeaderSize, answered);
  return true;
}


bool PWin32PacketVxD::StartRead(void * buffer, DWORD size, DWORD & received, PWin32Overlapped & overlapped)
{
  overlapped.Reset();
  received = 0;
  return StartedOverlapped(DeviceIoControl(handle, VxDRead, buffer, size, buffer, size, &received, &overlapped));
}


bool PWin32PacketVxD::StartWrite(const void * buffer, DWORD size, PWin32Overlapped & overlapped)
{
  overlapped.Reset();
  DWORD returned = 0;
  // The answer goes to writeResult, which is not a local, so a pending write still has somewhere
  // to put it.
  return StartedOverlapped(DeviceIoControl(handle, VxDWrite, const_cast<void *>(buffer), size, writeResult,
                                           sizeof(writeResult), &returned, &overlapped));
}


DWORD PWin32PacketVxD::QueryCommandFor(DWORD oid) const
{
  // The driver version (0x00010110) goes through the general query, and the current Ethernet
  // address (0x01010102) through the medium one.
  return oid < OidFirstMediumSpecific ? VxDQueryGeneral : VxDQueryMedium;
}
