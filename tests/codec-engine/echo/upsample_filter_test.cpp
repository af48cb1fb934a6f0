// The frequency-shift filter of modes 1 and 2: the phase walk, the 8 Hz
// shift of a tone at 8000 Hz in every slot, and the cascade's arithmetic.
#include "codec-engine/echo/upsample/upsample_filter.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

namespace {

struct Shifter
{
  // The state gets 16 spare bytes, and its pointer is rounded up to a 16-byte boundary. Blocks are
  // 80 samples.
  Shifter()
  {
    int32_t size = 0;
    EXPECT_EQ(EcUpsampleFilterGetSize(80, &size), EngineOk);
    memory.assign(size_t(size) + 16, 0);
    // (p + 15) & ~15 rounds up: an address ending 0x1003 becomes 0x1010, and an already aligned
    // address stays.
    state = reinterpret_cast<EcUpsampleFilterState *>((reinterpret_cast<uintptr_t>(memory.data()) + 15) & ~uintptr_t(15));
    EXPECT_EQ(EcUpsampleFilterInit(state, 80), EngineOk);
  }
  std::vector<uint8_t> memory;
  EcUpsampleFilterState * state;
};

// The frequency of the strongest component, searched in steps of 0.25 Hz.
double Strongest(const std::vector<int16_t> & x, double from, double to)
{
  double best = 0.0, bestPower = -1.0;
  for (double f = from; f <= to; f += 0.25) {
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
      re += x[i] * std::cos(2 * 3.14159265358979323846 * f * double(i) / 8000.0);
      im += x[i] * std::sin(2 * 3.14159265358979323846 * f * double(i) / 8000.0);
    }
    if (re * re + im * im > bestPower) {
      bestPower = re * re + im * im;
      best = f;
    }
  }
  return best;
}

} // namespace

TEST(EcUpsampleFilter, PhaseWalksAndWrapsAbove4000)
{
  Shifter shifter;
  std::vector<int16_t> block(80, 0);
  // The phase index advances 320 per block. Block 12 reaches 3840, and block 13 reaches 4160,
  // which is above 4000 and wraps to 160. Block 25 reaches exactly 4000, which does not wrap, and
  // block 26 reaches 4320, which wraps to 320.
  for (int b = 1; b <= 25; ++b) {
    EcUpsampleFilterBlock(shifter.state, block.data(), block.data());
    if (b == 12) {
      EXPECT_EQ(shifter.state->phaseIndex, 3840);
    }
    if (b == 13) {
      EXPECT_EQ(shifter.state->phaseIndex, 160);
    }
  }
  EXPECT_EQ(shifter.state->phaseIndex, 4000);
  EcUpsampleFilterBlock(shifter.state, block.data(), block.data());
  EXPECT_EQ(shifter.state->phaseIndex, 320);
}

TEST(EcUpsampleFilter, ShiftsATonePerSlot)
{
  ForEachSlot([](int) {
    Shifter shifter;
    std::vector<int16_t> tone(8000), out;
    for (size_t i = 0; i < tone.size(); ++i)
      tone[i] = int16_t(10000 * std::sin(2 * 3.14159265358979323846 * 1000.0 * double(i) / 8000.0));
    for (size_t at = 0; at < tone.size(); at += 80) {
      std::vector<int16_t> block(tone.begin() + at, tone.begin() + at + 80);
      ASSERT_EQ(EcUpsampleFilterBlock(shifter.state, block.data(), block.data()), EngineOk);
      out.insert(out.end(), block.begin(), block.end());
    }
    // The first half second is dropped so the filter has settled. The tone must then peak at 1008
    // Hz, and its RMS must lie within a factor of two of the input's 10000 / sqrt(2).
    const std::vector<int16_t> settled(out.begin() + 4000, out.end());
    EXPECT_NEAR(Strongest(settled, 990.0, 1020.0), 1008.0, 0.5);
    double power = 0.0;
    for (int16_t v : settled)
      power += double(v) * v;
    const double level = std::sqrt(power / double(settled.size()));
    EXPECT_GT(level, 10000 / std::sqrt(2.0) * 0.5);
    EXPECT_LT(level, 10000 / std::sqrt(2.0) * 2.0);
  });
}

TEST(EcUpsampleFilter, CascadeKeepsInputsAndOutputsTimesFour)
{
  // One section that passes its input (b0 = 1.0): the output equals the
  // input and the delays hold both times four.
  const int32_t unity[6] = { 1 << 30, 0, 0, 1 << 30, 0, 0 };
  int32_t delays[6] = {};
  int32_t x[2] = { 1000, -7 };
  // Coefficients of 1 << 30 stand for 1.0. After two samples, delays[1] and delays[4] hold 4 * -7
  // and delays[2] and delays[5] hold 4 * 1000.
  EcFixedBiquadCascade(x, 2, unity, delays, 1);
  EXPECT_EQ(x[0], 1000);
  EXPECT_EQ(x[1], -7);
  EXPECT_EQ(delays[1], -28);
  EXPECT_EQ(delays[2], 4000);
  EXPECT_EQ(delays[4], -28);
  EXPECT_EQ(delays[5], 4000);
}
