// The mode-2 controller record in every slot: sizes, statuses in their
// order, the derived constants and what a reset keeps.
#include "codec-engine/echo/mode2/controller.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine_test;

TEST(EcMode2Controller, SizesStatusesAndValues)
{
  ForEachSlot([](int) {
    int32_t size = 0, length = 0;
    // A null pointer is reported before an unsupported rate such as 44100.
    EXPECT_EQ(EcMode2GetBlockLength(44100, nullptr), EngineNullPointer);
    EXPECT_EQ(EcMode2GetBlockLength(44100, &length), EcBadRateOrSize);
    ASSERT_EQ(EcMode2GetBlockLength(16000, &length), EngineOk);
    EXPECT_EQ(length, 64);
    EXPECT_EQ(EcMode2ControllerGetSize(33, 16, 100, 11025, &size), EcBadRateOrSize);
    // A zero count is reported before the null pointer.
    EXPECT_EQ(EcMode2ControllerGetSize(0, 16, 100, 8000, nullptr), EcBadCount);
    EXPECT_EQ(EcMode2ControllerGetSize(33, 16, 100, 8000, nullptr), EngineNullPointer);
    EXPECT_EQ(EcMode2ControllerGetSize(33, 16, 1000, 8000, &size), EcBadCount);
    EXPECT_EQ(EcMode2ControllerInit(nullptr, 0, 16, 1, 8000), EcBadCount);
    EXPECT_EQ(EcMode2ControllerReset(nullptr), EngineNullPointer);
    ASSERT_EQ(EcMode2ControllerGetSize(33, 16, 100, 8000, &size), EngineOk);
    // Two 272-byte arrays and eleven 144-byte arrays at 33 bins; at one bin each takes 16 bytes,
    // and the matching difference shows they do not grow with the partitions.
    const int32_t arrays = 2 * 272 + 11 * 144;
    int32_t single = 0;
    ASSERT_EQ(EcMode2ControllerGetSize(1, 16, 1, 8000, &single), EngineOk);
    // The 160-byte head holds 32-bit pointers.
    if (sizeof(void *) == 4) {
      // 160 + 544 + 1584 = 2288, and 160 + 32 + 176 = 368.
      EXPECT_EQ(size, 2288);
      EXPECT_EQ(single, 368);
    }
    EXPECT_EQ(size - single, arrays - (2 * 16 + 11 * 16));

    const struct
    {
      int32_t partitions, rate, mantissa, smoothing;
    } cases[] = { { 1, 8000, 333253, 14189 }, { 13, 16000, 25629, 15287 }, { 100, 8000, 3331, 14189 },
                  { 200, 16000, 1665, 15287 } };
    for (const auto & c : cases) {
      ASSERT_EQ(EcMode2ControllerGetSize(33, 16, c.partitions, c.rate, &size), EngineOk);
      EXPECT_EQ(size % 16, 0);
      // Filled with 0xee so that init must write every value checked.
      std::vector<uint8_t> memory(size_t(size), 0xee);
      EcMode2Controller * r = reinterpret_cast<EcMode2Controller *>(memory.data());
      ASSERT_EQ(EcMode2ControllerInit(r, 33, 16, c.partitions, c.rate), EngineOk);
      EXPECT_EQ(r->defaultMantissa, c.mantissa);
      EXPECT_EQ(r->smoothing, c.smoothing);
      EXPECT_EQ(r->defaultExponentBase, -31);
      // stepDenominator is the last 144-byte array, ending exactly at size, and nearPeak starts
      // the arrays after the head.
      EXPECT_EQ(reinterpret_cast<uint8_t *>(r->stepDenominator) + 144 - memory.data(), size);
      EXPECT_EQ(size - (reinterpret_cast<uint8_t *>(r->nearPeak) - memory.data()), arrays);
      // Disturb, reset, and find the initial values again.
      r->hitCount[3] = 7;
      r->nearPeak[32] = 9;
      r->ratioFactor[0] = 1;
      r->doubleTalk = 1;
      r->levelAvg = 5;
      r->smoothing = 0;
      int32_t * pointer = r->talkState;
      ASSERT_EQ(EcMode2ControllerReset(r), EngineOk);
      // Reset keeps the array pointers and the counts, restores the zeros and the 16384 factors,
      // and recomputes the smoothing from the rate.
      EXPECT_EQ(r->talkState, pointer);
      EXPECT_EQ(r->bins, 33);
      EXPECT_EQ(r->partitions, c.partitions);
      EXPECT_EQ(r->hitCount[3], 0);
      EXPECT_EQ(r->nearPeak[32], 0);
      EXPECT_EQ(r->doubleTalk, 0);
      EXPECT_EQ(r->levelAvg, 0);
      EXPECT_EQ(r->smoothing, c.smoothing);
      for (int32_t i = 0; i < 33; ++i) {
        EXPECT_EQ(r->ratioFactor[i], 16384);
        EXPECT_EQ(r->nearFactor[i], 16384);
        EXPECT_EQ(r->farPowerLong[i], 0);
      }
    }
  });
}
