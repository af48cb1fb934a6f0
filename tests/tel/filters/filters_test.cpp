/*
 * Unit tests that drive the telephony PCM-16 filters directly through their receive and send
 * handlers with hand-built RTP frames. They cover the level mapping, the silence detector in its
 * fixed, adaptive and off modes, the signal detector, the echo canceller and the tones generator.
 * Level builds alternating ±amplitude frames whose mean amplitude is exact, and AmplitudeOfLevel
 * finds the smallest amplitude with a given level, so a test can sit exactly on a threshold. Trace
 * output is captured and counted with Count to check that each event is logged once. The echo test
 * binds and resets the engine double before building the canceller, and moves echoClock by hand to
 * set the delay between loudspeaker and microphone frames.
 */
#include "tel/filters/TonesGenerator.h"
#include "tel/filters/echocancel.h"
#include "tel/filters/signaldetect.h"
#include "tel/filters/silencedetect.h"

#include "pbase/audio/aec_engine_double.h"
#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The payload is two bytes per sample, and the samples are copied in host byte order; the time
// stamp defaults to 0.
RTP_DataFrame Frame(const std::vector<short> & samples, DWORD timestamp = 0)
{
  RTP_DataFrame frame(static_cast<PINDEX>(samples.size() * 2));
  frame.SetTimestamp(timestamp);
  std::memcpy(frame.GetPayloadPtr(), samples.data(), samples.size() * 2);
  return frame;
}

std::vector<short> Payload(const RTP_DataFrame & frame)
{
  // Integer division by two drops a trailing odd byte, so a one-byte payload reads back as no
  // samples.
  const short * samples = reinterpret_cast<const short *>(frame.GetPayloadPtr());
  return std::vector<short>(samples, samples + frame.GetPayloadSize() / 2);
}

// 80 samples of ±amplitude: a mean amplitude of exactly that.
std::vector<short> Level(short amplitude)
{
  std::vector<short> samples(80);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<short>(i % 2 == 0 ? amplitude : -amplitude);
  return samples;
}

// The smallest mean amplitude whose level is the given one.
short AmplitudeOfLevel(unsigned level)
{
  // The search runs upward from 0, so the first match is the smallest amplitude; if none matches,
  // ADD_FAILURE records a non-fatal failure and 0 is returned so the test goes on.
  for (int amplitude = 0; amplitude < 32768; ++amplitude)
    if (TelSignalLevel(static_cast<unsigned>(amplitude)) == level)
      return static_cast<short>(amplitude);
  ADD_FAILURE() << "no amplitude has level " << level;
  return 0;
}

int Count(const std::string & text, const std::string & part)
{
  int found = 0;
  // The search resumes one character past each match, so overlapping occurrences count too: "aa"
  // is found twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++found;
  return found;
}

TEST(FilterLevelTest, MeanAmplitudesAndLevels)
{
  EXPECT_EQ(0u, TelSignalLevel(0));
  EXPECT_EQ(127u, TelSignalLevel(32767));
  // 32768 is the magnitude of -32768, one past the int16 maximum, and it still maps to the top
  // level.
  EXPECT_EQ(127u, TelSignalLevel(32768));
  // Checks that the level never falls as the mean rises, sampled every 97 units rather than at
  // every mean.
  for (unsigned mean = 1; mean < 32768; mean += 97)
    EXPECT_LE(TelSignalLevel(mean - 1), TelSignalLevel(mean)) << mean;

  const short samples[] = { -3, 5, -32768, 32767 };
  // The length is in bytes: 8 bytes are four samples whose magnitudes 3 + 5 + 32768 + 32767 sum to
  // 65543, and the mean truncates to 16385.
  EXPECT_EQ(65543u / 4, TelTonesGenerator::GetAverageAmplitude(samples, 8));
  // Three bytes hold one whole sample, -3, whose magnitude is 3.
  EXPECT_EQ(3u, TelTonesGenerator::GetAverageAmplitude(samples, 3)) << "the odd byte is no sample";
  EXPECT_EQ(TelUnmeasurable, TelTonesGenerator::GetAverageAmplitude(samples, 1));
  EXPECT_EQ(TelUnmeasurable, TelTonesGenerator::GetAverageAmplitude(samples, 0));
}

// ------------------------------------------------------------ silence detector

class SilenceDetectorTest : public ::testing::Test
{
  protected:
    // Runs one frame of the amplitude through the filter, 80 units after
    // the last; true when its payload was kept.
    bool Run(short amplitude, DWORD step = 80)
    {
      // The time stamp moves before the frame is built, so the first Run from the fixture's 1000
      // stamps 1080, and step sets the gap the detector measures.
      timestamp += step;
      last = Frame(Level(amplitude), timestamp);
      detector.GetReceiveHandler()(last, 0);
      return last.GetPayloadSize() != 0;
    }

    TelPCM16SilenceDetector detector;
    DWORD timestamp = 1000;
    RTP_DataFrame last;
};

TEST_F(SilenceDetectorTest, FixedModeDeadbandsAndMarkers)
{
  detector.SetParameters(TelSilenceDetector::Params(TelSilenceDetector::FixedSilenceDetection, 0));
  EXPECT_TRUE(Run(1000)) << "the first frame only records its time stamp";
  EXPECT_FALSE(last.GetMarker());
  EXPECT_FALSE(Run(0)) << "silent";
  EXPECT_FALSE(Run(100, 79)) << "signal, but shorter than the 80-unit signal deadband";
  EXPECT_FALSE(Run(0)) << "one silent frame cancels the run";
  EXPECT_TRUE(Run(AmplitudeOfLevel(1))) << "above level 0 is signal: the burst starts";
  EXPECT_TRUE(last.GetMarker());
  EXPECT_TRUE(Run(2000));
  EXPECT_FALSE(last.GetMarker()) << "only the first frame of a burst";

  // 400 ms of silence end the burst; until then the frames are still sent.
  for (int frame = 1; frame < 40; ++frame)
    ASSERT_TRUE(Run(0)) << frame;
  // This fortieth silent frame lies 40 × 80 = 3200 units after the last signal frame, which is 400
  // ms at 8000 samples per second, and it is the first one emptied.
  EXPECT_FALSE(Run(0));
  EXPECT_FALSE(detector.IsInTalkBurst());
}

TEST_F(SilenceDetectorTest, ALevelEqualToTheThresholdIsSilence)
{
  const short atThreshold = AmplitudeOfLevel(40);
  detector.SetParameters(TelSilenceDetector::Params(TelSilenceDetector::FixedSilenceDetection, 40));
  Run(0);
  // Level 40 is not above the threshold of 40, so both frames are emptied as silence; level 41
  // over one 80-unit frame then meets the deadband.
  EXPECT_FALSE(Run(atThreshold));
  EXPECT_FALSE(Run(atThreshold));
  EXPECT_TRUE(Run(AmplitudeOfLevel(41)));
}

TEST_F(SilenceDetectorTest, TimeStampsWrapPast32Bits)
{
  detector.SetParameters(TelSilenceDetector::Params(TelSilenceDetector::FixedSilenceDetection, 0));
  // Starting 0x60 below 2^32, the third frame's stamp wraps to 0; the test expects the 0x40 and
  // 0x20 steps to add up to 96 units across the wrap.
  timestamp = 0xFFFFFFA0;
  Run(0, 0);
  EXPECT_FALSE(Run(500, 0x40)) << "64 units: too short";
  EXPECT_TRUE(Run(500, 0x20)) << "wrapped to 0, 32 units more make 96";
}

TEST_F(SilenceDetectorTest, NoDetectionLeavesFramesAlone)
{
  detector.SetParameters(TelSilenceDetector::Params(TelSilenceDetector::NoSilenceDetection));
  for (short amplitude : { 0, 3000, 0, 3000 }) {
    EXPECT_TRUE(Run(amplitude));
    EXPECT_FALSE(last.GetMarker());
    EXPECT_EQ(Level(amplitude), Payload(last));
  }
}

// A payload without a whole sample cannot be measured: it passes as it is.
TEST_F(SilenceDetectorTest, AFrameWithoutAWholeSamplePassesUnchanged)
{
  detector.SetParameters(TelSilenceDetector::Params(TelSilenceDetector::FixedSilenceDetection, 0));
  Run(0);
  // A one-byte payload holds no whole 16-bit sample, and the handler must leave both its size and
  // its byte as they were.
  RTP_DataFrame odd(1);
  odd.SetTimestamp(timestamp + 80);
  odd.GetPayloadPtr()[0] = 0x55;
  detector.GetReceiveHandler()(odd, 0);
  EXPECT_EQ(1, odd.GetPayloadSize());
  EXPECT_EQ(0x55, odd.GetPayloadPtr()[0]);
}

TEST_F(SilenceDetectorTest, AdaptiveThresholdStartsFromTheFirstAudibleFrameAndFollowsTheLevels)
{
  TraceCapture trace(4);
  // A 800-unit period (100 ms) so that a few frames complete one.
  detector.SetParameters(TelSilenceDetector::Params(TelSilenceDetector::AdaptiveSilenceDetection, 0, 80, 3200, 800));
  EXPECT_TRUE(Run(3000)) << "the first frame only records its time stamp";
  EXPECT_FALSE(Run(0));
  EXPECT_FALSE(Run(AmplitudeOfLevel(1))) << "level 1 leaves the threshold at 0";
  EXPECT_EQ(0u, detector.GetThreshold());

  const unsigned loud = TelSignalLevel(3000);
  // The first frame above level 1 sets the threshold to half its level, e.g. 30 if loud were 60,
  // and that frame itself is still emptied.
  EXPECT_FALSE(Run(3000)) << "frames are emptied until the threshold is set";
  EXPECT_EQ(loud / 2, detector.GetThreshold());
  EXPECT_EQ(1, Count(trace.Text(), "Silence\tThreshold initialised to: " + std::to_string(loud / 2)));

  // The burst started on that frame; more than a whole period of signal moves the
  // threshold a quarter of the way up to the quietest signal frame.
  const short quietSignal = AmplitudeOfLevel(loud - 4);
  for (int frame = 0; frame < 11; ++frame)
    EXPECT_TRUE(Run(frame == 3 ? quietSignal : 3000)) << frame;
  // Eleven 80-unit frames span 880 units, more than the 800-unit period; the step is a quarter of
  // the gap to the quietest signal level, so with loud at 60 it is 30 + ((56 − 30) >> 2) = 36.
  unsigned threshold = loud / 2 + ((loud - 4 - loud / 2) >> 2);
  EXPECT_EQ(threshold, detector.GetThreshold());
  EXPECT_EQ(1, Count(trace.Text(), "Silence\tThreshold increased to: " + std::to_string(threshold)));

  // More signal than silence in a period: one step up.
  for (int frame = 0; frame < 11; ++frame)
    Run(frame < 7 ? 3000 : 0);
  // Seven signal frames against four silent ones in the period raise the threshold by exactly one,
  // 37 in the running example.
  EXPECT_EQ(++threshold, detector.GetThreshold());
  EXPECT_EQ(1, Count(trace.Text(), "Silence\tThreshold incremented to: " + std::to_string(threshold) + " signal="));

  // A whole period of silence: halfway down to the loudest silent frame, plus one.
  const unsigned background = 10;
  for (int frame = 0; frame < 11; ++frame)
    Run(frame == 5 ? AmplitudeOfLevel(background) : 0);
  // Frame 5 at level 10 is the loudest silent frame; the sum is halved with truncation and then
  // one is added, e.g. (37 + 10) / 2 + 1 = 24.
  threshold = (threshold + background) / 2 + 1;
  EXPECT_EQ(threshold, detector.GetThreshold());
  EXPECT_EQ(1, Count(trace.Text(), "Silence\tThreshold decreased to: " + std::to_string(threshold)));

  // A fresh start in the adaptive mode forgets it all.
  detector.SetParameters(TelSilenceDetector::Params());
  EXPECT_EQ(0u, detector.GetThreshold());
  EXPECT_FALSE(detector.IsInTalkBurst());
  EXPECT_TRUE(Run(3000)) << "the time stamp is recorded again";
}

// ------------------------------------------------------------ signal detector

class CountingConnection : public TelAudioSignalListener
{
  public:
    // Counts each OnAudioSignalDetected call, so the tests can check that the detector reports
    // only once.
    void OnAudioSignalDetected() override { ++reports; }
    int reports = 0;
};

TEST(SignalDetectorTest, ReportsOnceAboveTheThreshold)
{
  TraceCapture trace(3);
  CountingConnection connection;
  {
    TelSignalDetector detector(connection, 10);
    // The frames at level 0 and level 10 must not report; the first frame above level 10 reports,
    // and the later loud frames must not report again.
    for (short amplitude : { short(0), AmplitudeOfLevel(10), short(3000), AmplitudeOfLevel(11), short(3000) }) {
      RTP_DataFrame frame = Frame(Level(amplitude));
      detector.GetReceiveHandler()(frame, 0);
      EXPECT_EQ(Level(amplitude), Payload(frame)) << "frames pass unchanged";
      if (amplitude == AmplitudeOfLevel(10)) {
        EXPECT_EQ(0, connection.reports) << "level 10 is no signal";
      }
    }
    EXPECT_TRUE(detector.IsDetected());
    RTP_DataFrame odd(1);
    detector.GetReceiveHandler()(odd, 0);
  }
  // The inner block has ended, so the detector is destroyed and its "Handler destroyed" trace is
  // written before the lines are counted.
  EXPECT_EQ(1, connection.reports);
  EXPECT_EQ(1, Count(trace.Text(), "SignalDetector\tThere is a signal inside incoming voice stream."));
  EXPECT_EQ(1, Count(trace.Text(), "SignalDetector\tHandler created"));
  EXPECT_EQ(1, Count(trace.Text(), "SignalDetector\tHandler destroyed"));

  CountingConnection quiet;
  TelSignalDetector detector(quiet, 10);
  RTP_DataFrame odd(1);
  odd.GetPayloadPtr()[0] = 0x7F;
  detector.GetReceiveHandler()(odd, 0);
  EXPECT_EQ(0, quiet.reports) << "a payload without a whole sample cannot be measured";
}

// ------------------------------------------------------------ echo canceller

std::atomic<PInt64> echoClock(0);

PTimeInterval EchoTick()
{
  // The canceller reads this as its clock, so the test alone decides how much time passes between
  // frames.
  return PTimeInterval(echoClock.load());
}

TEST(EchoCancelerFilterTest, WorksOnlyWhenSelectedAndLeavesTheLoudspeakerFrameAlone)
{
  AecEngineDouble::Bind();
  // The double is reset before use, so the recorded calls checked below come from this test.
  AecEngineDouble::Instance().Reset();
  echoClock = 1000;
  TelEchoCanceler canceler(EchoTick);
  const std::vector<short> farEnd = Level(1000);
  const std::vector<short> nearEnd = Level(3000);

  // One loudspeaker frame, then after the delay one microphone frame: the
  // microphone frame as the filter leaves it. The loudspeaker frame is
  // never changed.
  auto exchange = [&](PInt64 delay) {
    RTP_DataFrame speaker = Frame(farEnd);
    canceler.GetSendHandler()(speaker, 0);
    EXPECT_EQ(farEnd, Payload(speaker));
    // Advancing the clock here sets how long the queued loudspeaker frame has waited when the
    // microphone frame arrives.
    echoClock += delay;
    RTP_DataFrame microphone = Frame(nearEnd);
    canceler.GetReceiveHandler()(microphone, 0);
    return Payload(microphone);
  };

  // Before SetParameters and with NoCancelation: nothing is queued or changed.
  EXPECT_EQ(nearEnd, exchange(100));
  EXPECT_TRUE(canceler.SetParameters(TelEchoCanceler::Params(TelEchoCanceler::NoCancelation)));
  EXPECT_EQ(nearEnd, exchange(100));
  EXPECT_TRUE(AecEngineDouble::Instance().calls.empty());

  // The test expects 100 and 100 to be refused while the stored parameters still change.
  EXPECT_FALSE(canceler.SetParameters(TelEchoCanceler::Params(TelEchoCanceler::Cancelation, 100, 100)));
  EXPECT_EQ(100, canceler.GetParameters().m_minBufferTime) << "kept even when refused";
  ASSERT_TRUE(canceler.SetParameters(TelEchoCanceler::Params(TelEchoCanceler::Cancelation, 20, 200)));
  EXPECT_EQ(20, canceler.GetMinBufferTime());

  RTP_DataFrame first = Frame(nearEnd);
  canceler.GetReceiveHandler()(first, 0);   // sets the engine up
  // The engine double's output is near end minus far end: 3000 − 1000 = 2000 on even samples and
  // −3000 − (−1000) = −2000 on odd ones.
  std::vector<short> expected(80);
  for (size_t i = 0; i < expected.size(); ++i)
    expected[i] = static_cast<short>(nearEnd[i] - farEnd[i]);
  EXPECT_EQ(expected, exchange(30));

  // Empty frames go through both handlers and keep their zero length.
  RTP_DataFrame empty(0);
  canceler.GetSendHandler()(empty, 0);
  canceler.GetReceiveHandler()(empty, 0);
  EXPECT_EQ(0, empty.GetPayloadSize());
}

// ------------------------------------------------------------ tones generator

std::vector<short> Dtmf(char digit, unsigned milliseconds)
{
  PDTMFEncoder tone;
  tone.AddTone(digit, milliseconds);
  // GetSize counts samples, and the encoder converts to a pointer at its first sample.
  return std::vector<short>(static_cast<const short *>(tone), static_cast<const short *>(tone) + tone.GetSize());
}

TEST(TonesGeneratorTest, MixToneHalvesEachSide)
{
  const short tone[] = { -3, 32767, -32768, 1, 0 };
  short samples[] = { -3, 32767, -32768, 1, 7 };
  // Each side is halved with truncation toward zero and then summed: -3/2 + -3/2 = -2, 32767/2 × 2
  // = 32766, and 0 + 7/2 = 3.
  MixTone(tone, samples, samples, 5);
  EXPECT_EQ((std::vector<short>{ -2, 32766, -32768, 0, 3 }), std::vector<short>(samples, samples + 5));
}

TEST(TonesGeneratorTest, QueuedDigitsMixIntoTheLoudspeakerFrames)
{
  TraceCapture trace(3);
  TelTonesGenerator generator;
  RTP_DataFrame idle = Frame(Level(3000));
  generator.GetReceiveHandler()(idle, 0);
  EXPECT_EQ(Level(3000), Payload(idle)) << "without a tone frames pass unchanged";
  EXPECT_FALSE(generator.SignalSeen()) << "and no level is taken";

  generator.PlayTones("12");
  // 2 × 180 ms: 2880 samples; run silent frames of 160 samples through it.
  std::vector<short> heard;
  for (int frame = 0; frame < 18; ++frame) {
    RTP_DataFrame silent = Frame(std::vector<short>(160, 0));
    generator.GetReceiveHandler()(silent, 0);
    const std::vector<short> samples = Payload(silent);
    heard.insert(heard.end(), samples.begin(), samples.end());
  }
  // Each digit is 120 ms of tone followed by 480 zero samples (60 ms), so 2 × 1440 = 2880 samples,
  // exactly 18 frames of 160; on silent frames the mix is just the tone halved.
  std::vector<short> expected;
  for (char digit : { '1', '2' }) {
    for (short sample : Dtmf(digit, 120))
      expected.push_back(static_cast<short>(sample / 2));
    expected.insert(expected.end(), 480, 0);
  }
  EXPECT_EQ(expected, heard);
  // The tone ends exactly on a frame boundary, so it is only found played out, and its stop
  // logged, when the next frame arrives.
  EXPECT_EQ(0, Count(trace.Text(), "TonesGenerator\tStopped tone")) << "it ended on a frame boundary";

  RTP_DataFrame after = Frame(std::vector<short>(160, 9));
  generator.GetReceiveHandler()(after, 0);
  EXPECT_EQ(std::vector<short>(160, 9), Payload(after)) << "the next frame finds the tone played out";
  EXPECT_EQ(1, Count(trace.Text(), "TonesGenerator\tStopped tone"));
  EXPECT_EQ(1, Count(trace.Text(), "TonesGenerator\tPlaying DTMF tone 1"));
  EXPECT_EQ(1, Count(trace.Text(), "TonesGenerator\tPlaying DTMF tone 2"));
}

TEST(TonesGeneratorTest, ATonePlayedOutMidFrameLeavesTheRestAlone)
{
  TraceCapture trace(3);
  TelTonesGenerator generator;
  generator.PlayTone('x');   // no digit: 60 ms of silence, 480 samples
  for (int frame = 0; frame < 2; ++frame) {
    RTP_DataFrame passing = Frame(std::vector<short>(190, 100));
    generator.GetReceiveHandler()(passing, 0);
    EXPECT_EQ(std::vector<short>(190, 50), Payload(passing));
  }
  // Two 190-sample frames use 380 of the 480 silent samples, leaving 100 halved samples at the
  // start of this frame and 60 untouched ones after them.
  RTP_DataFrame last = Frame(std::vector<short>(160, 100));
  generator.GetReceiveHandler()(last, 0);
  std::vector<short> expected(160, 100);
  std::fill(expected.begin(), expected.begin() + 100, 50);
  EXPECT_EQ(expected, Payload(last));
  EXPECT_EQ(1, Count(trace.Text(), "TonesGenerator\tStopped tone"));

  generator.PlayTone('5');
  // Stopping right after queuing returns true, and the next frame passes unmixed.
  EXPECT_TRUE(generator.StopTone());
  RTP_DataFrame stopped = Frame(std::vector<short>(160, 100));
  generator.GetReceiveHandler()(stopped, 0);
  EXPECT_EQ(std::vector<short>(160, 100), Payload(stopped));
}

TEST(TonesGeneratorTest, ASignalUnderTheToneIsNotedOnce)
{
  TraceCapture trace(3);
  TelTonesGenerator generator;
  generator.PlayTones("1234");
  const std::string note = "TonesGenerator\tThere is a signal inside incoming voice stream. Tone will be stopped.";
  RTP_DataFrame atTen = Frame(Level(AmplitudeOfLevel(10)));
  generator.GetReceiveHandler()(atTen, 0);
  EXPECT_FALSE(generator.SignalSeen()) << "level 10 is no signal";
  // Three frames above level 10 all keep SignalSeen true, yet the note is traced only once.
  for (int frame = 0; frame < 3; ++frame) {
    RTP_DataFrame loud = Frame(Level(AmplitudeOfLevel(11)));
    generator.GetReceiveHandler()(loud, 0);
    EXPECT_TRUE(generator.SignalSeen());
  }
  EXPECT_EQ(1, Count(trace.Text(), note));

  RTP_DataFrame odd(1);
  odd.GetPayloadPtr()[0] = 0x42;
  generator.GetReceiveHandler()(odd, 0);
  EXPECT_EQ(0x42, odd.GetPayloadPtr()[0]) << "no whole sample: passes unchanged";
}

} // namespace
