// What the transform entries of one processor slot are made of: its table
// builders, its complex passes and its threshold, so that an entry is
// written once and composed per slot. Internal to the transform entries.
#pragma once

#include <stdint.h>

struct FftLevelCopy
{
  int32_t largeOrder;          // T: the fused reorder runs below it, the
                               // in-place passes at it; above it the
                               // large-order set-up would be needed
  bool simd;                   // index table, work buffer and fused reorder
  int32_t * (*buildPerm)(int32_t order, int32_t * dst);
  float * (*buildTwiddle)(int32_t order, const float * sine, int32_t sineOrder, float * dst);
  int32_t (*zero)(uint8_t * dst, int32_t len);
  int32_t (*mulConst)(float value, float * srcDst, int32_t len);
  void (*bitReverseInPlace)(float * data, int32_t m, const int32_t * table);
  void (*bitReverseCopy)(const float * src, float * dst, int32_t m, const int32_t * table);
  void (*genericInPlace[2])(float * data, int32_t n, const float * table);
  void (*inPlace[2])(float * src, int32_t n, const float * table, float * work, int32_t flag);
  void (*reorder[2])(const float * src, float * dst, int32_t n, const float * table,
                     const int32_t * bt, float * work);
};

enum
{
  FftDirectionForward = 0,
  FftDirectionInverse = 1
};

// The copies of slot 0 .. 5.
const FftLevelCopy & FftLevelCopyOf(int32_t slot);

// The unscaled complex transform of n = 2^order values from src into dst
// (src itself or a distinct array) on the slot's path: bit reversal and
// in-place passes in the generic copy and at T, the fused reorder below T.
// Orders 6 to T; work is 16-byte aligned and 8n bytes when the copy needs
// one.
void FftComplexPass(const FftLevelCopy & copy, const float * src, float * dst, int32_t order,
                    const int32_t * perm, const float * twiddle, float * work, int32_t direction);

// The caller's work buffer moved up to 32, or one of `bytes` allocated into
// *allocated (released by the caller with SignalFree_Generic); null only when
// the allocation failed. Without a need (bytes 0) it answers work as given.
float * FftWorkBuffer(uint8_t * work, int32_t bytes, void ** allocated);
