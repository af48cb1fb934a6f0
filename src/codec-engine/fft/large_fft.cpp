/*
 * Runs large-order complex transforms for the SIMD slots by splitting the order into rows and
 * columns. Transform first bit-reverses the input into dst: by a whole-array permutation, or from
 * the tile threshold on by 64 x 64 tiles held in the work buffer. It then calls Level for level 0.
 * Level transforms every row, in place when short enough and otherwise by recursing through the
 * slot's exported step routine at the next level. It then runs radix-4 and radix-2 passes on
 * gathered groups of columns. Each slot's DriverCopy fixes the routines and order limits used.
 */
#include "codec-engine/fft/large_fft.h"

#include "codec-engine/fft/complex_fft.h"
#include "codec-engine/fft/large_passes.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/realfft/bit_reverse.h"
#include "codec-engine/realfft/large_setup.h"

// The SIMD drivers. Between the row transforms and the last scatter every
// value is in the four-lane split layout; only level 0 turns it back into
// interleaved values, once per value.

namespace {

// Per-slot table of the routines and order limits the driver calls. Each two-entry array is
// indexed by direction, 0 forward and 1 inverse.
struct DriverCopy
{
  int32_t slot;
  int32_t rowLimit;           // rows up to this order run in place
  int32_t tileThreshold;      // bit reversal by tiles from this order on
  int32_t copyFrom;           // out of place from here: copy, then in-place tiles
  int32_t (*copy)(const uint8_t * src, uint8_t * dst, int32_t len);
  int32_t (*mulConst)(float value, float * srcDst, int32_t len);
  void (*bitReverseInPlace)(float * data, int32_t m, const int32_t * table);
  void (*bitReverseTile)(float * tile, int32_t m, const int32_t * swapList);
  void (*gather)(const float * rowStart, float * buffer, int32_t stride, int32_t rows, int32_t columns);
  void (*scatter)(float * rowStart, const float * buffer, int32_t stride, int32_t rows, int32_t columns,
                  int32_t flag);
  void (*inPlace[2])(float * src, int32_t n, const float * table, float * work, int32_t flag);
  void (*radix2[2])(const float * src, float * dst, int32_t half, int32_t groups, const float * twiddle);
  void (*radix4[2])(const float * src, float * dst, int32_t quarter, int32_t groups, const float * twiddle);
  // The slot's named level steps, through which the levels below the first go.
  void (*step[2])(const FftRealSpec * spec, float * data, int32_t order, int32_t level, float * work);
};

constexpr int32_t tileSide = 64;
// 4096 values per tile, so one tile buffer is 8192 floats and ReverseByTiles uses 16384 floats of
// work for its two buffers.
constexpr int32_t tileValues = tileSide * tileSide;

bool Scaled(const FftRealSpec * spec, int32_t direction)
{
  return (direction == 0 ? spec->forwardScaled : spec->inverseScaled) != 0;
}

// Tile i is the 64 x 64 block of values 64 i + c + row N/64; the index table
// gives the first value of its partner, the swap list behind it reverses one
// gathered tile.
void ReverseByTiles(const DriverCopy & copy, const float * src, float * dst, int32_t order,
                    const int32_t * perm, float * work)
{
  // stride is the distance between a tile's rows. Order 20 gives 256 tiles with rows 16384 values
  // apart. The swap list is stored right after the tiles' index entries.
  const int32_t n = int32_t(1) << order, tiles = n / tileValues, stride = n / tileSide;
  const int32_t * swap = perm + tiles;
  float * first = work;
  float * second = work + 2 * tileValues;
  // Out of place below copyFrom, each tile is read from its partner's place in src and written
  // once to its own place in dst, so no pairing is needed.
  if (src != dst && order < copy.copyFrom) {
    for (int32_t i = 0; i < tiles; ++i) {
      copy.gather(src + 2 * perm[i], first, stride, tileSide, tileSide);
      copy.bitReverseTile(first, tileValues, swap);
      copy.scatter(dst + 2 * tileSide * i, first, stride, tileSide, tileSide, 0);
    }
    return;
  }
  if (src != dst)
    copy.copy(reinterpret_cast<const uint8_t *>(src), reinterpret_cast<uint8_t *>(dst), 8 * n);
  for (int32_t i = 0; i < tiles; ++i) {
    const int32_t own = tileSide * i, partner = perm[i];
    // Each unequal pair is handled once, from its lower member. A tile paired with itself is
    // reversed and written back.
    if (own > partner)
      continue;
    copy.gather(dst + 2 * own, first, stride, tileSide, tileSide);
    copy.bitReverseTile(first, tileValues, swap);
    if (own == partner) {
      copy.scatter(dst + 2 * own, first, stride, tileSide, tileSide, 0);
      continue;
    }
    // Both tiles are read before either is written, so the second buffer keeps the partner's
    // values from being overwritten. Each reversed tile then goes to the other's place.
    copy.gather(dst + 2 * partner, second, stride, tileSide, tileSide);
    copy.bitReverseTile(second, tileValues, swap);
    copy.scatter(dst + 2 * partner, first, stride, tileSide, tileSide, 0);
    copy.scatter(dst + 2 * own, second, stride, tileSide, tileSide, 0);
  }
}

// Rows, then the column stages of one level, on bit-reversed data in place.
void Level(const DriverCopy & copy, const FftRealSpec * spec, float * data, int32_t order, int32_t level,
           float * work, int32_t direction)
{
  // r is the order of the row count and m the row order, both from the slot's split. q is the
  // column group width: a group order of r + 2 gives 4 columns per sweep.
  const int32_t r = FftSplitOrder(copy.slot, order), m = order - r;
  const int32_t b = int32_t(1) << m, rows = int32_t(1) << r;
  const int32_t q = int32_t(1) << (FftGroupOrder(copy.slot, order) - r);
  for (int32_t j = 0; j < rows; ++j) {
    float * row = data + 2 * b * j;
    // Rows up to rowLimit run the slot's in-place kernel and take the whole scale factor here. The
    // column passes never scale, so longer rows recurse and are scaled at their own leaves.
    if (m <= copy.rowLimit) {
      copy.inPlace[direction](row, b, spec->twiddleTable, work, 0);
      if (Scaled(spec, direction))
        copy.mulConst(spec->scaleFactor, row, 2 * b);
    } else {
      copy.step[direction](spec, row, m, level + 1, work);
    }
  }
  // The pointer moves on through this level's column twiddles across all column groups and is
  // never reset, so the table holds each group's twiddles in sweep order.
  const float * twiddle = static_cast<const float *>(spec->levelTables[3 + level]);
  for (int32_t s = 0; s < b; s += q) {
    copy.gather(data + 2 * s, work, b, rows, q);
    int32_t quarter = q;
    // There are r/2 radix-4 passes with quarter q, 4q, 16q and so on, then one radix-2 pass when r
    // is odd. For example, r = 3 gives one radix-4 pass over 2 groups, then a radix-2 pass with
    // half 4q over 1 group. Each radix-4 position consumes three complex twiddles.
    for (int32_t t = 0; t < r / 2; ++t, quarter *= 4) {
      copy.radix4[direction](work, work, quarter, rows / (4 * quarter / q), twiddle);
      twiddle += 2 * 3 * quarter;
    }
    if (r & 1) {
      copy.radix2[direction](work, work, quarter, 1, twiddle);
      twiddle += 2 * quarter;
    }
    copy.scatter(data + 2 * s, work, b, rows, q, level == 0 ? 1 : 0);
  }
}

void Transform(const DriverCopy & copy, const FftRealSpec * spec, const float * src, float * dst,
               int32_t order, float * work, int32_t direction)
{
  const int32_t n = int32_t(1) << order;
  if (order < copy.tileThreshold) {
    if (src != dst)
      copy.copy(reinterpret_cast<const uint8_t *>(src), reinterpret_cast<uint8_t *>(dst), 8 * n);
    copy.bitReverseInPlace(dst, n, spec->permTable);
  } else {
    // The tile reversal uses work before Level reuses it, so work must hold two tiles as well as a
    // gathered column group.
    ReverseByTiles(copy, src, dst, order, spec->permTable, work);
  }
  Level(copy, spec, dst, order, 0, work, direction);
}

// tileThreshold is rowLimit + 2. For example, Sse2 with rowLimit 15 tiles from order 17 and copies
// first from order 19.
#define DRIVER_COPY(suffix, slot, rowLimit, copyFrom) \
  { slot, rowLimit, rowLimit + 2, copyFrom, CopyU8_##suffix, MulConstInPlaceF32_##suffix, \
    FftBitReverseInPlace_##suffix, FftBitReverseTile_##suffix, FftTileGather_##suffix, \
    FftTileScatter_##suffix, { FftCplxForwardInPlace_##suffix, FftCplxInverseInPlace_##suffix }, \
    { FftRadix2ForwardPass_##suffix, FftRadix2InversePass_##suffix }, \
    { FftRadix4ForwardPass_##suffix, FftRadix4InversePass_##suffix }, \
    { FftCplxForwardLargeStep_##suffix, FftCplxInverseLargeStep_##suffix } }

// Direct out-of-place tiles for two orders from the tile threshold (none in
// slot 2), then a streaming copy and the in-place tiles.
const DriverCopy copySse2 = DRIVER_COPY(Sse2, CpuSlotSse2, 15, 19);
// copyFrom equals the tile threshold 16 + 2 = 18 here, so every tiled order copies first.
const DriverCopy copySse3 = DRIVER_COPY(Sse3, CpuSlotSse3, 16, 18);
const DriverCopy copySsse3 = DRIVER_COPY(Ssse3, CpuSlotSsse3, 17, 21);
const DriverCopy copySse41 = DRIVER_COPY(Sse41, CpuSlotSse41, 17, 21);
const DriverCopy copyAvx = DRIVER_COPY(Avx, CpuSlotAvx, 17, 21);

#undef DRIVER_COPY

} // namespace

// Four C entry points per slot: the whole transform in each direction, and the single-level steps
// that DriverCopy::step points to. Level recurses through these steps for rows longer than
// rowLimit.
#define FFT_LARGE_COPY(suffix) \
  void FftCplxForwardLarge_##suffix(const FftRealSpec * spec, const float * src, float * dst, \
                                    int32_t order, float * work) \
  { \
    Transform(copy##suffix, spec, src, dst, order, work, 0); \
  } \
  void FftCplxInverseLarge_##suffix(const FftRealSpec * spec, const float * src, float * dst, \
                                    int32_t order, float * work) \
  { \
    Transform(copy##suffix, spec, src, dst, order, work, 1); \
  } \
  void FftCplxForwardLargeStep_##suffix(const FftRealSpec * spec, float * data, int32_t order, \
                                        int32_t level, float * work) \
  { \
    Level(copy##suffix, spec, data, order, level, work, 0); \
  } \
  void FftCplxInverseLargeStep_##suffix(const FftRealSpec * spec, float * data, int32_t order, \
                                        int32_t level, float * work) \
  { \
    Level(copy##suffix, spec, data, order, level, work, 1); \
  }

extern "C" {
FFT_LARGE_COPY(Sse2)
FFT_LARGE_COPY(Sse3)
FFT_LARGE_COPY(Ssse3)
FFT_LARGE_COPY(Sse41)
FFT_LARGE_COPY(Avx)
}
