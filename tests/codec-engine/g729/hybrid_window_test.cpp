/*
 * Tests the hybrid window table and the backward-LPC window step, which turns a 145-sample buffer
 * into 31 lag correlations and updates a 31-entry running state. In the model used here, windowed
 * products from samples 30 to 109 go into sums that the state carries from frame to frame, scaled
 * by Decay each time. Samples 110 to 144 add only to that frame's output, and samples before 30
 * add nothing.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/g729/hybrid_window/hybrid_window.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

// The model scales the stored sums by this factor before adding each frame's products, so a silent
// frame turns a state value v into Decay times v.
const float Decay = 0.31640625f;

std::vector<float> Signal(std::mt19937 & rng)
{
  std::normal_distribution<float> noise(0.0f, 1000.0f);
  std::vector<float> x(145);
  for (float & v : x)
    v = noise(rng);
  return x;
}

// sum over n in [from, to] of w[n] w[n - k], in double.
double Products(const std::vector<float> & x, int from, int to, int k)
{
  double s = 0;
  for (int n = from; n <= to; ++n)
    s += double(x[n]) * G729HybridWindow[n] * double(x[n - k]) * G729HybridWindow[n - k];
  return s;
}

} // namespace

TEST(G729HybridWindow, WindowFollowsItsRule)
{
  // Table samples are compared exactly, and index 112 is then required to be the peak over the
  // whole table.
  const struct { int n; float value; } checks[] = {
    { 0, 0.451521f }, { 30, 0.560250f }, { 109, 0.988862f }, { 110, 0.994842f }, { 112, 0.999982f }, { 144, 0.047765f } };
  for (const auto & c : checks)
    EXPECT_EQ(G729HybridWindow[c.n], c.value) << c.n;
  for (int n = 0; n < 145; ++n) {
    EXPECT_LE(G729HybridWindow[n], G729HybridWindow[112]) << n;
    // Up to index 109 the table grows geometrically: each step multiplies by 0.75 to the power
    // 1/40, so forty steps together multiply by 0.75.
    if (n > 0 && n <= 109) {
      EXPECT_NEAR(G729HybridWindow[n - 1] / G729HybridWindow[n], std::pow(0.75, 1 / 40.0), 2e-6) << n;
    }
  }
}

TEST(G729HybridWindow, StateSizeAndInit)
{
  ForEachSlot([&](int) {
    int32_t size = 0;
    EXPECT_EQ(Checked([&] { return G729HybridWindowStateSize(&size); }), EngineOk);
    // 124 is 31 times four, matching the 31 floats that Init clears; state[31] keeping its 9 shows
    // that Init writes no further.
    EXPECT_EQ(size, 124);
    EXPECT_EQ(G729HybridWindowStateSize(nullptr), EngineNullPointer);
    std::vector<float> state(32, 9.0f);
    EXPECT_EQ(Checked([&] { return G729HybridWindowStateInit(state.data()); }), EngineOk);
    for (int k = 0; k < 31; ++k)
      EXPECT_EQ(state[k], 0.0f);
    EXPECT_EQ(state[31], 9.0f);
    EXPECT_EQ(G729HybridWindowStateInit(nullptr), EngineNullPointer);
  });
}

// Frame after frame, r is the arc's products plus the decayed sums of every
// frame's tail products.
TEST(G729HybridWindow, RunningSumsAndArcOverFrames)
{
  std::mt19937 rng(17);
  std::vector<std::vector<float>> frames;
  for (int f = 0; f < 4; ++f)
    frames.push_back(Signal(rng));
  std::vector<std::vector<float>> results[6];
  ForEachSlot([&](int slot) {
    std::vector<float> state(31);
    ASSERT_EQ(G729HybridWindowStateInit(state.data()), EngineOk);
    std::vector<double> sums(31, 0.0);
    for (const auto & x : frames) {
      std::vector<float> r(32, -3.0f);
      ASSERT_EQ(Checked([&] { return G729BackwardLpcWindow(x.data(), r.data(), state.data()); }), EngineOk);
      EXPECT_EQ(r[31], -3.0f);
      for (int k = 0; k < 31; ++k) {
        // Each frame, the state must equal the decayed sums over samples 30 to 109, while r adds
        // the 110 to 144 products, which never enter the state. The tolerance scales with the
        // lag-0 sum.
        sums[k] = Decay * sums[k] + Products(x, 30, 109, k);
        const double expected = sums[k] + Products(x, 110, 144, k);
        EXPECT_NEAR(state[k], sums[k], 1e-4 * std::fabs(sums[0])) << k;
        EXPECT_NEAR(r[k], expected, 1e-4 * std::fabs(sums[0])) << k;
      }
      results[slot].push_back(r);
    }
  });
  // Slots that call the same primitive copies give the same bits.
  EXPECT_EQ(results[4], results[5]);
}

TEST(G729HybridWindow, SingleSamplesAndSilence)
{
  ForEachSlot([&](int) {
    std::vector<float> state(31, 0.0f), r(31), x(145, 0.0f);
    // Silence on a zero state leaves both r and the state at zero.
    ASSERT_EQ(G729BackwardLpcWindow(x.data(), r.data(), state.data()), EngineOk);
    for (int k = 0; k < 31; ++k) {
      EXPECT_EQ(r[k], 0.0f);
      EXPECT_EQ(state[k], 0.0f);
    }
    for (int k = 0; k < 31; ++k)
      state[k] = float(k + 1);
    // With silent input only the decayed state is left, so entry k goes from k + 1 to Decay times
    // k + 1 in both the state and r.
    ASSERT_EQ(G729BackwardLpcWindow(x.data(), r.data(), state.data()), EngineOk);
    for (int k = 0; k < 31; ++k) {
      EXPECT_FLOAT_EQ(r[k], Decay * (k + 1));
      EXPECT_FLOAT_EQ(state[k], Decay * (k + 1));
    }
    // A single nonzero sample gives energy (3 w[p]) squared at lag 0 and zero at every other lag,
    // because a product at lag k needs two nonzero samples k apart. That energy reaches the state
    // only for p from 30 to 109.
    for (int p : { 5, 29, 30, 77, 109, 110, 130, 144 }) {
      std::vector<float> s(31, 0.0f), one(145, 0.0f);
      one[p] = 3.0f;
      ASSERT_EQ(G729BackwardLpcWindow(one.data(), r.data(), s.data()), EngineOk);
      const float energy = p < 30 ? 0.0f : (3.0f * G729HybridWindow[p]) * (3.0f * G729HybridWindow[p]);
      EXPECT_FLOAT_EQ(r[0], energy) << p;
      EXPECT_FLOAT_EQ(s[0], p >= 30 && p < 110 ? energy : 0.0f) << p;
      for (int k = 1; k < 31; ++k) {
        EXPECT_EQ(r[k], 0.0f) << p << " " << k;
        EXPECT_EQ(s[k], 0.0f) << p << " " << k;
      }
    }
  });
  std::vector<float> state(31, 1.0f), r(31, 2.0f), x(145, 1.0f);
  // Each null pointer fails before anything is written, so the state and r keep their fills.
  EXPECT_EQ(G729BackwardLpcWindow(nullptr, r.data(), state.data()), EngineNullPointer);
  EXPECT_EQ(G729BackwardLpcWindow(x.data(), nullptr, state.data()), EngineNullPointer);
  EXPECT_EQ(G729BackwardLpcWindow(x.data(), r.data(), nullptr), EngineNullPointer);
  EXPECT_EQ(state, std::vector<float>(31, 1.0f));
  EXPECT_EQ(r, std::vector<float>(31, 2.0f));
}
