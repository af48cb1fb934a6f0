/*
 * Defines the _Ssse3 transforms with FormSsse3: 2048-element cache blocks and four-element quarter
 * loads.
 */
#include "codec-engine/fft/complex_fft.h"

#include "codec-engine/fft/complex_passes.h"

ENGINE_FFT_COPIES(Ssse3, engine::ENGINE_LEVEL::fft::FormSsse3)
