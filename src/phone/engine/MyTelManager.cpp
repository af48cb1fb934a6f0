/*
 * Carries out call control and answers the call stack's hooks, keeping one call state and one
 * current call named by a token under its own lock. Requests such as MakeCall, HangupCall and
 * AnswerCall act on the current call, and the hooks for incoming, ringing, established and cleared
 * calls move the state. Every change goes through SetCallState, which finds the call by token,
 * drives the ring-back and tone players, arms or stops the disconnecting timer and posts a
 * GuiCallStateMessage. Start and end times sit under callTimesLock; established records whether
 * the current call got connected, so a call that never connected ends with zero duration.
 */
#include "phone/engine/MyTelManager.h"

#include "phone/Settings.h"
#include "phone/engine/GuiMessages.h"
#include "phone/engine/MyPCSSEndPoint.h"
#include "phone/engine/MySipEndPoint.h"
#include "phone/engine/MyTelCall.h"
#include "phone/engine/StateTexts.h"

#include "pbase/core/trace.h"

namespace {

// The destructor gives the request thread this long to stop; if it has not stopped by then, the
// processor object is left undeleted.
const PTimeInterval RequestThreadStopLimit(5000);
// After CallDisconnecting is set, the timer forces CallDisconnected this long later, unless a
// CallDisconnected arrives first and stops it.
const PTimeInterval DisconnectingTimeout(2000);

// Also false for a null connection, since dynamic_cast of a null pointer yields null.
bool IsPCSSConnection(const TelConnection * connection)
{
  return dynamic_cast<const TelPCSSConnection *>(connection) != nullptr;
}

} // namespace


// Both timers start with a zero interval and only get their notifiers once the request thread
// runs; callEndTime equals callStartTime, so the first duration read is zero.
MyTelManager::MyTelManager(PMsgQueueBase & guiSink, ServiceClock & clock)
  : clock(clock)
  , traceFile(nullptr)
  , callStartTime(clock.Now())
  , callEndTime(callStartTime)
  , established(0)
  , registrationState(NotRegistered)
  , registered(false)
  , registrationPort(0)
  , reregisterTimer(clock.GetTimerList(), 0)
  , reregisterPeriod(5)
  , callState(CallIdle)
  , guiSink(guiSink)
  , requestProcessor(new PMsgQueueProcessor(this))
  , registeringFlag(false)
  , unregisteringFlag(false)
  , registrarIndex(0)
  , disconnectingTimer(clock.GetTimerList(), 0)
{
  // The request limit is set before the thread starts taking requests.
  requestProcessor->GetQueue().maxSize = MaxWaitingRequests;
  requestProcessor->Start();
  reregisterTimer.SetNotifier(PCREATE_NOTIFIER(ReregisterTimerHandler));
  disconnectingTimer.SetNotifier(PCREATE_NOTIFIER(DisconnectingTimerHandler));
}


MyTelManager::~MyTelManager()
{
  if (requestProcessor->Stop(RequestThreadStopLimit))
    delete requestProcessor;
  else
    PTRACE(0, "PMsgQueueProcessor freezed!");

  // The timers are stopped before the stack is shut down, so neither handler calls SetCallState or
  // re-registers during teardown.
  reregisterTimer.Stop(true);
  disconnectingTimer.Stop(true);
  // No hook of this engine may run once its fields start going.
  ShutDown();
  ReleaseEndPoints();
  ringBackPlayer.Stop();
  tonePlayer.Stop();
  // The trace stream is detached only when the engine opened its own trace file; detaching the
  // stream closes and deletes that file.
  if (traceFile != nullptr)
    PTrace::SetStream(nullptr);
}


PSafePtr<MySipEndPoint> MyTelManager::GetSipEndPoint() const
{
  PScopedLock lock(endpointsLock);
  return sipEndPoint;
}


PSafePtr<MyPCSSEndPoint> MyTelManager::GetPCSSEndPoint() const
{
  PScopedLock lock(endpointsLock);
  return pcssEndPoint;
}


PString MyTelManager::GetCurrentCallToken() const
{
  PScopedLock lock(currentCallTokenLock);
  // A copy of its own: the caller never shares the engine's buffer.
  return PString(static_cast<const char *>(currentCallToken));
}


void MyTelManager::SetCurrentCallToken(const PString & token)
{
  PScopedLock lock(currentCallTokenLock);
  currentCallToken = PString(static_cast<const char *>(token));
}


PTime MyTelManager::GetCallStartTime() const
{
  PScopedLock lock(callTimesLock);
  return callStartTime;
}


PTime MyTelManager::GetCallEndTime() const
{
  PScopedLock lock(callTimesLock);
  return callEndTime;
}


bool MyTelManager::MakeCall(const PString & number)
{
  {
    PScopedLock lock(registrationLock);
    // Any number deferred by an earlier call attempt is dropped first, so a later registration
    // never dials it.
    pendingNumber = PString();
  }

  if (!IsIdle()) {
    PTRACE(2, "MakeCall()\tFailed calling to '" << number << "' as there is already active call.");
    PostToGui(new GuiErrorMessage(StatusAllPortsInUse));
    return false;
  }

  // True when the number has no '@', i.e. a registrar host must be appended.
  const bool withHost = number.Find('@') == PMaxIndex;
  PString host;
  {
    PScopedLock lock(registrationLock);
    PSafePtr<MySipEndPoint> sip = GetSipEndPoint();
    if (withHost && sip != nullptr) {
      // With no registration yet the number waits in pendingNumber and true is returned though no
      // call exists.
      if (sip->CountRegistrations() == 0) {
        // Dialled as soon as the registration succeeds.
        pendingNumber = number;
        Reregister();
        return true;
      }
      if (registrarHosts.IsEmpty())
        host = Settings::Instance()->GetSipRegistrarAddress(PString());
      else {
        // The fall-over index wraps to the first registrar when the list has become shorter than
        // the index.
        if (registrarIndex >= registrarHosts.GetSize())
          registrarIndex = 0;
        host = registrarHosts[registrarIndex];
      }
      if (registrationPort != 0 && registrationPort != SIPEndPoint::DefaultSignalPort && host.Find(':') == PMaxIndex)
        host += ":" + PString(registrationPort);
    }
  }

  // "sip:" is added only when it appears nowhere in the number.
  PString destination = number.Find("sip:") == PMaxIndex ? "sip:" + number : number;
  if (!host.IsEmpty())
    destination += "@" + host;

  PTRACE(2, "MakeCall()\tCalling to '" << destination << "'");
  SetCallState(CallOutgoing, PString(), NoEndReason);

  PString token;
  TelConnection::CallEndReason reason = NoEndReason;
  const bool started = SetUpCall("pc:*", destination, token, reason);
  // The token is stored even when set-up fails, so the CallDisconnected that follows names the
  // failed call.
  SetCurrentCallToken(token);
  if (started)
    return true;
  SetCallState(CallDisconnected, token, reason);
  return false;
}


bool MyTelManager::HangupCall(PString token)
{
  if (token.IsEmpty())
    token = GetCurrentCallToken();
  // IsInCall ignores the token, so this checks the engine's single call state.
  if (!IsInCall(token))
    return false;
  PTRACE(2, "HangupCall() Hang up call.");
  ClearCall(token, TelConnection::EndedByLocalUser, false);
  return true;
}


void MyTelManager::AnswerCall(bool answer, PString token)
{
  if (token.IsEmpty())
    token = GetCurrentCallToken();
  // Only a call still ringing in can be answered or refused; in any other state the request does
  // nothing.
  if (callState != CallIncoming)
    return;

  PSafePtr<TelCall> call = FindCallWithLock(token, ModeReference);
  if (call == nullptr) {
    // The call vanished before the answer, so the window is reset to idle.
    SetCallState(CallIdle, PString(), NoEndReason);
    return;
  }

  PTRACE(2, "AnswerCall() " << (answer ? "Answer now." : "Reject call."));
  if (!answer) {
    call->Clear(TelConnection::EndedByRefusal, false);
    return;
  }

  // Leg 1 is taken as the local sound leg; without it the call is cleared as denied.
  PSafePtr<TelPCSSConnection> local = call->GetConnection(1, ModeReference);
  if (local == nullptr) {
    call->Clear(TelConnection::EndedByAnswerDenied, false);
    return;
  }
  // CallAnswering is posted before AcceptIncoming, which leads to OnEstablishedCall and
  // CallConnected.
  SetCallState(CallAnswering, PString(), NoEndReason);
  local->AcceptIncoming();
}


void MyTelManager::SendUserInput(char tone)
{
  PSafePtr<TelCall> call = FindCallWithLock(GetCurrentCallToken(), ModeReference);
  if (call == nullptr)
    return;

  PTRACE(2, "MyTelManager\tSendUserInput('" << tone << "')");
  // The tone goes to the far end: the leg that is not the local sound one.
  PSafePtr<TelConnection> connection = call->GetConnection(0, ModeReference);
  if (IsPCSSConnection(connection))
    connection = call->GetConnection(1, ModeReference);
  if (connection != nullptr)
    connection->SendUserInputTone(tone, 0);
  else
    PTRACE(1, "MyTelManager\tFailed to SendUserInput as no SIP connection available");
}


bool MyTelManager::IsIdle(const PString &) const
{
  // CallDisconnected counts as idle, so a new call may start while the dropped one is still shown.
  const int state = callState;
  return state == CallIdle || state == CallDisconnected;
}


bool MyTelManager::IsInCall(const PString &) const
{
  // CallAnswering, CallDisconnecting, idle and disconnected are not in a call; during answering
  // HangupCall returns false.
  switch (callState) {
    case CallIncoming:
    case CallProceeding:
    case CallOutgoing:
    case CallRinging:
    case CallConnected:
      return true;
    default:
      return false;
  }
}


void MyTelManager::SetCallState(int state, PString token, TelConnection::CallEndReason reason)
{
  PScopedLock lock(callStateLock);
  PTRACE(3, "SetCallState(" << state << ")");

  // The new state is stored before the call is looked up, so readers see it even when it is
  // replaced by CallIdle below.
  const int previous = callState.exchange(state);
  if (token.IsEmpty())
    token = GetCurrentCallToken();
  PSafePtr<MyTelCall> call = PSafePtr<MyTelCall>(FindCallWithLock(token, ModeReference));

  // The state already stored is overwritten by the nested CallIdle change, and only that one is
  // posted.
  if (call == nullptr && state != CallDisconnected && state != CallIdle) {
    // Nothing to report about a call that does not exist (yet).
    SetCallState(CallIdle, PString(), NoEndReason);
    return;
  }

  if (state == CallDisconnecting)
    StartDisconnectingTimer();
  else if (state == CallDisconnected)
    StopDisconnectingTimer();

  // NoEndReason is reported as 0; a found call's own end reason replaces the argument.
  int endReason = reason == NoEndReason ? 0 : int(reason);
  int sipCode = 0;
  PString sipText;
  PString remoteParty;
  if (call != nullptr) {
    endReason = call->GetCallEndReason();
    sipCode = call->GetFailureStatusCode();
    sipText = call->GetFailureStatusText();
    remoteParty = call->GetRemotePartyText();
  }

  Settings & settings = *Settings::Instance();
  // Ring-back plays only while ringing and when the setting asks for it; every other state stops
  // it.
  if (state == CallRinging) {
    if (settings.GetSimulateRingBackTone())
      ringBackPlayer.PlayRingBackTone(true);
  }
  else
    ringBackPlayer.Stop();

  switch (state) {
    case CallIncoming:
      tonePlayer.PlayFile(settings.GetCallRingTone(), true);
      break;
    case CallOutgoing:
      tonePlayer.PlayFile(settings.GetCallStartTone(), false);
      break;
    case CallDisconnected:
      // A repeated CallDisconnected, for example from the timer and the cleared hook, plays no
      // drop tone and posts nothing.
      if (previous == CallDisconnected)
        return;
      tonePlayer.PlayFile(settings.GetCallDropTone(), false);
      break;
    default:
      tonePlayer.Stop();
  }

  PostToGui(new GuiCallStateMessage(token, state, remoteParty, endReason, sipCode, sipText));
}


bool MyTelManager::OnShowIncoming(const TelPCSSConnection & connection)
{
  TelCall & call = connection.GetCall();
  const PString token = call.GetToken();
  PTRACE(1, "Incoming call #" << token << " from " << connection.GetRemotePartyName());
  MyTelCall * myCall = dynamic_cast<MyTelCall *>(&call);
  if (myCall == nullptr) {
    PTRACE(1, "Unexpected error: TelCall is not MyTelCall inheritance.");
    return false;
  }

  const PString current = GetCurrentCallToken();
  // A second call is refused as busy only while the current one still exists; a stale token does
  // not block it.
  if (!IsIdle() && current != token && FindCallWithLock(current, ModeReference) != nullptr) {
    PTRACE(1, "Rejecting incoming call as we are in the call already.");
    call.Clear(TelConnection::EndedByLocalBusy, false);
    return false;
  }
  // A repeated INVITE for the current call is ignored rather than shown again.
  if (current == token) {
    PTRACE(1, "Error: INVITE with the same call token was received multiple times.");
    return false;
  }

  myCall->SetIncoming(true);
  SetCurrentCallToken(token);

  if (Settings::Instance()->GetAutoAnswer()) {
    PTRACE(1, "Answering automatically incoming call #" << token << " from " << connection.GetRemotePartyName());
    // With auto-answer, CallConnected is posted before AcceptIncoming, so the ring tone never
    // starts.
    SetCallState(CallConnected, PString(), NoEndReason);
    const_cast<TelPCSSConnection &>(connection).AcceptIncoming();
  }
  else
    SetCallState(CallIncoming, PString(), NoEndReason);
  return true;
}


bool MyTelManager::OnShowOutgoing(const TelPCSSConnection & connection)
{
  TelCall & call = connection.GetCall();
  PTRACE(1, "Remote party is ringing for outgoing call #" << call.GetToken() << " to "
            << connection.GetRemotePartyName());
  if (dynamic_cast<MyTelCall *>(&call) == nullptr) {
    PTRACE(1, "Unexpected error: TelCall is not MyTelCall inheritance.");
    return false;
  }
  SetCallState(CallRinging, PString(), NoEndReason);
  return true;
}


void MyTelManager::OnEstablishedCall(TelCall & call)
{
  PTRACE(5, "Established call with " << call.GetPartyB() << " using " << call.GetPartyA());
  if (dynamic_cast<MyTelCall *>(&call) == nullptr) {
    PTRACE(1, "Unexpected error: call instance is not MyTelCall inheritance");
    return;
  }
  SetCurrentCallToken(call.GetToken());
  {
    PScopedLock lock(callTimesLock);
    callStartTime = clock.Now();
  }
  // Marks the current call as connected for OnClearedCall's duration rule.
  established = 1;
  SetCallState(CallConnected, PString(), NoEndReason);
}


void MyTelManager::OnClearedCall(TelCall & call)
{
  PTRACE(1, "Cleared call with " << call.GetPartyB() << " using " << call.GetPartyA());
  if (dynamic_cast<MyTelCall *>(&call) == nullptr) {
    PTRACE(1, "Unexpected error: call instance is not MyTelCall inheritance");
    return;
  }
  // A cleared call that is not the current one is ignored while another call is still active.
  if (call.GetToken() != GetCurrentCallToken() && GetActiveCallCount() > 1)
    return;   // another call stays the current one

  SetCurrentCallToken(PString());
  {
    PScopedLock lock(callTimesLock);
    callEndTime = clock.Now();
    // A call that never connected gets start equal to end, a zero duration.
    if (established == 0)
      callStartTime = callEndTime;
  }
  established = 0;
  // The token is passed explicitly because the current token was just cleared.
  SetCallState(CallDisconnected, call.GetToken(), call.GetCallEndReason());

  if (PSafePtr<MySipEndPoint> sip = GetSipEndPoint())
    sip->RequestBindingRefresh();
}


TelCall * MyTelManager::CreateCall(void *)
{
  // Every call is a MyTelCall, which the hooks' dynamic_cast checks rely on.
  return new MyTelCall(*this);
}


void MyTelManager::StartDisconnectingTimer()
{
  // Assigning the interval starts the timer again from now.
  disconnectingTimer = DisconnectingTimeout;
}


void MyTelManager::StopDisconnectingTimer()
{
  if (disconnectingTimer.IsRunning())
    disconnectingTimer.Stop(true);
}


void MyTelManager::DisconnectingTimerHandler(PTimer &, int)
{
  // Uses the current token, which OnClearedCall may already have cleared; a repeat
  // CallDisconnected posts nothing.
  SetCallState(CallDisconnected, PString(), NoEndReason);
}
