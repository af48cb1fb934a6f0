/*
 * Tests the LSP quantiser tables and the two per-ISA routines built on them. G729LspCodebookSum
 * adds a first-stage row to a second-stage vector taken in lower and upper halves.
 * G729LspReconstruct rebuilds stabilised LSFs and the residual from four indices and the MA
 * memory. sumCopies and reconstructCopies list the copies in slot order, so ForEachSlot picks the
 * one for its slot; every copy is checked against the same reference, and the copies against each
 * other.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/g729/lsp_codebook/lsp_codebook.h"
#include "codec-engine/g729/lsp_codebook/lsp_tables.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

namespace {

using SumCopy = int32_t (*)(int32_t, const int32_t *, float *);
using ReconstructCopy = void (*)(const int32_t *, const float *, float *, float *);

// The order must match the slot numbering of ForEachSlot.
const SumCopy sumCopies[6] = { G729LspCodebookSum_Generic, G729LspCodebookSum_Sse2, G729LspCodebookSum_Sse3,
                               G729LspCodebookSum_Ssse3, G729LspCodebookSum_Sse41, G729LspCodebookSum_Avx };
const ReconstructCopy reconstructCopies[6] = { G729LspReconstruct_Generic, G729LspReconstruct_Sse2,
                                               G729LspReconstruct_Sse3, G729LspReconstruct_Ssse3,
                                               G729LspReconstruct_Sse41, G729LspReconstruct_Avx };

std::vector<float> Row(const float * table, int stride, int row, int count = 10)
{
  return std::vector<float>(table + stride * row, table + stride * row + count);
}

// The fresh MA memory: four copies of (j + 1) pi / 11.
std::vector<float> FreshMemory()
{
  const float start[10] = { 0.285599f, 0.571199f, 0.856798f, 1.142397f, 1.427997f,
                            1.713596f, 1.999195f, 2.284795f, 2.570394f, 2.855993f };
  std::vector<float> memory;
  // There are four copies because each MA predictor has four rows of ten coefficients.
  for (int k = 0; k < 4; ++k)
    memory.insert(memory.end(), start, start + 10);
  return memory;
}

} // namespace

TEST(G729LspTables, KnownRowsAndDerivedRules)
{
  // First-stage rows are padded to 12 floats, and the last two are zero.
  EXPECT_EQ(Row(LspFirstStageCodebook, 12, 0, 12),
            std::vector<float>({ 0.1814f, 0.2647f, 0.458f, 1.1077f, 1.4813f, 1.7022f, 2.1953f, 2.3405f, 2.5867f,
                                 2.6636f, 0.0f, 0.0f }));
  EXPECT_EQ(Row(LspFirstStageCodebook, 12, 1), std::vector<float>({ 0.2113f, 0.3223f, 0.4212f, 0.5946f, 0.7479f,
                                                                    0.9615f, 1.9097f, 2.175f, 2.4773f, 2.6737f }));
  EXPECT_EQ(Row(LspFirstStageCodebook, 12, 127), std::vector<float>({ 0.2101f, 0.3146f, 0.6779f, 0.8783f, 1.0561f,
                                                                      1.3045f, 1.8395f, 2.0695f, 2.2831f, 2.4328f }));
  for (int e = 0; e < 128; ++e) {
    EXPECT_EQ(LspFirstStageCodebook[12 * e + 10], 0.0f);
    EXPECT_EQ(LspFirstStageCodebook[12 * e + 11], 0.0f);
    for (int j = 0; j < 10; ++j)
      ASSERT_EQ(LspFirstStageGroups[40 * (e / 4) + 4 * j + e % 4], LspFirstStageCodebook[12 * e + j]) << e << " " << j;
  }
  // The grouped table is 16-byte aligned for SIMD loads.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(LspFirstStageGroups) % 16, 0u);
  EXPECT_EQ(Row(LspSecondStageCodebook, 10, 0), std::vector<float>({ -0.0532f, -0.0995f, -0.0906f, 0.1261f, -0.0633f,
                                                                     0.0711f, -0.1467f, 0.1012f, 0.0106f, 0.047f }));
  EXPECT_EQ(Row(LspSecondStageCodebook, 10, 31), std::vector<float>({ -0.0199f, 0.0823f, -0.0014f, -0.1082f, 0.0649f,
                                                                      -0.1374f, -0.0324f, -0.0296f, 0.0885f, 0.1141f }));
  EXPECT_EQ(Row(LspMaPredictor, 10, 3), std::vector<float>({ 0.1238f, 0.0925f, 0.0798f, 0.0923f, 0.089f, 0.0828f,
                                                             0.101f, 0.0988f, 0.0872f, 0.106f }));
  EXPECT_EQ(Row(LspMaPredictor, 10, 4), std::vector<float>({ 0.236f, 0.2405f, 0.2499f, 0.2495f, 0.2517f, 0.2591f,
                                                             0.2636f, 0.2625f, 0.2551f, 0.231f }));
  // For predictor m, the sum is 1 minus its four coefficients, subtracted in order in float, and
  // the inverse is 1 / s.
  for (int m = 0; m < 2; ++m) {
    for (int j = 0; j < 10; ++j) {
      float s = 1.0f;
      for (int k = 0; k < 4; ++k)
        s = s - LspMaPredictor[40 * m + 10 * k + j];
      EXPECT_EQ(LspMaPredictorSum[10 * m + j], s) << m << " " << j;
      EXPECT_EQ(LspMaPredictorSumInverse[10 * m + j], 1.0f / s) << m << " " << j;
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(SidMaPredictor[10 * k + j], LspMaPredictor[10 * k + j]);
        // SID predictor 1 mixes 0.6 of LSP predictor 0 with 0.4 of predictor 1, computed on
        // coefficients rounded to four decimals. For example, 0.1 and 0.2 give (6000 + 8000) /
        // 100000 = 0.14.
        const long p0 = std::lround(LspMaPredictor[10 * k + j] * 10000.0);
        const long p1 = std::lround(LspMaPredictor[40 + 10 * k + j] * 10000.0);
        EXPECT_EQ(SidMaPredictor[40 + 10 * k + j], static_cast<float>((6 * p0 + 4 * p1) / 100000.0)) << k << " " << j;
      }
    }
  }
  EXPECT_EQ(SidMaPredictorSum[9], 0.2625813f);
  EXPECT_EQ(SidMaPredictorSum[17], 0.34520096f);
  EXPECT_EQ(SidMaPredictorSumInverse[10], 3.1163929f);
  EXPECT_EQ(SidFirstStageSubset[0], 96);
  EXPECT_EQ(SidFirstStageSubset[31], 66);
  EXPECT_EQ(SidSecondStageSubset[0], 31);
  EXPECT_EQ(SidSecondStageSubset[16], 16);
  EXPECT_EQ(SidSecondStageSubset[31], 31);
  EXPECT_EQ(SidStageOneScale[0], 0.06594207f);
  EXPECT_EQ(SidStageOneScale[1], 0.12644604f);
}

TEST(G729LspCodebookSum, SumsAreExactAndBadIndicesRefusedInOrder)
{
  ForEachSlot([](int slot) {
    const SumCopy sum = sumCopies[slot];
    float dst[10];
    const int32_t zero[2] = { 0, 0 };
    // With all indices zero, dst[0] = 0.1814 + (-0.0532) = 0.1282, and likewise for the other
    // coefficients.
    ASSERT_EQ(Checked([&] { return sum(0, zero, dst); }), EngineOk);
    EXPECT_EQ(std::vector<float>(dst, dst + 10),
              std::vector<float>({ 0.1282f, 0.1652f, 0.3674f, 1.2337999f, 1.418f, 1.7733f, 2.0486002f, 2.4417002f,
                                   2.5973f, 2.7106f }));
    const int32_t mixed[2] = { 31, 1 };
    // Coefficients 0..4 come from second-stage row 31, and coefficients 5..9 from row 1.
    ASSERT_EQ(sum(127, mixed, dst), EngineOk);
    for (int j = 0; j < 10; ++j)
      EXPECT_EQ(dst[j], LspFirstStageCodebook[12 * 127 + j] + LspSecondStageCodebook[10 * (j < 5 ? 31 : 1) + j]);

    // A null pointer is reported even alongside a bad first index. Valid ranges are 0..127 for the
    // first index and 0..31 for each half. Any refused call must leave dst untouched.
    struct Case
    {
      int32_t first, lower, upper;
      bool nullHalves, nullDst;
      int32_t status;
    } const cases[] = {
      { 128, 0, 0, true, false, EngineNullPointer }, { 0, 0, 0, false, true, EngineNullPointer },
      { 128, 0, 0, false, false, EngineBadCode },    { -1, 0, 0, false, false, EngineBadCode },
      { 0, 32, 0, false, false, EngineBadCode },     { 0, -1, 0, false, false, EngineBadCode },
      { 0, 0, 32, false, false, EngineBadCode },     { 0, 0, -1, false, false, EngineBadCode },
    };
    for (const Case & c : cases) {
      float untouched[10] = { 7, 7, 7, 7, 7, 7, 7, 7, 7, 7 };
      const int32_t halves[2] = { c.lower, c.upper };
      EXPECT_EQ(sum(c.first, c.nullHalves ? nullptr : halves, c.nullDst ? nullptr : untouched), c.status)
          << c.first << " " << c.lower << " " << c.upper;
      EXPECT_EQ(untouched[0], 7.0f);
    }
  });
}

TEST(G729LspReconstruct, RebuildsStabilisedLsfsAndLeavesTheMemory)
{
  const std::vector<float> memory = FreshMemory();
  SlotOutputs outputs;
  ForEachSlot([&](int slot) {
    for (int32_t predictor = 0; predictor < 2; ++predictor) {
      // Steps through the first-stage rows by 9, deriving the second-stage indices from the first.
      for (int32_t first = 0; first < 128; first += 9) {
        const int32_t indices[4] = { predictor, first, (first * 7) % 32, (first * 3) % 32 };
        std::vector<float> copy = memory;
        float lsf[10], residual[10];
        Checked([&] { reconstructCopies[slot](indices, copy.data(), lsf, residual); });
        // Reconstruction reads the MA memory but does not update it.
        EXPECT_EQ(copy, memory);
        // The residual is the codebook vector, neighbours pushed apart.
        float b[10];
        ASSERT_EQ(sumCopies[slot](first, indices + 2, b), EngineOk);
        // The reference stabilisation makes two passes, with gaps 0.0012 and then 0.0006. A pair
        // closer than the gap moves apart by half the shortfall on each side: 1.0 and 1.0 become
        // 0.9994 and 1.0006 in the first pass.
        for (float gap : { 0.0012f, 0.0006f })
          for (int j = 1; j < 10; ++j) {
            const long double t = (static_cast<long double>(b[j - 1]) - b[j] + gap) / 2;
            if (t > 0) {
              b[j - 1] = static_cast<float>(b[j - 1] - t);
              b[j] = static_cast<float>(b[j] + t);
            }
          }
        EXPECT_TRUE(SameBytes(residual, b, sizeof b));
        // The LSFs must stay at least 0.005, keep gaps of at least 0.0391 among the first nine,
        // and end at most 3.135.
        EXPECT_GE(lsf[0], 0.005f);
        for (int j = 0; j + 1 < 9; ++j)
          EXPECT_GE(lsf[j + 1] - lsf[j], 0.0391f) << "first " << first << " j " << j;
        EXPECT_LE(lsf[9], 3.135f);
        // One output per slot is recorded, and all slots must give identical bytes.
        if (predictor == 0 && first == 0)
          outputs.Record(slot, lsf, sizeof lsf);
      }
    }
  });
  EXPECT_TRUE(outputs.AllIdentical());
}

TEST(G729LspReconstruct, IndicesOutsideTheirFieldsAreMasked)
{
  const std::vector<float> memory = FreshMemory();
  ForEachSlot([&](int slot) {
    // The predictor keeps 1 bit (3 to 1), the first index 7 bits (133 to 5), and each half 5 bits
    // (39 to 7, and -30 to 2 in two's complement).
    const int32_t wide[4] = { 3, 128 + 5, 32 + 7, -32 + 2 };
    const int32_t masked[4] = { 1, 5, 7, 2 };
    float lsfWide[10], lsfMasked[10], residualWide[10], residualMasked[10];
    reconstructCopies[slot](wide, memory.data(), lsfWide, residualWide);
    reconstructCopies[slot](masked, memory.data(), lsfMasked, residualMasked);
    EXPECT_TRUE(SameBytes(lsfWide, lsfMasked, sizeof lsfWide));
    EXPECT_TRUE(SameBytes(residualWide, residualMasked, sizeof residualWide));
  });
}
