// The truncating synthesis core (shift 12 or 13), the 40-sample LPC
// residual, the first-order filters, the 40-sample lag update, the 16-tap
// filter over 40 samples and the second-order filter: one code for the
// SSSE3 copies and, but for the synthesis core and the second-order filter,
// the SSE4.1 and AVX-enabled ones.
#include "codec-engine/g723/filter_core_bodies.h"
#include "codec-engine/g723/filter_cores.h"

namespace {

enum
{
  VectorLength = 40,
  WideMode = 3
};

// Y a / 2^16 as the split product of a 32-bit value by a 16-bit one.
int32_t SplitProduct(int32_t y, int32_t a)
{
  return FxWrapAdd(FxWrapMul(y >> 16, a), (((y & 0xFFFF) >> 1) * a) >> 15);
}

// S scaled by 2^shift, held to 32 bits from the bounds on S.
int32_t KeptOutput(int32_t s, int32_t shift)
{
  const int32_t top = (1 << (31 - shift)) - 1;
  const int32_t bottom = -(1 << (31 - shift));
  return s >= top ? INT32_MAX : s <= bottom ? INT32_MIN : s * (1 << shift);
}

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

void SecondOrderFilterCore_Ssse3(int16_t * signal, int32_t count, int32_t mode, SecondOrderFilterState * state)
{
  const int32_t keep = mode == WideMode ? 4 : 3;
  for (int32_t n = 0; n < count; ++n) {
    int32_t s = FxWrapAdd(state->b[0] * signal[n], state->b[1] * state->x[0]);
    s = FxWrapAdd(s, state->b[2] * state->x[1]);
    s = FxWrapAdd(s, SplitProduct(state->y[0], state->a[0]));
    s = FxWrapAdd(s, SplitProduct(state->y[1], state->a[1]));
    state->x[1] = state->x[0];
    state->x[0] = signal[n];
    state->y[1] = state->y[0];
    state->y[0] = KeptOutput(s, keep);
    signal[n] = s >= (1 << 27) - 2049 ? INT16_MAX : s <= -(1 << 27) ? INT16_MIN : static_cast<int16_t>((s + 2048) >> 12);
  }
}

} // extern "C"
