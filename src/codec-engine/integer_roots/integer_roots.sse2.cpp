// Square roots of integer vectors into 16-bit results, the SIMD copies. The
// root is found exactly in integers (a double estimate put right), so the
// rounding needs no care for the floating-point mode.
#include "codec-engine/integer_roots/integer_roots.h"

#include <emmintrin.h>
#include <math.h>

namespace {

// floor(sqrt(x)) for x up to 2^63.
uint64_t FloorRoot(uint64_t x)
{
  uint64_t r = static_cast<uint64_t>(sqrt(static_cast<double>(x)));
  while (r * r > x)
    --r;
  while ((r + 1) * (r + 1) <= x)
    ++r;
  return r;
}

int16_t Saturated(uint64_t r)
{
  return static_cast<int16_t>(r > 32767 ? 32767 : r);
}

// sqrt(x) 2^-sf rounded to nearest, ties to even, saturated; x <= 2^63.
int16_t ScaledRoot(uint64_t x, int32_t sf)
{
  if (sf >= 0) {
    if (sf >= 33)
      return 0;
    // q = floor(sqrt(x) 2^-sf); up when x lies beyond (q + 1/2)^2 4^sf,
    // and on it (a tie, only for sf >= 1) from an odd q.
    const uint64_t q = FloorRoot(x) >> sf;
    if (sf == 0)
      return Saturated(q + (x > q * q + q ? 1 : 0));
    const uint64_t half = ((q * q + q) << (2 * sf)) + (uint64_t(1) << (2 * sf - 2));
    return Saturated(q + (x > half || (x == half && (q & 1) != 0) ? 1 : 0));
  }
  if (x == 0)
    return 0;
  const int32_t k = -sf;
  if (k >= 16 || x >= (uint64_t(1) << 31))
    return 32767;
  const uint64_t scaled = x << (2 * k), q = FloorRoot(scaled);
  return Saturated(q + (scaled > q * q + q ? 1 : 0));
}

template <class T>
int32_t ScaledRoots(const T * src, int16_t * dst, int32_t n, int32_t sf)
{
  int32_t negative = 0;
  for (int32_t i = 0; i < n; ++i) {
    negative |= src[i] < 0;
    dst[i] = ScaledRoot(src[i] < 0 ? 0 : static_cast<uint64_t>(src[i]), sf);
  }
  return negative;
}

// ---- Complex 16-bit roots ------------------------------------------------------

// (t 0.5)(3 - u) with t = v e, u = e t, e the estimate of 1/sqrt(of).
__m128 Refined(__m128 v, __m128 of)
{
  const __m128 e = _mm_rsqrt_ps(of);
  const __m128 t = _mm_mul_ps(v, e);
  const __m128 u = _mm_mul_ps(e, t);
  return _mm_mul_ps(_mm_mul_ps(t, _mm_set1_ps(0.5f)), _mm_sub_ps(_mm_set1_ps(3.0f), u));
}

// Refined roots of four non-negative integers; 0 is estimated of 0.5 and
// still gives 0.
__m128 Roots(const int32_t values[4])
{
  const __m128 v = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(values)));
  const __m128 zero = _mm_cmpeq_ps(v, _mm_setzero_ps());
  return Refined(v, _mm_or_ps(_mm_andnot_ps(zero, v), _mm_and_ps(zero, _mm_set1_ps(0.5f))));
}

int16_t Saturated16(int32_t v)
{
  return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// c = 2^(-1 - 2 sf), the scale inside the roots.
double RootScale(int32_t sf)
{
  sf = sf < -512 ? -512 : sf > 510 ? 510 : sf;
  return ldexp(1.0, -1 - 2 * sf);
}

// A part of a scaled root rounded to nearest and saturated to 16 bits;
// negative parts reach -32768.
int16_t ScaledPart(double magnitude, bool negative)
{
  const double limited = magnitude < (negative ? 32768.0 : 32767.0) ? magnitude : (negative ? 32768.0 : 32767.0);
  const int32_t r = _mm_cvtsd_si32(_mm_set_sd(limited));
  return static_cast<int16_t>(negative ? -r : r);
}

double ExactMagnitude(int16_t x, int16_t y)
{
  return sqrt(static_cast<double>(int64_t(x) * x + int64_t(y) * y));
}

template <class Step>
void InFours(const int16_t * src, int16_t * dst, int32_t n, Step step)
{
  int32_t i = 0;
  for (; n - i >= 4; i += 4)
    step(src + 2 * i, dst + 2 * i);
  if (i < n) {
    int16_t in[8] = {}, out[8];
    for (int32_t k = 0; k < 2 * (n - i); ++k)
      in[k] = src[2 * i + k];
    step(in, out);
    for (int32_t k = 0; k < 2 * (n - i); ++k)
      dst[2 * i + k] = out[k];
  }
}

} // namespace

extern "C" {

void SqrtComplexI16Step_Sse2(const int16_t * src, int16_t * dst)
{
  int32_t sums[4], halfPlus[4], halfMinus[4];
  int16_t x[4], y[4];
  for (int k = 0; k < 4; ++k) {
    x[k] = src[2 * k];
    y[k] = src[2 * k + 1];
    const int64_t s = int64_t(x[k]) * x[k] + int64_t(y[k]) * y[k];
    sums[k] = static_cast<int32_t>(s > 2147483647 ? 2147483647 : s);
  }
  int32_t m[4];
  _mm_storeu_si128(reinterpret_cast<__m128i *>(m), _mm_cvttps_epi32(Roots(sums)));
  for (int k = 0; k < 4; ++k) {
    // The magnitude rounded to nearest: m up when S > m^2 + m.
    const int32_t magnitude = m[k] + (int64_t(sums[k]) > int64_t(m[k]) * m[k] + m[k] ? 1 : 0);
    halfPlus[k] = (magnitude + x[k] + 1) >> 1;
    halfMinus[k] = (magnitude - x[k] + 1) >> 1;
  }
  int32_t re[4], im[4];
  _mm_storeu_si128(reinterpret_cast<__m128i *>(re), _mm_cvtps_epi32(Roots(halfPlus)));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(im), _mm_cvtps_epi32(Roots(halfMinus)));
  for (int k = 0; k < 4; ++k) {
    dst[2 * k] = Saturated16(re[k]);
    dst[2 * k + 1] = Saturated16(y[k] < 0 ? -im[k] : im[k]);
  }
}

void SqrtComplexI16Core_Sse2(const int16_t * src, int16_t * dst, int32_t n)
{
  InFours(src, dst, n, [](const int16_t * in, int16_t * out) { SqrtComplexI16Step_Sse2(in, out); });
}

void SqrtComplexI16ScaleStep_Sse2(const int16_t * src, int16_t * dst, int32_t sf)
{
  const double c = RootScale(sf);
  int16_t out[8];
  for (int k = 0; k < 4; ++k) {
    const int16_t x = src[2 * k], y = src[2 * k + 1];
    const double z = ExactMagnitude(x, y);
    out[2 * k] = ScaledPart(sqrt((z + x) * c), false);
    out[2 * k + 1] = ScaledPart(sqrt((z - x) * c), y < 0);
  }
  for (int k = 0; k < 8; ++k)
    dst[k] = out[k];
}

void SqrtComplexI16ScaleCore_Sse2(const int16_t * src, int16_t * dst, int32_t n, int32_t sf)
{
  InFours(src, dst, n, [sf](const int16_t * in, int16_t * out) { SqrtComplexI16ScaleStep_Sse2(in, out, sf); });
}

void SqrtComplexI16ScaleQuotientCore_Sse2(const int16_t * src, int16_t * dst, int32_t n, int32_t sf)
{
  const double c = RootScale(sf);
  for (int32_t i = 0; i < n; ++i) {
    const int16_t x = src[2 * i], y = src[2 * i + 1];
    const double z = ExactMagnitude(x, y);
    const double larger = sqrt((z + fabs(static_cast<double>(x))) * c);
    const double smaller = fabs(static_cast<double>(y)) * c / (larger != 0.0 ? larger : c);
    const double re = x >= 0 ? larger : smaller, im = x >= 0 ? smaller : larger;
    dst[2 * i] = ScaledPart(re, false);
    dst[2 * i + 1] = ScaledPart(im, y < 0);
  }
}


int32_t SqrtI32ToI16ScaleCore_Sse2(const int32_t * src, int16_t * dst, int32_t n, int32_t sf)
{
  return ScaledRoots(src, dst, n, sf);
}

int32_t SqrtI64ToI16ScaleCore_Sse2(const int64_t * src, int16_t * dst, int32_t n, int32_t sf)
{
  return ScaledRoots(src, dst, n, sf);
}

} // extern "C"
