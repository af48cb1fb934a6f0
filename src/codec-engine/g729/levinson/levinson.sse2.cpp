// The single-precision recursions. Slot 1 sums the correlation in index
// order; the later slots in two interleaved partial sums.
#include "codec-engine/g729/levinson/levinson.h"

#include "codec-engine/core/level.h"

namespace engine::ENGINE_LEVEL {
namespace {

// Selects the summation order of the correlation sum; float addition is not associative, so the
// two orders can differ in the last bits.
enum class Form
{
  InOrder,
  Paired
};

// The sum of a[j] * r[i - j] for j = 0 .. i - 1.
template <Form form>
float CorrelationSum(const float * r, const float * a, int32_t i)
{
  if constexpr (form == Form::InOrder) {
    float s = 0.0f;
    for (int32_t j = 0; j < i; ++j)
      s += a[j] * r[i - j];
    return s;
  } else {
    // Even j go to one sum and odd j to the other; for i = 3, even takes j = 0, odd takes j = 1,
    // and j = 2 is added after the two are combined.
    float even = 0.0f;
    float odd = 0.0f;
    int32_t j = 0;
    for (; j + 1 < i; j += 2) {
      even += a[j] * r[i - j];
      odd += a[j + 1] * r[i - j - 1];
    }
    float s = even + odd;
    if (j < i)
      s += a[j] * r[i - j];
    return s;
  }
}

// A NaN fails the comparison and comes back unchanged, so neither test below is met by a NaN.
inline float Magnitude(float x)
{
  return x < 0.0f ? -x : x;
}

template <Form form>
int32_t LevinsonDurbin(const float * r, int32_t order, float * a, float * k, float * err)
{
  const int32_t status = G729LevinsonCheck(r, order, a, k, err);
  if (status != EngineOk)
    return status;
  // The steps match the generic copy, but every sum, quotient and update stays in single
  // precision, so the results can differ from it in the last bits.
  k[0] = -r[1] / r[0];
  a[0] = 1.0f;
  a[1] = k[0];
  float error = r[0] + r[1] * k[0];
  for (int32_t i = 2; i <= order; ++i) {
    const float s = CorrelationSum<form>(r, a, i);
    const float ki = Magnitude(error) < G729_ERROR_VANISHED ? 1.0f : -s / error;
    k[i - 1] = ki;
    if (Magnitude(ki) > G729_STABILITY_LIMIT) {
      *err = G729_ERROR_FLOOR;
      return EngineUnstableFilter;
    }
    for (int32_t j = 1; j <= i / 2; ++j) {
      const float x = a[j];
      const float y = a[i - j];
      a[j] = x + ki * y;
      a[i - j] = y + ki * x;
    }
    a[i] = ki;
    error = error + s * ki;
    if (error <= 0.0f)
      error = G729_ERROR_FLOOR;
  }
  *err = error;
  return EngineOk;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t G729LevinsonDurbin_Sse2(const float * r, int32_t order, float * a, float * k, float * err)
{
  // The Sse2 slot sums in index order.
  return LevinsonDurbin<Form::InOrder>(r, order, a, k, err);
}

int32_t G729LevinsonDurbin_Sse3(const float * r, int32_t order, float * a, float * k, float * err)
{
  // The Sse3 slot uses the two interleaved sums.
  return LevinsonDurbin<Form::Paired>(r, order, a, k, err);
}

} // extern "C"
