/*
 * Builds the TCP stream socket on the shared PSocket steps. Connects and accepts go through the
 * base class, and writes loop over os_sendto until the whole buffer is sent. Listening binds
 * through PIPSocket and then calls listen. The port field must be set before a connect, because
 * the connect takes its remote port from it; an accept copies the listener's port.
 */
#include "pbase/network/sockets/tcpsock.h"

#include <ostream>

PTCPSocket::PTCPSocket(WORD newPort)
{
  SetPort(newPort);
}

PTCPSocket::PTCPSocket(const PString & host, WORD newPort)
{
  SetPort(newPort);
  // SetPort must come first: Connect takes the remote port from the field.
  Connect(host);
}

PTCPSocket::PTCPSocket(const PString & host, const PString & service)
{
  SetPort(service);
  Connect(host);
}

PTCPSocket::PTCPSocket(PSocket & listener)
{
  Accept(listener);
}

PObject * PTCPSocket::Clone() const
{
  return new PTCPSocket(port);
}

void PTCPSocket::PrintOn(std::ostream & strm) const
{
  strm << "PTCPSocket[" << NameText(false) << " => " << NameText(true) << ']';
}

bool PTCPSocket::OpenSocket()
{
  return OpenSocket(AF_INET);
}

bool PTCPSocket::OpenSocket(int family)
{
  return SetSocketHandle(socket(family, SOCK_STREAM, 0));
}

const char * PTCPSocket::GetProtocolName() const
{
  return "tcp";
}

bool PTCPSocket::Write(const void * buffer, PINDEX length)
{
  SyncStream();

  const char * bytes = static_cast<const char *>(buffer);
  PINDEX total = 0;
  while (total < length) {
    if (!os_sendto(bytes + total, length - total, 0, nullptr, 0))
      return false;
    // os_sendto leaves each piece's size in lastWriteCount, and the sum replaces it at the end;
    // e.g. 1000 bytes taken as 600 and then 400 ends with lastWriteCount 1000.
    total += lastWriteCount;
  }
  lastWriteCount = total;
  return true;
}

bool PTCPSocket::Accept(PSocket & listener)
{
  // The accepted handle replaces this socket's: do not leak an open one.
  if (IsOpen())
    Close();

  sockaddr_in peer = sockaddr_in();
  PINDEX size = sizeof(peer);
  if (!os_accept(listener, reinterpret_cast<sockaddr *>(&peer), &size))
    return false;
  port = listener.GetPort();
  return true;
}

bool PTCPSocket::Listen(const Address & bind, unsigned queueSize, WORD newPort, Reusability reuse)
{
  if (PIPSocket::Listen(bind, queueSize, newPort, reuse) &&
      ConvertOSError(listen(GetSocket(), static_cast<int>(queueSize)), GeneralGroup))
    return true;

  // Whether the bind or the listen failed, no open handle is left behind.
  if (IsOpen())
    os_close();
  return false;
}

bool PTCPSocket::WriteOutOfBand(const void * buffer, PINDEX length)
{
  const int result = send(GetSocket(), static_cast<const char *>(buffer), length, MSG_OOB);
  if (result < 0) {
    lastWriteCount = 0;
    return ConvertOSError(result, WriteGroup);
  }
  // A short urgent send still answers true; lastWriteCount tells how much went.
  lastWriteCount = result;
  return true;
}

void PTCPSocket::OnOutOfBand(const void *, PINDEX)
{
}
