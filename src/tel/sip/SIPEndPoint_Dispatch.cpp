// Reading and dispatching received messages, the fixed answers outside a
// call, and the endpoint's handling of responses to its own transactions.
#include "tel/sip/SIPEndPoint.h"

#include "pbase/core/trace.h"
#include "tel/call.h"
#include "tel/manager.h"
#include "tel/sip/SIPConnection.h"
#include "tel/sip/pdu/SIPTransaction.h"
#include "tel/transports/Transport.h"

#ifdef _WIN32
#include <winsock2.h>
#endif

#include <climits>
#include <vector>

namespace {

// Used when a 2xx grants no lifetime: no usable "expires" on the chosen Contact and no Expires
// header, or a granted value of 0.
constexpr int DefaultGrantedExpiry = 3600;
// Added to a 423's suggestion that equals the Expires we already sent, so the retry asks for more
// than what was refused: Min-Expires 300 against our 300 is retried with 360.
constexpr int IntervalTooBriefIncrement = 60;
// Challenges are answered while fewer than this many attempts were made: with counts 0 to 9 ten
// retries go out, and the eleventh challenge fails the handler with 401.
constexpr int MaxAuthenticationAttempts = 10;

// The first header of a request's identity that is missing, or null.
const char * MissingHeader(const SIP_PDU & pdu)
{
  // The checks run in this order, so the first header missing is the one named; a request without
  // Via is refused silently by OnReceivedPDU because its answer would have no address.
  const SIPMIMEInfo & mime = pdu.GetMIME();
  if (mime.GetVia().IsEmpty())
    return "Via";
  if (mime.GetFrom().IsEmpty())
    return "From";
  if (mime.GetTo().IsEmpty())
    return "To";
  if (mime.GetCallID().IsEmpty())
    return "Call-ID";
  if (mime.GetCSeq().IsEmpty())
    return "CSeq";
  return nullptr;
}

// A read on a datagram transport that failed for one datagram alone: an
// empty one, one too large for the buffer, or an ICMP port-unreachable drawn
// by a datagram sent earlier. The socket is still good and reading goes on;
// anything else ends it.
bool IsOneDatagramFailed(const TelTransport & transport)
{
  if (transport.IsReliable())
    return false;
  // A failed read that still reports ErrNone counts as one bad datagram, as does an oversized one;
  // the socket is kept.
  const PChannel::ErrorCode code = transport.GetErrorCode(PChannel::ReadGroup);
  if (code == PChannel::ErrNone || code == PChannel::ErrBufferTooSmall)
    return true;
#ifdef _WIN32
  // On Windows a datagram socket reports an ICMP port-unreachable as WSAECONNRESET on the next
  // read; the error mark is masked off before comparing.
  return (transport.GetErrorNumber(PChannel::ReadGroup) & ~PChannel::Win32ErrorMark) == WSAECONNRESET;
#else
  return false;
#endif
}

// The Contact entries of a header value: one per line and per comma outside
// angle brackets and quotes.
std::vector<PString> ContactEntries(const PString & contacts)
{
  // Separators split only where the nesting of the value is outside brackets and quotes:
  // "<sip:a@h;x=1,2>, <sip:b@h>" gives two entries, not three.
  std::vector<PString> entries;
  PString current;
  SIPValueNesting nesting(contacts);
  for (PINDEX i = 0; i < contacts.GetLength(); ++i) {
    const char c = contacts[i];
    if (nesting.IsOutside(i) && (c == ',' || c == '\n')) {
      entries.push_back(current.Trim());
      current.MakeEmpty();
    }
    else
      current += c;
  }
  // The last entry is kept only when it is not blank, so a trailing comma adds nothing.
  if (!current.Trim().IsEmpty())
    entries.push_back(current.Trim());
  return entries;
}

// The expiry a 2xx grants the request: the "expires" of the request's own
// Contact among the registrar's list (the first entry when none is ours),
// read from the URL and then from the header parameter; else the Expires
// header; 0 counts as the default.
int GrantedExpiry(const SIP_PDU & request, const SIP_PDU & response)
{
  // Our own Contact is compared as a parsed URL, so spacing and quoting in the registrar's list do
  // not prevent a match.
  const SIPURL ours(request.GetMIME().GetContact());
  const std::vector<PString> entries = ContactEntries(response.GetMIME().GetContact());
  PString contact = entries.empty() ? PString() : entries.front();
  for (const PString & entry : entries) {
    if (SIPURL(entry) == ours) {
      contact = entry;
      break;
    }
  }

  // Example: for "<sip:a@h>;expires=120" the URL carries no "expires", so the URL read gives 0 and
  // the header parameter then gives 120.
  int granted = static_cast<int>(SIPURL(contact).GetParamVars().GetValueOr("expires").AsUnsigned());
  if (granted == 0 && SIPMIMEInfo::HasFieldParameter("expires", contact))
    granted = static_cast<int>(SIPMIMEInfo::GetFieldParameter("expires", contact).AsUnsigned());
  // GetExpires is given the default, so a response without Expires yields 3600; an explicit
  // Expires of 0 also ends as 3600 through the last line.
  if (granted == 0)
    granted = static_cast<int>(response.GetMIME().GetExpires(DefaultGrantedExpiry));
  return granted != 0 ? granted : DefaultGrantedExpiry;
}

// The methods that belong to handlers in the RegistrationList; only these are retried after
// 401/407 or 423, or updated on a 2xx.
bool IsHandlerMethod(int method)
{
  return method == SIP_PDU::Method_REGISTER || method == SIP_PDU::Method_SUBSCRIBE ||
         method == SIP_PDU::Method_MESSAGE;
}

}  // namespace


bool SIPEndPoint::WaitForPDU(TelTransport & transport)
{
  // Auto-delete keeps the message alive while a connection's queue still holds it after this
  // method returns.
  PSafePtr<SIP_PDU> pdu(new SIP_PDU);
  pdu->SetAutoDelete();
  PTRACE(4, "SIP\tWaiting for PDU on " << transport);

  if (pdu->Read(transport)) {
    OnReceivedPDU(transport, *pdu);
    return true;
  }
  // A closed transport ends the read loop whatever the error was.
  if (!transport.IsOpen())
    return false;

  const PChannel::ErrorCode code = transport.GetErrorCode(PChannel::ReadGroup);
  // No error but no bytes counts as an empty read; a timeout or a one-datagram failure keeps the
  // loop going, and any other error ends it.
  if (code != PChannel::ErrNone || transport.GetLastReadCount() < 1) {
    PTRACE_IF(2, code != PChannel::ErrTimeout, "SIP\tRead of no message on " << transport << ": "
                                                << transport.GetErrorText(PChannel::ReadGroup));
    return code == PChannel::ErrTimeout || IsOneDatagramFailed(transport);
  }

  PTRACE(1, "SIP\tMalformed request received on " << transport);
  // What could not be read has no usable Via: the answer goes to whoever
  // sent the datagram, and only a request is answered.
  if (pdu->GetMethod() != SIP_PDU::NumMethods && pdu->GetMethod() != SIP_PDU::Method_ACK) {
    // Bytes were read but did not parse. NumMethods marks a response, which is never answered, and
    // ACK gets no answer either; the refusal code the parser set wins over the plain 400.
    SIP_PDU response(*pdu, pdu->GetRefusalCode() != 0 ? pdu->GetRefusalCode() : 400);
    if (transport.IsReliable())
      response.Write(transport, transport.GetLocalAddress());
    else
      response.WriteTo(transport, transport.GetLocalAddress(), transport.GetLastReceivedAddress());
  }
  return true;
}

bool SIPEndPoint::SendResponse(TelTransport & transport, SIP_PDU & request, int code, const char * extra,
                               const SIPURL * contact)
{
  // The response is built from the request, so it keeps the request's identity headers and Via.
  SIP_PDU response(request, code, nullptr, extra);
  if (contact != nullptr)
    response.GetMIME().SetContact(*contact);
  // 405 answers the REGISTER and SUBSCRIBE this endpoint does not serve, and Allow tells the peer
  // that only INVITE is taken.
  if (code == 405)
    response.GetMIME().SetAllow("INVITE");
  // On a reliable transport the answer goes back on the same connection; a datagram goes to the
  // address the adjusted Via names.
  if (transport.IsReliable())
    return response.Write(transport, request.GetInterfaceAddress());
  return response.WriteTo(transport, request.GetInterfaceAddress(), request.GetViaAddress(*this));
}

bool SIPEndPoint::OnReceivedPDU(TelTransport & transport, SIP_PDU & pdu)
{
  const bool isRequest = pdu.GetMethod() != SIP_PDU::NumMethods;
  const char * missing = MissingHeader(pdu);
  // Repeated single headers are looked for only when none is missing, so one problem is reported
  // per message.
  const char * repeated = missing == nullptr ? pdu.GetMIME().FindRepeatedSingleHeader() : nullptr;
  if (missing != nullptr || repeated != nullptr) {
    const PString problem = missing != nullptr ? psprintf("Missing %s header", missing)
                                               : psprintf("Repeated %s header", repeated);
    PTRACE(2, "SIP\tReceived message: " << problem << ", " << (isRequest ? "refused" : "dropped"));
    // A request without Via is refused silently, since it gives no address to answer; responses
    // and ACKs are dropped silently too.
    if (isRequest && pdu.GetMethod() != SIP_PDU::Method_ACK && (missing == nullptr || strcmp(missing, "Via") != 0)) {
      pdu.AdjustVia(transport);
      SendResponse(transport, pdu, 400, problem);
    }
    return false;
  }

  // Via is adjusted against the transport before anything can answer, since SendResponse derives
  // the reply address from it.
  if (isRequest)
    pdu.AdjustVia(transport);

  // Messages of a call are found by Call-ID, the token the connection was entered under in
  // OnReceivedINVITE.
  PSafePtr<SIPConnection> connection = GetSIPConnectionWithLock(pdu.GetMIME().GetCallID(), ModeReadOnly);
  if (connection != nullptr) {
    if (!isRequest) {
      // A response to the connection's INVITE calls EndConnect with the interface that INVITE went
      // out on, as OnReceivedResponse does for REGISTER and SUBSCRIBE.
      PSafePtr<SIPTransaction> transaction = connection->GetTransaction(pdu.GetTransactionKey());
      if (transaction != nullptr && transaction->GetMethod() == SIP_PDU::Method_INVITE)
        transport.EndConnect(transaction->GetInterfaceAddress());
    }
    connection->QueuePDU(pdu);
    return true;
  }

  // Returns true only when a connection or the INVITE or NOTIFY path took the message; every fixed
  // answer below returns false.
  switch (pdu.GetMethod()) {
    case SIP_PDU::Method_INVITE:
      return OnReceivedINVITE(transport, pdu);

    // An ACK outside a call belongs to no transaction and is never answered.
    case SIP_PDU::Method_ACK:
      return false;

    case SIP_PDU::Method_OPTIONS:
      SendResponse(transport, pdu, 200);
      return false;

    case SIP_PDU::Method_REGISTER:
    case SIP_PDU::Method_SUBSCRIBE:
      SendResponse(transport, pdu, 405);
      return false;

    case SIP_PDU::Method_NOTIFY:
      return OnReceivedNOTIFY(transport, pdu);

    // The hook sees the message first; the 200 then carries a Contact for the To user on the
    // transport's interface address.
    case SIP_PDU::Method_MESSAGE: {
      OnReceivedMESSAGE(transport, pdu);
      const SIPURL to(pdu.GetMIME().GetTo());
      const SIPURL contact = GetLocalURL(transport, true, to.GetUserName());
      SendResponse(transport, pdu, 200, nullptr, &contact);
      return false;
    }

    case SIP_PDU::NumMethods: {
      // A response outside a call is matched to the endpoint's own transactions by key; one
      // matching none is dropped without trace.
      PSafePtr<SIPTransaction> transaction = transactions.GetAt(pdu.GetTransactionKey(), ModeReadOnly);
      if (transaction != nullptr)
        transaction->OnReceivedResponse(pdu);
      return false;
    }

    // Any other request names a dialog this endpoint does not have, so 481 answers it.
    default:   // BYE, CANCEL, REFER, INFO, PING
      SendResponse(transport, pdu, 481);
      return false;
  }
}

bool SIPEndPoint::OnReceivedINVITE(TelTransport & transport, SIP_PDU & invite)
{
  const PString toText = invite.GetMIME().GetTo();
  const SIPURL to(toText);
  if (!IsAcceptedAddress(to)) {
    PTRACE(1, "SIP\tIncoming INVITE from " << invite.GetURI() << " for unknown address " << to);
    SendResponse(transport, invite, 404);
    return false;
  }
  // A To tag claims an existing dialog, yet no connection matched its Call-ID, so 481 answers it.
  if (toText.Find(";tag=") != PMaxIndex) {
    PTRACE(1, "SIP\tIncoming INVITE from " << invite.GetURI() << " cotains tag in the To header: " << toText);
    SendResponse(transport, invite, 481);
    return false;
  }

  // ModeReference holds the call without locking it while the connection is created.
  PSafePtr<TelCall> call(GetManager().CreateCall(), ModeReference);
  // The transport is the listener's: the call's end must not close it.
  transport.SetShared(true);
  // The connection is keyed by the INVITE's Call-ID so later requests and responses of the dialog
  // reach it through OnReceivedPDU.
  SIPConnection * connection =
    call != nullptr ? CreateConnection(*call, invite.GetMIME().GetCallID(), nullptr, invite.GetURI(), &transport, &invite)
                    : nullptr;
  if (connection == nullptr) {
    // A call whose first leg could not be made is removed so it does not linger without legs.
    if (call != nullptr)
      GetManager().RemoveCall(*call);
    PTRACE(2, "SIP\tFailed to create SIPConnection for INVITE from " << invite.GetURI() << " for " << to);
    SendResponse(transport, invite, 404);
    return false;
  }
  // Entered before the INVITE is queued, so a CANCEL or retransmission read meanwhile finds the
  // connection by Call-ID.
  AddConnection(*connection);
  connection->QueuePDU(invite);
  return true;
}

void SIPEndPoint::OnReceivedResponse(SIPTransaction & transaction, SIP_PDU & response)
{
  PSafePtr<SIPInfo> handler;
  switch (transaction.GetMethod()) {
    case SIP_PDU::Method_REGISTER:
    case SIP_PDU::Method_SUBSCRIBE:
      // The handler of a REGISTER or SUBSCRIBE is the one whose Call-ID the transaction carries.
      handler = handlers.FindSIPInfoByCallID(transaction.GetMIME().GetCallID());
      if (handler == nullptr || !handler.SetSafetyMode(ModeReadOnly))
        return;
      // The answer came through this interface: the copies of the request sent on other interfaces
      // are ended, and EndConnect is called with this one.
      handler->TerminateOtherTransactions(transaction.GetInterfaceAddress());
      transaction.GetTransport().EndConnect(transaction.GetInterfaceAddress());
      break;
    case SIP_PDU::Method_MESSAGE:
      // The handler of a MESSAGE is found by its To URL and method.
      handler = handlers.FindSIPInfoByUrl(SIPURL(transaction.GetMIME().GetTo()).AsString(), SIP_PDU::Method_MESSAGE,
                                          false);
      if (handler == nullptr || !handler.SetSafetyMode(ModeReadOnly))
        return;
      break;
    // For other methods the handler stays null, so their failures are reported to no handler.
    default:
      break;
  }
  // The handler is locked again, read-write, by each step below.
  handler.SetSafetyMode(ModeReference);

  // 1xx is ignored; 401/407 retries with credentials, 423 retries with a longer expiry, 2xx
  // completes, and any other final code fails the handler with that code.
  const int code = response.GetStatusCode();
  if (code == 401 || code == 407)
    OnReceivedAuthenticationRequired(transaction, response);
  else if (code == 423) {
    if (!OnReceivedIntervalTooBrief(transaction, response) && handler != nullptr)
      handler->OnFailed(423);
  }
  else if (code < 200)
    return;
  else if (code < 300)
    OnReceivedOK(transaction, response);
  else if (handler != nullptr)
    handler->OnFailed(code);
}

void SIPEndPoint::OnReceivedAuthenticationRequired(SIPTransaction & transaction, SIP_PDU & response)
{
  // 407 comes from a proxy and uses the Proxy-Authenticate and Proxy-Authorization headers; 401
  // uses the WWW ones.
  const bool isProxy = response.GetStatusCode() == 407;
  const char * prefix = isProxy ? "Proxy " : "";
  PTRACE(2, "SIP\tReceived " << prefix << "Authentication Required response");

  if (!IsHandlerMethod(transaction.GetMethod())) {
    PTRACE(1, "SIP\tCannot do " << prefix << "Authentication Required for non REGISTER, SUBSCRIBE or MESSAGE");
    return;
  }

  PSafePtr<SIPInfo> callIdHandler = handlers.FindSIPInfoByCallID(response.GetMIME().GetCallID());
  if (callIdHandler == nullptr || !callIdHandler.SetSafetyMode(ModeReadWrite))
    return;

  const PString challenge = response.GetMIME().GetValueOr(isProxy ? "Proxy-Authenticate" : "WWW-Authenticate");
  // A scratch parse that only reveals the realm and user name, so the handler that holds that
  // realm's credentials can be found before any stored state changes.
  SIPAuthentication parsed{PString(), PString()};
  if (!parsed.Parse(challenge, isProxy)) {
    callIdHandler->OnFailed(401);
    return;
  }

  PString userName = parsed.GetUserName();
  if (userName.IsEmpty())
    userName = SIPURL(transaction.GetMIME().GetFrom()).GetUserName();
  // Another handler already holding credentials for this realm and user lends them; otherwise the
  // handler that sent the request takes the realm itself.
  PSafePtr<SIPInfo> realmHandler = handlers.FindSIPInfoByAuthRealm(parsed.GetRealm(), userName, true);
  if (realmHandler == nullptr || realmHandler == callIdHandler) {
    realmHandler = callIdHandler;
    if (!parsed.GetRealm().IsEmpty()) {
      callIdHandler->SetAuthRealm(parsed.GetRealm());
      PTRACE(2, "SIP\tUpdated realm to " << parsed.GetRealm());
    }
  }
  else
    realmHandler.SetSafetyMode(ModeReadWrite);

  SIPAuthentication & realmAuth = realmHandler->GetAuthentication();
  // Saved before the new challenge is parsed into the same object, so the check below can see
  // whether the server repeated itself.
  const PString lastUserName = realmAuth.IsValid() ? realmAuth.GetUserName() : PString();
  const PString lastNonce = realmAuth.IsValid() ? realmAuth.GetNonce() : PString();

  if (!realmAuth.Parse(challenge, isProxy)) {
    callIdHandler->OnFailed(401);
    return;
  }
  // The proxy's own account answers the proxy's challenges.
  if (isProxy && !proxyUserName.IsEmpty()) {
    realmAuth.SetUserName(proxyUserName);
    realmAuth.SetPassword(proxyPassword);
  }

  // Only a request that carried credentials can have had them refused: a
  // refresh goes without them, and a registrar may challenge it with the
  // nonce the last credentials answered.
  const bool sentCredentials = transaction.GetMIME().Contains(isProxy ? "Proxy-Authorization" : "Authorization");
  // When realmAuth is the sender's own, Parse has just stored the new nonce; the same user and
  // nonce as before means the server refused the very credentials that answered it.
  const SIPAuthentication & callIdAuth = callIdHandler->GetAuthentication();
  if (sentCredentials && callIdAuth.IsValid() && callIdAuth.GetUserName() == lastUserName &&
      callIdAuth.GetNonce() == lastNonce) {
    PTRACE(1, "SIP\tAlready done REGISTER/SUBSCRIBE for " << prefix << "Authentication Required");
    callIdHandler->OnFailed(401);
    return;
  }

  if (callIdHandler->GetAuthenticationAttempts() >= MaxAuthenticationAttempts) {
    PTRACE(1, "SIP\tAborting after " << callIdHandler->GetAuthenticationAttempts()
              << " attempts to REGISTER/SUBSCRIBE");
    callIdHandler->OnFailed(401);
    return;
  }
  // Counted before the retry is sent and reset to 0 by OnReceivedOK.
  callIdHandler->SetAuthenticationAttempts(callIdHandler->GetAuthenticationAttempts() + 1);

  // A fresh transaction from the handler; auto-delete lets it outlive this method while the
  // handler's list holds it.
  PSafePtr<SIPTransaction> request(callIdHandler->CreateTransaction(transaction.GetTransport()));
  request->SetAutoDelete();
  if (!realmAuth.Authorise(*request)) {
    callIdHandler->OnFailed(401);
    return;
  }
  // Copying Expires and From makes the retry ask for the same lifetime with the same From as the
  // challenged request.
  if (transaction.GetMIME().Contains("Expires"))
    request->GetMIME().SetField("Expires", transaction.GetMIME().GetValueOr("Expires"));
  request->GetMIME().SetFrom(transaction.GetMIME().GetFrom());

  if (request->Start())
    callIdHandler->AppendTransaction(request);
  else
    PTRACE(1, "SIP\tCould not restart REGISTER/SUBSCRIBE for Authentication Required");
}

bool SIPEndPoint::OnReceivedIntervalTooBrief(SIPTransaction & transaction, SIP_PDU & response)
{
  if (!IsHandlerMethod(transaction.GetMethod())) {
    PTRACE(1, "SIP\tCannot process IntervalTooBrief for non REGISTER, SUBSCRIBE or MESSAGE");
    return false;
  }

  const SIPMIMEInfo & mime = response.GetMIME();
  // Min-Expires is preferred; Expires is used only when the 423 has no Min-Expires.
  PString suggestedText = mime.GetValueOr("Min-Expires");
  if (!mime.Contains("Min-Expires"))
    suggestedText = mime.GetValueOr("Expires");
  if (!mime.Contains("Min-Expires") && !mime.Contains("Expires")) {
    PTRACE(1, "SIP\tReceived IntervalTooBrief doesn't contain neither Expires nor Min-Expires fields");
    return false;
  }
  unsigned suggested = suggestedText.AsUnsigned();
  // A request without Expires counts as UINT_MAX, so any smaller suggestion is refused below.
  const unsigned ours = transaction.GetMIME().Contains("Expires")
                          ? transaction.GetMIME().GetValueOr("Expires").AsUnsigned()
                          : UINT_MAX;
  if (suggested == ours)
    suggested += IntervalTooBriefIncrement;

  // Example: we asked 600 and Min-Expires says 300, which is smaller, so no retry is made and the
  // caller fails the handler with 423.
  if (suggested < ours) {
    PTRACE(1, "SIP\tError: Received IntervalTooBrief with Min-Expires, which is less than ours: " << suggested
              << " < " << ours);
    return false;
  }

  PTRACE(3, "SIP\tReceived IntervalTooBrief with suggested Expires=" << suggested << ". Resending transaction.");
  PSafePtr<SIPInfo> handler = handlers.FindSIPInfoByCallID(mime.GetCallID());
  if (handler == nullptr || !handler.SetSafetyMode(ModeReadWrite))
    return false;

  PSafePtr<SIPTransaction> request(handler->CreateTransaction(transaction.GetTransport()));
  request->SetAutoDelete();
  request->GetMIME().SetExpires(suggested);
  // The stored credentials are cleared, so the retry goes without them; a challenge then leads
  // through OnReceivedAuthenticationRequired again.
  handler->GetAuthentication().Reset();
  request->GetMIME().SetFrom(transaction.GetMIME().GetFrom());
  if (request->Start()) {
    handler->AppendTransaction(request);
    return true;
  }
  PTRACE(1, "SIP\tCould not restart REGISTER/SUBSCRIBE for IntervalTooBrief");
  return false;
}

void SIPEndPoint::OnReceivedOK(SIPTransaction & transaction, SIP_PDU & response)
{
  if (!IsHandlerMethod(transaction.GetMethod()))
    return;
  PSafePtr<SIPInfo> handler = handlers.FindSIPInfoByCallID(response.GetMIME().GetCallID());
  if (handler == nullptr || !handler.SetSafetyMode(ModeReadWrite))
    return;

  handler->SetAuthenticationAttempts(0);
  // An expiry of 0 or less marks an unregistration or unsubscription, whose 2xx ends the handler;
  // the safe pointer still holds it for OnSuccess below.
  if (handler->GetExpire() <= 0)
    handlers.Remove(handler);
  else {
    handler->SetExpire(GrantedExpiry(transaction, response));
    // Without a realm from a challenge, the host of the request URI serves as the realm.
    if (handler->GetAuthRealm().IsEmpty())
      handler->SetAuthRealm(transaction.GetURI().GetHostName());
  }
  handler->OnSuccess();
}

bool SIPEndPoint::OnReceivedNOTIFY(TelTransport & transport, SIP_PDU & notify)
{
  static const char * const MessageClasses[] = {"voice-message", "fax-message", "pager-message",
                                               "multimedia-message", "text-message", "none"};

  PTRACE(3, "SIP\tReceived NOTIFY");
  const SIPMIMEInfo & mime = notify.GetMIME();
  // Only message-waiting events are served; any other event gets 489.
  if (PCaselessString(mime.GetEvent()).Find("message-summary") == PMaxIndex) {
    SendResponse(transport, notify, 489);
    return false;
  }

  PSafePtr<SIPInfo> handler = handlers.FindSIPInfoByCallID(mime.GetCallID());
  if (handler != nullptr && handler.SetSafetyMode(ModeReadWrite)) {
    PTRACE(3, "SIP\tFound a SUBSCRIBE corresponding to the NOTIFY");
    // A handler already unregistered with expiry 0 is waiting for this final NOTIFY and is
    // removed.
    if (!handler->IsRegistered() && handler->GetExpire() == 0) {
      PTRACE(3, "SIP\tFinal NOTIFY received");
      handlers.Remove(handler);
    }
    const PCaselessString state = mime.GetSubscriptionState();
    if (state.Find("terminated") != PMaxIndex) {
      PTRACE(3, "SIP\tSubscription is terminated");
      handlers.Remove(handler);
    }
    else if (state.Find("active") != PMaxIndex || state.Find("pending") != PMaxIndex) {
      PTRACE(3, "SIP\tSubscription is " << state);
      // Expires 0 or absent leaves the handler's expiry unchanged.
      const DWORD expires = mime.GetExpires(0);
      if (expires != 0)
        handler->SetExpire(static_cast<int>(expires));
    }
  }
  else
    PTRACE(3, "SIP\tCould not find a SUBSCRIBE corresponding to the NOTIFY");

  // Answered while a removed handler is still held: its transport closes
  // with it.
  SendResponse(transport, notify, 200);
  // Dropping the pointer here releases a removed handler right after the answer went out.
  handler = nullptr;

  const PString & body = notify.GetEntityBody();
  if (body.IsEmpty())
    return true;

  const SIPURL from(mime.GetFrom());
  const SIPURL to(mime.GetTo());
  const PStringArray lines = body.Lines();
  // Classes are the outer loop, so the first class of the table found in any line wins, whatever
  // the line order.
  for (int messageClass = 0; messageClass < 6; ++messageClass) {
    for (PINDEX i = 0; i < lines.GetSize(); ++i) {
      PString line = lines[i];
      const PINDEX at = PCaselessString(line).Find(MessageClasses[messageClass]);
      if (at == PMaxIndex)
        continue;
      // Example: "Voice-Message: 2/8" loses "Voice-Message", then ":", and reports class 0 with
      // "2/8".
      line.Delete(at, strlen(MessageClasses[messageClass]));
      const PINDEX colon = line.Find(':');
      if (colon != PMaxIndex)
        line.Delete(colon, 1);
      OnMWIReceived(from.GetHostName(), to.GetUserName(), messageClass, line.Trim());
      return true;
    }
  }
  // A message-summary body that names no class is reported as class 0 with one new and no old
  // message.
  OnMWIReceived(from.GetHostName(), to.GetUserName(), 0, "1/0");
  return true;
}

void SIPEndPoint::OnReceivedMESSAGE(TelTransport &, SIP_PDU & message)
{
  PString from = message.GetMIME().GetFrom();
  // Cutting at the first ';' also cuts a URI parameter inside brackets:
  // "<sip:a@h;transport=tcp>;tag=1" becomes "<sip:a@h", and the missing '>' is added back below.
  const PINDEX semicolon = from.Find(';');
  if (semicolon != PMaxIndex)
    from = from.Left(semicolon);
  if (from.Find('<') != PMaxIndex && from.Find('>') == PMaxIndex)
    from += ">";
  OnMessageReceived(SIPURL(from), message.GetEntityBody());
}

bool SIPEndPoint::IsAcceptedAddress(const SIPURL &)
{
  // By default every To address is accepted, so no INVITE is refused with 404 here.
  return true;
}

void SIPEndPoint::OnMessageReceived(const SIPURL &, const PString &)
{
}

void SIPEndPoint::OnMWIReceived(const PString &, const PString &, int, const PString &)
{
}
