/*
 * Checks the fill, clear, copy and move cores, and the cache-size lookup that gates their
 * streaming paths. FillIsExact, ZeroIsExact, CopyIsExact and MoveIsExact each run one call in
 * guarded buffers and check the bytes, the canaries and, where one is returned, the result
 * pointer. They report through ADD_FAILURE and return false so the calling loops can stop. The
 * cache tests set CPUID leaf 2 and the vendor on a SyntheticProcessor and read EngineGetCacheSize.
 * The MemoryGates fixture then counts cache-size queries and streaming runs for large calls at
 * chosen lengths and offsets. HostRuns limits each code to the slots the host supports.
 */
#include "codec-engine/harness/harness.h"
#include "codec-engine/harness/synthetic_processor.h"
#include "codec-engine/vector/memory/cache_size.h"
#include "codec-engine/vector/memory/memory_cores.h"

#include <gtest/gtest.h>

#include <string.h>

#include <numeric>
#include <string>
#include <vector>

using namespace engine_test;

namespace {

// ---- Sample data ----------------------------------------------------------

std::vector<uint8_t> Counting(size_t size, uint8_t start = 1)
{
  // Byte i is start + 7i modulo 256. 7 is odd, so any 256 consecutive bytes differ, and a copy
  // shifted by fewer than 256 bytes shows.
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<uint8_t>(start + 7 * i);
  return bytes;
}

template <class Value>
std::vector<uint8_t> Repeats(const Value & value, size_t count)
{
  // The value's bytes are laid end to end in memory order, as a fill of count elements leaves
  // them.
  std::vector<uint8_t> bytes(count * sizeof(Value));
  for (size_t i = 0; i < count; ++i)
    memcpy(&bytes[i * sizeof(Value)], &value, sizeof(Value));
  return bytes;
}

EngineI128 Value128()
{
  EngineI128 value;
  // 0x11 * (i + 1) has a different low byte for each i from 0 to 15, and the XOR keeps them apart,
  // so a fill that splits or rotates the 128-bit value shows.
  for (int i = 0; i < 16; ++i)
    value.bytes[i] = static_cast<uint8_t>(0x11 * (i + 1) ^ 0x80);
  return value;
}

// The values of the fills: every byte different, so that a rotated pattern
// shows.
const int16_t value16 = 0x0102;
const int32_t value32 = 0x04030201;
const int64_t value64 = 0x0807060504030201;

// ---- One call, checked -------------------------------------------------------

// Runs a fill of n elements at the offset; true when memory holds exactly the
// n values and nothing around them changed.
template <class Value>
bool FillIsExact(void * (*fill)(Value, void *, int32_t), const Value & value, size_t offset,
                 int32_t n)
{
  // The guard holds exactly n elements at the given offset. The core must also return the
  // destination pointer.
  GuardedBytes dst(n * sizeof(Value), offset);
  void * result = Checked([&] { return fill(value, dst.data(), n); });
  const std::vector<uint8_t> expected = Repeats(value, n);
  const ::testing::AssertionResult same = SameBytes(dst.data(), expected.data(), expected.size());
  const ::testing::AssertionResult intact = dst.CanariesIntact();
  // Callers stop their loops on false, so a broken core reports once instead of at every later
  // length.
  if (same && intact && result == dst.data())
    return true;
  ADD_FAILURE() << "fill of " << n << " at offset " << offset << ": "
                << (same ? intact.message() : same.message());
  return false;
}

bool ZeroIsExact(void * (*zero)(void *, int32_t), size_t offset, int32_t n)
{
  GuardedBytes dst(n, offset);
  void * result = Checked([&] { return zero(dst.data(), n); });
  const std::vector<uint8_t> expected(n, 0);
  const ::testing::AssertionResult same = SameBytes(dst.data(), expected.data(), expected.size());
  const ::testing::AssertionResult intact = dst.CanariesIntact();
  if (same && intact && result == dst.data())
    return true;
  ADD_FAILURE() << "clear of " << n << " at offset " << offset << ": "
                << (same ? intact.message() : same.message());
  return false;
}

typedef void * (*CopyCore)(const void *, void *, int32_t);
typedef void (*MoveCore)(const void *, void *, int32_t);

bool CopyIsExact(CopyCore copy, size_t srcOffset, size_t dstOffset, int32_t n)
{
  GuardedBytes src(n, srcOffset);
  GuardedBytes dst(n, dstOffset);
  const std::vector<uint8_t> data = Counting(n);
  memcpy(src.data(), data.data(), n);
  void * result = Checked([&] { return copy(src.data(), dst.data(), n); });
  const ::testing::AssertionResult same = SameBytes(dst.data(), data.data(), n);
  const ::testing::AssertionResult intact = dst.CanariesIntact();
  // A copy must also leave its source untouched.
  if (same && intact && result == dst.data() && SameBytes(src.data(), data.data(), n))
    return true;
  ADD_FAILURE() << "copy of " << n << " from offset " << srcOffset << " to " << dstOffset << ": "
                << (same ? intact.message() : same.message());
  return false;
}

// A move of n bytes within one buffer, from offset to offset + shift.
bool MoveIsExact(MoveCore move, size_t offset, int shift, int32_t n)
{
  // The 48-byte margin exceeds every shift used (at most 40 in size), so both ends of the move
  // stay inside the buffer.
  const size_t margin = 48;
  GuardedBytes buffer(n + 2 * margin, offset);
  // The whole buffer, margins included, starts with distinct nonzero bytes, so a stray write or a
  // zeroing shows.
  const std::vector<uint8_t> before = Counting(buffer.size(), 3);
  memcpy(buffer.data(), before.data(), before.size());
  uint8_t * src = buffer.data() + margin;
  std::vector<uint8_t> expected = before;
  // memmove handles overlap either way. Comparing the whole buffer also checks that bytes outside
  // the destination keep their old values.
  memmove(expected.data() + margin + shift, expected.data() + margin, n);
  Checked([&] { move(src, src + shift, n); });
  const ::testing::AssertionResult same = SameBytes(buffer.data(), expected.data(), expected.size());
  const ::testing::AssertionResult intact = buffer.CanariesIntact();
  if (same && intact)
    return true;
  ADD_FAILURE() << "move of " << n << " at offset " << offset << " by " << shift << ": "
                << (same ? intact.message() : same.message());
  return false;
}

// ---- The copies under test ------------------------------------------------

struct NamedCopy
{
  const char * name;
  CopyCore copy;
};

// Indexed 0 to 3 alongside copyCodeSlot, whose entry names the slot HostRuns must accept before
// the code is called.
const NamedCopy copyCodes[] = {
  { "generic", CopyBytesCore_Generic },
  { "code A", CopyBytesCore_Sse2 },
  { "code B", CopyBytesCore_Sse3 },
  { "code C", CopyBytesCore_Ssse3 },
};

const int copyCodeSlot[] = { 0, 1, 2, 3 };

struct NamedMove
{
  const char * name;
  MoveCore move;
  // The slot HostRuns must accept before this move is called.
  int slot;
};

const NamedMove moveCodes[] = {
  { "code A", MoveBytesCore_Sse2, 1 },
  { "code B", MoveBytesCore_Ssse3, 3 },
};

// ---- A processor with a known cache -----------------------------------------

// CPUID leaf 2 with one descriptor in EBX.
CpuIdRegisters Leaf2(uint8_t descriptor)
{
  // In CPUID leaf 2, the low byte of EAX is how many times the leaf must be called. Registers with
  // bit 31 clear carry descriptor bytes; the one descriptor sits in EBX's low byte.
  return { 0x00000001, descriptor, 0, 0 };
}

const uint8_t cache512KiB = 0x43;
const uint8_t cache1MiB = 0x44;
const uint8_t cache2MiB = 0x45;

// Large buffers for the gates, aligned to 32 bytes plus an offset.
class LargeBuffer
{
  public:
    // The 32 spare bytes cover the rounding up to a multiple of 32, at most 31 bytes. Storage at
    // an address ending 0x05 starts the buffer at the one ending 0x20, plus offset.
    LargeBuffer(size_t size, size_t offset) : storage(size + offset + 32)
    {
      const uintptr_t start = reinterpret_cast<uintptr_t>(storage.data());
      begin = reinterpret_cast<uint8_t *>(((start + 31) & ~uintptr_t(31)) + offset);
    }

    uint8_t * data() { return begin; }

  private:
    std::vector<uint8_t> storage;
    uint8_t * begin;
};

class MemoryGates : public ::testing::Test
{
  protected:
    MemoryGates() { engine::ResetMemoryCoreCounters(); }

    void SetCache(uint8_t descriptor)
    {
      // Counters are reset after the new leaf, so each case counts only its own calls.
      processor.SetLeaf(2, 0, Leaf2(descriptor));
      engine::ResetMemoryCoreCounters();
    }

    // These read the cacheSizeQueries and streamingRuns counters.
    static uint32_t Queries() { return engine::ReadMemoryCoreCounters().cacheSizeQueries; }
    static uint32_t Streams() { return engine::ReadMemoryCoreCounters().streamingRuns; }

    // The leaf 2 registers and vendor set here are what EngineGetCacheSize answers from in these
    // tests.
    SyntheticProcessor processor;
};

bool HostRuns(int slot)
{
  return HostRunsSlot(slot);
}

} // namespace

// ---- Every alignment, lengths 1 to 160 ---------------------------------------

TEST(MemoryCores, FillsAtEveryAlignment)
{
  // Offsets 0 to 15 put the start at every position modulo 16. The generic core runs on every
  // host, and the first failure ends the test.
  const EngineI128 value128 = Value128();
  for (size_t offset = 0; offset < 16; ++offset) {
    for (int32_t n = 1; n <= 160; ++n) {
      if (!FillIsExact(SetI32Core_Generic, value32, offset, n))
        return;
      if (!HostRuns(CpuSlotSse2))
        continue;
      if (!FillIsExact(SetI16Core_Sse2, value16, offset, n) ||
          !FillIsExact(SetI32Core_Sse2, value32, offset, n) ||
          !FillIsExact(SetI64Core_Sse2, value64, offset, n) ||
          !FillIsExact(SetI128Core_Sse2, value128, offset, n))
        return;
    }
  }
}

TEST(MemoryCores, ClearsAtEveryAlignment)
{
  for (size_t offset = 0; offset < 16; ++offset) {
    for (int32_t n = 1; n <= 160; ++n) {
      if (!ZeroIsExact(ZeroBytesCore_Generic, offset, n) ||
          (HostRuns(CpuSlotSse2) && !ZeroIsExact(ZeroBytesCore_Sse2, offset, n)))
        return;
    }
  }
  // Longer clears at four offsets follow, and these keep going after a failure.
  if (HostRuns(CpuSlotSse2))
    for (int32_t n : { 1000, 4097, 70000 })
      for (size_t offset : { 0, 3, 8, 15 })
        ZeroIsExact(ZeroBytesCore_Sse2, offset, n);
}

TEST(MemoryCores, CopiesAtEveryPairOfAlignments)
{
  for (size_t code = 0; code < 4; ++code) {
    SCOPED_TRACE(copyCodes[code].name);
    // Codes the host cannot run are skipped, so this test checks only what this host can execute.
    if (!HostRuns(copyCodeSlot[code]))
      continue;
    for (size_t srcOffset = 0; srcOffset < 16; ++srcOffset)
      for (size_t dstOffset = 0; dstOffset < 16; ++dstOffset) {
        for (int32_t n = 1; n <= 160; ++n)
          if (!CopyIsExact(copyCodes[code].copy, srcOffset, dstOffset, n))
            return;
        // Lengths past 160 follow the short ones at the same pair of offsets.
        for (int32_t n : { 255, 511, 512, 1000, 4099 })
          if (!CopyIsExact(copyCodes[code].copy, srcOffset, dstOffset, n))
            return;
      }
  }
}

TEST(MemoryCores, AlignedCopiesInEitherDirection)
{
  // The aligned copies of codes B and C choose their direction from the two
  // addresses modulo 4,096: both choices, and every edge of the rule.
  PageEdgeBytes area(4 * 4096, PageEdge::Before);
  const std::vector<uint8_t> data = Counting(3000);
  for (size_t code = 1; code < 4; ++code) {
    SCOPED_TRACE(copyCodes[code].name);
    if (!HostRuns(copyCodeSlot[code]))
      continue;
    // src minus dst is 8192 + distance, so the gap modulo 4096 equals the distance. -16 puts dst
    // at 16 and src at 8192, a gap of 4080 modulo 4096. dst ends by 4080 + 3000 = 7080, before
    // src's earliest start at 8192, so they never overlap.
    for (int distance : { 0, 16, 144, 160, 176, 2048, -16, -3920, -3936, -3952, -4080 }) {
      const size_t dstOffset = distance < 0 ? -distance : 0;
      uint8_t * dst = area.data() + dstOffset;
      uint8_t * src = area.data() + 8192 + dstOffset + distance;
      for (int32_t n : { 512, 1000, 1024, 3000 }) {
        SCOPED_TRACE(testing::Message() << "distance " << distance << ", " << n << " bytes");
        memcpy(src, data.data(), n);
        memset(dst, 0, n);
        // The call is made directly, and ASSERT_TRUE ends the test at the first wrong copy.
        copyCodes[code].copy(src, dst, n);
        ASSERT_TRUE(SameBytes(dst, data.data(), n));
      }
    }
  }
}

TEST(MemoryCores, MovesOverlappingEitherWay)
{
  for (const NamedMove & code : moveCodes) {
    SCOPED_TRACE(code.name);
    if (!HostRuns(code.slot))
      continue;
    // Negative shifts move to lower addresses, and lengths up to 160 exceed the shift, so overlap
    // arises in both directions, along with shift 0.
    for (size_t offset = 0; offset < 16; ++offset)
      for (int shift = -40; shift <= 40; ++shift)
        for (int32_t n = 1; n <= 160; ++n)
          if (!MoveIsExact(code.move, offset, shift, n))
            return;
    // Longer moves at offset 5 follow, and these keep going after a failure.
    for (int shift : { -1, 1, -16, 16, -33, 33 })
      for (int32_t n : { 1000, 4099 })
        MoveIsExact(code.move, 5, shift, n);
  }
}

TEST(MemoryCores, MovesBetweenSeparateBuffers)
{
  for (const NamedMove & code : moveCodes) {
    SCOPED_TRACE(code.name);
    if (!HostRuns(code.slot))
      continue;
    // Given separate buffers, a move must behave like a copy at every pair of offsets.
    for (size_t srcOffset = 0; srcOffset < 16; ++srcOffset)
      for (size_t dstOffset = 0; dstOffset < 16; ++dstOffset)
        for (int32_t n = 1; n <= 160; ++n) {
          GuardedBytes src(n, srcOffset);
          GuardedBytes dst(n, dstOffset);
          const std::vector<uint8_t> data = Counting(n);
          memcpy(src.data(), data.data(), n);
          Checked([&] { code.move(src.data(), dst.data(), n); });
          if (!SameBytes(dst.data(), data.data(), n) || !dst.CanariesIntact()) {
            ADD_FAILURE() << n << " bytes from offset " << srcOffset << " to " << dstOffset;
            return;
          }
        }
  }
}

TEST(MemoryCores, NoCoreReachesPastItsArrays)
{
  // Sources and destinations flush against inaccessible pages: a load or a
  // store beyond either end faults. The source's alignment follows from its
  // length; the destination takes every other one as well.
  const EngineI128 value128 = Value128();
  const int32_t longest = 300;
  const std::vector<uint8_t> data = Counting(longest);
  for (PageEdge edge : { PageEdge::Before, PageEdge::After }) {
    PageEdgeBytes source(longest, edge);
    // 16 * longest bytes leave room for a 128-bit fill of longest elements.
    PageEdgeBytes destination(16 * longest, edge);
    for (int32_t n = 1; n <= longest; ++n) {
      uint8_t * src = source.Flush(n);
      // Flush places n bytes against the edge, and the place moves with n, so the data is written
      // again each time.
      memcpy(src, data.data(), n);
      for (size_t dstOffset = 0; dstOffset < 16; ++dstOffset) {
        GuardedBytes dst(n, dstOffset);
        for (size_t code = 0; code < 4; ++code)
          if (HostRuns(copyCodeSlot[code]))
            copyCodes[code].copy(src, dst.data(), n);
        for (const NamedMove & code : moveCodes)
          if (HostRuns(code.slot))
            code.move(src, dst.data(), n);
        ASSERT_TRUE(SameBytes(dst.data(), data.data(), n));
      }
      // Here the destination abuts the inaccessible page, so a store past either end faults.
      uint8_t * dst = destination.Flush(n);
      for (size_t code = 0; code < 4; ++code)
        if (HostRuns(copyCodeSlot[code]))
          copyCodes[code].copy(src, dst, n);
      for (const NamedMove & code : moveCodes)
        if (HostRuns(code.slot))
          code.move(src, dst, n);
      ASSERT_TRUE(SameBytes(dst, data.data(), n));
      ZeroBytesCore_Generic(dst, n);
      // Each fill flushes width * n bytes, so its last element ends at the edge.
      SetI32Core_Generic(value32, destination.Flush(4 * n), n);
      if (HostRuns(CpuSlotSse2)) {
        ZeroBytesCore_Sse2(dst, n);
        SetI16Core_Sse2(value16, destination.Flush(2 * n), n);
        SetI32Core_Sse2(value32, destination.Flush(4 * n), n);
        SetI64Core_Sse2(value64, destination.Flush(8 * n), n);
        SetI128Core_Sse2(value128, destination.Flush(16 * n), n);
      }
    }
  }
}

TEST(MemoryCores, EveryNamedCopyDoesItsFamilysWork)
{
  // The same short checks cover the remaining named copies of each family at six offsets; copies
  // use destination offset 3 and moves a shift of 1.
  if (!HostRuns(CpuSlotSse41))
    GTEST_SKIP() << "the named copies of slots 4 and 5 need SSE4.1";
  const EngineI128 value128 = Value128();
  for (size_t offset : { 0, 1, 2, 4, 8, 13 }) {
    for (int32_t n : { 1, 3, 17, 64, 101 }) {
      for (auto fill : { SetI16Core_Sse2, SetI16Core_Sse3, SetI16Core_Ssse3, SetI16Core_Sse41,
                         SetI16Core_Avx })
        FillIsExact(fill, value16, offset, n);
      for (auto fill : { SetI32Core_Sse3, SetI32Core_Ssse3, SetI32Core_Sse41, SetI32Core_Avx })
        FillIsExact(fill, value32, offset, n);
      for (auto fill : { SetI64Core_Sse3, SetI64Core_Ssse3, SetI64Core_Sse41, SetI64Core_Avx })
        FillIsExact(fill, value64, offset, n);
      for (auto fill : { SetI128Core_Sse3, SetI128Core_Ssse3, SetI128Core_Sse41, SetI128Core_Avx })
        FillIsExact(fill, value128, offset, n);
      for (auto zero : { ZeroBytesCore_Sse3, ZeroBytesCore_Ssse3, ZeroBytesCore_Sse41,
                         ZeroBytesCore_Avx })
        ZeroIsExact(zero, offset, n);
      for (auto copy : { CopyBytesCore_Sse41, CopyBytesCore_Avx })
        CopyIsExact(copy, offset, 3, n);
      for (auto move : { MoveBytesCore_Sse3, MoveBytesCore_Sse41, MoveBytesCore_Avx })
        MoveIsExact(move, offset, 1, n);
    }
  }
}

// ---- The cache size -----------------------------------------------------------

TEST(CacheSize, TheTableRunsByDecreasingSize)
{
  // Rows are pairs of a descriptor and a size byte, ended by a zero descriptor. They must not grow
  // and must not fall below 524288 bytes.
  size_t rows = 0;
  uint64_t previous = UINT64_MAX;
  for (const uint8_t * row = CacheDescriptorTable; row[0] != 0; row += 2, ++rows) {
    // The high nibble is shifted left by the low nibble plus 18: a byte 0x12 would give 1 << 20 =
    // 1 MiB, and 0x30 would give 3 << 18 = 768 KiB.
    const uint64_t size = uint64_t(row[1] >> 4) << ((row[1] & 0xF) + 18);
    EXPECT_LE(size, previous) << "row " << rows;
    EXPECT_GE(size, 524288u);
    previous = size;
  }
  // 43 rows of two bytes put the terminator at index 86.
  EXPECT_EQ(rows, 43u);
  EXPECT_EQ(CacheDescriptorTable[86], 0);
}

TEST(CacheSize, TheLargestListedCacheAnswers)
{
  SyntheticProcessor processor;
  struct Case
  {
    const char * leaf2;
    CpuIdRegisters registers;
    uint32_t size;
  } const cases[] = {
    { "0x43 and 0xEC", { 0x00EC4301, 0, 0, 0 }, 25165824 },
    { "0xEC in EDX, 0x43 in EAX", { 0x00004301, 0, 0, 0x00EC0000 }, 25165824 },
    { "0x43 in ECX, 0xEC in EBX", { 0x00000001, 0x00EC0000, 0x43, 0 }, 25165824 },
    { "only 0x48", { 0x00000001, 0x48, 0, 0 }, 3145728 },
    { "only 0x4E", { 0x00000001, 0, 0x4E00, 0 }, 6291456 },
    { "only 0x22", { 0x00220001, 0, 0, 0 }, 524288 },
    { "two calls of leaf 2", { 0x00004802, 0, 0, 0 }, CacheSizeUnknown },
    { "listed descriptor in an invalid register", { 0x00000001, 0x80000048, 0, 0 }, CacheSizeUnknown },
    { "unlisted descriptors only", { 0x2C30FF01, 0x0B, 0x66, 0x0E }, CacheSizeUnknown },
    { "EAX invalid, EBX valid", { 0x80004301, 0x48000000, 0, 0 }, 3145728 },
    { "EAX invalid, its bytes ignored", { 0x80EC4301, 0x00000022, 0, 0 }, 524288 },
    { "no descriptors at all", { 0x80000001, 0x80000000, 0x80000000, 0x80000000 }, CacheSizeUnknown },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.leaf2);
    processor.SetLeaf(2, 0, c.registers);
    EXPECT_EQ(EngineGetCacheSize(), c.size);
  }

  // The leaf that gave 25165824 above gives CacheSizeUnknown once the vendor string changes.
  processor.SetLeaf(2, 0, { 0x00EC4301, 0, 0, 0 });
  processor.SetVendor("AuthenticAMD");
  EXPECT_EQ(EngineGetCacheSize(), CacheSizeUnknown) << "another vendor";
}

// ---- The gates of the large paths -------------------------------------------

TEST_F(MemoryGates, SixteenBitFills)
{
  if (!HostRuns(CpuSlotSse2))
    GTEST_SKIP() << "no SSE2";
  SetCache(cache512KiB);
  {
    // At an odd address one element at a time, never asking.
    LargeBuffer buffer(4000000, 1);
    SetI16Core_Sse2(value16, buffer.data(), 2000000);
    const std::vector<uint8_t> expected = Repeats(value16, 2000000);
    EXPECT_TRUE(SameBytes(buffer.data(), expected.data(), expected.size()));
    EXPECT_EQ(Queries(), 0u);
    EXPECT_EQ(Streams(), 0u);
  }
  LargeBuffer buffer(2 * 524289 + 16, 0);
  // 524288 elements are 1,048,576 bytes, exactly at the gate, so no query is made.
  SetI16Core_Sse2(value16, buffer.data(), 524288);
  EXPECT_EQ(Queries(), 0u);

  // One element more passes the gate. It queries, and 1,048,578 bytes exceed the 512 KiB cache, so
  // it streams.
  SetI16Core_Sse2(value16, buffer.data(), 524289);
  EXPECT_EQ(Queries(), 1u);
  EXPECT_EQ(Streams(), 1u) << "1,048,578 bytes exceed 512 KiB";
  const std::vector<uint8_t> expected = Repeats(value16, 524289);
  EXPECT_TRUE(SameBytes(buffer.data(), expected.data(), expected.size()));

  // After SetCache the counters restart, and one more streaming run shows.
  SetCache(cache1MiB);
  SetI16Core_Sse2(value16, buffer.data(), 524289);
  EXPECT_EQ(Streams(), 1u) << "1,048,578 bytes exceed 1 MiB";

  // The buffer is 32-byte aligned plus 2, so 14 bytes (7 elements) reach the next 16-byte
  // boundary. That leaves 524282 elements, or 1,048,564 bytes.
  LargeBuffer shifted(2 * 524289 + 16, 2);
  SetCache(cache1MiB);
  SetI16Core_Sse2(value16, shifted.data(), 524289);
  EXPECT_EQ(Queries(), 1u);
  EXPECT_EQ(Streams(), 0u) << "7 elements go first, and 1,048,564 bytes do not exceed 1 MiB";
  EXPECT_TRUE(SameBytes(shifted.data(), expected.data(), expected.size()));
}

TEST_F(MemoryGates, WiderFillsAndTheHalfSwap)
{
  if (!HostRuns(CpuSlotSse2))
    GTEST_SKIP() << "no SSE2";
  struct Case
  {
    const char * fill;
    size_t width;
    size_t offset;
    int32_t n;
    // Each gate sits at 1 MiB of elements: 262144 * 4 = 131072 * 8 = 65536 * 16. Offsets of half
    // the width still query once past the gate. Offsets that are not a multiple of half the width
    // (1 for 32-bit, 2 for 64-bit, 4 for 128-bit) never query.
    uint32_t queries;
  } const cases[] = {
    { "32-bit at the gate", 4, 0, 262144, 0 },
    { "32-bit above the gate", 4, 0, 262145, 1 },
    { "32-bit half off: the gate counts n - 1", 4, 2, 262145, 0 },
    { "32-bit half off above the gate", 4, 2, 262146, 1 },
    { "32-bit at an odd address", 4, 1, 300000, 0 },
    { "64-bit at the gate", 8, 0, 131072, 0 },
    { "64-bit above the gate", 8, 0, 131073, 1 },
    { "64-bit half off above the gate", 8, 4, 131074, 1 },
    { "64-bit two bytes off", 8, 2, 131074, 0 },
    { "128-bit at the gate", 16, 0, 65536, 0 },
    { "128-bit above the gate", 16, 0, 65537, 1 },
    { "128-bit half off above the gate", 16, 8, 65538, 1 },
    { "128-bit four bytes off", 16, 4, 65538, 0 },
  };
  const EngineI128 value128 = Value128();
  // The largest fill is 300000 * 4 bytes, and the 16 extra cover the offsets.
  LargeBuffer area(4 * 300000 + 16, 0);
  SetCache(cache512KiB);
  for (const Case & c : cases) {
    SCOPED_TRACE(c.fill);
    uint8_t * target = area.data() + c.offset;
    std::vector<uint8_t> expected;
    // Counters are reset per case, since SetCache ran only once before the loop.
    engine::ResetMemoryCoreCounters();
    switch (c.width) {
      case 4:
        SetI32Core_Sse2(value32, target, c.n);
        expected = Repeats(value32, c.n);
        break;
      case 8:
        SetI64Core_Sse2(value64, target, c.n);
        expected = Repeats(value64, c.n);
        break;
      default:
        SetI128Core_Sse2(value128, target, c.n);
        expected = Repeats(value128, c.n);
        break;
    }
    EXPECT_EQ(Queries(), c.queries);
    EXPECT_EQ(Streams(), c.queries) << "every fill above its gate exceeds 512 KiB";
    EXPECT_TRUE(SameBytes(target, expected.data(), expected.size()));
  }
}

TEST_F(MemoryGates, Clear)
{
  if (!HostRuns(CpuSlotSse2))
    GTEST_SKIP() << "no SSE2";
  struct Case
  {
    const char * clear;
    size_t offset;
    int32_t n;
    uint32_t queries;
    uint32_t streams;
  } const cases[] = {
    { "512 KiB left after the alignment", 4, 524288 + 12, 0, 0 },
    { "one byte more", 4, 524288 + 13, 1, 0 },
    { "1 MiB left", 1, 1048576 + 15, 1, 1 },
    { "1 MiB less one byte left", 1, 1048575 + 15, 1, 0 },
    { "1 MiB left from an aligned start", 0, 1048576, 1, 1 },
  };
  SetCache(cache1MiB);
  for (const Case & c : cases) {
    SCOPED_TRACE(c.clear);
    LargeBuffer target(c.n + 16, c.offset);
    // The 0x77 background runs 16 bytes past n, so the check that follows the clear catches an
    // overrun of the first byte.
    memset(target.data(), 0x77, c.n + 16);
    engine::ResetMemoryCoreCounters();
    ZeroBytesCore_Sse2(target.data(), c.n);
    EXPECT_EQ(Queries(), c.queries);
    EXPECT_EQ(Streams(), c.streams);
    const std::vector<uint8_t> zeros(c.n, 0);
    EXPECT_TRUE(SameBytes(target.data(), zeros.data(), c.n));
    EXPECT_EQ(target.data()[c.n], 0x77);
  }
}

TEST_F(MemoryGates, Copies)
{
  struct Case
  {
    const char * copy;
    CopyCore core;
    int slot;
    uint8_t cache;
    size_t srcOffset;
    size_t dstOffset;
    int32_t n;
    uint32_t queries;
    uint32_t streams;
  } const cases[] = {
    { "A at its gate", CopyBytesCore_Sse2, 1, cache512KiB, 0, 0, 131072, 0, 0 },
    { "A at half the cache", CopyBytesCore_Sse2, 1, cache512KiB, 0, 0, 262144, 1, 1 },
    { "A below half the cache", CopyBytesCore_Sse2, 1, cache512KiB, 0, 0, 262143, 1, 0 },
    { "A, misaligned source", CopyBytesCore_Sse2, 1, cache512KiB, 7, 0, 262144, 1, 1 },
    { "A, 4 MiB from 5 to 5", CopyBytesCore_Sse2, 1, cache512KiB, 5, 5, 4194304, 1, 1 },
    { "B below its gate", CopyBytesCore_Sse3, 2, cache512KiB, 0, 0, 524287, 0, 0 },
    { "B at its gate", CopyBytesCore_Sse3, 2, cache512KiB, 0, 0, 524288, 1, 1 },
    { "B, 4 MiB from 5 to 5", CopyBytesCore_Sse3, 2, cache512KiB, 5, 5, 4194304, 0, 0 },
    { "B, 4 MiB from 4 to 5", CopyBytesCore_Sse3, 2, cache512KiB, 4, 5, 4194304, 1, 1 },
    { "C below its gate", CopyBytesCore_Ssse3, 3, cache512KiB, 0, 0, 1048575, 0, 0 },
    { "C at its gate", CopyBytesCore_Ssse3, 3, cache2MiB, 0, 0, 1048576, 1, 1 },
    { "C, 4 MiB from 5 to 5", CopyBytesCore_Ssse3, 3, cache512KiB, 5, 5, 4194304, 0, 0 },
    { "C, 4 MiB from 12 to 0", CopyBytesCore_Ssse3, 3, cache512KiB, 12, 0, 4194304, 1, 1 },
    { "C, 4 MiB, a cache twice as large", CopyBytesCore_Ssse3, 3, cache2MiB, 0, 0, 4194303, 1, 1 },
    { "C, 1 MiB, 4 MiB of cache", CopyBytesCore_Ssse3, 3, 0x49, 0, 0, 1048576, 1, 0 },
    { "generic", CopyBytesCore_Generic, 0, cache512KiB, 0, 0, 4194304, 0, 0 },
  };
  const size_t largest = 4194304;
  const std::vector<uint8_t> data = Counting(largest);
  LargeBuffer source(largest + 16, 0);
  // One byte beyond the 16 covers the sentinel at dst[n] for the largest n at offset 5.
  LargeBuffer destination(largest + 17, 0);
  for (const Case & c : cases) {
    SCOPED_TRACE(c.copy);
    if (!HostRuns(c.slot))
      continue;
    SetCache(c.cache);
    uint8_t * src = source.data() + c.srcOffset;
    uint8_t * dst = destination.data() + c.dstOffset;
    memcpy(src, data.data(), c.n);
    // The sentinel after the copy must survive, so no core writes past n bytes.
    dst[c.n] = 0x77;
    engine::ResetMemoryCoreCounters();
    c.core(src, dst, c.n);
    EXPECT_EQ(Queries(), c.queries);
    EXPECT_EQ(Streams(), c.streams);
    EXPECT_TRUE(SameBytes(dst, data.data(), c.n));
    EXPECT_EQ(dst[c.n], 0x77);
  }
}

TEST_F(MemoryGates, MovesAndGenericCoresNeverAsk)
{
  // 4 MiB is far past the 512 KiB cache, yet none of these calls may query or stream.
  SetCache(cache512KiB);
  const int32_t n = 4194304;
  LargeBuffer buffer(n + 64, 0);
  for (const NamedMove & code : moveCodes)
    if (HostRuns(code.slot))
      code.move(buffer.data(), buffer.data() + 33, n);
  ZeroBytesCore_Generic(buffer.data(), n);
  // n / 4 elements of 32 bits fill the same n bytes.
  SetI32Core_Generic(value32, buffer.data(), n / 4);
  EXPECT_EQ(Queries(), 0u);
  EXPECT_EQ(Streams(), 0u);
}

TEST_F(MemoryGates, AnotherVendorNeverStreams)
{
  if (!HostRuns(CpuSlotSse2))
    GTEST_SKIP() << "no SSE2";
  SetCache(cache512KiB);
  // Under another vendor string, the three large calls still query once each, but none streams.
  processor.SetVendor("AuthenticAMD");
  const int32_t n = 4194304;
  LargeBuffer src(n, 0);
  LargeBuffer dst(n, 0);
  const std::vector<uint8_t> data = Counting(n);
  memcpy(src.data(), data.data(), n);
  CopyBytesCore_Sse2(src.data(), dst.data(), n);
  EXPECT_TRUE(SameBytes(dst.data(), data.data(), n));
  ZeroBytesCore_Sse2(dst.data(), n);
  SetI32Core_Sse2(value32, dst.data(), n / 4);
  const std::vector<uint8_t> expected = Repeats(value32, n / 4);
  EXPECT_TRUE(SameBytes(dst.data(), expected.data(), n));
  EXPECT_EQ(Queries(), 3u);
  EXPECT_EQ(Streams(), 0u);
}
