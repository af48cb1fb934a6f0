// The history autocorrelation, the four-tap Q15 filter, the pulse-pair scans
// and the excitation interpolation that no entry selects: one code for the
// SSE4.1 and AVX-enabled copies.
#include "codec-engine/g723/codebook_kernels.h"
#include "codec-engine/g723/fixed_point.h"

#include <stdint.h>
#include <string.h>

namespace {

enum
{
  // Taps and TapRowWords shape the scratch rows of the Q15 filter. Subframe, TrackPositions and
  // PairStep bound the pulse scans. SideTaps, Phases and GroupSize drive the interpolation.
  Taps = 4,
  TapRowWords = 8,
  RoundingWords = 4,
  Rounding = 0x4000,
  Subframe = 40,
  TrackPositions = 8,
  PairStep = 5,
  SideTaps = 10,
  Phases = 6,
  GroupSize = 4
};

// The 1/6-resolution interpolation filter b[0] .. b[60] in Q15: b[j] weighs
// a sample j/6 of a sample away from the interpolated point. Its even taps
// are the 1/3-resolution filter of the adaptive codebook.
const int16_t InterpolationTaps[61] = {
  29443, 28346, 25207, 20449, 14701, 8693, 3143, -1352, -4402, -5865, -5850, -4673, -2783, -672, 1211, 2536,
  3130, 2991, 2259, 1170, 0, -1001, -1652, -1868, -1666, -1147, -464, 218, 756, 1060, 1099, 904,
  550, 135, -245, -514, -634, -602, -451, -231, 0, 191, 308, 340, 296, 198, 78, -36,
  -120, -163, -165, -132, -79, -19, 34, 73, 91, 89, 70, 38, 0,
};

// A candidate (sq, e) against the best (num, den): sq den > e num.
bool Beats(int16_t sq, int16_t e, const int16_t * best)
{
  // Products of 16-bit values fit an int, and the strict > lets a tie keep the old best.
  return sq * best[1] > e * best[0];
}

int16_t Square(int16_t c)
{
  // Only c = -32768 exceeds 16 bits after the shift, and it cuts to -32768.
  return FxLow16((c * c) >> 15);
}

} // namespace

extern "C" {

void AutoCorrHistoryI32_Sse41(const int16_t * x, int32_t n, int32_t * out, int32_t lags, void * scratch)
{
  // Only an unaligned x is copied, so scratch then needs 2n bytes.
  if (reinterpret_cast<uintptr_t>(x) % 16 != 0)
    memcpy(scratch, x, static_cast<size_t>(n) * sizeof(int16_t));
  // whole is n rounded down to a multiple of 8. For n = 63, whole is 56, pairs at 56 and 58 go to
  // sums 0 and 1, and singles 60..62 go to sum 0.
  const int32_t whole = n / 8 * 8;
  for (int32_t l = 0; l < lags; ++l) {
    int32_t partial[4] = { 0, 0, 0, 0 };
    const auto pair = [&](int32_t k) {
      // Reads x[k - l], which reaches x[-l] when k = 0.
      return FxWrapAdd(x[k] * x[k - l], x[k + 1] * x[k + 1 - l]);
    };
    for (int32_t k = 0; k < whole; k += 8)
      for (int32_t m = 0; m < 4; ++m)
        partial[m] = FxWrapAdd(partial[m], pair(k + 2 * m));
    int32_t k = whole;
    if (n - k >= 4) {
      partial[0] = FxWrapAdd(partial[0], pair(k));
      partial[1] = FxWrapAdd(partial[1], pair(k + 2));
      k += 4;
    }
    for (; k < n; ++k)
      partial[0] = FxWrapAdd(partial[0], x[k] * x[k - l]);
    // The saturating joins, in the order 0 + 1, then + 2, then + 3, can differ from one plain sum
    // when an intermediate result overflows.
    out[l] = FxSat32(static_cast<int64_t>(FxSat32(static_cast<int64_t>(FxSat32(static_cast<int64_t>(partial[0]) +
                                                                            partial[1])) + partial[2])) + partial[3]);
  }
}

void FirQ15RoundI16_Sse41(const int16_t * c, const int16_t * x, int32_t, int16_t * out, int32_t n, void * scratch)
{
  // Row r gets the taps at words r..r+3, giving four rows of eight words and then four 32-bit
  // rounding words, 80 bytes in all. Below four outputs the scratch is left untouched.
  if (n >= 4) {
    int16_t * rows = static_cast<int16_t *>(scratch);
    memset(rows, 0, Taps * TapRowWords * sizeof(int16_t));
    for (int32_t r = 0; r < Taps; ++r)
      memcpy(rows + r * TapRowWords + r, c, Taps * sizeof(int16_t));
    int32_t * rounding = reinterpret_cast<int32_t *>(rows + Taps * TapRowWords);
    for (int32_t i = 0; i < RoundingWords; ++i)
      rounding[i] = Rounding;
  }
  // Output i reads x[i] .. x[i + 3], so x needs n + 3 values.
  for (int32_t i = 0; i < n; ++i) {
    int32_t sum = Rounding;
    for (int32_t t = 0; t < Taps; ++t)
      sum = FxWrapAdd(sum, c[t] * x[i + t]);
    out[i] = FxSat16(sum >> 15);
  }
}

} // extern "C"

extern "C" {

void AcelpTrackSearchI16_Sse41(const int16_t * d, const int16_t * energy, const int16_t * cross, int32_t first,
                               int32_t second, int32_t step, int16_t * pos, int16_t * corr)
{
  int16_t best[2] = { -1, 1 };
  // If no pair beats -1/1, pos keeps first and second and *corr is not written.
  pos[0] = static_cast<int16_t>(first);
  pos[1] = static_cast<int16_t>(second);
  // i steps from first while it is below 40. For example, first = 0 with step 5 gives 0, 5, up to
  // 35.
  for (int32_t i = first; i < Subframe; i += step)
    for (int32_t b = 0; b < TrackPositions && second + step * b < Subframe; ++b) {
      const int32_t j = second + step * b;
      const int16_t c = FxSat16(d[i] + d[j]);
      // cross is read as a 40-by-40 matrix, row i, column j.
      const int16_t e = FxSat16((energy[i] + energy[j] + 2 * cross[Subframe * i + j]) >> 2);
      const int16_t sq = Square(c);
      if (Beats(sq, e, best)) {
        best[0] = sq;
        best[1] = e;
        pos[0] = static_cast<int16_t>(i);
        pos[1] = static_cast<int16_t>(j);
        *corr = c;
      }
    }
}

int32_t AcelpPairSearchI16_Sse41(const int16_t * d, const int16_t * eA, const int16_t * eB, const int16_t * cross,
                                 int32_t first, int32_t second, int16_t * best, int16_t * posA, int16_t * posB)
{
  int32_t replaced = 0;
  for (int32_t a = 0; a < TrackPositions; ++a)
    for (int32_t b = 0; b < TrackPositions; ++b) {
      const int16_t c = FxSat16(d[first + PairStep * a] + d[second + PairStep * b]);
      // The +2 rounds the shift by 2 to the nearest value.
      const int16_t e = FxSat16((eA[a] + eB[b] + cross[TrackPositions * a + b] + 2) >> 2);
      const int16_t sq = Square(c);
      if (Beats(sq, e, best)) {
        best[0] = sq;
        best[1] = e;
        *posA = static_cast<int16_t>(first + PairStep * a);
        *posB = static_cast<int16_t>(second + PairStep * b);
        replaced = 1;
      }
    }
  return replaced;
}

int32_t AcelpTrackBestI16_Sse41(const int16_t * corr, const int32_t * energy, int32_t ps, int32_t alp, int32_t shift,
                                int16_t * best)
{
  // The shift is kept within 1..31 so that 1 << (s - 1) stays defined. For example, shift 4 adds 8
  // before the shift.
  const int32_t s = shift < 1 ? 1 : shift > 31 ? 31 : shift;
  int32_t winner = -1;
  for (int32_t k = 0; k < TrackPositions; ++k) {
    const int16_t c = FxSat16(ps + corr[k]);
    // Summing in 64 bits keeps alp + energy + rounding from wrapping before the shift.
    const int16_t e = FxSat16((static_cast<int64_t>(alp) + energy[k] + (int64_t{ 1 } << (s - 1))) >> s);
    const int16_t sq = Square(c);
    if (Beats(sq, e, best)) {
      best[0] = sq;
      best[1] = e;
      winner = k;
    }
  }
  return winner;
}

void InterpolateFracLagI16_Sse41(int16_t * exc, int16_t lag, int16_t frac, int16_t flag)
{
  // For example, frac 1 without the flag gives -1, which becomes phase 5 taken one sample further
  // back. With the flag it gives -2, which becomes phase 4.
  int32_t phase = flag ? -2 * frac : -frac;
  int32_t back = 0;
  if (phase < 0) {
    phase += Phases;
    back = 1;
  }
  // For example, frac 4 with the flag gives -8, which becomes -2 after the adjustment, so nothing
  // is written.
  if (phase < 0 || phase > Phases)
    return;
  // Four outputs at a time, each group read before it is stored: a short
  // lag reads the group's own samples as they were.
  for (int32_t j = 0; j < Subframe; j += GroupSize) {
    int16_t group[GroupSize];
    for (int32_t g = 0; g < GroupSize; ++g) {
      // x sits lag + back samples behind output j + g. The taps reach from x[-9] to x[10].
      const int16_t * x = exc + j + g - lag - back;
      uint32_t sum = Rounding;
      // Tap indices stay within 0..60 for every phase in 0..6, and the unsigned sum wraps with
      // defined behaviour.
      for (int32_t i = 0; i < SideTaps; ++i)
        sum += static_cast<uint32_t>(x[-i] * InterpolationTaps[phase + Phases * i]) +
               static_cast<uint32_t>(x[1 + i] * InterpolationTaps[Phases - phase + Phases * i]);
      group[g] = FxSat16(static_cast<int32_t>(sum) >> 15);
    }
    // The group is stored only after all four values are formed.
    memcpy(exc + j, group, sizeof group);
  }
}

} // extern "C"
