// The biquad cascade's state in every slot.
#include "codec-engine/echo/biquad/biquad_state.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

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
