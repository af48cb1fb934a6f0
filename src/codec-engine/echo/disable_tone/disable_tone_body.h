// The detector's routines, written once for the generic copy and the SSE2
// level; every step rounds to float where the record keeps a float, so the
// copies agree bit for bit.
#include "codec-engine/echo/disable_tone/disable_tone.h"

// One row per rate, chosen by coefficientSet. Each row holds the resonator's taps on x and x2,
// then its feedback taps on y1 and y2.
static const float toneCoefficients[2][4] = {
  { 0.037804753f, -0.037804753f, 0.15110244f, 0.9243905f },
  { 0.019259274f, -0.019259274f, -1.3317118f, 0.96148145f },
};

static int32_t ToneInit(void * memory, int32_t rate)
{
  if (!memory)
    return EcNullPointer;
  if (rate != 8000 && rate != 16000)
    return EcBadRateOrSize;
  DisableToneState * s = DisableToneRecord(memory);
  s->x1 = s->x2 = s->y1 = s->y2 = 0.0f;
  s->coefficientSet = rate == 8000 ? 0 : 1;
  s->smoothing = rate == 8000 ? 0.96f : 0.92f;
  s->runCount = 0;
  s->reversalCount = 0;
  const double r = (double)rate;
  // The bounds come to roughly 413 ms and 466 ms of samples, and the gap limit to 20 ms, each
  // truncated to whole samples.
  s->runMinimum = (int32_t)(r * ((0.43 - 0.025) + 0.008));
  s->runMaximum = (int32_t)(r * ((0.44 + 0.025) + 0.001));
  s->gapLimit = (int32_t)(r * 0.02);
  s->gapCount = 0;
  s->tonePower = 0.0f;
  s->signalPower = 0.0f;
  return EngineOk;
}

static int32_t ToneDetect(const float * values, int32_t count, int32_t * detected, void * memory)
{
  if (!values || !detected || !memory)
    return EcNullPointer;
  if (count < 1)
    return EcBadCount;
  // Everything is copied to locals and stored back after the loop, so the record changes only on a
  // call that passes the checks.
  DisableToneState * s = DisableToneRecord(memory);
  const float * c = toneCoefficients[s->coefficientSet];
  const double a = s->smoothing;
  float tone = s->tonePower, signal = s->signalPower;
  float x1 = s->x1, x2 = s->x2, y1 = s->y1, y2 = s->y2;
  int32_t run = s->runCount, gap = s->gapCount, reversals = s->reversalCount;
  int32_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    const float x = values[i];
    // The resonator is evaluated in double and rounded to float, as the record keeps it.
    const float y = (float)((double)c[0] * x + (double)c[1] * x2 - (double)c[2] * y1 - (double)c[3] * y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    signal = (float)(a * signal + (1.0 - a) * ((double)x * x));
    tone = (float)(a * tone + (1.0 - a) * ((double)y * y));
    const float upper = (float)(10000.0 * signal);
    // A tone sample has output power above 0.8 and below 10000 times the input power. A weak
    // sample lies between 0.0008 and 1 times. Any other sample clears both the run and the gap.
    if (tone > 0.8 * signal && tone < upper) {
      ++run;
      gap = 0;
    } else if (tone > 0.0008 * signal && tone < signal) {
      // A weak sample below 0.48 of the input ends the run as a reversal if the run lasted
      // strictly between the bounds. The second reversal sets found, and any later reversal in the
      // same call keeps it set.
      if (tone < 0.48 * signal && run > s->runMinimum && run < s->runMaximum) {
        ++reversals;
        if (reversals > 1)
          found = 1;
        run = 0;
      }
      // More than gapLimit weak samples in a row forget the run and every reversal, so the two
      // reversals must come close together.
      if (++gap > s->gapLimit)
        run = gap = reversals = 0;
    } else {
      run = 0;
      gap = 0;
    }
  }
  s->tonePower = tone;
  s->signalPower = signal;
  s->x1 = x1;
  s->x2 = x2;
  s->y1 = y1;
  s->y2 = y2;
  s->runCount = run;
  s->gapCount = gap;
  s->reversalCount = reversals;
  *detected = found;
  return EngineOk;
}
