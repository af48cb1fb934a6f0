// Complex and real float vector arithmetic in every slot: the generic copy
// rounds once from double, the SIMD copies round every product to float and
// agree bit for bit among themselves.
#include "codec-engine/float_arithmetic/float_arithmetic.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <math.h>

#include <vector>

using namespace engine_test;
using namespace vector_test;

namespace {

// Reinterprets 2n floats as n pairs of real and imaginary parts.
std::vector<ComplexF32> ComplexValues(size_t count, uint32_t seed)
{
  const std::vector<float> parts = MixedFloats(2 * count, seed, false);
  std::vector<ComplexF32> values(count);
  memcpy(values.data(), parts.data(), count * sizeof(ComplexF32));
  return values;
}

// The product as the SIMD copies round it: each product to float, then the
// sum (volatile keeps every step a float).
ComplexF32 FloatStepProduct(ComplexF32 x, ComplexF32 y)
{
  // Each product is stored in a volatile float, so it rounds to float before the subtraction and
  // the addition.
  volatile float ac = x.re * y.re, bd = x.im * y.im, bc = x.im * y.re, ad = x.re * y.im;
  volatile float re = ac - bd, im = bc + ad;
  return ComplexF32{ re, im };
}

ComplexF32 DoubleProduct(ComplexF32 x, ComplexF32 y)
{
  // Each float-by-float product is exact in double; only the sum and the conversion to float
  // round.
  const double a = x.re, b = x.im, c = y.re, d = y.im;
  return ComplexF32{ float(a * c - b * d), float(b * c + a * d) };
}

// Lengths 1 to 9 cover every remainder of the vector widths; 37 adds a longer odd run.
const std::vector<int32_t> complexLengths = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 37 };

// Indexed by the CPU slot, 0 to 5, in this order.
int32_t (*const divideCopies[])(const float *, float, float *, int32_t) = {
  DivConstF32_Generic, DivConstF32_Sse2, DivConstF32_Sse3, DivConstF32_Ssse3, DivConstF32_Sse41, DivConstF32_Avx
};

} // namespace

TEST(MulInPlaceComplexF32, ProductsAtEveryLengthAndAddress)
{
  // src is the multiplier a; start is the in-place operand b that receives the products.
  const std::vector<ComplexF32> src = ComplexValues(37, 5), start = ComplexValues(37, 6);
  SlotOutputs outputs;
  ForEachSlot([&](int slot) {
    std::vector<ComplexF32> all;
    for (int32_t n : complexLengths) {
      std::vector<ComplexF32> expected(n);
      for (int32_t i = 0; i < n; ++i)
        expected[i] = slot == 0 ? DoubleProduct(start[i], src[i]) : FloatStepProduct(start[i], src[i]);
      for (size_t srcOffset : { 0, 4, 8 })
        for (size_t dstOffset : VectorOffsets(sizeof(float))) {
          GuardedArray<ComplexF32> a(n, srcOffset), b(n, dstOffset);
          a.Assign(std::vector<ComplexF32>(src.begin(), src.begin() + n));
          b.Assign(std::vector<ComplexF32>(start.begin(), start.begin() + n));
          ASSERT_EQ(Checked([&] { return MulInPlaceComplexF32(a.data(), b.data(), n); }), EngineOk);
          ASSERT_TRUE(SameBytes(b.data(), expected.data(), n * sizeof(ComplexF32)))
            << "n " << n << " offsets " << srcOffset << "/" << dstOffset;
          ASSERT_TRUE(b.CanariesIntact());
          // Only the outputs with both offsets zero are joined for the slot-to-slot comparison.
          if (srcOffset == 0 && dstOffset == 0) {
            const std::vector<ComplexF32> values = b.Values();
            all.insert(all.end(), values.begin(), values.end());
          }
        }
    }
    outputs.Record(slot, all.data(), all.size() * sizeof(ComplexF32));
    // Times i turns (a, b) into (-b, a).
    std::vector<ComplexF32> rotate(7, ComplexF32{ 0.0f, 1.0f }), values = ComplexValues(7, 8);
    // (0, 1) times (a, b) gives (-b, a); every product with 0 or 1 is exact, so the check is
    // exact.
    ASSERT_EQ(MulInPlaceComplexF32(rotate.data(), values.data(), 7), EngineOk);
    const std::vector<ComplexF32> original = ComplexValues(7, 8);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(values[i].re, -original[i].im);
      EXPECT_EQ(values[i].im, original[i].re);
    }
    // With a null pointer and length 0 the pointer is reported first.
    EXPECT_EQ(MulInPlaceComplexF32(nullptr, values.data(), 0), EngineNullPointer);
    EXPECT_EQ(MulInPlaceComplexF32(rotate.data(), nullptr, 1), EngineNullPointer);
    EXPECT_EQ(MulInPlaceComplexF32(rotate.data(), values.data(), 0), EngineBadLength);
  });
  EXPECT_TRUE(outputs.Identical({ 1, 2, 3, 4, 5 }));
}

TEST(MulComplexF32Core, OutOfPlaceEqualsInPlace)
{
  typedef void (*Core)(const ComplexF32 *, const ComplexF32 *, ComplexF32 *, int32_t);
  const std::vector<NamedCopy<Core>> copies = { { "MulComplexF32Core_Sse3", MulComplexF32Core_Sse3, 2 },
                                                { "MulComplexF32Core_Ssse3", MulComplexF32Core_Ssse3, 3 },
                                                { "MulComplexF32Core_Sse41", MulComplexF32Core_Sse41, 4 },
                                                { "MulComplexF32Core_Avx", MulComplexF32Core_Avx, 5 } };
  const std::vector<ComplexF32> x = ComplexValues(37, 9), y = ComplexValues(37, 10);
  ForEachCopy<Core>(copies, [&](Core core) {
    for (int32_t n : complexLengths)
      for (size_t dstOffset : VectorOffsets(sizeof(float))) {
        GuardedArray<ComplexF32> dst(n, dstOffset);
        Checked([&] { core(x.data(), y.data(), dst.data(), n); });
        for (int32_t i = 0; i < n; ++i) {
          const ComplexF32 expected = FloatStepProduct(x[i], y[i]), got = dst.Get(i);
          ASSERT_TRUE(SameBytes(&got, &expected, sizeof got)) << "n " << n << " element " << i;
        }
        ASSERT_TRUE(dst.CanariesIntact());
      }
  });
}

TEST(SubAndAddComplexF32, FloatByFloatWithTheCountTestedFirst)
{
  const std::vector<ComplexF32> a = ComplexValues(37, 11), b = ComplexValues(37, 12);
  ForEachSlot([&](int) {
    for (int32_t n : complexLengths) {
      std::vector<ComplexF32> dst(n), sum(b.begin(), b.begin() + n);
      ASSERT_EQ(Checked([&] { return SubComplexF32(a.data(), b.data(), dst.data(), n); }), EngineOk);
      ASSERT_EQ(Checked([&] { return AddInPlaceComplexF32(a.data(), sum.data(), n); }), EngineOk);
      for (int32_t i = 0; i < n; ++i) {
        // SubComplexF32(a, b, dst) must give b minus a, element by element.
        const ComplexF32 difference = { b[i].re - a[i].re, b[i].im - a[i].im };
        const ComplexF32 total = { b[i].re + a[i].re, b[i].im + a[i].im };
        ASSERT_TRUE(SameBytes(&dst[i], &difference, sizeof difference));
        ASSERT_TRUE(SameBytes(&sum[i], &total, sizeof total));
      }
    }
    ComplexF32 one[1] = {};
    // Here the count is tested first: length 0 with a null pointer gives EngineBadLength.
    EXPECT_EQ(SubComplexF32(nullptr, one, one, 0), EngineBadLength);
    EXPECT_EQ(AddInPlaceComplexF32(nullptr, one, 0), EngineBadLength);
    EXPECT_EQ(SubComplexF32(one, nullptr, one, 1), EngineNullPointer);
    EXPECT_EQ(AddInPlaceComplexF32(one, nullptr, 1), EngineNullPointer);
    // 2n no longer fits: the float primitive refuses the length.
    EXPECT_EQ(SubComplexF32(one, one, one, 1 << 30), EngineBadLength);
    EXPECT_EQ(AddInPlaceComplexF32(one, one, INT32_MAX), EngineBadLength);
  });
}

TEST(DivConstInPlaceF32, MultipliesByTheRoundedReciprocal)
{
  const std::vector<float> values = MixedFloats(41, 13);
  ForEachSlot([&](int slot) {
    for (float c : { 3.0f, -7.0f, 0.1f, 1e-30f, 49.0f }) {
      // Slot 0 takes the reciprocal in double, then rounds to float; other slots divide in float.
      // Either way the result is that reciprocal times each value.
      const float r = slot == 0 ? float(1.0 / double(c)) : 1.0f / c;
      std::vector<float> expected(values.size());
      for (size_t i = 0; i < values.size(); ++i)
        expected[i] = values[i] * r;
      ExpectElementwise<float, float>(values, expected, [c](const float * src, float * dst, int32_t n) {
        // Calls the copy for the running slot through the table.
        ASSERT_EQ(divideCopies[ReadCpuSlot()](src, c, dst, n), EngineOk);
      });
      std::vector<float> inPlace = values;
      ASSERT_EQ(Checked([&] { return DivConstInPlaceF32(c, inPlace.data(), int32_t(inPlace.size())); }), EngineOk);
      EXPECT_TRUE(SameBytes(inPlace.data(), expected.data(), expected.size() * sizeof(float)));
    }
    // x / 3 and x times fl(1/3) differ for some x: it is the product.
    const float x = 5.0f;
    std::vector<float> third = { x };
    ASSERT_EQ(DivConstInPlaceF32(3.0f, third.data(), 1), EngineOk);
    EXPECT_EQ(third[0], x * (1.0f / 3.0f));
    // For x = 5 the two results differ, which shows the primitive multiplies.
    EXPECT_NE(third[0], x / 3.0f);

    std::vector<float> kept = values;
    for (float zero : { 0.0f, -0.0f })
      EXPECT_EQ(DivConstInPlaceF32(zero, kept.data(), int32_t(kept.size())), EngineDivisionByZero);
    ASSERT_EQ(DivConstInPlaceF32(1.0f, kept.data(), int32_t(kept.size())), EngineOk);
    // The reciprocal of 1 is exact, so every value comes back bit for bit.
    EXPECT_TRUE(SameBytes(kept.data(), values.data(), values.size() * sizeof(float)));
    for (float infinity : { INFINITY, -INFINITY }) {
      std::vector<float> cleared = values;
      ASSERT_EQ(DivConstInPlaceF32(infinity, cleared.data(), int32_t(cleared.size())), EngineOk);
      for (float v : cleared)
        ASSERT_EQ(BitsOf(v), 0u);
    }
    std::vector<float> nans = values;
    ASSERT_EQ(DivConstInPlaceF32(NAN, nans.data(), int32_t(nans.size())), EngineOk);
    for (float v : nans)
      ASSERT_TRUE(isnan(v));
    // A null pointer outranks a zero length; a valid pointer with length 0 gives EngineBadLength.
    EXPECT_EQ(DivConstInPlaceF32(0.0f, nullptr, 0), EngineNullPointer);
    EXPECT_EQ(DivConstInPlaceF32(0.0f, kept.data(), 0), EngineBadLength);
  });
}

TEST(MulConstF32Generic, CopiesClearsOrMultiplies)
{
  const std::vector<float> values = MixedFloats(19, 14);
  std::vector<float> dst(19, 9.0f);
  ASSERT_EQ(MulConstF32_Generic(values.data(), 1.0f, dst.data(), 19), EngineOk);
  // A factor of 1 copies the bits.
  EXPECT_TRUE(SameBytes(dst.data(), values.data(), sizeof(float) * 19));
  ASSERT_EQ(MulConstF32_Generic(values.data(), -0.0f, dst.data(), 19), EngineOk);
  // A factor of -0 must leave all bits clear, +0.0, where a plain product of a positive value and
  // -0 would be -0.0.
  for (float v : dst)
    EXPECT_EQ(BitsOf(v), 0u);
  ASSERT_EQ(MulConstF32_Generic(values.data(), 2.5f, dst.data(), 19), EngineOk);
  for (int i = 0; i < 19; ++i) {
    const float product = values[i] * 2.5f;
    EXPECT_TRUE(SameBytes(&dst[i], &product, sizeof(float)));
  }
  // Here too a null pointer with length 0 gives EngineNullPointer.
  EXPECT_EQ(MulConstF32_Generic(nullptr, 2.0f, dst.data(), 0), EngineNullPointer);
  EXPECT_EQ(MulConstF32_Generic(values.data(), 2.0f, nullptr, 1), EngineNullPointer);
  EXPECT_EQ(MulConstF32_Generic(values.data(), 2.0f, dst.data(), 0), EngineBadLength);
}
