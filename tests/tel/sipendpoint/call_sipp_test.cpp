// Calls of the SIP connection against sipp scenarios of the project, for
// what a real phone will not do: a caller that never acknowledges the
// answer, refusals, progress without SDP, challenges past the retry limit
// or of a foreign realm, transfers reported by NOTIFY, and INFO of a type
// nobody knows. sipp ends with status 0 only when every message it expects
// came and nothing else did.
#include "tel/sipendpoint/call_support.h"

#include <memory>

using namespace endpoint_test;

namespace {

class SippCallTest : public CallFixture
{
  protected:
    // sipp on a port of its own running the scenario as the far end.
    std::unique_ptr<Sipp> StartPeer(const char * scenario, WORD & port, const std::string & extra = "")
    {
      port = FreeUdpPort();
      std::unique_ptr<Sipp> sipp(new Sipp("-sf " + Sipp::Scenario(scenario) + " -p " + std::to_string(port) +
                                          " -m 1 -timeout 20 -timeout_error " + extra));
      EXPECT_TRUE(WaitForUdpPort(port));
      return sipp;
    }

    // A call from the endpoint to the peer on that port.
    PSafePtr<SIPConnection> Call(WORD port)
    {
      PSafePtr<TelCall> call(endpoint.GetManager().CreateCall(), ModeReference);
      if (call == nullptr ||
          !endpoint.MakeConnection(*call, ("sip:1001@127.0.0.1:" + std::to_string(port)).c_str()))
        return nullptr;
      return PSafePtr<SIPConnection>(call->GetConnection(0, ModeReference));
    }

    // The peer answers at once; the call is up once the ACK went. The peer
    // may go on at once and end the call before a look at its phase.
    PSafePtr<SIPConnection> EstablishedCall(WORD port)
    {
      PSafePtr<SIPConnection> connection = Call(port);
      if (connection != nullptr && !WaitUntil([&] { return endpoint.WasEstablished(*connection); }))
        return nullptr;
      return connection;
    }

    static bool Released(const PSafePtr<SIPConnection> & connection)
    {
      return WaitUntil([&] { return connection->GetPhase() == TelConnection::ReleasedPhase; });
    }

    // Calls a peer running the scenario; the call must end by itself with
    // the reason, and the scenario pass.
    PSafePtr<SIPConnection> CallEndedBy(const char * scenario, TelConnection::CallEndReason reason)
    {
      WORD port = 0;
      std::unique_ptr<Sipp> peer = StartPeer(scenario, port);
      PSafePtr<SIPConnection> connection = Call(port);
      EXPECT_NE(connection, nullptr) << scenario;
      if (connection == nullptr)
        return connection;
      EXPECT_TRUE(Released(connection)) << scenario;
      EXPECT_EQ(connection->GetCallEndReason(), reason) << scenario;
      EXPECT_EQ(peer->Wait(), 0) << scenario << peer->Output();
      return connection;
    }
};

TEST_F(SippCallTest, ACallerThatNeverAcknowledgesIsSentByeAfterTheRepeats)
{
  WORD port = 0;
  std::unique_ptr<Sipp> caller =
    StartPeer("call_caller_without_ack.xml", port, "-s 1000 127.0.0.1:" + std::to_string(listenerPort));
  PSafePtr<SIPConnection> connection;
  ASSERT_TRUE(WaitUntil([&] {
    connection = endpoint.FirstConnection();
    return connection != nullptr && connection->GetPhase() == TelConnection::ConnectedPhase;
  })) << caller->Output();

  // The repeats at 0.5, 1.5, 3.5 and 7.5 s, the BYE at 11.5 s.
  Advance(12000);
  EXPECT_EQ(caller->Wait(), 0) << caller->Output();
  EXPECT_TRUE(Released(connection));
  EXPECT_EQ(connection->GetCallEndReason(), TelConnection::EndedByConnectFail);
}

TEST_F(SippCallTest, RefusalsEndTheCallWithTheirCodeAfterTheAck)
{
  const struct
  {
    const char * scenario;
    int code;
    int cause;
  } cases[] = {
    {"call_refused_503.xml", 503, 41},
    {"call_refused_505.xml", 505, 127},
  };
  for (const auto & c : cases) {
    PSafePtr<SIPConnection> connection = CallEndedBy(c.scenario, TelConnection::EndedByRefusal);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->GetCall().GetFailureStatusCode(), c.code);
    EXPECT_EQ(SIPConnection::GetCauseForResponseCode(c.code), c.cause);
  }
}

TEST_F(SippCallTest, ProgressWithoutSdpAlertsAndTheAnswerConnects)
{
  WORD port = 0;
  std::unique_ptr<Sipp> callee = StartPeer("call_183_without_sdp.xml", port);
  PSafePtr<SIPConnection> connection = Call(port);
  ASSERT_NE(connection, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return connection->GetPhase() == TelConnection::AlertingPhase; }));
  EXPECT_TRUE(WaitUntil([&] { return connection->GetPhase() == TelConnection::EstablishedPhase; }))
    << callee->Output();
  connection->Release();
  EXPECT_TRUE(Released(connection));
  EXPECT_EQ(connection->GetCallEndReason(), TelConnection::EndedByLocalUser);
  EXPECT_EQ(callee->Wait(), 0) << callee->Output();
}

TEST_F(SippCallTest, ChallengesPastTheRetryLimitEndTheCall)
{
  // The registrar makes the realm ours.
  WORD registrarPort = 0;
  std::unique_ptr<Sipp> registrar = StartPeer("register_challenged.xml", registrarPort);
  const PString host(("127.0.0.1:" + std::to_string(registrarPort)).c_str());
  ASSERT_TRUE(endpoint.Register(host, "1000", "1000", "pw", PString(), 0, true)) << registrar->Output();

  CallEndedBy("call_challenges_past_limit.xml", TelConnection::EndedBySecurityDenial);

  EXPECT_TRUE(endpoint.Unregister(host, "1000", true));
  EXPECT_EQ(registrar->Wait(), 0) << registrar->Output();
}

TEST_F(SippCallTest, AChallengeOfAForeignRealmIsNeverAnswered)
{
  CallEndedBy("call_foreign_realm.xml", TelConnection::EndedBySecurityDenial);
}

TEST_F(SippCallTest, OurTransferEndsTheCallWhenTheNotifyReportsItsEnd)
{
  WORD port = 0;
  std::unique_ptr<Sipp> peer = StartPeer("call_transfer_progress.xml", port);
  PSafePtr<SIPConnection> connection = EstablishedCall(port);
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(connection->TransferConnection("sip:1003@127.0.0.1"));
  EXPECT_TRUE(Released(connection));
  EXPECT_EQ(connection->GetCallEndReason(), TelConnection::EndedByCallForwarded);
  EXPECT_EQ(peer->Wait(), 0) << peer->Output();
}

TEST_F(SippCallTest, ATransferAskedByTheFarEndCallsTheNewPartyAndReportsBySipfrag)
{
  // Without another leg the call releases the new connection as its last
  // leg before it is set up: it must neither be used once deleted nor call
  // anybody.
  for (const bool otherLeg : {true, false}) {
    UdpPeer target;
    WORD port = 0;
    std::unique_ptr<Sipp> peer =
      StartPeer("call_refer_from_peer.xml", port, "-key transfer_port " + std::to_string(target.Port()));
    PSafePtr<SIPConnection> connection = EstablishedCall(port);
    ASSERT_NE(connection, nullptr) << otherLeg;
    if (otherLeg)
      endpoint.AddLeg(*new OfferingConnection(connection->GetCall(), endpoint, "local-leg",
                                              SIPURL("sip:local@127.0.0.1"), nullptr));

    const std::string invite = Next(target, "INVITE", otherLeg ? WaitLimitMs : 500);
    EXPECT_EQ(peer->Wait(), 0) << otherLeg << peer->Output();
    EXPECT_TRUE(Released(connection)) << otherLeg;
    if (!otherLeg) {
      EXPECT_TRUE(invite.empty()) << invite;
      continue;
    }
    EXPECT_EQ(connection->GetCallEndReason(), TelConnection::EndedByCallForwarded);
    ASSERT_EQ(invite.rfind("INVITE sip:transfer@127.0.0.1:" + std::to_string(target.Port()), 0), 0u) << invite;
    ASSERT_TRUE(target.Send(Response(invite, 486), ViaPort(invite)));
  }
}

TEST_F(SippCallTest, InfoOfAnUnknownTypeIsRefusedAndTheCallGoesOn)
{
  WORD port = 0;
  std::unique_ptr<Sipp> peer = StartPeer("call_info_unknown_type.xml", port);
  PSafePtr<SIPConnection> connection = EstablishedCall(port);
  ASSERT_NE(connection, nullptr) << peer->Output();
  EXPECT_TRUE(Released(connection));
  EXPECT_EQ(connection->GetCallEndReason(), TelConnection::EndedByRemoteUser);
  EXPECT_EQ(peer->Wait(), 0) << peer->Output();
}

}  // namespace
