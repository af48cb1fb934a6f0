#include "pbase/audio/lossconcealer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int Frame = LossConcealer::FrameSamples;
constexpr int Delay = 30;

// Runs good frames of a signal, then lost frames, then good frames again,
// and answers the output with the concealer's delay taken out: sample j of
// the answer belongs to sample j of the input.
class ConcealedStream
{
  public:
    explicit ConcealedStream(std::function<short(int)> signal) : signal(std::move(signal)) { }

    std::vector<short> Run(int goodBefore, int lost, int goodAfter)
    {
      std::vector<short> output;
      int n = 0;
      auto append = [&](std::vector<short> & frame) { output.insert(output.end(), frame.begin(), frame.end()); };
      for (int f = 0; f < goodBefore + lost + goodAfter; ++f) {
        std::vector<short> frame(Frame);
        const bool isLost = f >= goodBefore && f < goodBefore + lost;
        for (int i = 0; i < Frame; ++i, ++n)
          frame[i] = isLost ? 0 : signal(n);
        if (isLost)
          concealer.ConcealFrames(frame.data(), Frame);
        else
          concealer.AddGoodFrames(frame.data(), Frame);
        append(frame);
      }
      output.erase(output.begin(), output.begin() + Delay);
      return output;
    }

    LossConcealer concealer;

  private:
    std::function<short(int)> signal;
};

// The largest difference between the output and the expected value over a range.
int Deviation(const std::vector<short> & output, int from, int count, const std::function<double(int)> & expected)
{
  int worst = 0;
  for (int i = from; i < from + count; ++i)
    worst = std::max(worst, static_cast<int>(std::abs(output[i] - expected(i))));
  return worst;
}


TEST(LossConcealerTest, OutputRunsThirtySamplesLate)
{
  LossConcealer concealer;
  std::vector<short> frame(Frame);
  for (int i = 0; i < Frame; ++i)
    frame[i] = static_cast<short>(1000 + i);
  std::vector<short> expected(Delay, 0);
  for (int i = 0; i < Frame - Delay; ++i)
    expected.push_back(static_cast<short>(1000 + i));

  std::vector<short> first = frame;
  concealer.RememberFrame(first.data());
  EXPECT_EQ(first, expected);

  // Reset forgets what came before.
  concealer.Reset();
  std::vector<short> again = frame;
  concealer.AddGoodFrames(again.data(), Frame);
  EXPECT_EQ(again, expected);
}

TEST(LossConcealerTest, RemainderShorterThanAFrameIsLeftAlone)
{
  LossConcealer concealer;
  std::vector<short> good(Frame + 20, 500);
  concealer.AddGoodFrames(good.data(), static_cast<PINDEX>(good.size()));
  EXPECT_EQ(good[0], 0);
  EXPECT_EQ(std::vector<short>(good.begin() + Frame, good.end()), std::vector<short>(20, 500));

  std::vector<short> lost(2 * Frame + 10, 77);
  concealer.ConcealFrames(lost.data(), static_cast<PINDEX>(lost.size()));
  EXPECT_EQ(std::vector<short>(lost.begin() + 2 * Frame, lost.end()), std::vector<short>(10, 77));
}

TEST(LossConcealerTest, LostFrameRepeatsTheLastPitchPeriod)
{
  // Period 80 samples (100 Hz), with a harmonic so that no other lag fits.
  const double pi = std::acos(-1.0);
  auto periodic = [pi](int n) {
    return 8000.0 * std::sin(2 * pi * n / 80) + 3000.0 * std::sin(2 * pi * 3 * n / 80);
  };
  ConcealedStream stream([&](int n) { return static_cast<short>(periodic(n)); });
  const std::vector<short> output = stream.Run(6, 1, 0);

  // The lost frame continues the period as it would have gone on.
  EXPECT_LE(Deviation(output, 6 * Frame, Frame - Delay, periodic), 2);
}

TEST(LossConcealerTest, LongerLossesFadeOutToSilence)
{
  // A constant signal makes the fade of each frame visible.
  const double level = 10000;
  ConcealedStream stream([level](int) { return static_cast<short>(level); });
  const std::vector<short> output = stream.Run(5, 8, 0);
  const int lost = 5 * Frame;

  // The first lost frame is not attenuated; from the second on each frame
  // fades by 20 % plus 0.25 % per sample.
  EXPECT_LE(Deviation(output, lost, Frame, [&](int) { return level; }), 2);
  for (int k = 1; k <= 5; ++k) {
    const int start = lost + k * Frame;
    EXPECT_LE(Deviation(output, start, Frame,
                        [&](int i) { return level * (1.0 - (k - 1) * 0.2 - 0.0025 * (i - start)); }), 3)
        << "lost frame " << k + 1;
  }
  // The seventh and later lost frames are silent.
  EXPECT_EQ(Deviation(output, lost + 6 * Frame, 2 * Frame - Delay, [](int) { return 0.0; }), 0);
}

TEST(LossConcealerTest, GoodAudioAfterALossFadesInOverALongerStretch)
{
  // A sawtooth of period 80 that never comes near zero, then silence after
  // the loss: what remains of the synthetic signal shows the cross-fade.
  const struct { int lost; int fadeLength; } cases[] = {
    { 1, 20 },  // a quarter of the 80-sample pitch
    { 2, 52 },  // 32 more per lost frame after the first
    { 3, 80 },  // at most one frame
  };
  for (const auto & c : cases) {
    ConcealedStream stream([c](int sample) {
      return sample < (6 + c.lost) * Frame ? static_cast<short>(2000 + 100 * (sample % 80)) : short(0);
    });
    const std::vector<short> output = stream.Run(6, c.lost, 2);
    const int good = (6 + c.lost) * Frame;
    int lastSounding = -1;
    for (int i = 0; i < Frame; ++i) {
      if (output[good + i] != 0)
        lastSounding = i;
    }
    // The weight of the synthetic signal reaches zero at the end of the fade.
    EXPECT_EQ(lastSounding, c.fadeLength - 2) << c.lost << " lost";
  }
}

} // namespace
