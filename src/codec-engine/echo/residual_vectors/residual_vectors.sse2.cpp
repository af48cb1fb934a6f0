// The SIMD copies of the residual step's vector routines: entries that check
// their arguments and take the trivial constants, and cores that run the
// lanes. Thresholds choose lanes with masks, so a NaN element follows the
// comparison the lane rule uses (the generic copies test element by
// element). Each core aligns its destination with single elements, runs
// whole registers, then finishes singly.
#include "codec-engine/echo/residual_vectors/residual_vectors.h"
#include "codec-engine/echo/sums/sum_by_hint.h"
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/memory.h"

#include <emmintrin.h>

namespace {

// True on a 16-byte boundary, where the head loops stop and which _mm_stream_pd requires.
bool Aligned(const void * p)
{
  return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

// op over n floats of src into dst.
template <class Op>
void EachF32(const float * src, float * dst, int32_t n, Op op)
{
  int32_t i = 0;
  // The head runs only for a float-aligned dst and stores single elements until dst + i reaches 16
  // bytes, such as two elements for an address ending in 8; a destination off the 4-byte grid
  // skips it and uses unaligned stores throughout.
  if ((reinterpret_cast<uintptr_t>(dst) & 3) == 0)
    for (; i < n && !Aligned(dst + i); ++i)
      _mm_store_ss(dst + i, op(_mm_load_ss(src + i)));
  for (; n - i >= 4; i += 4)
    _mm_storeu_ps(dst + i, op(_mm_loadu_ps(src + i)));
  for (; i < n; ++i)
    _mm_store_ss(dst + i, op(_mm_load_ss(src + i)));
}

template <class Op>
void EachF64(const double * src, double * dst, int32_t n, Op op)
{
  int32_t i = 0;
  // A double-aligned destination off a 16-byte boundary takes one single element first so that the
  // pairs land aligned; the pair loop leaves at most one element for the tail.
  if ((reinterpret_cast<uintptr_t>(dst) & 7) == 0 && !Aligned(dst) && n > 0) {
    _mm_store_sd(dst, op(_mm_load_sd(src)));
    i = 1;
  }
  for (; n - i >= 2; i += 2)
    _mm_storeu_pd(dst + i, op(_mm_loadu_pd(src + i)));
  if (i < n)
    _mm_store_sd(dst + i, op(_mm_load_sd(src + i)));
}

// The lane rules of the thresholds.
__m128 Choose(__m128 mask, __m128 ifSet, __m128 otherwise)
{
  // Comparison masks are all ones or all zeros per lane, so and, andnot and or pick ifSet or
  // otherwise lane by lane.
  return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, otherwise));
}

__m128d Choose(__m128d mask, __m128d ifSet, __m128d otherwise)
{
  return _mm_or_pd(_mm_and_pd(mask, ifSet), _mm_andnot_pd(mask, otherwise));
}

// Products of two double vectors; from streamGroups four-element groups on,
// an 8-byte aligned destination is written past the caches.
template <int32_t streamGroups>
void MulF64(const double * a, const double * b, double * dst, int32_t n)
{
  const auto product = [a, b](int32_t i) { return _mm_mul_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i)); };
  int32_t i = 0;
  // Vectors shorter than five elements take neither the head element nor the streaming path and
  // run as pairs plus a tail.
  if (n >= 5 && (reinterpret_cast<uintptr_t>(dst) & 7) == 0 && !Aligned(dst)) {
    _mm_store_sd(dst, _mm_mul_sd(_mm_load_sd(a), _mm_load_sd(b)));
    i = 1;
  }
  // Streaming needs dst + i on 16 bytes and at least streamGroups remaining groups of four, which
  // is 21844 elements for the Sse2 copy and 43688 for Sse3; it consumes every whole group,
  // prefetching both inputs eight elements ahead, so fewer than four elements reach the pair loop.
  if (n >= 5 && Aligned(dst + i) && (n - i) / 4 >= streamGroups) {
    for (; n - i >= 4; i += 4) {
      _mm_prefetch(reinterpret_cast<const char *>(a + i + 8), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char *>(b + i + 8), _MM_HINT_T0);
      _mm_stream_pd(dst + i, product(i));
      _mm_stream_pd(dst + i + 2, product(i + 2));
    }
  }
  for (; n - i >= 2; i += 2)
    _mm_storeu_pd(dst + i, product(i));
  if (i < n)
    _mm_store_sd(dst + i, _mm_mul_sd(_mm_load_sd(a + i), _mm_load_sd(b + i)));
}

// acc += a b, the product rounded to float first; overlapping vectors are
// run element by element in ascending order.
bool Overlap(const float * p, const float * q, int32_t n)
{
  const uintptr_t x = reinterpret_cast<uintptr_t>(p), y = reinterpret_cast<uintptr_t>(q);
  // The ranges count as overlapping when their starts lie less than n floats apart; with n = 8 and
  // acc = a + 3 the distance is 12 bytes, below 32.
  return (x > y ? x - y : y - x) < uintptr_t(n) * sizeof(float);
}

void AddProductOne(const float * a, const float * b, float * acc, int32_t i)
{
  _mm_store_ss(acc + i, _mm_add_ss(_mm_load_ss(acc + i), _mm_mul_ss(_mm_load_ss(a + i), _mm_load_ss(b + i))));
}

} // namespace

extern "C" {

// ---- Cores ------------------------------------------------------------------

void EcMulF64Core_Sse2(const double * a, const double * b, double * dst, int32_t n)
{
  // The two cores differ only in the group count at which MulF64 turns to streaming stores.
  MulF64<5461>(a, b, dst, n);
}

void EcMulF64Core_Sse3(const double * a, const double * b, double * dst, int32_t n)
{
  MulF64<10922>(a, b, dst, n);
}

void EcMulConstF64Core_Sse2(const double * src, double c, double * dst, int32_t n)
{
  const __m128d k = _mm_set1_pd(c);
  EachF64(src, dst, n, [k](__m128d x) { return _mm_mul_pd(x, k); });
}

void EcThresholdLtGtF64Core_Sse2(double * p, int32_t n, double levelLow, double valueLow, double levelHigh,
                                 double valueHigh)
{
  const __m128d lowLevel = _mm_set1_pd(levelLow), lowValue = _mm_set1_pd(valueLow);
  const __m128d highLevel = _mm_set1_pd(levelHigh), highValue = _mm_set1_pd(valueHigh);
  EachF64(p, p, n, [&](__m128d x) {
    // The first step keeps x when lowLevel <= x and otherwise takes valueLow, so a NaN becomes
    // valueLow; the second replaces lanes above highLevel, which a NaN never is, and elements
    // equal to a level are kept.
    const __m128d y = Choose(_mm_cmple_pd(lowLevel, x), x, lowValue);
    return Choose(_mm_cmplt_pd(highLevel, x), highValue, y);
  });
}

void EcThresholdLtGtF32Core_Sse2(float * p, int32_t n, float levelLow, float valueLow, float levelHigh,
                                 float valueHigh)
{
  const __m128 lowLevel = _mm_set1_ps(levelLow), lowValue = _mm_set1_ps(valueLow);
  const __m128 highLevel = _mm_set1_ps(levelHigh), highValue = _mm_set1_ps(valueHigh);
  EachF32(p, p, n, [&](__m128 x) {
    const __m128 y = Choose(_mm_cmple_ps(lowLevel, x), x, lowValue);
    return Choose(_mm_cmplt_ps(highLevel, x), highValue, y);
  });
}

void EcThresholdLtF32Core_Sse2(const float * src, float * dst, int32_t n, float level, float value)
{
  const __m128 l = _mm_set1_ps(level), v = _mm_set1_ps(value);
  // Lanes not at or above the level, a NaN among them, become value.
  EachF32(src, dst, n, [&](__m128 x) { return Choose(_mm_cmple_ps(l, x), x, v); });
}

void EcThresholdGtF32Core_Sse2(const float * src, float * dst, int32_t n, float level, float value)
{
  const __m128 l = _mm_set1_ps(level), v = _mm_set1_ps(value);
  // Only lanes strictly above the level take value; a NaN fails the test and is kept.
  EachF32(src, dst, n, [&](__m128 x) { return Choose(_mm_cmplt_ps(l, x), v, x); });
}

void EcThresholdGtF64Core_Sse2(const double * src, double * dst, int32_t n, double level, double value)
{
  const __m128d l = _mm_set1_pd(level), v = _mm_set1_pd(value);
  EachF64(src, dst, n, [&](__m128d x) { return Choose(_mm_cmplt_pd(l, x), v, x); });
}

void EcThresholdLtAbsF32Core_Sse2(const float * src, float * dst, int32_t n, const float * level)
{
  const __m128 l = _mm_set1_ps(*level), sign = _mm_set1_ps(-0.0f);
  // max() answers its second operand for a NaN magnitude or a tie.
  EachF32(src, dst, n, [&](__m128 x) {
    // The magnitude is raised to at least the level and the input's sign bit is put back; with
    // level 0.5, -0.2 gives -0.5 and -3 stays -3, and a NaN's magnitude is replaced by the level
    // while its sign bit is kept.
    return _mm_or_ps(_mm_max_ps(_mm_andnot_ps(sign, x), l), _mm_and_ps(sign, x));
  });
}

void EcAddConstF32Core_Sse2(const float * src, float c, float * dst, int32_t n)
{
  const __m128 k = _mm_set1_ps(c);
  EachF32(src, dst, n, [k](__m128 x) { return _mm_add_ps(x, k); });
}

void EcSubConstF32Core_Sse2(const float * src, float c, float * dst, int32_t n)
{
  const __m128 k = _mm_set1_ps(c);
  EachF32(src, dst, n, [k](__m128 x) { return _mm_sub_ps(x, k); });
}

void EcMulComplexByRealF32Core_Sse2(const float * g, float * z, int32_t n)
{
  int32_t i = 0;
  for (; n - i >= 2; i += 2) {
    // Two gains come in one 64-bit load and are unpacked to g0 g0 g1 g1, which matches re0 im0 re1
    // im1 of two complex elements of z.
    const __m128 pair = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(g + i)));
    _mm_storeu_ps(z + 2 * i, _mm_mul_ps(_mm_loadu_ps(z + 2 * i), _mm_unpacklo_ps(pair, pair)));
  }
  // An odd count leaves one complex element, moved as its two floats through 64-bit loads and
  // stores; for n = 3, one pair step covers z[0..3] and this tail covers z[4..5].
  if (i < n) {
    const __m128 scale = _mm_set1_ps(g[i]);
    const __m128 one = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(z + 2 * i)));
    _mm_store_sd(reinterpret_cast<double *>(z + 2 * i), _mm_castps_pd(_mm_mul_ps(one, scale)));
  }
}

// ---- Entries ----------------------------------------------------------------

#define RV_CHECK(condition, status) \
  if (condition) \
    return status;

int32_t EcMulF64_Sse2(const double * a, const double * b, double * dst, int32_t n)
{
  // Checks run as in the generic copy, pointers then count then any level rule, so an invalid call
  // returns before a core touches memory.
  RV_CHECK(!a || !b || !dst, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  EcMulF64Core_Sse2(a, b, dst, n);
  return EngineOk;
}

int32_t EcMulF64_Sse3(const double * a, const double * b, double * dst, int32_t n)
{
  RV_CHECK(!a || !b || !dst, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  EcMulF64Core_Sse3(a, b, dst, n);
  return EngineOk;
}

int32_t EcMulConstF64_Sse2(const double * src, double c, double * dst, int32_t n)
{
  RV_CHECK(!src || !dst, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  if (c == 1.0)
    return CopyF64_Sse2(src, dst, n);
  if (c == 0.0)
    return ZeroF64_Sse2(dst, n);
  EcMulConstF64Core_Sse2(src, c, dst, n);
  return EngineOk;
}

int32_t EcThresholdLtGtF64_Sse2(double * p, int32_t n, double levelLow, double valueLow, double levelHigh,
                                double valueHigh)
{
  RV_CHECK(!p, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  RV_CHECK(levelLow > levelHigh, EcBadLevelOrder)
  EcThresholdLtGtF64Core_Sse2(p, n, levelLow, valueLow, levelHigh, valueHigh);
  return EngineOk;
}

int32_t EcThresholdLtGtF32_Sse2(float * p, int32_t n, float levelLow, float valueLow, float levelHigh,
                                float valueHigh)
{
  RV_CHECK(!p, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  RV_CHECK(levelLow > levelHigh, EcBadLevelOrder)
  EcThresholdLtGtF32Core_Sse2(p, n, levelLow, valueLow, levelHigh, valueHigh);
  return EngineOk;
}

int32_t EcThresholdGtF64_Sse2(const double * src, double * dst, int32_t n, double level, double value)
{
  RV_CHECK(!src || !dst, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  EcThresholdGtF64Core_Sse2(src, dst, n, level, value);
  return EngineOk;
}

int32_t EcThresholdLtF32_Sse2(float * p, int32_t n, float level, float value)
{
  RV_CHECK(!p, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  EcThresholdLtF32Core_Sse2(p, p, n, level, value);
  return EngineOk;
}

int32_t EcThresholdGtF32_Sse2(float * p, int32_t n, float level, float value)
{
  RV_CHECK(!p, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  EcThresholdGtF32Core_Sse2(p, p, n, level, value);
  return EngineOk;
}

int32_t EcThresholdLtAbsF32_Sse2(float * p, int32_t n, float level)
{
  RV_CHECK(!p, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  RV_CHECK(level < 0.0f, EcBadLevel)
  EcThresholdLtAbsF32Core_Sse2(p, p, n, &level);
  return EngineOk;
}

int32_t EcAddConstF32_Sse2(const float * src, float c, float * dst, int32_t n)
{
  RV_CHECK(!src || !dst, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  if (c == 0.0f)
    return CopyF32_Sse2(src, dst, n);
  EcAddConstF32Core_Sse2(src, c, dst, n);
  return EngineOk;
}

int32_t EcMulComplexByRealF32_Sse2(const float * g, float * z, int32_t n)
{
  RV_CHECK(!g || !z, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  EcMulComplexByRealF32Core_Sse2(g, z, n);
  return EngineOk;
}

int32_t EcAddProductF32_Sse2(const float * a, const float * b, float * acc, int32_t n)
{
  RV_CHECK(!a || !b || !acc, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  int32_t i = 0;
  // Groups of four run only when acc lies apart from both inputs; otherwise i stays 0 and every
  // element takes the single path in ascending order, so a later overlapping read sees the earlier
  // update.
  if (!Overlap(acc, a, n) && !Overlap(acc, b, n))
    for (; n - i >= 4; i += 4)
      _mm_storeu_ps(acc + i,
                    _mm_add_ps(_mm_loadu_ps(acc + i), _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i))));
  for (; i < n; ++i)
    AddProductOne(a, b, acc, i);
  return EngineOk;
}

int32_t EcSumF32_Sse2(const float * src, int32_t n, float * sum, int32_t hint)
{
  RV_CHECK(!src || !sum, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  *sum = static_cast<float>(SumF32ByHint_Sse2(src, n, hint));
  return EngineOk;
}

int32_t EcSubConstF32_Sse2(const float * src, float c, float * dst, int32_t n)
{
  RV_CHECK(!src || !dst, EcNullPointer)
  RV_CHECK(n < 1, EcBadLength)
  if (c == 0.0f)
    return CopyF32_Sse2(src, dst, n);
  EcSubConstF32Core_Sse2(src, c, dst, n);
  return EngineOk;
}

} // extern "C"
