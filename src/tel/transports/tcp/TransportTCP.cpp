/*
 * Carries signalling messages over one TCP connection, each framed as TPKT: a version byte, a
 * reserved byte and a two-byte big-endian length that counts the 4-byte header. Connect attaches a
 * new socket to the transport and tries local ports from the manager's TCP range until one binds.
 * OnOpen then records the connection's addresses and sets the socket options. ReadPDU and WritePDU
 * add and strip the frame around each message, and each keeps the PDU or socket consistent on
 * failure.
 */
#include "tel/transports/tcp/TransportTCP.h"

#include "pbase/core/trace.h"

#include <cstring>
#include <ostream>

namespace {

constexpr BYTE TPKTVersion = 3;
constexpr PINDEX TPKTHeaderSize = 4;

// Bounds each connection attempt.
const PTimeInterval ConnectAttemptTimeout(10000);

// The error number of a frame that does not start with the TPKT version.
constexpr int BadFrameNumber = static_cast<int>(0x80000000u);

// Lingering on close, in seconds.
constexpr u_short LingerSeconds = 3;

} // namespace


// The trailing flag is ignored.
TelTransportTCP::TelTransportTCP(TelTransportManager & manager, const PIPSocket::Address & binding, WORD port,
                                 bool)
  : TelTransportIP(manager, binding, port)
{
}

TelTransportTCP::~TelTransportTCP()
{
  // The transport is closed and its thread reaped before the trace prints it.
  CleanUpOnTermination();
  PTRACE(4, "Tel\tDeleted transport " << *this);
}

bool TelTransportTCP::HasSocketError(const PChannel & socket, int winsockError)
{
  // The channel reports a Windows socket error as its code with PChannel's Win32 mark set, so the
  // mark is added before comparing.
  return socket.GetErrorNumber(PChannel::GeneralGroup) == (winsockError | PChannel::Win32ErrorMark);
}

bool TelTransportTCP::IsCompatibleTransport(const TelTransportAddress & address) const
{
  return address.Left(4).EqualsIgnoringCase("tcp$") || address.Left(3).EqualsIgnoringCase("ip$");
}

bool TelTransportTCP::OnOpen()
{
  PTCPSocket * socket = dynamic_cast<PTCPSocket *>(GetReadChannel());
  if (socket == nullptr)
    return false;

  PIPSocket::Address peer;
  WORD peerPort;
  // If the peer or local address cannot be read, the open fails before any address is stored.
  if (!socket->GetPeerAddress(peer, peerPort)) {
    PTRACE(1, "TelTCP\tGetPeerAddress() failed: " << socket->GetErrorText());
    return false;
  }
  PIPSocket::Address local;
  WORD localPortNumber;
  if (!socket->GetLocalAddress(local, localPortNumber)) {
    PTRACE(1, "TelTCP\tGetLocalAddress() failed: " << socket->GetErrorText());
    return false;
  }
  // Both local sides take the connected interface and port, since reads and writes share this one
  // socket.
  SetRemotePair(peer, peerPort);
  SetLocalPairs(local, localPortNumber);

  // Messages go out whole and at once.
  if (!socket->SetOption(TCP_NODELAY, 1, IPPROTO_TCP))
    PTRACE(1, "TelTCP\tSetOption(TCP_NODELAY) failed: " << socket->GetErrorText());

  // On close the socket lingers up to 3 s to send what is left. Unlike TCP_NODELAY, failing to set
  // this fails the open.
  const linger lingering = { 1, LingerSeconds };
  if (!socket->SetOption(SO_LINGER, &lingering, sizeof(lingering), SOL_SOCKET)) {
    PTRACE(1, "TelTCP\tSetOption(SO_LINGER) failed: " << socket->GetErrorText());
    return false;
  }

  PTRACE(1, "TelTCP\tStarted connection to " << peer << ':' << peerPort
         << " (if=" << local << ':' << localPortNumber << ')');
  return true;
}

bool TelTransportTCP::Connect()
{
  if (IsOpen())
    return true;

  PIPSocket::Address remote;
  WORD remotePortNumber;
  {
    // The remote pair is copied under the transport lock, which is then released before the slow
    // connect.
    PScopedLock guard(lock);
    remote = remoteAddress;
    remotePortNumber = remotePort;
  }

  PTCPSocket * socket = new PTCPSocket(remotePortNumber);
  // From here the transport owns the socket, connected or not. A failed connect copies the
  // socket's error onto the transport, so callers read it there.
  Open(socket, true);
  if (!ConnectFromRange(*socket, remote, remotePortNumber)) {
    SetErrorValues(socket->GetErrorCode(GeneralGroup), socket->GetErrorNumber(GeneralGroup), GeneralGroup);
    return false;
  }
  return OnOpen();
}

bool TelTransportTCP::ConnectFromRange(PTCPSocket & socket, const PIPSocket::Address & remote, WORD remotePortNumber)
{
  // Channel swaps wait while the attempts go on.
  PReadLock channelLock(channelPointerMutex);
  // Each connect attempt is limited to 10 s; once connected, the socket goes back to no read
  // timeout.
  socket.SetReadTimeout(ConnectAttemptTimeout);

  const WORD firstPort = manager.GetNextTCPPort();
  WORD localPortNumber = firstPort;
  for (;;) {
    PTRACE(4, "TelTCP\tConnecting to " << remote << ':' << remotePortNumber
           << " (local port=" << localPortNumber << ')');
    if (socket.Connect(localPortNumber, remote)) {
      socket.SetReadTimeout(PTimeInterval(PMaxTimeInterval));
      return true;
    }

    // Only a taken or unavailable local port moves on to the next port of the range. With an unset
    // range the port is 0, nothing else can be tried, and the first failure ends the attempts.
    const bool portTaken = HasSocketError(socket, WSAEADDRINUSE) || HasSocketError(socket, WSAEADDRNOTAVAIL);
    if (localPortNumber == 0 || !portTaken) {
      PTRACE(1, "TelTCP\tCould not connect to " << remote << ':' << remotePortNumber
             << " (local port=" << localPortNumber << ") - " << socket.GetErrorText()
             << '(' << socket.GetErrorNumber(GeneralGroup) << ')');
      return false;
    }

    localPortNumber = manager.GetNextTCPPort();
    // GetNextTCPPort starts again at the base after the top, so meeting the first port again means
    // every port was tried.
    if (localPortNumber == firstPort) {
      PTRACE(1, "TelTCP\tCould not bind to any port in range "
             << manager.GetTCPPortBase() << " to " << manager.GetTCPPortMax());
      return false;
    }
  }
}

bool TelTransportTCP::ReadPDU(PBYTEArray & pdu)
{
  BYTE version;
  // The first byte waits under the transport's own read timeout, so an idle connection is not cut
  // off by the frame limit.
  if (!Read(&version, 1)) {
    pdu.SetSize(0);
    return false;
  }
  if (version != TPKTVersion) {
    SetErrorValues(ErrProtocolFailure, BadFrameNumber, GeneralGroup);
    pdu.SetSize(0);
    return false;
  }

  // A peer that stalls inside a frame must not hold the reader for ever.
  const PTimeInterval savedTimeout = GetReadTimeout();
  SetReadTimeout(TelTransportWaits::GetFrameRest());

  BYTE header[TPKTHeaderSize - 1];
  bool ok = ReadBlock(header, sizeof(header));
  if (ok) {
    // header[0] is the reserved byte; header[1] and header[2] hold the big-endian length, which
    // counts the 4-byte header.
    const PINDEX length = header[1] * 256 + header[2];
    // A length under 4 cannot even cover its own header.
    if (length < TPKTHeaderSize) {
      PTRACE(1, "H323TCP\tDwarf PDU received (length " << length << ")");
      ok = false;
    }
    else {
      const PINDEX size = length - TPKTHeaderSize;
      // A frame that is only a header gives an empty PDU and success.
      ok = pdu.SetSize(size) && (size == 0 || ReadBlock(pdu.GetPointer(), size));
    }
  }

  // The caller's timeout is restored on every path before returning.
  SetReadTimeout(savedTimeout);
  if (!ok)
    pdu.SetSize(0);
  return ok;
}

bool TelTransportTCP::WritePDU(const PBYTEArray & pdu)
{
  const PINDEX size = pdu.GetSize();
  // An oversized PDU is refused as a write error before anything is sent.
  if (size > MaxPDUSize) {
    PTRACE(1, "TelTCP\tPDU of " << size << " bytes is too long for a TPKT frame");
    SetErrorValues(ErrBufferTooSmall, WSAEMSGSIZE | Win32ErrorMark, WriteGroup);
    return false;
  }

  // Example: a 10-byte PDU gives length 14 and goes out as 03 00 00 0E followed by the payload.
  const PINDEX length = size + TPKTHeaderSize;
  PBYTEArray frame(length);
  BYTE * bytes = frame.GetPointer();
  bytes[0] = TPKTVersion;
  bytes[1] = 0;
  bytes[2] = static_cast<BYTE>(length >> 8);
  bytes[3] = static_cast<BYTE>(length & 0xff);
  if (size > 0)
    std::memcpy(bytes + TPKTHeaderSize, static_cast<const BYTE *>(pdu), size);
  // Header and payload are copied into one buffer so the frame goes out in a single Write.
  return Write(bytes, length);
}
