/*
 * Builds each kind of request the phone originates, filling only the headers and body; sending and
 * retransmission stay with SIPTransaction. Dialog requests (INVITE, REFER, NOTIFY) start from the
 * connection's request and add a few headers. Endpoint requests call SIP_PDU::Construct with a
 * request URI, To, From, Call-ID, CSeq and Via address chosen per kind, using the helpers in the
 * anonymous namespace. The ACK is built from an INVITE transaction and, in one form, from the
 * response it acknowledges.
 */
#include "tel/sip/pdu/SIPRequests.h"

#include "pbase/core/guid.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/transports/Transport.h"

namespace {

const unsigned InviteOfferSession = 1;    // the RTP session the offer describes
const char * const TextPlain = "text/plain;charset=UTF-8";

PString NewTag()
{
  // A globally unique ID as text, so each From built here carries a tag no other request shares.
  return PGloballyUniqueID().AsString();
}

// "sip:user@host" of the target.
SIPURL UserAtHost(const SIPURL & target)
{
  // Only the user and host name are kept, so other parts of the target, such as its parameters,
  // are left out of the request URI.
  return SIPURL("sip:" + target.GetUserName() + "@" + target.GetHostName());
}

// Where an endpoint request says it was sent from.
TelTransportAddress ViaAddress(SIPEndPoint & endpoint, TelTransport & transport, bool useInterface)
{
  // OPTIONS passes true to take the address from the interface; MESSAGE, PING, SUBSCRIBE and
  // REGISTER pass false.
  return endpoint.GetLocalURL(transport, useInterface, PString()).GetHostAddress();
}

// The phone as the sender of a MESSAGE or OPTIONS, with a new tag.
PString OwnAddress(SIPEndPoint & endpoint, const SIPURL & target)
{
  // The default display name in quotes with the party name registered for the target's host in
  // brackets, then passed through SIPURL so the From value comes out in its quoted form before the
  // tag is added.
  const PString party = "\"" + endpoint.GetDefaultDisplayName() + "\" <" +
                        endpoint.GetRegisteredPartyName(target.GetHostName()).AsString() + ">";
  return SIPURL(party).AsQuotedString() + ";tag=" + NewTag();
}

}  // namespace


SIPInvite::SIPInvite(SIPConnection & conn, TelTransport & channel)
  : SIPTransaction(conn, channel, Method_INVITE)
  , rtpSessions(97)
{
  Construct();
}

SIPInvite::SIPInvite(SIPConnection & conn, TelTransport & channel, const RTP_SessionDictionary & sessions)
  : SIPTransaction(conn, channel, Method_INVITE)
  , rtpSessions(97)
{
  rtpSessions.CopyFrom(sessions);
  Construct();
}

void SIPInvite::Construct()
{
  // The INVITE does not delete the sessions it holds in its dictionary.
  rtpSessions.SetDeleteObjects(false);
  GetMIME().SetDate();
  GetMIME().SetUserAgent(endpoint.GetUserAgent());
  SDPSessionDescription * offer = nullptr;
  // Only a failed build deletes the offer here; a successful one is handed to SetSDP.
  if (connection->BuildSDP(offer, rtpSessions, InviteOfferSession))
    SetSDP(offer);
  else
    delete offer;
  // Called last, so the connection sees the request with its Date, User-Agent and offer already
  // set.
  connection->OnCreatingINVITE(*this);
}

bool SIPInvite::OnReceivedResponse(SIP_PDU & response)
{
  PScopedLock lock(mutex);
  const States before = state;
  // The state is read before the base class updates it: a final response arriving while the state
  // was already Completed is a retransmission, and only that one gets an ACK here.
  if (!SIPTransaction::OnReceivedResponse(response))
    return false;
  if (response.GetStatusCode() >= 200 && before >= Completed)
    connection->SendACK(*this, response);
  if (response.GetStatusCode() == 487)
    SetTerminated(Terminated_Success);
  return true;
}


SIPRefer::SIPRefer(SIPConnection & conn, TelTransport & channel, const PString & referTo, const PString & referredBy)
  : SIPTransaction(conn, channel, Method_REFER)
{
  GetMIME().SetUserAgent(endpoint.GetUserAgent());
  GetMIME().SetReferTo(referTo);
  // Referred-By is written only when a value is given.
  if (!referredBy.IsEmpty())
    GetMIME().SetReferredBy(referredBy);
}


SIPReferNotify::SIPReferNotify(SIPConnection & conn, TelTransport & channel, int statusCode)
  : SIPTransaction(conn, channel, Method_NOTIFY)
{
  SIPMIMEInfo & mime = GetMIME();
  mime.SetUserAgent(endpoint.GetUserAgent());
  mime.SetSubscriptionState("terminated;reason=noresource");
  mime.SetEvent("refer");
  mime.SetContentType("message/sipfrag;version=2.0");
  // The sipfrag body is a status line, for example "SIP/2.0 486 " followed by the reason phrase of
  // 486.
  SetEntityBody(PString(PString::Printf, "SIP/%u.%u %d ", GetVersionMajor(), GetVersionMinor(), statusCode) +
                GetReasonPhrase(statusCode));
}


SIPOptions::SIPOptions(SIPEndPoint & ep, TelTransport & channel, const SIPURL & target)
  : SIPTransaction(ep, channel)
{
  SIP_PDU::Construct(Method_OPTIONS, target, target.AsQuotedString(), OwnAddress(ep, target),
                     ep.GenerateCallID(&channel), ep.GetNextCSeq(), ViaAddress(ep, channel, true));
  // Unlike the other endpoint requests, OPTIONS keeps the full target as request URI and takes its
  // Via address from the interface.
  GetMIME().SetAccept("application/sdp");
}


SIPMessage::SIPMessage(SIPEndPoint & ep, TelTransport & channel, const SIPURL & target, const PString & text)
  : SIPTransaction(ep, channel)
{
  SIP_PDU::Construct(Method_MESSAGE, UserAtHost(target), target.AsQuotedString(), OwnAddress(ep, target),
                     ep.GenerateCallID(&channel), ep.GetNextCSeq(), ViaAddress(ep, channel, false));
  GetMIME().SetContentType(TextPlain);
  SetEntityBody(text);
}


SIPPing::SIPPing(SIPEndPoint & ep, TelTransport & channel, const SIPURL & target, const PString & text)
  : SIPTransaction(ep, channel)
{
  const SIPURL userAtHost = UserAtHost(target);
  // The From is the target's user and host without a tag, unlike MESSAGE and OPTIONS.
  SIP_PDU::Construct(Method_PING, userAtHost, target.AsQuotedString(), userAtHost.AsString(),
                     ep.GenerateCallID(&channel), ep.GetNextCSeq(), ViaAddress(ep, channel, false));
  GetMIME().SetContentType(TextPlain);
  SetEntityBody(text);
}


SIPMWISubscribe::SIPMWISubscribe(SIPEndPoint & ep, TelTransport & channel, const SIPURL & target,
                                 const PString & callID, unsigned expires)
  : SIPTransaction(ep, channel)
{
  // The From is the target itself with a new tag; the caller supplies the Call-ID, so a refresh
  // can reuse one.
  SIP_PDU::Construct(Method_SUBSCRIBE, UserAtHost(target), target.AsQuotedString(),
                     target.AsQuotedString() + ";tag=" + NewTag(), callID, ep.GetNextCSeq(),
                     ViaAddress(ep, channel, false));
  SIPMIMEInfo & mime = GetMIME();
  mime.SetUserAgent(ep.GetUserAgent());
  mime.SetContact(ep.GetLocalURL(channel, false, target.GetUserName()));
  mime.SetAccept("application/simple-message-summary");
  mime.SetEvent("message-summary");
  mime.SetExpires(expires);
}


SIPRegister::SIPRegister(SIPEndPoint & ep, TelTransport & channel, const SIPURL & target,
                         const PString & callID, unsigned expires)
  : SIPTransaction(ep, channel)
{
  SIP_PDU::Construct(Method_REGISTER, SIPURL("sip:" + target.GetHostName()), target.AsQuotedString(),
                     target.AsQuotedString() + ";tag=" + NewTag(), callID, ep.GetNextCSeq(),
                     ViaAddress(ep, channel, false));
  SIPMIMEInfo & mime = GetMIME();
  mime.SetUserAgent(ep.GetUserAgent());
  mime.SetContact(ep.GetLocalURL(channel, false, target.GetUserName()));
  mime.SetExpires(expires);
}


SIPAck::SIPAck(SIPEndPoint & ep, SIPTransaction & invite, SIP_PDU & response)
  : transaction(&invite)
{
  const SIPMIMEInfo & inviteMIME = invite.GetMIME();
  // To comes from the response, so it carries the tag the answering side added; From, Call-ID and
  // the CSeq number are the INVITE's.
  SIP_PDU::Construct(Method_ACK, invite.GetURI(), response.GetMIME().GetTo(), inviteMIME.GetFrom(),
                     inviteMIME.GetCallID(), inviteMIME.GetCSeqNumber(),
                     ep.GetLocalURL(invite.GetTransport(), false, PString()).GetHostAddress());
  SetInterfaceAddress(invite.GetInterfaceAddress());
  CopyRouteAndAuthorise();
  // The INVITE's top Via is copied, so the ACK names the INVITE's own transaction.
  GetMIME().SetVia(inviteMIME.GetTopVia());
}

SIPAck::SIPAck(SIPTransaction & invite)
  : SIP_PDU(Method_ACK, *invite.GetConnection(), invite.GetTransport())
  , transaction(&invite)
{
  SetInterfaceAddress(invite.GetInterfaceAddress());
  // For an INVITE with CSeq "12 INVITE" this writes "12 ACK".
  GetMIME().SetCSeq(PString(static_cast<unsigned>(invite.GetMIME().GetCSeqNumber())) + " ACK");
  CopyRouteAndAuthorise();
  // The INVITE is needed only while its route and credentials are copied; the pointer is then
  // cleared.
  transaction = static_cast<SIPTransaction *>(nullptr);
}

void SIPAck::CopyRouteAndAuthorise()
{
  const SIPMIMEInfo & inviteMIME = transaction->GetMIME();
  const PStringList route = inviteMIME.GetRoute();
  // A Route header is written only when the INVITE carried one.
  if (!route.IsEmpty())
    GetMIME().SetRoute(route);
  SIPConnection * connection = transaction->GetConnection();
  // Credentials are added only when there is a connection and the INVITE carried Authorization or
  // Proxy-Authorization.
  if (connection != nullptr && (inviteMIME.Contains("Proxy-Authorization") || inviteMIME.Contains("Authorization")))
    connection->GetAuthentication().Authorise(*this);
}
