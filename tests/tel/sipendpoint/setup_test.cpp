// The endpoint's life, listeners, transports with their read threads,
// identifiers and connections by token.
#include "tel/sipendpoint/endpoint_support.h"
#include "tel/transports/Transport.h"

#include <gtest/gtest.h>

using namespace endpoint_test;

namespace {

class EndPointSetUpTest : public ::testing::Test
{
  protected:
    ManualClock clock;
    TestEndPoint endpoint{clock};
};

TEST_F(EndPointSetUpTest, ShutDownOnceAndDefaults)
{
  EXPECT_EQ(endpoint.GetDefaultSignalPort(), 5060);
  const PStringArray defaults = endpoint.GetDefaultListeners();
  ASSERT_EQ(defaults.GetSize(), 1);
  EXPECT_EQ(defaults[0], "tcp$*:5060");
  EXPECT_EQ(endpoint.GetNATBindingMethod(), SIPEndPoint::NoNATBinding);
  EXPECT_EQ(endpoint.GetNATBindingTimeout(), PTimeInterval(0, 60));
  EXPECT_TRUE(endpoint.IsRunning());

  ASSERT_NE(endpoint.Listen(), 0);
  endpoint.ShutDown();
  EXPECT_FALSE(endpoint.IsRunning());
  EXPECT_FALSE(endpoint.HasListener());
  endpoint.ShutDown();   // and once more from the destructor: nothing
  EXPECT_EQ(endpoint.CreateTransport(Loopback(FreeUdpPort())), nullptr);
}

TEST_F(EndPointSetUpTest, CallIDsTakeTheirAddressFromTransportOrListener)
{
  const PString bare = endpoint.GenerateCallID();
  const PString identifier = bare.Left(bare.Find('@'));
  EXPECT_EQ(identifier.GetLength(), 36);
  EXPECT_NE(endpoint.GenerateCallID(), bare);

  const WORD port = endpoint.Listen();
  ASSERT_NE(port, 0);
  const PString withListener = endpoint.GenerateCallID();
  EXPECT_EQ(withListener.Mid(withListener.Find('@')), "@127.0.0.1");

  PSafePtr<TelTransport> transport = endpoint.CreateTransport(Loopback(FreeUdpPort()));
  ASSERT_NE(transport, nullptr);
  const PString withTransport = endpoint.GenerateCallID(transport);
  EXPECT_EQ(withTransport.Mid(withTransport.Find('@')), "@127.0.0.1");
}

TEST_F(EndPointSetUpTest, ReadThreadsStartingAtTheEndEndWithTheEndPoint)
{
  // A transport's read thread may first run after its endpoint began to shut
  // down: the shut-down waits for it rather than letting it run on into the
  // endpoint's destruction.
  for (int round = 0; round < 20; ++round) {
    TestEndPoint other(clock);
    ASSERT_NE(other.Listen(), 0);
    ASSERT_NE(other.CreateTransport(Loopback(FreeUdpPort())), nullptr);
  }
}

TEST_F(EndPointSetUpTest, RequestsNobodyAnsweredEndQuietlyWithTheEndPoint)
{
  // A registrar that never answers: the REGISTER is still being repeated
  // when the endpoint goes. Its timers run on after that and must find the
  // request ended, not reach into the deleted endpoint.
  UdpPeer registrar;
  const PString host(("127.0.0.1:" + std::to_string(registrar.Port())).c_str());
  {
    TestEndPoint doomed(clock);
    ASSERT_NE(doomed.Listen(), 0);
    ASSERT_TRUE(doomed.Register(host, "1000", "1000", "pw", PString(), 0, false));
    EXPECT_EQ(registrar.Receive().rfind("REGISTER ", 0), 0u);
    EXPECT_EQ(doomed.GetTransactionCount(), 1);
    clock.RunTimers();
    doomed.ShutDown();
    EXPECT_EQ(doomed.GetTransactionCount(), 0);
    EXPECT_TRUE(doomed.Events().empty());
  }
  for (int step = 0; step < 80; ++step) {
    clock.Forward(500);
    clock.RunTimers();
  }
  EXPECT_EQ(registrar.Receive(500), "");
}

TEST_F(EndPointSetUpTest, TransportsBindToTheListenersAddressAndAreReadUntilClosed)
{
  const WORD port = endpoint.Listen();
  ASSERT_NE(port, 0);
  UdpPeer peer;
  PSafePtr<TelTransport> transport = endpoint.CreateTransport(Loopback(peer.Port()));
  ASSERT_NE(transport, nullptr);
  EXPECT_TRUE(transport->IsAutoDelete());
  EXPECT_TRUE(WaitUntil([&] { return transport->IsRunning(); }));
  PIPSocket::Address ip;
  WORD localPort = 0;
  ASSERT_TRUE(transport->GetLocalAddress().GetIpAndPort(ip, localPort));
  EXPECT_EQ(ip.AsString(), "127.0.0.1");
  EXPECT_EQ(endpoint.GetLocalURL(*transport, true, "bob").GetPort(), localPort);

  // What the peer sends on the transport is read and answered there.
  ASSERT_TRUE(peer.Send(Request("OPTIONS", peer.Port(), localPort), localPort));
  EXPECT_EQ(StatusCode(peer.Receive()), 200);

  transport->Close();
  EXPECT_TRUE(WaitUntil([&] { return !transport->IsRunning(); }));
}

TEST_F(EndPointSetUpTest, ConnectionsByTokenAndCallLegs)
{
  PSafePtr<TelCall> call(endpoint.GetManager().CreateCall(), ModeReference);
  for (const char * party : {"SIP:1001@127.0.0.1", " sip:1001@127.0.0.1", "1001"})
    EXPECT_FALSE(endpoint.MakeConnection(*call, party, nullptr)) << party;
  EXPECT_TRUE(endpoint.Events().empty());

  endpoint.refuseConnections = true;
  EXPECT_FALSE(endpoint.MakeConnection(*call, "sip:1001@127.0.0.1", nullptr));
  endpoint.refuseConnections = false;
  EXPECT_EQ(call->GetConnectionCount(), 0);

  // As the call's first leg the connection sends its INVITE at once.
  ASSERT_NE(endpoint.Listen(), 0);
  UdpPeer peer;
  const std::string party = "sip:1001@127.0.0.1:" + std::to_string(peer.Port());
  EXPECT_TRUE(endpoint.MakeConnection(*call, party.c_str(), nullptr));
  EXPECT_EQ(endpoint.Events().back(), "connection " + party);
  const std::string invite = peer.Receive();
  ASSERT_EQ(invite.rfind("INVITE " + party, 0), 0u) << invite;
  PSafePtr<SIPConnection> leg = endpoint.GetSIPConnection(PString(Header(invite, "Call-ID").c_str()), ModeReference);
  ASSERT_NE(leg, nullptr);
  EXPECT_EQ(static_cast<TelConnection *>(call->GetConnection(0, ModeReference)), leg);
  EXPECT_TRUE(leg->IsOriginating());

  SIPConnection & other = NewConnection(endpoint, "abc@10.0.0.1", "sip:abc@10.0.0.1");
  endpoint.AddConnection(other);
  PSafePtr<SIPConnection> found = endpoint.GetSIPConnection("abc@10.0.0.1");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(endpoint.GetSIPConnection("abc@10.0.0.2", ModeReadOnly), found);
  EXPECT_EQ(endpoint.GetSIPConnection("abc", ModeReadOnly), found);
  EXPECT_EQ(endpoint.GetSIPConnection("abd@10.0.0.1", ModeReadOnly), nullptr);
  // The form the dispatch uses holds the connection in the mode asked for.
  PSafePtr<SIPConnection> locked = endpoint.GetSIPConnectionWithLock("abc@10.0.0.2", ModeReadOnly);
  EXPECT_EQ(locked, found);
  EXPECT_EQ(locked.GetSafetyMode(), ModeReadOnly);
  EXPECT_EQ(endpoint.GetSIPConnectionWithLock("abd", ModeReadOnly), nullptr);
  locked = nullptr;
  found = nullptr;
  other.Release();
  EXPECT_TRUE(WaitUntil([&] { return !endpoint.HasConnection("abc@10.0.0.1"); }));

  // The callee is busy: the call ends with its INVITE acknowledged.
  peer.Send(Response(invite, 486), ViaPort(invite));
  EXPECT_EQ(peer.Receive().rfind("ACK ", 0), 0u);
  EXPECT_TRUE(WaitUntil([&] { return !endpoint.HasConnection(leg->GetToken()); }));
  EXPECT_EQ(leg->GetCallEndReason(), TelConnection::EndedByRemoteBusy);
  // The INVITE's transaction ends once retransmitted finals can no longer come.
  clock.RunTimers();
  clock.Forward(endpoint.GetPduCleanUpTimeout().GetMilliSeconds() + 1000);
  clock.RunTimers();
  EXPECT_TRUE(WaitUntil([&] { return leg->GetInviteCount() == 0 || leg->GetPhase() == TelConnection::ReleasedPhase; }));
}

}  // namespace
