// One leg of a call: the local sound leg or a protocol leg. A connection
// moves through its phases, passes its events to its endpoint, owns the
// media streams of its leg, sends and receives user input, and is released
// on a thread of its own with the first end reason given to it.
#pragma once

#include "pbase/audio/PDTMFDecoder.h"
#include "pbase/core/collections/safecoll.h"
#include "pbase/core/factory.h"
#include "pbase/core/guid.h"
#include "pbase/core/ptime.h"
#include "pbase/core/thread/thread.h"
#include "tel/MediaFormat.h"
#include "tel/filters/rfc2833.h"
#include "tel/filters/signaldetect.h"
#include "tel/rtp/RTP_Session.h"
#include "tel/streams/MediaStream.h"
#include "tel/transports/Transport.h"
#include "tel/transports/TransportAddress.h"

#include <atomic>
#include <vector>

class RTP_QOS;
class TelCall;
class TelEchoCanceler;
class TelEndPoint;
class TelMediaPatch;
class TelSilenceDetector;
class TelTonesGenerator;

// A named maker of RTP sessions other than plain RTP over UDP; looked up in
// the process-wide factory by the connection's security mode.
class TelSecurityMode : public PObject
{
  PCLASSINFO(TelSecurityMode, PObject)

  public:
    // The connection uses the returned session only if it is an RTP_UDP and deletes it otherwise;
    // it also deletes the maker after use unless the factory holds it as a singleton.
    virtual RTP_Session * CreateRTPSession(unsigned sessionID, bool remoteIsNAT) = 0;
};

// Keyed by the security mode text; an empty mode never reaches the factory, as CreateRTPSession
// then makes plain RTP_UDP.
typedef PFactory<TelSecurityMode, PString> TelSecurityModeFactory;

// Shared by reference counting through PSafeObject, and receives audio signal events through
// OnAudioSignalDetected.
class TelConnection : public PSafeObject, public TelAudioSignalListener
{
  PCLASSINFO(TelConnection, PSafeObject)

  public:
    // The order matters: code tests phase >= ReleasingPhase, so both release phases must stay
    // last, and PhaseNames follows the same order.
    enum Phases
    {
      UninitialisedPhase,
      SetUpPhase,
      AlertingPhase,
      ConnectedPhase,
      EstablishedPhase,
      ReleasingPhase,
      ReleasedPhase,
      NumPhases
    };

    // Values index CallEndReasonNames, so a new reason goes before NumCallEndReasons with its name
    // added at the same position in that table.
    enum CallEndReason
    {
      EndedByLocalUser,
      EndedByNoAccept,
      EndedByAnswerDenied,
      EndedByRemoteUser,
      EndedByRefusal,
      EndedByNoAnswer,
      EndedByCallerAbort,
      EndedByTransportFail,
      EndedByConnectFail,
      EndedByGatekeeper,
      EndedByNoUser,
      EndedByNoBandwidth,
      EndedByCapabilityExchange,
      EndedByCallForwarded,
      EndedBySecurityDenial,
      EndedByLocalBusy,
      EndedByLocalCongestion,
      EndedByRemoteBusy,
      EndedByRemoteCongestion,
      EndedByUnreachable,
      EndedByNoEndPoint,
      EndedByOffline,
      EndedByTemporaryFailure,
      EndedByQ931Cause,
      EndedByDurationLimit,
      EndedByInvalidConferenceID,
      NumCallEndReasons   // no reason set yet
    };

    // Returned by OnAnswerCall, whose base version asks the endpoint.
    enum AnswerCallResponse
    {
      AnswerCallNow,
      AnswerCallDenied,
      AnswerCallPending,
      AnswerCallDeferred,
      AnswerCallAlertWithMedia,
      AnswerCallDeferredWithMedia,
      AnswerCallProgress,
      NumAnswerCallResponses
    };

    // Values index SendUserInputModeNames, which must keep the same order.
    enum SendUserInputModes
    {
      SendUserInputAsQ931,
      SendUserInputAsString,
      SendUserInputAsTone,
      SendUserInputAsRFC2833,
      SendUserInputAsSeparateRFC2833,
      SendUserInputAsProtocolDefault,
      NumSendUserInputModes
    };

    // Where the remote party receives a media session.
    struct MediaInformation
    {
      // For an IP address, the remote port with its lowest bit cleared; otherwise the stored
      // address as it is.
      TelTransportAddress data;
      // For an IP address, the remote port with its lowest bit set, e.g. 5005 when data uses 5004;
      // otherwise the same address as data.
      TelTransportAddress control;
      int rfc2833 = -1;   // RTP payload type; -1 without a handler
    };

    // Registers itself with the call and takes a call reference that the destructor releases.
    TelConnection(TelCall & call, TelEndPoint & endpoint, const PString & token);
    ~TelConnection() override;

    // The call, '-', the endpoint, "[token]:" and the address.
    void PrintOn(std::ostream & strm) const override;

    // Phases and release.
    virtual void SetCallEndReason(CallEndReason reason);
    virtual bool TransferConnection(const PString & remoteParty, const PString & callIdentity = PString());
    virtual void HoldConnection();
    virtual void RetrieveConnection();
    virtual bool IsConnectionOnHold();
    virtual bool OnIncomingConnection();
    // Starts the outgoing side of this leg; every concrete leg must provide it.
    virtual bool SetUpConnection() = 0;
    virtual bool OnSetUpConnection();
    virtual void OnAlerting();
    virtual bool SetAlerting(const PString & calleeName, bool withMedia) = 0;
    virtual AnswerCallResponse OnAnswerCall(const PString & callerName);
    virtual void AnsweringCall(AnswerCallResponse response);
    virtual void OnConnected();
    virtual bool SetConnected() = 0;
    virtual void OnEstablished();
    // A second call, or one made once release has begun, returns at once; the reason is kept only
    // if none was set before.
    virtual void Release(CallEndReason reason = EndedByLocalUser);
    // Runs on the release thread started by Release.
    virtual void OnReleased();
    virtual PString GetDestinationAddress();
    virtual bool ForwardCall(const PString & forwardParty);
    // The formats this leg can use; both OpenSourceMediaStream and OpenSinkMediaStream select from
    // these.
    virtual TelMediaFormatList GetMediaFormats() const = 0;
    virtual void AdjustMediaFormats(TelMediaFormatList & formats) const;

    // Media streams.
    virtual bool OpenSourceMediaStream(const TelMediaFormatList & sinkFormats, unsigned sessionID);
    // Null when no format matches, no stream can be created, or it fails to open or register.
    virtual PSafePtr<TelMediaStream> OpenSinkMediaStream(TelMediaStream & source);
    virtual void StartMediaStreams();
    virtual void CloseMediaStreams();
    virtual void RemoveMediaStreams();
    virtual void PauseMediaStreams(bool paused);
    // The base version returns null, so a leg that does not override it cannot open media.
    virtual TelMediaStream * CreateMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID,
                                               bool isSource);
    // Adds the stream to this leg's list; fails when the endpoint refuses or the leg is already
    // releasing.
    virtual bool OnOpenMediaStream(TelMediaStream & stream);
    virtual void OnClosedMediaStream(const TelMediaStream & stream);
    virtual void OnPatchMediaStream(bool isSource, TelMediaPatch & patch);
    // Gives the leg a patch of its call for its filters (OnPatchMediaStream),
    // unless the leg is being released; the patch is remembered until the
    // leg's media closes.
    void PatchMediaStream(bool isSource, TelMediaPatch & patch);
    // On a source patch adds the receive handler with the source's format; otherwise the transmit
    // handler with the patch's first sink format.
    virtual void AttachRFC2833HandlerToPatch(bool isSource, TelMediaPatch & patch);
    virtual bool IsMediaBypassPossible(unsigned sessionID) const;
    virtual bool GetMediaInformation(unsigned sessionID, MediaInformation & info) const;
    virtual bool SetAudioVolume(bool source, unsigned percentage);
    virtual int GetAudioSignalLevel(bool source);
    void OnAudioSignalDetected() override;
    // Null for non-IP transports, for an unknown security mode or one that makes no RTP_UDP, and
    // when no RTP port opens.
    virtual RTP_Session * CreateRTPSession(const TelTransport & transport, unsigned sessionID,
                                           RTP_QOS * qos = nullptr);

    // Bandwidth, in units of 100 bit/s.
    virtual bool SetBandwidthAvailable(unsigned newBandwidth, bool force = false);
    // The base version counts nothing, so it always reports 0.
    virtual unsigned GetBandwidthUsed() const;
    // Adds back the released amount before checking the request; on refusal the released amount
    // still counts as available.
    virtual bool SetBandwidthUsed(unsigned releasedBandwidth, unsigned requiredBandwidth);
    unsigned GetBandwidthAvailable() const { return bandwidthAvailable; }

    // User input.
    virtual void SetSendUserInputMode(SendUserInputModes mode);
    virtual SendUserInputModes GetSendUserInputMode() const;
    // The base version returns the configured mode unchanged.
    virtual SendUserInputModes GetRealSendUserInputMode() const;
    virtual bool SendUserInputString(const PString & value);
    virtual bool SendUserInputTone(char tone, unsigned duration = 0);
    virtual void OnUserInputString(const PString & value);
    virtual void OnUserInputTone(char tone, unsigned duration);
    // Waits for input, then takes all text gathered so far; empty on time-out.
    virtual PString GetUserInput(unsigned timeout = 30);
    virtual bool SetUserInput(const PString & input);
    // Reads until a terminator arrives or no further input comes in time; terminators themselves
    // are not returned.
    virtual PString ReadUserInput(const char * terminators = "#\r\n", unsigned lastDigitTimeout = 4,
                                  unsigned firstDigitTimeout = 30);
    // Called with true before waiting for the first input and with false after; the base version
    // does nothing and returns true.
    virtual bool PromptUserInput(bool play);

    virtual void SetLocalPartyName(const PString & name);
    virtual PString GetRemotePartyAddress() const;
    virtual PString GetCalledUser() const;
    virtual PString GetCalledAddress() const;
    virtual const PGloballyUniqueID & GetIdentifier() const;
    virtual PSafePtr<TelTransport> GetTransport() const;
    virtual void SetSecurityMode(const PString & mode);
    virtual PString GetSecurityMode() const;

    // Receives RFC 2833 events from rfc2833Handler, to which the constructor binds it.
    PDECLARE_NOTIFIER(TelRFC2833Info, TelConnection, OnUserInputInlineRFC2833);
    PDECLARE_NOTIFIER(RTP_DataFrame, TelConnection, OnUserInputInBandDTMF);
    PDECLARE_NOTIFIER(PThread, TelConnection, OnReleaseThreadMain);

    // Phases outside SetPhase and Release are read without a lock.
    void SetPhase(Phases phase);
    // A lock-free read; the value may change right after it is returned.
    Phases GetPhase() const { return phase; }
    void ClearCall(CallEndReason reason = EndedByLocalUser, bool wait = false);
    // NumCallEndReasons until a reason has been set.
    CallEndReason GetCallEndReason() const { return callEndReason; }

    PSafePtr<TelMediaStream> GetMediaStream(unsigned sessionID, bool isSource) const;
    bool RemoveMediaStream(TelMediaStream & stream);
    bool HasMediaStreams() const { return mediaStreams.GetSize() > 0; }

    TelCall & GetCall() const { return ownerCall; }
    TelEndPoint & GetEndPoint() const { return endpoint; }
    const PString & GetToken() const { return callToken; }
    bool IsOriginating() const { return originating; }
    const PTime & GetSetupTime() const { return setupTime; }
    const PString & GetLocalPartyName() const { return localPartyName; }
    const PString & GetDisplayName() const { return displayName; }
    void SetDisplayName(const PString & name) { displayName = name; }
    PString GetRemotePartyName() const;
    void SetRemotePartyName(const PString & name);
    PString GetRemoteApplication() const;
    void SetRemoteApplication(const PString & text);
    void SetRemotePartyAddress(const PString & address);
    bool ShouldDetectInBandDTMF() const { return detectInBandDTMF; }
    unsigned GetMinAudioJitterDelay() const { return minAudioJitterDelay; }
    unsigned GetMaxAudioJitterDelay() const { return maxAudioJitterDelay; }
    // Owned by the connection and deleted in its destructor.
    TelRFC2833Proto * GetRFC2833Handler() const { return rfc2833Handler; }
    const RTP_DataFrame::PayloadMapType & GetRTPPayloadMap() const { return rtpPayloadMap; }
    void SetRTPPayloadMap(const RTP_DataFrame::PayloadMapType & map) { rtpPayloadMap = map; }
    void SetMediaTransportAddress(unsigned sessionID, const TelTransportAddress & address);
    bool IsRemoteBehindNAT() const { return remoteIsNAT; }
    void SetRemoteBehindNAT(bool behindNAT) { remoteIsNAT = behindNAT; }

    // Null for values outside the enum.
    static const char * GetPhaseName(int phase);
    static const char * GetCallEndReasonName(int reason);

  protected:
    // Waits for user input to arrive; false when the time-out passed first.
    virtual bool WaitForUserInput(const PTimeInterval & timeout);

    // Closes the stream after taking this leg's filters out of its patch.
    void CloseMediaStream(TelMediaStream & stream);
    void DetachFiltersFrom(TelMediaPatch & patch) const;
    // Detaches this leg's filters from every patch it was given.
    void DetachFromPatches();

    // The text up to the first terminator; stop is set when one was found.
    static PString CutAtTerminator(const PString & input, const char * terminators, bool & stop);

    // Holds a call reference from construction to destruction.
    TelCall & ownerCall;
    TelEndPoint & endpoint;
    // Makes the phase test and the move to ReleasingPhase in Release one step with respect to
    // SetPhase.
    mutable PCriticalSection phaseMutex;
    // Atomic because many readers check it without phaseMutex.
    std::atomic<Phases> phase;
    PString callToken;
    PGloballyUniqueID callIdentifier;
    bool originating;
    PTime setupTime;
    PTime alertingTime;
    PTime connectedTime;
    PTime callEndTime;
    PString localPartyName;
    PString displayName;
    // Starts as the call token.
    PString remotePartyName;
    PString remoteApplication;
    PString remotePartyAddress;
    mutable PCriticalSection partyMutex;   // the remote party texts
    // Written only through the compare-exchange in SetCallEndReason.
    std::atomic<CallEndReason> callEndReason;
    PString calledUser;
    PString calledAddress;
    bool remoteIsNAT;
    SendUserInputModes sendUserInputMode;
    // Appended to by SetUserInput and emptied by GetUserInput, both under userInputMutex.
    PString userInputString;
    PCriticalSection userInputMutex;
    // Signalled by each SetUserInput; GetUserInput waits on it.
    PSyncPoint userInputAvailable;
    bool detectInBandDTMF;
    int releaseCause;
    int protocolStatusCode;
    PString protocolStatusText;
    // Filter objects owned by the connection and deleted in its destructor; the base constructor
    // leaves them null and DetachFiltersFrom skips the null ones.
    TelSilenceDetector * silenceDetector;
    TelEchoCanceler * echoCanceler;
    TelRFC2833Proto * rfc2833Handler;
    TelTonesGenerator * tonesGenerator;
    TelSignalDetector * signalDetector;
    // Remote media address per session ID, written by SetMediaTransportAddress and read by
    // GetMediaInformation under mediaAddressMutex.
    PDictionary<POrdinalKey, TelTransportAddress> mediaTransportAddresses;
    mutable PCriticalSection mediaAddressMutex;
    // The streams of this leg; the list does not delete its entries.
    PSafeList<TelMediaStream> mediaStreams;
    // Held around the phase test and append in OnOpenMediaStream and around the removal in
    // RemoveMediaStream.
    PCriticalSection mediaStreamMutex;
    // The patches holding this leg's filters, and the lock that orders
    // attaching them against release.
    std::vector<PSafePtr<TelMediaPatch>> filteredPatches;
    PCriticalSection patchesMutex;
    PSafeDictionary<POrdinalKey, RTP_Session> rtpSessions;
    unsigned minAudioJitterDelay;
    unsigned maxAudioJitterDelay;
    // Changed without a lock by the bandwidth methods, hence atomic.
    std::atomic<unsigned> bandwidthAvailable;
    RTP_DataFrame::PayloadMapType rtpPayloadMap;
    // Finds DTMF digits in audio for OnUserInputInBandDTMF.
    PDTMFDecoder dtmfDecoder;
    // Read and written under securityModeMutex; empty means plain RTP over UDP.
    PString securityMode;
    mutable PCriticalSection securityModeMutex;
};

std::ostream & operator<<(std::ostream & strm, TelConnection::Phases phase);
std::ostream & operator<<(std::ostream & strm, TelConnection::CallEndReason reason);
std::ostream & operator<<(std::ostream & strm, TelConnection::SendUserInputModes mode);
