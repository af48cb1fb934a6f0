// The single-precision quantiser stages of the SIMD slots.
#include "codec-engine/g729/lsp_quantize/lsp_quantize.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/g729/block_extrema/block_extrema.h"
#include "codec-engine/g729/lsp_codebook/lsp_codebook.h"
#include "codec-engine/g729/lsp_quantize/quantize_routine.h"

#include <float.h>

namespace engine::ENGINE_LEVEL {
namespace {

inline float Square(float x)
{
  return x * x;
}

// The distances of entries 4g .. 4g + 3, one lane each.
template <class Sum>
F32x4 FourDistances(const float * target, int32_t g, Sum sum)
{
  F32x4 d[10];
  // Each group stores coefficient j of entries 4g .. 4g + 3 as four consecutive floats at offset
  // 4j, so group g starts 40 floats in.
  const float * group = LspFirstStageGroups + 40 * g;
  for (int32_t j = 0; j < 10; ++j) {
    // target[j] is subtracted from all four lanes, one entry per lane.
    const F32x4 diff = target[j] - Load<F32x4>(group + 4 * j);
    d[j] = diff * diff;
  }
  // The summation order is left to the caller because it changes the rounded distances.
  return sum(d);
}

// Squares in two groups: ((0 + 1) + 2) + (3 + 4), the same for 5 .. 9,
// then the second group added to the first.
F32x4 GroupedSum(const F32x4 * s)
{
  const F32x4 low = ((s[0] + s[1]) + s[2]) + (s[3] + s[4]);
  const F32x4 high = ((s[5] + s[6]) + s[7]) + (s[8] + s[9]);
  return low + high;
}

// Plain left-to-right sum of the ten squares, used by the SSE4.1 kernel. Its rounding can differ
// from GroupedSum, so near ties may resolve differently between slots.
F32x4 OrderedSum(const F32x4 * s)
{
  F32x4 sum = s[0];
  for (int32_t j = 1; j < 10; ++j)
    sum += s[j];
  return sum;
}

// Runs a distance core into a buffer holding every first-stage distance, then the given
// minimum-index routine over that buffer.
template <int32_t (*minIndex)(const float *, int32_t, float *, int32_t *)>
int32_t Stage1ByMinIndex(void (*core)(const float *, float *), const float * target, float * minDist,
                         int32_t * entry)
{
  // One distance per first-stage entry, in a 16-byte aligned buffer.
  alignas(16) float distances[G729LspFirstStageSize];
  core(target, distances);
  // These start values match the generic scan: FLT_MAX and entry 0.
  float best = FLT_MAX;
  int32_t position = 0;
  minIndex(distances, G729LspFirstStageSize, &best, &position);
  // A minimum that is not below the largest float (NaN, overflow) leaves
  // entry 0, as a scan started from the largest float would.
  if (!(best < FLT_MAX)) {
    best = FLT_MAX;
    position = 0;
  }
  *minDist = best;
  *entry = position;
  return EngineOk;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void G729LspQuantizeFromCosStage1Core_Sse2(const float * target, float * distances)
{
  // Handles one group of four entries per iteration, G729LspFirstStageSize / 4 groups in all,
  // stored unaligned.
  for (int32_t g = 0; g < G729LspFirstStageSize / 4; ++g)
    StoreUnaligned(distances + 4 * g, FourDistances(target, g, GroupedSum));
}

// Lane minima with their entries, then the lowest entry among the lanes
// that hold the overall minimum.
void G729LspQuantizeFromCosStage1Kernel_Sse41(const float * target, float * minDist, int32_t * entry)
{
  // Lane l sees entries l, l + 4, l + 8 and so on. Each lane starts at FLT_MAX with entry 0.
  F32x4 best = F32x4{} + FLT_MAX;
  I32x4 bestEntry = {};
  const I32x4 lanes = { 0, 1, 2, 3 };
  for (int32_t g = 0; g < G729LspFirstStageSize / 4; ++g) {
    const F32x4 d = FourDistances(target, g, OrderedSum);
    // Strict < keeps a lane's earliest entry on ties and never takes a NaN distance.
    const I32x4 better = d < best;
    best = better ? d : best;
    // lanes + 4g are this group's entry numbers. For example, group 3 gives 12 .. 15.
    bestEntry = better ? lanes + 4 * g : bestEntry;
  }
  // Across lanes, the smaller distance wins, and on equal distances the lower entry wins. If every
  // distance is NaN, the result is FLT_MAX and entry 0, as in the generic copy.
  float value = best[0];
  int32_t index = bestEntry[0];
  for (int32_t lane = 1; lane < 4; ++lane) {
    if (best[lane] < value || (best[lane] == value && bestEntry[lane] < index)) {
      value = best[lane];
      index = bestEntry[lane];
    }
  }
  *minDist = value;
  *entry = index;
}

// The SSE2, SSE3 and SSSE3 slots each pair their own distance core with their own minimum-index
// routine.
int32_t G729LspQuantizeFromCosStage1_Sse2(const float * target, float * minDist, int32_t * entry)
{
  return Stage1ByMinIndex<MinIndexF32_Sse2>(G729LspQuantizeFromCosStage1Core_Sse2, target, minDist, entry);
}

int32_t G729LspQuantizeFromCosStage1_Sse3(const float * target, float * minDist, int32_t * entry)
{
  return Stage1ByMinIndex<MinIndexF32_Sse3>(G729LspQuantizeFromCosStage1Core_Sse3, target, minDist, entry);
}

int32_t G729LspQuantizeFromCosStage1_Ssse3(const float * target, float * minDist, int32_t * entry)
{
  return Stage1ByMinIndex<MinIndexF32_Ssse3>(G729LspQuantizeFromCosStage1Core_Ssse3, target, minDist, entry);
}

// The SSE4.1 slot tracks minima while computing distances, so it needs no distance buffer.
int32_t G729LspQuantizeFromCosStage1_Sse41(const float * target, float * minDist, int32_t * entry)
{
  G729LspQuantizeFromCosStage1Kernel_Sse41(target, minDist, entry);
  return EngineOk;
}

// Float counterpart of the generic second stage. Its float sums can round differently from the
// double sums and pick another half on near ties.
void G729LspQuantizeFromCosStage2Kernel_Sse2(const float * target, int32_t first, const float * weights,
                                             float * minDists, int32_t * halves)
{
  const float * row = LspFirstStageCodebook + G729LspFirstStageStride * first;
  float t[10];
  // target - cb1[first] is formed once in float, instead of once per second-stage entry.
  for (int32_t j = 0; j < 10; ++j)
    t[j] = target[j] - row[j];
  for (int32_t half = 0; half < 2; ++half) {
    float best = FLT_MAX;
    int32_t bestEntry = 0;
    for (int32_t i = 0; i < G729LspSecondStageSize; ++i) {
      float sum = 0.0f;
      for (int32_t j = G729LspHalf * half; j < G729LspHalf * (half + 1); ++j)
        sum += weights[j] * Square(t[j] - LspSecondStageCodebook[10 * i + j]);
      // Same rules as stage one: strict <, a FLT_MAX start, and entry 0 kept when nothing is below
      // it.
      if (sum < best) {
        best = sum;
        bestEntry = i;
      }
    }
    minDists[half] = best;
    halves[half] = bestEntry;
  }
}

int32_t G729LspQuantizeFromCosStage2_Sse2(const float * target, int32_t first, const float * weights,
                                         float * minDists, int32_t * halves)
{
  G729LspQuantizeFromCosStage2Kernel_Sse2(target, first, weights, minDists, halves);
  return EngineOk;
}

// Builds a slot's full quantiser from its two stage kernels plus that slot's own codebook-sum and
// reconstruct copies.
#define QUANTIZER_COPY(suffix, stage1, stage2) \
  int32_t G729LspQuantizeFromCos_##suffix(const float * lsp, const float * memory, float * residual, \
                                          float * lspOut, int32_t * packed) \
  { \
    const G729LspQuantizerKernels kernels = { stage1, stage2, G729LspCodebookSum_##suffix, \
                                              G729LspReconstruct_##suffix }; \
    return G729LspQuantizeWith(&kernels, lsp, memory, residual, lspOut, packed); \
  }

QUANTIZER_COPY(Sse2, G729LspQuantizeFromCosStage1_Sse2, G729LspQuantizeFromCosStage2_Sse2)
QUANTIZER_COPY(Sse3, G729LspQuantizeFromCosStage1_Sse3, G729LspQuantizeFromCosStage2_Sse3)
QUANTIZER_COPY(Ssse3, G729LspQuantizeFromCosStage1_Ssse3, G729LspQuantizeFromCosStage2_Ssse3)
QUANTIZER_COPY(Sse41, G729LspQuantizeFromCosStage1_Sse41, G729LspQuantizeFromCosStage2_Sse41)

} // extern "C"
