/*
 * Checks the element-wise arithmetic cores of each SIMD copy the host runs (float subtract,
 * multiply, add and constant multiply, saturating and scaled 16-bit products,
 * multiply-shift-round, and absolute values) against results worked out in scalar code beforehand.
 * Each test builds its expected vector first, then ForEachCopy runs every listed copy and
 * ExpectElementwise hands a lambda the source, destination and length to match against that
 * vector. Two-source cores take their second operand from a SecondSource, whose guarded array
 * shifts with the length, and in-place cores have their destination seeded with memcpy inside the
 * lambda before the call.
 */
#include "codec-engine/primitives/memory.h"
#include "codec-engine/vector/arithmetic/arithmetic_cores.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vector_test;

namespace {

typedef void (*FloatBinary)(const float *, const float *, float *, int32_t);
typedef void (*FloatInPlace)(const float *, float *, int32_t);
typedef void (*FloatConst)(const float *, float, float *, int32_t);
typedef void (*FloatConstInPlace)(float, float *, int32_t);
typedef void (*WordInPlace)(const int16_t *, int16_t *, int32_t);
typedef void (*WordConstInPlace)(int32_t, int16_t *, int32_t);
typedef void (*WordScaled)(const int16_t *, int32_t, int16_t *, int32_t);
typedef void (*WordScaledBy)(const int16_t *, int32_t, int16_t *, int32_t, int32_t);

// A second source at an offset that changes with the length, so that the
// two sources meet the destination at every alignment.
template <class T>
struct SecondSource
{
  GuardedArray<T> array;
  // The offset is ((n % 4) * sizeof(T) * factor) % 16, with a factor of 3 for 2-byte elements:
  // floats get 0, 4, 8 or 12 bytes, while int16 at n = 3 gets 3 * 2 * 3 = 18, and 18 % 16 = 2.
  SecondSource(const std::vector<T> & values, int32_t n) : array(n, (n % 4) * sizeof(T) * (sizeof(T) == 2 ? 3 : 1) % 16)
  {
    array.Assign(std::vector<T>(values.begin(), values.begin() + n));
  }
};

// The float data: one NaN payload only, so that operand order cannot show.
std::vector<float> Floats(uint32_t seed)
{
  return MixedFloats(1000, seed);
}

int16_t Saturate(int64_t v)
{
  // Clamps a wide result to the int16 range; it is the reference for every saturating word core
  // below.
  return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

} // namespace

TEST(ArithmeticCores, FloatElementsAreSingleOperationsInEveryCopy)
{
  const std::vector<float> a = Floats(11);
  const std::vector<float> b = Floats(12);
  std::vector<float> difference(a.size()), product(a.size()), sum(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // The subtraction cores are fed (a, b, dst), so the reference is the second source minus the
    // first.
    difference[i] = b[i] - a[i];
    product[i] = b[i] * a[i];
    sum[i] = b[i] + a[i];
  }
  const std::vector<NamedCopy<FloatBinary>> subtractions = {
    { "SubF32Core_Sse2", SubF32Core_Sse2, 1 }, { "SubF32Core_Sse3", SubF32Core_Sse3, 2 },
    { "SubF32Core_Ssse3", SubF32Core_Ssse3, 3 } };
  const std::vector<NamedCopy<FloatBinary>> products = {
    { "MulF32Core_Sse2", MulF32Core_Sse2, 1 }, { "MulF32Core_Ssse3", MulF32Core_Ssse3, 3 } };
  // Each pair joins a list of copies with the reference vector its elements must match.
  for (const auto & family : { std::make_pair(&subtractions, &difference), std::make_pair(&products, &product) }) {
    ForEachCopy<FloatBinary>(*family.first, [&](FloatBinary core) {
      ExpectElementwise<float, float>(a, *family.second, [&](const float * src1, float * dst, int32_t n) {
        SecondSource<float> src2(b, n);
        core(src1, src2.array.data(), dst, n);
      });
    });
  }

  const std::vector<NamedCopy<FloatInPlace>> inPlace[] = {
    { { "SubInPlaceF32Core_Sse2", SubInPlaceF32Core_Sse2, 1 }, { "SubInPlaceF32Core_Ssse3", SubInPlaceF32Core_Ssse3, 3 } },
    { { "MulInPlaceF32Core_Sse2", MulInPlaceF32Core_Sse2, 1 }, { "MulInPlaceF32Core_Ssse3", MulInPlaceF32Core_Ssse3, 3 } },
    { { "AddInPlaceF32Core_Sse2", AddInPlaceF32Core_Sse2, 1 }, { "AddInPlaceF32Core_Ssse3", AddInPlaceF32Core_Ssse3, 3 } },
  };
  // Indexed alongside inPlace: subtraction, multiplication, addition.
  const std::vector<float> * const inPlaceExpected[] = { &difference, &product, &sum };
  for (int family = 0; family < 3; ++family) {
    ForEachCopy<FloatInPlace>(inPlace[family], [&](FloatInPlace core) {
      // The destination starts as b; the source a comes in a second array.
      ExpectElementwise<float, float>(b, *inPlaceExpected[family], [&](const float * initial, float * srcDst, int32_t n) {
        // So the subtraction family yields b - a, the destination minus the source, which is the
        // difference vector.
        memcpy(srcDst, initial, n * sizeof(float));
        SecondSource<float> src(a, n);
        core(src.array.data(), srcDst, n);
      });
    });
  }
}

TEST(ArithmeticCores, FloatConstantsMultiplyEveryElement)
{
  const std::vector<float> a = Floats(13);
  // The reference is the plain scalar product a[i] * c for each factor, including -0, a tiny
  // value, infinity and a quiet NaN.
  for (float c : { 3.0f, -0.0f, 1e-30f, INFINITY, FloatOfBits(0x7FC00000) }) {
    std::vector<float> expected(a.size());
    for (size_t i = 0; i < a.size(); ++i)
      expected[i] = a[i] * c;
    const std::vector<NamedCopy<FloatConst>> copies = {
      { "MulConstF32Core_Sse2", MulConstF32Core_Sse2, 1 }, { "MulConstF32Core_Sse3", MulConstF32Core_Sse3, 2 },
      { "MulConstF32Core_Ssse3", MulConstF32Core_Ssse3, 3 } };
    ForEachCopy<FloatConst>(copies, [&](FloatConst core) {
      ExpectElementwise<float, float>(a, expected, [&](const float * src, float * dst, int32_t n) { core(src, c, dst, n); });
    });
    const std::vector<NamedCopy<FloatConstInPlace>> inPlace = {
      { "MulConstInPlaceF32Core_Sse2", MulConstInPlaceF32Core_Sse2, 1 },
      { "MulConstInPlaceF32Core_Sse3", MulConstInPlaceF32Core_Sse3, 2 },
      { "MulConstInPlaceF32Core_Ssse3", MulConstInPlaceF32Core_Ssse3, 3 } };
    ForEachCopy<FloatConstInPlace>(inPlace, [&](FloatConstInPlace core) {
      ExpectElementwise<float, float>(a, expected, [&](const float * src, float * dst, int32_t n) {
        // The in-place core reads its operand from dst, so dst must hold the source first.
        memcpy(dst, src, n * sizeof(float));
        core(c, dst, n);
      });
    });
  }
}

// Past the streaming thresholds the elements are the same.
TEST(ArithmeticCores, StreamedBlocksGiveTheSameElements)
{
  // 16385 * 8 + 13 = 131093 elements, 5 past a multiple of 8, so a tail follows the long run.
  const int32_t n = 16385 * 8 + 13;
  const std::vector<float> a = MixedFloats(n, 14);
  const std::vector<float> b = MixedFloats(n, 15);
  const struct
  {
    FloatBinary core;
    int slot;
  } copies[] = { { SubF32Core_Sse2, 1 }, { SubF32Core_Sse3, 2 }, { SubF32Core_Ssse3, 3 } };
  for (const auto & copy : copies) {
    // Copies the host cannot run are skipped rather than failing.
    if (!HostRunsSlot(copy.slot))
      continue;
    GuardedArray<float> dst(n, 0);
    Checked([&] { copy.core(a.data(), b.data(), dst.data(), n); });
    // Compared bit for bit, so NaN payloads and zero signs must match the scalar difference as
    // well.
    for (int32_t i = 0; i < n; ++i)
      ASSERT_EQ(BitsOf(dst.Get(i)), BitsOf(b[i] - a[i])) << i;
    GuardedArray<float> scaled(n, 0);
    // The SSE2 constant multiply runs in every pass, whichever subtraction copy is being checked.
    MulConstF32Core_Sse2(a.data(), 0.25f, scaled.data(), n);
    for (int32_t i = 0; i < n; ++i)
      ASSERT_EQ(BitsOf(scaled.Get(i)), BitsOf(a[i] * 0.25f)) << i;
    EXPECT_TRUE(dst.CanariesIntact() && scaled.CanariesIntact());
  }
}

TEST(ArithmeticCores, MulConstF32HandsDegenerateFactorsToCopyAndClear)
{
  const std::vector<NamedCopy<int32_t (*)(const float *, float, float *, int32_t)>> copies = {
    SIMD_COPIES(MulConstF32) };
  ForEachCopy<int32_t (*)(const float *, float, float *, int32_t)>(copies, [&](auto mulConst) {
    const float src[3] = { INFINITY, FloatOfBits(0xFFC00001), -2.0f };
    float dst[3] = { 5.0f, 5.0f, 5.0f };
    EXPECT_EQ(mulConst(nullptr, 2.0f, dst, 3), EngineNullPointer);
    // The null destination is reported even with length 0, so pointers are checked before the
    // length; only valid pointers with length 0 reach EngineBadLength, and dst stays unchanged.
    EXPECT_EQ(mulConst(src, 2.0f, nullptr, 0), EngineNullPointer);
    EXPECT_EQ(mulConst(src, 2.0f, dst, 0), EngineBadLength);
    EXPECT_EQ(dst[0], 5.0f);
    // A factor of -0 clears every element to +0 bits, though the scalar products would be NaN for
    // the infinity and the NaN source and +0 for -2.
    EXPECT_EQ(Checked([&] { return mulConst(src, -0.0f, dst, 3); }), EngineOk);
    for (float v : dst)
      EXPECT_EQ(BitsOf(v), 0u);
    // A factor of 1 copies the bytes unchanged, keeping even the signed NaN payload.
    EXPECT_EQ(mulConst(src, 1.0f, dst, 3), EngineOk);
    EXPECT_TRUE(SameBytes(dst, src, sizeof src));
    EXPECT_EQ(mulConst(src, NAN, dst, 3), EngineOk);
    for (float v : dst)
      EXPECT_TRUE(std::isnan(v));
  });
}

TEST(ArithmeticCores, WordArithmeticSaturatesWithoutAQ15Shift)
{
  std::vector<int16_t> x = RandomIntegers<int16_t>(1000, 21);
  std::vector<int16_t> y = RandomIntegers<int16_t>(1000, 22);
  // The first two pairs overflow both ways: 32767 + 1 saturates to 32767 and -32768 + -1 to
  // -32768.
  x[0] = 32767, y[0] = 1, x[1] = -32768, y[1] = -1;
  std::vector<int16_t> sums(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    sums[i] = Saturate(int32_t(x[i]) + y[i]);
  EXPECT_EQ(sums[0], 32767);
  EXPECT_EQ(sums[1], -32768);
  const std::vector<NamedCopy<WordInPlace>> adds = {
    { "AddInPlaceI16Core_Sse2", AddInPlaceI16Core_Sse2, 1 }, { "AddInPlaceI16Core_Sse3", AddInPlaceI16Core_Sse3, 2 },
    { "AddInPlaceI16Core_Ssse3", AddInPlaceI16Core_Ssse3, 3 } };
  ForEachCopy<WordInPlace>(adds, [&](WordInPlace core) {
    // The destination starts as y and x comes from a second source, so each element is y + x,
    // saturated.
    ExpectElementwise<int16_t, int16_t>(y, sums, [&](const int16_t * initial, int16_t * srcDst, int32_t n) {
      memcpy(srcDst, initial, n * sizeof(int16_t));
      SecondSource<int16_t> src(x, n);
      core(src.array.data(), srcDst, n);
    });
  });

  // The constants: only their low 16 bits count.
  for (int32_t c : { 16384, -1, 3, -32768, 65536 + 7 }) {
    // Each core takes the full c while the reference multiplies by the low half with no shift:
    // 65543 acts as 7, and 16384 times 3 is 49152, saturated to 32767 rather than read as a Q15
    // product.
    const int16_t low = static_cast<int16_t>(c);
    std::vector<int16_t> expected(x.size());
    for (size_t i = 0; i < x.size(); ++i)
      expected[i] = Saturate(int32_t(low) * x[i]);
    const std::vector<NamedCopy<WordConstInPlace>> inPlace = {
      { "MulConstInPlaceI16Core_Sse2", MulConstInPlaceI16Core_Sse2, 1 },
      { "MulConstInPlaceI16Core_Sse3", MulConstInPlaceI16Core_Sse3, 2 },
      { "MulConstInPlaceI16Core_Ssse3", MulConstInPlaceI16Core_Ssse3, 3 } };
    ForEachCopy<WordConstInPlace>(inPlace, [&](WordConstInPlace core) {
      ExpectElementwise<int16_t, int16_t>(x, expected, [&](const int16_t * src, int16_t * dst, int32_t n) {
        memcpy(dst, src, n * sizeof(int16_t));
        core(c, dst, n);
      });
    });
    const std::vector<NamedCopy<WordScaled>> saturated = {
      { "MulConstScaledI16Sat_Sse2", MulConstScaledI16Sat_Sse2, 1 },
      { "MulConstScaledI16Sat_Sse3", MulConstScaledI16Sat_Sse3, 2 },
      { "MulConstScaledI16Sat_Ssse3", MulConstScaledI16Sat_Ssse3, 3 } };
    ForEachCopy<WordScaled>(saturated, [&](WordScaled core) {
      ExpectElementwise<int16_t, int16_t>(x, expected, [&](const int16_t * src, int16_t * dst, int32_t n) {
        // The MulConstScaledI16Sat copies must match the in-place ones for every constant.
        core(src, c, dst, n);
      });
    });
  }
  int16_t three = 3;
  MulConstInPlaceI16Core_Sse2(16384, &three, 1);
  EXPECT_EQ(three, 32767);
}

// dst = sat(c * x * 2^-scale) rounded to nearest, ties to even, worked out
// in 64 bits.
TEST(ArithmeticCores, ScaledWordProductsRoundToEvenAndSaturate)
{
  std::vector<int16_t> x = RandomIntegers<int16_t>(1000, 23);
  for (size_t i = 0; i < 40; ++i)
    x[i] = static_cast<int16_t>(static_cast<int>(i) - 20);
  const std::vector<NamedCopy<WordScaledBy>> right = { SIMD_COPIES(MulConstScaledI16Right) };
  const std::vector<NamedCopy<WordScaledBy>> left = {
    { "MulConstScaledI16Left_Sse2", MulConstScaledI16Left_Sse2, 1 },
    { "MulConstScaledI16Left_Sse3", MulConstScaledI16Left_Sse3, 2 },
    { "MulConstScaledI16Left_Ssse3", MulConstScaledI16Left_Ssse3, 3 } };
  for (int32_t c : { 3, -32768, 1, -7, 12345 }) {
    for (int32_t s : { 1, 2, 15, 30 }) {
      std::vector<int16_t> expected(x.size());
      for (size_t i = 0; i < x.size(); ++i) {
        // Worked in 64 bits so c * x and its shifts never overflow.
        const int64_t p = int64_t(c) * x[i];
        // The right shift of a negative p floors toward minus infinity, leaving a remainder from 0
        // to 2^s - 1; above half rounds up, exactly half goes to the even quotient.
        const int64_t floorQuotient = p >> s;
        const int64_t remainder = p - (floorQuotient << s);
        const int64_t half = int64_t(1) << (s - 1);
        // For c = 3, x = -1, s = 1: p = -3, floor -2, remainder 1 equals half and -2 is even, so
        // -1.5 gives -2; x = 1 gives p = 3, floor 1, odd, so 1.5 gives 2.
        const int64_t q = remainder > half || (remainder == half && (floorQuotient & 1)) ? floorQuotient + 1 : floorQuotient;
        expected[i] = Saturate(q);
      }
      ForEachCopy<WordScaledBy>(right, [&](WordScaledBy core) {
        ExpectElementwise<int16_t, int16_t>(x, expected, [&](const int16_t * src, int16_t * dst, int32_t n) {
          core(src, c, dst, n, s);
        });
      });
    }
    for (int32_t k : { 1, 7, 15 }) {
      std::vector<int16_t> expected(x.size());
      // Left scaling multiplies by 2^k; the largest magnitude, 32768 * 32768 * 2^15 = 2^45, still
      // fits int64 before Saturate.
      for (size_t i = 0; i < x.size(); ++i)
        expected[i] = Saturate(int64_t(c) * x[i] * (int64_t(1) << k));
      ForEachCopy<WordScaledBy>(left, [&](WordScaledBy core) {
        ExpectElementwise<int16_t, int16_t>(x, expected, [&](const int16_t * src, int16_t * dst, int32_t n) {
          core(src, c, dst, n, k);
        });
      });
    }
    // The SatAll copies are expected to drive every nonzero product to the limit of its sign and
    // leave zero products at 0, whatever c is.
    std::vector<int16_t> limits(x.size());
    for (size_t i = 0; i < x.size(); ++i)
      limits[i] = x[i] == 0 ? 0 : (x[i] < 0) != (c < 0) ? -32768 : 32767;
    const std::vector<NamedCopy<WordScaled>> satAll = { SIMD_COPIES(MulConstScaledI16SatAll) };
    ForEachCopy<WordScaled>(satAll, [&](WordScaled core) {
      ExpectElementwise<int16_t, int16_t>(x, limits, [&](const int16_t * src, int16_t * dst, int32_t n) {
        core(src, c, dst, n);
      });
    });
  }
}

TEST(ArithmeticCores, MulShiftRoundAddsTheRoundingTermIn64Bits)
{
  // Worked as (a * b + rounding) >> shift in 64 bits, saturated: 2^28 + 2^14 >> 15 = 8192; 2^30 +
  // 2^14 >> 15 = 32768, saturated to 32767; -3 * 16384 + 16384 = -32768 >> 15 = -1; 2^30 +
  // INT32_MAX at shift 0 passes 32 bits before saturating; shifts of 70 and 200 leave only the
  // sign, -1 or 0.
  const struct
  {
    int16_t a, b;
    int32_t shift, rounding;
    int16_t expected;
  } cases[] = {
    { 16384, 16384, 15, 1 << 14, 8192 }, { -32768, -32768, 15, 1 << 14, 32767 }, { 1, 16384, 15, 1 << 14, 1 },
    { -1, 16384, 15, 1 << 14, 0 }, { -3, 16384, 15, 1 << 14, -1 }, { -32768, -32768, 0, INT32_MAX, 32767 },
    { 5, 5, 0, 0, 25 }, { -32768, 32767, 31, INT32_MAX, 0 }, { -32768, 32767, 70, 0, -1 }, { 100, 100, 200, 0, 0 },
  };
  const std::vector<NamedCopy<void (*)(const int16_t *, const int16_t *, int16_t *, int32_t, int32_t, int32_t)>>
    copies = { SIMD_COPIES(MulShiftRoundI16Core) };
  for (const auto & copy : copies) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    for (const auto & c : cases) {
      // Each case at the end of a run of 7, so that it meets blocks, pairs and singles.
      for (int32_t n : { 1, 2, 7, 17 }) {
        // d starts at 0x5555, which no case expects, so an element the core skips fails.
        std::vector<int16_t> a(n, c.a), b(n, c.b), d(n, 0x5555);
        Checked([&] { copy.core(a.data(), b.data(), d.data(), n, c.shift, c.rounding); });
        for (int32_t i = 0; i < n; ++i)
          ASSERT_EQ(d[i], c.expected) << c.a << " * " << c.b << " >> " << c.shift;
      }
    }
  }
}

TEST(ArithmeticCores, AbsoluteValuesClearSignsAndSaturate)
{
  const std::vector<float> floats = MixedFloats(1000, 31);
  std::vector<float> input = floats;
  input[0] = FloatOfBits(0xFF800001);   // a signalling NaN with its sign set
  input[1] = -0.0f;
  // Only bit 31 is cleared, so the signalling NaN keeps its payload and -0 becomes +0.
  std::vector<float> expected(input.size());
  for (size_t i = 0; i < input.size(); ++i)
    expected[i] = FloatOfBits(static_cast<uint32_t>(BitsOf(input[i])) & 0x7FFFFFFF);
  const std::vector<NamedCopy<void (*)(const float *, float *, int32_t)>> f32 = { SIMD_COPIES(AbsF32Core) };
  ForEachCopy<void (*)(const float *, float *, int32_t)>(f32, [&](auto core) {
    ExpectElementwise<float, float>(input, expected, core);
  });

  // The doubles are the same values widened, and fabs of each is the reference.
  std::vector<double> doubles(input.begin(), input.end());
  std::vector<double> doublesExpected(doubles.size());
  for (size_t i = 0; i < doubles.size(); ++i)
    doublesExpected[i] = std::fabs(doubles[i]);
  const std::vector<NamedCopy<void (*)(const double *, double *, int32_t)>> f64 = { SIMD_COPIES(AbsF64Core) };
  ForEachCopy<void (*)(const double *, double *, int32_t)>(f64, [&](auto core) {
    ExpectElementwise<double, double>(doubles, doublesExpected, core);
  });
  // The in-place double copy is checked only where slot 2 runs; a length of 0 must leave the value
  // alone.
  if (HostRunsSlot(2)) {
    ExpectElementwise<double, double>(doubles, doublesExpected, [](const double * src, double * dst, int32_t n) {
      memcpy(dst, src, n * sizeof(double));
      AbsInPlaceF64Core_Sse3(dst, n);
    });
    double untouched = -1.0;
    AbsInPlaceF64Core_Sse3(&untouched, 0);
    EXPECT_EQ(untouched, -1.0);
  }

  const std::vector<int16_t> words = RandomIntegers<int16_t>(1000, 32);
  // INT16_MIN has no positive counterpart, so its reference saturates to INT16_MAX; casting
  // std::abs alone would wrap back to -32768.
  std::vector<int16_t> wordsExpected(words.size());
  for (size_t i = 0; i < words.size(); ++i)
    wordsExpected[i] = words[i] == INT16_MIN ? INT16_MAX : static_cast<int16_t>(std::abs(words[i]));
  const std::vector<NamedCopy<void (*)(const int16_t *, int16_t *, int32_t)>> i16 = { SIMD_COPIES(AbsI16Core) };
  ForEachCopy<void (*)(const int16_t *, int16_t *, int32_t)>(i16, [&](auto core) {
    ExpectElementwise<int16_t, int16_t>(words, wordsExpected, core);
  });

  const std::vector<int32_t> longs = RandomIntegers<int32_t>(1000, 33);
  std::vector<int32_t> longsExpected(longs.size());
  // std::abs(INT32_MIN) overflows, so the reference saturates it to INT32_MAX before std::abs is
  // reached.
  for (size_t i = 0; i < longs.size(); ++i)
    longsExpected[i] = longs[i] == INT32_MIN ? INT32_MAX : std::abs(longs[i]);
  const std::vector<NamedCopy<void (*)(const int32_t *, int32_t *, int32_t)>> i32 = { SIMD_COPIES(AbsI32Core) };
  ForEachCopy<void (*)(const int32_t *, int32_t *, int32_t)>(i32, [&](auto core) {
    ExpectElementwise<int32_t, int32_t>(longs, longsExpected, core);
  });
}
