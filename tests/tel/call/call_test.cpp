// Calls: the event chain between two legs, format choice, media through both
// patches (local to local, local to a protocol leg whose RTP crosses
// loopback), digits as telephone events, and release from every side at once.
#include "tel/call/call_doubles.h"
#include "tel/call/far_end.h"

#include "common/wait_until.h"
#include "tel/StandardFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// Returns the last count samples, or all of them when fewer exist; the std::min keeps the start
// iterator from running before begin(). For example, 10 samples with count 4000 gives all 10.
std::vector<short> Tail(const std::vector<short> & samples, size_t count)
{
  return std::vector<short>(samples.end() - static_cast<std::ptrdiff_t>(std::min(count, samples.size())),
                            samples.end());
}

// Turns a format list into its names, in list order, so tests can compare and count formats as
// plain strings.
std::vector<std::string> Names(const TelMediaFormatList & formats)
{
  std::vector<std::string> names;
  for (PINDEX i = 0; i < formats.GetSize(); ++i)
    names.push_back(static_cast<const char *>(formats[i]));
  return names;
}

PString LocalParty(const char * prefix, const char * speaker, const char * mic)
{
  // Builds a local-leg address with the speaker and microphone split by a tab. For example, ("pc",
  // "A", "B") gives "pc:A\tB".
  return PString(prefix) + ":" + speaker + "\t" + mic;
}


// Each test gets a fresh manager with a local sound endpoint under the "pc" prefix and a protocol
// endpoint. The fixture keeps only raw pointers to them.
class CallTest : public ::testing::Test
{
  protected:
    CallTest()
      : pc(new TestPCSSEndPoint(manager)),
        sip(new DoubleEndPoint(manager))
    {
      // TestSound state is static and outlives a test, so the microphone is turned back on and the
      // played samples are emptied before each test.
      TestSound::SetMicSilent(false);
      TestSound::ClearPlayed();
      // RTP ports come from base up to base + 6. An even base keeps each data port even, with its
      // control port on the odd port next to it.
      const WORD base = FreeEvenPorts(8);
      manager.SetRtpIpPorts(base, base + 6);
      // Routing is symmetric: a call from the local prefix goes out on sip, and one arriving on
      // sip goes to the local endpoint. <da> carries the dialled destination across.
      manager.SetRouteTable(Texts());
    }

    static PStringArray Texts()
    {
      PStringArray routes;
      routes[0] = "pc:.*   = sip:<da>";
      routes[1] = "sip:.*  = pc:<da>";
      return routes;
    }

    // An outgoing call from the local leg to the protocol leg, which rings.
    PSafePtr<TelCall> CallOut(PSafePtr<DoubleConnection> & remote)
    {
      // SetUpCall fills in the token and the end reason. On failure, nullptr comes back and remote
      // is left untouched, which is why callers check it before use.
      PString token;
      TelConnection::CallEndReason reason;
      if (!manager.SetUpCall(LocalParty("pc", TestSound::SpeakerA, TestSound::MicA), "sip:100", token, reason))
        return nullptr;
      // Reference mode keeps the call object alive after it is cleared, so tests can still read
      // its end reason and token.
      PSafePtr<TelCall> call = manager.FindCallWithLock(token, ModeReference);
      // Leg 0 is the local leg that placed the call and leg 1 is the routed protocol leg, cast to
      // the double so tests can drive its remote side.
      remote = PSafePtr<DoubleConnection>(call->GetConnection(1, ModeReference));
      return call;
    }

    TestManager manager;
    TestPCSSEndPoint * pc;
    DoubleEndPoint * sip;
};


TEST_F(CallTest, TheFirstClearReasonSticks)
{
  PSafePtr<DoubleConnection> remote;
  PSafePtr<TelCall> call = CallOut(remote);
  ASSERT_NE(call, nullptr);
  // The first Clear does not wait and the second does. Only the first reason is kept, and the
  // second call still waits until the legs are gone.
  call->Clear(TelConnection::EndedByRemoteBusy, false);
  call->Clear(TelConnection::EndedByLocalUser, true);
  EXPECT_EQ(call->GetCallEndReason(), TelConnection::EndedByRemoteBusy);
  EXPECT_EQ(call->GetConnection(0, ModeReference), nullptr);
  EXPECT_EQ(manager.GetActiveCallCount(), 0);
  // ClearedCount counts the manager's end-of-call hook for this token, so 1 means the two Clear
  // calls ended the call only once.
  EXPECT_EQ(manager.ClearedCount(call->GetToken()), 1);
}

TEST_F(CallTest, OutgoingLegRingsAndTheCallKnowsItsParties)
{
  PSafePtr<DoubleConnection> remote;
  PSafePtr<TelCall> call = CallOut(remote);
  ASSERT_NE(call, nullptr);
  ASSERT_NE(remote, nullptr);
  PSafePtr<TelConnection> local = call->GetConnection(0, ModeReference);
  // Before the far side does anything, both legs sit in SetUpPhase.
  EXPECT_EQ(local->GetPhase(), TelConnection::SetUpPhase);
  EXPECT_EQ(remote->GetPhase(), TelConnection::SetUpPhase);
  // The protocol leg is the originating side, because the call leaves the program through it.
  EXPECT_TRUE(remote->IsOriginating());
  EXPECT_EQ(call->GetPartyB(), "sip:100");

  // The name is set before alerting, so the alert carries it to the local leg and into PartyB,
  // which until then held the dialled address.
  remote->SetRemotePartyName("Bob");
  remote->RemoteAlerting();
  EXPECT_EQ(local->GetPhase(), TelConnection::AlertingPhase);
  EXPECT_EQ(local->GetRemotePartyName(), "Bob");
  EXPECT_EQ(call->GetPartyB(), "Bob");
  EXPECT_EQ(pc->outgoingShown, 1);
  // The call answers with NumAnswerCallResponses, the value past the last real response, rather
  // than a decision of its own.
  EXPECT_EQ(call->OnAnswerCall(*remote, "Bob"), TelConnection::NumAnswerCallResponses);
  // Ringing alone does not count as established, so the call is cleared while it is still in
  // set-up.
  EXPECT_FALSE(manager.IsCallEstablished(call->GetToken()));
  EXPECT_TRUE(manager.ClearCallSynchronous(call->GetToken(), TelConnection::EndedByLocalUser));
}

TEST_F(CallTest, FormatsAreThoseEveryLegReachesThroughTranscoders)
{
  // The protocol leg offers only u-law and G.729, and the "lin" leg offers only linear PCM-16. Any
  // shared format must therefore come through transcoding.
  sip->formats = TelMediaFormatList();
  sip->formats.Add(GetTelG711uLaw());
  sip->formats.Add(GetTelG729());
  DoubleEndPoint * linear = new DoubleEndPoint(manager, "lin");
  linear->formats = TelMediaFormatList(GetTelPCM16());
  // An empty order list leaves the first leg's own order in charge, which is why PCM-16 is
  // expected first.
  manager.SetMediaFormatOrder(PStringArray());

  // Both legs are added with MakeConnection directly, so the route table plays no part here.
  PSafePtr<TelCall> call(manager.CreateCall(), ModeReference);
  ASSERT_TRUE(manager.MakeConnection(*call, "lin:1"));
  ASSERT_TRUE(manager.MakeConnection(*call, "sip:2"));
  PSafePtr<TelConnection> first = call->GetConnection(0, ModeReference);
  const std::vector<std::string> formats = Names(call->GetMediaFormats(*first, true));
  // The first leg's widened list in its order, cut to what the other leg
  // reaches: the two codecs and linear audio itself.
  ASSERT_FALSE(formats.empty());
  EXPECT_EQ(formats[0], "PCM-16");
  EXPECT_EQ(std::count(formats.begin(), formats.end(), "G.711-uLaw-64k"), 1);
  EXPECT_EQ(std::count(formats.begin(), formats.end(), "G.729"), 1);
  EXPECT_EQ(std::count(formats.begin(), formats.end(), "GSM-06.10"), 0);
  // Exactly three names: no format beyond PCM-16 and the two codecs appears.
  EXPECT_EQ(formats.size(), 3u);
  call->Clear(TelConnection::EndedByLocalUser, true);
}

TEST_F(CallTest, EstablishedNeedsEveryLegEstablishedAndIsReportedOnce)
{
  PSafePtr<TelCall> call(manager.CreateCall(), ModeReference);
  ASSERT_TRUE(manager.MakeConnection(*call, "sip:1"));
  PSafePtr<TelConnection> first = call->GetConnection(0, ModeReference);
  // The phase is set by hand. OnEstablished is the call's check of every leg and does not itself
  // move any phase.
  first->SetPhase(TelConnection::EstablishedPhase);
  EXPECT_FALSE(call->OnEstablished(*first));   // one leg only

  ASSERT_TRUE(manager.MakeConnection(*call, "sip:2"));
  PSafePtr<TelConnection> second = call->GetConnection(1, ModeReference);
  // ConnectedPhase is not enough: every leg must be in EstablishedPhase.
  second->SetPhase(TelConnection::ConnectedPhase);
  EXPECT_FALSE(call->OnEstablished(*first));
  second->SetPhase(TelConnection::EstablishedPhase);
  EXPECT_TRUE(call->OnEstablished(*first));
  // Both legs get true once all are established, yet the manager's hook counts the call as
  // established only once.
  EXPECT_TRUE(call->OnEstablished(*second));
  EXPECT_TRUE(manager.IsCallEstablished(call->GetToken()));
  EXPECT_EQ(manager.EstablishedCount(call->GetToken()), 1);
  call->Clear(TelConnection::EndedByLocalUser, true);
}

TEST_F(CallTest, TonesGoToTheOtherLegsAndEchoAsInputOnlyWhenReal)
{
  PSafePtr<DoubleConnection> remote;
  PSafePtr<TelCall> call = CallOut(remote);
  ASSERT_NE(call, nullptr);
  PSafePtr<TelConnection> local = call->GetConnection(0, ModeReference);

  // From the local user to the remote leg: it sends an event, the local leg
  // takes the digit as its own input.
  local->OnUserInputTone('5', 100);
  // A space and a zero-length tone are expected to add nothing, so only "5" reaches the manager's
  // record.
  local->OnUserInputTone(' ', 100);
  local->OnUserInputTone('6', 0);
  EXPECT_EQ(manager.UserInput(), std::vector<std::string>{ "5" });
  // A read with no wait returns what the leg has already buffered, so "5" shows the local leg took
  // its own digit as input.
  EXPECT_EQ(local->GetUserInput(0), "5");

  // From the remote leg: the local leg shows it and does not send it.
  remote->OnUserInputString("7");
  // Input arriving on the remote leg is shown to the local user and is not sent back out.
  EXPECT_EQ(pc->userInputShown, std::vector<std::string>{ "7" });
  EXPECT_EQ(remote->GetUserInput(0), "7");
  manager.ClearCallSynchronous(call->GetToken(), TelConnection::EndedByLocalUser);
}

TEST_F(CallTest, LocalToLocalCarriesAudioThroughBothPatches)
{
  // The second local endpoint uses the "pc2" prefix, so the route table is not needed to reach it.
  TestPCSSEndPoint * pc2 = new TestPCSSEndPoint(manager, "pc2");
  PString token;
  TelConnection::CallEndReason reason;
  ASSERT_TRUE(manager.SetUpCall(LocalParty("pc", TestSound::SpeakerA, TestSound::MicA),
                                LocalParty("pc2", TestSound::SpeakerB, TestSound::MicB), token, reason));
  // The call waits in alerting until the incoming leg is accepted by hand below.
  ASSERT_EQ(pc2->incomingShown, 1);
  EXPECT_EQ(pc->outgoingShown, 1);

  std::string incoming;
  {
    // The token is written by the endpoint's callback, so it is read under that endpoint's mutex
    // and copied before use.
    std::lock_guard<std::mutex> lock(pc2->mutex);
    incoming = pc2->lastIncomingToken;
  }
  pc2->AcceptIncomingConnection(incoming.c_str());
  EXPECT_TRUE(manager.IsCallEstablished(token));
  EXPECT_EQ(manager.EstablishedCount(token), 1);
  // Four streams fit two patches, one for each direction, each with a source and a sink.
  EXPECT_EQ(manager.streamsOpened, 4);

  // Each microphone's tone reaches the other leg's loudspeaker.
  const auto toneAt = [](const char * speaker, const char * mic) {
    const std::vector<short> played = TestSound::Played(speaker);
    return played.size() > 4000 && ToneShare(Tail(played, 4000), TestSound::MicFrequency(mic)) > 0.5;
  };
  EXPECT_TRUE(WaitUntil([&] { return toneAt(TestSound::SpeakerB, TestSound::MicA); }));
  EXPECT_TRUE(WaitUntil([&] { return toneAt(TestSound::SpeakerA, TestSound::MicB); }));

  // The local leg's token is built from its speaker and microphone, so the leg can be found
  // without going through the call.
  PSafePtr<TelPCSSConnection> local = pc->GetConnectionWithLock(
      TelPCSSEndPoint::MakePCSSToken(TestSound::SpeakerA, TestSound::MicA), ModeReference);
  ASSERT_NE(local, nullptr);
  EXPECT_GE(local->GetAudioSignalLevel(true), 0);
  EXPECT_TRUE(local->SetAudioVolume(false, 70));
  // The microphone is live in this fixture, so the silence detector is expected to be inside a
  // talk burst.
  EXPECT_TRUE(local->GetSilenceDetector()->IsInTalkBurst());

  EXPECT_TRUE(manager.ClearCallSynchronous(token, TelConnection::EndedByLocalUser));
  EXPECT_EQ(manager.GetActiveCallCount(), 0);
  // Endpoints drop their connections after the synchronous clear returns, so the test polls
  // instead of checking at once.
  EXPECT_TRUE(WaitUntil([&] { return pc->GetConnectionCount() == 0 && pc2->GetConnectionCount() == 0; }));
}

TEST_F(CallTest, LocalToProtocolLegCarriesRtpBothWaysAndDigitsAsEvents)
{
  FarEnd farEnd;
  ASSERT_TRUE(farEnd.Open());
  // The double's RTP is pointed at the far end's port, so media leaves the process over loopback
  // and comes back.
  sip->remoteMediaPort = farEnd.port;

  PSafePtr<DoubleConnection> remote;
  PSafePtr<TelCall> call = CallOut(remote);
  ASSERT_NE(call, nullptr);
  remote->RemoteAlerting();
  remote->RemoteAnswer();
  EXPECT_TRUE(manager.IsCallEstablished(call->GetToken()));
  // connectedSet counts when the leg was told to answer. It stays 0 because RemoteAnswer came from
  // the far side.
  EXPECT_EQ(remote->connectedSet, 0);   // the remote leg answered by itself

  PSafePtr<RTP_Session> session = remote->GetSession();
  ASSERT_NE(session, nullptr);
  // The far end sends a 440 Hz tone to the session's local data port, which the local loudspeaker
  // must then play.
  farEnd.Start(static_cast<RTP_UDP &>(*session).GetLocalDataPort(), 440);

  // Each tone arrives at the other end: the far end's on the loudspeaker,
  // the microphone's at the far end.
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<short> played = TestSound::Played(TestSound::SpeakerA);
    return played.size() > 4000 && ToneShare(Tail(played, 4000), 440) > 0.5;
  }));
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<short> heard = farEnd.Audio();
    return heard.size() > 4000 && ToneShare(Tail(heard, 4000), TestSound::MicFrequency(TestSound::MicA)) > 0.5;
  }));

  TelConnection::MediaInformation info;
  ASSERT_TRUE(remote->GetMediaInformation(1, info));
  // Telephone events were set up with payload type 101.
  EXPECT_EQ(info.rfc2833, 101);

  // A digit while the microphone talks, then one while it is silent: both
  // leave as telephone events.
  PSafePtr<TelPCSSConnection> local = PSafePtr<TelPCSSConnection>(call->GetConnection(0, ModeReference));
  local->OnUserInputTone('5', 100);
  // The wait lasts until the last event carries the end flag, so a full digit was sent, not just
  // its start.
  ASSERT_TRUE(WaitUntil([&] { return !farEnd.Events().empty() && farEnd.Events().back().end; }));
  EXPECT_EQ(farEnd.Events().front().code, 5);

  TestSound::SetMicSilent(true);
  // The test waits until the detector has left its talk burst, so the second digit goes out while
  // no audio is flowing.
  ASSERT_TRUE(WaitUntil([&] { return !local->GetSilenceDetector()->IsInTalkBurst(); }));
  // The count is taken first, so the new digit is found among events that arrived after it.
  const size_t before = farEnd.Events().size();
  local->OnUserInputTone('9', 100);
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<FarEnd::Event> events = farEnd.Events();
    return events.size() > before && events.back().code == 9 && events.back().end;
  }));

  EXPECT_TRUE(manager.ClearCallSynchronous(call->GetToken(), TelConnection::EndedByRemoteUser));
  farEnd.Stop();
  // The call keeps the reason given to ClearCallSynchronous.
  EXPECT_EQ(call->GetCallEndReason(), TelConnection::EndedByRemoteUser);
}

TEST_F(CallTest, IncomingProtocolCallIsRoutedToTheLocalLegAndAnswered)
{
  FarEnd farEnd;
  ASSERT_TRUE(farEnd.Open());
  sip->remoteMediaPort = farEnd.port;

  // The far side calls from "Alice" to "100". The route table then adds the local leg, so the
  // protocol leg is index 0 and the local leg index 1.
  PSafePtr<DoubleConnection> remote = sip->Incoming("Alice", "100");
  ASSERT_NE(remote, nullptr);
  TelCall & call = remote->GetCall();
  ASSERT_EQ(call.GetConnectionCount(), 2);
  PSafePtr<TelPCSSConnection> local = PSafePtr<TelPCSSConnection>(call.GetConnection(1, ModeReference));
  EXPECT_EQ(local->GetPhase(), TelConnection::AlertingPhase);
  EXPECT_EQ(local->GetRemotePartyName(), "Alice");
  EXPECT_EQ(local->GetRemoteApplication(), "Double/1.0");
  EXPECT_EQ(pc->incomingShown, 1);
  // alertingSet counts when the protocol leg was told to ring, which happens once the local leg is
  // alerting.
  EXPECT_EQ(remote->alertingSet, 1);   // told to ring
  EXPECT_EQ(call.GetPartyA(), "Alice");

  pc->AcceptIncomingConnection(local->GetToken());
  // Accepting the local leg tells the protocol leg to answer exactly once.
  EXPECT_EQ(remote->connectedSet, 1);  // told to answer
  EXPECT_EQ(local->GetPhase(), TelConnection::EstablishedPhase);
  EXPECT_TRUE(manager.IsCallEstablished(call.GetToken()));

  // Answering again changes nothing.
  local->AcceptIncoming();
  EXPECT_EQ(remote->connectedSet, 1);

  EXPECT_TRUE(manager.ClearCallSynchronous(call.GetToken(), TelConnection::EndedByLocalUser));
}

TEST_F(CallTest, ConcurrentReleaseFromEveryLegEndsTheCallOnce)
{
  // Many rounds make a race between the three release paths more likely to show.
  const int rounds = 100;
  for (int round = 0; round < rounds; ++round) {
    PSafePtr<DoubleConnection> remote;
    PSafePtr<TelCall> call = CallOut(remote);
    ASSERT_NE(call, nullptr);
    ASSERT_NE(remote, nullptr);
    PSafePtr<TestPCSSConnection> local = PSafePtr<TestPCSSConnection>(call->GetConnection(0, ModeReference));
    ASSERT_NE(local, nullptr);
    const PString token = call->GetToken();

    std::atomic<bool> go{ false };
    // Each thread spins on go, so that all three release paths start at nearly the same moment:
    // the local leg, the remote leg and the manager.
    std::thread localHangUp([&] { while (!go) { } local->Release(TelConnection::EndedByLocalUser); });
    std::thread remoteHangUp([&] { while (!go) { } remote->Release(TelConnection::EndedByRemoteUser); });
    std::thread clear([&] { while (!go) { } manager.ClearCall(token, TelConnection::EndedByNoAnswer); });
    go = true;
    localHangUp.join();
    remoteHangUp.join();
    clear.join();

    // Release runs on other threads, so the test polls until the call is gone. Each leg must then
    // have been released once, not once per path.
    ASSERT_TRUE(WaitUntil([&] { return !manager.HasCall(token); })) << "round " << round;
    ASSERT_TRUE(WaitUntil([&] { return local->releasedCount == 1 && remote->releasedCount == 1; }));
    EXPECT_EQ(manager.ClearedCount(token), 1) << "round " << round;
    // Whichever release path came first sets the reason, so any of the three is accepted.
    const TelConnection::CallEndReason reason = call->GetCallEndReason();
    EXPECT_TRUE(reason == TelConnection::EndedByLocalUser || reason == TelConnection::EndedByRemoteUser
                || reason == TelConnection::EndedByNoAnswer) << reason;
    // The test waits until both endpoints are empty, so the next round's CallOut starts with no
    // leftover legs.
    ASSERT_TRUE(WaitUntil([&] { return pc->GetConnectionCount() == 0 && sip->GetConnectionCount() == 0; }));
  }
  // Every local leg released exactly once, none left behind.
  EXPECT_EQ(manager.GetActiveCallCount(), 0);
}

// Media that a late answer would open on a leg already released: nothing
// would ever close it again.
TEST_F(CallTest, AReleasedLegOpensNoMoreMedia)
{
  PSafePtr<DoubleConnection> remote;
  PSafePtr<TelCall> call = CallOut(remote);
  ASSERT_NE(call, nullptr);
  PSafePtr<TestPCSSConnection> local = PSafePtr<TestPCSSConnection>(call->GetConnection(0, ModeReference));
  ASSERT_NE(local, nullptr);

  // The release runs on its own thread, so the test waits for it before trying to open media on
  // the released leg.
  local->Release(TelConnection::EndedByLocalUser);
  ASSERT_TRUE(WaitUntil([&] { return local->releasedCount == 1; }));
  // The released leg must refuse the stream and keep none.
  EXPECT_FALSE(local->OpenSourceMediaStream(remote->GetMediaFormats(), 1));
  EXPECT_FALSE(local->HasMediaStreams());
}

TEST(ManagerShutDown, ClearsItsCallsBeforeItGoes)
{
  // This test has no fixture, so it turns the static microphone state back on itself.
  TestSound::SetMicSilent(false);
  std::unique_ptr<TestManager> manager(new TestManager);
  new TestPCSSEndPoint(*manager);
  new DoubleEndPoint(*manager);
  // The speaker is the same but the microphones differ, which gives two local legs with distinct
  // tokens and so two separate calls.
  for (const char * mic : { TestSound::MicA, TestSound::MicB }) {
    PString token;
    TelConnection::CallEndReason reason;
    ASSERT_TRUE(manager->SetUpCall(LocalParty("pc", TestSound::SpeakerA, mic), "sip:1", token, reason));
  }
  EXPECT_EQ(manager->GetActiveCallCount(), 2);

  // The engine's own hook saw both calls end: they were cleared while the
  // whole manager still existed, not by the base part of a half-destroyed one.
  const int before = TestManager::clearedTotal;
  manager.reset();
  EXPECT_EQ(TestManager::clearedTotal - before, 2);
}

}  // namespace
