// The call manager: the root of the call layer. It keeps the endpoints and
// the calls in progress by their tokens, routes new legs, holds the media,
// port and NAT settings every connection shares, and is the meeting point of
// every connection event on its way from the endpoint to the call.
#pragma once

#include "pbase/core/collections/safecoll.h"
#include "pbase/core/string/regex.h"
#include "pbase/core/string/strlists.h"
#include "pbase/network/stun/natstrategy.h"
#include "tel/MediaFormat.h"
#include "tel/connection.h"
#include "tel/filters/echocancel.h"
#include "tel/filters/silencedetect.h"
#include "tel/transports/TransportManager.h"

#include <atomic>
#include <vector>

class TelCall;
class TelEndPoint;
class TelMediaPatch;
class TelMediaStream;

class TelManager : public PObject
{
  PCLASSINFO(TelManager, PObject)

  public:
    // One line of the routing table: "pattern = destination".
    class RouteEntry : public PObject
    {
      PCLASSINFO(RouteEntry, PObject)

      public:
        RouteEntry(const PString & pattern, const PString & destination);

        // "pattern=destination".
        void PrintOn(std::ostream & strm) const override;

        // The pattern, anchored at both ends, matches the whole text.
        bool IsValid() const { return regex.GetErrorCode() == 0; }
        bool Matches(const PString & text) const;

        PString pattern;
        PString destination;
        PRegularExpression regex;
    };

    // Route files may name further files up to this depth.
    static constexpr size_t MaxRouteFileDepth = 8;

    TelManager();
    // Runs ShutDown (again): a derived manager calls ShutDown first in its
    // own destructor, so that no hook of a half-destroyed manager runs.
    ~TelManager() override;

    // Clears every call and waits for it and for the release threads of
    // legs still under way, then lets the endpoints go. Safe to call more
    // than once.
    void ShutDown();

    // Release threads of connections that have not finished: the manager
    // must outlive them.
    void AddReleaseThread() { ++releaseThreads; }
    void RemoveReleaseThread() { --releaseThreads; }

    // Endpoints.
    void AttachEndPoint(TelEndPoint * endpoint);
    void DetachEndPoint(TelEndPoint * endpoint);
    PSafePtr<TelEndPoint> FindEndPoint(const PString & prefix, PSafeLockMode mode = ModeReadWrite);

    // Calls.
    virtual bool SetUpCall(const PString & partyA, const PString & partyB, PString & token,
                           TelConnection::CallEndReason & reason, unsigned options = 0);
    virtual void OnEstablishedCall(TelCall & call);
    virtual bool HasCall(const PString & token);
    virtual bool IsCallEstablished(const PString & token);
    virtual bool ClearCall(const PString & token, TelConnection::CallEndReason reason, bool wait = false);
    virtual bool ClearCallSynchronous(const PString & token, TelConnection::CallEndReason reason);
    virtual void ClearAllCalls(TelConnection::CallEndReason reason = TelConnection::EndedByLocalUser,
                               bool wait = true);
    virtual void OnClearedCall(TelCall & call);
    virtual TelCall * CreateCall(void * userData);
    virtual TelCall * CreateCall();
    virtual bool MakeConnection(TelCall & call, const PString & party, unsigned options);
    virtual bool MakeConnection(TelCall & call, const PString & party);

    // Connection events, passed on from the endpoints.
    virtual void OnNewConnection(TelCall & call, TelConnection & connection);
    virtual bool OnIncomingConnection(TelConnection & connection);
    virtual PString OnRouteConnection(TelConnection & connection);
    virtual bool OnAlerting(TelConnection & connection);
    virtual TelConnection::AnswerCallResponse OnAnswerCall(TelConnection & connection, const PString & caller);
    virtual bool OnConnected(TelConnection & connection);
    virtual bool OnEstablished(TelConnection & connection);
    virtual void OnReleased(TelConnection & connection);
    virtual void OnHold(TelConnection & connection);
    virtual bool OnForwarded(TelConnection & connection, const PString & forwardParty);

    // Media.
    virtual void AdjustMediaFormats(const TelConnection & connection, TelMediaFormatList & formats) const;
    virtual bool IsMediaBypassPossible(const TelConnection & source, const TelConnection & destination,
                                       unsigned sessionID) const;
    virtual bool OnOpenMediaStream(TelConnection & connection, TelMediaStream & stream);
    virtual void OnClosedMediaStream(const TelMediaStream & stream);
    virtual TelMediaPatch * CreateMediaPatch(TelMediaStream & source);

    // User input and signal detection.
    virtual void OnUserInputString(TelConnection & connection, const PString & value);
    virtual void OnUserInputTone(TelConnection & connection, char tone, int duration);
    virtual void OnAudioSignalDetected(TelConnection & connection);

    // Routing.
    virtual bool AddRouteEntry(const PString & spec);
    bool SetRouteTable(const PStringArray & specs);
    virtual PString SearchRouteTable(const PString & sourcePrefix, const PString & address);

    // Network settings.
    virtual bool IsLocalAddress(const PIPSocket::Address & address) const;
    virtual bool TranslateIPAddress(PIPSocket::Address & localAddress, const PIPSocket::Address & remoteAddress);
    virtual void SetSilenceDetectParams(const TelSilenceDetector::Params & params);
    virtual void SetEchoCancelParams(const TelEchoCanceler::Params & params);

    virtual void OnCallHook(TelCall & call, int value);

    virtual void SetDefaultSecurityMode(const PString & mode);
    virtual PString GetDefaultSecurityMode() const;

    // Tokens and the active calls.
    PString GetNextCallToken();
    void AddCall(TelCall & call);
    void RemoveCall(TelCall & call);
    PINDEX GetActiveCallCount() const { return activeCalls.GetSize(); }
    PSafePtr<TelCall> FindCallWithLock(const PString & token, PSafeLockMode mode = ModeReadWrite) const;

    const PString & GetDefaultUserName() const { return defaultUserName; }
    void SetDefaultUserName(const PString & name) { defaultUserName = name; }
    const PString & GetDefaultDisplayName() const { return defaultDisplayName; }
    void SetDefaultDisplayName(const PString & name) { defaultDisplayName = name; }

    // The codec order, the masked codecs and the echo canceller's parameters
    // may be changed from the GUI thread while calls are set up: copies are
    // handed out under a lock.
    PStringArray GetMediaFormatOrder() const;
    void SetMediaFormatOrder(const PStringArray & order);
    PStringArray GetMediaFormatMask() const;
    void SetMediaFormatMask(const PStringArray & mask);

    const TelSilenceDetector::Params & GetSilenceDetectParams() const { return silenceDetectParams; }
    TelEchoCanceler::Params GetEchoCancelParams() const;

    void SetAudioJitterDelay(unsigned minDelay, unsigned maxDelay);
    unsigned GetMinAudioJitterDelay() const { return minAudioJitterDelay; }
    unsigned GetMaxAudioJitterDelay() const { return maxAudioJitterDelay; }

    BYTE GetRtpIpTypeofService() const { return rtpIpTypeofService; }
    void SetRtpIpTypeofService(BYTE tos) { rtpIpTypeofService = tos; }
    bool DetectInBandDTMFDisabled() const { return disableDetectInBandDTMF; }
    void DisableDetectInBandDTMF(bool disable) { disableDetectInBandDTMF = disable; }
    const PTimeInterval & GetNoMediaTimeout() const { return noMediaTimeout; }

    void SetTCPPorts(unsigned base, unsigned max);
    void SetUDPPorts(unsigned base, unsigned max);
    void SetRtpIpPorts(unsigned base, unsigned max);
    WORD GetNextTCPPort() { return tcpPorts.GetNext(1); }
    WORD GetNextUDPPort() { return udpPorts.GetNext(1); }
    WORD GetNextRtpPort() { return rtpIpPorts.GetNext(2); }
    WORD GetTCPPortBase() const { return tcpPorts.GetBase(); }
    WORD GetTCPPortMax() const { return tcpPorts.GetMax(); }
    WORD GetUDPPortBase() const { return udpPorts.GetBase(); }
    WORD GetUDPPortMax() const { return udpPorts.GetMax(); }
    WORD GetRtpIpPortBase() const { return rtpIpPorts.GetBase(); }
    WORD GetRtpIpPortMax() const { return rtpIpPorts.GetMax(); }

    const PIPSocket::Address & GetTranslationAddress() const { return translationAddress; }
    void SetTranslationAddress(const PIPSocket::Address & address) { translationAddress = address; }

    // None towards a valid local address; otherwise the first available.
    PSafePtr<PNatMethod> GetNatMethod(const PIPSocket::Address & remoteAddress);
    // Server names separated by ';', in order of preference; empty: none.
    void SetSTUNServer(const PString & servers);
    PNatStrategy & GetNatMethods() { return natMethods; }

  private:
    bool AddRouteFile(const PString & path);
    PString SearchRouteTableLocked(const PString & searchText) const;

    PString defaultUserName;
    PString defaultDisplayName;
    BYTE rtpIpTypeofService;
    unsigned minAudioJitterDelay;
    unsigned maxAudioJitterDelay;
    PStringArray mediaFormatOrder;
    PStringArray mediaFormatMask;
    mutable PCriticalSection mediaSettingsMutex;   // the two lists and the echo parameters
    bool disableDetectInBandDTMF;
    PTimeInterval noMediaTimeout;
    TelSilenceDetector::Params silenceDetectParams;
    TelEchoCanceler::Params echoCancelParams;
    TelPortRange tcpPorts;
    TelPortRange udpPorts;
    TelPortRange rtpIpPorts;
    PIPSocket::Address translationAddress;
    PNatStrategy natMethods;
    PList<RouteEntry> routeTable;
    PCriticalSection routeTableMutex;
    std::vector<PString> routeFilesOpen;   // the include chain being read, under the route mutex
    PCriticalSection inUseFlag;
    PSafeList<TelEndPoint> endpoints;
    unsigned lastCallTokenID;
    PSafeDictionary<PString, TelCall> activeCalls;
    PString defaultSecurityMode;
    mutable PCriticalSection securityModeMutex;
    std::atomic<int> releaseThreads;
};
