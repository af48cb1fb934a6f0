/*
 * Tests G729LevinsonDurbin, which turns an autocorrelation r[0..order] into predictor coefficients
 * a (order + 1 values), reflection coefficients k (order values) and a final prediction error. The
 * tests run under ForEachSlot and cover several cases: argument checks, exact dyadic and order-one
 * cases, the stability limit on the reflection coefficients, and agreement with the LevinsonModel
 * reference on speech frames and at order 30. Solve fills its outputs with sentinels first, so any
 * entry the routine leaves unwritten stays visible.
 */
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/g729/levinson/levinson.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace engine_test;

namespace {

// Output buffers for one call. The sentinels -7, -5 and 99 differ from every value the tests
// expect, so an unwritten entry or status shows up as a mismatch.
struct Outputs
{
  std::vector<float> a, k;
  float err = -5.0f;
  int32_t status = 99;

  // a has order + 1 entries because it includes the leading coefficient; k has one entry per
  // order.
  explicit Outputs(int32_t order) : a(order + 1, -7.0f), k(order, -7.0f) { }
};

Outputs Solve(const std::vector<float> & r, int32_t order)
{
  Outputs o(order);
  // The status is kept, and the outputs stay in o even when the call fails, so a test can inspect
  // how far the recursion got.
  o.status = Checked([&] { return G729LevinsonDurbin(r.data(), order, o.a.data(), o.k.data(), &o.err); });
  return o;
}

} // namespace

TEST(G729LevinsonDurbin, StatusesComeInTheirOrderAndWriteNothing)
{
  ForEachSlot([](int) {
    const float r[3] = { 1.0f, 0.5f, 0.25f };
    float a[3] = { 9, 9, 9 }, k[2] = { 9, 9 }, err = 9;
    EXPECT_EQ(G729LevinsonDurbin(nullptr, 2, a, k, &err), EngineNullPointer);
    EXPECT_EQ(G729LevinsonDurbin(r, 2, nullptr, k, &err), EngineNullPointer);
    EXPECT_EQ(G729LevinsonDurbin(r, 2, a, nullptr, &err), EngineNullPointer);
    EXPECT_EQ(G729LevinsonDurbin(r, 2, a, k, nullptr), EngineNullPointer);
    // With order 0 and a null k, the result is still EngineNullPointer, so the pointers are
    // checked before the order.
    EXPECT_EQ(G729LevinsonDurbin(r, 0, a, nullptr, &err), EngineNullPointer);
    EXPECT_EQ(G729LevinsonDurbin(r, 0, a, k, &err), EngineBadLength);
    EXPECT_EQ(G729LevinsonDurbin(r, -1, a, k, &err), EngineBadLength);
    // None of the failing calls wrote to the outputs.
    EXPECT_EQ(a[0], 9.0f);
    EXPECT_EQ(k[0], 9.0f);
    EXPECT_EQ(err, 9.0f);
  });
}

TEST(G729LevinsonDurbin, DyadicProcessIsSolvedExactlyInEverySlot)
{
  // r[i] = 2^-i: an order-1 process; every step is exact in any order.
  std::vector<float> r(11);
  for (int i = 0; i <= 10; ++i)
    r[i] = std::ldexp(1.0f, -i);
  ForEachSlot([&](int) {
    const Outputs o = Solve(r, 10);
    EXPECT_EQ(o.status, EngineOk);
    // Traced: k1 = -r1/r0 = -0.5 and err = 1 - 0.25 = 0.75. Then k2 = -(r2 + a1 r1)/err = -(0.25 -
    // 0.25)/0.75 = 0, and every later step is zero in the same way.
    EXPECT_EQ(o.a, std::vector<float>({ 1.0f, -0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(o.k, std::vector<float>({ -0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(o.err, 0.75f);
  });
}

TEST(G729LevinsonDurbin, OrderOneIsNeverStopped)
{
  ForEachSlot([](int) {
    // k1 = -(-1.5)/1 = 1.5, whose magnitude is above 1, and err = 1 - 2.25 is negative, yet the
    // status is EngineOk: the first step is not held to the limit.
    const Outputs o = Solve({ 1.0f, -1.5f }, 1);
    EXPECT_EQ(o.status, EngineOk);
    EXPECT_EQ(o.a, std::vector<float>({ 1.0f, 1.5f }));
    EXPECT_EQ(o.k[0], 1.5f);
    EXPECT_EQ(o.err, 1.0f - 2.25f);
  });
}

TEST(G729LevinsonDurbin, StabilityLimitStopsStrictlyAboveIt)
{
  const float limit = 0x1.ffb80ap-1f;   // 0.999451, bits 3F7FDC05
  ForEachSlot([&](int) {
    // r = (1, 0, -c): k1 = 0, k2 = c exactly.
    Outputs at = Solve({ 1.0f, 0.0f, -limit, 0.0f }, 3);
    // A reflection coefficient exactly at the limit is accepted.
    EXPECT_EQ(at.status, EngineOk);
    EXPECT_EQ(at.k[1], limit);

    // One ulp above the limit stops the recursion at the second step.
    Outputs above = Solve({ 1.0f, 0.0f, -std::nextafter(limit, 1.0f), 0.0f }, 3);
    EXPECT_EQ(above.status, EngineUnstableFilter);
    // On a stop, err is set to 0.001. k[2] and a[2..3] keep their sentinels, so a stays as the
    // order-1 result.
    EXPECT_EQ(above.err, 0.001f);
    EXPECT_EQ(above.k[0], 0.0f);
    EXPECT_EQ(above.k[1], std::nextafter(limit, 1.0f));
    EXPECT_EQ(above.k[2], -7.0f);
    EXPECT_EQ(above.a, std::vector<float>({ 1.0f, 0.0f, -7.0f, -7.0f }));

    // A vanishing error takes k = 1 and stops.
    Outputs vanished = Solve({ 1.0f, -1.0f, 1.0f }, 2);
    // Traced: k1 = 1 passes as the first step, leaving err = 1 - 1 = 0. The second step then
    // records k = 1 and stops with err 0.001.
    EXPECT_EQ(vanished.status, EngineUnstableFilter);
    EXPECT_EQ(vanished.k[1], 1.0f);
    EXPECT_EQ(vanished.err, 0.001f);
    EXPECT_EQ(vanished.a[2], -7.0f);
  });
}

TEST(G729LevinsonDurbin, SpeechFramesFollowTheModel)
{
  const auto & frames = SpeechAutocorrelations();
  // Requires a sizeable set of frames so that the worst-case bound means something.
  ASSERT_GT(frames.size(), 100u);
  ForEachSlot([&](int slot) {
    double worst = 0;
    for (const auto & r : frames) {
      const LpcModel m = LevinsonModel(r.data(), 10);
      // Copies the frame into the float vector that Solve takes.
      std::vector<float> rv(r.begin(), r.end());
      const Outputs o = Solve(rv, 10);
      ASSERT_EQ(o.status, EngineOk);
      worst = std::max(worst, RelativeError(o.a, m.a, 11));
      worst = std::max(worst, RelativeError(o.k, m.k, 10));
      // The tolerance on the error scales with r[0], the frame energy.
      EXPECT_NEAR(o.err, static_cast<double>(m.err), 1e-3 * r[0]);
    }
    // Slot 0 is held to 1e-3; the other slots are allowed 2e-3.
    EXPECT_LT(worst, slot == 0 ? 1e-3 : 2e-3);
  });
}

TEST(G729LevinsonDurbin, OrderThirtyMatchesTheModel)
{
  // A strongly decaying autocorrelation stays stable to order 30.
  std::vector<float> r(31);
  for (int i = 0; i <= 30; ++i)
    r[i] = static_cast<float>(std::exp(-0.02 * i * i) * std::cos(0.7 * i));
  // Raising the zero lag by 1% keeps the reflection coefficients away from magnitude 1.
  r[0] *= 1.01f;
  // The reference is computed once, since every slot gets the same input.
  const LpcModel m = LevinsonModel(r.data(), 30);
  ForEachSlot([&](int) {
    const Outputs o = Solve(r, 30);
    ASSERT_EQ(o.status, EngineOk);
    EXPECT_LT(RelativeError(o.a, m.a, 31), 1e-3);
  });
}
