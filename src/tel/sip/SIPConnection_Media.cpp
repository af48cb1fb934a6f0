// Media negotiation of the SIP leg: offers built from the call's formats,
// remote offers answered one media type at a time, answers applied, the RTP
// sessions that carry the media, and the streams over them. When the other
// leg can take the RTP directly, media bypasses this leg: the SDP names the
// other leg's media address and no RTP session of our own is made.
#include "tel/sip/SIPConnection.h"

#include "pbase/core/trace.h"
#include "tel/StandardFormats.h"
#include "tel/call.h"
#include "tel/manager.h"
#include "tel/rtp/RTP_UDP.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/SIP_RTP_Session.h"
#include "tel/sip/pdu/SIP_PDU.h"
#include "tel/streams/MediaPatch.h"
#include "tel/streams/RTPMediaStream.h"
#include "tel/transports/udp/TransportUDP.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

// Session 1 maps to audio and session 2 to video. Every other ID, 3 included, maps to image.
SDPMediaDescription::MediaType MediaTypeOfSession(unsigned sessionID)
{
  switch (sessionID) {
    case 1:
      return SDPMediaDescription::Audio;
    case 2:
      return SDPMediaDescription::Video;
    default:
      return SDPMediaDescription::Image;
  }
}

// Gives a media type as text for trace lines.
std::string MediaTypeText(SDPMediaDescription::MediaType type)
{
  std::ostringstream text;
  PrintMediaType(text, type);
  return text.str();
}

// "udp$ip:port" of a media address; empty when it has no IP and port.
TelTransportAddress UdpAddressOf(const TelTransportAddress & media)
{
  // Other parts of the address are dropped. The result always uses the "udp$" prefix.
  PIPSocket::Address ip;
  WORD port = 0;
  if (!media.GetIpAndPort(ip, port))
    return TelTransportAddress();
  return TelTransportAddress(ip, port, "udp$");
}

// Points the session's data port at the remote media address.
bool SetRemoteData(RTP_UDP & session, const TelTransportAddress & media)
{
  // This returns false when the address has no IP and port or when the session refuses it.
  PIPSocket::Address ip;
  WORD port = 0;
  return media.GetIpAndPort(ip, port) && session.SetRemoteSocketInfo(ip, port, true);
}

}  // namespace

TelMediaFormatList SIPConnection::GetMediaFormats() const
{
  // These are the formats collected from the remote SDP, less the ones the manager masks.
  return remoteFormats;
}

TelTransportAddress SIPConnection::GetLocalAddress(WORD port) const
{
  // The IP of the signalling transport is used, after the manager translates it for the remote IP.
  // A transport that is not IP gives an empty address.
  PIPSocket::Address localIp;
  PIPSocket::Address remoteIp;
  if (transport == nullptr || !transport->GetLocalAddress().GetIpAddress(localIp) ||
      !transport->GetRemoteAddress().GetIpAddress(remoteIp)) {
    PTRACE(1, "SIP\tNot using IP transport");
    return TelTransportAddress();
  }
  endpoint.GetManager().TranslateIPAddress(localIp, remoteIp);
  return TelTransportAddress(localIp, port, "udp$");
}

SDPMediaDescription::Direction SIPConnection::GetDirection(unsigned) const
{
  // A remote hold wins over a local hold. Undefined stands for neither. The session ID does not
  // change the result.
  if (remoteHold != 0)
    return SDPMediaDescription::RecvOnly;
  if (localHold != 0)
    return SDPMediaDescription::SendOnly;
  return SDPMediaDescription::Undefined;
}

PSafePtr<TelConnection> SIPConnection::GetOtherParty() const
{
  // The call is read-locked while its other connection is looked up.
  PSafeReadLock lock(ownerCall);
  return ownerCall.GetOtherPartyConnection(*this);
}

PSafePtr<RTP_Session> SIPConnection::UseRTPSession(RTP_SessionDictionary & sessions, unsigned sessionID)
{
  // An existing session for the ID is reused. Otherwise one is created, unless there is no
  // transport, in which case the result is null.
  PSafePtr<RTP_Session> session = sessions.GetAt(POrdinalKey(sessionID), ModeReference);
  if (session != nullptr || transport == nullptr)
    return session;

  RTP_Session * created = CreateRTPSession(*transport, sessionID);
  if (created == nullptr)
    return nullptr;
  created->SetAutoDelete();
  // The session owns its SIP_RTP_Session user data, which is the meaning of the true argument.
  created->SetUserData(new SIP_RTP_Session(*this), true);
  session = created;
  // Insertion is done under mediaStreamMutex, the lock that also guards the removal of the
  // sessions in OnReceivedReINVITE.
  PScopedLock lock(mediaStreamMutex);
  sessions.SetAt(POrdinalKey(sessionID), created);
  return session;
}

PSafePtr<RTP_UDP> SIPConnection::OnUseRTPSession(unsigned sessionID, const TelTransportAddress & mediaAddress,
                                                 TelTransportAddress & localAddress)
{
  PSafePtr<TelConnection> other = GetOtherParty();
  // The trace text is kept as written. No RTP session is made while the call has no other
  // connection.
  if (other == nullptr) {
    PTRACE(2, "H323\tCorwardly fefusing to create an RTP channel with only one connection");
    return nullptr;
  }

  // With bypass, our SDP names the other leg's media data address, the remote address is only
  // recorded, and null is returned. Callers accept null only when bypass applies.
  if (ownerCall.CanDoMediaBypass(*this, sessionID)) {
    MediaInformation info;
    if (other->GetMediaInformation(sessionID, info))
      localAddress = info.data;
    SetMediaTransportAddress(sessionID, mediaAddress);
    return nullptr;
  }

  PSafePtr<RTP_UDP> session = UseRTPSession(rtpSessions, sessionID);
  if (session != nullptr)
    localAddress = GetLocalAddress(session->GetLocalDataPort());
  return session;
}

// sdp is created by the first call, which takes that media's address, and later calls append to
// it. Session 3 gets no RTP session, so without bypass its line has an empty address. A failed
// session creation releases the call and returns false.
bool SIPConnection::BuildSDP(SDPSessionDescription *& sdp, RTP_SessionDictionary & sessions, unsigned sessionID)
{
  TelTransportAddress localAddress;
  int ntePayloadType = TelMediaFormat::NoPayloadType;
  bool bypassNTE = false;

  PSafePtr<TelConnection> other = GetOtherParty();
  if (other != nullptr && ownerCall.CanDoMediaBypass(*this, sessionID)) {
    MediaInformation info;
    if (other->GetMediaInformation(sessionID, info)) {
      localAddress = info.data;
      // A negative RFC 2833 payload from the other leg means it has none.
      ntePayloadType = info.rfc2833 >= 0 ? info.rfc2833 : static_cast<int>(TelMediaFormat::NoPayloadType);
      bypassNTE = true;
    }
  }

  if (localAddress.IsEmpty() && sessionID != 3) {
    PSafePtr<RTP_Session> session = UseRTPSession(sessions, sessionID);
    PSafePtr<RTP_UDP> udp = session;
    if (udp == nullptr) {
      Release(EndedByTransportFail);
      return false;
    }
    localAddress = GetLocalAddress(udp->GetLocalDataPort());
  }

  if (sdp == nullptr)
    sdp = new SDPSessionDescription(localAddress);

  SDPMediaDescription * media = new SDPMediaDescription(localAddress, MediaTypeOfSession(sessionID));
  // The line offers the call's formats for this connection, and the payload map records the
  // numbers given.
  TelMediaFormatList formats = ownerCall.GetMediaFormats(*this, false);
  AdjustMediaFormats(formats);
  media->AddTelMediaFormats(formats, sessionID, rtpPayloadMap);

  if (sessionID == 1)
    AddTelephoneEvent(*media, ntePayloadType, bypassNTE);

  media->SetDirection(GetDirection(sessionID));
  sdp->AddMediaDescription(media);
  return true;
}

// The payload comes from the bypass value if given. Otherwise it is the handler's, and if that is
// missing, the standard RFC 2833 format's. Without a payload, no telephone-event line is added.
// The handler always takes the chosen value, even when there is none.
void SIPConnection::AddTelephoneEvent(SDPMediaDescription & media, int payloadType, bool fromBypass)
{
  if (fromBypass)
    PTRACE(3, "SIP\tUsing bypass RTP payload " << payloadType << " for NTE");
  else {
    payloadType = rfc2833Handler != nullptr ? rfc2833Handler->GetPayloadType()
                                            : static_cast<int>(TelMediaFormat::NoPayloadType);
    if (payloadType == TelMediaFormat::NoPayloadType)
      payloadType = GetTelRFC2833().GetPayloadType();
    if (payloadType == TelMediaFormat::NoPayloadType)
      PTRACE(2, "SIP\tCould not allocate dynamic RTP payload for NTE");
    else
      PTRACE(3, "SIP\tUsing RTP payload " << payloadType << " for NTE");
  }

  if (payloadType != TelMediaFormat::NoPayloadType)
    media.AddMediaFormat(new SDPMediaFormat("0-15", payloadType));
  if (rfc2833Handler != nullptr)
    rfc2833Handler->SetPayloadType(payloadType);
}

void SIPConnection::RemoveMaskedFormats()
{
  const TelManager & manager = endpoint.GetManager();
  // The manager's mask and order decide which remote formats stay.
  remoteFormats.Remove(manager.GetMediaFormatMask(), manager.GetMediaFormatOrder());
}

bool SIPConnection::OnSendSDPMediaDescription(const SDPSessionDescription & remote,
                                              SDPMediaDescription::MediaType type, unsigned sessionID,
                                              SDPSessionDescription & answer)
{
  // A line offered on port 0 or over a transport this side does not speak
  // is refused in the answer; the media goes to the first one it can take.
  SDPMediaDescription * remoteMedia = remote.GetUsableMediaDescription(type);
  if (remoteMedia == nullptr) {
    PTRACE(2, "SIP\tCould not find matching media type for session " << sessionID);
    return false;
  }

  // Formats build up across the media types of one offer. If all are masked out, the call is
  // released as a failed capability exchange.
  remoteFormats.AddAll(remoteMedia->GetMediaFormats(sessionID));
  RemoveMaskedFormats();
  if (remoteFormats.IsEmpty()) {
    Release(EndedByCapabilityExchange);
    return false;
  }

  const TelTransportAddress mediaAddress = remoteMedia->GetTransportAddress();
  SDPMediaDescription * localMedia = nullptr;

  // Fax uses a UDP transport of its own, pointed at the offered address. Our line names that
  // transport's local address.
  if (type == SDPMediaDescription::Image) {
    PSafePtr<TelTransportUDP> fax = GetFaxTransport();
    fax->SetRemoteAddress(UdpAddressOf(mediaAddress));
    fax->Connect();
    localMedia = new SDPMediaDescription(fax->GetLocalAddress(), SDPMediaDescription::Image);
    OnOpenSourceMediaStreams(remoteFormats, sessionID, localMedia);
  }
  else {
    const SDPMediaFormat * telephoneEvent = nullptr;
    const SDPMediaFormatList & offered = remoteMedia->GetSDPMediaFormats();
    // The first telephone-event format in the offer sets the handler's payload type, and the RFC
    // 2833 format joins the remote formats.
    for (PINDEX i = 0; i < offered.GetSize() && telephoneEvent == nullptr; ++i) {
      if (offered[i].GetEncodingName() == "telephone-event")
        telephoneEvent = &offered[i];
    }
    if (telephoneEvent != nullptr) {
      if (rfc2833Handler != nullptr)
        rfc2833Handler->SetPayloadType(telephoneEvent->GetPayloadType());
      remoteFormats.Add(GetTelRFC2833());
    }

    TelTransportAddress localAddress;
    PSafePtr<RTP_UDP> session = OnUseRTPSession(sessionID, mediaAddress, localAddress);
    // A null session is only acceptable under bypass.
    if (session == nullptr && !ownerCall.CanDoMediaBypass(*this, sessionID)) {
      Release(EndedByTransportFail);
      return false;
    }

    localMedia = new SDPMediaDescription(localAddress, type);
    remoteMedia->AddRTPTranslation(sessionID, rtpPayloadMap);
    const bool failed = OnOpenSourceMediaStreams(remoteFormats, sessionID, localMedia);
    // The answer repeats telephone-event with the handler's payload type.
    if (telephoneEvent != nullptr && rfc2833Handler != nullptr)
      localMedia->AddMediaFormat(new SDPMediaFormat("0-15", rfc2833Handler->GetPayloadType()));

    if (session != nullptr && !SetRemoteData(*session, mediaAddress)) {
      PTRACE(1, "SIP\tCannot set remote ports on RTP session");
      Release(EndedByTransportFail);
      delete localMedia;
      return false;
    }

    // If no stream opened for this line, it is discarded and our own line for the session is added
    // to the same answer. Passing &answer makes BuildSDP append there and not create a new
    // description.
    if (failed) {
      delete localMedia;
      SDPSessionDescription * offer = &answer;
      return BuildSDP(offer, rtpSessions, sessionID);
    }
  }

  localMedia->SetDirection(GetDirection(sessionID));
  answer.AddMediaDescription(localMedia);
  return true;
}

// This returns true on failure. The call opens the streams first, then each of this connection's
// streams for the session is tried against the other leg's formats. A null description cannot
// clear the failure, so that case always gives true.
bool SIPConnection::OnOpenSourceMediaStreams(const TelMediaFormatList & formats, unsigned sessionID,
                                             SDPMediaDescription * description)
{
  ownerCall.OpenSourceMediaStreams(*this, formats, sessionID);

  PSafePtr<TelConnection> other = GetOtherParty();
  if (other == nullptr) {
    PTRACE(1, "SIP\tCannot get other connection");
    return false;
  }
  const TelMediaFormatList otherFormats = other->GetMediaFormats();

  // The streams are copied out, so opening them happens outside the locked iteration.
  std::vector<PSafePtr<TelMediaStream>> streams;
  for (PSafeList<TelMediaStream>::LockedIterator it(mediaStreams); it != mediaStreams.End(); ++it) {
    PSafePtr<TelMediaStream> stream = *it;
    if (stream != nullptr && stream->GetSessionID() == sessionID)
      streams.push_back(stream);
  }

  bool failed = true;
  for (const PSafePtr<TelMediaStream> & stream : streams) {
    if (OpenSourceMediaStream(otherFormats, sessionID) && description != nullptr) {
      description->AddTelMediaFormat(stream->GetMediaFormat(), rtpPayloadMap);
      failed = false;
    }
  }
  // A remote side that only sends leaves no stream towards it: the
  // receiving stream opens on its own, and its format is answered.
  if (streams.empty() && OpenSourceMediaStream(otherFormats, sessionID)) {
    PSafePtr<TelMediaStream> source = GetMediaStream(sessionID, true);
    if (source != nullptr && description != nullptr) {
      description->AddTelMediaFormat(source->GetMediaFormat(), rtpPayloadMap);
      failed = false;
    }
  }
  return failed;
}

void SIPConnection::OnReceivedSDP(SIP_PDU & pdu)
{
  // Every media type is applied even when an earlier one is missing. The RFC 2833 format is added
  // after audio, so the masking step inside that audio pass cannot remove it.
  const SDPSessionDescription * sdp = pdu.GetSDP();
  if (sdp == nullptr)
    return;

  remoteSDP = *sdp;
  OnReceivedAnswerSDP(remoteSDP, SDPMediaDescription::Audio, 1);
  remoteFormats.Add(GetTelRFC2833());
  OnReceivedAnswerSDP(remoteSDP, SDPMediaDescription::Video, 2);
  OnReceivedAnswerSDP(remoteSDP, SDPMediaDescription::Image, 3);
}

bool SIPConnection::OnReceivedAnswerSDP(const SDPSessionDescription & sdp, SDPMediaDescription::MediaType type,
                                        unsigned sessionID)
{
  SDPMediaDescription * media = sdp.GetMediaDescription(type);
  if (media == nullptr) {
    PTRACE(1, "SIP\tCould not find SDP media description for " << MediaTypeText(type));
    return false;
  }
  const TelTransportAddress mediaAddress = media->GetTransportAddress();

  // For fax, the answered formats open streams and the fax transport connects to the answered
  // address.
  if (type == SDPMediaDescription::Image) {
    remoteFormats.AddAll(media->GetMediaFormats(sessionID));
    OnOpenSourceMediaStreams(remoteFormats, sessionID, nullptr);
    PSafePtr<TelTransportUDP> fax = GetFaxTransport();
    fax->SetRemoteAddress(UdpAddressOf(mediaAddress));
    fax->Connect();
    return true;
  }

  TelTransportAddress localAddress;
  PSafePtr<RTP_UDP> session = OnUseRTPSession(sessionID, mediaAddress, localAddress);
  if (session == nullptr && !ownerCall.CanDoMediaBypass(*this, sessionID)) {
    Release(EndedByTransportFail);
    return false;
  }

  const TelMediaFormatList answered = media->GetMediaFormats(sessionID);
  // An empty media line fails without releasing the call.
  if (answered.IsEmpty()) {
    PTRACE(1, "SIP\tEmpty SDP media description for " << MediaTypeText(type));
    return false;
  }
  remoteFormats.AddAll(answered);
  RemoveMaskedFormats();
  media->AddRTPTranslation(sessionID, rtpPayloadMap);
  OnOpenSourceMediaStreams(remoteFormats, sessionID, nullptr);

  if (session != nullptr && !SetRemoteData(*session, mediaAddress)) {
    PTRACE(1, "SIP\tCannot set remote ports on RTP session");
    Release(EndedByTransportFail);
    return false;
  }
  return true;
}

PSafePtr<TelTransportUDP> SIPConnection::GetFaxTransport()
{
  PScopedLock lock(mediaStreamMutex);
  // The fax transport is made once, under the lock, on the signalling transport's interface (or
  // any interface) with port 0.
  if (faxTransport == nullptr) {
    PIPSocket::Address interfaceIp = PIPSocket::GetDefaultIpAny();
    if (transport != nullptr)
      transport->GetLocalAddress().GetIpAddress(interfaceIp);
    TelTransportUDP * created = new TelTransportUDP(endpoint, interfaceIp, 0);
    created->SetAutoDelete();
    faxTransport = created;
  }
  return faxTransport;
}

bool SIPConnection::OpenSourceMediaStream(const TelMediaFormatList & formats, unsigned sessionID)
{
  // No source stream opens when the remote SDP marks this session recvonly or inactive.
  const SDPMediaDescription::Direction remote = remoteSDP.GetDirection(sessionID);
  if (remote == SDPMediaDescription::RecvOnly || remote == SDPMediaDescription::Inactive)
    return false;
  return TelConnection::OpenSourceMediaStream(formats, sessionID);
}

PSafePtr<TelMediaStream> SIPConnection::OpenSinkMediaStream(TelMediaStream & source)
{
  // No sink stream opens when the remote SDP marks this session sendonly or inactive.
  const SDPMediaDescription::Direction remote = remoteSDP.GetDirection(source.GetSessionID());
  if (remote == SDPMediaDescription::SendOnly || remote == SDPMediaDescription::Inactive)
    return nullptr;
  return TelConnection::OpenSinkMediaStream(source);
}

TelMediaStream * SIPConnection::CreateMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID,
                                                  bool isSource)
{
  // Under bypass, the RTP does not pass through this leg, so the stream is a null one.
  if (ownerCall.CanDoMediaBypass(*this, sessionID))
    return new TelNullMediaStream(mediaFormat, sessionID, isSource);

  // Without an RTP session for the ID, no stream is made.
  PSafePtr<RTP_Session> session = rtpSessions.GetAt(POrdinalKey(sessionID), ModeReadOnly);
  if (session == nullptr)
    return nullptr;
  // The telephone events negotiated by now arrive on the audio session.
  if (isSource && sessionID == 1 && rfc2833Handler != nullptr)
    session->SetEventPayloadType(rfc2833Handler->GetPayloadType());
  // The jitter buffer limits come from the manager.
  const TelManager & manager = endpoint.GetManager();
  return new TelRTPMediaStream(mediaFormat, isSource, *session, manager.GetMinAudioJitterDelay(),
                               manager.GetMaxAudioJitterDelay());
}

void SIPConnection::OnPatchMediaStream(bool isSource, TelMediaPatch & patch)
{
  TelConnection::OnPatchMediaStream(isSource, patch);
  PSafePtr<TelMediaStream> source = patch.GetSource();
  // Telephone events travel with audio only.
  if (source != nullptr && source->GetSessionID() == 1)
    AttachRFC2833HandlerToPatch(isSource, patch);
}

bool SIPConnection::IsMediaBypassPossible(unsigned sessionID) const
{
  PTRACE(3, "SIP\tIsMediaBypassPossible: session " << sessionID);
  // Only audio and video can bypass. Fax always runs through this leg.
  return sessionID == 1 || sessionID == 2;
}

void SIPConnection::OnRTPStatistics(const RTP_Session & session) const
{
  // This reports each session's statistics to the endpoint.
  endpoint.OnRTPStatistics(*this, session);
}

void SIPConnection::OnTxStatistics(const RTP_Session & session) const
{
  // Transmit statistics also go through the general OnRTPStatistics report.
  endpoint.OnTxStatistics(*this, session);
  OnRTPStatistics(session);
}

void SIPConnection::OnRxStatistics(const RTP_Session & session) const
{
  // Receive statistics also go through the general OnRTPStatistics report.
  endpoint.OnRxStatistics(*this, session);
  OnRTPStatistics(session);
}

void SIPConnection::OnRxSenderReport(const RTP_Session & session, const RTP_Session::SenderReport & sender,
                                     const RTP_Session::ReceiverReportArray & reports) const
{
  // RTCP sender reports go to the endpoint with their receiver blocks.
  endpoint.OnRxSenderReport(*this, session, sender, reports);
}

void SIPConnection::OnRxReceiverReport(const RTP_Session & session, DWORD source,
                                       const RTP_Session::ReceiverReportArray & reports) const
{
  // RTCP receiver reports go to the endpoint with the source that sent them.
  endpoint.OnRxReceiverReport(*this, session, source, reports);
}
