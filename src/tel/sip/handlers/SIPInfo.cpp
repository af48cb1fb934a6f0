/*
 * Keeps the state of one SIP target for the endpoint: its transport, the transactions sent to it,
 * its expiry and registration time, and a result that a caller of WaitForResult blocks on.
 * Subclasses build the REGISTER, MWI SUBSCRIBE, MESSAGE and PING requests, and their OnSuccess and
 * OnFailed set the registered flag and signal the result. The transport is guarded by its own
 * mutex, apart from the object's safe lock that CreateTransport takes. The expiry and HasExpired
 * are what the endpoint's refresh thread reads to resend or drop a handler.
 */
#include "tel/sip/handlers/SIPInfo.h"

#include "pbase/core/trace.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/pdu/SIPRequests.h"
#include "tel/transports/Transport.h"

namespace {

const int MessageExpire = 500;   // seconds a message handler stays registered

// The expiry asked for, or the default lifetime in whole seconds.
int ExpireOrDefault(int expire, const PTimeInterval & timeToLive)
{
  return expire != 0 ? expire : static_cast<int>(timeToLive.GetSeconds());
}

// The creator of a transaction marks it for deletion with its last reference.
SIPTransaction * Owned(SIPTransaction * transaction)
{
  transaction->SetAutoDelete();
  return transaction;
}

}  // namespace


// registrationTime starts at creation, so the expiry of a handler that has not registered yet
// counts from then.
SIPInfo::SIPInfo(SIPEndPoint & ep, const PString & target)
  : endpoint(ep)
  , authentication(PString(), PString())
  , targetURL(target)
  , callID(ep.GenerateCallID())
  , registered(false)
  , expire(0)
  , registrationTime(ep.GetServiceClock().Now())
  , authenticationAttempts(0)
  , success(false)
  , result(false, false)
{
  // The transactions delete themselves once ended and released.
  transactions.SetDeleteObjects(false);
}

SIPInfo::~SIPInfo()
{
  PSafeWriteLock lock(*this);
  ReleaseTransport();
  transactions.RemoveAll();
}

// Fails with 409 when the write lock cannot be held and with 502 when no transport can be made;
// both codes go to the subclass OnFailed.
bool SIPInfo::CreateTransport(const TelTransportAddress & address)
{
  PSafeWriteLock lock(*this);
  if (!lock.IsHeld()) {
    PTRACE(3, "SIPInfo::CreateTransport\tCannot lock the object for Write: " << *this);
    OnFailed(409);
    return false;
  }

  {
    PScopedLock guard(mutex);
    // For a new address the old transport is dropped only once the handler has expired; otherwise
    // an open transport is kept, and a closed one is replaced.
    if (address != targetAddress && transport != nullptr && HasExpired())
      transport = nullptr;
    targetAddress = address;
    if (transport == nullptr || !transport->IsOpen())
      transport = endpoint.CreateTransport(targetAddress);
    if (transport != nullptr) {
      PTRACE(1, "SIP\tCreated Transport for Registrar " << *transport);
      return true;
    }
  }
  PTRACE(2, "SIP\tUnable to create transport for registrar");
  OnFailed(502);
  return false;
}

bool SIPInfo::ReleaseTransport()
{
  PScopedLock guard(mutex);
  if (transport == nullptr)
    return false;
  // Returns whether there was a transport to let go.
  transport->CleanUpOnTermination();
  transport = nullptr;
  return true;
}

PSafePtr<TelTransport> SIPInfo::GetTransport()
{
  PScopedLock guard(mutex);
  return transport;
}

// Walks backwards so that removing entries keeps the remaining indices valid. Every transaction
// not on interfaceAddress is ended as a success and taken out.
bool SIPInfo::TerminateOtherTransactions(const TelTransportAddress & interfaceAddress)
{
  bool removed = false;
  for (PINDEX i = transactions.GetSize(); i-- > 0;) {
    PSafePtr<SIPTransaction> transaction = transactions.GetAt(i, ModeReference);
    if (transaction == nullptr || transaction->GetInterfaceAddress() == interfaceAddress)
      continue;
    transaction->SetTerminated(SIPTransaction::Terminated_Success);
    removed = transactions.Remove(transaction) || removed;
  }
  return removed;
}

bool SIPInfo::HasPendingTransactions() const
{
  for (PSafeList<SIPTransaction>::LockedIterator it(transactions); it != transactions.End(); ++it) {
    PSafePtr<SIPTransaction> transaction = *it;
    if (transaction != nullptr && !transaction->IsTerminated())
      return true;
  }
  return false;
}

bool SIPInfo::IsAwaitingAnswer() const
{
  for (PSafeList<SIPTransaction>::LockedIterator it(transactions); it != transactions.End(); ++it) {
    PSafePtr<SIPTransaction> transaction = *it;
    if (transaction != nullptr && transaction->IsAwaitingAnswer())
      return true;
  }
  return false;
}

void SIPInfo::SetRegistered(bool flag)
{
  registered = flag;
  if (flag)
    registrationTime = endpoint.GetServiceClock().Now();
}

bool SIPInfo::HasExpired() const
{
  const PInt64 elapsed = (endpoint.GetServiceClock().Now() - registrationTime).GetSeconds();
  // A registered handler counts as expired at 90% of its expiry, e.g. 3600 s gives 3240 s, which
  // leaves time to refresh; an unregistered one waits the full expiry. An expire of -1 is always
  // expired.
  const PInt64 lifetime = registered ? static_cast<PInt64>(expire) * 9 / 10 : expire;
  return elapsed >= lifetime;
}

bool SIPInfo::WaitForResult()
{
  result.Wait();
  return success;
}

// success is set before the signal so the waiter reads this outcome.
void SIPInfo::SignalResult(bool succeeded)
{
  success = succeeded;
  result.Signal();
}


SIPRegisterInfo::SIPRegisterInfo(SIPEndPoint & ep, const PString & target, const PString & user,
                                 const PString & pass, int seconds)
  : SIPInfo(ep, target)
{
  expire = ExpireOrDefault(seconds, ep.GetRegistrarTimeToLive());
  authUser = user;
  password = pass;
}

SIPTransaction * SIPRegisterInfo::CreateTransaction(TelTransport & channel)
{
  authentication.SetUserName(authUser);
  authentication.SetPassword(password);
  if (!authRealm.IsEmpty())
    authentication.SetRealm(authRealm);
  // The request carries the registrar time-to-live whenever expire is non-zero, and 0 for an
  // ending; the credentials are set afresh for each request.
  const unsigned seconds = expire != 0 ? static_cast<unsigned>(endpoint.GetRegistrarTimeToLive().GetSeconds()) : 0;
  return Owned(new SIPRegister(endpoint, channel, targetURL, callID, seconds));
}

void SIPRegisterInfo::OnSuccess()
{
  // After a successful ending the handler is unregistered, and the endpoint is told whether this
  // was a registration.
  SetRegistered(expire != 0);
  endpoint.OnRegistered(targetURL.GetHostName(), targetURL.GetUserName(), expire > 0);
  SignalResult(true);
}

void SIPRegisterInfo::OnFailed(int reason)
{
  // A failed ending leaves the handler registered. The transport is released so that the next
  // CreateTransport opens a new one.
  SetRegistered(expire == 0);
  endpoint.OnRegistrationFailed(targetURL.GetHostName(), targetURL.GetUserName(), reason, expire > 0);
  SignalResult(false);
  ReleaseTransport();
}


SIPMWISubscribeInfo::SIPMWISubscribeInfo(SIPEndPoint & ep, const PString & target, int seconds)
  : SIPInfo(ep, target)
{
  expire = ExpireOrDefault(seconds, ep.GetNotifierTimeToLive());
}

SIPTransaction * SIPMWISubscribeInfo::CreateTransaction(TelTransport & channel)
{
  return Owned(new SIPMWISubscribe(endpoint, channel, targetURL, callID, static_cast<unsigned>(expire)));
}

void SIPMWISubscribeInfo::OnSuccess()
{
  SetRegistered(expire != 0);
  SignalResult(true);
}

// Follows the same registered-flag rules as registration, without reports to the endpoint.
void SIPMWISubscribeInfo::OnFailed(int)
{
  SetRegistered(expire == 0);
  SignalResult(false);
}


SIPMessageInfo::SIPMessageInfo(SIPEndPoint & ep, const PString & target, const PString & text)
  : SIPInfo(ep, target)
{
  // Registered at once with 500 s. Messages are never refreshed, so after 450 s the refresh thread
  // marks the handler -1 and a later pass removes it.
  expire = MessageExpire;
  body = text;
  SetRegistered(true);
}

SIPTransaction * SIPMessageInfo::CreateTransaction(TelTransport & channel)
{
  SIPTransaction * message = Owned(new SIPMessage(endpoint, channel, targetURL, body));
  // The Call-ID is taken from each new request so the endpoint can find this handler by Call-ID
  // when the transaction ends.
  callID = message->GetMIME().GetCallID();
  return message;
}

void SIPMessageInfo::OnFailed(int reason)
{
  endpoint.OnMessageFailed(targetURL, reason);
  SignalResult(false);
}


SIPPingInfo::SIPPingInfo(SIPEndPoint & ep, const PString & target, int seconds)
  : SIPInfo(ep, target)
{
  // Defaults to the notifier time-to-live.
  expire = ExpireOrDefault(seconds, ep.GetNotifierTimeToLive());
}

SIPTransaction * SIPPingInfo::CreateTransaction(TelTransport & channel)
{
  SIPTransaction * ping = Owned(new SIPPing(endpoint, channel, targetURL, body));
  callID = ping->GetMIME().GetCallID();
  return ping;
}
