/*
 * Selects the short-transform function for a processor slot, a direction, real or complex data and
 * an order from 0 to 5. Each slot owns one constant FftOrderTable laid out as plain or scaled,
 * then direction (0 forward, 1 inverse), then kind (0 real, 1 complex), then order; plain entries
 * take src and dst, scaled ones also a factor, which is why the two sets are separate arrays.
 * FftOrderTableOf reaches a slot's table through the tables array, and the macro-built entry
 * points fix slot, direction and kind while passing the caller's order straight through as the
 * last index.
 */
#include "codec-engine/fft/small_kernels.h"

namespace {

// Slot 0.
const FftOrderTable tableGeneric = {
  { // unscaled
    { // forward
      { FftRealSmall0_Sse3, FftRealSmall1_Generic, FftRealSmallFwd2_Generic, FftRealSmallFwd3_Generic, FftRealSmallFwd4_Generic, FftRealSmallFwd5_Generic },
      { FftCplxSmall0_Generic, FftCplxSmall1_Generic, FftCplxSmallFwd2_Generic, FftCplxSmallFwd3_Generic, FftCplxSmallFwd4_Generic, FftCplxSmallFwd5_Generic },
    },
    { // inverse
      { FftRealSmall0_Sse3, FftRealSmall1_Generic, FftRealSmallInv2_Generic, FftRealSmallInv3_Generic, FftRealSmallInv4_Generic, FftRealSmallInv5_Generic },
      { FftCplxSmall0_Generic, FftCplxSmall1_Generic, FftCplxSmallInv2_Generic, FftCplxSmallInv3_Generic, FftCplxSmallInv4_Generic, FftCplxSmallInv5_Generic },
    },
  },
  { // scaled
    { // forward
      { FftRealSmallScaled0_Generic, FftRealSmallScaled1_Generic, FftRealSmallFwdScaled2_Generic, FftRealSmallFwdScaled3_Generic, FftRealSmallFwdScaled4_Generic, FftRealSmallFwdScaled5_Generic },
      { FftCplxSmallScaled0_Generic, FftCplxSmallScaled1_Generic, FftCplxSmallFwdScaled2_Generic, FftCplxSmallFwdScaled3_Generic, FftCplxSmallFwdScaled4_Generic, FftCplxSmallFwdScaled5_Generic },
    },
    { // inverse
      { FftRealSmallScaled0_Generic, FftRealSmallScaled1_Generic, FftRealSmallInvScaled2_Generic, FftRealSmallInvScaled3_Generic, FftRealSmallInvScaled4_Generic, FftRealSmallInvScaled5_Generic },
      { FftCplxSmallScaled0_Generic, FftCplxSmallScaled1_Generic, FftCplxSmallInvScaled2_Generic, FftCplxSmallInvScaled3_Generic, FftCplxSmallInvScaled4_Generic, FftCplxSmallInvScaled5_Generic },
    },
  },
};
// Slot 1.
const FftOrderTable tableSse2 = {
  { // unscaled
    { // forward
      { FftRealSmall0_Sse3, FftRealSmall1_Avx, FftRealSmallFwd2_Sse2, FftRealSmallFwd3_Sse2, FftRealSmallFwd4_Sse2, FftRealSmallFwd5_Sse2 },
      { FftCplxSmall0_Generic, FftCplxSmall1_Sse3, FftCplxSmallFwd2_Sse2, FftCplxSmallFwd3_Sse2, FftCplxSmallFwd4_Sse2, FftCplxSmallFwd5_Sse2 },
    },
    { // inverse
      { FftRealSmall0_Sse3, FftRealSmall1_Avx, FftRealSmallInv2_Sse2, FftRealSmallInv3_Sse2, FftRealSmallInv4_Sse2, FftRealSmallInv5_Sse2 },
      { FftCplxSmall0_Generic, FftCplxSmall1_Sse3, FftCplxSmallInv2_Sse2, FftCplxSmallInv3_Sse2, FftCplxSmallInv4_Sse2, FftCplxSmallInv5_Sse2 },
    },
  },
  { // scaled
    { // forward
      { FftRealSmallScaled0_Sse3, FftRealSmallScaled1_Avx, FftRealSmallFwdScaled2_Sse2, FftRealSmallFwdScaled3_Sse2, FftRealSmallFwdScaled4_Sse2, FftRealSmallFwdScaled5_Sse2 },
      { FftCplxSmallScaled0_Sse3, FftCplxSmallScaled1_Sse41, FftCplxSmallFwdScaled2_Sse2, FftCplxSmallFwdScaled3_Sse2, FftCplxSmallFwdScaled4_Sse2, FftCplxSmallFwdScaled5_Sse2 },
    },
    { // inverse
      { FftRealSmallScaled0_Sse3, FftRealSmallScaled1_Avx, FftRealSmallInvScaled2_Sse2, FftRealSmallInvScaled3_Sse2, FftRealSmallInvScaled4_Sse2, FftRealSmallInvScaled5_Sse2 },
      { FftCplxSmallScaled0_Sse3, FftCplxSmallScaled1_Sse41, FftCplxSmallInvScaled2_Sse2, FftCplxSmallInvScaled3_Sse2, FftCplxSmallInvScaled4_Sse2, FftCplxSmallInvScaled5_Sse2 },
    },
  },
};
// Slot 2.
const FftOrderTable tableSse3 = {
  { // unscaled
    { // forward
      { FftRealSmall0_Sse3, FftRealSmall1_Avx, FftRealSmallFwd2_Sse3, FftRealSmallFwd3_Sse3, FftRealSmallFwd4_Sse3, FftRealSmallFwd5_Sse3 },
      { FftCplxSmall0_Generic, FftCplxSmall1_Sse3, FftCplxSmallFwd2_Sse3, FftCplxSmallFwd3_Sse3, FftCplxSmallFwd4_Sse3, FftCplxSmallFwd5_Sse3 },
    },
    { // inverse
      { FftRealSmall0_Sse3, FftRealSmall1_Avx, FftRealSmallInv2_Sse3, FftRealSmallInv3_Sse3, FftRealSmallInv4_Sse3, FftRealSmallInv5_Sse3 },
      { FftCplxSmall0_Generic, FftCplxSmall1_Sse3, FftCplxSmallInv2_Sse3, FftCplxSmallInv3_Sse3, FftCplxSmallInv4_Sse3, FftCplxSmallInv5_Sse3 },
    },
  },
  { // scaled
    { // forward
      { FftRealSmallScaled0_Sse3, FftRealSmallScaled1_Avx, FftRealSmallFwdScaled2_Sse3, FftRealSmallFwdScaled3_Sse3, FftRealSmallFwdScaled4_Sse3, FftRealSmallFwdScaled5_Sse3 },
      { FftCplxSmallScaled0_Sse3, FftCplxSmallScaled1_Sse41, FftCplxSmallFwdScaled2_Sse3, FftCplxSmallFwdScaled3_Sse3, FftCplxSmallFwdScaled4_Sse3, FftCplxSmallFwdScaled5_Sse3 },
    },
    { // inverse
      { FftRealSmallScaled0_Sse3, FftRealSmallScaled1_Avx, FftRealSmallInvScaled2_Sse3, FftRealSmallInvScaled3_Sse3, FftRealSmallInvScaled4_Sse3, FftRealSmallInvScaled5_Sse3 },
      { FftCplxSmallScaled0_Sse3, FftCplxSmallScaled1_Sse41, FftCplxSmallInvScaled2_Sse3, FftCplxSmallInvScaled3_Sse3, FftCplxSmallInvScaled4_Sse3, FftCplxSmallInvScaled5_Sse3 },
    },
  },
};
// Slot 3.
const FftOrderTable tableSsse3 = {
  { // unscaled
    { // forward
      { FftRealSmall0_Sse3, FftRealSmall1_Avx, FftRealSmallFwd2_Ssse3, FftRealSmallFwd3_Ssse3, FftRealSmallFwd4_Ssse3, FftRealSmallFwd5_Ssse3 },
      { FftCplxSmall0_Generic, FftCplxSmall1_Sse3, FftCplxSmallFwd2_Ssse3, FftCplxSmallFwd3_Ssse3, FftCplxSmallFwd4_Ssse3, FftCplxSmallFwd5_Ssse3 },
    },
    { // inverse
      { FftRealSmall0_Sse3, FftRealSmall1_Avx, FftRealSmallInv2_Sse41, FftRealSmallInv3_Ssse3, FftRealSmallInv4_Ssse3, FftRealSmallInv5_Ssse3 },
      { FftCplxSmall0_Generic, FftCplxSmall1_Sse3, FftCplxSmallInv2_Ssse3, FftCplxSmallInv3_Ssse3, FftCplxSmallInv4_Ssse3, FftCplxSmallInv5_Ssse3 },
    },
  },
  { // scaled
    { // forward
      { FftRealSmallScaled0_Sse3, FftRealSmallScaled1_Avx, FftRealSmallFwdScaled2_Avx, FftRealSmallFwdScaled3_Ssse3, FftRealSmallFwdScaled4_Ssse3, FftRealSmallFwdScaled5_Ssse3 },
      { FftCplxSmallScaled0_Sse3, FftCplxSmallScaled1_Sse41, FftCplxSmallFwdScaled2_Ssse3, FftCplxSmallFwdScaled3_Ssse3, FftCplxSmallFwdScaled4_Ssse3, FftCplxSmallFwdScaled5_Ssse3 },
    },
    { // inverse
      { FftRealSmallScaled0_Sse3, FftRealSmallScaled1_Avx, FftRealSmallInvScaled2_Sse41, FftRealSmallInvScaled3_Ssse3, FftRealSmallInvScaled4_Ssse3, FftRealSmallInvScaled5_Ssse3 },
      { FftCplxSmallScaled0_Sse3, FftCplxSmallScaled1_Sse41, FftCplxSmallInvScaled2_Ssse3, FftCplxSmallInvScaled3_Ssse3, FftCplxSmallInvScaled4_Ssse3, FftCplxSmallInvScaled5_Ssse3 },
    },
  },
};
// Slot 4.
const FftOrderTable tableSse41 = {
  { // unscaled
    { // forward
      { FftRealSmall0_Sse3, FftRealSmall1_Avx, FftRealSmallFwd2_Ssse3, FftRealSmallFwd3_Sse41, FftRealSmallFwd4_Sse41, FftRealSmallFwd5_Sse41 },
      { FftCplxSmall0_Generic, FftCplxSmall1_Sse3, FftCplxSmallFwd2_Sse41, FftCplxSmallFwd3_Sse41, FftCplxSmallFwd4_Sse41, FftCplxSmallFwd5_Sse41 },
    },
    { // inverse
      { FftRealSmall0_Sse3, FftRealSmall1_Avx, FftRealSmallInv2_Sse41, FftRealSmallInv3_Sse41, FftRealSmallInv4_Sse41, FftRealSmallInv5_Sse41 },
      { FftCplxSmall0_Generic, FftCplxSmall1_Sse3, FftCplxSmallInv2_Sse41, FftCplxSmallInv3_Sse41, FftCplxSmallInv4_Sse41, FftCplxSmallInv5_Sse41 },
    },
  },
  { // scaled
    { // forward
      { FftRealSmallScaled0_Sse3, FftRealSmallScaled1_Avx, FftRealSmallFwdScaled2_Avx, FftRealSmallFwdScaled3_Sse41, FftRealSmallFwdScaled4_Sse41, FftRealSmallFwdScaled5_Sse41 },
      { FftCplxSmallScaled0_Sse3, FftCplxSmallScaled1_Sse41, FftCplxSmallFwdScaled2_Sse41, FftCplxSmallFwdScaled3_Sse41, FftCplxSmallFwdScaled4_Sse41, FftCplxSmallFwdScaled5_Sse41 },
    },
    { // inverse
      { FftRealSmallScaled0_Sse3, FftRealSmallScaled1_Avx, FftRealSmallInvScaled2_Sse41, FftRealSmallInvScaled3_Sse41, FftRealSmallInvScaled4_Sse41, FftRealSmallInvScaled5_Sse41 },
      { FftCplxSmallScaled0_Sse3, FftCplxSmallScaled1_Sse41, FftCplxSmallInvScaled2_Sse41, FftCplxSmallInvScaled3_Sse41, FftCplxSmallInvScaled4_Sse41, FftCplxSmallInvScaled5_Sse41 },
    },
  },
};
// Slot 5.
const FftOrderTable tableAvx = {
  { // unscaled
    { // forward
      { FftRealSmall0_Sse3, FftRealSmall1_Avx, FftRealSmallFwd2_Ssse3, FftRealSmallFwd3_Avx, FftRealSmallFwd4_Avx, FftRealSmallFwd5_Avx },
      { FftCplxSmall0_Generic, FftCplxSmall1_Sse3, FftCplxSmallFwd2_Avx, FftCplxSmallFwd3_Avx, FftCplxSmallFwd4_Avx, FftCplxSmallFwd5_Avx },
    },
    { // inverse
      { FftRealSmall0_Sse3, FftRealSmall1_Avx, FftRealSmallInv2_Sse41, FftRealSmallInv3_Avx, FftRealSmallInv4_Avx, FftRealSmallInv5_Avx },
      { FftCplxSmall0_Generic, FftCplxSmall1_Sse3, FftCplxSmallInv2_Avx, FftCplxSmallInv3_Avx, FftCplxSmallInv4_Avx, FftCplxSmallInv5_Avx },
    },
  },
  { // scaled
    { // forward
      { FftRealSmallScaled0_Sse3, FftRealSmallScaled1_Avx, FftRealSmallFwdScaled2_Avx, FftRealSmallFwdScaled3_Avx, FftRealSmallFwdScaled4_Avx, FftRealSmallFwdScaled5_Avx },
      { FftCplxSmallScaled0_Sse3, FftCplxSmallScaled1_Sse41, FftCplxSmallFwdScaled2_Avx, FftCplxSmallFwdScaled3_Avx, FftCplxSmallFwdScaled4_Avx, FftCplxSmallFwdScaled5_Avx },
    },
    { // inverse
      { FftRealSmallScaled0_Sse3, FftRealSmallScaled1_Avx, FftRealSmallInvScaled2_Sse41, FftRealSmallInvScaled3_Avx, FftRealSmallInvScaled4_Avx, FftRealSmallInvScaled5_Avx },
      { FftCplxSmallScaled0_Sse3, FftCplxSmallScaled1_Sse41, FftCplxSmallInvScaled2_Avx, FftCplxSmallInvScaled3_Avx, FftCplxSmallInvScaled4_Avx, FftCplxSmallInvScaled5_Avx },
    },
  },
};

// The six pointers follow the slot numbers of levelCopies in level_copies.cpp, Generic, Sse2,
// Sse3, Ssse3, Sse41 and Avx at 0 to 5, so one slot number picks both a copy there and a table
// here. In every table the order-0 and order-1 entries of a row are the same function in both
// directions, which fits the transform: with one or two points the forward and inverse sums
// coincide, since e^(-i pi) equals e^(i pi).
const FftOrderTable * const tables[6] = { &tableGeneric, &tableSse2, &tableSse3, &tableSsse3, &tableSse41,
                                          &tableAvx };

} // namespace

// slot must lie in 0 to 5, which is not checked here. The reference points at static constant
// storage, so a caller may keep it for the life of the program; each table holds 48 pointers (2 x
// 2 x 2 x 6), and returning a reference avoids copying them.
const FftOrderTable & FftOrderTableOf(int32_t slot)
{
  return *tables[slot];
}

// Each of the eight functions indexes plain or scaled, then direction, then kind (1 for Cplx, 0
// for Real), then order, and calls the entry with the caller's buffers. Trace:
// FftRealInverseSmallScaled_Sse41(3, src, dst, f) goes to slot 4, tableSse41.scaled[1][0][3],
// which is FftRealSmallInvScaled3_Sse41(src, dst, f); FftCplxForwardSmall_Avx(4, src, dst) goes to
// tableAvx.plain[0][1][4], FftCplxSmallFwd4_Avx. The table is looked up on every call, and order
// must be 0 to 5, which nothing checks.
#define SMALL_ORDER_COPIES(suffix, slot) \
  void FftCplxForwardSmall_##suffix(int32_t order, const float * src, float * dst) \
  { \
    FftOrderTableOf(slot).plain[0][1][order](src, dst); \
  } \
  void FftCplxForwardSmallScaled_##suffix(int32_t order, const float * src, float * dst, float factor) \
  { \
    FftOrderTableOf(slot).scaled[0][1][order](src, dst, factor); \
  } \
  void FftCplxInverseSmall_##suffix(int32_t order, const float * src, float * dst) \
  { \
    FftOrderTableOf(slot).plain[1][1][order](src, dst); \
  } \
  void FftCplxInverseSmallScaled_##suffix(int32_t order, const float * src, float * dst, float factor) \
  { \
    FftOrderTableOf(slot).scaled[1][1][order](src, dst, factor); \
  } \
  void FftRealForwardSmall_##suffix(int32_t order, const float * src, float * dst) \
  { \
    FftOrderTableOf(slot).plain[0][0][order](src, dst); \
  } \
  void FftRealForwardSmallScaled_##suffix(int32_t order, const float * src, float * dst, float factor) \
  { \
    FftOrderTableOf(slot).scaled[0][0][order](src, dst, factor); \
  } \
  void FftRealInverseSmall_##suffix(int32_t order, const float * src, float * dst) \
  { \
    FftOrderTableOf(slot).plain[1][0][order](src, dst); \
  } \
  void FftRealInverseSmallScaled_##suffix(int32_t order, const float * src, float * dst, float factor) \
  { \
    FftOrderTableOf(slot).scaled[1][0][order](src, dst, factor); \
  }

extern "C" {
// The slot number given with each suffix must equal the position of that suffix's table in the
// tables array; a different number would route the suffix's entry points to another slot's table
// with no error raised. The functions sit inside extern "C", so their names carry no C++ mangling,
// and each expansion adds eight entry points, forty-eight in all.
SMALL_ORDER_COPIES(Generic, 0)
SMALL_ORDER_COPIES(Sse2, 1)
SMALL_ORDER_COPIES(Sse3, 2)
SMALL_ORDER_COPIES(Ssse3, 3)
SMALL_ORDER_COPIES(Sse41, 4)
SMALL_ORDER_COPIES(Avx, 5)
}
