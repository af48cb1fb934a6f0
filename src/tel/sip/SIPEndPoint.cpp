#include "tel/sip/SIPEndPoint.h"

#include "pbase/core/guid.h"
#include "tel/transports/Transport.h"

SIPEndPoint::SIPEndPoint(ServiceClock & clock)
  : clock(clock)
  , userAgent("OstrikSip")
  , lastCSeq(0)
  , retryTimeoutMin(500)
  , retryTimeoutMax(0, 4)
  , nonInviteTimeout(0, 16)
  , inviteTimeout(0, 32)
  , pduCleanUpTimeout(0, 5)
  , ackTimeout(0, 16)
  , maxRetries(5)
  , registrarTimeToLive(0, 0, 0, 1)
  , notifierTimeToLive(0, 0, 0, 1)
{
}

SIPEndPoint::~SIPEndPoint() = default;

TelTransport * SIPEndPoint::CreateTransport(const TelTransportAddress & address, bool local)
{
  TelTransport * transport = address.CreateTransport(*this, local ? TelTransportAddress::BindInterfaceOnly
                                                                  : TelTransportAddress::BindInterfaceAny);
  if (transport != nullptr && !transport->SetRemoteAddress(address)) {
    delete transport;
    return nullptr;
  }
  return transport;
}

void SIPEndPoint::OnRegistered(const PString &, const PString &, bool)
{
}

void SIPEndPoint::OnRegistrationFailed(const PString &, const PString &, int, bool)
{
}

void SIPEndPoint::OnMessageFailed(const SIPURL &, int)
{
}

void SIPEndPoint::OnStartTransaction(SIPTransaction &)
{
}

void SIPEndPoint::OnReceivedResponse(SIPTransaction &, SIP_PDU &)
{
}

void SIPEndPoint::OnTransactionCompleted(SIPTransaction &)
{
}

void SIPEndPoint::OnTransactionFailed(SIPTransaction &)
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

SIPURL SIPEndPoint::GetDefaultLocalURL() const
{
  return SIPURL(defaultLocalPartyName, TelTransportAddress(PIPSocket::Address::GetAny(), GetDefaultSignalPort(), "udp$"),
                GetDefaultSignalPort());
}

SIPURL SIPEndPoint::GetRegisteredPartyName(const PString &)
{
  return GetDefaultLocalURL();
}

PString SIPEndPoint::GenerateCallID(const TelTransport * transport) const
{
  PString id = PGloballyUniqueID().AsString();
  PIPSocket::Address ip;
  WORD port = 0;
  if (transport != nullptr) {
    if (!transport->GetLocalAddress().GetIpAndPort(ip, port))
      ip = PIPSocket::Address::GetAny();
  }
  else if (!PIPSocket::GetHostAddress(ip) || !ip.IsValid())
    return id;
  return id + "@" + ip.AsString();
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
