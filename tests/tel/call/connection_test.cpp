// A connection on its own: phases, release and end reasons, user input and
// its time-outs, bandwidth, media information and RTP sessions.
#include "tel/call/call_doubles.h"

#include "common/wait_until.h"
#include "pbase/audio/PDTMFEncoder.h"
#include "pbase/network/stun/stunclient.h"
#include "tel/rtp/free_ports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <sstream>

namespace {

// Keeps the tones it is asked to send instead of sending them.
class RecordingRFC2833 : public TelRFC2833Proto
{
  public:
    // SendTone records each tone and its duration instead of sending. It reports failure only for
    // '!', so tests can drive a failed send.
    explicit RecordingRFC2833(const PNotifier & notifier) : TelRFC2833Proto(notifier) { }
    bool SendTone(char tone, unsigned duration) override
    {
      sent.emplace_back(tone, duration);
      return tone != '!';
    }
    std::vector<std::pair<char, unsigned>> sent;
};

// A leg whose user-input waits take their input from a script instead of
// waiting: each wait delivers the next piece, or times out at the end.
class ScriptedConnection : public DoubleConnection
{
  public:
    // The leg uses the call's token as its own and "far" as its remote address. Its constructor
    // swaps the base's telephone-event handler for the recorder.
    ScriptedConnection(TelCall & call, DoubleEndPoint & endpoint)
      : DoubleConnection(call, endpoint, call.GetToken(), "far")
    {
      // The handler built by the base is deleted before the pointer is replaced with the recorder.
      delete rfc2833Handler;
      rfc2833Handler = recorder = new RecordingRFC2833(PCREATE_NOTIFIER(OnUserInputInlineRFC2833));
      // The payload type is set as if negotiated, so tones can be sent through the recorder.
      recorder->SetPayloadType(TelephoneEventPayloadType);
    }

    // Each wait logs its timeout in seconds. It then feeds the next script piece into the buffer
    // and calls the base with no wait, so the read returns at once. With the script used up, the
    // zero wait acts as a time-out.
    bool WaitForUserInput(const PTimeInterval & timeout) override
    {
      waits.push_back(timeout.GetSeconds());
      if (script.empty())
        return DoubleConnection::WaitForUserInput(0);
      SetUserInput(script.front().c_str());
      script.pop_front();
      return DoubleConnection::WaitForUserInput(0);
    }

    // Prompt calls are logged as true for play and false for stop, and always succeed.
    bool PromptUserInput(bool play) override
    {
      prompts.push_back(play);
      return true;
    }

    // Received tones are logged here instead of being handled.
    void OnUserInputTone(char tone, unsigned duration) override
    {
      tones.emplace_back(tone, duration);
    }

    void OnPatchMediaStream(bool, TelMediaPatch &) override { }

    RecordingRFC2833 * recorder;
    std::deque<std::string> script;
    std::vector<long> waits;
    std::vector<bool> prompts;
    std::vector<std::pair<char, unsigned>> tones;
};

class ConnectionTest : public ::testing::Test
{
  protected:
    // The leg is created straight on the call, so the call starts with this one leg.
    ConnectionTest()
      : endpoint(new DoubleEndPoint(manager)),
        call(manager.CreateCall(), ModeReference),
        connection(new ScriptedConnection(*call, *endpoint), ModeReference)
    {
    }

    // The call is cleared with a wait before the members go, so no leg outlives the manager, which
    // was declared first and is destroyed last.
    ~ConnectionTest() override
    {
      call->Clear(TelConnection::EndedByLocalUser, true);
    }

    TestManager manager;
    DoubleEndPoint * endpoint;
    PSafePtr<TelCall> call;
    PSafePtr<ScriptedConnection> connection;
};


TEST_F(ConnectionTest, StartsWithTheEndpointsDefaults)
{
  EXPECT_EQ(connection->GetPhase(), TelConnection::UninitialisedPhase);
  EXPECT_EQ(connection->GetCallEndReason(), TelConnection::NumCallEndReasons);
  // 100000 is the endpoint's initial bandwidth, handed to each new connection.
  EXPECT_EQ(connection->GetBandwidthAvailable(), 100000u);
  EXPECT_EQ(connection->GetSendUserInputMode(), TelConnection::SendUserInputAsProtocolDefault);
  EXPECT_FALSE(connection->ShouldDetectInBandDTMF());
  EXPECT_EQ(connection->GetDestinationAddress(), "");
  EXPECT_EQ(connection->GetLocalPartyName(), endpoint->GetDefaultLocalPartyName());
  EXPECT_EQ(call->GetConnectionCount(), 1);

  std::ostringstream printed;
  printed << *connection;
  std::ostringstream expected;
  // A connection prints as its call, then its endpoint, its token in brackets and its address.
  expected << *call << "-EP<sip>[" << call->GetToken() << "]:" << static_cast<const void *>(&*connection);
  EXPECT_EQ(printed.str(), expected.str());
}

TEST_F(ConnectionTest, PhasesChangeFreelyUntilReleasing)
{
  connection->SetPhase(TelConnection::EstablishedPhase);
  connection->SetPhase(TelConnection::SetUpPhase);
  EXPECT_EQ(connection->GetPhase(), TelConnection::SetUpPhase);
  // From ReleasingPhase onward the phase only moves forward: Released is accepted, but going back
  // to Established or SetUp is ignored.
  connection->SetPhase(TelConnection::ReleasingPhase);
  connection->SetPhase(TelConnection::EstablishedPhase);
  EXPECT_EQ(connection->GetPhase(), TelConnection::ReleasingPhase);
  connection->SetPhase(TelConnection::ReleasedPhase);
  connection->SetPhase(TelConnection::SetUpPhase);
  EXPECT_EQ(connection->GetPhase(), TelConnection::ReleasedPhase);
  // No release thread runs for a phase set by hand: the leg leaves its call
  // as a release would.
  call->OnReleased(*connection);
}

TEST_F(ConnectionTest, PhaseAndReasonNames)
{
  std::ostringstream text;
  text << TelConnection::AlertingPhase << ' ' << TelConnection::EndedByCapabilityExchange << ' '
       << TelConnection::NumCallEndReasons << ' ' << TelConnection::SendUserInputAsRFC2833 << ' '
       << TelConnection::SendUserInputModes(7);
  // NumCallEndReasons prints as NoCallEndReason, and a mode outside the enum prints as
  // InvalidSendUserInputMode with its number.
  EXPECT_EQ(text.str(), "AlertingPhase EndedByCapabilityExchange NoCallEndReason SendUserInputAsRFC2833 "
                        "InvalidSendUserInputMode<7>");
}

TEST_F(ConnectionTest, TheFirstEndReasonSticks)
{
  connection->SetCallEndReason(TelConnection::EndedByLocalUser);
  connection->SetCallEndReason(TelConnection::EndedByRemoteUser);
  // Release does not override a reason already set.
  connection->Release(TelConnection::EndedByNoAnswer);
  EXPECT_EQ(connection->GetCallEndReason(), TelConnection::EndedByLocalUser);
}

TEST_F(ConnectionTest, ReleaseRunsOnceOnItsOwnThreadAndLeavesCallAndEndpoint)
{
  const PString token = call->GetToken();
  // The second leg shares the call's token, so the endpoint finds it by that token.
  ASSERT_TRUE(endpoint->MakeConnection(*call, "second"));
  ASSERT_TRUE(endpoint->HasConnection(token));

  connection->Release(TelConnection::EndedByRemoteBusy);
  // The second Release is ignored. The phase is Releasing at once, while the release itself
  // finishes on another thread.
  connection->Release(TelConnection::EndedByLocalUser);
  EXPECT_GE(connection->GetPhase(), TelConnection::ReleasingPhase);

  // The other leg follows with the same reason; the call then ends once.
  ASSERT_TRUE(WaitUntil([&] { return !manager.HasCall(token); }));
  EXPECT_EQ(connection->releasedCount, 1);
  EXPECT_EQ(connection->GetCallEndReason(), TelConnection::EndedByRemoteBusy);
  EXPECT_EQ(call->GetCallEndReason(), TelConnection::EndedByRemoteBusy);
  EXPECT_EQ(call->GetConnectionCount(), 0);
  EXPECT_EQ(manager.ClearedCount(token), 1);
  EXPECT_FALSE(endpoint->HasConnection(token));
}

TEST_F(ConnectionTest, ClearWithWaitOnACallWithoutLegsReturnsAtOnce)
{
  PSafePtr<TelCall> empty(manager.CreateCall(), ModeReference);
  // With no legs, Clear with a wait returns at once, and the second Clear keeps the first reason.
  empty->Clear(TelConnection::EndedByLocalUser, true);
  empty->Clear(TelConnection::EndedByRemoteUser, true);
  EXPECT_EQ(empty->GetCallEndReason(), TelConnection::EndedByLocalUser);
  // No leg's release takes this call out of the manager, so the test removes it itself.
  manager.RemoveCall(*empty);
}

TEST_F(ConnectionTest, UserInputCollectsWhatArrivedBeforeTheRead)
{
  connection->SetUserInput("1");
  connection->SetUserInput("2");
  // Both pieces are in the buffer before the read, so the read returns them joined.
  EXPECT_EQ(connection->TelConnection::GetUserInput(1), "12");
}

TEST_F(ConnectionTest, GetUserInputTimesOutEmpty)
{
  // An empty script makes the single 7-second wait time out, so the read returns nothing.
  EXPECT_EQ(connection->GetUserInput(7), "");
  EXPECT_EQ(connection->waits, std::vector<long>{ 7 });
}

// One row of the read script: each script piece arrives on one wait, expected is what the read
// returns, and waits are the timeouts in seconds, in order.
struct ReadCase
{
  std::vector<std::string> script;
  const char * expected;
  std::vector<long> waits;
};

class ReadUserInputTest : public ConnectionTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(ReadUserInputTest, StopsAtTerminatorOrTimeOut)
{
  connection->script.assign(GetParam().script.begin(), GetParam().script.end());
  // The first wait is 10 s and each later one 5 s. For example, {"1","2"} gives waits 10, 5 and 5,
  // where the last wait times out and the result is "12". {"1","23#4"} stops inside its second
  // piece at '#', which drops the "4".
  EXPECT_EQ(connection->ReadUserInput("#", 5, 10), GetParam().expected);
  EXPECT_EQ(connection->waits, GetParam().waits);
  // Every read starts the prompt and stops it once, whichever way the read ends.
  EXPECT_EQ(connection->prompts, (std::vector<bool>{ true, false }));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ReadUserInputTest, ::testing::Values(
  ReadCase{ { "1", "2", "#" }, "12", { 10, 5, 5 } },
  ReadCase{ {}, "", { 10 } },                          // nothing typed
  ReadCase{ { "1", "2" }, "12", { 10, 5, 5 } },        // last-character time-out
  ReadCase{ { "1", "23#4" }, "123", { 10, 5 } },       // digits before the terminator count
  ReadCase{ { "45#" }, "45", { 10 } }));

TEST_F(ConnectionTest, StringsAreSentToneByTone)
{
  // An empty string counts as sent, with no tones.
  EXPECT_TRUE(connection->SendUserInputString(""));
  EXPECT_TRUE(connection->recorder->sent.empty());
  EXPECT_TRUE(connection->SendUserInputString("12#"));
  EXPECT_TRUE(connection->SendUserInputTone('5', 300));
  // Each character of a string goes out as one tone of 120. An explicit tone keeps its own
  // duration of 300.
  EXPECT_EQ(connection->recorder->sent, (std::vector<std::pair<char, unsigned>>{
                                          { '1', 120 }, { '2', 120 }, { '#', 120 }, { '5', 300 } }));
  // A tone that fails stops the rest of the string.
  EXPECT_FALSE(connection->SendUserInputString("7!8"));
  EXPECT_EQ(connection->recorder->sent.back().first, '!');
}

TEST_F(ConnectionTest, ReceivedEventsBecomeTonesInMilliseconds)
{
  // Event durations are in 8 kHz timestamp units: 800 / 8 gives 100 ms. The start event, with
  // duration 0, produces no tone.
  TelRFC2833Info event('5', 800);
  connection->OnUserInputInlineRFC2833(event, 0);
  TelRFC2833Info start('6', 0);
  connection->OnUserInputInlineRFC2833(start, 0);
  EXPECT_EQ(connection->tones, (std::vector<std::pair<char, unsigned>>{ { '5', 100 } }));
}

TEST_F(ConnectionTest, InBandDigitsAreDecoded)
{
  PDTMFEncoder tones;
  tones.AddTone('7', 100);
  // The encoder gives 16-bit samples, so the payload size is twice the sample count.
  RTP_DataFrame frame(tones.GetSize() * 2);
  memcpy(frame.GetPayloadPtr(), tones.GetPointer(), tones.GetSize() * 2);
  connection->OnUserInputInBandDTMF(frame, 0);
  ASSERT_EQ(connection->tones.size(), 1u);
  EXPECT_EQ(connection->tones[0].first, '7');
}

TEST_F(ConnectionTest, BandwidthIsABudget)
{
  ASSERT_TRUE(connection->SetBandwidthAvailable(500));
  // Arguments are (released, required). Needing 640 with only 500 free is refused and leaves the
  // budget unchanged. Releasing 640 then gives 500 + 640 = 1140, and needing 140 leaves 1000.
  EXPECT_FALSE(connection->SetBandwidthUsed(0, 640));
  EXPECT_EQ(connection->GetBandwidthAvailable(), 500u);
  EXPECT_TRUE(connection->SetBandwidthUsed(640, 0));
  EXPECT_EQ(connection->GetBandwidthAvailable(), 1140u);
  EXPECT_TRUE(connection->SetBandwidthUsed(0, 140));
  EXPECT_EQ(connection->GetBandwidthAvailable(), 1000u);
  EXPECT_TRUE(connection->SetBandwidthAvailable(0));
  EXPECT_EQ(connection->GetBandwidthAvailable(), 0u);
  EXPECT_EQ(connection->GetBandwidthUsed(), 0u);
}

TEST_F(ConnectionTest, MediaInformationGivesEvenDataAndOddControlPorts)
{
  TelConnection::MediaInformation info;
  // With no media address set, there is no media information.
  EXPECT_FALSE(connection->GetMediaInformation(1, info));

  // Setting the odd port 5001 still gives data on 5000 and control on 5001, so the data port is
  // rounded down to even.
  for (WORD port : { 5000, 5001 }) {
    connection->SetMediaTransportAddress(1, TelTransportAddress(Loopback, port, "udp$"));
    ASSERT_TRUE(connection->GetMediaInformation(1, info));
    PIPSocket::Address ip;
    WORD data, control;
    ASSERT_TRUE(info.data.GetIpAndPort(ip, data));
    ASSERT_TRUE(info.control.GetIpAndPort(ip, control));
    EXPECT_EQ(data, 5000);
    EXPECT_EQ(control, 5001);
    EXPECT_EQ(info.rfc2833, DoubleConnection::TelephoneEventPayloadType);
  }
}

TEST_F(ConnectionTest, RtpSessionsComeFromTheManagersRange)
{
  // Pairs are handed out below the range's end: two pairs fit here.
  const WORD base = FreeEvenPorts(8);
  manager.SetRtpIpPorts(base, base + 6);
  std::unique_ptr<RTP_Session> first(connection->CreateRTPSession(*endpoint->transport, 1));
  ASSERT_NE(first, nullptr);
  // The session is used as a UDP RTP session to read its local address and ports.
  RTP_UDP & udp = static_cast<RTP_UDP &>(*first);
  EXPECT_EQ(udp.GetLocalAddress(), Loopback);
  EXPECT_EQ(udp.GetLocalDataPort(), base);
  EXPECT_EQ(udp.GetLocalControlPort(), base + 1);

  std::unique_ptr<RTP_Session> second(connection->CreateRTPSession(*endpoint->transport, 2));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(static_cast<RTP_UDP &>(*second).GetLocalDataPort(), base + 2);
}

TEST_F(ConnectionTest, RtpSessionsNeedAnIpTransportAndAKnownSecurityMode)
{
  class NotIp : public TelTransportUDP
  {
    public:
      using TelTransportUDP::TelTransportUDP;
      bool IsCompatibleTransport(const TelTransportAddress &) const override { return false; }
  };
  NotIp other(*endpoint, Loopback, 0);
  // GetNextRtpPort itself takes a pair, so next + 2 means the failed create took none.
  const WORD next = manager.GetNextRtpPort();
  EXPECT_EQ(connection->CreateRTPSession(other, 1), nullptr);
  EXPECT_EQ(manager.GetNextRtpPort(), next + 2);   // the range was not touched

  // An unknown security mode also makes creation fail.
  connection->SetSecurityMode("AES_CM_128_HMAC_SHA1_80");
  EXPECT_EQ(connection->CreateRTPSession(*endpoint->transport, 1), nullptr);
}

// The loopback STUN server is no NAT; this client takes the path for a cone
// NAT, so that the session's sockets are mapped through the server.
class ConeNatClient : public PSTUNClient
{
  public:
    using PSTUNClient::PSTUNClient;
    // The client always reports a cone NAT and says it is available, so the STUN path is taken.
    NatTypes GetNatType(bool) override { return ConeNat; }
    bool IsAvailable() override { return true; }
};

TEST_F(ConnectionTest, RtpSessionsTowardsAPublicPeerGoThroughStun)
{
  const char * server = std::getenv("PBASE_TEST_STUN");
  // The server address comes only from the environment, and the test cannot run without it.
  ASSERT_NE(server, nullptr) << "the test command names the loopback STUN server";
  const WORD base = FreeEvenPorts(8);
  manager.SetRtpIpPorts(base, base + 7);
  // The STUN client is given the same port range as the manager, base to base + 7.
  PSafePtr<ConeNatClient> stun(new ConeNatClient(server, 0, 0, base, static_cast<WORD>(base + 7)));
  stun->SetAutoDelete();
  manager.GetNatMethods().AddMethod(stun);

  // A documentation address: it only decides that a NAT method is wanted;
  // nothing is sent to it.
  endpoint->transport->SetRemoteAddress(TelTransportAddress("udp$203.0.113.5:5060"));
  std::unique_ptr<RTP_Session> session(connection->CreateRTPSession(*endpoint->transport, 1));
  ASSERT_NE(session, nullptr);
  RTP_UDP & udp = static_cast<RTP_UDP &>(*session);
  EXPECT_EQ(udp.GetLocalAddress(), Loopback);   // as the server saw it
  // Through STUN the pair still has an even data port with the control port right after it.
  EXPECT_EQ(udp.GetLocalDataPort() % 2, 0);
  EXPECT_EQ(udp.GetLocalControlPort(), udp.GetLocalDataPort() + 1);
}

}  // namespace
