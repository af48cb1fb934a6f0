/*
 * Answers the byte sizes of the G.726 encoder and decoder records and expands the family and
 * kernel definitions listed in g726.def. The static assertions pin those sizes and the layout that
 * lets each coefficient, float and sign run be walked as eight adjacent values.
 */
#include "codec-engine/g726/g726.h"

#include <stddef.h>

static_assert(sizeof(G726EncoderState) == 88, "the encoder record is 88 bytes");
static_assert(sizeof(G726DecoderState) == 92, "the decoder record is 92 bytes");
// Each run is six int16_t values followed by two more, so a gap of exactly 12 bytes means no
// padding splits the eight.
static_assert(offsetof(G726EncoderState, poleCoeffs) == offsetof(G726EncoderState, zeroCoeffs) + 12 &&
                offsetof(G726EncoderState, reconFloat) == offsetof(G726EncoderState, diffFloat) + 12 &&
                offsetof(G726EncoderState, reconSign) == offsetof(G726EncoderState, diffSign) + 12,
              "the coefficient, float and sign runs are eight adjacent values");

extern "C" {

int32_t G726GetEncoderStateSize(int32_t * size)
{
  if (!size)
    return EngineNullPointer;
  *size = static_cast<int32_t>(sizeof(G726EncoderState));
  return EngineOk;
}

int32_t G726GetDecoderStateSize(int32_t * size)
{
  if (!size)
    return EngineNullPointer;
  *size = static_cast<int32_t>(sizeof(G726DecoderState));
  return EngineOk;
}

#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g726/g726.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
}
