/*
 * Passes each RTP statistics callback and each sender or receiver report callback straight to the
 * SIP connection it was built with, which it holds by reference and does not own.
 */
#include "tel/sip/SIP_RTP_Session.h"

#include "tel/sip/SIPConnection.h"

SIP_RTP_Session::SIP_RTP_Session(const SIPConnection & conn)
  : connection(conn)
{
}

void SIP_RTP_Session::OnTxStatistics(const RTP_Session & session) const
{
  connection.OnTxStatistics(session);
}

void SIP_RTP_Session::OnRxStatistics(const RTP_Session & session) const
{
  connection.OnRxStatistics(session);
}

void SIP_RTP_Session::OnRxSenderReport(const RTP_Session & session, const RTP_Session::SenderReport & sender,
                                       const RTP_Session::ReceiverReportArray & reports) const
{
  connection.OnRxSenderReport(session, sender, reports);
}

void SIP_RTP_Session::OnRxReceiverReport(const RTP_Session & session, DWORD source,
                                         const RTP_Session::ReceiverReportArray & reports) const
{
  connection.OnRxReceiverReport(session, source, reports);
}
