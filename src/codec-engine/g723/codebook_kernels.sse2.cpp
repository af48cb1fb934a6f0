// The pulse-codebook set of kernels, the 64-bit form of the 5.3 kbit/s
// fourth-pulse scan and the 6.3 kbit/s pulse placement two positions per
// step, which no entry selects: one code for the SSE2, SSE3, SSSE3, SSE4.1
// and AVX-enabled copies.
#include "codec-engine/g723/codebook_kernels.h"
#include "codec-engine/g723/fixed_point.h"

#include <emmintrin.h>

namespace {

enum
{
  // The 416-cell matrix starts with MatrixEnergies energies, followed by blocks of MatrixBlock
  // cells.
  Length = 80,
  Tracks = 5,
  Positions = 8,
  Values = Tracks * Positions,
  MatrixEnergies = 32,
  MatrixBlock = 64
};

// The cross block of the 416-cell matrix between tracks t and 3.
const int32_t * TrackThreeBlock(const int32_t * matrix, int32_t t)
{
  // Blocks 2, 4 and 5 pair tracks 0, 1 and 2 with track 3. For example, t = 1 gives matrix + 32 +
  // 256.
  static const int32_t blocks[3] = { 2, 4, 5 };
  return matrix + MatrixEnergies + MatrixBlock * blocks[t];
}

int32_t Position(int32_t track, int32_t index)
{
  // For example, track 3, index 7 gives position 76.
  return 2 * track + 10 * index;
}

// The sum of h[a] h[a + lag] over a <= 79 - last, modulo 2^32.
int32_t LaggedSum(const int16_t * h, int32_t lag, int32_t last)
{
  uint32_t sum = 0;
  // a stops at 79 - last, so a + lag stays within h whenever lag <= last. Each product of two
  // 16-bit values fits an int, and the unsigned sum wraps with defined behaviour.
  for (int32_t a = 0; a <= Length - 1 - last; ++a)
    sum += static_cast<uint32_t>(h[a] * h[a + lag]);
  return static_cast<int32_t>(sum);
}

int32_t Energy(const int16_t * h, int32_t q)
{
  return LaggedSum(h, 0, q);
}

int32_t Cross(const int16_t * h, int32_t q, int32_t r)
{
  // The lag is |q - r| and the bound is max(q, r). For example, q = 12, r = 4 gives lag 8 with a
  // <= 67.
  return LaggedSum(h, q > r ? q - r : r - q, q > r ? q : r);
}

// Block of 64 cross terms between two tracks, offset added modulo 2^32.
void CrossBlock(const int16_t * h, int32_t t1, int32_t t2, uint32_t offset, int32_t * out)
{
  // The offset is added in unsigned arithmetic, so it wraps modulo 2^32.
  for (int32_t i = 0; i < Positions; ++i)
    for (int32_t j = 0; j < Positions; ++j)
      out[Positions * i + j] = static_cast<int32_t>(offset + static_cast<uint32_t>(
                                 Cross(h, Position(t1, i), Position(t2, j))));
}

// The score of a candidate, c^2 >> 15 kept to 16 bits.
int16_t Score(int16_t c)
{
  // c * c is at most 2^30, so after the shift only c = -32768 reaches 32768, which cuts to -32768.
  return FxLow16((c * c) >> 15);
}

} // namespace

extern "C" {

void PulseCorrMatrixI32_Sse2(const int16_t * h, int32_t * out)
{
  for (int32_t t = 0; t < Tracks; ++t)
    for (int32_t p = 0; p < Positions; ++p)
      out[Positions * t + p] = Energy(h, Position(t, p));
  static const int32_t pairs[8][2] = { { 0, 1 }, { 1, 1 }, { 0, 3 }, { 3, 4 }, { 1, 2 }, { 1, 3 }, { 1, 4 }, { 2, 3 } };
  for (int32_t b = 0; b < 8; ++b)
    CrossBlock(h, pairs[b][0], pairs[b][1], 0, out + Values + 64 * b);
}

void PulseCorrMatrixRoundI16_Sse2(const int16_t * h, int16_t * diag, int32_t * cross)
{
  for (int32_t t = 0; t < Tracks; ++t)
    for (int32_t p = 0; p < Positions; ++p) {
      // The rounding is added unsigned so that overflow wraps, and the upper half of the sum is
      // kept.
      const uint32_t rounded = static_cast<uint32_t>(Energy(h, Position(t, p))) + 0x8000u;
      diag[Positions * t + p] = static_cast<int16_t>(static_cast<uint16_t>(rounded >> 16));
    }
  for (int32_t b = 0; b < Tracks; ++b)
    CrossBlock(h, b, (b + 1) % Tracks, 0x4000, cross + 64 * b);
}

void PulseSignAbsI16_Sse2(const int16_t * d, int16_t * sign, int16_t * mag)
{
  for (int32_t i = 0; i < Values; i += 4) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(d + i));
    // Four sign tests give two mask bits each.
    const int32_t m = _mm_movemask_epi8(_mm_cmplt_epi16(v, _mm_setzero_si128())) & 0xFF;
    for (int32_t k = 0; k < 4; ++k) {
      // The 64-bit load fills only the low four words, so the low 8 mask bits cover exactly these
      // values.
      sign[i + k] = PulseSignTable.rows[m][k];
      // Negating -32768 wraps back to -32768, so that value's magnitude stays -32768.
      const int16_t negated = FxLow16(-d[i + k]);
      mag[i + k] = d[i + k] > negated ? d[i + k] : negated;
    }
  }
}

void PulsePairSearchI16_Sse2(const int16_t * pos, const int16_t * ps, int16_t * alp, int16_t * outA, int16_t * outB,
                             const int16_t * d, const int16_t * eA, const int16_t * eB, const int16_t (*X)[8])
{
  const int32_t pA = pos[0], pB = pos[1];
  const auto energy = [&](int32_t a, int32_t b) { return FxSat16(FxSat16(X[a][b] + eB[b]) + FxSat16(*alp + eA[a])); };
  // Without a candidate beating the start, the first one's positions.
  int32_t num = -1, den = 1, bestA = 0, bestB = 0;
  int16_t bestE = energy(0, 0);
  for (int32_t a = 0; a < Positions; ++a) {
    const int16_t ca = FxSat16(*ps + d[pA + 5 * a]);
    for (int32_t b = 0; b < Positions; ++b) {
      const int16_t score = Score(FxSat16(ca + d[pB + 5 * b]));
      const int16_t e = energy(a, b);
      // Starting from -1/1, the first test is score > -e. Products of 16-bit values fit in an int.
      if (score * den > e * num) {
        num = score;
        den = e;
        bestA = a;
        bestB = b;
        bestE = e;
      }
    }
  }
  *outA = static_cast<int16_t>(pA + 5 * bestA);
  *outB = static_cast<int16_t>(pB + 5 * bestB);
  *alp = bestE;
}

int32_t PulsePairSearchI32_Sse2(const int16_t * d, const int32_t * eA, const int32_t (*X)[8], const int32_t * eB,
                                int32_t pA, int32_t pB, int16_t * outB, int16_t * outA, int16_t * num, int16_t * den)
{
  // A bestA of -1 marks that no candidate has replaced the caller's best.
  int32_t bestA = -1, bestB = -1;
  for (int32_t a = 0; a < Positions; ++a)
    for (int32_t b = 0; b < Positions; ++b) {
      const int16_t c = FxSat16(d[pA + 5 * a] + d[pB + 5 * b]);
      const int32_t sum = FxWrapAdd(FxWrapAdd(FxWrapMul(X[a][b], 2), eB[b]), eA[a]);
      const int16_t e = FxSat16(sum >> 4);
      const int16_t score = Score(c);
      // *num and *den are updated in place, so each later candidate must beat the newest best.
      if (score * *den > e * *num) {
        *num = score;
        *den = e;
        bestA = a;
        bestB = b;
      }
    }
  // Answers 0 and leaves outA and outB untouched when nothing won.
  if (bestA < 0)
    return 0;
  *outB = static_cast<int16_t>(pB + 5 * bestB);
  *outA = static_cast<int16_t>(pA + 5 * bestA);
  return 1;
}

int32_t G723AcelpSearchInnerLoopMmx_Sse2(const int32_t * matrix, const int16_t * dn3, int16_t * alpBest, int16_t ps2,
                                         int16_t * sqBest, int32_t alp2, int32_t i0, int32_t i1, int32_t i2)
{
  // Row i0 of the track-0/track-3 block, so x03[k] pairs pulse i0 with slot k of track 3. The same
  // holds for i1 and i2.
  const int32_t * x03 = TrackThreeBlock(matrix, 0) + Positions * i0;
  const int32_t * x13 = TrackThreeBlock(matrix, 1) + Positions * i1;
  const int32_t * x23 = TrackThreeBlock(matrix, 2) + Positions * i2;
  // rr3 starts at the eight energies of track 3, matrix + 24.
  const int32_t * rr3 = matrix + 3 * Positions;
  int32_t winner = -1;
  for (int32_t k = 0; k < Positions; ++k) {
    // ps wraps to 16 bits rather than saturating.
    const int16_t ps = FxLow16(ps2 + dn3[Positions * k]);
    const int16_t sq = Score(ps);
    const int32_t cross = FxWrapAdd(FxWrapAdd(x03[k], x13[k]), x23[k]);
    const int32_t energy = FxWrapAdd(FxWrapAdd(alp2, FxWrapMul(2, cross)), rr3[k] >> 15);
    const int16_t alp = FxSat16(energy >> 4);
    // The comparison is strict, so a tie keeps the earlier best, and winner ends as the last slot
    // that replaced it.
    if (*alpBest * sq > *sqBest * alp) {
      *sqBest = sq;
      *alpBest = alp;
      winner = k;
    }
  }
  return winner;
}

void G723MpMlqPlacePulsesMmx_Sse2(const int16_t * corr, G723MpMlqPulseWork * work, int32_t * w, int16_t * amps,
                                  int16_t * pos, int32_t gain, int32_t np)
{
  enum { Grid = 30, Free = -1 };
  const int16_t level = FxLow16(gain);
  int32_t b = pos[0];
  // The sign of each amplitude follows w at its position: w[b] >= 0 gives +level.
  int16_t a = w[b] >= 0 ? level : FxLow16(-level);
  amps[0] = a;
  // Marks the first pulse's index as taken so that it is never chosen again.
  work->mask[b] = 0;
  for (int32_t j = 1; j < np; ++j) {
    // m is -2a cut to 16 bits, so a level of -16384 gives m = -32768.
    const int16_t m = FxLow16(-2 * a);
    int32_t best = -1;
    int64_t bestMagnitude = -2;
    for (int32_t l = 0; l < Grid; ++l) {
      if (work->mask[l] != Free)
        continue;
      // Reads corr at distance |l - b|. For l <= b this is rev[29 - b + l] = corr[b - l], which
      // needs rev filled by G723MpMlqPrepareReversed. For example, b = 5, l = 2 reads rev[26] =
      // corr[3].
      const int16_t c = l <= b ? work->rev[Grid - 1 - b + l] : corr[l - b];
      w[l] = FxWrapAdd(w[l], m * c);
      // INT32_MIN counts as -1, below every other magnitude but above the start of -2. The strict
      // > keeps the lowest index among equal magnitudes.
      const int64_t magnitude = w[l] == INT32_MIN ? -1 : w[l] < 0 ? -(int64_t)w[l] : w[l];
      if (magnitude > bestMagnitude) {
        bestMagnitude = magnitude;
        best = l;
      }
    }
    b = best;
    // Takes the chosen index out of the free set before the next pulse is placed.
    work->mask[b] = 0;
    a = w[b] >= 0 ? level : FxLow16(-level);
    amps[j] = a;
    pos[j] = static_cast<int16_t>(b);
  }
}

} // extern "C"
