// The single-precision conversion and the weighted sum of the SIMD slots.
// Every path of the weighted sum rounds each product and then the sum, so
// the paths differ only in how they walk the vectors.
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/primitives/checks.h"

#include <initializer_list>

namespace engine::ENGINE_LEVEL {
namespace {

#define LPC_REAL float
#define LPC_CONVERT_NAME Convert
#include "codec-engine/g729/lsp_to_lpc/lsp_polynomial.inc"

inline bool Aligned16(const void * p)
{
  return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

// One element: the unit form skips the multiplication by wy.
template <bool unit>
inline void Element(const float * x, float wx, const float * y, float wy, float * out, int32_t i)
{
  const float wxx = wx * LoadScalar<float>(x + i);
  const float wyy = unit ? LoadScalar<float>(y + i) : wy * LoadScalar<float>(y + i);
  StoreScalar(out + i, wxx + wyy);
}

template <bool unit>
inline void Group(const float * x, float wx, const float * y, float wy, float * out, int32_t i)
{
  const F32x4 wxx = wx * LoadUnaligned<F32x4>(x + i);
  const F32x4 yy = LoadUnaligned<F32x4>(y + i);
  StoreUnaligned(out + i, wxx + (unit ? yy : wy * yy));
}

// Ten aligned values as two groups and a pair; otherwise single values up to
// an aligned y, then groups of 16, 8 and 4, then single values.
template <bool unit>
void Core(const float * x, float wx, const float * y, float wy, float * out, int32_t n)
{
  int32_t i = 0;
  if (n == 10 && Aligned16(x) && Aligned16(y) && Aligned16(out)) {
    Group<unit>(x, wx, y, wy, out, 0);
    Group<unit>(x, wx, y, wy, out, 4);
    i = 8;
  } else {
    for (; i < n && !Aligned16(y + i); ++i)
      Element<unit>(x, wx, y, wy, out, i);
    for (int32_t width : { 16, 8, 4 })
      for (; n - i >= width; i += width)
        for (int32_t g = 0; g < width; g += 4)
          Group<unit>(x, wx, y, wy, out, i + g);
  }
  for (; i < n; ++i)
    Element<unit>(x, wx, y, wy, out, i);
}

bool Overlaps(const float * a, const float * b, int32_t n)
{
  const uintptr_t p = reinterpret_cast<uintptr_t>(a);
  const uintptr_t q = reinterpret_cast<uintptr_t>(b);
  const uintptr_t bytes = 4u * static_cast<uint32_t>(n);
  return p < q + bytes && q < p + bytes;
}

// Fewer than ten elements, in the entry: groups of `group` from an aligned
// out when it overlaps neither input, else one by one.
template <int32_t group>
void Short(const float * x, float wx, const float * y, float wy, float * out, int32_t n)
{
  int32_t i = 0;
  if (reinterpret_cast<uintptr_t>(out) % 4 == 0 && !Overlaps(out, x, n) && !Overlaps(out, y, n)) {
    for (; i < n && !Aligned16(out + i); ++i)
      Element<false>(x, wx, y, wy, out, i);
    for (; n - i >= group; i += group)
      for (int32_t g = 0; g < group; g += 4)
        Group<false>(x, wx, y, wy, out, i + g);
  }
  for (; i < n; ++i)
    Element<false>(x, wx, y, wy, out, i);
}

template <int32_t group>
int32_t WeightedSum(const float * x, float wx, const float * y, float wy, float * out, int32_t n)
{
  const int32_t status = x ? CheckVectors(y, out, n) : EngineNullPointer;
  if (status != EngineOk)
    return status;
  if (n < 10)
    Short<group>(x, wx, y, wy, out, n);
  else if (wy == 1.0f)
    G729WeightedSumUnitCore_Sse2(x, wx, y, out, n);
  else
    G729WeightedSumCore_Sse2(x, wx, y, wy, out, n);
  return EngineOk;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t G729LspToLpc_Sse2(const float * q, float * a)
{
  if (!q || !a)
    return EngineNullPointer;
  Convert(q, a);
  return EngineOk;
}

void G729WeightedSumCore_Sse2(const float * x, float wx, const float * y, float wy, float * out, int32_t n)
{
  Core<false>(x, wx, y, wy, out, n);
}

void G729WeightedSumUnitCore_Sse2(const float * x, float wx, const float * y, float * out, int32_t n)
{
  Core<true>(x, wx, y, 1.0f, out, n);
}

int32_t G729WeightedSum_Sse2(const float * x, float wx, const float * y, float wy, float * out, int32_t n)
{
  return WeightedSum<4>(x, wx, y, wy, out, n);
}

int32_t G729WeightedSum_Sse3(const float * x, float wx, const float * y, float wy, float * out, int32_t n)
{
  return WeightedSum<8>(x, wx, y, wy, out, n);
}

} // extern "C"
