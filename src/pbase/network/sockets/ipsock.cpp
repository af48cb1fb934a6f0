/*
 * Holds IPv4 addresses as a DWORD in network byte order with a version of 4 once set, plus socket
 * connect, bind, listen and name queries built on them. Two process-wide caches, PHostByName and
 * PHostByAddr, resolve names and addresses through the shared LookUp, which drops entries older
 * than AgeLimit. LookUp resolves again through the PIPCacheServices object in force, which Install
 * can replace. GetHost returns with the cache lock held, and its callers copy the result out
 * before Unlock because the entry stays in the cache.
 */
#include "pbase/network/sockets/ipsock.h"

#include "pbase/core/string/sstream.h"
#include "pbase/network/sockets/win32/interfacetable.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <cstring>
#include <ostream>

namespace {

// Four decimal numbers 0-255 joined by dots, none with a leading zero: the
// form almost every address is written in, read here in a few instructions.
// Any other form (inet_addr's short, octal and hexadecimal ones) is false,
// and left to inet_addr.
bool ReadPlainDottedQuad(const char * text, BYTE (&bytes)[4])
{
  const char * p = text;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && *p++ != '.')
      return false;
    if (*p < '0' || *p > '9' || (p[0] == '0' && p[1] >= '0' && p[1] <= '9'))
      return false;
    unsigned number = 0;
    for (int digits = 0; *p >= '0' && *p <= '9'; ++p) {
      if (++digits > 3)
        return false;
      number = number * 10 + static_cast<unsigned>(*p - '0');
    }
    if (number > 255)
      return false;
    bytes[part] = static_cast<BYTE>(number);
  }
  return *p == '\0';
}

// The local or peer name of a socket, without recording any error.
bool SocketName(SOCKET handle, bool peer, PIPSocket::Address & addr, WORD & port)
{
  sockaddr_in name = sockaddr_in();
  int size = sizeof(name);
  // Errors are not recorded, so each caller decides whether to record them.
  const int result = peer ? getpeername(handle, reinterpret_cast<sockaddr *>(&name), &size)
                          : getsockname(handle, reinterpret_cast<sockaddr *>(&name), &size);
  if (result != 0)
    return false;
  addr = name.sin_addr;
  port = ntohs(name.sin_port);
  return true;
}

PString AddressAndPortText(const PIPSocket::Address & addr, WORD port)
{
  PStringStream text;
  text << addr << ':' << port;
  return text;
}

sockaddr_in MakeSockAddr(const PIPSocket::Address & addr, WORD port)
{
  sockaddr_in sin = sockaddr_in();
  sin.sin_family = AF_INET;
  sin.sin_addr = addr;
  sin.sin_port = htons(port);
  return sin;
}

// The IPv4 addresses of a resolver answer; none for another family.
char ** AddressList(const hostent * host)
{
  if (host == nullptr || host->h_addrtype != AF_INET || host->h_length != 4)
    return nullptr;
  return host->h_addr_list;
}

PIPSocket::Address AddressAt(char * const * list, int index)
{
  // List entries are raw 4-byte addresses in network order, copied as they are.
  return PIPSocket::Address(4, reinterpret_cast<const BYTE *>(list[index]));
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// PIPSocket::Address

PIPSocket::Address::Address(const PString & text)
  : value(0), version(0)
{
  FromString(text);
}

PIPSocket::Address::Address(PINDEX length, const BYTE * bytes)
  : value(0), version(0)
{
  // Any length other than 4, or null bytes, leaves value 0 and version 0.
  if (length == 4 && bytes != nullptr) {
    memcpy(&value, bytes, 4);
    version = 4;
  }
}

PIPSocket::Address::Address(BYTE b1, BYTE b2, BYTE b3, BYTE b4)
  : value(0), version(4)
{
  const BYTE bytes[4] = { b1, b2, b3, b4 };
  // b1 goes into the lowest-addressed byte, so value is in network order: (127, 0, 0, 1) gives the
  // loopback.
  memcpy(&value, bytes, 4);
}

PIPSocket::Address & PIPSocket::Address::operator=(const in_addr & addr)
{
  value = addr.s_addr;
  version = 4;
  return *this;
}

PIPSocket::Address & PIPSocket::Address::operator=(DWORD addr)
{
  value = addr;
  // 0 leaves version 0, so GetAny also holds version 0.
  version = addr != 0 ? 4 : 0;
  return *this;
}

Comparison PIPSocket::Address::Compare(const PObject & obj) const
{
  const Address * other = dynamic_cast<const Address *>(&obj);
  if (other == nullptr)
    return PObject::Compare(obj);
  // Addresses sort by version first and then by the raw stored value; because that value is in
  // network order, the result need not follow the dotted text.
  if (version != other->version)
    return version < other->version ? LessThan : GreaterThan;
  if (value != other->value)
    return value < other->value ? LessThan : GreaterThan;
  return EqualTo;
}

void PIPSocket::Address::PrintOn(std::ostream & strm) const
{
  strm << AsString();
}

PIPSocket::Address & PIPSocket::Address::FromString(const PString & text)
{
  value = 0;
  version = 0;

  BYTE bytes[4];
  if (ReadPlainDottedQuad(text, bytes)) {
    DWORD result;
    std::memcpy(&result, bytes, sizeof(result));  // network order, as inet_addr gives it
    if (result != INADDR_NONE) {
      value = result;
      version = 4;
    }
    return *this;
  }

  // When FindSpan over digits and dots gives PMaxIndex, inet_addr decides, and its INADDR_NONE
  // leaves the address unset.
  if (text.FindSpan("0123456789.") == PMaxIndex) {
    const unsigned long result = inet_addr(text);
    if (result != INADDR_NONE) {
      value = result;
      version = 4;
    }
    return *this;
  }

  // "anything%name": the address of the interface named name.
  const PINDEX percent = text.Find('%');
  // "x%eth" takes the address of the first interface whose name starts with "eth"; an empty name
  // after '%' leaves the address unset.
  if (percent != PMaxIndex) {
    const PString name = text.Mid(percent + 1);
    if (!name.IsEmpty())
      *this = GetInterfaceAddress(name);
  }
  return *this;
}

bool PIPSocket::Address::FromString(const PString & text, Address & address)
{
  return address.FromString(text).IsValid();
}

bool PIPSocket::Address::IsLoopback() const
{
  return Compare(GetLoopback()) == EqualTo;
}

bool PIPSocket::Address::IsBroadcast() const
{
  return Compare(GetBroadcast()) == EqualTo;
}

bool PIPSocket::Address::IsRFC1918() const
{
  const BYTE b1 = Byte1();
  const BYTE b2 = Byte2();
  // Tests the private blocks: 10, 172 with 16 to 31, and 192 with 168.
  return b1 == 10 || (b1 == 172 && b2 >= 16 && b2 <= 31) || (b1 == 192 && b2 == 168);
}

PIPSocket::Address::operator in_addr() const
{
  in_addr addr;
  addr.s_addr = GetValue();
  return addr;
}

PString PIPSocket::Address::AsString() const
{
  // inet_ntoa's text, without its call into the socket library.
  BYTE bytes[4];
  std::memcpy(bytes, &value, sizeof(bytes));
  char text[16];
  char * p = text;
  for (int part = 0; part < 4; ++part) {
    if (part > 0)
      *p++ = '.';
    const unsigned number = bytes[part];
    // Leading digits are written only when present: 205 gives "205", 10 gives "10" and 7 gives
    // "7".
    if (number >= 100)
      *p++ = static_cast<char>('0' + number / 100);
    if (number >= 10)
      *p++ = static_cast<char>('0' + number / 10 % 10);
    *p++ = static_cast<char>('0' + number % 10);
  }
  return PString(text, static_cast<PINDEX>(p - text));
}

const PIPSocket::Address & PIPSocket::Address::GetLoopback()
{
  // A function-local static is built once, on first use, even when threads race to it.
  static const Address loopback(127, 0, 0, 1);
  return loopback;
}

const PIPSocket::Address & PIPSocket::Address::GetBroadcast()
{
  static const Address broadcast(static_cast<DWORD>(0xffffffff));
  return broadcast;
}

const PIPSocket::Address & PIPSocket::Address::GetAny()
{
  static const Address any(static_cast<DWORD>(0));
  return any;
}

std::ostream & operator<<(std::ostream & strm, const PIPSocket::Address & addr)
{
  return strm << addr.AsString();
}


/////////////////////////////////////////////////////////////////////////////
// PIPSocket

PString PIPSocket::GetName() const
{
  Address addr;
  WORD portNum;
  // Without a peer the name is empty; otherwise it is the host name (or the dotted text) plus
  // ":port".
  if (!SocketName(GetSocket(), true, addr, portNum))
    return PString();
  return GetHostName(addr) + psprintf(":%u", portNum);
}

bool PIPSocket::Connect(const PString & host)
{
  Address addr(host);
  // A literal address skips the resolver; a failed lookup returns false before any socket is
  // opened.
  if (!addr.IsValid() && !GetHostAddress(host, addr))
    return false;
  return Connect(GetDefaultIpAny(), 0, addr);
}

bool PIPSocket::Connect(const Address & iface, const Address & addr)
{
  return Connect(iface, 0, addr);
}

bool PIPSocket::Connect(WORD localPort, const Address & addr)
{
  return Connect(GetDefaultIpAny(), localPort, addr);
}

bool PIPSocket::Connect(const Address & addr)
{
  return Connect(GetDefaultIpAny(), 0, addr);
}

bool PIPSocket::Connect(const Address & iface, WORD localPort, const Address & addr)
{
  if (IsOpen())
    Close();

  if (!OpenSocket(AF_INET))
    return false;

  // Binds only when a local port or a valid interface was asked for; otherwise the system picks
  // both.
  if (localPort != 0 || iface.IsValid()) {
    if (!SetOption(SO_REUSEADDR, 0, SOL_SOCKET) || !Bind(iface, localPort)) {
      os_close();
      return false;
    }
  }

  // The remote port is this socket's port member; any failure closes the new handle.
  sockaddr_in remote = MakeSockAddr(addr, port);
  if (os_connect(reinterpret_cast<sockaddr *>(&remote), sizeof(remote)))
    return true;

  os_close();
  return false;
}

bool PIPSocket::Listen(unsigned queueSize, WORD newPort, Reusability reuse)
{
  return Listen(GetDefaultIpAny(), queueSize, newPort, reuse);
}

bool PIPSocket::Listen(const Address & bind, unsigned, WORD newPort, Reusability reuse)
{
  if (newPort != 0)
    port = newPort;

  if (!IsOpen() && !OpenSocket(AF_INET))
    return false;

  if (!SetOption(SO_REUSEADDR, reuse == CanReuseAddress ? 1 : 0, SOL_SOCKET) || !Bind(bind, port)) {
    os_close();
    return false;
  }

  Address bound;
  WORD boundPort;
  // Reading back the bound name stores the real port, so binding to port 0 leaves the port the
  // system chose in port.
  if (!QueryName(false, bound, boundPort)) {
    os_close();
    return false;
  }
  port = boundPort;
  return true;
}

bool PIPSocket::Bind(const Address & addr, WORD portNum)
{
  sockaddr_in local = MakeSockAddr(addr, portNum);
  return ConvertOSError(bind(GetSocket(), reinterpret_cast<sockaddr *>(&local), sizeof(local)),
                        GeneralGroup);
}

bool PIPSocket::QueryName(bool peer, Address & addr, WORD & portNum)
{
  Address found;
  WORD foundPort = 0;
  // A failed SocketName passes through ConvertOSError as -1 so that the error is recorded; addr
  // and portNum change only on success.
  if (!ConvertOSError(SocketName(GetSocket(), peer, found, foundPort) ? 0 : -1, GeneralGroup))
    return false;
  addr = found;
  portNum = foundPort;
  return true;
}

PString PIPSocket::NameText(bool peer) const
{
  Address addr;
  WORD portNum;
  // Calls SocketName directly, so nothing is recorded; a failure gives empty text.
  return SocketName(GetSocket(), peer, addr, portNum) ? AddressAndPortText(addr, portNum) : PString();
}

bool PIPSocket::GetLocalAddress(Address & addr, WORD & portNum)
{
  return QueryName(false, addr, portNum);
}

bool PIPSocket::GetLocalAddress(Address & addr)
{
  WORD portNum;
  return GetLocalAddress(addr, portNum);
}

PString PIPSocket::GetLocalAddress()
{
  Address addr;
  WORD portNum;
  return GetLocalAddress(addr, portNum) ? AddressAndPortText(addr, portNum) : PString();
}

bool PIPSocket::GetPeerAddress(Address & addr, WORD & portNum)
{
  return QueryName(true, addr, portNum);
}

bool PIPSocket::GetPeerAddress(Address & addr)
{
  WORD portNum;
  return GetPeerAddress(addr, portNum);
}

PString PIPSocket::GetPeerAddress()
{
  Address addr;
  WORD portNum;
  return GetPeerAddress(addr, portNum) ? AddressAndPortText(addr, portNum) : PString();
}

PString PIPSocket::GetHostName()
{
  char name[100];
  // gethostname gets 99 of the 100 bytes and the string is terminated here; a failure gives
  // "localhost".
  if (gethostname(name, 99) != 0)
    return "localhost";
  name[99] = '\0';
  return name;
}

PString PIPSocket::GetHostName(const Address & addr)
{
  PString name;
  // An invalid address or a failed reverse lookup falls back to the dotted text.
  if (addr.IsValid() && PHostByAddr::Instance().GetHostName(addr, name))
    return name;
  return addr.AsString();
}

bool PIPSocket::GetHostAddress(Address & addr)
{
  return PHostByName::Instance().GetHostAddress(GetHostName(), addr);
}

bool PIPSocket::GetHostAddress(const PString & host, Address & addr)
{
  if (host.IsEmpty())
    return false;

  if (host[0] == '[') {
    const PINDEX end = host.Find(']');
    if (end != PMaxIndex && Address::FromString(host.Mid(1, end - 1), addr))
      return true;
  }

  if (Address::FromString(host, addr))
    return true;

  return PHostByName::Instance().GetHostAddress(host, addr);
}

bool PIPSocket::IsLocalHost(const PString & host)
{
  // An empty name and "localhost" in any case count as local without a lookup.
  if (host.IsEmpty() || host.EqualsIgnoringCase("localhost"))
    return true;

  Address addr(host);
  if (addr.IsLoopback())
    return true;
  if (!addr.IsValid() && !GetHostAddress(host, addr))
    return false;

  int error;
  // This machine's own addresses come straight from the resolver in force, bypassing the caches;
  // on Windows 9x only the first address is compared.
  char * const * list = AddressList(PIPCacheServices::Current().GetHostByName(GetHostName(), error));
  if (list == nullptr)
    return false;

  const int count = IsWin95() ? 1 : INT_MAX;
  for (int i = 0; i < count && list[i] != nullptr; ++i) {
    if (AddressAt(list, i) == addr)
      return true;
  }
  return false;
}

bool PIPSocket::IsWin95()
{
  static const bool win95 = [] {
    OSVERSIONINFOA info = OSVERSIONINFOA();
    info.dwOSVersionInfoSize = sizeof(info);
    // If the version cannot be read, 9x is assumed; the answer is computed once.
    if (!GetVersionExA(&info))
      return true;
    return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && LOWORD(info.dwBuildNumber) < 1000;
  }();
  return win95;
}

PIPSocket::Address PIPSocket::GetInterfaceAddress(const PString & namePrefix)
{
  InterfaceTable table;
  if (!GetInterfaceTable(table, false, true))
    return Address();
  for (PINDEX i = 0; i < table.GetSize(); ++i) {
    // Matching is by name prefix and the first table entry wins, so an empty prefix matches the
    // first interface.
    if (table[i].GetName().Left(namePrefix.GetLength()) == namePrefix)
      return table[i].GetAddress();
  }
  return Address();
}


/////////////////////////////////////////////////////////////////////////////
// Cache entries and keys

PIPCacheData::PIPCacheData(const hostent * host, const PString & original, const PTime & birth)
  : birthTime(birth)
{
  // Without an answer the entry holds only its birth time.
  if (host == nullptr)
    return;

  hostName = host->h_name;
  // aliases collects the official name, each alias and the dotted text of each address; the first
  // address becomes the entry's address.
  aliases += hostName;
  for (char * const * alias = host->h_aliases; alias != nullptr && *alias != nullptr; ++alias)
    aliases += PString(*alias);

  char * const * list = AddressList(host);
  for (int i = 0; list != nullptr && list[i] != nullptr; ++i) {
    if (i == 0)
      address = AddressAt(list, i);
    aliases += AddressAt(list, i).AsString();
  }

  // The name that was asked for is added unless some alias already equals it, ignoring case.
  for (const PString & alias : aliases) {
    if (alias.EqualsIgnoringCase(original))
      return;
  }
  aliases += original;
}

bool PIPCacheData::HasAged(const PTime & now) const
{
  // An entry counts as aged only when it is strictly older than AgeLimit.
  return now - birthTime > AgeLimit();
}

const PTimeInterval & PIPCacheData::AgeLimit()
{
  static const PTimeInterval limit(300000);
  return limit;
}


Comparison PIPCacheKey::Compare(const PObject & obj) const
{
  const PIPCacheKey * other = dynamic_cast<const PIPCacheKey *>(&obj);
  return other != nullptr ? addr.Compare(other->addr) : PObject::Compare(obj);
}


/////////////////////////////////////////////////////////////////////////////
// PIPCacheServices

namespace {

PIPCacheServices systemServices;
// A null pointer means systemServices is in force; the pointer is atomic so that Install and
// Current can run on different threads.
std::atomic<PIPCacheServices *> installedServices(nullptr);

} // namespace

PTime PIPCacheServices::Now() const
{
  return PTime();
}

const hostent * PIPCacheServices::GetHostByName(const char * name, int & error) const
{
  // A success leaves the thread's Winsock error as it was: clear it first.
  WSASetLastError(0);
  const hostent * host = gethostbyname(name);
  error = WSAGetLastError();
  return host;
}

const hostent * PIPCacheServices::GetHostByAddr(const PIPSocket::Address & addr, int & error) const
{
  const in_addr value = addr;
  WSASetLastError(0);
  const hostent * host = gethostbyaddr(reinterpret_cast<const char *>(&value), 4, AF_INET);
  error = WSAGetLastError();
  return host;
}

PIPCacheServices & PIPCacheServices::Current()
{
  PIPCacheServices * services = installedServices.load();
  return services != nullptr ? *services : systemServices;
}

PIPCacheServices * PIPCacheServices::Install(PIPCacheServices * services)
{
  // Returns the previous object, or null for the default, and null restores the system resolver.
  // The object is not owned here and must outlive its installation.
  return installedServices.exchange(services);
}


/////////////////////////////////////////////////////////////////////////////
// PHostByName, PHostByAddr

namespace {

// The lookup shared by both caches. Entered and left with the cache lock
// held; the lock is released around the resolver call alone. The resolver
// gives its answer and error; a failed resolution is not remembered.
template <class Cache, class Key, class Resolve>
PIPCacheData * LookUp(Cache & cache, PCriticalSection & mutex, const Key & key,
                      const PString & original, Resolve resolve)
{
  const PIPCacheServices & services = PIPCacheServices::Current();

  PIPCacheData * entry = cache.GetAt(key);
  // An aged entry is removed and resolved again.
  if (entry != nullptr && entry->HasAged(services.Now())) {
    cache.RemoveAt(key);
    entry = nullptr;
  }

  if (entry == nullptr) {
    // Only the resolver call runs unlocked, so other lookups can proceed; two threads that miss
    // the same key may both resolve it and store their entries in turn.
    mutex.Signal();
    int error = 0;
    const hostent * host = resolve(services, error);
    mutex.Wait();
    // A nonzero error stores nothing, so the next call retries. An answer with error 0 is stored
    // even when it has no IPv4 address, and that entry gives null until it ages.
    if (error != 0)
      return nullptr;
    entry = new PIPCacheData(host, original, services.Now());
    cache.SetAt(key, entry);
  }

  return entry->GetHostAddress().IsValid() ? entry : nullptr;
}

} // namespace

PHostByName & PHostByName::Instance()
{
  static PHostByName cache;
  return cache;
}

bool PHostByName::IsResolvableName(const PString & name)
{
  const PINDEX length = name.GetLength();
  // A name must start with a letter, must not end with '-', and may hold only letters, digits, '-'
  // and '.': "db-1.local" passes, while "1db" and "db-" fail.
  if (length == 0 || name[length - 1] == '-' || !isalpha(static_cast<unsigned char>(name[0])))
    return false;
  for (PINDEX i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!isalnum(c) && c != '-' && c != '.')
      return false;
  }
  return true;
}

PIPCacheData * PHostByName::GetHost(const PString & name)
{
  // The lock is taken before the name check, so even a refused name returns with it held; callers
  // pair GetHost with Unlock.
  mutex.Wait();
  if (!IsResolvableName(name))
    return nullptr;

  // Keys ignore case, so "Host" and "host" share one entry.
  return LookUp(*this, mutex, PCaselessString(name), name,
                [&](const PIPCacheServices & services, int & error) {
                  return services.GetHostByName(name, error);
                });
}

bool PHostByName::GetHostAddress(const PString & name, PIPSocket::Address & addr)
{
  const PIPCacheData * entry = GetHost(name);
  // The address is copied before Unlock, because the entry may be removed by another thread after
  // that.
  if (entry != nullptr)
    addr = entry->GetHostAddress();
  Unlock();
  return entry != nullptr;
}


PHostByAddr & PHostByAddr::Instance()
{
  static PHostByAddr cache;
  return cache;
}

PIPCacheData * PHostByAddr::GetHost(const PIPSocket::Address & addr)
{
  mutex.Wait();
  return LookUp(*this, mutex, PIPCacheKey(addr), addr.AsString(),
                [&](const PIPCacheServices & services, int & error) -> const hostent * {
                  const hostent * host = services.GetHostByAddr(addr, error);
                  if (host == nullptr || !PIPSocket::IsWin95())
                    return host;
                  // Windows 9x lists stray addresses after the first one.
                  static thread_local hostent firstOnly;
                  static thread_local char * firstAddress[2];
                  // A thread-local copy with a one-entry address list replaces the resolver's
                  // list; PIPCacheData reads it straight away under the lock, so the next call on
                  // this thread can overwrite it.
                  firstOnly = *host;
                  if (host->h_addr_list != nullptr && host->h_addr_list[0] != nullptr) {
                    firstAddress[0] = host->h_addr_list[0];
                    firstAddress[1] = nullptr;
                    firstOnly.h_addr_list = firstAddress;
                  }
                  return &firstOnly;
                });
}

bool PHostByAddr::GetHostName(const PIPSocket::Address & addr, PString & hostName)
{
  const PIPCacheData * entry = GetHost(addr);
  // The name is copied into a new string before Unlock, because the entry stays owned by the
  // cache.
  if (entry != nullptr)
    hostName = PString(static_cast<const char *>(entry->GetHostName()));
  Unlock();
  return entry != nullptr;
}
