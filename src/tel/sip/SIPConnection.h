// One SIP call leg: the dialog state that the requests of the call are
// built from (target, parties, Call-ID, route set, CSeq). The call-layer
// side of the connection joins it later.
#pragma once

#include "pbase/core/collections/safecoll.h"
#include "pbase/core/string/strlists.h"
#include "tel/rtp/RTP_Session.h"
#include "tel/sip/pdu/SIPAuthentication.h"
#include "tel/sip/pdu/SIPURL.h"

class SDPSessionDescription;
class SIPEndPoint;
class SIPInvite;
class SIP_PDU;
class SIPTransaction;
class TelTransportAddress;

// The RTP sessions of a call by session id; they are not owned.
typedef PSafeDictionary<POrdinalKey, RTP_Session> RTP_SessionDictionary;

class SIPConnection : public PSafeObject
{
  PCLASSINFO(SIPConnection, PSafeObject)

  public:
    SIPConnection(SIPEndPoint & endpoint, const PString & callToken);

    SIPEndPoint & GetEndPoint() const { return endpoint; }
    const PString & GetCallToken() const { return callToken; }

    const SIPURL & GetTargetAddress() const { return targetAddress; }
    void SetTargetAddress(const SIPURL & url) { targetAddress = url; }

    // The To and From texts of the dialog, tags included.
    const PString & GetRemotePartyAddress() const { return remotePartyAddress; }
    void SetRemotePartyAddress(const PString & text) { remotePartyAddress = text; }
    const PString & GetLocalPartyAddress() const { return localPartyAddress; }
    void SetLocalPartyAddress(const PString & text) { localPartyAddress = text; }
    const PString & GetLocalPartyName() const { return localPartyName; }
    void SetLocalPartyName(const PString & name) { localPartyName = name; }

    const PStringList & GetRouteSet() const { return routeSet; }
    void SetRouteSet(const PStringList & route) { routeSet = route; }

    // From the endpoint's shared sequence.
    unsigned GetNextCSeq();

    // Writes a request of the call towards the address; by default on the
    // message's own transport from its interface address.
    virtual bool SendPDU(SIP_PDU & pdu, const TelTransportAddress & address);

    // The offer for the session id over the sessions; none by default.
    virtual SDPSessionDescription * BuildSDP(RTP_SessionDictionary & sessions, unsigned rtpSessionId);
    // Last changes to an INVITE of the call before it is sent.
    virtual void OnCreatingINVITE(SIPInvite & invite);
    // Acknowledges a final response to the call's INVITE: the ACK of a
    // failure belongs to the INVITE's transaction, that of a 2xx is a new
    // request of the dialog.
    virtual void SendACK(SIPTransaction & invite, SIP_PDU & response);

    SIPAuthentication & GetAuthentication() { return authentication; }

    // A received message of the call, handled later in arrival order; the
    // message is held by the queue. Dropped here.
    virtual void QueuePDU(SIP_PDU & pdu);
    // The call's transaction with that key; none here.
    virtual PSafePtr<SIPTransaction> GetTransaction(const PString & transactionKey);

    // Events of the call's transactions.
    virtual void OnStartTransaction(SIPTransaction & transaction);
    virtual void OnReceivedResponse(SIPTransaction & transaction, SIP_PDU & response);
    virtual void OnTransactionCompleted(SIPTransaction & transaction);
    virtual void OnTransactionFailed(SIPTransaction & transaction);

  private:
    SIPEndPoint & endpoint;
    PString callToken;
    SIPURL targetAddress;
    PString remotePartyAddress;
    PString localPartyAddress;
    PString localPartyName;
    PStringList routeSet;
    SIPAuthentication authentication;
};
