// The engine's codec adapters, found by the name in their information record
// ("DSP_G726", "DSP_G729A_FP", "DSP_G729I_FP", "DSP_G723.1"). Together with
// SelectCpuSlot this is what the engine offers the media path.
#pragma once

#include "codec-engine/adapters/codec_adapter.h"

#ifdef __cplusplus
extern "C" {
#endif

// The engine's adapter of that name, or null (also for a null name).
const CodecFunctionTable * CodecFindAdapter(const char * name);

// The adapter among count tables whose GetInfo names it, or null.
const CodecFunctionTable * CodecFindAdapterIn(const CodecFunctionTable * const * tables,
                                              int32_t count, const char * name);

#ifdef __cplusplus
}
#endif
