// Test doubles of the call layer's neighbours: a sound driver of the tests'
// own, the phone engine's manager, local sound endpoint and connection, and a
// protocol endpoint standing in for SIP whose legs carry RTP on loopback.
#ifndef TESTS_TEL_CALL_CALL_DOUBLES_H
#define TESTS_TEL_CALL_CALL_DOUBLES_H

#include "pbase/audio/sound.h"
#include "tel/call.h"
#include "tel/endpoint.h"
#include "tel/manager.h"
#include "tel/pcss/PCSSConnection.h"
#include "tel/pcss/PCSSEndPoint.h"
#include "tel/rtp/RTP_UDP.h"
#include "tel/streams/AudioMediaStream.h"
#include "tel/transports/udp/TransportUDP.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The driver's devices: each microphone plays a sine of its own frequency in
// real time (or silence), each loudspeaker keeps what it is given.
class TestSound
{
  public:
    static constexpr const char * DriverName = "CallTestSound";
    static constexpr const char * SpeakerA = "Test Speaker A";
    static constexpr const char * SpeakerB = "Test Speaker B";
    static constexpr const char * MicA = "Test Mic A";
    static constexpr const char * MicB = "Test Mic B";

    // Registers the driver with the plug-in manager (once).
    static void Register();

    static PStringArray DeviceNames(PSoundChannel::Direction direction);
    static double MicFrequency(const std::string & device);

    static void SetMicSilent(bool silent) { micSilent = silent; }
    static bool IsMicSilent() { return micSilent; }

    // What the loudspeaker played, and forgetting it.
    static std::vector<short> Played(const std::string & device);
    static void ClearPlayed();
    static void Keep(const std::string & device, const short * samples, size_t count);

  private:
    static std::mutex mutex;
    static std::map<std::string, std::vector<short>> played;
    static std::atomic<bool> micSilent;
};


// The phone engine's manager: records the hooks the engine overrides, and
// clears its calls before the base destructor runs.
class TestManager : public TelManager
{
  public:
    ~TestManager() override;

    using TelManager::CreateCall;

    void OnEstablishedCall(TelCall & call) override;
    void OnClearedCall(TelCall & call) override;
    TelCall * CreateCall(void * userData) override;
    bool OnOpenMediaStream(TelConnection & connection, TelMediaStream & stream) override;
    void OnUserInputString(TelConnection & connection, const PString & value) override;
    void OnAudioSignalDetected(TelConnection & connection) override;

    // How many times the cleared-call hook ran for the token.
    int ClearedCount(const PString & token);
    int EstablishedCount(const PString & token);
    std::vector<std::string> UserInput();

    std::atomic<int> callsCreated{ 0 };
    std::atomic<int> streamsOpened{ 0 };
    std::atomic<int> signalsDetected{ 0 };
    // Cleared-call hooks of every manager of the process.
    static std::atomic<int> clearedTotal;

  private:
    std::mutex mutex;
    std::map<std::string, int> cleared;
    std::map<std::string, int> established;
    std::vector<std::string> userInput;
};


// The engine's call class.
class TestCall : public TelCall
{
  public:
    explicit TestCall(TelManager & manager) : TelCall(manager) { }
};


// The engine's local sound connection and its audio stream.
class TestAudioStream : public TelAudioMediaStream
{
  PCLASSINFO(TestAudioStream, TelAudioMediaStream)

  public:
    using TelAudioMediaStream::TelAudioMediaStream;
};

class TestPCSSConnection : public TelPCSSConnection
{
  public:
    using TelPCSSConnection::TelPCSSConnection;

    TelMediaStream * CreateMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID,
                                       bool isSource) override;
    void OnReleased() override;

    std::atomic<int> releasedCount{ 0 };
    // Counts of every released local connection of the process.
    static std::atomic<int> totalReleased;
};

class TestPCSSEndPoint : public TelPCSSEndPoint
{
  public:
    explicit TestPCSSEndPoint(TelManager & manager, const char * prefix = "pc")
      : TelPCSSEndPoint(manager, prefix)
    {
      // The system's own devices may be listed first (a sound server in the
      // test run): the tests' legs use the tests' devices.
      SetSoundChannelPlayDevice(TestSound::SpeakerA);
      SetSoundChannelRecordDevice(TestSound::MicA);
    }

    PString OnGetDestination(const TelPCSSConnection & connection) override;
    bool OnShowIncoming(const TelPCSSConnection & connection) override;
    bool OnShowOutgoing(const TelPCSSConnection & connection) override;
    bool OnShowUserInput(const TelPCSSConnection & connection, const PString & value) override;
    TelPCSSConnection * CreateConnection(TelCall & call, const PString & playDevice,
                                         const PString & recordDevice, void * userData) override;

    std::atomic<int> incomingShown{ 0 };
    std::atomic<int> outgoingShown{ 0 };
    std::mutex mutex;
    std::vector<std::string> userInputShown;
    std::string lastIncomingToken;
};


// A protocol endpoint under its own prefix standing in for SIP: its legs get
// their RTP session from CreateRTPSession on 127.0.0.1 and send to the far
// end the test names.
class DoubleEndPoint : public TelEndPoint
{
  public:
    DoubleEndPoint(TelManager & manager, const char * prefix = "sip");

    bool MakeConnection(TelCall & call, const PString & remoteParty, void * userData = nullptr) override;
    TelMediaFormatList GetMediaFormats() const override;

    // An incoming call from the party to the address, as the protocol's
    // receiving side starts it; the new leg, or null.
    PSafePtr<class DoubleConnection> Incoming(const PString & caller, const PString & address);

    // The formats of every leg: G.711 by default.
    TelMediaFormatList formats;
    // Where the legs send their media (port of RTP; RTCP on the next).
    WORD remoteMediaPort = 0;
    // The signalling transport the legs' RTP sessions are made for.
    std::unique_ptr<TelTransportUDP> transport;
    std::atomic<int> connectionsMade{ 0 };
};

class DoubleConnection : public TelConnection
{
  public:
    enum { TelephoneEventPayloadType = 101 };

    DoubleConnection(TelCall & call, DoubleEndPoint & endpoint, const PString & token,
                     const PString & remoteParty);
    ~DoubleConnection() override;

    bool SetUpConnection() override;
    bool SetAlerting(const PString & calleeName, bool withMedia) override;
    bool SetConnected() override;
    TelMediaFormatList GetMediaFormats() const override;
    TelMediaStream * CreateMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID,
                                       bool isSource) override;
    void OnPatchMediaStream(bool isSource, TelMediaPatch & patch) override;
    void AnsweringCall(AnswerCallResponse response) override;
    void OnReleased() override;
    PString GetDestinationAddress() override { return destination; }

    // The far end rings and answers.
    void RemoteAlerting();
    void RemoteAnswer();

    PSafePtr<RTP_Session> GetSession() const { return rtpSessions.GetAt(POrdinalKey(1), ModeReference); }

    PString destination;
    std::atomic<int> releasedCount{ 0 };
    std::atomic<int> alertingSet{ 0 };
    std::atomic<int> connectedSet{ 0 };

  private:
    DoubleEndPoint & endpoint;
};

#endif // TESTS_TEL_CALL_CALL_DOUBLES_H
