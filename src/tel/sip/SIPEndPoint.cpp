#include "tel/sip/SIPEndPoint.h"

#include "tel/transports/Transport.h"

SIPEndPoint::SIPEndPoint()
  : userAgent("OstrikSip")
  , lastCSeq(0)
{
}

SIPURL SIPEndPoint::GetLocalURL(TelTransport & transport, bool useInterface, const PString & userName)
{
  const TelTransportAddress contact = useInterface ? transport.GetLocalAddress() : transport.GetLocalWriteAddress();
  WORD port = GetDefaultSignalPort();
  if (transport.IsRunning()) {
    PIPSocket::Address ip;
    contact.GetIpAndPort(ip, port);
  }
  return SIPURL(userName, contact, port);
}

void SIPEndPoint::SetProxy(const PString & hostName, const PString & userName, const PString & password)
{
  if (hostName.IsEmpty()) {
    proxy = SIPURL();
    return;
  }
  PString text = "sip:";
  if (!userName.IsEmpty()) {
    text += userName;
    if (!password.IsEmpty())
      text += ":" + password;
    text += "@";
  }
  proxy = SIPURL(text + hostName);
}
