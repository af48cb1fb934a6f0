// The grids of the LPC-to-LSP root search: for N intervals, N + 2 rows of
// the powers [x, x^2, x^3, x^4, x^5] of grid points x0 > x1 > ... > xN, each
// rounded to single precision; row N + 1 repeats row N so that a double step
// from row N - 1 reads a valid row. Both grids end at +-0.9997559 (bits
// 3F7FF001) and have 0 in the middle.
#pragma once

#include "codec-engine/core/dispatch.h"

enum
{
  G729LspGridPowers = 5
};

ENGINE_EXTERN_C_BEGIN
extern const float * const G729LspGrid60;   // points near cos(k pi / 60)
extern const float * const G729LspGrid50;   // points near cos(k pi / 50)
ENGINE_EXTERN_C_END
