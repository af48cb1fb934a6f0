/*
 * Runs one SIP request from sending to its end. Start writes it and arms a retry timer and a
 * completion timer; the timer notifiers queue HandleRetryTimer and HandleCompletionTimer on the
 * job pool, each under its own reference, so they run outside the timer thread. OnReceivedResponse
 * moves the state forward and reports to the connection or the endpoint. SetTerminated and Abort
 * both go through EnterTerminated, which stops the timers and releases Wait, and then drop the two
 * references the transaction took on itself in its constructor. Every step that changes state runs
 * under the transaction's mutex.
 */
#include "tel/sip/pdu/SIPTransaction.h"

#include "pbase/core/trace.h"
#include "pbaseex/Job/jobthreadspool.h"
#include "tel/sip/SIPConnection.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/transports/Transport.h"

namespace {

// In the order of the States enumeration, which GetStateName indexes.
const char * const StateNames[SIPTransaction::NumStates] = {
  "NotStarted", "Trying", "Proceeding", "Cancelling", "Completed", "Terminated_Success",
  "Terminated_Timeout", "Terminated_RetriesExceeded", "Terminated_TransportError", "Terminated_Cancelled"
};

// Used as the completion time of an INVITE after a provisional response when the request has no
// Expires.
const DWORD DefaultInviteExpires = 180;   // seconds of ringing without an Expires header

}  // namespace

SIPTransaction::SIPTransaction(SIPConnection & conn, TelTransport & channel, Methods meth)
  : SIP_PDU(meth, conn, channel)
  , retryTimer(conn.GetEndPoint().GetServiceClock().GetTimerList(), 0)
  , completionTimer(conn.GetEndPoint().GetServiceClock().GetTimerList(), 0)
  , endpoint(conn.GetEndPoint())
  , transport(channel)
  , transportHold(channel.IsAutoDelete() ? &channel : nullptr)
  , connection(&conn)
  , state(NotStarted)
  , handlingFinalAnswer(false)
  , retry(1)
  , completed(false, true)
  , released(false)
{
  // The transport is held through the transaction's own reference, and transportHold keeps a
  // transport that deletes itself alive as long as the transaction.
  SetTransport(&channel);
  retryTimer.SetNotifier(PCREATE_NOTIFIER(OnRetry));
  completionTimer.SetNotifier(PCREATE_NOTIFIER(OnCompletionTimeout));
  // Two self references, both dropped by ReleaseSelf on termination; until then no outside holder
  // is needed to keep the transaction alive.
  AddReference();
  AddReference();
  PTRACE(3, "SIP\tTransaction " << GetMIME().GetCSeq() << " created.");
}

// SIP_PDU is default-built here: the request kind fills it by calling SIP_PDU::Construct after
// this constructor.
SIPTransaction::SIPTransaction(SIPEndPoint & ep, TelTransport & channel)
  : retryTimer(ep.GetServiceClock().GetTimerList(), 0)
  , completionTimer(ep.GetServiceClock().GetTimerList(), 0)
  , endpoint(ep)
  , transport(channel)
  , transportHold(channel.IsAutoDelete() ? &channel : nullptr)
  , connection(nullptr)
  , state(NotStarted)
  , handlingFinalAnswer(false)
  , retry(1)
  , completed(false, false)
  , released(false)
{
  SetTransport(&channel);
  retryTimer.SetNotifier(PCREATE_NOTIFIER(OnRetry));
  completionTimer.SetNotifier(PCREATE_NOTIFIER(OnCompletionTimeout));
  AddReference();
  AddReference();
}

SIPTransaction::~SIPTransaction()
{
  // Both timers are stopped before the members go, so neither is left running on a destroyed
  // transaction.
  retryTimer.Stop();
  completionTimer.Stop();
  PTRACE(3, "SIP\tTransaction " << GetMIME().GetCSeq() << " destroyed.");
}

SIPConnection * SIPTransaction::GetConnection() const
{
  return connection;
}

const char * SIPTransaction::GetStateName(int s)
{
  // Any value outside the enumeration, NumStates included, gives "<unknown>".
  return s >= 0 && s < NumStates ? StateNames[s] : "<unknown>";
}

PTimeInterval SIPTransaction::RetryInterval(const PTimeInterval & minimum, const PTimeInterval & maximum,
                                            unsigned count)
{
  // Doubling stops at the cap, so no count shifts past the width or wraps.
  PInt64 interval = minimum.GetMilliSeconds();
  const PInt64 cap = maximum.GetMilliSeconds();
  // With minimum 500 ms and maximum 4000 ms, count 2 gives 2000 ms and count 5 stops at 4000 ms;
  // count 0 gives the minimum, and a minimum above the maximum gives the maximum.
  for (unsigned i = 0; i < count && interval < cap; ++i)
    interval *= 2;
  return PTimeInterval(interval > cap ? cap : interval);
}

void SIPTransaction::SetDefaultInterfaceAddress()
{
  // An address already set is kept.
  if (!GetInterfaceAddress().IsEmpty())
    return;
  switch (GetMethod()) {
    // These methods are written from the transport's local address; every other method uses its
    // local write address.
    case Method_ACK: case Method_OPTIONS: case Method_BYE: case Method_NOTIFY: case Method_REFER:
    case Method_INFO:
      SetInterfaceAddress(transport.GetLocalAddress());
      break;
    default:
      SetInterfaceAddress(transport.GetLocalWriteAddress());
  }
}

bool SIPTransaction::Start()
{
  PScopedLock lock(mutex);
  // A transaction starts only once; a second call returns false and sends nothing.
  if (state != NotStarted)
    return false;

  if (connection != nullptr) {
    connection->OnStartTransaction(*this);
    // Credentials are added before the first write, so every retransmission carries them too.
    connection->GetAuthentication().Authorise(*this);
  }
  else
    endpoint.OnStartTransaction(*this);

  state = Trying;
  // retry counts retransmissions from zero; the first retry timer fires after the minimum
  // interval.
  retry = 0;
  retryTimer = endpoint.GetRetryTimeoutMin();
  SetDefaultInterfaceAddress();
  completionTimer = GetMethod() == Method_INVITE ? endpoint.GetInviteTimeout() : endpoint.GetNonInviteTimeout();

  // A dialog request goes through the connection to its send address; an endpoint request is
  // written straight to the transport.
  const bool written = connection != nullptr ? connection->SendPDU(*this, GetSendAddress(*connection))
                                             : Write(transport, GetInterfaceAddress());
  if (written)
    return true;
  // A failed write terminates the transaction and drops its self references.
  SetTerminated(Terminated_TransportError);
  return false;
}

void SIPTransaction::Wait()
{
  {
    PScopedLock lock(mutex);
    // A transaction already completed or terminated returns at once without blocking.
    if (state >= Completed) {
      PTRACE(1, "SIPTransaction::Wait() failed because transaction is already completed: " << static_cast<int>(state));
      return;
    }
    if (state == NotStarted && !Start()) {
      PTRACE(1, "SIPTransaction::Wait() failed Start() function failed");
      return;
    }
  }
  // The mutex is released before blocking, so response and timer handling can take it and signal
  // the sync point.
  completed.Wait();
}

bool SIPTransaction::Cancel()
{
  PScopedLock lock(mutex);
  if (state != Trying && state != Proceeding)
    return false;
  return SendCANCEL();
}

bool SIPTransaction::SendCANCEL()
{
  PScopedLock lock(mutex);
  const SIPMIMEInfo & mime = GetMIME();
  SIP_PDU cancel(Method_CANCEL, GetURI(), mime.GetTo(), mime.GetFrom(), mime.GetCallID(),
                 mime.GetCSeqNumber(), GetInterfaceAddress());
  cancel.GetMIME().SetVia(mime.GetTopVia());
  if (!cancel.Write(transport, GetInterfaceAddress())) {
    SetTerminated(Terminated_TransportError);
    return false;
  }
  // Only the first CANCEL changes state and restarts the retry timer at the minimum; a resent
  // CANCEL leaves the back-off running.
  if (state < Cancelling) {
    state = Cancelling;
    retry = 0;
    retryTimer = endpoint.GetRetryTimeoutMin();
  }
  return true;
}

bool SIPTransaction::ResendRequest()
{
  PScopedLock lock(mutex);
  // While cancelling, a retry resends the CANCEL and not the original request.
  if (state == Cancelling)
    return SendCANCEL();
  if (Write(transport, GetInterfaceAddress()))
    return true;
  SetTerminated(Terminated_TransportError);
  return false;
}

bool SIPTransaction::OnReceivedResponse(SIP_PDU & response)
{
  PScopedLock lock(mutex);
  const PString cseq = response.GetMIME().GetCSeq();
  // A response to the CANCEL ends the transaction as cancelled and is reported as not taken.
  if (cseq.Find("CANCEL") != PMaxIndex) {
    SetTerminated(Terminated_Cancelled);
    return false;
  }
  // The CSeq must name this request's method, for example "7 INVITE" for an INVITE.
  if (cseq.Find(GetMethodName(GetMethod())) == PMaxIndex) {
    PTRACE(3, "SIP\tTransaction " << cseq << " response not for " << *this);
    return false;
  }

  // Read before the state changes, so only the first final response is reported; Cancelling also
  // counts as in progress.
  const bool wasInProgress = state < Completed;
  if (response.GetStatusCode() < 200) {
    PTRACE(3, "SIP\tTransaction " << cseq << " proceeding.");
    state = Proceeding;
    retry = 0;
    if (GetMethod() == Method_INVITE) {
      // An INVITE that got a provisional stops retransmitting and waits for its final for up to
      // its Expires seconds, 180 without it.
      retryTimer.Stop(false);
      completionTimer = PTimeInterval(0, static_cast<long>(GetMIME().GetExpires(DefaultInviteExpires)));
    }
    else {
      // A non-INVITE keeps retransmitting, now at the maximum interval, and its completion timer
      // starts again.
      retryTimer = endpoint.GetRetryTimeoutMax();
      completionTimer = endpoint.GetNonInviteTimeout();
    }
    if (connection != nullptr)
      connection->OnReceivedResponse(*this, response);
    else
      endpoint.OnReceivedResponse(*this, response);
    return true;
  }

  PTRACE(3, "SIP\tTransaction " << cseq << " completed.");
  // Completed, but awaited until the answer has been handled, so that no
  // one takes the request for unanswered in between.
  struct Handling
  {
    std::atomic<bool> & flag;
    // The flag is cleared on every return path, including the early return after OnCompleted.
    ~Handling() { flag = false; }
  } handling{handlingFinalAnswer};
  handlingFinalAnswer = true;
  state = Completed;
  completed.Signal();
  retryTimer.Stop(false);
  const bool registered = GetMethod() == Method_REGISTER && response.GetStatusCode() < 300;
  // A 2xx to REGISTER skips the hold time and terminates as success once OnCompleted accepts it.
  if (registered)
    completionTimer.Stop(false);
  else
    completionTimer = GetMethod() == Method_INVITE ? endpoint.GetAckTimeout() : endpoint.GetPduCleanUpTimeout();

  if (wasInProgress) {
    if (connection != nullptr)
      connection->OnReceivedResponse(*this, response);
    else
      endpoint.OnReceivedResponse(*this, response);
  }

  if (!OnCompleted(response))
    return false;
  if (registered)
    SetTerminated(Terminated_Success);
  return true;
}

bool SIPTransaction::OnCompleted(SIP_PDU &)
{
  return true;
}

bool SIPTransaction::EnterTerminated(States newState)
{
  PScopedLock lock(mutex);
  // The timers are stopped even when the transaction had already ended.
  retryTimer.Stop(false);
  completionTimer.Stop(false);

  if (IsTerminated()) {
    PTRACE(3, "SIP\tTried to set state " << GetStateName(newState) << " for transaction " << GetMIME().GetCSeq()
           << " but already terminated ( " << GetStateName(state) << ")");
    return false;
  }

  const States oldState = state;
  state = newState;
  PTRACE(3, "SIP\tSet state " << GetStateName(newState) << " for transaction " << GetMIME().GetCSeq());
  // A transaction reaching Completed signalled the sync point already, so it is signalled here
  // only from the other states.
  if (oldState != Completed)
    completed.Signal();
  return true;
}

void SIPTransaction::ReleaseSelf()
{
  // The flag makes a second call do nothing, so the two references taken in the constructor are
  // dropped exactly once.
  if (!released) {
    released = true;
    RemoveReference();
    RemoveReference();
  }
}

void SIPTransaction::SetTerminated(States newState)
{
  PScopedLock lock(mutex);
  if (!EnterTerminated(newState))
    return;

  // Success and failure are reported to the connection when there is one, otherwise to the
  // endpoint; the references are dropped only after reporting.
  if (connection != nullptr) {
    if (newState == Terminated_Success)
      connection->OnTransactionCompleted(*this);
    else
      connection->OnTransactionFailed(*this);
  }
  else if (newState == Terminated_Success)
    endpoint.OnTransactionCompleted(*this);
  else
    endpoint.OnTransactionFailed(*this);

  ReleaseSelf();
}

void SIPTransaction::Abort()
{
  PScopedLock lock(mutex);
  if (EnterTerminated(Terminated_Cancelled))
    ReleaseSelf();
}

void SIPTransaction::QueueJob(void (SIPTransaction::*function)(), const char * name)
{
  // No job is queued when no reference can be taken; otherwise the handler drops that reference
  // when it ends.
  if (!AddReference())
    return;
  PSafePtr<Job> job(new SimpleClassJob<SIPTransaction>(this, function));
  job->SetAutoDelete();
  job->SetName(name);
  JobThreadsPool::Instance()->Submit(job);
}

void SIPTransaction::OnRetry(PTimer &, int)
{
  QueueJob(&SIPTransaction::HandleRetryTimer, "SIPTransaction::HandleRetryTimer");
}

void SIPTransaction::OnCompletionTimeout(PTimer &, int)
{
  QueueJob(&SIPTransaction::HandleCompletionTimer, "SIPTransaction::HandleCompletionTimer");
}

void SIPTransaction::HandleRetryTimer()
{
  {
    PScopedLock lock(mutex);
    // A retry that fired while the transaction ended (aborted with its
    // endpoint, perhaps) has nothing left to do.
    if (!IsTerminated()) {
      ++retry;
      PTRACE(3, "SIP\tTransaction " << GetMIME().GetCSeq() << " timeout, making retry " << retry);
      // With a maximum of 7 retries, retries 1 to 6 resend and the seventh firing terminates;
      // after retry 1 the next interval is twice the minimum.
      if (retry >= endpoint.GetMaxRetries())
        SetTerminated(Terminated_RetriesExceeded);
      else if (ResendRequest())
        retryTimer = RetryInterval(endpoint.GetRetryTimeoutMin(), endpoint.GetRetryTimeoutMax(), retry);
    }
  }
  // Dropped after the lock is released, since the last reference may delete the transaction and
  // its mutex.
  RemoveReference();
}

void SIPTransaction::HandleCompletionTimer()
{
  {
    PScopedLock lock(mutex);
    // Completed means the hold time after a final response is over; any other unfinished state
    // means no final arrived in time. An already terminated transaction is left as it is.
    SetTerminated(state == Completed ? Terminated_Success : Terminated_Timeout);
  }
  RemoveReference();
}
