// The argument checks of the LSP conversions, for every level.
#pragma once

#include "codec-engine/core/status.h"

#include <stdint.h>

static inline int32_t G729LspConversionCheck(const void * a, const void * prev, const void * lsp)
{
  return a && prev && lsp ? EngineOk : EngineNullPointer;
}
