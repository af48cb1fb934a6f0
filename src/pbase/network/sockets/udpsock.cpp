/*
 * Implements datagram reads and writes through os_recvfrom and os_sendto, and the UDP socket whose
 * Write goes either to a default destination or to the connected peer. Quality of service comes
 * down to one code point. PQoS::GetCodePoint picks it from the settings, and ApplyQoS writes it as
 * the IP type-of-service byte each time a send address is set.
 */
#include "pbase/network/sockets/udpsock.h"

#include "pbase/core/trace.h"

#include <ostream>

#include <ws2tcpip.h>

// The type-of-service option of Winsock 2 (in the old wsock32 numbering the
// same number set the multicast TTL).
static_assert(IP_TOS == 3, "Winsock 2 numbering of IP_TOS expected");

namespace {

// Code points of the service types.
constexpr int ControlledLoadCodePoint = 26;
constexpr int GuaranteedCodePoint = 46;

} // namespace


int PQoS::GetCodePoint() const
{
  // An explicit code point in 0..63 wins over the service type: dscp 10 answers 10 whatever the
  // type, dscp -1 with the guaranteed type answers 46, and a type outside the enum answers 0.
  if (dscp >= 0 && dscp <= 63)
    return dscp;
  switch (serviceType) {
    case ServiceTypeNone:
      return -1;
    case ServiceTypeControlledLoad:
      return ControlledLoadCodePoint;
    case ServiceTypeGuaranteed:
      return GuaranteedCodePoint;
    default:
      return 0;
  }
}


/////////////////////////////////////////////////////////////////////////////
// PIPDatagramSocket

bool PIPDatagramSocket::ReadFrom(void * buffer, PINDEX length, Address & addr, WORD & port)
{
  // Cleared first, so a failed receive reports no bytes.
  lastReadCount = 0;

  sockaddr_in source = sockaddr_in();
  PINDEX size = sizeof(source);
  if (!os_recvfrom(buffer, length, 0, reinterpret_cast<sockaddr *>(&source), &size))
    return false;

  addr = source.sin_addr;
  port = ntohs(source.sin_port);
  return lastReadCount > 0;
}

bool PIPDatagramSocket::WriteTo(const void * buffer, PINDEX length, const Address & addr, WORD port)
{
  lastWriteCount = 0;

  sockaddr_in destination = sockaddr_in();
  destination.sin_family = AF_INET;
  destination.sin_addr = addr;
  destination.sin_port = htons(port);
  // A datagram that is only partly taken counts as a failure.
  return os_sendto(buffer, length, 0, reinterpret_cast<sockaddr *>(&destination), sizeof(destination)) &&
         lastWriteCount >= length;
}


/////////////////////////////////////////////////////////////////////////////
// PUDPSocket

PUDPSocket::PUDPSocket(WORD newPort)
{
  SetPort(newPort);
  OpenSocket();
}

PUDPSocket::PUDPSocket(PQoS * settings, WORD newPort)
{
  if (settings != nullptr)
    qos = *settings;
  SetPort(newPort);
  OpenSocket();
}

void PUDPSocket::PrintOn(std::ostream & strm) const
{
  strm << "PUDPSocket[" << NameText(false) << " => " << NameText(true) << ']';
}

bool PUDPSocket::OpenSocket()
{
  return OpenSocket(AF_INET);
}

bool PUDPSocket::OpenSocket(int family)
{
  return OpenSocketGQOS(family, SOCK_DGRAM, 0);
}

bool PUDPSocket::OpenSocketGQOS(int family, int type, int protocol)
{
  return SetSocketHandle(socket(family, type, protocol));
}

const char * PUDPSocket::GetProtocolName() const
{
  return "udp";
}

bool PUDPSocket::Read(void * buffer, PINDEX length)
{
  return ReadFrom(buffer, length, lastReceiveAddress, lastReceivePort);
}

bool PUDPSocket::Write(const void * buffer, PINDEX length)
{
  // A nonzero sendPort means SetSendAddress chose a destination; Connect zeroes it, so writes fall
  // back on the connected peer.
  if (sendPort != 0)
    return WriteTo(buffer, length, sendAddress, sendPort);
  return PIPDatagramSocket::Write(buffer, length);
}

bool PUDPSocket::Connect(const PString & host)
{
  sendPort = 0;
  return PIPDatagramSocket::Connect(host);
}

bool PUDPSocket::SetSendAddress(const Address & addr, WORD port)
{
  sendAddress = addr;
  sendPort = port;
  // The destination is stored even when marking fails, so the answer reports only the
  // type-of-service step.
  return ApplyQoS();
}

bool PUDPSocket::ModifyQoSSpec(PQoS * settings)
{
  if (settings == nullptr)
    return false;
  qos = *settings;
  return true;
}

bool PUDPSocket::ApplyQoS()
{
  const int codePoint = qos.GetCodePoint();
  if (codePoint < 0)
    return true;

  // The type-of-service byte carries the code point in its upper six bits.
  const int typeOfService = codePoint << 2;

  // The current byte is read first, so that setsockopt is skipped when it already matches. A
  // failed read counts as 0, so code point 0 never calls setsockopt. With code point 46 the byte
  // is 184 (46 << 2).
  int current = 0;
  int size = sizeof(current);
  if (getsockopt(GetSocket(), IPPROTO_IP, IP_TOS, reinterpret_cast<char *>(&current), &size) != 0)
    current = 0;
  if (current == typeOfService)
    return true;

  if (setsockopt(GetSocket(), IPPROTO_IP, IP_TOS, reinterpret_cast<const char *>(&typeOfService),
                 sizeof(typeOfService)) == 0)
    return true;

  PTRACE(1, "QOS\tsetsockopt failed with code " << WSAGetLastError());
  return false;
}
