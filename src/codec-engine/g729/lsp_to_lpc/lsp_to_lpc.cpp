/*
 * Defines the LSP-to-LPC family and its kernels from the .def list, with C linkage.
 */
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.def"
}
