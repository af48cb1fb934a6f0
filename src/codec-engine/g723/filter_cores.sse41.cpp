// The truncating synthesis core for any shift 1..16 and the 40-sample
// pole-zero filters: one code for the SSE4.1 and AVX-enabled copies.
#include "codec-engine/g723/filter_core_bodies.h"
#include "codec-engine/g723/filter_cores.h"

namespace {

enum
{
  Length = 40,
  // Eleven taps per filter half: coefficient 0 plus the ten of the order.
  Taps = FilterCoreOrder + 1
};

// (S + 2048) >> 12, wrapping.
int32_t RoundWrap(int32_t s)
{
  // For example, 6144 gives (6144 + 2048) >> 12 = 2.
  return FxWrapAdd(s, 2048) >> 12;
}

// The same value without the addition.
int32_t RoundNoWrap(int32_t s)
{
  // For example, 6144 gives ((6144 >> 11) + 1) >> 1 = (3 + 1) >> 1 = 2. The result matches
  // RoundWrap without the addition that wraps near INT32_MAX.
  return ((s >> 11) + 1) >> 1;
}

void PoleZero(const int16_t * coef, const int16_t * x, int16_t * y, int16_t * mem, int32_t (*round)(int32_t),
              FilterCoreStore store)
{
  int16_t u[Length];
  for (int32_t n = 0; n < Length; ++n) {
    int32_t acc = 0;
    for (int32_t i = 0; i < Taps; ++i)
      acc = FxWrapAdd(acc, coef[i] * x[FilterCoreOrder + n - i]);
    u[n] = FxLow16(round(acc));
  }
  const int16_t * b = coef + Taps;
  int16_t history[FilterCoreOrder];
  for (int32_t k = 0; k < FilterCoreOrder; ++k)
    history[k] = mem[k];
  for (int32_t n = 0; n < Length; ++n) {
    int32_t acc = b[0] * u[n];
    for (int32_t k = 1; k <= FilterCoreOrder; ++k)
      acc = FxWrapAdd(acc, FxSat16(-b[k]) * (n - k >= 0 ? y[n - k] : history[FilterCoreOrder + n - k]));
    const int32_t v = round(acc);
    y[n] = store == FilterCoreSaturate ? FxSat16(v) : FxLow16(v);
  }
  for (int32_t k = 0; k < FilterCoreOrder; ++k)
    mem[k] = y[Length - FilterCoreOrder + k];
}

} // namespace

extern "C" {

void SynthesisFilterTruncCore_Sse41(const int16_t * coeffs, const int16_t * src, const int16_t * memory, int16_t * dst,
                                    int32_t count, int32_t shift)
{
  // The round is half of 2^shift, so shift 13 gives 4096. The shift must be 1 .. 16 for 1 <<
  // (shift - 1) to be defined.
  FilterCoreSynthesis(coeffs, src, memory, dst, count, shift, 1 << (shift - 1), FilterCoreWrap);
}

void PoleZeroFilter40Core_Sse41(const int16_t * coef, const int16_t * x, int16_t * y, int16_t * mem, void *)
{
  PoleZero(coef, x, y, mem, RoundWrap, FilterCoreWrap);
}

void PoleZeroFilter40SatCore_Sse41(const int16_t * coef, const int16_t * x, int16_t * y, int16_t * mem, void *)
{
  PoleZero(coef, x, y, mem, RoundNoWrap, FilterCoreSaturate);
}

} // extern "C"
