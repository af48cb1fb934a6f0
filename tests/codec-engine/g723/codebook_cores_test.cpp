// The routines under the G.723.1 codebook searches, every named copy the
// host runs: each against the arithmetic it stands for, and the pieces of a
// search against the search they make up.
#include "codec-engine/g723/analysis.h"
#include "codec-engine/g723/codebook_cores.h"
#include "codec-engine/g723/coder_tables.h"
#include "codec-engine/g723/correlation_cores.h"
#include "codec-engine/g723/entry_cores.h"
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
using g723_test::Sat16;
using g723_test::Wrapped;
using g723_test::Samples;
using g723_test::Words;

// An impulse response of a resonant filter, decaying over the subframe.
Samples Response(int peak, unsigned seed)
{
  // The noise is scaled by (L - i) / L, where L is G723SubframeLength, with integer division
  // truncating toward zero, so sample L/2 keeps about half its value and the last sample keeps 1/L
  // of it. h[0] is then set to exactly peak, so every test using this response knows its first
  // tap.
  Samples h = Noise(G723SubframeLength, peak, seed);
  for (int i = 0; i < G723SubframeLength; ++i)
    h[i] = static_cast<int16_t>(h[i] * (G723SubframeLength - i) / G723SubframeLength);
  h[0] = static_cast<int16_t>(peak);
  return h;
}

TEST(G723CodebookCores, LaggedExcitationAndFiveTapFilter)
{
  const Samples history = Noise(147, 20000, 1);
  // The lagged excitation can read up to two samples before hist. At lag 145, expected[0] and
  // expected[1] come from hist[-2] and hist[-1].
  const int16_t * hist = history.data() + 2;   // two readable samples before it
  // Lag 62 is the shortest lag whose 62 repeated samples never wrap, since i % 62 == i for i < 62.
  // Lag 61 wraps once at i = 61, and lag 17 repeats the period hist[128..144] more than three
  // times.
  for (int32_t lag : { 17, 61, 62, 145 }) {
    Samples expected(64);
    expected[0] = hist[143 - lag];
    expected[1] = hist[144 - lag];
    for (int i = 0; i < 62; ++i)
      expected[2 + i] = hist[145 - lag + i % lag];
    auto build = [&](auto f) {
      Samples v(64);
      f(hist, v.data(), lag);
      return v;
    };
    // The dispatching entries and the SIMD cores are held to the same expected excitation through
    // the same (hist, out, lag) call shape.
    ExpectEveryCopy({ ALL_COPIES(G723BuildLaggedExcitation) }, expected, build);
    ExpectEveryCopy({ SIMD_COPIES(G723BuildLaggedExcitationCore) }, expected, build);

    // The five taps of a gain-table entry, through the decoding entry.
    for (int32_t gainIndex : { 3, 84 }) {
      Samples decoded(60);
      // The generic adaptive-codebook decode gives the reference output. Every filter copy must
      // reproduce it from the excitation built above, using the five taps of the same gain entry.
      ASSERT_EQ(0, G723DecodeAdaptiveCodebook_Generic(static_cast<int16_t>(lag == 17 ? 18 : lag), lag == 17 ? 0 : 1,
                                                      static_cast<int16_t>(gainIndex), hist, decoded.data(), 2));
      // Each gain-table entry holds 20 values, so entry gainIndex starts 20 * gainIndex values in.
      // The filter copies read their taps from that start.
      const int16_t * gains = G723PitchGainTable170 + 20 * gainIndex;
      ExpectEveryCopy({ ALL_COPIES(G723FiveTapPitchFilter) }, decoded, [&](auto f) {
        Samples out(60);
        f(gains, expected.data(), out.data());
        return out;
      });
      // These cores take the excitation first and the gain entry second, the reverse of the
      // dispatching entry's argument order.
      ExpectEveryCopy({ NAMED_COPY(1, G723FiveTapPitchFilterCore_Sse2), NAMED_COPY(2, G723FiveTapPitchFilterCore_Sse3),
                        NAMED_COPY(3, G723FiveTapPitchFilterCore_Ssse3) },
                      decoded, [&](auto f) {
                        Samples out(60);
                        f(expected.data(), gains, out.data());
                        return out;
                      });
    }
  }
  // Five products near the limits saturate both ways.
  const Samples loud(64, -32768);
  const int16_t taps[5] = { 32767, 32767, 32767, 32767, 32767 };
  // Five products of 32767 and -32768 sum far below the 16-bit range, so every one of the 60
  // outputs must clamp to -32768.
  ExpectEveryCopy({ ALL_COPIES(G723FiveTapPitchFilter) }, Samples(60, -32768), [&](auto f) {
    Samples out(60);
    f(taps, loud.data(), out.data());
    return out;
  });
}

// Rows of the lagged excitation filtered by h, from their definition.
Samples FilteredRows(const int16_t * h, const int16_t * u)
{
  // Five rows of 64 values, row r at offset 64 * r. Only the first 60 values of each row are
  // written, so values 60..63 stay 0.
  Samples rows(320, 0);
  for (int n = 0; n < 60; ++n) {
    int64_t s = 0;
    for (int k = 0; k <= n; ++k)
      s += h[n - k] * u[4 + k];
    // Row 4 is the direct convolution of h with u[4..63]. Its 64-bit sum is wrapped to 32 bits,
    // then rounded from Q15 by adding 0x4000 before the shift.
    rows[256 + n] = static_cast<int16_t>(Wrapped(s + 0x4000) >> 15);
  }
  // Rows must be built from 3 down to 0, because row r reads row r + 1 shifted by one sample.
  for (int r = 3; r >= 0; --r) {
    // The first value of row r is (u[r] + 2) >> 2. For example, u[r] = 5 gives 1 and u[r] = -3
    // gives -1.
    rows[64 * r] = static_cast<int16_t>((u[r] + 2) >> 2);
    for (int n = 1; n < 60; ++n)
      rows[64 * r + n] = static_cast<int16_t>(rows[64 * (r + 1) + n - 1] + ((h[n] * u[r] + 0x4000) >> 15));
  }
  return rows;
}

TEST(G723CodebookCores, FilteredRowsWindowsAndTheCorrelationTerms)
{
  const Samples h = Response(6000, 2);
  const Samples u = Noise(64, 8000, 3);
  const Samples rows = FilteredRows(h.data(), u.data());
  alignas(16) int16_t windows[480];
  Samples expectedWindows(480);
  // Window m holds h[m], h[m-1], ..., h[m-7], with 0 where the index would be negative. Window 2
  // is h[2], h[1], h[0] and five zeros.
  for (int m = 0; m < 60; ++m)
    for (int i = 0; i < 8; ++i)
      expectedWindows[8 * m + i] = i <= m ? h[m - i] : 0;
  auto arrange = [&](auto f) {
    // The buffer is prefilled with 7 so that any copy leaving an entry unwritten, including the
    // zero padding, differs from the expected windows.
    std::fill(windows, windows + 480, 7);
    f(h.data(), windows);
    return Samples(windows, windows + 480);
  };
  ExpectEveryCopy({ NAMED_COPY(2, G723ImpulseToeplitzRows_Sse3), NAMED_COPY(3, G723ImpulseToeplitzRows_Ssse3),
                    NAMED_COPY(4, G723ImpulseToeplitzRows_Sse41), NAMED_COPY(5, G723ImpulseToeplitzRows_Avx) },
                  expectedWindows, arrange);
  ExpectEveryCopy({ NAMED_COPY(2, G723ArrangeImpulseResponse_Sse3), NAMED_COPY(3, G723ArrangeImpulseResponse_Ssse3) },
                  expectedWindows, arrange);
  // This lambda reads the shared windows array. That array still holds the output of the last
  // arrange call above, so these checks depend on running after the window tests.
  auto filter = [&](auto f) {
    // The output is prefilled with 9, so each copy must write the four zero values at the end of
    // every row itself.
    Samples out(320, 9);
    f(h.data(), u.data(), windows, out.data());
    return out;
  };
  ExpectEveryCopy({ SIMD_COPIES(G723FilterLaggedExcitation) }, rows, filter);
  ExpectEveryCopy({ NAMED_COPY(2, G723FilterLaggedExcitation2_Sse3), NAMED_COPY(3, G723FilterLaggedExcitation2_Ssse3),
                    NAMED_COPY(4, G723FilterLaggedExcitation2_Sse41), NAMED_COPY(5, G723FilterLaggedExcitation2_Avx) },
                  rows, filter);
  // This copy receives no prepared windows and works in its own 1104-byte scratch area instead.
  ExpectEveryCopy({ NAMED_COPY(1, G723FilterLaggedExcitation2_Sse2) }, rows, [&](auto f) {
    Samples out(320, 9);
    alignas(16) uint8_t scratch[1104];
    f(h.data(), u.data(), out.data(), scratch);
    return out;
  });

  // The correlation terms are the rows' products with the target, their
  // Gram matrix, the cross terms doubled, all doubled and normalised.
  const Samples history = Noise(147, 8000, 4);
  const int16_t * hist = history.data() + 2;
  const Samples target = Noise(64, 8000, 5);
  for (int32_t subframe : { 0, 1 }) {
    // Subframe 0 uses three lags and subframe 1 uses four, all starting at 39 (40 - 1). Subframe 1
    // therefore covers lags 39 to 42.
    const int32_t count = subframe ? 4 : 3;
    Words wide;
    for (int32_t j = 0; j < count; ++j) {
      Samples v(64);
      G723BuildLaggedExcitation_Generic(hist, v.data(), 40 - 1 + j);
      const Samples r = FilteredRows(h.data(), v.data());
      Words terms(20);
      // terms[0..4] are the five rows' 60-sample products with the target. GramMatrixI16 fills
      // terms[5..19] with five energies and then ten cross products.
      DotProductRowsStrideI16_Generic(r.data(), 5, target.data(), terms.data(), 60, 64);
      GramMatrixI16_Generic(r.data(), 5, terms.data() + 5, 64);
      // Only the ten cross products (terms 10..19) are doubled here, with saturation. The later
      // pass doubles every term once more.
      for (int i = 10; i < 20; ++i)
        terms[i] = static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t{ terms[i] }, INT32_MIN, INT32_MAX));
      wide.insert(wide.end(), terms.begin(), terms.end());
    }
    for (int32_t & w : wide)
      w = static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t{ w }, INT32_MIN, INT32_MAX));
    Samples expected(wide.size());
    // All 20 * count terms are normalised to 16 bits together. This assumes a single common
    // scaling across the lags of a subframe.
    NormalizeI32ToI16_Generic(wide.data(), expected.data(), static_cast<int32_t>(wide.size()));
    ExpectEveryCopy({ ALL_COPIES(G723AdaptiveCodebookCorrelate) }, expected, [&](auto f) {
      Samples out(20 * count);
      alignas(32) uint8_t scratch[2720];
      // The correlate copies get the first lag 40 and the subframe flag, and must build the
      // excitations, rows and terms themselves.
      f(target.data(), h.data(), hist, 40, subframe, out.data(), scratch);
      return out;
    });
  }

  // The 40-sample row update: the row moves up one and gains the scaled
  // response.
  const Samples impulse = Noise(40, 32767, 6);
  const Samples row = Noise(40, 32767, 7);
  for (int32_t c : { 0, 12345, -32768 }) {
    Samples expected(40);
    // Each value moves up one place and adds c * impulse[n] >> 14, with both the scaled term and
    // the sum saturated to 16 bits. The arguments 14 and 3 passed below are those two shifts.
    for (int n = 39; n >= 1; --n)
      expected[n] = Sat16(row[n - 1] + Sat16((c * impulse[n]) >> 14));
    // The freed first value is c >> 3, so c = -32768 gives -4096 and c = 0 gives 0.
    expected[0] = static_cast<int16_t>(c >> 3);
    ExpectEveryCopy({ NAMED_COPY(3, G723UpdateFilteredRow40_Ssse3) }, expected, [&](auto f) {
      alignas(16) int16_t r[40];
      std::copy(row.begin(), row.end(), r);
      f(impulse.data(), r, c, 14, 3);
      return Samples(r, r + 40);
    });
  }
}

// Lag terms: the exact sum at lag k step, shifted, rounded to its upper half
// (32767 from 0x7FFF7FFF up, the low 32 bits below).
int16_t LagTerm(const int16_t * x, int n, int lag, int shift)
{
  int64_t s = 0;
  // The sum has n - lag products, and lags at or past n give 0.
  for (int i = 0; i + lag < n; ++i)
    s += x[i] * x[i + lag];
  const int64_t v = s * (int64_t{ 1 } << shift);
  // At 0x7FFF7FFF, adding 0x8000 already reaches 0x7FFFFFFF, whose upper half is 32767, and
  // anything larger would turn into -32768. Below that point, the low 32 bits are rounded by
  // adding 0x8000 and keeping bits 16..31, and the int16 cast reads the sign from bit 31.
  return v >= 0x7FFF7FFF ? 32767 : static_cast<int16_t>((static_cast<uint32_t>(v) + 0x8000u) >> 16);
}

TEST(G723CodebookCores, GainEstimateAndItsLagTerms)
{
  alignas(16) int16_t x[60];
  const Samples response = Response(9000, 8);
  // Halving the response keeps the products well inside the range the lag terms are checked over.
  for (int i = 0; i < 60; ++i)
    x[i] = static_cast<int16_t>(response[i] >> 1);
  Samples expected(30);
  int32_t exp = -1;
  // With step 2, term k is the correlation at lag 2k. The scaling exponent is returned through
  // exp, which starts at -1 so a missing write fails the ASSERT below.
  G723MpMlqEstimateGain_Generic(x, 60, 2, expected.data(), 30, &exp);
  ASSERT_GE(exp, 0);
  for (int k = 1; k < 30; ++k)
    EXPECT_EQ(LagTerm(x, 60, 2 * k, exp + 1), expected[k]) << k;
  ExpectEveryCopy({ ALL_COPIES(G723MpMlqEstimateGain) }, expected, [&](auto f) {
    Samples out(30);
    int32_t e = -1;
    f(x, 60, 2, out.data(), 30, &e);
    EXPECT_EQ(exp, e);
    return out;
  });
  const Samples lags(expected.begin() + 1, expected.end());
  auto step2 = [&](auto f) {
    Samples out(29);
    // The step-2 cores fill only terms 1..29, given length 58 and the shift exp + 1 that the entry
    // chose. That is why they are compared with expected[1..29].
    f(x, 58, out.data(), 29, exp + 1);
    return out;
  };
  ExpectEveryCopy({ NAMED_COPY(3, G723MpMlqEstimateGainCore_Ssse3) }, lags, step2);
  ExpectEveryCopy({ NAMED_COPY(4, AutoCorrStride2RoundI16_Sse41), NAMED_COPY(5, AutoCorrStride2RoundI16_Avx) }, lags,
                  step2);
  // Any step, the caller's entry 0 left alone.
  Samples stride3(10);
  stride3[0] = 555;
  for (int k = 1; k < 10; ++k)
    stride3[k] = LagTerm(x, 60, 3 * k, 4);
  ExpectEveryCopy({ SIMD_COPIES(AutoCorrStrideRoundSatI16) }, stride3, [&](auto f) {
    Samples out(10);
    out[0] = 555;
    f(x, out.data(), 60, 3, 10, 4);
    return out;
  });
  // A shift that takes a term past the top gives 32767.
  const Samples loud(8, 30000);
  // Seven lag-1 products of 30000 * 30000 sum to 6.3e9. Shifted by 10, that is far past
  // 0x7FFF7FFF, so entry 1 is 32767 and entry 0 keeps its preset 0.
  ExpectEveryCopy({ SIMD_COPIES(AutoCorrStrideRoundSatI16) }, Samples({ 0, 32767 }), [&](auto f) {
    Samples out(2, 0);
    f(loud.data(), out.data(), 8, 1, 2, 10);
    return out;
  });
}

TEST(G723CodebookCores, BackwardCorrelation)
{
  const Samples h = Response(20000, 9);
  const Samples t = Noise(100, 20000, 10);
  for (int32_t n : { 8, 60, 100 })
    for (int32_t shift : { 3, 0, -1, -27, 40, -40 }) {
      Words expected(n);
      for (int i = 0; i < n; ++i) {
        // Output i sums h[j] * t[i + j] for j < n - i, in unsigned arithmetic so the total wraps
        // modulo 2^32.
        uint32_t s = 0;
        for (int j = 0; j < n - i; ++j)
          s += static_cast<uint32_t>(h[j % 60] * t[i + j]);
        const int32_t sum = static_cast<int32_t>(s);
        // A positive shift is an arithmetic right shift capped at 31, so shift 40 leaves only the
        // sign (0 or -1). A negative shift is a left shift of the wrapped sum, and -32 or below
        // gives 0.
        expected[i] = shift >= 0 ? sum >> std::min(shift, 31) : shift <= -32 ? 0 : static_cast<int32_t>(s << -shift);
      }
      Samples hh(n);
      // hh repeats the 60-sample response every 60 values, so n = 100 reads h[0..59] followed by
      // h[0..39].
      for (int j = 0; j < n; ++j)
        hh[j] = h[j % 60];
      ExpectEveryCopy({ ALL_COPIES(BackwardCorrelateI16) }, expected, [&](auto f) {
        Words out(n);
        // Each call writes the result and returns 0 for a good call. A zero length returns
        // EngineBadLength and a null input returns EngineNullPointer, and neither of those calls
        // may disturb out, which is returned afterwards.
        EXPECT_EQ(0, f(hh.data(), t.data(), n, out.data(), shift));
        EXPECT_EQ(EngineBadLength, f(hh.data(), t.data(), 0, out.data(), shift));
        EXPECT_EQ(EngineNullPointer, f(hh.data(), nullptr, n, out.data(), shift));
        return out;
      });
      auto lengthFirst = [&](auto f) {
        Words out(n);
        alignas(16) int16_t scratch[744];
        // These copies take the length second and the shift fifth, and use 744 int16 of caller
        // scratch.
        f(hh.data(), n, t.data(), out.data(), shift, scratch);
        return out;
      };
      ExpectEveryCopy({ UPPER_COPIES(BackwardCorrelateI16Core) }, expected, lengthFirst);
      ExpectEveryCopy({ UPPER_COPIES(BackwardCorrelateI16Scratch) }, expected, lengthFirst);
      auto plain = [&](auto f) {
        Words out(n);
        f(hh.data(), t.data(), n, out.data(), shift);
        return out;
      };
      ExpectEveryCopy({ SIMD_COPIES(BackwardCorrelateI16Core2) }, expected, plain);
      ExpectEveryCopy({ SIMD_COPIES(BackwardCorrelateI16Any) }, expected, plain);
      ExpectEveryCopy({ NAMED_COPY(1, BackwardCorrelateI16Rows_Sse2), NAMED_COPY(2, BackwardCorrelateI16Rows_Sse3) },
                      expected, [&](auto f) {
                        Words out(n);
                        alignas(16) uint8_t scratch[1488];
                        f(hh.data(), t.data(), out.data(), n, shift, scratch);
                        return out;
                      });
    }
}

// The generic placement rule: from the first pulse, each further one at the
// free slot of the largest working magnitude after the previous pulse's
// update.
void PlaceReference(const int16_t * corr, Words w, int16_t gain, int np, Samples & amps, Samples & slots)
{
  // w is taken by value, so the updates below never reach the caller's w0, and the test can hand
  // the same w0 to each copy.
  std::vector<bool> used(30, false);
  amps.assign(np, 0);
  // The first pulse's sign follows its working value, with zero counting as positive.
  amps[0] = w[slots[0]] < 0 ? static_cast<int16_t>(-gain) : gain;
  used[slots[0]] = true;
  for (int i = 1; i < np; ++i) {
    const int q = slots[i - 1];
    int best = -1;
    int64_t bestMag = -1;
    for (int j = 0; j < 30; ++j) {
      if (used[j])
        continue;
      // Only free slots are updated, by subtracting twice the previous amplitude times corr at the
      // slot distance |j - q|. The result is wrapped to 32 bits.
      w[j] = Wrapped(int64_t{ w[j] } - 2 * amps[i - 1] * corr[std::abs(j - q)]);
      // INT32_MIN has no positive counterpart in 32 bits, so its magnitude is taken as INT32_MAX.
      const int64_t mag = w[j] == INT32_MIN ? INT32_MAX : std::abs(int64_t{ w[j] });
      // Strict > keeps the lowest slot among equal magnitudes.
      if (mag > bestMag) {
        bestMag = mag;
        best = j;
      }
    }
    slots[i] = static_cast<int16_t>(best);
    amps[i] = w[best] >= 0 ? gain : static_cast<int16_t>(-gain);
    used[best] = true;
  }
}

TEST(G723CodebookCores, MultipulsePieces)
{
  const Samples h = Response(7000, 11);
  const Samples t = Noise(60, 9000, 12);

  // The whole candidate search: its best score is its list's score.
  int32_t expectedBest = INT32_MIN;
  // The list holds six amplitudes at 0..5, six positions at 6..11, and two further outputs at 12
  // and 13.
  Samples expectedList(14, 0);
  int32_t improved = -1;
  ASSERT_EQ(0, G723MpMlqFindPulses_Generic(h.data(), t.data(), expectedList.data(), expectedList.data() + 6,
                                           &expectedBest, expectedList.data() + 12, expectedList.data() + 13, 6,
                                           &improved));
  // The best score starts at INT32_MIN, so any candidate improves on it and the flag must be 1.
  EXPECT_EQ(1, improved);
  ExpectEveryCopy({ ALL_COPIES(G723MpMlqFindPulses) }, expectedList, [&](auto f) {
    Samples list(14, 0);
    int32_t best = INT32_MIN, better = -1;
    EXPECT_EQ(0, f(h.data(), t.data(), list.data(), list.data() + 6, &best, list.data() + 12, list.data() + 13, 6,
                   &better));
    EXPECT_EQ(expectedBest, best);
    EXPECT_EQ(1, better);
    // Nothing beats the best again.
    EXPECT_EQ(0, f(h.data(), t.data(), list.data(), list.data() + 6, &best, list.data() + 12, list.data() + 13, 6,
                   &better));
    EXPECT_EQ(0, better);
    // Six pulses is accepted here but four is rejected with G723BadPulseCount. A null improvement
    // flag gives EngineNullPointer.
    EXPECT_EQ(G723BadPulseCount, f(h.data(), t.data(), list.data(), list.data() + 6, &best, list.data() + 12,
                                   list.data() + 13, 4, &better));
    EXPECT_EQ(EngineNullPointer, f(h.data(), t.data(), list.data(), list.data() + 6, &best, list.data() + 12,
                                   list.data() + 13, 6, nullptr));
    return list;
  });
  ExpectEveryCopy({ SIMD_COPIES(G723MpMlqScorePulses) }, expectedBest, [&](auto f) {
    // Sorted by position, as the search hands them over.
    std::vector<std::pair<int16_t, int16_t>> pulses;
    for (int i = 0; i < 6; ++i)
      pulses.push_back({ expectedList[i], expectedList[6 + i] });
    // Pairs sort by position first, then by amplitude.
    std::sort(pulses.begin(), pulses.end());
    Samples pos, amps;
    for (const auto & p : pulses) {
      pos.push_back(p.first);
      amps.push_back(p.second);
    }
    int32_t score = 0;
    f(h.data(), t.data(), amps.data(), pos.data(), 6, &score);
    return score;
  });

  // The grid's largest correlation (the last of equals) and its level.
  Words err(60, 0);
  // Grid 0 reads the even indices 0..58 and grid 1 the odd ones 1..59, so all three set values
  // fall on grid 1 only.
  err[7] = -900000;
  err[31] = 900000;
  err[33] = INT32_MIN;
  for (int32_t grid : { 0, 1 }) {
    Words expectedWrk(30);
    for (int q = 0; q < 30; ++q)
      expectedWrk[q] = err[grid + 2 * q];
    const int16_t c0 = 20000;
    int best = 22;
    int64_t bestDistance = INT32_MAX;
    const int64_t peak = grid ? 900000 : 0;
    // The level is the table index in 2..22 whose 2 * c0 * gain lies closest to the peak. Scanning
    // downward with strict < keeps the higher index among equal distances, and the reported level
    // is that index minus 1. With a peak of 0 on grid 0, the smallest of those entries wins.
    for (int i = 22; i >= 2; --i) {
      const int64_t d = std::abs(2 * int64_t{ c0 } * G723PulseGainTable[i] - peak);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    Words expected = expectedWrk;
    // On grid 0 every value is 0, and the last of the equals wins, at index 0 + 2 * 29 = 58. On
    // grid 1, 900000 at 31 beats both -900000 and INT32_MIN, so the choice is the largest signed
    // value rather than the largest magnitude.
    expected.push_back(grid ? 31 : 58);
    expected.push_back(best - 1);
    ExpectEveryCopy({ ALL_COPIES(G723MpMlqMaxPulse) }, expected, [&](auto f) {
      Words wrk(30);
      int16_t pos0 = -1, level = -1;
      f(err.data(), wrk.data(), grid, c0, &pos0, &level);
      wrk.push_back(pos0);
      wrk.push_back(level);
      return wrk;
    });
  }

  // The reversed correlations and free masks, then a placement from them.
  alignas(16) int16_t corr[32];
  const Samples lagTerms = Noise(30, 30000, 13);
  std::copy(lagTerms.begin(), lagTerms.end(), corr);
  Words w0(30);
  for (int q = 0; q < 30; ++q)
    w0[q] = (q * 7919 % 61 - 30) * 40000;
  w0[11] = INT32_MIN;
  Samples slots(6, 0), amps;
  slots[0] = 4;
  PlaceReference(corr, w0, 1517, 6, amps, slots);
  Samples expectedPlacement = amps;
  expectedPlacement.insert(expectedPlacement.end(), slots.begin(), slots.end());
  ExpectEveryCopy({ SIMD_COPIES(G723MpMlqPrepareReversed) }, true, [&](auto f) {
    alignas(16) G723MpMlqPulseWork work;
    work.reserved[0] = work.reserved[1] = 99;
    f(corr, &work);
    // The sentinel 99 checks that the two reserved entries are left alone.
    bool right = work.reserved[0] == 99 && work.reserved[1] == 99;
    for (int k = 0; k < 30; ++k)
      right = right && work.rev[k] == corr[29 - k] && work.mask[k] == -1;
    return right;
  });
  ExpectEveryCopy({ SIMD_COPIES(G723MpMlqPlacePulses) }, expectedPlacement, [&](auto f) {
    alignas(16) G723MpMlqPulseWork work;
    // Every placement copy gets its work prepared by the same SSE2 copy, so only the placement
    // step differs between them.
    G723MpMlqPrepareReversed_Sse2(corr, &work);
    alignas(16) int32_t w[32];
    std::copy(w0.begin(), w0.end(), w);
    Samples out(6), pos(6, 0);
    pos[0] = 4;
    f(corr, &work, w, out.data(), pos.data(), 1517, 6);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(0, work.mask[pos[i]]);
    out.insert(out.end(), pos.begin(), pos.end());
    return out;
  });
}

TEST(G723CodebookCores, BackwardFilterBodies)
{
  Samples h = Response(12000, 14);
  // The response is padded with zeros to 80 values, so n = 80 reads defined samples.
  h.resize(80, 0);
  const Samples x = Noise(80, 12000, 15);
  for (int32_t n : { 40, 60, 80 }) {
    Samples expected(n);
    ASSERT_EQ(0, G723BackwardFilter_Generic(h.data(), x.data(), n, expected.data()));
    int32_t expectedShift = 0;
    ExpectEveryCopy({ ALL_COPIES(G723BackwardFilterBody) }, expected, [&](auto f) {
      Samples d(n);
      int32_t scale = 2;
      f(h.data(), x.data(), d.data(), n, &scale);
      // expectedShift keeps the shift reported by the last copy run. ExpectEveryCopy compares the
      // outputs, and the EXPECT_GE below requires that shift to be at least the base of 2.
      expectedShift = scale;
      return d;
    });
    EXPECT_GE(expectedShift, 2);
    ExpectEveryCopy({ NAMED_COPY(1, G723BackwardFilterShortCore_Sse2), NAMED_COPY(2, G723BackwardFilterShortCore_Sse3),
                      NAMED_COPY(3, G723BackwardFilterShortCore_Ssse3) },
                    expected, [&](auto f) {
                      Samples d(n);
                      // These cores return the shift directly instead of adding to a caller's
                      // base, and must agree with the body's result from base 2.
                      EXPECT_EQ(expectedShift, f(h.data(), x.data(), d.data(), n));
                      return d;
                    });
    auto worked = [&](auto f) {
      Samples d(n);
      // The SSE4.1 and AVX cores take a 528-byte work area from the caller.
      alignas(16) uint8_t work[528];
      f(h.data(), x.data(), d.data(), n, work);
      return d;
    };
    ExpectEveryCopy({ NAMED_COPY(4, G723BackwardFilterShortCore_Sse41), NAMED_COPY(5, G723BackwardFilterShortCore_Avx) },
                    expected, worked);
    ExpectEveryCopy({ NAMED_COPY(4, G723BackwardFilterShort80Core_Sse41),
                      NAMED_COPY(5, G723BackwardFilterShort80Core_Avx) },
                    expected, worked);
    // Another base moves the shift by the difference.
    ExpectEveryCopy({ ALL_COPIES(G723BackwardFilterBody) }, expectedShift + 3, [&](auto f) {
      Samples d(n);
      int32_t scale = 5;
      f(h.data(), x.data(), d.data(), n, &scale);
      for (int i = 0; i < n; ++i)
        EXPECT_EQ(static_cast<int16_t>(expected[i] >> 3), d[i]);
      return scale;
    });
  }
}

TEST(G723CodebookCores, AlgebraicCodebookPieces)
{
  // A response whose energy lies in [2^29, 1048576000]: the matrix entry
  // takes it as it is, so the core sees the same samples.
  Samples h = Response(4000, 16);
  int64_t energy = 0;
  for (int16_t v : h)
    energy += v * v;
  // Each pass multiplies samples by about 9/8 (v + v/8, truncating), which raises the energy by at
  // most 81/64. An energy just under 2^29 therefore ends at most near 6.8e8, below the bound
  // asserted after the loop.
  while (energy < (int64_t{ 1 } << 29)) {
    for (int16_t & v : h)
      v = static_cast<int16_t>(v + v / 8);
    energy = 0;
    for (int16_t v : h)
      energy += v * v;
  }
  ASSERT_LE(energy, 1048576000);
  Words matrix(G723AcelpMatrixSize);
  ASSERT_EQ(0, G723AcelpCorrelationMatrix_Generic(h.data(), matrix.data()));
  ExpectEveryCopy({ SIMD_COPIES(G723AcelpCorrelationMatrixCore) }, matrix, [&](auto f) {
    // The core expects the response after four leading zeros in a zeroed 64-value buffer.
    alignas(16) int16_t g[64] = { 0 };
    std::copy(h.begin(), h.end(), g + 4);
    Words out(G723AcelpMatrixSize);
    f(g, out.data());
    return out;
  });

  // Sign folding: each cross value's Q15 part times its positions' signs.
  Samples signs(32);
  for (int q = 0; q < 32; ++q)
    signs[q] = q < 30 && (q * 5) % 7 < 3 ? -1 : 1;
  Words folded = matrix;
  // The matrix holds six 8-by-8 blocks from offset 32, one per pair of tracks, in this order.
  // Entry (m1, m2) of block b pairs position 4 * m1 + first track with position 4 * m2 + second
  // track.
  const int pairs[6][2] = { { 0, 1 }, { 0, 2 }, { 0, 3 }, { 1, 2 }, { 1, 3 }, { 2, 3 } };
  for (int b = 0; b < 6; ++b)
    for (int m1 = 0; m1 < 8; ++m1)
      for (int m2 = 0; m2 < 8; ++m2) {
        int32_t & e = folded[32 + 64 * b + 8 * m1 + m2];
        // Each entry keeps only its part above bit 15 and takes both positions' signs. In block 0
        // at (0, 0), signs[0] = -1 and signs[1] = +1, so the entry is negated.
        e = (e >> 15) * signs[4 * m1 + pairs[b][0]] * signs[4 * m2 + pairs[b][1]];
      }
  auto fold = [&](auto f) {
    Words m = matrix;
    // The fold copies work in place on the blocks at offset 32 onward, so the 32 entries before
    // them must come back unchanged.
    f(m.data() + 32, signs.data());
    return m;
  };
  ExpectEveryCopy({ NAMED_COPY(0, G723AcelpSearchSigns_Generic), NAMED_COPY(1, G723AcelpSearchCore_Sse2),
                    NAMED_COPY(2, G723AcelpSearchCore_Sse3) },
                  folded, fold);
  ExpectEveryCopy({ UPPER_COPIES(G723AcelpSearchCore2) }, folded, fold);

  // The fourth-pulse scan over the folded matrix.
  const Samples dn = Noise(64, 3000, 17);
  for (int i0 : { 0, 5 }) {
    const int i1 = 3, i2 = 7;
    const int32_t alp2 = 4000;
    const int16_t ps2 = 2500;
    int16_t sqBest = 0, alpBest = 32767;
    int32_t winner = -1;
    for (int k = 0; k < 8; ++k) {
      // Candidate k on track 3 adds its cross terms with the fixed picks: block 2 (tracks 0, 3) at
      // row i0, block 4 (1, 3) at row i1, block 5 (2, 3) at row i2, all doubled. The unfolded
      // entry 24 + k is added above bit 15.
      const int32_t e = alp2 + 2 * (folded[32 + 64 * 2 + 8 * i0 + k] + folded[32 + 64 * 4 + 8 * i1 + k] +
                                    folded[32 + 64 * 5 + 8 * i2 + k]) + (folded[24 + k] >> 15);
      const int16_t alp = static_cast<int16_t>(e >> 4);
      const int16_t ps = static_cast<int16_t>(ps2 + dn[6 + 8 * k]);
      const int16_t sq = static_cast<int16_t>((ps * ps) >> 15);
      // Comparing sq / alp by cross-multiplication avoids a division. Strict > keeps the earliest
      // of equal ratios, and if nothing beats 0 / 32767 the winner stays -1.
      if (alpBest * sq > sqBest * alp) {
        sqBest = sq;
        alpBest = alp;
        winner = k;
      }
    }
    const Words expected = { winner, sqBest, alpBest };
    auto scan = [&](auto f) {
      int16_t sq = 0, alp = 32767;
      // The copies receive dn from offset 6, so candidate k reads their dn[8 * k].
      const int32_t k = f(folded.data(), dn.data() + 6, &alp, ps2, &sq, alp2, i0, i1, i2);
      return Words({ k, sq, alp });
    };
    ExpectEveryCopy({ UPPER_COPIES(G723AcelpSearchCore) }, expected, scan);
    ExpectEveryCopy({ NAMED_COPY(1, G723AcelpSearchCore2_Sse2), NAMED_COPY(2, G723AcelpSearchCore2_Sse3) }, expected,
                    scan);
  }
}

} // namespace
