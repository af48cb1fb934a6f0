// The residual stage's core record and the disable-tone detector.
#include "codec-engine/echo/core_state/core_state.h"
#include "codec-engine/echo/disable_tone/disable_tone.h"
#include "codec-engine/fft/fft_support.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace engine_test;

namespace {

const double pi = 3.14159265358979323846;

// Rounds up to a multiple of 32: 33 becomes 64, and 64 stays 64.
int32_t R32(int32_t x)
{
  return (x + 31) & ~31;
}

// A record in memory of the reported size, 16 bytes past a 32-byte boundary
// as the canceller places it.
struct Core
{
  // The 48 spare bytes cover up to 31 bytes of rounding plus the 16-byte offset.
  explicit Core(int32_t rate)
  {
    int32_t size = 0;
    EXPECT_EQ(EcCoreGetSize(rate, &size), EngineOk);
    // The 0xA5 fill leaves bytes the init does not write recognisable.
    memory.assign(size_t(size) + 48, 0xA5);
    uintptr_t at = (reinterpret_cast<uintptr_t>(memory.data()) + 31) & ~uintptr_t(31);
    core = reinterpret_cast<EcCoreState *>(at + 16);
    status = EcCoreInit(rate, core);
    // One past the reported size, used to check that the histories end inside it.
    end = reinterpret_cast<uint8_t *>(core) + size;
  }
  std::vector<uint8_t> memory;
  EcCoreState * core;
  uint8_t * end;
  int32_t status;
};

// A 2100 Hz tone whose phase reverses every reversalMs.
std::vector<float> DisableTone(int32_t rate, int32_t ms, int32_t reversalMs)
{
  // rate/1000 · ms samples: 1600 ms at 8000 Hz gives 12800.
  std::vector<float> tone(size_t(rate / 1000 * ms));
  double phase = 0;
  for (size_t i = 0; i < tone.size(); ++i) {
    // Skipping i = 0 avoids a flip at the start, so 450 ms reversals fall at 450, 900 and 1350 ms.
    if (reversalMs > 0 && i > 0 && i % size_t(rate / 1000 * reversalMs) == 0)
      phase += pi;
    tone[i] = float(8000.0 * std::sin(2 * pi * 2100.0 * double(i) / rate + phase));
  }
  return tone;
}

} // namespace

TEST(EcCoreState, SizesPerRate)
{
  ForEachSlot([](int slot) {
    int32_t spec = 0, build = 0, work = 0;
    // The FFT sizes from the slot's copy, for these arguments, make up the record's tail area.
    ASSERT_EQ(CopiesOf(slot).getSize(7, 2, 2, &spec, &build, &work), EngineOk);
    const int32_t tail = R32(spec) + R32(std::max(build, work));
    int32_t size = 0;
    EXPECT_EQ(EcCoreGetSize(11025, &size), EcBadRateOrSize);
    EXPECT_EQ(EcCoreGetSize(8000, nullptr), EcNullPointer);
    for (int32_t rate : { 8000, 16000, 22050, 32000 }) {
      ASSERT_EQ(EcCoreGetSize(rate, &size), EngineOk);
      // 1024 entries at 8000 Hz, scaled with the rate by integer division: 22050 gives 2822.
      const int32_t history = rate * 1024 / 8000;
      // Two histories of 4-byte entries, each rounded to 32 bytes: at 22050 Hz, 4 · 2822 = 11288
      // rounds to 11296.
      EXPECT_EQ(size, EC_CORE_TAIL_OFFSET + tail + 2 * R32(4 * history)) << rate;
      if (Is32BitBuild() && slot == 0) {
        EXPECT_EQ(size, 4928 + 1280 + 2 * R32(4 * history)) << rate;
      }
      Core built(rate);
      EXPECT_EQ(built.status, EngineOk);
      EXPECT_EQ(built.core->HistoryLength, history);
      // The secondary history ends inside the reported size, and the primary one starts right
      // after the tail area.
      EXPECT_LE(reinterpret_cast<uint8_t *>(built.core->SecondaryHistory + history), built.end);
      EXPECT_EQ(reinterpret_cast<uint8_t *>(built.core->PrimaryHistory) -
                  reinterpret_cast<uint8_t *>(built.core), EC_CORE_TAIL_OFFSET + tail);
    }
  });
}

TEST(EcCoreState, InitValuesWindowsAndPresets)
{
  ForEachSlot([](int) {
    std::vector<uint8_t> untouched(64, 0x5A);
    // A bad rate is refused before any byte of the record is written.
    EXPECT_EQ(EcCoreInit(11025, reinterpret_cast<EcCoreState *>(untouched.data())), EcBadRateOrSize);
    EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0x5A));
    EXPECT_EQ(EcCoreInit(8000, nullptr), EcNullPointer);

    Core built(22050);
    EcCoreState & c = *built.core;
    EXPECT_EQ(c.EnergyLength, 352);
    EXPECT_EQ(c.ConfirmExtensionMax, 8);
    EXPECT_EQ(c.HoldCount, 551);
    EXPECT_EQ(c.ZeroCrossLimit, 28);
    EXPECT_EQ(c.RiseFactor, 1.3f);
    EXPECT_EQ(c.PresetNumber, 5);
    EXPECT_EQ(c.PresetSettled, 0);
    EXPECT_EQ(c.Kind, 1);
    EXPECT_EQ(c.GainScale, 0.03125f);
    EXPECT_EQ(c.SecondHoldCount, 400);
    EXPECT_EQ(c.WindowIndexSmoothed, 1.0);
    // All 65 inverse powers start at 1.
    for (int i = 0; i < 65; ++i)
      ASSERT_EQ(c.InversePower[i], 1.0);
    for (float g : c.GainHistory)
      EXPECT_EQ(g, 1.0f);
    EXPECT_EQ(c.BandSizes[1], 34);
    EXPECT_EQ(c.BandSizeInverse[2], float(1.0 / 17));
    EXPECT_EQ(c.SmoothWindows[0][0], 1.0f);
    const float window2[5] = { 1 / 7.0f, 1 / 7.0f, 3 / 7.0f, 1 / 7.0f, 1 / 7.0f };
    for (int k = 0; k < 5; ++k)
      EXPECT_FLOAT_EQ(c.SmoothWindows[2][k], window2[k]);
    // Window i has 2i + 1 taps summing to 1 within 1e-6, for i from 0 to 8.
    for (int i = 0; i < 9; ++i) {
      double sum = 0;
      for (int k = 0; k <= 2 * i; ++k)
        sum += c.SmoothWindows[i][k];
      EXPECT_NEAR(sum, 1.0, 1e-6);
    }

    Core wide(16000);
    EcCoreState & w = *wide.core;
    // At 16000 Hz, preset 4 gives a hold of 160 and preset 2 gives 400.
    ASSERT_EQ(EcCoreSetPreset(4, &w), EngineOk);
    EXPECT_EQ(w.HoldCount, 160);
    ASSERT_EQ(EcCoreSetPreset(2, &w), EngineOk);
    EXPECT_EQ(w.HoldCount, 400);
    ASSERT_EQ(EcCoreSetPreset(1, &w), EngineOk);
    // Preset 0 sets GainScale to 0 and GainFloor to 0.4 and leaves the hold at 400.
    ASSERT_EQ(EcCoreSetPreset(0, &w), EngineOk);
    EXPECT_EQ(w.GainScale, 0.0f);
    EXPECT_EQ(w.GainFloor, 0.4f);
    EXPECT_EQ(w.HoldCount, 400);
    EXPECT_EQ(w.PresetNumber, 0);
    // Compares exact bit patterns; memcpy reads the float's bytes without aliasing it as an
    // integer.
    const uint32_t rests[3] = { 0x3B031200, 0x3C1374C0, 0x3C9BA5E0 };
    const int32_t presets[3] = { 1, 2, 3 };
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(EcCoreSetPreset(presets[i], &w), EngineOk);
      uint32_t bits;
      memcpy(&bits, &w.PowerSmoothingRest, 4);
      EXPECT_EQ(bits, rests[i]);
    }
    // Out-of-range presets are refused, and PresetNumber keeps the last accepted value, 3.
    EXPECT_EQ(EcCoreSetPreset(6, &w), EcBadRateOrSize);
    EXPECT_EQ(EcCoreSetPreset(-1, &w), EcBadRateOrSize);
    EXPECT_EQ(w.PresetNumber, 3);
    // SetKind refuses 2 but takes −1 and stores it.
    EXPECT_EQ(EcCoreSetKind(2, &w), EcBadCount);
    EXPECT_EQ(EcCoreSetKind(-1, &w), EngineOk);
    EXPECT_EQ(w.Kind, -1);
    EXPECT_EQ(EcCoreSetKind(0, nullptr), EcNullPointer);
  });
}

TEST(EcCoreState, SetF64StoresThePatternInEveryCopy)
{
  int32_t (*const copies[])(double, double *, int32_t) = { SetF64_Generic, SetF64_Sse2, SetF64_Sse3,
                                                          SetF64_Ssse3, SetF64_Sse41, SetF64_Avx };
  ForEachSlot([&](int slot) {
    GuardedArray<double> p(5, 8);
    // −0.0 is used because == cannot tell it from 0.0; signbit shows that each element holds the
    // pattern.
    ASSERT_EQ(Checked([&] { return copies[slot](-0.0, p.data(), 5); }), EngineOk);
    for (size_t i = 0; i < 5; ++i)
      EXPECT_TRUE(std::signbit(p.Get(i)));
    // Canaries on either side of the five elements catch writes past either end.
    EXPECT_TRUE(p.CanariesIntact());
    EXPECT_EQ(copies[slot](1.0, p.data(), 0), EcBadLength);
    // A null pointer with a zero count gives the null status, so the pointer is checked before the
    // length.
    EXPECT_EQ(copies[slot](1.0, nullptr, 0), EcNullPointer);
  });
}

TEST(EcCoreState, PointerAsIntegerGivesTheAddress)
{
  alignas(16) static char block[48];
  EXPECT_EQ(PointerAsInteger(block), reinterpret_cast<uintptr_t>(block));
  EXPECT_EQ(PointerAsInteger(nullptr), uintptr_t(0));
  // The alignment step it serves: the next multiple of 16.
  for (int k = 1; k <= 16; ++k) {
    const char * p = block + k;
    // (0 − address) & 15 is the distance to the next multiple of 16: an address ending in 3 gets
    // 13, and an aligned one gets 0.
    const char * aligned = p + ((0 - PointerAsInteger(p)) & 15);
    EXPECT_EQ(aligned, block + 16) << k;
  }
}

// The canceller's names for the detector's size and set-up: the same record
// in every copy, the same statuses.
TEST(EcDisableTone, ControllerNamesAreTheDetectorsRoutines)
{
  // Every slot uses the one generic size routine, while init has a copy per slot.
  int32_t (*const sizes[])(int32_t, int32_t *) = { EcControllerGetSize_Generic, EcControllerGetSize_Generic,
                                                   EcControllerGetSize_Generic, EcControllerGetSize_Generic,
                                                   EcControllerGetSize_Generic, EcControllerGetSize_Generic };
  int32_t (*const inits[])(void *, int32_t) = { EcControllerInit_Generic, EcControllerInit_Sse2,
                                                EcControllerInit_Sse3,    EcControllerInit_Ssse3,
                                                EcControllerInit_Sse41,   EcControllerInit_Avx };
  EXPECT_EQ(EcControllerGetSize_Table[0], &EcControllerGetSize_Generic);
  ForEachSlot([&](int slot) {
    int32_t size = 0;
    EXPECT_EQ(sizes[slot](8000, nullptr), EcNullPointer);
    EXPECT_EQ(sizes[slot](11025, &size), EcBadRateOrSize);
    ASSERT_EQ(EcControllerGetSize(8000, &size), EngineOk);
    EXPECT_EQ(size, 72);
    for (int32_t rate : { 8000, 16000 }) {
      // One extra byte lets each record start unaligned at +1; DisableToneRecord finds the record
      // in both, and they are compared byte for byte.
      uint8_t named[72 + 1] = {}, detector[72 + 1] = {};
      ASSERT_EQ(inits[slot](named + 1, rate), EngineOk);
      ASSERT_EQ(DetectDisableToneInit(detector + 1, rate), EngineOk);
      EXPECT_EQ(0, memcmp(DisableToneRecord(named + 1), DisableToneRecord(detector + 1), sizeof(DisableToneState)));
    }
    EXPECT_EQ(inits[slot](nullptr, 8000), EcNullPointer);
    EXPECT_EQ(EcControllerInit(nullptr, 8000), EcNullPointer);
  });
}

TEST(EcDisableTone, RecordAndStatuses)
{
  ForEachSlot([](int) {
    int32_t size = 0;
    // A null size pointer is refused before the bad rate.
    EXPECT_EQ(DetectDisableToneGetSize(11025, nullptr), EcNullPointer);
    EXPECT_EQ(DetectDisableToneGetSize(11025, &size), EcBadRateOrSize);
    ASSERT_EQ(DetectDisableToneGetSize(16000, &size), EngineOk);
    EXPECT_EQ(size, 72);
    EXPECT_EQ(DetectDisableToneInit(nullptr, 9), EcNullPointer);
    uint8_t memory[72 + 1];
    EXPECT_EQ(DetectDisableToneInit(memory + 1, 9), EcBadRateOrSize);
    // At 16000 Hz the run limits and the gap are double those at 8000 Hz.
    const struct
    {
      int32_t rate, minimum, maximum, gap;
      float smoothing;
    } rates[] = { { 8000, 3304, 3728, 160, 0.96f }, { 16000, 6608, 7456, 320, 0.92f } };
    for (const auto & r : rates) {
      ASSERT_EQ(DetectDisableToneInit(memory + 1, r.rate), EngineOk);
      const DisableToneState * s = DisableToneRecord(memory + 1);
      // The record lies within the 72 reported bytes from memory + 1.
      EXPECT_LE(reinterpret_cast<const uint8_t *>(s + 1), memory + 1 + 72);
      EXPECT_EQ(s->runMinimum, r.minimum);
      EXPECT_EQ(s->runMaximum, r.maximum);
      EXPECT_EQ(s->gapLimit, r.gap);
      EXPECT_EQ(s->smoothing, r.smoothing);
    }
    const float one = 0;
    int32_t detected = 7;
    // A zero count and a null result pointer are both refused, and detected keeps its 7.
    EXPECT_EQ(DetectDisableToneF32(&one, 0, &detected, memory + 1), EcBadCount);
    EXPECT_EQ(DetectDisableToneF32(&one, 1, nullptr, memory + 1), EcNullPointer);
    EXPECT_EQ(detected, 7);
  });
}

TEST(EcDisableTone, DetectsTheSecondReversalAlikeInEverySlot)
{
  for (int32_t rate : { 8000, 16000 }) {
    SlotOutputs outputs;
    const std::vector<float> tone = DisableTone(rate, 1600, 450);
    const std::vector<float> steady = DisableTone(rate, 1600, 0);
    ForEachSlot([&](int slot) {
      alignas(16) uint8_t memory[72];
      // Block by block: the first detection comes with the second reversal.
      ASSERT_EQ(DetectDisableToneInit(memory, rate), EngineOk);
      int32_t firstBlock = -1;
      const int32_t block = 64;
      for (int32_t b = 0; b * block < int32_t(tone.size()); ++b) {
        int32_t detected = 0;
        ASSERT_EQ(Checked([&] {
          return DetectDisableToneF32(tone.data() + b * block, block, &detected, memory);
        }), EngineOk);
        if (detected && firstBlock < 0)
          firstBlock = b;
      }
      // The second reversal falls at 900 ms, which is 7200 samples at 8000 Hz, or block 112;
      // detection must come in blocks 112 to 114.
      const int32_t second = rate / 1000 * 900 / block;
      EXPECT_GE(firstBlock, second) << rate;
      EXPECT_LE(firstBlock, second + 2) << rate;
      // The final record of each slot is kept for the comparison across slots.
      outputs.Record(slot, memory, sizeof(DisableToneState));

      // One call over the whole stretch leaves the same record.
      alignas(16) uint8_t whole[72];
      ASSERT_EQ(DetectDisableToneInit(whole, rate), EngineOk);
      int32_t detected = 0;
      ASSERT_EQ(DetectDisableToneF32(tone.data(), int32_t(tone.size()), &detected, whole), EngineOk);
      EXPECT_EQ(detected, 1);
      // Block-by-block and single-call processing leave identical bytes, so splitting the input
      // does not change the detector's state.
      EXPECT_TRUE(SameBytes(whole, memory, sizeof(DisableToneState)));

      // A steady tone has no reversals.
      ASSERT_EQ(DetectDisableToneInit(whole, rate), EngineOk);
      ASSERT_EQ(DetectDisableToneF32(steady.data(), int32_t(steady.size()), &detected, whole), EngineOk);
      EXPECT_EQ(detected, 0);
    });
    // Every slot ends with the same record.
    EXPECT_TRUE(outputs.AllIdentical());
  }
}
