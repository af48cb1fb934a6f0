// The generic search: range correlations in double, energies and the
// neighbours through the float step-2 dot product, the reciprocal of the
// root in double.
#include "codec-engine/g729/open_loop_pitch/open_loop_pitch.h"

#include <math.h>

int32_t DotProductStep2F32_Generic(const float * a, const float * b, int32_t len, float * result)
{
  const int32_t status = G729DotProductStep2Check(a, b, len, result);
  if (status != EngineOk)
    return status;
  double sum = 0.0;
  for (int32_t i = 0; i < len; i += 2)
    sum += (double)a[i] * b[i];
  *result = (float)sum;
  return EngineOk;
}

static double Correlation(const float * x, int32_t t)
{
  double sum = 0.0;
  for (int32_t j = 0; j < 80; j += 2)
    sum += (double)x[j] * x[j - t];
  return sum;
}

static float Dot(const float * a, const float * b)
{
  float result;
  DotProductStep2F32_Generic(a, b, 80, &result);
  return result;
}


// Nothing to prepare: every correlation reads x directly.
typedef struct
{
  char unused;
} NoContext;

#define PITCH_CONTEXT NoContext
#define PITCH_PREPARE(context, x) ((void)(context))
#define PITCH_CORRELATION(context, x, t) Correlation(x, t)
#define PITCH_DOT(a, b) Dot(a, b)
#define PITCH_NORMALISE(r, e) ((r) * (1.0 / sqrt(e)))
#include "codec-engine/g729/open_loop_pitch/pitch_search.inc"

int32_t G729OpenLoopPitch_Generic(const float * x, int32_t * lag)
{
  if (!x || !lag)
    return EngineNullPointer;
  *lag = PitchSearch(x);
  return EngineOk;
}
