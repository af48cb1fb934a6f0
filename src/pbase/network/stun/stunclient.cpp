/*
 * A STUN client that resolves its server, binds UDP sockets from the method's port ranges, runs
 * the RFC 3489 classification tests and asks for mapped addresses. Every exchange goes through
 * PSTUNMessage::Poll on a socket whose send address OpenSocket has pointed at the server. The NAT
 * type and external address are cached under stateMutex, which is released before any traffic.
 * IsAvailable, CreateSocket and CreateSocketPair all consult the cached type, so whichever runs
 * first triggers the tests. Sockets handed to callers have their server destination and read
 * time-out cleared first.
 */
#include "pbase/network/stun/stunclient.h"

#include "pbase/core/string/objlist.h"
#include "pbase/core/trace.h"
#include "pbase/network/stun/stunmessage.h"

#include <memory>

namespace {

// A Binding Request with a fresh transaction id and one CHANGE-REQUEST.
PSTUNMessage BindingRequest(bool changeIP = false, bool changePort = false)
{
  PSTUNMessage request(PSTUNMessage::HeaderSize);
  // SetType draws a fresh random transaction id, so only the reply to this very request matches it
  // in Poll.
  request.SetType(PSTUNMessage::BindingRequest);
  request.AddAttribute(PSTUNChangeRequest(changeIP, changePort));
  return request;
}

} // namespace


// One socket of a pair being sought, with its request and the reply to it.
// The socket stays the bundle's until it is taken.
class PSTUNRequestBundle : public PObject
{
  PCLASSINFO(PSTUNRequestBundle, PObject)

  public:
    // The bundle owns the socket from construction and deletes it on destruction unless TakeSocket
    // has released it first.
    explicit PSTUNRequestBundle(PSTUNUDPSocket * socket)
      : socket(socket), request(BindingRequest()) { }

    PSTUNUDPSocket & Socket() const { return *socket; }
    // Leaves the bundle's pointer null, so Socket() must not be called on the bundle afterwards.
    PSTUNUDPSocket * TakeSocket() { return socket.release(); }

    const PSTUNMessage & Request() const { return request; }
    PSTUNMessage & Response() { return response; }

  private:
    std::unique_ptr<PSTUNUDPSocket> socket;
    PSTUNMessage request;
    PSTUNMessage response;
};


PSTUNClient::PSTUNClient(const PString & server, WORD portBase, WORD portMax, WORD portPairBase,
                         WORD portPairMax)
  : serverPort(DefaultPort)
  , replyTimeout(1000)
  , pollRetries(DefaultPollRetries)
  , numSocketsForPairing(DefaultSocketsForPairing)
  , natType(UnknownNat)
  , timeAddressObtained(0)
{
  // The result of SetServer is ignored, so a name that does not resolve leaves serverAddress
  // default-constructed and serverPort at DefaultPort.
  SetServer(server);
  SetPortRanges(portBase, portMax, portPairBase, portPairMax);
}

PSTUNClient::~PSTUNClient()
{
  PTRACE(3, "PSTUNClient object deleted. this = " << static_cast<const void *>(this));
}

bool PSTUNClient::SetServer(const PString & server)
{
  // PMaxIndex from Find means there is no colon. Otherwise "host:3478" splits into the host and
  // the service text "3478".
  const PINDEX colon = server.Find(':');
  PIPSocket::Address address;
  // The lookup is done before the lock is taken, so stateMutex is not held while a name resolves.
  if (!PIPSocket::GetHostAddress(colon == PMaxIndex ? server : server.Left(colon), address))
    return false;

  PScopedLock lock(stateMutex);
  serverAddress = address;
  if (colon != PMaxIndex)
    serverPort = PSocket::GetPortByService("udp", server.Mid(colon + 1));
  return serverAddress.IsValid() && serverPort != 0;
}

void PSTUNClient::GetServer(PIPSocket::Address & address, WORD & port) const
{
  PScopedLock lock(stateMutex);
  address = serverAddress;
  port = serverPort;
}

PString PSTUNClient::ServerText() const
{
  PIPSocket::Address address;
  WORD port;
  GetServer(address, port);
  return address.AsString() + psprintf(":%u", port);
}

bool PSTUNClient::OpenSocket(PUDPSocket & socket, PortInfo & portInfo, const PIPSocket::Address & binding)
{
  // The range mutex is held across every bind attempt, so concurrent callers take different ports
  // from the same range.
  PScopedLock lock(portInfo.mutex);

  // The loop ends when currentPort comes back to startPort, so each port is tried at most once.
  // Range 5000-5002 with next port 5001 tries 5001, then 5002, then 5000. An all-zero range makes
  // a single Listen on port 0.
  const WORD startPort = portInfo.currentPort;
  do {
    const WORD port = portInfo.currentPort;
    // Counted past 16 bits, so a range ending at 65535 wraps to its base.
    const int nextPort = portInfo.currentPort + 1;
    // With range 5000-5002 and currentPort 5002, nextPort is 5003, which is past the max, so the
    // next try starts at 5000.
    portInfo.currentPort = nextPort > portInfo.maxPort ? portInfo.basePort : static_cast<WORD>(nextPort);

    if (socket.Listen(binding, 1, port, PSocket::AddressIsExclusive)) {
      PIPSocket::Address address;
      WORD serverPortNumber;
      // The server is read only now, so a SetServer call made between binds points later sockets
      // at the new server.
      GetServer(address, serverPortNumber);
      socket.SetSendAddress(address, serverPortNumber);
      socket.SetReadTimeout(replyTimeout);
      return true;
    }
  } while (portInfo.currentPort != startPort);

  PTRACE(1, "STUN\tFailed to bind to local UDP port in range "
            << portInfo.currentPort << "-" << portInfo.maxPort);
  return false;
}

PNatMethod::NatTypes PSTUNClient::StoreNatType(NatTypes type)
{
  PScopedLock lock(stateMutex);
  natType = type;
  return type;
}

PNatMethod::NatTypes PSTUNClient::GetNatType(bool force)
{
  {
    PScopedLock lock(stateMutex);
    // UnknownNat is never served from the cache, so after a failed run every call tests again.
    if (!force && natType != UnknownNat)
      return natType;
  }

  PUDPSocket socket;
  // A bind failure returns UnknownNat without storing it. The test socket is local and goes away
  // when this call returns.
  if (!OpenSocket(socket, singlePortInfo, PIPSocket::GetDefaultIpAny()))
    return UnknownNat;
  return RunNatTests(socket);
}

PNatMethod::NatTypes PSTUNClient::RunNatTests(PUDPSocket & socket)
{
  // Test I: does the server answer, and where does it see us?
  const PSTUNMessage requestI = BindingRequest();
  PSTUNMessage responseI;
  // If a write failed, the request never left this host, which says nothing about the NAT, so the
  // type is UnknownNat. A send that got no reply means the server is unreachable, so the type is
  // BlockedNat.
  if (!responseI.Poll(socket, requestI, pollRetries)) {
    if (socket.GetErrorCode(PChannel::WriteGroup) != PChannel::ErrNone) {
      PTRACE(1, "STUN\tError writing to server " << ServerText() << " - "
                << socket.GetErrorText(PChannel::WriteGroup));
      return StoreNatType(UnknownNat);
    }
    PTRACE(3, "STUN\tNo response to server " << ServerText() << " - "
              << socket.GetErrorText(PChannel::ReadGroup));
    return StoreNatType(BlockedNat);
  }

  PIPSocket::Address mappedAddressI;
  WORD mappedPortI;
  if (!GetMappedAddress(responseI, mappedAddressI, mappedPortI))
    return StoreNatType(UnknownNat);

  // No NAT is in the way when the server saw this socket's own port on an address belonging to
  // this host.
  const bool notNatted = socket.GetPort() == mappedPortI &&
                         PIPSocket::IsLocalHost(mappedAddressI.AsString());

  // Test II: does an answer from the server's other address and port get in?
  PSTUNMessage responseII;
  // Both change flags ask the server to reply from its other address and port. A reply means
  // traffic from a peer never contacted still gets in.
  const bool answeredII = responseII.Poll(socket, BindingRequest(true, true), pollRetries);
  // Without NAT, a reply to test II means nothing filters, so the type is OpenNat. A missing reply
  // means a firewall filters, so the type is SymmetricFirewall.
  if (notNatted)
    return StoreNatType(answeredII ? OpenNat : SymmetricFirewall);
  if (answeredII)
    return StoreNatType(ConeNat);

  PIPSocket::Address secondaryAddress;
  WORD secondaryPort;
  // CHANGED_ADDRESS from test I's reply names the secondary server. Without it the mapping test
  // cannot be run.
  if (!responseI.FindAddress(PSTUNAttribute::CHANGED_ADDRESS, secondaryAddress, secondaryPort))
    return StoreNatType(UnknownNat);

  // Test I again, to the other address: does the mapping depend on the peer?
  socket.SetSendAddress(secondaryAddress, secondaryPort);
  PSTUNMessage responseI2;
  if (!responseI2.Poll(socket, BindingRequest(), pollRetries)) {
    PTRACE(2, "STUN\tPoll of secondary server " << secondaryAddress << ":" << secondaryPort
              << " failed, NAT partially blocked by firwall rules.");
    return StoreNatType(PartiallyBlocked);
  }

  PIPSocket::Address mappedAddressI2;
  WORD mappedPortI2;
  if (!GetMappedAddress(responseI2, mappedAddressI2, mappedPortI2))
    return UnknownNat;  // a server fault: the type known so far stays

  if (mappedPortI2 != mappedPortI || mappedAddressI2 != mappedAddressI)
    return StoreNatType(SymmetricNat);

  // Test III: does an answer from the server's other port get in?
  PIPSocket::Address address;
  WORD port;
  GetServer(address, port);
  socket.SetSendAddress(address, port);
  PSTUNMessage responseIII;
  // Only the port is changed this time. A reply means the NAT filters by address alone
  // (RestrictedNat). No reply means it filters by address and port (PortRestrictedNat).
  const bool answeredIII = responseIII.Poll(socket, BindingRequest(false, true), pollRetries);
  return StoreNatType(answeredIII ? RestrictedNat : PortRestrictedNat);
}

PString PSTUNClient::GetNatTypeName(bool force)
{
  return PNatMethod::GetNatTypeName(GetNatType(force));
}

// GetExternalAddress passes false for dumps, while the socket-creating calls pass true.
bool PSTUNClient::Exchange(PUDPSocket & socket, const PSTUNMessage & request, PSTUNMessage & response,
                           bool dumps)
{
  if (dumps)
    PTRACE(3, "STUN\tSending request to server " << ServerText() << "\n" << request);

  if (!response.Poll(socket, request, pollRetries)) {
    PTRACE(1, "STUN\tServer " << ServerText() << " unexpectedly went offline.");
    return false;
  }

  if (dumps)
    PTRACE(3, "STUN\tReceived response from server " << ServerText() << "\n" << response);
  return true;
}

bool PSTUNClient::GetMappedAddress(const PSTUNMessage & response, PIPSocket::Address & mappedAddress,
                                   WORD & mappedPort)
{
  if (response.FindAddress(PSTUNAttribute::MAPPED_ADDRESS, mappedAddress, mappedPort))
    return true;

  PTRACE(2, "STUN\tExpected mapped address attribute from server " << ServerText());
  return false;
}

bool PSTUNClient::GetExternalAddress(PIPSocket::Address & externalAddress, const PTimeInterval & maxAge)
{
  {
    PScopedLock lock(stateMutex);
    // A maxAge of 0 always refreshes, since the age is never below zero.
    if (cachedExternalAddress.IsValid() && PTime() - timeAddressObtained < maxAge) {
      externalAddress = cachedExternalAddress;
      return true;
    }
  }

  // The output is cleared first, so every false return leaves an empty address.
  externalAddress = PIPSocket::Address();

  PUDPSocket socket;
  if (!OpenSocket(socket, singlePortInfo, PIPSocket::GetDefaultIpAny()))
    return false;

  PSTUNMessage response;
  WORD mappedPort;
  PIPSocket::Address mappedAddress;
  if (!Exchange(socket, BindingRequest(), response, false) ||
      !GetMappedAddress(response, mappedAddress, mappedPort))
    return false;

  // The address and its timestamp are set together under the lock, so a reader never sees a new
  // address paired with the old time.
  PScopedLock lock(stateMutex);
  cachedExternalAddress = mappedAddress;
  timeAddressObtained = PTime();
  externalAddress = mappedAddress;
  return true;
}

void PSTUNClient::HandOver(PUDPSocket & socket)
{
  // Without this, the socket would still send to the STUN server and give up reads after
  // replyTimeout.
  socket.SetSendAddress(PIPSocket::GetDefaultIpAny(), 0);
  socket.SetReadTimeout(PMaxTimeInterval);
}

bool PSTUNClient::CreateSocket(PUDPSocket * & socket, const PIPSocket::Address & binding, WORD port)
{
  socket = nullptr;

  // On the first call this can run the NAT tests.
  if (!IsAvailable()) {
    PTRACE(1, "STUN\tCannot create socket using NAT type " << GetNatTypeName(false));
    return false;
  }

  // The unique_ptr deletes the socket on every early false return.
  std::unique_ptr<PSTUNUDPSocket> stunSocket(new PSTUNUDPSocket);
  bool opened;
  if (port != 0) {
    // The requested port is tried alone: base, max and next are all that port, so OpenSocket binds
    // once and leaves the shared range untouched.
    PortInfo thisPortOnly(port);
    opened = OpenSocket(*stunSocket, thisPortOnly, binding);
  }
  else
    opened = OpenSocket(*stunSocket, singlePortInfo, binding);
  if (!opened)
    return false;

  PSTUNMessage response;
  PIPSocket::Address mappedAddress;
  WORD mappedPort;
  if (!Exchange(*stunSocket, BindingRequest(), response, true) ||
      !GetMappedAddress(response, mappedAddress, mappedPort))
    return false;

  stunSocket->SetMappedAddress(mappedAddress);
  if (GetNatType(false) != SymmetricNat)
    stunSocket->SetPort(mappedPort);
  HandOver(*stunSocket);
  socket = stunSocket.release();
  return true;
}

bool PSTUNClient::CreateSocketPair(PUDPSocket * & socket1, PUDPSocket * & socket2,
                                   const PIPSocket::Address & binding)
{
  socket1 = nullptr;
  socket2 = nullptr;

  if (!IsAvailable()) {
    PTRACE(1, "STUN\tCannot create socket pair using NAT type " << GetNatTypeName(false));
    return false;
  }

  // The list owns the bundles, and each bundle owns its socket. When the list goes, every socket
  // not taken goes with it, including all of them on an early return.
  PList<PSTUNRequestBundle> bundles;
  // Binds numSocketsForPairing sockets (4 unless changed) from successive pair-range ports, e.g.
  // 6000, 6001, 6002, 6003.
  for (int i = 0; i < numSocketsForPairing; ++i) {
    std::unique_ptr<PSTUNUDPSocket> stunSocket(new PSTUNUDPSocket);
    if (!OpenSocket(*stunSocket, pairedPortInfo, binding)) {
      PIPSocket::Address address;
      WORD port;
      GetServer(address, port);
      PTRACE(1, "STUN\tUnable to open socket to server " << address);
      return false;
    }
    bundles.Append(new PSTUNRequestBundle(stunSocket.release()));
  }

  // One after the other: the NAT then maps them in the order they were bound.
  for (PSTUNRequestBundle & bundle : bundles) {
    if (!Exchange(bundle.Socket(), bundle.Request(), bundle.Response(), true))
      return false;
  }

  // After this loop each socket's port is the port mapped by the NAT, unless the cached type is
  // SymmetricNat. So the pairing search below looks at external ports.
  for (PSTUNRequestBundle & bundle : bundles) {
    PIPSocket::Address mappedAddress;
    WORD mappedPort;
    if (!GetMappedAddress(bundle.Response(), mappedAddress, mappedPort))
      return false;
    if (GetNatType(false) != SymmetricNat)
      bundle.Socket().SetPort(mappedPort);
    bundle.Socket().SetMappedAddress(mappedAddress);
  }

  PSTUNRequestBundle * even = nullptr;
  PSTUNRequestBundle * odd = nullptr;
  // Takes the first even port whose successor is also present. Mapped ports 40001, 40002, 40003,
  // 40004 pair 40002 with 40003.
  for (PSTUNRequestBundle & first : bundles) {
    const int firstPort = first.Socket().GetPort();
    if (firstPort % 2 != 0)
      continue;
    for (PSTUNRequestBundle & second : bundles) {
      if (second.Socket().GetPort() == firstPort + 1) {
        even = &first;
        odd = &second;
        break;
      }
    }
    if (even != nullptr)
      break;
  }

  if (even == nullptr) {
    // This can only happen when numSocketsForPairing is below 2. Otherwise the first two sockets
    // are used in bind order even though their ports are not adjacent.
    if (bundles.GetSize() < 2) {
      PTRACE(2, "STUN\tCould not get a pair of adjacent port numbers from NAT");
      return false;
    }
    PTRACE(2, "STUN\tNo good pair of adjacent port numbers obtained from NAT, using the ports obtained");
    even = &bundles[0];
    odd = &bundles[1];
  }

  HandOver(even->Socket());
  HandOver(odd->Socket());
  // Only these two sockets leave. The rest are deleted with their bundles when bundles goes out of
  // scope.
  socket1 = even->TakeSocket();
  socket2 = odd->TakeSocket();
  return true;
}

bool PSTUNClient::IsAvailable()
{
  // OpenNat also answers false, as does every type outside these three, so a host without NAT gets
  // no sockets from this method.
  switch (GetNatType(false)) {
    case ConeNat:
    case RestrictedNat:
    case PortRestrictedNat:
      return true;
    default:
      return false;
  }
}

PString PSTUNClient::GetName() const
{
  return "STUN";
}
