/*
 * Instantiates the LSF-to-LSP family definitions from its def file.
 */
#include "codec-engine/g729/lsp_conversion/lsf_to_lsp.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/g729/lsp_conversion/lsf_to_lsp.def"
}
