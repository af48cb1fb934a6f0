// The all-pole synthesis filter 1/A(z): y[i] = x[i] - (a[1] y[i-1] + ... +
// a[p] y[i-p]), with y[-k] = mem[p - k] (mem oldest first). mem is read in
// full before any output is written (it may lie inside x or y) and never
// changed; y may be x.
//
// G729SynthesisFilter(a, p, x, y, n, mem): EngineNullPointer for a null a,
//   x, y or mem; EngineBadLength for n outside 1 .. 640 or p outside
//   1 .. 30; else EngineOk. The general loop (every generic call, and the
//   SIMD fallback) subtracts in order j = 1 .. p in double and rounds each
//   output, so it agrees bit for bit across slots; the block kernels work in
//   single precision:
//   - slots 1, 2: order 10 with n even and n <= 40, order 30 with n a
//     multiple of 4 and n <= 40;
//   - slot 3: orders 3, 4, 6 for the first 4 floor(n/4) outputs, orders 10
//     and 16 for n >= 5, order 30 as slots 1, 2;
//   - slots 4, 5: orders 3, 4, 6, 10, 16 for any n, order 30 as above.
//   The small-order kernel forms output i as x[i] + (t1 + (t2 + T)), with
//   t_j = -a[j] y[i - j] and T the pair tree over t3 .. tp.
// The kernels run on a history of p + n values, the memory first; they
// check nothing.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

enum
{
  G729SynthesisMaxOrder = 30,
  G729SynthesisMaxLength = 640
};

static inline int32_t G729SynthesisCheck(const float * a, int32_t p, const float * x, const float * y, int32_t n,
                                         const float * mem)
{
  if (!a || !x || !y || !mem)
    return EngineNullPointer;
  if (n < 1 || n > G729SynthesisMaxLength || p < 1 || p > G729SynthesisMaxOrder)
    return EngineBadLength;
  return EngineOk;
}

// The general loop from output `from` on; history holds p values before
// output 0 and receives each output after them.
static inline void G729SynthesisGeneral(const float * a, int32_t p, const float * x, float * y, int32_t from,
                                        int32_t n, float * history)
{
  for (int32_t i = from; i < n; ++i) {
    double sum = x[i];
    for (int32_t j = 1; j <= p; ++j)
      sum -= (double)a[j] * history[p + i - j];
    const float out = (float)sum;
    history[p + i] = out;
    y[i] = out;
  }
}

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/synthesis/synthesis_filter.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
