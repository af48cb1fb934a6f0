/*
 * Sizes and fills the set-up area of the large real transforms, with one copy per CPU slot. For
 * each slot and order k, FftSplitOrder picks s: 0 runs the whole order as a block path; otherwise
 * the transform is split into 2^s columns of order m = k - s, and the order-m part is set up by
 * the same step one level deeper, until m fits the slot's block order. The size functions count
 * the bytes that the init functions then lay out level by level, so both must be called with the
 * same slot and order. Each level records its cross table in spec->levelTables[3 + depth], and the
 * lowest level points spec->twiddleTable at the start of its area. The SIMD copies recurse through
 * the slot's named steps held in LargeCopy; the generic copy recurses through itself.
 */
#include "codec-engine/realfft/large_setup.h"

#include "codec-engine/realfft/bit_reverse.h"
#include "codec-engine/realfft/quadrant.h"
#include "codec-engine/realfft/transform_tables.h"

#include <stdint.h>

// Orders 7 .. 30 by slot (generic, Sse2, Sse3, Ssse3, Sse41, Avx). Slots 2
// and 3 share a table; slot 3 never reads its order-17 entry.
const int8_t FftSplitOrderTable[CpuSlotCount][24] = {
  { 0, 0, 0, 0, 0, 0, 6, 6, 7, 8, 8, 8, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10 },
  { 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 5, 6, 6, 8, 8, 8, 8, 8, 8, 8, 8, 8 },
  { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 4, 4, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8 },
  { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 4, 4, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8 },
  { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 5, 8, 7, 8, 8, 8, 8, 8, 8, 8 },
  { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 5, 8, 7, 8, 8, 8, 8, 8, 8, 8 },
};

// The order of one column group in the SIMD cross tables, indexed like the split orders; in this
// file only the SIMD steps read it, and the generic row is all zeros.
const int8_t FftGroupOrderTable[CpuSlotCount][24] = {
  { 0 },
  { 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 10, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14, 14 },
  { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 10, 10, 13, 15, 15, 15, 15, 15, 15, 15, 15, 15 },
  { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 10, 10, 13, 15, 15, 15, 15, 15, 15, 15, 15, 15 },
  { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 10, 12, 14, 14, 14, 14, 14, 14, 14, 14, 14 },
  { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 10, 12, 14, 14, 14, 14, 14, 14, 14, 14, 14 },
};

// Orders below FftLargeFirstOrder have no split; a 0 from either source sends the order to the
// block path.
int32_t FftSplitOrder(int32_t slot, int32_t order)
{
  return order < FftLargeFirstOrder ? 0 : FftSplitOrderTable[slot][order - FftLargeFirstOrder];
}

// The group order g sets C = 2^(g - s) columns per group in WriteSimdCross and a work floor of
// 8·2^g bytes.
int32_t FftGroupOrder(int32_t slot, int32_t order)
{
  return order < FftLargeFirstOrder ? 0 : FftGroupOrderTable[slot][order - FftLargeFirstOrder];
}

// What one slot's set-up builds with.
typedef struct
{
  int32_t slot;
  // Largest order a level builds straight from its twiddle table; above it the level splits again,
  // and from blockOrder + 2 up the permutation is built as tiles.
  int32_t blockOrder;
  // Fills permTable with the plain bit-reversal table, used below blockOrder + 2.
  int32_t * (*buildPerm)(int32_t order, int32_t * dst);
  int32_t * (*buildTiles)(int32_t order, int32_t tileOrder, int32_t * dst);
  // Writes the order's twiddles at dst and returns their end, where the next table starts.
  float * (*buildTwiddle)(int32_t order, const float * sine, int32_t sineOrder, float * dst);
  // The slot's named steps, through which the levels below the first go.
  void (*sizeStep)(int32_t order, int32_t * specBytes, int32_t * initBytes, int32_t * workBytes);
  uint8_t * (*initStep)(FftRealSpec * spec, int32_t order, const float * sine, int32_t sineOrder, int32_t depth,
                        uint8_t * area, uint8_t * initArea);
} LargeCopy;

enum
{
  GenericBlockOrder = 10,   // the generic copy's rows and its 1024-point blocks
  // 2^6 = 64, so tiles of 64 × 64 elements; two of them at 8 bytes each give 2·4096·8 = 65536
  // bytes.
  TileOrder = 6,
  TileBytes = 65536         // two 64 x 64 tiles
};

// Rounds down to a multiple of 32; Trunc32(x + 31) rounds up, and Trunc32(8·2^m + 39) is 8·2^m +
// 32 for m ≥ 2 (m = 4: 167 becomes 160).
static int32_t Trunc32(int32_t bytes)
{
  return bytes & ~31;
}

// Rounds a pointer up to 32 bytes: address 4100 becomes 4128.
static uint8_t * Align32(void * p)
{
  return (uint8_t *)(((uintptr_t)p + 31) & ~(uintptr_t)31);
}

static int32_t Larger(int32_t a, int32_t b)
{
  return a > b ? a : b;
}

// ---------------------------------------------------------------------------
// SIMD copies

static void SimdSizeStep(const LargeCopy * copy, int32_t k, int32_t * spec, int32_t * work)
{
  // Counts one split level: first the order-m part, then 8·2^k bytes of cross table. Example: s =
  // 5, k = 20 gives m = 15, within Sse2's block order, so spec = Trunc32(262144 + 39) = 262176,
  // then 262176 + 8388608 = 8650784.
  const int32_t s = FftSplitOrder(copy->slot, k), m = k - s;
  if (m <= copy->blockOrder) {
    *spec = Trunc32(8 * ((int32_t)1 << m) + 39);
    *work = Trunc32(8 * ((int32_t)1 << m) + 31);
  } else {
    int32_t init;
    // A lower level's init bytes are dropped; the SIMD size steps set them to 0 anyway.
    copy->sizeStep(m, spec, &init, work);
  }
  *spec += 8 * ((int32_t)1 << k);
  *work = Larger(*work, 8 * ((int32_t)1 << FftGroupOrder(copy->slot, k)));
}

static void SimdSize(const LargeCopy * copy, int32_t k, int32_t * spec, int32_t * init, int32_t * work)
{
  int32_t w;
  // Split 0 is the block path: 8·2^blockOrder + 32 bytes of block twiddles plus the 2·2^k bytes of
  // quarter pairs rounded up to 32.
  if (FftSplitOrder(copy->slot, k) == 0) {
    *spec = Trunc32(2 * ((int32_t)1 << k) + 31) + 8 * ((int32_t)1 << copy->blockOrder) + 32;
    // One block of 2^blockOrder points at 8 bytes, the same work SimdInit sets.
    w = 8 * ((int32_t)1 << copy->blockOrder);
  } else {
    int32_t unused;
    // Level 0 of the step chain supplies spec and work; its init bytes are dropped.
    copy->sizeStep(k, spec, &unused, &w);
  }
  // From blockOrder + 2 the permutation runs through tiles, which need TileBytes of work; SimdInit
  // raises workSize by the same rule.
  if (k >= copy->blockOrder + 2)
    w = Larger(w, TileBytes);
  *init = 0;
  *work = w;
}

// The cross table of a level (order k, split s, m = k - s, C columns per
// group): per column group, the radix-4 stages of sizes 2^(m+2), 2^(m+4) ...
// (for each butterfly row, each run of four columns, W^c, W^2c, W^3c as four
// real parts then four imaginary parts), then for odd s the radix-2 stage of
// size 2^k.
static void WriteSimdCross(const float * sine, int32_t sineOrder, int32_t k, int32_t s, int32_t g,
                           float * dst)
{
  // Example: k = 20, s = 5, g = 15 gives m = 15, b = 32768 and C = 1024, so 32 groups; each writes
  // radix-4 stages of sizes 2^17 and 2^19, then, as s is odd, the radix-2 stage of size 2^20.
  const int32_t m = k - s, b = (int32_t)1 << m, C = (int32_t)1 << (g - s);
  for (int32_t c0 = 0; c0 < b; c0 += C) {
    // rows counts the butterfly rows: 4^t at radix-4 stage t, and 4^(s/2) after the loop, for the
    // radix-2 stage.
    int32_t rows = 1;
    for (int32_t t = 0; t < s / 2; ++t, rows *= 4) {
      const int32_t w = (int32_t)1 << (m + 2 + 2 * t);
      for (int32_t j = 0; j < rows; ++j)
        for (int32_t r = 0; r < C / 4; ++r)
          for (int32_t kk = 1; kk <= 3; ++kk) {
            // Lane l takes column c0 + 4r + l of row j, times kk for W^kk; the real parts land in
            // dst[0..3] and the imaginary parts in dst[4..7].
            for (int32_t lane = 0; lane < 4; ++lane)
              QuadrantTwiddle(sine, sineOrder, w, kk * (c0 + 4 * r + lane + b * j),
                              NegatedZeroPositive, &dst[lane], &dst[4 + lane]);
            dst += 8;
          }
    }
    // Only an odd s leaves a radix-2 stage; an even s ends with the last radix-4 stage.
    if (s & 1)
      for (int32_t i = 0; i < rows; ++i)
        for (int32_t r = 0; r < C / 4; ++r) {
          for (int32_t lane = 0; lane < 4; ++lane)
            QuadrantTwiddle(sine, sineOrder, (int32_t)1 << k, c0 + 4 * r + lane + b * i,
                            NegatedZeroPositive, &dst[lane], &dst[4 + lane]);
          dst += 8;
        }
  }
}

static uint8_t * SimdInitStep(const LargeCopy * copy, FftRealSpec * spec, int32_t k, const float * sine,
                              int32_t sineOrder, int32_t depth, uint8_t * area)
{
  // Takes the same branch on m against blockOrder as SimdSizeStep, so the bytes written match the
  // bytes it counted.
  const int32_t s = FftSplitOrder(copy->slot, k), m = k - s;
  uint8_t * out;
  // Only the lowest level reaches this branch, so spec->twiddleTable ends up pointing at that
  // level's table.
  if (m <= copy->blockOrder) {
    spec->twiddleTable = (const float *)area;
    out = (uint8_t *)copy->buildTwiddle(m, sine, sineOrder, (float *)area);
    spec->workSize = Trunc32(8 * ((int32_t)1 << m) + 31);
  } else {
    // depth + 1 places the lower level's cross table in the next levelTables slot.
    out = copy->initStep(spec, m, sine, sineOrder, depth + 1, area, NULL);
  }
  // The cross table starts where the order-m tables end.
  spec->levelTables[3 + depth] = out;
  const int32_t g = FftGroupOrder(copy->slot, k);
  WriteSimdCross(sine, sineOrder, k, s, g, (float *)out);
  // Work must hold one group of 2^g points at 8 bytes each, as well as whatever the lower levels
  // needed.
  spec->workSize = Larger(spec->workSize, 8 * ((int32_t)1 << g));
  return out + 8 * ((int32_t)1 << k);
}

// W_K^i for i = 0 .. K/4 - 1 as pairs, for the block path's last stage.
static uint8_t * WriteQuarterPairs(const float * sine, int32_t sineOrder, int32_t k, ZeroSign zero,
                                   float * dst)
{
  // K/4 pairs of floats take 2K bytes: k = 17 gives 32768 pairs and 262144 bytes; the end is
  // rounded up to 32, as Trunc32(2·2^k + 31) counts.
  const int32_t quarter = ((int32_t)1 << k) / 4;
  for (int32_t i = 0; i < quarter; ++i)
    QuadrantTwiddle(sine, sineOrder, (int32_t)1 << k, i, zero, &dst[2 * i], &dst[2 * i + 1]);
  return Align32(dst + 2 * quarter);
}

static uint8_t * SimdInit(const LargeCopy * copy, FftRealSpec * spec, int32_t k, const float * sine,
                          int32_t sineOrder, uint8_t * area)
{
  int32_t * perm = (int32_t *)spec->permTable;
  // Sse2's block order is 15, so tiles start at order 17 there.
  if (k < copy->blockOrder + 2)
    copy->buildPerm(k, perm);
  else
    copy->buildTiles(k, TileOrder, perm);
  uint8_t * end;
  // A nonzero split starts the step chain at depth 0, which puts its cross table in
  // levelTables[3].
  if (FftSplitOrder(copy->slot, k) != 0) {
    end = copy->initStep(spec, k, sine, sineOrder, 0, area, NULL);
  } else {
    spec->twiddleTable = (const float *)area;
    // The block twiddles come first; the quarter pairs follow at their end, and spec->blockTable
    // points there.
    uint8_t * pairs = (uint8_t *)copy->buildTwiddle(copy->blockOrder, sine, sineOrder, (float *)area);
    spec->blockTable = pairs;
    end = WriteQuarterPairs(sine, sineOrder, k, NegatedZeroPositive, (float *)pairs);
    spec->workSize = 8 * ((int32_t)1 << copy->blockOrder);
  }
  if (k >= copy->blockOrder + 2)
    spec->workSize = Larger(spec->workSize, TileBytes);
  return end;
}

// ---------------------------------------------------------------------------
// Generic copy

static void GenericSizeStep(int32_t k, int32_t * spec, int32_t * init, int32_t * work)
{
  // Recurses while the order-m part is above 10 and still splits; the deepest level counts either
  // the block path (8224 = Trunc32(8·1024 + 39) for the order-10 twiddles plus the rounded quarter
  // pairs) or a plain order-m twiddle table.
  const int32_t s = FftSplitOrder(CpuSlotGeneric, k), m = k - s;
  if (m > GenericBlockOrder && FftSplitOrder(CpuSlotGeneric, m) != 0) {
    GenericSizeStep(m, spec, init, work);
  } else {
    *spec = m > GenericBlockOrder ? Trunc32(2 * ((int32_t)1 << m) + 31) + 8224
                                  : Trunc32(8 * ((int32_t)1 << m) + 39);
    *init = 0;
    *work = 0;
  }
  // Each level adds its order-s twiddles and 8·2^k bytes of cross table, plus init room for four
  // columns (32a) and the swap list behind them: s = 6 gives a = 64 and 2048 bytes of columns.
  const int32_t a = (int32_t)1 << s;
  *spec += Trunc32(8 * a + 39) + 8 * ((int32_t)1 << k);
  *init += Trunc32(a + 35) + 32 * a;
  *work = Larger(*work, 32 * a);
}

static void GenericSize(int32_t k, int32_t * spec, int32_t * init, int32_t * work)
{
  // Split 0: the block path over the whole order, with no init or work bytes; GenericInit sets
  // workSize 0 for it too.
  if (FftSplitOrder(CpuSlotGeneric, k) == 0) {
    *spec = Trunc32(2 * ((int32_t)1 << k) + 31) + 8224;
    *init = 0;
    *work = 0;
    return;
  }
  GenericSizeStep(k, spec, init, work);
}

// The 1024-point block path of order m at area: the order-10 twiddles, then
// the quarter pairs W_(2^m)^i.
static uint8_t * GenericBlockPath(FftRealSpec * spec, int32_t m, const float * sine, int32_t sineOrder,
                                  uint8_t * area)
{
  spec->twiddleTable = (const float *)area;
  float * pairs = FftBuildTwiddleTable_Generic(GenericBlockOrder, sine, sineOrder, (float *)area);
  spec->blockTable = pairs;
  // The generic pairs keep the negated zero (NegatedZeroKept), where the SIMD copies write
  // NegatedZeroPositive.
  return WriteQuarterPairs(sine, sineOrder, m, NegatedZeroKept, pairs);
}

static uint8_t * GenericInitStep(FftRealSpec * spec, int32_t k, const float * sine, int32_t sineOrder,
                                 int32_t depth, uint8_t * area, uint8_t * initArea)
{
  // The order-m part goes first at area; at its end e come the order-s twiddles
  // (levelTables[depth]) and then the cross table (levelTables[3 + depth]), whose end is returned.
  const int32_t s = FftSplitOrder(CpuSlotGeneric, k), m = k - s;
  const int32_t a = (int32_t)1 << s, b = (int32_t)1 << m, K = (int32_t)1 << k;
  uint8_t * e;
  if (m <= GenericBlockOrder) {
    spec->twiddleTable = (const float *)area;
    e = (uint8_t *)FftBuildTwiddleTable_Generic(m, sine, sineOrder, (float *)area);
    spec->workSize = 0;
  } else if (FftSplitOrder(CpuSlotGeneric, m) != 0) {
    // The same initArea serves as scratch at every depth, because the deeper level is done with it
    // before this level writes its columns.
    e = GenericInitStep(spec, m, sine, sineOrder, depth + 1, area, initArea);
  } else {
    e = GenericBlockPath(spec, m, sine, sineOrder, area);
    spec->workSize = 0;
  }
  spec->levelTables[depth] = e;
  // Its return, the end of the order-s twiddles, is where the cross table goes.
  float * cross = FftBuildTwiddleTable_Generic(s, sine, sineOrder, (float *)e);
  spec->levelTables[3 + depth] = cross;

  // Four columns of W_K^(c i) at a time, bit-reversed like the column
  // transforms' inputs, stored row by row.
  float * columns = (float *)initArea;
  // The order-s swap list lies right after the 32a bytes of the four columns.
  int32_t * swap = (int32_t *)(initArea + 32 * a);
  FftBuildSwapTable_Generic(s, swap);
  float * out = cross;
  for (int32_t c0 = 0; c0 < b; c0 += 4) {
    for (int32_t t = 0; t < 4; ++t) {
      // Column t holds the a complex values W_K^((c0 + t) i), 2a floats.
      float * column = columns + 2 * a * t;
      for (int32_t i = 0; i < a; ++i)
        QuadrantTwiddle(sine, sineOrder, K, (c0 + t) * i, NegatedZeroKept, &column[2 * i],
                        &column[2 * i + 1]);
      // Reorders the column as bit-reversed, like its transform's input; for a below 4 the
      // swap-list walk leaves it as it is.
      FftBitReverseInPlace_Generic(column, a, swap);
    }
    // Row i gets the four columns' values side by side, 8 floats a row; each pass writes 8a
    // floats, so b/4 passes give 2K floats, the 8K bytes returned below.
    for (int32_t i = 0; i < a; ++i)
      for (int32_t t = 0; t < 4; ++t) {
        out[0] = columns[2 * a * t + 2 * i];
        out[1] = columns[2 * a * t + 2 * i + 1];
        out += 2;
      }
  }
  spec->workSize = Larger(spec->workSize, 32 * a);
  return (uint8_t *)cross + 8 * K;
}

static uint8_t * GenericInit(FftRealSpec * spec, int32_t k, const float * sine, int32_t sineOrder,
                             uint8_t * area, uint8_t * initArea)
{
  // The permutation is always the swap-pair list of the full order k, whatever the split.
  FftBuildSwapTable_Generic(k, (int32_t *)spec->permTable);
  if (FftSplitOrder(CpuSlotGeneric, k) != 0)
    return GenericInitStep(spec, k, sine, sineOrder, 0, area, initArea);
  spec->workSize = 0;
  return GenericBlockPath(spec, k, sine, sineOrder, area);
}

// ---------------------------------------------------------------------------
// The named copies

void FftLargeSpecSize_Generic(int32_t order, int32_t * specBytes, int32_t * initBytes, int32_t * workBytes)
{
  GenericSize(order, specBytes, initBytes, workBytes);
}

void FftLargeSpecSizeStep_Generic(int32_t order, int32_t * specBytes, int32_t * initBytes,
                                  int32_t * workBytes)
{
  GenericSizeStep(order, specBytes, initBytes, workBytes);
}

uint8_t * FftLargeInit_Generic(FftRealSpec * spec, int32_t order, const float * sine, int32_t sineOrder,
                               uint8_t * area, uint8_t * initArea)
{
  return GenericInit(spec, order, sine, sineOrder, area, initArea);
}

uint8_t * FftLargeInitStep_Generic(FftRealSpec * spec, int32_t order, const float * sine,
                                   int32_t sineOrder, int32_t depth, uint8_t * area, uint8_t * initArea)
{
  return GenericInitStep(spec, order, sine, sineOrder, depth, area, initArea);
}

// Defines one SIMD slot: a static LargeCopy whose step fields point back at this slot's own named
// steps, so every lower level stays in the slot; the step sizer reports 0 init bytes, and both
// init functions ignore initArea.
#define FFT_LARGE_SETUP_COPY(suffix, slotIndex, block, perm, tiles, twiddle) \
  static const LargeCopy copy##suffix = { slotIndex, block, perm, tiles, twiddle, FftLargeSpecSizeStep_##suffix, \
                                          FftLargeInitStep_##suffix }; \
  void FftLargeSpecSize_##suffix(int32_t order, int32_t * specBytes, int32_t * initBytes, \
                                 int32_t * workBytes) \
  { \
    SimdSize(&copy##suffix, order, specBytes, initBytes, workBytes); \
  } \
  void FftLargeSpecSizeStep_##suffix(int32_t order, int32_t * specBytes, int32_t * initBytes, \
                                     int32_t * workBytes) \
  { \
    *initBytes = 0; \
    SimdSizeStep(&copy##suffix, order, specBytes, workBytes); \
  } \
  uint8_t * FftLargeInit_##suffix(FftRealSpec * spec, int32_t order, const float * sine, \
                                  int32_t sineOrder, uint8_t * area, uint8_t * initArea) \
  { \
    (void)initArea; \
    return SimdInit(&copy##suffix, spec, order, sine, sineOrder, area); \
  } \
  uint8_t * FftLargeInitStep_##suffix(FftRealSpec * spec, int32_t order, const float * sine, \
                                      int32_t sineOrder, int32_t depth, uint8_t * area, \
                                      uint8_t * initArea) \
  { \
    (void)initArea; \
    return SimdInitStep(&copy##suffix, spec, order, sine, sineOrder, depth, area); \
  }

// Block orders are 15, 16 and 17; Sse3 reuses Sse2's permutation builders, while Sse41 and Avx
// reuse Ssse3's and share one twiddle builder.
FFT_LARGE_SETUP_COPY(Sse2, CpuSlotSse2, 15, FftBuildBitRevTable_Sse2, FftBuildTileTables_Sse2,
                     FftBuildTwiddleTable_Sse2)
FFT_LARGE_SETUP_COPY(Sse3, CpuSlotSse3, 16, FftBuildBitRevTable_Sse2, FftBuildTileTables_Sse2,
                     FftBuildTwiddleTable_Sse3)
FFT_LARGE_SETUP_COPY(Ssse3, CpuSlotSsse3, 17, FftBuildBitRevTable_Ssse3, FftBuildTileTables_Ssse3,
                     FftBuildTwiddleTable_Ssse3)
FFT_LARGE_SETUP_COPY(Sse41, CpuSlotSse41, 17, FftBuildBitRevTable_Ssse3, FftBuildTileTables_Ssse3,
                     FftBuildTwiddleTable_Sse41)
FFT_LARGE_SETUP_COPY(Avx, CpuSlotAvx, 17, FftBuildBitRevTable_Ssse3, FftBuildTileTables_Ssse3,
                     FftBuildTwiddleTable_Sse41)
