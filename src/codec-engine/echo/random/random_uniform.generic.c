// The generic copy of the random generator: bounds combined in double
// precision.
#include "codec-engine/echo/random/random_uniform_body.inc"

int32_t RandomUniformF32_Generic(float * dst, int32_t len, float low, float high, int32_t * seed)
{
  // Midpoint and span come from the bounds in double precision: -80 and 80 give mid 0 and span
  // 160. The checks below return before dst or seed change.
  const double mid = ((double)low + (double)high) * 0.5;
  const double span = (double)high - (double)low;
  if (!dst || !seed)
    return EcNullPointer;
  if (len < 1)
    return EcBadLength;
  RandomValues(dst, len, mid, span, (uint32_t *)seed, StoreFloat);
  return EngineOk;
}

// Converts toward zero and keeps the low 16 bits; the lone flag makes no difference here.
static void StoreTruncated(void * dst, int32_t i, double value, int32_t lone)
{
  (void)lone;
  ((int16_t *)dst)[i] = (int16_t)(int32_t)value;
}

// Fits the generic store into the word generator's signature.
static void GenericWords(int16_t * dst, int32_t len, int16_t low, int16_t high, uint32_t * seed)
{
  RandomWords(dst, len, low, high, seed, StoreTruncated);
}

int32_t RandomUniformI16_Generic(int16_t * dst, int32_t len, int16_t low, int16_t high, uint32_t * seed)
{
  return RandomUniformWords(dst, len, low, high, seed, GenericWords);
}
