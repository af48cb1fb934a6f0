// The signal-processing codec engine as the media path sees it: the one
// binding through which the engine offers its codec adapters and its
// processor-copy selection (the engine's SelectCpuSlot and CodecFindAdapter).
// The program binds it at start-up; until it does, no adapter is found.
#pragma once

#include "codec-engine/adapters/codec_adapter.h"

#include <cstdint>

// What the engine offers the media path.
struct TelCodecEngine
{
  // Selects the engine's primitive copies for this processor; the media
  // path ignores its answer.
  int32_t (*selectCpuSlot)();
  // The adapter of that name ("DSP_G723.1", "DSP_G729A_FP", "DSP_G726"), or null.
  const CodecFunctionTable * (*findAdapter)(const char * name);
};

// Binds the engine (null unbinds it). The program calls it at start-up,
// before any transcoder is made; the binding is not copied.
void TelBindCodecEngine(const TelCodecEngine * engine);

// The bound engine, or null.
const TelCodecEngine * TelBoundCodecEngine();
