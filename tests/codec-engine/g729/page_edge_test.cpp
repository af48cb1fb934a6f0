// Every G.729 primitive that walks a caller's vector, on vectors flush
// against an inaccessible page on either side: a read or write past the
// bytes the primitive may touch faults.
#include "codec-engine/filter/test_values.h"
#include "codec-engine/g729/best_lag/best_lag.h"
#include "codec-engine/g729/block_extrema/block_extrema.h"
#include "codec-engine/g729/lag_correlation/lag_correlation.h"
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.h"
#include "codec-engine/g729/postfilter/postfilter.h"
#include "codec-engine/g729/synthesis/synthesis_filter.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace engine_test;

namespace {

// count floats holding values, flush against the guard page of `page`.
float * Flush(PageEdgeBytes & page, const std::vector<float> & values)
{
  // The page returns exactly this many bytes placed against its guard, so reading or writing one
  // float before the first element or after the last one faults.
  float * p = reinterpret_cast<float *>(page.Flush(values.size() * sizeof(float)));
  std::memcpy(p, values.data(), values.size() * sizeof(float));
  return p;
}

} // namespace

TEST(G729PageEdges, VectorPrimitivesStayInsideTheirBytes)
{
  // 700 samples cover the largest window used below: 640 for the searches, and len + lags - 1 = 81
  // + 65 - 1 = 145 for the correlations.
  const std::vector<float> noise = Noise(700, 61);
  ForEachSlot([&](int) {
    // A guard on each side in turn catches underreads in one pass and overreads in the other.
    for (PageEdge edge : { PageEdge::Before, PageEdge::After }) {
      // Small lengths, plus lengths either side of 10, 40 and 80, so each primitive's main loop
      // and its leftover elements both meet the guard.
      for (int32_t n : { 1, 3, 9, 10, 11, 39, 40, 41, 80 }) {
        // Each vector gets its own guarded page, so a stray access through x, y or out faults on
        // its own.
        PageEdgeBytes xs(4096, edge), ys(4096, edge), outs(4096, edge);
        const std::vector<float> values(noise.begin(), noise.begin() + n);
        float * x = Flush(xs, values);
        float * y = Flush(ys, values);
        float * out = Flush(outs, values);
        EXPECT_EQ(G729WeightedSum(x, 0.5f, y, 0.25f, out, n), EngineOk);
        EXPECT_EQ(G729WeightedSum(x, 0.5f, y, 1.0f, out, n), EngineOk);
        float mem = 0.5f;
        EXPECT_EQ(G729TiltFilter(0.3f, out, n, &mem), EngineOk);
        EXPECT_EQ(G729UpdateFilteredExcitation(x, out, n, 0.5f), EngineOk);
        // Only 11 coefficients are spelled out, and the rest are zero. The array holds 17 so that
        // order 16 can read a[0] .. a[16].
        const float a[17] = { 1, 0.1f, -0.05f, 0.02f, 0.01f, 0, 0, 0, 0, 0, 0.01f };
        for (int32_t p : { 3, 4, 6, 10, 16 }) {
          // The filter memory holds p samples and lives in an ordinary vector, so only x and out
          // sit at the guard.
          const std::vector<float> memory(noise.begin(), noise.begin() + p);
          EXPECT_EQ(G729SynthesisFilter(a, p, x, out, n, memory.data()), EngineOk);
        }
        // The AGC call takes no length, so it only runs on the buffer sized for its 40 samples.
        if (n == 40) {
          float g = 1.0f;
          EXPECT_EQ(G729PostfilterAgc(0.05f, 0.9f, out, &g), EngineOk);
        }
        double dmax;
        int32_t index;
        EXPECT_EQ(G729BestLagCrossCorr(x, x, n, 0, &dmax, &index), EngineOk);
      }
      // Searches over long vectors end exactly at the last element.
      for (int32_t count : { 5, 33, 34, 100, 640 }) {
        PageEdgeBytes vs(4096, edge);
        float * v = Flush(vs, std::vector<float>(noise.begin(), noise.begin() + count));
        float value;
        int32_t index;
        EXPECT_EQ(MinIndexF32_Sse2(v, count, &value, &index), EngineOk);
        EXPECT_EQ(G729BestLagSearch_Sse2(v, count, &value, &index), EngineOk);
      }
      // Correlations read y[-(lags - 1)] .. y[len - 1] and no further.
      for (int32_t len : { 6, 40, 80, 81 }) {
        for (int32_t lags : { 1, 7, 64, 65 }) {
          PageEdgeBytes ys(4096, edge);
          // Shifting by lags - 1 puts y[-(lags - 1)] on the buffer's first float and y[len - 1] on
          // its last. For example, len 6 and lags 7 give 12 floats with y at index 6.
          float * y = Flush(ys, std::vector<float>(noise.begin(), noise.begin() + len + lags - 1)) + lags - 1;
          std::vector<float> out(lags);
          // Both backward-correlation copies return nothing to check, so only a fault would fail
          // here.
          for (auto copy : { CorrelateBackwardLagsF32_Generic, CorrelateBackwardLagsF32_Sse2 })
            copy(y, len, y, out.data(), lags);
          double dmax;
          int32_t lag;
          EXPECT_EQ(G729BestLagCrossCorr(y - (lags - 1), y - (lags - 1), len, lags - 1, &dmax, &lag), EngineOk);
          float fmax;
          EXPECT_EQ(G729BestLagAutoCorr(y, len, 1, lags, &fmax, &lag), EngineOk);
        }
      }
    }
  });
}
