// The mode-2 output stages: the start-up gate's muting and fade, the
// residual gain, the spectral weights and the comfort noise.
#include "codec-engine/echo/mode2/output_stages.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

namespace {

struct Stages
{
  Stages()
  {
    for (int i = 0; i < 2; ++i) {
      adaptive[i].assign(66, 3);
      stored[i].assign(66, 0);
      a[i] = adaptive[i].data();
      b[i] = stored[i].data();
    }
    s.adaptiveCoefs = a;
    s.storedCoefs = b;
    s.partitions = 2;
    EcMode2OutputStagesReset(&s);
  }
  // One gated block; the sample count advances after the gate.
  std::vector<int16_t> Gate(int16_t far, int16_t near, int16_t out)
  {
    std::vector<int16_t> x(16, far), y(16, near), e(16, out);
    EcMode2StartupGate(&s, x.data(), y.data(), e.data());
    s.sampleCount += 16;
    return e;
  }
  EcMode2OutputStages s;
  std::vector<int32_t> adaptive[2], stored[2];
  int32_t * a[2];
  int32_t * b[2];
};

} // namespace

TEST(EcMode2Output, GateMutesThenFadesIn)
{
  ForEachSlot([](int) {
    Stages g;
    for (int b = 0; b < 75; ++b)
      EXPECT_EQ(g.Gate(1000, 1000, 1000), std::vector<int16_t>(16, 0)) << b;
    // Still closed without speech or convergence.
    while (g.s.sampleCount < 4000)
      EXPECT_EQ(g.Gate(1000, 1000, 1000)[0], 0);
    // Near-end speech (three blocks later through the delay): full level.
    std::vector<int16_t> out;
    while (!g.s.gateOpen)
      out = g.Gate(10, 2000, 1000);
    EXPECT_EQ(out[0], 1000);
    const int32_t start = g.s.gateStart;
    // Quiet blocks fade in by the samples since the start.
    while (g.s.nearEnergy > 60000)
      g.Gate(1000, 0, 1000);
    const int32_t d = g.s.sampleCount - start;
    out = g.Gate(1000, 0, 1000);
    EXPECT_EQ(out[0], (1000 * d + 8192) >> 14);
    while (g.s.sampleCount - start < 16384)
      g.Gate(1000, 0, 1000);
    EXPECT_EQ(g.Gate(1000, 0, 1000)[0], 1000);
    EXPECT_EQ(g.s.gateDone, 1);

    // Converged before anyone spoke: open at once, the set kept.
    Stages c;
    for (int b = 0; b < 80; ++b)
      c.Gate(1000, 1000, 10);
    EXPECT_EQ(c.s.gateDone, 1);
    EXPECT_EQ(c.s.storedValid, 1);
    EXPECT_EQ(c.stored[1], c.adaptive[1]);
  });
}

TEST(EcMode2Output, ResidualGainShapingAndNoise)
{
  ForEachSlot([](int) {
    Stages r;
    std::vector<int16_t> y(16, 1000), e(16, 0);
    for (int b = 0; b < 100; ++b)
      EcMode2ResidualGain(&r.s, e.data(), y.data());
    EXPECT_EQ(r.s.residualGain, 3276);
    std::vector<int16_t> loud(16, 100);
    EcMode2ResidualGain(&r.s, loud.data(), y.data());
    EXPECT_GT(r.s.residualGain, 3276);

    std::vector<int32_t> spectrum(66, 1 << 20);
    EcMode2ShapeSpectrum(&r.s, spectrum.data());
    EXPECT_EQ(spectrum[14], 1 << 20);
    EXPECT_EQ(spectrum[16], (int64_t(32000) << 20) >> 15);
    EXPECT_EQ(spectrum[65], (int64_t(10400) << 20) >> 15);

    // Comfort noise only with selector 2: small and varying (the filter's
    // rounding, amplified by its resonance, leaves it a small offset).
    std::vector<int16_t> silent(16, 0);
    EcMode2AddComfortNoise(&r.s, 1, silent.data());
    EXPECT_EQ(silent, std::vector<int16_t>(16, 0));
    double sum = 0.0, power = 0.0;
    for (int b = 0; b < 500; ++b) {
      std::vector<int16_t> block(16, 0);
      EcMode2AddComfortNoise(&r.s, 2, block.data());
      for (int16_t v : block) {
        EXPECT_LE(std::abs(v), 40);
        sum += v;
        power += double(v) * v;
      }
    }
    const double mean = sum / 8000.0;
    EXPECT_GT(power / 8000.0 - mean * mean, 1.0);
    EXPECT_LT(std::fabs(mean), 8.0);
    // A filter output beyond 16 bits clears the state.
    int32_t state[6] = { 0, 0, 0, 0, 1 << 30, 1 << 30 };
    const int32_t coefficients[6] = { 447392426, 0, -447392426, 1073741824, -1972374047, 917062153 };
    int16_t sample = 0;
    EcMode2NoiseFilter(state, coefficients, &sample, 1);
    EXPECT_EQ(sample, 0);
    EXPECT_EQ(state[4], 0);
  });
}
