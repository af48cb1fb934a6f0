// The block filter's record, update and pair comparison in every slot.
#include "codec-engine/echo/block_filter/block_filter.h"
#include "codec-engine/core/dispatch.h"
#include "codec-engine/echo/canceller/mode0.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

namespace {

// k spectra of n bins and their pointer list.
struct SpectrumSet
{
  // Lays the k spectra end to end in one buffer, so spectrum j starts at bin j·n: with k = 3 and n
  // = 9, list[2] points at bins[18].
  SpectrumSet(int32_t k, int32_t n) : bins(size_t(k * n)), list(size_t(k))
  {
    for (int32_t j = 0; j < k; ++j)
      list[size_t(j)] = bins.data() + j * n;
  }
  std::vector<ComplexF32> bins;
  std::vector<ComplexF32 *> list;
  // The writable pointer list, for the calls that change the spectra in place; reads() gives the
  // same pointers as read-only.
  ComplexF32 * const * lists() { return list.data(); }
  const ComplexF32 * const * reads() { return list.data(); }
};

struct Record
{
  // The reported size is 16·n + 96 bytes; the extra 32 leave room for the record to start at its
  // 16-byte boundary past any offset.
  Record(int32_t n, int32_t k, int32_t rate, size_t offset = 0) : memory(16 * n + 96 + 32)
  {
    at = memory.data() + offset;
    EXPECT_EQ(EcFilterStateInit(at, n, 64, k, rate), EngineOk);
  }
  // Goes through EcFilterRecord because the record may begin past `at` when `at` is unaligned.
  EcFilterState * operator->() { return EcFilterRecord(at); }
  float * array(EcFilterArrayIndex index) { return EcFilterArray(EcFilterRecord(at), index); }
  std::vector<uint8_t> memory;
  uint8_t * at;
};

} // namespace

TEST(EcFilterState, SizesChecksInCountRatePointerOrder)
{
  ForEachSlot([](int) {
    int32_t size = 0;
    EXPECT_EQ(EcFilterStateGetSize(1, 64, 3, 8000, &size), EngineOk);
    // Both sizes fit 16·n + 96: 16 + 96 = 112, and 1040 + 96 = 1136.
    EXPECT_EQ(size, 112);
    EXPECT_EQ(EcFilterStateGetSize(65, 1, 50, 16000, &size), EngineOk);
    EXPECT_EQ(size, 1136);
    // Each later call fixes the earlier call's fault, so the statuses give the order of checks:
    // counts first, then the rate (11025 is refused), then the pointer.
    EXPECT_EQ(EcFilterStateGetSize(0, 64, 1, 8000, nullptr), EcBadCount);
    EXPECT_EQ(EcFilterStateGetSize(65, 64, 0, 8000, nullptr), EcBadCount);
    EXPECT_EQ(EcFilterStateGetSize(65, 64, 1, 11025, nullptr), EcBadRateOrSize);
    EXPECT_EQ(EcFilterStateGetSize(65, 64, 1, 8000, nullptr), EcNullPointer);
    EXPECT_EQ(EcFilterStateInit(nullptr, 65, 0, 1, 8000), EcBadCount);
    EXPECT_EQ(EcFilterStateInit(nullptr, 65, 64, 1, 11025), EcBadRateOrSize);
    EXPECT_EQ(EcFilterStateInit(nullptr, 65, 64, 1, 8000), EcNullPointer);
    EXPECT_EQ(EcFilterStateReset(nullptr), EcNullPointer);
  });
}

TEST(EcFilterState, InitLaysOutTheRecordWithItsFactors)
{
  const struct
  {
    int32_t rate;
    float a15, a9, a20, a10;
  } rates[] = { { 8000, 0.60888886f, 0.50617284f, 0.68f, 0.52f },
                { 16000, 0.7688889f, 0.654321f, 0.82f, 0.68f } };
  ForEachSlot([&](int) {
    for (const auto & r : rates)
      for (size_t offset : { 0, 1 }) {
        // The 0xCD fill lets the byte just past the reported size show whether init wrote beyond
        // it; 48 spare bytes cover the alignment skip and the offset.
        std::vector<uint8_t> memory(1136 + 48, 0xCD);
        const uintptr_t start = reinterpret_cast<uintptr_t>(memory.data());
        // This lands on a 16-byte boundary plus offset; when the buffer is already aligned the
        // skip is a full 16 bytes.
        uint8_t * at = memory.data() + (16 - start % 16) + offset;
        ASSERT_EQ(Checked([&] { return EcFilterStateInit(at, 65, 64, 25, r.rate); }), EngineOk);
        EcFilterState * record = EcFilterRecord(at);
        // With offset 1 the record moves forward 15 bytes to the next 16-byte boundary; with
        // offset 0 it starts at `at`.
        EXPECT_EQ(reinterpret_cast<uint8_t *>(record) - at, offset == 0 ? 0 : 15);
        EXPECT_FLOAT_EQ(record->alpha15ms, r.a15);
        EXPECT_FLOAT_EQ(record->alpha9ms, r.a9);
        EXPECT_FLOAT_EQ(record->alpha20ms, r.a20);
        EXPECT_FLOAT_EQ(record->alpha10ms, r.a10);
        // 100000 · 65 · 25 = 1.625e8, computed in double and then rounded to float.
        EXPECT_EQ(record->powerFloor, float(100000.0 * 65 * 25));
        EXPECT_EQ(record->floorStep, float(0.05 / double(record->powerFloor)));
        EXPECT_EQ(record->resetLevel, 1.0f);
        EXPECT_EQ(record->resetIndicator, 1.0f);
        EXPECT_EQ(record->refEnergyValid, 0);
        // Four arrays of 65 values lie back to back from the background error power array, and all
        // of them start at zero.
        const float * arrays = EcFilterArray(record, EcFilterBgErrorPower);
        for (int32_t i = 0; i < 4 * 65; ++i)
          ASSERT_EQ(arrays[i], 0.0f);
        // The whole record lies within the reported size from the address.
        EXPECT_LE(reinterpret_cast<const uint8_t *>(arrays + 4 * 65), at + 1136);
        EXPECT_EQ(at[1136], 0xCD);
      }
  });
}

namespace {

// The step-size cores in slot order, so an index from ReadCpuSlot picks the copy for the running
// slot.
int32_t (*const stepCores[])(const ComplexF32 * const *, const ComplexF32 *, double *, float, void *) = {
  EcFilterStepSizesCore_Generic, EcFilterStepSizesCore_Sse2, EcFilterStepSizesCore_Sse3,
  EcFilterStepSizesCore_Ssse3, EcFilterStepSizesCore_Sse41, EcFilterStepSizesCore_Avx };

} // namespace

TEST(EcFilterUpdate, OutputStepsAndAdaptation)
{
  ForEachSlot([](int) {
    const int32_t n = 9, k = 3;
    // The values vary with the index, so every bin of every partition differs.
    SpectrumSet x(k, n), w(k, n);
    for (size_t i = 0; i < x.bins.size(); ++i) {
      x.bins[i] = { 0.5f * float(i) - 3.0f, 0.25f * float(i % 5) };
      w.bins[i] = { 0.125f * float(i % 7), -0.5f + 0.0625f * float(i) };
    }
    std::vector<ComplexF32> y(static_cast<size_t>(n));
    // Each output bin is the sum over partitions of the complex products x·w; the reference
    // repeats this in double, within a relative 1e-5.
    ASSERT_EQ(Checked([&] { return EcFilterOutput(x.reads(), w.reads(), y.data(), k, n); }), EngineOk);
    for (int32_t i = 0; i < n; ++i) {
      double re = 0, im = 0;
      for (int32_t j = 0; j < k; ++j) {
        const ComplexF32 a = x.list[j][i], b = w.list[j][i];
        re += double(a.re) * b.re - double(a.im) * b.im;
        im += double(a.re) * b.im + double(a.im) * b.re;
      }
      EXPECT_NEAR(y[i].re, re, 1e-5 * (1 + std::fabs(re)));
      EXPECT_NEAR(y[i].im, im, 1e-5 * (1 + std::fabs(im)));
    }
    EXPECT_EQ(EcFilterOutput(x.reads(), w.reads(), nullptr, k, n), EcNullPointer);
    // A null output and zero counts are refused; 4097 bins with 256 partitions return the size
    // status, while 4098 bins with one partition return the bin-count status.
    EXPECT_EQ(EcFilterOutput(x.reads(), w.reads(), y.data(), 0, 0), EcBadBinCount);
    EXPECT_EQ(EcFilterOutput(x.reads(), w.reads(), y.data(), 256, 4097), EcBadRateOrSize);
    EXPECT_EQ(EcFilterOutput(x.reads(), w.reads(), y.data(), 1, 4098), EcBadBinCount);

    // Steps: a silent partition ring gives the floor step everywhere; a loud
    // bin gets 0.5 over the power of the current partitions.
    Record record(n, k, 8000);
    SpectrumSet silent(k, n);
    std::vector<double> steps(static_cast<size_t>(n));
    const float far[1] = {}, near[1] = {};
    ASSERT_EQ(EcFilterStepSizes(far, near, silent.reads(), nullptr, steps.data(), record.at), EngineOk);
    // With every partition silent, every bin gets the record's floorStep exactly.
    for (double step : steps)
      EXPECT_EQ(step, double(record->floorStep));
    EXPECT_EQ(EcFilterStepSizes(nullptr, near, silent.reads(), nullptr, steps.data(), record.at),
              EcNullPointer);
    // The core itself refuses a numerator of 1.5 with the rate-or-size status.
    EXPECT_EQ(EcFilterStepSizesCore_Generic(silent.reads(), nullptr, steps.data(), 1.5f, record.at),
              EcBadRateOrSize);
    silent.list[0][2] = { 3000.0f, 4000.0f };   // power 2.5e7 > floor 2.7e6
    const float floor = record->powerFloor;
    // Bin 4 carries the floor's own power.
    silent.list[0][4] = { std::sqrt(floor), 0.0f };
    ASSERT_EQ(EcFilterStepSizes(far, near, silent.reads(), nullptr, steps.data(), record.at), EngineOk);
    // 0.5 / 2.5e7 = 2e-8; bin 3 stays silent and keeps the floor step.
    EXPECT_DOUBLE_EQ(steps[2], 0.5 / 2.5e7);
    EXPECT_EQ(steps[3], double(record->floorStep));
    EXPECT_EQ(record.array(EcFilterInputPowerSum)[2], 2.5e7f);   // k - 1 = 2 partitions kept
    // Mode 0's step-size rule is the slot's core with the caller's numerator.
    std::vector<double> viaMode(static_cast<size_t>(n)), viaCore(static_cast<size_t>(n));
    // Each step call updates its record, for instance the power sum checked above, so both paths
    // need fresh and identical records to give equal steps.
    Record second(n, k, 8000), third(n, k, 8000);
    ASSERT_EQ(EcMode0StepSizes(silent.reads(), nullptr, viaMode.data(), 0.5f, second.at),
              stepCores[ReadCpuSlot()](silent.reads(), nullptr, viaCore.data(), 0.5f, third.at));
    EXPECT_EQ(viaMode, viaCore);

    // Adaptation: a negative step refuses the call and writes nothing.
    SpectrumSet before = w;
    std::vector<double> some(size_t(n), 1e-3);
    // One negative step among the n is enough to refuse the whole call.
    some[5] = -1e-9;
    std::vector<ComplexF32> e(size_t(n), { 1.0f, -2.0f });
    EXPECT_EQ(EcFilterAdapt(some.data(), x.reads(), e.data(), w.lists(), k, n), EcBadLength);
    // A zero step is accepted and leaves bin 5's coefficients as they were.
    some[5] = 0.0;
    ASSERT_EQ(Checked([&] { return EcFilterAdapt(some.data(), x.reads(), e.data(), w.lists(), k, n); }),
              EngineOk);
    // w is compared with its state before both calls, which also shows that the refused call left
    // it alone.
    for (int32_t j = 0; j < k; ++j)
      for (int32_t i = 0; i < n; ++i) {
        const ComplexF32 a = x.list[j][i], old = before.bins[size_t(j * n + i)];
        const double s = some[i];
        // The expected increment is step · e · conj(x) with e = 1 − 2i, computed in double and
        // rounded to float before it is added, as the exact comparison needs.
        const float re = float(s * 1.0 * a.re + s * -2.0 * a.im);
        const float im = float(s * -2.0 * a.re - s * 1.0 * a.im);
        EXPECT_EQ(w.list[j][i].re, old.re + re);
        EXPECT_EQ(w.list[j][i].im, old.im + im);
      }
  });
}

TEST(EcFilterUpdate, DoubleToFloatClampsToTheFiniteRange)
{
  int32_t (*const copies[])(const double *, float *, int32_t) = {
    ConvertF64ToF32_Generic, ConvertF64ToF32_Sse2, ConvertF64ToF32_Sse3,
    ConvertF64ToF32_Ssse3, ConvertF64ToF32_Sse41, ConvertF64ToF32_Avx };
  ForEachSlot([&](int slot) {
    // Beyond float range, negative infinity, an ordinary value and NaN.
    const double src[4] = { 1e39, -INFINITY, 0.1, NAN };
    float dst[4];
    ASSERT_EQ(Checked([&] { return copies[slot](src, dst, 4); }), EngineOk);
    EXPECT_EQ(dst[0], 3.4028235e38f);
    EXPECT_EQ(dst[1], -3.4028235e38f);
    EXPECT_EQ(dst[2], 0.1f);
    // Only the generic copy passes NaN through; every other slot writes the largest float.
    if (slot == 0)
      EXPECT_TRUE(std::isnan(dst[3]));
    else
      EXPECT_EQ(dst[3], 3.4028235e38f);
    // A zero count is refused with the length status.
    EXPECT_EQ(copies[slot](src, dst, 0), EcBadLength);
  });
}

TEST(EcFilterPair, TakeOverPutBackAndLevels)
{
  ForEachSlot([](int) {
    const int32_t n = 4, k = 2;
    {
      // A fresh record with silence copies nothing and reports 1.
      Record record(n, k, 8000);
      SpectrumSet bg(k, n), fg(k, n);
      std::vector<ComplexF32> ebg(static_cast<size_t>(n)), efg(static_cast<size_t>(n));
      float indicator = 0;
      ASSERT_EQ(EcFilterPairCompare(ebg.data(), efg.data(), bg.lists(), fg.lists(), &indicator,
                                    record.at), EngineOk);
      // With silent errors the indicator reads 1 and the reset level stays at its initial 1.
      EXPECT_EQ(indicator, 1.0f);
      EXPECT_EQ(record->resetLevel, 1.0f);
      EXPECT_EQ(EcFilterPairCompare(ebg.data(), efg.data(), bg.lists(), fg.lists(), nullptr,
                                    record.at), EcNullPointer);
    }
    Record record(n, k, 8000);
    SpectrumSet bg(k, n), fg(k, n);
    for (int32_t j = 0; j < k; ++j)
      for (int32_t i = 0; i < n; ++i) {
        // Every foreground coefficient is −5 + 2i, so any copy in either direction shows in the
        // real parts.
        bg.list[j][i] = { 1.0f + float(i), float(j) };
        fg.list[j][i] = { -5.0f, 2.0f };
      }
    // Settled background energy at every bin.
    float * energy = record.array(EcFilterBgCoeffEnergy);
    // This is exactly the background coefficients' energy at bin i over both partitions: (1+i)² +
    // (1+i)² + 1. Bin 0 gives 3.
    for (int32_t i = 0; i < n; ++i)
      energy[i] = (1.0f + float(i)) * (1.0f + float(i)) * 2 + 1;
    // Bin 0: background error far below; bin 1: far above; bins 2, 3 silent.
    std::vector<ComplexF32> ebg = { { 1, 0 }, { 10, 0 }, { 0, 0 }, { 0, 0 } };
    // The error powers are 1 against 100 at bin 0, and 100 against 1 at bin 1.
    std::vector<ComplexF32> efg = { { 10, 0 }, { 1, 0 }, { 0, 0 }, { 0, 0 } };
    float indicator = 0;
    ASSERT_EQ(Checked([&] {
      return EcFilterPairCompare(ebg.data(), efg.data(), bg.lists(), fg.lists(), &indicator, record.at);
    }), EngineOk);
    for (int32_t j = 0; j < k; ++j) {
      EXPECT_EQ(fg.list[j][0].re, 1.0f);   // taken over
      EXPECT_EQ(bg.list[j][1].re, -5.0f);  // put back
      EXPECT_EQ(fg.list[j][2].re, -5.0f);  // untouched
      EXPECT_EQ(bg.list[j][3].re, 4.0f);
    }
    // After a take-over the foreground's error power copies the background's, and after a put-back
    // the reverse.
    EXPECT_EQ(record.array(EcFilterFgErrorPower)[0], record.array(EcFilterBgErrorPower)[0]);
    EXPECT_EQ(record.array(EcFilterBgErrorPower)[1], record.array(EcFilterFgErrorPower)[1]);
    // Take-over carried more than a tenth of the total: the level moves to 0.
    EXPECT_FLOAT_EQ(record->resetLevel, 0.68f);
    // 0.68 equals the 8000 Hz alpha20ms from the init test, one smoothing step of the level from 1
    // toward 0; the indicator still reads 1.
    EXPECT_FLOAT_EQ(indicator, 1.0f);
  });
}
