// Level code shared by the block halves and steps of slots 1 to 5, for
// float samples and for 16-bit samples with scaled 16-bit results.
#pragma once

#include "codec-engine/core/lanes.h"
#include "codec-engine/filter/iir/iir_state.h"

#include <stdint.h>
#include <string.h>

#if defined(__SSE2__)

#include <emmintrin.h>

namespace engine::ENGINE_LEVEL {

inline F32x4 Broadcast(float value)
{
  return F32x4{ value, value, value, value };
}

// Four samples from any address, as floats (16-bit ones exactly).
inline F32x4 LoadFour(const float * p)
{
  return LoadUnaligned<F32x4>(p);
}

inline F32x4 LoadFour(const int16_t * p)
{
  const I16x8 w = (I16x8)I64x2{ LoadScalar<int64_t>(p), 0 };
  const I32x4 wide = (I32x4)__builtin_shufflevector(w, w, 0, 0, 1, 1, 2, 2, 3, 3) >> 16;
  return __builtin_convertvector(wide, F32x4);
}

// 2^-s for -127 <= s <= 126: 1.0 with its exponent lowered by s.
inline float ScaleFactorOf(int32_t s)
{
  const uint32_t bits = 0x3F800000u - static_cast<uint32_t>(s) * 0x00800000u;
  float factor;
  memcpy(&factor, &bits, sizeof factor);
  return factor;
}

// Scaled values rounded to nearest even (the default rounding) and
// saturated to 16 bits; limited in float first so that no conversion is out
// of range (a NaN becomes 32767).
inline I32x4 ToI16Range(F32x4 scaled)
{
  const F32x4 top = F32x4{} + 32767.0f;
  const F32x4 bottom = F32x4{} - 32768.0f;
  scaled = scaled < top ? scaled : top;
  scaled = scaled > bottom ? scaled : bottom;
  return (I32x4)_mm_cvtps_epi32((__m128)scaled);
}

inline int16_t ToI16(float y, float factor)
{
  return static_cast<int16_t>(ToI16Range(F32x4{ y * factor, 0.0f, 0.0f, 0.0f })[0]);
}

// Where the block feedback halves put their outputs besides the float
// array: nowhere, or as 16-bit results at the same indices.
struct FloatOutputOnly
{
  void Four(int32_t, F32x4) const { }
  void One(int32_t, float) const { }
};

struct ScaledI16Output
{
  int16_t * dst;
  float factor;

  void Four(int32_t index, F32x4 y) const
  {
    const I16x8 narrow = (I16x8)ToI16Range(y * factor);
    const I64x2 packed = (I64x2)__builtin_shufflevector(narrow, narrow, 0, 2, 4, 6, 0, 2, 4, 6);
    StoreScalar(dst + index, packed[0]);
  }
  void One(int32_t index, float y) const { dst[index] = ToI16(y, factor); }
};

// One sample through a "10II" delay line (order 0: b'0 x, the line untouched).
inline float OrderNStepValue(float x, IirState * state)
{
  const int32_t n = state->order;
  const float * b = state->taps;
  const float * a = state->taps + n;
  float * d = state->delayLine;
  if (n == 0)
    return b[0] * x;
  const float out = b[0] * x + d[0];
  for (int32_t i = 0; i < n; ++i)
    d[i] = (b[i + 1] * x - a[i + 1] * out) + d[i + 1];
  return out;
}

// One sample through every "20II" section: tap records b'0, b'1, b'2, 0, c1,
// c2, 0, 0 and two delays per section.
inline float BiquadStepValue(float x, IirState * state)
{
  for (int32_t s = 0; s < state->sectionCount; ++s) {
    const float * t = state->sectionTaps + 8 * s;
    float * d = state->delayLine + 2 * s;
    const float out = t[0] * x + d[0];
    d[0] = (t[1] * x + d[1]) + t[4] * out;
    d[1] = (t[2] * x + 0.0f) + t[5] * out;
    x = out;
  }
  return x;
}

// The two ways of taking the feed-forward values into four outputs: slots 1
// and 2 multiply v[k] .. v[k + 2] by rows whose diagonal is 1.0 and add
// v[k + 3] on the last lane; slots 3 to 5 multiply by rows with a zero
// diagonal and add the four values as one vector.
enum class FeedForwardRows
{
  UnitDiagonal,
  ZeroDiagonal
};

// y[n + k] = v[k] + sum of cj y[n + k - j]: four outputs per step through
// the block feedback matrix (rows 0 .. n - 1 for the earlier outputs, rows
// n .. n + 2 for the feed-forward values), the rest one at a time.
template <FeedForwardRows form, class Output = FloatOutputOnly>
void OrderNFeedBack(const float * v, float * y, int32_t count, const float * blockFeedback, int32_t n,
                    Output output = {})
{
  const F32x4 * rows = reinterpret_cast<const F32x4 *>(blockFeedback);
  // The four outputs of the previous group stay in a register: the next
  // group takes its latest earlier outputs from there, not back from memory.
  F32x4 previous{};
  int32_t k = 0;
  for (; count - k >= 4; k += 4) {
    float * out = y + n + k;
    auto earlierOutput = [&](int32_t r) {   // y[k-1-r], broadcast
      if (k == 0 || r >= 4)
        return Broadcast(out[-1 - r]);
      switch (r) {
        case 0: return __builtin_shufflevector(previous, previous, 3, 3, 3, 3);
        case 1: return __builtin_shufflevector(previous, previous, 2, 2, 2, 2);
        case 2: return __builtin_shufflevector(previous, previous, 1, 1, 1, 1);
        default: return __builtin_shufflevector(previous, previous, 0, 0, 0, 0);
      }
    };
    // Earlier outputs oldest first, in fours: (first + second) + (third +
    // fourth) into a running sum; the last one to four close it.
    F32x4 earlier{};
    bool started = false;
    for (int32_t r = n - 1; r >= 0; r -= 4) {
      const int32_t terms = r >= 3 ? 4 : r + 1;
      F32x4 group = rows[r] * earlierOutput(r);
      if (terms >= 2)
        group = group + rows[r - 1] * earlierOutput(r - 1);
      if (terms == 3)
        group = group + rows[r - 2] * earlierOutput(r - 2);
      if (terms == 4)
        group = group + (rows[r - 2] * earlierOutput(r - 2) + rows[r - 3] * earlierOutput(r - 3));
      earlier = started ? earlier + group : group;
      started = true;
    }
    const F32x4 feed = rows[n] * Broadcast(v[k]) + rows[n + 1] * Broadcast(v[k + 1]);
    F32x4 result;
    if constexpr (form == FeedForwardRows::UnitDiagonal)
      result = earlier + (feed + (rows[n + 2] * Broadcast(v[k + 2]) + F32x4{ 0.0f, 0.0f, 0.0f, v[k + 3] }));
    else
      result = earlier + ((feed + rows[n + 2] * Broadcast(v[k + 2])) + LoadUnaligned<F32x4>(v + k));
    StoreUnaligned(out, result);
    output.Four(n + k, result);
    previous = result;
  }
  for (; k < count; ++k) {
    float * out = y + n + k;
    float sum = rows[n - 1][0] * out[-n];
    for (int32_t j = n - 1; j >= 1; --j)
      sum = sum + rows[j - 1][0] * out[-j];
    out[0] = sum + v[k];
    output.One(n + k, out[0]);
  }
}

// y[k + 2] = v[k] + c1 y[k + 1] + c2 y[k] through one section's five rows,
// four outputs per step, the rest one at a time.
template <FeedForwardRows form, class Output = FloatOutputOnly>
void BiquadFeedBack(const float * v, float * y, int32_t count, const float * blockFeedback, Output output = {})
{
  F32x4 r[5];
  for (int i = 0; i < 5; ++i)
    r[i] = LoadUnaligned<F32x4>(blockFeedback + 4 * i);
  const float c1 = r[0][0], c2 = r[1][0];
  int32_t k = 0;
  for (; count - k >= 4; k += 4) {
    const F32x4 direct = form == FeedForwardRows::UnitDiagonal ? F32x4{ 0.0f, 0.0f, 0.0f, v[k + 3] }
                                                               : LoadUnaligned<F32x4>(v + k);
    const F32x4 out = (Broadcast(y[k]) * r[1] + Broadcast(y[k + 1]) * r[0]) +
                      ((Broadcast(v[k]) * r[2] + Broadcast(v[k + 1]) * r[3]) + (Broadcast(v[k + 2]) * r[4] + direct));
    StoreUnaligned(y + k + 2, out);
    output.Four(k + 2, out);
  }
  for (; k < count; ++k) {
    y[k + 2] = (v[k] + c2 * y[k]) + c1 * y[k + 1];
    output.One(k + 2, y[k + 2]);
  }
}

// dst[k] = (b'2 src[k] + b'1 src[k + 1]) + b'0 src[k + 2]: single outputs up
// to a 16-byte-aligned destination, then four at a time.
template <class Sample>
void BiquadFeedForward(const Sample * src, float * dst, int32_t count, const float * tapsBroadcast)
{
  const F32x4 b0 = LoadUnaligned<F32x4>(tapsBroadcast);
  const F32x4 b1 = LoadUnaligned<F32x4>(tapsBroadcast + 4);
  const F32x4 b2 = LoadUnaligned<F32x4>(tapsBroadcast + 8);
  int32_t k = 0;
  auto single = [&] {
    dst[k] = (b2[0] * static_cast<float>(src[k]) + b1[0] * static_cast<float>(src[k + 1])) +
             b0[0] * static_cast<float>(src[k + 2]);
  };
  for (; k < count && (reinterpret_cast<uintptr_t>(dst + k) & 15); ++k)
    single();
  for (; count - k >= 4; k += 4)
    Store(dst + k, (b2 * LoadFour(src + k) + b1 * LoadFour(src + k + 1)) + b0 * LoadFour(src + k + 2));
  for (; k < count; ++k)
    single();
}

// The products of one group of up to four taps, oldest first, combined as
// (p1 + p2) + (p4 + p3) into the running sum; three taps add p3 first, then
// (p1 + p2). Lanes is float for one output, F32x4 for four.
template <class Lanes, class Product>
Lanes AddTapGroup(Lanes sum, int32_t taps, Product product)
{
  const Lanes p1 = product(0);
  if (taps == 1)
    return sum + p1;
  const Lanes pair = p1 + product(1);
  if (taps == 2)
    return sum + pair;
  if (taps == 3)
    return (sum + product(2)) + pair;
  return sum + (pair + (product(3) + product(2)));
}

// dst[k] = sum of b'j src[k + n - j], j = 0 .. n: four outputs at a time to
// an aligned destination, taps oldest first (b'n against src[k]) in groups;
// the rest one at a time, grouped up to order 3 and a plain running sum
// above.
template <class Sample>
void OrderNFeedForward(const Sample * src, float * dst, int32_t count, const float * tapsBroadcast, int32_t n)
{
  int32_t k = 0;
  for (; count - k >= 4; k += 4) {
    F32x4 sum{};
    for (int32_t j = n; j >= 0; j -= 4) {
      const int32_t taps = j >= 3 ? 4 : j + 1;
      sum = AddTapGroup(sum, taps, [&](int32_t t) {
        return Load<F32x4>(tapsBroadcast + 4 * (j - t)) * LoadFour(src + k + n - j + t);
      });
    }
    Store(dst + k, sum);
  }
  for (; k < count; ++k) {
    const Sample * x = src + k;
    float sum = 0.0f;
    if (n <= 3) {
      sum = AddTapGroup(sum, n + 1, [&](int32_t t) { return tapsBroadcast[4 * (n - t)] * static_cast<float>(x[t]); });
    } else {
      for (int32_t j = n; j >= 0; --j)
        sum = sum + tapsBroadcast[4 * j] * static_cast<float>(x[n - j]);
    }
    dst[k] = sum;
  }
}

} // namespace engine::ENGINE_LEVEL

#endif
