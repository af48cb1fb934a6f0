// Registration, unregistration, subscription, messages and pings: one
// transmit step that finds or creates the handler of a target and writes its
// request, and the reports of their outcomes.
#include "tel/sip/SIPEndPoint.h"

#include "pbase/core/trace.h"
#include "tel/sip/pdu/SIPTransaction.h"
#include "tel/transports/Transport.h"

namespace {

// Expiry 0 asks for the default lifetime: the transmit step reads 0 as an
// ending, so the default is put in here.
int ExpiryOrDefault(int expire, const PTimeInterval & timeToLive)
{
  return expire != 0 ? expire : static_cast<int>(timeToLive.GetSeconds());
}

}  // namespace

// An expiry of 0 takes the registrar time-to-live, so Register always sends a live registration;
// with wait set it blocks until the handler reports its outcome.
bool SIPEndPoint::Register(const PString & host, const PString & userName, const PString & authName,
                           const PString & password, const PString & realm, int expire, bool wait)
{
  return TransmitSIPInfo(SIP_PDU::Method_REGISTER, host, userName, authName, password, realm, PString(),
                         ExpiryOrDefault(expire, registrarTimeToLive), wait);
}

// Never waits; the default expiry here is also the registrar time-to-live.
bool SIPEndPoint::Ping(const PString & host, const PString & userName, const PString & authName,
                       const PString & password, const PString & realm, int expire)
{
  return TransmitSIPInfo(SIP_PDU::Method_PING, host, userName, authName, password, realm, PString(),
                         ExpiryOrDefault(expire, registrarTimeToLive), false);
}

// Subscriptions take the notifier time-to-live as their default.
bool SIPEndPoint::MWISubscribe(const PString & host, const PString & userName, int expire)
{
  return TransmitSIPInfo(SIP_PDU::Method_SUBSCRIBE, host, userName, PString(), PString(), PString(), PString(),
                         ExpiryOrDefault(expire, notifierTimeToLive), false);
}

// An expiry of 0 ends the subscription, and this fails if no subscription handler exists for the
// user.
bool SIPEndPoint::MWIUnsubscribe(const PString & host, const PString & userName)
{
  return TransmitSIPInfo(SIP_PDU::Method_SUBSCRIBE, host, userName, PString(), PString(), PString(), PString(), 0,
                         false);
}

bool SIPEndPoint::Message(const SIPURL & to, const PString & body)
{
  // A message is a handler of its own for the time it takes: the expiry
  // only has to be non-zero to make one.
  return TransmitSIPInfo(SIP_PDU::Method_MESSAGE, to.AsQuotedString(), to.GetUserName(), PString(), PString(),
                         PString(), body, 1, false);
}

// With a host or a user name, one registration is ended. With both empty, every REGISTER handler
// still registered is ended, and the result is true only if all of them succeed.
bool SIPEndPoint::Unregister(const PString & host, const PString & userName, bool wait)
{
  if (!host.IsEmpty() || !userName.IsEmpty())
    return TransmitSIPInfo(SIP_PDU::Method_REGISTER, host, userName, PString(), PString(), PString(), PString(), 0,
                           wait);

  std::vector<PSafePtr<SIPInfo>> copy;
  for (RegistrationList::LockedIterator it(handlers); it != handlers.End(); ++it)
    copy.push_back(*it);

  bool all = true;
  for (const PSafePtr<SIPInfo> & handler : copy) {
    // UnregisterHandler is evaluated before && all, so one failure does not keep the remaining
    // handlers from being ended.
    if (handler != nullptr && handler->GetMethod() == SIP_PDU::Method_REGISTER && handler->IsRegistered())
      all = UnregisterHandler(*handler, wait) && all;
  }
  return all;
}

// Rebuilds the host text from the target URL, adding the port only when the host has none and it
// differs from the default. For example, port 5080 with a different default turns "registrar" into
// "registrar:5080". The handler is marked unregistered whatever the send returns.
bool SIPEndPoint::UnregisterHandler(SIPInfo & handler, bool wait)
{
  const SIPURL url = handler.GetTargetURL();
  PString hostText = url.GetHostName();
  if (hostText.Find(':') == PMaxIndex && url.GetPort() != 0 && url.GetPort() != GetDefaultSignalPort())
    hostText += psprintf(":%u", static_cast<unsigned>(url.GetPort()));
  const bool sent = Unregister(hostText, url.GetUserName(), wait);
  handler.SetRegistered(false);
  return sent;
}

bool SIPEndPoint::TransmitSIPInfo(SIP_PDU::Methods method, const PString & host, const PString & userName,
                                  const PString & authName, const PString & password, const PString & realm,
                                  const PString & body, int expire, bool wait)
{
  // Nothing is sent without a listener or a host.
  if (!HasListener() || host.IsEmpty())
    return false;

  // A user name without a domain takes the host, e.g. "100" with host "registrar" becomes
  // "100@registrar"; an empty user falls back to defaultLocalPartyName.
  PString adjustedUser = userName.IsEmpty() ? defaultLocalPartyName : userName;
  if (adjustedUser.Find('@') == PMaxIndex)
    adjustedUser += "@" + host;

  PString targetHost;
  WORD targetPort;
  // With a proxy set, requests go to the proxy on its port, or on the default signal port when
  // that port is 0; otherwise they go to the given host. The address is always UDP.
  if (proxy.GetHostName().IsEmpty()) {
    const SIPURL hostUrl(host);
    targetHost = hostUrl.GetHostName();
    targetPort = hostUrl.GetPort();
  }
  else {
    targetHost = proxy.GetHostName();
    targetPort = proxy.GetPort() != 0 ? proxy.GetPort() : GetDefaultSignalPort();
  }
  const TelTransportAddress target("udp$" + targetHost + psprintf(":%u", static_cast<unsigned>(targetPort)));

  PSafePtr<SIPInfo> handler = handlers.FindSIPInfoByUrl(adjustedUser, method, true);
  // An existing handler keeps its stored credentials and body unless new non-empty ones are given;
  // only its expiry is always replaced.
  if (handler != nullptr && handler.SetSafetyMode(ModeReadWrite)) {
    if (!password.IsEmpty())
      handler->SetPassword(password);
    if (!realm.IsEmpty())
      handler->SetAuthRealm(realm);
    if (!authName.IsEmpty())
      handler->SetAuthUser(authName);
    if (!body.IsEmpty())
      handler->SetBody(body);
    handler->SetExpire(expire);
  }
  else {
    // An ending with no matching handler fails at once rather than creating a handler just to
    // unregister it.
    if (expire == 0) {
      PTRACE(3, "Failed to UNREGISTER. Active SIP transaction is not found for " << host);
      return false;
    }
    SIPInfo * created;
    switch (method) {
      case SIP_PDU::Method_REGISTER:
        created = new SIPRegisterInfo(*this, adjustedUser, authName, password, expire);
        break;
      case SIP_PDU::Method_SUBSCRIBE:
        created = new SIPMWISubscribeInfo(*this, adjustedUser, expire);
        break;
      case SIP_PDU::Method_MESSAGE:
        created = new SIPMessageInfo(*this, adjustedUser, body);
        break;
      case SIP_PDU::Method_PING:
        created = new SIPPingInfo(*this, adjustedUser, expire);
        break;
      default:
        PTRACE(1, "SIP\tUnknown SIP request method " << method);
        return false;
    }
    // New handlers delete themselves with their last reference; the list is given the raw pointer
    // once the read-write PSafePtr holds it.
    created->SetAutoDelete();
    handler = PSafePtr<SIPInfo>(created, ModeReadWrite);
    if (!realm.IsEmpty())
      handler->SetAuthRealm(realm);
    handlers.Append(created);
  }

  // A handler that gets no transport is taken out of the list, whether it is new or not.
  if (!handler->CreateTransport(target)) {
    handlers.Remove(handler);
    return false;
  }

  PSafePtr<TelTransport> transport = handler->GetTransport();
  // An ending drops outstanding transactions first, so that only the ending request is pending on
  // the handler.
  if (expire == 0)
    handler->RemoveAllTransactions();
  // The result is reset before writing so that the wait below reports this request and not an
  // earlier one.
  if (wait)
    handler->ResetResult();

  // WriteSIPInfo runs once per interface with the handler as its data, and a failed write removes
  // the handler. A null transport skips the write.
  if (transport != nullptr && !transport->WriteOnEachInterface(&SIPEndPoint::WriteSIPInfo, handler)) {
    PTRACE(1, "SIP\tCould not write to " << target << " - " << transport->GetErrorText());
    handlers.Remove(handler);
    return false;
  }

  if (!wait)
    return true;
  // The read-write lock is dropped to a plain reference before blocking, so the handler is not
  // held locked while its answer is awaited.
  handler.SetSafetyMode(ModeReference);
  return handler->WaitForResult();
}

// Callback for WriteOnEachInterface. It builds the handler's request for this interface, adds
// credentials when its authentication is valid, and keeps the transaction on the handler only if
// it starts.
bool SIPEndPoint::WriteSIPInfo(TelTransport & transport, void * data)
{
  SIPInfo * handler = static_cast<SIPInfo *>(data);
  if (handler == nullptr)
    return false;
  PSafePtr<SIPTransaction> request(handler->CreateTransaction(transport));
  request->SetAutoDelete();
  if (handler->GetAuthentication().IsValid())
    handler->GetAuthentication().Authorise(*request);
  if (request->Start()) {
    handler->AppendTransaction(request);
    return true;
  }
  PTRACE(2, "SIP\tDid not start transaction on " << transport);
  return false;
}

// Falls back to the default local URL when no REGISTER handler matches the host or the match
// cannot be read-locked.
SIPURL SIPEndPoint::GetRegisteredPartyName(const PString & host)
{
  PSafePtr<SIPInfo> handler = handlers.FindSIPInfoByDomain(host, SIP_PDU::Method_REGISTER, true);
  if (handler != nullptr && handler.SetSafetyMode(ModeReadOnly))
    return handler->GetTargetURL();
  return GetDefaultLocalURL();
}

// Copies out the credentials of the handler found for the realm; returns false if there is none or
// it cannot be read-locked.
bool SIPEndPoint::GetAuthentication(const PString & realm, SIPAuthentication & authentication)
{
  PSafePtr<SIPInfo> handler = handlers.FindSIPInfoByAuthRealm(realm, PString(), true);
  if (handler == nullptr || !handler.SetSafetyMode(ModeReadOnly))
    return false;
  authentication = handler->GetAuthentication();
  return true;
}

// An empty realm is never known.
bool SIPEndPoint::IsKnownRealm(const PString & realm) const
{
  return !realm.IsEmpty() && handlers.FindSIPInfoByAuthRealm(realm, PString(), false) != nullptr;
}

// Like GetAuthentication, but callable on a const endpoint, and it rejects an empty realm at once.
bool SIPEndPoint::GetRealmCredentials(const PString & realm, SIPAuthentication & authentication) const
{
  if (realm.IsEmpty())
    return false;
  PSafePtr<SIPInfo> handler = handlers.FindSIPInfoByAuthRealm(realm, PString(), false);
  if (handler == nullptr || !handler.SetSafetyMode(ModeReadOnly))
    return false;
  authentication = handler->GetAuthentication();
  return true;
}

// Failures are reported as 408. For REGISTER, the host from the From header is cut after any '$',
// e.g. "udp$registrar" gives "registrar", and the last flag is true when the request asked for a
// non-zero expiry. The handler check and the removal of the transaction come after the reports.
void SIPEndPoint::OnTransactionFailed(SIPTransaction & transaction)
{
  const SIPMIMEInfo & mime = transaction.GetMIME();
  if (transaction.GetMethod() == SIP_PDU::Method_REGISTER) {
    const SIPURL from(mime.GetFrom());
    PString host = from.GetHostName();
    const PINDEX dollar = host.Find('$');
    if (dollar != PMaxIndex)
      host = host.Mid(dollar + 1);
    OnRegistrationFailed(host, from.GetUserName(), 408, mime.GetExpires(0) != 0);
  }
  else if (transaction.GetMethod() == SIP_PDU::Method_MESSAGE)
    OnMessageFailed(SIPURL(mime.GetTo()), 408);
  OnHandlerTransactionEnded(transaction);
  RemoveTransaction(transaction);
}

// The handler is found by Call-ID, which is why message and ping handlers copy the Call-ID of each
// request they create. The wait is abandoned only once no transaction of the handler is still
// running.
void SIPEndPoint::OnHandlerTransactionEnded(SIPTransaction & transaction)
{
  PSafePtr<SIPInfo> handler = handlers.FindSIPInfoByCallID(transaction.GetMIME().GetCallID());
  if (handler != nullptr && !handler->HasPendingTransactions())
    handler->AbandonWait();
}

// The default hooks do nothing.
void SIPEndPoint::OnRegistered(const PString &, const PString &, bool)
{
}

void SIPEndPoint::OnRegistrationFailed(const PString &, const PString &, int, bool)
{
}

void SIPEndPoint::OnMessageFailed(const SIPURL &, int)
{
}
