// The SIMD copy: the block weights from the filter once per call, then one
// step per block of four outputs.
#include "codec-engine/g729/synthesis_blocks/synthesis_blocks.h"

#include "codec-engine/core/lanes.h"

#include <string.h>

namespace engine::ENGINE_LEVEL {
namespace {

template <int32_t lane>
inline F32x4 Spread(F32x4 v)
{
  return __builtin_shufflevector(v, v, lane, lane, lane, lane);
}

inline F32x4 Broadcast(float v)
{
  return F32x4{ v, v, v, v };
}

// The weights of a block of order p: lane m of input[l] multiplies
// x[i + l], lane m of state[k - 1] multiplies y[i - k].
template <int32_t p>
struct BlockWeights
{
  static constexpr int32_t rows = (p + 3) / 4 * 4;
  F32x4 input[4];
  F32x4 state[rows];

  explicit BlockWeights(const float * a)
  {
    const float a1 = a[1], a2 = a[2], a3 = a[3];
    const float g1 = -a1, g2 = -a1 * g1 - a2, g3 = (-a1 * g2 - a2 * g1) - a3;
    input[0] = F32x4{ 1.0f, g1, g2, g3 };
    input[1] = F32x4{ 0.0f, 1.0f, g1, g2 };
    input[2] = F32x4{ 0.0f, 0.0f, 1.0f, g1 };
    input[3] = F32x4{ 0.0f, 0.0f, 0.0f, 1.0f };
    // S_0 .. S_3 for four k at a time, then turned to one k per vector.
    float c[rows + 4] = {};
    memcpy(c + 1, a + 1, p * sizeof(float));
    for (int32_t k = 1; k <= p; k += 4) {
      const F32x4 s0 = -LoadUnaligned<F32x4>(c + k);
      const F32x4 s1 = -LoadUnaligned<F32x4>(c + k + 1) - a1 * s0;
      const F32x4 s2 = (-LoadUnaligned<F32x4>(c + k + 2) - a1 * s1) - a2 * s0;
      const F32x4 s3 = ((-LoadUnaligned<F32x4>(c + k + 3) - a1 * s2) - a2 * s1) - a3 * s0;
      const F32x4 low01 = __builtin_shufflevector(s0, s1, 0, 4, 1, 5), high01 = __builtin_shufflevector(s0, s1, 2, 6, 3, 7);
      const F32x4 low23 = __builtin_shufflevector(s2, s3, 0, 4, 1, 5), high23 = __builtin_shufflevector(s2, s3, 2, 6, 3, 7);
      state[k - 1] = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
      state[k] = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
      state[k + 1] = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
      state[k + 2] = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
    }
  }
};

// Outputs 0 .. n - 1 (n a multiple of 4) into y and after the p outputs
// before h.
template <int32_t p>
void Blocks(const float * a, const float * x, float * y, int32_t n, float * h)
{
  const BlockWeights<p> w(a);
  F32x4 newest = LoadUnaligned<F32x4>(h - 4);
  for (int32_t i = 0; i < n; i += 4) {
    const F32x4 in = LoadUnaligned<F32x4>(x + i);
    const F32x4 inputs = (w.input[0] * Spread<0>(in) + w.input[1] * Spread<1>(in)) +
                         (w.input[2] * Spread<2>(in) + w.input[3] * Spread<3>(in));
    // The older outputs, in two sums over odd and even k.
    F32x4 odd = w.state[4] * Broadcast(h[i - 5]), even = w.state[5] * Broadcast(h[i - 6]);
    #pragma GCC unroll 26
    for (int32_t k = 7; k < p; k += 2) {
      odd += w.state[k - 1] * Broadcast(h[i - k]);
      even += w.state[k] * Broadcast(h[i - k - 1]);
    }
    const F32x4 recent = (w.state[0] * Spread<3>(newest) + w.state[1] * Spread<2>(newest)) +
                         (w.state[2] * Spread<1>(newest) + w.state[3] * Spread<0>(newest));
    newest = (inputs + (odd + even)) + recent;
    StoreUnaligned(h + i, newest);
    StoreUnaligned(y + i, newest);
  }
}

// The blocks, then the general loop for the outputs after them.
template <int32_t p>
void Filter(const float * a, const float * x, float * y, int32_t n, const float * mem)
{
  float history[p + G729SynthesisMaxLength];
  memcpy(history, mem, p * sizeof(float));
  const int32_t blocks = n / 4 * 4;
  Blocks<p>(a, x, y, blocks, history + p);
  G729SynthesisGeneral(a, p, x, y, blocks, n, history);
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t G729SynthesisBlocks_Sse2(const float * a, int32_t p, const float * x, float * y, int32_t n,
                                 const float * mem)
{
  const int32_t status = G729SynthesisCheck(a, p, x, y, n, mem);
  if (status != EngineOk)
    return status;
  if (p == 10) {
    Filter<10>(a, x, y, n, mem);
  } else if (p == 30) {
    Filter<30>(a, x, y, n, mem);
  } else {
    float history[G729SynthesisMaxOrder + G729SynthesisMaxLength];
    memcpy(history, mem, static_cast<size_t>(p) * sizeof(float));
    G729SynthesisGeneral(a, p, x, y, 0, n, history);
  }
  return EngineOk;
}

} // extern "C"
