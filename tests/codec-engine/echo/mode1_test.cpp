// Mode 1 through the canceller's table and its controller primitives: the
// stated values, control codes and status, and ERLE in every slot.
#include "codec-engine/echo/canceller_support.h"
#include "codec-engine/echo/mode1/mode1.h"
#include "codec-engine/echo/mode1/mode1_controller.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine_test;

TEST(EcMode1, ControllerPrimitives)
{
  ForEachSlot([](int) {
    int32_t size = 0;
    EXPECT_EQ(EcMode1ControllerGetSize(0, 0, 12345, nullptr), EngineNullPointer);
    EXPECT_EQ(EcMode1ControllerGetSize(0, 0, 12345, &size), EcBadCount);
    EXPECT_EQ(EcMode1ControllerGetSize(8, 1600, 12345, &size), EcBadRateOrSize);
    ASSERT_EQ(EcMode1ControllerGetSize(8, 1600, 8000, &size), EngineOk);
    EXPECT_EQ(size, 72);
    alignas(16) uint8_t memory[96] = {};
    EcMode1Controller * r = reinterpret_cast<EcMode1Controller *>(memory + 16);
    ASSERT_EQ(EcMode1ControllerInit(memory + 3, 8, 1600, 8000), EngineOk);
    EXPECT_FLOAT_EQ(r->slowFactor, 0.9802f);
    EXPECT_FLOAT_EQ(r->mediumFactor, 0.95125f);
    EXPECT_FLOAT_EQ(r->fastFactor, 0.905f);
    EXPECT_EQ(r->energyFloor, 2400000000.0f);

    // Step factors: at the floor, and 0.5 / energy above it.
    std::vector<float> far(1600 + 8, 30.0f), near(8, 0.0f), steps(8);
    ASSERT_EQ(EcMode1CheckEnergy(far.data() + 1600, near.data(), steps.data(), memory + 3), EngineOk);
    for (float step : steps)
      EXPECT_EQ(step, 1.0f / 2400000000.0f);
    std::fill(far.begin(), far.end(), 2000.0f);
    ASSERT_EQ(EcMode1CheckEnergy(far.data() + 1600, near.data(), steps.data(), memory + 3), EngineOk);
    // The energy is a running float sum of 1600 squares.
    EXPECT_NEAR(steps[0], 0.5 / 6.4e9, 1e-3 * 0.5 / 6.4e9);

    // The residual with one unit tap is the difference.
    const float x[8] = { 1, 2, 3, 4, 5, 6, 7, 8 }, d[8] = { 10, 10, 10, 10, 10, 10, 10, 10 }, h = 1.0f;
    float e[8];
    ASSERT_EQ(EcMode1FirResidual(x, d, e, 8, &h, 1), EngineOk);
    EXPECT_EQ(e[7], 2.0f);

    // Reset keeps the near power and the shares.
    r->nearPower = 5.0f;
    r->backgroundErrorPower = 3.0f;
    ASSERT_EQ(EcMode1ControllerReset(memory + 3), EngineOk);
    EXPECT_EQ(r->nearPower, 5.0f);
    EXPECT_EQ(r->backgroundErrorPower, 0.0f);
    EXPECT_EQ(r->restoreShare, 1.0f);
  });
}

TEST(EcMode1, TheTimeDomainCancellerConvergesAlikeInEverySlot)
{
  const int32_t rate = 8000;
  const size_t n = size_t(rate) * 4;
  const std::vector<int16_t> farEnd = WhiteNoise(n, 3000, 11);
  const std::vector<int16_t> nearEnd = RoomEcho(farEnd, rate / 100, 0.5, 3);
  double reference = 0;
  ForEachSlot([&](int slot) {
    EcConfig config = Canceller::MediaConfig(rate);
    config.mode = 1;
    config.tail = 64;
    config.residualEnable = 0;
    config.preset = 0;
    Canceller canceller(config);
    ASSERT_EQ(canceller.status(), EcNoError);
    EcMode1State * s = static_cast<EcMode1State *>(EcModeState(canceller.record()));
    EXPECT_EQ(s->taps, 512);
    int32_t out[5];
    EcMode1GetStatus(s, out, out + 1, out + 2, out + 3, out + 4);
    EXPECT_EQ(out[2], 1);
    const std::vector<int16_t> result = canceller.Run(nearEnd, farEnd);
    const double erle = Erle(nearEnd, result, n - size_t(rate), n - 80);
    EXPECT_GT(erle, 60.0);
    if (slot == 0)
      reference = erle;
    else
      EXPECT_NEAR(erle, reference, 0.5);
  });
}

// The background adaptation by name: each sample applies the previous
// sample's update, the step doubled while it keeps its sign and 4/3 of it
// when it turns, and the error uses the coefficients just updated.
TEST(EcMode1, BackgroundAdaptationSteps)
{
  const int taps = 3, count = 8;
  std::vector<float> far(taps + count);
  for (size_t i = 0; i < far.size(); ++i)
    far[i] = float(int(i % 5) - 2) * 0.5f;
  const float * x = far.data() + taps;
  const float y[count] = { 1, -1, 0.5f, 2, -2, 0.25f, 1, -0.5f };
  const float steps[count] = { 0.03125f, 0.0625f, 0.015625f, 0.03125f, 0.0625f, 0.03125f, 0.015625f, 0.03125f };
  float h[taps] = { 0.5f, -0.25f, 0.125f }, d[taps] = { 1.0f, -1.0f, 0.0f }, errors[count];
  float carried = 0.0625f;

  // The stated arithmetic, in double and rounded to float at each step.
  float eh[taps] = { 0.5f, -0.25f, 0.125f }, ed[taps] = { 1.0f, -1.0f, 0.0f }, expected[count];
  float mu = 0.0625f;
  for (int i = 0; i < count; ++i) {
    float acc = 0.0f;
    for (int j = 0; j < taps; ++j) {
      const float t = float(double(mu) * ed[j]);
      const float s = t > 0 ? float(2.0 * mu) : t < 0 ? float(double(float(double(mu) * 20.0)) / 15.0) : mu;
      ed[j] = s;
      eh[j] = float(double(eh[j]) + float(double(s) * x[i - 1 - j]));
      acc = float(double(acc) + float(double(eh[j]) * x[i - j]));
    }
    expected[i] = float(double(y[i]) - acc);
    mu = float(double(expected[i]) * steps[i]);
  }
  EcMode1AdaptBackground(x, y, steps, count, h, taps, &carried, d, errors);
  // The last error nearly cancels: compare on the scale of the signal.
  for (int i = 0; i < count; ++i)
    EXPECT_NEAR(errors[i], expected[i], 1e-6) << i;
  for (int j = 0; j < taps; ++j) {
    EXPECT_FLOAT_EQ(h[j], eh[j]) << j;
    EXPECT_FLOAT_EQ(d[j], ed[j]) << j;
  }
  EXPECT_NEAR(carried, mu, 1e-7);
}
