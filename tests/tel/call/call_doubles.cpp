/*
 * Test doubles for the call layer: a sound driver registered as a plug-in, a manager, local sound
 * endpoint and connection that count the engine's hooks, and a protocol endpoint whose legs send
 * RTP over loopback. TestSoundChannel reads a sine at its microphone's frequency and writes
 * loudspeaker samples into TestSound's mutex-guarded map, pacing each transfer in real time.
 * TestPCSSConnection gives the audio session a TestAudioStream on such a channel. DoubleEndPoint
 * makes DoubleConnection legs, outgoing through MakeConnection or incoming through Incoming, which
 * a test moves on with RemoteAlerting and RemoteAnswer; each leg builds one RTP session for
 * session 1, aimed at the endpoint's remoteMediaPort.
 */
#include "tel/call/call_doubles.h"

#include "tel/StandardFormats.h"
#include "tel/rtp/free_ports.h"
#include "tel/rtp/tone_analysis.h"
#include "tel/streams/MediaPatch.h"
#include "tel/streams/RTPMediaStream.h"

#include <cmath>

// Driver state shared by every channel and every test in the process; played is only touched under
// mutex.
std::mutex TestSound::mutex;
std::map<std::string, std::vector<short>> TestSound::played;
std::atomic<bool> TestSound::micSilent{ false };
std::atomic<int> TestPCSSConnection::totalReleased{ 0 };
std::atomic<int> TestManager::clearedTotal{ 0 };

namespace {

// One device of the test driver, paced like a real card.
class TestSoundChannel : public PSoundChannel
{
  public:
    bool Open(const PString & device, Direction dir, unsigned, unsigned rate, unsigned) override
    {
      // Only the driver's own two names for the direction open; any other device is refused.
      if (TestSound::DeviceNames(dir).FindStringIndex(device) == PMaxIndex)
        return false;
      deviceName = static_cast<const char *>(device);
      direction = dir;
      sampleRate = rate;
      frequency = TestSound::MicFrequency(deviceName);
      open = true;
      return true;
    }
    bool IsOpen() const override { return open; }
    PString GetName() const override { return deviceName.c_str(); }
    bool Close() override
    {
      open = false;
      return true;
    }
    bool Read(void * buffer, PINDEX length) override
    {
      lastRead = 0;
      if (!open || direction != Recording)
        return false;
      short * samples = static_cast<short *>(buffer);
      const PINDEX count = length / 2;
      const double pi = 3.14159265358979323846;
      // position runs on across reads, so the sine keeps its phase from one buffer to the next; at
      // 8000 Hz, MicA's 1000 Hz tone repeats every 8 samples and peaks at ±8000.
      for (PINDEX i = 0; i < count; ++i, ++position) {
        samples[i] = TestSound::IsMicSilent()
          ? 0 : static_cast<short>(8000 * std::sin(2 * pi * frequency * position / sampleRate));
      }
      // The pacer gets the sample count scaled to 8000 Hz: 320 samples at 16000 Hz count as 160.
      pacer.Play(count * 8000L / static_cast<long>(sampleRate));
      lastRead = count * 2;
      return true;
    }
    PINDEX GetLastReadCount() const override { return lastRead; }
    bool Write(const void * buffer, PINDEX length) override
    {
      lastWrite = 0;
      if (!open || direction != Playing)
        return false;
      // length is in bytes, two per 16-bit mono sample, so 320 bytes keep 160 samples.
      TestSound::Keep(deviceName, static_cast<const short *>(buffer), static_cast<size_t>(length / 2));
      pacer.Play(length / 2 * 8000L / static_cast<long>(sampleRate));
      lastWrite = length;
      return true;
    }
    PINDEX GetLastWriteCount() const override { return lastWrite; }
    bool SetBuffers(PINDEX, PINDEX) override { return true; }
    bool GetBuffers(PINDEX & size, PINDEX & count) override
    {
      // Reports fixed sizes whatever SetBuffers asked for; SetBuffers accepts and ignores its
      // arguments.
      size = 320;
      count = 3;
      return true;
    }
    bool SetVolume(unsigned newVolume) override
    {
      // The volume is stored even on a closed channel, but the call then reports failure.
      volume = newVolume;
      return open;
    }
    bool GetVolume(unsigned & current) override
    {
      current = volume;
      return open;
    }
    unsigned GetSampleRate() const override { return sampleRate; }
    unsigned GetChannels() const override { return 1; }
    unsigned GetSampleSize() const override { return 16; }

    static PStringArray GetDeviceNames(Direction direction) { return TestSound::DeviceNames(direction); }

  private:
    std::string deviceName;
    Direction direction = Playing;
    unsigned sampleRate = 8000;
    double frequency = 0;
    bool open = false;
    long position = 0;
    PINDEX lastRead = 0;
    PINDEX lastWrite = 0;
    unsigned volume = 50;
    RealTimePacer pacer;
};

PSoundChannelPluginServiceDescriptor<TestSoundChannel> testSoundDescriptor;

}  // namespace

void TestSound::Register()
{
  // The function-local static runs the registration once per process, even when first calls race.
  static bool registered = PPluginManager::GetPluginManager().RegisterService(
      DriverName, PSoundChannel::ServiceType, &testSoundDescriptor);
  (void)registered;
}

PStringArray TestSound::DeviceNames(PSoundChannel::Direction direction)
{
  PStringArray names;
  // Index 0 is device A and index 1 device B, for either direction.
  names[0] = direction == PSoundChannel::Playing ? SpeakerA : MicA;
  names[1] = direction == PSoundChannel::Playing ? SpeakerB : MicB;
  return names;
}

double TestSound::MicFrequency(const std::string & device)
{
  // Any name other than MicA, MicB included, gives 600 Hz.
  return device == MicA ? 1000 : 600;
}

std::vector<short> TestSound::Played(const std::string & device)
{
  std::lock_guard<std::mutex> lock(mutex);
  // An unknown device adds an empty entry and yields an empty vector; the copy returned is not
  // changed by later writes.
  return played[device];
}

void TestSound::ClearPlayed()
{
  std::lock_guard<std::mutex> lock(mutex);
  played.clear();
}

void TestSound::Keep(const std::string & device, const short * samples, size_t count)
{
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<short> & kept = played[device];
  // Appends, so successive writes to one device form one continuous recording until ClearPlayed.
  kept.insert(kept.end(), samples, samples + count);
}


TestManager::~TestManager()
{
  // During this body the object is still a TestManager, so the hooks run while the calls are
  // cleared still reach this class's overrides.
  ShutDown();
}

void TestManager::OnEstablishedCall(TelCall & call)
{
  std::lock_guard<std::mutex> lock(mutex);
  ++established[static_cast<const char *>(call.GetToken())];
}

void TestManager::OnClearedCall(TelCall & call)
{
  // The process-wide total is atomic and is counted outside the lock; the per-token map needs the
  // mutex because it may grow.
  ++clearedTotal;
  {
    std::lock_guard<std::mutex> lock(mutex);
    ++cleared[static_cast<const char *>(call.GetToken())];
  }
  TelManager::OnClearedCall(call);
}

TelCall * TestManager::CreateCall(void *)
{
  ++callsCreated;
  // Every call made through this manager, including those made by Incoming, is a TestCall.
  return new TestCall(*this);
}

bool TestManager::OnOpenMediaStream(TelConnection & connection, TelMediaStream & stream)
{
  ++streamsOpened;
  return TelManager::OnOpenMediaStream(connection, stream);
}

void TestManager::OnUserInputString(TelConnection & connection, const PString & value)
{
  {
    std::lock_guard<std::mutex> lock(mutex);
    userInput.push_back(static_cast<const char *>(value));
  }
  TelManager::OnUserInputString(connection, value);
}

void TestManager::OnAudioSignalDetected(TelConnection & connection)
{
  ++signalsDetected;
  TelManager::OnAudioSignalDetected(connection);
}

int TestManager::ClearedCount(const PString & token)
{
  std::lock_guard<std::mutex> lock(mutex);
  // operator[] adds a zero entry for an unknown token, so asking about one returns 0.
  return cleared[static_cast<const char *>(token)];
}

int TestManager::EstablishedCount(const PString & token)
{
  std::lock_guard<std::mutex> lock(mutex);
  return established[static_cast<const char *>(token)];
}

std::vector<std::string> TestManager::UserInput()
{
  std::lock_guard<std::mutex> lock(mutex);
  return userInput;
}


TelMediaStream * TestPCSSConnection::CreateMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID,
                                                       bool isSource)
{
  // Only session 1, the audio session, gets the test stream; other sessions take the base
  // behaviour.
  if (sessionID != 1)
    return TelPCSSConnection::CreateMediaStream(mediaFormat, sessionID, isSource);
  PSoundChannel * channel = CreateSoundChannel(mediaFormat, isSource);
  if (channel == nullptr)
    return nullptr;
  return new TestAudioStream(mediaFormat, sessionID, isSource, GetSoundChannelBuffers(), channel);
}

void TestPCSSConnection::OnReleased()
{
  ++releasedCount;
  ++totalReleased;
  TelPCSSConnection::OnReleased();
}


PString TestPCSSEndPoint::OnGetDestination(const TelPCSSConnection &)
{
  return PString();
}

bool TestPCSSEndPoint::OnShowIncoming(const TelPCSSConnection & connection)
{
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Guarded by the same mutex as userInputShown, since the hook and the test may touch it from
    // different threads.
    lastIncomingToken = static_cast<const char *>(connection.GetToken());
  }
  ++incomingShown;
  return true;
}

bool TestPCSSEndPoint::OnShowOutgoing(const TelPCSSConnection &)
{
  ++outgoingShown;
  return true;
}

bool TestPCSSEndPoint::OnShowUserInput(const TelPCSSConnection &, const PString & value)
{
  std::lock_guard<std::mutex> lock(mutex);
  userInputShown.push_back(static_cast<const char *>(value));
  return true;
}

TelPCSSConnection * TestPCSSEndPoint::CreateConnection(TelCall & call, const PString & playDevice,
                                                       const PString & recordDevice, void *)
{
  return new TestPCSSConnection(call, *this, playDevice, recordDevice);
}


DoubleEndPoint::DoubleEndPoint(TelManager & manager, const char * prefix)
  : TelEndPoint(manager, prefix, 1),
    transport(new TelTransportUDP(*this, Loopback, 0))
{
  // µ-law first, then A-law; the list is public, so a test can change it before legs are made.
  formats.Add(GetTelG711uLaw());
  formats.Add(GetTelG711ALaw());
  SetDefaultSignalPort(5060);
  transport->SetRemoteAddress(TelTransportAddress("udp$127.0.0.1:5060"));
}

bool DoubleEndPoint::MakeConnection(TelCall & call, const PString & remoteParty, void *)
{
  // The leg takes the call's token as its own; this returns true without any signalling.
  DoubleConnection * connection = new DoubleConnection(call, *this, call.GetToken(), remoteParty);
  AddConnection(*connection);
  ++connectionsMade;
  return true;
}

TelMediaFormatList DoubleEndPoint::GetMediaFormats() const
{
  return formats;
}

PSafePtr<DoubleConnection> DoubleEndPoint::Incoming(const PString & caller, const PString & address)
{
  PSafePtr<TelCall> call(manager.CreateCall(), ModeReference);
  PSafePtr<DoubleConnection> connection(new DoubleConnection(*call, *this, call->GetToken(), caller),
                                        ModeReference);
  connection->destination = address;
  AddConnection(*connection);
  // The call may refuse the leg, which is then released as ended by no user and null is returned;
  // an accepted leg enters set-up before the call's set-up hook runs.
  if (!connection->OnIncomingConnection()) {
    connection->Release(TelConnection::EndedByNoUser);
    return nullptr;
  }
  connection->SetPhase(TelConnection::SetUpPhase);
  call->OnSetUp(*connection);
  return connection;
}


DoubleConnection::DoubleConnection(TelCall & call, DoubleEndPoint & ep, const PString & token,
                                   const PString & remoteParty)
  : TelConnection(call, ep, token),
    endpoint(ep)
{
  // Telephone events use payload type 101 on this leg's RTP.
  rfc2833Handler->SetPayloadType(TelephoneEventPayloadType);
  SetRemotePartyName(remoteParty);
  SetRemotePartyAddress(remoteParty);
  SetRemoteApplication("Double/1.0");
  // The list owns its sessions, so the destructor's RemoveAll deletes them.
  rtpSessions.SetDeleteObjects(true);
}

DoubleConnection::~DoubleConnection()
{
  rtpSessions.RemoveAll();
}

bool DoubleConnection::SetUpConnection()
{
  // Marks the leg as the calling side; the result tells whether SetPhase actually moved it to
  // set-up.
  originating = true;
  SetPhase(SetUpPhase);
  return phase == SetUpPhase;
}

bool DoubleConnection::SetAlerting(const PString &, bool)
{
  // Counted even when the phase change does not take effect.
  ++alertingSet;
  SetPhase(AlertingPhase);
  return phase == AlertingPhase;
}

bool DoubleConnection::SetConnected()
{
  ++connectedSet;
  SetPhase(ConnectedPhase);
  return phase == ConnectedPhase;
}

TelMediaFormatList DoubleConnection::GetMediaFormats() const
{
  return endpoint.GetMediaFormats();
}

TelMediaStream * DoubleConnection::CreateMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID,
                                                     bool isSource)
{
  if (sessionID != 1)
    return new TelNullMediaStream(mediaFormat, sessionID, isSource);

  // The source and sink of session 1 share one RTP session, made by whichever stream is created
  // first.
  PSafePtr<RTP_Session> session = rtpSessions.GetAt(POrdinalKey(sessionID), ModeReference);
  if (session == nullptr) {
    RTP_Session * created = CreateRTPSession(*endpoint.transport, sessionID);
    if (created == nullptr)
      return nullptr;
    RTP_UDP * udp = static_cast<RTP_UDP *>(created);
    // RTP goes to remoteMediaPort and RTCP to the next port: with 40000, RTP goes to 40000 and
    // RTCP to 40001.
    udp->SetRemoteSocketInfo(Loopback, endpoint.remoteMediaPort, true);
    udp->SetRemoteSocketInfo(Loopback, static_cast<WORD>(endpoint.remoteMediaPort + 1), false);
    SetMediaTransportAddress(sessionID, TelTransportAddress(Loopback, endpoint.remoteMediaPort, "udp$"));
    rtpSessions.SetAt(POrdinalKey(sessionID), created);
    session = created;
  }
  return new TelRTPMediaStream(mediaFormat, isSource, *session, minAudioJitterDelay, maxAudioJitterDelay);
}

void DoubleConnection::OnPatchMediaStream(bool isSource, TelMediaPatch & patch)
{
  TelConnection::OnPatchMediaStream(isSource, patch);
  // After the base patching, the patch also gets this leg's RFC 2833 telephone-event handler.
  AttachRFC2833HandlerToPatch(isSource, patch);
}

void DoubleConnection::AnsweringCall(AnswerCallResponse response)
{
  // Answers count only while the leg is still being set up or ringing; later ones are ignored.
  if (phase != SetUpPhase && phase != AlertingPhase)
    return;
  switch (response) {
    case AnswerCallNow:
    // Progress connects the leg just as an immediate answer does.
    case AnswerCallProgress:
      SetConnected();
      break;
    case AnswerCallDenied:
      Release(EndedByAnswerDenied);
      break;
    case AnswerCallPending:
      SetAlerting(localPartyName, false);
      break;
    case AnswerCallAlertWithMedia:
      SetAlerting(localPartyName, true);
      break;
    default:
      break;
  }
}

void DoubleConnection::OnReleased()
{
  ++releasedCount;
  TelConnection::OnReleased();
}

void DoubleConnection::RemoteAlerting()
{
  // The phase is set before the hook runs, so the hook sees the leg already alerting; RemoteAnswer
  // does the same for connected.
  SetPhase(AlertingPhase);
  OnAlerting();
}

void DoubleConnection::RemoteAnswer()
{
  SetPhase(ConnectedPhase);
  OnConnected();
}
