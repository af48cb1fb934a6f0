// The canceller's transform entries: the complex specification with its
// forward transform and the real transforms in CCS layout, per slot against a
// double-precision transform.
#include "codec-engine/fft/complex_spec.h"
#include "codec-engine/fft/fft_support.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/realfft/real_ccs.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine_test;

namespace {

struct ComplexSpec
{
  // Status holds the first failing result, so a refused build can be checked. After a failed size
  // query, spec stays null and nothing is allocated.
  ComplexSpec(int32_t order, int32_t flag)
  {
    int32_t specSize, initSize, workSize;
    status = FftCplxGetSize(order, flag, 2, &specSize, &initSize, &workSize);
    if (status != EngineOk)
      return;
    memory.resize(size_t(specSize));
    // init and work get one spare byte, because the tests pass work at data() + 1, a deliberately
    // misaligned address, and still need workSize bytes after it.
    init.resize(size_t(initSize) + 1);
    work.resize(size_t(workSize) + 1);
    status = FftCplxInit(&spec, order, flag, 2, memory.data(), init.data());
  }
  int32_t status;
  FftCplxSpec * spec = nullptr;
  std::vector<uint8_t> memory, init, work;
};

// Built through the entries, as the canceller builds its own, by the copies
// of the current slot.
struct RealSpec
{
  // Unlike ComplexSpec, this wrapper only records failures through EXPECT_EQ and keeps no status.
  RealSpec(int32_t order, int32_t flag)
  {
    int32_t specSize, initSize, workSize;
    EXPECT_EQ(FftRealGetSize(order, flag, 2, &specSize, &initSize, &workSize), EngineOk);
    memory.resize(size_t(specSize));
    init.resize(size_t(initSize) + 1);
    work.resize(size_t(workSize) + 1);
    EXPECT_EQ(FftRealInit(&spec, order, flag, 2, memory.data(), init.data()), EngineOk);
  }
  FftRealSpec * spec = nullptr;
  std::vector<uint8_t> memory, init, work;
};

} // namespace

TEST(EcComplexSpec, SizesAndStatusesPerSlot)
{
  ForEachSlot([](int slot) {
    int32_t specSize = 0, initSize = 0, workSize = 0;
    // The refusals cover a negative order, a null size pointer and scaling flag 3.
    EXPECT_EQ(FftCplxGetSize(-1, 1, 0, &specSize, &initSize, &workSize), EngineBadOrder);
    EXPECT_EQ(FftCplxGetSize(7, 1, 0, nullptr, &initSize, &workSize), EngineNullPointer);
    EXPECT_EQ(FftCplxGetSize(7, 3, 0, &specSize, &initSize, &workSize), EngineBadScalingFlag);
    ASSERT_EQ(FftCplxGetSize(7, 1, 2, &specSize, &initSize, &workSize), EngineOk);
    // At order 7 (n = 128) the spec takes 9 * 128 + 192 = 1344 bytes. The work buffer takes 8 *
    // 128 + 32 = 1056 bytes, except in slot 0, which needs none.
    EXPECT_EQ(specSize, 9 * 128 + 192);
    EXPECT_EQ(initSize, 0);
    EXPECT_EQ(workSize, slot == 0 ? 0 : 8 * 128 + 32);
    ASSERT_EQ(FftCplxGetSize(3, 8, 2, &specSize, &initSize, &workSize), EngineOk);
    EXPECT_EQ(specSize, int32_t(sizeof(FftCplxSpec)) + 32);
    // Above the block orders: the large-order set-up's sizes, the index
    // table, the header and the sine table of the order.
    const int32_t large = slot == 0 ? 11 : 18, n = int32_t(1) << large;
    const int32_t header = ((int32_t(sizeof(FftCplxSpec)) + 31) & ~31) + 32;
    ASSERT_EQ(FftCplxGetSize(large, 1, 2, &specSize, &initSize, &workSize), EngineOk);
    EXPECT_EQ(specSize, (slot == 0 ? 12320 : 2228256) + n + 32 + header);
    EXPECT_EQ(initSize, n + 64);
    EXPECT_EQ(workSize, slot == 0 ? 0 : 131104);
    // Order 28 is past the largest accepted order.
    EXPECT_EQ(FftCplxGetSize(28, 1, 2, &specSize, &initSize, &workSize), EngineBadOrder);

    ComplexSpec refused(7, 5);
    EXPECT_EQ(refused.status, EngineBadScalingFlag);
    ComplexSpec built(7, 1);
    ASSERT_EQ(built.status, EngineOk);
    // Init must hand back a 32-byte-aligned spec. Flag 1 stores the forward scale 1 / n, here
    // 1/128.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(built.spec) % 32, 0u);
    EXPECT_EQ(built.spec->id, FftCplxSpecId);
    EXPECT_EQ(built.spec->scaleFactor, 1.0f / 128);
    float data[2] = {};
    EXPECT_EQ(FftCplxForward(data, data, nullptr, nullptr), EngineNullPointer);
    EXPECT_EQ(FftCplxForward(nullptr, data, built.spec, nullptr), EngineNullPointer);
    // With a changed id, the spec is refused as a bad tag rather than used.
    built.spec->id = 6;
    EXPECT_EQ(FftCplxForward(data, data, built.spec, nullptr), EngineBadTag);
  });
}

TEST(EcComplexSpec, ForwardAgainstTheReference)
{
  ForEachSlot([](int slot) {
    // The orders run from 0 up to 12 in the slots that have them; slot 0 repeats order 10 instead.
    for (int32_t order : { 0, 1, 2, 3, 4, 5, 6, 7, 10, slot == 0 ? 10 : 12 })
      for (int32_t flag : { 1, 8 }) {
        SCOPED_TRACE(order);
        ComplexSpec built(order, flag);
        ASSERT_EQ(built.status, EngineOk);
        const int32_t n = int32_t(1) << order;
        const std::vector<float> x = RandomFloats(size_t(2 * n), 7 + order);
        std::vector<Cd> reference = ReferenceTransform(ToComplex(x), Forward);
        // Flag 1 divides the forward result by n; flag 8 leaves it unscaled.
        if (flag == 1)
          for (Cd & value : reference)
            value /= n;
        for (bool inPlace : { false, true }) {
          std::vector<float> src = x, dst(size_t(2 * n));
          float * out = inPlace ? src.data() : dst.data();
          // The in-place run passes no work buffer; the out-of-place run passes the misaligned
          // one.
          uint8_t * work = inPlace ? nullptr : built.work.data() + 1;
          ASSERT_EQ(Checked([&] { return FftCplxForward(src.data(), out, built.spec, work); }),
                    EngineOk);
          EXPECT_LE(RelativeError(std::vector<float>(out, out + 2 * n), reference),
                    TransformBound(order));
        }
      }
  });
}

TEST(EcRealCcs, ForwardAndInverseAgainstTheReference)
{
  ForEachSlot([](int) {
    for (int32_t order : { 1, 2, 3, 4, 5, 6, 7, 8, 10 })
      for (int32_t flag : { 1, 2, 8 }) {
        SCOPED_TRACE(order);
        RealSpec built(order, flag);
        const int32_t n = int32_t(1) << order;
        const std::vector<float> x = RandomFloats(size_t(n), 3 + order);
        std::vector<Cd> signal(x.begin(), x.end());
        std::vector<Cd> spectrum = ReferenceTransform(signal, Forward);
        // A real input's spectrum is kept only up to bin n / 2. CCS stores bins 0 to n / 2 as n +
        // 2 interleaved floats.
        spectrum.resize(size_t(n / 2 + 1));
        if (flag == 1)
          for (Cd & value : spectrum)
            value /= n;

        std::vector<float> ccs(size_t(n) + 2);
        ASSERT_EQ(Checked([&] {
          return FftRealForwardCcs(x.data(), ccs.data(), built.spec, built.work.data() + 1);
        }), EngineOk);
        EXPECT_LE(RelativeError(ccs, spectrum), TransformBound(order));
        // Bins 0 and n / 2 of a real signal are real, so their imaginary slots must be exactly
        // zero.
        EXPECT_EQ(ccs[1], 0.0f);
        EXPECT_EQ(ccs[size_t(n) + 1], 0.0f);

        // Back again, in place and without a work buffer: n x unless one
        // direction divides by n.
        std::vector<Cd> expected(size_t(n) / 2);
        // Only flag 8 leaves both directions unscaled, so the round trip gives n times the input.
        // The samples are paired into complex values because RelativeError compares interleaved
        // floats.
        const double gain = flag == 8 ? double(n) : 1.0;
        for (int32_t i = 0; i < n / 2; ++i)
          expected[size_t(i)] = Cd(gain * x[size_t(2 * i)], gain * x[size_t(2 * i + 1)]);
        std::vector<float> back = ccs;
        ASSERT_EQ(Checked([&] {
          return FftRealInverseCcs(back.data(), back.data(), built.spec, nullptr);
        }), EngineOk);
        back.resize(size_t(n));
        // Two transforms are run, so twice the single-transform bound is allowed.
        EXPECT_LE(RelativeError(back, expected), 2 * TransformBound(order));
      }
    RealSpec small(6, 2);
    float data[66] = {};
    // A null destination and a null spec are both refused.
    EXPECT_EQ(FftRealForwardCcs(data, nullptr, small.spec, nullptr), EngineNullPointer);
    EXPECT_EQ(FftRealInverseCcs(data, data, nullptr, nullptr), EngineNullPointer);
  });
}
