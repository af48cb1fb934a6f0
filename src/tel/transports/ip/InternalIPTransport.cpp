/*
 * Registers three stateless IP workers in the process-wide factory: TCP ones under "tcp$" and
 * "ip$", and a UDP one under "udp$". It also holds the parsing they share. An address text is
 * split into host and service, resolved into an IP and a port, and adjusted for the binding
 * option; the template workers then build listeners or transports from the result. Registration is
 * called from a static initialiser and before each worker look-up, but the workers are built only
 * once.
 */
#include "tel/transports/ip/InternalIPTransport.h"

#include "pbase/core/factory.h"
#include "pbase/core/trace.h"
#include "tel/transports/TransportManager.h"
#include "tel/transports/tcp/ListenerTCP.h"
#include "tel/transports/tcp/TransportTCP.h"
#include "tel/transports/udp/ListenerUDP.h"
#include "tel/transports/udp/TransportUDP.h"

namespace {

// Under the alternative option the TCP worker builds a UDP transport, and the UDP worker builds a
// TCP one.
typedef TelInternalIPTransportTemplate<TelListenerTCP, TelTransportTCP,
                                       TelTransportAddress::BindAsDatagram, TelTransportUDP> TCPWorker;
typedef TelInternalIPTransportTemplate<TelListenerUDP, TelTransportUDP,
                                       TelTransportAddress::BindAsStream, TelTransportTCP> UDPWorker;

typedef PFactory<TelInternalTransport, PString> WorkerFactory;

// One shared worker per key; "tcp$" and "ip$" get one each.
template <class Worker>
struct SingletonWorker : WorkerFactory::Worker<Worker>
{
  // The true flag makes the factory keep one instance per key instead of making a new one on each
  // request.
  explicit SingletonWorker(const char * key) : WorkerFactory::Worker<Worker>(key, true) { }
};

struct IPWorkers
{
  SingletonWorker<TCPWorker> tcp{"tcp$"};
  SingletonWorker<TCPWorker> ip{"ip$"};
  SingletonWorker<UDPWorker> udp{"udp$"};
};

// Registers the workers while the program's static objects are built.
const struct StartupRegistration
{
  StartupRegistration() { TelInternalIPTransport::RegisterWorkers(); }
} startupRegistration;

} // namespace

void TelInternalIPTransport::RegisterWorkers()
{
  // Built on first call (thread-safe) and destroyed at process exit, when
  // each worker takes itself out of the factory.
  static IPWorkers workers;
}

bool TelInternalIPTransport::SplitHostAndService(const PString & address, PString & host, PString & service)
{
  const PINDEX dollar = address.Find('$');
  if (dollar == PMaxIndex)
    return false;

  // Moving end back one place leaves a trailing reuse mark out of both host and service.
  PINDEX end = address.GetLength() - 1;
  if (address[end] == '+')
    --end;

  const PINDEX bracket = address.FindLast(']');
  // Searching after the last "]" skips the colons inside a bracketed IPv6 host: in
  // "tcp$[::1]:5060" the split is at the colon after "]".
  const PINDEX colon = address.Find(':', bracket != PMaxIndex ? bracket : 0);
  if (colon == PMaxIndex || colon > end) {
    host = address.Substring(dollar + 1, end);
    return true;
  }

  host = colon > dollar + 1 ? address.Substring(dollar + 1, colon - 1) : PString();
  service = address.Substring(colon + 1, end);
  return true;
}

PString TelInternalIPTransport::GetHostName(const TelTransportAddress & address) const
{
  PString host, service;
  if (!SplitHostAndService(address, host, service))
    return address;

  PIPSocket::Address ip;
  if (PIPSocket::GetHostAddress(host, ip))
    return ip.AsString();
  return host;
}

bool TelInternalIPTransport::GetIpAndPort(const TelTransportAddress & address, PIPSocket::Address & ip,
                                          WORD & port) const
{
  PString host, service;
  if (!SplitHostAndService(address, host, service))
    return false;

  if (host.IsEmpty()) {
    PTRACE(2, "Tel\tIllegal IP transport address: \"" << address << '"');
    return false;
  }

  if (service == "*")
    port = 0;
  else {
    if (!service.IsEmpty()) {
      PString protocol = address.Left(address.Find('$'));
      if (protocol.EqualsIgnoringCase("ip"))
        protocol = "tcp";
      port = PSocket::GetPortByService(protocol, service);
    }
    // When the text has no port, this check sees the incoming port, so a caller that passes 0
    // fails here.
    if (port == 0) {
      PTRACE(2, "Tel\tIllegal IP transport port/service: \"" << address << '"');
      return false;
    }
  }

  if (host == "*" || host == "0.0.0.0") {
    ip = PIPSocket::Address::GetAny();
    return true;
  }

  if (PIPSocket::GetHostAddress(host, ip))
    return true;

  PTRACE(1, "Tel\tCould not find host : \"" << host << '"');
  return false;
}

bool TelInternalIPTransport::GetAdjustedIpAndPort(const TelTransportAddress & address,
                                                  TelTransportManager & manager,
                                                  TelTransportAddress::BindingOption option,
                                                  PIPSocket::Address & ip, WORD & port, bool & reuse) const
{
  // The reuse mark is read from the raw text for every option, BindInterfaceAny included.
  reuse = address.GetLength() > 0 && address[address.GetLength() - 1] == '+';

  switch (option) {
    case TelTransportAddress::BindInterfaceAny:
      ip = PIPSocket::Address::GetAny();
      port = 0;
      return true;

    case TelTransportAddress::BindInterfaceOnly:
      port = 0;
      return address.GetIpAddress(ip);

    default:
      // The manager's default port is used only when the text names no port.
      port = manager.GetDefaultPort();
      return GetIpAndPort(address, ip, port);
  }
}
