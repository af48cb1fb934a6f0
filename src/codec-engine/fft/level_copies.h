// What the transform entries of one processor slot are made of: its table
// builders, its complex passes and its threshold, so that an entry is
// written once and composed per slot. Internal to the transform entries.
#pragma once

#include "codec-engine/realfft/real_spec.h"

#include <stdint.h>

struct FftLevelCopy
{
  int32_t largeOrder;          // T: the fused reorder runs below it, the
                               // in-place passes at it, the large-order
                               // drivers above it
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
  void (*large[2])(const FftRealSpec * spec, const float * src, float * dst, int32_t order, float * work);
  void (*largeSize)(int32_t order, int32_t * specBytes, int32_t * initBytes, int32_t * workBytes);
  uint8_t * (*largeInit)(FftRealSpec * spec, int32_t order, const float * sine, int32_t sineOrder,
                         uint8_t * area, uint8_t * initArea);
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

// The complex transform of 2^order values with the tables of the set-up
// record: the path of FftComplexPass up to T, the large-order drivers above
// it; every value times the record's factor when `scaled` (the drivers read
// the direction's flag from the record themselves). work is 32-byte aligned
// and workSize bytes of the record.
void FftComplexSpecTransform(const FftLevelCopy & copy, const FftRealSpec * spec, const float * src,
                             float * dst, int32_t order, float * work, int32_t direction, bool scaled);

// The caller's work buffer moved up to 32, or one of `bytes` allocated into
// *allocated (released by the caller with SignalFree_Generic); null only when
// the allocation failed. Without a need (bytes 0) it answers work as given.
float * FftWorkBuffer(uint8_t * work, int32_t bytes, void ** allocated);
