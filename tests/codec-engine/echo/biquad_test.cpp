// The biquad cascade's state in every slot.
#include "codec-engine/echo/biquad/biquad_state.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace engine_test;

namespace {

std::vector<uint8_t> StateMemory(int32_t n)
{
  int32_t size = 0;
  EXPECT_EQ(IirBiquadGetStateSize(n, &size), EngineOk);
  return std::vector<uint8_t>(size_t(size), 0xEE);
}

} // namespace

TEST(EcBiquad, SizesStatusesAndTaps)
{
  ForEachSlot([](int slot) {
    int32_t size = 0;
    EXPECT_EQ(IirBiquadGetStateSize(2, nullptr), EngineNullPointer);
    EXPECT_EQ(IirBiquadGetStateSize(0, &size), EngineBadFilterOrder);
    ASSERT_EQ(IirBiquadGetStateSize(2, &size), EngineOk);
    if (Is32BitBuild()) {
      const int32_t expected[6] = { 80 + 48 + 16, 4216 + 320 + 48 + 16, 4216 + 320 + 48 + 16,
                                    4240 + 576 + 48 + 16, 4240 + 576 + 48 + 16, 4240 + 576 + 48 + 16 };
      EXPECT_EQ(size, expected[slot]);
    }

    const float taps[12] = { 2.0f, 4.0f, 6.0f, 2.0f, -1.0f, 0.5f,   // a0 = 2
                             0.5f, 0.25f, 0.125f, 1.0f, 0.0f, 0.0f };  // a0 = 1, no feedback
    std::vector<uint8_t> memory = StateMemory(2);
    IirState * state = nullptr;
    EXPECT_EQ(IirBiquadInit(&state, nullptr, 2, nullptr, memory.data()), EngineNullPointer);
    EXPECT_EQ(IirBiquadInit(&state, taps, 0, nullptr, memory.data()), EngineBadFilterOrder);
    const float delay[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
    ASSERT_EQ(Checked([&] { return IirBiquadInit(&state, taps, 2, delay, memory.data()); }), EngineOk);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(state) % 32, 0u);
    EXPECT_EQ(state->tag, uint32_t(IirTagBiquad));
    EXPECT_EQ(state->order, 4);
    EXPECT_EQ(state->delayLine[3], 4.0f);
    const float normalised[10] = { 1.0f, 2.0f, 3.0f, -0.5f, 0.25f, 0.5f, 0.25f, 0.125f, 0.0f, 0.0f };
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(state->taps[i], normalised[i]) << i;
    if (slot > 0) {
      // No feedback: only the section's own input weights the outputs.
      const float * table = state->blockFeedback + 20;
      const float d = slot >= 3 ? 0.0f : 1.0f;
      EXPECT_EQ(table[8], d);
      EXPECT_EQ(table[13], d);
      EXPECT_EQ(table[0], 0.0f);
      EXPECT_EQ(state->tapsBroadcast[12 + 5], 0.25f);
      EXPECT_EQ(state->sectionTaps[4], 0.5f);   // P = -a1 / a0
    }
    EXPECT_LE(reinterpret_cast<uint8_t *>(state->delayLine + 4), memory.data() + memory.size());

    // A failing second section keeps the first one's taps.
    float bad[12];
    std::copy(taps, taps + 12, bad);
    bad[6] = 0.0f;
    std::vector<uint8_t> other = StateMemory(2);
    EXPECT_EQ(IirBiquadInit(&state, bad, 2, nullptr, other.data()), EcBadBiquad);
    EXPECT_EQ(state->taps[0], 1.0f);
    EXPECT_EQ(state->delayLine[0], 0.0f);
  });
}

// The size cores and set-up bodies under the copies' names: what the
// entries answer after their checks, the SSE3 copy as the SSE2 one and the
// SSE4.1 and AVX copies as the SSSE3 one.
TEST(EcBiquad, NamedCoresAndBodies)
{
  const struct
  {
      int32_t (*core)(int32_t, int32_t *);
      int32_t (*entry)(int32_t, int32_t *);
      int32_t (*body)(IirState **, const float *, int32_t, const float *, uint8_t *);
  } copies[] = {
      { IirBiquadStateSizeCore_Generic, IirBiquadGetStateSize_Generic, IirBiquadInitBody_Generic },
      { IirBiquadStateSizeCore_Sse3, IirBiquadGetStateSize_Sse2, IirBiquadInitBody_Sse3 },
      { IirBiquadStateSizeCore_Avx, IirBiquadGetStateSize_Ssse3, IirBiquadInitBody_Sse41 },
  };
  const float taps[6] = { 2, 4, 6, 2, -1, 0.5f };
  for (const auto & copy : copies) {
    int32_t fromCore = 0, fromEntry = 0;
    ASSERT_EQ(copy.core(3, &fromCore), EngineOk);
    ASSERT_EQ(copy.entry(3, &fromEntry), EngineOk);
    EXPECT_EQ(fromCore, fromEntry);
    EXPECT_EQ(copy.core(INT32_MAX / 4, &fromCore), EngineBadFilterOrder);
    std::vector<uint8_t> mem(static_cast<size_t>(fromEntry));
    IirState * state = nullptr;
    ASSERT_EQ(copy.body(&state, taps, 1, nullptr, mem.data()), EngineOk);
    EXPECT_EQ(state->taps[0], 1.0f);
    EXPECT_EQ(state->taps[4], 0.25f);
  }
}

// The first pass of the copies with block matrices by name: on a record
// built by the SSSE3 set-up, it rewrites the same normalised taps and
// matrices, keeps the taps of a0 = 1 unchanged, and stops at a zero b0 or
// a0 with the sections before it done.
TEST(EcBiquad, MatrixPassByName)
{
  int32_t (*const passes[])(const float *, IirState *) = { IirBiquadSetTapsMatrix_Ssse3, IirBiquadSetTapsMatrix_Sse41,
                                                           IirBiquadSetTapsMatrix_Avx };
  const float taps[12] = { 2.0f, 4.0f, 6.0f, 2.0f, -1.0f, 0.5f, 0.3f, 0.7f, 0.1f, 1.0f, 0.2f, -0.1f };
  int32_t size = 0;
  ASSERT_EQ(IirBiquadStateSizeCore_Ssse3(2, &size), EngineOk);
  for (int k = 0; k < 3; ++k) {
    if (!HostRunsSlot(3 + k))
      continue;
    std::vector<uint8_t> built(size_t(size) + 32), again(size_t(size) + 32);
    IirState *a = nullptr, *b = nullptr;
    ASSERT_EQ(IirBiquadInitBody_Ssse3(&a, taps, 2, nullptr, built.data()), EngineOk);
    ASSERT_EQ(IirBiquadInitBody_Ssse3(&b, taps, 2, nullptr, again.data()), EngineOk);
    std::fill(b->taps, b->taps + 10, 0.0f);
    std::fill(b->work2, b->work2 + 64, 0.0f);
    ASSERT_EQ(passes[k](taps, b), EngineOk);
    EXPECT_TRUE(std::equal(a->taps, a->taps + 10, b->taps));
    EXPECT_TRUE(std::equal(a->work2, a->work2 + 64, b->work2));
    EXPECT_EQ(b->taps[5], 0.3f);   // a0 = 1: stored unchanged
    EXPECT_EQ(b->taps[8], 0.2f);
    // The first section's matrix: b2, b1, b0 lead its first columns.
    EXPECT_EQ(b->work2[0], 3.0f);
    EXPECT_EQ(b->work2[4], 2.0f);
    EXPECT_EQ(b->work2[8], 1.0f);

    float bad[12];
    std::copy(taps, taps + 12, bad);
    bad[6] = 0.0f;   // b0 of the second section
    std::fill(b->taps, b->taps + 10, 9.0f);
    EXPECT_EQ(passes[k](bad, b), EcBadBiquad);
    EXPECT_EQ(b->taps[0], 1.0f);
    EXPECT_EQ(b->taps[5], 9.0f);
    bad[6] = 0.3f;
    bad[9] = 0.0f;   // a0
    EXPECT_EQ(passes[k](bad, b), EcBadBiquad);
  }
}
