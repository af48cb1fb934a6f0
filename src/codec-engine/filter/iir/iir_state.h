// The IIR filter state record, which the filter primitives keep in caller
// memory, and the layout rules that size and place it.
#pragma once

#include "codec-engine/core/status.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The tags, the first word of a record; their bytes read "10II", "20II" and
// "92II" in memory.
enum
{
  IirTagOrderN = 0x49493031,        // direct form of any order, transposed
  IirTagBiquad = 0x49493032,        // second-order sections, two delays each
  IirTagBiquadDf1 = 0x49493239      // second-order sections, four history values
};

// The header of a record. Its regions follow it, each on a 16-byte boundary
// from the record's start (itself on a 32-byte one). The generic copies fill
// only tag, taps, delayLine, order, sectionCount and reserved.
typedef struct IirState
{
  uint32_t tag;
  float * taps;             // b0/a0 ... bn/a0, then a1/a0 ... an/a0
  float * delayLine;        // d[0] ... d[n-1] and a zero d[n] ("92II": history)
  int32_t order;            // "20II": two per section
  float * tapsBroadcast;    // each feed-forward tap in four lanes
  float * blockFeedback;    // rows of four coefficients for four outputs at once
  int32_t sectionCount;     // 0 for "10II"
  float * sectionTaps;      // "20II", slots 1 to 5: b0 b1 b2 0 c1 c2 0 0 per section
  float * work;             // 1,024 floats of scratch, or the section blocks
  float * work2;
  int32_t reserved;         // 0
  int32_t spare;            // never written
} IirState;

// 48 bytes with 32-bit pointers; larger where pointers are wider.
#define IIR_HEADER_BYTES ((int32_t)((sizeof(IirState) + 15) / 16 * 16))

// Samples that one block of the SIMD filters handles, the work area's size.
#define IIR_CHUNK 1024

// x rounded down to a multiple of 16.
static inline int64_t IirFloor16(int64_t x)
{
  return x & ~(int64_t)15;
}

// Bytes of the normalised taps and of the delay line of a "10II" state.
static inline int64_t IirTapBytes(int64_t order)
{
  return IirFloor16(8 * order + 19);
}

static inline int64_t IirDelayBytes(int64_t order)
{
  return IirFloor16(4 * order + 19);
}

// The size of a "10II" state of the order, with its lane tables and work
// area (withTables, slots 1 to 5) or without (slot 0), including 32 bytes of
// slack for the alignment of the record. EngineBadFilterOrder when the size
// does not fit a signed 32-bit count.
static inline int32_t IirStateBytes(int32_t order, int withTables, int32_t * size)
{
  const int64_t slackAndHeader = 32 + IIR_HEADER_BYTES;
  int64_t bytes = slackAndHeader + IirTapBytes(order) + IirDelayBytes(order);
  // The tables take 16 (n + 1) and 16 (n + 3) bytes; 40 spare bytes follow
  // the work area.
  if (withTables)
    bytes += 32 * (int64_t)order + 64 + 4 * IIR_CHUNK + 40;
  if (bytes > INT32_MAX)
    return EngineBadFilterOrder;
  *size = (int32_t)bytes;
  return EngineOk;
}

#ifdef __cplusplus
}
#endif
