#include "codec-engine/core/dispatch.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/harness/synthetic_processor.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/vector/memory/cache_size.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine_test;

namespace {

// With a 512 KiB cache, a copy of 256 KiB streams in copy code A only: codes
// B and C have higher gates. So the streaming counter tells which copy ran.
uint32_t StreamingRunsOfCopy(float * src, float * dst)
{
  engine::ResetMemoryCoreCounters();
  EXPECT_EQ(CopyF32(src, dst, 65536), EngineOk);
  return engine::ReadMemoryCoreCounters().streamingRuns;
}

} // namespace

TEST(Dispatch, EveryCallRunsTheCopyOfTheCurrentSlot)
{
  SyntheticProcessor processor;
  processor.SetLeaf(2, 0, { 0x00004301, 0, 0, 0 });
  std::vector<float> src(65536 + 8, 1.0f);
  std::vector<float> dst(65536 + 8);
  // 32-byte aligned starts within the vectors.
  float * s = reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(src.data()) + 31) & ~uintptr_t(31));
  float * d = reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(dst.data()) + 31) & ~uintptr_t(31));

  const uint32_t expected[CpuSlotCount] = { 0, 1, 0, 0, 0, 0 };
  ForEachSlot([&](int slot) { EXPECT_EQ(StreamingRunsOfCopy(s, d), expected[slot]); });
  if (!HostRunsSlot(CpuSlotSse3))
    GTEST_SKIP() << "needs slots 1 and 2";
  ScopedCpuSlot restore(ReadCpuSlot());
  for (int slot : { 1, 2, 1, 1, 2 }) {
    CpuSlot = slot;
    EXPECT_EQ(StreamingRunsOfCopy(s, d), expected[slot]) << "the slot is read on every call";
  }
}

TEST(Dispatch, ForEachSlotRestoresTheSelection)
{
  ScopedCpuSlot outer(2);
  std::vector<int> visited;
  ForEachSlot({ 0, 3, 5 }, [&](int slot) {
    EXPECT_EQ(CpuSlot, slot);
    visited.push_back(slot);
  });
  EXPECT_EQ(CpuSlot, 2);
  for (int slot : visited)
    EXPECT_TRUE(HostRunsSlot(slot));
}
