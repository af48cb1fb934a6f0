// Slots 1 to 5: the sums in pairs of double lanes.
#include "codec-engine/g729/pitch_correlation/pitch_correlation.h"

#include "codec-engine/core/lanes.h"

#include <math.h>
#include <string.h>

using namespace engine::ENGINE_LEVEL;

namespace {

void Widen(F32x4 v, F64x2 & low, F64x2 & high)
{
  low = WidenLow(v);
  high = WidenHigh(v);
}

// y[n] = sum over j = 0 .. n of h[j] e[n - j], eight outputs at a time, each
// lane adding its products from j = 0 up. The eight zeros before e give the
// lanes whose n is below j nothing to add.
void ZeroStateResponse(const float * h, const float * e, float * y)
{
  alignas(16) float padded[48] = {};
  memcpy(padded + 8, e, 40 * sizeof(float));
  for (int32_t n = 0; n < 40; n += 8) {
    F64x2 sum[4] = {};
    for (int32_t j = 0; j <= n + 7; ++j) {
      const double tap = h[j];
      F64x2 a, b, c, d;
      Widen(LoadUnaligned<F32x4>(padded + 8 + n - j), a, b);
      Widen(LoadUnaligned<F32x4>(padded + 12 + n - j), c, d);
      sum[0] += a * tap;
      sum[1] += b * tap;
      sum[2] += c * tap;
      sum[3] += d * tap;
    }
    for (int32_t i = 0; i < 8; ++i)
      y[n + i] = static_cast<float>(sum[i / 2][i % 2]);
  }
}

// <x, y> / sqrt(<y, y> + 0.01) from the lane sums of both.
float Normalised(const F64x2 * xy, const F64x2 * yy)
{
  const F64x2 xySum = xy[0] + xy[1], yySum = yy[0] + yy[1];
  return static_cast<float>((xySum[0] + xySum[1]) / sqrt((yySum[0] + yySum[1]) + 0.01));
}

// The sums of both correlations over one block of four y values.
void Accumulate(const F64x2 * x, F32x4 y, F64x2 * xy, F64x2 * yy)
{
  const F64x2 low = WidenLow(y), high = WidenHigh(y);
  xy[0] += x[0] * low;
  xy[1] += x[1] * high;
  yy[0] += low * low;
  yy[1] += high * high;
}

// The correlation of y, x given as doubles.
float NormalisedOf(const F64x2 * x, const float * y)
{
  F64x2 xy[2] = {}, yy[2] = {};
  for (int32_t i = 0; i < 10; ++i)
    Accumulate(x + 2 * i, Load<F32x4>(y + 4 * i), xy, yy);
  return Normalised(xy, yy);
}

// y of the next lag into next by the filtered-excitation update (next[0] =
// e, next[n] = h[n] e + y[n - 1]), correlated as it goes. The first block's
// lane 0 reads y[-1] along and takes e instead.
float NextLag(const F64x2 * x, const float * h, float e, const float * y, float * next)
{
  F64x2 xy[2] = {}, yy[2] = {};
  for (int32_t i = 0; i < 10; ++i) {
    F32x4 v = LoadUnaligned<F32x4>(h + 4 * i) * e + LoadUnaligned<F32x4>(y + 4 * i - 1);
    if (i == 0)
      v[0] = e;
    Store(next + 4 * i, v);
    Accumulate(x + 2 * i, v, xy, yy);
  }
  return Normalised(xy, yy);
}

} // namespace

extern "C" {

void G729NormCorr_Sse2(const float * exc, const float * x, const float * h, int32_t tMin, int32_t tMax, float * corr)
{
  const int32_t first = tMin - 4;
  F64x2 wideX[20];
  for (int32_t i = 0; i < 10; ++i)
    Widen(LoadUnaligned<F32x4>(x + 4 * i), wideX[2 * i], wideX[2 * i + 1]);
  // Two buffers take y lag by lag in turn; the zeros before each are read
  // with y[-1] and never used.
  alignas(16) float buffers[2][44] = {};
  float * y = buffers[0] + 4, * next = buffers[1] + 4;
  ZeroStateResponse(h, exc - first, y);
  corr[0] = NormalisedOf(wideX, y);
  for (int32_t lag = first + 1; lag <= tMax + 4; ++lag) {
    corr[lag - first] = NextLag(wideX, h, exc[-lag], y, next);
    float * const previous = y;
    y = next;
    next = previous;
  }
}

} // extern "C"
