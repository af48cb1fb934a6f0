// Call control and the call-state machine: the engine with its own local
// sound endpoint and a protocol endpoint of the tests standing in for SIP,
// whose far end rings, answers, calls in and hangs up on command.
#include "phone/engine/engine_support.h"

#include "common/wait_until.h"

#include "phone/engine/MySipEndPoint.h"
#include "phone/engine/MyTelCall.h"
#include "phone/engine/PhoneApiMessages.h"
#include "tel/call/call_doubles.h"
#include "tel/call/far_end.h"

#include <thread>

using namespace engine_test;

namespace {

// Each test runs against a started engine whose SIP endpoint has been swapped for the test
// endpoint, and the GUI log is emptied after start-up.
class CallControlTest : public EngineTest
{
  protected:
    void SetUp() override
    {
      // No account: the engine starts without registering anywhere.
      SetSetting("SIP", "SipRegistrarAddress", "127.0.0.1:9");
      SetSetting("SIP", "SipProxyAddress", "127.0.0.1:9");
      Run(new InitializeMsg);
      ASSERT_TRUE(gui.WaitFor([](const GuiLog & log) { return !log.All<InitializeCompletedMessage>().empty(); }));
      // The tests' endpoint takes the SIP calls in place of the engine's.
      engine->DetachEndPoint(engine->GetSipEndPoint());
      sip = new DoubleEndPoint(*engine);
      ASSERT_TRUE(farEnd.Open());
      // The far end's media port is what the test legs report as the remote media address, so call
      // audio goes to farEnd.
      sip->remoteMediaPort = farEnd.port;
      gui.Clear();
    }

    void TearDown() override
    {
      engine->ClearAllCalls(TelConnection::EndedByLocalUser, true);
    }

    // The protocol leg of the engine's current call.
    PSafePtr<DoubleConnection> RemoteLeg()
    {
      // A null pointer means there is no current call, for example after hang-up.
      PSafePtr<TelCall> call = engine->FindCallWithLock(engine->GetCurrentCallToken(), ModeReference);
      if (call == nullptr)
        return nullptr;
      // Which index holds the protocol leg depends on the call direction, so both legs are tried.
      // The first leg that converts to DoubleConnection is returned, and the local sound leg does
      // not.
      for (PINDEX i = 0; i < 2; ++i)
        if (PSafePtr<DoubleConnection> leg = call->GetConnection(i, ModeReference))
          return leg;
      return nullptr;
    }

    // An outgoing call that the far end answered.
    PSafePtr<DoubleConnection> ConnectedOutgoingCall()
    {
      // Run returns once the message has been handled, so the call and its remote leg already
      // exist when RemoteLeg is called.
      Run(new CallMsg(CallMsg::MakeCall, "1001@127.0.0.1"));
      PSafePtr<DoubleConnection> remote = RemoteLeg();
      if (remote == nullptr)
        return nullptr;
      remote->RemoteAlerting();
      remote->RemoteAnswer();
      // Returns null if the connected state is never reported, so callers can assert on a single
      // pointer.
      return gui.WaitForCallState(MyTelManager::CallConnected) ? remote : nullptr;
    }

    // An incoming call offered to the user.
    PSafePtr<DoubleConnection> IncomingCall(const char * caller = "Alice")
    {
      // The far end calls the account "1000" from the given caller. The returned leg can be null
      // when the engine refuses the call at once, as the busy test allows.
      PSafePtr<DoubleConnection> remote = sip->Incoming(caller, "1000");
      return remote;
    }

    const GuiCallStateMessage * LastCallState()
    {
      // Drain first so that reports still in the queue are counted; the result is null when no
      // call state was posted at all.
      gui.Drain();
      const auto all = gui.All<GuiCallStateMessage>();
      return all.empty() ? nullptr : all.back();
    }

    DoubleEndPoint * sip = nullptr;
    FarEnd farEnd;
};


TEST_F(CallControlTest, OutgoingCallRingsConnectsAndHangsUp)
{
  Run(new CallMsg(CallMsg::MakeCall, "1001@127.0.0.1"));
  // The window records the number before anything else.
  gui.Drain();
  ASSERT_FALSE(gui.All<GuiSaveRemotePartyNumberMessage>().empty());
  EXPECT_EQ(gui.All<GuiSaveRemotePartyNumberMessage>()[0]->number, "1001@127.0.0.1");

  PSafePtr<DoubleConnection> remote = RemoteLeg();
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->GetRemotePartyName(), "sip:1001@127.0.0.1");
  remote->RemoteAlerting();
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallRinging));
  EXPECT_TRUE(engine->IsInCall());
  remote->RemoteAnswer();
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallConnected));
  EXPECT_EQ(LastCallState()->callToken, engine->GetCurrentCallToken());
  // The reported remote party is the user part alone, because the call has no separate display
  // name.
  EXPECT_EQ(LastCallState()->remoteParty, "1001");

  const PString token = engine->GetCurrentCallToken();
  Run(new CallMsg(CallMsg::HangupCall, ""));
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallDisconnected));
  const GuiCallStateMessage * last = LastCallState();
  EXPECT_EQ(last->callToken, token);
  EXPECT_EQ(last->endReason, TelConnection::EndedByLocalUser);
  EXPECT_TRUE(engine->IsIdle());
  EXPECT_TRUE(engine->GetCurrentCallToken().IsEmpty());
  // End time is checked against start time with "not earlier than", because both may fall on the
  // same instant under the manual clock.
  EXPECT_FALSE(engine->GetCallEndTime() < engine->GetCallStartTime());
}

TEST_F(CallControlTest, SecondCallWhileConnectedIsRefusedWith700)
{
  ASSERT_NE(ConnectedOutgoingCall(), nullptr);
  const PString token = engine->GetCurrentCallToken();
  // Clearing before the second attempt means the single saved number and error below both belong
  // to that attempt.
  gui.Clear();
  Run(new CallMsg(CallMsg::MakeCall, "1002@127.0.0.1"));
  gui.Drain();
  ASSERT_EQ(gui.All<GuiSaveRemotePartyNumberMessage>().size(), 1u);
  ASSERT_EQ(gui.All<GuiErrorMessage>().size(), 1u);
  EXPECT_EQ(gui.All<GuiErrorMessage>()[0]->statusCode, 700);
  EXPECT_EQ(engine->GetCallState(), MyTelManager::CallConnected);
  EXPECT_EQ(engine->GetCurrentCallToken(), token);
  // Still one connection made: the refused call never reached the protocol endpoint.
  EXPECT_EQ(sip->connectionsMade.load(), 1);
}

TEST_F(CallControlTest, IncomingCallAnsweredByTheUser)
{
  PSafePtr<DoubleConnection> remote = IncomingCall();
  ASSERT_NE(remote, nullptr);
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallIncoming));
  EXPECT_EQ(engine->GetCurrentCallToken(), remote->GetCall().GetToken());
  EXPECT_TRUE(dynamic_cast<MyTelCall &>(remote->GetCall()).IsIncoming());

  Run(new CallMsg(CallMsg::AnswerCall, ""));
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallConnected));
  // Three reports for a user-answered incoming call: incoming, an intermediate state, then
  // connected. Code 6 is connected.
  EXPECT_EQ(gui.CallStates(), (std::vector<int>{ 1, 2, 6 }));

  remote->Release(TelConnection::EndedByRemoteUser);
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallDisconnected));
  EXPECT_EQ(LastCallState()->endReason, TelConnection::EndedByRemoteUser);
}

TEST_F(CallControlTest, IncomingCallAnsweredAutomatically)
{
  SetSetting("Main", "AutoAnswer", "1");
  PSafePtr<DoubleConnection> remote = IncomingCall();
  ASSERT_NE(remote, nullptr);
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallConnected));
  // With auto answer the first state reported is already connected; no incoming state is shown to
  // the user.
  EXPECT_EQ(gui.CallStates().front(), MyTelManager::CallConnected);
  EXPECT_TRUE(WaitUntil([&] { return remote->connectedSet > 0; }));
}

TEST_F(CallControlTest, RejectedCallEndsWithRefusal)
{
  PSafePtr<DoubleConnection> remote = IncomingCall();
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallIncoming));
  Run(new CallMsg(CallMsg::RejectCall, ""));
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallDisconnected));
  EXPECT_EQ(LastCallState()->endReason, TelConnection::EndedByRefusal);
  // A rejected call never sets the far leg as connected.
  EXPECT_EQ(remote->connectedSet.load(), 0);
}

TEST_F(CallControlTest, SecondIncomingCallIsRefusedBusy)
{
  PSafePtr<DoubleConnection> first = IncomingCall("Alice");
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallIncoming));
  Run(new CallMsg(CallMsg::AnswerCall, ""));
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallConnected));
  const PString token = engine->GetCurrentCallToken();
  const size_t reports = gui.CallStates().size();

  PSafePtr<DoubleConnection> second = IncomingCall("Carol");
  // The second call may be refused before a leg pointer is returned. Only when one is returned can
  // its release and busy reason be checked.
  if (second != nullptr) {
    EXPECT_TRUE(WaitUntil([&] { return second->releasedCount > 0; }));
    EXPECT_EQ(second->GetCallEndReason(), TelConnection::EndedByLocalBusy);
  }
  gui.Drain();
  EXPECT_EQ(engine->GetCallState(), MyTelManager::CallConnected);
  EXPECT_EQ(engine->GetCurrentCallToken(), token);
  // Only reports after the first call connected are examined: none may be a disconnect, since the
  // first call must go on.
  for (size_t i = reports; i < gui.CallStates().size(); ++i)
    EXPECT_NE(gui.CallStates()[i], MyTelManager::CallDisconnected);
}

TEST_F(CallControlTest, AnswerAndHangupOutsideTheirStatesDoNothing)
{
  // Nothing to answer, nothing to hang up.
  Run(new CallMsg(CallMsg::AnswerCall, ""));
  // With no call, hanging up returns false and posts no state.
  EXPECT_FALSE(engine->HangupCall(""));
  gui.Drain();
  EXPECT_TRUE(gui.CallStates().empty());

  PSafePtr<DoubleConnection> remote = IncomingCall();
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallIncoming));
  // While answering, the call is not hung up.
  engine->SetCallState(MyTelManager::CallAnswering, PString(), MyTelManager::NoEndReason);
  EXPECT_FALSE(engine->HangupCall(""));
  EXPECT_EQ(remote->releasedCount.load(), 0);
  // And an answer in any state but Incoming is ignored.
  Run(new CallMsg(CallMsg::AnswerCall, ""));
  // The far leg is still not connected, so the answer sent while answering was ignored.
  EXPECT_EQ(remote->connectedSet.load(), 0);
}

TEST_F(CallControlTest, ClearAllCallsGoesThroughDisconnectingOnce)
{
  ASSERT_NE(ConnectedOutgoingCall(), nullptr);
  gui.Clear();
  Run(new CallMsg(CallMsg::ClearAllCalls, ""));
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallDisconnected));
  // The timer was stopped by the cleared call: moving the clock adds nothing.
  clock.Forward(3000);
  clock.RunTimers();
  clock.RunTimers();
  gui.Drain();
  EXPECT_EQ(gui.CallStates(), (std::vector<int>{ 7, 8 }));
}

TEST_F(CallControlTest, ClearAllCallsWithoutACallGoesIdle)
{
  Run(new CallMsg(CallMsg::ClearAllCalls, ""));
  gui.Drain();
  // Code 0 is idle: clearing with no call reports idle once, and no disconnecting timer starts.
  EXPECT_EQ(gui.CallStates(), (std::vector<int>{ 0 }));
  clock.Forward(3000);
  clock.RunTimers();
  clock.RunTimers();
  gui.Drain();
  EXPECT_EQ(gui.CallStates(), (std::vector<int>{ 0 }));
}

TEST_F(CallControlTest, DisconnectingTimerEndsTheCallStateAfterTwoSeconds)
{
  PSafePtr<DoubleConnection> remote = IncomingCall();
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallIncoming));
  engine->SetCallState(MyTelManager::CallDisconnecting, PString(), MyTelManager::NoEndReason);
  // The first run lets the timer start at the current time. After 1999 ms the state is still
  // disconnecting, and at 2000 ms the timer ends it.
  clock.RunTimers();
  clock.Forward(1999);
  clock.RunTimers();
  gui.Drain();
  EXPECT_EQ(gui.CallStates().back(), MyTelManager::CallDisconnecting);
  clock.Forward(1);
  clock.RunTimers();
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallDisconnected));

  // The cleared call's own report comes later and is not posted again.
  remote->Release(TelConnection::EndedByRemoteUser);
  ASSERT_TRUE(WaitUntil([&] { return engine->GetActiveCallCount() == 0; }));
  gui.Drain();
  // Incoming, disconnecting, disconnected: the late release of the already-reported call adds no
  // second disconnect.
  EXPECT_EQ(gui.CallStates(), (std::vector<int>{ 1, 7, 8 }));
}

TEST_F(CallControlTest, CurrentCallTokenIsHandedOutAsACopy)
{
  PSafePtr<DoubleConnection> remote = IncomingCall();
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallIncoming));
  const PString copy = engine->GetCurrentCallToken();
  const std::string before(copy);

  // Readers on other threads while the call ends and the token is cleared.
  std::atomic<bool> stop{ false };
  // Keeps reading the token from another thread while the call ends and the token is cleared, so
  // the two accesses overlap.
  std::thread reader([&] {
    while (!stop)
      (void)engine->GetCurrentCallToken().GetLength();
  });
  remote->Release(TelConnection::EndedByRemoteUser);
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallDisconnected));
  stop = true;
  reader.join();

  EXPECT_TRUE(engine->GetCurrentCallToken().IsEmpty());
  // The copy taken before the call ended still holds its text after the engine's token was
  // emptied.
  EXPECT_EQ(std::string(copy), before);
}

} // namespace
