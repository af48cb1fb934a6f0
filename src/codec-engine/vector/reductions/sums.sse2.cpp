// The summation cores of slots 1 to 5.
#include "codec-engine/vector/reductions/sums.h"

#include "codec-engine/core/lanes.h"

namespace engine::ENGINE_LEVEL {
namespace {

double SumDoubles(const double * src, int32_t len)
{
  F64x2 a0 = {}, a1 = {}, a2 = {}, a3 = {};
  int32_t i = 0;
  if (reinterpret_cast<uintptr_t>(src) & 8) {
    a0[0] = LoadScalar<double>(src);
    i = 1;
  }
  if (len - i >= 8) {
    for (; len - i >= 8; i += 8) {
      a0 += LoadUnaligned<F64x2>(src + i);
      a1 += LoadUnaligned<F64x2>(src + i + 2);
      a2 += LoadUnaligned<F64x2>(src + i + 4);
      a3 += LoadUnaligned<F64x2>(src + i + 6);
    }
    a0 = (a0 + a1) + (a2 + a3);
  }
  if (len - i >= 4) {
    a0 += LoadUnaligned<F64x2>(src + i);
    a0 += LoadUnaligned<F64x2>(src + i + 2);
    i += 4;
  }
  if (len - i >= 2) {
    a0 += LoadUnaligned<F64x2>(src + i);
    i += 2;
  }
  if (len - i >= 1)
    a0[0] += LoadScalar<double>(src + i);
  return a0[1] + a0[0];
}

template <bool aligned>
void SumBlock(const float * p, int32_t count, float * sums)
{
  F32x4 v0 = {}, v1 = {}, v2 = {}, v3 = {};
  auto load = [](const float * q) { return aligned ? Load<F32x4>(q) : LoadUnaligned<F32x4>(q); };
  if (count >= 16) {
    for (; count >= 16; count -= 16, p += 16) {
      v0 += load(p);
      v1 += load(p + 4);
      v2 += load(p + 8);
      v3 += load(p + 12);
    }
    v0 = (v0 + v2) + (v1 + v3);
  }
  for (; count >= 4; count -= 4, p += 4)
    v0 += load(p);
  if (count >= 2) {
    v0[0] += LoadScalar<float>(p);
    v0[1] += LoadScalar<float>(p + 1);
    count -= 2;
    p += 2;
  }
  if (count >= 1)
    v0[0] += LoadScalar<float>(p);
  sums[0] = v0[0] + v0[2];
  sums[1] = v0[1] + v0[3];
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
