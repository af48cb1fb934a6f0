// The SSE2-level set of the fixed-point echo kernels, in every SIMD copy.
#include "codec-engine/echo/fixed_kernels/fixed_kernels.h"

#include "codec-engine/core/level.h"

#include <string.h>

namespace engine::ENGINE_LEVEL {
namespace {
#include "codec-engine/echo/fixed_kernels/fixed_kernels_body.inc"

// The saturating 32-bit sum of the Q15-rounded products of the taps with
// the samples x[-k] (k = 0 .. taps - 1): the sum sticks at a limit it hits
// and goes on from there.
int32_t TapSum(const int16_t * x, const int16_t * h, int32_t taps)
{
  int32_t sum = 0;
  for (int32_t k = 0; k < taps; ++k)
    sum = Sat32(int64_t(sum) + ((int32_t(h[k]) * x[-k] + 16384) >> 15));
  return sum;
}

// Half-words of a history field.
int32_t Low(uint32_t field)
{
  // Sign-extends the low half: a field of 0x0001FFFF gives -1.
  return int16_t(field & 0xffffu);
}

int32_t High(uint32_t field)
{
  // Sign-extends the high half: 0xFFFF0000 gives -1.
  return int16_t(field >> 16);
}

uint32_t Pack(int32_t low, int32_t high)
{
  // The low value is masked so a negative one cannot spill into the high half: Pack(-1, 2) is
  // 0x0002FFFF.
  return (uint32_t(low) & 0xffffu) | (uint32_t(high) << 16);
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void WindowMulAccQ13I16_Sse2(const int16_t * x, const int16_t * w, int16_t * acc, int32_t n)
{
  // The window is passed as an index function so the forward and reversed kernels share one
  // accumulate loop.
  WindowMulAcc(x, acc, n, [w](int32_t i) { return int32_t(w[i]); });
}

void WindowRevMulAccQ13I16_Sse2(const int16_t * x, const int16_t * wEnd, int16_t * acc, int32_t n)
{
  // wEnd points one past the last tap, so i = 0 reads wEnd[-1].
  WindowMulAcc(x, acc, n, [wEnd](int32_t i) { return int32_t(wEnd[-1 - i]); });
}

void FirErrorQ15I16_Sse2(const int16_t * x, const int16_t * d, int16_t * e, int32_t n, const int16_t * h,
                         int32_t taps)
{
  // Sample i's estimate uses x[i - 1] back to x[i - taps], so taps samples before x[0] must be
  // readable.
  for (int32_t i = 0; i < n; ++i)
    e[i] = Sat16(int64_t(d[i]) - TapSum(x + i - 1, h, taps));
}

void NlmsStepQ15I16_Sse2(const int16_t * x, const int16_t * d, const int32_t * mu, int16_t * e, int32_t n,
                         int16_t * h, int32_t taps, int16_t * g)
{
  // Starting from the caller's *g carries the last step of the previous call into this one.
  int32_t step = *g;
  for (int32_t i = 0; i < n; ++i) {
    // The taps move with the previous sample's step before this sample's output is formed, so each
    // output uses the updated taps.
    for (int32_t k = 0; k < taps; ++k)
      h[k] = Sat16(int32_t(h[k]) + ((int64_t(step) * x[i - 1 - k] + 4096) >> 13));
    e[i] = Sat16(int64_t(d[i]) - TapSum(x + i, h, taps));
    // mu is Q11 here: mu 2048 and e 100 give (204800 + 1024) >> 11 = 100.
    step = int32_t((int64_t(mu[i]) * e[i] + 1024) >> 11);
  }
  *g = Sat16(step);
}

void SumSquaresI16_Sse2(const int16_t * src, int32_t n, uint64_t * out)
{
  *out = SquareSum(src, n);
}

void SumSquaresBiasShiftI16_Sse2(const int16_t * src, int32_t n, int32_t s, int32_t bias, uint64_t * out)
{
  uint64_t sum = 0;
  // Bias is added in 32-bit unsigned arithmetic, the result shifted as signed, and each lane added
  // as unsigned: squares 9, bias 1, s 1 give 5.
  auto lane = [&](uint32_t squares) { sum += uint32_t(int32_t(squares + uint32_t(bias)) >> s); };
  int32_t i = 0;
  // The grouping, and so the rounding of each shift, depends on the alignment of src.
  for (; i < n && reinterpret_cast<uintptr_t>(src + i) % 16 != 0; ++i)
    lane(uint32_t(int32_t(src[i]) * src[i]));
  for (; n - i >= 2; i += 2)
    lane(uint32_t(int32_t(src[i]) * src[i]) + uint32_t(int32_t(src[i + 1]) * src[i + 1]));
  if (i < n)
    lane(uint32_t(int32_t(src[i]) * src[i]));
  *out = sum;
}

// Only the lane of the even positions reaches the result.
void SumSquaresQuadsI16_Sse2(const int16_t * src, int32_t n, uint64_t * out)
{
  uint64_t even = 0;
  // Only even indices of the 4n values are squared, in 64 bits.
  for (int32_t i = 0; i < 4 * n; i += 2)
    even += uint64_t(int64_t(src[i]) * src[i]);
  *out = even;
}

void SubFloorZeroI32_Sse2(const int32_t * x, int32_t * y, int32_t n)
{
  for (int32_t i = 0; i < n; ++i) {
    // Saturating first keeps a large negative difference from wrapping to a positive one before
    // the floor.
    const int32_t v = Sat32(int64_t(y[i]) - x[i]);
    y[i] = v > 0 ? v : 0;
  }
}

void BinEnergyRowsI32_Sse2(const int32_t * const * rows, int32_t n, int32_t k, uint64_t * out)
{
  *out = BinEnergy(rows, n, k);
}

uint8_t * PermuteByOffsets64_Sse2(const int32_t * srcOff, const int32_t * dstOff, int32_t n, uint8_t * base)
{
  int32_t i = 0;
  // Both sources of a pair are read before either destination is written.
  for (; n - i >= 2; i += 2) {
    uint64_t a, b;
    memcpy(&a, base + srcOff[i], 8);
    memcpy(&b, base + srcOff[i + 1], 8);
    memcpy(base + dstOff[i], &a, 8);
    memcpy(base + dstOff[i + 1], &b, 8);
  }
  if (i < n)
    memmove(base + dstOff[i], base + srcOff[i], 8);
  return base;
}

int32_t DetectToneBurstsI16_Sse2(const int16_t * src, int32_t n, ToneBurstState * state)
{
  const int32_t b0 = Low(uint32_t(state->coefficients[0])), b1 = High(uint32_t(state->coefficients[0]));
  const int32_t a1 = Low(uint32_t(state->coefficients[1])), a2 = High(uint32_t(state->coefficients[1]));
  // The smoothing factor is Q14, so rest is its complement to 1.0.
  const uint64_t alpha = uint16_t(state->smoothing), rest = 16384 - alpha;
  int32_t detected = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = src[i];
    const int32_t x1 = Low(state->inputHistory), x2 = High(state->inputHistory);
    const int32_t y1 = Low(state->outputHistory), y2 = High(state->outputHistory);
    // Q12 recursion rounded and saturated; b1 multiplies x2, the sample two back.
    const int32_t y = Sat16((b0 * x + b1 * x2 - a1 * y1 - a2 * y2 + 2048) >> 12);
    state->inputHistory = Pack(x, x1);
    state->outputHistory = Pack(y, y1);
    // With alpha 8192, power 100 and x = 10: (8192 * 100 + 8192 * 100) >> 14 = 100.
    state->inputPower = uint32_t((alpha * state->inputPower + rest * uint64_t(x * x)) >> 14);
    state->outputPower = uint32_t((alpha * state->outputPower + rest * uint64_t(y * y)) >> 14);
    const int32_t px = int32_t(state->inputPower), py = int32_t(state->outputPower);
    // A sample counts as tone while output power exceeds about 0.8 of input power.
    if (py > int32_t((int64_t(px) * 13107) >> 14)) {
      ++state->burstLength;
      state->sinceTone = 0;
      continue;
    }
    // A burst ends when output power drops below about 0.48 of input power; the band between the
    // two ratios changes nothing. Only lengths strictly inside the bounds count.
    if (py < int32_t((int64_t(px) * 7864) >> 14) && state->burstLength > state->lowerLength &&
        state->burstLength < state->upperLength) {
      ++state->validBursts;
      state->burstLength = 0;
      if (state->validBursts > 1)
        detected = 1;
    }
    // Every non-tone sample, including one that ends a burst, advances the gap; past the limit all
    // counts restart.
    if (++state->sinceTone > state->gapLimit) {
      state->burstLength = 0;
      state->sinceTone = 0;
      state->validBursts = 0;
    }
  }
  return detected;
}

} // extern "C"
