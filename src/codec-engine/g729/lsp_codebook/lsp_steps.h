// The steps shared by the LSP quantisers and decoders, one code for every
// level: evaluated in double, stored in single precision. Static inline C.
//
// f is an LSF vector (radians, ascending), b a codebook vector, mem the MA
// memory (4 x 10, row 0 the newest), m a predictor (0 or 1). Predictor
// tables are 2 x 4 x 10, sum and inverse tables 2 x 10.
#pragma once

#include "codec-engine/g729/lsp_codebook/lsp_tables.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

// Weights of the squared errors from the unquantised LSFs: 1 where a
// neighbour distance is positive, else 10 d^2 + 1; the middle two by 1.2.
static inline void G729LspWeights(const float * f, float * w)
{
  double d[10];
  d[0] = (double)f[1] - 0.12566370333478902 - 1.0;
  for (int32_t i = 1; i < 9; ++i)
    d[i] = ((double)f[i + 1] - 1.0) - (double)f[i - 1];
  d[9] = 1.8902652937335938 - (double)f[8];
  for (int32_t i = 0; i < 10; ++i)
    w[i] = d[i] > 0.0 ? 1.0f : (float)(10.0 * d[i] * d[i] + 1.0);
  w[4] = (float)((double)w[4] * (double)1.2f);
  w[5] = (float)((double)w[5] * (double)1.2f);
}

// The prediction residual of f: (f - sum of the predicted memory) / sum.
static inline void G729LspResidual(const float * f, const float * mem, const float * predictor,
                                   const float * inverse, int32_t m, float * r)
{
  const float * x = predictor + 40 * m;
  for (int32_t j = 0; j < 10; ++j) {
    double v = f[j];
    for (int32_t k = 0; k < 4; ++k)
      v -= (double)x[10 * k + j] * mem[10 * k + j];
    r[j] = (float)(v * inverse[10 * m + j]);
  }
}

// One pass that pushes neighbours closer than gap apart.
static inline void G729LspRearrange(float * b, float gap)
{
  for (int32_t j = 1; j < 10; ++j) {
    const double t = ((double)b[j - 1] - b[j] + gap) * 0.5;
    if (t > 0.0) {
      b[j - 1] = (float)(b[j - 1] - t);
      b[j] = (float)(b[j] + t);
    }
  }
}

// f = b * sum + the predicted memory, in place (f may be b).
static inline void G729LspPredict(const float * b, const float * mem, const float * predictor, const float * sum,
                                  int32_t m, float * f)
{
  const float * x = predictor + 40 * m;
  for (int32_t j = 0; j < 10; ++j) {
    double v = (double)b[j] * sum[10 * m + j];
    for (int32_t k = 0; k < 4; ++k)
      v += (double)x[10 * k + j] * mem[10 * k + j];
    f[j] = (float)v;
  }
}

static inline void G729LspShiftMemory(float * mem, const float * b)
{
  memmove(mem + 10, mem, 30 * sizeof(float));
  memcpy(mem, b, 10 * sizeof(float));
}

// One pass of neighbour exchanges, then the lower bound, the minimum
// distance 0.0392 and the upper bound. NaN passes unchanged.
static inline void G729LspStabilize(float * f)
{
  for (int32_t j = 0; j < 9; ++j) {
    if ((double)f[j + 1] - f[j] < 0.0) {
      const float t = f[j];
      f[j] = f[j + 1];
      f[j + 1] = t;
    }
  }
  if (f[0] < 0.005f)
    f[0] = 0.005f;
  for (int32_t j = 0; j < 9; ++j)
    if ((double)f[j + 1] - f[j] < (double)0.0392f)
      f[j + 1] = (float)((double)f[j] + (double)0.0392f);
  if (f[9] > 3.135f)
    f[9] = 3.135f;
}

static inline void G729LspToCosines(const float * f, float * q)
{
  for (int32_t j = 0; j < 10; ++j)
    q[j] = (float)cos((double)f[j]);
}

// The codebook vector of in-range indices: first-stage entry plus the
// second-stage lower and upper halves, each sum rounded to float.
static inline void G729LspCodebookVector(int32_t first, int32_t lower, int32_t upper, float * dst)
{
  const float * one = LspFirstStageCodebook + G729LspFirstStageStride * first;
  for (int32_t j = 0; j < 10; ++j) {
    const int32_t entry = j < G729LspHalf ? lower : upper;
    dst[j] = (float)((double)one[j] + (double)LspSecondStageCodebook[10 * entry + j]);
  }
}
