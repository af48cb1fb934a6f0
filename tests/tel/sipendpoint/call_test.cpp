// Calls of the SIP connection against a peer of the test's own on loopback:
// an incoming call answered and its 200 OK repeated until the ACK, hung up
// either way on a listener that several dialogs share, an outgoing call set
// up, acknowledged and released, and challenges answered only for our own
// realms.
#include "tel/sipendpoint/call_support.h"
#include "tel/transports/Transport.h"

using namespace endpoint_test;

namespace {

// Adds two builders for the caller's requests; every message is built as raw text and sent from a
// UdpPeer on loopback.
class SIPCallTest : public CallFixture
{
  protected:
    // A request of the dialog the INVITE opened, as the caller sends it.
    static std::string InDialog(const std::string & method, const std::string & invite, const std::string & answer,
                                int cseq, WORD peerPort, WORD listenerPort)
    {
      // From comes from the INVITE, so it carries the caller's tag. To comes from the 200, so it
      // carries the tag the endpoint added. The branch joins method and CSeq, so the ACK with CSeq
      // 1 gets "z9hG4bK-ACK1" and the BYE with CSeq 2 gets "z9hG4bK-BYE2": each is its own
      // transaction.
      return method + " sip:1000@127.0.0.1:" + std::to_string(listenerPort) + " SIP/2.0\r\n"
             "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peerPort) + ";branch=z9hG4bK-" + method +
             std::to_string(cseq) + "\r\n"
             "From: " + Header(invite, "From") + "\r\n"
             "To: " + Header(answer, "To") + "\r\n"
             "Call-ID: " + Header(invite, "Call-ID") + "\r\n"
             "CSeq: " + std::to_string(cseq) + " " + method + "\r\n"
             "Max-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    }

    // An INVITE from the peer with its contact.
    static std::string Invite(const UdpPeer & peer, WORD listenerPort)
    {
      // The Contact names the peer's own port; the endpoint's later in-dialog requests, such as
      // the BYE checked below, must be sent there.
      return Request("INVITE", peer.Port(), listenerPort,
                     "Contact: <sip:peer@127.0.0.1:" + std::to_string(peer.Port()) + ">\r\n");
    }
};

// The peer never sends an ACK, so the endpoint's 200 stays unacknowledged until the endpoint gives
// up.
TEST_F(SIPCallTest, AnUnacknowledgedAnswerIsRepeatedThenTheCallEndsWithBye)
{
  UdpPeer peer;
  const std::string invite = Invite(peer, listenerPort);
  ASSERT_TRUE(peer.Send(invite, listenerPort));
  EXPECT_EQ(StatusCode(Next(peer, "SIP/2.0 100")), 100);
  const std::string ok = Next(peer, "SIP/2.0 200");
  ASSERT_EQ(StatusCode(ok), 200) << ok;
  // A To tag is what makes the 200 open a dialog; without one the caller could not address the
  // BYE.
  EXPECT_NE(Header(ok, "To").find(";tag="), std::string::npos);
  EXPECT_NE(Header(ok, "Contact").find("127.0.0.1:" + std::to_string(listenerPort)), std::string::npos);
  EXPECT_NE(ok.find("m=audio 40000 RTP/AVP 0"), std::string::npos) << ok;
  PSafePtr<SIPConnection> connection = Connection(invite);
  ASSERT_NE(connection, nullptr);
  // The phase may follow the answer's write a moment later.
  EXPECT_TRUE(WaitUntil([&] { return connection->GetPhase() == TelConnection::ConnectedPhase; }));

  // With the endpoint's own timing: repeated at 0.5, 1.5, 3.5 and 7.5 s,
  // given up at 11.5 s with a BYE, never with a second final answer.
  Advance(11400);
  // ReceiveAll waits the long limit for each of the first four datagrams, then a short quiet time
  // for any more. A fifth 200 would therefore be counted and fail the check.
  int repeated = 0;
  for (const std::string & message : peer.ReceiveAll(4))
    repeated += StatusCode(message) == 200;
  EXPECT_EQ(repeated, 4);
  // At 11.4 s the repeats have ended but the give-up point has not been reached.
  EXPECT_EQ(connection->GetPhase(), TelConnection::ConnectedPhase);
  // 11400 + 1000 = 12400 ms, which passes the 11.5 s limit.
  Advance(1000);
  // The BYE comes from the call's release thread, late on a loaded machine.
  const std::string bye = Next(peer, "BYE");
  // A prefix test, rfind at 0: the BYE's Request-URI must be the INVITE's Contact.
  ASSERT_EQ(bye.rfind("BYE sip:peer@127.0.0.1:" + std::to_string(peer.Port()), 0), 0u) << bye;
  EXPECT_EQ(Header(bye, "Call-ID"), Header(invite, "Call-ID"));
  // The answer goes to the port in the BYE's Via, which is the listener that sent it.
  ASSERT_TRUE(peer.Send(Response(bye, 200), ViaPort(bye)));
  EXPECT_TRUE(WaitUntil([&] { return connection->GetPhase() == TelConnection::ReleasedPhase; }));
  // A call dropped for lack of an ACK ends as a connect failure, not as a local hangup.
  EXPECT_EQ(connection->GetCallEndReason(), TelConnection::EndedByConnectFail);
}

// Two dialogs share one listener, and each peer has its own Call-ID and port.
TEST_F(SIPCallTest, CallsOnTheSharedListenerEndTowardsTheirOwnPeers)
{
  UdpPeer first;
  UdpPeer second;
  std::string invites[2];
  std::string answers[2];
  UdpPeer * peers[2] = {&first, &second};
  // Each INVITE is answered and acknowledged before the next one is sent, so both calls are
  // established when the loop ends.
  for (int i = 0; i < 2; ++i) {
    invites[i] = Invite(*peers[i], listenerPort);
    ASSERT_TRUE(peers[i]->Send(invites[i], listenerPort));
    answers[i] = Next(*peers[i], "SIP/2.0 200");
    ASSERT_EQ(StatusCode(answers[i]), 200);
    ASSERT_TRUE(peers[i]->Send(InDialog("ACK", invites[i], answers[i], 1, peers[i]->Port(), listenerPort),
                               listenerPort));
  }
  PSafePtr<SIPConnection> calls[2] = {Connection(invites[0]), Connection(invites[1])};
  for (const PSafePtr<SIPConnection> & call : calls) {
    ASSERT_NE(call, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return call->GetPhase() == TelConnection::EstablishedPhase; }));
    EXPECT_EQ(call->GetReleaseMethod(), SIPConnection::ReleaseWithBYE);
  }
  // The ACK ended the repeats.
  Advance(2000);
  // The wait is only 300 ms, because nothing is expected here.
  EXPECT_TRUE(Next(first, "SIP/2.0 200", 300).empty());

  // The second caller hangs up; then this side ends the first call.
  ASSERT_TRUE(second.Send(InDialog("BYE", invites[1], answers[1], 2, second.Port(), listenerPort), listenerPort));
  // The endpoint answers a BYE that arrives in the dialog itself.
  EXPECT_EQ(StatusCode(Next(second, "SIP/2.0")), 200);
  EXPECT_TRUE(WaitUntil([&] { return calls[1]->GetPhase() == TelConnection::ReleasedPhase; }));
  EXPECT_EQ(calls[1]->GetCallEndReason(), TelConnection::EndedByRemoteUser);

  // Releasing locally sends a BYE only to the first peer's Contact.
  calls[0]->Release();
  const std::string bye = Next(first, "BYE");
  ASSERT_FALSE(bye.empty());
  EXPECT_EQ(Header(bye, "Call-ID"), Header(invites[0], "Call-ID"));
  ASSERT_TRUE(first.Send(Response(bye, 200), ViaPort(bye)));
  EXPECT_TRUE(WaitUntil([&] { return calls[0]->GetPhase() == TelConnection::ReleasedPhase; }));
  // The second call is already over, so no BYE may reach its peer.
  EXPECT_TRUE(Next(second, "BYE", 300).empty());
  // The listener still reads.
  ASSERT_TRUE(second.Send(Request("OPTIONS", second.Port(), listenerPort), listenerPort));
  // After both calls, an out-of-dialog OPTIONS on the same listener still gets its 200.
  EXPECT_EQ(StatusCode(Next(second, "SIP/2.0")), 200);
}

TEST_F(SIPCallTest, ARingingCallCancelledByTheCallerIsAnswered487)
{
  // With the answer pending, the endpoint rings (180) and never sends a 200.
  endpoint.answer = TelConnection::AnswerCallPending;
  UdpPeer peer;
  const std::string invite = Invite(peer, listenerPort);
  ASSERT_TRUE(peer.Send(invite, listenerPort));
  EXPECT_EQ(StatusCode(Next(peer, "SIP/2.0 180")), 180);
  PSafePtr<SIPConnection> connection = Connection(invite);
  ASSERT_NE(connection, nullptr);
  // The phase follows the answer's write.
  EXPECT_TRUE(WaitUntil([&] { return connection->GetPhase() == TelConnection::AlertingPhase; }));

  // "INVITE" and "CANCEL" both have six letters, so the rest of the request line stays intact. The
  // Via branch, Call-ID and tags are kept, which ties the CANCEL to the INVITE's transaction.
  std::string cancel = invite;
  cancel.replace(0, 6, "CANCEL");
  // "CSeq: 1 INVITE" has 14 characters, so the replacement swaps the whole header value.
  cancel.replace(cancel.find("CSeq: 1 INVITE"), 14, "CSeq: 1 CANCEL");
  ASSERT_TRUE(peer.Send(cancel, listenerPort));
  // The 200 to the CANCEL and the 487 to the INVITE may arrive in either order. They are sorted by
  // CSeq.
  std::string first = Next(peer, "SIP/2.0");
  std::string second = Next(peer, "SIP/2.0");
  if (Header(first, "CSeq") != "1 CANCEL")
    std::swap(first, second);
  EXPECT_EQ(StatusCode(first), 200);
  EXPECT_EQ(StatusCode(second), 487);
  EXPECT_TRUE(WaitUntil([&] { return connection->GetPhase() == TelConnection::ReleasedPhase; }));
  // A CANCEL ends the call as an abort by the caller.
  EXPECT_EQ(connection->GetCallEndReason(), TelConnection::EndedByCallerAbort);
}

TEST_F(SIPCallTest, AnOutgoingCallIsAcknowledgedAndEndedWithBye)
{
  UdpPeer peer;
  // The call is held by reference while the test runs.
  PSafePtr<TelCall> call(endpoint.GetManager().CreateCall(), ModeReference);
  const std::string party = "sip:1001@127.0.0.1:" + std::to_string(peer.Port());
  ASSERT_TRUE(endpoint.MakeConnection(*call, party.c_str()));
  const std::string invite = Next(peer, "INVITE");
  ASSERT_FALSE(invite.empty());
  // The outgoing INVITE carries the same audio offer that incoming calls are answered with.
  EXPECT_NE(invite.find("m=audio 40000 RTP/AVP 0"), std::string::npos);
  PSafePtr<SIPConnection> connection = Connection(invite);
  ASSERT_NE(connection, nullptr);

  // Response adds ";tag=peer" to the To, so even the 180 fixes the remote tag.
  ASSERT_TRUE(peer.Send(Response(invite, 180), ViaPort(invite)));
  EXPECT_TRUE(WaitUntil([&] { return connection->GetPhase() == TelConnection::AlertingPhase; }));
  const std::string contact = "Contact: <sip:callee@127.0.0.1:" + std::to_string(peer.Port()) + ">\r\n";
  // The 200 carries a Contact that differs from the dialed URI. The ACK and BYE must target this
  // Contact.
  ASSERT_TRUE(peer.Send(Response(invite, 200, contact), ViaPort(invite)));
  const std::string ack = Next(peer, "ACK");
  EXPECT_EQ(ack.rfind("ACK sip:callee@127.0.0.1:" + std::to_string(peer.Port()), 0), 0u) << ack;
  EXPECT_TRUE(WaitUntil([&] { return connection->GetPhase() == TelConnection::EstablishedPhase; }));

  connection->Release();
  const std::string bye = Next(peer, "BYE");
  ASSERT_EQ(bye.rfind("BYE sip:callee@", 0), 0u) << bye;
  // The BYE's To carries the tag the peer gave in its answers.
  EXPECT_NE(Header(bye, "To").find(";tag=peer"), std::string::npos);
  ASSERT_TRUE(peer.Send(Response(bye, 200), ViaPort(bye)));
  EXPECT_TRUE(WaitUntil([&] { return connection->GetPhase() == TelConnection::ReleasedPhase; }));
  EXPECT_EQ(connection->GetCallEndReason(), TelConnection::EndedByLocalUser);
}

// Each final failure code maps to an end reason and to a cause number. For example, 486 gives
// EndedByRemoteBusy and cause 17.
TEST_F(SIPCallTest, FailuresEndTheCallWithTheirReasonAndCause)
{
  struct Case { int code; TelConnection::CallEndReason reason; int cause; };
  const Case cases[] = {
    {486, TelConnection::EndedByRemoteBusy, 17},
    {503, TelConnection::EndedByRefusal, 41},
    {505, TelConnection::EndedByRefusal, 127},
    {404, TelConnection::EndedByNoUser, 1},
  };
  for (const Case & c : cases) {
    UdpPeer peer;
    PSafePtr<TelCall> call(endpoint.GetManager().CreateCall(), ModeReference);
    ASSERT_TRUE(endpoint.MakeConnection(*call, ("sip:1001@127.0.0.1:" + std::to_string(peer.Port())).c_str()));
    const std::string invite = Next(peer, "INVITE");
    PSafePtr<SIPConnection> connection = Connection(invite);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(peer.Send(Response(invite, c.code), ViaPort(invite)));
    // A non-2xx final answer is still acknowledged by the caller.
    EXPECT_FALSE(Next(peer, "ACK").empty()) << c.code;
    EXPECT_TRUE(WaitUntil([&] { return connection->GetPhase() == TelConnection::ReleasedPhase; })) << c.code;
    EXPECT_EQ(connection->GetCallEndReason(), c.reason) << c.code;
    // GetCauseForResponseCode is static and is checked here on its own, apart from the call.
    EXPECT_EQ(SIPConnection::GetCauseForResponseCode(c.code), c.cause);
    // The call keeps the peer's final status code as its failure code.
    EXPECT_EQ(call->GetFailureStatusCode(), c.code);
  }
}

// The realm "elsewhere" has no credentials, so the challenge goes unanswered.
TEST_F(SIPCallTest, AChallengeOfAForeignRealmEndsTheCallWithoutAnAnswer)
{
  UdpPeer peer;
  PSafePtr<TelCall> call(endpoint.GetManager().CreateCall(), ModeReference);
  ASSERT_TRUE(endpoint.MakeConnection(*call, ("sip:1001@127.0.0.1:" + std::to_string(peer.Port())).c_str()));
  const std::string invite = Next(peer, "INVITE");
  PSafePtr<SIPConnection> connection = Connection(invite);
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(peer.Send(Response(invite, 407, "Proxy-Authenticate: Digest realm=\"elsewhere\", nonce=\"n1\"\r\n"),
                        ViaPort(invite)));
  EXPECT_FALSE(Next(peer, "ACK").empty());
  EXPECT_TRUE(WaitUntil([&] { return connection->GetPhase() == TelConnection::ReleasedPhase; }));
  EXPECT_EQ(connection->GetCallEndReason(), TelConnection::EndedBySecurityDenial);
  // The 500 ms wait confirms that no second, authenticated INVITE follows.
  EXPECT_TRUE(Next(peer, "INVITE", 500).empty());
}

}  // namespace

namespace {

// Through the registrar of the test run: its challenge to our INVITE is
// answered with the registration's credentials, once.
TEST_F(SIPCallTest, TheRegistrarsChallengeIsAnsweredWithTheRegistrationsCredentials)
{
  // Registrar returns an empty text when its environment variable is unset.
  const std::string registrar = Registrar();
  if (registrar.empty())
    GTEST_SKIP() << "PBASE_TEST_SIP is not set: run the suite through scripts/test.sh";
  ASSERT_TRUE(endpoint.Register(PString(registrar.c_str()), "1000", "1000", "pw1000", PString(), 0, true));

  // Nobody is registered as 1009 (baresip is 1001, the call tests 1002):
  // the registrar takes the answered challenge and then finds nobody.
  PSafePtr<TelCall> call(endpoint.GetManager().CreateCall(), ModeReference);
  ASSERT_TRUE(endpoint.MakeConnection(*call, ("sip:1009@" + registrar).c_str()));
  // The first connection of the call is the outgoing SIP leg.
  PSafePtr<SIPConnection> connection(call->GetConnection(0, ModeReference));
  ASSERT_NE(connection, nullptr);
  // The result is stored before unregistering, so the binding is removed even if the wait failed.
  // An ASSERT placed before the Unregister would return early and leave it in place.
  const bool ended = WaitUntil([&] { return connection->GetPhase() == TelConnection::ReleasedPhase; });
  // The registrar keeps no binding of this test.
  EXPECT_TRUE(endpoint.Unregister(PString(registrar.c_str()), "1000", true));
  ASSERT_TRUE(ended);
  // A 4xx answer other than 407 shows the challenge was answered and the registrar rejected the
  // call for another reason.
  EXPECT_EQ(call->GetFailureStatusCode() / 100, 4);
  EXPECT_NE(call->GetFailureStatusCode(), 407);
  EXPECT_NE(connection->GetCallEndReason(), TelConnection::EndedBySecurityDenial);
}

}  // namespace
