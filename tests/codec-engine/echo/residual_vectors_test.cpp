// The residual step's vector routines in every slot.
#include "codec-engine/echo/residual_vectors/residual_vectors.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/harness/named_copies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <emmintrin.h>
#include <vector>

using namespace engine_test;

TEST(EcResidualVectors, ReciprocalsWithAndWithoutFloor)
{
  ForEachSlot([](int slot) {
    const double src[5] = { 0.0, 0.5, -0.5, 2.0, -4.0 };
    double dst[5] = {};
    ASSERT_EQ(Checked([&] { return EcReciprocalF64(src, dst, 5, 1.0); }), EngineOk);
    const double floored[5] = { 1.0, 1.0, -1.0, 0.5, -0.25 };
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(dst[i], floored[i]) << i;
    double zeros[4] = { 2.0, 0.0, -0.0, 4.0 };
    EXPECT_EQ(EcReciprocalInPlaceF64(zeros, 4, 0.0), EcWarningZero);
    EXPECT_EQ(zeros[0], 0.5);
    EXPECT_EQ(zeros[1], INFINITY);
    // The SIMD copies keep the sign of the zero.
    EXPECT_EQ(zeros[2], slot == 0 ? INFINITY : -INFINITY);
    double powers[5] = { 1.0, 2.0, 4.0, 8.0, 16.0 };
    EXPECT_EQ(EcReciprocalInPlaceF64(powers, 5, 0.0), EngineOk);
    EXPECT_EQ(powers[4], 0.0625);
    EXPECT_EQ(EcReciprocalF64(src, dst, 5, -1.0), EcBadLevel);
    EXPECT_EQ(EcReciprocalF64(src, dst, 0, 1.0), EcBadLength);
    EXPECT_EQ(EcReciprocalF64(nullptr, dst, 0, -1.0), EcNullPointer);
  });
}

// The SIMD copies form four reciprocals from one division: within a few
// units in the last place of the quotient, every length and alignment, with
// the fallbacks for zeros, infinities and products past the double range.
TEST(EcResidualVectors, ReciprocalsOfTheSimdCopies)
{
  ForEachSlot([](int slot) {
    if (slot == 0)
      return;
    std::vector<double> src(40), dst(41);
    for (int i = 0; i < 40; ++i)
      src[i] = (i % 3 ? 1.0 : -1.0) * (0.25 + 0.37 * i) * std::pow(10.0, i % 5 - 2);
    for (double floor : { 0.0, 0.3 })
      for (int offset : { 0, 1 })
        for (int n : { 1, 3, 4, 7, 8, 9, 13, 39 }) {
          ASSERT_EQ(EcReciprocalF64(src.data() + offset, dst.data() + 1 - offset, n, floor), EngineOk);
          for (int i = 0; i < n; ++i) {
            const double x = src[offset + i];
            const double expected = 1.0 / (std::fabs(x) > floor ? x : std::copysign(floor, x));
            EXPECT_NEAR(dst[1 - offset + i], expected, 4e-16 * std::fabs(expected)) << n << " " << i;
          }
        }
    // A zero and an infinity in one group of eight; huge values overflow the
    // product of four in the floor path.
    double mixed[8] = { 2.0, 0.0, 4.0, INFINITY, -0.0, 8.0, 0.5, -2.0 };
    EXPECT_EQ(EcReciprocalInPlaceF64(mixed, 8, 0.0), EcWarningZero);
    const double inverses[8] = { 0.5, INFINITY, 0.25, 0.0, -INFINITY, 0.125, 2.0, -0.5 };
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(mixed[i], inverses[i]) << i;
    double huge[8] = { 1e300, 1e300, 1e300, 1e300, 1e300, 1e300, -1e300, NAN };
    EXPECT_EQ(EcReciprocalInPlaceF64(huge, 8, 1.0), EngineOk);
    EXPECT_EQ(huge[0], 1e-300);
    EXPECT_EQ(huge[6], -1e-300);
    EXPECT_EQ(huge[7], 1.0);
    // Exceptions unmasked by the caller never trap and the register comes
    // back as it was.
    const unsigned int saved = _mm_getcsr();
    _mm_setcsr(saved & ~0x0200u);
    double z[4] = { 0.0, 1.0, 0.0, 2.0 };
    EXPECT_EQ(EcReciprocalInPlaceF64(z, 4, 0.0), EcWarningZero);
    const unsigned int after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(after, saved & ~0x0200u);
  });
}

// The reciprocal kernels that nothing calls: floors, zeros and infinities.
TEST(EcResidualVectors, ReciprocalsOfOtherElementTypes)
{
  const float f[4] = { 0.0f, -0.0f, INFINITY, 4.0f };
  float fo[4];
  // The refined estimate is within a few units in the last place.
  EXPECT_EQ(EcReciprocalF32Core_Sse3(0.5f, f, fo, 4), 0);
  EXPECT_NEAR(fo[0], 2.0f, 1e-6);
  EXPECT_NEAR(fo[1], -2.0f, 1e-6);
  EXPECT_EQ(fo[2], 0.0f);
  EXPECT_NEAR(fo[3], 0.25f, 1e-6);
  EXPECT_EQ(EcReciprocalF32Core_Sse3(0.0f, f, fo, 4), EcWarningZero);
  EXPECT_EQ(fo[0], INFINITY);
  EXPECT_EQ(fo[1], -INFINITY);

  const float z[4] = { 0.0f, 0.0f, 3.0f, 4.0f };
  float zo[4];
  EXPECT_EQ(EcReciprocalCplxF32Core_Sse3(0.5f, z, zo, 2), 0);
  EXPECT_EQ(zo[0], 2.0f);
  EXPECT_TRUE(zo[1] == 0.0f && std::signbit(zo[1]));
  EXPECT_NEAR(zo[2], 3.0f / 25.0f, 1e-6);
  EXPECT_NEAR(zo[3], -4.0f / 25.0f, 1e-6);
  EXPECT_NE(EcReciprocalCplxF32Core_Sse3(0.0f, z, zo, 2), 0);
  EXPECT_EQ(zo[0], INFINITY);

  const double d[4] = { 0.0, 0.0, 0.3, 0.4 };
  double dout[4];
  EXPECT_EQ(EcReciprocalCplxF64Core_Sse2(1.0, d, dout, 2), 0);
  EXPECT_EQ(dout[0], 1.0);
  EXPECT_EQ(dout[1], 0.0);
  // |z| = 0.5 below the floor 1: z conj scaled by 1/(|z| floor), so the
  // result has the magnitude 1/floor.
  EXPECT_NEAR(dout[2], 0.6, 1e-12);
  EXPECT_NEAR(dout[3], -0.8, 1e-12);
  EXPECT_NE(EcReciprocalCplxF64Core_Sse2(0.0, d, dout, 2), 0);
  EXPECT_EQ(dout[0], INFINITY);
  EXPECT_EQ(dout[2], 0.3 / 0.25);
}

// The reciprocals' steps on a group of four, every copy: what the cores
// make of the same group, the plain steps reporting a zero; and the cores'
// tails of one to three, widened to a group, agree with whole groups.
TEST(EcResidualVectors, ReciprocalStepsOfAGroupOfFour)
{
  typedef std::vector<float> Floats;
  const float f[4] = { 0.25f, -3.0f, INFINITY, 0.0f };
  const float g[4] = { 0.25f, -3.0f, 1e-30f, 7.0f };
  Floats floored(4), plain(4), plainNonZero(4);
  ASSERT_EQ(EcReciprocalF32Core_Sse3(0.5f, f, floored.data(), 4), 0);
  ASSERT_EQ(EcReciprocalF32Core_Sse3(0.0f, f, plain.data(), 4), EcWarningZero);
  ASSERT_EQ(EcReciprocalF32Core_Sse3(0.0f, g, plainNonZero.data(), 4), 0);
  ExpectEveryCopy({ NAMED_COPY(2, EcReciprocalF32FloorStep_Sse3), UPPER_COPIES(EcReciprocalF32FloorStep) }, floored,
                  [&](auto step) {
                    Floats out(4);
                    step(f, out.data(), 0.5f);
                    return out;
                  });
  ExpectEveryCopy({ NAMED_COPY(2, EcReciprocalF32Step_Sse3), UPPER_COPIES(EcReciprocalF32Step) }, plain,
                  [&](auto step) {
                    Floats out(4);
                    EXPECT_NE(step(f, out.data(), 1.0f), 0);
                    return out;
                  });
  ExpectEveryCopy({ NAMED_COPY(2, EcReciprocalF32Step_Sse3), UPPER_COPIES(EcReciprocalF32Step) }, plainNonZero,
                  [&](auto step) {
                    Floats out(4);
                    EXPECT_EQ(step(g, out.data(), 1.0f), 0);
                    return out;
                  });

  const float z[8] = { 0.0f, 0.0f, 3.0f, 4.0f, -0.1f, 0.2f, 1e3f, -2e3f };
  Floats zFloored(8), zPlain(8);
  ASSERT_EQ(EcReciprocalCplxF32Core_Sse3(0.5f, z, zFloored.data(), 4), 0);
  ASSERT_NE(EcReciprocalCplxF32Core_Sse3(0.0f, z, zPlain.data(), 4), 0);
  auto interleaved = [](const float * re, const float * im) {
    Floats out(8);
    for (int k = 0; k < 4; ++k) {
      out[size_t(2 * k)] = re[k];
      out[size_t(2 * k + 1)] = im[k];
    }
    return out;
  };
  ExpectEveryCopy({ NAMED_COPY(2, EcReciprocalCplxF32FloorStep_Sse3), UPPER_COPIES(EcReciprocalCplxF32FloorStep) },
                  zFloored, [&](auto step) {
                    float re[4], im[4];
                    step(z, re, im, 0.5f);
                    return interleaved(re, im);
                  });
  ExpectEveryCopy({ NAMED_COPY(2, EcReciprocalCplxF32Step_Sse3), UPPER_COPIES(EcReciprocalCplxF32Step) }, zPlain,
                  [&](auto step) {
                    float re[4], im[4];
                    EXPECT_NE(step(z, re, im), 0);
                    return interleaved(re, im);
                  });

  const double d[8] = { 0.3, 0.4, 0.0, -0.0, -2.0, 1.0, 1e100, 1e-100 };
  std::vector<double> dPlain(8);
  ASSERT_NE(EcReciprocalCplxF64Core_Sse2(0.0, d, dPlain.data(), 4), 0);
  ExpectEveryCopy({ SIMD_COPIES(EcReciprocalCplxF64Step) }, dPlain, [&](auto step) {
    std::vector<double> out(8);
    EXPECT_NE(step(d, out.data()), 0);
    return out;
  });

  // Tails: the first n of a group come out as in the whole group.
  for (int32_t n = 1; n < 4; ++n) {
    Floats part(8, 99.0f);
    EXPECT_EQ(EcReciprocalF32Core_Sse3(0.5f, f, part.data(), n), 0);
    EXPECT_EQ(Floats(part.begin(), part.begin() + n), Floats(floored.begin(), floored.begin() + n));
    EXPECT_EQ(part[size_t(n)], 99.0f);
    EXPECT_EQ(EcReciprocalCplxF32Core_Sse3(0.5f, z, part.data(), n), 0);
    EXPECT_EQ(Floats(part.begin(), part.begin() + 2 * n), Floats(zFloored.begin(), zFloored.begin() + 2 * n));
    std::vector<double> dPart(8, 99.0);
    EcReciprocalCplxF64Core_Sse2(0.0, d, dPart.data(), n);
    EXPECT_EQ(std::vector<double>(dPart.begin(), dPart.begin() + 2 * n),
              std::vector<double>(dPlain.begin(), dPlain.begin() + 2 * n));
  }
}

TEST(EcResidualVectors, ThresholdsProductsAndOffsets)
{
  ForEachSlot([](int slot) {
    float p[4] = { -40000.0f, 5.0f, 40000.0f, NAN };
    EXPECT_EQ(EcThresholdLtGtF32(p, 4, 1.0f, 0.0f, 0.5f, 0.0f), EcBadLevelOrder);
    EXPECT_EQ(p[0], -40000.0f);
    ASSERT_EQ(EcThresholdLtGtF32(p, 4, -32768.0f, -32768.0f, 32767.0f, 32767.0f), EngineOk);
    EXPECT_EQ(p[0], -32768.0f);
    EXPECT_EQ(p[1], 5.0f);
    EXPECT_EQ(p[2], 32767.0f);
    float small[4] = { 0.01f, -0.01f, 0.0f, 0.2f };
    ASSERT_EQ(EcThresholdLtAbsF32(small, 4, 0.05f), EngineOk);
    EXPECT_EQ(small[0], 0.05f);
    EXPECT_EQ(small[1], -0.05f);
    EXPECT_EQ(small[2], 0.05f);
    EXPECT_EQ(small[3], 0.2f);
    EXPECT_EQ(EcThresholdLtAbsF32(small, 4, -1.0f), EcBadLevel);
    const double wide[3] = { 1.0, 4096.0, NAN };
    double capped[3];
    ASSERT_EQ(EcThresholdGtF64(wide, capped, 3, 2048.0, 2048.0), EngineOk);
    EXPECT_EQ(capped[0], 1.0);
    EXPECT_EQ(capped[1], 2048.0);
    // A NaN is not above the level: the SIMD copies keep it.
    EXPECT_EQ(std::isnan(capped[2]), slot != 0);
    const double a[3] = { 1.5, -2.0, NAN };
    double b[3] = { 9, 9, 9 };
    ASSERT_EQ(EcMulConstF64(a, 1.0, b, 3), EngineOk);
    EXPECT_TRUE(std::isnan(b[2]));
    ASSERT_EQ(EcMulConstF64(a, 0.0, b, 3), EngineOk);
    EXPECT_EQ(b[2], 0.0);
    ASSERT_EQ(EcMulF64(a, a, b, 2), EngineOk);
    EXPECT_EQ(b[1], 4.0);
    float gains[2] = { 0.5f, 2.0f }, z[4] = { 1.0f, -2.0f, 3.0f, 4.0f };
    ASSERT_EQ(EcMulComplexByRealF32(gains, z, 2), EngineOk);
    EXPECT_EQ(z[1], -1.0f);
    EXPECT_EQ(z[3], 8.0f);
    float acc[2] = { 1.0f, 1.0f };
    ASSERT_EQ(EcAddProductF32(gains, gains, acc, 2), EngineOk);
    EXPECT_EQ(acc[1], 5.0f);
    ASSERT_EQ(EcAddConstF32(gains, 0.25f, acc, 2), EngineOk);
    EXPECT_EQ(acc[0], 0.75f);
    EXPECT_EQ(EcAddConstF32(gains, 0.25f, nullptr, 2), EcNullPointer);
  });
}

// Without NaNs every slot writes the generic copy's values, at every
// alignment and length (heads, bodies and tails), and nothing beside them.
TEST(EcResidualVectors, SimdCopiesAgreeWithTheGenericOnOrdinaryValues)
{
  std::vector<float> f(80);
  std::vector<double> d(40);
  for (size_t i = 0; i < f.size(); ++i)
    f[i] = float(std::sin(double(i) * 1.7) * 3.0);
  for (size_t i = 0; i < d.size(); ++i)
    d[i] = std::cos(double(i) * 0.9) * 5.0;
  for (int32_t n : { 1, 2, 3, 4, 5, 7, 10, 11, 12, 17, 40 }) {
    const std::vector<double> dn(d.begin(), d.begin() + n);
    const std::vector<float> fn(f.begin(), f.begin() + n), f2n(f.begin(), f.begin() + 2 * n);
    // The generic copy of the product-sum may keep the product unrounded
    // (x87): that one is compared among the SIMD slots.
    SlotOutputs outputs, sums;
    ForEachSlot([&](int slot) {
      std::vector<uint8_t> all, sum;
      const auto keep = [&all](const void * p, size_t bytes) {
        all.insert(all.end(), static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + bytes);
      };
      for (size_t offset : VectorOffsets(sizeof(double))) {
        GuardedArray<double> a(size_t(n), offset), out(size_t(n), offset);
        GuardedArray<float> p(2 * size_t(n), offset), q(size_t(n), offset);
        a.Assign(dn);
        ASSERT_EQ(EcMulF64(a.data(), a.data(), out.data(), n), EngineOk);
        keep(out.data(), 8 * size_t(n));
        ASSERT_EQ(EcMulConstF64(a.data(), -1.25, out.data(), n), EngineOk);
        keep(out.data(), 8 * size_t(n));
        ASSERT_EQ(EcThresholdGtF64(a.data(), out.data(), n, 2.0, 2.0), EngineOk);
        keep(out.data(), 8 * size_t(n));
        ASSERT_EQ(EcThresholdLtGtF64(a.data(), n, -1.0, -1.0, 1.0, 1.0), EngineOk);
        keep(a.data(), 8 * size_t(n));
        p.Assign(fn);
        ASSERT_EQ(EcThresholdLtF32(p.data(), n, 0.5f, 0.25f), EngineOk);
        ASSERT_EQ(EcThresholdGtF32(p.data(), n, 2.0f, 2.5f), EngineOk);
        ASSERT_EQ(EcThresholdLtAbsF32(p.data(), n, 1.0f), EngineOk);
        ASSERT_EQ(EcThresholdLtGtF32(p.data(), n, 0.75f, 0.0f, 2.25f, 3.0f), EngineOk);
        keep(p.data(), 4 * size_t(n));
        ASSERT_EQ(EcAddConstF32(p.data(), 0.125f, q.data(), n), EngineOk);
        keep(q.data(), 4 * size_t(n));
        p.Assign(f2n);
        ASSERT_EQ(EcMulComplexByRealF32(q.data(), p.data(), n), EngineOk);
        keep(p.data(), 8 * size_t(n));
        ASSERT_EQ(EcAddProductF32(q.data(), q.data(), p.data(), n), EngineOk);
        sum.insert(sum.end(), reinterpret_cast<const uint8_t *>(p.data()),
                   reinterpret_cast<const uint8_t *>(p.data()) + 4 * n);
        EXPECT_TRUE(a.CanariesIntact() && out.CanariesIntact() && p.CanariesIntact() && q.CanariesIntact());
      }
      outputs.Record(slot, all.data(), all.size());
      sums.Record(slot, sum.data(), sum.size());
    });
    EXPECT_TRUE(outputs.AllIdentical()) << "n " << n;
    EXPECT_TRUE(sums.Identical({ 1, 2, 3, 4, 5 })) << "n " << n;
  }
}

TEST(EcResidualVectors, SimdCopiesChooseThresholdLanesByMask)
{
  ForEachSlot([](int slot) {
    const bool simd = slot != 0;
    float lt[5] = { NAN, -3.0f, 1.0f, NAN, 0.0f };
    ASSERT_EQ(EcThresholdLtF32(lt, 5, 0.5f, 0.5f), EngineOk);
    EXPECT_EQ(std::isnan(lt[0]), !simd);
    EXPECT_EQ(lt[1], 0.5f);
    float both[3] = { NAN, 9.0f, -9.0f };
    ASSERT_EQ(EcThresholdLtGtF32(both, 3, -1.0f, -2.0f, 1.0f, 2.0f), EngineOk);
    EXPECT_EQ(std::isnan(both[0]), !simd);
    if (simd) {
      EXPECT_EQ(both[0], -2.0f);
    }
    double wide[3] = { NAN, 9.0, -9.0 };
    ASSERT_EQ(EcThresholdLtGtF64(wide, 3, -1.0, -2.0, 1.0, 2.0), EngineOk);
    EXPECT_EQ(std::isnan(wide[0]), !simd);
    const double src[2] = { NAN, 3.0 };
    double capped[2];
    ASSERT_EQ(EcThresholdGtF64(src, capped, 2, 1.0, 1.0), EngineOk);
    EXPECT_EQ(std::isnan(capped[0]), simd);
    EXPECT_EQ(capped[1], 1.0);
    float abs[3] = { -0.0f, -NAN, 0.0f };
    ASSERT_EQ(EcThresholdLtAbsF32(abs, 3, 0.5f), EngineOk);
    EXPECT_EQ(abs[0], simd ? -0.5f : 0.5f);
    EXPECT_EQ(std::isnan(abs[1]), !simd);
    if (simd) {
      EXPECT_EQ(abs[1], -0.5f);
    }
    EXPECT_EQ(abs[2], 0.5f);
    // The level checks are ordered comparisons: NaN levels pass.
    EXPECT_EQ(EcThresholdLtGtF32(both, 3, NAN, 0.0f, 1.0f, 1.0f), EngineOk);
    EXPECT_EQ(EcThresholdLtAbsF32(abs, 3, NAN), EngineOk);
  });
}

// Overlapping vectors run element by element in ascending order, so an
// accumulator one element past its source sees the sums already made.
TEST(EcResidualVectors, AddProductOfOverlappingVectors)
{
  ForEachSlot([](int) {
    float v[12] = { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    const float ones[11] = { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    ASSERT_EQ(EcAddProductF32(v, ones, v + 1, 11), EngineOk);
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(v[i], float(i + 1)) << i;
  });
}

// Long products stream their output past the caches (the SSE2 copy from
// 5461 groups, the later ones from 10922): the values are the plain products.
TEST(EcResidualVectors, LongProductsWrittenPastTheCaches)
{
  const int32_t n = 4 * 10922 + 7;
  std::vector<double> a(n + 1u), b(n + 1u), expected(n + 0u);
  for (int32_t i = 0; i <= n; ++i) {
    a[size_t(i)] = 1.0 + i * 1e-3;
    b[size_t(i)] = 2.0 - i * 1e-4;
  }
  for (int32_t i = 0; i < n; ++i)
    _mm_store_sd(&expected[size_t(i)], _mm_mul_sd(_mm_load_sd(&a[size_t(i) + 1]), _mm_load_sd(&b[size_t(i) + 1])));
  for (auto core : { EcMulF64Core_Sse2, EcMulF64Core_Sse3, EcMulF64Core_Avx }) {
    std::vector<double> out(size_t(n) + 2, -1.0);
    // An 8-byte aligned destination that is not 16-byte aligned: one head.
    double * dst = reinterpret_cast<uintptr_t>(out.data()) % 16 == 0 ? out.data() + 1 : out.data();
    core(a.data() + 1, b.data() + 1, dst, n);
    _mm_sfence();
    EXPECT_TRUE(SameBytes(dst, expected.data(), sizeof(double) * size_t(n)));
  }
}
