/*
 * Opens a listening TCP socket for a listener and then starts the listener's thread. The port is
 * taken from the manager's range, or a fixed port that is already taken is tried again with
 * address reuse. Each accepted connection is wrapped in a new TCP transport that owns the accepted
 * socket.
 */
#include "tel/transports/tcp/ListenerTCP.h"

#include "pbase/core/trace.h"
#include "tel/transports/tcp/TransportTCP.h"

#include <ostream>

namespace {

// Listen backlogs: 1 for a port held alone, 100 when the port is shared with another socket.
constexpr unsigned QueueSize = 1;
constexpr unsigned SharedQueueSize = 100;

} // namespace


TelListenerTCP::TelListenerTCP(TelTransportManager & manager, const PIPSocket::Address & binding, WORD port,
                               bool exclusive)
  : TelListenerIP(manager, binding, port, exclusive)
{
}

TelListenerTCP::~TelListenerTCP()
{
  CloseWait();
  listener.Close();
}

bool TelListenerTCP::Open(const PNotifier & handler, ThreadMode mode)
{
  // The loop stops once the range comes back to its first port. An unset range hands out 0 each
  // time, so only one try is made, on any port.
  if (listenerPort == 0) {
    const WORD firstPort = manager.GetNextTCPPort();
    WORD port = firstPort;
    while (!listener.Listen(localAddress, QueueSize, port, PSocket::AddressIsExclusive)) {
      port = manager.GetNextTCPPort();
      if (port == firstPort) {
        PTRACE(1, "Listen\tOpen on " << localAddress << " failed: " << listener.GetErrorText());
        return false;
      }
    }
    // The port actually bound is stored, so a later Open takes the fixed-port branch with it.
    listenerPort = listener.GetPort();
  }
  else if (!listener.Listen(localAddress, QueueSize, listenerPort, PSocket::AddressIsExclusive)) {
    if (exclusive) {
      PTRACE(1, "Listen\tOpen on " << localAddress << ':' << listenerPort << " failed: "
             << listener.GetErrorText());
      return false;
    }
    // Errors other than address-in-use fail without a trace.
    if (!TelTransportTCP::HasSocketError(listener, WSAEADDRINUSE))
      return false;

    PTRACE(1, "Listen\tSocket for " << localAddress << ':' << listenerPort
           << " already in use, incoming connections may not all be serviced!");
    if (!listener.Listen(localAddress, SharedQueueSize, listenerPort, PSocket::CanReuseAddress)) {
      PTRACE(1, "Listen\tOpen (REUSEADDR) on " << localAddress << ':' << listenerPort << " failed: "
             << listener.GetErrorText());
      return false;
    }
  }

  return StartThread(handler, mode);
}

TelTransport * TelListenerTCP::Accept(const PTimeInterval & timeout)
{
  if (!listener.IsOpen())
    return nullptr;

  listener.SetReadTimeout(timeout);
  PTRACE(4, "Listen\tWaiting on socket accept on " << GetLocalAddress());

  PTCPSocket * socket = new PTCPSocket;
  if (socket->Accept(listener)) {
    TelTransportTCP * transport = new TelTransportTCP(manager);
    // The true gives the transport ownership of the socket, so deleting the transport on failure
    // releases the socket with it.
    if (transport->Open(socket, true))
      return transport;
    PTRACE(1, "Listen\tFailed to open transport, connection not started.");
    delete transport;
    return nullptr;
  }

  // An interrupted accept leaves the listener open for the next call; any other error closes it,
  // and later calls then return null at once.
  if (socket->GetErrorCode(PChannel::GeneralGroup) != PChannel::ErrInterrupted) {
    PTRACE(1, "Listen\tAccept error:" << socket->GetErrorText());
    listener.Close();
  }
  delete socket;
  return nullptr;
}
