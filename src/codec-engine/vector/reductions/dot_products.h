// The dot-product cores. They check nothing: their callers have refused
// null pointers and lengths below 1. The float results depend on the order
// of the additions, which is part of each copy's contract (below); a copy
// gives the same bits for the same inputs at the same addresses.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// DotProductF32Core(a, b, n, out): the sum of a[i] * b[i] as a float.
//   Generic: products and sum in double, in index order, rounded once.
//   Slots 1 to 5: single-precision products and additions. Up to 15
//   elements: even and odd elements in two sums (an odd last one to the
//   odd sum), odd + even. Beyond, sixteen lane sums L0..L15 fed by blocks
//   (element k of a block to L_k), pair steps (alternately L0 and L1, a
//   last single one to L0) and single elements into L0, as each copy's
//   address rules choose; finally T_j = (L_j + L_4+j) + (L_8+j + L_12+j)
//   and (T1 + T3) + (T0 + T2).
// DotProductF32ToF64Core(a, b, n, out): exact double products, double sums
//   in four partial sums over blocks of 6 (slot 1: plus a running sum for
//   half of every 12 and the tail).
// DotProductI16ToI64Core(a, b, n, out): the exact 64-bit sum.
//
// Complex vectors are (re, im) pairs, n counts elements; no conjugates.
// DotProductF32CplxF32Core(a, b, n, out): real a, complex b, single
//   precision; pairs of elements to complex lanes of two (slot 2) or four
//   (slot 1) accumulators in blocks chosen by b's address.
// DotProductCplxF32Core(a, b, n, out): complex a and b, single precision.
// DotProductF32CplxF32ToF64Core, DotProductCplxF32ToF64Core: exact products
//   summed in double, out complex double.
// DotProductI16I32ScaledToI32Core(a, b, n, out, factor): the exact sum (in
//   double) times *factor, limited to the 32-bit range (a NaN gives
//   INT32_MAX) and rounded to nearest even under any rounding mode.
// DotProductI16CplxI16ToI64Core, DotProductCplxI16ToI64Core: exact 64-bit
//   complex sums.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/vector/reductions/dot_products.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
