/*
 * Plain C versions of the Pack-layout conjugate product and the float reversal.
 */
#include "codec-engine/realfft/pack_product.h"

#include "codec-engine/core/status.h"

#include <string.h>

int32_t MulPackConjF32_Generic(const float * a, float * b, int32_t len)
{
  if (!a || !b)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  b[0] = a[0] * b[0];
  /* For len 6, elements 0 and 5 are real and pairs = 2 covers elements 1 .. 4; len 5 has the same
     two pairs and no real last element. */
  int32_t pairs = (len - 1) / 2;
  if (len % 2 == 0) {
    b[len - 1] = a[len - 1] * b[len - 1];
    pairs = (len - 2) / 2;
  }
  for (int32_t k = 1; k <= pairs; ++k) {
    /* All four inputs are read before either output is written, which is what lets a be b. */
    const double ar = a[2 * k - 1], ai = a[2 * k], br = b[2 * k - 1], bi = b[2 * k];
    b[2 * k - 1] = (float)(ar * br + ai * bi);
    b[2 * k] = (float)(ai * br - ar * bi);
  }
  return EngineOk;
}

int32_t FlipF32_Generic(float * data, int32_t len)
{
  if (!data)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  for (int32_t i = 0; i < len / 2; ++i) {
    uint32_t front, back;
    memcpy(&front, data + i, 4);
    memcpy(&back, data + len - 1 - i, 4);
    memcpy(data + i, &back, 4);
    memcpy(data + len - 1 - i, &front, 4);
  }
  return EngineOk;
}
