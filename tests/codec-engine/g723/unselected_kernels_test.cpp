// The encoder's kernels that no entry selects, in every named copy the host
// runs: the pulse-codebook set, the history autocorrelation and four-tap
// filter, and the lagged and cross correlation kernels.
#include "codec-engine/g723/analysis.h"
#include "codec-engine/g723/codebook_kernels.h"
#include "codec-engine/g723/extrema_kernels.h"
#include "codec-engine/g723/filter_cores.h"
#include "codec-engine/g723/lag_kernels.h"
#include "codec-engine/g723/mmx_cores.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

using engine_test::HostRunsSlot;

namespace {

// A 16-byte-aligned vector of samples with room before and after.
class Aligned
{
public:
  explicit Aligned(size_t size) : words_(size + 64, 0) {}
  // The sample at index 0 lies at byte offset shift (even) from a 16-byte
  // boundary, 16 samples into the buffer.
  int16_t * at(size_t shift = 0)
  {
    const uintptr_t base = (reinterpret_cast<uintptr_t>(words_.data()) + 31) & ~uintptr_t(15);
    return reinterpret_cast<int16_t *>(base) + 8 + shift / 2;
  }

private:
  std::vector<int16_t> words_;
};

struct PulseCopies
{
  int slot;
  decltype(&PulseCorrMatrixI32_Sse2) matrix;
  decltype(&PulseCorrMatrixRoundI16_Sse2) rounded;
  decltype(&PulseSignAbsI16_Sse2) signAbs;
  decltype(&PulsePairSearchI16_Sse2) pairs16;
  decltype(&PulsePairSearchI32_Sse2) pairs32;
  decltype(&AutoCorrLagsRoundSatI16_Sse2) lagsRoundSat;
};

#define PULSE_COPIES(slot, s) \
  { slot, PulseCorrMatrixI32_##s, PulseCorrMatrixRoundI16_##s, PulseSignAbsI16_##s, PulsePairSearchI16_##s, \
    PulsePairSearchI32_##s, AutoCorrLagsRoundSatI16_##s }

const PulseCopies pulseCopies[] = {
  PULSE_COPIES(1, Sse2), PULSE_COPIES(2, Sse3), PULSE_COPIES(3, Ssse3), PULSE_COPIES(4, Sse41), PULSE_COPIES(5, Avx),
};

struct WideCopies
{
  int slot;
  decltype(&AutoCorrHistoryI32_Sse41) history;
  decltype(&FirQ15RoundI16_Sse41) fir;
  decltype(&AutoCorrLagsShiftI32_Sse41) lagsShift;
};

const WideCopies wideCopies[] = {
  { 4, AutoCorrHistoryI32_Sse41, FirQ15RoundI16_Sse41, AutoCorrLagsShiftI32_Sse41 },
  { 5, AutoCorrHistoryI32_Avx, FirQ15RoundI16_Avx, AutoCorrLagsShiftI32_Avx },
};

// The shifted autocorrelation under its other names (one lag or two per
// pass), which answer the same.
const struct { int slot; decltype(&AutoCorrLagsShiftI32_Sse41) lagsShift; } shiftedCopies[] = {
  { 3, AutoCorrLagsShiftedI16Core_Ssse3 }, { 4, AutoCorrLagsShiftI32_Sse41 }, { 4, AutoCorrLagsShiftedI16Core2_Sse41 },
  { 5, AutoCorrLagsShiftI32_Avx }, { 5, AutoCorrLagsShiftedI16Core2_Avx },
};

// The best-lag and forward-lag kernels of one shape, whatever their names.
struct LagCopy
{
  int slot;
  const char * name;
  int32_t (*best40By3)(const int16_t *, const int16_t *, int32_t *);
  void (*forward)(const int16_t *, int32_t, const int16_t *, int32_t *, int32_t);
  void (*forward80)(const int16_t *, const int16_t *, int32_t *, int32_t);
};

int32_t BackLagMax40By3Sse41(const int16_t * a, const int16_t * b, int32_t * max)
{
  // The general search at the fixed shape answers the same.
  int32_t general = 0;
  const int32_t lag = CrossCorrBackLagMaxI16_Sse41(a, 40, b, 3, &general);
  const int32_t fixed = CrossCorrBackLagMax40By3I16_Sse41(a, b, max);
  EXPECT_EQ(lag, fixed);
  EXPECT_EQ(general, *max);
  return fixed;
}

int32_t BackLagMax40By3Avx(const int16_t * a, const int16_t * b, int32_t * max)
{
  int32_t general = 0;
  const int32_t lag = CrossCorrBackLagMaxI16_Avx(a, 40, b, 3, &general);
  const int32_t fixed = CrossCorrBackLagMax40By3I16_Avx(a, b, max);
  EXPECT_EQ(lag, fixed);
  EXPECT_EQ(general, *max);
  return fixed;
}

const LagCopy lagCopies[] = {
  { 3, "forward Ssse3", MaxCrossCorrLag40By3I16_Ssse3, CrossCorrLagsForwardI16_Ssse3, CrossCorrLagsForward80I16_Ssse3 },
  { 4, "forward Sse41", MaxCrossCorrLag40By3I16_Sse41, CrossCorrLagsForwardI16_Sse41, CrossCorrLagsForward80I16_Sse41 },
  { 5, "forward Avx", MaxCrossCorrLag40By3I16_Avx, CrossCorrLagsForwardI16_Avx, CrossCorrLagsForward80I16_Avx },
  { 4, "doubled Sse41", BackLagMax40By3Sse41, CrossCorrLagsDoubledI16_Sse41, CrossCorrLagsDoubled80I16_Sse41 },
  { 5, "doubled Avx", BackLagMax40By3Avx, CrossCorrLagsDoubledI16_Avx, CrossCorrLagsDoubled80I16_Avx },
};

int32_t Position(int32_t track, int32_t index)
{
  return 2 * track + 10 * index;
}

} // namespace

TEST(G723UnselectedKernels, PulseSignTableRows)
{
  EXPECT_EQ(2048u, sizeof(PulseSignTable));
  const struct { int row; int16_t words[4]; } rows[] = {
    { 0x00, { 1, 1, 1, 1 } }, { 0xFF, { -1, -1, -1, -1 } }, { 0x03, { -1, 1, 1, 1 } },
    { 0xC0, { 1, 1, 1, -1 } }, { 0x01, { 0, 1, 1, 1 } }, { 0x9C, { 1, -1, 0, 0 } },
  };
  for (const auto & r : rows)
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(r.words[k], PulseSignTable.rows[r.row][k]) << r.row << " " << k;
}

// A unit impulse gives 1 in every energy and in the cross terms of equal
// positions; full-scale samples wrap the sums; the rounded matrix rounds to
// the nearest and offsets the cross terms by 0x4000.
TEST(G723UnselectedKernels, PulseCorrelationMatrices)
{
  static const int pairs[8][2] = { { 0, 1 }, { 1, 1 }, { 0, 3 }, { 3, 4 }, { 1, 2 }, { 1, 3 }, { 1, 4 }, { 2, 3 } };
  for (const PulseCopies & k : pulseCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int16_t h[80] = { 1 };
    int32_t out[552];
    k.matrix(h, out);
    for (int i = 0; i < 40; ++i)
      EXPECT_EQ(1, out[i]);
    for (int b = 0; b < 8; ++b)
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
          EXPECT_EQ(Position(pairs[b][0], i) == Position(pairs[b][1], j) ? 1 : 0, out[40 + 64 * b + 8 * i + j])
            << b << " " << i << " " << j;

    // A ramp: energies shrink with the position, block (1, 1) holds the
    // energies of track 1 on its diagonal, and a cross term is the sum
    // over the overlap.
    for (int i = 0; i < 80; ++i)
      h[i] = static_cast<int16_t>(i + 1);
    k.matrix(h, out);
    int64_t e0 = 0, c = 0;
    for (int a = 0; a < 80; ++a)
      e0 += (a + 1) * (a + 1);
    for (int a = 0; a <= 79 - 12; ++a)   // positions 2 (track 1) and 12 (track 1, index 1)
      c += (a + 1) * (a + 11);
    EXPECT_EQ(e0, out[0]);
    EXPECT_EQ(c, out[40 + 64 + 1]);
    for (int p = 0; p < 8; ++p)
      EXPECT_EQ(out[8 + p], out[40 + 64 + 9 * p]);

    for (int16_t & v : h)
      v = -32768;
    k.matrix(h, out);
    EXPECT_EQ(0, out[0]);   // 80 x 2^30 wraps to 0

    int16_t diag[40];
    int32_t cross[320];
    memset(h, 0, sizeof(h));
    k.rounded(h, diag, cross);
    for (int16_t d : diag)
      EXPECT_EQ(0, d);
    for (int32_t x : cross)
      EXPECT_EQ(0x4000, x);
    for (const auto & r : { std::pair<int16_t, int16_t>{ 181, 0 }, { 182, 1 }, { 256, 1 }, { -32768, 16384 } }) {
      h[0] = r.first;
      k.rounded(h, diag, cross);
      EXPECT_EQ(r.second, diag[0]) << r.first;
    }
    h[0] = 3;
    h[2] = 5;
    h[10] = 7;
    k.rounded(h, diag, cross);
    EXPECT_EQ(0x4000 + 15, cross[0]);              // (0, 1): positions 0 and 2
    EXPECT_EQ(0x4000 + 35, cross[4 * 64]);         // (4, 0): positions 8 and 0
    EXPECT_EQ(0x4000, cross[64 + 1]);              // (1, 2): positions 2 and 14

  }
}

TEST(G723UnselectedKernels, PulseSignsAndMagnitudes)
{
  for (const PulseCopies & k : pulseCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int16_t d[40], sign[40], mag[40];
    const int16_t values[] = { -32768, 0, 5, -5, 32767, -32767, -1, 1 };
    for (int i = 0; i < 40; ++i)
      d[i] = values[i % 8];
    k.signAbs(d, sign, mag);
    const int16_t signs[] = { -1, 1, 1, -1, 1, -1, -1, 1 };
    const int16_t mags[] = { -32768, 0, 5, 5, 32767, 32767, 1, 1 };
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(signs[i % 8], sign[i]) << i;
      EXPECT_EQ(mags[i % 8], mag[i]) << i;
    }
  }
}

// The pair searches: the best pair's positions and energy, the first of
// equal scores, saturation of the 16-bit sums, and a caller's score that no
// pair beats.
TEST(G723UnselectedKernels, PulsePairSearches)
{
  for (const PulseCopies & k : pulseCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int16_t d[80] = {};
    int16_t eA[8], eB[8], X[8][8];
    for (int i = 0; i < 8; ++i) {
      eA[i] = 100;
      eB[i] = 100;
      for (int j = 0; j < 8; ++j)
        X[i][j] = 50;
    }
    const int16_t pos[2] = { 1, 3 };
    d[1 + 5 * 2] = 3000;
    d[3 + 5 * 6] = 3000;
    d[1 + 5 * 5] = 3000;   // (5, 6) scores the same as (2, 6): the first wins
    const int16_t ps = 10;
    int16_t alp = 200, outA = -1, outB = -1;
    k.pairs16(pos, &ps, &alp, &outA, &outB, d, eA, eB, X);
    EXPECT_EQ(1 + 5 * 2, outA);
    EXPECT_EQ(3 + 5 * 6, outB);
    EXPECT_EQ(50 + 100 + 200 + 100, alp);

    // Energies saturate at 32767 rather than wrap negative.
    for (auto & row : X)
      for (int16_t & v : row)
        v = 32767;
    alp = 200;
    k.pairs16(pos, &ps, &alp, &outA, &outB, d, eA, eB, X);
    EXPECT_EQ(1 + 5 * 2, outA);
    EXPECT_EQ(3 + 5 * 6, outB);
    EXPECT_EQ(32767, alp);

    int32_t eA32[8], eB32[8], X32[8][8];
    for (int i = 0; i < 8; ++i) {
      eA32[i] = 160;
      eB32[i] = 160;
      for (int j = 0; j < 8; ++j)
        X32[i][j] = 80;
    }
    memset(d, 0, sizeof(d));
    d[0 + 5 * 4] = 2000;
    d[2 + 5 * 1] = 2000;
    int16_t num = 32767, den = 1, a = -1, b = -1;
    EXPECT_EQ(0, k.pairs32(d, eA32, X32, eB32, 0, 2, &b, &a, &num, &den));
    EXPECT_EQ(32767, num);
    EXPECT_EQ(1, den);
    EXPECT_EQ(-1, a);
    EXPECT_EQ(-1, b);
    num = -1;
    EXPECT_EQ(1, k.pairs32(d, eA32, X32, eB32, 0, 2, &b, &a, &num, &den));
    EXPECT_EQ(0 + 5 * 4, a);
    EXPECT_EQ(2 + 5 * 1, b);
    EXPECT_EQ((4000 * 4000) >> 15, num);
    EXPECT_EQ((2 * 80 + 160 + 160) >> 4, den);
  }
}

// The saturating one-accumulator autocorrelation and the shifted one: lags
// at or beyond the length give 0, full-scale sums saturate or wrap.
TEST(G723UnselectedKernels, LaggedAutocorrelations)
{
  Aligned buffer(64);
  int16_t * x = buffer.at();
  for (const PulseCopies & k : pulseCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    for (int i = 0; i < 6; ++i)
      x[i] = 32767;
    int16_t out[8] = { 77, 0, 0, 0, 0, 0, 0, 0 };
    k.lagsRoundSat(x, out, 6, 8, 1);
    EXPECT_EQ(77, out[0]);
    EXPECT_EQ(32767, out[1]);   // five products saturate
    EXPECT_EQ(0, out[6]);
    EXPECT_EQ(0, out[7]);
    for (int i = 0; i < 6; ++i)
      x[i] = static_cast<int16_t>(i + 1);
    k.lagsRoundSat(x, out, 6, 3, 16);
    EXPECT_EQ(1 * 2 + 2 * 3 + 3 * 4 + 4 * 5 + 5 * 6, out[1]);   // shift 16 then the upper half
    EXPECT_EQ(1 * 3 + 2 * 4 + 3 * 5 + 4 * 6, out[2]);
  }
  for (const auto & k : shiftedCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    for (int i = 0; i < 6; ++i)
      x[i] = static_cast<int16_t>(i + 1);
    int32_t out[6];
    k.lagsShift(x, 5, out, 5, 1);
    EXPECT_EQ(2 * (1 * 2 + 2 * 3 + 3 * 4 + 4 * 5 + 5 * 6), out[0]);
    EXPECT_EQ(2 * (1 * 3 + 2 * 4 + 3 * 5 + 4 * 6), out[1]);
    EXPECT_EQ(2 * (1 * 6), out[4]);
    k.lagsShift(x, 5, out, 2, 32);
    EXPECT_EQ(0, out[0]);
    for (int i = 0; i < 6; ++i)
      x[i] = 32767;
    k.lagsShift(x, 4, out, 1, 0);
    EXPECT_EQ(static_cast<int32_t>(4u * 32767u * 32767u), out[0]);   // wraps negative
  }
}

TEST(G723UnselectedKernels, HistoryAutocorrelationAndFourTapFilter)
{
  for (const WideCopies & k : wideCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    Aligned buffer(64), scratchBuffer(64);
    int16_t * scratch = scratchBuffer.at();
    int16_t * x = buffer.at();
    for (int i = -4; i < 21; ++i)
      x[i] = static_cast<int16_t>(3 * i - 7);
    int32_t out[4];
    // Lags read the samples before x; lag 0 is the energy alone. An aligned
    // x leaves the scratch alone.
    scratch[0] = 12345;
    k.history(x, 21, out, 4, scratch);
    EXPECT_EQ(12345, scratch[0]);
    for (int l = 0; l < 4; ++l) {
      int32_t expected = 0;
      for (int i = 0; i < 21; ++i)
        expected += x[i] * x[i - l];
      EXPECT_EQ(expected, out[l]) << l;
    }
    k.history(x + 1, 7, out, 1, scratch);
    EXPECT_EQ(x[1], scratch[0]);
    EXPECT_EQ(x[7], scratch[6]);
    for (int i = 0; i < 8; ++i)
      x[i] = 32767;
    k.history(x, 8, out, 1, scratch);
    EXPECT_EQ(INT32_MAX, out[0]);

    // The four-tap filter: saturation, halves rounded up, the tap rows.
    const int16_t full[4] = { 32767, 32767, 0, 0 }, half[4] = { 16384, 0, 0, 0 };
    int16_t y[7];
    for (int i = 0; i < 10; ++i)
      x[i] = 32767;
    k.fir(full, x, 99, y, 7, scratch);
    for (int16_t v : y)
      EXPECT_EQ(32767, v);
    const int16_t in[7] = { 3, -3, 1, -1, 32767, -32768, 0 };
    memcpy(x, in, sizeof(in));
    k.fir(half, x, 4, y, 7, scratch);
    const int16_t halves[7] = { 2, -1, 1, 0, 16384, -16384, 0 };
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(halves[i], y[i]) << i;
    for (int r = 0; r < 4; ++r)
      for (int w = 0; w < 8; ++w)
        EXPECT_EQ(w >= r && w < r + 4 ? half[w - r] : 0, scratch[8 * r + w]) << r << " " << w;
    const int32_t * rounding = reinterpret_cast<const int32_t *>(scratch + 32);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(0x4000, rounding[i]);
    scratch[0] = 999;
    k.fir(half, x, 4, y, 3, scratch);   // fewer than four outputs: no rows
    EXPECT_EQ(999, scratch[0]);
    EXPECT_EQ(2, y[0]);
    EXPECT_EQ(-1, y[1]);
  }
}

// The best-lag searches and the doubled forward lags, under each name.
TEST(G723UnselectedKernels, BestLagAndForwardLags)
{
  for (const LagCopy & k : lagCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.name);
    Aligned xs(128), ys(160);
    int16_t * x = xs.at();
    int16_t * y = ys.at();
    int32_t max = 0;
    // Three equal correlations (all zero): index 0.
    EXPECT_EQ(0, k.best40By3(x, y, &max));
    EXPECT_EQ(0, max);
    // Lag 1 and lag 2 equal and largest: the smaller lag.
    x[5] = 100;
    y[4] = 7;
    y[3] = 7;
    EXPECT_EQ(1, k.best40By3(x, y, &max));
    EXPECT_EQ(1400, max);
    // Exactly 2^30 doubles to the top; -2^30 to the bottom.
    memset(y - 8, 0, 60 * sizeof(int16_t));
    x[5] = 0;
    x[0] = -32768;
    y[0] = -32768;
    EXPECT_EQ(0, k.best40By3(x, y, &max));
    EXPECT_EQ(INT32_MAX, max);
    x[0] = x[1] = -32768;
    y[-2] = y[-1] = y[0] = y[1] = 16384;
    EXPECT_EQ(0, k.best40By3(x, y, &max));
    EXPECT_EQ(INT32_MIN, max);
    y[-2] = y[-1] = y[0] = y[1] = 0;
    x[0] = x[1] = 0;

    // Forward lags: every residue of y gives the same, lengths with a
    // remainder of 32..39 modulo 40 sum every product, doubling saturates.
    std::mt19937 random(7);
    for (int i = 0; i < 120; ++i)
      x[i] = static_cast<int16_t>(random() % 2001) - 1000;
    std::vector<int16_t> signal(130);
    for (int16_t & v : signal)
      v = static_cast<int16_t>(random() % 2001) - 1000;
    for (int len : { 1, 39, 40, 75, 80, 119 }) {
      int32_t expected[5];
      for (int lag = 0; lag < 5; ++lag) {
        int64_t sum = 0;
        for (int i = 0; i < len; ++i)
          sum += x[i] * signal[i + lag];
        expected[lag] = static_cast<int32_t>(2 * sum);
      }
      for (size_t shift = 0; shift < 16; shift += 2) {
        int16_t * at = ys.at(shift);
        memcpy(at, signal.data(), signal.size() * sizeof(int16_t));
        int32_t out[5];
        k.forward(x, len, at, out, 5);
        for (int lag = 0; lag < 5; ++lag)
          EXPECT_EQ(expected[lag], out[lag]) << len << " " << shift << " " << lag;
        if (len == 80) {
          k.forward80(x, at, out, 5);
          for (int lag = 0; lag < 5; ++lag)
            EXPECT_EQ(expected[lag], out[lag]) << shift << " " << lag;
        }
      }
    }
    int32_t out[2] = { 5, 5 };
    k.forward(x, 10, y, out, 0);
    EXPECT_EQ(5, out[0]);
    x[0] = x[1] = -32768;
    y[0] = -32768;
    k.forward(x, 1, y, out, 1);
    EXPECT_EQ(INT32_MAX, out[0]);
    y[0] = y[1] = 32767;
    k.forward(x, 2, y, out, 1);
    EXPECT_EQ(INT32_MIN, out[0]);
  }
}

namespace {

struct MmxCopies
{
  int slot;
  decltype(&AddWeightedI16CoreMmx_Sse3) addWeighted;
  decltype(&AddWeightedTruncI16CoreMmx_Sse3) addWeightedTrunc;
  decltype(&MulConstShiftRoundI16CoreMmx_Sse3) mulConst;
  decltype(&GaussNoiseI16CoreMmx_Sse3) gauss;
};

// The SSE2, SSE4.1 and AVX modules' names of the same four cores.
const MmxCopies mmxCopies[] = {
  { 1, WeightedSumRoundI16Core_Sse2, WeightedSumShiftI16Core_Sse2, MulConstShiftRoundI16Core_Sse2,
    GaussianNoiseI16Core_Sse2 },
  { 2, AddWeightedI16CoreMmx_Sse3, AddWeightedTruncI16CoreMmx_Sse3, MulConstShiftRoundI16CoreMmx_Sse3,
    GaussNoiseI16CoreMmx_Sse3 },
  { 3, AddWeightedI16CoreMmx_Ssse3, AddWeightedTruncI16CoreMmx_Ssse3, MulConstShiftRoundI16CoreMmx_Ssse3,
    GaussNoiseI16CoreMmx_Ssse3 },
  { 4, AddWeightedRoundShiftI16Core_Sse41, AddWeightedShiftI16Core_Sse41, MulConstRoundShiftI16Core_Sse41,
    RandomSum12I16Core_Sse41 },
  { 5, AddWeightedRoundShiftI16Core_Avx, AddWeightedShiftI16Core_Avx, MulConstRoundShiftI16Core_Avx,
    RandomSum12I16Core_Avx },
};

// One step of the 16-bit generator the noise tables jump along.
uint16_t Next(uint16_t s)
{
  return static_cast<uint16_t>(s * 521u + 259u);
}

// Multiplier and increment of n steps at once.
void Jump(int n, int16_t & mul, int16_t & add)
{
  uint16_t m = 1, a = 0;
  for (int i = 0; i < n; ++i) {
    m = static_cast<uint16_t>(m * 521u);
    a = Next(a);
  }
  mul = static_cast<int16_t>(m);
  add = static_cast<int16_t>(a);
}

} // namespace

// Weights count by their low 16 bits; sums wrap, shifts keep the sign and
// results saturate; every length's tail is covered.
TEST(G723UnselectedKernels, WeightingCores)
{
  for (const MmxCopies & k : mmxCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    const int16_t x[7] = { 1000, -1000, 32767, -32768, 3, -3, 0 };
    const int16_t y[7] = { 10, 20, 32767, -32768, 1, 1, 7 };
    for (int len : { 1, 2, 3, 5, 7 }) {
      int16_t out[8];
      for (int16_t & v : out)
        v = 111;
      k.addWeighted(x, 0x10002, y, -1, out, len, 1, 1);   // weights 2 and -1
      const int16_t weighted[7] = { 995, -1010, 16384, -16384, 3, -3, -3 };
      for (int i = 0; i < len; ++i)
        EXPECT_EQ(weighted[i], out[i]) << len << " " << i;
      EXPECT_EQ(111, out[len]);
      k.addWeightedTrunc(x, 3, y, 3, out, len, 1);
      const int16_t truncated[7] = { 1515, -1470, 32767, -32768, 5, -4, 10 };
      for (int i = 0; i < len; ++i)
        EXPECT_EQ(truncated[i], out[i]) << len << " " << i;
      k.mulConst(x, static_cast<int32_t>(0xFFFF7FFFu), out, len, 15, 16384);
      const int16_t scaled[7] = { 1000, -1000, 32766, -32767, 3, -3, 0 };
      for (int i = 0; i < len; ++i)
        EXPECT_EQ(scaled[i], out[i]) << len << " " << i;
    }
    int16_t out[1];
    k.mulConst(x + 3, -32768, out, 1, 40, 0);   // 2^30 shifted by 31: 0
    EXPECT_EQ(0, out[0]);
  }
}

// Each value is the sum of twelve consecutive generator values over 128; a
// length of 5 writes five values and moves the seed on by two whole blocks.
TEST(G723UnselectedKernels, GaussNoiseWritesOnlyItsLength)
{
  int16_t mul[48], add[48];
  for (int j = 0; j < 4; ++j) {
    for (int k = 0; k < 11; ++k)
      Jump(k + 1, mul[4 * k + j], add[4 * k + j]);
    Jump(12 * (j + 1), mul[44 + j], add[44 + j]);
  }
  for (const MmxCopies & k : mmxCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int16_t seed = 12345;
    int16_t out[8];
    for (int16_t & v : out)
      v = -7;
    k.gauss(&seed, out, mul, add, 5);
    uint16_t s = 12345;
    for (int i = 0; i < 8; ++i) {
      int32_t sum = 0;
      for (int n = 0; n < 12; ++n) {
        s = Next(s);
        sum += static_cast<int16_t>(s);
      }
      EXPECT_EQ(i < 5 ? static_cast<int16_t>(sum >> 7) : -7, out[i]) << i;
    }
    EXPECT_EQ(static_cast<int16_t>(s), seed);
    k.gauss(&seed, out, mul, add, 0);
    EXPECT_EQ(static_cast<int16_t>(s), seed);
  }
}

namespace {

// The synthesis recursion written out: v = (c0 x[n] - sum c[k] y[n-k] +
// round) >> shift, y fed back saturated or wrapped.
std::vector<int16_t> Synthesis(const int16_t * c, const int16_t * x, const int16_t * memory, int count, int shift,
                               bool saturate, bool * saturated = nullptr)
{
  std::vector<int16_t> y(memory, memory + 10);
  for (int n = 0; n < count; ++n) {
    int64_t acc = static_cast<int64_t>(c[0]) * x[n] + (int64_t{ 1 } << (shift - 1));
    for (int k = 1; k <= 10; ++k)
      acc -= static_cast<int64_t>(c[k]) * y[10 + n - k];
    const int32_t v = static_cast<int32_t>(static_cast<int32_t>(acc) >> shift);
    const int16_t out = saturate ? static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v)
                                 : static_cast<int16_t>(v);
    if (saturated && out != v)
      *saturated = true;
    y.push_back(out);
  }
  return std::vector<int16_t>(y.begin() + 10, y.end());
}

struct SynthesisCopies
{
  int slot;
  decltype(&G723SynthesisFilterCore_Sse2) core;
  decltype(&G723SynthesisFilterWrapCore_Sse2) wrap;
  decltype(&G723AllPoleFilter60WrapCore_Sse2) allPoleWrap;
};

const SynthesisCopies synthesisCopies[] = {
  { 1, G723SynthesisFilterCore_Sse2, G723SynthesisFilterWrapCore_Sse2, G723AllPoleFilter60WrapCore_Sse2 },
  { 2, G723SynthesisFilterCore_Sse3, G723SynthesisFilterWrapCore_Sse3, G723AllPoleFilter60WrapCore_Sse3 },
  { 3, G723SynthesisFilterCore_Ssse3, G723SynthesisFilterWrapCore_Ssse3, G723AllPoleFilter60WrapCore_Ssse3 },
};

const int16_t lpc[11] = { 4096, -3000, 1500, -700, 300, -100, 50, -20, 10, -5, 2 };
const int16_t history[10] = { 10, -20, 30, -40, 50, -60, 70, -80, 90, -100 };

} // namespace

// Counts 12..15 (every tail), the shift's rounding, the saturating and the
// wrapping store, and the all-pole twin that wraps its fed-back values.
TEST(G723UnselectedKernels, SynthesisCores)
{
  std::vector<int16_t> x(60);
  for (int i = 0; i < 60; ++i)
    x[i] = static_cast<int16_t>((i * 37 % 41 - 20) * 40);
  for (const SynthesisCopies & k : synthesisCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    for (int count : { 12, 13, 14, 15 })
      for (int shift : { 12, 13 }) {
        int16_t y[15], w[15];
        EXPECT_EQ(0, k.core(lpc, x.data(), history, y, count, shift));
        k.wrap(lpc, x.data(), history, w, count, shift);
        const std::vector<int16_t> expected = Synthesis(lpc, x.data(), history, count, shift, true);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), y)) << count << " " << shift;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), w)) << count << " " << shift;
      }
    int16_t y[12];
    k.core(lpc, x.data(), history, y, 12, 7);   // any other shift is 13
    const std::vector<int16_t> at13 = Synthesis(lpc, x.data(), history, 12, 13, true);
    EXPECT_TRUE(std::equal(at13.begin(), at13.end(), y));

    // A loud input saturates, is fed back saturated and raises the flag;
    // the wrapping core keeps the low bits instead.
    const int16_t loud[12] = { 32767, 32767, 32767, 32767, 0, 0, 0, 0, 0, 0, 0, 0 };
    const int16_t gain[11] = { 32767, -16000 };
    bool saturated = false;
    const std::vector<int16_t> clipped = Synthesis(gain, loud, history, 12, 12, true, &saturated);
    ASSERT_TRUE(saturated);
    EXPECT_NE(0, k.core(gain, loud, history, y, 12, 12));
    EXPECT_TRUE(std::equal(clipped.begin(), clipped.end(), y));
    EXPECT_EQ(32767, y[0]);
    k.wrap(gain, loud, history, y, 12, 12);
    const std::vector<int16_t> wrapped = Synthesis(gain, loud, history, 12, 12, false);
    EXPECT_TRUE(std::equal(wrapped.begin(), wrapped.end(), y));
    EXPECT_NE(32767, y[0]);

    // The all-pole twin: the entry's 32-bit sums and memory while nothing
    // leaves 16 bits, over two calls that continue the recursion.
    int16_t c[11];
    c[0] = 4096;
    for (int i = 1; i < 11; ++i)
      c[i] = static_cast<int16_t>(-lpc[i]);
    int16_t memEntry[10], memCore[10];
    memcpy(memEntry, history, sizeof(memEntry));
    memcpy(memCore, history, sizeof(memCore));
    for (int call = 0; call < 2; ++call) {
      int32_t viaEntry[60], viaCore[60];
      engine_test::ScopedCpuSlot slot(k.slot);
      ASSERT_EQ(0, G723AllPoleFilter60(c, x.data(), viaEntry, memEntry));
      k.allPoleWrap(c, x.data(), memCore, viaCore, 60);
      EXPECT_EQ(0, memcmp(viaEntry, viaCore, sizeof(viaCore))) << call;
      EXPECT_EQ(0, memcmp(memEntry, memCore, sizeof(memCore))) << call;
    }
    // A fed-back value beyond 16 bits wraps: 40000 is fed back as -25536.
    const int16_t one[4] = { 20000, 0, 0, 0 };
    const int16_t pass[11] = { 16384, -8192 };
    int16_t mem[10] = {};
    int32_t out[4];
    k.allPoleWrap(pass, one, mem, out, 4);
    EXPECT_EQ(20000 * 16384, out[0]);
    EXPECT_EQ(-8192 * static_cast<int16_t>((20000 * 16384 + 4096) >> 13), out[1]);
  }
}

namespace {

struct TruncCopy
{
  int slot;
  decltype(&SynthesisFilterTruncCore_Sse41) trunc;
  bool anyShift;
};

const TruncCopy truncCopies[] = {
  { 3, SynthesisFilterTruncCore_Ssse3, false },
  { 4, SynthesisFilterTruncCore_Sse41, true },
  { 5, SynthesisFilterTruncCore_Avx, true },
};

struct ResidualCopies
{
  int slot;
  decltype(&LpcResidual40Core_Ssse3) residual;
  decltype(&FirstOrderFirInPlaceI16_Ssse3) fir;
  decltype(&FirstOrderIirI32ToI16_Ssse3) iir32;
  decltype(&FirstOrderIirInPlaceI16_Ssse3) iir;
};

const ResidualCopies residualCopies[] = {
  { 3, LpcResidual40Core_Ssse3, FirstOrderFirInPlaceI16_Ssse3, FirstOrderIirI32ToI16_Ssse3,
    FirstOrderIirInPlaceI16_Ssse3 },
  { 4, LpcResidual40Core_Sse41, FirstOrderFirInPlaceI16_Sse41, FirstOrderIirI32ToI16_Sse41,
    FirstOrderIirInPlaceI16_Sse41 },
  { 5, LpcResidual40Core_Avx, FirstOrderFirInPlaceI16_Avx, FirstOrderIirI32ToI16_Avx, FirstOrderIirInPlaceI16_Avx },
};

struct PoleZeroCopies
{
  int slot;
  decltype(&PoleZeroFilter40Core_Sse41) wrap;
  decltype(&PoleZeroFilter40SatCore_Sse41) sat;
};

const PoleZeroCopies poleZeroCopies[] = {
  { 4, PoleZeroFilter40Core_Sse41, PoleZeroFilter40SatCore_Sse41 },
  { 5, PoleZeroFilter40Core_Avx, PoleZeroFilter40SatCore_Avx },
};

struct ConvolveCopy
{
  int slot;
  decltype(&ConvolveCausalRoundI16Core2_Sse2) convolve;
};

const ConvolveCopy convolveCopies[] = {
  { 1, ConvolveCausalRoundI16Core2_Sse2 }, { 1, ConvolveCausalRoundI16Core_Sse2 },
  { 2, ConvolveCausalRoundI16Core2_Sse3 }, { 2, ConvolveCausalRoundI16Core_Sse3 },
  { 3, ConvolveCausalRoundI16Core2_Ssse3 }, { 4, ConvolveCausalRoundI16Core2_Sse41 },
  { 5, ConvolveCausalRoundI16Core2_Avx },
};

} // namespace

// The truncating synthesis core wraps its outputs; its SSSE3 copy knows the
// shifts 12 and 13 only, the others round by 2^(s-1) for any s.
TEST(G723UnselectedKernels, TruncatingSynthesisCore)
{
  std::vector<int16_t> x(16);
  for (int i = 0; i < 16; ++i)
    x[i] = static_cast<int16_t>((i * 7 % 11 - 5) * 300);
  for (const TruncCopy & k : truncCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int16_t y[16];
    for (int shift : { 12, 13, 5 }) {
      k.trunc(lpc, x.data(), history, y, 16, shift);
      const int used = k.anyShift || shift == 12 ? shift : 13;
      const std::vector<int16_t> expected = Synthesis(lpc, x.data(), history, 16, used, false);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), y)) << shift;
    }
  }
}

TEST(G723UnselectedKernels, ResidualAndFirstOrderFilters)
{
  for (const ResidualCopies & k : residualCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    // The residual reads ten samples before x: a[1] = -4096 differences.
    int16_t input[50], y[40];
    for (int i = 0; i < 50; ++i)
      input[i] = static_cast<int16_t>(i * i);
    int16_t a[11] = { 4096, -4096 };
    k.residual(a, input + 10, y);
    for (int n = 0; n < 40; ++n)
      EXPECT_EQ(2 * (n + 10) - 1, y[n]) << n;
    a[0] = 32767;
    a[1] = 0;
    a[10] = 32767;
    input[0] = input[10] = 32767;
    k.residual(a, input + 10, y);
    EXPECT_EQ(static_cast<int16_t>((2 * 32767 * 32767 + 2048) >> 12), y[0]);   // wraps

    // In-place FIR from the inputs, memory read only; saturation.
    int16_t x[5] = { 100, 200, -300, 32767, -32768 };
    const int16_t memory = 50;
    int16_t mem = memory;
    k.fir(16384, x, 5, 15, 16384, &mem);
    const int16_t fir[5] = { 75, 150, -400, 32767, -32768 };
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(fir[i], x[i]) << i;
    EXPECT_EQ(memory, mem);

    // The IIR from 32-bit inputs clears their low four bits, feeds back its
    // saturated outputs and keeps the last one.
    const int32_t wide[5] = { 4096 * 4 + 15, 0, 0, 1 << 28, -(1 << 28) };
    int16_t out[5];
    mem = 8;
    k.iir32(8192, wide, out, 5, &mem);
    int32_t previous = 8;
    for (int i = 0; i < 5; ++i) {
      const int64_t v = (static_cast<int64_t>(8192) * previous + 4 * (wide[i] & ~15) + 8192) >> 14;
      previous = v > 32767 ? 32767 : v < -32768 ? -32768 : static_cast<int32_t>(v);
      EXPECT_EQ(previous, out[i]) << i;
    }
    EXPECT_EQ(previous, mem);

    int16_t z[4] = { 1000, 0, 0, 32767 };
    mem = 0;
    k.iir(0x10000 | 16384, z, 4, &mem);   // weight 16384: halves the previous output
    EXPECT_EQ(500, z[0]);
    EXPECT_EQ(250, z[1]);
    EXPECT_EQ(125, z[2]);
    EXPECT_EQ(16446, z[3]);
    EXPECT_EQ(16446, mem);
  }
}

TEST(G723UnselectedKernels, PoleZeroFilters)
{
  for (const PoleZeroCopies & k : poleZeroCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    // a = 1 and b = 1 - z^-1 inverted: the pole-zero pair integrates.
    int16_t coef[22] = {};
    coef[0] = 4096;
    coef[11] = 4096;
    coef[12] = -4096;
    int16_t x[50], y[40], mem[10] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 7 };
    for (int i = 0; i < 50; ++i)
      x[i] = static_cast<int16_t>(i < 10 ? 999 : 1000);
    alignas(16) uint8_t scratch[96];
    k.wrap(coef, x, y, mem, scratch);
    for (int n = 0; n < 40; ++n)
      EXPECT_EQ(static_cast<int16_t>(7 + 1000 * (n + 1)), y[n]) << n;   // wraps past 32767
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(y[30 + i], mem[i]);
    int16_t sat[40], satMem[10] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 7 };
    k.sat(coef, x, sat, satMem, scratch);
    for (int n = 0; n < 40; ++n)
      EXPECT_EQ(std::min(7 + 1000 * (n + 1), 32767), sat[n]) << n;
    EXPECT_EQ(32767, satMem[9]);
  }
}

TEST(G723UnselectedKernels, CausalRoundedConvolution)
{
  const int16_t h[4] = { 16384, 16384, 32767, -32768 };
  const int16_t x[4] = { 3, 5, 32767, 32767 };
  for (const ConvolveCopy & k : convolveCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int16_t y[4];
    k.convolve(h, x, y, 4, nullptr);
    for (int i = 0; i < 4; ++i) {
      int32_t acc = 16384;
      for (int j = 0; j <= i; ++j)
        acc = static_cast<int32_t>(static_cast<uint32_t>(acc) + static_cast<uint32_t>(h[j] * x[i - j]));
      EXPECT_EQ(static_cast<int16_t>(acc >> 15), y[i]) << i;
    }
    EXPECT_EQ(2, y[0]);
    EXPECT_EQ(4, y[1]);
  }
}

namespace {

struct Ssse3Copies
{
  int slot;
  decltype(&UpdateFilteredLag40I16_Ssse3) update;
  decltype(&BackwardCorrelateStride5ToI16_Ssse3) stride5;
  decltype(&EnergyI16_Ssse3) energy;
  decltype(&DotProductI16_Ssse3) dot;
};

#define SSSE3_COPIES(slot, s) \
  { slot, UpdateFilteredLag40I16_##s, BackwardCorrelateStride5ToI16_##s, EnergyI16_##s, DotProductI16_##s }

const Ssse3Copies ssse3Copies[] = { SSSE3_COPIES(3, Ssse3), SSSE3_COPIES(4, Sse41), SSSE3_COPIES(5, Avx) };

} // namespace

TEST(G723UnselectedKernels, LagUpdateStrideFiveEnergyAndDot)
{
  for (const Ssse3Copies & k : ssse3Copies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    // Gain 0 moves the vector up and puts 0 in front; element 40 stays.
    int16_t x[40], y[41];
    for (int i = 0; i < 41; ++i)
      y[i] = static_cast<int16_t>(i + 1);
    for (int i = 0; i < 40; ++i)
      x[i] = static_cast<int16_t>(i % 2 ? 32767 : -32768);
    k.update(x, y, 0, 3, 1);
    EXPECT_EQ(0, y[0]);
    for (int i = 1; i < 40; ++i)
      EXPECT_EQ(i, y[i]) << i;
    EXPECT_EQ(41, y[40]);
    k.update(x, y, 0x10000 | 32767, 40, 2);   // gain 32767, shift limited to 31
    EXPECT_EQ(8191, y[0]);
    EXPECT_EQ(0 + ((32767 * 32767) >> 31), y[1]);
    EXPECT_EQ(1 + ((32767 * -32768) >> 31), y[2]);
    k.update(x, y, 32767, 0, 0);   // each product saturates, then the sum
    EXPECT_EQ(32767, y[0]);
    EXPECT_EQ(32767, y[1]);
    EXPECT_EQ(-32768, y[2]);

    // Every fifth lag of the backward correlation, rounded and wrapped;
    // lags past the response give the empty sum.
    Aligned hs(64), ts(64);
    int16_t * h = hs.at(2);
    int16_t * t = ts.at();
    for (int i = 0; i < 20; ++i) {
      h[i] = static_cast<int16_t>(100 * (i + 1));
      t[i] = static_cast<int16_t>(i % 3 == 0 ? 1000 : -700);
    }
    int16_t scratch[32] = {}, out[6];
    k.stride5(h, 20, t, out, 6, 4, scratch);
    for (int q = 0; q < 6; ++q) {
      int32_t sum = 0;
      for (int j = 0; j < 20 - 5 * q; ++j)
        sum += t[5 * q + j] * h[j];
      EXPECT_EQ(static_cast<int16_t>((sum + 8) >> 4), out[q]) << q;
    }
    EXPECT_EQ(0, out[4]);
    EXPECT_EQ(h[0], scratch[0]);   // h was not aligned
    EXPECT_EQ(h[19], scratch[19]);

    const int16_t loud[3] = { 32767, 32767, 32767 };
    int32_t energy = 0;
    EXPECT_EQ(0, k.energy(loud, 2, &energy));
    EXPECT_EQ(2 * 32767 * 32767, energy);
    EXPECT_EQ(12, k.energy(loud, 3, &energy));
    EXPECT_EQ(INT32_MAX, energy);
    const int16_t other[3] = { -32768, -32768, 5 };
    int32_t dot = 0;
    k.dot(loud, other, 3, &dot);
    EXPECT_EQ(2 * 32767 * -32768 + 5 * 32767, dot);
  }
}

namespace {

struct ExtremumCopies
{
  int slot;
  decltype(&MinIndexI32Core_Sse2) minIndex32;
  decltype(&MinI32Core_Sse2) min32;
  decltype(&MinAbsI16Core_Sse2) minAbs16;
  decltype(&MaxAbsMinMaxI16Core_Sse2) maxAbs16;
  decltype(&MinAbsIndexI16Core_Sse2) minAbsIndex16;
  decltype(&MaxAbsMinIndexI16Core_Sse2) maxAbsMinIndex16;
  decltype(&MinAbsI32Core_Sse2) minAbs32;
  decltype(&MaxAbsMinMaxI32Core_Sse2) maxAbs32;
};

#define EXTREMUM_COPIES(slot, s) \
  { slot, MinIndexI32Core_##s, MinI32Core_##s, MinAbsI16Core_##s, MaxAbsMinMaxI16Core_##s, MinAbsIndexI16Core_##s, \
    MaxAbsMinIndexI16Core_##s, MinAbsI32Core_##s, MaxAbsMinMaxI32Core_##s }

const ExtremumCopies extremumCopies[] = { EXTREMUM_COPIES(1, Sse2), EXTREMUM_COPIES(2, Sse3),
                                          EXTREMUM_COPIES(3, Ssse3), EXTREMUM_COPIES(4, Sse41),
                                          EXTREMUM_COPIES(5, Avx) };

} // namespace

// First occurrences win; the most negative value counts as the largest
// positive one.
TEST(G723UnselectedKernels, ExtremumKernels)
{
  for (const ExtremumCopies & k : extremumCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    const int32_t wide[7] = { 5, -9, 3, -9, INT32_MIN + 1, 4, INT32_MIN };
    int32_t value = 0, index = -1;
    k.minIndex32(wide, 7, &value, &index);
    EXPECT_EQ(INT32_MIN, value);
    EXPECT_EQ(6, index);
    k.minIndex32(wide, 4, &value, &index);
    EXPECT_EQ(-9, value);
    EXPECT_EQ(1, index);
    k.min32(wide, 3, &value);
    EXPECT_EQ(-9, value);
    k.minAbs32(wide, 7, &value);
    EXPECT_EQ(3, value);
    k.maxAbs32(wide, 7, &value);
    EXPECT_EQ(INT32_MAX, value);
    k.maxAbs32(wide, 3, &value);
    EXPECT_EQ(9, value);

    const int16_t narrow[6] = { 7, -32768, -2, 2, 32767, -5 };
    int16_t v16 = 0;
    k.minAbs16(narrow, 6, &v16);
    EXPECT_EQ(2, v16);
    k.maxAbs16(narrow, 6, &v16);
    EXPECT_EQ(32767, v16);
    k.maxAbs16(narrow + 2, 2, &v16);
    EXPECT_EQ(2, v16);
    k.minAbsIndex16(narrow, 6, &v16, &index);
    EXPECT_EQ(2, v16);
    EXPECT_EQ(2, index);   // -2 comes before 2
    const int16_t loud[3] = { 32767, -32768, 32767 };
    k.minAbsIndex16(loud + 1, 2, &v16, &index);
    EXPECT_EQ(32767, v16);
    EXPECT_EQ(0, index);   // -32768 counts as 32767
    k.maxAbsMinIndex16(narrow, 6, &v16, &index);
    EXPECT_EQ(32767, v16);
    EXPECT_EQ(1, index);
  }
}

TEST(G723UnselectedKernels, SixtyFourBitEnergyAndDotProduct)
{
  const struct { int slot; decltype(&EnergyScaledI16ToI64_Sse2) energy; decltype(&DotProductStep2I16ToI64_Sse2) dot; }
    copies[] = { { 1, EnergyScaledI16ToI64_Sse2, DotProductStep2I16ToI64_Sse2 },
                 { 2, EnergyScaledI16ToI64_Sse3, DotProductStep2I16ToI64_Sse3 } };
  std::vector<int16_t> full(101, -32768);
  full[100] = 3;
  for (const auto & k : copies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int64_t out = 0;
    k.energy(full.data(), 101, 0, &out);
    EXPECT_EQ(100 * (int64_t{ 1 } << 30) + 9, out);   // beyond 32 bits, exact
    k.energy(full.data(), 101, -3, &out);
    EXPECT_EQ(100 * (int64_t{ 1 } << 30) + 9, out);
    k.energy(full.data(), 101, 1, &out);
    EXPECT_EQ(100 * (int64_t{ 1 } << 28) + 1, out);
    k.energy(full.data(), 101, 20, &out);   // only the sign is left
    EXPECT_EQ(100, out);
    k.dot(full.data(), full.data(), 101, &out);
    EXPECT_EQ(50 * (int64_t{ 1 } << 30) + 9, out);   // 2k < 101: samples 0, 2, ..., 100
    k.dot(full.data(), full.data(), 100, &out);
    EXPECT_EQ(50 * (int64_t{ 1 } << 30), out);
  }
}

TEST(G723UnselectedKernels, NormalisedAutocorrelation)
{
  const struct { int slot; decltype(&AutocorrNormalizedI16_Sse2) run; } copies[] = {
    { 1, AutocorrNormalizedI16_Sse2 }, { 2, AutocorrelationNormalizedI16_Sse3 },
    { 3, AutocorrelationNormalizedI16_Ssse3 }, { 4, AutocorrelationNormalizedI16_Sse41 },
    { 5, AutocorrelationNormalizedI16_Avx },
  };
  for (const auto & k : copies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    const int16_t x[8] = { 1000, -500, 250, 0, 0, 7, 0, 0 };
    int32_t r[3] = {}, e = -1;
    ASSERT_EQ(0, k.run(x, 8, r, 3, &e));
    const int32_t t = 2 * (1000 * 1000 + 500 * 500 + 250 * 250 + 49) + 1;
    EXPECT_EQ(9, e);   // t has 22 bits
    EXPECT_EQ(t << 9, r[0]);
    EXPECT_EQ((2 * (1000 * -500 + -500 * 250)) * 512, r[1]);
    EXPECT_EQ((2 * 1000 * 250) * 512, r[2]);

    // An energy of 2^30, and a lane past 2^30 after 16 samples, write
    // nothing.
    std::vector<int16_t> loud(16, 16384);
    int32_t untouched[2] = { 5, 5 };
    e = 77;
    EXPECT_EQ(12, k.run(loud.data(), 4, untouched, 2, &e));
    EXPECT_EQ(12, k.run(loud.data(), 16, untouched, 2, &e));
    EXPECT_EQ(5, untouched[0]);
    EXPECT_EQ(77, e);
  }
}

TEST(G723UnselectedKernels, ExcitationUpdateAndQ15Filters)
{
  const struct { int slot; decltype(&FilteredExcitationUpdate40I16_Sse2) update; } updates[] = {
    { 1, FilteredExcitationUpdate40I16_Sse2 }, { 2, UpdateFilteredExcitation40I16_Sse3 },
    { 3, UpdateFilteredExcitation40I16_Ssse3 }, { 4, UpdateFilteredExcitation40I16_Sse41 },
    { 5, UpdateFilteredExcitation40I16_Avx },
  };
  int16_t h[40];
  for (int16_t & v : h)
    v = 32767;
  for (const auto & k : updates) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int16_t y[40];
    for (int i = 0; i < 40; ++i)
      y[i] = static_cast<int16_t>(i == 5 ? 32767 : i);
    // 32767 x 32767 keeps its low 16 bits: 1 is added, saturating.
    k.update(h, y, 32767, 0, 3);
    EXPECT_EQ(4095, y[0]);
    EXPECT_EQ(1, y[1]);
    EXPECT_EQ(5, y[5]);
    EXPECT_EQ(32767, y[6]);   // 32767 + 1
    EXPECT_EQ(39, y[39]);
    k.update(h, y, 0, 0, 0);
    EXPECT_EQ(0, y[0]);
    EXPECT_EQ(4095, y[1]);
  }

  const struct { int slot; decltype(&FirQ15I16_Sse3) fir; bool pairs; } firs[] = {
    { 1, FirQ15RoundI16_Sse2, false }, { 2, FirQ15I16_Sse3, true }, { 3, FirQ15I16_Ssse3, true },
    { 4, FirQ15I16_Sse41, true }, { 5, FirQ15I16_Avx, true },
  };
  int16_t taps[16] = { 32767, 32767 };
  std::vector<int16_t> x(60, 32767);
  for (const auto & k : firs) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int16_t y[40];
    k.fir(taps, x.data(), 4, y, 3);
    EXPECT_EQ(32767, y[0]);
    EXPECT_EQ(32767, y[1]);
    EXPECT_EQ(k.pairs ? -4 : 32767, y[2]);   // an odd last output of a pair kernel wraps
    k.fir(taps, x.data(), 9, y, 2);          // 16 taps, low 16 bits
    EXPECT_EQ(-4, y[0]);
  }
  const struct { int slot; decltype(&Fir16By40Q15I16_Ssse3) fir; } fixed[] = {
    { 3, Fir16By40Q15I16_Ssse3 }, { 4, Fir16By40Q15I16_Sse41 }, { 5, Fir16By40Q15I16_Avx },
  };
  for (int k = 0; k < 16; ++k)
    taps[k] = static_cast<int16_t>(1000 * (k + 1));
  for (int i = 0; i < 60; ++i)
    x[i] = static_cast<int16_t>(i * 13 - 300);
  for (const auto & k : fixed) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int16_t y[40];
    k.fir(taps, x.data() + 1, y);
    for (int i = 0; i < 40; ++i) {
      int32_t acc = 0x4000;
      for (int t = 0; t < 16; ++t)
        acc += taps[t] * x[1 + i + t];
      EXPECT_EQ(static_cast<int16_t>(acc >> 15), y[i]) << i;
    }
  }
}

// The 64-bit fourth-pulse scan: the last slot that beats the running best,
// ties keeping the earlier one, the energy saturated to 16 bits.
TEST(G723UnselectedKernels, FourthPulseScanAndMatrixConversions)
{
  const struct { int slot; decltype(&G723AcelpSearchInnerLoopMmx_Sse2) scan; } scans[] = {
    { 1, G723AcelpSearchInnerLoopMmx_Sse2 }, { 2, G723AcelpSearchInnerLoopMmx_Sse3 },
    { 3, G723AcelpSearchInnerLoopMmx_Ssse3 }, { 4, G723AcelpSearchInnerLoopMmx_Sse41 },
    { 5, G723AcelpSearchInnerLoopMmx_Avx },
  };
  std::vector<int32_t> matrix(416, 0);
  for (int k = 0; k < 8; ++k)
    matrix[24 + k] = (160 + 16 * k) << 15;   // rr3: energies 160, 176, ...
  matrix[160 + 8 * 2 + 5] = 8;                // rri0i3 of slots i0 = 2, k = 5
  std::vector<int16_t> dn3(64, 0);
  dn3[8 * 1] = 300;
  dn3[8 * 3] = 600;
  dn3[8 * 5] = 600;
  for (const auto & k : scans) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int16_t sq = 0, alp = 32767;
    EXPECT_EQ(3, k.scan(matrix.data(), dn3.data(), &alp, 1000, &sq, 0, 2, 0, 0));
    EXPECT_EQ((1600 * 1600) >> 15, sq);
    EXPECT_EQ((160 + 48) >> 4, alp);
    // Slot 5 has the same sum but more energy; nothing beats the best now.
    EXPECT_EQ(-1, k.scan(matrix.data(), dn3.data(), &alp, 1000, &sq, 0, 2, 0, 0));
    sq = 0;
    alp = 32767;
    EXPECT_EQ(3, k.scan(matrix.data(), dn3.data(), &alp, 1000, &sq, 0x7FFFF00, 2, 0, 0));
    EXPECT_EQ(32767, alp);   // saturated, not wrapped to its low 16 bits
  }

  const struct { int slot; decltype(&G723AcelpWidenMatrix_Ssse3) widen; decltype(&G723AcelpNarrowMatrix_Ssse3) narrow; }
    conversions[] = { { 3, G723AcelpWidenMatrix_Ssse3, G723AcelpNarrowMatrix_Ssse3 },
                      { 4, G723AcelpWidenMatrix_Sse41, G723AcelpNarrowMatrix_Sse41 },
                      { 5, G723AcelpWidenMatrix_Avx, G723AcelpNarrowMatrix_Avx } };
  std::vector<int16_t> narrow(416);
  for (int i = 0; i < 416; ++i)
    narrow[i] = static_cast<int16_t>(i * 157 - 32768);
  std::vector<int32_t> wide(416);
  for (const auto & k : conversions) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    k.widen(narrow.data(), wide.data());
    EXPECT_EQ(-32768 * 32768, wide[0]);
    std::vector<int16_t> back(416);
    k.narrow(wide.data(), back.data());
    EXPECT_TRUE(back == narrow);
    wide[0] = INT32_MAX;
    wide[1] = INT32_MIN;
    wide[2] = -1;
    k.narrow(wide.data(), back.data());
    EXPECT_EQ(32767, back[0]);
    EXPECT_EQ(-32768, back[1]);
    EXPECT_EQ(-1, back[2]);
  }
}

// The five-tap pitch filter one output per step: rounding, both limits, and
// a doubling that wraps for five full-scale products.
TEST(G723UnselectedKernels, FiveTapPitchFilterOneOutputPerStep)
{
  const struct { int slot; decltype(&G723FiveTapPitchFilterStepCore_Sse2) filter; } copies[] = {
    { 1, G723FiveTapPitchFilterStepCore_Sse2 }, { 2, G723FiveTapPitchFilterStepCore_Sse3 },
    { 3, G723FiveTapPitchFilterStepCore_Ssse3 }, { 4, G723FiveTapPitchFilterStepCore_Sse41 },
    { 5, G723FiveTapPitchFilterStepCore_Avx },
  };
  int16_t v[64] = {};
  v[0] = 3;                              // y[0]: 2 x 3 x 16384 = 98304 -> 3
  for (int i = 10; i < 15; ++i)
    v[i] = 32767;
  for (int i = 20; i < 25; ++i)
    v[i] = -32768;
  const int16_t taps[5] = { 16384, 16384, 16384, 16384, 16384 };
  for (const auto & k : copies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int16_t y[60];
    k.filter(v, taps, y);
    for (int i = 0; i < 60; ++i) {
      int32_t sum = 0;
      for (int j = 0; j < 5; ++j)
        sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(v[i + j] * taps[j]));
      const int32_t d = static_cast<int32_t>(2u * static_cast<uint32_t>(sum));
      const int16_t expected = d >= (1 << 30) - (1 << 14) ? 32767 : d <= -(1 << 30) ? -32768
                                                         : static_cast<int16_t>((d + 0x4000) >> 15);
      EXPECT_EQ(expected, y[i]) << i;
    }
    EXPECT_EQ(3, y[0]);
    EXPECT_EQ(32767, y[13]);    // two full-scale products reach the top limit
    EXPECT_EQ(-32768, y[20]);   // five products of -2^29: the sum and D wrap, D = -2^30
  }
}

// Rows of 20 in two wrapping sums joined with saturation; blocks of 60
// whose energy wraps.
TEST(G723UnselectedKernels, RowProductsAndBlockEnergies)
{
  const struct { int slot; decltype(&DotProductSegmentsI16Rows20_Sse41) rows; } rowCopies[] = {
    { 4, DotProductSegmentsI16Rows20_Sse41 }, { 5, DotProductSegmentsI16Rows20_Avx },
  };
  std::vector<int16_t> vec(20), rows(60);
  for (int i = 0; i < 20; ++i)
    vec[i] = static_cast<int16_t>(i - 7);
  for (int i = 0; i < 40; ++i)
    rows[i] = static_cast<int16_t>(3 * i + 1);
  for (int i = 40; i < 60; ++i)
    rows[i] = -32768;
  for (const auto & k : rowCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int32_t out[3];
    std::vector<int16_t> v = vec;
    k.rows(v.data(), rows.data(), out, 2);
    for (int r = 0; r < 2; ++r) {
      int32_t expected = 0;
      for (int j = 0; j < 20; ++j)
        expected += v[j] * rows[20 * r + j];
      EXPECT_EQ(expected, out[r]) << r;
    }
    // Twenty products of 2^30: each sum of ten wraps to -2^31, and their
    // total saturates instead of wrapping to 0.
    for (int16_t & x : v)
      x = -32768;
    k.rows(v.data(), rows.data() + 40, out, 1);
    EXPECT_EQ(INT32_MIN, out[0]);
  }
  const struct { int slot; decltype(&BlockEnergiesI16Len60Core_Ssse3) energies; } blockCopies[] = {
    { 2, BlockEnergiesI16Len60Core_Sse3 }, { 3, BlockEnergiesI16Len60Core_Ssse3 },
    { 4, BlockEnergiesI16Len60Core_Sse41 }, { 5, BlockEnergiesI16Len60Core_Avx },
  };
  std::vector<int16_t> blocks(120, 0);
  blocks[0] = 3;
  blocks[59] = 4;
  for (int i = 60; i < 120; ++i)
    blocks[i] = 32767;
  for (const auto & k : blockCopies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    int32_t out[2];
    k.energies(blocks.data(), out, 2);
    EXPECT_EQ(25, out[0]);
    EXPECT_EQ(static_cast<int32_t>(60u * 32767u * 32767u), out[1]);
  }
}

// Pulses go to the free index of the largest working value, the lowest
// among equals, never twice to one index; signs follow the working values;
// -2^31 loses to every other value.
TEST(G723UnselectedKernels, MultipulsePlacement)
{
  const struct { int slot; decltype(&G723MpMlqPlacePulsesMmx_Sse2) place; } copies[] = {
    { 1, G723MpMlqPlacePulsesMmx_Sse2 }, { 2, G723MpMlqPlacePulsesMmx_Sse3 }, { 3, G723MpMlqPlacePulsesMmx_Ssse3 },
    { 4, G723MpMlqPlacePulsesMmx_Sse41 }, { 5, G723MpMlqPlacePulsesMmx_Avx },
  };
  auto prepare = [](const int16_t * corr, G723MpMlqPulseWork & work) {
    for (int k = 0; k < 30; ++k) {
      work.rev[k] = corr[29 - k];
      work.mask[k] = -1;
    }
  };
  for (const auto & k : copies) {
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    alignas(16) int16_t corr[32] = { 20000 };
    alignas(16) G723MpMlqPulseWork work;
    alignas(16) int32_t w[32] = {};
    prepare(corr, work);
    int16_t amps[6], pos[6] = { 5 };
    k.place(corr, &work, w, amps, pos, 4582, 6);
    const int16_t placed[6] = { 5, 0, 1, 2, 3, 4 };
    for (int j = 0; j < 6; ++j) {
      EXPECT_EQ(placed[j], pos[j]) << j;
      EXPECT_EQ(4582, amps[j]) << j;
      EXPECT_EQ(0, work.mask[placed[j]]);
    }
    EXPECT_EQ(-1, work.mask[6]);

    // corr[1] couples neighbours: the first pulse (negative, w[10] < 0)
    // pushes w[9] and w[11] up by 2 x 4582 x 1000; the lower one wins.
    // -2^31 at index 0 is the smallest magnitude of all.
    corr[1] = 1000;
    prepare(corr, work);
    for (int32_t & v : w)
      v = 5;
    w[10] = -7;
    w[0] = INT32_MIN;
    pos[0] = 10;
    k.place(corr, &work, w, amps, pos, 4582, 3);
    EXPECT_EQ(-4582, amps[0]);
    EXPECT_EQ(9, pos[1]);
    EXPECT_EQ(4582, amps[1]);
    EXPECT_EQ(11, pos[2]);
    EXPECT_NE(0, pos[2]);
  }
}
