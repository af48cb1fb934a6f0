// The summation cores of slots 1 to 5.
#include "codec-engine/vector/reductions/sums.h"

#include "codec-engine/core/lanes.h"

namespace engine::ENGINE_LEVEL {
namespace {

double SumDoubles(const double * src, int32_t len)
{
  F64x2 a[4] = {};
  int32_t i = 0;
  if (reinterpret_cast<uintptr_t>(src) & 8) {
    a[0][0] = LoadScalar<double>(src);
    i = 1;
  }
  if (len - i >= 8) {
    for (; len - i >= 8; i += 8)
      for (int k = 0; k < 4; ++k)
        a[k] += LoadUnaligned<F64x2>(src + i + 2 * k);
    a[0] = (a[0] + a[1]) + (a[2] + a[3]);
  }
  if (len - i >= 4) {
    a[0] += LoadUnaligned<F64x2>(src + i);
    a[0] += LoadUnaligned<F64x2>(src + i + 2);
    i += 4;
  }
  if (len - i >= 2) {
    a[0] += LoadUnaligned<F64x2>(src + i);
    i += 2;
  }
  if (len - i >= 1)
    a[0][0] += LoadScalar<double>(src + i);
  return a[0][1] + a[0][0];
}

template <bool aligned>
void SumBlock(const float * p, int32_t count, float * sums)
{
  F32x4 v[4] = {};
  auto load = [](const float * q) { return aligned ? Load<F32x4>(q) : LoadUnaligned<F32x4>(q); };
  if (count >= 16) {
    for (; count >= 16; count -= 16, p += 16)
      for (int k = 0; k < 4; ++k)
        v[k] += load(p + 4 * k);
    v[0] = (v[0] + v[2]) + (v[1] + v[3]);
  }
  for (; count >= 4; count -= 4, p += 4)
    v[0] += load(p);
  if (count >= 2) {
    v[0][0] += LoadScalar<float>(p);
    v[0][1] += LoadScalar<float>(p + 1);
    count -= 2;
    p += 2;
  }
  if (count >= 1)
    v[0][0] += LoadScalar<float>(p);
  sums[0] = v[0][0] + v[0][2];
  sums[1] = v[0][1] + v[0][3];
}

const int32_t chunk = 32768;

double SumFloats(const float * src, int32_t len)
{
  double total = 0.0;
  int32_t i = 0;
  for (; i < len && reinterpret_cast<uintptr_t>(src + i) % 16 >= 4; ++i)
    total += LoadScalar<float>(src + i);
  if (i == len)
    return total;
  const bool aligned = reinterpret_cast<uintptr_t>(src + i) % 16 == 0;
  // Chunks in ascending order, the last holding what is left (maybe none).
  for (;;) {
    const int32_t count = len - i < chunk ? len - i : chunk;
    float sums[2];
    (aligned ? SumBlock<true> : SumBlock<false>)(src + i, count, sums);
    total = (total + sums[0]) + sums[1];
    i += count;
    if (count < chunk)
      return total;
  }
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

double SumF64Core_Sse2(const double * src, int32_t len)
{
  return SumDoubles(src, len);
}

double SumF32ByHintCore_Sse2(const float * src, int32_t len)
{
  return SumFloats(src, len);
}

void SumF32Block_Sse2(const float * p, int32_t count, float * sums)
{
  SumBlock<false>(p, count, sums);
}

void SumF32BlockAligned_Sse2(const float * p, int32_t count, float * sums)
{
  SumBlock<true>(p, count, sums);
}

} // extern "C"
