#include "codec-engine/realfft/transform_tables.h"

#include "codec-engine/realfft/quadrant.h"
#include "codec-engine/realfft/sine_table.h"

#include <math.h>
#include <stdint.h>

// The builders are table fills of copied sine entries; the SIMD layouts need
// no instruction above this level, so every copy is here.

static void * Align32(void * p)
{
  return (void *)(((uintptr_t)p + 31) & ~(uintptr_t)31);
}

float * FftBuildSineTable_Generic(int32_t order, float * dst)
{
  const int32_t n = (int32_t)1 << order;
  const int32_t q = n / 4;
  if (order <= FftStaticSineOrder) {
    const int32_t stride = (int32_t)1 << (FftStaticSineOrder - order);
    for (int32_t i = 0; i < q; ++i)
      dst[i] = FftStaticSineTable[i * stride];
    dst[q] = 1.0f;
  } else {
    // Every argument lies in 0 .. pi/4, where the library is at its best.
    const double step = 6.283185307179586 / n;
    for (int32_t i = 0; i <= n / 8; ++i) {
      const double angle = i * step;
      dst[i] = (float)sin(angle);
    }
    for (int32_t i = n / 8 + 1; i <= q; ++i) {
      const double angle = (q - i) * step;
      dst[i] = (float)cos(angle);
    }
  }
  return (float *)Align32(dst + q + 1);
}

// The forward coefficients (0.5 cos, 0.5 - 0.5 sin) or the inverse ones
// (cos, -sin) of angle 2 pi k/N; 0.5 - 0.5 sin is exact in double and rounded
// once.
static void Recombination(const float * S, int32_t d, int32_t q, int32_t k, int inverse,
                          float * first, float * second)
{
  if (inverse) {
    *first = S[(q - k) * d];
    *second = -S[k * d];
  } else {
    *first = 0.5f * S[(q - k) * d];
    const double half = 0.5 - 0.5 * (double)S[k * d];
    *second = (float)half;
  }
}

static float * BuildRecombinationPairs(int32_t order, const float * sine, int32_t sineOrder,
                                       float * dst, int inverse)
{
  const int32_t q = order >= 2 ? ((int32_t)1 << order) / 4 : 0;
  const int32_t d = (int32_t)1 << (sineOrder - order);
  for (int32_t k = 0; k < q; ++k)
    Recombination(sine, d, q, k, inverse, &dst[2 * k], &dst[2 * k + 1]);
  return (float *)Align32(dst + 2 * (q > 1 ? q : 1));
}

static float * BuildRecombinationGroups(int32_t order, const float * sine, int32_t sineOrder,
                                        float * dst, int inverse)
{
  if (order <= 3)
    return BuildRecombinationPairs(order, sine, sineOrder, dst, inverse);
  static const int32_t lane[4] = { 2, 1, 4, 3 };
  const int32_t q = ((int32_t)1 << order) / 4;
  const int32_t d = (int32_t)1 << (sineOrder - order);
  for (int32_t g = 0; g < q / 4; ++g)
    for (int32_t t = 0; t < 4; ++t)
      Recombination(sine, d, q, 4 * g + lane[t], inverse, &dst[8 * g + t], &dst[8 * g + 4 + t]);
  return (float *)Align32(dst + 2 * q);
}

float * FftBuildRecombineTable_Generic(int32_t order, const float * sine, int32_t sineOrder,
                                       float * dst)
{
  return BuildRecombinationPairs(order, sine, sineOrder, dst, 0);
}

float * FftBuildRecombineInvTable_Generic(int32_t order, const float * sine, int32_t sineOrder,
                                          float * dst)
{
  return BuildRecombinationPairs(order, sine, sineOrder, dst, 1);
}

float * FftBuildRecombineTable_Sse2(int32_t order, const float * sine, int32_t sineOrder,
                                    float * dst)
{
  return BuildRecombinationGroups(order, sine, sineOrder, dst, 0);
}

float * FftBuildRecombineInvTable_Sse2(int32_t order, const float * sine, int32_t sineOrder,
                                       float * dst)
{
  return BuildRecombinationGroups(order, sine, sineOrder, dst, 1);
}

float * FftBuildTwiddleTable_Generic(int32_t order, const float * sine, int32_t sineOrder,
                                     float * dst)
{
  const int32_t n = (int32_t)1 << order;
  const int32_t q = n / 4;
  for (int32_t i = 0; i <= q; ++i)
    for (int32_t k = 1; k <= 3; ++k)
      QuadrantTwiddle(sine, sineOrder, n, k * i, NegatedZeroKept, &dst[6 * i + 2 * (k - 1)],
              &dst[6 * i + 2 * (k - 1) + 1]);
  return (float *)Align32(dst + 6 * (q + 1));
}

// A radix-4 stage of size h: per four butterflies q = 4g .. 4g+3, for k = 1,
// 2, 3 the real parts of W_h^kq, then their imaginary parts. Answers the end.
static float * WriteRadix4Stage(const float * sine, int32_t sineOrder, int32_t h, float * dst)
{
  for (int32_t g = 0; g < h / 16; ++g)
    for (int32_t k = 1; k <= 3; ++k) {
      for (int32_t t = 0; t < 4; ++t)
        QuadrantTwiddle(sine, sineOrder, h, k * (4 * g + t), NegatedZeroPositive, &dst[t], &dst[4 + t]);
      dst += 8;
    }
  return dst;
}

// The radix-2 stage of size n: per four q, the real parts of W_n^q, then the
// imaginary parts.
static float * WriteRadix2Stage(const float * sine, int32_t sineOrder, int32_t n, float * dst)
{
  for (int32_t g = 0; g < n / 8; ++g) {
    for (int32_t t = 0; t < 4; ++t)
      QuadrantTwiddle(sine, sineOrder, n, 4 * g + t, NegatedZeroPositive, &dst[t], &dst[4 + t]);
    dst += 8;
  }
  return dst;
}

// Layout A: radix-4 stages 16, 64, ... up to n (even orders) or n/2 and the
// radix-2 stage of n (odd orders). Layout B: the same for even orders, radix-4
// stages 32, 128, ... n for odd orders.
static float * BuildStageTable(int32_t order, const float * sine, int32_t sineOrder, float * dst,
                               int layoutB)
{
  const int32_t n = (int32_t)1 << order;
  if (n <= 8)
    return dst;
  float * end = dst;
  const int32_t first = (order & 1) && layoutB ? 32 : 16;
  for (int32_t h = first; h <= n; h *= 4)
    end = WriteRadix4Stage(sine, sineOrder, h, end);
  if ((order & 1) && !layoutB)
    WriteRadix2Stage(sine, sineOrder, n, end);
  return (float *)Align32(dst + 2 * n);
}

float * FftBuildTwiddleTable_Sse2(int32_t order, const float * sine, int32_t sineOrder, float * dst)
{
  return BuildStageTable(order, sine, sineOrder, dst, 1);
}

float * FftBuildTwiddleTable_Sse3(int32_t order, const float * sine, int32_t sineOrder, float * dst)
{
  return BuildStageTable(order, sine, sineOrder, dst, 0);
}

// Steps r from rev(k - 1) to rev(k) over `bits` bits (the reversed increment).
static int32_t NextReversed(int32_t r, int32_t bits)
{
  int32_t h = bits > 0 ? (int32_t)1 << (bits - 1) : 0;
  while (h > 0 && h <= r) {
    r -= h;
    h /= 2;
  }
  return r + h;
}

int32_t * FftBuildSwapTable_Generic(int32_t order, int32_t * dst)
{
  if (order < 2)
    return dst;
  const int32_t m = (int32_t)1 << (order - 2);
  int32_t pair = 0;
  int32_t fixed = m - 1;
  int32_t r = 0;
  for (int32_t k = 1; k < m; ++k) {
    r = NextReversed(r, order - 2);
    if (k < r) {
      dst[pair] = 4 * k;
      dst[pair + 1] = 4 * r;
      pair += 2;
    } else if (k == r) {
      dst[fixed--] = 4 * k;
    }
  }
  dst[pair] = 0;
  dst[m] = 0;
  return (int32_t *)Align32(dst + m + 1);
}

int32_t * FftBuildBitRevTable_Sse2(int32_t order, int32_t * dst)
{
  if (order < 2)
    return dst;
  const int32_t m = (int32_t)1 << (order - 2);
  int32_t r = 0;
  dst[0] = 0;
  for (int32_t k = 1; k < m; ++k) {
    r = NextReversed(r, order - 2);
    dst[k] = 2 * r;
  }
  dst[m] = 0;
  return (int32_t *)Align32(dst + m + 1);
}

int32_t * FftBuildTileTables_Sse2(int32_t order, int32_t tileOrder, int32_t * dst)
{
  const int32_t bits = order - 2 * tileOrder;
  const int32_t count = (int32_t)1 << bits;
  int32_t r = 0;
  dst[0] = 0;
  for (int32_t k = 1; k < count; ++k) {
    r = NextReversed(r, bits);
    dst[k] = r << tileOrder;
  }
  return FftBuildSwapTable_Generic(2 * tileOrder, dst + count);
}
