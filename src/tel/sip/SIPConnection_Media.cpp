// Media negotiation of the SIP leg. These are the least the call's
// signalling needs: the local media address and the remote SDP kept; offers
// and answers of media are made by subclasses until the negotiation is here.
#include "tel/sip/SIPConnection.h"

#include "pbase/core/trace.h"
#include "tel/manager.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/pdu/SIP_PDU.h"
#include "tel/transports/Transport.h"

TelMediaFormatList SIPConnection::GetMediaFormats() const
{
  return remoteFormats;
}

TelTransportAddress SIPConnection::GetLocalAddress(WORD port) const
{
  PIPSocket::Address localIp;
  PIPSocket::Address remoteIp;
  WORD ignored = 0;
  if (transport == nullptr || !transport->GetLocalAddress().GetIpAndPort(localIp, ignored) ||
      !transport->GetRemoteAddress().GetIpAndPort(remoteIp, ignored)) {
    PTRACE(1, "SIP\tNot using IP transport");
    return TelTransportAddress();
  }
  endpoint.GetManager().TranslateIPAddress(localIp, remoteIp);
  return TelTransportAddress(localIp, port, "udp$");
}

bool SIPConnection::BuildSDP(SDPSessionDescription *&, RTP_SessionDictionary &, unsigned)
{
  return false;
}

bool SIPConnection::OnSendSDPMediaDescription(const SDPSessionDescription &, SDPMediaDescription::MediaType,
                                              unsigned, SDPSessionDescription &)
{
  return false;
}

void SIPConnection::OnReceivedSDP(SIP_PDU & pdu)
{
  if (pdu.GetSDP() != nullptr)
    remoteSDP = *pdu.GetSDP();
}
