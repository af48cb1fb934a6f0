/*
 * Checks the reduction kernels (float dot products with float or double results, the 16-bit dot
 * product into 64 bits, and sums of doubles and floats) for every copy whose slot the host can
 * run. Order tests build products from a large power of two, its negation and a small value at
 * chosen indices and byte offsets, so an exact 1 or 0 shows which additions were grouped first.
 * Accuracy tests compare random inputs with a reference summed in double or int64. Inputs live in
 * GuardedArray buffers, calls go through Checked, and RunDot also checks the canaries after each
 * call.
 */
#include "codec-engine/vector/reductions/dot_products.h"
#include "codec-engine/vector/reductions/sums.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vector_test;

namespace {

// A core takes a, b and a length and writes its float result through the last pointer; WideDot has
// the same shape but writes a double.
typedef void (*FloatDot)(const float *, const float *, int32_t, float *);
typedef void (*WideDot)(const float *, const float *, int32_t, double *);

// Products that show the order of the additions: H + 1 loses the 1 in
// single precision, H - H cancels exactly.
const float H = 1073741824.0f;   // 2^30

// The copies of DotProductF32Core by form: slot 0, slot 1, slot 2, slots 3 to 5.
const NamedCopy<FloatDot> floatForms[] = {
  { "DotProductF32Core_Generic", DotProductF32Core_Generic, 0 },
  { "DotProductF32Core_Sse2", DotProductF32Core_Sse2, 1 },
  { "DotProductF32Core_Sse3", DotProductF32Core_Sse3, 2 },
  { "DotProductF32Core_Ssse3", DotProductF32Core_Ssse3, 3 },
  { "DotProductF32Core_Sse41", DotProductF32Core_Sse41, 4 },
  { "DotProductF32Core_Avx", DotProductF32Core_Avx, 5 },
};

// With b all ones, each product equals the a value at its index, so the products list fixes the
// whole input; expected is indexed through FormOf.
struct OrderCase
{
  const char * path;
  int32_t n;
  size_t offsetA;     // bytes past a 32-byte boundary
  size_t offsetB;
  std::vector<std::pair<int32_t, float>> products;   // the nonzero products
  float expected[4];  // generic, slot 1, slot 2, slots 3 to 5
};

// Builds a zero vector a and a ones vector b at the case's offsets, writes each listed product
// into a (a repeated index keeps the last value), runs the core and returns its result.
float RunDot(FloatDot core, const OrderCase & c)
{
  GuardedArray<float> a(c.n, c.offsetA);
  GuardedArray<float> b(c.n, c.offsetB);
  for (int32_t i = 0; i < c.n; ++i) {
    a.Set(i, 0.0f);
    b.Set(i, 1.0f);
  }
  for (const auto & p : c.products)
    a.Set(p.first, p.second);
  // -7 is a value no case expects, so a core that never writes its result fails the comparison.
  float out = -7.0f;
  Checked([&] { core(a.data(), b.data(), c.n, &out); });
  EXPECT_TRUE(a.CanariesIntact() && b.CanariesIntact());
  return out;
}

// Maps a slot to its column in expected: 0, 1 and 2 keep their own, 3 to 5 share column 3, so slot
// 5 gives 3.
int FormOf(int slot)
{
  return slot < 3 ? slot : 3;
}

} // namespace

// Each path of the float dot product, pinned by where a large pair cancels
// and a 1 survives or is absorbed.
TEST(ReductionCores, FloatDotProductFollowsEachCopysOrder)
{
  // H + 1 rounds back to H in float, so an expected 0 means the 1 was added to a partial sum
  // holding H alone, and 1 means it was kept apart until H and -H cancelled; cases 1 and 2 differ
  // only in where the 1 sits.
  const OrderCase cases[] = {
    { "3 elements: (p1 + p2) + p0", 3, 0, 0, { { 0, 1 }, { 1, H }, { 2, -H } }, { 1, 1, 1, 1 } },
    { "3 elements, absorbed", 3, 0, 0, { { 0, H }, { 1, 1 }, { 2, -H } }, { 1, 0, 0, 0 } },
    { "5 elements: the odd last one to the odd sum", 5, 0, 0, { { 0, 1 }, { 1, H }, { 4, -H } }, { 1, 1, 1, 1 } },
    { "16 aligned: (T1 + T3) + (T0 + T2)", 16, 0, 0, { { 0, H }, { 1, 1 }, { 2, -H } }, { 1, 1, 1, 1 } },
    { "16 aligned: T0 = (L0 + L4) + (L8 + L12)", 16, 0, 0, { { 0, H }, { 4, -H }, { 8, 1 }, { 1, H }, { 3, -H } },
      { 1, 1, 1, 1 } },
    { "19 aligned: pair step after the blocks", 19, 0, 0, { { 16, H }, { 17, 1 }, { 18, -H } }, { 1, 1, 1, 1 } },
    { "20, a aligned, b at 4: swap and a group of 4", 20, 0, 4, { { 0, H }, { 1, 1 }, { 4, -H } }, { 1, 0, 0, 1 } },
    { "24, b aligned, a at 8: blocks of 12 in slot 1", 24, 8, 0, { { 0, H }, { 4, 1 }, { 12, -H } }, { 1, 1, 0, 0 } },
    { "16, both at 2: in order, or pair steps", 16, 2, 2, { { 0, H }, { 1, 1 }, { 2, -H } }, { 1, 0, 0, 1 } },
    { "20, a at 4, b at 2: swap in slots 1 and 2", 20, 4, 2, { { 0, H }, { 1, 1 }, { 4, -H } }, { 1, 0, 0, 1 } },
  };
  // Copies the host cannot run are skipped; SCOPED_TRACE adds the copy's name to any failure
  // inside the loop.
  for (const NamedCopy<FloatDot> & copy : floatForms) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    for (const OrderCase & c : cases)
      EXPECT_EQ(RunDot(copy.core, c), c.expected[FormOf(copy.slot)]) << c.path;
  }
}

TEST(ReductionCores, FloatDotProductStaysNearTheExactSum)
{
  // Values in [0.5, 1) from a fixed seed make every product positive, so the double reference has
  // no cancellation and a bound in ulps stays small.
  std::mt19937 random(41);
  std::uniform_real_distribution<float> value(0.5f, 1.0f);
  std::vector<float> a(1000), b(1000);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = value(random);
    b[i] = value(random);
  }
  for (const NamedCopy<FloatDot> & copy : floatForms) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    for (int32_t n : TestLengths()) {
      double exact = 0.0;
      for (int32_t i = 0; i < n; ++i)
        exact += double(a[i]) * b[i];
      // a takes each offset from VectorOffsets(4), and b takes 0, 4, 8 or 2 bytes; 2 is not a
      // multiple of sizeof(float), so b is also tried off element alignment.
      for (size_t oa : VectorOffsets(4)) {
        for (size_t ob : { size_t(0), size_t(4), size_t(8), size_t(2) }) {
          GuardedArray<float> ga(n, oa), gb(n, ob);
          ga.Assign(std::vector<float>(a.begin(), a.begin() + n));
          gb.Assign(std::vector<float>(b.begin(), b.begin() + n));
          float out;
          Checked([&] { copy.core(ga.data(), gb.data(), n, &out); });
          // The generic copy must land within half an ulp of the double reference; the others may
          // drift 2 + n/8 ulps, so n = 64 allows 10.
          ASSERT_LE(UlpsFromReference(out, exact), copy.slot == 0 ? 0.5 : 2.0 + n / 8.0) << n;
        }
      }
    }
    // -0 times 1 is -0; comparing bits tells +0 from -0, which EXPECT_EQ on floats would not.
    float out;
    const float zero = -0.0f, one = 1.0f;
    copy.core(&zero, &one, 1, &out);
    EXPECT_EQ(BitsOf(out), 0u) << "-0 is added to +0";
    // INFINITY times 0 is NaN, and the total with the finite second product 1 must stay NaN.
    const float inf[2] = { INFINITY, 1.0f }, zeros[2] = { 0.0f, 1.0f };
    copy.core(inf, zeros, 2, &out);
    EXPECT_TRUE(std::isnan(out));
  }
}

TEST(ReductionCores, DoubleDotProductFollowsEachCopysOrder)
{
  // 2^60 is a power of two, so it is exact in float and every product with b = 1 is exact in
  // double.
  const float big = 1152921504606846976.0f;   // 2^60: big + 1 loses the 1 in double
  const struct
  {
    const char * path;
    std::vector<float> products;
    size_t offset;
    // sse2 is expected from the slot 1 copy, ssse3 from slots 3 to 5, as chosen below.
    double sse2, ssse3;
  } cases[] = {
    { "7: ((p0 + p4) + (p2 + p6)) + ((p1 + p5) + p3)", { big, 0, 1, 0, -big, 0, 0 }, 0, 0, 1 },
    { "3: slot 1 adds the tail backwards", { 1, big, -big }, 0, 1, 0 },
    { "3 at 4 mod 8: slot 1 sets p0 aside first", { big, 1, -big }, 4, 1, 0 },
    { "3 at 0 mod 8", { big, 1, -big }, 0, 0, 0 },
    { "14 at 4 mod 8: halves of 12 to the running sum", { big, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -big }, 4, 0, 1 },
  };
  const NamedCopy<WideDot> copies[] = {
    { "DotProductF32ToF64Core_Sse2", DotProductF32ToF64Core_Sse2, 1 },
    { "DotProductF32ToF64Core_Ssse3", DotProductF32ToF64Core_Ssse3, 3 },
    { "DotProductF32ToF64Core_Sse41", DotProductF32ToF64Core_Sse41, 4 },
    { "DotProductF32ToF64Core_Avx", DotProductF32ToF64Core_Avx, 5 },
  };
  for (const auto & copy : copies) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    for (const auto & c : cases) {
      const int32_t n = static_cast<int32_t>(c.products.size());
      // Only a moves with the case's offset; the ones in b stay at offset 0.
      GuardedArray<float> a(n, c.offset), b(n, 0);
      a.Assign(c.products);
      b.Assign(std::vector<float>(n, 1.0f));
      double out;
      Checked([&] { copy.core(a.data(), b.data(), n, &out); });
      EXPECT_EQ(out, copy.slot == 1 ? c.sse2 : c.ssse3) << c.path;
    }
  }
}

// Integer products and sums are exact, so every copy must match the int64 reference exactly at
// each length and offset.
TEST(ReductionCores, WordDotProductIsExact)
{
  const std::vector<NamedCopy<void (*)(const int16_t *, const int16_t *, int32_t, int64_t *)>> copies = {
    { "DotProductI16ToI64Core_Generic", DotProductI16ToI64Core_Generic, 0 }, SIMD_COPIES(DotProductI16ToI64Core) };
  const std::vector<int16_t> a = RandomIntegers<int16_t>(1000, 51);
  const std::vector<int16_t> b = RandomIntegers<int16_t>(1000, 52);
  for (const auto & copy : copies) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    for (int32_t n : TestLengths()) {
      int64_t exact = 0;
      for (int32_t i = 0; i < n; ++i)
        exact += int64_t(a[i]) * b[i];
      for (size_t offset : VectorOffsets(2)) {
        // b sits at (offset * 3) % 16 bytes, so a and b are misaligned differently; offset 2 puts
        // b at 6, offset 6 puts b at 2.
        GuardedArray<int16_t> ga(n, offset), gb(n, (offset * 3) % 16);
        ga.Assign(std::vector<int16_t>(a.begin(), a.begin() + n));
        gb.Assign(std::vector<int16_t>(b.begin(), b.begin() + n));
        int64_t out;
        Checked([&] { copy.core(ga.data(), gb.data(), n, &out); });
        ASSERT_EQ(out, exact) << n << " at " << offset;
      }
    }
    // INT16_MIN squared is 2^30, and two such products already pass INT32_MAX, so the sum of 1000
    // of them, 1000 << 30, comes out right only if the accumulation holds 64 bits.
    const std::vector<int16_t> minimum(1000, INT16_MIN);
    int64_t out;
    copy.core(minimum.data(), minimum.data(), 1000, &out);
    EXPECT_EQ(out, int64_t(1000) << 30);
  }
}

TEST(ReductionCores, DoubleSumFollowsItsLanes)
{
  // Double spacing at 2^60 is 256, so adding 1, 2 or 3 to a partial sum holding 2^60 or -2^60
  // loses it; the last case's 6 is 3 + 1 + 2, every small value kept.
  const double big = 1152921504606846976.0;   // 2^60
  const struct
  {
    const char * path;
    std::vector<double> values;
    size_t offset;
    double expected;
  } cases[] = {
    { "1 element", { -3.5 }, 8, -3.5 },
    { "1 element aligned", { -3.5 }, 0, -3.5 },
    { "9 aligned: (A0 + A1) + (A2 + A3), then the ninth", { big, 1, -big, 0, 0, 0, 0, 0, 0 }, 0, 1 },
    { "9 at 8: the first set aside", { big, 1, -big, 0, 0, 0, 0, 0, 0 }, 8, 0 },
    { "9 aligned: merged in pairs", { big, 0, 1, 0, -big, 0, 0, 0, 0 }, 0, 0 },
    { "7 aligned: fours, pairs, a single", { big, 3, -big, 0, 1, 0, 2 }, 0, 6 },
  };
  const std::vector<NamedCopy<double (*)(const double *, int32_t)>> copies = { SIMD_COPIES(SumF64Core) };
  for (const auto & copy : copies) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    for (const auto & c : cases) {
      const int32_t n = static_cast<int32_t>(c.values.size());
      // The same nine values give 1 at offset 0 and 0 at offset 8, so the grouping the copy uses
      // depends on where the data starts.
      GuardedArray<double> src(n, c.offset);
      src.Assign(c.values);
      const double sum = Checked([&] { return copy.core(src.data(), n); });
      EXPECT_EQ(BitsOf(sum), BitsOf(c.expected)) << c.path;
    }
  }
}

TEST(ReductionCores, FloatSumTakesChunksIntoADoubleTotal)
{
  // Float spacing at 2^25 is 4, so 2^25 + 1 rounds back to 2^25.
  const float big = 33554432.0f;   // 2^25
  const std::vector<NamedCopy<double (*)(const float *, int32_t)>> copies = { SIMD_COPIES(SumF32ByHintCore) };
  for (const auto & copy : copies) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    const std::vector<float> values = { big, -big, 1 };
    for (size_t offset : { size_t(0), size_t(4) }) {
      GuardedArray<float> src(3, offset);
      src.Assign(values);
      // Aligned: lanes (big + 1, -big), the 1 absorbed; at 4 all three go
      // singly into the double total.
      EXPECT_EQ(Checked([&] { return copy.core(src.data(), 3); }), offset == 0 ? 0.0 : 1.0) << offset;
    }
    // Sums of ones must equal n for lengths around 2^15 and above, from an aligned start and from
    // one float further on; ones holds n + 1 elements so the shifted start stays in range.
    for (int32_t n : { 32768, 32769, 100000 }) {
      const std::vector<float> ones(n + 1, 1.0f);
      EXPECT_EQ(copy.core(ones.data(), n), n);
      EXPECT_EQ(copy.core(ones.data() + 1, n), n);
    }
  }
  // Each block copy writes two float sums; the checks below read sums[0] as the sum of
  // even-indexed elements and sums[1] as that of odd-indexed ones, so n = 3 gives 2^25 - 2^25 = 0
  // and 5.
  const std::vector<NamedCopy<void (*)(const float *, int32_t, float *)>> blocks = {
    SIMD_COPIES(SumF32Block), SIMD_COPIES(SumF32BlockAligned) };
  for (const auto & copy : blocks) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    // alignas(16) lets the aligned copies read p as well; sums starts uninitialised, so the n = 0
    // call also checks that both sums are written as zero.
    alignas(16) const float p[20] = { big, 5, -big, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 5 };
    float sums[2];
    copy.core(p, 0, sums);
    EXPECT_EQ(sums[0], 0.0f);
    EXPECT_EQ(sums[1], 0.0f);
    copy.core(p, 3, sums);
    EXPECT_EQ(sums[0], 0.0f);
    EXPECT_EQ(sums[1], 5.0f);
    // Lanes 0 and 2 after the merge: 2^25 (the ones absorbed) and -2^25 + 2
    // (exact below 2^25); then lane 0 takes 2 (absorbed) and 4.
    copy.core(p, 19, sums);
    EXPECT_EQ(sums[0], 6.0f);
    // The odd-indexed values are 5, seven ones and 3, which sum to 15 exactly whatever the
    // grouping.
    EXPECT_EQ(sums[1], (5.0f + 1 + 1 + 1 + 3) + (1 + 1 + 1 + 1));
  }
}

// Random data at every length and alignment stays within a few ulps of the
// exact sum, in every order the copies take.
TEST(ReductionCores, SumsAndDoubleDotProductsStayNearTheExactSum)
{
  std::mt19937 random(81);
  std::uniform_real_distribution<float> value(0.5f, 1.0f);
  std::vector<float> a(1000), b(1000);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = value(random);
    b[i] = value(random);
  }
  const std::vector<double> doubles(a.begin(), a.end());
  // epsilon is 2^-52; the bound 4 * n * epsilon relative to the exact value grows with length, so
  // n = 100 allows 400 epsilon.
  const double epsilon = std::ldexp(1.0, -52);
  // One code serves every slot of the sums; the double dot product has two.
  const NamedCopy<WideDot> wide[] = { { "DotProductF32ToF64Core_Sse2", DotProductF32ToF64Core_Sse2, 1 },
                                      { "DotProductF32ToF64Core_Ssse3", DotProductF32ToF64Core_Ssse3, 3 } };
  for (int32_t n : TestLengths()) {
    double exactSum = 0.0, exactDot = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      exactSum += doubles[i];
      exactDot += double(a[i]) * b[i];
    }
    for (size_t offset : VectorOffsets(4)) {
      GuardedArray<double> src(n, offset);
      src.Assign(std::vector<double>(doubles.begin(), doubles.begin() + n));
      ASSERT_NEAR(SumF64Core_Sse2(src.data(), n), exactSum, 4 * n * epsilon * exactSum) << n;
      GuardedArray<float> floats(n, offset);
      floats.Assign(std::vector<float>(a.begin(), a.begin() + n));
      // The float sum gets a flat relative bound of 1e-6 instead of one that grows with n.
      ASSERT_NEAR(SumF32ByHintCore_Sse2(floats.data(), n), exactSum, 1e-6 * exactSum) << n;
      // The second operand starts 4 bytes past a's offset, modulo 16, so it never starts at the
      // same offset as a.
      GuardedArray<float> other(n, (offset + 4) % 16);
      other.Assign(std::vector<float>(b.begin(), b.begin() + n));
      for (const auto & copy : wide) {
        if (!HostRunsSlot(copy.slot))
          continue;
        double out;
        copy.core(floats.data(), other.data(), n, &out);
        ASSERT_NEAR(out, exactDot, 4 * n * epsilon * exactDot) << n;
      }
    }
    // The double sum is checked once more with the n doubles copied into a PageEdgeBytes buffer
    // placed by PageEdge::After.
    PageEdgeBytes edge(n * sizeof(double), PageEdge::After);
    memcpy(edge.data(), doubles.data(), n * sizeof(double));
    EXPECT_NEAR(SumF64Core_Sse2(reinterpret_cast<const double *>(edge.data()), n), exactSum, 4 * n * epsilon * exactSum);
  }
}
