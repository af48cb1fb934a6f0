/*
 * Classifies each frame as active or inactive. It measures full-band and low-band energy in dB,
 * the squared distance of the normalised LSF from a running mean, and the zero-crossing rate. It
 * tracks the minimum energy over a sliding window. The first 32 frames only build background
 * means; later frames compare against the background through G729VadDecision, then pass through
 * hangover and silence smoothing. The background is then updated with blend factors that slow as
 * updates accumulate. G729VadInit must run first, and the state carries from frame to frame.
 */
#include "codec-engine/g729/coder/vad.h"

#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/coder_tables.h"
#include "codec-engine/primitives/reductions.h"

#include <float.h>
#include <math.h>
#include <string.h>

namespace {

const float spectralLimit = 0.002532959f;
const float tiny = 1.1754944e-38f;

struct Factors
{
  float ce, de, cz, dz, cs, ds;
};

// Each row's pairs sum to 1, so every update is a weighted mean; later rows keep more of the old
// background.
const Factors updateFactors[7] = {
  { 0.75f, 0.25f, 0.8f, 0.2f, 0.6f, 0.4f },       { 0.75f, 0.25f, 0.8f, 0.2f, 0.6f, 0.4f },
  { 0.95f, 0.05f, 0.92f, 0.08f, 0.65f, 0.35f },   { 0.97f, 0.03f, 0.94f, 0.06f, 0.7f, 0.3f },
  { 0.99f, 0.01f, 0.96f, 0.04f, 0.75f, 0.25f },   { 0.995f, 0.005f, 0.99f, 0.01f, 0.75f, 0.25f },
  { 0.995f, 0.005f, 0.998f, 0.002f, 0.75f, 0.25f },
};

float MinimumOf(const float * v, int32_t n)
{
  float m = v[0];
  for (int32_t i = 1; i < n; ++i)
    if (v[i] < m)
      m = v[i];
  return m;
}

// Before frame 129, every 8 frames stores that block's minimum; afterwards the buffer slides by
// one block every 8 frames and prevMinimum is the minimum of all 16.
void TrackMinimum(G729VadState * v, float e, int32_t f)
{
  if (f < 129) {
    if (e < v->runningMinimum) {
      v->runningMinimum = e;
      v->prevMinimum = e;
    }
    if (f % 8 == 0) {
      v->minimumBuffer[f / 8 - 1] = v->runningMinimum;
      v->runningMinimum = FLT_MAX;
    }
  }
  if (f % 8 == 0 && f < 129)
    v->prevMinimum = MinimumOf(v->minimumBuffer, 15);
  if (f >= 129) {
    if (f % 8 == 1) {
      v->runningMinimum = v->prevMinimum;
      v->nextMinimum = FLT_MAX;
    }
    if (e < v->runningMinimum)
      v->runningMinimum = e;
    if (e < v->nextMinimum)
      v->nextMinimum = e;
    if (f % 8 == 0) {
      memmove(v->minimumBuffer, v->minimumBuffer + 1, 15 * sizeof(float));
      v->minimumBuffer[15] = v->nextMinimum;
      v->prevMinimum = MinimumOf(v->minimumBuffer, 16);
    }
  }
}

} // namespace

extern "C" {

int32_t G729VadStateSize(void)
{
  return G729VadStateBytes;
}

void G729VadInit(G729VadState * vad)
{
  memset(vad, 0, sizeof *vad);
  // FLT_MAX lets the first frame's energy become the minimum.
  vad->runningMinimum = FLT_MAX;
  vad->smoothing = 1;
}

int32_t G729VadDecision(float dLowEnergy, float dEnergy, float distortion, float dZeroCrossings)
{
  const float * a = G729VadSlopes;
  const float * b = G729VadOffsets;
  const float zc = dZeroCrossings, sd = distortion, de = dEnergy, dl = dLowEnergy;
  return sd > a[0] * zc + b[0] || sd > a[1] * zc + b[1] || de < a[2] * zc + b[2] || de < a[3] * zc + b[3] ||
         de < b[4] || de < a[5] * sd + b[5] || sd > b[6] || dl < a[7] * zc + b[7] || dl < a[8] * zc + b[8] ||
         dl < b[9] || dl < a[10] * sd + b[10] || dl > a[11] * de + b[11] || dl < a[12] * de + b[12] ||
         dl < a[13] * de + b[13];
}

void G729Vad(G729VadState * v, float k2, const float * lsf, const float * r, const float * speech, int32_t f,
             int32_t prevDecision, int32_t prevPrevDecision, int32_t * decision, float * energy)
{
  // The tiny term keeps log10 finite for a zero r[0].
  const float e = (float)(10.0 * log10((double)r[0] / 240.0 + tiny));
  *energy = e;
  double low = (double)r[0] * (0.5 * G729VadLowBand[0]);
  for (int32_t i = 1; i < 13; ++i)
    low += (double)r[i] * G729VadLowBand[i];
  // Negative weighted sums are clamped so the logarithm stays defined.
  if (low < 0.0)
    low = 0.0;
  const float el = (float)(10.0 * log10(low / 120.0 + tiny));

  float normLsf[10];
  double sd = 0;
  for (int32_t i = 0; i < 10; ++i) {
    normLsf[i] = (float)(lsf[i] / (2.0 * 3.14159265358979323846));
    const double diff = (double)normLsf[i] - v->meanLsf[i];
    sd += diff * diff;
  }
  float crossings = 0.0f;
  ZeroCrossingsF32(speech, 81, &crossings, 0);
  const float zc = crossings / 80.0f;

  TrackMinimum(v, e, f);

  if (f <= 32) {
    if (e < 21.0f) {
      ++v->lowEnergyCount;
      *decision = 0;
    } else {
      *decision = 1;
      // n counts the frames that entered the mean: f = 5 with 2 low frames gives n = 3 and mean =
      // (2 mean + e) / 3.
      const float n = (float)(f - v->lowEnergyCount);
      v->meanEnergy = ((n - 1.0f) * v->meanEnergy + e) / n;
      v->backgroundZeroCrossings = ((n - 1.0f) * v->backgroundZeroCrossings + zc) / n;
      for (int32_t i = 0; i < 10; ++i)
        v->meanLsf[i] = ((n - 1.0f) * v->meanLsf[i] + normLsf[i]) / n;
    }
    // Before frame 32 the decision is the energy test alone and no smoothing runs.
    if (f < 32) {
      v->prevEnergy = e;
      return;
    }
    v->backgroundEnergy = v->meanEnergy - 10.0f;
    v->backgroundLowEnergy = v->meanEnergy - 12.0f;
  }

  const float dse = v->backgroundEnergy - e;
  const float dsle = v->backgroundLowEnergy - el;
  const float dszc = v->backgroundZeroCrossings - zc;
  int32_t active = e < 21.0f ? 0 : G729VadDecision(dsle, dse, (float)sd, dszc);

  // Smoothing.
  v->forced = 0;
  // Keeps an active run going while energy stays over 2 dB above background.
  if (prevDecision == 1 && active == 0 && e > v->backgroundEnergy + 2.0f && e > 21.0f) {
    active = 1;
    v->forced = 1;
  }
  if (v->smoothing != 1) {
    v->smoothing = 1;
    if (!active)
      ++v->silenceCount;
  }
  // Hangover after two active frames: a level change of at most 3 dB holds the frame active. Five
  // extensions in a row clear smoothing, which adds an extra silence count next frame.
  if (!(prevDecision == 1 && prevPrevDecision == 1)) {
    if (!active)
      ++v->silenceCount;
  } else if (!active) {
    if (fabsf(v->prevEnergy - e) <= 3.0f) {
      ++v->extensionCount;
      active = 1;
      v->forced = 1;
      if (v->extensionCount < 5) {
        v->smoothing = 1;
      } else {
        v->smoothing = 0;
        v->extensionCount = 0;
      }
    }
    if (!active)
      ++v->silenceCount;
  }
  if (active) {
    // After more than 10 silent frames, an activation without a rise over 3 dB is dropped.
    if (v->silenceCount > 10 && e - v->prevEnergy <= 3.0f) {
      active = 0;
      v->silenceCount = 0;
    } else {
      v->silenceCount = 0;
    }
  }
  if (e < v->backgroundEnergy + 3.0f && f > 128 && !v->forced && k2 < 0.6f)
    active = 0;

  if (e < v->backgroundEnergy + 3.0f && k2 < 0.75f && sd < spectralLimit) {
    ++v->updateCount;
    // updateCount is raised first, so counts 1 to 9 use row 0; 25 uses row 2 (0.95 old, 0.05 new);
    // 60 and above use row 6.
    const int32_t row = v->updateCount / 10 < 6 ? v->updateCount / 10 : 6;
    const Factors & c = updateFactors[row];
    v->backgroundEnergy = c.ce * v->backgroundEnergy + c.de * e;
    v->backgroundLowEnergy = c.ce * v->backgroundLowEnergy + c.de * el;
    v->backgroundZeroCrossings = c.cz * v->backgroundZeroCrossings + c.dz * zc;
    for (int32_t i = 0; i < 10; ++i)
      v->meanLsf[i] = c.cs * v->meanLsf[i] + c.ds * normLsf[i];
  }
  // Snaps the background to the running minimum and restarts the fast update rows.
  if ((f > 128 && v->runningMinimum > v->backgroundEnergy && sd < spectralLimit) ||
      v->backgroundEnergy > v->runningMinimum + 10.0f) {
    v->backgroundEnergy = v->runningMinimum;
    v->updateCount = 0;
  }
  v->prevEnergy = e;
  *decision = active;
}

} // extern "C"
