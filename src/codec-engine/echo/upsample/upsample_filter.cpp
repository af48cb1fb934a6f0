/*
 * Raises a block of 16-bit samples in frequency. Each sample is followed by three zeros, and the
 * 4n values go through a symmetric 64-tap FIR. They are then multiplied by a cosine of 999 cycles
 * per 4000 values, whose phase carries across blocks in phaseIndex, and pass two fixed-point
 * biquad sections; every fourth value is scaled back to 16 bits. Everything lives in one caller
 * block: the struct in a 256-byte head, then the stuffed buffer, the wide buffer and the FIR's
 * state, sized by EcUpsampleFilterGetSize and laid out by EcUpsampleFilterInit before any block is
 * filtered.
 */
#include "codec-engine/echo/upsample/upsample_filter.h"

#include <math.h>
#include <string.h>

namespace {

constexpr int32_t firTaps = 64;
// Together with the assert below, this keeps the struct from running into the stuffed buffer that
// starts at this offset.
constexpr int32_t headBytes = 256;

static_assert(sizeof(EcUpsampleFilterState) <= headBytes, "the buffers start 256 bytes in");

// Taps 0 .. 31 of the symmetric band-pass FIR, Q31.
const int32_t halfTaps[firTaps / 2] = {
  -17988, 33588858, -20872581, -21977277, 25997889, 3148237, -2514792, -17906252,
  -5048429, 48128369, -27564475, -38187884, 47303481, 1662761, -13100879, -13866776,
  -13185841, 72239313, -36112350, -75948528, 93006755, 6090086, -48016687, -2296032,
  -29080901, 140435448, -60474300, -239274319, 321014236, 70193130, -467466716, 281372249,
};

const int32_t lowPass[12] = {
  73508365, 147016731, 73508365, 1073741824, -1234817915, 455674555,
  1057968557, -2115915638, 73508365, 1073741824, -1234817915, 455674555,
};

int32_t Align16(int32_t bytes)
{
  // For example, 20 gives 32 and 32 stays 32.
  return (bytes + 15) & ~15;
}

// C[k] = round(16384 cos(2 pi 999 k / 4000)) for the first quarter period
// and a little more; the rest by symmetry.
struct CosineTable
{
  int16_t quarter[1001];
  CosineTable()
  {
    for (int32_t k = 0; k <= 1000; ++k)
      quarter[k] = static_cast<int16_t>(lround(16384.0 * cos(6.283185307179586476925286766559 * 999.0 * k / 4000.0)));
  }
  // k lies in 0 .. 3999, and 4000 reads as 0. Indices 1001 .. 1999 read -C[2000 - k], 2000 .. 3000
  // read -C[k - 2000], and the rest read C[4000 - k]; for example, k 2500 reads -C[500].
  int32_t operator[](int32_t k) const
  {
    if (k <= 1000)
      return quarter[k];
    if (k < 2000)
      return -quarter[2000 - k];
    if (k <= 3000)
      return -quarter[k - 2000];
    return quarter[4000 - k];
  }
};

const CosineTable & Cosine()
{
  // Built on first use only; C++ runs that construction once even when threads reach it together.
  static const CosineTable table;
  return table;
}

} // namespace

int32_t EcUpsampleFilterGetSize(int32_t n, int32_t * size)
{
  int32_t firSize = 0;
  const int32_t status = FirGetStateSizeI16(firTaps, &firSize);
  if (status == EngineOk && size)
    *size = Align16(firSize) + headBytes + Align16(8 * n) + 16 * n;
  return status;
}

int32_t EcUpsampleFilterInit(EcUpsampleFilterState * state, int32_t n)
{
  uint8_t * base = reinterpret_cast<uint8_t *>(state);
  // The buffers are pointers into the state's own block, so the block cannot be moved after init.
  state->stuffedBuffer = reinterpret_cast<int16_t *>(base + headBytes);
  state->wideBuffer = reinterpret_cast<int32_t *>(base + headBytes + Align16(8 * n));
  memset(state->biquadDelays, 0, sizeof state->biquadDelays);
  memset(state->firDelayLine, 0, sizeof state->firDelayLine);
  memcpy(state->biquadCoefficients, lowPass, sizeof lowPass);
  state->blockSamples = n;
  state->phaseIndex = 0;
  int32_t taps[firTaps];
  for (int32_t k = 0; k < firTaps / 2; ++k)
    taps[k] = taps[firTaps - 1 - k] = halfTaps[k];
  return FirInitI16(&state->firState, taps, firTaps, -31, state->firDelayLine,
                    reinterpret_cast<uint8_t *>(state->wideBuffer) + Align16(16 * n));
}

void EcUpsampleModulate(EcUpsampleFilterState * state)
{
  const CosineTable & cosine = Cosine();
  const int32_t p = state->phaseIndex, count = 4 * state->blockSamples;
  for (int32_t k = 0; k < count; ++k)
    state->wideBuffer[k] = (state->stuffedBuffer[k] * cosine[(p + k) % 4000]) >> 2;
  // 4000 itself stays and reads as position 0.
  state->phaseIndex = p + count > 4000 ? p + count - 4000 : p + count;
}

void EcFixedBiquadCascade(int32_t * x, int32_t count, const int32_t * coefficients, int32_t * delays,
                          int32_t sections)
{
  for (int32_t i = 0; i < count; ++i) {
    int32_t v = x[i];
    for (int32_t s = 0; s < sections; ++s) {
      const int32_t * c = coefficients + 6 * s;
      int32_t * d = delays + 6 * s;
      // The << 2 on stored values and the >> 32 on the sum divide by 2^30 overall, matching Q30
      // coefficients. c[3] and d[3] are never read.
      d[0] = static_cast<int32_t>(static_cast<uint32_t>(v) << 2);
      const int64_t acc = int64_t(c[0]) * d[0] + int64_t(c[1]) * d[1] + int64_t(c[2]) * d[2] -
                          int64_t(c[4]) * d[4] - int64_t(c[5]) * d[5];
      const int32_t y = static_cast<int32_t>(acc >> 32);
      // d[1] and d[2] keep the last two inputs, and d[4] and d[5] the last two outputs, each
      // shifted left by 2.
      d[2] = d[1];
      d[1] = d[0];
      d[5] = d[4];
      d[4] = static_cast<int32_t>(static_cast<uint32_t>(y) << 2);
      v = y;
    }
    x[i] = v;
  }
}

int32_t EcUpsampleFilterBlock(EcUpsampleFilterState * state, const int16_t * in, int16_t * out)
{
  const int32_t n = state->blockSamples;
  for (int32_t i = 0; i < n; ++i) {
    state->stuffedBuffer[4 * i] = in[i];
    state->stuffedBuffer[4 * i + 1] = state->stuffedBuffer[4 * i + 2] = state->stuffedBuffer[4 * i + 3] = 0;
  }
  // Modulate reads stuffedBuffer after this call, and the cascade then runs over the wide buffer
  // that Modulate fills.
  FirFilterI16(state->stuffedBuffer, 4 * n, state->firState, 0);
  EcUpsampleModulate(state);
  EcFixedBiquadCascade(state->wideBuffer, 4 * n, state->biquadCoefficients, state->biquadDelays, 2);
  for (int32_t i = 0; i < n; ++i) {
    // Only every fourth value is kept, giving n outputs. w fits in 24 bits plus sign, so w * 75
    // fits before the >> 10; for example, w 1024 gives 75.
    const int32_t w = state->wideBuffer[4 * i] >> 7;
    state->wideBuffer[4 * i] = w;
    const int32_t v = (w * 75) >> 10;
    out[i] = static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
  }
  return EngineOk;
}
