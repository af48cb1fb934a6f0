/*
 * Carries a connection's phase and release logic, its name tables and its hand-offs to the
 * endpoint and call. Most On... events are passed to the endpoint, and the connection registers
 * with its call on construction, holding a call reference until destruction. Release moves the
 * phase to ReleasingPhase once, keeps the first end reason, takes a reference and starts a thread.
 * That thread runs OnReleased, which closes media, tells the endpoint and removes the leg from its
 * call, and then drops the reference. Phase changes under phaseMutex are one-way once
 * ReleasingPhase is reached.
 */
#include "tel/connection.h"

#include "pbase/core/trace.h"
#include "tel/call.h"
#include "tel/endpoint.h"
#include "tel/filters/TonesGenerator.h"
#include "tel/filters/echocancel.h"
#include "tel/filters/rfc2833.h"
#include "tel/filters/silencedetect.h"
#include "tel/manager.h"

namespace {

// Indexed by the Phases value, so the entries must keep the enum's order and count; GetPhaseName
// reads it directly.
const char * const PhaseNames[] = {
  "UninitialisedPhase", "SetUpPhase", "AlertingPhase", "ConnectedPhase",
  "EstablishedPhase", "ReleasingPhase", "ReleasedPhase"
};

// One name per CallEndReason in enum order; NumCallEndReasons has no entry here and is printed
// separately by operator<<.
const char * const CallEndReasonNames[] = {
  "EndedByLocalUser", "EndedByNoAccept", "EndedByAnswerDenied", "EndedByRemoteUser",
  "EndedByRefusal", "EndedByNoAnswer", "EndedByCallerAbort", "EndedByTransportFail",
  "EndedByConnectFail", "EndedByGatekeeper", "EndedByNoUser", "EndedByNoBandwidth",
  "EndedByCapabilityExchange", "EndedByCallForwarded", "EndedBySecurityDenial", "EndedByLocalBusy",
  "EndedByLocalCongestion", "EndedByRemoteBusy", "EndedByRemoteCongestion", "EndedByUnreachable",
  "EndedByNoEndPoint", "EndedByOffline", "EndedByTemporaryFailure", "EndedByQ931Cause",
  "EndedByDurationLimit", "EndedByInvalidConferenceID"
};

// Indexed by SendUserInputModes value in enum order; operator<< checks NumSendUserInputModes
// before indexing, so an out-of-range mode never reads it.
const char * const SendUserInputModeNames[] = {
  "SendUserInputAsQ931", "SendUserInputAsString", "SendUserInputAsTone",
  "SendUserInputAsRFC2833", "SendUserInputAsSeparateRFC2833", "SendUserInputAsProtocolDefault"
};

}  // namespace


const char * TelConnection::GetPhaseName(int value)
{
  // Negative or too large values, e.g. -1 or 7 (NumPhases), give nullptr instead of indexing past
  // the table.
  return value >= 0 && value < NumPhases ? PhaseNames[value] : nullptr;
}

const char * TelConnection::GetCallEndReasonName(int value)
{
  return value >= 0 && value < NumCallEndReasons ? CallEndReasonNames[value] : nullptr;
}

std::ostream & operator<<(std::ostream & strm, TelConnection::Phases phase)
{
  const char * name = TelConnection::GetPhaseName(phase);
  if (name != nullptr)
    return strm << name;
  // A value with no name still shows in traces with its number, e.g. Phases<9>.
  return strm << "Phases<" << static_cast<int>(phase) << '>';
}

std::ostream & operator<<(std::ostream & strm, TelConnection::CallEndReason reason)
{
  const char * name = TelConnection::GetCallEndReasonName(reason);
  if (name != nullptr)
    return strm << name;
  // NumCallEndReasons is the value a connection holds until SetCallEndReason succeeds, so it
  // prints as the absence of a reason rather than as a number.
  if (reason == TelConnection::NumCallEndReasons)
    return strm << "NoCallEndReason";
  return strm << "CallEndReason<" << static_cast<int>(reason) << '>';
}

std::ostream & operator<<(std::ostream & strm, TelConnection::SendUserInputModes mode)
{
  if (mode >= 0 && mode < TelConnection::NumSendUserInputModes)
    return strm << SendUserInputModeNames[mode];
  return strm << "InvalidSendUserInputMode<" << static_cast<int>(mode) << '>';
}


// Defaults come from the endpoint and manager; the remote party name starts as the call token
// until something sets it, and the end reason starts unset as NumCallEndReasons.
TelConnection::TelConnection(TelCall & call, TelEndPoint & ep, const PString & token)
  : ownerCall(call),
    endpoint(ep),
    phase(UninitialisedPhase),
    callToken(token),
    originating(false),
    alertingTime(0),
    connectedTime(0),
    callEndTime(0),
    localPartyName(ep.GetDefaultLocalPartyName()),
    displayName(ep.GetDefaultDisplayName()),
    remotePartyName(token),
    callEndReason(NumCallEndReasons),
    remoteIsNAT(false),
    sendUserInputMode(ep.GetSendUserInputMode()),
    userInputAvailable(false, false),
    detectInBandDTMF(!ep.GetManager().DetectInBandDTMFDisabled()),
    releaseCause(256),
    protocolStatusCode(0),
    silenceDetector(nullptr),
    echoCanceler(nullptr),
    rfc2833Handler(new TelRFC2833Proto(PCREATE_NOTIFIER(OnUserInputInlineRFC2833))),
    tonesGenerator(nullptr),
    signalDetector(nullptr),
    mediaTransportAddresses(97),
    rtpSessions(97),
    minAudioJitterDelay(ep.GetManager().GetMinAudioJitterDelay()),
    maxAudioJitterDelay(ep.GetManager().GetMaxAudioJitterDelay()),
    bandwidthAvailable(ep.GetInitialBandwidth()),
    securityMode(ep.GetDefaultSecurityMode())
{
  // The lists do not delete their entries themselves; streams added in OnOpenMediaStream are
  // marked auto-delete there instead.
  mediaStreams.SetDeleteObjects(false);
  rtpSessions.SetDeleteObjects(false);
  PTRACE(3, "TelCon\tCreated connection " << *this);
  // This reference is dropped in the destructor, so the call stays alive at least as long as each
  // of its connections.
  ownerCall.AddReference();
  ownerCall.AddConnection(*this);
  SetAutoDelete();
}

TelConnection::~TelConnection()
{
  // The stream list is emptied first, then the filter objects owned by this leg are deleted, and
  // the call reference taken in the constructor is released last.
  mediaStreams.RemoveAll();
  delete silenceDetector;
  delete echoCanceler;
  delete rfc2833Handler;
  delete tonesGenerator;
  delete signalDetector;
  PTRACE(3, "TelCon\tConnection:" << static_cast<const void *>(this) << " destroyed.");
  ownerCall.RemoveReference();
}

void TelConnection::PrintOn(std::ostream & strm) const
{
  strm << ownerCall << '-' << endpoint << '[' << callToken << "]:" << static_cast<const void *>(this);
}

void TelConnection::SetCallEndReason(CallEndReason reason)
{
  // Only the first reason sticks: the exchange succeeds only while the value is still
  // NumCallEndReasons, so a later Release or ClearCall, even from another thread, cannot overwrite
  // it.
  CallEndReason none = NumCallEndReasons;
  if (callEndReason.compare_exchange_strong(none, reason))
    PTRACE(3, "TelCon\tCall end reason for " << callToken << " set to " << reason);
}

bool TelConnection::TransferConnection(const PString & remoteParty, const PString &)
{
  // The base version refuses every transfer and leaves the call as it is.
  PTRACE(3, "TelCon\tCan not transfer connection to " << remoteParty);
  return false;
}

void TelConnection::HoldConnection()
{
}

void TelConnection::RetrieveConnection()
{
}

bool TelConnection::IsConnectionOnHold()
{
  return false;
}

bool TelConnection::OnIncomingConnection()
{
  // The endpoint decides whether the incoming leg goes on; its result is returned unchanged.
  return endpoint.OnIncomingConnection(*this);
}

bool TelConnection::OnSetUpConnection()
{
  PTRACE(3, "TelCon\tOnSetUpConnection" << *this);
  return endpoint.OnSetUpConnection(*this);
}

void TelConnection::OnAlerting()
{
  endpoint.OnAlerting(*this);
}

TelConnection::AnswerCallResponse TelConnection::OnAnswerCall(const PString & callerName)
{
  return endpoint.OnAnswerCall(*this, callerName);
}

void TelConnection::AnsweringCall(AnswerCallResponse)
{
}

void TelConnection::OnConnected()
{
  endpoint.OnConnected(*this);
}

void TelConnection::OnEstablished()
{
  endpoint.OnEstablished(*this);
}

void TelConnection::SetPhase(Phases newPhase)
{
  // The trace reads the phase before the lock is taken, so the "from" value may differ from the
  // one tested below.
  PTRACE(3, "TelCon\tSetPhase from " << phase.load() << " to " << newPhase);
  PScopedLock lock(phaseMutex);
  const Phases current = phase;
  // Before ReleasingPhase any change is taken; during ReleasingPhase only ReleasedPhase is;
  // ReleasedPhase is final. E.g. Releasing to Connected is ignored, Releasing to Released applies.
  if (current < ReleasingPhase || (current == ReleasingPhase && newPhase == ReleasedPhase))
    phase = newPhase;
}

void TelConnection::Release(CallEndReason reason)
{
  {
    PScopedLock lock(phaseMutex);
    // The test and the move to ReleasingPhase happen under one lock, so of two concurrent Release
    // calls only the first goes on and the second returns here.
    if (phase >= ReleasingPhase) {
      PTRACE(3, "TelCon\tAlready released " << *this);
      return;
    }
    SetPhase(ReleasingPhase);
  }

  {
    // A read lock that cannot be held means the object is already being deleted, so no release
    // thread is started for it.
    PSafeReadLock lock(*this);
    if (!lock.IsHeld()) {
      PTRACE(3, "TelCon\tAlready released " << *this);
      return;
    }
    PTRACE(3, "TelCon\tReleasing " << *this);
    // The reason is kept only if no earlier one was set, e.g. by ClearCall.
    SetCallEndReason(reason);
    // Keeps the connection alive until its release thread is done.
    AddReference();
  }

  // Counted up here and down at the end of OnReleaseThreadMain, so the manager's count covers the
  // whole release thread.
  endpoint.GetManager().AddReleaseThread();
  // OnReleased runs on this new thread, not the caller's, so Release returns without waiting for
  // media to close.
  PThread::Create(PCREATE_NOTIFIER(OnReleaseThreadMain), 0, PThread::AutoDeleteThread,
                  PThread::NormalPriority, "OnRelease:%x", 65536);
}

void TelConnection::OnReleaseThreadMain(PThread &, int)
{
  OnReleased();
  PTRACE(3, "TelCon\tOnRelease thread completed for " << callToken);
  // The manager is fetched first because after RemoveReference this object may be gone and
  // endpoint can no longer be read.
  TelManager & manager = endpoint.GetManager();
  RemoveReference();   // may delete this connection
  // Counted down only after the connection's last use on this thread.
  manager.RemoveReleaseThread();
}

void TelConnection::OnReleased()
{
  PTRACE(3, "TelCon\tOnReleased " << *this);
  // Media closes first, which also detaches this leg's filters from patches, before the endpoint
  // is told and the leg leaves its call.
  CloseMediaStreams();
  endpoint.OnReleased(*this);
  ownerCall.RemoveConnection(*this);
}

PString TelConnection::GetDestinationAddress()
{
  return "*";
}

bool TelConnection::ForwardCall(const PString &)
{
  return false;
}

void TelConnection::AdjustMediaFormats(TelMediaFormatList & formats) const
{
  endpoint.AdjustMediaFormats(*this, formats);
}

void TelConnection::ClearCall(CallEndReason reason, bool wait)
{
  // Recorded on this leg before the call clears; since only the first reason sticks, a reason
  // given later while the call clears cannot replace it.
  SetCallEndReason(reason);
  ownerCall.Clear(reason, wait);
}

void TelConnection::OnAudioSignalDetected()
{
  endpoint.OnAudioSignalDetected(*this);
}

void TelConnection::SetLocalPartyName(const PString & name)
{
  localPartyName = name;
}

PString TelConnection::GetRemotePartyName() const
{
  // The remote party texts are copied out under partyMutex, so a reader never sees a string while
  // a setter on another thread replaces it.
  PScopedLock lock(partyMutex);
  return remotePartyName;
}

void TelConnection::SetRemotePartyName(const PString & name)
{
  PScopedLock lock(partyMutex);
  remotePartyName = name;
}

PString TelConnection::GetRemoteApplication() const
{
  PScopedLock lock(partyMutex);
  return remoteApplication;
}

void TelConnection::SetRemoteApplication(const PString & text)
{
  PScopedLock lock(partyMutex);
  remoteApplication = text;
}

PString TelConnection::GetRemotePartyAddress() const
{
  PScopedLock lock(partyMutex);
  return remotePartyAddress;
}

void TelConnection::SetRemotePartyAddress(const PString & address)
{
  PScopedLock lock(partyMutex);
  remotePartyAddress = address;
}

PString TelConnection::GetCalledUser() const
{
  // calledUser and calledAddress are read without a lock, unlike the remote party texts.
  return calledUser;
}

PString TelConnection::GetCalledAddress() const
{
  return calledAddress;
}

const PGloballyUniqueID & TelConnection::GetIdentifier() const
{
  return callIdentifier;
}

PSafePtr<TelTransport> TelConnection::GetTransport() const
{
  // The base leg has no signalling transport, so callers always get a null pointer from it.
  return nullptr;
}

void TelConnection::SetSecurityMode(const PString & mode)
{
  // CreateRTPSession reads this through GetSecurityMode, so a new mode affects only sessions
  // created afterwards.
  PScopedLock lock(securityModeMutex);
  securityMode = mode;
}

PString TelConnection::GetSecurityMode() const
{
  PScopedLock lock(securityModeMutex);
  return securityMode;
}
