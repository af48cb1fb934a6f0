// The direct auto-correlation behind AutoCorrF32.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// AutoCorrF32Direct(src, srcLen, dst, lagCount): dst[L] = sum of
//   src[j] src[j + L] over j = 0 .. srcLen - 1 - L, for L below lagCount,
//   1 <= lagCount <= srcLen, dst apart from src. Under 7 samples or 6 lags
//   each lag is a double sum rounded once; otherwise blocks of four samples
//   add their products into dst in fixed orders, which depend on the
//   alignment of src and dst.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/vector/reductions/auto_correlation.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
