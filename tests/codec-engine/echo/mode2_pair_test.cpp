// The mode-2 filter-pair supervision in every slot: the save timer, the
// activity counters, the energy comparison and the late restore.
#include "codec-engine/echo/mode2/pair_compare.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine_test;

namespace {

struct Pair
{
  Pair()
  {
    int32_t size = 0;
    EXPECT_EQ(EcMode2ControllerGetSize(33, 16, 2, 8000, &size), EngineOk);
    memory.assign(size_t(size), 0);
    c = reinterpret_cast<EcMode2Controller *>(memory.data());
    EXPECT_EQ(EcMode2ControllerInit(c, 33, 16, 2, 8000), EngineOk);
    for (int i = 0; i < 2; ++i) {
      adaptive[i].assign(66, 100 + i);
      stored[i].assign(66, -5);
      wa[i] = adaptive[i].data();
      wb[i] = stored[i].data();
    }
  }
  int32_t Run(int64_t activity, int32_t pair, int32_t adapting, int32_t errorA = 0, int32_t errorB = 0)
  {
    std::vector<int32_t> ea(66, errorA), eb(66, errorB);
    int32_t out = 7;
    EXPECT_EQ(EcMode2FilterPairCompare(ea.data(), eb.data(), wa, wb, &level, &out, activity, pair, adapting, 2, c),
              EngineOk);
    return out;
  }
  std::vector<uint8_t> memory;
  EcMode2Controller * c;
  std::vector<int32_t> adaptive[2], stored[2];
  int32_t * wa[2];
  int32_t * wb[2];
  int64_t level = 1 << 30;
};

} // namespace

TEST(EcMode2Pair, TimerActivityAndEnergies)
{
  ForEachSlot([](int) {
    Pair p;
    int32_t out = 0;
    EXPECT_EQ(EcMode2FilterPairCompare(nullptr, nullptr, p.wa, p.wb, &p.level, &out, 0, 0, 0, 2, p.c),
              EngineNullPointer);
    EXPECT_EQ(p.Run(0, 0, 0), 0);
    EXPECT_EQ(p.c->levelAvg, 0);

    // The save timer: 3990 + 16 passes 4000, 3984 + 16 does not. The level
    // average is that of one call (the activity stays above 1/8192 of it).
    Pair timed;
    timed.c->saveTimer = 3984;
    EXPECT_EQ(timed.Run(1 << 13, 0, 1), 0);
    EXPECT_EQ(timed.c->saveTimer, 4000);
    Pair saving;
    saving.c->saveTimer = 3990;
    EXPECT_EQ(saving.Run(1 << 13, 0, 1), -1);
    EXPECT_EQ(saving.stored[1], saving.adaptive[1]);
    EXPECT_EQ(saving.c->savedLevel, 1 << 30);

    // Error energies: the adaptive set far better saves at once.
    Pair better;
    EXPECT_EQ(better.Run(1 << 20, 1, 1, 10, 100000), -1);
    EXPECT_EQ(better.c->savedOnEnergy, 1);
    // Busy blocks with a worse adaptive set restore it after ten.
    Pair worse;
    int32_t last = 0;
    for (int b = 0; b < 10; ++b)
      last = worse.Run(int64_t(1) << 28, 1, 1, 100000, 10);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(worse.adaptive[0], worse.stored[0]);
    EXPECT_EQ(worse.c->adaptiveErrorEnergy, worse.c->storedErrorEnergy);

    // Low activity for more than 100 blocks saves on every further block.
    Pair settled;
    for (int b = 0; b < 100; ++b)
      settled.Run(1000, 0, 1);
    EXPECT_EQ(settled.c->lowActivityFrames, 100);
    EXPECT_EQ(settled.Run(1000, 0, 1), -1);

    // Late restore: not adapting, activity, double talk, no energy save.
    Pair late;
    late.c->doubleTalk = 1;
    late.c->doubleTalkSeen = 1;
    EXPECT_EQ(late.Run(100000, 0, 0), 1);
    EXPECT_EQ(late.adaptive[1], std::vector<int32_t>(66, -5));
    // After a save on low activity the restore finds the same set.
    Pair both;
    both.c->doubleTalk = 1;
    both.c->doubleTalkSeen = 1;
    EXPECT_EQ(both.Run(5, 0, 0), 1);
    EXPECT_EQ(both.adaptive[1], std::vector<int32_t>(66, 101));
    EXPECT_EQ(both.stored[1], std::vector<int32_t>(66, 101));
  });
}

// The supervision under its family-list name, every copy: the same
// decisions and sets as the comparison on the same blocks.
TEST(EcMode2Pair, SubbandStepIsTheComparison)
{
  typedef int32_t (*Step)(const int32_t *, const int32_t *, int32_t * const *, int32_t * const *, int64_t *,
                          int32_t *, int64_t, int32_t, int32_t, int32_t, EcMode2Controller *);
  const Step steps[] = { EcMode2SubbandStep_Generic, EcMode2SubbandStep_Sse2,  EcMode2SubbandStep_Sse3,
                         EcMode2SubbandStep_Ssse3,   EcMode2SubbandStep_Sse41, EcMode2SubbandStep_Avx };
  ForEachSlot([&](int slot) {
    Pair named, plain;
    for (int b = 0; b < 12; ++b) {
      std::vector<int32_t> ea(66, b % 3 ? 100000 : 10), eb(66, 10);
      int32_t outNamed = 7, outPlain = 7;
      const int64_t activity = int64_t(1) << (b % 2 ? 28 : 10);
      ASSERT_EQ(steps[slot](ea.data(), eb.data(), named.wa, named.wb, &named.level, &outNamed, activity, 1, 1, 2,
                            named.c),
                EngineOk);
      ASSERT_EQ(EcMode2FilterPairCompare(ea.data(), eb.data(), plain.wa, plain.wb, &plain.level, &outPlain, activity,
                                         1, 1, 2, plain.c),
                EngineOk);
      EXPECT_EQ(outNamed, outPlain) << b;
      EXPECT_EQ(named.level, plain.level);
      EXPECT_EQ(named.adaptive[0], plain.adaptive[0]);
      EXPECT_EQ(named.stored[1], plain.stored[1]);
    }
    EXPECT_EQ(named.c->levelAvg, plain.c->levelAvg);
    EXPECT_EQ(named.c->saveTimer, plain.c->saveTimer);
    EXPECT_EQ(named.c->savedLevel, plain.c->savedLevel);
    EXPECT_EQ(named.c->adaptiveErrorEnergy, plain.c->adaptiveErrorEnergy);
    EXPECT_EQ(named.c->storedErrorEnergy, plain.c->storedErrorEnergy);
    EXPECT_EQ(EcMode2SubbandStep(nullptr, nullptr, named.wa, named.wb, &named.level, nullptr, 0, 0, 0, 2, named.c),
              EngineNullPointer);
  });
}
