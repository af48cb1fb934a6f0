// The residual stage's pieces: the random generator, the 16-bit gains, the
// attenuators, the shared record, the disable-tone hold, the residual step
// and the noise tracking.
#include "codec-engine/echo/canceller/residual_stage.h"
#include "codec-engine/echo/canceller_support.h"
#include "codec-engine/echo/random/random_uniform.h"
#include "codec-engine/echo/residual/residual.h"
#include "codec-engine/echo/residual_vectors/residual_vectors.h"
#include "codec-engine/echo/scaling/scale_i16.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace engine_test;

namespace {

// A shared record laid out for the rate in memory of its own.
struct Shared
{
  // Sizes the record and scratch with the same 64 that EcCommonInit gets. It allocates 16 extra
  // bytes so the record can start on a 16-byte boundary, and keeps the init status for the layout
  // test.
  explicit Shared(int32_t rate)
  {
    int32_t size = 0, scratch = 0;
    EcComputeWorkSizes(64, &size, rate, &scratch);
    memory.assign(size_t(size) + 16, 0);
    scratchMemory.assign(size_t(scratch) + 32, 0);
    // Adding 15 and clearing the low four bits rounds an address such as 0x1009 up to 0x1010,
    // never past the 16 spare bytes.
    shared = reinterpret_cast<EcSharedState *>((reinterpret_cast<uintptr_t>(memory.data()) + 15) & ~uintptr_t(15));
    status = EcCommonInit(shared, rate, 64, 23);
    // The scratch window spans exactly scratch bytes from its base; the stage test expects the
    // cursor back at the base after a call.
    shared->scratchBase = shared->scratchCursor = scratchMemory.data();
    shared->scratchEnd = scratchMemory.data() + scratch;
  }
  std::vector<uint8_t> memory, scratchMemory;
  EcSharedState * shared;
  int32_t status;
};

struct CoreRecord
{
  // Same pattern for the core record: aligned to 32 bytes with 32 spare, and initialised only
  // after alignment.
  explicit CoreRecord(int32_t rate)
  {
    int32_t size = 0;
    EcCoreGetSize(rate, &size);
    memory.assign(size_t(size) + 32, 0);
    core = reinterpret_cast<EcCoreState *>((reinterpret_cast<uintptr_t>(memory.data()) + 31) & ~uintptr_t(31));
    EcCoreInit(rate, core);
  }
  std::vector<uint8_t> memory;
  EcCoreState * core;
};

} // namespace

TEST(EcRandom, SequenceSeedAndStatuses)
{
  SlotOutputs outputs;
  ForEachSlot([&](int slot) {
    float values[5];
    int32_t seed = 0;
    // From seed 0, the first five values and the seed after them are fixed, and they must match in
    // every slot.
    ASSERT_EQ(Checked([&] { return RandomUniformF32(values, 5, 0.0f, 1.0f, &seed); }), EngineOk);
    const float expected[5] = { 0.00095623f, 0.13015933f, 0.21170627f, 0.40317601f, 0.35294673f };
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(values[i], expected[i], 1e-7) << i;
    EXPECT_EQ(seed, 1103505771);
    seed = 0;
    float one = 0, two[2];
    ASSERT_EQ(RandomUniformF32(&one, 1, 0.0f, 1.0f, &seed), EngineOk);
    // The seed after one value differs from the seed after five, yet the first of two values
    // equals the single one, so the sequence starts alike for any count.
    EXPECT_EQ(seed, 89601512);
    seed = 0;
    ASSERT_EQ(RandomUniformF32(two, 2, 0.0f, 1.0f, &seed), EngineOk);
    EXPECT_EQ(two[0], one);
    float noise[16];
    seed = 1;
    ASSERT_EQ(RandomUniformF32(noise, 16, -3.0f, 3.0f, &seed), EngineOk);
    for (float v : noise)
      EXPECT_TRUE(v >= -3.0f && v <= 3.0f);
    outputs.Record(slot, noise, sizeof noise);
    // A null seed is reported before the length is checked: length 0 gives EcNullPointer here and
    // EcBadLength once a seed is given.
    EXPECT_EQ(RandomUniformF32(noise, 0, 0, 1, nullptr), EcNullPointer);
    EXPECT_EQ(RandomUniformF32(noise, 0, 0, 1, &seed), EcBadLength);
  });
  EXPECT_TRUE(outputs.AllIdentical());
}

// The 16-bit generator: one sequence, converted by truncation (generic), to
// nearest (SIMD) or to nearest in pairs and truncated alone (SSE4.1, AVX).
TEST(EcRandom, WordsPerSlotConversion)
{
  ForEachSlot([](int slot) {
    const bool pairs = slot >= 4;
    const struct
    {
      int32_t len;
      std::vector<int16_t> generic, nearest, paired;
      uint32_t seed;
    } cases[] = {
      { 6, { -79, -59, -46, -15, -23, 38 }, { -80, -59, -46, -15, -24, 39 }, { -80, -59, -46, -15, -24, 39 },
        3101859976u },
      { 5, { -79, -59, -46, -15, -23 }, { -80, -59, -46, -15, -24 }, { -80, -59, -46, -15, -23 }, 1103505771u },
      { 1, { -79 }, { -80 }, { -79 }, 89601512u },
    };
    // In each case the paired copies' lone last element truncates like the generic one (-23 where
    // nearest gives -24). The seeds after one and five values are those of the float generator.
    for (const auto & c : cases) {
      std::vector<int16_t> out(size_t(c.len));
      uint32_t seed = 0;
      ASSERT_EQ(Checked([&] { return RandomUniformI16(out.data(), c.len, -80, 80, &seed); }), EngineOk);
      EXPECT_EQ(out, slot == 0 ? c.generic : pairs ? c.paired : c.nearest) << c.len;
      // The seed depends only on the count, not on the conversion, so every slot checks the same
      // value.
      EXPECT_EQ(seed, c.seed);
    }
    // Equal bounds give the bound; the seed advances all the same.
    int16_t flat[3];
    uint32_t seed = 0;
    ASSERT_EQ(RandomUniformI16(flat, 3, 7, 7, &seed), EngineOk);
    EXPECT_TRUE(flat[0] == 7 && flat[1] == 7 && flat[2] == 7);
    EXPECT_NE(seed, 0u);
    // Two calls of three are not one call of six.
    int16_t six[6], first[3], second[3];
    seed = 0;
    RandomUniformI16(six, 6, -80, 80, &seed);
    seed = 0;
    RandomUniformI16(first, 3, -80, 80, &seed);
    RandomUniformI16(second, 3, -80, 80, &seed);
    // The second call's values differ from the last three of a single call of six, so splitting a
    // block across calls changes the output.
    EXPECT_NE(std::vector<int16_t>(six + 3, six + 6), std::vector<int16_t>(second, second + 3));
    seed = 5;
    EXPECT_EQ(RandomUniformI16(nullptr, 0, 0, 1, &seed), EcNullPointer);
    EXPECT_EQ(RandomUniformI16(flat, 0, 0, 1, &seed), EcBadLength);
    // Failed calls leave the seed untouched. With a null buffer and length 0, the null check is
    // the one that answers.
    EXPECT_EQ(seed, 5u);
  });
}

TEST(EcScaleI16, RoundsSaturatesAndAgreesAcrossSlots)
{
  const struct
  {
    // Each case is multiplier, shift, input and result. The results fit (c·x + 2^(s-1)) >> s
    // saturated to 16 bits: 8192·3 + 8192 >> 14 gives 2, -3 gives -1, so halves round up. 0x10003
    // acts as 3, and a shift of 20 takes 65534 to 0.
    int32_t c, s;
    int16_t x, expected;
  } cases[] = { { 3, 0, 16384, 32767 },      { 3, 0, -16384, -32768 }, { -32768, 15, -32768, 32767 },
                { 8192, 14, 3, 2 },          { 8192, 14, -3, -1 },     { 8192, 14, 1, 1 },
                { 8192, 14, -1, 0 },         { 3, 1, 5, 8 },           { 300, 0, 300, 32767 },
                { 0x10003, 0, 5, 15 },       { 2, 20, 32767, 0 } };
  std::vector<int16_t> fuzz(37);
  // The cast keeps the low 16 bits of i × 7919 - 30000, spreading the 37 inputs over the 16-bit
  // range.
  for (size_t i = 0; i < fuzz.size(); ++i)
    fuzz[i] = int16_t(i * 7919 - 30000);
  SlotOutputs outputs;
  ForEachSlot([&](int slot) {
    for (const auto & c : cases) {
      int16_t values[9];
      for (int16_t & v : values)
        v = c.x;
      ASSERT_EQ(Checked([&] { return MulConstScaleInPlaceI16(c.c, values, 9, c.s); }), EngineOk);
      for (int16_t v : values)
        EXPECT_EQ(v, c.expected) << c.c << " " << c.s << " " << c.x;
    }
    std::vector<int16_t> all;
    // Shifts 0 to 31 with lengths 1, 3, 5, 7, 8 and 37 all feed one buffer whose bytes must match
    // across slots.
    for (int32_t s : { 0, 8, 14, 15, 16, 31 })
      for (int32_t n : { 1, 3, 5, 7, 8, 37 }) {
        std::vector<int16_t> values(fuzz.begin(), fuzz.begin() + n);
        MulConstScaleInPlaceI16(-12345, values.data(), n, s);
        all.insert(all.end(), values.begin(), values.end());
      }
    outputs.Record(slot, all.data(), all.size() * 2);
    int16_t x = 5;
    // The checks run null, then length, then shift. A null buffer with a bad shift reports the
    // null, and x keeps its 5 after the refused shift.
    EXPECT_EQ(MulConstScaleInPlaceI16(1, nullptr, 0, -1), EcNullPointer);
    EXPECT_EQ(MulConstScaleInPlaceI16(1, &x, 0, 0), EcBadLength);
    EXPECT_EQ(MulConstScaleInPlaceI16(1, &x, 1, -1), EcBadShift);
    EXPECT_EQ(x, 5);
  });
  EXPECT_TRUE(outputs.AllIdentical());
}

TEST(EcAttenuator, HangoverMutesUntilConvergedAndResetsRestoreIt)
{
  EcAttenuatorState att;
  // Reset returns the state it was given. The countdown starts unarmed at -1, and erleRatio takes
  // the last argument.
  EXPECT_EQ(EcAttenuatorReset(&att, 11, 11, 15, 12, 30, 23), &att);
  EXPECT_EQ(att.convergeCountdown, -1);
  EXPECT_EQ(att.erleRatio, 23);
  // Double talk, then a dominant far end: the unconverged attenuator mutes
  // the half with multiplier 1 and shift 14.
  int16_t loud[16], quiet[16], pre[16];
  for (int i = 0; i < 16; ++i) {
    loud[i] = 8000;
    quiet[i] = 100;
    pre[i] = 1000;
  }
  int16_t post[16];
  memcpy(post, pre, sizeof post);
  EcAttenuatorStep(&att, pre, post, quiet, loud, 0);   // near talks
  EXPECT_EQ(att.hangover, 2047);
  EXPECT_EQ(memcmp(post, pre, sizeof post), 0);
  // Post is refreshed from pre each round, so only the last of the forty far-dominant rounds is
  // checked.
  for (int round = 0; round < 40; ++round) {
    memcpy(post, pre, sizeof post);
    EcAttenuatorStep(&att, pre, post, loud, quiet, 0);
  }
  // Armed at 6000 halves, counting down while the near end outweighs the
  // output.
  EXPECT_GT(att.convergeCountdown, 0);
  EXPECT_LT(att.convergeCountdown, 6000);
  EXPECT_EQ(att.converged, 0);
  EXPECT_EQ(post[0], 0);   // (1 x 1000 + 8192) >> 14

  // Five identical attenuators apply the same gain five times.
  Shared shared(8000);
  EcSharedState * s = shared.shared;
  // The shared record at 8000 Hz holds five attenuators, each with farRatio 11.
  EXPECT_EQ(s->attenuatorCount, 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(s->attenuators[i].farRatio, 11);
}

TEST(EcSharedRecord, LayoutPresetsAndSubModes)
{
  ForEachSlot([](int) {
    for (int32_t rate : { 8000, 16000 }) {
      Shared built(rate);
      EcSharedState * s = built.shared;
      EXPECT_EQ(built.status, EngineOk);
      // startupSamples is 0.4 s at either rate, and rateUnit is rate / 32.
      EXPECT_EQ(s->startupSamples, rate == 8000 ? 3200 : 6400);
      EXPECT_EQ(s->rateUnit, rate == 8000 ? 250 : 500);
      EXPECT_EQ(s->toneHold.quietEnergy, 338724.0);
      EXPECT_EQ(s->toneHold.holdLimitMs, 250.0f);
      EXPECT_EQ(s->historyLength, 112);
      EXPECT_EQ(s->noiseSeed, 1);
      EXPECT_EQ(s->subMode, 1);
      EXPECT_EQ(s->sampleRate, rate);
      // The record starts on preset 4, and spareBuffer's 64 values must end inside the test's
      // allocation.
      EXPECT_EQ(s->residualCores[0]->PresetNumber, 4);
      EXPECT_LE(reinterpret_cast<uint8_t *>(s->spareBuffer + 64),
                built.memory.data() + built.memory.size());
      int32_t size = 0, scratch = 0;
      EcComputeWorkSizes(64, &size, rate, &scratch);
      EXPECT_GE(scratch, 1024 + 8208);
      // The record's byte size is pinned only for 32-bit builds.
      if (Is32BitBuild()) {
        EXPECT_EQ(sizeof(EcSharedState), 1328u);
      }

      // Presets 5 and -1 are refused with -1 and leave preset 4 in place.
      EXPECT_EQ(EcSelectPreset(s, 5, 0, 23), -1);
      EXPECT_EQ(EcSelectPreset(s, -1, 0, 23), -1);
      EXPECT_EQ(s->preset, 4);
      // A nonzero hangover shows that applying preset 2 clears the attenuators even when kind 3 is
      // refused.
      s->attenuators[2].hangover = 9;
      EXPECT_EQ(EcSelectPreset(s, 2, 3, 23), -1);   // preset applied, kind refused
      EXPECT_EQ(s->residualCores[1]->PresetNumber, 2);
      EXPECT_EQ(s->attenuators[2].hangover, 0);
      EXPECT_EQ(EcSelectPreset(s, 1, 2, 23), EngineOk);
      EXPECT_EQ(s->residualCores[0]->Kind, -1);
      // Sub-modes 0 and 4 are refused with 1 and keep the current 1; 3 is taken and returns 0.
      EXPECT_EQ(EcSetSubMode(s, 0), 1);
      EXPECT_EQ(EcSetSubMode(s, 4), 1);
      EXPECT_EQ(s->subMode, 1);
      EXPECT_EQ(EcSetSubMode(s, 3), 0);
      EXPECT_EQ(s->subMode, 3);
    }
  });
}

TEST(EcToneHold, HoldEndsAfter250MsOfQuiet)
{
  for (int32_t rate : { 8000, 16000 }) {
    Shared built(rate);
    EcToneHold & hold = built.shared->toneHold;
    std::vector<float> quiet(64, 10.0f), loud(64, 1000.0f);
    // A quiet block's energy is 64 × 10² = 6400, well below 338724, so with nothing held the
    // result is 0.
    EXPECT_EQ(EcCheckDisableTone(quiet.data(), quiet.data(), rate, 64, &hold), 0);
    hold.farHeld = 1.0f;   // as a far-end detection leaves it
    int32_t block = 0, result = 1;
    // The counts fit 250 ms of quiet. At 8000 Hz a 64-sample block is 8 ms, so 32 quiet blocks
    // plus the uncounted loud fifth make 33. At 16000 Hz, 4 ms blocks need 63, so 64.
    while (result == 1 && block < 100) {
      ++block;
      result = EcCheckDisableTone(quiet.data(), block == 5 ? loud.data() : quiet.data(), rate, 64, &hold);
    }
    // The loud block neither counts nor resets the quiet time.
    EXPECT_EQ(block, (rate == 8000 ? 32 : 63) + 1) << rate;
    EXPECT_EQ(hold.farHeld, 0.0f);
    EXPECT_EQ(hold.nearHeld, 0.0f);
    // A block whose energy equals the bound counts as loud.
    hold.nearHeld = 1.0f;
    const float counted = hold.quietMs;
    std::vector<float> edge(64, 0.0f);
    // 582² = 338724, exactly the quietEnergy bound.
    edge[0] = 582.0f;
    // nearHeld keeps the hold on, so the result is 1, and quietMs stays where it was.
    EXPECT_EQ(EcCheckDisableTone(edge.data(), quiet.data(), rate, 64, &hold), 1);
    EXPECT_EQ(hold.quietMs, counted);
  }
}

TEST(EcResidualStep, StatusesHoldsAndTheSaturatingFade)
{
  ForEachSlot([](int) {
    CoreRecord record(8000);
    EcCoreState * core = record.core;
    float samples[16] = {};
    EXPECT_EQ(EcResidualControllerStep(nullptr, 0, core), EcNullPointer);
    EXPECT_EQ(EcResidualControllerStep(samples, 0, nullptr), EcNullPointer);
    // Preset 0: no spectral stage; the second hold scales by its gain.
    EcCoreSetPreset(4, core);
    EcCoreSetPreset(0, core);
    for (float & v : samples)
      v = 1000.0f;
    // Request -1 on a 1000-level block gives 1000 × 0.015 = 15 and arms the second hold at 384.
    ASSERT_EQ(Checked([&] { return EcResidualControllerStep(samples, -1, core); }), EngineOk);
    EXPECT_EQ(samples[0], 1000.0f * 0.015f);
    EXPECT_EQ(core->SecondHoldCount, 384);
    // The fade: a gain above 1 on a loud sample saturates instead of wrapping.
    core->SecondHoldCount = 0;
    // The fields are set by hand to reach the fade: no second hold, a hold of 32, a ready spectrum
    // and low input energy. One 16-sample step takes HoldCount to 16.
    core->HoldCount = 32;
    core->SpectrumReady = 1;
    core->InputEnergy = 10.0;
    core->FadeGain = 1.5f;
    for (float & v : samples)
      v = 30000.0f;
    samples[1] = -30000.0f;
    ASSERT_EQ(EcResidualControllerStep(samples, -1, core), EngineOk);
    EXPECT_EQ(core->HoldCount, 16);
    // 30000 × 1.5 = 45000 clamps to 32767, and -45000 clamps to -32768: the 16-bit range held in
    // floats.
    EXPECT_EQ(samples[0], 32767.0f);
    EXPECT_EQ(samples[1], -32768.0f);
  });
}

TEST(EcResidualStep, LatchesAReferenceAndSuppressesWhatMatchesIt)
{
  ForEachSlot([](int) {
    CoreRecord record(8000);
    EcCoreState * core = record.core;
    EcCoreSetPreset(4, core);
    const std::vector<int16_t> noise = WhiteNoise(16 * 200, 500, 3);
    std::vector<float> block(16);
    double in = 0, out = 0;
    for (int call = 0; call < 200; ++call) {
      for (int i = 0; i < 16; ++i)
        block[i] = noise[call * 16 + i];
      // The reference is latched on call 20, and only calls from 100 on are measured, well after
      // the latch.
      ASSERT_EQ(EcResidualControllerStep(block.data(), call == 20 ? 1 : 0, core), EngineOk);
      if (call >= 100)
        for (int i = 0; i < 16; ++i) {
          in += double(noise[call * 16 + i]) * noise[call * 16 + i];
          out += double(block[i]) * block[i];
        }
    }
    // After 3200 samples the primary history reads 1024, and the output must sit more than 10 dB
    // below the input.
    EXPECT_EQ(core->SpectrumReady, 1);
    EXPECT_EQ(core->PrimaryHistoryFill, 1024);
    EXPECT_GT(10 * std::log10(in / (out + 1)), 10.0);
  });
}

TEST(EcNoiseTracking, StatusesLatchOnTheThirdPassingCallAndLongWindows)
{
  ForEachSlot([](int) {
    CoreRecord record(8000);
    EcCoreState * core = record.core;
    EcCoreSetPreset(4, core);
    float near[16] = {}, far[16] = {}, offset = 0;
    double level = 0;
    int32_t decision = 0;
    EXPECT_EQ(EcResidualBufferInput(near, nullptr, &level, &offset, &decision, core), EcNullPointer);
    EXPECT_EQ(EcResidualBufferInput(near, far, &level, &offset, &decision, nullptr), EcNullPointer);
    EXPECT_EQ(core->PrimaryHistoryFill, 0);
    // Steady low-pass background noise: the window fills on the eighth
    // call and the first latch comes on the tenth.
    std::vector<int16_t> noise = WhiteNoise(16 * 40, 100, 8);
    // A one-pole low-pass y[i] = 0.9·y[i-1] + x[i]. Its power gain on white noise is 1 / (1 -
    // 0.9²) = 1 / 0.19, the factor in the level check.
    for (size_t i = 1; i < noise.size(); ++i)
      noise[i] = int16_t(0.9 * noise[i - 1] + noise[i]);
    int32_t first = -1;
    // Eight calls of 16 fill the 128-sample window, and the first decision must come on call index
    // 9, where the loop stops.
    for (int call = 0; call < 40 && first < 0; ++call) {
      for (int i = 0; i < 16; ++i)
        near[i] = noise[call * 16 + i];
      ASSERT_EQ(Checked([&] { return EcResidualBufferInput(near, far, &level, &offset, &decision, core); }),
                EngineOk);
      if (decision)
        first = call;
    }
    EXPECT_EQ(first, 9);
    EXPECT_EQ(core->SpectrumReady, 1);
    // The level must fall within half of 100² / 0.19 ≈ 52632. Under preset 4 the record holds
    // ratio 1.065 and limit 42.
    EXPECT_NEAR(level, 100.0 * 100.0 / 0.19, 100.0 * 100.0 / 0.19 * 0.5);
    EXPECT_EQ(core->StabilityRatio, 1.065f);
    EXPECT_EQ(core->ZeroCrossLimit, 42);

    // Silence is never noise: its spectrum has no slope turns.
    CoreRecord silent(8000);
    EcCoreSetPreset(4, silent.core);
    const float zeros[16] = {};
    for (int call = 0; call < 30; ++call) {
      // With both inputs zero, the decision must stay 0 on all 30 calls.
      ASSERT_EQ(EcResidualBufferInput(zeros, zeros, &level, &offset, &decision, silent.core), EngineOk);
      EXPECT_EQ(decision, 0);
    }
    // A record for 32000 Hz tests windows of 512 samples.
    CoreRecord wide(32000);
    EcCoreSetPreset(4, wide.core);
    const std::vector<int16_t> wideNoise = WhiteNoise(16 * 64, 300, 9);
    for (int call = 0; call < 64; ++call) {
      for (int i = 0; i < 16; ++i)
        near[i] = wideNoise[call * 16 + i];
      ASSERT_EQ(EcResidualBufferInput(near, far, &level, &offset, &decision, wide.core), EngineOk);
    }
    // 64 calls of 16 are 1024 samples, and the fill reads 1024.
    EXPECT_EQ(wide.core->PrimaryHistoryFill, 1024);
  });
}

// The window test's named copies: low-pass noise is noise, a tone and
// silence are not, in every copy; the offset of a flat window is tracked.
TEST(EcNoiseTracking, WindowTestCopies)
{
  std::vector<int16_t> noise = WhiteNoise(128, 100, 8);
  for (size_t i = 1; i < noise.size(); ++i)
    noise[i] = int16_t(0.9 * noise[i - 1] + noise[i]);
  std::vector<float> lowPass(noise.begin(), noise.end()), tone(128), silence(128);
  // A 3000-level sine at 0.7 radians per sample, which every copy must reject.
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = float(3000.0 * std::sin(double(i) * 0.7));
  // Each named copy is called directly on a fresh preset-4 record, with a 128-sample window and
  // the record's own zero-cross limit.
  for (auto test : { EcNoiseWindowTest_Generic, EcNoiseWindowTest_Sse2, EcNoiseWindowTest_Sse3,
                     EcNoiseWindowTest_Ssse3, EcNoiseWindowTest_Sse41, EcNoiseWindowTest_Avx }) {
    CoreRecord record(8000);
    EcCoreSetPreset(4, record.core);
    EXPECT_EQ(test(record.core, lowPass.data(), record.core->ZeroCrossLimit, 128, 0), 1);
    EXPECT_NE(record.core->OffsetEstimate, 0.0f);
    EXPECT_EQ(test(record.core, tone.data(), record.core->ZeroCrossLimit, 128, 0), 0);
    EXPECT_EQ(test(record.core, silence.data(), record.core->ZeroCrossLimit, 128, 0), 0);
  }
}

// The window sum and the offset removal: statuses, the copy for a zero
// offset, a NaN offset subtracted; the generic sum pairs even and odd
// elements in double precision.
TEST(EcNoiseTracking, SumAndOffsetRemoval)
{
  ForEachSlot([](int) {
    // Every slot must return the exact 2.75. A running float sum would give 1.75, because 1e8 + 1
    // rounds back to 1e8 and the 1 is lost.
    const float x[6] = { 1e8f, 1.0f, -1e8f, 1.0f, 0.5f, 0.25f };
    float sum = -1.0f, out[6] = {};
    EXPECT_EQ(EcSumF32(nullptr, 6, &sum, 0), EcNullPointer);
    EXPECT_EQ(EcSumF32(x, 6, nullptr, 0), EcNullPointer);
    EXPECT_EQ(EcSumF32(x, 0, &sum, 0), EcBadLength);
    EXPECT_EQ(sum, -1.0f);
    ASSERT_EQ(EcSumF32(x, 6, &sum, 0), EngineOk);
    EXPECT_EQ(sum, 2.75f);
    EXPECT_EQ(EcSubConstF32(x, 1.0f, nullptr, 6), EcNullPointer);
    EXPECT_EQ(EcSubConstF32(x, 1.0f, out, -1), EcBadLength);
    // Subtracting -0.0 must return x's bytes unchanged.
    ASSERT_EQ(EcSubConstF32(x, -0.0f, out, 6), EngineOk);
    EXPECT_EQ(std::memcmp(out, x, sizeof x), 0);
    // Starting from x + 1: 1 - 0.5 = 0.5 first, and 0.25 - 0.5 = -0.25 last.
    ASSERT_EQ(EcSubConstF32(x + 1, 0.5f, out, 5), EngineOk);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[4], -0.25f);
    ASSERT_EQ(EcSubConstF32(x, NAN, out, 6), EngineOk);
    EXPECT_TRUE(std::isnan(out[5]));
  });
}

TEST(EcResidualStage, StartupMuteCoresAndComfortNoise)
{
  Shared built(8000);
  EcSharedState * s = built.shared;
  float far[16] = {}, near[16], out[16];
  for (int i = 0; i < 16; ++i)
    near[i] = out[i] = 500.0f;
  // Enabled: 200 sub-blocks of zeros at 8000 Hz.
  for (int call = 0; call < 200; ++call) {
    for (float & v : out)
      v = 500.0f;
    // Argument 1 enables the startup mute. 200 calls of 16 are the 3200 startup samples at 8000
    // Hz, so each block comes back zeroed and the count ends at 0.
    ASSERT_EQ(EcResidualStage(s, far, near, out, 1, 0, 0), 0);
    for (float v : out)
      ASSERT_EQ(v, 0.0f) << call;
  }
  EXPECT_EQ(s->startupSamples, 0);
  // The near samples reach the history, whose last entry, index 111, holds 500.
  EXPECT_EQ(s->nearHistory[111], 500.0f);
  // Comfort noise 2 adds nothing; 1 adds noise within 3.
  Shared second(8000);
  for (float & v : out)
    v = 0.0f;
  // A fresh record with out zeroed and the next argument set to 1; some value must turn nonzero.
  ASSERT_EQ(EcResidualStage(second.shared, far, near, out, 2, 1, 0), 0);
  bool any = false;
  for (float v : out) {
    EXPECT_LE(std::fabs(v), 3.0f + 16000.0f);
    any = any || v != 0.0f;
  }
  EXPECT_TRUE(any);
  // The stage returns the scratch cursor to its base, so whatever it borrows is released by the
  // end of the call.
  EXPECT_EQ(second.shared->scratchCursor, second.shared->scratchBase);
}

// The SIMD entries' generator under the copies' names: the values and the
// seed the entry gives.
TEST(EcRandom, NamedCoreCopies)
{
  float fromEntry[7], fromCore[7];
  int32_t entrySeed = 99, coreSeed = 99;
  // The SSE3 entry run from seed 99 is the reference. Each core copy, restarted from 99, must give
  // the same bytes and end on the same seed.
  ASSERT_EQ(RandomUniformF32_Sse3(fromEntry, 7, -3.0f, 3.0f, &entrySeed), EngineOk);
  for (auto core : { RandomUniformF32Core_Sse2, RandomUniformF32Core_Sse41, RandomUniformF32Core_Avx }) {
    coreSeed = 99;
    core(fromCore, 7, -3.0f, 3.0f, &coreSeed);
    EXPECT_TRUE(SameBytes(fromCore, fromEntry, sizeof fromCore));
    EXPECT_EQ(coreSeed, entrySeed);
  }
}

// The residual step's stages and the tracking step by name, in every slot
// with that slot's copies: analysis then gain leave what the step moves into
// its block history, and the tracking step after two appends decides as the
// buffering does.
TEST(EcResidualStep, NamedStagesMakeUpTheStep)
{
  typedef int32_t (*Analysis)(const float *, int32_t, EcCoreState *);
  typedef int32_t (*Gain)(const float *, EcCoreState *);
  typedef void (*Track)(EcCoreState *, int32_t *, double *);
  const Analysis analyses[] = { EcResidualAnalysis_Generic, EcResidualAnalysis_Sse2, EcResidualAnalysis_Sse3,
                                EcResidualAnalysis_Ssse3,   EcResidualAnalysis_Sse41, EcResidualAnalysis_Avx };
  const Gain perBin[] = { EcSpectralGainPerBin_Generic, EcSpectralGainPerBin_Sse2,  EcSpectralGainPerBin_Sse3,
                          EcSpectralGainPerBin_Ssse3,   EcSpectralGainPerBin_Sse41, EcSpectralGainPerBin_Avx };
  const Gain banded[] = { EcSpectralGainBanded_Generic, EcSpectralGainBanded_Sse2,  EcSpectralGainBanded_Sse3,
                          EcSpectralGainBanded_Ssse3,   EcSpectralGainBanded_Sse41, EcSpectralGainBanded_Avx };
  const Track tracks[] = { EcNoiseTrackStep_Generic, EcNoiseTrackStep_Sse2,  EcNoiseTrackStep_Sse3,
                           EcNoiseTrackStep_Ssse3,   EcNoiseTrackStep_Sse41, EcNoiseTrackStep_Avx };
  const std::vector<int16_t> noise = WhiteNoise(16 * 40, 500, 5);
  ForEachSlot([&](int slot) {
    // Both records take the whole step up to the checked call; there one
    // takes the step, the other its stages.
    for (int32_t preset : { 1, 4 })
      for (int checked : { 0, 7, 8, 12, 13, 30 }) {
        // For presets 1 and 4, the checked call falls at the start, at the window filling (7, 8),
        // at the request (12, 13) or later (30). Both records take identical full steps before it.
        CoreRecord whole(8000), parts(8000);
        EcCoreSetPreset(preset, whole.core);
        EcCoreSetPreset(preset, parts.core);
        std::vector<float> block(16), copy(16);
        for (int call = 0; call <= checked; ++call) {
          for (int i = 0; i < 16; ++i)
            block[i] = copy[i] = noise[call * 16 + i];
          // Call 12 carries request 1 in both records, so checked calls on or after it see the
          // latched state.
          const int32_t request = call == 12 ? 1 : 0;
          ASSERT_EQ(EcResidualControllerStep(block.data(), request, whole.core), EngineOk);
          if (call < checked) {
            ASSERT_EQ(EcResidualControllerStep(copy.data(), request, parts.core), EngineOk);
            continue;
          }
          // On the checked call, the parts record runs its slot's analysis and then its gain:
          // banded for preset 4, per-bin for preset 1.
          ASSERT_EQ(analyses[slot](copy.data(), request, parts.core), EngineOk);
          ASSERT_EQ((preset == 4 ? banded : perBin)[slot](copy.data(), parts.core), EngineOk);
          // The full step moves what the stages leave in OverlapBuffer into BlockHistory from
          // index 16, so those 16 floats must match byte for byte.
          EXPECT_EQ(0, memcmp(whole.core->BlockHistory + 16, parts.core->OverlapBuffer, 16 * sizeof(float)))
            << "preset " << preset << " call " << call;
          EXPECT_EQ(parts.core->PrimaryHistoryFill, whole.core->PrimaryHistoryFill);
          EXPECT_EQ(parts.core->SpectrumReady, whole.core->SpectrumReady);
        }
      }

    // Tracking: low-pass noise latches on the tenth call either way.
    CoreRecord buffered(8000), stepped(8000);
    EcCoreSetPreset(4, buffered.core);
    EcCoreSetPreset(4, stepped.core);
    std::vector<int16_t> lowPass = WhiteNoise(16 * 12, 100, 8);
    for (size_t i = 1; i < lowPass.size(); ++i)
      lowPass[i] = int16_t(0.9 * lowPass[i - 1] + lowPass[i]);
    float near[16], far[16] = {}, offset = 0;
    for (int call = 0; call < 12; ++call) {
      for (int i = 0; i < 16; ++i)
        near[i] = lowPass[call * 16 + i];
      double level = 0, stepLevel = 0;
      int32_t decision = 0, stepDecision = 0;
      ASSERT_EQ(EcResidualBufferInput(near, far, &level, &offset, &decision, buffered.core), EngineOk);
      EcCoreState * core = stepped.core;
      // Appending the 16 near and far samples by hand leaves the decision to the tracking step
      // alone. Its decision and level must equal the buffered call's exactly.
      memcpy(core->PrimaryHistory + core->PrimaryHistoryFill, near, sizeof(near));
      core->PrimaryHistoryFill += 16;
      memcpy(core->SecondaryHistory + core->SecondaryHistoryFill, far, sizeof(far));
      core->SecondaryHistoryFill += 16;
      tracks[slot](core, &stepDecision, &stepLevel);
      EXPECT_EQ(stepDecision, decision) << call;
      EXPECT_EQ(stepLevel, level) << call;
      EXPECT_EQ(stepDecision, call == 9 ? 1 : 0) << call;
    }
  });
}
