/*
 * Defines the dispatched gain kernels and the two codebook windows they search.
 */
#include "codec-engine/g729/gain/gain_quantize.h"

#include "codec-engine/g729/gain/gain_tables.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/gain/gain_quantize.def"

// 4 × 8 window with starts up to 4 and 8.
const G729GainCodebooks G729GainCodebooksFull = { G729GainCodebook1, G729GainCodebook2, 4, 8, 4, 8 };
// 6 × 6 window, with both starts up to 2.
const G729GainCodebooks G729GainCodebooksSmall = { G729GainCodebook1Small, G729GainCodebook2Small, 6, 6, 2, 2 };
}
