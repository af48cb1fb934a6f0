// What an RTP session of a SIP call reports (statistics, sender and
// receiver reports) goes back to its connection, and through it to the
// endpoint. The session owns this object; the connection outlives it.
#pragma once

#include "tel/rtp/RTP_Session.h"

class SIPConnection;

class SIP_RTP_Session : public RTP_UserData
{
  PCLASSINFO(SIP_RTP_Session, RTP_UserData)

  public:
    explicit SIP_RTP_Session(const SIPConnection & connection);

    void OnTxStatistics(const RTP_Session & session) const override;
    void OnRxStatistics(const RTP_Session & session) const override;
    void OnRxSenderReport(const RTP_Session & session, const RTP_Session::SenderReport & sender,
                          const RTP_Session::ReceiverReportArray & reports) const override;
    void OnRxReceiverReport(const RTP_Session & session, DWORD source,
                            const RTP_Session::ReceiverReportArray & reports) const override;

  private:
    const SIPConnection & connection;
};
