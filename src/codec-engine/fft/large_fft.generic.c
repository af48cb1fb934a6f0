/*
 * Runs large-order complex transforms on the generic slot. Transform bit-reverses into dst, then
 * either joins 1024-point blocks directly or enters Step at level 0. Step transforms each row by
 * one of three routes: the in-place kernel, another Step at the next level, or the block path. It
 * then multiplies each group of four columns by the level's cross twiddles while moving them into
 * work, transforms them there and copies them back.
 */
#include "codec-engine/fft/large_fft.h"

#include "codec-engine/fft/complex_fft.h"
#include "codec-engine/fft/cross_block.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/realfft/bit_reverse.h"
#include "codec-engine/realfft/large_setup.h"

// The generic driver: rows of at most 1024 values in place (orders 11 and 12
// as 1024-point blocks joined by the cross-block pass), then every group of
// four columns multiplied by its twiddles and transformed as 2^s-point
// sequences in the work buffer.

enum
{
  BlockOrder = 10,
  BlockValues = 1024,
  // Measured in floats, as the cross-block pass expects: 128 complex values per sweep.
  CrossGroupWidth = 256
};

static void ScaleIfAsked(const FftRealSpec * spec, int inverse, float * data, int32_t floats)
{
  // Scaling happens only where rows or blocks are transformed. The column and cross-block stages
  // never scale, so each value takes the factor once.
  if (inverse ? spec->inverseScaled : spec->forwardScaled)
    MulConstInPlaceF32_Generic(spec->scaleFactor, data, floats);
}

static void InPlace(float * data, int32_t n, const float * table, int inverse)
{
  if (inverse)
    FftCplxInverseInPlace_Generic(data, n, table);
  else
    FftCplxForwardInPlace_Generic(data, n, table);
}

static void BlockPath(const FftRealSpec * spec, float * data, int32_t order, int inverse)
{
  const int32_t length = (int32_t)1 << order;
  // Each 1024-value block is transformed and scaled on its own. For order 11 that is two blocks,
  // which the cross-block pass then joins into one 2048-point result. With a single block the pass
  // does nothing.
  for (int32_t block = length / BlockValues - 1; block >= 0; --block) {
    float * values = data + 2 * BlockValues * block;
    InPlace(values, BlockValues, spec->twiddleTable, inverse);
    ScaleIfAsked(spec, inverse, values, 2 * BlockValues);
  }
  if (inverse)
    FftCrossBlockInversePass(data, length, BlockValues, spec->blockTable, CrossGroupWidth);
  else
    FftCrossBlockForwardPass(data, length, BlockValues, spec->blockTable, CrossGroupWidth);
}

// Every level runs through the named step routine of its direction.
static void NamedStep(const FftRealSpec * spec, float * data, int32_t order, int32_t level, float * work,
                      int inverse)
{
  if (inverse)
    FftCplxInverseLargeStep_Generic(spec, data, order, level, work);
  else
    FftCplxForwardLargeStep_Generic(spec, data, order, level, work);
}

static void Step(const FftRealSpec * spec, float * data, int32_t order, int32_t level, float * work,
                 int inverse)
{
  // Here n counts rows (2^r) and b is the row length 2^m.
  const int32_t r = FftSplitOrder(CpuSlotGeneric, order), m = order - r;
  const int32_t b = (int32_t)1 << m, n = (int32_t)1 << r;
  for (int32_t i = 0; i < n; ++i) {
    float * row = data + 2 * b * i;
    // Rows of at most 1024 values go straight to the kernel. Longer rows split again when the
    // generic split of m is nonzero, and otherwise take the block path.
    if (m <= BlockOrder) {
      InPlace(row, b, spec->twiddleTable, inverse);
      ScaleIfAsked(spec, inverse, row, 2 * b);
    } else if (FftSplitOrder(CpuSlotGeneric, m) != 0) {
      NamedStep(spec, row, m, level + 1, work, inverse);
    } else {
      BlockPath(spec, row, m, inverse);
    }
  }
  // levelTables[level] holds the n-point column twiddles. levelTables[3 + level] holds one cross
  // twiddle per value, walked in the order column group, row, column.
  const float * columnTable = spec->levelTables[level];
  const float * cross = spec->levelTables[3 + level];
  // Columns go four at a time, so work holds 8 n floats, with column t starting at float 2 n t.
  for (int32_t j = 0; j < b; j += 4) {
    for (int32_t i = 0; i < n; ++i)
      for (int32_t t = 0; t < 4; ++t, cross += 2) {
        const float * x = data + 2 * (i * b + j + t);
        float * w = work + 2 * (n * t + i);
        // The inverse uses the conjugate twiddle. The product x (cr + i ci) is formed while the
        // column is moved into work.
        const float cr = cross[0], ci = inverse ? -cross[1] : cross[1];
        w[0] = x[0] * cr - x[1] * ci;
        w[1] = x[1] * cr + x[0] * ci;
      }
    for (int32_t t = 0; t < 4; ++t)
      InPlace(work + 2 * n * t, n, columnTable, inverse);
    // Results return to the positions they were read from.
    for (int32_t i = 0; i < n; ++i)
      for (int32_t t = 0; t < 4; ++t) {
        float * x = data + 2 * (i * b + j + t);
        const float * w = work + 2 * (n * t + i);
        x[0] = w[0];
        x[1] = w[1];
      }
  }
}

static void Transform(const FftRealSpec * spec, const float * src, float * dst, int32_t order, float * work,
                      int inverse)
{
  const int32_t n = (int32_t)1 << order;
  if (src == dst)
    FftBitReverseInPlace_Generic(dst, n, spec->permTable);
  else
    FftBitReverseCopy_Generic(src, dst, n, spec->permTable);
  // A split of 0 means the whole order is handled as 1024-point blocks joined by the cross-block
  // pass.
  if (FftSplitOrder(CpuSlotGeneric, order) == 0)
    BlockPath(spec, dst, order, inverse);
  else
    NamedStep(spec, dst, order, 0, work, inverse);
}

void FftCplxForwardLarge_Generic(const FftRealSpec * spec, const float * src, float * dst, int32_t order,
                                 float * work)
{
  Transform(spec, src, dst, order, work, 0);
}

void FftCplxInverseLarge_Generic(const FftRealSpec * spec, const float * src, float * dst, int32_t order,
                                 float * work)
{
  Transform(spec, src, dst, order, work, 1);
}

void FftCplxForwardLargeStep_Generic(const FftRealSpec * spec, float * data, int32_t order, int32_t level,
                                     float * work)
{
  Step(spec, data, order, level, work, 0);
}

void FftCplxInverseLargeStep_Generic(const FftRealSpec * spec, float * data, int32_t order, int32_t level,
                                     float * work)
{
  Step(spec, data, order, level, work, 1);
}
