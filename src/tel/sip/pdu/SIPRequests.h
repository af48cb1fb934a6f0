// The requests the phone originates. Each kind only builds its request;
// sending and following it is the transaction's. In-dialog kinds take their
// headers from the call's dialog, endpoint kinds assemble their own.
#pragma once

#include "tel/sip/SIPConnection.h"
#include "tel/sip/pdu/SIPTransaction.h"

class SIPInvite : public SIPTransaction
{
  PCLASSINFO(SIPInvite, SIPTransaction)

  public:
    SIPInvite(SIPConnection & connection, TelTransport & transport);
    // The sessions are copied into the INVITE's own.
    SIPInvite(SIPConnection & connection, TelTransport & transport, const RTP_SessionDictionary & sessions);

    // Retransmitted finals are acknowledged again; a 487 (the answer to a
    // CANCEL) ends the INVITE.
    bool OnReceivedResponse(SIP_PDU & response) override;

    RTP_SessionDictionary & GetSessions() { return rtpSessions; }

  private:
    void Construct();

    RTP_SessionDictionary rtpSessions;
};


class SIPRefer : public SIPTransaction
{
  PCLASSINFO(SIPRefer, SIPTransaction)

  public:
    SIPRefer(SIPConnection & connection, TelTransport & transport, const PString & referTo,
             const PString & referredBy);
};


// The NOTIFY that reports the outcome of a REFER.
class SIPReferNotify : public SIPTransaction
{
  PCLASSINFO(SIPReferNotify, SIPTransaction)

  public:
    SIPReferNotify(SIPConnection & connection, TelTransport & transport, int statusCode);
};


class SIPOptions : public SIPTransaction
{
  PCLASSINFO(SIPOptions, SIPTransaction)

  public:
    SIPOptions(SIPEndPoint & endpoint, TelTransport & transport, const SIPURL & target);
};


class SIPMessage : public SIPTransaction
{
  PCLASSINFO(SIPMessage, SIPTransaction)

  public:
    SIPMessage(SIPEndPoint & endpoint, TelTransport & transport, const SIPURL & target, const PString & text);
};


class SIPPing : public SIPTransaction
{
  PCLASSINFO(SIPPing, SIPTransaction)

  public:
    SIPPing(SIPEndPoint & endpoint, TelTransport & transport, const SIPURL & target, const PString & text);
};


// Subscribes to the message-waiting state of the target.
class SIPMWISubscribe : public SIPTransaction
{
  PCLASSINFO(SIPMWISubscribe, SIPTransaction)

  public:
    SIPMWISubscribe(SIPEndPoint & endpoint, TelTransport & transport, const SIPURL & target,
                    const PString & callID, unsigned expires);
};


class SIPRegister : public SIPTransaction
{
  PCLASSINFO(SIPRegister, SIPTransaction)

  public:
    SIPRegister(SIPEndPoint & endpoint, TelTransport & transport, const SIPURL & target,
                const PString & callID, unsigned expires);
};


// The ACK of an INVITE: of a failure response, within the INVITE's
// transaction; of a 2xx response, a new request of the dialog.
class SIPAck : public SIP_PDU
{
  PCLASSINFO(SIPAck, SIP_PDU)

  public:
    SIPAck(SIPEndPoint & endpoint, SIPTransaction & invite, SIP_PDU & response);
    explicit SIPAck(SIPTransaction & invite);

  private:
    // The INVITE's route set and, when the INVITE was authorised, the
    // connection's credentials.
    void CopyRouteAndAuthorise();

    PSafePtr<SIPTransaction> transaction;
};
