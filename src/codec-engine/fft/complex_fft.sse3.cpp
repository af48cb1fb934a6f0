/*
 * Defines the _Sse3 transforms from the shared passes, using FormSsse3's sibling FormSse3 with
 * 1024-element cache blocks.
 */
#include "codec-engine/fft/complex_fft.h"

#include "codec-engine/fft/complex_passes.h"

ENGINE_FFT_COPIES(Sse3, engine::ENGINE_LEVEL::fft::FormSse3)
