/*
 * Post-processing of the mode-2 canceller's output, all sharing one EcMode2OutputStages record. It
 * applies a fixed Q15 taper to the upper bins of the error spectrum and mutes the time-domain
 * output at start-up until the filter converges or near-end speech appears. A per-sample residual
 * attenuator is driven by two peak trackers, and filtered comfort noise is added. Reset clears the
 * record but keeps the coefficient-set pointers and the partition count, so those must be set
 * before it runs. The gate reads sampleCount and the residual gain reads lowBandTalk, but neither
 * routine here advances or sets them.
 */
#include "codec-engine/echo/mode2/output_stages.h"

#include "codec-engine/echo/random/random_uniform.h"
#include "codec-engine/echo/scaled_vectors/scaled_vectors.h"
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/primitives/shifts.h"

#include <string.h>

namespace {

// Q15 weights for bins 8 to 32, indexed k - 8; bin 32 keeps 10400/32768, about 0.32 of its level.
const int32_t binWeights[25] = { 32000, 31000, 30000, 29000, 28000, 27000, 26000, 25000, 24000,
                                 23500, 23000, 22500, 22000, 21500, 21000, 20500, 20000, 19000,
                                 18000, 17000, 16000, 16000, 16000, 14000, 10400 };

// Read by EcMode2NoiseFilter: entries 0 to 2 weigh the current and two past inputs, entries 4 and
// 5 the two past outputs (subtracted); entry 3 is not read.
const int32_t noiseCoefficients[6] = { 447392426, 0, -447392426, 1073741824, -1972374047, 917062153 };

int64_t Energy(const int16_t * v)
{
  int64_t sum = 0;
  // Sum of squares of one 16-sample block; a full-scale block gives about 16 * 2^30, well inside
  // 64 bits.
  DotProductI16ToI64(v, v, EcMode2Block, &sum);
  return sum;
}

// (63 old + fresh) / 64, the products wrapping.
int64_t Averaged(int64_t old, int64_t fresh)
{
  // A one-pole average over about 64 blocks; the shift floors, so old 0 and fresh 6400 give 100.
  return static_cast<int64_t>(uint64_t(old) * 63u + uint64_t(fresh)) >> 6;
}

int32_t Magnitude(int32_t v)
{
  return v < 0 ? -v : v;
}

} // namespace

void EcMode2OutputStagesReset(EcMode2OutputStages * s)
{
  int32_t * const * adaptive = s->adaptiveCoefs;
  int32_t * const * stored = s->storedCoefs;
  const int32_t partitions = s->partitions;
  // The whole record is cleared, then the three configuration fields saved above are put back; a
  // residualGain of 16384 is 1.0 in Q14.
  memset(s, 0, sizeof *s);
  s->adaptiveCoefs = adaptive;
  s->storedCoefs = stored;
  s->partitions = partitions;
  s->residualGain = 16384;
  s->noiseSeed = 12345;
}

void EcMode2ShapeSpectrum(EcMode2OutputStages *, int32_t * spectrum)
{
  for (int32_t k = 8; k < EcMode2Bins; ++k) {
    const int64_t g = binWeights[k - 8];
    // Products are formed in 64 bits and floored by the shift: a real part of 1000 in bin 32
    // becomes 1000 * 10400 >> 15 = 317.
    spectrum[2 * k] = static_cast<int32_t>((g * spectrum[2 * k]) >> 15);
    spectrum[2 * k + 1] = static_cast<int32_t>((g * spectrum[2 * k + 1]) >> 15);
  }
}

void EcMode2StartupGate(EcMode2OutputStages * s, const int16_t * x, const int16_t * y, int16_t * e)
{
  // Each new block enters at offset 48 and reaches the front after three of the 16-sample moves
  // below, which run only after the energies are taken.
  CopyI16(x, s->farDelay + 48, EcMode2Block);
  CopyI16(y, s->nearDelay + 48, EcMode2Block);
  // The far and near energies are those of the block 48 samples before.
  s->farEnergy = Averaged(s->farEnergy, Energy(s->farDelay));
  s->nearEnergy = Averaged(s->nearEnergy, Energy(s->nearDelay));
  // Unlike the other two, the output energy is that of the current block.
  s->outputEnergy = Averaged(s->outputEnergy, Energy(e));
  MoveI16(s->farDelay + 16, s->farDelay, 48);
  MoveI16(s->nearDelay + 16, s->nearDelay, 48);
  // Below 1200 counted samples the block is muted, whatever the energies say.
  if (s->sampleCount < 1200) {
    ZeroI16(e, EcMode2Block);
    return;
  }
  // After the gate has finished, blocks pass unchanged, though the energies above keep updating.
  if (s->gateDone)
    return;
  // An output energy below a fortieth of the near energy (about 16 dB) counts as converged. Each
  // bin is two 32-bit parts moved as one 64-bit word, so EcMode2Bins words copy a whole spectrum.
  if (int64_t(uint64_t(s->outputEnergy) * 40u) < s->nearEnergy && s->sampleCount > 1200 && !s->gateOpen) {
    // Converged before anyone spoke: open at once and keep the set.
    s->gateDone = 1;
    s->gateOpen = 1;
    for (int32_t i = 0; i < s->partitions; ++i)
      CopyF64(reinterpret_cast<const double *>(s->adaptiveCoefs[i]), reinterpret_cast<double *>(s->storedCoefs[i]),
              EcMode2Bins);
    s->storedValid = 1;
    return;
  }
  // Near-end speech means a near energy above three times the far energy and above 60000. Such
  // blocks pass unscaled; only the first one records gateStart.
  if (s->nearEnergy > int64_t(uint64_t(s->farEnergy) * 3u) && s->nearEnergy > 60000) {
    if (!s->gateOpen) {
      s->gateStart = s->sampleCount;
      s->gateOpen = 1;
    }
    return;
  }
  if (!s->gateOpen) {
    ZeroI16(e, EcMode2Block);
    return;
  }
  // d is the number of samples since the gate opened, used as a Q14 fade factor: d = 4096 leaves a
  // quarter of the level. From 16384 on, the block passes unscaled and the gate is done.
  const int32_t d = s->sampleCount - s->gateStart;
  if (d < 16384)
    MulConstPow2InPlaceI16(d, e, EcMode2Block, 14);
  else
    s->gateDone = 1;
}

void EcMode2ResidualGain(EcMode2OutputStages * s, int16_t * e, const int16_t * y)
{
  // Per sample, one peak tracker follows the output and another follows the near input 48 samples
  // late; both decay by 16351/16384. While the delayed near peak exceeds 16 times the output peak
  // (about 24 dB) and lowBandTalk is clear, the gain falls by 16368/16384 down to 3276. Otherwise
  // it rises by 16400/16384 up to 16384; from 3276 one step gives 3279.
  for (int32_t i = 0; i < EcMode2Block; ++i) {
    const int32_t decayedOutput = (s->outputPeak * 16351) >> 14;
    s->outputPeak = Magnitude(e[i]) > decayedOutput ? Magnitude(e[i]) : decayedOutput;
    // The slot is read before it is overwritten, so old is the near sample from 48 samples
    // earlier; the ring starts at zero.
    const int32_t old = s->nearRing[s->nearRingPos];
    s->nearRing[s->nearRingPos] = y[i];
    s->nearRingPos = (s->nearRingPos + 1) % 48;
    const int32_t decayedNear = (s->delayedNearPeak * 16351) >> 14;
    s->delayedNearPeak = Magnitude(old) > decayedNear ? Magnitude(old) : decayedNear;
    if (s->delayedNearPeak > 16 * s->outputPeak && s->lowBandTalk == 0) {
      const int32_t g = (s->residualGain * 16368) >> 14;
      s->residualGain = g > 3276 ? g : 3276;
    } else {
      const int32_t g = (s->residualGain * 16400) >> 14;
      s->residualGain = g < 16384 ? g : 16384;
    }
    // An int16 sample times a gain of at most 16384 fits in 32 bits.
    e[i] = static_cast<int16_t>((e[i] * s->residualGain) >> 14);
  }
}

void EcMode2NoiseFilter(int32_t * state, const int32_t * c, int16_t * samples, int32_t count)
{
  // A direct-form biquad whose state keeps inputs and outputs four times larger; the history moves
  // only after the sum is formed.
  for (int32_t i = 0; i < count; ++i) {
    state[0] = 4 * samples[i];
    const int64_t acc = int64_t(c[0]) * state[0] - int64_t(c[5]) * state[5] - int64_t(c[4]) * state[4] +
                        int64_t(c[1]) * state[1] + int64_t(c[2]) * state[2];
    // The upper 32 bits of the 64-bit sum are the output.
    int32_t y = static_cast<int32_t>(acc >> 32);
    state[2] = state[1];
    state[1] = state[0];
    state[5] = state[4];
    state[4] = static_cast<int32_t>(uint32_t(y) << 2);
    // Clearing all six words also drops the output history just written to state[4].
    if (y < -32768 || y > 32767) {
      memset(state, 0, 6 * sizeof(int32_t));
      y = 0;
    }
    samples[i] = static_cast<int16_t>(y);
  }
}

void EcMode2AddComfortNoise(EcMode2OutputStages * s, int32_t selector, int16_t * e)
{
  // Sixteen uniform values in -80 .. 80 advance noiseSeed and pass through the filter, whose state
  // persists across calls. The shift then divides them by 8 before they are added to e.
  if (selector != 2)
    return;
  int16_t noise[EcMode2Block];
  RandomUniformI16(noise, EcMode2Block, -80, 80, &s->noiseSeed);
  EcMode2NoiseFilter(s->noiseFilter, noiseCoefficients, noise, EcMode2Block);
  ShiftRightInPlaceI16(3, noise, EcMode2Block);
  AddScaledInPlaceI16(noise, e, EcMode2Block, 0);
}
