#include "codec-engine/g729/coder/full_postfilter.h"

#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/postfilter/postfilter.h"

#include <math.h>
#include <string.h>

static_assert(sizeof(G729PostfilterRecord) == G729PostfilterStateBytes, "the post-filter record's 1140 bytes");
static_assert(sizeof(G729PhaseDispersionRecord) == G729PhaseDispersionStateBytes, "the dispersion record's 36 bytes");

namespace {

const double tiny = 1.1754944e-38;

} // namespace

extern "C" {

void G729PostfilterInit(void * record)
{
  G729PostfilterRecord * r = static_cast<G729PostfilterRecord *>(record);
  memset(r, 0, sizeof *r);
  r->gainMemory = 1.0f;
}

float G729FirstReflectionCoef(const float * h, int32_t n)
{
  double r0 = 0.0, r1 = 0.0;
  for (int32_t i = 0; i < n; ++i)
    r0 += static_cast<double>(h[i]) * h[i];
  for (int32_t i = 0; i + 1 < n; ++i)
    r1 += static_cast<double>(h[i]) * h[i + 1];
  if (r0 < tiny || fabs(r1) > r0)
    return 0.0f;
  return static_cast<float>(-r1 / r0);
}

void G729TiltCompensate(float * x, int32_t n, float k, float * memory)
{
  const double mu = k > 0.0f ? 0.2 * static_cast<double>(k) : 0.9 * static_cast<double>(k);
  const double scale = 1.0 / (1.0 - fabs(mu));
  float previous = *memory;
  for (int32_t i = 0; i < n; ++i) {
    const float in = x[i];
    x[i] = static_cast<float>((in + mu * previous) * scale);
    previous = in;
  }
  *memory = previous;
}

void G729PostfilterGainControl(const float * speech, float * output, float * gainMemory)
{
  double speechSum = 0.0, outputSum = 0.0;
  for (int32_t i = 0; i < G729PostfilterAgcLength; ++i) {
    speechSum += fabs(static_cast<double>(speech[i]));
    outputSum += fabs(static_cast<double>(output[i]));
  }
  if (outputSum < tiny) {
    *gainMemory = 0.0f;
    return;
  }
  const float g0 = speechSum < tiny ? 0.0f : static_cast<float>(0.0125 * (speechSum / outputSum));
  G729PostfilterAgc(g0, 0.9875f, output, gainMemory);
}

void G729PhaseDispersionInit(void * record)
{
  memset(record, 0, sizeof(G729PhaseDispersionRecord));
}

void G729PhaseDispersionUpdate(void * record, float gp, float gc)
{
  G729PhaseDispersionRecord * r = static_cast<G729PhaseDispersionRecord *>(record);
  r->mode = 2;
  memmove(r->pitchGains + 1, r->pitchGains, 5 * sizeof(float));
  r->pitchGains[0] = gp;
  r->onset = 0;
  r->previousCodeGain = fabsf(gc);
}

} // extern "C"
