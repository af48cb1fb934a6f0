// The SIP leg of a call: it carries one call through INVITE, ACK, BYE,
// CANCEL, REFER, NOTIFY and INFO. It keeps the dialog state that the
// requests of the call are built from (target, parties, Call-ID, route set,
// CSeq), sends the INVITE of an outgoing call on every interface, answers an
// incoming one with a 200 OK that it repeats until its ACK, handles the
// requests and responses of the dialog one at a time on the job pool, and
// ends the call with BYE, CANCEL or a final answer as the dialog requires.
#pragma once

#include "pbase/core/collections/safecoll.h"
#include "pbase/core/string/strlists.h"
#include "pbase/core/thread/timer.h"
#include "tel/connection.h"
#include "tel/rtp/RTP_Session.h"
#include "tel/rtp/RTP_UDP.h"
#include "tel/transports/udp/TransportUDP.h"
#include "tel/sip/pdu/SIPAuthentication.h"
#include "tel/sip/pdu/SIPURL.h"
#include "tel/sip/pdu/sdp/SDPMediaDescription.h"
#include "tel/sip/pdu/sdp/SDPSessionDescription.h"

class SIPEndPoint;
class SIPInvite;
class SIP_PDU;
class SIPTransaction;
class TelTransportAddress;

// The RTP sessions of a call by session id; they are not owned.
typedef PSafeDictionary<POrdinalKey, RTP_Session> RTP_SessionDictionary;

class SIPConnection : public TelConnection
{
  PCLASSINFO(SIPConnection, TelConnection)

  public:
    // How the call is ended towards the remote side.
    enum ReleaseMethods
    {
      ReleaseWithBYE,
      ReleaseWithCANCEL,
      ReleaseWithResponse,
      ReleaseWithNothing
    };

    // A leg of the call towards the destination. A "proxy" parameter of the
    // destination routes the dialog through that proxy (and leaves the
    // request URI); otherwise the endpoint's outbound proxy does. The
    // transport is the one an incoming INVITE came in on, or none.
    SIPConnection(TelCall & call, SIPEndPoint & endpoint, const PString & token, const SIPURL & destination,
                  TelTransport * transport);
    ~SIPConnection() override;

    SIPEndPoint & GetEndPoint() const { return endpoint; }

    // The dialog --------------------------------------------------------------

    const SIPURL & GetTargetAddress() const { return targetAddress; }
    void SetTargetAddress(const SIPURL & url) { targetAddress = url; }
    // This side's dialog address with its tag: the From of requests, the To
    // of answers.
    PString GetLocalPartyAddress() const;
    void SetLocalPartyAddress(const PString & text);
    // Made from the registration of the remote party's domain (or the local
    // interface address) and the display name, tagged with GetTag.
    virtual void SetLocalPartyAddress();
    const PStringList & GetRouteSet() const { return routeSet; }
    void SetRouteSet(const PStringList & route) { routeSet = route; }
    // The remote party address as a request URI.
    virtual PString GetRemotePartyURL() const;
    // The tag of every dialog address this side writes.
    PString GetTag() const;
    // From the endpoint's shared sequence.
    unsigned GetNextCSeq();
    PSafePtr<TelTransport> GetTransport() const override;
    ReleaseMethods GetReleaseMethod() const { return releaseMethod; }
    SIPAuthentication & GetAuthentication() { return authentication; }

    // Call set-up and release --------------------------------------------------

    // Writes the INVITE on every interface of a new transport to the
    // target (or the first route).
    bool SetUpConnection() override;
    // 180 to the received INVITE, once, in the set-up phase.
    bool SetAlerting(const PString & calleeName, bool withMedia) override;
    // Answers the received offer (or makes one) with a 200 OK that is
    // repeated until its ACK comes.
    bool SetConnected() override;
    AnswerCallResponse OnAnswerCall(const PString & callerName) override;
    void AnsweringCall(AnswerCallResponse response) override;
    void OnConnected() override;
    // On the release thread: BYE, CANCEL of every INVITE or a final answer
    // as the release method says; then the transport goes unless shared.
    void OnReleased() override;

    // The 200 OK to the received INVITE with the SDP; not a retry starts
    // the retry and ACK timers.
    virtual bool SendInviteOK(const SDPSessionDescription & sdp, bool retry = false);
    // An answer to the request: none without a request.
    virtual bool SendInviteResponse(int code, const SIP_PDU * request, const char * contact = nullptr,
                                    const char * extra = nullptr, const SDPSessionDescription * sdp = nullptr);
    // Writes a message of the dialog towards the address. On a transport
    // that others share it goes by a send-to and leaves the transport's
    // remote address alone.
    virtual bool SendPDU(SIP_PDU & pdu, const TelTransportAddress & address);
    // Acknowledges a final response to the call's INVITE: the ACK of a
    // failure belongs to the INVITE's transaction, that of a 2xx is a new
    // request of the dialog. False (and the call ends) when it cannot go.
    virtual bool SendACK(SIPTransaction & invite, SIP_PDU & response);
    // Last changes to an INVITE of the call before it is sent.
    virtual void OnCreatingINVITE(SIPInvite & invite);

    // Transaction bookkeeping --------------------------------------------------

    virtual void OnStartTransaction(SIPTransaction & transaction);
    virtual void OnTransactionCompleted(SIPTransaction & transaction);
    // Every INVITE of the call failed: the call ends.
    virtual void OnTransactionFailed(SIPTransaction & transaction);
    // The call's transaction with that key, unlocked; none when unknown.
    virtual PSafePtr<SIPTransaction> GetTransaction(const PString & transactionKey);
    PINDEX GetInviteCount() const { return invitations.GetSize(); }

    // Incoming messages --------------------------------------------------------

    // A received message of the call, handled later in arrival order by the
    // connection's one job; the queue holds the message.
    virtual void QueuePDU(SIP_PDU & pdu);
    // Dispatch by method.
    virtual void OnReceivedPDU(SIP_PDU & pdu);
    virtual void OnReceivedINVITE(SIP_PDU & request);
    virtual void OnReceivedACK(SIP_PDU & request);
    virtual void OnReceivedOPTIONS(SIP_PDU & request);
    virtual void OnReceivedNOTIFY(SIP_PDU & request);
    virtual void OnReceivedREFER(SIP_PDU & request);
    virtual void OnReceivedINFO(SIP_PDU & request);
    virtual void OnReceivedPING(SIP_PDU & request);
    virtual void OnReceivedBYE(SIP_PDU & request);
    virtual void OnReceivedCANCEL(SIP_PDU & request);

    // Responses ----------------------------------------------------------------

    virtual void OnReceivedResponse(SIPTransaction & transaction, SIP_PDU & response);
    virtual void OnReceivedTrying(SIP_PDU & response);
    virtual void OnReceivedRinging(SIP_PDU & response);
    virtual void OnReceivedSessionProgress(SIP_PDU & response);
    virtual void OnReceivedRedirection(SIP_PDU & response);
    virtual void OnReceivedAuthenticationRequired(SIPTransaction & transaction, SIP_PDU & response);
    virtual void OnReceivedOK(SIPTransaction & transaction, SIP_PDU & response);
    virtual void OnReceivedForbidden(SIPTransaction & transaction, SIP_PDU & response);
    virtual void OnReceivedNotFound(SIPTransaction & transaction, SIP_PDU & response);
    virtual void OnReceivedRequestTimeout(SIPTransaction & transaction, SIP_PDU & response);
    virtual void OnReceivedTemporarilyUnavailable(SIPTransaction & transaction, SIP_PDU & response);
    virtual void OnReceivedBusy(SIPTransaction & transaction, SIP_PDU & response);
    virtual void OnReceivedUnsupportedMediaType(SIPTransaction & transaction, SIP_PDU & response);

    // The SIP codes of a release and the Q.931 cause of a SIP failure.
    static int GetResponseCode(CallEndReason reason);
    static int GetResponseCodeForCause(int q931Cause);
    static int GetCauseForResponseCode(int code);

    // Media negotiation and RTP sessions (SIPConnection_Media.cpp) -------------

    // The formats the remote side offered or answered.
    TelMediaFormatList GetMediaFormats() const override;
    // The local media address on the signalling interface; empty when the
    // transport is not IP.
    virtual TelTransportAddress GetLocalAddress(WORD port = 0) const;
    // What the offers of this side declare: RecvOnly while the remote side
    // holds the call, SendOnly while this side does, else nothing.
    virtual SDPMediaDescription::Direction GetDirection(unsigned rtpSessionId) const;
    // The RTP session of the session id for media from the remote address,
    // made when needed, with the local address it receives on; none when
    // media bypasses this leg (the local address is then the other leg's).
    virtual PSafePtr<RTP_UDP> OnUseRTPSession(unsigned rtpSessionId, const TelTransportAddress & mediaAddress,
                                              TelTransportAddress & localAddress);
    // An offer of this side's formats for the session into the SDP (made
    // when null); false (and the call ends) without an RTP session.
    virtual bool BuildSDP(SDPSessionDescription *& sdp, RTP_SessionDictionary & sessions, unsigned rtpSessionId);
    // Answers one media type of the remote offer into the answer SDP.
    virtual bool OnSendSDPMediaDescription(const SDPSessionDescription & remote, SDPMediaDescription::MediaType type,
                                           unsigned rtpSessionId, SDPSessionDescription & answer);
    // Opens the streams of the session towards the other leg; the formats of
    // the opened streams go into the description. True when none opened.
    virtual bool OnOpenSourceMediaStreams(const TelMediaFormatList & formats, unsigned rtpSessionId,
                                          SDPMediaDescription * description);
    // Applies the SDP body of the message, when it has one.
    virtual void OnReceivedSDP(SIP_PDU & pdu);
    // Applies one media type of a remote answer.
    virtual bool OnReceivedAnswerSDP(const SDPSessionDescription & sdp, SDPMediaDescription::MediaType type,
                                     unsigned rtpSessionId);
    // The UDP transport of image (T.38) media, made on the signalling
    // interface when first needed.
    PSafePtr<TelTransportUDP> GetFaxTransport();
    // No stream in a direction that the remote SDP refuses.
    bool OpenSourceMediaStream(const TelMediaFormatList & formats, unsigned sessionID) override;
    PSafePtr<TelMediaStream> OpenSinkMediaStream(TelMediaStream & source) override;
    // A null stream when media bypasses this leg, else one over the RTP
    // session.
    TelMediaStream * CreateMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID,
                                       bool isSource) override;
    // Telephone events go in and out of audio patches.
    void OnPatchMediaStream(bool isSource, TelMediaPatch & patch) override;
    // Audio and video only.
    bool IsMediaBypassPossible(unsigned sessionID) const override;
    // Reports of the RTP sessions, passed on to the endpoint.
    virtual void OnRTPStatistics(const RTP_Session & session) const;
    virtual void OnTxStatistics(const RTP_Session & session) const;
    virtual void OnRxStatistics(const RTP_Session & session) const;
    virtual void OnRxSenderReport(const RTP_Session & session, const RTP_Session::SenderReport & sender,
                                  const RTP_Session::ReceiverReportArray & reports) const;
    virtual void OnRxReceiverReport(const RTP_Session & session, DWORD source,
                                    const RTP_Session::ReceiverReportArray & reports) const;

    // Hold, transfer and user input (SIPConnection_Hold.cpp) -------------------

    // Hold and retrieve by a re-INVITE; each sends one at most.
    void HoldConnection() override;
    void RetrieveConnection() override;
    // True while either side holds the call.
    bool IsConnectionOnHold() override;
    // A REFER to the party; one transfer at a time.
    bool TransferConnection(const PString & remoteParty, const PString & referredBy = PString()) override;
    // Ends the call with a 302 to the party.
    bool ForwardCall(const PString & forwardParty) override;
    // As a string or a tone (INFO); RFC 2833 for every other mode.
    SendUserInputModes GetRealSendUserInputMode() const override;
    // An RFC 2833 event, or an INFO that is waited for.
    bool SendUserInputTone(char tone, unsigned duration = 0) override;

  private:
    // Media: the other leg of the call, read under the call's lock; the
    // session of the dictionary, made with this connection's report object
    // when absent; the telephone-event format of an audio offer; the
    // formats the manager masks taken out of the remote ones.
    PSafePtr<TelConnection> GetOtherParty() const;
    PSafePtr<RTP_Session> UseRTPSession(RTP_SessionDictionary & sessions, unsigned rtpSessionId);
    void AddTelephoneEvent(SDPMediaDescription & media, int payloadType, bool fromBypass);
    void RemoveMaskedFormats();
    // Hold: the re-INVITE of a hold or retrieve.
    void SendHoldInvite(bool hold);

    PSafePtr<TelTransportUDP> faxTransport;


  protected:
    PDECLARE_NOTIFIER(PTimer, SIPConnection, OnSendOkRetry);
    PDECLARE_NOTIFIER(PTimer, SIPConnection, OnReceiveAckTimeout);

    // The job of the pending messages: one per connection at a time.
    void HandlePendingPDUs();
    // Answers the request on its own Via address.
    bool SendResponse(const SIP_PDU & request, int code);
    // The INVITE writer of each interface of the transport.
    static bool WriteINVITE(TelTransport & transport, void * connection);
    bool WriteINVITE(TelTransport & transport);
    // Takes the party texts of a request or response of the dialog.
    void SetRemoteParty(const PString & address, const SIP_PDU & pdu);
    // Re-INVITE and new-call halves of an incoming INVITE.
    void OnReceivedReINVITE(SIP_PDU & invite);
    void OnReceivedNewINVITE(SIP_PDU & invite);
    // A failure response ends the call with the reason (cause from the code).
    void ReleaseOnResponse(SIP_PDU & response, CallEndReason reason);
    // The route through the outbound proxy when it is not the target's host.
    void AddProxyRoute(const SIPURL & proxy);
    // Gives up a challenge: nothing more is sent.
    void AbandonAuthentication();
    // Ends a call whose answer was never acknowledged.
    void ReleaseUnacknowledged();
    void StopTimers();

    SIPEndPoint & endpoint;
    PSafePtr<TelTransport> transport;
    TelTransportAddress lastTransportAddress;
    std::atomic<int> localHold;
    std::atomic<int> remoteHold;
    PString localPartyAddress;
    PString forwardParty;
    PSafePtr<SIP_PDU> receivedInvite;
    SDPSessionDescription remoteSDP;
    SDPSessionDescription localSDP;
    SDPSessionDescription okSDP;
    PStringList routeSet;
    SIPURL targetAddress;
    SIPAuthentication authentication;
    PSafeQueue<SIP_PDU> pendingPDUs;
    PCriticalSection pendingLock;
    bool jobRunning;
    PSafePtr<SIPTransaction> referTransaction;
    PSafeList<SIPTransaction> invitations;
    unsigned authenticationAttempts;
    PSafeDictionary<PString, SIPTransaction> transactions;
    std::atomic<ReleaseMethods> releaseMethod;
    PTimer okRetryTimer;
    unsigned okRetries;
    PTimer ackTimer;
    // Released for want of the ACK: the far end may be gone, so the call's
    // end does not wait for the answer to its BYE.
    std::atomic<bool> unacknowledged;
    TelMediaFormatList remoteFormats;
};
