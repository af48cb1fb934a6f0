// The block kernels of the synthesis filter and the SIMD copies that choose
// among them.
#include "codec-engine/g729/synthesis/synthesis_filter.h"

#include "codec-engine/core/lanes.h"

#include <string.h>

namespace engine::ENGINE_LEVEL {
namespace {

// Outputs in blocks of `width` (4, or 2 for a last pair): the block's inputs
// less the contribution of the outputs before it, lane l taking a[k + 1 + l]
// y[i - 1 - k] for k = 0 .. p - 1 in that order, then the block resolved in
// order inside.
template <int32_t p>
void Blocks(const float * a, const float * x, float * y, int32_t n, float * history)
{
  float c[p + 4];
  for (int32_t j = 0; j < p + 4; ++j)
    c[j] = j <= p ? a[j] : 0.0f;
  float * h = history + p;
  int32_t i = 0;
  for (; i < n; i += 4) {
    const int32_t width = n - i >= 4 ? 4 : 2;
    F32x4 o = { LoadScalar<float>(x + i), LoadScalar<float>(x + i + 1), 0.0f, 0.0f };
    if (width == 4) {
      o[2] = LoadScalar<float>(x + i + 2);
      o[3] = LoadScalar<float>(x + i + 3);
    }
    for (int32_t k = 0; k < p; ++k) {
      const F32x4 ck = { c[k + 1], c[k + 2], c[k + 3], c[k + 4] };
      o -= ck * h[i - 1 - k];
    }
    const float y0 = o[0];
    const float y1 = o[1] - y0 * a[1];
    h[i] = y0;
    h[i + 1] = y1;
    if (width == 4) {
      const float y2 = o[2] - y0 * a[2] - y1 * a[1];
      const float y3 = o[3] - y0 * a[3] - y2 * a[1] - y1 * a[2];
      h[i + 2] = y2;
      h[i + 3] = y3;
    }
  }
  memcpy(y, h, static_cast<size_t>(n) * sizeof(float));
}

// Pair sums of count products, the pairs added as a balanced tree from the
// front.
template <int32_t count>
inline float PairTree(const float * terms)
{
  if constexpr (count == 1) {
    return terms[0];
  } else {
    float pairs[(count + 1) / 2];
    for (int32_t t = 0; t + 1 < count; t += 2)
      pairs[t / 2] = terms[t] + terms[t + 1];
    if constexpr (count % 2 == 1)
      pairs[count / 2] = terms[count - 1];
    return PairTree<(count + 1) / 2>(pairs);
  }
}

// The small-order kernel of order p: output i is x[i] + (t1 + (t2 + T)),
// t_j = -a[j] y[i - j] and T the pair tree over t3 .. tp, so that only the
// two newest products wait for the outputs just computed.
template <int32_t p>
void SmallOrder(const float * a, const float * x, float * y, int32_t n, float * history)
{
  float c[p + 1];
  for (int32_t j = 1; j <= p; ++j)
    c[j] = -a[j];
  float * h = history + p;
  float newest = h[-1];
  for (int32_t i = 0; i < n; ++i) {
    float terms[p - 2];
    for (int32_t j = 3; j <= p; ++j)
      terms[j - 3] = c[j] * h[i - j];
    const float older = c[2] * h[i - 2] + PairTree<p - 2>(terms);
    newest = LoadScalar<float>(x + i) + (c[1] * newest + older);
    h[i] = newest;
  }
  memcpy(y, h, static_cast<size_t>(n) * sizeof(float));
}

// SmallOrder<10> in lanes, the same sums: the products t3 .. t10 in two
// vectors (newest last), added in pairs across them, (t3 + t4) + (t5 + t6)
// and (t7 + t8) + (t9 + t10), then the two.
void SmallOrder10(const float * a, const float * x, float * y, int32_t n, float * history)
{
  const F32x4 far = { -a[10], -a[9], -a[8], -a[7] }, near = { -a[6], -a[5], -a[4], -a[3] };
  const float c1 = -a[1], c2 = -a[2];
  float * h = history + 10;
  float newest = h[-1];
  for (int32_t i = 0; i < n; ++i) {
    const F32x4 t10to7 = far * LoadUnaligned<F32x4>(h + i - 10), t6to3 = near * LoadUnaligned<F32x4>(h + i - 6);
    const F32x4 pairs = __builtin_shufflevector(t6to3, t10to7, 3, 1, 7, 5) +
                        __builtin_shufflevector(t6to3, t10to7, 2, 0, 6, 4);
    const F32x4 quads = pairs + __builtin_shufflevector(pairs, pairs, 1, 0, 3, 2);
    const float older = c2 * h[i - 2] + (quads[0] + quads[2]);
    newest = LoadScalar<float>(x + i) + (c1 * newest + older);
    h[i] = newest;
  }
  memcpy(y, h, static_cast<size_t>(n) * sizeof(float));
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

namespace {

bool IsSmallOrder(int32_t p)
{
  return p == 3 || p == 4 || p == 6;
}

// The filter's work area: the memory, then the outputs.
struct History
{
  float values[G729SynthesisMaxOrder + G729SynthesisMaxLength];

  History(const float * mem, int32_t p) { memcpy(values, mem, static_cast<size_t>(p) * sizeof(float)); }
};

bool Order30Fits(int32_t n)
{
  return n % 4 == 0 && n <= 40;
}

} // namespace

extern "C" {

void G729SynthesisFilter10Core_Sse2(const float * a, const float * x, float * y, int32_t n, float * history)
{
  Blocks<10>(a, x, y, n, history);
}

void G729SynthesisFilter30Core_Sse2(const float * a, const float * x, float * y, int32_t n, float * history)
{
  Blocks<30>(a, x, y, n, history);
}

// Orders 3, 4, 6, 10 and 16 only.
void G729SynthesisFilterSmallOrderCore_Ssse3(const float * a, int32_t p, const float * x, float * y, int32_t n,
                                             float * history)
{
  switch (p) {
  case 3: SmallOrder<3>(a, x, y, n, history); break;
  case 4: SmallOrder<4>(a, x, y, n, history); break;
  case 6: SmallOrder<6>(a, x, y, n, history); break;
  case 10: SmallOrder10(a, x, y, n, history); break;
  default: SmallOrder<16>(a, x, y, n, history); break;
  }
}

int32_t G729SynthesisFilter_Sse2(const float * a, int32_t p, const float * x, float * y, int32_t n,
                                 const float * mem)
{
  const int32_t status = G729SynthesisCheck(a, p, x, y, n, mem);
  if (status != EngineOk)
    return status;
  History history(mem, p);
  if (p == 10 && n % 2 == 0 && n <= 40)
    G729SynthesisFilter10Core_Sse2(a, x, y, n, history.values);
  else if (p == 30 && Order30Fits(n))
    G729SynthesisFilter30Core_Sse2(a, x, y, n, history.values);
  else
    G729SynthesisGeneral(a, p, x, y, 0, n, history.values);
  return EngineOk;
}

int32_t G729SynthesisFilter_Ssse3(const float * a, int32_t p, const float * x, float * y, int32_t n,
                                  const float * mem)
{
  const int32_t status = G729SynthesisCheck(a, p, x, y, n, mem);
  if (status != EngineOk)
    return status;
  History history(mem, p);
  if (IsSmallOrder(p)) {
    const int32_t blocks = n / 4 * 4;
    if (blocks > 0)
      G729SynthesisFilterSmallOrderCore_Ssse3(a, p, x, y, blocks, history.values);
    G729SynthesisGeneral(a, p, x, y, blocks, n, history.values);
  } else if ((p == 10 || p == 16) && n >= 5) {
    G729SynthesisFilterSmallOrderCore_Ssse3(a, p, x, y, n, history.values);
  } else if (p == 30 && Order30Fits(n)) {
    G729SynthesisFilter30Core_Ssse3(a, x, y, n, history.values);
  } else {
    G729SynthesisGeneral(a, p, x, y, 0, n, history.values);
  }
  return EngineOk;
}

int32_t G729SynthesisFilter_Sse41(const float * a, int32_t p, const float * x, float * y, int32_t n,
                                  const float * mem)
{
  const int32_t status = G729SynthesisCheck(a, p, x, y, n, mem);
  if (status != EngineOk)
    return status;
  History history(mem, p);
  if (IsSmallOrder(p) || p == 10 || p == 16)
    G729SynthesisFilterSmallOrderCore_Sse41(a, p, x, y, n, history.values);
  else if (p == 30 && Order30Fits(n))
    G729SynthesisFilter30Core_Sse41(a, x, y, n, history.values);
  else
    G729SynthesisGeneral(a, p, x, y, 0, n, history.values);
  return EngineOk;
}

} // extern "C"
