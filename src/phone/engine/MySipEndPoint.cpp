/*
 * SIP endpoint and connection for the phone engine. The endpoint creates MySipConnection objects
 * and reuses the open transport of a matching registration instead of opening a new one. It traces
 * RTP statistics and passes registration results to the engine. Balance, credit time and rate come
 * from headers of 200 OK responses: REGISTER responses on the endpoint, INVITE responses on the
 * connection. Every value found is posted to the engine. A tunnel address can be stored under its
 * own lock and marked by tunnelFlag.
 */
#include "phone/engine/MySipEndPoint.h"

#include "phone/Settings.h"
#include "phone/engine/MyTelManager.h"

#include "pbase/core/trace.h"
#include "tel/sip/handlers/SIPInfo.h"
#include "tel/sip/pdu/SIPTransaction.h"
#include "tel/transports/Transport.h"

namespace {

// The value of the header (name compared without regard to case); empty
// when the name is empty or the header absent.
PString HeaderValue(const SIP_PDU & message, const PString & name)
{
  return name.IsEmpty() ? PString() : message.GetMIME().GetValueOr(name);
}

} // namespace


bool ParsePortaBilling(const PString & value, double & balance, PString & currency)
{
  // sizeof minus 1 drops the terminating zero, so each value starts right after its colon.
  // Example: "available-funds:12.50 currency:EUR" gives 12.5 from "12.50 currency:EUR" and "EUR"
  // as the currency.
  static const char FundsKey[] = "available-funds:";
  static const char CurrencyKey[] = "currency:";
  const PINDEX funds = value.Find(FundsKey);
  // Without the funds key, false is returned and balance and currency keep their previous values.
  if (funds == PMaxIndex)
    return false;
  balance = value.Mid(funds + sizeof(FundsKey) - 1).AsReal();
  const PINDEX currencyAt = value.Find(CurrencyKey);
  // The currency is everything after its key up to the end of the value; with no key it is empty.
  currency = currencyAt == PMaxIndex ? PString() : value.Mid(currencyAt + sizeof(CurrencyKey) - 1);
  return true;
}


MySipEndPoint::MySipEndPoint(MyTelManager & engine, ServiceClock & clock)
  : SIPEndPoint(engine, clock)
  , engine(engine)
  , tunnelFlag(0)
{
}


MySipEndPoint::~MySipEndPoint()
{
  PTRACE(4, "[MySipEndPoint::~MySipEndPoint] Object is destroyed.");
}


bool MySipEndPoint::OpenTunnel(const PString & host, WORD port)
{
  // An empty host or a zero port turns the tunnel off but still succeeds; the stored address is
  // left as it was.
  if (host.IsEmpty() || port == 0) {
    tunnelFlag = 0;
    return true;
  }
  PScopedLock lock(tunnelLock);
  // The address is stored with the "tcp$" prefix.
  tunnelAddress = TelTransportAddress(host, port, "tcp$");
  tunnelFlag = 1;
  return true;
}


TelTransportAddress MySipEndPoint::GetTunnelAddress() const
{
  PScopedLock lock(tunnelLock);
  return tunnelAddress;
}


SIPConnection * MySipEndPoint::CreateConnection(TelCall & call, const PString & token, void *,
                                                const SIPURL & destination, TelTransport * transport, SIP_PDU *)
{
  MySipConnection * connection = new MySipConnection(call, *this, token, destination, transport);
  // The connection is announced through OnNewConnection before the caller receives it.
  OnNewConnection(call, *connection);
  return connection;
}


void MySipEndPoint::OnRTPStatistics(const SIPConnection &, const RTP_Session & session)
{
  // The jitter levels are shifted right by 7, that is divided by 128, so 1280 prints as 10.
  PTRACE(2, "RTP\tReceive statistics:  packets=" << session.GetPacketsReceived()
            << " octets=" << session.GetOctetsReceived() << " lost=" << session.GetPacketsLost()
            << " tooLate=" << session.GetPacketsTooLate() << " order=" << session.GetPacketsOutOfOrder()
            << " avgTime=" << session.GetAverageReceiveTime() << " maxTime=" << session.GetMaximumReceiveTime()
            << " minTime=" << session.GetMinimumReceiveTime() << " jitter=" << (session.GetJitterLevel() >> 7)
            << " maxJitter=" << (session.GetMaximumJitterLevel() >> 7));
  PTRACE(2, "RTP\tTransmit statistics:  packets=" << session.GetPacketsSent() << " octets=" << session.GetOctetsSent()
            << " avgTime=" << session.GetAverageSendTime() << " maxTime=" << session.GetMaximumSendTime()
            << " minTime=" << session.GetMinimumSendTime());
}


PSafePtr<TelTransport> MySipEndPoint::CreateTransport(const TelTransportAddress & address, bool local)
{
  // While running, an open transport belonging to the REGISTER handler for this address is marked
  // shared and reused. Otherwise the base class makes a new transport.
  if (IsRunning()) {
    PSafePtr<SIPInfo> registrar = GetHandlers().FindSIPInfoByAddress(address, SIP_PDU::Method_REGISTER, true, true);
    if (registrar != nullptr) {
      PSafePtr<TelTransport> existing = registrar->GetTransport();
      if (existing != nullptr && existing->IsOpen()) {
        existing->SetShared(true);
        return existing;
      }
    }
  }
  return SIPEndPoint::CreateTransport(address, local);
}


void MySipEndPoint::OnReceivedOK(SIPTransaction & transaction, SIP_PDU & response)
{
  // Only REGISTER responses whose Call-ID belongs to a known handler are read for billing.
  if (transaction.GetMethod() == SIP_PDU::Method_REGISTER
      && GetHandlers().FindSIPInfoByCallID(response.GetMIME().GetCallID()) != nullptr) {
    const PString billing = HeaderValue(response, "PortaBilling");
    if (!billing.IsEmpty()) {
      PTRACE(3, "Received balance value from PortaBilling: " << billing);
      double balance = 0;
      PString currency;
      // A PortaBilling value without "available-funds:" posts nothing.
      if (ParsePortaBilling(billing, balance, currency))
        engine.PostBalance(balance, currency);
    }

    // The header name comes from the settings; an empty name makes HeaderValue return empty, so
    // nothing is posted. If both this header and PortaBilling are present, two balances are
    // posted.
    const PString header = Settings::Instance()->GetBalanceSipHeader();
    const PString balance = HeaderValue(response, header);
    if (!balance.IsEmpty()) {
      PTRACE(3, "Received balance value inside SIP 200 OK (" << header << ": " << balance << ")");
      // This header carries no currency, so the posted currency is empty.
      engine.PostBalance(balance.AsReal(), PString());
    }
  }
  // The base handling runs after the billing headers, whether or not any were present.
  SIPEndPoint::OnReceivedOK(transaction, response);
}


void MySipEndPoint::OnRegistered(const PString & host, const PString & userName, bool registering)
{
  engine.OnRegistered(host, userName, registering);
}


void MySipEndPoint::OnRegistrationFailed(const PString & host, const PString & userName, int code,
                                         bool registering)
{
  engine.OnRegistrationFailed(host, userName, code, registering);
}


MySipConnection::MySipConnection(TelCall & call, SIPEndPoint & endpoint, const PString & token,
                                 const SIPURL & destination, TelTransport * transport)
  : SIPConnection(call, endpoint, token, destination, transport)
  , endpoint(dynamic_cast<MySipEndPoint *>(&endpoint))
{
}


void MySipConnection::OnReceivedOK(SIPTransaction & transaction, SIP_PDU & response)
{
  // Only 200 OK responses to INVITE are read here; other methods go straight to the base class.
  if (transaction.GetMethod() == SIP_PDU::Method_INVITE && endpoint != nullptr)
    ReadBillingHeaders(endpoint->GetEngine(), response);
  SIPConnection::OnReceivedOK(transaction, response);
}


void ReadBillingHeaders(MyTelManager & engine, const SIP_PDU & message)
{
  // The three headers are read independently: each one named in the settings and present in the
  // message posts its own value, and a missing header posts nothing.
  Settings & settings = *Settings::Instance();

  const PString balanceHeader = settings.GetBalanceSipHeader();
  const PString balance = HeaderValue(message, balanceHeader);
  if (!balance.IsEmpty()) {
    PTRACE(3, "Received balance value inside SIP message (" << balanceHeader << ": " << balance << ")");
    engine.PostBalance(balance.AsReal(), PString());
  }

  const PString creditHeader = settings.GetCreditTimeSipHeader();
  const PString credit = HeaderValue(message, creditHeader);
  if (!credit.IsEmpty()) {
    PTRACE(3, "Received credit time value inside SIP message (" << creditHeader << ": " << credit << ")");
    // The credit time is read as an integer and narrowed to int before posting.
    engine.PostCreditTime(int(credit.AsInteger()));
  }

  const PString rateHeader = settings.GetRateSipHeader();
  const PString rate = HeaderValue(message, rateHeader);
  if (!rate.IsEmpty()) {
    PTRACE(3, "Received call rate value inside SIP message (" << rateHeader << ": " << rate << ")");
    engine.PostRate(rate.AsReal());
  }
}
