// The filter bank's integer real transform in every copy, with its
// conversions and the sibling kernels beside them.
#include "codec-engine/echo/int_fft/int_conversions.h"
#include "codec-engine/echo/int_fft/int_fft.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/realfft/real_ccs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

namespace {

// Builds a spec for one slot's copy from getSize's three sizes; it owns the spec memory and the
// work buffer, and spec points into memory.
struct IntSpec
{
  IntSpec(int slot, int32_t order, int32_t flag)
  {
    const FftRealIntCopy & copy = FftRealIntCopyOf(slot);
    int32_t specSize, initSize, workSize;
    EXPECT_EQ(copy.getSize(order, flag, 0, &specSize, &initSize, &workSize), EngineOk);
    memory.resize(size_t(specSize));
    // initSize is 0 at order 6, so one extra byte keeps the init buffer from being empty.
    init.resize(size_t(initSize) + 1);
    work.resize(size_t(workSize));
    EXPECT_EQ(copy.init(&spec, order, flag, 0, memory.data(), init.data()), EngineOk);
  }
  FftRealIntSpec * spec = nullptr;
  std::vector<uint8_t> memory, init, work;
};

} // namespace

TEST(EcIntFft, SizesStatusesAndTransforms)
{
  ForEachSlot([](int slot) {
    const FftRealIntCopy & copy = FftRealIntCopyOf(slot);
    int32_t s, i, w;
    // The float specification's sizes behind these hold for 32-bit pointers.
    const bool narrow = sizeof(void *) == 4;
    ASSERT_EQ(copy.getSize(6, 2, 0, &s, &i, &w), EngineOk);
    // The checked sizes hold only for 32-bit pointers, and for slot 0 only the init size is
    // checked.
    if (slot > 0 && narrow) {
      EXPECT_EQ(s, 448);
      EXPECT_EQ(w, 296);
    }
    EXPECT_EQ(i, 0);
    // Order 5: the SIMD copies' float specification holds recombination
    // tables there (256 bytes against 116).
    ASSERT_EQ(copy.getSize(5, 2, 0, &s, &i, &w), EngineOk);
    if (narrow) {
      EXPECT_EQ(s, slot == 0 ? 180 : 320);
    }
    EXPECT_EQ(w, 168);
    // Order 31 and scaling flag 3 are rejected.
    EXPECT_EQ(copy.getSize(31, 2, 0, &s, &i, &w), EngineBadOrder);
    EXPECT_EQ(copy.getSize(6, 3, 0, &s, &i, &w), EngineBadScalingFlag);

    for (int32_t order : { 0, 2, 6 }) {
      const int32_t n = 1 << order;
      IntSpec built(slot, order, FftScaleInverse);
      // A constant block: N c in Re0, zeros elsewhere.
      std::vector<int16_t> block(size_t(n), 300);
      // Filled with 55 so that any bin left unwritten fails the zero check.
      std::vector<int32_t> spectrum(size_t(n) + 2, 55);
      ASSERT_EQ(copy.forward(block.data(), spectrum.data(), built.spec, 0, built.work.data()), EngineOk);
      // For n = 64, Re0 = 300 * 64 = 19200.
      EXPECT_EQ(spectrum[0], 300 * n);
      // A single point has no Nyquist bin of its own.
      for (int32_t k = 1; k < (n == 1 ? 2 : n + 2); ++k)
        EXPECT_EQ(spectrum[size_t(k)], 0) << order << " " << k;
      // Back again with the inverse's 1/N, without a buffer.
      std::vector<int16_t> back(static_cast<size_t>(n));
      ASSERT_EQ(copy.inverse(spectrum.data(), back.data(), built.spec, 0, nullptr), EngineOk);
      EXPECT_EQ(back, block);
    }
    IntSpec four(slot, 2, FftScaleInverse);
    const int16_t impulse[4] = { 3, 0, 0, 0 };
    int32_t out[6];
    // Passing 1 here halves the result. A lone 3 has a flat spectrum, and 3 / 2 = 1.5 rounds to 2
    // in the real parts of bins 0, 1 and 2.
    ASSERT_EQ(copy.forward(impulse, out, four.spec, 1, four.work.data()), EngineOk);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[2], 2);
    EXPECT_EQ(out[4], 2);
    // Saturation of the inverse.
    const int32_t loud[6] = { 4 * 40000, 0, 0, 0, 0, 0 };
    int16_t samples[4];
    // Re0 = 160000 over N = 4 gives 40000, which clamps to 32767.
    ASSERT_EQ(copy.inverse(loud, samples, four.spec, 0, four.work.data()), EngineOk);
    EXPECT_EQ(samples[0], 32767);
    // Random blocks against a double-precision transform.
    IntSpec big(slot, 6, FftScaleInverse);
    std::vector<int16_t> x(64);
    for (size_t k = 0; k < x.size(); ++k)
      x[k] = int16_t((k * 7919 + 13) % 20001) - 10000;
    std::vector<int32_t> spectrum(66);
    ASSERT_EQ(copy.forward(x.data(), spectrum.data(), big.spec, 2, big.work.data()), EngineOk);
    for (int32_t k = 0; k <= 32; ++k) {
      double re = 0.0, im = 0.0;
      for (int32_t j = 0; j < 64; ++j) {
        re += x[size_t(j)] * std::cos(2 * 3.14159265358979 * k * j / 64.0);
        im -= x[size_t(j)] * std::sin(2 * 3.14159265358979 * k * j / 64.0);
      }
      // Passing 2 divides by 4, so the reference is divided by 4, with 1.5 allowed for integer
      // rounding.
      EXPECT_NEAR(spectrum[size_t(2 * k)], re / 4, 1.5) << k;
      EXPECT_NEAR(spectrum[size_t(2 * k + 1)], im / 4, 1.5) << k;
    }
    FftRealIntSpec bogus = {};
    // A zeroed spec fails its tag check, and a null source is reported even though the buffer is
    // also null.
    EXPECT_EQ(copy.forward(x.data(), spectrum.data(), &bogus, 0, nullptr), EngineBadTag);
    EXPECT_EQ(copy.forward(nullptr, spectrum.data(), big.spec, 0, nullptr), EngineNullPointer);
  });
}

TEST(EcIntFft, ConversionsAndSiblings)
{
  // Source, destination, length, rounding mode and a final 0.
  typedef int32_t (*ToInt)(const float *, int32_t *, int32_t, int32_t, int32_t);
  const ToInt copies[6] = { ConvertF32ToI32Scale_Generic, ConvertF32ToI32Scale_Sse2, ConvertF32ToI32Scale_Sse3,
                            ConvertF32ToI32Scale_Ssse3, ConvertF32ToI32Scale_Sse41, ConvertF32ToI32Scale_Avx };
  for (int slot = 0; slot < 6; ++slot) {
    if (!HostRunsSlot(slot))
      continue;
    SCOPED_TRACE(slot);
    const float in[6] = { 2.5f, -2.5f, 3.5f, -2.7f, 3e9f, NAN };
    int32_t out[6];
    const struct
    {
      int32_t mode;
      int32_t expected[6];
    } cases[] = { { 1, { 2, -2, 4, -3, INT32_MAX, 0 } }, { 0, { 2, -2, 3, -2, INT32_MAX, 0 } },
                  { 2, { 3, -3, 4, -3, INT32_MAX, 0 } } };
    for (const auto & c : cases) {
      ASSERT_EQ(copies[slot](in, out, 6, c.mode, 0), EngineOk);
      for (int k = 0; k < 6; ++k)
        EXPECT_EQ(out[k], c.expected[k]) << c.mode << " " << k;
    }
    EXPECT_EQ(copies[slot](in, nullptr, 6, 1, 0), EngineNullPointer);
    EXPECT_EQ(copies[slot](in, out, 0, 1, 0), EngineBadLength);
  }
  const int64_t wide[5] = { 3, -3, 5, int64_t(1) << 40, -(int64_t(1) << 40) };
  int32_t narrow[5];
  // A shift of 1 rounds half away from zero: 3 gives 2, -3 gives -2 and 5 gives 3, while ±2^39
  // clamp to the int32 limits.
  ConvertI64ToI32ShiftCore_Sse2(wide, narrow, 5, 1);
  EXPECT_EQ(narrow[0], 2);
  EXPECT_EQ(narrow[1], -2);
  EXPECT_EQ(narrow[2], 3);
  EXPECT_EQ(narrow[3], INT32_MAX);
  EXPECT_EQ(narrow[4], INT32_MIN);
  float levels[3] = { 1.0f, 5.0f, NAN };
  // Mode 1 caps at 2.0, and NaN becomes the cap; mode 0 below raises values up to 2.0 instead.
  ThresholdF32InPlaceCore(2.0f, levels, 3, 1);
  EXPECT_EQ(levels[0], 1.0f);
  EXPECT_EQ(levels[1], 2.0f);
  EXPECT_EQ(levels[2], 2.0f);
  const float src[2] = { 1.0f, 5.0f };
  float dst[2];
  ThresholdF32Core(2.0f, src, dst, 2, 0);
  EXPECT_EQ(dst[0], 2.0f);
  EXPECT_EQ(dst[1], 5.0f);
}

// The float forward transform in Perm order by name, every copy: the CCS
// spectrum of the same copy with Re(N/2) in place of Im0.
TEST(EcIntFft, ForwardPermIsTheCcsSpectrumReordered)
{
  typedef int32_t (*Perm)(const float *, float *, const FftRealSpec *, uint8_t *);
  typedef int32_t (*InitAlloc)(FftRealSpec **, int32_t, int32_t, int32_t);
  const Perm perms[] = { FftRealForwardPerm_Generic, FftRealForwardPerm_Sse2,  FftRealForwardPerm_Sse3,
                         FftRealForwardPerm_Ssse3,   FftRealForwardPerm_Sse41, FftRealForwardPerm_Avx };
  const InitAlloc inits[] = { FftRealInitAlloc_Generic, FftRealInitAlloc_Sse2,  FftRealInitAlloc_Sse3,
                              FftRealInitAlloc_Ssse3,   FftRealInitAlloc_Sse41, FftRealInitAlloc_Avx };
  ForEachSlot([&](int slot) {
    for (int32_t order : { 3, 7 }) {
      const int32_t n = int32_t(1) << order;
      FftRealSpec * spec = nullptr;
      ASSERT_EQ(inits[slot](&spec, order, FftScaleNone, 0), EngineOk);
      std::vector<float> x(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i)
        x[size_t(i)] = float((i * 37) % 11) - 5.0f;
      // perm starts at 99 so that untouched slots show up.
      std::vector<float> ccs(size_t(n) + 2), perm(size_t(n) + 2, 99.0f);
      ASSERT_EQ(FftRealForwardCcs(x.data(), ccs.data(), spec, nullptr), EngineOk);
      ASSERT_EQ(perms[slot](x.data(), perm.data(), spec, nullptr), EngineOk);
      EXPECT_EQ(perm[0], ccs[0]);
      // Perm order puts Re(N/2), which CCS keeps at index n, into slot 1 in place of the
      // always-zero Im0.
      EXPECT_EQ(perm[1], ccs[size_t(n)]);
      for (int32_t i = 2; i < n; ++i)
        EXPECT_EQ(perm[size_t(i)], ccs[size_t(i)]) << order << " " << i;
      FftRealFree(spec);
    }
  });
}
