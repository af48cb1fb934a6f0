/*
 * Tests the backward-lag correlation kernel and the best-lag searches against plain loops written
 * here, on every slot. Small-integer inputs make each sum exact, so those tests require exact
 * equality. Speech input is held to a bound set by the sum of absolute products, and the SIMD
 * slots must also match each other, or a modelled order of summation, bit for bit. The
 * cross-correlation search breaks ties toward the largest lag and the autocorrelation search
 * toward the smallest lag.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/g729/best_lag/best_lag.h"
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/g729/lag_correlation/lag_correlation.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace engine_test;

namespace {

using Correlate = void (*)(const float *, int32_t, const float *, float *, int32_t);
// Indexed by harness slot: slot 0 is the generic copy and slots 1 to 5 are the SIMD copies.
const Correlate correlateCopies[6] = { CorrelateBackwardLagsF32_Generic, CorrelateBackwardLagsF32_Sse2,
                                       CorrelateBackwardLagsF32_Sse3,    CorrelateBackwardLagsF32_Ssse3,
                                       CorrelateBackwardLagsF32_Sse41,   CorrelateBackwardLagsF32_Avx };

// The lowest finite float. G729BestLagAutoCorr reports it as its maximum when its lag range is
// empty.
const float lowest = -3.4028234663852886e38f;

// Small integers: every product and sum is exact in any order.
std::vector<float> SmallIntegers(size_t count, uint32_t seed)
{
  // Scaling by 8 before rounding spreads the values while leaving each one an integer.
  std::vector<float> v = Noise(count, seed);
  for (float & x : v)
    x = std::round(x * 8);
  return v;
}

} // namespace

TEST(G729CorrelateBackwardLags, ExactInputsAgreeOnEveryPath)
{
  const std::vector<float> signal = SmallIntegers(300, 31);
  // Lengths that are and are not multiples of 5 and 20 are paired with lag counts from 2 to 65.
  struct Shape
  {
    int32_t len, lags;
  } const shapes[] = { { 80, 31 }, { 35, 31 }, { 40, 5 }, { 80, 64 }, { 5, 7 }, { 81, 3 }, { 40, 65 }, { 6, 2 },
                       { 47, 9 } };
  ForEachSlot([&](int slot) {
    for (const Shape & s : shapes) {
      // Starting 100 samples into the buffer lets y[j - k] reach back to the largest lag, 64,
      // without leaving it.
      const float * y = signal.data() + 100;
      std::vector<float> out(s.lags, -1.0f);
      Checked([&] { correlateCopies[slot](y, s.len, y, out.data(), s.lags); });
      for (int32_t k = 0; k < s.lags; ++k) {
        double expected = 0;
        for (int32_t j = 0; j < s.len; ++j)
          expected += static_cast<double>(y[j]) * y[j - k];
        ASSERT_EQ(out[k], static_cast<float>(expected)) << s.len << " " << s.lags << " lag " << k;
      }
    }
    // A lag count of zero or below writes nothing. A length of zero still writes each lag, as an
    // empty sum equal to zero.
    float untouched[2] = { 5, 5 };
    correlateCopies[slot](signal.data(), 40, signal.data() + 100, untouched, 0);
    correlateCopies[slot](signal.data(), 40, signal.data() + 100, untouched, -3);
    EXPECT_EQ(untouched[0], 5.0f);
    correlateCopies[slot](signal.data(), 0, signal.data() + 100, untouched, 2);
    EXPECT_EQ(untouched[1], 0.0f);
  });
}

TEST(G729CorrelateBackwardLags, SimdCopiesAreBitEqualOnSpeech)
{
  const std::vector<float> & speech = PreprocessedSpeech();
  SlotOutputs outputs;
  ForEachSlot([&](int slot) {
    std::vector<float> all;
    for (int32_t len : { 40, 47, 80 }) {
      std::vector<float> out(64);
      // Starting at 5000 keeps the 63 samples read before each block inside the recording.
      correlateCopies[slot](speech.data() + 5000, len, speech.data() + 5000, out.data(), 64);
      // Within single-precision rounding of the long-double sum.
      for (int32_t k = 0; k < 64; ++k) {
        long double sum = 0, size = 0;
        for (int32_t j = 0; j < len; ++j) {
          sum += static_cast<long double>(speech[5000 + j]) * speech[5000 + j - k];
          size += std::fabs(static_cast<long double>(speech[5000 + j]) * speech[5000 + j - k]);
        }
        // The tolerance is taken from the sum of absolute products rather than from the result,
        // which can cancel to near zero.
        EXPECT_NEAR(out[k], static_cast<double>(sum), static_cast<double>(size) * 1e-6);
      }
      all.insert(all.end(), out.begin(), out.end());
    }
    outputs.Record(slot, all.data(), all.size() * sizeof(float));
  });
  // Slot 0 is left out, because only the SIMD copies must give identical bytes.
  EXPECT_TRUE(outputs.Identical({ 1, 2, 3, 4, 5 }));
}

// The packed path in single precision: each lag's products in order, in
// chunks of 20, then of 5, each summed on its own from its first product
// and added to the total, then the rest one by one; bit for bit (the stores
// through volatile round each step on any unit), for group counts odd and
// even.
TEST(G729CorrelateBackwardLags, PackedPathSumsInChunks)
{
  const std::vector<float> & speech = PreprocessedSpeech();
  const float * x = speech.data() + 7000;
  // Traced for len 47: two chunks of 20 cover samples 0 to 39, one chunk of 5 covers 40 to 44, and
  // 45 and 46 are added singly. Each chunk starts its own sum before that sum joins the total.
  auto chunked = [&](int32_t len, int32_t k) {
    volatile float total = 0.0f;
    int32_t j = 0;
    for (int32_t chunk : { 20, 5, 1 })
      for (; len - j >= chunk; j += chunk) {
        volatile float sum = x[j] * x[j - k];
        for (int32_t i = 1; i < chunk; ++i) {
          volatile float product = x[j + i] * x[j + i - k];
          sum = sum + product;
        }
        total = total + sum;
      }
    return static_cast<float>(total);
  };
  ForEachSlot([&](int slot) {
    // The generic copy is not held to this order.
    if (slot == 0)
      return;
    for (int32_t len : { 80, 47, 40, 6 })
      for (int32_t lags : { 64, 37, 31, 4, 1 }) {
        std::vector<float> out(lags);
        correlateCopies[slot](x, len, x, out.data(), lags);
        for (int32_t k = 0; k < lags; ++k)
          EXPECT_EQ(out[k], chunked(len, k)) << "slot " << slot << " len " << len << " lags " << lags << " lag " << k;
      }
  });
}

TEST(G729BestLag, StatusesInTheirOrder)
{
  ForEachSlot([](int) {
    const float x[4] = { 1, 2, 3, 4 };
    double max = 7;
    int32_t lag = 7;
    EXPECT_EQ(G729BestLagCrossCorr(nullptr, x, 4, 0, &max, &lag), EngineNullPointer);
    // Null pointers are checked before the length: n is also 0 here, yet the status is
    // EngineNullPointer.
    EXPECT_EQ(G729BestLagCrossCorr(x, nullptr, 0, 0, &max, &lag), EngineNullPointer);
    EXPECT_EQ(G729BestLagCrossCorr(x, x, 4, 0, nullptr, &lag), EngineNullPointer);
    EXPECT_EQ(G729BestLagCrossCorr(x, x, 4, 0, &max, nullptr), EngineNullPointer);
    // With n of 0 the length error takes precedence over the bad maxLag. With n of 1 the negative
    // maxLag gives EngineBadCode, and no failure writes max.
    EXPECT_EQ(G729BestLagCrossCorr(x, x, 0, -1, &max, &lag), EngineBadLength);
    EXPECT_EQ(G729BestLagCrossCorr(x, x, 1, -1, &max, &lag), EngineBadCode);
    EXPECT_EQ(max, 7.0);
    float fmax = 7;
    EXPECT_EQ(G729BestLagAutoCorr(nullptr, 4, 0, 2, &fmax, &lag), EngineNullPointer);
    EXPECT_EQ(G729BestLagAutoCorr(x + 3, 1, 0, 2, nullptr, &lag), EngineNullPointer);
    EXPECT_EQ(G729BestLagAutoCorr(x + 3, 1, 0, 2, &fmax, nullptr), EngineNullPointer);
    EXPECT_EQ(G729BestLagAutoCorr(x + 3, 0, 0, 2, &fmax, &lag), EngineBadLength);
    EXPECT_EQ(lag, 7);
    for (int32_t n : { 40, 80, 81 }) {
      // An empty lag range (5 to 5) or a reversed one (9 to 5) still succeeds with lag 0, and the
      // empty range reports the lowest float as its maximum.
      EXPECT_EQ(G729BestLagAutoCorr(x, n, 5, 5, &fmax, &lag), EngineOk);
      EXPECT_EQ(lag, 0);
      EXPECT_EQ(fmax, lowest);
      lag = 7;
      EXPECT_EQ(G729BestLagAutoCorr(x, n, 9, 5, &fmax, &lag), EngineOk);
      EXPECT_EQ(lag, 0);
    }
  });
}

TEST(G729BestLag, ZeroBlocksTieToTheirRuleOnEveryPath)
{
  std::vector<float> buffer = SmallIntegers(400, 32);
  ForEachSlot([&](int) {
    // Zero blocks make every correlation zero, which isolates the tie rule. The cross search
    // returns maxLag, and the auto search returns 20, the lowest lag of its range.
    std::vector<float> zeros(90, 0.0f);
    struct Cross
    {
      int32_t maxLag, n;
    } const crosses[] = { { 2, 40 }, { 6, 40 }, { 6, 90 }, { 70, 40 }, { 9, 80 } };
    for (const Cross & c : crosses) {
      double max = 1;
      int32_t lag = -1;
      ASSERT_EQ(Checked([&] { return G729BestLagCrossCorr(zeros.data(), buffer.data(), c.n, c.maxLag, &max, &lag); }),
                EngineOk);
      EXPECT_EQ(lag, c.maxLag) << c.maxLag << " " << c.n;
      EXPECT_EQ(max, 0.0);
    }
    struct Auto
    {
      int32_t lags, n;
    } const autos[] = { { 3, 40 }, { 7, 40 }, { 20, 80 }, { 64, 80 }, { 10, 90 }, { 3, 80 }, { 70, 40 } };
    for (const Auto & a : autos) {
      std::vector<float> x = buffer;
      // Zeroing the n samples from x[200] zeroes the first factor of every product, whatever the
      // lag.
      std::fill(x.begin() + 200, x.begin() + 200 + a.n, 0.0f);
      float max = 1;
      int32_t lag = -1;
      ASSERT_EQ(Checked([&] { return G729BestLagAutoCorr(x.data() + 200, a.n, 20, 20 + a.lags, &max, &lag); }),
                EngineOk);
      EXPECT_EQ(lag, 20) << a.lags << " " << a.n;
      EXPECT_EQ(max, 0.0f);
    }
  });
}

TEST(G729BestLag, ExactCorrelationsGiveTheSameLagAndMaximumEverywhere)
{
  const std::vector<float> buffer = SmallIntegers(400, 33);
  ForEachSlot([&](int) {
    for (int32_t n : { 40, 80, 90 }) {
      for (int32_t maxLag : { 0, 2, 6, 9, 63, 70 }) {
        double expected = -1e39;
        int32_t expectedLag = 0;
        // Scanning down from maxLag with a strict comparison picks the largest lag among equal
        // maxima. The auto model below scans upward and so picks the smallest.
        for (int32_t l = maxLag; l >= 0; --l) {
          double c = 0;
          for (int32_t i = 0; i < n; ++i)
            c += static_cast<double>(buffer[i]) * buffer[150 + l + i];
          if (c > expected) {
            expected = c;
            expectedLag = l;
          }
        }
        double max;
        int32_t lag;
        ASSERT_EQ(G729BestLagCrossCorr(buffer.data(), buffer.data() + 150, n, maxLag, &max, &lag), EngineOk);
        EXPECT_EQ(lag, expectedLag) << n << " " << maxLag;
        // The sums are exact integers, so the double maximum is compared with ==. The auto
        // search's float maximum must equal the exact sum rounded once to float.
        EXPECT_EQ(max, expected);
      }
      for (int32_t lags : { 1, 3, 7, 10, 20, 64, 70 }) {
        double expected = -1e39;
        int32_t expectedLag = 0;
        for (int32_t l = 100; l < 100 + lags; ++l) {
          double r = 0;
          for (int32_t i = 0; i < n; ++i)
            r += static_cast<double>(buffer[200 + i]) * buffer[200 + i - l];
          if (r > expected) {
            expected = r;
            expectedLag = l;
          }
        }
        float max;
        int32_t lag;
        ASSERT_EQ(G729BestLagAutoCorr(buffer.data() + 200, n, 100, 100 + lags, &max, &lag), EngineOk);
        EXPECT_EQ(lag, expectedLag) << n << " " << lags;
        EXPECT_EQ(max, static_cast<float>(expected));
      }
    }
  });
}

TEST(G729BestLag, SearchFindsTheFirstMaximumAtEveryAlignment)
{
  using Search = int32_t (*)(const float *, int32_t, float *, int32_t *);
  const Search copies[6] = { nullptr, G729BestLagSearch_Sse2, G729BestLagSearch_Sse3, G729BestLagSearch_Ssse3,
                             G729BestLagSearch_Sse41, G729BestLagSearch_Avx };
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    // The value 3 appears at indexes 1 and 3, and the first one must be reported.
    const float four[4] = { 1, 3, 2, 3 };
    float max = 0;
    int32_t index = -1;
    EXPECT_EQ(copies[slot](four, 4, &max, &index), EngineOk);
    EXPECT_EQ(max, 3.0f);
    EXPECT_EQ(index, 1);
    // A null index pointer is accepted and nothing is written through it.
    index = 9;
    EXPECT_EQ(copies[slot](four, 4, &max, nullptr), EngineOk);
    EXPECT_EQ(index, 9);
    EXPECT_EQ(copies[slot](four, 0, &max, &index), EngineBadLength);
    EXPECT_EQ(copies[slot](nullptr, 4, &max, &index), EngineNullPointer);
    for (int32_t count : { 33, 100, 3000 }) {
      for (size_t offset : VectorOffsets(sizeof(float))) {
        GuardedArray<float> v(count, offset);
        // The values repeat 0, 2, 4, 1, 3, so the maximum 4 first appears at index 2 and recurs
        // every 5. The counts and start offsets vary the alignment and the tail.
        for (int32_t i = 0; i < count; ++i)
          v.Set(i, static_cast<float>((i * 7) % 5));
        ASSERT_EQ(copies[slot](v.data(), count, &max, &index), EngineOk);
        EXPECT_EQ(max, 4.0f);
        EXPECT_EQ(index, 2) << count << " " << offset;
      }
    }
  });
}

TEST(G729BestLag, NanCorrelationsKeepTheLagInRange)
{
  ForEachSlot([](int) {
    // All-NaN samples make every comparison false, yet both searches must still return a lag
    // inside their range.
    std::vector<float> x(300, std::numeric_limits<float>::quiet_NaN());
    for (int32_t n : { 40, 80, 90 }) {
      for (int32_t lags : { 3, 7, 20, 70 }) {
        float max;
        int32_t lag = -1;
        ASSERT_EQ(G729BestLagAutoCorr(x.data() + 150, n, 20, 20 + lags, &max, &lag), EngineOk);
        EXPECT_GE(lag, 20);
        EXPECT_LT(lag, 20 + lags);
        double dmax;
        ASSERT_EQ(G729BestLagCrossCorr(x.data(), x.data() + 100, n, lags, &dmax, &lag), EngineOk);
        EXPECT_GE(lag, 0);
        EXPECT_LE(lag, lags);
      }
    }
  });
}

TEST(G729BestLag, SpeechPitchSearchesAgreeWithTheModel)
{
  const std::vector<float> & speech = PreprocessedSpeech();
  ForEachSlot([&](int) {
    int compared = 0;
    // Each 40-sample block is correlated with the signal 140 to 140 + maxLag samples earlier.
    // Starting at 200 keeps x - 140 inside the recording.
    for (size_t start = 200; start + 80 < speech.size(); start += 40) {
      const float * x = speech.data() + start;
      for (int32_t maxLag : { 6, 9 }) {
        long double values[10], size[10];
        for (int32_t l = 0; l <= maxLag; ++l) {
          values[l] = 0;
          size[l] = 0;
          for (int32_t i = 0; i < 40; ++i) {
            values[l] += static_cast<long double>(x[i]) * x[l + i - 140];
            size[l] += std::fabs(static_cast<long double>(x[i]) * x[l + i - 140]);
          }
        }
        // Downward scan with strict comparison, so ties go to the largest lag, as in the search.
        int32_t expected = maxLag;
        for (int32_t l = maxLag; l >= 0; --l)
          if (values[l] > values[expected])
            expected = l;
        // A rival within 1e-5 of the best one's absolute-product sum is a near tie that rounding
        // may flip, so such blocks are checked only for their status.
        bool nearTie = false;
        for (int32_t l = 0; l <= maxLag; ++l)
          if (l != expected && std::fabs(values[l] - values[expected]) <= 1e-5L * size[expected])
            nearTie = true;
        double max;
        int32_t lag;
        ASSERT_EQ(G729BestLagCrossCorr(x, x - 140, 40, maxLag, &max, &lag), EngineOk);
        if (nearTie)
          continue;
        ++compared;
        EXPECT_EQ(lag, expected);
        EXPECT_NEAR(max, static_cast<double>(values[expected]), 1e-6 * static_cast<double>(size[expected]));
      }
    }
    // Ensures the near-tie filter does not skip so many blocks that little is compared.
    EXPECT_GT(compared, 500);
  });
}
