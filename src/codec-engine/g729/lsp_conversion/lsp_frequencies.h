// Line spectral pairs (cosines of the frequencies) and line spectral
// frequencies (radians, 0 .. pi): each element's arc cosine or cosine,
// computed in double precision and rounded to float once.
#pragma once

#include "codec-engine/g729/lsp_conversion/lsf_to_lsp.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void G729LspToLsf(const float * lsp, float * lsf, int32_t n);

#ifdef __cplusplus
}
#endif
