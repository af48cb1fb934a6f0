// The generator, written once for the generic copy and the SSE2 level;
// the including file hands in mid and span.
#include "codec-engine/echo/random/random_uniform.h"

static uint32_t Congruential(uint32_t v)
{
  return 69069u * v + 1013904243u;
}

// K = 2^-32 (1 + 7 2^-52).
static const double randomScale = 0x1.0000000000007p-32;

static int32_t RandomUniform(float * dst, int32_t len, double mid, double span, int32_t * seed)
{
  if (!dst || !seed)
    return EcNullPointer;
  if (len < 1)
    return EcBadLength;
  const uint32_t x = (uint32_t)*seed;
  uint32_t a = x, b = Congruential(x), c = Congruential(Congruential(x)), borrow = 1;
  uint32_t y = 1131199209u, g = 0;
  span *= randomScale;
  for (int32_t i = 0; i < len; ++i) {
    const uint32_t h = b - c - borrow;
    borrow = h >> 31;
    g = h - 18u * borrow;
    c = b;
    b = a;
    a = g;
    y = Congruential(y);
    const int32_t u = (int32_t)(g + y);
    dst[i] = (float)(mid + span * (double)u);
  }
  *seed = (int32_t)g;
  return EngineOk;
}
