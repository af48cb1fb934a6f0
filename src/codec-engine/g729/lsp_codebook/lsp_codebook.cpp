/*
 * Instantiates the LSP codebook kernels listed in the def file.
 */
#include "codec-engine/g729/lsp_codebook/lsp_codebook.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/lsp_codebook/lsp_codebook.def"
}
