// The forward and fixed-shape cross-correlation kernels that no entry
// selects: one code for the SSSE3, SSE4.1 and AVX-enabled copies.
#include "codec-engine/g723/lag_kernel_bodies.h"
#include "codec-engine/g723/lag_kernels.h"

#include <string.h>

namespace {

// EnergyOverflow is the status that EnergyI16 answers; LagStep is the stride between the lags of
// the backward correlation.
enum
{
  ShortSegment = 40,
  LongSegment = 80,
  ShortLags = 3,
  LagStep = 5,
  EnergyOverflow = 12
};

} // namespace

extern "C" {

int32_t MaxCrossCorrLag40By3I16_Ssse3(const int16_t * x, const int16_t * y, int32_t * max)
{
  return LagKernelBestBackLag(x, ShortSegment, y, ShortLags, max);
}

// A count below 1 writes nothing. Each out[k] is the wrapped sum of x[i] y[i + k] over len terms,
// doubled with saturation.
void CrossCorrLagsForwardI16_Ssse3(const int16_t * x, int32_t len, const int16_t * y, int32_t * out, int32_t count)
{
  LagKernelForwardDoubled(x, len, y, out, count);
}

void CrossCorrLagsForward80I16_Ssse3(const int16_t * x, const int16_t * y, int32_t * out, int32_t count)
{
  LagKernelForwardDoubled(x, LongSegment, y, out, count);
}

void BackwardCorrelateStride5ToI16_Ssse3(const int16_t * h, int32_t m, const int16_t * t, int16_t * out, int32_t count,
                                         int32_t s, int16_t * scratch)
{
  if (reinterpret_cast<uintptr_t>(h) % 16 != 0 && m > 0)
    memcpy(scratch, h, static_cast<size_t>(m) * sizeof(int16_t));
  // The rounding term 2^(s-1), with its exponent taken modulo 32. For s = 3 it is 4, so a sum of
  // 13 yields (13 + 4) >> 3 = 2.
  const int32_t half = static_cast<int32_t>(1u << ((s - 1) & 31));
  for (int32_t k = 0; k < count; ++k) {
    // A lag whose offset reaches m sums nothing, and for s in 1 .. 31 the rounding term alone
    // shifts down to 0.
    const int32_t terms = m - LagStep * k;
    const int32_t sum = terms > 0 ? LagKernelDot(h, t + LagStep * k, terms, 0) : 0;
    // There is no saturation; only the low 16 bits are kept. With s = 1, a sum of 0x30001 becomes
    // 0x18001 and stores -32767.
    out[k] = FxLow16(FxWrapAdd(sum, half) >> (s & 31));
  }
}

void AutoCorrLagsShiftedI16Core_Ssse3(const int16_t * x, int32_t len, int32_t * out, int32_t count, int32_t shift)
{
  LagKernelShiftedAutocorrelation(x, len, out, count, shift);
}

// A wrapped total that comes out negative stores 2^31 - 1 and answers 12. For example, two samples
// of -32768 sum to 2^31, which wraps negative.
int32_t EnergyI16_Ssse3(const int16_t * x, int32_t n, int32_t * out)
{
  const int32_t energy = LagKernelDot(x, x, n, 0);
  *out = energy < 0 ? INT32_MAX : energy;
  return energy < 0 ? EnergyOverflow : 0;
}

void DotProductI16_Ssse3(const int16_t * a, const int16_t * b, int32_t n, int32_t * out)
{
  *out = LagKernelDot(a, b, n, 0);
}

} // extern "C"
