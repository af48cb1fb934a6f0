// The magnitude kernels of the SIMD copies, one SSE2-level code for every
// module. Float roots come from the processor's reciprocal-square-root
// estimate with one Newton step, multiplied by the value: t = x y,
// u = t y, result ((3 - u) / 2) t.
#include "codec-engine/magnitude/magnitude.h"

#include <emmintrin.h>
#include <math.h>

namespace {

const float SmallestNormal = 1.17549435e-38f;

// One Newton step on the estimate of 1/sqrt(of): t = x y, u = t y, then
// ((3 - u) c) t; c = 0.5 gives sqrt(x), other powers of two scale it.
__m128 Newton(__m128 x, __m128 of, __m128 c)
{
  const __m128 y = _mm_rsqrt_ps(of);
  const __m128 t = _mm_mul_ps(x, y);
  const __m128 u = _mm_mul_ps(t, y);
  return _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(3.0f), u), c), t);
}

// For sums at or above the smallest normal float, or +infinity (which
// stays). The estimate of an infinite lane is taken of 3, so that no lane
// multiplies infinity by 0.
__m128 Refined(__m128 s)
{
  const __m128 infinite = _mm_cmpeq_ps(s, _mm_set1_ps(INFINITY));
  const __m128 of = _mm_or_ps(_mm_andnot_ps(infinite, s), _mm_and_ps(infinite, _mm_set1_ps(3.0f)));
  const __m128 r = Newton(s, of, _mm_set1_ps(0.5f));
  return _mm_or_ps(_mm_andnot_ps(infinite, r), _mm_and_ps(infinite, s));
}

// ---- 16-bit parts ------------------------------------------------------------

// Exact sums of squares of four interleaved pairs, as floats (2^31 for
// (-32768, -32768)), and the estimates of their roots times 2 c; a zero sum
// is estimated of 3 and gives 0.
__m128 PairSums(const int16_t * src, int64_t sums[4])
{
  for (int k = 0; k < 4; ++k)
    sums[k] = int64_t(src[2 * k]) * src[2 * k] + int64_t(src[2 * k + 1]) * src[2 * k + 1];
  return _mm_setr_ps(float(sums[0]), float(sums[1]), float(sums[2]), float(sums[3]));
}

__m128 Estimates(__m128 x, float c)
{
  const __m128 zero = _mm_cmpeq_ps(x, _mm_setzero_ps());
  return Newton(x, _mm_or_ps(_mm_andnot_ps(zero, x), _mm_and_ps(zero, _mm_set1_ps(3.0f))), _mm_set1_ps(c));
}

// 0.5 2^-sf by halving or doubling, as the estimate's last constant.
float ScaleConstant(int32_t sf)
{
  float c = 0.5f;
  for (int32_t i = 0; i < sf; ++i)
    c *= 0.5f;
  for (int32_t i = 0; i > sf; --i)
    c *= 2.0f;
  return c;
}

int16_t Saturated(int64_t q)
{
  return int16_t(q > 32767 ? 32767 : q);
}

// The magnitude of an exact sum s times 2^-sf, rounded to nearest (ties to
// even) and saturated, from the truncated estimate q: one integer test says
// whether q rounds up.
int16_t Corrected(int64_t s, int64_t q, int32_t sf)
{
  if (sf >= 17)
    return 0;
  if (sf == 16)
    return s > (int64_t(1) << 30) ? 1 : 0;
  if (sf <= -16)
    return s > 0 ? 32767 : 0;
  if (sf == 0) {
    const int64_t q16 = q > 32767 ? 32767 : q;
    return Saturated(q16 + (s - q16 > q16 * q16 ? 1 : 0));
  }
  if (sf > 0) {
    const int64_t p = int64_t(1) << (2 * sf);
    return Saturated(q + (s - p / 4 - q * p + (q & 1) > q * q * p ? 1 : 0));
  }
  const int64_t q16 = q > 32767 ? 32767 : q;
  return Saturated(q16 + ((s << (-2 * sf)) - q16 * q16 > q16 ? 1 : 0));
}

void ScaleStep(const int16_t * src, int16_t * dst, int32_t sf)
{
  int64_t sums[4];
  float r[4];
  _mm_storeu_ps(r, Estimates(PairSums(src, sums), ScaleConstant(sf)));
  for (int k = 0; k < 4; ++k)
    dst[k] = Corrected(sums[k], int64_t(r[k]), sf);
}

// Runs a four-pair step over n pairs, the last ones from copies.
template <class Step>
void InFours(const int16_t * src, int16_t * dst, int32_t n, Step step)
{
  int32_t i = 0;
  for (; n - i >= 4; i += 4)
    step(src + 2 * i, dst + i);
  if (i < n) {
    int16_t pairs[8] = {}, out[4];
    for (int32_t k = 0; k < 2 * (n - i); ++k)
      pairs[k] = src[2 * i + k];
    step(pairs, out);
    for (int32_t k = 0; k < n - i; ++k)
      dst[i + k] = out[k];
  }
}

bool Aligned(const void * p)
{
  return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

// Sums of squares of up to four interleaved complex floats.
__m128 SumsOfSquares(const float * src, int32_t count)
{
  float lanes[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };   // unused lanes count as normal
  for (int32_t k = 0; k < 2 * count; ++k)
    lanes[k] = src[k];
  const __m128 a = _mm_loadu_ps(lanes), b = _mm_loadu_ps(lanes + 4);
  const __m128 a2 = _mm_mul_ps(a, a), b2 = _mm_mul_ps(b, b);
  return _mm_add_ps(_mm_shuffle_ps(a2, b2, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a2, b2, _MM_SHUFFLE(3, 1, 3, 1)));
}

// One group of up to eight complex elements: refined estimates when every
// sum is above the smallest normal float (a leading single element: at or
// above), exact roots otherwise.
void ComplexGroup(const float * src, float * dst, int32_t count, bool leading = false)
{
  const __m128 s0 = SumsOfSquares(src, count < 4 ? count : 4);
  const __m128 s1 = count > 4 ? SumsOfSquares(src + 8, count - 4) : _mm_set1_ps(1.0f);
  const __m128 normal = _mm_set1_ps(SmallestNormal);
  const bool allNormal = leading ? _mm_ucomige_ss(s0, normal) != 0
                                 : (_mm_movemask_ps(_mm_cmpgt_ps(s0, normal)) &
                                    _mm_movemask_ps(_mm_cmpgt_ps(s1, normal))) == 15;
  const __m128 r0 = allNormal ? Refined(s0) : _mm_sqrt_ps(s0);
  const __m128 r1 = allNormal ? Refined(s1) : _mm_sqrt_ps(s1);
  if (count == 8 && Aligned(dst)) {
    _mm_store_ps(dst, r0);
    _mm_store_ps(dst + 4, r1);
    return;
  }
  float out[8];
  _mm_storeu_ps(out, r0);
  _mm_storeu_ps(out + 4, r1);
  for (int32_t k = 0; k < count; ++k)
    dst[k] = out[k];
}

// Element by element: exact roots for sums below the smallest normal float
// (0 included), NaN and +infinity, refined estimates otherwise.
__m128 SplitRoots(__m128 s)
{
  const __m128 exact = _mm_or_ps(_mm_cmplt_ps(s, _mm_set1_ps(SmallestNormal)),
                                 _mm_or_ps(_mm_cmpunord_ps(s, s), _mm_cmpeq_ps(s, _mm_set1_ps(INFINITY))));
  const __m128 refined = Refined(_mm_or_ps(_mm_andnot_ps(exact, s), _mm_and_ps(exact, _mm_set1_ps(3.0f))));
  return _mm_or_ps(_mm_and_ps(exact, _mm_sqrt_ps(s)), _mm_andnot_ps(exact, refined));
}

__m128 SplitSums(const float * re, const float * im)
{
  const __m128 a = _mm_loadu_ps(re), b = _mm_loadu_ps(im);
  return _mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b));
}

__m128d DoubleRoots(__m128d re, __m128d im)
{
  return _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(re, re), _mm_mul_pd(im, im)));
}

// Switches the thread to round-to-nearest for its lifetime when it rounds
// otherwise; the exception flags raised meanwhile stay.
class NearestRounding
{
  public:
    NearestRounding() : saved(_mm_getcsr() & RoundingBits)
    {
      if (saved != 0)
        _mm_setcsr(_mm_getcsr() & ~RoundingBits);
    }
    ~NearestRounding()
    {
      if (saved != 0)
        _mm_setcsr(_mm_getcsr() | saved);
    }
    NearestRounding(const NearestRounding &) = delete;
    NearestRounding & operator=(const NearestRounding &) = delete;

  private:
    static constexpr uint32_t RoundingBits = 0x6000;
    uint32_t saved;
};

// Scaled magnitudes of one or two 32-bit pairs, clamped before the
// conversion.
__m128i ScaledRoots(__m128d re, __m128d im, int32_t sf)
{
  const __m128d r = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(re, re), _mm_mul_pd(im, im)));
  __m128d v = r;
  if (sf >= 33)
    v = _mm_setzero_pd();
  else if (sf <= -31)
    v = _mm_and_pd(_mm_cmpgt_pd(r, _mm_setzero_pd()), _mm_set1_pd(2147483647.0));
  else if (sf != 0)
    v = _mm_mul_pd(r, _mm_set1_pd(ldexp(1.0, -sf)));
  return _mm_cvtpd_epi32(_mm_min_pd(v, _mm_set1_pd(2147483647.0)));
}

} // namespace

extern "C" {

int32_t MagnitudeComplexF32_Sse2(const float * src, float * dst, int32_t n)
{
  if (!src || !dst)
    return EngineNullPointer;
  if (n < 1)
    return EngineBadLength;
  MagnitudeComplexF32Core_Sse2(src, dst, n);
  return EngineOk;
}

void MagnitudeComplexF32Core_Sse2(const float * src, float * dst, int32_t n)
{
  int32_t i = 0;
  // Leading elements one by one until the destination is 16-byte aligned;
  // a lone element is its own group.
  for (; i < n && (reinterpret_cast<uintptr_t>(dst + i) & 12) != 0; ++i)
    ComplexGroup(src + 2 * i, dst + i, 1, true);
  for (; i < n; i += 8)
    ComplexGroup(src + 2 * i, dst + i, n - i < 8 ? n - i : 8);
}

void MagnitudeSplitF32Step_Sse2(const float * re, const float * im, float * dst)
{
  _mm_storeu_ps(dst, SplitRoots(SplitSums(re, im)));
  _mm_storeu_ps(dst + 4, SplitRoots(SplitSums(re + 4, im + 4)));
}

void MagnitudeSplitF32_Sse2(const float * re, const float * im, float * dst, int32_t n)
{
  int32_t i = 0;
  for (; i < n && (reinterpret_cast<uintptr_t>(dst + i) & 12) != 0; ++i) {
    const float s = re[i] * re[i] + im[i] * im[i];
    _mm_store_ss(dst + i, SplitRoots(_mm_set_ss(s)));
  }
  for (; n - i >= 8; i += 8)
    MagnitudeSplitF32Step_Sse2(re + i, im + i, dst + i);
  // The rest in one step over copies of the remaining lanes.
  if (i < n) {
    float a[8] = {}, b[8] = {}, out[8];
    for (int32_t k = 0; k < n - i; ++k) {
      a[k] = re[i + k];
      b[k] = im[i + k];
    }
    MagnitudeSplitF32Step_Sse2(a, b, out);
    for (int32_t k = 0; k < n - i; ++k)
      dst[i + k] = out[k];
  }
}

void MagnitudeComplexF64_Sse2(const double * src, double * dst, int32_t n)
{
  int32_t i = 0;
  for (; n - i >= 2; i += 2) {
    const __m128d a = _mm_loadu_pd(src + 2 * i), b = _mm_loadu_pd(src + 2 * i + 2);
    _mm_storeu_pd(dst + i, DoubleRoots(_mm_unpacklo_pd(a, b), _mm_unpackhi_pd(a, b)));
  }
  if (i < n)
    _mm_store_sd(dst + i, DoubleRoots(_mm_load_sd(src + 2 * i), _mm_load_sd(src + 2 * i + 1)));
}

void MagnitudeSplitF64_Sse2(const double * re, const double * im, double * dst, int32_t n)
{
  int32_t i = 0;
  for (; n - i >= 2; i += 2)
    _mm_storeu_pd(dst + i, DoubleRoots(_mm_loadu_pd(re + i), _mm_loadu_pd(im + i)));
  if (i < n)
    _mm_store_sd(dst + i, DoubleRoots(_mm_load_sd(re + i), _mm_load_sd(im + i)));
}

void MagnitudeI16ScaleStep_Sse2(const int16_t * src, int16_t * dst)
{
  ScaleStep(src, dst, 0);
}

void MagnitudeI16ScaleDownStep_Sse2(const int16_t * src, int16_t * dst, int32_t sf)
{
  ScaleStep(src, dst, sf);
}

void MagnitudeI16ScaleUpStep_Sse2(const int16_t * src, int16_t * dst, int32_t sf)
{
  ScaleStep(src, dst, sf);
}

void MagnitudeComplexI16Scale_Sse2(const int16_t * src, int16_t * dst, int32_t n, int32_t sf)
{
  InFours(src, dst, n, [sf](const int16_t * pairs, int16_t * out) {
    if (sf == 0)
      MagnitudeI16ScaleStep_Sse2(pairs, out);
    else if (sf > 0)
      MagnitudeI16ScaleDownStep_Sse2(pairs, out, sf);
    else
      MagnitudeI16ScaleUpStep_Sse2(pairs, out, sf);
  });
}

void MagnitudeSplitI16Scale_Sse2(const int16_t * re, const int16_t * im, int16_t * dst, int32_t n, int32_t sf)
{
  for (int32_t i = 0; i < n; i += 4) {
    int16_t pairs[8];
    const int32_t count = n - i < 4 ? n - i : 4;
    for (int32_t k = 0; k < count; ++k) {
      pairs[2 * k] = re[i + k];
      pairs[2 * k + 1] = im[i + k];
    }
    MagnitudeComplexI16Scale_Sse2(pairs, dst + i, count, sf);
  }
}

void MagnitudeComplexI16ToF32_Sse2(const int16_t * src, float * dst, int32_t n)
{
  int32_t i = 0;
  for (; i < n; i += 4) {
    int16_t pairs[8] = {};
    const int32_t count = n - i < 4 ? n - i : 4;
    for (int32_t k = 0; k < 2 * count; ++k)
      pairs[k] = src[2 * i + k];
    int64_t sums[4];
    float out[4];
    _mm_storeu_ps(out, Estimates(PairSums(pairs, sums), 0.5f));
    for (int32_t k = 0; k < count; ++k)
      dst[i + k] = out[k];
  }
}

void MagnitudeComplexI32Scale_Sse2(const int32_t * src, int32_t * dst, int32_t n, int32_t sf)
{
  const NearestRounding nearest;
  int32_t i = 0;
  for (; n - i >= 2; i += 2) {
    const __m128d re = _mm_setr_pd(src[2 * i], src[2 * i + 2]), im = _mm_setr_pd(src[2 * i + 1], src[2 * i + 3]);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + i), ScaledRoots(re, im, sf));
  }
  if (i < n)
    dst[i] = _mm_cvtsi128_si32(ScaledRoots(_mm_set_sd(src[2 * i]), _mm_set_sd(src[2 * i + 1]), sf));
}

} // extern "C"
