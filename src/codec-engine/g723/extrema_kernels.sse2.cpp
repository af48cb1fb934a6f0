// The extremum kernels that no entry selects: one code for the SSE2, SSE3,
// SSSE3, SSE4.1 and AVX-enabled copies.
#include "codec-engine/g723/extrema_kernels.h"

#include <limits>

namespace {

template <class T>
T Magnitude(T v)
{
  // Maps the type's minimum to its maximum because that value has no positive counterpart:
  // Magnitude(-32768) for int16_t is 32767.
  return v == std::numeric_limits<T>::min() ? std::numeric_limits<T>::max() : static_cast<T>(v < 0 ? -v : v);
}

template <class T>
int32_t FirstMinimum(const T * x, int32_t n)
{
  // The strict < keeps the first index on ties, so {3, 1, 1} gives index 1.
  int32_t at = 0;
  for (int32_t i = 1; i < n; ++i)
    if (x[i] < x[at])
      at = i;
  return at;
}

template <class T>
T SmallestMagnitude(const T * x, int32_t n)
{
  T best = Magnitude(x[0]);
  for (int32_t i = 1; i < n; ++i)
    if (Magnitude(x[i]) < best)
      best = Magnitude(x[i]);
  return best;
}

template <class T>
T LargestMagnitude(const T * x, int32_t n)
{
  T high = x[0];
  for (int32_t i = 1; i < n; ++i)
    if (x[i] > high)
      high = x[i];
  // Compares the maximum with the magnitude of the minimum: {-5, 3} gives max(3, 5) = 5.
  const T low = Magnitude(x[FirstMinimum(x, n)]);
  return high > low ? high : low;
}

} // namespace

extern "C" {

void MinIndexI32Core_Sse2(const int32_t * x, int32_t n, int32_t * min, int32_t * index)
{
  *index = FirstMinimum(x, n);
  *min = x[*index];
}

void MinI32Core_Sse2(const int32_t * x, int32_t n, int32_t * out)
{
  *out = x[FirstMinimum(x, n)];
}

void MinAbsI16Core_Sse2(const int16_t * x, int32_t n, int16_t * out)
{
  *out = SmallestMagnitude(x, n);
}

void MaxAbsMinMaxI16Core_Sse2(const int16_t * x, int32_t n, int16_t * out)
{
  *out = LargestMagnitude(x, n);
}

void MinAbsIndexI16Core_Sse2(const int16_t * x, int32_t n, int16_t * out, int32_t * index)
{
  *out = SmallestMagnitude(x, n);
  int32_t at = 0;
  // Stops at the first element whose magnitude equals the smallest one found, so the loop ends
  // within n. For 32767, both 32767 and -32768 match.
  while (Magnitude(x[at]) != *out)
    ++at;
  *index = at;
}

void MaxAbsMinIndexI16Core_Sse2(const int16_t * x, int32_t n, int16_t * out, int32_t * index)
{
  *out = LargestMagnitude(x, n);
  *index = FirstMinimum(x, n);
}

void MinAbsI32Core_Sse2(const int32_t * x, int32_t n, int32_t * out)
{
  *out = SmallestMagnitude(x, n);
}

void MaxAbsMinMaxI32Core_Sse2(const int32_t * x, int32_t n, int32_t * out)
{
  *out = LargestMagnitude(x, n);
}

} // extern "C"
