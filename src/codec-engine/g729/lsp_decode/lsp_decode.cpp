/*
 * Defines the LSP decode family from its .def list, with C linkage.
 */
#include "codec-engine/g729/lsp_decode/lsp_decode.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/g729/lsp_decode/lsp_decode.def"
}
