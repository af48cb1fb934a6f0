// The static quarter-wave sine table of order 10, the source of every table of
// the transforms up to that order: entry i is sin(2 pi i / 1024), correctly
// rounded to single precision, i = 0 .. 256. The build generates it
// (src/tools/engine-tables).
#pragma once

#include "codec-engine/core/dispatch.h"

ENGINE_EXTERN_C_BEGIN

enum
{
  FftStaticSineOrder = 10,
  FftStaticSineCount = 257
};

extern const float FftStaticSineTable[FftStaticSineCount];

ENGINE_EXTERN_C_END
