// The set-up of the complex transforms above a slot's block order B (10
// generic, 15 Sse2, 16 Sse3, 17 above): the array of 2^k points is cut into
// 2^s blocks of 2^(k - s) points (s from the slot's split table), the blocks
// transformed directly or as a level of their own, and a cross stage of
// order s joins them with twiddles of the full length. The tables live in
// the specification; FftCplxForwardLarge and FftCplxInverseLarge read them.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/realfft/real_spec.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// The split orders s and (SIMD) the column-group orders g of orders 7 .. 30,
// by slot; 0 where an order is never split.
enum
{
  FftLargeFirstOrder = 7,
  FftLargeLastOrder = 30
};
extern const int8_t FftSplitOrderTable[CpuSlotCount][24];
extern const int8_t FftGroupOrderTable[CpuSlotCount][24];
int32_t FftSplitOrder(int32_t slot, int32_t order);
int32_t FftGroupOrder(int32_t slot, int32_t order);

// FftLargeSpecSize(order, specBytes, initBytes, workBytes): the bytes of the
//   tables, of the generic copy's set-up scratch and of the work buffer for
//   an order from B + 1 to 27. FftLargeSpecSizeStep does it for a level
//   below the first.
// FftLargeInit(spec, order, sine, sineOrder, area, initArea): builds the
//   bit reversal at spec->permTable (set by the caller) and the level tables
//   from area (a multiple of 32), fills twiddleTable, blockTable,
//   levelTables and workSize, and answers the end of its tables (a multiple
//   of 32). sineOrder >= order; initArea is the generic copy's scratch.
//   FftLargeInitStep builds one level at depth `depth` and those below it.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/realfft/large_setup.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
