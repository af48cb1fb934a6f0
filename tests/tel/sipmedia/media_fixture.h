// What the SIP media tests share: a call of two legs on loopback, the SIP
// leg under test (with a UDP signalling transport towards a port nobody
// answers on) and a leg of the call layer whose streams carry nothing and
// that may take the RTP directly (media bypass). Timers run on a clock the
// tests move.
#pragma once

#include "pbase/services/manual_clock.h"
#include "tel/call.h"
#include "tel/connection.h"
#include "tel/manager.h"
#include "tel/sip/SIPConnection.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/own_manager.h"
#include "tel/sip/pdu/sdp/SDPSessionDescription.h"

#include <string>

namespace media_test {

// The other leg of the call: G.711 both ways over null streams.
class NullLeg : public TelConnection
{
  public:
    NullLeg(TelCall & call, TelEndPoint & endpoint) : TelConnection(call, endpoint, "null-leg") { }

    bool SetUpConnection() override { return true; }
    bool SetAlerting(const PString &, bool) override { return true; }
    bool SetConnected() override { return true; }
    TelMediaFormatList GetMediaFormats() const override;
    TelMediaStream * CreateMediaStream(const TelMediaFormat & format, unsigned sessionID, bool isSource) override;
    bool IsMediaBypassPossible(unsigned) const override { return bypass; }

    bool bypass = false;
};

// The SIP leg with the steps that tests look into made reachable.
class TestSIPConnection : public SIPConnection
{
  public:
    using SIPConnection::SIPConnection;
    using SIPConnection::localHold;
    using SIPConnection::okSDP;
    using SIPConnection::receivedInvite;
    using SIPConnection::remoteHold;
    using SIPConnection::remoteSDP;
    RTP_SessionDictionary & Sessions() { return rtpSessions; }
};

class MediaCall
{
  public:
    // The signalling goes to the UDP port (a port nobody reads by default).
    explicit MediaCall(WORD peerPort = 9);
    ~MediaCall();

    // An SDP body of the far end, lines joined with CR LF.
    static SDPSessionDescription Sdp(const std::string & text);
    // The lines of the SDP text that start with the prefix, in order,
    // joined by '|'.
    static std::string Lines(const PString & sdp, const std::string & prefix);

    ManualClock clock;
    WithOwnManager<SIPEndPoint> endpoint;
    TelCall * call;
    TestSIPConnection * sip;
    NullLeg * other;
};

}  // namespace media_test
