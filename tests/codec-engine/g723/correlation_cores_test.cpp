// The energy, correlation, dot-product and maximum routines of the G.723.1
// searches, every named copy the host runs: the generic rules (row products
// exact and saturated, energies saturated, doubled correlations saturated,
// two-vector dot products wrapping) on seeded vectors and at the limits.
#include "codec-engine/g723/analysis.h"
#include "codec-engine/g723/coder_tables.h"
#include "codec-engine/g723/correlation_cores.h"
#include "codec-engine/g723/lag_kernels.h"
#include "codec-engine/g723/speech.h"
#include "codec-engine/g723/random_samples.h"
#include "codec-engine/harness/named_copies.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <vector>

namespace {

using engine_test::ExpectEveryCopy;
using g723_test::Noise;
using g723_test::Wrapped;
using g723_test::Samples;
using g723_test::Words;

int64_t Dot(const int16_t * a, const int16_t * b, int n)
{
  // An exact 64-bit sum, so the expected values can be wrapped or saturated explicitly afterwards.
  int64_t s = 0;
  for (int i = 0; i < n; ++i)
    s += a[i] * b[i];
  return s;
}

int32_t Saturated(int64_t v)
{
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Rows of 64 values, the last four zero, as the adaptive codebook lays
// them out; loud enough that energies and products pass 2^31.
Samples Rows(int count, int amplitude, unsigned seed)
{
  Samples rows = Noise(64 * count, amplitude, seed);
  // The last four values of each 64-value row are zeroed, matching the row layout.
  for (int r = 0; r < count; ++r)
    std::fill(rows.begin() + 64 * r + 60, rows.begin() + 64 * r + 64, 0);
  return rows;
}

TEST(G723CorrelationCores, EnergiesAndSlidingEnergies)
{
  // Samples of -32768 give an energy of 180 * 2^30, past 2^31, and each input is tried with shifts
  // 0 and 2. The cores must match the generic status as well as the energy.
  for (const Samples & x : { Noise(180, 5000, 1), Samples(180, -32768), Noise(60, 32767, 2) }) {
    const int32_t n = static_cast<int32_t>(x.size());
    for (int32_t shift : { 0, 2 }) {
      int32_t energy = 0;
      const int32_t status = EnergyScaledI16_Generic(x.data(), n, shift, &energy);
      ExpectEveryCopy({ SIMD_COPIES(EnergyScaledI16Core) }, energy, [&](auto core) {
        int32_t out = 0;
        EXPECT_EQ(status, core(x.data(), n, shift, &out));
        return out;
      });
    }
  }
  const Samples loud = Samples(60, 32767);
  int32_t energy = 0;
  // 60 * 32767^2 is about 6.4e10, so the aligned copy saturates to INT32_MAX and reports
  // EngineUnstableFilter.
  EXPECT_EQ(EngineUnstableFilter, EnergyAlignedI16_Ssse3(loud.data(), 60, &energy));
  EXPECT_EQ(INT32_MAX, energy);

  const Samples signal = Noise(262, 20000, 3);
  Words expected(125);
  SlidingEnergyI16_Generic(signal.data(), 120, expected.data(), 125);
  ExpectEveryCopy({ SIMD_COPIES(SlidingEnergyI16Core) }, expected, [&](auto core) {
    Words out(125);
    core(signal.data(), 120, out.data(), 125);
    return out;
  });
}

TEST(G723CorrelationCores, LaggedCrossCorrelations)
{
  // Loud enough that some sums pass 2^30 and their doubling saturates.
  const Samples signal = Noise(600, 32767, 4);
  // y sits 150 samples in, so y - k stays inside the signal for every lag k up to 124. a starts at
  // sample 200, which leaves 400 samples for the longest shape.
  const int16_t * y = signal.data() + 150;
  struct Shape { int32_t n, lags; };
  for (const Shape & shape : { Shape{ 120, 125 }, Shape{ 60, 7 }, Shape{ 40, 2 }, Shape{ 400, 9 } }) {
    alignas(16) int16_t a[400];
    std::copy(signal.begin() + 200, signal.begin() + 200 + shape.n, a);
    Words expected(shape.lags);
    CrossCorrLagsI16_Generic(a, y, shape.n, expected.data(), shape.lags);
    for (int k = 0; k < shape.lags; ++k)
      EXPECT_EQ(Saturated(2 * static_cast<int64_t>(Wrapped(Dot(a, y - k, shape.n)))), expected[k]);
    ExpectEveryCopy({ NAMED_COPY(0, CrossCorrLagsI16Core_Generic) }, expected, [&](auto core) {
      Words out(shape.lags);
      core(a, y, shape.n, out.data(), shape.lags);
      return out;
    });
    ExpectEveryCopy({ SIMD_COPIES(CrossCorrLagsI16Any) }, expected, [&](auto core) {
      Words out(shape.lags);
      core(a, y, out.data(), shape.n, shape.lags);
      return out;
    });
    ExpectEveryCopy({ SIMD_COPIES(CrossCorrLagsI16Long) }, expected, [&](auto core) {
      Words out(shape.lags);
      // This copy takes y first and receives lags - 1, not the lag count.
      core(y, a, out.data(), shape.lags - 1, shape.n);
      return out;
    });
    auto fixed = [&](auto core) {
      Words out(shape.lags);
      core(a, y, out.data());
      return out;
    };
    // The fixed-shape copies are only run for the shape they are built for.
    if (shape.n == 120)
      ExpectEveryCopy({ UPPER_COPIES(CrossCorrLags120By125I16) }, expected, fixed);
    if (shape.n == 60)
      ExpectEveryCopy({ UPPER_COPIES(CrossCorrLags60By7I16) }, expected, fixed);
    if (shape.n == 40)
      ExpectEveryCopy({ UPPER_COPIES(CrossCorrLags40By2I16) }, expected, fixed);
  }
}

TEST(G723CorrelationCores, PitchScores)
{
  const Samples signal = Noise(262, 8000, 5);
  Words energies(125), corr(125);
  SlidingEnergyI16_Generic(signal.data(), 120, energies.data(), 125);
  CrossCorrLagsI16_Generic(signal.data() + 142, signal.data() + 124, 120, corr.data(), 125);
  corr[7] = 0;
  corr[8] = 1;
  // Setting energies[124 - 8] together with corr[8] builds the documented c = 1, energy 1 case.
  // This relies on the scores pairing correlation k with energy 124 - k.
  energies[124 - 8] = 1;
  auto run = [&](auto scores) {
    // All three 125-value outputs are prefilled with 77, so an entry left unwritten stays visible.
    Samples out(3 * 125, 77);
    scores(energies.data(), corr.data(), out.data(), out.data() + 125, out.data() + 250, 125);
    return out;
  };
  const Samples expected = run(G723PitchScores_Generic);
  EXPECT_EQ(77, expected[7]);          // a non-positive correlation leaves its energy mantissa
  EXPECT_EQ(31, expected[250 + 7]);
  EXPECT_EQ(16384, expected[8]);       // c = 1, energy 1
  EXPECT_EQ(8192, expected[125 + 8]);
  EXPECT_EQ(31, expected[250 + 8]);
  ExpectEveryCopy({ SIMD_COPIES(G723PitchScores) }, expected, run);
  ExpectEveryCopy({ SIMD_COPIES(G723PitchScoresCore) }, expected, run);
}

TEST(G723CorrelationCores, BlockEnergiesAndRowProducts)
{
  const Samples rows = Rows(5, 32767, 6);
  const Samples quiet = Rows(5, 3000, 7);
  for (const Samples * r : { &rows, &quiet }) {
    Words energies(5);
    for (int i = 0; i < 5; ++i)
      energies[i] = static_cast<int32_t>(std::min<int64_t>(Dot(r->data() + 64 * i, r->data() + 64 * i, 64), INT32_MAX));
    ExpectEveryCopy({ ALL_COPIES(BlockEnergiesI16) }, energies, [&](auto f) {
      Words out(5);
      f(r->data(), 5, 64, out.data());
      return out;
    });
    auto rows64 = [&](auto f) {
      Words out(5);
      alignas(16) uint8_t scratch[128];
      f(r->data(), out.data(), 5, scratch);
      return out;
    };
    ExpectEveryCopy({ UPPER_COPIES(BlockEnergies64I16) }, energies, rows64);
    ExpectEveryCopy({ UPPER_COPIES(BlockEnergiesI16Stride64Core) }, energies, rows64);

    Words sixty(5);
    // This reads the same buffer as rows packed 60 apart, so each row's window starts at 60 * i
    // rather than 64 * i.
    for (int i = 0; i < 5; ++i)
      sixty[i] = static_cast<int32_t>(std::min<int64_t>(Dot(r->data() + 60 * i, r->data() + 60 * i, 60), INT32_MAX));
    ExpectEveryCopy({ NAMED_COPY(1, BlockEnergies60I16_Sse2), NAMED_COPY(2, BlockEnergies60I16_Sse3) }, sixty,
                    [&](auto f) {
                      Words out(5);
                      f(r->data(), out.data(), 5);
                      return out;
                    });

    // Row 4 against the rows before it, exact and saturated.
    const int16_t * last = r->data() + 256;
    Words products(4);
    for (int j = 0; j < 4; ++j)
      products[j] = Saturated(Dot(r->data() + 64 * j, last, 64));
    ExpectEveryCopy({ UPPER_COPIES(BlockDotProductsI16) }, products, [&](auto f) {
      Words out(4);
      f(r->data(), 4, last, out.data(), 64);
      return out;
    });
    ExpectEveryCopy({ UPPER_COPIES(BlockDotProductsI16Core) }, products, [&](auto f) {
      Words out(4);
      f(last, r->data(), out.data(), 64, 4);
      return out;
    });
    ExpectEveryCopy({ UPPER_COPIES(BlockDotProducts64I16) }, products, [&](auto f) {
      Words out(4);
      alignas(16) uint8_t scratch[128];
      f(last, r->data(), out.data(), 4, scratch);
      return out;
    });
    ExpectEveryCopy({ UPPER_COPIES(DotProductRowsI16) }, products, [&](auto f) {
      Words out(4);
      f(r->data(), 4, last, out.data(), 64);
      return out;
    });
    auto vectorFirst = [&](auto f) {
      Words out(4);
      alignas(16) uint8_t scratch[128];
      f(last, r->data(), out.data(), 4, scratch);
      return out;
    };
    ExpectEveryCopy({ UPPER_COPIES(DotProductRowsI16Stride64Core) }, products, vectorFirst);
    ExpectEveryCopy({ NAMED_COPY(3, DotProductRows64I16_Ssse3) }, products, vectorFirst);

    // The Gram matrix: the five energies, then the lower triangle by rows.
    Words gram(energies);
    for (int i = 1; i < 5; ++i)
      for (int j = 0; j < i; ++j)
        gram.push_back(Saturated(Dot(r->data() + 64 * j, r->data() + 64 * i, 64)));
    auto grams = [&](auto f) {
      Words out(15);
      f(r->data(), 5, out.data(), 64);
      return out;
    };
    ExpectEveryCopy({ NAMED_COPY(0, GramMatrixI16_Generic), NAMED_COPY(1, GramMatrixI16_Sse2),
                      NAMED_COPY(2, GramMatrixI16_Sse3) },
                    gram, grams);
    ExpectEveryCopy({ UPPER_COPIES(DotProductRowsAndGramI16) }, gram, grams);

    // Target correlations of 60 values wrap.
    const Samples target = Noise(64, 32767, 8);
    Words correlations(5);
    for (int i = 0; i < 5; ++i)
      correlations[i] = Wrapped(Dot(r->data() + 64 * i, target.data(), 60));
    ExpectEveryCopy({ NAMED_COPY(0, DotProductRowsStrideI16_Generic), NAMED_COPY(1, DotProductRowsStrideI16_Sse2),
                      NAMED_COPY(2, DotProductRowsStrideI16_Sse3) },
                    correlations, [&](auto f) {
                      Words out(5);
                      f(r->data(), 5, target.data(), out.data(), 60, 64);
                      return out;
                    });
  }
}

TEST(G723CorrelationCores, TwoVectorDotProductsWrap)
{
  const Samples a(80, -32768), b(80, -32768);
  // 80 products of 2^30 total 20 * 2^32, which wraps to 0. The output is preset to 1, so a copy
  // that writes nothing fails.
  const int32_t expected = Wrapped(Dot(a.data(), b.data(), 80));
  auto run = [&](auto f) {
    int32_t out = 1;
    f(a.data(), b.data(), 80, &out);
    return out;
  };
  ExpectEveryCopy({ NAMED_COPY(0, DotProductI16Row_Generic), NAMED_COPY(1, DotProductI16Row_Sse2),
                    NAMED_COPY(2, DotProductI16Row_Sse3) },
                  expected, run);
  ExpectEveryCopy({ NAMED_COPY(1, DotProductI16Even_Sse2), NAMED_COPY(2, DotProductI16Even_Sse3) }, expected, run);
  ExpectEveryCopy({ NAMED_COPY(1, DotProductI16AnyAlign_Sse2), NAMED_COPY(0, DotProductI16Core_Generic),
                    NAMED_COPY(3, DotProductAlignedI16_Ssse3) },
                  expected, run);
}

TEST(G723CorrelationCores, GainTableScores)
{
  const Samples terms = Noise(20, 32767, 9);
  for (int selector : { 0, 1 }) {
    const int count = selector ? G723PitchGain170Entries : G723PitchGain85Entries;
    // Each table entry is 20 values, and entry i is scored against the 20 terms with saturation.
    const int16_t * table = G723PitchGainTables[selector];
    Words expected(count);
    for (int i = 0; i < count; ++i)
      expected[i] = Saturated(Dot(table + 20 * i, terms.data(), 20));
    ExpectEveryCopy({ NAMED_COPY(0, DotProductSegmentsI16_Generic), NAMED_COPY(1, DotProductSegmentsI16_Sse2),
                      NAMED_COPY(2, DotProductSegmentsI16_Sse3) },
                    expected, [&](auto f) {
                      Words out(count);
                      f(table, count, terms.data(), out.data(), 20);
                      return out;
                    });
    ExpectEveryCopy({ NAMED_COPY(3, DotProductSegmentsI16_Ssse3) }, expected, [&](auto f) {
      Words out(count);
      f(terms.data(), table, out.data(), count);
      return out;
    });
    ExpectEveryCopy({ NAMED_COPY(4, DotProductSegmentsI16_Sse41), NAMED_COPY(5, DotProductSegmentsI16_Avx) },
                    expected, [&](auto f) {
                      Words out(count);
                      // These copies pick the table from the selector themselves.
                      f(terms.data(), out.data(), count, selector);
                      return out;
                    });
    ExpectEveryCopy({ NAMED_COPY(1, DotProductSegmentsI16Core_Sse2), NAMED_COPY(2, DotProductSegmentsI16Core_Sse3) },
                    expected, [&](auto f) {
                      Words out(count);
                      f(terms.data(), table, out.data(), 20, count);
                      return out;
                    });
  }
}

TEST(G723CorrelationCores, DoublingMaximaAndConversion)
{
  const Words values = { 0x3FFFFFFF, 0x40000000, -0x40000000, -0x40000001, 5, INT32_MIN, 0, -7 };
  Words doubled = values;
  for (int32_t & v : doubled)
    v = v > 0x3FFFFFFF ? INT32_MAX : v < -0x40000000 ? INT32_MIN : 2 * v;
  auto doubling = [&](auto f) {
    Words v = values;
    f(v.data(), static_cast<int32_t>(v.size()));
    return v;
  };
  ExpectEveryCopy({ NAMED_COPY(3, DoubleSatI32InPlace_Ssse3) }, doubled, doubling);
  ExpectEveryCopy({ UPPER_COPIES(ShiftLeftOneSatInPlaceI32) }, doubled, doubling);

  const Words scores = { -9, 40, 12, 40, INT32_MIN, 39 };
  // 40 appears at indices 1 and 3, and the first one must be reported.
  ExpectEveryCopy({ ALL_COPIES(MaxIndexI32) }, Words({ 40, 1 }), [&](auto f) {
    int32_t max = 0, index = -1;
    EXPECT_EQ(0, f(scores.data(), 6, &max, &index));
    // A null index pointer is accepted and only the maximum is written, while null values or a
    // zero length are rejected.
    EXPECT_EQ(0, f(scores.data(), 6, &max, nullptr));
    EXPECT_EQ(EngineNullPointer, f(nullptr, 6, &max, &index));
    EXPECT_EQ(EngineBadLength, f(scores.data(), 0, &max, &index));
    return Words({ max, index });
  });
  const Words floor(3, INT32_MIN);
  // With every value at INT32_MIN, the maximum is INT32_MIN at index 0.
  ExpectEveryCopy({ SIMD_COPIES(MaxIndexI32Core) }, Words({ INT32_MIN, 0 }), [&](auto f) {
    int32_t max = 0, index = -1;
    f(floor.data(), 3, &max, &index);
    return Words({ max, index });
  });
  ExpectEveryCopy({ SIMD_COPIES(MaxI32) }, 40, [&](auto f) {
    int32_t max = 0;
    EXPECT_EQ(EngineBadLength, f(scores.data(), -1, &max));
    EXPECT_EQ(0, f(scores.data(), 6, &max));
    return max;
  });
  ExpectEveryCopy({ NAMED_COPY(0, MaxI32Core_Generic) }, 40, [&](auto f) {
    int32_t max = 0;
    EXPECT_EQ(EngineNullPointer, f(scores.data(), 6, nullptr));
    EXPECT_EQ(0, f(scores.data(), 6, &max));
    return max;
  });
  ExpectEveryCopy({ SIMD_COPIES(MaxI32Core) }, 40, [&](auto f) {
    int32_t max = 0;
    f(scores.data(), 6, &max);
    return max;
  });
  ExpectEveryCopy({ NAMED_COPY(0, MaxAbsI32_Generic), NAMED_COPY(1, MaxAbsI32_Sse2), NAMED_COPY(2, MaxAbsI32_Sse3),
                    NAMED_COPY(3, MaxAbsI32_Ssse3), NAMED_COPY(4, MaxAbsI32_Sse41) },
                  Words({ INT32_MAX, 41 }), [&](auto f) {
                    int32_t peak = 0, small = 0;
                    EXPECT_EQ(0, f(scores.data(), 6, &peak));
                    const int32_t minus[2] = { 3, -41 };
                    EXPECT_EQ(0, f(minus, 2, &small));
                    EXPECT_EQ(EngineNullPointer, f(scores.data(), 6, nullptr));
                    return Words({ peak, small });
                  });

  const Words sums = { 70000, -70000, 1 << 20, -(1 << 20), 12345, INT32_MIN };
  for (int32_t s : { 0, 2, 33, -1 }) {
    Samples expected(sums.size(), 9);
    if (s >= 0)
      for (size_t i = 0; i < sums.size(); ++i)
        expected[i] = static_cast<int16_t>(std::clamp(sums[i] >> (s & 31), -32768, 32767));
    auto run = [&](auto f) {
      Samples out(sums.size(), 9);
      f(sums.data(), out.data(), static_cast<int32_t>(sums.size()), s);
      return out;
    };
    ExpectEveryCopy({ ALL_COPIES(ShiftRightSatI32ToI16) }, expected, run);
    // The core copies are only held to positive shifts.
    if (s > 0)
      ExpectEveryCopy({ SIMD_COPIES(ShiftRightSatI32ToI16Core) }, expected, run);
  }
}

} // namespace
