/*
 * Support code shared by the transport tests. A global gtest environment installs a name resolver
 * and an interface list for the whole program. There are also helpers for UDP sockets, PortBlock
 * for reserving runs of adjacent free ports, and AcceptRecorder and Answerer, which collect the
 * transports a listener hands over. The interface list is shared state under one mutex, so a test
 * can change it through LoopbackInterfaces::Set while transport code reads it. AcceptRecorder's
 * callback runs on listener threads and stores results under its mutex, and WaitForTransport takes
 * them on the test's thread.
 */
#include "tel/transports/transport_test_support.h"

#include <chrono>
#include <mutex>

namespace transport_test {

namespace {

// Guards interfaceAddresses and interfacesReadable. The list starts as loopback only and readable.
std::mutex interfacesMutex;
std::vector<Address> interfaceAddresses{ Loopback() };
bool interfacesReadable = true;

// Names never reach a real resolver: the tests' own host resolves, nothing
// else does.
class LocalResolver : public PIPCacheServices
{
  public:
    const hostent * GetHostByName(const char * name, int & error) const override
    {
      // Only phone.test, in any letter case, resolves, to the address built by Loopback(9). error
      // is set on both paths.
      if (PString(name).EqualsIgnoringCase("phone.test")) {
        error = 0;
        return &phoneTest;
      }
      error = WSAHOST_NOT_FOUND;
      return nullptr;
    }

    const hostent * GetHostByAddr(const PIPSocket::Address &, int & error) const override
    {
      error = WSAHOST_NOT_FOUND;
      return nullptr;
    }

  private:
    static in_addr PhoneAddress()
    {
      in_addr address;
      address.s_addr = Loopback(9).GetValue();
      return address;
    }

    // address is declared before addressList, which points to it. The returned hostent points into
    // this object, so results are valid only while the resolver lives. Each list ends with a null
    // entry.
    in_addr address = PhoneAddress();
    char * addressList[2] = { reinterpret_cast<char *>(&address), nullptr };
    char * aliases[1] = { nullptr };
    hostent phoneTest = { const_cast<char *>("phone.test"), aliases, AF_INET, 4, addressList };
};

// Installed for the whole test program: no test sees the machine's real
// interfaces or asks a name server.
class LoopbackEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
      // TearDown removes both again, in the reverse order.
      PIPCacheServices::Install(&resolver);
      TelInterfaces::Install(&interfaces);
    }

    void TearDown() override
    {
      TelInterfaces::Install(nullptr);
      PIPCacheServices::Install(nullptr);
    }

  private:
    LocalResolver resolver;
    LoopbackInterfaces interfaces;
};

// Registering at static initialisation adds the environment before any test runs. gtest takes
// ownership of the object.
const ::testing::Environment * const environment =
  ::testing::AddGlobalTestEnvironment(new LoopbackEnvironment);

bool Bind(PIPSocket & socket, WORD port)
{
  // Listening with exclusive use means a port already held elsewhere is refused. With port 0, the
  // result must also be a real port.
  if (!socket.Listen(PIPSocket::GetDefaultIpAny(), 5, port, PSocket::AddressIsExclusive))
    return false;
  return port != 0 || socket.GetPort() != 0;
}

std::unique_ptr<PIPSocket> NewSocket(PortBlock::Protocol protocol)
{
  if (protocol == PortBlock::Udp)
    return std::unique_ptr<PIPSocket>(new PUDPSocket);
  return std::unique_ptr<PIPSocket>(new PTCPSocket);
}

} // namespace


bool LoopbackInterfaces::Read(PIPSocket::InterfaceTable & table) const
{
  std::lock_guard<std::mutex> lock(interfacesMutex);
  // Unreadable interfaces make Read fail and leave the table untouched.
  if (!interfacesReadable)
    return false;
  for (const Address & address : interfaceAddresses)
    table.Append(new PIPSocket::InterfaceEntry("lo", address, Address(255, 0, 0, 0), PString()));
  return true;
}

void LoopbackInterfaces::Set(const std::vector<Address> & addresses, bool readable)
{
  std::lock_guard<std::mutex> lock(interfacesMutex);
  interfaceAddresses = addresses;
  interfacesReadable = readable;
}


// Up to 50 tries. Each try binds one socket to a port chosen by the system and then the count - 1
// ports after it. Any gap clears the sockets and starts again. For example, count 3 with first
// 40000 holds 40000, 40001 and 40002 until released.
PortBlock::PortBlock(Protocol protocol, int count)
{
  for (int attempt = 0; attempt < 50; ++attempt) {
    sockets.clear();
    std::unique_ptr<PIPSocket> socket = NewSocket(protocol);
    if (!Bind(*socket, 0))
      continue;
    first = socket->GetPort();
    // first + count - 1 must not pass 65535.
    if (first > 65535 - count)
      continue;
    sockets.push_back(std::move(socket));
    for (int i = 1; i < count; ++i) {
      socket = NewSocket(protocol);
      if (!Bind(*socket, static_cast<WORD>(first + i)))
        break;
      sockets.push_back(std::move(socket));
    }
    if (static_cast<int>(sockets.size()) == count)
      return;
  }
  // After every try fails, the test is marked failed but goes on.
  ADD_FAILURE() << "no block of " << count << " free ports";
}


std::unique_ptr<PUDPSocket> BoundUdpSocket(const Address & address)
{
  std::unique_ptr<PUDPSocket> socket(new PUDPSocket);
  // Port 0 lets the system choose the port.
  EXPECT_TRUE(socket->Listen(address, 0, 0)) << socket->GetErrorText();
  socket->SetReadTimeout(WaitLimitMs);
  return socket;
}

void SendDatagram(PUDPSocket & from, const Address & to, WORD port, const std::string & text)
{
  EXPECT_TRUE(from.WriteTo(text.data(), static_cast<PINDEX>(text.size()), to, port)) << from.GetErrorText();
}

Datagram ReceiveFrom(PUDPSocket & socket, PInt64 milliseconds)
{
  socket.SetReadTimeout(milliseconds);
  char buffer[2048];
  Datagram datagram;
  // On failure the text stays empty, which callers read as nothing received.
  if (socket.ReadFrom(buffer, sizeof(buffer), datagram.from, datagram.fromPort))
    datagram.text.assign(buffer, socket.GetLastReadCount());
  return datagram;
}


AcceptRecorder::~AcceptRecorder()
{
  // Deletes every transport that WaitForTransport never handed out.
  for (TelTransport * transport : transports)
    delete transport;
}

void AcceptRecorder::OnAccept(TelListener &, int parameter)
{
  // Takes the accepted transport. A null one is counted as an empty accept instead of being
  // stored.
  TelTransport * transport = TelListener::TakeAcceptedTransport(parameter);
  PThread * current = PThread::Current();
  const std::string threadName = current != nullptr ? static_cast<const char *>(current->GetThreadName()) : "";
  // The action runs on the listener's thread, outside the lock, so it may block on I/O without
  // holding up other callers.
  if (transport != nullptr && action)
    action(*transport);

  std::lock_guard<std::mutex> lock(mutex);
  threadNames.push_back(threadName);
  if (transport != nullptr)
    transports.push_back(transport);
  else
    ++emptyCount;
  // Wakes WaitForTransport after each accept, whether or not a transport came with it.
  arrived.notify_all();
}

TelTransport * AcceptRecorder::WaitForTransport(PInt64 milliseconds)
{
  std::unique_lock<std::mutex> lock(mutex);
  // Returns null if no transport arrives in time. Transports come out in arrival order, and the
  // caller then owns each one.
  if (!arrived.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !transports.empty(); }))
    return nullptr;
  TelTransport * transport = transports.front();
  transports.pop_front();
  return transport;
}

int AcceptRecorder::GetEmptyCount() const
{
  std::lock_guard<std::mutex> lock(mutex);
  return emptyCount;
}

std::vector<std::string> AcceptRecorder::GetThreadNames() const
{
  std::lock_guard<std::mutex> lock(mutex);
  return threadNames;
}


Answerer::Answerer(Reply reply)
  : AcceptRecorder([this](TelTransport & transport) { Answer(transport); })
  , reply(reply)
{
}

// Reads one request and writes the reply unless it is empty. It then records the request together
// with the local address that received it. A failed read records nothing.
void Answerer::Answer(TelTransport & transport)
{
  PBYTEArray pdu;
  if (!transport.ReadPDU(pdu))
    return;
  const std::string request = Text(pdu);
  const std::string answer = reply(request);
  if (!answer.empty()) {
    EXPECT_TRUE(transport.WritePDU(Pdu(answer))) << transport.GetErrorText();
  }
  std::lock_guard<std::mutex> lock(exchangesMutex);
  exchanges.emplace_back(request, static_cast<const char *>(transport.GetLocalAddress()));
}

std::vector<Answerer::Exchange> Answerer::GetExchanges() const
{
  std::lock_guard<std::mutex> lock(exchangesMutex);
  return exchanges;
}

} // namespace transport_test
