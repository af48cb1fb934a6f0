// The residual step's vector routines in every slot.
#include "codec-engine/echo/residual_vectors/residual_vectors.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <xmmintrin.h>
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

TEST(EcResidualVectors, ThresholdsProductsAndOffsets)
{
  ForEachSlot([](int) {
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
    EXPECT_EQ(capped[2], 2048.0);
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
