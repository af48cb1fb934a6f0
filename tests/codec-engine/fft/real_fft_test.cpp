/*
 * Checks the real-transform specification: the byte sizes each slot reports per order, the entry
 * dispatch tables, the order in which statuses are reported, the header fields with the placement
 * of its tables, and set-up and release through the id tag. It then tests the pieces the real
 * transforms are built from: bit reversal, recombination and the half-length complex step. These
 * are composed into forward and inverse real transforms and compared with a double-precision
 * reference. BuiltSpec sizes and builds a specification through one slot's copies. HalfTransform
 * runs the complex step as each slot's callers do: one reorder call in SIMD slots, and bit
 * reversal then generic passes in slot 0.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/fft/complex_fft.h"
#include "codec-engine/fft/fft_support.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/realfft/bit_reverse.h"
#include "codec-engine/realfft/real_spec.h"
#include "codec-engine/realfft/recombine.h"
#include "codec-engine/realfft/transform_tables.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

using namespace engine_test;

namespace {

// The sizes of the 32-bit build, grown with the header where pointers are
// wider: a specification without tables is the header and 32 bytes, one with
// tables has the header rounded up to 32 and 32 bytes in front of them.
int32_t HostSpecSize(int32_t i686Size)
{
  // 116 is a table-less size in the 32-bit build, an 84-byte header plus 32. Larger sizes carry
  // that header rounded up to 96 plus 32, i.e. 128, which is exchanged for the host header rounded
  // up to 32 plus 32. For example, 384 becomes 256 + round32(header) + 32.
  const int32_t header = int32_t(sizeof(FftRealSpec));
  if (i686Size == 116)
    return header + 32;
  return i686Size - 128 + ((header + 31) & ~31) + 32;
}

uintptr_t Address(const void * p)
{
  return reinterpret_cast<uintptr_t>(p);
}

// A specification built by one slot in a block of its own size.
class BuiltSpec
{
  public:
    // getSize gives the three byte counts, which size the block and the init buffer. Init runs
    // with hint 2 and receives no init buffer when none is needed. The work size reported by the
    // built specification must match getSize's.
    BuiltSpec(int slot, int order, int32_t flag = FftScaleInverse)
    {
      const FftCopies & copies = CopiesOf(slot);
      EXPECT_EQ(copies.getSize(order, flag, 0, &specSize, &initSize, &workSize), EngineOk);
      block.resize(specSize);
      init.resize(initSize);
      EXPECT_EQ(copies.init(&spec, order, flag, 2, block.data(),
                            initSize > 0 ? init.data() : nullptr),
                EngineOk);
      int32_t bytes = -1;
      EXPECT_EQ(FftRealGetBufSize(spec, &bytes), EngineOk);
      EXPECT_EQ(bytes, workSize);
      work.resize(size_t(bytes));
    }

    // The work buffer moved up to a multiple of 32, as the transforms do.
    float * Work()
    {
      // Null when the specification needs no work buffer; otherwise the start moves up to the next
      // multiple of 32, so an address ending in 0x1004 moves to 0x1020.
      return work.empty() ? nullptr
                          : reinterpret_cast<float *>((Address(work.data()) + 31) & ~uintptr_t(31));
    }

    FftRealSpec * spec = nullptr;
    int32_t specSize = 0, initSize = 0, workSize = 0;

  private:
    // Owns the memory spec points into, so spec is valid only while its BuiltSpec lives.
    std::vector<uint8_t> block, init, work;
};

} // namespace

TEST(FftRealSpec, SizesPerSlot)
{
  // Byte counts of the 32-bit build per order: specification, init buffer and work buffer, for
  // slot 0 and for the SIMD slots. The specification count is converted by HostSpecSize; the init
  // and work counts are compared as given.
  struct
  {
    int order;
    int32_t generic[3], simd[3];
  } rows[] = {
    { 0, { 116, 0, 0 }, { 116, 0, 0 } },
    { 4, { 116, 0, 0 }, { 116, 0, 0 } },
    { 5, { 116, 0, 0 }, { 256, 0, 0 } },
    { 6, { 384, 0, 0 }, { 384, 0, 0 } },
    { 7, { 1280, 0, 0 }, { 1280, 0, 544 } },
    { 8, { 2368, 0, 0 }, { 2368, 0, 1056 } },
    { 9, { 4544, 0, 0 }, { 4544, 0, 2080 } },
    { 10, { 8896, 0, 0 }, { 8896, 0, 4128 } },
    { 11, { 17600, 2112, 0 }, { 17600, 2112, 8224 } },
    { 12, { 30912, 4160, 0 }, { 35008, 4160, 16416 } },
    { 13, { 53440, 8256, 0 }, { 69824, 8256, 32800 } },
    { 14, { 141024, 18592, 2080 }, { 139456, 16448, 65568 } },
    { 15, { 281312, 34976, 2080 }, { 278720, 32832, 131104 } },
    { 16, { 560352, 69856, 4128 }, { 557248, 65600, 262176 } },
  };
  // Through the entry, which serves each slot with that slot's copy.
  ForEachSlot([&](int slot) {
    for (const auto & row : rows) {
      SCOPED_TRACE(row.order);
      // Slot 0 has its own column, and every other slot shares the SIMD one.
      const int32_t * expected = slot == 0 ? row.generic : row.simd;
      int32_t sizes[3] = { -1, -1, -1 };
      const int32_t status = FftRealGetSize(row.order, FftScaleInverse, 0, &sizes[0], &sizes[1],
                                            &sizes[2]);
      ASSERT_EQ(status, EngineOk);
      EXPECT_EQ(sizes[0], HostSpecSize(expected[0]));
      EXPECT_EQ(sizes[1], expected[1]);
      EXPECT_EQ(sizes[2], expected[2]);
    }
    // Order 17: tables of its own in slots 2 to 5, the large orders in 0 and
    // 1; order 27 the largest.
    const int32_t order17[3][3] = { { 1118432, 139616, 8224 }, { 1147072, 131136, 32800 },
                                    { 1114304, 131136, 524320 } };
    // Rows for slot 0, slot 1, and slots 2 onward.
    const int32_t * expected = order17[slot < 2 ? slot : 2];
    int32_t spec, init, work;
    ASSERT_EQ(FftRealGetSize(17, FftScaleNone, 0, &spec, &init, &work), EngineOk);
    EXPECT_EQ(spec, HostSpecSize(expected[0]));
    EXPECT_EQ(init, expected[1]);
    EXPECT_EQ(work, expected[2]);
    // Order 27 succeeds in every slot, but only slot 0's counts are checked.
    ASSERT_EQ(FftRealGetSize(27, FftScaleNone, 0, &spec, &init, &work), EngineOk);
    if (slot == 0) {
      EXPECT_EQ(spec, HostSpecSize(1141387520));
      EXPECT_EQ(init, 134260096);
      EXPECT_EQ(work, 32800);
    }
  });
}

TEST(FftRealSpec, EntriesDispatchToTheCopiesOfEachSlot)
{
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    // Both entry tables must hold, slot by slot, the copies CopiesOf returns.
    EXPECT_EQ(FftRealGetSize_Table[slot], CopiesOf(slot).getSize) << slot;
    EXPECT_EQ(FftRealInit_Table[slot], CopiesOf(slot).init) << slot;
  }
}

TEST(FftRealSpec, StatusesInTheirOrder)
{
  ForEachSlot([&](int slot) {
    const FftCopies & copies = CopiesOf(slot);
    int32_t a = -1, b = -1, c = -1;
    // Orders -1 and 31 are refused even with a null first pointer and flag 3, so this range is
    // checked before the flag and the pointers.
    for (int order : { -1, 31 })
      EXPECT_EQ(copies.getSize(order, 3, 0, nullptr, &b, &c), EngineBadOrder);
    // Orders 28 to 30 pass that first check but exceed the largest order, 27.
    for (int order : { 28, 29, 30 })
      EXPECT_EQ(copies.getSize(order, FftScaleNone, 0, &a, &b, &c), EngineBadOrder);
    EXPECT_EQ(copies.getSize(3, 3, 0, &a, &b, &c), EngineBadScalingFlag);
    EXPECT_EQ(copies.getSize(3, 1, 0, &a, nullptr, &c), EngineNullPointer);
    // Order 30 with flag 3 reports the flag, so the limit of 27 is applied after the flag check,
    // unlike -1 and 31 above.
    EXPECT_EQ(copies.getSize(30, 3, 0, &a, &b, &c), EngineBadScalingFlag);
    // None of these refusals wrote the first size.
    EXPECT_EQ(a, -1);

    std::vector<uint8_t> block(4096, 0xA5);
    FftRealSpec * spec = nullptr;
    // A null specification pointer is reported first, and order 31 is refused before the null
    // block is noticed.
    EXPECT_EQ(copies.init(nullptr, 3, 1, 0, block.data(), nullptr), EngineNullPointer);
    EXPECT_EQ(copies.init(&spec, 31, 1, 0, nullptr, nullptr), EngineBadOrder);
    EXPECT_EQ(copies.init(&spec, 3, 1, 0, nullptr, nullptr), EngineNullPointer);
    // The block is not written on these refusals.
    EXPECT_EQ(block[0], 0xA5);
    // A refused flag leaves a cleared header whose id says no specification.
    EXPECT_EQ(copies.init(&spec, 3, 5, 0, block.data(), nullptr), EngineBadScalingFlag);
    EXPECT_EQ(spec, nullptr);
    // The header sits at the block's first multiple of 32.
    const FftRealSpec * header =
      reinterpret_cast<const FftRealSpec *>((Address(block.data()) + 31) & ~uintptr_t(31));
    EXPECT_EQ(header->id, 0);
    int32_t size;
    // A header with id 0 reports a bad tag, while a null specification or a null size pointer is
    // EngineNullPointer.
    EXPECT_EQ(FftRealGetBufSize(header, &size), EngineBadTag);
    EXPECT_EQ(FftRealGetBufSize(nullptr, &size), EngineNullPointer);
    EXPECT_EQ(FftRealGetBufSize(header, nullptr), EngineNullPointer);
    EXPECT_EQ(FftRealFree(nullptr), EngineNullPointer);
    EXPECT_EQ(copies.initAlloc(nullptr, 7, 2, 0), EngineNullPointer);
    EXPECT_EQ(copies.initAlloc(&spec, 7, 9, 0), EngineBadScalingFlag);
    EXPECT_EQ(copies.initAlloc(&spec, 28, 2, 0), EngineBadOrder);
  });
}

// Above order 10 the sine table comes from the init buffer: without one the
// set-up fails, and the block is no specification (id 0), since the tables
// were never built.
TEST(FftRealSpec, MissingInitBufferLeavesNoSpecification)
{
  ForEachSlot([&](int slot) {
    const FftCopies & copies = CopiesOf(slot);
    int32_t specSize, initSize, workSize;
    // Order 11 needs an init buffer, as its nonzero init size shows.
    ASSERT_EQ(copies.getSize(11, FftScaleInverse, 0, &specSize, &initSize, &workSize), EngineOk);
    std::vector<uint8_t> block(specSize);
    FftRealSpec * spec = nullptr;
    // spec stays null and the header's id is 0, so FftRealFree refuses the block as well.
    EXPECT_EQ(copies.init(&spec, 11, FftScaleInverse, 0, block.data(), nullptr), EngineNullPointer);
    EXPECT_EQ(spec, nullptr);
    const FftRealSpec * header =
      reinterpret_cast<const FftRealSpec *>((Address(block.data()) + 31) & ~uintptr_t(31));
    EXPECT_EQ(header->id, 0);
    EXPECT_EQ(FftRealFree(const_cast<FftRealSpec *>(header)), EngineBadTag);
    // Order 10 reads no init buffer.
    EXPECT_EQ(copies.init(&spec, 10, FftScaleInverse, 0, block.data(), nullptr), EngineOk);
    EXPECT_EQ(spec->id, FftRealSpecId);
  });
}

TEST(FftRealSpec, HeaderTablesAndLifecycle)
{
  ForEachSlot([&](int slot) {
    const FftCopies & copies = CopiesOf(slot);
    // A block 4 bytes past a multiple of 32: the specification 28 above it,
    // every table inside the reported size.
    for (int order : { 2, 5, 7, 10, 11 }) {
      SCOPED_TRACE(order);
      int32_t specSize, initSize, workSize;
      ASSERT_EQ(copies.getSize(order, FftScaleSqrt, 0, &specSize, &initSize, &workSize), EngineOk);
      GuardedBytes block(size_t(specSize), 4);
      GuardedBytes init(size_t(initSize), 12);
      FftRealSpec * spec = nullptr;
      ASSERT_EQ(Checked([&] {
                  return copies.init(&spec, order, FftScaleSqrt, 3, block.data(), init.data());
                }),
                EngineOk);
      // 28 bytes past the given start is the next multiple of 32.
      EXPECT_EQ(reinterpret_cast<uint8_t *>(spec), block.data() + 28);
      EXPECT_TRUE(block.CanariesIntact());
      EXPECT_TRUE(init.CanariesIntact());
      EXPECT_EQ(spec->id, FftRealSpecId);
      EXPECT_EQ(spec->order, order);
      EXPECT_EQ(spec->forwardScaled, 1);
      EXPECT_EQ(spec->inverseScaled, 1);
      // FftScaleSqrt scales both directions by 1/sqrt(n): 0.5 at order 2 and 1/32 at order 10.
      EXPECT_EQ(spec->scaleFactor, float(1.0 / sqrt(double(1 << order))));
      EXPECT_EQ(spec->hint, 3);
      EXPECT_EQ(spec->owned, 0);
      // Tables exist once the half-length complex order, order - 1, reaches 6, i.e. from order 7.
      const bool tables = order - 1 >= 6;
      EXPECT_EQ(spec->permTable != nullptr, tables);
      EXPECT_EQ(spec->twiddleTable != nullptr, tables);
      if (tables) {
        // The permutation table follows the header directly, and the twiddle table is 32-byte
        // aligned.
        EXPECT_EQ(Address(spec->permTable), Address(spec) + sizeof(FftRealSpec));
        EXPECT_EQ(Address(spec->twiddleTable) % 32, 0u);
      }
      // Recombination tables start at order 6 in slot 0 and at order 5 in the SIMD slots, as the
      // order-5 sizes show (116 against 256).
      const bool recombination = order > (slot == 0 ? 5 : 4);
      EXPECT_EQ(spec->forwardRecombineTable != nullptr, recombination);
      if (recombination) {
        EXPECT_EQ(Address(spec->forwardRecombineTable) % 32, 0u);
        EXPECT_EQ(Address(spec->inverseRecombineTable) % 32, 0u);
      }
      // None of these orders use the block or level tables.
      EXPECT_EQ(spec->blockTable, nullptr);
      for (const void * level : spec->levelTables)
        EXPECT_EQ(level, nullptr);
      EXPECT_EQ(FftRealFree(spec), EngineOk);
      // The caller's block is not released, so the cleared id can still be read. A second free and
      // a size query then both report the bad tag.
      EXPECT_EQ(spec->id, 0);
      EXPECT_EQ(FftRealFree(spec), EngineBadTag);
      int32_t size;
      EXPECT_EQ(FftRealGetBufSize(spec, &size), EngineBadTag);
    }

    std::vector<uint8_t> block(16384);   // room for order 10 (8896 bytes)
    FftRealSpec * spec = nullptr;
    // The same block is initialized again for each order, with no free in between.
    ASSERT_EQ(copies.init(&spec, 2, FftScaleSqrt, 0, block.data(), nullptr), EngineOk);
    EXPECT_EQ(spec->scaleFactor, 0.5f);
    ASSERT_EQ(copies.init(&spec, 10, FftScaleForward, 0, block.data(), nullptr), EngineOk);
    EXPECT_EQ(spec->scaleFactor, 1.0f / 1024);
    EXPECT_EQ(spec->forwardScaled, 1);
    EXPECT_EQ(spec->inverseScaled, 0);
    ASSERT_EQ(copies.init(&spec, 7, FftScaleNone, 0, block.data(), nullptr), EngineOk);
    // No scaling records a factor of 0.
    EXPECT_EQ(spec->scaleFactor, 0.0f);
    int32_t size = -1;
    EXPECT_EQ(FftRealGetBufSize(spec, &size), EngineOk);
    // Order 7 needs no work buffer in slot 0 and 544 bytes in the SIMD slots, as in the size rows.
    EXPECT_EQ(size, slot == 0 ? 0 : 544);

    // Allocated: owned, then released.
    for (int order : { 3, 7, 11 }) {
      FftRealSpec * owned = nullptr;
      // Memory from initAlloc is marked owned, starts on a multiple of 32, and is released by
      // FftRealFree.
      ASSERT_EQ(copies.initAlloc(&owned, order, FftScaleInverse, 0), EngineOk);
      EXPECT_EQ(owned->owned, 1);
      EXPECT_EQ(Address(owned) % 32, 0u);
      EXPECT_EQ(FftRealFree(owned), EngineOk);
    }
  });
}

TEST(FftBitReverse, EveryCopyPermutesByReversedIndex)
{
  ForEachSlot([&](int slot) {
    const FftCopies & copies = CopiesOf(slot);
    for (int order : { 3, 4, 6, 10, 12, 16 }) {
      // m complex values per order, with BitReversed giving the expected permutation.
      const size_t m = size_t(1) << order;
      const std::vector<float> x = RandomFloats(2 * m, 3);
      const std::vector<float> expected = BitReversed(x);
      const ComplexTables & tables = TablesOf(slot, order);
      for (size_t offset : { 0, 4, 8 }) {
        SCOPED_TRACE(testing::Message() << "m " << m << " +" << offset);
        // dst's offset is data's plus 4, modulo 16, so the source and destination alignments
        // always differ: 0/4, 4/8 and 8/12.
        GuardedArray<float> data(2 * m, offset), dst(2 * m, (offset + 4) % 16);
        data.Assign(x);
        Checked([&] { copies.bitReverseCopy(data.data(), dst.data(), int32_t(m), tables.perm()); });
        EXPECT_EQ(dst.Values(), expected);
        // The copy leaves its source unchanged.
        EXPECT_EQ(data.Values(), x);
        Checked([&] { copies.bitReverseInPlace(data.data(), int32_t(m), tables.perm()); });
        EXPECT_EQ(data.Values(), expected);
        // Bit reversal is its own inverse, so a second in-place run restores x.
        copies.bitReverseInPlace(data.data(), int32_t(m), tables.perm());
        EXPECT_EQ(data.Values(), x);
        EXPECT_TRUE(data.CanariesIntact());
        EXPECT_TRUE(dst.CanariesIntact());
      }
    }
  });
}

TEST(FftBitReverse, GenericShortArraysAndTiles)
{
  const std::vector<float> x = RandomFloats(8, 4);
  int32_t list[4];
  for (int order : { 0, 1, 2 }) {
    const size_t m = size_t(1) << order;
    std::vector<float> data(x.begin(), x.begin() + 2 * m), copy(2 * m);
    // For m = 1 and 2 the reversal changes nothing; only m = 4 swaps elements 1 and 2.
    FftBuildSwapTable_Generic(order, list);
    FftBitReverseInPlace_Generic(data.data(), int32_t(m), list);
    // Copying the already reversed data reverses it back, so reversing the copy once more must
    // give data.
    FftBitReverseCopy_Generic(data.data(), copy.data(), int32_t(m), list);
    EXPECT_EQ(data, BitReversed(std::vector<float>(x.begin(), x.begin() + 2 * m)));
    EXPECT_EQ(BitReversed(copy), data);
  }
  std::vector<int32_t> swapList(1025 + 8);
  // Order 12: one list of 1025 + 8 ints from the SSE2 builder serves every tile copy.
  FftBuildSwapTable_Sse2(12, swapList.data());
  // 8192 floats are 4096 = 2^12 complex values.
  const std::vector<float> tile = RandomFloats(8192, 6);
  for (auto reverse : { FftBitReverseTile_Sse2, FftBitReverseTile_Sse3, FftBitReverseTile_Ssse3,
                        FftBitReverseTile_Sse41, FftBitReverseTile_Avx })
    for (size_t offset : { 4, 8, 16 }) {
      GuardedArray<float> data(8192, offset);
      data.Assign(tile);
      reverse(data.data(), 4096, swapList.data());
      EXPECT_EQ(data.Values(), BitReversed(tile));
      EXPECT_TRUE(data.CanariesIntact());
    }
}

TEST(FftRecombine, GenericTwoElementsAndElementZeroLeftAlone)
{
  float table[2] = { 0.5f, 0.0f };
  float data[4] = { 7.0f, 9.0f, 2.0f, 3.0f };
  // With m = 2, element 1 is its own mirror. Forward with step 1 leaves element 0 alone and turns
  // (2, 3) into (2, -3) with this table.
  FftRealForwardRecombine_Generic(data, 2, 1, table);
  EXPECT_EQ(data[0], 7.0f);
  EXPECT_EQ(data[1], 9.0f);
  EXPECT_EQ(data[2], 2.0f);
  EXPECT_EQ(data[3], -3.0f);
  float dst[4] = { 5.0f, 6.0f, 0.0f, 0.0f };
  // The inverse with step -1 writes only element 1 of dst, turning (2, -3) into (4, 6); dst's
  // element 0 stays for the caller.
  FftRealInverseRecombine_Generic(data, dst, 2, -1, table);
  EXPECT_EQ(dst[0], 5.0f);
  EXPECT_EQ(dst[1], 6.0f);
  EXPECT_EQ(dst[2], 4.0f);
  EXPECT_EQ(dst[3], 6.0f);
}

namespace {

// The complex step of the real transforms of order h + 1, as the callers of
// each slot compose it: the bit-reversed load (SIMD) or bit reversal and
// the generic in-place passes.
void HalfTransform(int slot, BuiltSpec & built, const float * src, float * dst, int32_t m,
                   Direction direction)
{
  // m complex values, i.e. 2m reals, transformed into natural order.
  const FftCopies & copies = CopiesOf(slot);
  const FftRealSpec * spec = built.spec;
  if (slot != 0) {
    // SIMD slots do the reordering load and the passes in one call, using the aligned work buffer.
    copies.reorder[direction](src, dst, m, spec->twiddleTable, spec->permTable, built.Work());
    return;
  }
  // Slot 0 reverses in place when the buffers coincide and by copy otherwise, then runs the passes
  // in place.
  if (src == dst)
    copies.bitReverseInPlace(dst, m, spec->permTable);
  else
    copies.bitReverseCopy(src, dst, m, spec->permTable);
  copies.genericInPlace[direction](dst, m, spec->twiddleTable);
}

} // namespace

// Real transforms composed of the pieces, against the double-precision
// transform of the real signal: forward into bins 0 .. N/2, inverse back to
// N times the signal, with the inverse recombination in and out of place.
TEST(FftRealComposed, ForwardAndInverseInEverySlot)
{
  ForEachSlot([&](int slot) {
    const FftCopies & copies = CopiesOf(slot);
    for (int order = 7; order <= 11; ++order) {
      SCOPED_TRACE(order);
      // The n reals are viewed as m = n/2 complex values x[2i] + i x[2i + 1].
      const int32_t n = int32_t(1) << order, m = n / 2;
      // Built with FftScaleInverse, though the composed steps below apply no scaling.
      BuiltSpec built(slot, order);
      const std::vector<float> x = RandomFloats(size_t(n), 40 + order);
      std::vector<Cd> signal(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i)
        signal[i] = x[i];
      const std::vector<Cd> spectrum = ReferenceTransform(signal, Forward);

      std::vector<float> z(static_cast<size_t>(n));
      Checked([&] {
        HalfTransform(slot, built, x.data(), z.data(), m, Forward);
        // For x = {1, 2, 3, 4}, Z[0] = 4 + 6i, so re + im = 10 = X[0] and re - im = -2 = X[2].
        const float re = z[0], im = z[1];
        z[0] = re + im;   // X[0]; X[N/2] = re - im stays with the caller
        z[1] = 0.0f;
        copies.forwardRecombine(z.data(), m, 1, built.spec->forwardRecombineTable);
        // Appending X[N/2] gives m + 1 bins, matching spectrum bins 0 .. N/2.
        z.push_back(re - im);
        z.push_back(0.0f);
      });
      const std::vector<Cd> half(spectrum.begin(), spectrum.begin() + m + 1);
      EXPECT_LE(RelativeError(z, half), TransformBound(order));

      // The exact spectrum rounded to float, bins 0 .. m, n + 2 floats.
      std::vector<float> bins(static_cast<size_t>(n) + 2);
      for (int32_t k = 0; k <= m; ++k) {
        bins[2 * k] = float(spectrum[k].real());
        bins[2 * k + 1] = float(spectrum[k].imag());
      }
      std::vector<Cd> scaled(static_cast<size_t>(m));
      // The inverse is unscaled, so the expected output is n times the signal as complex pairs.
      for (int32_t i = 0; i < m; ++i)
        scaled[i] = Cd(double(n) * x[2 * i], double(n) * x[2 * i + 1]);
      for (bool inPlace : { false, true }) {
        std::vector<float> src = bins, dst(static_cast<size_t>(n));
        // The same call runs in place (out equal to src) and out of place.
        float * out = inPlace ? src.data() : dst.data();
        Checked([&] {
          copies.inverseRecombine(src.data(), out, m, -1, built.spec->inverseRecombineTable);
          // Element 0 is set after the recombination and read from bins rather than src, since in
          // place src has just been overwritten. With X[0] = 10 and X[2] = -2 this gives (8, 12),
          // twice the forward Z[0] = 4 + 6i. The unscaled m-point inverse then multiplies by m,
          // giving n times x.
          out[0] = bins[0] + bins[n];
          out[1] = bins[0] - bins[n];
          HalfTransform(slot, built, out, out, m, Inverse);
        });
        // The rounding of two transforms adds up, hence twice the bound.
        EXPECT_LE(RelativeError(std::vector<float>(out, out + n), scaled),
                  2 * TransformBound(order))
          << (inPlace ? "in place" : "out of place");
      }
    }
  });
}
