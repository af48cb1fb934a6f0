/*
 * Implements the bound, pre-bound and connecting ways of TelTransportUDP. Reads and writes go
 * through PIndirectChannel's read and write channels, which are swapped under channelPointerMutex.
 * Connect lets go of the bound socket and fills connectSockets. Read then selects among those
 * sockets and makes the ready one the read channel, while WriteOnEachInterface and SetLocalAddress
 * choose which one writes. EndConnect keeps the socket at the answering local address and empties
 * the list. Connect-socket changes and the addresses are guarded by the transport lock.
 */
#include "tel/transports/udp/TransportUDP.h"

#include "pbase/core/trace.h"
#include "tel/transports/Interfaces.h"

#include <algorithm>
#include <ostream>

namespace {

// Prints an interface table one entry per line.
struct InterfaceLines
{
  // Held by reference, so an InterfaceLines lives only as long as the table it prints.
  const PIPSocket::InterfaceTable & table;
};

std::ostream & operator<<(std::ostream & strm, const InterfaceLines & lines)
{
  for (PINDEX i = 0; i < lines.table.GetSize(); ++i)
    strm << lines.table[i] << '\n';
  return strm;
}

} // namespace

TelTransportUDP::TelTransportUDP(TelTransportManager & manager, const PIPSocket::Address & binding, WORD port,
                                 bool reuse)
  : TelTransportIP(manager, binding, port)
  , acceptMode(ReceiveFromRemoteOnly)
  , preBound(false)
  , reuseAddress(reuse)
{
  PUDPSocket * socket = new PUDPSocket;
  BindSocket(*socket, binding, port);
  // The port is taken from the socket, so a requested port of 0 reports the port the system chose.
  SetLocalPairs(binding, socket->GetPort());
  Open(socket, true);
  PTRACE(3, "TelUDP\tBinding to interface: " << binding << ':' << socket->GetPort());
}

TelTransportUDP::TelTransportUDP(TelTransportManager & manager, PUDPSocket & listenerSocket)
  : TelTransportIP(manager, PIPSocket::GetDefaultIpAny(), 0)
  , acceptMode(ReceiveFromAnyAndAdopt)
  , preBound(true)
  , reuseAddress(false)
{
  // While pre-bound, the list does not delete the sockets it holds.
  connectSockets.SetDeleteObjects(false);

  PIPSocket::Address ip;
  WORD port = 0;
  // The local pair is the listener's interface and port, so replies go out from where the request
  // came in.
  listenerSocket.GetLocalAddress(ip, port);
  SetLocalPairs(ip, port);
  // Opened by reference, so the transport reads and writes the listener's socket.
  Open(listenerSocket);
  PTRACE(3, "TelUDP\tPre-bound to interface: " << ip << ':' << port);
}

TelTransportUDP::~TelTransportUDP()
{
  CleanUpOnTermination();
  PTRACE(4, "Tel\tDeleted transport " << *this);
}

TelTransportUDP::SocketList TelTransportUDP::GetConnectSockets() const
{
  SocketList sockets;
  for (PSafeList<PSocket>::LockedIterator it(connectSockets); it != connectSockets.End(); ++it) {
    // Each entry becomes a PSafePtr reference, which keeps its socket alive after the list lock is
    // released. Entries that are not UDP sockets are skipped.
    PUDPSocket * socket = dynamic_cast<PUDPSocket *>(static_cast<PSocket *>(*it));
    if (socket != nullptr)
      sockets.emplace_back(socket);
  }
  return sockets;
}

PINDEX TelTransportUDP::GetConnectSocketCount() const
{
  return connectSockets.GetSize();
}

bool TelTransportUDP::BindSocket(PUDPSocket & socket, const PIPSocket::Address & binding, WORD port) const
{
  // UDP needs no backlog, hence 0; the constructor's reuse flag alone picks the bind mode.
  return socket.Listen(binding, 0, port, reuseAddress ? PSocket::CanReuseAddress : PSocket::AddressIsExclusive);
}

void TelTransportUDP::SetReadChannel(PChannel * channel)
{
  PWriteLock channelLock(channelPointerMutex);
  readChannel = channel;
  // The channel only points at the socket. The socket still belongs to connectSockets.
  readAutoDelete = false;
}

void TelTransportUDP::SetWriteChannel(PChannel * channel)
{
  PWriteLock channelLock(channelPointerMutex);
  writeChannel = channel;
  writeAutoDelete = false;
}

void TelTransportUDP::ReleaseChannels()
{
  // The references go after the lock: the last one deletes its socket.
  PSafePtr<PChannel> oldRead;
  PSafePtr<PChannel> oldWrite;
  {
    PWriteLock channelLock(channelPointerMutex);
    oldRead = readChannel;
    oldWrite = writeChannel;
    // With both pointers null, later reads and writes fail with ErrNotOpen until a channel is set
    // again.
    readChannel = nullptr;
    writeChannel = nullptr;
  }
}

void TelTransportUDP::ReleaseBoundSocket()
{
  // An own socket is closed; a listener's socket is only dropped, so the listener keeps receiving
  // on it.
  if (preBound)
    ReleaseChannels();
  else
    PIndirectChannel::Close();
}

bool TelTransportUDP::Close()
{
  PTRACE(4, "TelUDP\tClose");

  if (preBound) {
    // The socket and the thread are the listener's.
    ReleaseChannels();
    DetachThread();
    return true;
  }

  {
    PScopedLock guard(lock);
    // While connecting, every connect socket is closed, the list is emptied and the channels are
    // dropped, and the base Close is not reached. Otherwise the base Close closes the bound
    // socket.
    const SocketList sockets = GetConnectSockets();
    if (!sockets.empty()) {
      for (const PSafePtr<PUDPSocket> & socket : sockets)
        socket->Close();
      connectSockets.RemoveAll();
      ReleaseChannels();
      return true;
    }
  }
  return TelTransport::Close();
}

bool TelTransportUDP::IsCompatibleTransport(const TelTransportAddress & address) const
{
  return address.Left(4).EqualsIgnoringCase("udp$") || address.Left(3).EqualsIgnoringCase("ip$");
}

bool TelTransportUDP::Connect()
{
  PScopedLock guard(lock);

  // A port of 0 fails before any socket or address is touched.
  if (remotePort == 0)
    return false;

  if (!remoteAddress.IsValid()) {
    // An invalid remote becomes the broadcast address on the same port. OpenInterfaceSockets then
    // sees IsBroadcast and allows broadcast on each socket.
    SetRemotePair(PIPSocket::Address::GetBroadcast(), remotePort);
    PTRACE(2, "TelUDP\tBroadcast connect to port " << remotePort);
  }
  else
    PTRACE(2, "TelUDP\tStarted connect to " << remoteAddress << ':' << remotePort);

  PSafePtr<PNatMethod> natMethod = manager.GetNatMethod(remoteAddress);
  // A socket from the NAT method replaces the bound socket and is the only connect socket. The
  // interface sockets below are then not made.
  if (natMethod != nullptr) {
    PUDPSocket * socket = nullptr;
    if (natMethod->CreateSocket(socket, PIPSocket::GetDefaultIpAny(), 0) && socket != nullptr) {
      ReleaseBoundSocket();
      Open(socket, true);
      PIPSocket::Address ip;
      WORD port = 0;
      socket->GetLocalAddress(ip, port);
      SetLocalPairs(ip, port);
      socket->SetSendAddress(remoteAddress, remotePort);
      PTRACE(4, "TelUDP\tSTUN created socket: " << ip << ':' << port);
      connectSockets.Append(socket);
      return true;
    }
    PTRACE(4, "TelUDP\tSTUN could not create socket!");
  }

  PIPSocket::InterfaceTable interfaces;
  // An any or loopback write address means every interface. Any other address confines the connect
  // to that one interface.
  if (writeAddress.IsAny() || writeAddress.IsLoopback()) {
    if (TelInterfaces::GetTable(interfaces)) {
      PTRACE(4, "TelUDP\tConnecting to interfaces:\n" << InterfaceLines{interfaces});
    }
    else {
      PTRACE(1, "TelUDP\tNo interfaces on system!");
      // With no interface table, the write address is used as the single entry.
      interfaces.Append(new PIPSocket::InterfaceEntry(PString(), writeAddress, PIPSocket::Address(), PString()));
    }
  }
  else {
    PTRACE(3, "TelUDP\tConnect on pre-bound interface: " << writeAddress);
    interfaces.Append(new PIPSocket::InterfaceEntry(PString(), writeAddress, PIPSocket::Address(), PString()));
  }

  // From here on the bound socket is no longer the transport's channel.
  ReleaseBoundSocket();
  if (!OpenInterfaceSockets(interfaces))
    return false;
  if (connectSockets.GetSize() == 0)
    return false;

  // The first answer's sender becomes the remote party. This is how a broadcast learns which host
  // replied.
  acceptMode = ReceiveFromAnyAndAdopt;
  return true;
}

bool TelTransportUDP::OpenInterfaceSockets(const PIPSocket::InterfaceTable & interfaces)
{
  std::vector<PIPSocket::Address> done;
  for (PINDEX i = 0; i < interfaces.GetSize(); ++i) {
    const PIPSocket::Address binding = interfaces[i].GetAddress();
    if (!binding.IsValid() || std::find(done.begin(), done.end(), binding) != done.end())
      continue;
    done.push_back(binding);

    PUDPSocket * socket = new PUDPSocket;
    socket->SetAutoDelete();

    const WORD firstPort = manager.GetNextUDPPort();
    WORD port = firstPort;
    while (!BindSocket(*socket, binding, port)) {
      port = manager.GetNextUDPPort();
      // GetNextUDPPort cycles through the manager's range, so returning to firstPort means every
      // port failed. With range 5000–5002 and a first port of 5001, the ports tried are 5001,
      // 5002, 5000, and then it gives up.
      if (port == firstPort) {
        PTRACE(1, "TelUDP\tCould not bind to any port in range "
               << manager.GetUDPPortBase() << " to " << manager.GetUDPPortMax());
        delete socket;
        return false;
      }
    }

    connectSockets.Append(socket);
    // Only the first socket becomes the channel, and it is not owned. The others are reached
    // through the select in Read.
    if (!IsOpen())
      Open(socket, false);

    if (remoteAddress.IsBroadcast() && !socket->SetOption(SO_BROADCAST, 1, SOL_SOCKET)) {
      PTRACE(2, "TelUDP\tError allowing broadcast: " << socket->GetErrorText());
      // A refused broadcast ends the whole connect; sockets already appended stay in the list.
      return false;
    }

    PIPSocket::Address ip;
    WORD boundPort = 0;
    socket->GetLocalAddress(ip, boundPort);
    // Each socket overwrites the local pair, so the last socket's address remains.
    SetLocalPairs(ip, boundPort);
    PTRACE(4, "TelUDP\tCreated socket: " << ip << ':' << boundPort);

    socket->SetSendAddress(remoteAddress, remotePort);
  }
  return true;
}

bool TelTransportUDP::Read(void * buffer, PINDEX length)
{
  // While connecting, Read selects over all connect sockets for up to the read timeout; otherwise
  // the present read channel is read directly. Error, timeout and a closed socket each record a
  // ReadGroup error, and its result is returned.
  const SocketList sockets = GetConnectSockets();
  if (!sockets.empty()) {
    PSocket::SelectList selection;
    for (const PSafePtr<PUDPSocket> & socket : sockets)
      selection.Append(socket);

    const ErrorCode code = PSocket::Select(selection, GetReadTimeout());
    if (code != ErrNone) {
      PTRACE(1, "TelUDP\tError on connection read select.");
      return SetErrorValues(code, 0, ReadGroup);
    }
    if (selection.GetSize() == 0) {
      PTRACE(2, "TelUDP\tTimeout on connection read select.");
      return SetErrorValues(ErrTimeout, 0, ReadGroup);
    }
    PSafePtr<PSocket> ready = selection.GetAt(0, ModeReference);
    if (ready == nullptr || !ready->IsOpen()) {
      PTRACE(2, "TelUDP\tSocket closed in connection read select.");
      return SetErrorValues(ErrNotOpen, 0, ReadGroup);
    }
    SetReadChannel(ready);
  }

  // The loop repeats only when ReceiveFromRemoteOnly drops a datagram from another host; it then
  // reads the next datagram.
  for (;;) {
    if (!PIndirectChannel::Read(buffer, length))
      return false;

    PSafePtr<PUDPSocket> socket;
    {
      PReadLock channelLock(channelPointerMutex);
      // The channel is fetched again under the lock, because another thread may have swapped it
      // since the read.
      socket = dynamic_cast<PUDPSocket *>(readChannel.GetObject());
    }
    if (socket == nullptr) {
      PTRACE(1, "UDP\tSocket closed");
      return SetErrorValues(ErrNotOpen, 0, ReadGroup);
    }

    PIPSocket::Address localIp;
    WORD localPortNumber = 0;
    socket->GetLocalAddress(localIp, localPortNumber);
    PIPSocket::Address sender;
    WORD senderPort = 0;
    socket->GetLastReceiveAddress(sender, senderPort);

    PScopedLock guard(lock);
    SetReadPair(localIp, localPortNumber);
    lastReceivedAddress = TelTransportAddress(sender, senderPort, "udp$");

    switch (acceptMode) {
      // Sender and port become the remote pair and the socket's send address, so replies go to
      // whoever last sent. The mode stays the same, so every datagram adopts again.
      case ReceiveFromAnyAndAdopt:
        SetRemotePair(sender, senderPort);
        socket->SetSendAddress(sender, senderPort);
        return true;

      case ReceiveFromRemoteOnly:
        if (sender == remoteAddress)
          return true;
        PTRACE(1, "UDP\tReceived PDU from incorrect host: " << sender << ':' << senderPort);
        break;

      default:
        return true;
    }
  }
}

bool TelTransportUDP::ReadPDU(PBYTEArray & pdu)
{
  return ReadPDUUpTo(pdu, MaxDatagramSize);
}

bool TelTransportUDP::ReadPDUUpTo(PBYTEArray & pdu, PINDEX maxSize)
{
  // The buffer is grown to maxSize before reading and then cut to the bytes read; a failed read
  // leaves an empty PDU.
  if (!Read(pdu.GetPointer(maxSize), maxSize)) {
    pdu.SetSize(0);
    return false;
  }
  pdu.SetSize(GetLastReadCount());
  return true;
}

bool TelTransportUDP::WritePDU(const PBYTEArray & pdu)
{
  return Write(static_cast<const BYTE *>(pdu), pdu.GetSize());
}

bool TelTransportUDP::WritePDUTo(const PBYTEArray & pdu, const TelTransportAddress & destination)
{
  PIPSocket::Address ip;
  WORD port = 0;
  if (!destination.GetIpAndPort(ip, port) || port == 0)
    return SetErrorValues(ErrBadParameter, 0, WriteGroup);

  PSafePtr<PUDPSocket> socket;
  {
    PReadLock channelLock(channelPointerMutex);
    // The PDU goes out through the write channel's socket to the given IP and port, not to that
    // socket's send address. While connecting, that is the socket last chosen by
    // WriteOnEachInterface or SetLocalAddress.
    socket = dynamic_cast<PUDPSocket *>(writeChannel.GetObject());
  }
  if (socket == nullptr)
    return SetErrorValues(ErrNotOpen, 0, WriteGroup);
  if (socket->WriteTo(static_cast<const BYTE *>(pdu), pdu.GetSize(), ip, port))
    return true;
  return SetErrorValues(socket->GetErrorCode(WriteGroup), socket->GetErrorNumber(WriteGroup), WriteGroup);
}

bool TelTransportUDP::WriteOnEachInterface(WriteCallback callback, void * userData)
{
  PScopedLock guard(lock);
  const SocketList sockets = GetConnectSockets();
  if (sockets.empty())
    return TelTransport::WriteOnEachInterface(callback, userData);

  bool written = false;
  // The result is true when at least one callback reported success.
  for (const PSafePtr<PUDPSocket> & socket : sockets) {
    PIPSocket::Address ip;
    WORD port = 0;
    socket->GetLocalAddress(ip, port);
    SetWritePair(ip, port);
    SetWriteChannel(socket);
    if (callback(*this, userData))
      written = true;
  }
  return written;
}

void TelTransportUDP::EndConnect(const TelTransportAddress & address)
{
  PIPSocket::Address ip;
  WORD port = 0;
  // An address without IP and port changes nothing, and the connect sockets stay.
  if (!address.GetIpAndPort(ip, port))
    return;

  PScopedLock guard(lock);
  for (const PSafePtr<PUDPSocket> & socket : GetConnectSockets()) {
    PIPSocket::Address socketIp;
    WORD socketPort = 0;
    // Both IP and port must match the socket's local address.
    if (!socket->GetLocalAddress(socketIp, socketPort) || socketIp != ip || socketPort != port)
      continue;

    PTRACE(3, "TelUDP\tEnded connect, selecting " << ip << ':' << port);
    // The kept socket leaves the list before the list is emptied and is opened as the transport's
    // own. Broadcast is switched off because one peer has answered.
    connectSockets.Remove(socket);
    ReleaseChannels();
    socket->SetOption(SO_BROADCAST, 0, SOL_SOCKET);
    Open(socket, true);
    SetLocalPairs(ip, port);
    break;
  }
  // Every other connect socket is dropped, which ends the connecting state.
  connectSockets.RemoveAll();
}

bool TelTransportUDP::SetLocalAddress(const TelTransportAddress & address)
{
  PScopedLock guard(lock);
  const SocketList sockets = GetConnectSockets();
  if (sockets.empty())
    return address == GetLocalWriteAddress();

  PIPSocket::Address ip;
  // Sockets are matched by IP only. The port defaults to writePort when the address gives none,
  // and it is not compared.
  WORD port = writePort;
  if (!IsCompatibleTransport(address) || !address.GetIpAndPort(ip, port))
    return false;

  for (const PSafePtr<PUDPSocket> & socket : sockets) {
    PIPSocket::Address socketIp;
    WORD socketPort = 0;
    if (socket->GetLocalAddress(socketIp, socketPort) && socketIp == ip) {
      SetWritePair(socketIp, socketPort);
      SetWriteChannel(socket);
      return true;
    }
  }
  return false;
}

bool TelTransportUDP::SetRemoteAddress(const TelTransportAddress & address)
{
  // The base class rejects an address first, and then no socket is changed.
  if (!TelTransportIP::SetRemoteAddress(address))
    return false;

  PScopedLock guard(lock);
  SocketList sockets = GetConnectSockets();
  if (sockets.empty()) {
    // A bound or pre-bound transport sends where it was told to.
    PReadLock channelLock(channelPointerMutex);
    // A bound or pre-bound transport has only its write channel's socket to redirect.
    PUDPSocket * socket = dynamic_cast<PUDPSocket *>(writeChannel.GetObject());
    if (socket != nullptr)
      socket->SetSendAddress(remoteAddress, remotePort);
    return true;
  }
  for (const PSafePtr<PUDPSocket> & socket : sockets)
    socket->SetSendAddress(remoteAddress, remotePort);
  return true;
}

TelTransportAddress TelTransportUDP::GetLastReceivedAddress() const
{
  PScopedLock guard(lock);
  // The address is empty until a datagram has been read, and the remote pair stands in until then.
  if (!lastReceivedAddress.IsEmpty())
    return lastReceivedAddress;
  return MakeAddress(remoteAddress, remotePort);
}
