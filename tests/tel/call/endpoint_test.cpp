// Endpoints: defaults they hand their connections, listeners and the
// transports they accept, and clearing their calls.
#include "tel/call/call_doubles.h"

#include "common/wait_until.h"
#include "pbase/core/thread/process.h"
#include "pbase/network/sockets/tcpsock.h"
#include "tel/rtp/free_ports.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Counts the transports its listeners accept.
class ListeningEndPoint : public DoubleEndPoint
{
  public:
    using DoubleEndPoint::DoubleEndPoint;

    // Counts each non-null transport. Returning true accepts the transport.
    bool NewIncomingConnection(TelTransport * transport) override
    {
      accepted += transport != nullptr ? 1 : 0;
      return true;
    }

    std::atomic<int> accepted{ 0 };
};

WORD FreeTcpPort()
{
  // Listening on port 0 lets the system choose a free port. The port is read and the socket
  // closed, and 0 means no port was found.
  PTCPSocket probe;
  if (!probe.Listen(Loopback, 1, 0))
    return 0;
  const WORD port = probe.GetPort();
  probe.Close();
  return port;
}

PStringArray Addresses(std::initializer_list<std::string> texts)
{
  PStringArray array;
  // Each text is appended at index GetSize, which grows the array by one.
  for (const std::string & text : texts)
    array[array.GetSize()] = text.c_str();
  return array;
}


TEST(EndPoint, DefaultsComeFromTheManager)
{
  TestManager manager;
  manager.SetDefaultUserName("alice");
  manager.SetDefaultDisplayName("Alice");
  manager.SetDefaultSecurityMode("none-yet");
  DoubleEndPoint * sip = new DoubleEndPoint(manager);
  EXPECT_EQ(sip->GetDefaultLocalPartyName(), "alice");
  EXPECT_EQ(sip->GetDefaultDisplayName(), "Alice");
  EXPECT_EQ(sip->GetDefaultSecurityMode(), "none-yet");
  // The endpoint reports attributes 1 and an initial bandwidth of 100000.
  EXPECT_EQ(sip->GetAttributes(), 1u);
  EXPECT_EQ(sip->GetInitialBandwidth(), 100000u);

  std::ostringstream printed;
  printed << *sip;
  EXPECT_EQ(printed.str(), "EP<sip>");

  manager.SetDefaultUserName("");
  DoubleEndPoint * other = new DoubleEndPoint(manager, "other");
  // With an empty default user name, the process name followed by "User" is used instead.
  EXPECT_EQ(other->GetDefaultLocalPartyName(), PProcess::Current().GetName().ConcatWithSpace("User"));
}

TEST(EndPoint, TransportManagerAnswersFromTheCallManager)
{
  TestManager manager;
  manager.SetUDPPorts(20000, 20010);
  manager.SetTCPPorts(21000, 21010);
  DoubleEndPoint * sip = new DoubleEndPoint(manager);
  TelTransportManager & ports = *sip;
  EXPECT_EQ(ports.GetDefaultPort(), 5060);
  EXPECT_EQ(ports.GetUDPPortBase(), 20000);
  EXPECT_EQ(ports.GetUDPPortMax(), 20010);
  EXPECT_EQ(ports.GetTCPPortBase(), 21000);
  // Each call to GetNextUDPPort takes the next port up from the base.
  EXPECT_EQ(ports.GetNextUDPPort(), 20000);
  EXPECT_EQ(ports.GetNextUDPPort(), 20001);
  EXPECT_EQ(ports.GetNatMethod(Loopback), nullptr);
}

TEST(EndPoint, ListenersStartOnTheirAddressesAndAcceptTransports)
{
  TestManager manager;
  ListeningEndPoint * ep = new ListeningEndPoint(manager);

  // Without a default port there is nothing to listen on.
  ep->SetDefaultSignalPort(0);
  // Port 0 gives no default listeners, and an empty list falls back to those defaults, so
  // StartListeners fails.
  EXPECT_EQ(ep->GetDefaultListeners().GetSize(), 0);
  EXPECT_FALSE(ep->StartListeners(PStringArray()));
  ep->SetDefaultSignalPort(5060);
  EXPECT_EQ(ep->GetDefaultListeners()[0], "tcp$*:5060");

  // The first address cannot be opened (its port is taken); the second can.
  PTCPSocket taken;
  // This socket keeps its port busy, so the first listener address cannot open.
  ASSERT_TRUE(taken.Listen(Loopback, 1, 0));
  const WORD port = FreeTcpPort();
  ASSERT_NE(port, 0);
  // With one of the two addresses taken, StartListeners still returns true.
  EXPECT_TRUE(ep->StartListeners(Addresses({ "tcp$127.0.0.1:" + std::to_string(taken.GetPort()),
                                              "tcp$127.0.0.1:" + std::to_string(port) })));

  PTCPSocket client("127.0.0.1", port);
  ASSERT_TRUE(client.IsOpen());
  // Accepting runs on a listener thread, so the count is polled.
  EXPECT_TRUE(WaitUntil([&] { return ep->accepted == 1; }));
}

TEST(EndPoint, ClearAllCallsReachesEveryCallOfItsConnections)
{
  TestManager manager;
  new TestPCSSEndPoint(manager);
  DoubleEndPoint * sip = new DoubleEndPoint(manager);
  // Clearing with no calls must simply return.
  sip->ClearAllCalls();   // nothing to clear

  // Different microphones give two local legs with distinct tokens, so there are two calls.
  for (const char * mic : { TestSound::MicA, TestSound::MicB }) {
    PString token;
    TelConnection::CallEndReason reason;
    ASSERT_TRUE(manager.SetUpCall(PString("pc:") + TestSound::SpeakerA + "\t" + mic, "sip:1", token, reason));
  }
  ASSERT_EQ(sip->GetConnectionCount(), 2);
  // The clear waits, so both calls are gone as soon as it returns.
  sip->ClearAllCalls(TelConnection::EndedByLocalBusy, true);
  EXPECT_EQ(manager.GetActiveCallCount(), 0);
  EXPECT_EQ(sip->GetConnectionCount(), 0);
}

TEST(EndPoint, ReleasedLegsLeaveTheEndpointAndEndTheirCallOnce)
{
  TestManager manager;
  DoubleEndPoint * sip = new DoubleEndPoint(manager);
  PSafePtr<TelCall> call(manager.CreateCall(), ModeReference);
  ASSERT_TRUE(sip->MakeConnection(*call, "x"));
  const PString token = call->GetToken();
  PSafePtr<TelConnection> leg = sip->GetConnectionWithLock(token, ModeReference);
  ASSERT_NE(leg, nullptr);
  EXPECT_TRUE(sip->HasConnection(token));

  // OnReleased is called directly: it takes the leg off the endpoint and ends its call once.
  sip->OnReleased(*leg);
  EXPECT_FALSE(sip->HasConnection(token));
  EXPECT_FALSE(manager.HasCall(token));
  EXPECT_EQ(manager.ClearedCount(token), 1);
  // Told again, for a token no longer listed: the call is not ended twice.
  sip->OnReleased(*leg);
  EXPECT_EQ(manager.ClearedCount(token), 1);
}

}  // namespace
