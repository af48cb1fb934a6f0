// The energy, correlation, dot-product and maximum routines of the G.723.1
// searches, by name. None checks its arguments unless it answers a status;
// each gives the generic copy's results: row dot products exact and
// saturated, energies saturated at 2^31 - 1, doubled correlations saturated,
// plain two-vector dot products wrapping.
//
// EnergyScaledI16Core(x, n, s, out): the energy of x >> s; 12 when it
//   saturated, else 0.
// SlidingEnergyI16Core(x, n, out, count): out[k] = the energy of x[k .. k +
//   n), wrapping after the first.
// CrossCorrLagsI16Core_Generic(x, y, n, out, count), CrossCorrLagsI16Any(a,
//   b, out, n, lags), CrossCorrLagsI16Long(b, a, out, lags - 1, n) and the
//   fixed shapes CrossCorrLags120By125I16, 60By7, 40By2(a, b, out): out[k] =
//   twice sum a[j] b[j - k], saturated.
// G723PitchScores / G723PitchScoresCore(energies, corr, enrMant, corrMant,
//   exps, count): the open-loop candidates' score mantissas and exponents.
// BlockEnergiesI16(x, count, n, out), BlockEnergies60I16(x, out, count),
//   BlockEnergies64I16 and BlockEnergiesI16Stride64Core(rows, out, count,
//   scratch): the energies of consecutive blocks.
// BlockDotProductsI16(blocks, count, row, out, n), BlockDotProductsI16Core(row,
//   blocks, out, n, count), BlockDotProducts64I16(row, blocks, out, count,
//   scratch): row . block j for the count blocks before the row.
// DotProductI16Row, DotProductI16Even, DotProductI16AnyAlign,
//   DotProductI16Core_Generic, DotProductAlignedI16_Ssse3(a, b, n, out):
//   *out = a . b, wrapping. EnergyAlignedI16_Ssse3(src, len, energy): the
//   energy as EnergyScaledI16Core at shift 0.
// DotProductRowsStrideI16(rows, count, vec, out, len, stride): row i . vec,
//   wrapping. DotProductRowsI16(rows, count, vec, out, stride),
//   DotProductRowsI16Stride64Core and DotProductRows64I16_Ssse3(vec, rows,
//   out, count, scratch): row i . vec over stride (64) values, saturated.
// GramMatrixI16 / DotProductRowsAndGramI16(rows, count, out, stride): the
//   rows' energies, then for i = 1 .. count - 1 the products of rows 0 ..
//   i - 1 with row i.
// DotProductSegmentsI16: the gain-table scores, out[i] = table row i . vec;
//   (table, count, vec, out, len) in slots 0 to 2, (vec, table, out, count)
//   for rows of 20 in slot 3, (vec, out, count, tableSelector) in slots 4
//   and 5 over the 85-entry (selector 0) or 170-entry gain table.
//   DotProductSegmentsI16Core(vec, rows, out, len, count).
// DoubleSatI32InPlace_Ssse3 / ShiftLeftOneSatInPlaceI32(v, n): v = D(v).
// MaxIndexI32(x, n, max, index): the largest value and the index of its
//   first occurrence (index may be null); -8, -6 or 0. MaxI32(x, n, out) and
//   MaxI32Core_Generic the same without the index; MaxI32Core and
//   MaxIndexI32Core without the checks.
// MaxAbsI32(src, n, peak): the largest magnitude (-2^31 counting as 2^31 -
//   1); -8, -6 or 0.
// ShiftRightSatI32ToI16 / Core(src, dst, n, s): dst = sat16(src >> s), s
//   taken modulo 32; a negative s writes nothing.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g723/correlation_cores.def"
#undef ENGINE_KERNEL
ENGINE_EXTERN_C_END
