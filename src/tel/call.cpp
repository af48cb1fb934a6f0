/*
 * Relays each leg's events (set-up, alerting, connect, establish, release, user input) to the
 * call's other legs and opens and patches media between them. The leg list does not own its legs,
 * and most methods walk a non-owning copy of it, so legs can join or leave while others are
 * called. fieldsMutex guards the parties, end reason, texts and status. releaseMutex orders leg
 * removal so that the call clears once: it leaves the manager and then signals endCallSyncPoint,
 * which a waiting Clear blocks on.
 */
#include "tel/call.h"

#include "pbase/core/trace.h"
#include "tel/codec/Transcoder.h"
#include "tel/manager.h"
#include "tel/streams/MediaPatch.h"

#include <iomanip>

namespace {

// Compares addresses, so a leg matches only the very connection object.
bool IsLeg(const PSafePtr<TelConnection> & leg, const TelConnection & connection)
{
  return static_cast<const TelConnection *>(leg) == &connection;
}

}  // namespace

TelCall::TelCall(TelManager & callManager)
  : manager(callManager),
    callToken(callManager.GetNextCallToken()),
    isEstablished(false),
    callEndReason(TelConnection::NumCallEndReasons),
    appValue(0),
    failureStatusCode(0),
    cleared(false),
    endCallSyncPoint(false, true)
{
  // Taking a leg out of the list never deletes it.
  connections.SetDeleteObjects(false);
  SetAutoDelete();
  manager.AddCall(*this);
  PTRACE(3, "Call\tCreated " << *this);
}

TelCall::~TelCall()
{
  PTRACE(3, "Call\t" << *this << " destroyed.");
}

void TelCall::PrintOn(std::ostream & strm) const
{
  strm << "Call[" << callToken << ']';
}

void TelCall::CopyConnections(PSafeList<TelConnection> & copy) const
{
  // The copy holds references to the same legs without owning them, so iterating it does not hold
  // the call's list.
  copy.SetDeleteObjects(false);
  copy.CopyFrom(connections);
}

void TelCall::OnEstablishedCall()
{
  manager.OnEstablishedCall(*this);
}

void TelCall::OnCleared()
{
  manager.OnClearedCall(*this);
  // Out of the active calls before a waiter wakes: a call cleared with wait
  // is gone from the manager when the clear returns.
  manager.RemoveCall(*this);
  endCallSyncPoint.Signal();
}

bool TelCall::OnSetUp(TelConnection & connection)
{
  PTRACE(3, "Call\tOnSetUp " << connection);
  {
    PSafeReadLock lock(*this);
    // The lock is not held once the call is being removed, and set-up then fails.
    if (!lock.IsHeld())
      return false;
    PScopedLock fields(fieldsMutex);
    partyA = connection.GetRemotePartyName();
  }

  bool result = false;
  PSafeList<TelConnection> copy;
  CopyConnections(copy);
  for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
    PSafePtr<TelConnection> other = *it;
    // Only the last other leg whose SetUpConnection succeeds decides the result: with B answering
    // true and then C answering false, the result is false.
    if (other != nullptr && !IsLeg(other, connection) && other->SetUpConnection())
      result = other->OnSetUpConnection();
  }
  return result;
}

bool TelCall::OnAlerting(TelConnection & connection)
{
  PTRACE(3, "Call\tOnAlerting " << connection);
  // The name is taken from the leg before the call lock is taken.
  const PString calleeName = connection.GetRemotePartyName();
  {
    PSafeReadLock lock(*this);
    if (!lock.IsHeld())
      return false;
    PScopedLock fields(fieldsMutex);
    partyB = calleeName;
  }

  // Tells the other legs whether the alerting leg already has a stream for session 1.
  const bool withMedia = connection.GetMediaStream(1, true) != nullptr;
  bool alerted = false;
  PSafeList<TelConnection> copy;
  CopyConnections(copy);
  for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
    PSafePtr<TelConnection> other = *it;
    if (other != nullptr && !IsLeg(other, connection) && other->SetAlerting(calleeName, withMedia))
      alerted = true;
  }
  return alerted;
}

TelConnection::AnswerCallResponse TelCall::OnAnswerCall(TelConnection &, const PString &)
{
  // Beyond the named responses: the leg waits for the application.
  return TelConnection::NumAnswerCallResponses;
}

void TelCall::OnAppHook(int)
{
}

bool TelCall::OnConnected(TelConnection & connection)
{
  PTRACE(3, "Call\tOnConnected " << connection);

  bool makeSecondLeg;
  {
    PSafeReadLock lock(*this);
    if (!lock.IsHeld())
      return false;
    // A call with one leg and a party B set still needs its second leg; this is read under the
    // read lock, and the connection is made after the lock is let go.
    makeSecondLeg = connections.GetSize() == 1 && !GetPartyB().IsEmpty();
  }

  if (makeSecondLeg) {
    // When the second leg cannot be made, this leg is released with EndedByNoUser, but OnSetUp
    // still runs and its result is returned.
    if (!manager.MakeConnection(*this, GetPartyB()))
      connection.Release(TelConnection::EndedByNoUser);
    return OnSetUp(connection);
  }

  bool connected = false;
  bool mediaOpen = false;
  PSafeList<TelConnection> copy;
  {
    PSafeReadLock lock(*this);
    if (!lock.IsHeld())
      return false;
    CopyConnections(copy);
    for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
      PSafePtr<TelConnection> leg = *it;
      if (leg == nullptr)
        continue;
      // Only other legs count toward connected; every leg, this one included, has its source
      // streams opened from the formats that all legs share.
      if (!IsLeg(leg, connection) && leg->SetConnected())
        connected = true;
      const TelMediaFormatList formats = GetMediaFormats(*leg, true);
      // Sessions 1 to 3 are tried for each leg; a leg with no format in a session opens nothing
      // there.
      for (unsigned sessionID = 1; sessionID <= 3; ++sessionID) {
        if (OpenSourceMediaStreams(*leg, formats, sessionID))
          mediaOpen = true;
      }
    }
  }

  // Streams start on the copy after the call lock is let go, and only when some other leg
  // connected and some stream opened.
  if (connected && mediaOpen) {
    for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
      PSafePtr<TelConnection> leg = *it;
      if (leg != nullptr)
        leg->StartMediaStreams();
    }
  }

  if (!mediaOpen) {
    PTRACE(3, "Call\tCannot start media streams for " << connection);
    // OnMediaFailed releases the leg and returns false, so the result stays false unless a
    // subclass overrides it.
    mediaOpen = OnMediaFailed(connection);
  }
  return connected && mediaOpen;
}

bool TelCall::OnEstablished(TelConnection & connection)
{
  PTRACE(3, "Call\tOnEstablished " << connection);
  {
    PSafeReadLock lock(*this);
    if (!lock.IsHeld())
      return false;
    // A first check: once the call is established, later legs return at once.
    if (IsEstablished())
      return true;
    // A call with fewer than two legs never counts as established.
    if (connections.GetSize() < 2)
      return false;

    for (PSafeList<TelConnection>::LockedIterator it(connections); it != connections.End(); ++it) {
      PSafePtr<TelConnection> leg = *it;
      // One leg short of EstablishedPhase keeps the whole call unestablished.
      if (leg != nullptr && leg->GetPhase() != TelConnection::EstablishedPhase)
        return false;
    }

    PScopedLock fields(fieldsMutex);
    // Several threads can hold the read lock together, so the flag is checked again under
    // fieldsMutex; OnEstablishedCall then runs once only.
    if (isEstablished)
      return true;
    isEstablished = true;
  }
  OnEstablishedCall();
  return true;
}

void TelCall::OnReleased(TelConnection & connection)
{
  PTRACE(3, "Call\tOnReleased " << connection);
  const TelConnection::CallEndReason reason = connection.GetCallEndReason();
  // Only the first end reason recorded sticks, so the first leg to leave names why the call ended.
  SetCallEndReason(reason);

  PSafePtr<TelConnection> lastLeg;
  bool clearNow = false;
  {
    // Removal and counting happen under one mutex, so a single release sees zero legs and sets
    // cleared, and cleared stops the call from clearing twice.
    PScopedLock lock(releaseMutex);
    connections.Remove(&connection);
    const PINDEX remaining = connections.GetSize();
    // With legs A and B, releasing A leaves B, which is then released with the same reason; B's
    // own release leaves zero legs and clears the call.
    if (remaining == 1)
      lastLeg = connections.GetAt(0, ModeReference);
    else if (remaining == 0 && !cleared)
      cleared = clearNow = true;
  }

  // The remaining leg is released after releaseMutex is let go.
  if (lastLeg != nullptr)
    lastLeg->Release(reason);
  if (clearNow)
    OnCleared();
}

bool TelCall::OpenSourceMediaStreams(TelConnection & connection, const TelMediaFormatList & mediaFormats,
                                     unsigned sessionID)
{
  PTRACE(2, "Call\tOpenSourceMediaStreams for session " << sessionID << " with media "
            << std::setfill(',') << mediaFormats << std::setfill(' '));

  // Add keeps registered formats by name and drops duplicates, so the session's list holds each
  // format once.
  TelMediaFormatList formats;
  for (PINDEX i = 0; i < mediaFormats.GetSize(); ++i) {
    if (mediaFormats[i].GetDefaultSessionID() == sessionID)
      formats.Add(mediaFormats[i]);
  }
  if (formats.IsEmpty())
    return false;

  bool opened = false;
  PSafeList<TelConnection> copy;
  CopyConnections(copy);
  for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
    PSafePtr<TelConnection> other = *it;
    // The formats are opened as source streams on the other legs; true when any of them opens one.
    if (other != nullptr && !IsLeg(other, connection) && other->OpenSourceMediaStream(formats, sessionID))
      opened = true;
  }
  return opened;
}

bool TelCall::PatchMediaStreams(TelConnection & connection, TelMediaStream & source)
{
  PTRACE(3, "Call\tPatchMediaStreams " << connection);
  PSafeReadLock lock(*this);
  if (!lock.IsHeld())
    return false;

  PSafeList<TelConnection> copy;
  CopyConnections(copy);

  // Merges the other legs' payload maps; insert keeps an existing key's entry, so the earlier leg
  // in the list wins on a clash.
  RTP_DataFrame::PayloadMapType map;
  for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
    PSafePtr<TelConnection> other = *it;
    if (other != nullptr && !IsLeg(other, connection)) {
      const RTP_DataFrame::PayloadMapType & otherMap = other->GetRTPPayloadMap();
      map.insert(otherMap.begin(), otherMap.end());
    }
  }
  // With no map from any other leg, the source leg's own map is used.
  if (map.empty())
    map = connection.GetRTPPayloadMap();

  PSafePtr<TelMediaPatch> patch;
  for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
    PSafePtr<TelConnection> other = *it;
    if (other == nullptr || IsLeg(other, connection))
      continue;
    PSafePtr<TelMediaStream> sink = other->OpenSinkMediaStream(source);
    // One other leg without a sink fails the whole patch.
    if (sink == nullptr)
      return false;
    // A single patch, made on first need, feeds every sink; a source that needs no patch thread
    // gets sinks but no patch, and the method still returns true.
    if (source.RequiresPatchThread()) {
      if (patch == nullptr) {
        TelMediaPatch * newPatch = manager.CreateMediaPatch(source);
        if (newPatch == nullptr)
          return false;
        newPatch->SetAutoDelete();
        patch = newPatch;
      }
      patch->AddSink(sink, map);
    }
  }

  if (patch != nullptr) {
    for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
      PSafePtr<TelConnection> leg = *it;
      // Every leg, the source's included, is told of the patch; the flag marks the source leg.
      if (leg != nullptr)
        leg->PatchMediaStream(IsLeg(leg, connection), *patch);
    }
  }
  return true;
}

void TelCall::CloseMediaStreams()
{
  PSafeList<TelConnection> copy;
  CopyConnections(copy);
  for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
    PSafePtr<TelConnection> leg = *it;
    if (leg != nullptr)
      leg->CloseMediaStreams();
  }
}

void TelCall::RemoveMediaStreams()
{
  PSafeList<TelConnection> copy;
  CopyConnections(copy);
  for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
    PSafePtr<TelConnection> leg = *it;
    if (leg != nullptr)
      leg->RemoveMediaStreams();
  }
}

bool TelCall::CanDoMediaBypass(const TelConnection & connection, unsigned sessionID) const
{
  PTRACE(3, "Call\tCanDoMediaBypass " << connection << " session " << sessionID);
  // The first other leg is the one used; a call with only this leg never bypasses.
  PSafePtr<TelConnection> other = GetOtherPartyConnection(connection);
  return other != nullptr && manager.IsMediaBypassPossible(connection, *other, sessionID);
}

bool TelCall::OnMediaFailed(TelConnection & connection)
{
  connection.Release(TelConnection::EndedByCapabilityExchange);
  return false;
}

void TelCall::OnUserInputString(TelConnection & connection, const PString & value)
{
  PSafeList<TelConnection> copy;
  CopyConnections(copy);
  for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
    PSafePtr<TelConnection> leg = *it;
    if (leg == nullptr)
      continue;
    if (IsLeg(leg, connection))
      leg->SetUserInput(value);
    else
      leg->SendUserInputString(value);
  }
}

void TelCall::OnUserInputTone(TelConnection & connection, char tone, int duration)
{
  PSafeList<TelConnection> copy;
  CopyConnections(copy);
  for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
    PSafePtr<TelConnection> leg = *it;
    if (leg == nullptr)
      continue;
    // Other legs get the tone sent on; the originating leg sees it as a string only when it has a
    // duration and is not a space.
    if (!IsLeg(leg, connection))
      leg->SendUserInputTone(tone, duration);
    else if (duration > 0 && tone != ' ')
      leg->OnUserInputString(PString(tone));
  }
}

void TelCall::Clear(TelConnection::CallEndReason reason, bool wait)
{
  PTRACE(3, "Call\tClearing " << *this << " reason=" << reason);
  {
    PSafeReadLock lock(*this);
    if (!lock.IsHeld())
      return;
    // A reason recorded earlier, for example by a leg's release, outranks this one.
    SetCallEndReason(reason);
  }

  PINDEX released = 0;
  PSafeList<TelConnection> copy;
  CopyConnections(copy);
  for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
    PSafePtr<TelConnection> leg = *it;
    if (leg != nullptr) {
      leg->Release(reason);
      ++released;
    }
  }

  // A call whose last leg is already on its way out ends without another
  // release: it is waited for all the same.
  bool ending;
  {
    PScopedLock lock(releaseMutex);
    ending = cleared;
  }
  // The wait happens only when something will signal: a leg was released or clearing is already
  // under way. A call with no legs that has not cleared returns without waiting.
  if (wait && (released > 0 || ending))
    endCallSyncPoint.Wait();
}

void TelCall::SetCallEndReason(TelConnection::CallEndReason reason)
{
  PScopedLock fields(fieldsMutex);
  // NumCallEndReasons marks the reason as unset; once set, the reason never changes.
  if (callEndReason == TelConnection::NumCallEndReasons)
    callEndReason = reason;
}

void TelCall::AddConnection(TelConnection & connection)
{
  connections.Append(&connection);
}

void TelCall::RemoveConnection(TelConnection & connection)
{
  connections.Remove(&connection);
}

PSafePtr<TelConnection> TelCall::GetConnection(PINDEX index, PSafeLockMode mode) const
{
  return connections.GetAt(index, mode);
}

PSafePtr<TelConnection> TelCall::GetOtherPartyConnection(const TelConnection & connection) const
{
  PTRACE(3, "Call\tGetOtherPartyConnection " << connection);
  // Walks the live list, not a copy.
  for (PSafeList<TelConnection>::LockedIterator it(connections); it != connections.End(); ++it) {
    PSafePtr<TelConnection> leg = *it;
    if (leg != nullptr && !IsLeg(leg, connection))
      return leg;
  }
  return nullptr;
}

TelMediaFormatList TelCall::GetMediaFormats(const TelConnection & connection, bool includeSelf) const
{
  TelMediaFormatList result;
  bool first = true;
  PSafeList<TelConnection> copy;
  CopyConnections(copy);
  for (PSafeList<TelConnection>::LockedIterator it(copy); it != copy.End(); ++it) {
    PSafePtr<TelConnection> leg = *it;
    if (leg == nullptr || (!includeSelf && IsLeg(leg, connection)))
      continue;
    // Each leg's formats are widened by the formats transcoders can reach, and the result keeps
    // only those common to all legs: A giving {PCMU, PCMA, PCM-16} and B giving {PCMA, PCM-16,
    // G.729} yields {PCMA, PCM-16}, in A's order.
    const TelMediaFormatList possible = TelTranscoder::GetPossibleFormats(leg->GetMediaFormats());
    if (first) {
      result = possible;
      // Gives the result its own chain, so removals do not reach the first leg's list.
      result.MakeUnique();
      first = false;
      continue;
    }
    // Walks backward, so RemoveAt does not shift entries still to be checked.
    for (PINDEX i = result.GetSize(); i-- > 0; ) {
      // The format is passed as its name, which is matched as a wildcard pattern.
      if (possible.FindFormat(result[i]) == PMaxIndex)
        result.RemoveAt(i);
    }
  }

  // The connection adjusts the common list last.
  connection.AdjustMediaFormats(result);
  // The fill character is set for the list output and reset to a space afterward.
  PTRACE(3, "Call\tGetMediaFormats for " << connection << '\n' << std::setfill('\n') << result << std::setfill(' '));
  return result;
}

PString TelCall::GetPartyA() const
{
  PScopedLock fields(fieldsMutex);
  return partyA;
}

PString TelCall::GetPartyB() const
{
  PScopedLock fields(fieldsMutex);
  return partyB;
}

void TelCall::SetPartyB(const PString & party)
{
  PScopedLock fields(fieldsMutex);
  partyB = party;
}

bool TelCall::IsEstablished() const
{
  PScopedLock fields(fieldsMutex);
  return isEstablished;
}

TelConnection::CallEndReason TelCall::GetCallEndReason() const
{
  PScopedLock fields(fieldsMutex);
  return callEndReason;
}

PString TelCall::GetAppText() const
{
  PScopedLock fields(fieldsMutex);
  return appText;
}

void TelCall::SetAppText(const PString & text)
{
  PScopedLock fields(fieldsMutex);
  appText = text;
}

void TelCall::SetFailureStatus(int code, const PString & text)
{
  PScopedLock lock(fieldsMutex);
  failureStatusCode = code;
  failureStatusText = text;
}

int TelCall::GetFailureStatusCode() const
{
  PScopedLock lock(fieldsMutex);
  return failureStatusCode;
}

PString TelCall::GetFailureStatusText() const
{
  PScopedLock lock(fieldsMutex);
  return failureStatusText;
}
