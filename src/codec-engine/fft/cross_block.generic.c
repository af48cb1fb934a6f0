#include "codec-engine/fft/cross_block.h"

// Within a stage the loops nest as group, block pair, position, so that one
// group's positions in every block stay in the cache. Position c < M/2 of a
// stage of block length M takes W = T[(L/2M) c]; position c + M/2 takes W
// times -i, formed by exchanging the product's parts.
static void CrossBlockPass(float * data, int32_t length, int32_t block, const float * table,
                           int32_t groupWidth, int inverse)
{
  int32_t pairs = length / block / 2;
  int32_t groups = block / groupWidth;
  const int32_t span = groupWidth / 2;
  for (int32_t m = block; pairs >= 1; m *= 2, groups *= 2, pairs /= 2) {
    const int32_t stride = length / (2 * m);
    for (int32_t g = 0; g < groups; ++g)
      for (int32_t j = 0; j < pairs; ++j) {
        float * a = data + 2 * (2 * j * m);
        float * b = a + 2 * m;
        for (int32_t half = 0; half < 2; ++half)
          for (int32_t c = g * span; c < g * span + span; ++c) {
            const int32_t at = 2 * (c + half * (m / 2));
            const float wr = table[2 * stride * c], wi = table[2 * stride * c + 1];
            const float br = b[at], bi = b[at + 1];
            float pr, pi;
            if (inverse) {
              pr = br * wr + bi * wi;
              pi = bi * wr - br * wi;
            } else {
              pr = br * wr - bi * wi;
              pi = br * wi + bi * wr;
            }
            float tr = pr, ti = pi;
            if (half) {
              tr = inverse ? -pi : pi;
              ti = inverse ? pr : -pr;
            }
            const float ar = a[at], ai = a[at + 1];
            a[at] = ar + tr;
            a[at + 1] = ai + ti;
            b[at] = ar - tr;
            b[at + 1] = ai - ti;
          }
      }
  }
}

void FftCrossBlockForwardPass(float * data, int32_t length, int32_t block, const float * table,
                              int32_t groupWidth)
{
  CrossBlockPass(data, length, block, table, groupWidth, 0);
}

void FftCrossBlockInversePass(float * data, int32_t length, int32_t block, const float * table,
                              int32_t groupWidth)
{
  CrossBlockPass(data, length, block, table, groupWidth, 1);
}
