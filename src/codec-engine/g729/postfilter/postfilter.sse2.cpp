// The single-precision cores: four samples per step, each step loading its
// x[i - 1] (y[i - 1]) operands before it stores over them.
#include "codec-engine/g729/postfilter/postfilter.h"

#include "codec-engine/core/lanes.h"

namespace engine::ENGINE_LEVEL {
namespace {

// The block loops call Load and Store, not LoadUnaligned, only at addresses this accepts.
inline bool Aligned16(const void * p)
{
  return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

// The first index from which x is 16-byte aligned (n when it never is).
inline int32_t AlignedFrom(const float * x, int32_t n)
{
  // Steps one sample at a time; for example, x at an address 8 bytes past a 16-byte boundary gives
  // 2.
  int32_t i = 0;
  while (i < n && !Aligned16(x + i))
    ++i;
  return i;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void G729PostfilterAgcCore_Sse2(float a, float b, float * g, float * x, int32_t n)
{
  // Lane k holds gain b^(k+1) + a (1 + .. + b^k), the gain after k + 1 scalar steps. With a = b =
  // 0.5 the powers are {0.5, 0.25, 0.125, 0.0625} and the offsets {0.5, 0.75, 0.875, 0.9375}, so a
  // gain of 1 stays 1 in every lane.
  const float b2 = b * b, b3 = b2 * b, b4 = b3 * b;
  const F32x4 powers = { b, b2, b3, b4 };
  const F32x4 offsets = { a, a * (1.0f + b), a * ((1.0f + b) + b2), a * (((1.0f + b) + b2) + b3) };
  float gain = *g;
  int32_t i = 0;
  const int32_t start = AlignedFrom(x, n);
  // The scalar head runs until x + i is aligned for the block loop.
  for (; i < start; ++i) {
    gain = gain * b + a;
    x[i] = x[i] * gain;
  }
  for (; n - i >= 4; i += 4) {
    const F32x4 gains = (F32x4{} + gain) * powers + offsets;
    Store(x + i, Load<F32x4>(x + i) * gains);
    // Lane 3 is the gain after the block's fourth step, and it seeds the next block.
    gain = gains[3];
  }
  for (; i < n; ++i) {
    gain = gain * b + a;
    x[i] = x[i] * gain;
  }
  *g = gain;
}

void G729TiltFilterCore_Sse2(float mu, float * x, int32_t n, float * mem)
{
  // x[n - 1] is read before any store, since the loops overwrite it.
  const float last = x[n - 1];
  float previous = *mem;
  int32_t i = 0;
  const int32_t start = AlignedFrom(x, n);
  for (; i < start; ++i) {
    const float input = x[i];
    x[i] = input - mu * previous;
    previous = input;
  }
  for (; n - i >= 4; i += 4) {
    const F32x4 input = Load<F32x4>(x + i);
    // before holds the inputs one sample earlier, taken from this load before the Store replaces
    // them; previous carries lane 3 into the next block.
    const F32x4 before = { previous, input[0], input[1], input[2] };
    Store(x + i, input - mu * before);
    previous = input[3];
  }
  for (; i < n; ++i) {
    const float input = x[i];
    x[i] = input - mu * previous;
    previous = input;
  }
  *mem = last;
}

void G729UpdateFilteredExcitationCore_Sse2(const float * h, float * y, float e, int32_t n)
{
  // y[0] keeps its input value until the end, because it is y[1]'s y[i - 1].
  float previous = y[0];
  int32_t i = 1;
  // Starts at 1 and aligns on y + i, because y[0] is not computed in the loop.
  for (; i < n && !Aligned16(y + i); ++i) {
    const float input = y[i];
    y[i] = h[i] * e + previous;
    previous = input;
  }
  for (; n - i >= 4; i += 4) {
    const F32x4 input = Load<F32x4>(y + i);
    const F32x4 before = { previous, input[0], input[1], input[2] };
    Store(y + i, LoadUnaligned<F32x4>(h + i) * e + before);
    previous = input[3];
  }
  for (; i < n; ++i) {
    const float input = y[i];
    y[i] = h[i] * e + previous;
    previous = input;
  }
  // e is written only after every y[i] has used the old y[0].
  y[0] = e;
}

int32_t G729PostfilterAgc_Sse2(float a, float b, float * x, float * g)
{
  const int32_t status = G729PostfilterAgcCheck(x, g);
  if (status == EngineOk)
    G729PostfilterAgcCore_Sse2(a, b, g, x, G729PostfilterAgcLength);
  return status;
}

int32_t G729TiltFilter_Sse2(float mu, float * x, int32_t n, float * mem)
{
  const int32_t status = G729InPlaceCheck(x, mem, n);
  if (status == EngineOk)
    G729TiltFilterCore_Sse2(mu, x, n, mem);
  return status;
}

int32_t G729UpdateFilteredExcitation_Sse2(const float * h, float * y, int32_t n, float e)
{
  const int32_t status = G729InPlaceCheck(h, y, n);
  if (status == EngineOk)
    G729UpdateFilteredExcitationCore_Sse2(h, y, e, n);
  return status;
}

} // extern "C"
