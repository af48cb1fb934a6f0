// The text of each request kind the phone originates, and the INVITE's
// handling of finals: a recording connection stands in for the call.
#include "pbase/services/manual_clock.h"
#include "tel/sip/SIPConnection.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/fake_transport.h"
#include "tel/sip/own_manager.h"
#include "tel/sip/pdu/SIPRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the transactions report back. SendACK stores each acknowledged status code and
// claims success. The completion and failure hooks count how many transactions ended each way.
class RecordingConnection : public SIPConnection
{
  public:
    using SIPConnection::SIPConnection;

    // The requests carry no media offer.
    bool BuildSDP(SDPSessionDescription *&, RTP_SessionDictionary &, unsigned) override { return false; }
    // The marker header shows that this hook runs while the INVITE is constructed, which the ACK
    // test checks right after Make.
    void OnCreatingINVITE(SIPInvite & invite) override { invite.GetMIME().SetField("X-Created", "yes"); }
    bool SendACK(SIPTransaction &, SIP_PDU & response) override
    {
      acked.push_back(response.GetStatusCode());
      return true;
    }
    // The call is not under test: its responses only go to the transactions.
    void OnReceivedResponse(SIPTransaction &, SIP_PDU &) override { }
    void OnTransactionCompleted(SIPTransaction &) override { ++succeeded; }
    void OnTransactionFailed(SIPTransaction &) override { ++failed; }

    std::vector<int> acked;
    int succeeded = 0;
    int failed = 0;
};


// The clock is declared before the endpoint because the endpoint is built from it. The transport
// and connection likewise depend on the endpoint being built first.
class RequestTest : public ::testing::Test
{
  protected:
    // Whatever a test left waiting for the clock ends while the endpoint goes.
    void TearDown() override { clock.RunOnItsOwn(); }

    RequestTest()
      : endpoint(clock)
      , transport(endpoint)
      , connection(NewConnection<RecordingConnection>(endpoint, "call-7@10.0.0.5", "sip:bob@target.example"))
    {
      // These defaults appear in requests made by the endpoint without a connection. The OPTIONS
      // From below, for example, starts with "My Phone" and "me".
      endpoint.SetDefaultLocalPartyName("me");
      endpoint.SetDefaultDisplayName("My Phone");
      connection.SetRemotePartyAddress("<sip:bob@target.example>");
      connection.SetLocalPartyAddress("\"Alice\" <sip:alice@10.0.0.5>;tag=l");
      connection.SetLocalPartyName("alice");
    }

    // The request as written and read back.
    static SIP_PDU Printed(SIP_PDU & request)
    {
      const PString text = request.Build();
      SIP_PDU read;
      EXPECT_TRUE(read.Parse(text, text.GetLength()));
      return read;
    }

    static std::string Text(const PString & s) { return static_cast<const char *>(s); }

    // Each request is heap-allocated and marked to delete itself, then wrapped in a PSafePtr.
    // Every test sets all of its transactions terminated before it ends.
    template <class T, class... Args>
    PSafePtr<T> Make(Args &&... args)
    {
      T * request = new T(std::forward<Args>(args)...);
      request->SetAutoDelete();
      return request;
    }

    ManualClock clock;
    WithOwnManager<SIPEndPoint> endpoint;
    FakeTransport transport;
    RecordingConnection & connection;
    const SIPURL target{"sip:1000@sip.test"};
};

TEST_F(RequestTest, RegisterAddressesTheDomainAndSharesTheCallIDOfItsHandler)
{
  PSafePtr<SIPRegister> first = Make<SIPRegister>(endpoint, transport, target, "reg-1@10.0.0.5", 3600);
  PSafePtr<SIPOptions> options = Make<SIPOptions>(endpoint, transport, target);
  PSafePtr<SIPRegister> second = Make<SIPRegister>(endpoint, transport, target, "reg-1@10.0.0.5", 0);

  const SIP_PDU pdu = Printed(*first);
  // The REGISTER request line keeps only the domain of the target, while To keeps the full user
  // address without a tag and From adds a tag.
  EXPECT_EQ(Text(pdu.GetStartLine()), "REGISTER sip:sip.test SIP/2.0");
  EXPECT_EQ(Text(pdu.GetMIME().GetTo()), "<sip:1000@sip.test>");
  EXPECT_EQ(Text(pdu.GetMIME().GetFrom()).rfind("<sip:1000@sip.test>;tag=", 0), 0u);
  // The Contact is built from the transport's local address and the target's user part.
  EXPECT_EQ(Text(pdu.GetMIME().GetContact()), "<sip:1000@10.0.0.5:5060;transport=udp>");
  EXPECT_EQ(pdu.GetMIME().GetExpires(0), 3600u);
  EXPECT_EQ(Text(pdu.GetMIME().GetUserAgent()), "OstrikSip");

  const unsigned cseq = first->GetMIME().GetCSeqNumber();
  // The CSeq counter is shared across request kinds. The OPTIONS made between the two REGISTERs
  // takes cseq+1, and the second REGISTER takes cseq+2.
  EXPECT_EQ(options->GetMIME().GetCSeqNumber(), cseq + 1);
  EXPECT_EQ(second->GetMIME().GetCSeqNumber(), cseq + 2);
  EXPECT_EQ(Text(second->GetMIME().GetCallID()), "reg-1@10.0.0.5");
  // An expiry of zero is still printed as an Expires header with value "0".
  EXPECT_EQ(Text(second->GetMIME().GetValueOr("Expires")), "0");
  for (SIPTransaction * t : {static_cast<SIPTransaction *>(first), static_cast<SIPTransaction *>(options),
                             static_cast<SIPTransaction *>(second)})
    t->SetTerminated(SIPTransaction::Terminated_Success);
}

TEST_F(RequestTest, EndpointKindsBuildTheirHeadersAndBodies)
{
  PSafePtr<SIPOptions> options = Make<SIPOptions>(endpoint, transport, target);
  PSafePtr<SIPMessage> message = Make<SIPMessage>(endpoint, transport, target, "hello");
  PSafePtr<SIPPing> ping = Make<SIPPing>(endpoint, transport, target, "ping");
  PSafePtr<SIPMWISubscribe> subscribe = Make<SIPMWISubscribe>(endpoint, transport, target, "sub@h", 0);

  const SIP_PDU pdu = Printed(*options);
  EXPECT_EQ(Text(pdu.GetStartLine()), "OPTIONS sip:1000@sip.test SIP/2.0");
  EXPECT_EQ(Text(pdu.GetMIME().GetValueOr("Accept")), "application/sdp");
  EXPECT_EQ(Text(pdu.GetMIME().GetFrom()).rfind("\"My Phone\" <sip:me@0.0.0.0:5060;transport=udp>;tag=", 0), 0u);
  // The generated Call-ID has a 36-character part followed by the transport's host.
  EXPECT_EQ(Text(pdu.GetMIME().GetCallID()).substr(36), "@10.0.0.5");

  const SIP_PDU text = Printed(*message);
  EXPECT_EQ(Text(text.GetStartLine()), "MESSAGE sip:1000@sip.test SIP/2.0");
  EXPECT_EQ(Text(text.GetMIME().GetContentType()), "text/plain;charset=UTF-8");
  EXPECT_EQ(Text(text.GetEntityBody()), "hello");

  const SIP_PDU pinged = Printed(*ping);
  EXPECT_EQ(Text(pinged.GetStartLine()), "PING sip:1000@sip.test SIP/2.0");
  // A PING's From is the bare target URI, with no display name or tag.
  EXPECT_EQ(Text(pinged.GetMIME().GetFrom()), "sip:1000@sip.test");
  EXPECT_EQ(Text(pinged.GetEntityBody()), "ping");

  const SIP_PDU mwi = Printed(*subscribe);
  EXPECT_EQ(Text(mwi.GetStartLine()), "SUBSCRIBE sip:1000@sip.test SIP/2.0");
  EXPECT_EQ(Text(mwi.GetMIME().GetEvent()), "message-summary");
  EXPECT_EQ(Text(mwi.GetMIME().GetValueOr("Accept")), "application/simple-message-summary");
  EXPECT_EQ(Text(mwi.GetMIME().GetValueOr("Expires")), "0");
  EXPECT_EQ(Text(mwi.GetMIME().GetCallID()), "sub@h");
  for (SIPTransaction * t : {static_cast<SIPTransaction *>(options), static_cast<SIPTransaction *>(message),
                             static_cast<SIPTransaction *>(ping), static_cast<SIPTransaction *>(subscribe)})
    t->SetTerminated(SIPTransaction::Terminated_Success);
}

TEST_F(RequestTest, ReferAndItsNotify)
{
  PSafePtr<SIPRefer> refer = Make<SIPRefer>(connection, transport, "<sip:carol@x>", "");
  const SIP_PDU pdu = Printed(*refer);
  EXPECT_EQ(Text(pdu.GetMIME().GetReferTo()), "<sip:carol@x>");
  // An empty referred-by argument leaves the header out entirely.
  EXPECT_FALSE(pdu.GetMIME().Contains("Referred-By"));
  refer->SetTerminated(SIPTransaction::Terminated_Success);

  struct { int code; const char * body; } cases[] = { {200, "SIP/2.0 200 OK"}, {603, "SIP/2.0 603 Decline"} };
  for (const auto & c : cases) {
    PSafePtr<SIPReferNotify> notify = Make<SIPReferNotify>(connection, transport, c.code);
    const SIP_PDU sent = Printed(*notify);
    // The sipfrag body is the status line for the given code, for example 603 gives "SIP/2.0 603
    // Decline".
    EXPECT_EQ(Text(sent.GetEntityBody()), c.body);
    EXPECT_EQ(Text(sent.GetMIME().GetEvent()), "refer");
    EXPECT_EQ(Text(sent.GetMIME().GetSubscriptionState()), "terminated;reason=noresource");
    EXPECT_EQ(Text(sent.GetMIME().GetContentType()), "message/sipfrag;version=2.0");
    notify->SetTerminated(SIPTransaction::Terminated_Success);
  }
}

TEST_F(RequestTest, AckOfAFailureBelongsToTheInviteAndAckOfSuccessIsNew)
{
  PSafePtr<SIPInvite> invite = Make<SIPInvite>(connection, transport);
  EXPECT_EQ(Text(invite->GetMIME().GetValueOr("X-Created")), "yes");
  ASSERT_TRUE(invite->Start());
  SIP_PDU busy(*invite, 486);
  busy.GetMIME().SetTo("<sip:bob@target.example>;tag=remote");

  // An ACK for a failure takes the INVITE's top Via and CSeq number but the response's To,
  // including the remote tag.
  SIPAck failureAck(endpoint, *invite, busy);
  const SIP_PDU pdu = Printed(failureAck);
  EXPECT_EQ(Text(pdu.GetMIME().GetViaList()[0]), Text(invite->GetMIME().GetViaList()[0]));
  EXPECT_EQ(Text(pdu.GetMIME().GetTo()), "<sip:bob@target.example>;tag=remote");
  EXPECT_EQ(pdu.GetMIME().GetCSeqNumber(), invite->GetMIME().GetCSeqNumber());
  // The CSeq text after the number reads " ACK", as in "1 ACK".
  EXPECT_EQ(Text(pdu.GetMIME().GetCSeq()).substr(Text(pdu.GetMIME().GetCSeq()).find(' ')), " ACK");
  // Only the part of the transaction key before the first space must match the INVITE's.
  EXPECT_EQ(pdu.GetTransactionKey().Left(pdu.GetTransactionKey().Find(' ')),
            invite->GetTransactionKey().Left(invite->GetTransactionKey().Find(' ')));

  SIPAck successAck(*invite);
  const SIP_PDU newAck = Printed(successAck);
  // An ACK for success is a new request with its own Via, but it keeps the INVITE's CSeq number.
  EXPECT_NE(Text(newAck.GetMIME().GetViaList()[0]), Text(invite->GetMIME().GetViaList()[0]));
  EXPECT_EQ(newAck.GetMIME().GetCSeqNumber(), invite->GetMIME().GetCSeqNumber());
  invite->SetTerminated(SIPTransaction::Terminated_Success);
}

TEST_F(RequestTest, InviteAcknowledgesRepeatedFinalsAndEndsOnTheLate487)
{
  PSafePtr<SIPInvite> invite = Make<SIPInvite>(connection, transport);
  ASSERT_TRUE(invite->Start());
  SIP_PDU busy(*invite, 486);
  EXPECT_TRUE(invite->OnReceivedResponse(busy));
  // The first 486 is passed to the connection, whose handler does nothing, so SendACK is not
  // called. Only the retransmitted final goes through SendACK.
  EXPECT_TRUE(connection.acked.empty());   // the first is the call's to acknowledge
  EXPECT_TRUE(invite->OnReceivedResponse(busy));
  EXPECT_EQ(connection.acked, std::vector<int>{486});
  invite->SetTerminated(SIPTransaction::Terminated_Success);

  PSafePtr<SIPInvite> cancelled = Make<SIPInvite>(connection, transport);
  ASSERT_TRUE(cancelled->Start());
  ASSERT_TRUE(cancelled->Cancel());
  SIP_PDU terminated(*cancelled, 487);
  EXPECT_TRUE(cancelled->OnReceivedResponse(terminated));
  // After Cancel, the late 487 ends the INVITE in Terminated_Success, not as a failure.
  EXPECT_EQ(cancelled->GetState(), SIPTransaction::Terminated_Success);
  // The two completions come from the busy INVITE terminated by hand and the cancelled one.
  // Neither the 486 nor the 487 counts as a failure.
  EXPECT_EQ(connection.succeeded, 2);
  EXPECT_EQ(connection.failed, 0);
}

}  // namespace
