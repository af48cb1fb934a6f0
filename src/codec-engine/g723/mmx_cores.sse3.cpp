// The weighting and noise cores that nothing calls: one code for the SSE3
// and SSSE3 copies.
#include "codec-engine/g723/fixed_point.h"
#include "codec-engine/g723/mmx_cores.h"

namespace {

enum
{
  Lanes = 4,
  JumpRows = 11,
  NoiseShift = 7,
  MaxShift = 31
};

int32_t ShiftRight(int32_t v, int32_t shift)
{
  return v >> (shift > MaxShift ? MaxShift : shift);
}

// m * s + a modulo 2^16.
int16_t Step(int16_t m, int16_t s, int16_t a)
{
  return FxLow16(FxWrapAdd(m * s, a));
}

} // namespace

extern "C" {

void AddWeightedI16CoreMmx_Sse3(const int16_t * x, int32_t wx, const int16_t * y, int32_t wy, int16_t * dst, int32_t len,
                                int32_t shift, int32_t r)
{
  const int32_t a = FxLow16(wx), b = FxLow16(wy);
  for (int32_t i = 0; i < len; ++i)
    dst[i] = FxSat16(ShiftRight(FxWrapAdd(FxWrapAdd(a * x[i], b * y[i]), r), shift));
}

void AddWeightedTruncI16CoreMmx_Sse3(const int16_t * x, int32_t wx, const int16_t * y, int32_t wy, int16_t * dst,
                                     int32_t len, int32_t shift)
{
  const int32_t a = FxLow16(wx), b = FxLow16(wy);
  for (int32_t i = 0; i < len; ++i)
    dst[i] = FxSat16(FxWrapAdd(ShiftRight(a * x[i], shift), ShiftRight(b * y[i], shift)));
}

void MulConstShiftRoundI16CoreMmx_Sse3(const int16_t * x, int32_t c, int16_t * dst, int32_t len, int32_t shift, int32_t r)
{
  const int32_t m = FxLow16(c);
  for (int32_t i = 0; i < len; ++i)
    dst[i] = FxSat16(ShiftRight(FxWrapAdd(m * x[i], r), shift));
}

void GaussNoiseI16CoreMmx_Sse3(int16_t * seed, int16_t * dst, const int16_t * mulTable, const int16_t * addTable,
                               int32_t len)
{
  if (len <= 0)
    return;
  int16_t s = *seed;
  for (int32_t at = 0; at < len; at += Lanes) {
    int16_t v[Lanes];
    for (int32_t j = 0; j < Lanes; ++j)
      v[j] = Step(mulTable[JumpRows * Lanes + j], s, addTable[JumpRows * Lanes + j]);
    const int16_t base[Lanes] = { s, v[0], v[1], v[2] };
    // A block past len is still drawn, so the seed moves on by whole
    // blocks, but only len values are stored.
    for (int32_t j = 0; j < Lanes && at + j < len; ++j) {
      int32_t acc = v[j];
      for (int32_t k = 0; k < JumpRows; ++k)
        acc += Step(mulTable[Lanes * k + j], base[j], addTable[Lanes * k + j]);
      dst[at + j] = FxSat16(acc >> NoiseShift);
    }
    s = v[Lanes - 1];
  }
  *seed = s;
}

} // extern "C"
