// The ring-tone player over a play device of the test's own, which keeps
// every sample written, and once over the sound server's null sink, whose
// monitor records what was played.
#include "phone/RingTonePlayer.h"

#include "pbase/core/plugin.h"
#include "pbase/core/trace.h"
#include "common/temp_directory.h"
#include "common/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Everything written to the test speaker. A write blocks while the recording
// is full, as a device blocks while its buffers are, until the channel closes.
struct Recording
{
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<short> samples;
  size_t capacity = 1u << 20;
  bool closed = false;

  void Reset(size_t limit)
  {
    std::lock_guard<std::mutex> guard(mutex);
    samples.clear();
    capacity = limit;
    closed = false;
  }

  // Waits until the recording holds at least count samples and then keeps
  // its length for a while: the player has stopped writing.
  std::vector<short> WaitForRest(size_t count)
  {
    std::unique_lock<std::mutex> guard(mutex);
    changed.wait_for(guard, WaitLimit, [&] { return samples.size() >= count; });
    for (;;) {
      const size_t size = samples.size();
      if (!changed.wait_for(guard, 300ms, [&] { return samples.size() != size; }))
        return samples;
    }
  }

  std::vector<short> WaitFor(size_t count)
  {
    std::unique_lock<std::mutex> guard(mutex);
    changed.wait_for(guard, WaitLimit, [&] { return samples.size() >= count; });
    return samples;
  }

  // Waits until the recording ends with the samples; the recording then.
  std::vector<short> WaitForEnding(const std::vector<short> & ending)
  {
    std::unique_lock<std::mutex> guard(mutex);
    changed.wait_for(guard, WaitLimit, [&] {
      return samples.size() >= ending.size() &&
             std::equal(ending.begin(), ending.end(), samples.end() - static_cast<long>(ending.size()));
    });
    return samples;
  }

  void Unblock()
  {
    {
      std::lock_guard<std::mutex> guard(mutex);
      capacity = 1u << 20;
    }
    changed.notify_all();
  }

  size_t Size()
  {
    std::lock_guard<std::mutex> guard(mutex);
    return samples.size();
  }
};

Recording recording;

class TestSpeaker : public PSoundChannel
{
  public:
    static constexpr const char * DriverName = "TestSpeaker";
    static constexpr const char * DeviceName = "Test Speaker";

    static PStringArray GetDeviceNames(Direction direction)
    {
      PStringArray names;
      if (direction == Playing)
        names.AppendString(DeviceName);
      return names;
    }

    bool Open(const PString & device, Direction direction, unsigned channels, unsigned rate,
              unsigned bits) override
    {
      open = device == DeviceName && direction == Playing && channels == 1 && rate == 8000 && bits == 16;
      return open;
    }

    bool IsOpen() const override { return open; }
    PString GetName() const override { return DeviceName; }
    bool SetBuffers(PINDEX, PINDEX) override { return true; }

    bool Write(const void * buffer, PINDEX length) override
    {
      lastWrite = 0;
      std::unique_lock<std::mutex> guard(recording.mutex);
      recording.changed.wait(guard, [&] {
        return !open || recording.samples.size() < recording.capacity;
      });
      if (!open)
        return false;
      const short * samples = static_cast<const short *>(buffer);
      recording.samples.insert(recording.samples.end(), samples, samples + length / 2);
      lastWrite = length;
      recording.changed.notify_all();
      return true;
    }

    PINDEX GetLastWriteCount() const override { return lastWrite; }

    bool Close() override
    {
      std::lock_guard<std::mutex> guard(recording.mutex);
      open = false;
      recording.changed.notify_all();
      return true;
    }

  private:
    bool open = false;
    PINDEX lastWrite = 0;
};

PSoundChannelPluginServiceDescriptor<TestSpeaker> testSpeaker;
PDevicePluginRegistration testSpeakerRegistration(TestSpeaker::DriverName, PSoundChannel::ServiceType,
                                                  &testSpeaker);

// What the player should write for samples it generated: half amplitude,
// truncated towards zero.
std::vector<short> Halved(const PTones & tones)
{
  std::vector<short> samples(tones.GetSize());
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<short>(tones[static_cast<PINDEX>(i)] / 2);
  return samples;
}

std::vector<short> KeyTones(const char * digits)
{
  PDTMFEncoder tones;
  for (const char * d = digits; *d != '\0'; ++d) {
    tones.AddTone(*d, 120);
    tones.Silence(60);
  }
  return Halved(tones);
}

// Trace lines of level 1, caught while the object lives.
class TraceCapture
{
  public:
    TraceCapture()
    {
      PTrace::SetLevel(1);
      PTrace::SetStream(stream = new std::ostringstream);
    }
    ~TraceCapture()
    {
      PTrace::SetStream(nullptr);
      PTrace::SetLevel(0);
    }
    std::string Text() const { return stream->str(); }

  private:
    std::ostringstream * stream;
};

PString WriteWav(const std::string & name, unsigned channels, unsigned rate, const std::vector<short> & samples)
{
  PWAVFile file(PWAVFile::fmt_PCM);
  const PString path(name.c_str());
  EXPECT_TRUE(file.Open(PFilePath(path), PFile::WriteOnly));
  file.SetChannels(channels);
  file.SetSampleRate(rate);
  EXPECT_TRUE(file.Write(samples.data(), static_cast<PINDEX>(samples.size() * 2)));
  file.Close();
  return path;
}

class RingTonePlayerTest : public ::testing::Test
{
  protected:
    void SetUp() override { recording.Reset(1u << 20); }

    bool OpenSpeaker() { return player.SetPlayDevice(TestSpeaker::DeviceName); }

    TempDirectory directory;
    CRingTonePlayer player;
};


TEST_F(RingTonePlayerTest, KeyTonesPlayInOrderAtHalfAmplitudeAndThenStop)
{
  ASSERT_TRUE(OpenSpeaker());
  ASSERT_TRUE(player.PlayDTMF(PString("1#9")));
  const std::vector<short> expected = KeyTones("1#9");
  ASSERT_EQ(expected.size(), 3u * (960 + 480));
  const std::vector<short> played = recording.WaitForRest(expected.size());
  EXPECT_EQ(played, expected);

  // Halving truncates towards zero: a generated 3 plays as 1, a -3 as -1.
  PDTMFEncoder generated;
  for (const char * d = "1#9"; *d != '\0'; ++d) {
    generated.AddTone(*d, 120);
    generated.Silence(60);
  }
  ASSERT_EQ(static_cast<size_t>(generated.GetSize()), played.size());
  for (size_t i = 0; i < played.size(); ++i) {
    const short source = generated[static_cast<PINDEX>(i)];
    if (source == 3 || source == -3) {
      EXPECT_EQ(played[i], source / 3);
    }
  }
}

TEST_F(RingTonePlayerTest, KeysPressedWhileSoundingQueueBehind)
{
  ASSERT_TRUE(OpenSpeaker());
  player.PlayDTMF('4');
  player.PlayDTMF('5');
  std::this_thread::sleep_for(20ms);
  player.PlayDTMF('6');
  EXPECT_EQ(recording.WaitForRest(3 * 1440), KeyTones("456"));
}

TEST_F(RingTonePlayerTest, RingBackRepeatsUntilAKeyReplacesIt)
{
  PTones ringBack;
  ASSERT_TRUE(ringBack.Generate("440+480:2-4"));
  const std::vector<short> cycle = Halved(ringBack);
  ASSERT_EQ(cycle.size(), 6u * 8000);

  recording.Reset(cycle.size() + 8000);  // the device fills up within the second cycle
  ASSERT_TRUE(OpenSpeaker());
  ASSERT_TRUE(player.PlayRingBackTone(true));
  const std::vector<short> played = recording.WaitFor(cycle.size() + 8000);
  ASSERT_GE(played.size(), cycle.size() + 8000);
  EXPECT_TRUE(std::equal(cycle.begin(), cycle.end(), played.begin()));
  EXPECT_TRUE(std::equal(cycle.begin(), cycle.begin() + 8000, played.begin() + cycle.size()));

  // The key stops the ring-back: what follows the ring-back is the key tone
  // alone, played once. The key takes the player between two pieces (the
  // ring-back plays on until then): no piece of it comes after the key.
  recording.Unblock();
  player.PlayDTMF('7');
  const size_t keyed = recording.Size();
  const std::vector<short> key = KeyTones("7");
  const std::vector<short> after = recording.WaitForRest(recording.WaitForEnding(key).size());
  ASSERT_GE(after.size(), key.size());
  EXPECT_TRUE(std::equal(key.begin(), key.end(), after.end() - static_cast<long>(key.size())));
  EXPECT_LE(after.size() - keyed, key.size());
}

TEST_F(RingTonePlayerTest, FilePlaysOnceStaysLoadedAndStartsAgainFromTheBeginning)
{
  std::vector<short> samples(5000);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<short>(i * 7 - 17000);
  const PString path = WriteWav(directory.File("tone.wav"), 1, 8000, samples);

  ASSERT_TRUE(OpenSpeaker());
  ASSERT_TRUE(player.PlayFile(path, false));
  EXPECT_EQ(recording.WaitForRest(samples.size()), samples);

  ASSERT_TRUE(player.PlayFile(path, false));
  std::vector<short> twice = samples;
  twice.insert(twice.end(), samples.begin(), samples.end());
  EXPECT_EQ(recording.WaitForRest(twice.size()), twice);
}

TEST_F(RingTonePlayerTest, RepeatingFileLoopsUntilStopped)
{
  const std::vector<short> samples(1000, 1234);
  const PString path = WriteWav(directory.File("loop.wav"), 1, 8000, samples);
  ASSERT_TRUE(OpenSpeaker());
  ASSERT_TRUE(player.PlayFile(path, true));
  EXPECT_GE(recording.WaitFor(5 * samples.size()).size(), 5 * samples.size());
  ASSERT_TRUE(player.Stop());
  const size_t stopped = recording.WaitForRest(0).size();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recording.Size(), stopped);
}

TEST_F(RingTonePlayerTest, FilesOfOtherFormatsAndMissingFilesAreRefused)
{
  const std::vector<short> samples(800, 100);
  struct Case
  {
    const char * name;
    unsigned channels;
    unsigned rate;
    const char * line;
  } cases[] = {
    { "stereo.wav", 2, 8000, "\": 8000 Hz, 16 bit, stereo. Supported is 8000 Hz, 16 bit, mono." },
    { "fast.wav", 1, 11025, "\": 11025 Hz, 16 bit, mono. Supported is 8000 Hz, 16 bit, mono." },
  };
  ASSERT_TRUE(OpenSpeaker());
  for (const Case & c : cases) {
    const PString path = WriteWav(directory.File(c.name), c.channels, c.rate, samples);
    TraceCapture trace;
    EXPECT_FALSE(player.PlayFile(path, true)) << c.name;
    EXPECT_NE(trace.Text().find("Unsupported format of file \"" + std::string(path) + c.line), std::string::npos)
        << trace.Text();
  }

  TraceCapture trace;
  const PString missing(directory.File("missing.wav").c_str());
  EXPECT_FALSE(player.PlayFile(missing, false));
  EXPECT_NE(trace.Text().find("Could not open file\"" + std::string(missing) + "\" for playing: "), std::string::npos)
      << trace.Text();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(recording.Size(), 0u);
}

// The default sounds the build makes beside the program (one folder above
// the test programs) are in the format the player plays.
TEST_F(RingTonePlayerTest, DefaultSoundsOfTheBuildPlay)
{
  char exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
  std::string folder(exe);
  folder.resize(folder.find_last_of('\\'));
  folder.resize(folder.find_last_of('\\') + 1);

  ASSERT_TRUE(OpenSpeaker());
  size_t total = 0;
  for (const char * name : { "ringin.wav", "callstart.wav", "calldrop.wav" }) {
    const PString path((folder + name).c_str());
    PWAVFile file;
    ASSERT_TRUE(file.Open(PFilePath(path), PFile::ReadOnly)) << name;
    const size_t samples = static_cast<size_t>(file.GetDataLength() / 2);
    file.Close();
    EXPECT_GT(samples, 1000u) << name;

    EXPECT_TRUE(player.PlayFile(path, false)) << name;
    total += samples;
    EXPECT_EQ(recording.WaitForRest(total).size(), total) << name;
  }
}

TEST_F(RingTonePlayerTest, SoundsWaitForADeviceAndUnknownDevicesFail)
{
  ASSERT_TRUE(player.PlayDTMF('2'));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(recording.Size(), 0u);

  {
    TraceCapture trace;
    EXPECT_FALSE(player.SetPlayDevice("No Such Speaker"));
    EXPECT_NE(trace.Text().find("Could not open sound channel \"No Such Speaker\" for playing: "), std::string::npos)
        << trace.Text();
  }
  ASSERT_TRUE(OpenSpeaker());
  EXPECT_EQ(recording.WaitForRest(1440), KeyTones("2"));
}

TEST_F(RingTonePlayerTest, ChangingTheDeviceEndsABlockedWrite)
{
  recording.Reset(1600);
  ASSERT_TRUE(OpenSpeaker());
  ASSERT_TRUE(player.PlayRingBackTone(true));
  recording.WaitFor(1600);
  std::this_thread::sleep_for(50ms);  // the player is now blocked in a write

  auto reopened = std::async(std::launch::async, [&] { return OpenSpeaker(); });
  ASSERT_EQ(reopened.wait_for(WaitLimit), std::future_status::ready);
  EXPECT_TRUE(reopened.get());

  // The new device plays on once it takes more.
  const size_t before = recording.Size();
  recording.Unblock();
  EXPECT_GT(recording.WaitFor(before + 1600).size(), before);
  EXPECT_TRUE(player.Stop());
}


// Through the sound server: the ring-back tone comes back from the null
// sink's monitor with its two frequencies.
// Power at one frequency, a Goertzel filter per 50 ms block summed over the
// recording: the blocks are short enough that a sound server's resampling
// cannot move a tone off its bin (440 and 480 Hz lie two bins apart).
double Power(const std::vector<short> & samples, double frequency)
{
  constexpr size_t Block = 400;
  const double coefficient = 2 * std::cos(2 * 3.14159265358979323846 * frequency / 8000);
  double total = 0;
  for (size_t start = 0; start + Block <= samples.size(); start += Block) {
    double s1 = 0, s2 = 0;
    for (size_t i = start; i < start + Block; ++i) {
      const double s = samples[i] + coefficient * s1 - s2;
      s2 = s1;
      s1 = s;
    }
    total += s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  }
  return total;
}

TEST(RingTonePlayerDeviceTest, RingBackToneIsHeardOnTheSoundServer)
{
  PSoundChannel recorder;
  ASSERT_TRUE(recorder.Open("Monitor of Null Output", PSoundChannel::Recording, 1, 8000, 16))
      << recorder.GetErrorText();
  std::vector<short> first(160);
  ASSERT_TRUE(recorder.Read(first.data(), 320));  // the server is capturing

  CRingTonePlayer player;
  ASSERT_TRUE(player.SetPlayDevice("Null Output"));
  ASSERT_TRUE(player.PlayRingBackTone(false));

  std::vector<short> recorded(8000 * 3 / 2);
  size_t done = 0;
  while (done < recorded.size()) {
    ASSERT_TRUE(recorder.Read(recorded.data() + done, static_cast<PINDEX>((recorded.size() - done) * 2)));
    done += recorder.GetLastReadCount() / 2;
  }
  player.Stop();

  const double at440 = Power(recorded, 440);
  const double at480 = Power(recorded, 480);
  const double at1000 = Power(recorded, 1000);
  EXPECT_GT(at440, 100 * at1000);
  EXPECT_GT(at480, 100 * at1000);
  EXPECT_NEAR(at440 / at480, 1.0, 0.5);  // the two tones sound equally loud
}

} // namespace
