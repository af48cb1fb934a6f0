// Calls with baresip through the loopback registrar: audio both ways, hold
// and retrieve, DTMF, BYE from either side, CANCEL and busy.
#include "tel/sipcall/call_fixture.h"

#include "common/wait_until.h"
#include "tel/rtp/tone_analysis.h"
#include "tel/rtp/RTP_UDP.h"
#include "tel/sip/SIPConnection.h"
#include "tel/streams/RTPMediaStream.h"

#include <gtest/gtest.h>


namespace call_test {
namespace {

// Skips the test with the reason Ready gave; GTEST_SKIP returns from the test body, and the
// do/while lets the macro stand as one statement.
#define READY(test)                          \
  do {                                       \
    std::string why;                         \
    if (!(test).Ready(why))                  \
      GTEST_SKIP() << why;                   \
  } while (0)

// Each end hears the other's tone: ours on our loudspeaker, ours in
// baresip's recording once the call is over.
void ExpectAudioBothWays(BaresipCall & test)
{
  // Two seconds of the call on our loudspeaker, the last of them baresip's
  // tone; our microphone has sent as long.
  const std::vector<short> heard = WaitForSecondOfTone([] { return TestSound::Played(TestSound::SpeakerB); },
                                                       BaresipCall::BaresipFrequency, 1000, 2 * 8000);
  // At least half a second of samples at 8 kHz must have been played at all.
  ASSERT_GE(heard.size(), 4000u);
  // The rms is printed on failure to tell silence apart from a wrong tone.
  EXPECT_GT(ToneShare(heard, BaresipCall::BaresipFrequency), 0.5) << "rms " << Rms(heard);
  EXPECT_GT(Rms(heard), 1000);
}

void ExpectBaresipHeardUs(BaresipCall & test)
{
  // The last second before the end, once baresip has written it.
  const std::vector<short> recorded =
    WaitForSecondOfTone([&] { return test.BaresipHeard(); }, BaresipCall::OurFrequency, 1000);
  // A whole second, 8000 samples, of baresip's decoded audio is required.
  ASSERT_GE(recorded.size(), 8000u);
  EXPECT_GT(ToneShare(recorded, BaresipCall::OurFrequency), 0.5) << "rms " << Rms(recorded);
  EXPECT_GT(Rms(recorded), 1000);
}

TEST(BaresipCallTest, OutgoingCallCarriesAudioBothWaysAndOurByeEndsIt)
{
  BaresipCall test;
  READY(test);
  PString token;
  ASSERT_TRUE(test.Dial(token));
  // The INVITE must have reached baresip before "accept" has a call to act on.
  ASSERT_TRUE(test.baresip.WaitForEvent("CALL_INCOMING")) << test.baresip.PendingEvents();
  ASSERT_TRUE(test.baresip.Command("accept").ok);
  ASSERT_TRUE(test.WaitEstablished(token));
  ExpectAudioBothWays(test);

  // Our BYE; baresip's recording is read only after CALL_CLOSED, when the call's audio has been
  // written.
  test.manager.ClearCall(token, TelConnection::EndedByLocalUser);
  ASSERT_TRUE(test.baresip.WaitForEvent("CALL_CLOSED")) << test.baresip.PendingEvents();
  EXPECT_TRUE(test.WaitCleared(token));
  ExpectBaresipHeardUs(test);
}

TEST(BaresipCallTest, IncomingCallCarriesAudioBothWaysAndTheirByeEndsIt)
{
  BaresipCall test;
  READY(test);
  PString token;
  // AnswerIncoming accepts on our side; baresip's CALL_ESTABLISHED confirms that it saw the
  // answer.
  ASSERT_TRUE(test.AnswerIncoming(token));
  ASSERT_TRUE(test.baresip.WaitForEvent("CALL_ESTABLISHED")) << test.baresip.PendingEvents();
  ASSERT_TRUE(test.WaitEstablished(token));
  ExpectAudioBothWays(test);

  // baresip's hangup sends the BYE that ends the call on our side.
  ASSERT_TRUE(test.baresip.Command("hangup").ok);
  EXPECT_TRUE(test.WaitCleared(token));
  ASSERT_TRUE(test.baresip.WaitForEvent("CALL_CLOSED")) << test.baresip.PendingEvents();
  ExpectBaresipHeardUs(test);
}

// An outgoing call that baresip answered, with audio flowing.
class EstablishedCall : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      std::string why;
      // A skip in SetUp also skips the test body.
      if (!test.Ready(why))
        GTEST_SKIP() << why;
      ASSERT_TRUE(test.Dial(token));
      ASSERT_TRUE(test.baresip.WaitForEvent("CALL_INCOMING")) << test.baresip.PendingEvents();
      ASSERT_TRUE(test.baresip.Command("accept").ok);
      ASSERT_TRUE(test.WaitEstablished(token));
      // Both sides report the call established before any test body starts.
      ASSERT_TRUE(test.baresip.WaitForEvent("CALL_ESTABLISHED")) << test.baresip.PendingEvents();
      PSafePtr<TelCall> call = test.manager.FindCallWithLock(token, ModeReference);
      ASSERT_NE(call, nullptr);
      // Index 1 is the SIP leg, the call having been set up from the sound endpoint to SIP; the
      // assert stops the test when it is not there.
      sip = call->GetConnection(1, ModeReference);
      ASSERT_NE(sip, nullptr);
    }

    // Our loudspeaker hears baresip's tone again.
    void ExpectHearingBaresip()
    {
      // Only audio played after the hold and retrieve counts.
      TestSound::ClearPlayed();
      const std::vector<short> heard =
        WaitForSecondOfTone([&] { return test.Heard(); }, BaresipCall::BaresipFrequency, 0);
      EXPECT_GT(ToneShare(heard, BaresipCall::BaresipFrequency), 0.5) << "rms " << Rms(heard);
    }

    BaresipCall test;
    PString token;
    PSafePtr<SIPConnection> sip;
};

TEST_F(EstablishedCall, OurHoldAndRetrieveReachBaresipAndAudioComesBack)
{
  // Events left from the call's setup must not satisfy the waits below.
  test.baresip.ClearEvents();
  sip->HoldConnection();
  BaresipClient::Event offer;
  ASSERT_TRUE(test.baresip.WaitForEvent("CALL_REMOTE_SDP", &offer)) << test.baresip.PendingEvents();
  // Our hold reaches baresip as a re-INVITE carrying an SDP offer.
  EXPECT_EQ(offer.param, "offer");
  EXPECT_TRUE(sip->IsConnectionOnHold());

  sip->RetrieveConnection();
  // Takes the next CALL_REMOTE_SDP after the one taken for the hold, that is, the retrieve's
  // offer.
  ASSERT_TRUE(test.baresip.WaitForEvent("CALL_REMOTE_SDP", &offer)) << test.baresip.PendingEvents();
  EXPECT_FALSE(sip->IsConnectionOnHold());
  ExpectHearingBaresip();
}

TEST_F(EstablishedCall, BaresipsHoldAndResumeAreFollowed)
{
  ASSERT_TRUE(test.baresip.Command("hold").ok);
  // baresip's hold arrives asynchronously, so the state is polled.
  EXPECT_TRUE(WaitUntil([&] { return sip->IsConnectionOnHold(); }));
  ASSERT_TRUE(test.baresip.Command("resume").ok);
  EXPECT_TRUE(WaitUntil([&] { return !sip->IsConnectionOnHold(); }));
  ExpectHearingBaresip();
}

TEST_F(EstablishedCall, OversizedDatagramsOnBothPortsLeaveTheAudioAndTheCallGoingOn)
{
  PSafePtr<TelMediaStream> source = sip->GetMediaStream(1, true);
  ASSERT_NE(source, nullptr);
  // The casts reach the UDP session whose local data and control ports are the targets below; the
  // asserts stop the test when the stream or session is of another type.
  TelRTPMediaStream * network = dynamic_cast<TelRTPMediaStream *>(&*source);
  ASSERT_NE(network, nullptr);
  PSafePtr<RTP_Session> session = network->GetRtpSession();
  RTP_UDP * udp = dynamic_cast<RTP_UDP *>(&*session);
  ASSERT_NE(udp, nullptr);
  // RTP must already be flowing before the stray datagrams are sent.
  ASSERT_TRUE(WaitUntil([&] { return session->GetPacketsReceived() >= 10; })) << session->GetPacketsReceived();

  // Each just larger than its port's read buffer, and one near the
  // largest a datagram can be, from an address the call does not know.
  PUDPSocket stranger;
  // Port 0 lets the system pick the stranger's port.
  ASSERT_TRUE(stranger.Listen(PIPSocket::Address(127, 0, 0, 1), 0, 0));
  const PIPSocket::Address target(127, 0, 0, 1);
  // One buffer serves every send, as none is longer than 60000 bytes.
  const std::vector<BYTE> bytes(60000, 0x80);
  const std::pair<PINDEX, WORD> sends[] = {
    { 2061, udp->GetLocalDataPort() }, { 2049, udp->GetLocalControlPort() },
    { 60000, udp->GetLocalDataPort() }, { 60000, udp->GetLocalControlPort() },
  };
  for (const auto & send : sends)
    ASSERT_TRUE(stranger.WriteTo(bytes.data(), send.first, target, send.second)) << send.second;
  // Exactly four oversized datagrams are counted, one for each send.
  EXPECT_TRUE(WaitUntil([&] { return session->GetOversizedDatagrams() == 4; })) << session->GetOversizedDatagrams();

  // Counted after the oversized datagrams were seen, so the wait below proves reception went on
  // after them.
  const DWORD received = session->GetPacketsReceived();
  ExpectHearingBaresip();
  // A second of 20 ms packets comes after them; what was heard may have been
  // played from just those.
  EXPECT_TRUE(WaitUntil([&] { return session->GetPacketsReceived() >= received + 50; }))
    << session->GetPacketsReceived() << " after " << received;

  // This reference lets the end reason be read after the call has been cleared.
  PSafePtr<TelCall> call = test.manager.FindCallWithLock(token, ModeReference);
  ASSERT_NE(call, nullptr);
  EXPECT_TRUE(call->IsEstablished());
  test.manager.ClearCall(token, TelConnection::EndedByLocalUser);
  ASSERT_TRUE(test.baresip.WaitForEvent("CALL_CLOSED")) << test.baresip.PendingEvents();
  EXPECT_TRUE(test.WaitCleared(token));
  // Only our clearing ended the call, not the oversized datagrams.
  EXPECT_EQ(call->GetCallEndReason(), TelConnection::EndedByLocalUser);
}

TEST_F(EstablishedCall, DigitsBothWaysAsTelephoneEventsAndByInfo)
{
  // baresip's digits reach our local user.
  ASSERT_TRUE(test.baresip.Command("sndcode", "59#").ok);
  EXPECT_TRUE(WaitUntil([&] {
    // The phone appends user input from another thread, so the count is read under its mutex.
    std::lock_guard<std::mutex> lock(test.phone->mutex);
    return test.phone->userInputShown.size() >= 3;
  })) << test.phone->userInputShown.size();
  {
    std::lock_guard<std::mutex> lock(test.phone->mutex);
    std::string digits;
    // Joined in arrival order, one digit per input.
    for (const std::string & input : test.phone->userInputShown)
      digits += input;
    EXPECT_EQ(digits, "59#");
  }

  // Ours reach baresip: RFC 2833 events, then INFO with dtmf-relay.
  test.baresip.ClearEvents();
  // The first digit goes in the default send mode.
  EXPECT_TRUE(sip->SendUserInputTone('4', 100));
  BaresipClient::Event digit;
  ASSERT_TRUE(test.baresip.WaitForEvent("CALL_DTMF_START", &digit)) << test.baresip.PendingEvents();
  EXPECT_EQ(digit.param, "4");

  // After the change of mode baresip must still report the digit as CALL_DTMF_START.
  sip->SetSendUserInputMode(TelConnection::SendUserInputAsTone);
  EXPECT_TRUE(sip->SendUserInputTone('7', 160));
  ASSERT_TRUE(test.baresip.WaitForEvent("CALL_DTMF_START", &digit)) << test.baresip.PendingEvents();
  EXPECT_EQ(digit.param, "7");
}

TEST(BaresipCallTest, CancelBeforeTheAnswer)
{
  BaresipCall test;
  READY(test);
  PString token;
  ASSERT_TRUE(test.Dial(token));
  // The INVITE has reached baresip and has not been accepted, so clearing now cancels an
  // unanswered call.
  ASSERT_TRUE(test.baresip.WaitForEvent("CALL_INCOMING")) << test.baresip.PendingEvents();
  // Taken before the clearing so that the end reason can be read afterwards.
  PSafePtr<TelCall> call = test.manager.FindCallWithLock(token, ModeReference);
  ASSERT_NE(call, nullptr);
  test.manager.ClearCall(token, TelConnection::EndedByLocalUser);
  ASSERT_TRUE(test.baresip.WaitForEvent("CALL_CLOSED")) << test.baresip.PendingEvents();
  EXPECT_TRUE(test.WaitCleared(token));
  EXPECT_EQ(call->GetCallEndReason(), TelConnection::EndedByLocalUser);
}

TEST(BaresipCallTest, BusyWhenBaresipRejects)
{
  BaresipCall test;
  READY(test);
  PString token;
  ASSERT_TRUE(test.Dial(token));
  ASSERT_TRUE(test.baresip.WaitForEvent("CALL_INCOMING")) << test.baresip.PendingEvents();
  PSafePtr<TelCall> call = test.manager.FindCallWithLock(token, ModeReference);
  ASSERT_NE(call, nullptr);
  // A hangup before "accept" makes baresip refuse the ringing call, which our side must end as
  // busy.
  ASSERT_TRUE(test.baresip.Command("hangup").ok);
  EXPECT_TRUE(test.WaitCleared(token));
  EXPECT_EQ(call->GetCallEndReason(), TelConnection::EndedByRemoteBusy);
}

}  // namespace
}  // namespace call_test
