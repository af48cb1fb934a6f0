// The SIMD copies of the G.723.1 codebook-search routines: each row's code is
// its lowest copy, built here, the others forward to it.
#include "codec-engine/g723/codebook_cores_copies.h"

namespace {

// Windows is the number of Toeplitz windows, one for each sample of the subframe, and each window
// is WindowWidth words wide. ShortRow is the length of the row that G723UpdateFilteredRow40_Ssse3
// updates.
enum
{
  Windows = G723SubframeLength,
  WindowWidth = 8,
  ShortRow = 40
};

void FilterRows(const int16_t * h, const int16_t * u, int16_t * rows)
{
  // The flat rows buffer is viewed as rows of G723AcbRow words, so it must hold every row
  // G723FilterRows writes. The rows come from h and u alone, so every filter entry point below
  // gives the same rows whatever windows or scratch it is handed.
  G723FilterRows(h, u, reinterpret_cast<int16_t (*)[G723AcbRow]>(rows));
}

void ToeplitzWindows(const int16_t * h, int16_t * windows)
{
  // Window m holds h[m], h[m - 1], down to h[m - 7], with zeros where i > m. For example, m = 2
  // gives h[2], h[1], h[0] followed by five zeros.
  for (int32_t m = 0; m < Windows; ++m)
    for (int32_t i = 0; i < WindowWidth; ++i)
      windows[WindowWidth * m + i] = i <= m ? h[m - i] : 0;
}

int32_t Shift31(int32_t s)
{
  // Keeps a shift count within 0..31 so that shifting a 32-bit value stays defined. For example,
  // 40 becomes 31 and -3 becomes 0.
  return s < 0 ? 0 : s > 31 ? 31 : s;
}

} // namespace

extern "C" {

// Expands the routines shared with the generic copy under the _Sse2 suffix, so their bodies are
// the generic ones.
G723_CODEBOOK_CORES_SHARED(Sse2)

void G723BuildLaggedExcitationCore_Sse2(const int16_t * hist, int16_t * v, int32_t lag)
{
  G723BuildLaggedExcitationBody(hist, v, lag);
}

void G723FiveTapPitchFilterCore_Sse2(const int16_t * v, const int16_t * taps, int16_t * y)
{
  G723FiveTapStep(taps, v, y);
}

void G723FilterLaggedExcitation_Sse2(const int16_t * h, const int16_t * u, const int16_t *, int16_t * rows)
{
  // The windows argument takes no part in the result.
  FilterRows(h, u, rows);
}

void G723FilterLaggedExcitation2_Sse2(const int16_t * h, const int16_t * u, int16_t * rows, void *)
{
  // The scratch argument takes no part in the result.
  FilterRows(h, u, rows);
}

void G723FilterLaggedExcitation2_Sse3(const int16_t * h, const int16_t * u, const int16_t *, int16_t * rows)
{
  FilterRows(h, u, rows);
}

void G723ImpulseToeplitzRows_Sse3(const int16_t * h, int16_t * windows)
{
  // Gives exactly the same windows as G723ArrangeImpulseResponse_Sse3.
  ToeplitzWindows(h, windows);
}

void G723ArrangeImpulseResponse_Sse3(const int16_t * h, int16_t * windows)
{
  ToeplitzWindows(h, windows);
}

void G723UpdateFilteredRow40_Ssse3(const int16_t * impulse, int16_t * row, int32_t c, int32_t shift, int32_t shift0)
{
  // Only the low 16 bits of c act as the gain, so any higher bits of c are dropped.
  const int32_t gain = FxLow16(c);
  // The loop runs downward so that row[n - 1] still holds its old value when row[n] is formed. The
  // row moves up one place with the filtered term added: old row[38] feeds row[39] before row[38]
  // is overwritten.
  for (int32_t n = ShortRow - 1; n >= 1; --n)
    row[n] = FxSat16(row[n - 1] + FxSat16((gain * impulse[n]) >> Shift31(shift)));
  // row[0] receives only the shifted gain, cut to 16 bits and not saturated.
  row[0] = (int16_t)(gain >> Shift31(shift0));
}

void G723MpMlqEstimateGainCore_Ssse3(const int16_t * x, int32_t len, int16_t * out, int32_t count, int32_t shift)
{
  // Takes the terms at step 2 over len + 2 values, the same as AutoCorrStride2RoundI16_Sse41.
  G723LagTermsRounded(x, len + 2, 2, out, count, shift);
}

void AutoCorrStrideRoundSatI16_Sse2(const int16_t * x, int16_t * out, int32_t n, int32_t step, int32_t count,
                                    int32_t shift)
{
  // The terms start at out + 1 and number count - 1, so out[0] keeps whatever the caller left
  // there.
  G723LagTermsRounded(x, n, step, out + 1, count - 1, shift);
}

void AutoCorrStride2RoundI16_Sse41(const int16_t * x, int32_t len, int16_t * out, int32_t count, int32_t shift)
{
  G723LagTermsRounded(x, len + 2, 2, out, count, shift);
}

void BackwardCorrelateI16Core_Ssse3(const int16_t * h, int32_t n, const int16_t * t, int32_t * out, int32_t s, int16_t *)
{
  // Every BackwardCorrelateI16 variant here forwards to the same step without checks, and the
  // trailing scratch takes no part.
  G723BackwardCorrelateStep(h, t, n, out, s);
}

void BackwardCorrelateI16Scratch_Ssse3(const int16_t * h, int32_t n, const int16_t * t, int32_t * out, int32_t s,
                                       int16_t *)
{
  G723BackwardCorrelateStep(h, t, n, out, s);
}

void BackwardCorrelateI16Core2_Sse2(const int16_t * h, const int16_t * t, int32_t n, int32_t * out, int32_t s)
{
  G723BackwardCorrelateStep(h, t, n, out, s);
}

void BackwardCorrelateI16Any_Sse2(const int16_t * a, const int16_t * b, int32_t n, int32_t * out, int32_t s)
{
  G723BackwardCorrelateStep(a, b, n, out, s);
}

void BackwardCorrelateI16Rows_Sse2(const int16_t * a, const int16_t * b, int32_t * out, int32_t n, int32_t shift, void *)
{
  G723BackwardCorrelateStep(a, b, n, out, shift);
}

void G723MpMlqPrepareReversed_Sse2(const int16_t * corr, G723MpMlqPulseWork * work)
{
  for (int32_t k = 0; k < G723GridSlots; ++k) {
    // rev holds corr reversed across the grid slots. Every mask starts at -1, which marks the slot
    // as free for pulse placement.
    work->rev[k] = corr[G723GridSlots - 1 - k];
    work->mask[k] = -1;
  }
}

void G723MpMlqPlacePulses_Sse2(const int16_t * corr, G723MpMlqPulseWork * work, int32_t * w, int16_t * amps,
                               int16_t * pos, int32_t gain, int32_t np)
{
  // Only the masks of work are handed on, and the chosen slots are cleared in them.
  G723MpMlqPlaceStep(corr, work->mask, w, amps, pos, gain, np);
}

void G723MpMlqScorePulses_Sse2(const int16_t * h, const int16_t * t, const int16_t * amps, const int16_t * pos,
                               int32_t np, int32_t * score)
{
  *score = G723MpMlqScoreBody(h, t, pos, amps, np);
}

int32_t G723BackwardFilterShortCore_Sse2(const int16_t * h, const int16_t * x, int16_t * d, int32_t n)
{
  // Passes 2 as the base of the shift and answers the shift that was used.
  return G723BackwardFilterStep(h, x, d, n, 2);
}

void G723BackwardFilterShortCore_Sse41(const int16_t * h, const int16_t * x, int16_t * d, int32_t n, void *)
{
  // Computes the same values as the SSE2 short core but drops the shift.
  G723BackwardFilterStep(h, x, d, n, 2);
}

void G723BackwardFilterShort80Core_Sse41(const int16_t * h, const int16_t * x, int16_t * d, int32_t n, void *)
{
  G723BackwardFilterStep(h, x, d, n, 2);
}

void G723AcelpCorrelationMatrixCore_Sse2(const int16_t * g, int32_t * matrix)
{
  // Skips the leading entries of g so that the matrix is built from the response that follows
  // them.
  G723AcelpMatrixFill(g + G723AcelpTracks, matrix);
}

void G723AcelpSearchCore_Sse2(int32_t * cross, const int16_t * signs)
{
  // cross points at value 32 of the matrix, and the body takes the start of the matrix, hence
  // cross - 32.
  G723AcelpFoldSignsBody(cross - 32, signs);
}

int32_t G723AcelpSearchCore_Ssse3(const int32_t * matrix, const int16_t * dn3, int16_t * alpBest, int16_t ps2,
                                  int16_t * sqBest, int32_t alp2, int32_t i0, int32_t i1, int32_t i2)
{
  // Runs the fourth-pulse scan and answers the last slot that beat the best pair, or -1.
  return G723AcelpInnerLoopStep(matrix, dn3, alpBest, ps2, sqBest, alp2, i0, i1, i2);
}

int32_t G723AcelpSearchCore2_Sse2(const int32_t * matrix, const int16_t * dn3, int16_t * alpBest, int16_t ps2,
                                  int16_t * sqBest, int32_t alp2, int32_t i0, int32_t i1, int32_t i2)
{
  return G723AcelpInnerLoopStep(matrix, dn3, alpBest, ps2, sqBest, alp2, i0, i1, i2);
}

void G723AcelpSearchCore2_Ssse3(int32_t * cross, const int16_t * signs)
{
  // Same sign folding as G723AcelpSearchCore_Sse2.
  G723AcelpFoldSignsBody(cross - 32, signs);
}

} // extern "C"
