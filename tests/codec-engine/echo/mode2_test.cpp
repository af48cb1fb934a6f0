// Mode 2 through the canceller's table: sizes, control codes and status,
// and the subband canceller's ERLE in every slot.
#include "codec-engine/echo/canceller/mode0.h"
#include "codec-engine/echo/canceller_support.h"
#include "codec-engine/echo/mode2/mode2.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine_test;

namespace {

EcConfig SubbandConfig(int32_t rate)
{
  EcConfig config = Canceller::MediaConfig(rate);
  config.mode = 2;
  return config;
}

EcMode2State * Mode2Of(const Canceller & c)
{
  return static_cast<EcMode2State *>(EcModeState(c.record()));
}

} // namespace

TEST(EcMode2, SizesControlCodesAndStatus)
{
  ForEachSlot([](int) {
    int32_t state = 0, shared = 0, scratch = 0;
    EXPECT_EQ(EcMode2GetSize(11025, 100, &state, &shared, &scratch, 0), 1);
    ASSERT_EQ(EcMode2GetSize(8000, 100, &state, &shared, &scratch, 0), 0);
    EXPECT_EQ(state % 16, 0);
    EXPECT_GT(scratch, 7 * 296);

    Canceller c(SubbandConfig(8000));
    ASSERT_EQ(c.status(), EcNoError);
    EcMode2State * s = Mode2Of(c);
    EXPECT_EQ(s->partitions, (8 * c.record()->tailMs - 1) / 16 + 1);
    EXPECT_EQ(s->bins, 33);
    EXPECT_EQ(s->stages.residualGain, 16384);
    EXPECT_EQ(s->stages.noiseSeed, 12345u);
    // The query mode 2 installs is mode 0's, by its own name: 48 samples.
    EXPECT_EQ(c.record()->routines.getDelay, &EcMode0Query);
    int32_t delay = 0;
    EXPECT_EQ(EcMode0Query(&delay), 0);
    EXPECT_EQ(delay, 48);
    int32_t out[5];
    EcMode2Control(s, 3);
    EcMode2Control(s, 6);
    EcMode2Control(s, 8);
    EcMode2Control(s, 11);
    EcMode2GetStatus(s, out, out + 1, out + 2, out + 3, out + 4);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(out[4], 1);
    EcMode2Control(s, 1);
    EcMode2Control(s, 5);
    EcMode2Control(s, 7);
    EcMode2Control(s, 9);
    EcMode2GetStatus(s, out, out + 1, out + 2, out + 3, out + 4);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 7);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[4], 0);
    s->adaptiveCoefs[3][10] = 77;
    EcMode2Control(s, 0);
    EXPECT_EQ(s->adaptiveCoefs[3][10], 0);
    EXPECT_EQ(EcMode2Control(nullptr, 0), 1);
  });
}

TEST(EcMode2, TheSubbandCancellerConvergesAlikeInEverySlot)
{
  for (int32_t rate : { 8000, 16000 }) {
    SCOPED_TRACE(rate);
    const size_t seconds = 6, n = size_t(rate) * seconds;
    const std::vector<int16_t> farEnd = WhiteNoise(n, 3000, 11);
    const std::vector<int16_t> nearEnd = RoomEcho(farEnd, rate / 100, 0.5, 3);
    // The SIMD copies filter and adapt in double precision, the generic copy
    // in exact integers: the SIMD slots agree with each other, and both
    // kinds converge deeply.
    double reference = 0;
    ForEachSlot([&](int slot) {
      EcConfig config = SubbandConfig(rate);
      config.residualEnable = 0;
      config.preset = 0;
      Canceller canceller(config);
      ASSERT_EQ(canceller.status(), EcNoError);
      const std::vector<int16_t> out = canceller.Run(nearEnd, farEnd);
      const double erle = Erle(nearEnd, out, n - size_t(rate), n - 80);
      EXPECT_GT(erle, 30.0);
      if (slot <= 1)
        reference = erle;
      else
        EXPECT_NEAR(erle, reference, 0.5);
    });
  }
}
