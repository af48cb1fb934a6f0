// The gain codebook search of a subframe: the pair of first- and
// second-codebook rows, inside the caller's pre-selected window, whose gains
// gp = pitch sum and gc = gcode0 x correction sum give the smallest error
// coeff[0] gp^2 + coeff[1] gp + coeff[2] gc^2 + coeff[3] gc + coeff[4] gp gc.
// Ties go to the pair scanned first (lower first row, then lower second
// row); with taming, pairs with gp >= 0.9999 are skipped; when no error is
// below the largest float the window start is returned.
//
// G729GainQuantize(coeff, gcode0, cand, index, tame): a 4 x 8 window from
//   cand over G729GainCodebook1 and 2. EngineNullPointer for a null coeff,
//   cand or index; EngineBadCode for tame other than 0 or 1, then cand[0]
//   outside 0 .. 4, then cand[1] outside 0 .. 8.
// G729GainQuantizeSmall: a 6 x 6 window over the small codebooks, both
//   starts 0 .. 2.
// G729GainQuantizeCore(coeff, gcode0, cand, index): the untamed full search
//   in four single-precision lanes; no checks.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <float.h>
#include <stdint.h>

// The taming limit 0.9999 as a float.
#define G729_TAMING_LIMIT 0.9999f

typedef struct
{
  const float * first;
  const float * second;
  int32_t firstRows;    // window widths
  int32_t secondRows;
  int32_t lastFirstStart;
  int32_t lastSecondStart;
} G729GainCodebooks;

static inline int32_t G729GainCheck(const G729GainCodebooks * books, const float * coeff, const int32_t * cand,
                                    const int32_t * index, int32_t tame)
{
  if (!coeff || !cand || !index)
    return EngineNullPointer;
  if (tame != 0 && tame != 1)
    return EngineBadCode;
  if (cand[0] < 0 || cand[0] > books->lastFirstStart || cand[1] < 0 || cand[1] > books->lastSecondStart)
    return EngineBadCode;
  return EngineOk;
}

// The scalar search: each error in double, gp (c0 gp + c1 + c4 gc) +
// gc (c2 gc + c3).
static inline void G729GainSearchScalar(const G729GainCodebooks * books, const float * coeff, float gcode0,
                                        const int32_t * cand, int32_t * index, int32_t tame)
{
  double best = FLT_MAX;
  int32_t bestFirst = cand[0], bestSecond = cand[1];
  for (int32_t i = 0; i < books->firstRows; ++i) {
    const int32_t p = cand[0] + i;
    for (int32_t j = 0; j < books->secondRows; ++j) {
      const int32_t q = cand[1] + j;
      const double gp = (double)books->first[2 * p] + books->second[2 * q];
      if (tame && !(gp < G729_TAMING_LIMIT))
        continue;
      const double gc = (double)gcode0 * ((double)books->first[2 * p + 1] + books->second[2 * q + 1]);
      const double e = gp * (coeff[0] * gp + coeff[1] + coeff[4] * gc) + gc * (coeff[2] * gc + coeff[3]);
      if (e < best) {
        best = e;
        bestFirst = p;
        bestSecond = q;
      }
    }
  }
  index[0] = bestFirst;
  index[1] = bestSecond;
}

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/gain/gain_quantize.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
extern const G729GainCodebooks G729GainCodebooksFull;
extern const G729GainCodebooks G729GainCodebooksSmall;
ENGINE_EXTERN_C_END
