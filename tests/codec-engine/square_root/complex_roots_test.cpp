// Square roots of complex float and double vectors in the five SIMD copies:
// principal roots within the refined bound, the two float methods' readings
// of negative zeros, tiny magnitudes, and every element of every length
// written and nothing around them.
#include "codec-engine/harness/harness.h"
#include "codec-engine/square_root/square_root.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <math.h>

#include <complex>
#include <random>
#include <string>
#include <vector>

using namespace engine_test;
using namespace vector_test;

namespace {

typedef void (*FloatCore)(const ComplexF32 *, ComplexF32 *, int32_t);
typedef void (*DoubleCore)(const ComplexF64 *, ComplexF64 *, int32_t);

const std::vector<NamedCopy<FloatCore>> floatCores = { SIMD_COPIES(SqrtComplexF32Core) };
const std::vector<NamedCopy<DoubleCore>> doubleCores = { SIMD_COPIES(SqrtComplexF64Core) };

bool EightElementMethod(const char * name)
{
  const std::string copy = name;
  return copy.find("_Sse3") != std::string::npos || copy.find("_Ssse3") != std::string::npos;
}

// Both parts within `relative` of |root| from the principal root.
::testing::AssertionResult NearRoot(double re, double im, std::complex<double> z, double relative)
{
  const std::complex<double> root = std::sqrt(z);
  const double tolerance = relative * std::abs(root);
  if (fabs(re - root.real()) <= tolerance && fabs(im - root.imag()) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << re << ", " << im << ") for the root " << root << " of " << z;
}

std::vector<ComplexF32> Values(size_t count, uint32_t seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> part(-100.0f, 100.0f);
  std::vector<ComplexF32> values(count);
  for (ComplexF32 & v : values)
    v = ComplexF32{ part(random), part(random) };
  return values;
}

struct Case
{
  double re, im, rootRe, rootIm;
};

// 4, -4, 8i, 3 - 4i and 0, with -4 - 0i apart.
const Case cases[] = { { 4, 0, 2, 0 }, { -4, 0, 0, 2 }, { 0, 8, 2, 2 }, { 3, -4, 2, -1 }, { 0, 0, 0, 0 } };

} // namespace

TEST(SqrtComplexF32Core, PrincipalRootsAtEveryLengthAndAddress)
{
  const std::vector<ComplexF32> values = Values(21, 7);
  ForEachCopy<FloatCore>(floatCores, [&](FloatCore core) {
    for (int32_t n : { 1, 2, 3, 5, 8, 9, 21 })
      for (size_t srcOffset : { 0, 8 })
        for (size_t dstOffset : { 0, 4, 8 }) {
          GuardedArray<ComplexF32> src(n, srcOffset), dst(n, dstOffset);
          src.Assign(std::vector<ComplexF32>(values.begin(), values.begin() + n));
          Checked([&] { core(src.data(), dst.data(), n); });
          for (int32_t i = 0; i < n; ++i) {
            const ComplexF32 root = dst.Get(i);
            ASSERT_TRUE(NearRoot(root.re, root.im, { values[i].re, values[i].im }, ldexp(1.0, -19)))
              << "n " << n << " element " << i << " offsets " << srcOffset << "/" << dstOffset;
          }
          ASSERT_TRUE(dst.CanariesIntact());
        }
    for (const Case & c : cases)
      for (int32_t n : { 1, 8 }) {
        alignas(16) ComplexF32 in[8], out[8];
        for (ComplexF32 & z : in)
          z = ComplexF32{ float(c.re), float(c.im) };
        core(in, out, n);
        for (int32_t i = 0; i < n; ++i) {
          EXPECT_NEAR(out[i].re, c.rootRe, 4e-7 * (1 + c.rootRe)) << c.re << " " << c.im;
          EXPECT_NEAR(out[i].im, c.rootIm, 4e-7 * (1 + fabs(c.rootIm))) << c.re << " " << c.im;
        }
      }
    // A magnitude near 1e-20: its square sum is below the smallest normal,
    // held by a subnormal of some 14 bits, yet the root stays finite.
    alignas(16) ComplexF32 tiny[4] = { { 1e-20f, 3e-21f }, { 2, 2 }, { -1e-20f, 0 }, { 5, 0 } }, roots[4];
    core(tiny, roots, 4);
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(NearRoot(roots[i].re, roots[i].im, { tiny[i].re, tiny[i].im }, 1e-4));
  });
}

TEST(SqrtComplexF32Core, NegativeZeroImaginaryPartByMethod)
{
  for (const NamedCopy<FloatCore> & copy : floatCores) {
    if (!HostRunsSlot(copy.slot))
      continue;
    alignas(16) ComplexF32 z[1] = { { -4.0f, -0.0f } }, root[1];
    copy.core(z, root, 1);
    EXPECT_NEAR(root[0].re, 0.0f, 1e-7) << copy.name;
    EXPECT_NEAR(root[0].im, EightElementMethod(copy.name) ? -2.0f : 2.0f, 1e-6) << copy.name;
  }
}

TEST(SqrtComplexF64Core, ExactRootsOfPairsAndSingles)
{
  std::mt19937 random(9);
  std::uniform_real_distribution<double> part(-1e6, 1e6);
  std::vector<ComplexF64> values(13);
  for (ComplexF64 & v : values)
    v = ComplexF64{ part(random), part(random) };
  ForEachCopy<DoubleCore>(doubleCores, [&](DoubleCore core) {
    for (int32_t n : { 1, 2, 3, 13 })
      for (size_t offset : { 0, 8 }) {
        GuardedArray<ComplexF64> dst(n, offset);
        Checked([&] { core(values.data(), dst.data(), n); });
        for (int32_t i = 0; i < n; ++i) {
          const ComplexF64 root = dst.Get(i);
          ASSERT_TRUE(NearRoot(root.re, root.im, { values[i].re, values[i].im }, 1e-15)) << n << " " << i;
        }
        ASSERT_TRUE(dst.CanariesIntact());
      }
    for (const Case & c : cases) {
      ComplexF64 in[3] = { { c.re, c.im }, { c.re, c.im }, { c.re, c.im } }, out[3];
      core(in, out, 3);
      for (const ComplexF64 & root : out) {
        EXPECT_NEAR(root.re, c.rootRe, 1e-15 * (1 + c.rootRe));
        EXPECT_NEAR(root.im, c.rootIm, 1e-15 * (1 + fabs(c.rootIm)));
      }
    }
    const ComplexF64 z[1] = { { -4.0, -0.0 } };
    ComplexF64 root[1];
    core(z, root, 1);
    EXPECT_EQ(root[0].im, 2.0);
  });
}

// The float core's step by name: one group (four elements, eight in the
// SSE3 and SSSE3 method) to separate parts, as the core writes it.
TEST(SqrtComplexF32Block, OneGroupToSeparateParts)
{
  typedef void (*Block)(const ComplexF32 *, float *, float *);
  const struct
  {
    int slot;
    Block block;
    FloatCore core;
    int32_t group;
  } copies[] = { { 1, SqrtComplexF32Block_Sse2, SqrtComplexF32Core_Sse2, 4 },
                 { 2, SqrtComplexF32Block_Sse3, SqrtComplexF32Core_Sse3, 8 },
                 { 3, SqrtComplexF32Block_Ssse3, SqrtComplexF32Core_Ssse3, 8 },
                 { 4, SqrtComplexF32Block_Sse41, SqrtComplexF32Core_Sse41, 4 },
                 { 5, SqrtComplexF32Block_Avx, SqrtComplexF32Core_Avx, 4 } };
  alignas(16) ComplexF32 in[8], out[8];
  const std::vector<ComplexF32> values = Values(8, 21);
  for (int k = 0; k < 8; ++k)
    in[k] = values[size_t(k)];
  in[1] = ComplexF32{ -4.0f, 0.0f };
  in[2] = ComplexF32{ 0.0f, 0.0f };
  for (const auto & c : copies) {
    if (!HostRunsSlot(c.slot))
      continue;
    SCOPED_TRACE(c.slot);
    float re[8], im[8];
    c.block(in, re, im);
    c.core(in, out, c.group);
    for (int k = 0; k < c.group; ++k) {
      EXPECT_EQ(re[k], out[k].re) << k;
      EXPECT_EQ(im[k], out[k].im) << k;
    }
    // The root comes from the processor's reciprocal-root estimate, refined
    // once: within a few units in the last place, not exact on every make.
    EXPECT_EQ(re[1], 0.0f);
    EXPECT_NEAR(im[1], 2.0f, 4e-7 * 3);
  }
}
