// Double-precision vector arithmetic in every slot: products, differences
// and divisions are one double operation per element, the same bits in
// every slot; square roots follow each slot's root core.
#include "codec-engine/double_arithmetic/double_arithmetic.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <math.h>

#include <random>
#include <vector>

using namespace engine_test;
using namespace vector_test;

namespace {

// Mantissas in [-2, 2) scaled by 2^-150 to 2^150 keep every product and difference well inside the
// double range.
std::vector<double> Doubles(size_t count, uint32_t seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  std::uniform_int_distribution<int> exponent(-150, 150);
  std::vector<double> values(count);
  for (double & v : values)
    v = ldexp(mantissa(random), exponent(random));
  return values;
}

double DoubleOfBits(uint64_t bits)
{
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

// Lengths on both sides of small vector widths, plus longer odd ones, exercise the loop tails.
const std::vector<int32_t> lengths = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 37 };

} // namespace

TEST(MulAndSubF64, OneDoubleOperationPerElementAtEveryAddress)
{
  const std::vector<double> a = Doubles(37, 1), b = Doubles(37, 2);
  ForEachSlot([&](int) {
    for (int32_t n : lengths)
      for (size_t offset : VectorOffsets(sizeof(double))) {
        GuardedArray<double> product(n, offset), difference(n, offset);
        // MulInPlaceF64 overwrites its second operand, so product starts as a copy of b.
        product.Assign(std::vector<double>(b.begin(), b.begin() + n));
        ASSERT_EQ(Checked([&] { return MulInPlaceF64(a.data(), product.data(), n); }), EngineOk);
        ASSERT_EQ(Checked([&] { return SubF64(a.data(), b.data(), difference.data(), n); }), EngineOk);
        for (int32_t i = 0; i < n; ++i) {
          ASSERT_EQ(BitsOf(product.Get(i)), BitsOf(a[i] * b[i])) << "n " << n << " offset " << offset;
          // SubF64 takes its first operand from its second: the result is b minus a.
          ASSERT_EQ(BitsOf(difference.Get(i)), BitsOf(b[i] - a[i])) << "n " << n << " offset " << offset;
        }
        ASSERT_TRUE(product.CanariesIntact());
        ASSERT_TRUE(difference.CanariesIntact());
      }
    // Around the lengths at which the differences bypass the caches.
    const std::vector<double> x = Doubles(43700, 3), y = Doubles(43700, 4);
    for (int32_t n : { 21847, 21848, 43691, 43692 }) {
      std::vector<double> dst(n);
      ASSERT_EQ(SubF64(x.data(), y.data(), dst.data(), n), EngineOk);
      for (int32_t i = 0; i < n; ++i)
        ASSERT_EQ(BitsOf(dst[i]), BitsOf(y[i] - x[i])) << "n " << n;
    }
    double one[1] = { 1 };
    // A null pointer is reported before a bad length, even when the length is also 0.
    EXPECT_EQ(MulInPlaceF64(nullptr, one, 0), EngineNullPointer);
    EXPECT_EQ(MulInPlaceF64(one, nullptr, 1), EngineNullPointer);
    EXPECT_EQ(MulInPlaceF64(one, one, 0), EngineBadLength);
    EXPECT_EQ(SubF64(one, one, nullptr, 0), EngineNullPointer);
    EXPECT_EQ(SubF64(one, one, one, -1), EngineBadLength);
  });
}

TEST(DivConstInPlaceF64, MultipliesByTheRoundedReciprocal)
{
  const std::vector<double> values = Doubles(23, 5);
  ForEachSlot([&](int) {
    for (double c : { 3.0, -0.1, 1e100 }) {
      std::vector<double> v = values;
      ASSERT_EQ(Checked([&] { return DivConstInPlaceF64(c, v.data(), 23); }), EngineOk);
      // The expected bits are each value times the rounded reciprocal, which can differ from a
      // true division in the last bit.
      const double r = 1.0 / c;
      for (int i = 0; i < 23; ++i)
        ASSERT_EQ(BitsOf(v[i]), BitsOf(values[i] * r));
    }
    std::vector<double> v = values;
    v[3] = NAN;
    const std::vector<double> before = v;
    for (double zero : { 0.0, -0.0 })
      EXPECT_EQ(DivConstInPlaceF64(zero, v.data(), 23), EngineDivisionByZero);
    EXPECT_EQ(DivConstInPlaceF64(1.0, v.data(), 23), EngineOk);
    // Dividing by 1 multiplies by exactly 1, so every byte survives, the NaN at index 3 included.
    EXPECT_TRUE(SameBytes(v.data(), before.data(), 23 * sizeof(double)));
    ASSERT_EQ(DivConstInPlaceF64(-INFINITY, v.data(), 23), EngineOk);
    // Negative infinity sets every element to +0.0, the NaN too, not to the product with the
    // reciprocal -0.
    for (double x : v)
      ASSERT_EQ(BitsOf(x), 0u);
    EXPECT_EQ(DivConstInPlaceF64(0.0, nullptr, 23), EngineNullPointer);
    // Length is checked before the divisor, so 0 with a zero length gives EngineBadLength.
    EXPECT_EQ(DivConstInPlaceF64(0.0, v.data(), 0), EngineBadLength);
  });
}

TEST(SqrtInPlaceF64, SpecialValuesAndTheNegativeWarning)
{
  const uint64_t negativeNan = 0xFFF8000000000000ull;
  ForEachSlot([&](int) {
    std::vector<double> v = { 4.0, -1.0, NAN, -0.0, INFINITY };
    // The status warns about the negative input, yet every element is still processed.
    ASSERT_EQ(Checked([&] { return SqrtInPlaceF64(v.data(), 5); }), EngineNegativeInput);
    // Roots of positive values may come from the processor's refined
    // reciprocal-root estimate, whose last bits differ between makes.
    EXPECT_NEAR(v[0], 2.0, 1e-12);
    // The root of -1 becomes the negative quiet NaN pattern.
    EXPECT_EQ(BitsOf(v[1]), negativeNan);
    EXPECT_EQ(BitsOf(v[2]), BitsOf(double(NAN)));
    // The root of -0.0 keeps its sign.
    EXPECT_EQ(BitsOf(v[3]), BitsOf(-0.0));
    EXPECT_EQ(v[4], INFINITY);
    std::vector<double> w = { 4.0, 9.0 };
    ASSERT_EQ(SqrtInPlaceF64(w.data(), 2), EngineOk);
    EXPECT_NEAR(w[1], 3.0, 1e-12);
    // A negative value amid a long vector: the rest is still done.
    std::vector<double> longer(41, 2.0);
    // Even the smallest negative denormal counts as negative and becomes the NaN.
    longer[17] = -DoubleOfBits(1);
    ASSERT_EQ(SqrtInPlaceF64(longer.data(), 41), EngineNegativeInput);
    for (int i = 0; i < 41; ++i)
      ASSERT_TRUE(i == 17 || fabs(longer[i] - sqrt(2.0)) < 1e-12) << i;
    EXPECT_EQ(BitsOf(longer[17]), negativeNan);
    EXPECT_EQ(SqrtInPlaceF64(nullptr, 0), EngineNullPointer);
    EXPECT_EQ(SqrtInPlaceF64(w.data(), 0), EngineBadLength);
  });
}
