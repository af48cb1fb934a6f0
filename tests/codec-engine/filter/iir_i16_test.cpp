// The IIR working routines that nothing in the engine calls: the 16-bit
// sample forms, the paired direct-form section and the "20II" halves of
// slots 3 to 5. Each is held to the float routine it mirrors.
#include "codec-engine/harness/harness.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/filter/iir/iir_cores.h"
#include "codec-engine/filter/iir_records.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

// The named copies of a routine by slot (slot 0 has none).
#define IIR_COPIES(name) \
  const decltype(&name##_Sse2) name##Copies[6] = { nullptr, name##_Sse2, name##_Sse3, name##_Ssse3, name##_Sse41, \
                                                   name##_Avx }

// Six-entry slot tables as in the complex tests; slot 0 stays null.
IIR_COPIES(IirOrderNStepI16);
IIR_COPIES(IirOrderNStepI16WithF32);
IIR_COPIES(IirBiquadStepI16);
IIR_COPIES(IirBiquadFeedForwardI16);
IIR_COPIES(IirBiquadFeedBackI16);
IIR_COPIES(IirOrderNFeedForwardI16);
IIR_COPIES(IirOrderNFeedBackI16);
IIR_COPIES(IirBiquadSectionPair);
IIR_COPIES(IirBiquadFeedForward);
IIR_COPIES(IirBiquadFeedBack);
IIR_COPIES(IirBiquadStep);

// The float feedback half of the slot's matrix form.
const decltype(&IirOrderNFeedBack_Sse2) orderNFeedBack[6] = { nullptr, IirOrderNFeedBack_Sse2, IirOrderNFeedBack_Sse3,
                                                              IirOrderNFeedBack_Ssse3, IirOrderNFeedBack_Sse41,
                                                              IirOrderNFeedBack_Avx };

// The 16-bit result of a float output: y 2^-s rounded to nearest even,
// saturated.
int16_t Expected16(float y, int32_t s)
{
  // The product y 2^-s is taken in float; nearbyint rounds ties to even under the default mode: y
  // = 10, s = 2 gives 2.5, then 2.
  const double scaled = static_cast<double>(y * ldexpf(1.0f, -s));
  // Clamping in double before the cast keeps out-of-range values, such as 1e30 times a sample, at
  // the int16 limits.
  return static_cast<int16_t>(std::min(32767.0, std::max(-32768.0, nearbyint(scaled))));
}

std::vector<int16_t> Samples(size_t count, uint32_t seed)
{
  // A fixed seed gives the same samples on every run, over the full int16 range.
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> value(-32768, 32767);
  std::vector<int16_t> samples(count);
  for (int16_t & x : samples)
    x = static_cast<int16_t>(value(generator));
  return samples;
}

// Twelve taps, order 5 as the tests read it: taps.size() / 2 - 1.
const std::vector<float> orderFive = { 0.2f, 0.1f, -0.3f, 0.05f, 0.4f, 1.0f, 1.0f, 0.3f, -0.2f, 0.1f, 0.05f, -0.03f };

} // namespace

TEST(IirI16, ScaledResultsRoundToEvenAndSaturate)
{
  // An order-0 record, y = b'0 x: the factor, the ties and the limits.
  struct Case
  {
    float b0;
    int16_t x;
    int32_t s;
    int16_t expected;
  } cases[] = {
    { 1.0f, 1234, 0, 1234 },     { 1.0f, 5, 1, 2 },          { 1.0f, 7, 1, 4 },         { 1.0f, -5, 1, -2 },
    { 1.0f, 3, -2, 12 },         { 1.25f, 32000, 0, 32767 }, { 4.0f, 10000, 0, 32767 }, { 4.0f, -10000, 0, -32768 },
    { 1.0e30f, 1, 0, 32767 },    { 1.0e30f, -1, 0, -32768 }, { 1.0f, 1, -126, 32767 },  { 1.0f, 30000, 126, 0 },
    { 0.5f, 3, 0, 2 },           { 0.5f, 5, 0, 2 },
  };
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (const Case & c : cases) {
      float taps[2] = { c.b0, 0.0f };
      float delays[2] = { 7.0f, 0.0f };
      // A zeroed state has order 0, so only b0 is read and the delay preset to 7 must stay.
      IirState state = {};
      state.taps = taps;
      state.delayLine = delays;
      int16_t out = 0;
      IirOrderNStepI16Copies[slot](c.x, &out, &state, c.s);
      EXPECT_EQ(out, c.expected) << c.b0 << " * " << c.x << ", s " << c.s;
      float outF = 0.0f;
      IirOrderNStepI16WithF32Copies[slot](c.x, &out, &outF, &state, c.s);
      EXPECT_EQ(out, c.expected);
      // The float output is the unscaled product b0 x.
      EXPECT_EQ(outF, c.b0 * c.x);
      EXPECT_EQ(delays[0], 7.0f) << "order 0 leaves the delay line alone";
    }
  });
}

TEST(IirI16, StepsAreTheFloatStepsOnTheSample)
{
  const std::vector<int16_t> x = Samples(40, 3);
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (int32_t s : { 0, 3, -1 }) {
      // Three records fed the same samples: the float step as reference, the 16-bit step, and the
      // 16-bit step that also returns its float.
      OrderNRecord integer(orderFive), reference(orderFive), withFloat(orderFive);
      for (int16_t sample : x) {
        float y;
        IirOrderNStep_Sse2(sample, &y, reference.state());
        int16_t out, outWith;
        float outF;
        IirOrderNStepI16Copies[slot](sample, &out, integer.state(), s);
        IirOrderNStepI16WithF32Copies[slot](sample, &outWith, &outF, withFloat.state(), s);
        ASSERT_EQ(out, Expected16(y, s));
        ASSERT_EQ(outWith, out);
        ASSERT_EQ(memcmp(&outF, &y, 4), 0);
      }
      // Six floats, one delay per tap of order 5.
      EXPECT_EQ(memcmp(integer.state()->delayLine, reference.state()->delayLine, 6 * 4), 0);

      const std::vector<Section> sections = { { 0.3f, 0.2f, 0.1f, -0.5f, 0.2f },
                                              { 0.9f, -0.4f, 0.3f, 0.1f, -0.3f },
                                              { 0.5f, 0.5f, 0.25f, -0.2f, 0.05f } };
      CascadeRecord cascade(IirTagBiquad, sections), floatCascade(IirTagBiquad, sections);
      for (int16_t sample : x) {
        float y;
        IirBiquadStepCopies[slot](sample, &y, floatCascade.state());
        int16_t out;
        IirBiquadStepI16Copies[slot](sample, &out, cascade.state(), s);
        ASSERT_EQ(out, Expected16(y, s));
      }
      // Six floats, two delays per section for three sections.
      EXPECT_EQ(memcmp(cascade.state()->delayLine, floatCascade.state()->delayLine, 6 * 4), 0);
    }
  });
}

TEST(IirI16, FeedForwardHalvesAreTheFloatHalvesOnExactSamples)
{
  const std::vector<int16_t> x = Samples(80, 5);
  // Every int16 sample converts to float exactly, so the two halves can agree bit for bit.
  const std::vector<float> xf(x.begin(), x.end());
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (int32_t n : { 0, 1, 2, 3, 4, 5, 7, 10 }) {
      const std::vector<float> b = WideValues(n + 1, 40 + n);
      // Each tap fills four lanes; 11 taps cover order 10.
      alignas(16) float broadcast[4 * 11];   // as in a record: whole lanes
      for (int32_t j = 0; j <= n; ++j)
        std::fill(broadcast + 4 * j, broadcast + 4 * j + 4, b[j]);
      // Output k reads inputs k .. k + n, so count 80 - n reaches the last sample.
      for (int32_t count : { 1, 3, 4, 9, 37, 80 - n }) {
        alignas(16) float got[80], want[80];
        IirOrderNFeedForwardI16Copies[slot](x.data(), got, count, broadcast, n);
        IirOrderNFeedForward_Sse2(xf.data(), want, count, broadcast, n);
        ASSERT_EQ(memcmp(got, want, 4 * count), 0) << "order " << n << ", count " << count;
        if (n == 2) {
          IirBiquadFeedForwardI16Copies[slot](x.data(), got, count, broadcast);
          IirBiquadFeedForward_Sse2(xf.data(), want, count, broadcast);
          ASSERT_EQ(memcmp(got, want, 4 * count), 0) << "section, count " << count;
          for (int32_t k = 0; k < count; ++k)
            ASSERT_EQ(want[k], (b[2] * xf[k] + b[1] * xf[k + 1]) + b[0] * xf[k + 2]);
        }
      }
    }
  });
}

TEST(IirI16, FeedBackHalvesGiveTheFloatOutputsAndTheirScaledResults)
{
  // Each slot's matrix form (D = 1 in slots 1 and 2, D = 0 above); the
  // float outputs are the float half's, the 16-bit ones their results.
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (const std::vector<float> & taps : { orderFive, std::vector<float>{ 1.0f, 0.5f, 1.0f, -0.9f },
                                             std::vector<float>{ 0.3f, 0.1f, 0.2f, 0.4f, 1.0f, 0.2f, -0.1f, 0.3f, -0.05f } }) {
      // Integer division: nine taps give order 3.
      const int32_t n = static_cast<int32_t>(taps.size() / 2) - 1;
      OrderNRecord record(taps);
      for (int32_t count : { 1, 2, 3, 4, 7, 16, 23 }) {
        std::vector<float> v = Noise(count, 11);
        for (float & value : v)
          value *= 30000.0f;
        std::vector<float> y(n + count, 0.0f), want(n + count, 0.0f);
        for (int32_t j = 0; j < n; ++j)
          y[j] = want[j] = 1000.0f * (j + 1);
        // 0x5A5A guards the n earlier slots and one past the end; only n .. n + count - 1 may be
        // written, at scale argument 2.
        std::vector<int16_t> dst16(n + count + 1, 0x5A5A);
        IirOrderNFeedBackI16Copies[slot](v.data(), y.data(), count, record.state()->blockFeedback, n, dst16.data(), 2);
        orderNFeedBack[slot](v.data(), want.data(), count, record.state()->blockFeedback, n);
        ASSERT_EQ(memcmp(y.data(), want.data(), 4 * (n + count)), 0) << "order " << n << ", count " << count;
        for (int32_t k = 0; k < n; ++k)
          EXPECT_EQ(dst16[k], 0x5A5A);
        for (int32_t k = n; k < n + count; ++k)
          ASSERT_EQ(dst16[k], Expected16(want[k], 2)) << k;
        EXPECT_EQ(dst16[n + count], 0x5A5A);
      }
    }

    const std::vector<Section> section = { { 0.5f, 0.3f, 0.2f, -1.2f, 0.5f } };
    CascadeRecord cascade(IirTagBiquad, section);
    for (int32_t count : { 1, 2, 3, 4, 5, 11, 16 }) {
      std::vector<float> v = Noise(count, 12);
      for (float & value : v)
        value *= 20000.0f;
      std::vector<float> y(count + 2, 0.0f), want(count + 2, 0.0f);
      // Two earlier outputs precede the block; scale argument -1 doubles them before rounding.
      y[0] = want[0] = 300.0f;
      y[1] = want[1] = -200.0f;
      std::vector<int16_t> dst16(count + 3, 0x5A5A);
      IirBiquadFeedBackI16Copies[slot](v.data(), y.data(), count, cascade.state()->blockFeedback, dst16.data(), -1);
      IirBiquadFeedBackCopies[slot](v.data(), want.data(), count, cascade.state()->blockFeedback);
      ASSERT_EQ(memcmp(y.data(), want.data(), 4 * (count + 2)), 0) << "count " << count;
      EXPECT_EQ(dst16[0], 0x5A5A);
      EXPECT_EQ(dst16[1], 0x5A5A);
      for (int32_t k = 2; k < count + 2; ++k)
        ASSERT_EQ(dst16[k], Expected16(want[k], -1)) << k;
      EXPECT_EQ(dst16[count + 2], 0x5A5A);
      // Short blocks: every output one at a time, in the float array too.
      if (count < 4) {
        for (int32_t k = 0; k < count; ++k)
          ASSERT_EQ(want[k + 2], (v[k] + 0.5f * -want[k]) + 1.2f * want[k + 1]);
      }
    }
  });
}

TEST(IirBiquad, SectionHalvesOfEverySlotFollowTheRecursion)
{
  // The "20II" halves of slots 3 to 5 (zero-diagonal matrices) against the
  // recursion in double, and the same values up to rounding as slots 1, 2.
  const Section t = { 0.4f, -0.2f, 0.3f, -1.1f, 0.45f };
  const std::vector<float> v = Noise(61, 21);
  std::vector<std::vector<float>> outputs;
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    CascadeRecord record(IirTagBiquad, { t });
    std::vector<float> y(63, 0.0f);
    // Nonzero earlier outputs test that the halves read them.
    y[0] = 0.25f;
    y[1] = -0.5f;
    IirBiquadFeedBackCopies[slot](v.data(), y.data(), 61, record.state()->blockFeedback);
    std::vector<double> reference(y.begin(), y.begin() + 2);
    for (int k = 0; k < 61; ++k)
      reference.push_back(v[k] - t.a1 * reference[k + 1] - t.a2 * reference[k]);
    for (int k = 2; k < 63; ++k)
      ASSERT_NEAR(y[k], reference[k], 1e-5) << k;
    outputs.push_back(y);

    const std::vector<float> x = Noise(40, 22);
    alignas(16) float got[40], want[40];
    // The destination is offset by one float from an aligned array; 37 outputs read inputs 0 ..
    // 38.
    IirBiquadFeedForwardCopies[slot](x.data(), got + 1, 37, record.state()->tapsBroadcast);
    IirBiquadFeedForward_Sse2(x.data(), want + 1, 37, record.state()->tapsBroadcast);
    EXPECT_EQ(memcmp(got + 1, want + 1, 4 * 37), 0);
  });
  // Every slot's outputs must match those of slot 1 within 1e-6.
  for (const std::vector<float> & y : outputs)
    for (size_t k = 0; k < y.size(); ++k)
      EXPECT_NEAR(y[k], outputs[0][k], 1e-6) << k;
}

namespace {

// The paired section's arithmetic on one section: single steps as
// (C7 y1 + C6 y2) + (C0 x2 + C1 x1), then + C2 x; four at once adding C2 ..
// C5 times x[k] .. x[k+3] one by one; single steps up to an aligned
// destination.
std::vector<float> PairModel(const std::vector<float> & c, const float * x, int32_t count, size_t misalignment,
                             float * history)
{
  // The history is read and written back in the order x2, x1, y2, y1.
  float x2 = history[0], x1 = history[1], y2 = history[2], y1 = history[3];
  std::vector<float> y(count);
  int32_t k = 0;
  auto single = [&] {
    // A single step uses only the first column of each coefficient group: c[28], c[24], c[0], c[4]
    // and c[8].
    float out = (c[28] * y1 + c[24] * y2) + (c[0] * x2 + c[4] * x1);
    out = out + c[8] * x[k];
    y[k] = out;
    x2 = x1;
    x1 = x[k];
    y2 = y1;
    y1 = out;
  };
  // Single steps until the destination reaches 16 bytes: a misalignment of 4 bytes gives (12 % 16)
  // / 4 = 3 steps, 0 gives none; fewer if count is shorter.
  const int32_t head = std::min<int32_t>(count, static_cast<int32_t>((16 - misalignment) % 16 / 4));
  for (; k < head; ++k)
    single();
  for (; count - k >= 4; k += 4) {
    for (int m = 0; m < 4; ++m) {
      // Column m of each group gives output k + m; the four inputs are added one at a time, in
      // this order, so the float rounding matches.
      float acc = (c[28 + m] * y1 + c[24 + m] * y2) + (c[m] * x2 + c[4 + m] * x1);
      for (int q = 0; q < 4; ++q)
        acc = acc + c[8 + 4 * q + m] * x[k + q];
      y[k + m] = acc;
    }
    // After a run of four the history comes from its last two inputs and outputs.
    x2 = x[k + 2];
    x1 = x[k + 3];
    y2 = y[k + 2];
    y1 = y[k + 3];
  }
  for (; k < count; ++k)
    single();
  history[0] = x2;
  history[1] = x1;
  history[2] = y2;
  history[3] = y1;
  return y;
}

} // namespace

TEST(IirBiquad, SectionPairRunsTwoSectionsInOnePass)
{
  const Section first = { 0.3f, 0.25f, -0.1f, -0.9f, 0.4f }, second = { 1.1f, -0.6f, 0.2f, 0.3f, -0.2f };
  alignas(16) float block1[32], block2[32];
  const std::vector<float> c1 = CoefficientBlock(first), c2 = CoefficientBlock(second);
  std::copy(c1.begin(), c1.end(), block1);
  std::copy(c2.begin(), c2.end(), block2);
  const std::vector<float> src1 = Noise(50, 31), src2 = Noise(50, 32);
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (size_t misalignment : { 0, 4, 8, 12 }) {
      for (int32_t count : { 1, 3, 4, 5, 19, 45 }) {
        alignas(16) float out1[52], out2[52];
        // dst1 sits misalignment bytes past a 16-byte boundary while dst2 is always 4 bytes past;
        // both models take their head length from dst1's offset.
        float * dst1 = out1 + misalignment / 4;
        float * dst2 = out2 + 1;
        float h1[4] = { 0.5f, -0.25f, 0.125f, 1.0f }, h2[4] = { -1.0f, 0.75f, 0.3f, -0.6f };
        float m1[4], m2[4];
        std::copy(h1, h1 + 4, m1);
        std::copy(h2, h2 + 4, m2);
        IirBiquadSectionPairCopies[slot](src1.data(), src2.data(), dst1, dst2, count, block1, block2, h1, h2);
        const std::vector<float> want1 = PairModel(c1, src1.data(), count, misalignment, m1);
        const std::vector<float> want2 = PairModel(c2, src2.data(), count, misalignment, m2);
        ASSERT_EQ(memcmp(dst1, want1.data(), 4 * count), 0) << "misalignment " << misalignment << ", count " << count;
        ASSERT_EQ(memcmp(dst2, want2.data(), 4 * count), 0);
        EXPECT_EQ(memcmp(h1, m1, 16), 0);
        EXPECT_EQ(memcmp(h2, m2, 16), 0);
        if (count == 1) {
          // After one step the history shifts: x2 takes the old x1 (-0.25), y2 the old y1 (1.0),
          // and the new x1 and y1 are the input and output.
          EXPECT_EQ(h1[0], -0.25f);
          EXPECT_EQ(h1[1], src1[0]);
          EXPECT_EQ(h1[2], 1.0f);
          EXPECT_EQ(h1[3], dst1[0]);
        }
      }
    }
    // Twin sections on one source give twin outputs, in place too.
    std::vector<float> a = src1, b = src1;
    float h1[4] = { 0.1f, 0.2f, 0.3f, 0.4f }, h2[4] = { 0.1f, 0.2f, 0.3f, 0.4f };
    // Each source is also its destination, and both sections share block1 and equal histories.
    IirBiquadSectionPairCopies[slot](a.data(), b.data(), a.data(), b.data(), 50, block1, block1, h1, h2);
    EXPECT_EQ(memcmp(a.data(), b.data(), 4 * 50), 0);
    EXPECT_EQ(memcmp(h1, h2, 16), 0);
  });
}
