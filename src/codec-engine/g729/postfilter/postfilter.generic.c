/*
 * Generic double-precision versions of the post-filter gain ramp, the tilt filter and the
 * filtered-excitation update. Each checks its pointers (and its length where it has one), works in
 * place, and rounds to float only where it stores.
 */
#include "codec-engine/g729/postfilter/postfilter.h"

int32_t G729PostfilterAgc_Generic(float a, float b, float * x, float * g)
{
  const int32_t status = G729PostfilterAgcCheck(x, g);
  if (status != EngineOk)
    return status;
  double gain = *g;
  /* Example: with g = 1, b = 0.5 and a = 0.5 the gain stays at 1 on every step, so x is left
     unchanged. */
  for (int32_t i = 0; i < G729PostfilterAgcLength; ++i) {
    gain = gain * b + a;
    x[i] = (float)(x[i] * gain);
  }
  *g = (float)gain;
  return EngineOk;
}

int32_t G729TiltFilter_Generic(float mu, float * x, int32_t n, float * mem)
{
  const int32_t status = G729InPlaceCheck(x, mem, n);
  if (status != EngineOk)
    return status;
  /* The last input is saved before the loop overwrites it, because it becomes the next call's
     memory. */
  const float last = x[n - 1];
  /* The loop runs from the end down, so each x[i - 1] is still an input value when it is read. */
  for (int32_t i = n - 1; i >= 1; --i)
    x[i] = (float)(x[i] - (double)mu * x[i - 1]);
  x[0] = (float)(x[0] - (double)mu * *mem);
  *mem = last;
  return EngineOk;
}

int32_t G729UpdateFilteredExcitation_Generic(const float * h, float * y, int32_t n, float e)
{
  const int32_t status = G729InPlaceCheck(h, y, n);
  if (status != EngineOk)
    return status;
  /* The loop runs downward for the same reason: y[i - 1] must still hold its input value, and y[0]
     is replaced only after y[1] has used it. */
  for (int32_t i = n - 1; i >= 1; --i)
    y[i] = (float)((double)h[i] * e + y[i - 1]);
  y[0] = e;
  return EngineOk;
}
