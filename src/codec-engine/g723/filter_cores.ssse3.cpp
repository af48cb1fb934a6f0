// The truncating synthesis core (shift 12 or 13), the 40-sample LPC
// residual, the first-order filters, the 40-sample lag update and the
// 16-tap filter over 40 samples: one code
// for the SSSE3 copies and, but for the synthesis core, the SSE4.1 and
// AVX-enabled ones.
#include "codec-engine/g723/filter_core_bodies.h"
#include "codec-engine/g723/filter_cores.h"

namespace {

enum
{
  VectorLength = 40
};

} // namespace

extern "C" {

void SynthesisFilterTruncCore_Ssse3(const int16_t * coeffs, const int16_t * src, const int16_t * memory, int16_t * dst,
                                    int32_t count, int32_t shift)
{
  const bool fine = shift == 12;
  FilterCoreSynthesis(coeffs, src, memory, dst, count, fine ? 12 : 13, fine ? 2048 : 4096, FilterCoreWrap);
}

void LpcResidual40Core_Ssse3(const int16_t * a, const int16_t * x, int16_t * y)
{
  for (int32_t n = 0; n < VectorLength; ++n) {
    int32_t acc = 2048;
    for (int32_t i = 0; i <= FilterCoreOrder; ++i)
      acc = FxWrapAdd(acc, a[i] * x[n - i]);
    y[n] = FxLow16(acc >> 12);
  }
}

void FirstOrderFirInPlaceI16_Ssse3(int32_t a, int16_t * x, int32_t n, int32_t s, int32_t r, const int16_t * memory)
{
  const int32_t w = FxLow16(a);
  int16_t previous = *memory;
  for (int32_t i = 0; i < n; ++i) {
    const int16_t input = x[i];
    x[i] = FxSat16(FxWrapAdd(FxWrapAdd(input * 32768, -w * previous), r) >> (s > 31 ? 31 : s));
    previous = input;
  }
}

void FirstOrderIirI32ToI16_Ssse3(int32_t a, const int32_t * x, int16_t * y, int32_t n, int16_t * memory)
{
  const int32_t w = FxLow16(a);
  int16_t previous = *memory;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t input = FxWrapMul(x[i] & ~15, 4);
    previous = FxSat16(FxWrapAdd(FxWrapAdd(w * previous, input), 1 << 13) >> 14);
    y[i] = previous;
  }
  if (n > 0)
    *memory = previous;
}

void FirstOrderIirInPlaceI16_Ssse3(int32_t a, int16_t * x, int32_t n, int16_t * memory)
{
  const int32_t w = FxLow16(a);
  int16_t previous = *memory;
  for (int32_t i = 0; i < n; ++i) {
    previous = FxSat16(FxWrapAdd(FxWrapAdd(w * previous, x[i] * 16384), 16384) >> 15);
    x[i] = previous;
  }
  if (n > 0)
    *memory = previous;
}

void UpdateFilteredLag40I16_Ssse3(const int16_t * x, int16_t * y, int32_t g, int32_t s, int32_t s2)
{
  const int32_t gain = FxLow16(g);
  for (int32_t i = VectorLength - 1; i > 0; --i)
    y[i] = FxSat16(y[i - 1] + FxSat16((gain * x[i]) >> (s < 31 ? s : 31)));
  y[0] = FxLow16(gain >> (s2 < 31 ? s2 : 31));
}

void Fir16By40Q15I16_Ssse3(const int16_t * c, const int16_t * x, int16_t * y)
{
  FilterCoreFirQ15(c, x, FilterCoreLongFir, y, FilterCoreVector, FilterCoreFirLow);
}

} // extern "C"
