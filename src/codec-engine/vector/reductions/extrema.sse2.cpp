// The extremum and zero-crossing cores of slots 1 to 5.
#include "codec-engine/vector/reductions/extrema.h"

#include "codec-engine/core/lanes.h"

#include <array>

namespace engine::ENGINE_LEVEL {
namespace {

inline uintptr_t AddressOf(const void * p)
{
  return reinterpret_cast<uintptr_t>(p);
}

// ---- 16-bit extrema -----------------------------------------------------------

// Exact whatever the order: eight lanes over overlapping windows, so that
// no element outside the vector is read.
template <bool maximum>
int16_t WordExtremum(const int16_t * src, int32_t n)
{
  // pick returns the first argument only when it is strictly smaller (larger), so for integers
  // either order gives the same value; it serves both scalars and whole I16x8 vectors.
  auto pick = [](auto a, auto b) { return maximum ? (a > b ? a : b) : (a < b ? a : b); };
  // Fewer than 8 elements cannot fill one vector, so they are folded one by one from element 0.
  if (n < 8) {
    int16_t r = LoadScalar<int16_t>(src);
    for (int32_t i = 1; i < n; ++i)
      r = pick(r, LoadScalar<int16_t>(src + i));
    return r;
  }
  // All four accumulators start from elements 0 to 7, and the main loop then takes 32 elements per
  // pass from element 8.
  I16x8 l0 = LoadUnaligned<I16x8>(src), l1 = l0, l2 = l0, l3 = l0;
  int32_t i = 8;
  for (; n - i >= 32; i += 32) {
    l0 = pick(l0, LoadUnaligned<I16x8>(src + i));
    l1 = pick(l1, LoadUnaligned<I16x8>(src + i + 8));
    l2 = pick(l2, LoadUnaligned<I16x8>(src + i + 16));
    l3 = pick(l3, LoadUnaligned<I16x8>(src + i + 24));
  }
  // The four accumulators merge before the blocks of 8 that remain.
  I16x8 r = pick(pick(l0, l1), pick(l2, l3));
  for (; n - i >= 8; i += 8)
    r = pick(r, LoadUnaligned<I16x8>(src + i));
  // The tail reloads the last 8 elements from n - 8, overlapping ones already seen; repeats do not
  // change a minimum or maximum. Example: n = 13 leaves i at 8, so elements 5 to 12 are loaded.
  if (i < n)
    r = pick(r, LoadUnaligned<I16x8>(src + n - 8));
  // The eight lanes fold into one value in lane order.
  int16_t result = r[0];
  for (int k = 1; k < 8; ++k)
    result = pick(result, r[k]);
  return result;
}

// ---- Float and double extrema -------------------------------------------------

// r stays when it is below (above) x; x wins otherwise.
template <bool maximum, class T>
inline T Rule(T r, T x)
{
  // Rule(x, x) returns x, so an element read twice leaves the result unchanged.
  return maximum ? (r > x ? r : x) : (r < x ? r : x);
}

template <bool maximum>
float FloatExtremum(const float * src, int32_t n)
{
  // Every lane starts from element 0 added to zero, so the vector loops can start at i = 0 and
  // take element 0 again.
  F32x4 lanes = F32x4{} + LoadScalar<float>(src);
  int32_t i = 0;
  // A source off a 4-byte boundary never reaches a 16-byte one by whole floats, so it takes
  // unaligned blocks of 4 and leaves the tail to the final loop.
  if (AddressOf(src) % 4 != 0) {
    for (; n - i >= 4; i += 4)
      lanes = Rule<maximum>(lanes, LoadUnaligned<F32x4>(src + i));
  } else {
    // Single elements go into lane 0 until src + i sits on 16 bytes; the length can run out first.
    for (; AddressOf(src + i) % 16 != 0; ++i) {
      if (i == n)
        return lanes[0];
      lanes[0] = Rule<maximum>(lanes[0], src[i]);
    }
    if (i == n)
      return lanes[0];
    // One aligned block of 4 moves a 16-byte boundary to a 32-byte one before the blocks of 16.
    // Example: src 8 past a multiple of 32 and n = 30 take elements 0 and 1 singly, 2 to 5 here, 6
    // to 21 as one block of 16, then 22 to 29 in blocks of 4.
    if (AddressOf(src + i) % 32 != 0) {
      // With fewer than 4 elements left, lane 0 finishes the scan alone.
      if (n - i < 4) {
        for (; i < n; ++i)
          lanes[0] = Rule<maximum>(lanes[0], src[i]);
        return lanes[0];
      }
      lanes = Rule<maximum>(lanes, Load<F32x4>(src + i));
      i += 4;
    }
    if (n - i >= 16) {
      F32x4 a0 = lanes, a1 = lanes, a2 = lanes, a3 = lanes;
      for (; n - i >= 16; i += 16) {
        a0 = Rule<maximum>(a0, Load<F32x4>(src + i));
        a1 = Rule<maximum>(a1, Load<F32x4>(src + i + 4));
        a2 = Rule<maximum>(a2, Load<F32x4>(src + i + 8));
        a3 = Rule<maximum>(a3, Load<F32x4>(src + i + 12));
      }
      // The accumulators merge as (a0, a2) and (a1, a3); the order shows only for NaN and signed
      // zeros.
      lanes = Rule<maximum>(Rule<maximum>(a0, a2), Rule<maximum>(a1, a3));
    }
    for (; n - i >= 4; i += 4)
      lanes = Rule<maximum>(lanes, Load<F32x4>(src + i));
  }
  // Lanes merge as (0, 2) and (1, 3) before a scalar tail of at most 3 elements.
  float result = Rule<maximum>(Rule<maximum>(lanes[0], lanes[2]), Rule<maximum>(lanes[1], lanes[3]));
  for (; i < n; ++i)
    result = Rule<maximum>(result, LoadScalar<float>(src + i));
  return result;
}

template <bool maximum>
double DoubleExtremum(const double * src, int32_t n)
{
  // Both lanes start from element 0 added to zero.
  F64x2 lanes = F64x2{} + LoadScalar<double>(src);
  // When src is 8 past a multiple of 16, element 0 is already in the lanes, so the blocks start at
  // element 1 on a 16-byte boundary; otherwise element 0 is loaded again.
  int32_t i = AddressOf(src) % 16 == 8 ? 1 : 0;
  if (n - i >= 8) {
    F64x2 a0 = lanes, a1 = lanes, a2 = lanes, a3 = lanes;
    for (; n - i >= 8; i += 8) {
      a0 = Rule<maximum>(a0, LoadUnaligned<F64x2>(src + i));
      a1 = Rule<maximum>(a1, LoadUnaligned<F64x2>(src + i + 2));
      a2 = Rule<maximum>(a2, LoadUnaligned<F64x2>(src + i + 4));
      a3 = Rule<maximum>(a3, LoadUnaligned<F64x2>(src + i + 6));
    }
    // Merged as (a0, a1) and (a2, a3).
    lanes = Rule<maximum>(Rule<maximum>(a0, a1), Rule<maximum>(a2, a3));
  }
  for (; n - i >= 2; i += 2)
    lanes = Rule<maximum>(lanes, LoadUnaligned<F64x2>(src + i));
  // An odd last element goes into lane 0 only.
  if (i < n)
    lanes[0] = Rule<maximum>(lanes[0], LoadScalar<double>(src + i));
  // Lane 1 acts as the running value and lane 0 as the element, which decides ties, NaN and signed
  // zeros.
  return Rule<maximum>(lanes[1], lanes[0]);
}

template <bool maximum>
void DoubleExtremumWithIndex(const double * src, int32_t n, double * result, int32_t * index)
{
  // The strict comparison keeps the first of equal values and is false for any NaN element, so a
  // NaN is passed over; a NaN at element 0 stays as the result.
  double r = LoadScalar<double>(src);
  for (int32_t i = 1; i < n; ++i) {
    const double x = LoadScalar<double>(src + i);
    if (maximum ? x > r : x < r)
      r = x;
  }
  // The second pass compares raw bits, so -0.0 and +0.0 differ; r was read from an element, so the
  // search ends inside the array. Example: {+0.0, -0.0} for the minimum keeps r = +0.0 and gives
  // index 0.
  int32_t first = 0;
  while (LoadScalar<uint64_t>(src + first) != LoadScalar<uint64_t>(&r))
    ++first;
  *result = r;
  *index = first;
}

// ---- Zero crossings -----------------------------------------------------------

// Entry i: the sign changes along the run whose first sign is bit 0 of i and
// whose following signs are its next bits; 8 changes looked at in entries 0
// to 511, 4 in entries 512 to 543.
constexpr std::array<uint32_t, 544> BuildSignChangeCountTable()
{
  std::array<uint32_t, 544> table = {};
  // i ^ (i >> 1) sets bit k where bits k and k + 1 of i differ, and each pass clears the lowest
  // set bit. Example: entry 5 (bits 1, 0, 1) gives 5 ^ 2 = 7, three changes.
  for (uint32_t i = 0; i < 512; ++i)
    for (uint32_t bits = (i ^ (i >> 1)) & 0xFF; bits; bits &= bits - 1)
      ++table[i];
  // The last 32 entries cover a previous sign and four new ones, five bits in all.
  for (uint32_t j = 0; j < 32; ++j)
    for (uint32_t bits = (j ^ (j >> 1)) & 0xF; bits; bits &= bits - 1)
      ++table[512 + j];
  return table;
}

constexpr std::array<uint32_t, 544> SignChangeCountTable = BuildSignChangeCountTable();
static_assert(SignChangeCountTable[0] == 0 && SignChangeCountTable[1] == 1 && SignChangeCountTable[2] == 2 &&
              SignChangeCountTable[3] == 1 && SignChangeCountTable[4] == 2 && SignChangeCountTable[5] == 3 &&
              SignChangeCountTable[7] == 1 && SignChangeCountTable[512 + 16] == 1 &&
              SignChangeCountTable[543] == 0, "sign-change counts");

inline uint32_t SignOf(const float * p)
{
  // The sign bit comes from the raw bits, so -0.0 and a NaN with its sign set count as negative.
  return LoadScalar<uint32_t>(p) >> 31;
}

// The sign bits of `count` elements from p, the first lowest.
inline uint32_t SignBits(const float * p, int count)
{
  uint32_t bits = 0;
  for (int k = 0; k < count; ++k)
    bits |= SignOf(p + k) << k;
  return bits;
}

int32_t CountSignChanges(const float * src, int32_t n)
{
  // Element 0 seeds the previous sign, so its first comparison in single adds nothing.
  uint32_t s = SignOf(src);
  if (n <= 1)
    return 0;
  int32_t count = 0;
  int32_t i = 0;
  auto single = [&] {
    const uint32_t sign = SignOf(src + i++);
    count += s ^ sign;
    s = sign;
  };
  // Single elements run up to a 16-byte boundary only when src is 4-byte aligned; otherwise the
  // blocks start at element 0.
  if (AddressOf(src) % 4 == 0)
    while (i < n && AddressOf(src + i) % 16 != 0)
      single();
  for (; n - i >= 8; i += 8) {
    // The index holds the previous sign in bit 0 and the next 8 signs in bits 1 to 8, so it stays
    // below 512, and bit 8, the last sign, is carried on. Example: previous sign 1 and eight
    // positive elements give index 1 and one change.
    const uint32_t index = s + 2 * SignBits(src + i, 8);
    count += SignChangeCountTable[index];
    s = index >> 8;
  }
  if (n - i >= 4) {
    const uint32_t index = s + 2 * SignBits(src + i, 4);
    // A block of 4 builds a 5-bit index into the last 32 entries; bit 4 is the carried sign.
    count += SignChangeCountTable[512 + index];
    s = index >> 4;
    i += 4;
  }
  while (i < n)
    single();
  return count;
}

inline int32_t ProductSignSet(float next, float current)
{
  // Adding +0.0 turns a -0.0 product into +0.0 under round-to-nearest, so a zero product never
  // counts. Example: 2.0f * -0.0f gives -0.0, and adding +0.0 gives +0.0 with sign 0.
  const float product = next * current + 0.0f;
  return static_cast<int32_t>(LoadScalar<uint32_t>(&product) >> 31);
}

// Four lane counts of the pairs (x[k], x[k + 1]) whose product, plus +0.0,
// has its sign set; x[k] lies on a 16-byte boundary.
void CountNegativeProducts(const float * src, int32_t * index, int32_t n, int32_t * count)
{
  I32x4 lanes = {};
  int32_t k = *index;
  // Each call counts width pairs in groups of 4, each pairing an aligned load at src + k + g with
  // an unaligned one starting one element later.
  auto pairs = [&](int width) {
    for (int g = 0; g < width; g += 4) {
      const F32x4 product = LoadUnaligned<F32x4>(src + k + g + 1) * Load<F32x4>(src + k + g);
      // The biased product read as an integer is negative when its sign is set, and a true
      // comparison lane is -1, so subtracting adds 1 per pair.
      lanes -= (I32x4)(product + 0.0f) < 0;
    }
    k += width;
  };
  // The strict comparisons keep x[k + width] inside the vector. Example: n = 21 from k = 0 counts
  // 16 pairs, then 4, reaching k = 20 with all 20 pairs counted and no step of 2.
  while (k + 16 < n)
    pairs(16);
  if (k + 8 < n)
    pairs(8);
  if (k + 4 < n)
    pairs(4);
  int32_t c = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  // Two pairs go one by one; pairs from the returned index on are not counted here.
  if (k + 2 < n) {
    for (int g = 0; g < 2; ++g)
      c += ProductSignSet(src[k + g + 1], src[k + g]);
    k += 2;
  }
  *count = c;
  *index = k;
}

// s(x): 1 above zero, -1 below, 0 for zeros and NaN; by two comparisons.
inline I32x4 Signs(F32x4 v)
{
  // A true comparison lane is -1, so a negative element gives -1 - 0 and a positive one 0 - (-1).
  return ((I32x4)(v < 0.0f)) - ((I32x4)(v > 0.0f));
}

inline int32_t Sign(float x)
{
  return (x > 0.0f) - (x < 0.0f);
}

float SignSum(const float * src, int32_t n)
{
  int32_t sum = 0;
  int32_t i = 0;
  auto pair = [&] {
    // The difference of two signs lies in -2 to 2; a reversal adds 2 and a move to or from zero
    // adds 1.
    const int32_t d = Sign(LoadScalar<float>(src + i + 1)) - Sign(LoadScalar<float>(src + i));
    sum += d < 0 ? -d : d;
    ++i;
  };
  // At most three pairs go one by one until src + i + 1 meets a 16-byte boundary, so for a 4-byte
  // aligned src the block loads at src + i + 1 land on 16 bytes.
  while (i + 1 < n && AddressOf(src + i + 1) % 16 != 0 && i < 3)
    pair();
  I32x4 lanes = {};
  // Each pass takes four pairs reaching x[i + 4], hence the bound n - (i + 1) >= 4.
  for (; n - (i + 1) >= 4; i += 4) {
    const I32x4 d = Signs(LoadUnaligned<F32x4>(src + i + 1)) - Signs(LoadUnaligned<F32x4>(src + i));
    lanes += d < 0 ? -d : d;
  }
  sum += lanes[0] + lanes[1] + lanes[2] + lanes[3];
  while (i + 1 < n)
    pair();
  // Halving turns the total back into crossings. Example: {1, 0, -1} sums |0 - 1| + |-1 - 0| = 2,
  // giving 1.0, as does {1, -1}.
  return static_cast<float>(sum) * 0.5f;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void MinI16Core_Sse2(const int16_t * src, int32_t n, int16_t * result)
{
  *result = WordExtremum<false>(src, n);
}

void MaxI16Core_Sse2(const int16_t * src, int32_t n, int16_t * result)
{
  *result = WordExtremum<true>(src, n);
}

void MinF32Core_Sse2(const float * src, int32_t n, float * result)
{
  *result = FloatExtremum<false>(src, n);
}

void MaxF32Core_Sse2(const float * src, int32_t n, float * result)
{
  *result = FloatExtremum<true>(src, n);
}

void MinF64Core_Sse2(const double * src, int32_t n, double * result)
{
  *result = DoubleExtremum<false>(src, n);
}

void MaxF64Core_Sse2(const double * src, int32_t n, double * result)
{
  *result = DoubleExtremum<true>(src, n);
}

void MinIndexF64Core_Sse2(const double * src, int32_t n, double * result, int32_t * index)
{
  DoubleExtremumWithIndex<false>(src, n, result, index);
}

void MaxIndexF64Core_Sse2(const double * src, int32_t n, double * result, int32_t * index)
{
  DoubleExtremumWithIndex<true>(src, n, result, index);
}

// Whole aligned blocks of 8: the float minimum's main path.
void MinF32BlocksCore_Sse2(const float * src, int32_t n, float * result)
{
  *result = FloatExtremum<false>(src, n);
}

void ZeroCrossingsSignBits_Sse2(const float * src, int32_t n, int32_t * count)
{
  *count = CountSignChanges(src, n);
}

void ZeroCrossingsProducts_Sse2(const float * src, int32_t * index, int32_t n, int32_t * count)
{
  CountNegativeProducts(src, index, n, count);
}

float ZeroCrossingsSignSum_Sse2(const float * src, int32_t n)
{
  return SignSum(src, n);
}

} // extern "C"
