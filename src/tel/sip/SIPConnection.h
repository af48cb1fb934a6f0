// One SIP call leg: the dialog state that the requests of the call are
// built from (target, parties, Call-ID, route set, CSeq). The call-layer
// side of the connection joins it later.
#pragma once

#include "pbase/core/string/strlists.h"
#include "tel/sip/pdu/SIPURL.h"

class SIPEndPoint;

class SIPConnection : public PObject
{
  PCLASSINFO(SIPConnection, PObject)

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

  private:
    SIPEndPoint & endpoint;
    PString callToken;
    SIPURL targetAddress;
    PString remotePartyAddress;
    PString localPartyAddress;
    PString localPartyName;
    PStringList routeSet;
};
