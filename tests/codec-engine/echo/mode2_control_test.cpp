// The mode-2 step sizes and double-talk detector in every slot: the stated
// step pairs, the power routine's limits, and detection with its hold.
#include "codec-engine/echo/mode2/control.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine_test;

namespace {

struct Controller
{
  Controller(int32_t partitions)
  {
    int32_t size = 0;
    EXPECT_EQ(EcMode2ControllerGetSize(33, 16, partitions, 8000, &size), EngineOk);
    memory.assign(size_t(size), 0);
    record = reinterpret_cast<EcMode2Controller *>(memory.data());
    EXPECT_EQ(EcMode2ControllerInit(record, 33, 16, partitions, 8000), EngineOk);
  }
  // One block with constant spectra of the given amplitudes.
  int32_t Block(int32_t farLevel, int32_t nearLevel, int32_t errorLevel, int32_t * dt, int32_t * lowdt)
  {
    std::vector<int32_t> x(66, farLevel), d(66, nearLevel), e(66, errorLevel);
    const int32_t * far[1] = { x.data() };
    return EcMode2SubbandControl(far, d.data(), e.data(), steps.data(), dt, lowdt, 2, record);
  }
  std::vector<uint8_t> memory;
  EcMode2Controller * record;
  std::vector<int32_t> steps = std::vector<int32_t>(66, -1);
};

} // namespace

TEST(EcMode2Control, StepPairsAndStatuses)
{
  ForEachSlot([](int) {
    Controller c(1);
    int32_t dt = 0, lowdt = 9;
    ASSERT_EQ(c.Block(0, 0, 0, &dt, &lowdt), EngineOk);
    EXPECT_EQ(c.steps[0], -1);
    EXPECT_EQ(c.steps[4], 1572876424);
    EXPECT_EQ(c.steps[5], 61);
    EXPECT_EQ(dt, 0);
    EXPECT_EQ(lowdt, 0);
    EXPECT_EQ(c.record->quietTime, 16);
    const int32_t * far[1] = { c.steps.data() };
    EXPECT_EQ(EcMode2SubbandControl(far, nullptr, c.steps.data(), c.steps.data(), &dt, &lowdt, 2, c.record),
              EngineNullPointer);
    EXPECT_EQ(EcMode2SubbandControl(far, c.steps.data(), c.steps.data(), c.steps.data(), &dt, &lowdt, 34, c.record),
              EcBadRateOrSize);
    // first = n: no pair written, the quiet time still moves.
    std::fill(c.steps.begin(), c.steps.end(), -1);
    ASSERT_EQ(EcMode2SubbandControl(far, c.steps.data(), c.steps.data(), c.steps.data(), &dt, &lowdt, 33, c.record),
              EngineOk);
    EXPECT_EQ(c.steps[64], -1);
    EXPECT_EQ(c.record->quietTime, 32);

    const int32_t src[6] = { INT32_MIN, INT32_MIN, 3, 4, 0, 0 };
    int32_t dst[3];
    ASSERT_EQ(PowerSpectrumScaledI32_Generic(src, dst, 3, 0), EngineOk);
    EXPECT_EQ(dst[0], INT32_MAX);
    EXPECT_EQ(dst[1], 25);
    ASSERT_EQ(PowerSpectrumScaledI32_Sse2(src, dst, 3, -31), EngineOk);
    EXPECT_EQ(dst[1], INT32_MAX);
    EXPECT_EQ(dst[2], 0);
    ASSERT_EQ(PowerSpectrumScaledI32_Sse2(src, dst, 3, 64), EngineOk);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(PowerSpectrumScaledI32_Generic(src, dst, 0, 0), EngineBadLength);
  });
}

TEST(EcMode2Control, DoubleTalkIsDetectedAndReleased)
{
  ForEachSlot([](int) {
    Controller c(4);
    int32_t dt = 0, lowdt = 0;
    // Echo only: the error stays far below the near end.
    for (int b = 0; b < 300; ++b)
      ASSERT_EQ(c.Block(200000, 100000, 3000, &dt, &lowdt), EngineOk);
    EXPECT_EQ(dt, 0);
    EXPECT_EQ(c.record->talkBins, 0);
    const int32_t quietExponent = c.steps[5];
    // A near talker: near and error jump well above the far end.
    for (int b = 0; b < 10; ++b)
      ASSERT_EQ(c.Block(200000, 2000000, 1500000, &dt, &lowdt), EngineOk);
    EXPECT_EQ(dt, 1);
    EXPECT_EQ(lowdt, 1);
    EXPECT_EQ(c.record->talkBins, 31);
    EXPECT_EQ(c.record->talkState[5], 1);
    // Back to echo only: the peaks decay by 0.998 a block, the bins hold for
    // their hangover after the last hit, then go quiet.
    for (int b = 0; b < 8000; ++b)
      ASSERT_EQ(c.Block(200000, 100000, 3000, &dt, &lowdt), EngineOk);
    EXPECT_EQ(c.record->talkBins, 0);
    EXPECT_EQ(dt, 0);
    EXPECT_GE(c.steps[5], quietExponent);
  });
}
