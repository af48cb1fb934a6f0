// The sound drivers on the devices Wine makes of the test run's own PulseAudio
// server, whose null sink plays into nothing and whose monitor records what
// was played: a tone goes out through each driver and comes back in.
#include "pbase/audio/PSoundChannelDirectSound.h"
#include "pbase/audio/PSoundChannelWin32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char Sink[] = "Null Output";
const char Monitor[] = "Monitor of Null Output";
constexpr unsigned Rate = 8000;
constexpr double Pi = 3.14159265358979323846;

// 1 kHz at a quarter of full scale.
constexpr double ToneFrequency = 1000;
constexpr double ToneAmplitude = 8000;
constexpr double ToneSeconds = 0.5;

std::vector<short> Tone(double seconds)
{
  std::vector<short> samples(static_cast<size_t>(seconds * Rate));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<short>(ToneAmplitude * std::sin(2 * Pi * ToneFrequency * i / Rate));
  return samples;
}

// Reads from the channel until the samples are there.
std::vector<short> Record(PSoundChannel & channel, size_t count)
{
  std::vector<short> samples(count);
  size_t done = 0;
  while (done < count) {
    if (!channel.Read(samples.data() + done, static_cast<PINDEX>((count - done) * 2)))
      return std::vector<short>();
    done += channel.GetLastReadCount() / 2;
  }
  return samples;
}

// What came back, judged in 10 ms windows so that a gap the sound server
// leaves under load costs a window and does not spoil the rest.
struct ToneAnalysis
{
  double loudSeconds = 0;  // windows carrying the tone
  double frequency = 0;    // median of the windows' zero-crossing rates
  double rms = 0;          // the upper quartile of the loud windows' levels
  double rmsAfter = 0;     // loudest window from 50 ms after the tone on
};

// The value that the given share of the values lies below.
double Percentile(std::vector<double> values, double share)
{
  if (values.empty())
    return 0;
  const size_t index = static_cast<size_t>(share * (values.size() - 1));
  std::nth_element(values.begin(), values.begin() + index, values.end());
  return values[index];
}

ToneAnalysis Analyse(const std::vector<short> & samples)
{
  constexpr size_t Window = Rate / 100;
  std::vector<double> levels;
  std::vector<double> frequencies;
  size_t lastLoud = 0;
  for (size_t start = 0; start + Window <= samples.size(); start += Window) {
    double power = 0;
    int crossings = 0;
    for (size_t i = start; i < start + Window; ++i) {
      power += double(samples[i]) * samples[i];
      if (i > start)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    }
    const double rms = std::sqrt(power / Window);
    if (rms > ToneAmplitude / 4) {
      levels.push_back(rms);
      frequencies.push_back(crossings / 2.0 * Rate / (Window - 1));
      lastLoud = start;
    }
  }

  ToneAnalysis analysis;
  analysis.loudSeconds = levels.size() / 100.0;
  analysis.frequency = Percentile(frequencies, 0.5);
  analysis.rms = Percentile(levels, 0.75);  // windows a gap cut into lie below
  for (size_t i = lastLoud + Window + Rate / 20; !levels.empty() && i < samples.size(); ++i)
    analysis.rmsAfter = std::max(analysis.rmsAfter, std::abs(double(samples[i])));
  return analysis;
}

// Plays half a second of tone, keeps the device open for 700 ms more, and
// records 1.6 seconds from the start. The sound server starts capturing
// some time after the recorder asks: the tone waits for the first recorded
// audio.
ToneAnalysis RoundTrip(PSoundChannel & player, PSoundChannel & recorder)
{
  std::promise<void> capturing;
  auto recording = std::async(std::launch::async, [&] {
    const std::vector<short> first = Record(recorder, Rate / 50);
    capturing.set_value();
    return first.empty() ? first : Record(recorder, Rate * 8 / 5);
  });
  if (capturing.get_future().wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "nothing recorded";
    recorder.Close();
    recording.get();
    return ToneAnalysis();
  }

  const std::vector<short> tone = Tone(ToneSeconds);
  EXPECT_TRUE(player.Write(tone.data(), static_cast<PINDEX>(tone.size() * 2))) << player.GetErrorText();
  EXPECT_EQ(player.GetLastWriteCount(), static_cast<PINDEX>(tone.size() * 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  player.Close();
  const std::vector<short> recorded = recording.get();
  EXPECT_FALSE(recorded.empty()) << recorder.GetErrorText();
  return Analyse(recorded);
}

void ExpectTheTone(const ToneAnalysis & tone)
{
  // Most of the tone, and no more: a looping buffer left to itself would
  // repeat the tone's end until it is closed. A machine under load may
  // starve the writer for a moment and replay a few stale chunks.
  EXPECT_GE(tone.loudSeconds, ToneSeconds * 0.6);
  EXPECT_LE(tone.loudSeconds, ToneSeconds + 0.15);
  EXPECT_NEAR(tone.frequency, ToneFrequency, 40);  // 10 ms windows count crossings coarsely
  EXPECT_NEAR(tone.rms, ToneAmplitude / std::sqrt(2.0), ToneAmplitude * 0.07);
  // Nothing of the tone comes back once the writer has stopped.
  EXPECT_LT(tone.rmsAfter, ToneAmplitude * 0.02);
}


TEST(SoundDevicesTest, BothDriversListTheServersDevices)
{
  const PStringList drivers = PSoundChannel::GetDriverNames();
  ASSERT_GE(drivers.GetSize(), 2);
  EXPECT_EQ(drivers[0], "DirectSound");
  EXPECT_EQ(drivers[1], "WindowsMultimedia");

  const PStringList playing = PSoundChannel::GetDeviceNames(PSoundChannel::Playing);
  for (const char * name : { Sink, "DirectSound:Null Output", "WindowsMultimedia:Null Output" })
    EXPECT_NE(playing.FindValueIndex(PString(name)), PMaxIndex) << name;
  EXPECT_NE(PSoundChannel::GetDeviceNames(PSoundChannel::Recording).FindValueIndex(PString(Monitor)), PMaxIndex);
  EXPECT_EQ(PSoundChannelDirectSound::GetDeviceNames(PSoundChannel::Playing).FindValueIndex(PString("Primary Sound Driver")),
            PMaxIndex);
}

TEST(SoundDevicesTest, StartUpLeavesOnlyDirectSound)
{
  PPluginServiceDescriptor * wave = PPluginManager::GetPluginManager().GetServiceDescriptor(
      PSoundChannelWin32::DriverName, PSoundChannel::ServiceType);
  ASSERT_NE(wave, nullptr);

  EXPECT_TRUE(PSoundChannelDirectSound::WithdrawWaveDriverWhenDevicesFound());
  const PStringList drivers = PSoundChannel::GetDriverNames();
  EXPECT_EQ(drivers.GetSize(), 1);
  EXPECT_EQ(drivers[0], "DirectSound");

  PSoundChannel channel;
  EXPECT_FALSE(channel.Open("WindowsMultimedia:Null Output", PSoundChannel::Playing));
  ASSERT_TRUE(channel.Open(Sink, PSoundChannel::Playing));
  EXPECT_EQ(channel.GetName(), Sink);

  // The default device without any sound settings: the first one listed.
  EXPECT_EQ(PSoundChannel::GetDefaultDevice(PSoundChannel::Playing),
            PSoundChannel::GetDeviceNames(PSoundChannel::Playing)[0]);

  PPluginManager::GetPluginManager().RegisterService(PSoundChannelWin32::DriverName, PSoundChannel::ServiceType, wave);
}

TEST(SoundDevicesTest, WaveDriverPlaysAToneThatWaveInRecords)
{
  PSoundChannelWin32 recorder;
  ASSERT_TRUE(recorder.Open(Monitor, PSoundChannel::Recording, 1, Rate, 16)) << recorder.GetErrorText();
  ASSERT_TRUE(recorder.SetBuffers(1600, 8));
  PSoundChannelWin32 player;
  ASSERT_TRUE(player.Open(Sink, PSoundChannel::Playing, 1, Rate, 16)) << player.GetErrorText();
  ASSERT_TRUE(player.SetBuffers(1600, 4));

  ExpectTheTone(RoundTrip(player, recorder));
}

TEST(SoundDevicesTest, DirectSoundPlaysAToneThatDirectSoundCaptureRecords)
{
  const bool loadedBefore = GetModuleHandleA("dsound.dll") != nullptr;
  {
    PSoundChannelDirectSound recorder;
    ASSERT_TRUE(recorder.Open(Monitor, PSoundChannel::Recording, 1, Rate, 16)) << recorder.GetErrorText();
    PSoundChannelDirectSound player;
    ASSERT_TRUE(player.Open(Sink, PSoundChannel::Playing, 1, Rate, 16)) << player.GetErrorText();
    // The library stays loaded while its objects are in use.
    EXPECT_NE(GetModuleHandleA("dsound.dll"), nullptr);

    ExpectTheTone(RoundTrip(player, recorder));
  }
  if (!loadedBefore) {
    EXPECT_EQ(GetModuleHandleA("dsound.dll"), nullptr);
  }
}

TEST(SoundDevicesTest, DirectSoundToneRecordedThroughWaveIn)
{
  PSoundChannelWin32 recorder;
  ASSERT_TRUE(recorder.Open(Monitor, PSoundChannel::Recording, 1, Rate, 16)) << recorder.GetErrorText();
  ASSERT_TRUE(recorder.SetBuffers(1600, 8));
  PSoundChannel player;
  ASSERT_TRUE(player.Open("DirectSound:Null Output", PSoundChannel::Playing, 1, Rate, 16));

  ExpectTheTone(RoundTrip(player, recorder));
}

} // namespace
