/*
 * Instantiates the LPC-to-LSP family and kernel definitions from the def file.
 */
#include "codec-engine/g729/lsp_conversion/lpc_to_lsp.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/lsp_conversion/lpc_to_lsp.def"
}
