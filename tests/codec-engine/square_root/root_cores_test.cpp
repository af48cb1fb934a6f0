// The float and double square-root cores of the five SIMD copies: exact
// roots outside the estimated blocks, the refined bounds inside them, the
// negative-input word and the caller's SSE word.
#include "codec-engine/harness/harness.h"
#include "codec-engine/square_root/square_root.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <math.h>
#include <xmmintrin.h>

#include <random>
#include <vector>

using namespace engine_test;
using namespace vector_test;

namespace {

typedef int32_t (*FloatCore)(const float *, float *, int32_t);
typedef int32_t (*DoubleCore)(const double *, double *, int32_t);

const std::vector<NamedCopy<FloatCore>> floatCores = { SIMD_COPIES(SqrtF32Core) };
const std::vector<NamedCopy<DoubleCore>> doubleCores = { SIMD_COPIES(SqrtF64Core) };

// The estimated method of a double copy: pairs (slots 1, 4, 5) within 2^-43,
// or quads (slots 2, 3) within 2 ulp.
bool QuadMethod(const std::string & name)
{
  return name.find("_Sse3") != std::string::npos || name.find("_Ssse3") != std::string::npos;
}

// The float of correctly rounded sqrt(x).
float CorrectRoot(float x)
{
  return float(sqrt(double(x)));
}

double Ulps(double actual, double reference)
{
  return fabs(actual - reference) / (nextafter(reference, INFINITY) - reference);
}

std::vector<float> PositiveFloats(size_t count, uint32_t seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
  std::uniform_int_distribution<int> exponent(-125, 126);
  std::vector<float> values(count);
  for (float & v : values)
    v = ldexpf(mantissa(random), exponent(random));
  return values;
}

std::vector<double> PositiveDoubles(size_t count, uint32_t seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-1021, 1022);
  std::vector<double> values(count);
  for (double & v : values)
    v = ldexp(mantissa(random), exponent(random));
  return values;
}

// Invalid-operation flag set or clear before the call: as before after it.
template <class Call>
void ExpectInvalidFlagKept(Call && call)
{
  for (uint32_t flag : { 0u, 1u }) {
    const uint32_t saved = _mm_getcsr();
    _mm_setcsr((saved & ~0x3Fu) | flag);
    call();
    const uint32_t after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(after & 1u, flag);
  }
}

} // namespace

TEST(SqrtF32Core, EstimatedBlocksAndExactElements)
{
  ForEachCopy<FloatCore>(floatCores, [](FloatCore core) {
    // Too short for a block: exact.
    const float squares[] = { 4, 9, 16, 25 };
    float roots[4];
    EXPECT_EQ(Checked([&] { return core(squares, roots, 4); }), 0);
    EXPECT_EQ(roots[0], 2.0f);
    EXPECT_EQ(roots[3], 5.0f);
    float one = 7.0f;
    EXPECT_EQ(core(&one, &one, 1), 0);
    EXPECT_EQ(one, CorrectRoot(7.0f));
    // Every length and address: every element within 2^-21 of the root.
    const std::vector<float> values = PositiveFloats(70, 3);
    for (int32_t n : { 5, 8, 15, 16, 17, 31, 32, 33, 70 })
      for (size_t offset : VectorOffsets(sizeof(float))) {
        GuardedArray<float> src(n, offset), dst(n, (offset + 4) % 16);
        src.Assign(std::vector<float>(values.begin(), values.begin() + n));
        ASSERT_EQ(Checked([&] { return core(src.data(), dst.data(), n); }), 0);
        for (int32_t i = 0; i < n; ++i)
          ASSERT_LE(fabs(dst.Get(i) / sqrt(double(values[i])) - 1.0), ldexp(1.0, -21)) << n << " " << i;
        ASSERT_TRUE(dst.CanariesIntact());
      }
    // One -1 in an aligned block: its block is exact, the word nonzero, and
    // the caller never sees the invalid operation.
    alignas(16) float block[32];
    for (float & v : block)
      v = 2.0f;
    block[5] = -1.0f;
    ExpectInvalidFlagKept([&] {
      alignas(16) float out[32];
      EXPECT_NE(Checked([&] { return core(block, out, 32); }), 0);
      EXPECT_EQ(BitsOf(out[5]), 0xFFC00000u);
      for (int i : { 0, 4, 6, 7 })
        EXPECT_EQ(out[i], CorrectRoot(2.0f));
      for (int i = 16; i < 32; ++i)
        EXPECT_LE(fabs(out[i] / sqrt(2.0) - 1.0), ldexp(1.0, -21));
    });
    // NaNs of either sign turn quiet and do not count; -0 stays and does not
    // count; zeros, subnormals and infinities in blocks are exact.
    alignas(16) float specials[16] = { FloatOfBits(0x7F800001), FloatOfBits(0xFFC00001), -0.0f, 0.0f,
                                       1e-40f, INFINITY, 3.0f, 5.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f };
    alignas(16) float out[16];
    EXPECT_EQ(core(specials, out, 16), 0);
    EXPECT_EQ(BitsOf(out[0]), 0x7FC00001u);
    EXPECT_EQ(BitsOf(out[1]), 0xFFC00001u);
    EXPECT_EQ(BitsOf(out[2]), 0x80000000u);
    EXPECT_EQ(out[4], CorrectRoot(1e-40f));
    EXPECT_EQ(out[5], INFINITY);
    EXPECT_EQ(out[6], CorrectRoot(3.0f));
  });
}

TEST(SqrtF64Core, MethodBoundsAndExactSpecials)
{
  for (const NamedCopy<DoubleCore> & copy : doubleCores) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    const bool quads = QuadMethod(copy.name);
    const auto withinBound = [quads](double actual, double x) {
      const double root = sqrt(x);
      return quads ? Ulps(actual, root) <= 2.0 : fabs(actual / root - 1.0) < ldexp(1.0, -43);
    };
    const std::vector<double> values = PositiveDoubles(41, 4);
    for (int32_t n : { 1, 2, 3, 4, 5, 8, 9, 41 })
      for (size_t offset : VectorOffsets(sizeof(double))) {
        GuardedArray<double> src(n, offset), dst(n, (offset + 8) % 16);
        src.Assign(std::vector<double>(values.begin(), values.begin() + n));
        ASSERT_EQ(Checked([&] { return copy.core(src.data(), dst.data(), n); }), 0);
        for (int32_t i = 0; i < n; ++i)
          ASSERT_TRUE(withinBound(dst.Get(i), values[i])) << n << " " << i << " " << dst.Get(i);
        ASSERT_TRUE(dst.CanariesIntact());
      }
    alignas(16) double pairs[4] = { 2, 8, 2, 8 }, out[4];
    copy.core(pairs, out, 4);
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(withinBound(out[i], pairs[i]));
    if (quads) {
      // Two alone are too few for a quad: exact.
      copy.core(pairs, out, 2);
      EXPECT_EQ(out[0], sqrt(2.0));
      EXPECT_EQ(out[1], sqrt(8.0));
    }
    // Specials anywhere: exact, NaNs quiet, -0 kept, subnormals rounded right.
    const double subnormal = 3e-320;
    alignas(16) double specials[8] = { INFINITY, 4.0, subnormal, 9.0, -0.0, NAN, 16.0, -4.0 };
    alignas(16) double roots[8];
    ExpectInvalidFlagKept([&] { EXPECT_NE(Checked([&] { return copy.core(specials, roots, 8); }), 0); });
    EXPECT_EQ(roots[0], INFINITY);
    EXPECT_EQ(roots[2], sqrt(subnormal));
    EXPECT_EQ(BitsOf(roots[4]), BitsOf(-0.0));
    EXPECT_TRUE(isnan(roots[5]));
    EXPECT_EQ(BitsOf(roots[7]), 0xFFF8000000000000ull);
    const double nanOnly[2] = { NAN, -NAN };
    double nanRoots[2];
    EXPECT_EQ(copy.core(nanOnly, nanRoots, 2), 0);
  }
}

// The four-value step of the SSE3 and SSSE3 double method by name: what the
// core writes for the same four, the report set by a negative value.
TEST(SqrtF64Block, FourValuesAsTheCoreWritesThem)
{
  typedef void (*Block)(const double *, double *, int32_t *);
  const struct
  {
    int slot;
    Block block;
  } copies[] = { { 2, SqrtF64Block_Sse3 }, { 3, SqrtF64Block_Ssse3 } };
  alignas(16) const double ordinary[4] = { 2.0, 1e-300, 12345.678, 7e250 };
  alignas(16) const double special[4] = { 4.0, -1.0, 0.0, 9.0 };
  for (const auto & c : copies) {
    if (!HostRunsSlot(c.slot))
      continue;
    SCOPED_TRACE(c.slot);
    alignas(16) double viaCore[4], viaBlock[4];
    int32_t report = 0;
    EXPECT_EQ(SqrtF64Core_Sse3(ordinary, viaCore, 4), 0);
    c.block(ordinary, viaBlock, &report);
    EXPECT_EQ(report, 0);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(viaBlock[k], viaCore[k]) << k;
      EXPECT_NEAR(viaBlock[k], sqrt(ordinary[k]), 4e-16 * sqrt(ordinary[k])) << k;
    }
    c.block(special, viaBlock, &report);
    EXPECT_EQ(report, 1);
    EXPECT_EQ(viaBlock[0], 2.0);
    EXPECT_TRUE(isnan(viaBlock[1]));
    EXPECT_EQ(viaBlock[2], 0.0);
    EXPECT_EQ(viaBlock[3], 3.0);
  }
}
