/*
 * Opens UDP sockets that share one port, one socket per matching interface, and turns a socket
 * with a datagram waiting into a pre-bound TelTransportUDP. Open fills the listeners list through
 * OpenOneSocket, then starts the listening thread. Accept selects over every socket in that list.
 * Close closes each socket, after which IsOpen reports false.
 */
#include "tel/transports/udp/ListenerUDP.h"

#include "pbase/core/trace.h"
#include "tel/transports/Interfaces.h"
#include "tel/transports/udp/TransportUDP.h"

#include <ostream>

namespace {

constexpr unsigned QueueSize = 5;

} // namespace


TelListenerUDP::TelListenerUDP(TelTransportManager & manager, const PIPSocket::Address & binding, WORD port,
                               bool exclusive)
  : TelListenerIP(manager, binding, port, exclusive)
{
}

TelListenerUDP::~TelListenerUDP()
{
  CloseWait();
}

bool TelListenerUDP::OpenOneSocket(const PIPSocket::Address & binding)
{
  // The socket asks for listenerPort. Once the first socket has bound with port 0, listenerPort
  // holds the port it got, so every later interface binds that same port: with a first socket
  // given 40000, the rest ask for 40000.
  PUDPSocket * socket = new PUDPSocket(listenerPort);
  if (!socket->Listen(binding, QueueSize, listenerPort, PSocket::AddressIsExclusive)) {
    PTRACE(1, "Listen\tError in UDP listen: " << socket->GetErrorText());
    delete socket;
    return false;
  }

  // The socket is appended before the port is read back, so a failed socket never reaches the list
  // and never sets the port.
  listeners.Append(socket);
  if (listenerPort == 0)
    listenerPort = socket->GetPort();
  return true;
}

bool TelListenerUDP::Open(const PNotifier & handler, ThreadMode)
{
  PIPSocket::InterfaceTable interfaces;
  if (!TelInterfaces::GetTable(interfaces)) {
    PTRACE(1, "Listen\tNo interfaces on system!");
    // The one socket is listened on like any other.
    return OpenOneSocket(localAddress) && StartThread(handler, ListenerThreadOnly);
  }

  for (PINDEX i = 0; i < interfaces.GetSize(); ++i) {
    const PIPSocket::Address binding = interfaces[i].GetAddress();
    // An invalid localAddress, the any address, takes every valid interface, while a specific
    // address takes only the equal entry. A failing OpenOneSocket is passed over, so the other
    // interfaces still open.
    if (binding.IsValid() && (!localAddress.IsValid() || localAddress == binding))
      OpenOneSocket(binding);
  }

  // Open succeeds when at least one interface gave a socket.
  if (listeners.GetSize() > 0)
    return StartThread(handler, ListenerThreadOnly);

  PTRACE(1, "Listen\tCould not start any UDP listeners");
  return false;
}

bool TelListenerUDP::IsOpen() const
{
  // The list stays locked while it is walked, and an empty list passes as open.
  for (PSafeList<PSocket>::LockedIterator it(listeners); it != listeners.End(); ++it) {
    PSafePtr<PSocket> socket = *it;
    if (socket == nullptr || !socket->IsOpen())
      return false;
  }
  return true;
}

void TelListenerUDP::Close()
{
  for (PSafeList<PSocket>::LockedIterator it(listeners); it != listeners.End(); ++it) {
    PSafePtr<PSocket> socket = *it;
    if (socket != nullptr)
      socket->Close();
  }
}

TelTransport * TelListenerUDP::Accept(const PTimeInterval & timeout)
{
  // With no sockets there is nothing to select on, so Accept returns at once instead of waiting
  // out the timeout.
  if (listeners.GetSize() == 0)
    return nullptr;

  PSocket::SelectList selection;
  for (PSafeList<PSocket>::LockedIterator it(listeners); it != listeners.End(); ++it)
    selection.Append(*it);

  PTRACE(4, "Listen\tWaiting on UDP packet on " << GetLocalAddress());
  const PChannel::ErrorCode code = PSocket::Select(selection, timeout);
  // A timeout gives ErrNone with an empty selection, and so logs an empty error text.
  if (code != PChannel::ErrNone || selection.GetSize() == 0) {
    PTRACE(1, "Listen\tUDP select error: "
           << (code != PChannel::ErrNone ? PChannel::GetErrorTextStatic(code, 0) : PString()));
    return nullptr;
  }

  // Only the first ready socket is served. The datagrams waiting on other sockets stay unread and
  // are found again by the next Accept.
  PSafePtr<PSocket> ready = selection.GetAt(0, ModeReference);
  PUDPSocket * socket = dynamic_cast<PUDPSocket *>(static_cast<PSocket *>(ready));
  if (socket == nullptr)
    return nullptr;
  return new TelTransportUDP(manager, *socket);
}
