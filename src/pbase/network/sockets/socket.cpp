#include "pbase/network/sockets/socket.h"

#include <cerrno>

namespace {

// Tries at confirming the outcome of a connect, yielding between them.
constexpr int ConnectConfirmTries = 1000;

bool IsMaxTimeout(const PTimeInterval & timeout)
{
  return timeout == PChannel::MaxTimeout;
}

// A port number, or 0 for a value outside 0..65535.
WORD PortInRange(long value)
{
  return value >= 0 && value <= 65535 ? static_cast<WORD>(value) : 0;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// PSocketFdSet, PSocketTimeval

void PSocketFdSet::Add(SOCKET handle)
{
  if (set.fd_count >= FD_SETSIZE || Contains(handle))
    return;
  set.fd_array[set.fd_count++] = handle;
}

bool PSocketFdSet::Contains(SOCKET handle) const
{
  for (u_int i = 0; i < set.fd_count; ++i) {
    if (set.fd_array[i] == handle)
      return true;
  }
  return false;
}


PSocketTimeval::PSocketTimeval(const PTimeInterval & interval)
{
  Clear();
  if (IsMaxTimeout(interval)) {
    infinite = true;
    return;
  }
  // A negative interval has already expired: poll.
  if (interval.GetMilliSeconds() > 0) {
    value.tv_sec = interval.GetSeconds();
    value.tv_usec = static_cast<long>(interval.GetMilliSeconds() % 1000) * 1000;
  }
}

void PSocketTimeval::Clear()
{
  value.tv_sec = 0;
  value.tv_usec = 0;
  infinite = false;
}


/////////////////////////////////////////////////////////////////////////////
// PSocket

PSocket::PSocket()
  : port(0)
{
}

PSocket::~PSocket()
{
  Close();
}

bool PSocket::ConvertOSError(int result, ErrorGroup group)
{
  if (result >= 0)
    return PChannel::ConvertOSError(result, group);

  // Winsock keeps its error apart from errno; the channel reads it as the
  // thread's last Windows error.
  SetLastError(static_cast<DWORD>(WSAGetLastError()));
  return PChannel::ConvertOSError(-2, group);
}

bool PSocket::SetSocketHandle(SOCKET handle)
{
  os_handle = handle == INVALID_SOCKET ? -1 : static_cast<int>(handle);
  return ConvertOSError(os_handle, GeneralGroup);
}

bool PSocket::Connect(const PString &)
{
  return false;
}

bool PSocket::Listen(unsigned, WORD, Reusability)
{
  return false;
}

bool PSocket::Accept(PSocket &)
{
  return false;
}

WORD PSocket::GetPortByService(const PString & service) const
{
  return GetPortByService(GetProtocolName(), service);
}

PString PSocket::GetServiceByPort(WORD portNum) const
{
  return GetServiceByPort(GetProtocolName(), portNum);
}

bool PSocket::SetOption(int option, int value, int level)
{
  return SetOption(option, &value, sizeof(value), level);
}

bool PSocket::SetOption(int option, const void * value, PINDEX size, int level)
{
  return ConvertOSError(setsockopt(GetSocket(), level, option, static_cast<const char *>(value), size),
                        GeneralGroup);
}

bool PSocket::GetOption(int option, int & value, int level)
{
  int size = sizeof(value);
  return ConvertOSError(getsockopt(GetSocket(), level, option, reinterpret_cast<char *>(&value), &size),
                        GeneralGroup);
}

bool PSocket::Read(void * buffer, PINDEX length)
{
  SyncStream();
  lastReadCount = 0;
  if (length <= 0)
    return SetErrorValues(ErrBadParameter, EINVAL, ReadGroup);

  return os_recvfrom(buffer, length, 0, nullptr, nullptr) && lastReadCount > 0;
}

bool PSocket::Write(const void * buffer, PINDEX length)
{
  SyncStream();
  return os_sendto(buffer, length, 0, nullptr, 0) && lastWriteCount >= length;
}

bool PSocket::Close()
{
  if (!IsOpen())
    return false;
  SyncStream();
  return ConvertOSError(os_close(), GeneralGroup);
}

bool PSocket::Shutdown(ShutdownValue direction)
{
  return ConvertOSError(shutdown(GetSocket(), direction), GeneralGroup);
}

int PSocket::os_close()
{
  // The socket reads as closed before the system closes it: a Select that
  // the close wakes must already see it closed.
  const SOCKET handle = GetSocket();
  os_handle = -1;
  const int result = closesocket(handle);
  readSignal.Detach();
  clear();
  return result;
}

bool PSocket::SetNonBlocking(bool nonBlocking)
{
  u_long mode = nonBlocking ? 1 : 0;
  return ConvertOSError(ioctlsocket(GetSocket(), FIONBIO, &mode), GeneralGroup);
}

int PSocket::WaitFor(bool forWrite, const PTimeInterval & timeout)
{
  PSocketFdSet fds(GetSocket());
  PSocketTimeval tv(timeout);
  return select(0, forWrite ? nullptr : fds.GetSet(), forWrite ? fds.GetSet() : nullptr, nullptr,
                tv.GetTimeval());
}

bool PSocket::WaitToRead()
{
  // Something already queued needs no select.
  u_long waiting = 0;
  if (!ConvertOSError(ioctlsocket(GetSocket(), FIONREAD, &waiting), ReadGroup))
    return false;
  return waiting > 0 || WaitReady(false);
}

bool PSocket::WaitForReadSignal(ULONGLONG start)
{
  DWORD left = readTimeout.GetWaitTime();
  if (left != INFINITE) {
    const ULONGLONG elapsed = GetTickCount64() - start;
    left = elapsed < left ? static_cast<DWORD>(left - elapsed) : 0;
  }
  switch (WaitForSingleObject(readSignal.GetEvent(), left)) {
    case WAIT_OBJECT_0:
      return true;
    case WAIT_TIMEOUT:
      return SetErrorValues(ErrTimeout, EAGAIN, ReadGroup);
    default:
      return PChannel::ConvertOSError(-2, ReadGroup);
  }
}

bool PSocket::os_recvfrom(void * buffer, PINDEX length, int flags, sockaddr * from, PINDEX * fromLength)
{
  lastReadCount = 0;
  const bool signalled = readSignal.IsAttachedTo(GetSocket());
  if (!signalled && !IsMaxTimeout(readTimeout) && !WaitToRead())
    return false;

  // A socket that Select answered and that holds nothing had its event set
  // for a datagram read before the wait saw it: the read ends at once, as
  // after a datagram lost between a select and its receive.
  const bool answered = signalled && readSignal.IsPending();
  const ULONGLONG start = signalled ? GetTickCount64() : 0;
  for (;;) {
    // The receive re-arms the signal. A datagram longer than the buffer
    // fails it (WSAEMSGSIZE) and is gone; the next one reads as usual.
    readSignal.SetPending(false);
    const int result = recvfrom(GetSocket(), static_cast<char *>(buffer), length, flags, from, fromLength);
    if (result >= 0) {
      lastReadCount = result;
      return true;
    }
    // A signalled socket is non-blocking: it waits here as a blocking one
    // would in the receive.
    if (!signalled || WSAGetLastError() != WSAEWOULDBLOCK)
      return ConvertOSError(result, ReadGroup);
    if (answered)
      return SetErrorValues(ErrTimeout, EAGAIN, ReadGroup);
    if (!WaitForReadSignal(start))
      return false;
  }
}

bool PSocket::WaitReady(bool forWrite)
{
  const ErrorGroup group = forWrite ? WriteGroup : ReadGroup;
  const int count = WaitFor(forWrite, forWrite ? writeTimeout : readTimeout);
  if (!ConvertOSError(count, group))
    return false;
  if (count == 0)
    return SetErrorValues(ErrTimeout, EAGAIN, group);
  return true;
}

bool PSocket::os_sendto(const void * buffer, PINDEX length, int flags, const sockaddr * to, PINDEX toLength)
{
  lastWriteCount = 0;
  if (!IsMaxTimeout(writeTimeout) && !WaitReady(true))
    return false;

  int result = sendto(GetSocket(), static_cast<const char *>(buffer), length, flags, to, toLength);
  // A signalled socket is non-blocking: a full send buffer waits as it
  // would in a blocking send.
  if (result < 0 && WSAGetLastError() == WSAEWOULDBLOCK && readSignal.IsAttachedTo(GetSocket())) {
    if (!WaitReady(true))
      return false;
    result = sendto(GetSocket(), static_cast<const char *>(buffer), length, flags, to, toLength);
  }
  if (!ConvertOSError(result, WriteGroup) || result == 0)
    return false;

  lastWriteCount = result;
  return true;
}

int PSocket::FinishNonBlockingConnect()
{
  const SOCKET handle = GetSocket();
  PSocketFdSet writeSet(handle);
  PSocketFdSet exceptSet(handle);
  PSocketTimeval poll;
  int count = select(1, nullptr, writeSet.GetSet(), exceptSet.GetSet(), poll.GetTimeval());
  if (count == 0) {
    writeSet = PSocketFdSet(handle);
    exceptSet = PSocketFdSet(handle);
    PSocketTimeval tv(readTimeout);
    count = select(1, nullptr, writeSet.GetSet(), exceptSet.GetSet(), tv.GetTimeval());
  }

  if (count == 0)
    return WSAETIMEDOUT;
  if (count < 0)
    return WSAGetLastError();

  // A socket reported in both sets has failed: its pending error tells why.
  if (!exceptSet.Contains(handle)) {
    // Connected. Some stacks report the peer a moment after writability.
    for (int i = 0; i < ConnectConfirmTries; ++i) {
      sockaddr_in peer = sockaddr_in();
      int size = sizeof(peer);
      if (getpeername(handle, reinterpret_cast<sockaddr *>(&peer), &size) == 0 && peer.sin_port != 0)
        break;
      Sleep(0);
    }
    return 0;
  }

  // Refused or failed: the reason waits as the socket's pending error.
  for (int i = 0; i < ConnectConfirmTries; ++i) {
    int error = 0;
    int size = sizeof(error);
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) == 0 && error != 0)
      return error;
    Sleep(0);
  }
  return WSAEFAULT;
}

bool PSocket::os_connect(sockaddr * address, PINDEX size)
{
  if (IsMaxTimeout(readTimeout))
    return ConvertOSError(connect(GetSocket(), address, size), GeneralGroup);

  if (!SetNonBlocking(true))
    return false;

  if (connect(GetSocket(), address, size) == 0)
    return SetNonBlocking(false);

  int error = WSAGetLastError();
  if (error != WSAEWOULDBLOCK) {
    SetNonBlocking(false);
    WSASetLastError(error);
    return ConvertOSError(-1, GeneralGroup);
  }

  error = FinishNonBlockingConnect();

  u_long blocking = 0;
  if (ioctlsocket(GetSocket(), FIONBIO, &blocking) != 0 && error == 0)
    error = WSAGetLastError();

  WSASetLastError(error);
  return ConvertOSError(error != 0 ? -1 : 0, GeneralGroup);
}

bool PSocket::os_accept(PSocket & listener, sockaddr * address, PINDEX * size)
{
  if (!IsMaxTimeout(listener.GetReadTimeout())) {
    const int count = listener.WaitFor(false, listener.GetReadTimeout());
    if (count != 1) {
      if (count == 0)
        WSASetLastError(WSAETIMEDOUT);
      return ConvertOSError(-1, GeneralGroup);
    }
  }

  return SetSocketHandle(accept(listener.GetSocket(), address, size));
}


/////////////////////////////////////////////////////////////////////////////
// Service look-ups

WORD PSocket::GetPortByService(const char * protocol, const PString & service)
{
  // A decimal text: the number itself (nothing gives 0).
  if (service.FindSpan("0123456789") == PMaxIndex)
    return PortInRange(service.AsInteger());

  const PINDEX separator = service.FindOneOf(" \t\r\n");
  const PString name = separator != PMaxIndex ? service.Left(separator) : service;
  const servent * entry = getservbyname(name, protocol);
  if (entry != nullptr)
    return ntohs(entry->s_port);

  // Unknown: the number after the separator, or the leading digits.
  if (separator != PMaxIndex)
    return PortInRange(service.Mid(separator + 1).AsInteger());
  if (service[0] >= '0' && service[0] <= '9')
    return PortInRange(service.AsInteger());
  return 0;
}

PString PSocket::GetServiceByPort(const char * protocol, WORD portNum)
{
  const servent * entry = getservbyport(htons(portNum), protocol);
  if (entry != nullptr)
    return PString(entry->s_name);
  return PString(static_cast<unsigned>(portNum));
}


/////////////////////////////////////////////////////////////////////////////
// Select

PSocket::SelectList::Iterator PSocket::SelectList::Erase(Iterator position)
{
  Iterator next = position;
  ++next;
  PSafePtr<PSocket> socket = *position;
  Remove(socket);
  return next;
}

namespace {

// The channel error code of the thread's Winsock error.
PChannel::ErrorCode LastWinsockError()
{
  SetLastError(static_cast<DWORD>(WSAGetLastError()));
  PChannel::ErrorCode code;
  int number;
  PChannel::ConvertOSErrorStatic(-2, code, number);
  return code;
}

// Puts the handles of the list's sockets into the set; false when one of
// them is not open.
bool FillSet(PSocket::SelectList & list, PSocketFdSet & set)
{
  for (PSocket::SelectList::Iterator it = list.Begin(); it != list.End(); ++it) {
    PSafePtr<PSocket> socket = *it;
    if (socket == nullptr)
      continue;
    if (!socket->IsOpen())
      return false;
    set.Add(socket->GetSocket());
  }
  return true;
}

// Keeps only the sockets whose handles are in the set; false when one of
// them was closed meanwhile.
bool PruneList(PSocket::SelectList & list, const PSocketFdSet & set)
{
  for (PSocket::SelectList::Iterator it = list.Begin(); it != list.End(); ) {
    PSafePtr<PSocket> socket = *it;
    if (socket == nullptr) {
      ++it;
      continue;
    }
    if (socket->GetHandle() < 0)
      return false;
    if (set.Contains(socket->GetSocket()))
      ++it;
    else
      it = list.Erase(it);
  }
  return true;
}

} // namespace

PChannel::ErrorCode PSocket::Select(SelectList & read, SelectList & write, SelectList & except,
                                    const PTimeInterval & timeout)
{
  PSocketFdSet readSet, writeSet, exceptSet;
  if (!FillSet(read, readSet) || !FillSet(write, writeSet) || !FillSet(except, exceptSet))
    return ErrNotOpen;

  PSocketTimeval tv(timeout);
  const int count = select(0x7fffffff, readSet.GetSet(), writeSet.GetSet(), exceptSet.GetSet(),
                           tv.GetTimeval());

  if (count < 0)
    return LastWinsockError();

  if (count == 0) {
    read.RemoveAll();
    write.RemoveAll();
    except.RemoveAll();
    return ErrNone;
  }

  if (!PruneList(read, readSet) || !PruneList(write, writeSet) || !PruneList(except, exceptSet))
    return ErrInterrupted;

  return ErrNone;
}

PChannel::ErrorCode PSocket::Select(SelectList & read, const PTimeInterval & timeout)
{
  SelectList noWrite, noExcept;
  return Select(read, noWrite, noExcept, timeout);
}

int PSocket::ReadableNow(PSocket & first, PSocket & second)
{
  const SOCKET firstHandle = first.GetSocket();
  const SOCKET secondHandle = second.GetSocket();
  PSocketFdSet readSet;
  readSet.Add(firstHandle);
  readSet.Add(secondHandle);

  PSocketTimeval poll;
  const int count = select(0x7fffffff, readSet.GetSet(), nullptr, nullptr, poll.GetTimeval());
  if (count < 0)
    return LastWinsockError();
  if (count == 0)
    return 0;

  if (first.GetHandle() < 0 || second.GetHandle() < 0)
    return ErrInterrupted;

  const bool firstReady = readSet.Contains(firstHandle);
  const bool secondReady = readSet.Contains(secondHandle);
  if (firstReady && secondReady)
    return -3;
  return firstReady ? -1 : -2;
}


int PSocket::Select(PSocket & first, PSocket & second, const PTimeInterval & timeout)
{
  // A media read loop waits here for every packet: no lists (their locks
  // cost system calls) and no select (see PSocketReadSignal).
  if (!first.IsOpen() || !second.IsOpen())
    return ErrNotOpen;
  if (!first.readSignal.Attach(first.GetSocket()) || !second.readSignal.Attach(second.GetSocket()))
    return LastWinsockError();

  if (first.readSignal.IsPending() || second.readSignal.IsPending()) {
    // A socket answered before has not been read since, and its event is
    // spent: select tells what is readable now. Nothing is when the event
    // was set for a datagram read before the wait saw it.
    const int readable = ReadableNow(first, second);
    if (readable > 0)
      return readable;
    first.readSignal.SetPending(readable == -1 || readable == -3);
    second.readSignal.SetPending(readable == -2 || readable == -3);
    if (readable != 0)
      return readable;
  }

  // The second is looked at first and the first then polled: a read loop
  // answered both reads the second (the control port) first, as before
  // any packet of the first that came after it.
  const HANDLE events[] = { second.readSignal.GetEvent(), first.readSignal.GetEvent() };
  const DWORD count = &first == &second ? 1 : 2;
  const DWORD result = WaitForMultipleObjects(count, events, FALSE, timeout.GetWaitTime());
  if (result == WAIT_TIMEOUT)
    return 0;
  if (first.GetHandle() < 0 || second.GetHandle() < 0)
    return ErrInterrupted;
  if (result >= WAIT_OBJECT_0 + count) {
    ErrorCode code;
    int number;
    ConvertOSErrorStatic(-2, code, number);  // the wait's own error
    return code;
  }

  const bool secondReady = result == WAIT_OBJECT_0;
  const bool firstReady = !secondReady || count == 1 || WaitForSingleObject(events[1], 0) == WAIT_OBJECT_0;
  if (firstReady)
    first.readSignal.SetPending(true);
  if (secondReady)
    second.readSignal.SetPending(true);
  return firstReady && secondReady ? -3 : firstReady ? -1 : -2;
}


/////////////////////////////////////////////////////////////////////////////
// PWinSock

PWinSock::PWinSock()
{
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}

PWinSock::~PWinSock()
{
  WSACleanup();
}

namespace {

// Windows Sockets is started before the application's own code runs.
PWinSock winSock;

} // namespace
