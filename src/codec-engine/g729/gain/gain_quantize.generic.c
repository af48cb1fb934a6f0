/*
 * Generic entry points: check the arguments, then run the scalar search over the full or small
 * codebooks.
 */
#include "codec-engine/g729/gain/gain_quantize.h"

static int32_t Quantize(const G729GainCodebooks * books, const float * coeff, float gcode0, const int32_t * cand,
                        int32_t * index, int32_t tame)
{
  /* On a failed check, index is left unwritten and the status is returned. */
  const int32_t status = G729GainCheck(books, coeff, cand, index, tame);
  if (status == EngineOk)
    G729GainSearchScalar(books, coeff, gcode0, cand, index, tame);
  return status;
}

int32_t G729GainQuantize_Generic(const float * coeff, float gcode0, const int32_t * cand, int32_t * index,
                                 int32_t tame)
{
  return Quantize(&G729GainCodebooksFull, coeff, gcode0, cand, index, tame);
}

int32_t G729GainQuantizeSmall_Generic(const float * coeff, float gcode0, const int32_t * cand, int32_t * index,
                                      int32_t tame)
{
  return Quantize(&G729GainCodebooksSmall, coeff, gcode0, cand, index, tame);
}
