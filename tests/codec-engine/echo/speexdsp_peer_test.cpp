// The canceller against speexdsp on the same echoes: speech and noise
// through a pure delay, a room, a clipping room, a path change and sox's
// reverb, and double talk. speexdsp's outputs are made natively before the
// suite runs (native/echo_peer.sh); the engine runs here in the slot a call
// would use. The bounds are the figures of the first run less a margin;
// speexdsp's figures are printed beside the engine's.
#include "codec-engine/echo/canceller_support.h"
#include "codec-engine/harness/harness.h"
#include "common/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace engine_test {
namespace {

constexpr int32_t Rate = 8000;
constexpr size_t Window = Rate / 4;   // 250 ms, stepped by half a window

std::vector<int16_t> ReadPeer(const std::string & name)
{
  std::ifstream file(std::string(ECHO_PEER_REFERENCE) + "/" + name + ".raw", std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(data.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = int16_t(uint8_t(data[2 * i]) | (uint8_t(data[2 * i + 1]) << 8));
  return samples;
}

double Power(const std::vector<int16_t> & x, size_t from, size_t to)
{
  double sum = 0;
  for (size_t i = from; i < to && i < x.size(); ++i)
    sum += double(x[i]) * x[i];
  return sum;
}

// Echo and what the canceller left of it, the output `lag` samples late. Only
// windows where the far end is heard count: speech pauses carry no echo to
// measure.
class EchoMeter
{
  public:
    EchoMeter(const std::vector<int16_t> & echo, const std::vector<int16_t> & out, size_t lag)
        : echo(echo), out(out), lag(lag)
    {
    }

    // ERLE in dB over the heard windows inside [from, to) seconds.
    double Erle(double from, double to) const
    {
      double in = 0, left = 0;
      for (size_t at = size_t(from * Rate); at + Window <= size_t(to * Rate); at += Window / 2)
        if (Heard(at)) {
          in += Power(echo, at, at + Window);
          left += Power(out, at + lag, at + lag + Window);
        }
      return 10 * std::log10((in + 1) / (left + 1));
    }

    // Seconds until a heard window first loses 10 dB; 99 when none does.
    double SecondsTo10Db() const
    {
      for (size_t at = 0; at + Window + lag <= out.size(); at += Window / 2)
        if (Heard(at) &&
            10 * std::log10((Power(echo, at, at + Window) + 1) / (Power(out, at + lag, at + lag + Window) + 1)) >= 10)
          return double(at + Window) / Rate;
      return 99;
    }

  private:
    bool Heard(size_t at) const { return Power(echo, at, at + Window) > 100.0 * 100.0 * Window; }

    const std::vector<int16_t> & echo;
    const std::vector<int16_t> & out;
    size_t lag;
};

// The engine's configurations, each beside the speexdsp output it is
// compared with.
struct Configuration
{
    const char * name;
    int32_t mode;
    bool media;      // the media path's configuration, else preset 0 without the residual stage
    size_t lag;      // output delay in samples
    const char * peer;
};
constexpr Configuration Configurations[] = {
    { "mode 0 linear", 0, false, 48, "spx" },
    { "mode 0 media", 0, true, 48, "spp" },
    { "mode 1", 1, false, 0, "spx" },
    { "mode 2", 2, false, 48, "spx" },
};
constexpr size_t ConfigurationCount = sizeof(Configurations) / sizeof(Configurations[0]);

std::vector<int16_t> RunEngine(const Configuration & setup, const std::vector<int16_t> & nearEnd,
                               const std::vector<int16_t> & farEnd)
{
  EcConfig config = Canceller::MediaConfig(Rate);
  config.mode = setup.mode;
  if (!setup.media) {
    config.residualEnable = 0;
    config.preset = 0;
  }
  Canceller canceller(config);
  EXPECT_EQ(canceller.status(), EcNoError) << setup.name;
  return canceller.Run(nearEnd, farEnd);
}

struct Bound
{
    double erle;      // steady ERLE over 6 .. 8 s at least, dB
    double seconds;   // time to 10 dB at most
};

// Bounds: the first run's figures (x86_64, Avx slot) less 3 dB or 10 %,
// whichever is more (a quarter below 12 dB), and half a second more to
// 10 dB (99: never). speexdsp's figures of that run in the comments: alone
// (beside the linear configurations), then with its preprocessor (beside
// the media configuration).
struct PathCase
{
    const char * name;   // FAR-PATH
    Bound bounds[ConfigurationCount];
};
constexpr PathCase PathCases[] = {
    // speexdsp 32.5 dB 0.50 s, +pre 51.2 dB 0.50 s
    { "voice1-delay", { { 21.3, 2.38 }, { 77.4, 0.75 }, { 19.3, 4 }, { 33.9, 0.75 } } },
    // 28.9 dB 2.00 s, 41.3 dB 1.12 s
    { "voice1-room", { { 20.6, 3.25 }, { 76.2, 0.75 }, { 16.3, 4 }, { 31.5, 0.75 } } },
    // 21.3 dB 2.00 s, 29.0 dB 1.12 s
    { "voice1-clip", { { 15.8, 4 }, { 70.9, 0.75 }, { 13.2, 4 }, { 21.3, 0.75 } } },
    // 11.8 dB 2.00 s, 34.6 dB 1.12 s
    { "voice1-change", { { 6.6, 3.25 }, { 69, 0.75 }, { 5.6, 4 }, { 20.5, 0.75 } } },
    // 20.3 dB 0.62 s, 34.1 dB 0.62 s
    { "white-room", { { 52.4, 1.75 }, { 91.4, 0.75 }, { 36.2, 1.25 }, { 38.4, 0.88 } } },
    // 20.7 dB 0.62 s, 38.2 dB 0.62 s
    { "pink-room", { { 34, 1.88 }, { 86.9, 0.75 }, { 21.4, 1.88 }, { 37.1, 1 } } },
    // 14.8 dB 0.62 s, 31.6 dB 0.62 s
    { "pink-change", { { 19.1, 1.88 }, { 88.8, 0.75 }, { 7.1, 1.88 }, { 31.8, 1 } } },
    // 10.2 dB 3.62 s, 13.9 dB 1.62 s
    { "voice2-reverb", { { 4.5, 99 }, { 22.2, 0.75 }, { 1, 99 }, { 9.8, 0.75 } } },
};

// The slot a call would run in: the highest this host runs.
int CallSlot()
{
  int slot = 5;
  while (slot > 0 && !HostRunsSlot(slot))
    --slot;
  return slot;
}

TEST(EchoPeer, SteadyErleAndConvergenceAgainstSpeexdsp)
{
  const ScopedCpuSlot callSlot(CallSlot());
  std::printf("slot %s; ERLE dB over 6..8 s / seconds to 10 dB; speexdsp in brackets\n", SlotName(CpuSlot));
  for (const PathCase & c : PathCases) {
    const std::string name = c.name;
    const std::vector<int16_t> farEnd = ReadPeer(name.substr(0, name.find('-')));
    const std::vector<int16_t> nearEnd = ReadPeer(name + ".near");
    ASSERT_EQ(farEnd.size(), size_t(8 * Rate)) << "peer fixtures missing: " << ECHO_PEER_REFERENCE;
    std::printf("%-14s", c.name);
    for (size_t k = 0; k < ConfigurationCount; ++k) {
      const Configuration & setup = Configurations[k];
      SCOPED_TRACE(name + ", " + setup.name);
      const std::vector<int16_t> out = RunEngine(setup, nearEnd, farEnd);
      const std::vector<int16_t> peer = ReadPeer(name + "." + setup.peer);
      const EchoMeter engine(nearEnd, out, setup.lag), speex(nearEnd, peer, 0);
      const double erle = engine.Erle(6, 8), seconds = engine.SecondsTo10Db();
      std::printf(" | %s %5.1f %5.2f (%5.1f %5.2f)", setup.name, erle, seconds, speex.Erle(6, 8),
                  speex.SecondsTo10Db());
      EXPECT_GE(erle, c.bounds[k].erle);
      EXPECT_LE(seconds, c.bounds[k].seconds);
    }
    std::printf("\n");
  }
}

// Double talk: voice1's room echo, voice2 talking near from 5 to 6.5 s.
struct TalkBound
{
    double before;    // ERLE over 3 .. 5 s at least
    double after;     // ERLE over 6.5 .. 8 s at least
    double cut;       // the near talker's loss through the canceller at most, dB
};
// The first run's figures less the same margins, the loss plus 1 dB;
// speexdsp: 19.7 / 24.8 dB, loss 0.3 dB alone, 33.1 / 23.2 dB, 0.6 dB with
// its preprocessor.
constexpr TalkBound TalkBounds[ConfigurationCount] = {
    { 10.5, 13.2, 1 }, { 66.3, 28.5, 1.6 }, { 9.5, 9.1, 1 }, { 27.8, 26.5, 2.8 }
};

TEST(EchoPeer, DoubleTalkKeepsTheFilterAndTheNearTalker)
{
  const ScopedCpuSlot callSlot(CallSlot());
  const std::vector<int16_t> farEnd = ReadPeer("voice1"), nearEnd = ReadPeer("dt.near"), talk = ReadPeer("dt.talk");
  ASSERT_EQ(nearEnd.size(), size_t(8 * Rate)) << "peer fixtures missing: " << ECHO_PEER_REFERENCE;
  // The echo alone: the near input without the talker.
  std::vector<int16_t> echo(nearEnd.size());
  for (size_t i = 0; i < echo.size(); ++i)
    echo[i] = int16_t(nearEnd[i] - talk[i]);
  const size_t from = 5 * Rate, to = 13 * Rate / 2;
  const auto cut = [&](const std::vector<int16_t> & out, size_t lag) {
    return 10 * std::log10((Power(talk, from, to) + 1) / (Power(out, from + lag, to + lag) + 1));
  };
  std::printf("double talk: ERLE before / after, near talker's loss (dB); speexdsp in brackets\n");
  for (size_t k = 0; k < ConfigurationCount; ++k) {
    const Configuration & setup = Configurations[k];
    SCOPED_TRACE(setup.name);
    const std::vector<int16_t> out = RunEngine(setup, nearEnd, farEnd);
    const std::vector<int16_t> peer = ReadPeer(std::string("dt.") + setup.peer);
    const EchoMeter engine(echo, out, setup.lag), speex(echo, peer, 0);
    const double before = engine.Erle(3, 5), after = engine.Erle(6.5, 8), loss = cut(out, setup.lag);
    std::printf("%-14s %5.1f %5.1f %5.1f (%5.1f %5.1f %5.1f)\n", setup.name, before, after, loss, speex.Erle(3, 5),
                speex.Erle(6.5, 8), cut(peer, 0));
    EXPECT_GE(before, TalkBounds[k].before);
    EXPECT_GE(after, TalkBounds[k].after);
    EXPECT_LE(loss, TalkBounds[k].cut);
  }
}

} // namespace
} // namespace engine_test
