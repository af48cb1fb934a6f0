// The SIP leg's life: construction, the outgoing INVITE, the answer with
// its repeated 200 OK, the messages of the dialog, the transactions of the
// call and its release.
#include "tel/sip/SIPConnection.h"

#include "pbase/core/trace.h"
#include "tel/call.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/pdu/SIPRequests.h"
#include "tel/sip/pdu/SIPTransaction.h"
#include "tel/transports/Transport.h"

#include <cstring>
#include <memory>

namespace {

// The number of hash buckets for the transactions dictionary built in the constructor.
constexpr int TransactionBuckets = 97;

// The host address of a transport address text (the part after "$"), as
// every message of the dialog is addressed.
TelTransportAddress HostAddressOf(const TelTransportAddress & address)
{
  // For a text like "x$host:port", only "host:port" is parsed as a SIPURL. A text without '$' is
  // parsed whole.
  const PINDEX dollar = address.Find('$');
  return SIPURL(dollar != PMaxIndex ? address.Mid(dollar + 1) : PString(address)).GetHostAddress();
}

// Only digits and dots: meant as an address.
bool IsDottedDigits(const PString & text)
{
  // An empty text passes this test, since no character is rejected.
  for (PINDEX i = 0; i < text.GetLength(); ++i)
    if (strchr("0123456789.", text[i]) == nullptr)
      return false;
  return true;
}

}  // namespace


SIPConnection::SIPConnection(TelCall & call, SIPEndPoint & ep, const PString & token, const SIPURL & destination,
                             TelTransport * inviteTransport)
  : TelConnection(call, ep, token)
  , endpoint(ep)
  , transport(inviteTransport)
  , lastTransportAddress(destination.GetHostAddress())
  , localHold(0)
  , remoteHold(0)
  , targetAddress(destination)
  , authentication(PString(), PString())
  , jobRunning(false)
  , authenticationAttempts(0)
  , transactions(TransactionBuckets)
  , releaseMethod(ReleaseWithNothing)
  , okRetryTimer(ep.GetServiceClock().GetTimerList(), 0)
  , okRetries(0)
  , ackTimer(ep.GetServiceClock().GetTimerList(), 0)
  , unacknowledged(false)
{
  // Neither list deletes its entries: INVITEs are set to auto-delete when created, and the lists
  // only reference them.
  invitations.SetDeleteObjects(false);
  transactions.SetDeleteObjects(false);
  okRetryTimer.SetNotifier(PCREATE_NOTIFIER(OnSendOkRetry));
  ackTimer.SetNotifier(PCREATE_NOTIFIER(OnReceiveAckTimeout));

  SIPURL proxy;
  // A proxy given as a URL parameter is taken out of the target by setting it to empty, so the
  // dialog's target keeps only the destination.
  const PString proxyParameter = destination.GetParamVars().GetValueOr("proxy");
  if (!proxyParameter.IsEmpty()) {
    proxy = SIPURL(proxyParameter);
    targetAddress.SetParamVar("proxy", PString());
  }
  // A parameter without a host falls back to the endpoint's outbound proxy.
  if (proxy.GetHostName().IsEmpty())
    proxy = endpoint.GetProxy();
  AddProxyRoute(proxy);

  const PString remote = targetAddress.AsQuotedString();
  SetRemotePartyAddress(remote);
  // The remote party name is the user@host part of the quoted target.
  SetRemotePartyName(SIPURL(remote).GetUserHost());
  PTRACE(3, "SIP\tCreated connection.");
}

SIPConnection::~SIPConnection()
{
  // Both timers are stopped so their notifiers cannot fire on a connection being destroyed.
  StopTimers();
  PTRACE(3, "SIP\tDeleted connection.");
}

void SIPConnection::AddProxyRoute(const SIPURL & proxy)
{
  // With no proxy host, or a proxy on the target's own host, the route set is left as it is.
  // Otherwise it becomes one loose-routing entry; for example, host "p" with port 5060 gives
  // "sip:p:5060;lr".
  if (proxy.GetHostName().IsEmpty() || proxy.GetHostName() == targetAddress.GetHostName())
    return;
  routeSet.RemoveAll();
  routeSet += psprintf("sip:%s:%u;lr", static_cast<const char *>(proxy.GetHostName()),
                       static_cast<unsigned>(proxy.GetPort()));
}

void SIPConnection::StopTimers()
{
  okRetryTimer.Stop();
  ackTimer.Stop();
}

PString SIPConnection::GetLocalPartyAddress() const
{
  PScopedLock lock(partyMutex);
  return localPartyAddress;
}

void SIPConnection::SetLocalPartyAddress(const PString & text)
{
  PScopedLock lock(partyMutex);
  localPartyAddress = text;
}

void SIPConnection::SetLocalPartyAddress()
{
  // Without a transport, the local address stays "any" with port 0.
  PIPSocket::Address localIp = PIPSocket::Address::GetAny();
  WORD localPort = 0;
  if (transport != nullptr)
    transport->GetLocalAddress().GetIpAndPort(localIp, localPort);

  const SIPURL registered = endpoint.GetRegisteredPartyName(SIPURL(GetRemotePartyAddress()).GetHostName());
  const PString localName = registered.GetUserName();
  PString domain = registered.GetHostName();
  // The registration's domain is replaced by the local interface address when it is empty or is
  // dotted digits that are not a valid address. The port is appended only when it differs from the
  // default, so local port 5062 with a default of 5060 gives "ip:5062".
  if (domain.IsEmpty() || (IsDottedDigits(domain) && !PIPSocket::Address(domain).IsValid())) {
    domain = localIp.AsString();
    if (localPort != endpoint.GetDefaultSignalPort())
      domain += psprintf(":%d", static_cast<int>(localPort));
  }
  // An empty registered user keeps the current local party name.
  if (!localName.IsEmpty())
    SetLocalPartyName(localName);

  const SIPURL local("\"" + endpoint.GetDefaultDisplayName() + "\" <" + GetLocalPartyName() + "@" + domain + ">");
  SetLocalPartyAddress(local.AsQuotedString() + ";tag=" + GetTag());
}

PString SIPConnection::GetRemotePartyURL() const
{
  SIPURL url(GetRemotePartyAddress());
  url.AdjustForRequestURI();
  return url.AsString();
}

PString SIPConnection::GetTag() const
{
  return GetIdentifier().AsString();
}

unsigned SIPConnection::GetNextCSeq()
{
  return endpoint.GetNextCSeq();
}

PSafePtr<TelTransport> SIPConnection::GetTransport() const
{
  return transport;
}

// Outgoing call ---------------------------------------------------------------

bool SIPConnection::SetUpConnection()
{
  // When a route set exists, the transport goes to its first entry; otherwise it goes to the
  // target.
  const SIPURL transportUrl = routeSet.IsEmpty() ? targetAddress : SIPURL(routeSet[0]);
  PTRACE(2, "SIP\tSetUpConnection: " << GetRemotePartyAddress());
  originating = true;

  const TelTransportAddress address = transportUrl.GetHostAddress();
  transport = endpoint.CreateTransport(address);
  // The address is recorded even when creating the transport fails.
  lastTransportAddress = address;
  if (transport == nullptr) {
    Release(EndedByTransportFail);
    return false;
  }

  // A new set-up starts counting authentication challenges from zero.
  authenticationAttempts = 0;
  // The static WriteINVITE is called once per interface, with this connection as its argument.
  // After success, an outstanding INVITE means the call must be ended with CANCEL.
  if (transport->WriteOnEachInterface(&SIPConnection::WriteINVITE, this)) {
    releaseMethod = ReleaseWithCANCEL;
    return true;
  }
  PTRACE(1, "SIP\tCould not write to " << targetAddress << " - " << transport->GetErrorText());
  Release(EndedByTransportFail);
  return false;
}

bool SIPConnection::WriteINVITE(TelTransport & channel, void * connection)
{
  return static_cast<SIPConnection *>(connection)->WriteINVITE(channel);
}

bool SIPConnection::WriteINVITE(TelTransport & channel)
{
  // The local party address is rebuilt from the current transport and registration before every
  // INVITE.
  SetLocalPartyAddress();
  PSafePtr<SIPTransaction> invite(new SIPInvite(*this, channel));
  invite->SetAutoDelete();

  if (GetPhase() >= ReleasingPhase) {
    PTRACE(2, "SIP\tAborting INVITE transaction since connection is in releasing phase");
    return false;
  }
  if (!invite->Start()) {
    PTRACE(2, "SIP\tDid not start INVITE transaction on " << channel);
    return false;
  }
  // Only a started INVITE is listed; OnTransactionFailed and the CANCEL release walk this list.
  invitations.Append(invite);
  return true;
}

// Answering ------------------------------------------------------------------

bool SIPConnection::SetAlerting(const PString &, bool)
{
  // A call we originated returns true without sending anything.
  if (IsOriginating()) {
    PTRACE(2, "SIP\tSetAlerting ignored on call we originated.");
    return true;
  }
  PSafeReadLock lock(*this);
  if (!lock.IsHeld()) {
    PTRACE(2, "SIP\tSetAlerting ignored on call because we cannot get a lock on connection: " << *this);
    return false;
  }
  PTRACE(2, "SIP\tSetAlerting");
  // Only in the set-up phase: after the phase moves to alerting, a second call sends no second 180
  // and returns false.
  if (GetPhase() != SetUpPhase)
    return false;
  SendInviteResponse(180, receivedInvite);
  SetPhase(AlertingPhase);
  return true;
}

bool SIPConnection::SetConnected()
{
  if (transport == nullptr) {
    Release(EndedByTransportFail);
    return false;
  }
  if (IsOriginating()) {
    PTRACE(2, "SIP\tSetConnected ignored on call we originated.");
    return true;
  }
  PSafeReadLock lock(*this);
  if (!lock.IsHeld()) {
    PTRACE(2, "SIP\tSetConnected ignored on call because we cannot get a lock on connection: " << *this);
    return false;
  }
  if (GetPhase() >= ConnectedPhase) {
    PTRACE(2, "SIP\tSetConnected ignored on already connected call.");
    return false;
  }
  PTRACE(2, "SIP\tSetConnected");

  SDPSessionDescription * answer = new SDPSessionDescription(GetLocalAddress());
  // The owner deletes the answer on every return. BuildSDP takes the raw pointer by reference.
  std::unique_ptr<SDPSessionDescription> owner(answer);
  bool offerFailed = true;
  if (receivedInvite != nullptr && receivedInvite->GetSDP() != nullptr) {
    remoteSDP = *receivedInvite->GetSDP();
    const bool audio = OnSendSDPMediaDescription(remoteSDP, SDPMediaDescription::Audio, 1, *answer);
    const bool video = OnSendSDPMediaDescription(remoteSDP, SDPMediaDescription::Video, 2, *answer);
    const bool image = OnSendSDPMediaDescription(remoteSDP, SDPMediaDescription::Image, 3, *answer);
    // The offer counts as failed when there was none, or when none of audio, video or image could
    // be answered. Only a successful answer is put in the offer's media order.
    offerFailed = !audio && !video && !image;
    if (!offerFailed)
      answer->AnswerInOfferOrder(remoteSDP);
  }
  // An offer that ended the call is answered by the release, not by an
  // offer of ours: the release is taking the transport down meanwhile.
  if (GetPhase() >= ReleasingPhase)
    return false;
  if (offerFailed) {
    const bool audio = BuildSDP(answer, rtpSessions, 1);
    const bool video = BuildSDP(answer, rtpSessions, 2);
    const bool image = BuildSDP(answer, rtpSessions, 3);
    // When no media type can even be offered, the call ends as a failed capability exchange.
    if (!audio && !video && !image) {
      Release(EndedByCapabilityExchange);
      return false;
    }
  }
  if (GetPhase() >= ReleasingPhase)
    return false;

  // The Record-Route and Contact of the INVITE are taken before the 200 OK, so later requests of
  // the dialog follow them.
  if (GetPhase() < ConnectedPhase && receivedInvite != nullptr) {
    routeSet = receivedInvite->GetMIME().GetRecordRoute();
    const PString contact = receivedInvite->GetMIME().GetContact();
    if (!contact.IsEmpty())
      targetAddress = SIPURL(contact);
  }

  // Kept as this side's current SDP.
  localSDP = *answer;
  SendInviteOK(*answer);
  // The INVITE has its final answer: whatever ends the call from now on,
  // even before the ACK, ends the dialog with BYE.
  releaseMethod = ReleaseWithBYE;
  SetPhase(ConnectedPhase);
  connectedTime = PTime();
  return true;
}

TelConnection::AnswerCallResponse SIPConnection::OnAnswerCall(const PString & callerName)
{
  return TelConnection::OnAnswerCall(callerName);
}

void SIPConnection::OnConnected()
{
  TelConnection::OnConnected();
}

bool SIPConnection::SendInviteOK(const SDPSessionDescription & sdp, bool retry)
{
  // A first send resets the retry count, keeps the SDP for the retries and arms both timers. A
  // retry leaves the timers to OnSendOkRetry.
  if (!retry) {
    okRetries = 0;
    okSDP = sdp;
    okRetryTimer = endpoint.GetRetryTimeoutMin();
    ackTimer = endpoint.GetAckTimeout();
  }
  if (transport == nullptr)
    return false;
  // The Contact carries the user registered for the remote party's domain.
  const PString user = endpoint.GetRegisteredPartyName(SIPURL(GetRemotePartyAddress()).GetHostName()).GetUserName();
  const PString contact = endpoint.GetLocalURL(*transport, false, user).AsQuotedString();
  return SendInviteResponse(200, receivedInvite, contact, nullptr, &sdp);
}

void SIPConnection::OnSendOkRetry(PTimer &, int)
{
  // Only while connected: a released call sends no more 200 OKs.
  if (GetPhase() != ConnectedPhase)
    return;
  ++okRetries;
  PTRACE(3, "SIP\tSend 200 OK timeout, making retry " << okRetries);
  // The count grows before the check. With a maximum of 7, firings 1 to 6 resend and the 7th
  // firing releases the call.
  if (okRetries >= endpoint.GetMaxRetries()) {
    PTRACE(3, "SIP\tTerminating call because of maximum retries for sending 200 OK is reached");
    ReleaseUnacknowledged();
    return;
  }
  // The timer is re-armed only after a successful resend, with an interval from the endpoint's
  // minimum and maximum that depends on the retry count. A failed resend stops the retries, while
  // the ACK timer keeps running.
  if (SendInviteOK(okSDP, true))
    okRetryTimer = SIPTransaction::RetryInterval(endpoint.GetRetryTimeoutMin(), endpoint.GetRetryTimeoutMax(),
                                                 okRetries);
}

void SIPConnection::OnReceiveAckTimeout(PTimer &, int)
{
  if (GetPhase() != ConnectedPhase)
    return;
  PTRACE(3, "SIP\tTerminating call because of timeout expired, while waiting for ACK response");
  ReleaseUnacknowledged();
}

void SIPConnection::ReleaseUnacknowledged()
{
  // Read by OnReleased, so the BYE of this call is sent without waiting for its answer.
  unacknowledged = true;
  Release(EndedByConnectFail);
}

// Sending --------------------------------------------------------------------

bool SIPConnection::SendInviteResponse(int code, const SIP_PDU * request, const char * contact, const char * extra,
                                       const SDPSessionDescription * sdp)
{
  if (request == nullptr)
    return false;
  SIP_PDU response(*request, code, contact, extra);
  // The response gets its own copy of the SDP.
  if (sdp != nullptr)
    response.SetSDP(new SDPSessionDescription(*sdp));
  // The answer goes to the request's Via address.
  return SendPDU(response, request->GetViaAddress(endpoint));
}

bool SIPConnection::SendResponse(const SIP_PDU & request, int code)
{
  SIP_PDU response(request, code);
  return SendPDU(response, request.GetViaAddress(endpoint));
}

bool SIPConnection::SendPDU(SIP_PDU & pdu, const TelTransportAddress & address)
{
  // A transport carried by the PDU takes precedence over the connection's own transport.
  PSafePtr<TelTransport> channel = transport;
  if (pdu.GetTransport() != nullptr)
    channel = pdu.GetTransport();
  if (channel == nullptr)
    return false;

  // Others read and write on a shared transport (the listener's, the
  // registrar's): its remote address is not this dialog's to change.
  if (channel->IsShared() && !channel->IsReliable())
    return pdu.WriteTo(*channel, pdu.GetInterfaceAddress(), HostAddressOf(address));

  // The transport's remote address changes only when the wanted address differs from the last one
  // used, and it is set to the host part.
  if (address != lastTransportAddress) {
    lastTransportAddress = HostAddressOf(address);
    PTRACE(3, "SIP\tAdjusting transport to address " << lastTransportAddress);
    channel->SetRemoteAddress(lastTransportAddress);
  }
  return pdu.Write(*channel, pdu.GetInterfaceAddress());
}

void SIPConnection::OnCreatingINVITE(SIPInvite &)
{
  PTRACE(2, "SIP\tCreating INVITE request");
}

// Transactions ----------------------------------------------------------------

void SIPConnection::OnStartTransaction(SIPTransaction & transaction)
{
  // Kept by transaction key so GetTransaction can find it. Completion or failure removes it.
  transactions.SetAt(transaction.GetTransactionKey(), &transaction);
}

void SIPConnection::OnTransactionCompleted(SIPTransaction & transaction)
{
  transactions.RemoveAt(transaction.GetTransactionKey());
}

void SIPConnection::OnTransactionFailed(SIPTransaction & transaction)
{
  transactions.RemoveAt(transaction.GetTransactionKey());
  // Only a failed INVITE, before the release has begun, can end the call here.
  if (transaction.GetMethod() != SIP_PDU::Method_INVITE || GetPhase() >= ReleasingPhase)
    return;
  for (PSafeList<SIPTransaction>::LockedIterator it(invitations); it != invitations.End(); ++it) {
    PSafePtr<SIPTransaction> invite = *it;
    // Any INVITE whose state is at or below Terminated_Success in the state order keeps the call
    // alive.
    if (invite != nullptr && invite->GetState() <= SIPTransaction::Terminated_Success)
      return;
  }
  Release(EndedByConnectFail);
}

PSafePtr<SIPTransaction> SIPConnection::GetTransaction(const PString & transactionKey)
{
  // ModeReference returns the transaction without locking it.
  return transactions.GetAt(transactionKey, ModeReference);
}

// Release ---------------------------------------------------------------------

int SIPConnection::GetResponseCode(CallEndReason reason)
{
  // For example, EndedByLocalBusy gives 486. Every reason not listed gives 502.
  switch (reason) {
    case EndedByAnswerDenied:       return 603;
    case EndedByLocalBusy:          return 486;
    case EndedByCallerAbort:        return 487;
    case EndedByCapabilityExchange: return 415;
    case EndedByCallForwarded:      return 302;
    case EndedByNoAnswer:
    case EndedByRefusal:            return 480;
    default:                        return 502;
  }
}

int SIPConnection::GetResponseCodeForCause(int cause)
{
  // For example, cause 17 gives 486. A cause not in the table gives 502.
  static const struct { int cause; int code; } table[] = {
    {1, 404},  {2, 404},  {3, 404},  {17, 486}, {18, 408}, {19, 480}, {20, 480}, {21, 403},
    {23, 410}, {26, 404}, {27, 502}, {28, 484}, {29, 501}, {31, 480}, {34, 503}, {38, 503},
    {41, 503}, {42, 503}, {47, 503}, {55, 403}, {57, 403}, {58, 503}, {65, 488}, {70, 488},
    {79, 501}, {87, 403}, {88, 503}, {102, 504}, {111, 500}, {127, 500},
  };
  for (const auto & entry : table)
    if (entry.cause == cause)
      return entry.code;
  return 502;
}

void SIPConnection::OnReleased()
{
  PTRACE(3, "SIP\tOnReleased: " << *this << ", phase = " << GetPhase());
  StopTimers();
  // A second release only stops the timers.
  if (GetPhase() == ReleasedPhase) {
    PTRACE(2, "SIP\tOnReleased: already released");
    return;
  }
  // Setting the releasing phase first lets WriteINVITE, SetConnected and OnTransactionFailed see
  // that the call is ending.
  SetPhase(ReleasingPhase);

  PSafePtr<SIPTransaction> bye;
  switch (releaseMethod.load()) {
    case ReleaseWithBYE:
      if (transport != nullptr) {
        // A BYE needs the connection's transport. Without one, nothing is sent.
        bye = new SIPTransaction(*this, *transport, SIP_PDU::Method_BYE);
        bye->SetAutoDelete();
      }
      break;

    case ReleaseWithCANCEL: {
      // Cancelling walks a snapshot of invitations. Each INVITE that accepts the cancel is waited
      // for before the next one.
      PSafeList<SIPTransaction> copy;
      copy.SetDeleteObjects(false);
      copy.CopyFrom(invitations);
      const PINDEX count = copy.GetSize();
      PINDEX cancelled = 0;
      for (PINDEX i = 0; i < count; ++i) {
        PSafePtr<SIPTransaction> invite = copy.GetAt(i, ModeReference);
        PTRACE(3, "SIP\tCancelling INVITE transaction " << i + 1 << " of " << count);
        if (invite != nullptr && invite->Cancel()) {
          invite->Wait();
          ++cancelled;
        }
        else
          PTRACE(3, "SIP\tCould not cancel INVITE transaction " << i + 1);
      }
      if (cancelled > 0)
        PTRACE(3, "SIP\t" << cancelled << " INVITE transactions are cancelled");
      break;
    }

    case ReleaseWithResponse: {
      // For causes 256 and 22, the code comes from the call end reason; any other cause goes
      // through the cause table. A forwarded call passes forwardParty with the answer.
      const int code = releaseCause == 256 || releaseCause == 22 ? GetResponseCode(GetCallEndReason())
                                                                  : GetResponseCodeForCause(releaseCause);
      const bool forwarded = GetCallEndReason() == EndedByCallForwarded;
      SendInviteResponse(code, receivedInvite, nullptr, forwarded ? static_cast<const char *>(forwardParty) : nullptr);
      break;
    }

    case ReleaseWithNothing:
      break;
  }

  // Media is closed before the BYE is waited for.
  CloseMediaStreams();
  if (bye != nullptr) {
    // A far end that never acknowledged the answer may not answer the BYE
    // either: then the BYE only goes out, and the call ends at once.
    if (unacknowledged)
      bye->Start();
    else
      bye->Wait();
  }
  bye = nullptr;

  // Once released, messages still queued for the call are dropped.
  SetPhase(ReleasedPhase);
  pendingPDUs.RemoveAll();

  // A shared transport stays open for its other users.
  if (transport != nullptr && !transport->IsShared()) {
    PTRACE(3, "SIP\tClosing TelTransport: " << *transport);
    transport->CleanUpOnTermination();
    PTRACE(3, "SIP\tTelTransport closed: " << *transport);
  }

  // The base release runs before the INVITE list, the received INVITE, the REFER and the
  // transaction table are cleared.
  TelConnection::OnReleased();
  invitations.RemoveAll();
  receivedInvite = nullptr;
  referTransaction = nullptr;
  transactions.RemoveAll();
}
