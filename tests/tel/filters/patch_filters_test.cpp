// The filters in running media patches, attached as the local sound
// connection attaches them, all at the "PCM-16" stage: on the microphone
// patch the silence detector and then the echo canceller; on the
// loudspeaker patch the tones generator, the signal detector, and the echo
// reference among the written-data filters.
#include "tel/filters/TonesGenerator.h"
#include "tel/filters/echocancel.h"
#include "tel/filters/signaldetect.h"
#include "tel/filters/silencedetect.h"

#include "common/wait_until.h"
#include "pbase/audio/aec_engine_double.h"
#include "tel/StandardFormats.h"
#include "tel/streams/MediaPatch.h"
#include "tel/streams/stream_doubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// A clock that moves 10 ms each time it is read: queued far-end audio is
// always old enough, and never too old for the test's maximum.
std::atomic<PInt64> patchClock(0);

PTimeInterval PatchTick()
{
  return PTimeInterval(patchClock += 10);
}

class SignalCounter : public TelAudioSignalListener
{
  public:
    void OnAudioSignalDetected() override { ++reports; }
    std::atomic<int> reports{0};
};

// Counts the bytes the loudspeaker wrote.
class WrittenCounter : public PObject
{
  public:
    PNotifier Notifier() { return PCREATE_NOTIFIER(OnWritten); }
    PDECLARE_NOTIFIER(RTP_DataFrame, WrittenCounter, OnWritten) { bytes += notifier.GetPayloadSize(); (void)extra; }
    std::atomic<int> bytes{0};
};

std::vector<short> Samples(const std::vector<BYTE> & bytes)
{
  std::vector<short> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

std::vector<short> Samples(const RTP_DataFrame & frame)
{
  const short * payload = reinterpret_cast<const short *>(frame.GetPayloadPtr());
  return std::vector<short>(payload, payload + frame.GetPayloadSize() / 2);
}

class PatchFiltersTest : public ::testing::Test
{
  protected:
    PatchFiltersTest() : engine(AecEngineDouble::Instance()), canceler(PatchTick)
    {
      AecEngineDouble::Bind();
      engine.Reset();
      canceler.SetParameters(TelEchoCanceler::Params(TelEchoCanceler::Cancelation, 1, 1000000000));
    }

    // Runs the loudspeaker patch: silence arrives as G.711 from the network
    // and plays on a device; a keypad tone is queued before it starts.
    std::vector<short> RunLoudspeaker(TelTonesGenerator & tones, TelSignalDetector & detector)
    {
      MemorySoundChannel * network = new MemorySoundChannel;
      network->readPattern = { 0xFF };   // µ-law silence
      MemorySoundChannel * device = new MemorySoundChannel;
      PSafePtr<PlainRawStream> remote(Shared(new PlainRawStream(GetTelG711uLaw(), 1, true, network)));
      PSafePtr<PlainRawStream> speaker(Shared(new PlainRawStream(GetTelPCM16(), 1, false, device)));
      remote->Open();
      speaker->Open();
      PSafePtr<TelMediaPatch> patch(Shared(new TelMediaPatch(*remote)));
      EXPECT_TRUE(patch->AddSink(speaker));

      WrittenCounter counter;
      patch->AddFilter(tones.GetReceiveHandler(), GetTelPCM16());
      patch->AddFilter(detector.GetReceiveHandler(), GetTelPCM16());
      patch->AddWrittenFilter(canceler.GetSendHandler(), GetTelPCM16());
      patch->AddWrittenFilter(counter.Notifier(), GetTelPCM16());
      patch->Start();
      EXPECT_TRUE(WaitUntil([&] { return counter.bytes > 4000; }));
      patch->Close();
      return Samples(device->written);
    }

    // Runs the microphone patch: steady speech-level audio from the device
    // to a collecting sink.
    std::vector<RTP_DataFrame> RunMicrophone(TelSilenceDetector & silence)
    {
      MemorySoundChannel * device = new MemorySoundChannel;
      device->readPattern = { 0xB8, 0x0B, 0x48, 0xF4 };   // 3000, -3000
      PSafePtr<PlainRawStream> microphone(Shared(new PlainRawStream(GetTelPCM16(), 1, true, device)));
      microphone->Open();
      PSafePtr<CollectingSinkStream> network(Shared(new CollectingSinkStream(GetTelPCM16())));
      network->Open();
      PSafePtr<TelMediaPatch> patch(Shared(new TelMediaPatch(*microphone)));
      EXPECT_TRUE(patch->AddSink(network));

      patch->AddFilter(silence.GetReceiveHandler(), GetTelPCM16());
      patch->AddFilter(canceler.GetReceiveHandler(), GetTelPCM16());
      patch->Start();
      EXPECT_TRUE(network->WaitFor(8));
      patch->Close();
      return network->Packets();
    }

    AecEngineDouble & engine;
    TelEchoCanceler canceler;
};

TEST_F(PatchFiltersTest, LocalConnectionFiltersInTheirOrder)
{
  // Loudspeaker: the tone is mixed into the decoded frames only (the
  // µ-law frames are left alone), the detector hears it in the mixed
  // frames, and the device's written audio becomes the echo reference.
  TelTonesGenerator tones;
  SignalCounter connection;
  TelSignalDetector detector(connection, 10);
  tones.PlayTone('1');
  const std::vector<short> played = RunLoudspeaker(tones, detector);

  PDTMFEncoder tone;
  tone.AddTone('1', TelTonesGenerator::ToneMilliseconds);
  std::vector<short> halfTone(static_cast<const short *>(tone), static_cast<const short *>(tone) + tone.GetSize());
  for (short & sample : halfTone)
    sample = static_cast<short>(sample / 2);
  ASSERT_GT(played.size(), halfTone.size() + 30);
  // The device gets the mixed tone behind the loss concealer's 30 samples.
  EXPECT_EQ(halfTone, std::vector<short>(played.begin() + 30, played.begin() + 30 + halfTone.size()));
  EXPECT_EQ(1, connection.reports.load()) << "the tones generator runs before the signal detector";
  EXPECT_TRUE(engine.calls.empty()) << "the reference is only queued";

  // Microphone, everything silent to the detector: the stream's time
  // stamps start at 0, the detector's "none yet", so two frames pass before
  // it has a clock; every later frame is blanked before the canceller
  // would see it.
  TelPCM16SilenceDetector muted;
  muted.SetParameters(TelSilenceDetector::Params(TelSilenceDetector::FixedSilenceDetection, 127));
  const std::vector<RTP_DataFrame> blanked = RunMicrophone(muted);
  ASSERT_GE(blanked.size(), 8u);
  const size_t engineFrames = static_cast<size_t>(blanked[0].GetPayloadSize()) / 160;   // 10 ms engine frames
  // The first eight frames arrived while the patch ran; closing takes the
  // filters off before the sinks, so a frame in flight then may pass unfiltered.
  for (size_t i = 2; i < 8; ++i)
    EXPECT_EQ(0, blanked[i].GetPayloadSize()) << i;
  const size_t mutedCalls = engine.CallsOf("EcProcessFrame").size();
  EXPECT_EQ(2 * engineFrames, mutedCalls) << "the silence detector runs before the canceller";

  // Microphone with talk: the canceller takes the loudspeaker's written
  // audio in order, and its output is what the network gets.
  TelPCM16SilenceDetector talking;
  talking.SetParameters(TelSilenceDetector::Params(TelSilenceDetector::FixedSilenceDetection, 0));
  const std::vector<RTP_DataFrame> sent = RunMicrophone(talking);
  EXPECT_FALSE(sent[1].GetMarker());
  EXPECT_TRUE(sent[2].GetMarker()) << "the talk burst starts once the detector has a clock";

  const std::vector<EcCall> frames = engine.CallsOf("EcProcessFrame");
  ASSERT_GE(frames.size(), mutedCalls + engineFrames);
  std::vector<short> reference;
  for (const EcCall & call : frames)
    reference.insert(reference.end(), call.farEnd.begin(), call.farEnd.end());
  EXPECT_EQ(std::vector<short>(played.begin(), played.begin() + reference.size()), reference)
      << "far-end audio in the order the loudspeaker wrote it";

  std::vector<short> cancelled;
  for (size_t c = mutedCalls; c < mutedCalls + engineFrames; ++c)
    for (size_t i = 0; i < frames[c].nearEnd.size(); ++i)
      cancelled.push_back(static_cast<short>(frames[c].nearEnd[i] - frames[c].farEnd[i]));
  EXPECT_EQ(cancelled, Samples(sent[0])) << "the echo-cancelled audio is sent";
}

} // namespace
