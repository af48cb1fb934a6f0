// The history autocorrelation and the four-tap Q15 filter that no entry
// selects: one code for the SSE4.1 and AVX-enabled copies.
#include "codec-engine/g723/codebook_kernels.h"
#include "codec-engine/g723/fixed_point.h"

#include <stdint.h>
#include <string.h>

namespace {

enum
{
  Taps = 4,
  TapRowWords = 8,
  RoundingWords = 4,
  Rounding = 0x4000
};

} // namespace

extern "C" {

void AutoCorrHistoryI32_Sse41(const int16_t * x, int32_t n, int32_t * out, int32_t lags, void * scratch)
{
  if (reinterpret_cast<uintptr_t>(x) % 16 != 0)
    memcpy(scratch, x, static_cast<size_t>(n) * sizeof(int16_t));
  const int32_t whole = n / 8 * 8;
  for (int32_t l = 0; l < lags; ++l) {
    int32_t partial[4] = { 0, 0, 0, 0 };
    const auto pair = [&](int32_t k) {
      return FxWrapAdd(x[k] * x[k - l], x[k + 1] * x[k + 1 - l]);
    };
    for (int32_t k = 0; k < whole; k += 8)
      for (int32_t m = 0; m < 4; ++m)
        partial[m] = FxWrapAdd(partial[m], pair(k + 2 * m));
    int32_t k = whole;
    if (n - k >= 4) {
      partial[0] = FxWrapAdd(partial[0], pair(k));
      partial[1] = FxWrapAdd(partial[1], pair(k + 2));
      k += 4;
    }
    for (; k < n; ++k)
      partial[0] = FxWrapAdd(partial[0], x[k] * x[k - l]);
    out[l] = FxSat32(static_cast<int64_t>(FxSat32(static_cast<int64_t>(FxSat32(static_cast<int64_t>(partial[0]) +
                                                                            partial[1])) + partial[2])) + partial[3]);
  }
}

void FirQ15RoundI16_Sse41(const int16_t * c, const int16_t * x, int32_t, int16_t * out, int32_t n, void * scratch)
{
  if (n >= 4) {
    int16_t * rows = static_cast<int16_t *>(scratch);
    memset(rows, 0, Taps * TapRowWords * sizeof(int16_t));
    for (int32_t r = 0; r < Taps; ++r)
      memcpy(rows + r * TapRowWords + r, c, Taps * sizeof(int16_t));
    int32_t * rounding = reinterpret_cast<int32_t *>(rows + Taps * TapRowWords);
    for (int32_t i = 0; i < RoundingWords; ++i)
      rounding[i] = Rounding;
  }
  for (int32_t i = 0; i < n; ++i) {
    int32_t sum = Rounding;
    for (int32_t t = 0; t < Taps; ++t)
      sum = FxWrapAdd(sum, c[t] * x[i + t]);
    out[i] = FxSat16(sum >> 15);
  }
}

} // extern "C"
