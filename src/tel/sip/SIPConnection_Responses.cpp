// Responses to the call's own requests: what the connection learns from
// them, their acknowledgement, the digest retry, and how each status code
// moves or ends the call.
#include "tel/sip/SIPConnection.h"

#include "pbase/core/trace.h"
#include "tel/call.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/pdu/SIPRequests.h"
#include "tel/sip/pdu/SIPTransaction.h"

namespace {

// The text cut before its first ";".
PString BeforeParameters(const PString & text)
{
  // For "sip:bob@host;transport=udp" this gives "sip:bob@host"; text without ";" comes back whole.
  const PINDEX semicolon = text.Find(';');
  return semicolon != PMaxIndex ? text.Left(semicolon) : text;
}

// Lets a refused MESSAGE or INFO leave the call up in the failure handlers below.
bool IsMessageOrInfo(const SIPTransaction & transaction)
{
  return transaction.GetMethod() == SIP_PDU::Method_MESSAGE || transaction.GetMethod() == SIP_PDU::Method_INFO;
}

}  // namespace


// Searches the table in order; an unlisted code such as 499 falls back to 41, while 486 gives 17.
int SIPConnection::GetCauseForResponseCode(int code)
{
  static const struct { int code; int cause; } table[] = {
    {400, 41},  {401, 21},  {402, 21},  {403, 21},  {404, 1},   {405, 63},  {406, 79},  {407, 21},
    {408, 102}, {410, 22},  {413, 127}, {414, 127}, {415, 79},  {416, 127}, {420, 127}, {421, 127},
    {423, 127}, {480, 18},  {481, 41},  {482, 25},  {483, 25},  {484, 28},  {485, 1},   {486, 17},
    {500, 41},  {501, 79},  {502, 38},  {503, 41},  {504, 102}, {505, 127}, {513, 127}, {600, 17},
    {603, 21},  {604, 1},
  };
  for (const auto & entry : table)
    if (entry.code == code)
      return entry.cause;
  return 41;
}

// An INVITE response first updates sessions, route and target and gets its ACK. The status code
// then picks a handler. A final code of 300 or more with no case of its own either undoes a
// pending hold or releases the call.
void SIPConnection::OnReceivedResponse(SIPTransaction & transaction, SIP_PDU & response)
{
  const int code = response.GetStatusCode();
  if (transaction.GetMethod() == SIP_PDU::Method_INVITE) {
    // Only before establishment do the INVITE's RTP sessions replace the connection's; a re-INVITE
    // leaves them as they are.
    if (GetPhase() != EstablishedPhase) {
      SIPInvite * invite = dynamic_cast<SIPInvite *>(&transaction);
      if (invite == nullptr) {
        PTRACE(2, "SIP\tTransaction is not 'SIPInvite', but '" << transaction.GetClassName() << "'");
        return;
      }
      PScopedLock lock(mediaStreamMutex);
      rtpSessions.RemoveAll();
      rtpSessions.CopyFrom(invite->GetSessions());
    }

    SetLocalPartyAddress(transaction.GetMIME().GetFrom());
    SetRemoteParty(response.GetMIME().GetTo(), response);
    // Record-Route is taken only before the connected phase, so later responses keep the route
    // already learnt.
    if (GetPhase() < ConnectedPhase)
      routeSet = response.GetMIME().GetRecordRoute();
    const PString contact = response.GetMIME().GetContact();
    // A 3xx Contact is left to OnReceivedRedirection.
    if (code < 300 && !contact.IsEmpty()) {
      targetAddress = SIPURL(contact);
      PTRACE(4, "SIP\tSet targetAddress to " << targetAddress);
    }
    // Final responses are ACKed before dispatch, so a 407 is ACKed before the digest retry starts.
    if (code >= 200)
      SendACK(transaction, response);
  }

  switch (code) {
    case 100: OnReceivedTrying(response); return;
    case 180: OnReceivedRinging(response); return;
    case 183: OnReceivedSessionProgress(response); return;
    case 302: OnReceivedRedirection(response); return;
    case 401:
    case 407: OnReceivedAuthenticationRequired(transaction, response); return;
    case 403: OnReceivedForbidden(transaction, response); return;
    case 404: OnReceivedNotFound(transaction, response); return;
    case 408: OnReceivedRequestTimeout(transaction, response); return;
    case 415: OnReceivedUnsupportedMediaType(transaction, response); return;
    case 480: OnReceivedTemporarilyUnavailable(transaction, response); return;
    case 486: OnReceivedBusy(transaction, response); return;
    default: break;
  }
  if (code < 200) {
    PTRACE(2, "SIP\tReceived unknown informational response " << code);
    return;
  }
  if (code < 300) {
    OnReceivedOK(transaction, response);
    return;
  }

  // Reached by codes such as 488 or 301. With a hold pending, only the media resumes and the call
  // survives.
  if (localHold != 0) {
    // Our hold was refused: the call goes on as it was.
    localHold = 0;
    PauseMediaStreams(false);
    endpoint.OnHold(*this);
    return;
  }
  // For 488, which the table lacks, the release cause becomes 41.
  ReleaseOnResponse(response, EndedByRefusal);
}

// Stores the cause, status code and text on the connection and the call, and only then calls
// Release.
void SIPConnection::ReleaseOnResponse(SIP_PDU & response, CallEndReason reason)
{
  releaseCause = GetCauseForResponseCode(response.GetStatusCode());
  protocolStatusCode = response.GetStatusCode();
  protocolStatusText = response.GetInfo();
  GetCall().SetFailureStatus(response.GetStatusCode(), response.GetInfo());
  Release(reason);
}

// A non-INVITE transaction gets false and nothing is sent. A 2xx ACK is built from the INVITE
// alone and carries the route set. Other final codes build it from the endpoint, INVITE and
// response. A failed send releases the call for transport failure.
bool SIPConnection::SendACK(SIPTransaction & invite, SIP_PDU & response)
{
  if (invite.GetMethod() != SIP_PDU::Method_INVITE)
    return false;
  // 200 and 299 give 2; 302 gives 3.
  const bool success = response.GetStatusCode() / 100 == 2;
  PSafePtr<SIPAck> ack(success ? new SIPAck(invite) : new SIPAck(endpoint, invite, response));
  ack->SetAutoDelete();
  if (success && !routeSet.IsEmpty())
    ack->GetMIME().SetRoute(routeSet);
  if (!SendPDU(*ack, ack->GetSendAddress(*this))) {
    Release(EndedByTransportFail);
    return false;
  }
  return true;
}

// Provisional and success --------------------------------------------------------

void SIPConnection::OnReceivedTrying(SIP_PDU &)
{
  PTRACE(2, "SIP\tReceived Trying response");
}

// SDP is applied before the phase moves, and media starts only when SDP came. The phase only moves
// forward, so a second 180 skips OnAlerting.
void SIPConnection::OnReceivedRinging(SIP_PDU & response)
{
  PTRACE(2, "SIP\tReceived Ringing response");
  const bool withSDP = response.GetSDP() != nullptr;
  if (withSDP) {
    PTRACE(3, "SIP\tReceived Ringing response contains SDP");
    OnReceivedSDP(response);
  }
  if (GetPhase() < AlertingPhase) {
    SetPhase(AlertingPhase);
    OnAlerting();
  }
  if (withSDP) {
    PTRACE(3, "SIP\tStarting receive media to annunciate remote ringing tones");
    OnConnected();
  }
}

// Unlike Ringing, the SDP handler and the media start run even when the response has no SDP.
void SIPConnection::OnReceivedSessionProgress(SIP_PDU & response)
{
  PTRACE(2, "SIP\tReceived Session Progress response");
  OnReceivedSDP(response);
  if (GetPhase() < AlertingPhase) {
    SetPhase(AlertingPhase);
    OnAlerting();
  }
  PTRACE(3, "SIP\tStarting receive media to annunciate remote progress tones");
  OnConnected();
}

// A 200 to any other method is only traced. An INVITE 200 sets releaseMethod to ReleaseWithBYE,
// applies the answer, keeps the sent offer as localSDP, stamps connectedTime and starts media.
// OnEstablished runs only on the first such 200.
void SIPConnection::OnReceivedOK(SIPTransaction & transaction, SIP_PDU & response)
{
  if (transaction.GetMethod() != SIP_PDU::Method_INVITE) {
    PTRACE(3, "SIP\tReceived OK response for non INVITE");
    return;
  }
  PTRACE(2, "SIP\tReceived INVITE OK response");
  releaseMethod = ReleaseWithBYE;
  OnReceivedSDP(response);
  if (transaction.GetSDP() != nullptr)
    localSDP = *transaction.GetSDP();
  connectedTime = PTime();
  OnConnected();
  if (GetPhase() != EstablishedPhase) {
    SetPhase(EstablishedPhase);
    OnEstablished();
  }
}

// The Contact becomes the target and, cut before ";", the remote party. The endpoint then replaces
// this connection and releases it as forwarded.
void SIPConnection::OnReceivedRedirection(SIP_PDU & response)
{
  targetAddress = SIPURL(response.GetMIME().GetContact());
  SetRemotePartyAddress(BeforeParameters(targetAddress.AsQuotedString()));
  endpoint.ForwardConnection(*this, GetRemotePartyAddress());
}

// Digest challenge -----------------------------------------------------------------

void SIPConnection::AbandonAuthentication()
{
  // Every failed step of the digest retry ends here; releaseMethod is set to ReleaseWithNothing
  // before the security-denial release.
  releaseMethod = ReleaseWithNothing;
  Release(EndedBySecurityDenial);
}

// A 401 reads WWW-Authenticate and a 407 reads Proxy-Authenticate. A challenge to a non-INVITE
// request is only traced. The first parse serves only to learn the realm.
void SIPConnection::OnReceivedAuthenticationRequired(SIPTransaction & transaction, SIP_PDU & response)
{
  const bool isProxy = response.GetStatusCode() == 407;
  const char * prefix = isProxy ? "Proxy " : "";
  if (transaction.GetMethod() != SIP_PDU::Method_INVITE) {
    PTRACE(1, "SIP\tCannot do " << prefix << "Authentication Required for non INVITE");
    return;
  }
  PTRACE(2, "SIP\tReceived " << prefix << "Authentication Required response");

  const PString challenge = response.GetMIME().GetValueOr(isProxy ? "Proxy-Authenticate" : "WWW-Authenticate");
  SIPAuthentication parsed{PString(), PString()};
  if (!parsed.Parse(challenge, isProxy)) {
    AbandonAuthentication();
    return;
  }

  // The count is raised before the test and is never reset here: with a maximum of 5, the sixth
  // challenge ends the call.
  if (++authenticationAttempts > endpoint.GetMaxRetries()) {
    PTRACE(2, "SIP\tCanceling INVITE because Proxy Authentication exceeds maximum retry count: "
              << authenticationAttempts);
    AbandonAuthentication();
    return;
  }

  // Our credentials answer the realms of our registrar and proxy only,
  // as their own challenges made them known; any other realm ends the call.
  const PString & realm = parsed.GetRealm();
  // Stored credentials for the realm come first. Otherwise, for a known realm, the outbound
  // proxy's login is used when a proxy host is set; failing that, the realm's own credentials.
  if (!endpoint.GetAuthentication(realm, authentication)) {
    const PString missing = "SIP\tCouldn't find authentication information for realm " + realm;
    if (!endpoint.IsKnownRealm(realm)) {
      PTRACE(1, missing << ", which is none of our registrar or proxy, closing the call");
      AbandonAuthentication();
      return;
    }
    if (!endpoint.GetProxy().GetHostName().IsEmpty()) {
      PTRACE(3, missing << ", will use SIP Outbound Proxy authentication settings");
      authentication.SetUserName(endpoint.GetProxyUserName());
      authentication.SetPassword(endpoint.GetProxyPassword());
    }
    else if (!endpoint.GetRealmCredentials(realm, authentication)) {
      PTRACE(3, missing << ", closing the call");
      AbandonAuthentication();
      return;
    }
  }

  // The second parse fills the chosen credentials; a failure, or a result that is not valid, ends
  // the call.
  if (!authentication.Parse(challenge, isProxy)) {
    AbandonAuthentication();
    return;
  }
  if (!authentication.IsValid()) {
    PTRACE(1, "SIP\tAlready done INVITE for " << prefix << "Authentication Required");
    AbandonAuthentication();
    return;
  }

  // The outbound proxy becomes the route only if no Record-Route set was learnt.
  SetRemotePartyAddress(BeforeParameters(GetRemotePartyAddress()));
  if (routeSet.IsEmpty())
    AddProxyRoute(endpoint.GetProxy());

  if (transport == nullptr) {
    AbandonAuthentication();
    return;
  }
  // The retry reuses the challenged INVITE's RTP sessions when it is a SIPInvite; only a retry
  // that started joins invitations.
  SIPInvite * challenged = dynamic_cast<SIPInvite *>(&transaction);
  PSafePtr<SIPTransaction> invite(challenged != nullptr ? new SIPInvite(*this, *transport, challenged->GetSessions())
                                                        : new SIPInvite(*this, *transport));
  invite->SetAutoDelete();
  if (!invite->Start()) {
    PTRACE(1, "SIP\tCould not restart INVITE for " << prefix << "Authentication Required");
    AbandonAuthentication();
    return;
  }
  invitations.Append(invite);
}

// Failures -------------------------------------------------------------------------

namespace {

// Traced and ignored: a failed MESSAGE or INFO leaves the call up.
bool IgnoredForMessages(const SIPTransaction & transaction, const SIP_PDU & response)
{
  if (!IsMessageOrInfo(transaction))
    return false;
  PTRACE(3, "SIP\tIgnoring error " << SIP_PDU::GetReasonPhrase(response.GetStatusCode()) << " for message "
            << transaction);
  return true;
}

}  // namespace

// 403, 404, 408 and 480 release the call unless the request was MESSAGE or INFO; 404 maps to cause
// 1 and 480 to 18.
void SIPConnection::OnReceivedForbidden(SIPTransaction & transaction, SIP_PDU & response)
{
  if (!IgnoredForMessages(transaction, response))
    ReleaseOnResponse(response, EndedBySecurityDenial);
}

void SIPConnection::OnReceivedNotFound(SIPTransaction & transaction, SIP_PDU & response)
{
  if (!IgnoredForMessages(transaction, response))
    ReleaseOnResponse(response, EndedByNoUser);
}

void SIPConnection::OnReceivedRequestTimeout(SIPTransaction & transaction, SIP_PDU & response)
{
  if (!IgnoredForMessages(transaction, response))
    ReleaseOnResponse(response, EndedByTemporaryFailure);
}

void SIPConnection::OnReceivedTemporarilyUnavailable(SIPTransaction & transaction, SIP_PDU & response)
{
  if (!IgnoredForMessages(transaction, response))
    ReleaseOnResponse(response, EndedByTemporaryFailure);
}

// Busy and unsupported media type skip that check and release the call for any request.
void SIPConnection::OnReceivedBusy(SIPTransaction &, SIP_PDU & response)
{
  ReleaseOnResponse(response, EndedByRemoteBusy);
}

void SIPConnection::OnReceivedUnsupportedMediaType(SIPTransaction &, SIP_PDU & response)
{
  ReleaseOnResponse(response, EndedByCapabilityExchange);
}
