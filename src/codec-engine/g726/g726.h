// The engine's G.726 ADPCM coder (16, 24, 32 and 40 kbit/s), bit-exact in
// every slot, with the G.711 compressors and the 16-bit fill it uses.
//
// G726GetEncoderStateSize / G726GetDecoderStateSize(size): 88 and 92 bytes.
// G726EncoderInit(state, rateCode) / G726DecoderInit(state, rateCode, law):
//   the G.726 reset values; rate codes 17, 22, 23, 24 (16..40 kbit/s), laws
//   G726OutputMuLaw, G726OutputALaw, G726OutputLinear. -8 null, -7 a bad
//   rate (tested first) or law.
// G726Encode(state, src, dst, len): one code word per 14-bit sample, in the
//   low bits of each byte. -8 null, -6 len 0; a negative len does nothing.
// G726Decode(state, src, dst, len): one output per code word (each masked to
//   the rate's width): the reconstructed signal limited to 14 bits, or a
//   G.711 byte after the synchronous coding adjustment.
// LinearToMuLaw / LinearToALaw(src, dst, len): G.711 code bytes as sent.
// SetI16(value, dst, len): len copies of value. -8 null, -6 len below 1.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// A magnitude in G.726's floating form: exponent * 64 + six-bit mantissa.
typedef int16_t G726Float;

enum G726RateCode
{
  G726Rate16k = 17,
  G726Rate24k = 22,
  G726Rate32k = 23,
  G726Rate40k = 24
};

enum G726OutputLaw
{
  G726OutputMuLaw = 0,
  G726OutputALaw = 1,
  G726OutputLinear = 2
};

typedef struct G726EncoderState
{
  uint8_t reserved[16];
  int16_t partialSign;
  int16_t partialSignHistory[2];
  int16_t rateIndex;
  int16_t fastScale;
  int16_t speedControl;
  int32_t slowScale;
  int16_t shortTermMean;
  int16_t longTermMean;
  int16_t toneDetected;
  int16_t zeroEstimate;
  // The runs zeroCoeffs + poleCoeffs, diffFloat + reconFloat and diffSign +
  // reconSign are eight adjacent values each; histories are newest first.
  int16_t zeroCoeffs[6];
  int16_t poleCoeffs[2];
  G726Float diffFloat[6];
  G726Float reconFloat[2];
  int16_t diffSign[6];
  int16_t reconSign[2];
} G726EncoderState;

typedef struct G726DecoderState
{
  G726EncoderState common;
  int16_t outputLaw;
} G726DecoderState;

int32_t G726GetEncoderStateSize(int32_t * size);
int32_t G726GetDecoderStateSize(int32_t * size);

#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g726/g726.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
