// The synthesis cores, the wrapping all-pole core and the causal rounded
// convolution (one code for their SSE2, SSE3 and SSSE3 copies and, for the
// 128-bit convolution body, the SSE4.1 and AVX-enabled ones), the
// excitation update and Q15 filter of the SSE2 module, and the five-tap
// pitch filter one output per step (all five SIMD copies).
#include "codec-engine/g723/filter_core_bodies.h"
#include "codec-engine/g723/filter_cores.h"

#include <string.h>

extern "C" {

int32_t G723SynthesisFilterCore_Sse2(const int16_t * coeffs, const int16_t * src, const int16_t * memory, int16_t * dst,
                                     int32_t count, int32_t shift)
{
  // Shift 12 selects s = 12 with round 2048; every other shift uses s = 13 with round 4096. The
  // returned value is the saturation flag.
  const bool fine = shift == 12;
  return FilterCoreSynthesis(coeffs, src, memory, dst, count, fine ? 12 : 13, fine ? 2048 : 4096, FilterCoreSaturate);
}

void G723SynthesisFilterWrapCore_Sse2(const int16_t * coeffs, const int16_t * src, const int16_t * memory,
                                      int16_t * dst, int32_t count, int32_t shift)
{
  const bool fine = shift == 12;
  FilterCoreSynthesis(coeffs, src, memory, dst, count, fine ? 12 : 13, fine ? 2048 : 4096, FilterCoreWrap);
}

void G723AllPoleFilter60WrapCore_Sse2(const int16_t * coeffs, const int16_t * src, int16_t * memory, int32_t * dst,
                                      int32_t count)
{
  int16_t history[FilterCoreOrder];
  // Works on a local copy, so the memory is written back only after all count outputs are done.
  memcpy(history, memory, sizeof(history));
  for (int32_t n = 0; n < count; ++n) {
    int32_t acc = coeffs[0] * src[n];
    for (int32_t k = 1; k <= FilterCoreOrder; ++k)
      acc = FxWrapAdd(acc, coeffs[k] * history[FilterCoreOrder - k]);
    // dst keeps the full 32-bit sum, while only its rounded low 16 bits are fed back.
    dst[n] = acc;
    memmove(history, history + 1, (FilterCoreOrder - 1) * sizeof(int16_t));
    // For example, acc = 8192 gives (8192 + 4096) >> 13 = 1 as the fed-back value.
    history[FilterCoreOrder - 1] = FxLow16(FxWrapAdd(acc, 4096) >> 13);
  }
  // The memory takes the last ten fed-back values, oldest first.
  memcpy(memory, history, sizeof(history));
}

void ConvolveCausalRoundI16Core2_Sse2(const int16_t * h, const int16_t * x, int16_t * y, int32_t n, void *)
{
  for (int32_t i = 0; i < n; ++i) {
    int32_t acc = 1 << 14;
    for (int32_t k = 0; k <= i; ++k)
      acc = FxWrapAdd(acc, h[k] * x[i - k]);
    y[i] = FxLow16(acc >> 15);
  }
}

void ConvolveCausalRoundI16Core_Sse2(const int16_t * h, const int16_t * x, int16_t * y, int32_t n, void * scratch)
{
  // Forwards to Core2, which ignores the scratch.
  ConvolveCausalRoundI16Core2_Sse2(h, x, y, n, scratch);
}

void FilteredExcitationUpdate40I16_Sse2(const int16_t * h, int16_t * y, int32_t g, int32_t s, int32_t s2)
{
  FilterCoreUpdateExcitation40(h, y, g, s, s2);
}

void FirQ15RoundI16_Sse2(const int16_t * taps, const int16_t * x, int32_t order, int16_t * out, int32_t count)
{
  // Order 4 runs four taps with saturated outputs; any other order runs sixteen taps and keeps the
  // low 16 bits.
  if (order == FilterCoreShortFir)
    FilterCoreFirQ15(taps, x, FilterCoreShortFir, out, count, FilterCoreFirSaturate);
  else
    FilterCoreFirQ15(taps, x, FilterCoreLongFir, out, count, FilterCoreFirLow);
}

void G723FiveTapPitchFilterStepCore_Sse2(const int16_t * v, const int16_t * taps, int16_t * y)
{
  // The bounds on D at which 2D + 0x8000 would leave 32 bits or the result would pass 16 bits.
  enum { Outputs = 60, PitchTaps = 5, Top = (1 << 30) - (1 << 14), Bottom = -(1 << 30) };
  for (int32_t i = 0; i < Outputs; ++i) {
    int32_t sum = 0;
    for (int32_t j = 0; j < PitchTaps; ++j)
      sum = FxWrapAdd(sum, v[i + j] * taps[j]);
    const int32_t d = FxWrapMul(sum, 2);
    // Out-of-range D clamps to the int16 limits. Otherwise the output is (2D + 0x8000) >> 16: D =
    // 2^20 gives (2^21 + 2^15) >> 16 = 32.
    y[i] = d >= Top ? INT16_MAX : d <= Bottom ? INT16_MIN : FxLow16(FxWrapAdd(FxWrapMul(d, 2), 0x8000) >> 16);
  }
}

} // extern "C"
