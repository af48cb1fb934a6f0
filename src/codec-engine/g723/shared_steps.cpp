/*
 * Fixed-point steps for per-subframe LPC sets, the 6-bit SID gain code and one frame of
 * comfort-noise excitation. G723InterpolateLsp blends two LSP vectors and converts each blend in
 * place. G723QuantizeSidGain and G723DecodeSidGain share one grid of levels: a base per segment
 * plus a step scaled by 2^(segment+1). G723RandomExcitation draws every random parameter from one
 * 16-bit seed through NextRandom, so the order of the draws fixes every later value. It then adds
 * the adaptive-codebook part and pulses whose amplitude PulseAmplitude solves for.
 */
#include "codec-engine/g723/shared_steps.h"

#include "codec-engine/g723/fixed_point.h"
#include "codec-engine/g723/speech.h"

#include <string.h>

namespace {

// The recommendation's generator: seed x 521 + 259 in 16 bits, and a value
// below limit from its low 15 bits.
int32_t NextRandom(int16_t * seed, int32_t limit)
{
  *seed = FxLow16(*seed * 521 + 259);
  // The low 15 bits times limit, shifted down 15, always fall in 0..limit-1. For example, low bits
  // 0x4000 with limit 21 give (16384 * 21) >> 15 = 10.
  return ((*seed & 0x7FFF) * limit) >> 15;
}

int32_t SidLevel(int32_t segment, int32_t step)
{
  // This is the reconstructed level of a step within a segment. It is returned as twice its square
  // so the quantiser can compare it with an energy.
  const int32_t level = G723SidGainBases[segment] + (step << (segment + 1));
  return 2 * level * level;
}

enum
{
  PairLength = 2 * G723SubframeLength,
  PairPulses = 11,                 // six in the first subframe, five in the second
  NoiseLagBase = 123,
  NoisePulseLimit = 10000,
  InverseEleven = 2979             // 1/11 in Q15
};

// The pulse amplitude x that brings the pair's energy to the target: the root
// of the quadratic, nearer to zero, of the adaptive part's energy `sum`
// (of samples scaled by 2^-shift), its correlation b0 with the pulses and
// the target from the gain.
int32_t PulseAmplitude(int64_t sum, int32_t b0, int32_t gain, int32_t shift)
{
  // The target energy is derived from the gain. It is then shifted by 2 * shift + 3 to match the
  // scale of sum; a negative count means a saturating left shift.
  int32_t c = gain * ((gain * G723SubframeLength) >> 5);
  const int32_t cs = 2 * shift + 3;
  c = cs >= 0 ? c >> cs : FxShiftSat32(c, -cs);
  // This is the energy still missing after the adaptive part, shared among the eleven pulses.
  c = (int32_t)(((int64_t)FxSat32(sum * 2) - c) * InverseEleven >> 15);
  // When the doubled discriminant b0^2 - c is not positive there is no real root. -b0 then gives
  // the least error.
  const int64_t delta = (int64_t)b0 * b0 * 2 - c;
  int32_t x;
  if (delta <= 0) {
    x = -b0;
  } else {
    const int32_t root = FxSqrtBits(delta >> 1);
    x = root - b0;
    const int32_t other = root + b0;
    // The two candidates are root - b0 and -(root + b0); the one with the smaller magnitude is
    // kept.
    if ((other < 0 ? -other : other) < (x < 0 ? -x : x))
      x = -other;
  }
  ++shift;
  // The result is brought back from the scaled domain, one bit beyond shift, and clamped to
  // ±10000.
  x = shift < 0 ? x >> -shift : x * (1 << shift);
  return x > NoisePulseLimit ? NoisePulseLimit : x < -NoisePulseLimit ? -NoisePulseLimit : x;
}

} // namespace

extern "C" {

// The weights are in Q14. Subframe 0 takes 4096 of the current vector and 12288 of the previous
// one. Subframe 1 takes 8192 of each, and subframe 2 takes 12288 and 4096. The last subframe
// copies the current vector.
void G723InterpolateLsp(const int16_t * lsp, const int16_t * prevLsp, int16_t lpc[G723Subframes][G723LpcSetSize])
{
  for (int i = 0; i < G723Subframes; ++i) {
    int16_t * set = lpc[i];
    set[0] = 4096;
    if (i < G723Subframes - 1)
      AddWeightedI16(lsp, (i + 1) * 4096, prevLsp, 12288 - i * 4096, set + 1, G723LpcOrder, 14);
    else
      memcpy(set + 1, lsp, G723LpcOrder * sizeof(int16_t));
    G723LspToLpc(set + 1, set + 1);
  }
}

int32_t G723MulLongShort(int32_t v, int16_t value)
{
  // v is split in two. The unsigned low 16 bits times value are shifted by 15. The signed high
  // half times 2 * value adds the rest, because 2^16 / 2^15 = 2.
  const int32_t low = (int32_t)(((int64_t)(v & 0xFFFF) * value) >> 15);
  return FxSat32((int64_t)low + 2 * (int64_t)value * (v >> 16));
}

int16_t G723QuantizeSidGain(const int16_t * energies, const int16_t * shifts, int32_t count)
{
  int32_t x;
  if (count == 0) {
    // With count 0, the single estimate is brought to scale by 16 - 2 * shift and weighted by the
    // first averaging factor.
    x = G723MulLongShort(FxShiftSat32(energies[0], 16 - 2 * shifts[0]), G723SidGainAveragingFactors[0]);
  } else {
    // Energies aligned to the smallest shift, averaged, then brought to
    // the scale of the single estimate.
    int32_t low = shifts[0];
    for (int32_t i = 1; i < count; ++i)
      if (shifts[i] < low)
        low = shifts[i];
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t aligned = FxShiftSat32(energies[i], low - shifts[i]);
      sum += (aligned * G723SidGainAveragingFactors[count] + 0x4000) >> 15;
    }
    x = FxShiftSat32(FxSat32(sum), 15 - low);
  }
  // Energies at or above the top bound take index 63, which the decoder reads in segment 2 as step
  // 31.
  if (x >= G723SidGainBounds[2])
    return 63;
  const int32_t segment = x >= G723SidGainBounds[1] ? 2 : x >= G723SidGainBounds[0] ? 1 : 0;
  const int32_t steps = segment == 2 ? 4 : 3;
  // This is a binary search over the segment's steps. It starts at 1 << steps, and k halves from
  // half of that; for 3 steps j moves by 4, 2 and 1 from 8.
  int32_t j = 1 << steps;
  for (int32_t k = j >> 1, i = 0; i < steps; ++i, k >>= 1)
    j += x >= SidLevel(segment, j) ? k : -k;
  const int32_t here = SidLevel(segment, j) - x;
  int32_t chosen = j;
  // A non-positive here means the level at j is at or below x, so only j + 1 can be nearer.
  // Otherwise only j - 1 can be nearer, and ties go to j - 1.
  if (here <= 0) {
    if (SidLevel(segment, j + 1) - x < -here)
      chosen = j + 1;
  } else if (x - SidLevel(segment, j - 1) <= here) {
    chosen = j - 1;
  }
  return (int16_t)(segment * 16 + chosen);
}

int16_t G723DecodeSidGain(int16_t index)
{
  // Only indices 48..63 give segment 3, and they are read in segment 2. For index 63 that gives
  // step 63 - 32 = 31.
  int32_t segment = index >> 4;
  if (segment == 3)
    segment = 2;
  const int32_t level = ((index - 16 * segment) << (segment + 1)) + G723SidGainBases[segment];
  return (int16_t)(level * 32);
}

void G723RandomExcitation(int16_t * seed, int16_t * excitation, int16_t gain, int32_t rate, G723FrameParams * params)
{
  static const int16_t lagOffsets[G723Subframes] = { 1, 0, 1, 3 };
  // The noise lags fall in 123..143 and 123..141.
  params->pitchLag[0] = (int16_t)(NoiseLagBase + NextRandom(seed, 21));
  params->pitchLag[1] = (int16_t)(NoiseLagBase + NextRandom(seed, 19));
  for (int s = 0; s < G723Subframes; ++s) {
    params->adaptiveGain[s] = (int16_t)(1 + NextRandom(seed, 50));
    params->lagOffset[s] = lagOffsets[s];
  }
  // Per pair of subframes: the two grids and the eleven pulse signs.
  int32_t signs[2][PairPulses];
  for (int pair = 0; pair < 2; ++pair) {
    // Thirteen bits are drawn. Bit 0 is the even subframe's grid and bit 1 the odd one's; the next
    // eleven bits are the signs.
    int32_t t = NextRandom(seed, 1 << 13);
    params->grid[2 * pair] = (int16_t)(t & 1);
    params->grid[2 * pair + 1] = (int16_t)((t >> 1) & 1);
    t >>= 2;
    for (int j = 0; j < PairPulses; ++j, t >>= 1)
      signs[pair][j] = (t & 1) ? 16384 : -16384;
  }
  // Pulse positions within the pair, drawn without repetition per subframe.
  int32_t positions[2][PairPulses];
  for (int s = 0, at = 0; s < G723Subframes; ++s) {
    if (s == 2)
      at = 0;
    int32_t free[G723PulsePositions];
    for (int j = 0; j < G723PulsePositions; ++j)
      free[j] = j;
    int32_t left = G723PulsePositions;
    // Each drawn slot is replaced by the last free one, so a subframe never repeats a slot. A slot
    // maps to 2 * slot + grid, plus one subframe length in odd subframes.
    for (int j = 0; j < G723MpMlqPulseCounts[s]; ++j, ++at) {
      const int32_t k = NextRandom(seed, left);
      positions[s >> 1][at] = 2 * free[k] + params->grid[s] + (s & 1) * G723SubframeLength;
      free[k] = free[--left];
    }
  }
  const int32_t rateCode = rate == G723Rate63 ? G723RateCode63 : G723RateCode53;
  for (int pair = 0; pair < 2; ++pair) {
    // v writes past the history, so later subframes read the adaptive part of earlier ones through
    // excitation + s * G723SubframeLength.
    int16_t * v = excitation + G723PitchMax + pair * PairLength;
    for (int half = 0; half < 2; ++half) {
      const int s = 2 * pair + half;
      G723DecodeAdaptiveCodebook(params->pitchLag[pair], params->lagOffset[s], params->adaptiveGain[s],
                                 excitation + s * G723SubframeLength, v + half * G723SubframeLength, rateCode);
    }
    int32_t bits = 0;
    // The OR of the magnitudes has the same top bit as the largest sample.
    for (int j = 0; j < PairLength; ++j)
      bits |= v[j] < 0 ? -v[j] : v[j];
    if (bits > INT16_MAX)
      bits = INT16_MAX;
    int32_t shift = 0;
    if (bits) {
      int32_t top = 0;
      while (bits >> (top + 1))
        ++top;
      // The shift leaves the largest sample at about 11 bits and never shifts left by more than 2.
      // For example, a top bit of 12 gives shift 2.
      shift = top - 10 < -2 ? -2 : top - 10;
    }
    int16_t scaled[PairLength];
    int64_t sum = 0;
    for (int j = 0; j < PairLength; ++j) {
      scaled[j] = (int16_t)(shift < 0 ? v[j] * (1 << -shift) : v[j] >> shift);
      sum += scaled[j] * scaled[j];
    }
    int64_t b0 = 0;
    for (int j = 0; j < PairPulses; ++j)
      b0 += (int64_t)scaled[positions[pair][j]] * signs[pair][j];
    // The signs carry 2^14, and 2 * 2979 is about 2^16 / 11. The shift by 30 with rounding
    // therefore gives the correlation per pulse without the sign scale.
    const int32_t x = PulseAmplitude(sum, (int32_t)((b0 * 2 * InverseEleven + (1 << 29)) >> 30), gain, shift);
    // Each pulse adds ±x / 2 to its sample, saturated to 16 bits.
    for (int j = 0; j < PairPulses; ++j) {
      int16_t * sample = v + positions[pair][j];
      *sample = FxSat16(*sample + ((x * signs[pair][j]) >> 15));
    }
  }
}

} // extern "C"
