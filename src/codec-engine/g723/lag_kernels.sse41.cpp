// The best-lag, doubled-lag, shifted autocorrelation and 20-sample row
// kernels that no entry selects: one code for the SSE4.1 and AVX-enabled
// copies.
#include "codec-engine/g723/lag_kernel_bodies.h"
#include "codec-engine/g723/lag_kernels.h"

namespace {

// These sizes are fixed by the kernels' names: the 40By3 forms sum 40 products over three lags,
// and the 80 forms sum 80 products.
enum
{
  ShortSegment = 40,
  LongSegment = 80,
  ShortLags = 3
};

} // namespace

extern "C" {

// Tries lags 0 .. lags - 1, reading b backward. Only a strictly larger wrapped sum replaces the
// best, so ties keep the smaller lag, and *maxOut is that sum doubled with saturation.
int32_t CrossCorrBackLagMaxI16_Sse41(const int16_t * a, int32_t n, const int16_t * b, int32_t lags, int32_t * maxOut)
{
  return LagKernelBestBackLag(a, n, b, lags, maxOut);
}

int32_t CrossCorrBackLagMax40By3I16_Sse41(const int16_t * a, const int16_t * b, int32_t * maxOut)
{
  return LagKernelBestBackLag(a, ShortSegment, b, ShortLags, maxOut);
}

void CrossCorrLagsDoubledI16_Sse41(const int16_t * a, int32_t n, const int16_t * b, int32_t * out, int32_t count)
{
  LagKernelForwardDoubled(a, n, b, out, count);
}

void CrossCorrLagsDoubled80I16_Sse41(const int16_t * a, const int16_t * b, int32_t * out, int32_t count)
{
  LagKernelForwardDoubled(a, LongSegment, b, out, count);
}

// Lag k sums len - k + 1 products. A shift of 32 or more stores 0; otherwise any bits shifted past
// bit 31 are lost.
void AutoCorrLagsShiftI32_Sse41(const int16_t * x, int32_t len, int32_t * out, int32_t cnt, int32_t shift)
{
  LagKernelShiftedAutocorrelation(x, len, out, cnt, shift);
}

void AutoCorrLagsShiftedI16Core2_Sse41(const int16_t * x, int32_t len, int32_t * out, int32_t count, int32_t shift)
{
  LagKernelShiftedAutocorrelation(x, len, out, count, shift);
}

void DotProductSegmentsI16Rows20_Sse41(const int16_t * vec, const int16_t * rows, int32_t * out, int32_t count)
{
  enum { Row = 20, Lanes = 4 };
  for (int32_t r = 0; r < count; ++r) {
    const int16_t * row = rows + Row * r;
    // Two wrapping accumulators: low takes elements 4m and 4m+1, high takes 4m+2 and 4m+3. A
    // single pair of -32768 squares already wraps to -2^31.
    int32_t low = 0, high = 0;
    for (int32_t j = 0; j < Row; j += Lanes) {
      low = FxWrapAdd(low, FxWrapAdd(vec[j] * row[j], vec[j + 1] * row[j + 1]));
      high = FxWrapAdd(high, FxWrapAdd(vec[j + 2] * row[j + 2], vec[j + 3] * row[j + 3]));
    }
    // Only this final addition saturates, in 64 bits: low 0x7FFF0000 plus high 0x10000 gives 2^31
    // - 1.
    out[r] = FxSat32((int64_t)low + high);
  }
}

} // extern "C"
