/*
 * Checks the G.729 postfilter helpers in every slot the host runs: the gain control, the tilt
 * filter and the filtered-excitation update. Each is compared with a small model of its recursion,
 * on vectors at each offset VectorOffsets gives, with the floating-point environment and canary
 * bands checked. Refused calls must write nothing, and split calls must continue through their
 * state argument.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/g729/postfilter/postfilter.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

TEST(G729Postfilter, StatusesLeaveTheState)
{
  ForEachSlot([](int) {
    // Only x[0] is 3 and the rest are zero; x, g and mem must keep these values through every
    // refused call below.
    float x[40] = { 3 }, g = 2, mem = 4;
    const float h[4] = { 1, 1, 1, 1 };
    EXPECT_EQ(G729PostfilterAgc(0.1f, 0.9f, nullptr, &g), EngineNullPointer);
    EXPECT_EQ(G729PostfilterAgc(0.1f, 0.9f, x, nullptr), EngineNullPointer);
    // A null vector with a zero length still gives EngineNullPointer, so the pointer checks come
    // before the length check.
    EXPECT_EQ(G729TiltFilter(0.5f, nullptr, 0, &mem), EngineNullPointer);
    EXPECT_EQ(G729TiltFilter(0.5f, x, 4, nullptr), EngineNullPointer);
    EXPECT_EQ(G729TiltFilter(0.5f, x, 0, &mem), EngineBadLength);
    EXPECT_EQ(G729UpdateFilteredExcitation(nullptr, x, 4, 1), EngineNullPointer);
    EXPECT_EQ(G729UpdateFilteredExcitation(h, nullptr, 4, 1), EngineNullPointer);
    EXPECT_EQ(G729UpdateFilteredExcitation(h, x, 0, 1), EngineBadLength);
    EXPECT_EQ(g, 2.0f);
    EXPECT_EQ(mem, 4.0f);
    EXPECT_EQ(x[0], 3.0f);
  });
}

TEST(G729PostfilterAgc, ExactGainsInEverySlot)
{
  const std::vector<float> input = Noise(40, 51);
  ForEachSlot([&](int) {
    for (size_t offset : VectorOffsets(sizeof(float))) {
      // Each case sits at a fixed point of the per-sample update g = g * b + a, so the gain never
      // moves and the results are exact: 5 * 0 + 1 = 1, 0.5 * 1 + 0 = 0.5, 0 * 0.5 + 0 = 0.
      struct Case
      {
        float a, b, g0, gain;   // gain: the constant every sample is scaled by
      } const cases[] = { { 1, 0, 5, 1 }, { 0, 1, 0.5f, 0.5f }, { 0, 0.5f, 0, 0 } };
      for (const Case & c : cases) {
        GuardedArray<float> x(40, offset);
        x.Assign(input);
        float g = c.g0;
        ASSERT_EQ(Checked([&] { return G729PostfilterAgc(c.a, c.b, x.data(), &g); }), EngineOk);
        for (int i = 0; i < 40; ++i)
          ASSERT_EQ(x.Get(i), input[i] * c.gain) << i;
        EXPECT_EQ(g, c.gain);
        EXPECT_TRUE(x.CanariesIntact());
      }
    }
  });
}

TEST(G729PostfilterAgc, GainApproachesItsTarget)
{
  const std::vector<float> input = Noise(40, 52);
  ForEachSlot([&](int) {
    for (size_t offset : VectorOffsets(sizeof(float))) {
      GuardedArray<float> x(40, offset);
      x.Assign(input);
      float g = 1.0f;
      // With b = 0.9 the gain moves from 1 towards a / (1 - 0.9), about 0.6, so each sample sees a
      // different gain.
      const float a = 0.100000024f * 0.6f;
      ASSERT_EQ(G729PostfilterAgc(a, 0.9f, x.data(), &g), EngineOk);
      long double gain = 1.0L;
      for (int i = 0; i < 40; ++i) {
        // The gain is updated before it scales sample i, so sample 0 is scaled by 0.9 + a, not by
        // the starting 1.
        gain = gain * 0.9f + a;
        EXPECT_NEAR(x.Get(i), static_cast<double>(input[i] * gain), 2e-6) << i;
      }
      // The gain left in g is the one that scaled sample 39.
      EXPECT_NEAR(g, static_cast<double>(gain), 1e-6);
    }
  });
}

TEST(G729TiltFilter, SplitCallsContinueExactlyAndFollowTheModel)
{
  const std::vector<float> input = Noise(40, 53);
  ForEachSlot([&](int) {
    for (size_t offset : VectorOffsets(sizeof(float))) {
      GuardedArray<float> whole(40, offset);
      whole.Assign(input);
      float memWhole = 0.25f;
      ASSERT_EQ(Checked([&] { return G729TiltFilter(0.7f, whole.data(), 40, &memWhole); }), EngineOk);
      std::vector<float> halves = input;
      float memHalves = 0.25f;
      // Two 20-sample calls must give bit for bit what one 40-sample call gives, with mem carrying
      // the last input sample, not the last output, across the split.
      ASSERT_EQ(G729TiltFilter(0.7f, halves.data(), 20, &memHalves), EngineOk);
      ASSERT_EQ(G729TiltFilter(0.7f, halves.data() + 20, 20, &memHalves), EngineOk);
      EXPECT_EQ(whole.Values(), halves);
      EXPECT_EQ(memWhole, input[39]);
      EXPECT_EQ(memHalves, input[39]);
      for (int i = 0; i < 40; ++i)
        EXPECT_NEAR(whole.Get(i), input[i] - 0.7 * (i ? input[i - 1] : 0.25f), 1e-6);
    }
    std::vector<float> x = input;
    float mem = 0.5f;
    ASSERT_EQ(G729TiltFilter(0.0f, x.data(), 40, &mem), EngineOk);
    EXPECT_EQ(x, input);
    float one = 2.0f;
    mem = 0.5f;
    // 2 - 0.5 * 0.5 = 1.75, and mem takes the input sample 2.
    ASSERT_EQ(G729TiltFilter(0.5f, &one, 1, &mem), EngineOk);
    EXPECT_EQ(one, 1.75f);
    EXPECT_EQ(mem, 2.0f);
  });
}

TEST(G729UpdateFilteredExcitation, ShiftsTheConvolutionByOneLag)
{
  const std::vector<float> h = Noise(40, 54), u = Noise(41, 55);
  ForEachSlot([&](int) {
    for (size_t offset : VectorOffsets(sizeof(float))) {
      // y = h * u[1 ..], then the update with e = u[0] gives h * u.
      GuardedArray<float> y(40, offset);
      std::vector<float> start(40);
      for (int i = 0; i < 40; ++i) {
        double s = 0;
        // The lag-0 tap is taken as 1, not h[0], matching an update that never reads h[0].
        for (int k = 0; k <= i; ++k)
          s += static_cast<double>(i - k == 0 ? 1.0f : h[i - k]) * u[k + 1];
        start[i] = static_cast<float>(s);
      }
      y.Assign(start);
      std::vector<float> hh = h;
      hh[0] = 123.0f;   // not read
      ASSERT_EQ(Checked([&] { return G729UpdateFilteredExcitation(hh.data(), y.data(), 40, u[0]); }), EngineOk);
      for (int i = 0; i < 40; ++i) {
        double s = 0;
        for (int k = 0; k <= i; ++k)
          s += static_cast<double>(i - k == 0 ? 1.0f : h[i - k]) * u[k];
        EXPECT_NEAR(y.Get(i), s, 1e-5) << i;
      }
      EXPECT_TRUE(y.CanariesIntact());
    }
    float one = 5.0f;
    const float h1 = 9.0f;
    // With one sample y[0] becomes e itself, 0.5; neither the old 5 nor h[0] = 9 enters it.
    ASSERT_EQ(G729UpdateFilteredExcitation(&h1, &one, 1, 0.5f), EngineOk);
    EXPECT_EQ(one, 0.5f);
    std::vector<float> y = u;
    // With e = 0 the update is a one-sample delay: y[0] is 0 and each other sample is the old one
    // before it.
    ASSERT_EQ(G729UpdateFilteredExcitation(h.data(), y.data(), 40, 0.0f), EngineOk);
    EXPECT_EQ(y[0], 0.0f);
    for (int i = 1; i < 40; ++i)
      EXPECT_EQ(y[i], u[i - 1]);
  });
}
