/*
 * Tests the fill, clear, copy and move primitives for floats, 16-bit and 32-bit integers and
 * bytes, in every CPU slot. The status checks drive each primitive through the statusCases table,
 * which hides the element type behind a (src, dst, len) callable and records whether a source
 * exists. The value checks use guarded buffers at several offsets and compare bit patterns through
 * Bits, so negative zero, subnormals and NaNs count as distinct values. Each slot's copy output is
 * recorded and must match across slots, and the dispatch tables are checked against the cores they
 * name for each slot.
 */
#include "codec-engine/harness/harness.h"
#include "codec-engine/primitives/memory.h"

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace engine_test;

namespace {

// One call of a primitive on a destination (and a source) of len elements,
// answering its status.
struct StatusCase
{
  const char * primitive;
  // Casts the void pointers to the primitive's element type. A fill ignores src, so a null source
  // exercises only its destination check.
  std::function<int32_t(void * src, void * dst, int32_t len)> call;
  // Sets the expected status for a null source: a call that reads a source must report
  // EngineNullPointer, while one without a source ignores it.
  bool hasSource;
};

const StatusCase statusCases[] = {
  { "SetF32", [](void *, void * d, int32_t n) { return SetF32(1.5f, static_cast<float *>(d), n); }, false },
  { "SetI32", [](void *, void * d, int32_t n) { return SetI32(7, static_cast<int32_t *>(d), n); }, false },
  { "ZeroU8", [](void *, void * d, int32_t n) { return ZeroU8(static_cast<uint8_t *>(d), n); }, false },
  { "ZeroI16", [](void *, void * d, int32_t n) { return ZeroI16(static_cast<int16_t *>(d), n); }, false },
  { "ZeroF32", [](void *, void * d, int32_t n) { return ZeroF32(static_cast<float *>(d), n); }, false },
  { "CopyI16", [](void * s, void * d, int32_t n) {
      return CopyI16(static_cast<int16_t *>(s), static_cast<int16_t *>(d), n); }, true },
  { "CopyF32", [](void * s, void * d, int32_t n) {
      return CopyF32(static_cast<float *>(s), static_cast<float *>(d), n); }, true },
  { "MoveI16", [](void * s, void * d, int32_t n) {
      return MoveI16(static_cast<int16_t *>(s), static_cast<int16_t *>(d), n); }, true },
  { "MoveF32", [](void * s, void * d, int32_t n) {
      return MoveF32(static_cast<float *>(s), static_cast<float *>(d), n); }, true },
};

// Ramp of -40, -38.75, -37.5 and onward in steps of 1.25. Every value differs, so a copy from the
// wrong index shows up.
std::vector<float> Floats(size_t count)
{
  std::vector<float> values(count);
  for (size_t i = 0; i < count; ++i)
    values[i] = static_cast<float>(i) * 1.25f - 40.0f;
  return values;
}

// Reads the float's bit pattern through memcpy, so comparisons see the sign of zero and NaN
// payloads that float == would hide or reject.
uint32_t Bits(float value)
{
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

} // namespace

TEST(MemoryPrimitives, PointersFirstThenLengthsAndNothingWritten)
{
  ForEachSlot([](int) {
    for (const StatusCase & c : statusCases) {
      SCOPED_TRACE(c.primitive);
      GuardedBytes src(64, 0);
      GuardedBytes dst(64, 0);
      // For a fill, a null source succeeds with length 4 and falls through to EngineBadLength with
      // length 0. A copy or move reports the null source whatever the length. A null destination
      // is reported first in every row.
      struct Call
      {
        bool nullSource;
        bool nullDestination;
        int32_t len;
        int32_t status;
      } const calls[] = {
        { false, true, 4, EngineNullPointer },
        { false, true, 0, EngineNullPointer },
        { true, false, 4, c.hasSource ? EngineNullPointer : EngineOk },
        { true, false, 0, c.hasSource ? EngineNullPointer : EngineBadLength },
        { false, false, 0, EngineBadLength },
        { false, false, -1, EngineBadLength },
        { false, false, INT32_MIN, EngineBadLength },
      };
      for (const Call & call : calls) {
        SCOPED_TRACE(testing::Message() << "len " << call.len << (call.nullSource ? ", no source" : "")
                                        << (call.nullDestination ? ", no destination" : ""));
        // The destination is refilled with 0x5A and snapshotted before each call, so a refused
        // call that writes even one byte fails SameBytes. A successful call, such as a fill with a
        // null source, may write.
        memset(dst.data(), 0x5A, dst.size());
        const std::vector<uint8_t> untouched(dst.data(), dst.data() + dst.size());
        const int32_t status = Checked([&] {
          return c.call(call.nullSource ? nullptr : src.data(), call.nullDestination ? nullptr : dst.data(),
                        call.len);
        });
        EXPECT_EQ(status, call.status);
        if (status != EngineOk) {
          EXPECT_TRUE(SameBytes(dst.data(), untouched.data(), dst.size()));
        }
      }
    }
  });
}

TEST(MemoryPrimitives, ByteCountsBeyondThe32BitRangeAreRefused)
{
  // The byte cores count bytes in a signed 32-bit length: an element count
  // whose bytes do not fit is refused instead of wrapping to a short copy.
  // The buffers are small; nothing may be touched.
  ForEachSlot([](int) {
    GuardedBytes src(16, 0);
    GuardedBytes dst(16, 0);
    const std::vector<uint8_t> untouched(dst.data(), dst.data() + dst.size());
    int16_t * s16 = reinterpret_cast<int16_t *>(src.data());
    int16_t * d16 = reinterpret_cast<int16_t *>(dst.data());
    float * s32 = reinterpret_cast<float *>(src.data());
    float * d32 = reinterpret_cast<float *>(dst.data());
    // Worked counts: 0x40000000 int16 elements are 2^31 bytes, and so are 0x20000000 floats, one
    // byte past INT32_MAX. 0x7FFFFFFF / 4 + 1 is that same float count, and INT32_MAX elements of
    // either width overflow further still.
    EXPECT_EQ(ZeroI16(d16, 0x40000000), EngineBadLength);
    EXPECT_EQ(ZeroF32(d32, 0x20000000), EngineBadLength);
    EXPECT_EQ(ZeroF32(d32, INT32_MAX), EngineBadLength);
    EXPECT_EQ(CopyI16(s16, d16, 0x40000000), EngineBadLength);
    EXPECT_EQ(CopyF32(s32, d32, 0x7FFFFFFF / 4 + 1), EngineBadLength);
    EXPECT_EQ(MoveI16(s16, d16, INT32_MAX), EngineBadLength);
    EXPECT_EQ(MoveF32(s32, d32, 0x20000000), EngineBadLength);
    EXPECT_TRUE(SameBytes(dst.data(), untouched.data(), dst.size()));
  });
}

TEST(MemoryPrimitives, FillsKeepEveryBitOfTheValue)
{
  // Bits are compared rather than values, so -0.0 must not come back as 0.0 and the signalling NaN
  // must keep its exact pattern. Lengths run from 1 to 240 at each offset.
  const float values[] = { -0.0f, 0.0f, 1.0f, -3.5e-42f, std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::signaling_NaN() };
  ForEachSlot([&](int) {
    for (float value : values) {
      for (size_t offset : VectorOffsets(sizeof(float))) {
        for (int32_t n : { 1, 2, 7, 33, 80, 240 }) {
          SCOPED_TRACE(testing::Message() << Bits(value) << " x " << n << " at " << offset);
          GuardedArray<float> dst(n, offset);
          ASSERT_EQ(Checked([&] { return SetF32(value, dst.data(), n); }), EngineOk);
          for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(Bits(dst.Get(i)), Bits(value)) << "element " << i;
          ASSERT_TRUE(dst.CanariesIntact());
        }
      }
    }
    // INT32_MIN checks that the integer fill writes the sign bit in all nine elements.
    GuardedArray<int32_t> dst(9, 4);
    ASSERT_EQ(SetI32(INT32_MIN, dst.data(), 9), EngineOk);
    EXPECT_EQ(dst.Values(), std::vector<int32_t>(9, INT32_MIN));
  });
}

TEST(MemoryPrimitives, ClearsWritePositiveZeroExactlyOverTheLength)
{
  ForEachSlot([](int) {
    GuardedBytes bytes(3, 1);
    EXPECT_EQ(ZeroU8(bytes.data(), 3), EngineOk);
    EXPECT_TRUE(SameBytes(bytes.data(), "\0\0\0", 3));
    EXPECT_TRUE(bytes.CanariesIntact());

    for (size_t offset : VectorOffsets(sizeof(int16_t))) {
      GuardedArray<int16_t> words(41, offset);
      EXPECT_EQ(Checked([&] { return ZeroI16(words.data(), 41); }), EngineOk);
      EXPECT_EQ(words.Values(), std::vector<int16_t>(41, 0));
      EXPECT_TRUE(words.CanariesIntact());
    }
    for (size_t offset : VectorOffsets(sizeof(float))) {
      GuardedArray<float> floats(80, offset);
      // The prefill of -0.0 means the clear must write the all-zero pattern. A -0.0 left in place
      // would pass a float == 0 test but fails Bits == 0.
      floats.Assign(std::vector<float>(80, -0.0f));
      EXPECT_EQ(Checked([&] { return ZeroF32(floats.data(), 80); }), EngineOk);
      for (int i = 0; i < 80; ++i)
        ASSERT_EQ(Bits(floats.Get(i)), 0u);
      EXPECT_TRUE(floats.CanariesIntact());
    }
  });
}

TEST(MemoryPrimitives, CopiesAreBitExactInEverySlot)
{
  const std::vector<float> source = Floats(300);
  // Gathers each slot's copy output so the slots can be compared with one another after the loop.
  SlotOutputs outputs;
  ForEachSlot([&](int slot) {
    std::vector<uint8_t> all;
    for (size_t srcOffset : VectorOffsets(sizeof(float))) {
      for (size_t dstOffset : VectorOffsets(sizeof(float))) {
        for (int32_t n : { 1, 3, 15, 16, 17, 40, 80, 240, 300 }) {
          GuardedArray<float> src(n, srcOffset);
          GuardedArray<float> dst(n, dstOffset);
          src.Assign(std::vector<float>(source.begin(), source.begin() + n));
          ASSERT_EQ(Checked([&] { return CopyF32(src.data(), dst.data(), n); }), EngineOk);
          ASSERT_TRUE(dst.CanariesIntact());
          const std::vector<float> copied = dst.Values();
          // Only the n copied floats are appended, in the order of offset pairs and then lengths,
          // building one byte stream per slot.
          all.insert(all.end(), reinterpret_cast<const uint8_t *>(copied.data()),
                     reinterpret_cast<const uint8_t *>(copied.data() + n));
        }
      }
    }
    for (size_t srcOffset : VectorOffsets(sizeof(int16_t))) {
      for (size_t dstOffset : VectorOffsets(sizeof(int16_t))) {
        for (int32_t n : { 1, 2, 31, 80, 241 }) {
          GuardedArray<int16_t> src(n, srcOffset);
          GuardedArray<int16_t> dst(n, dstOffset);
          // The int16 ramp i * 997 - 30000 wraps through the cast for larger i, so the copy sees
          // values of both signs.
          for (int32_t i = 0; i < n; ++i)
            src.Set(i, static_cast<int16_t>(i * 997 - 30000));
          ASSERT_EQ(Checked([&] { return CopyI16(src.data(), dst.data(), n); }), EngineOk);
          ASSERT_EQ(dst.Values(), src.Values());
          ASSERT_TRUE(dst.CanariesIntact());
        }
      }
    }
    outputs.Record(slot, all.data(), all.size());
    // For slot 0, the stream is also checked against the source prefixes repeated for 16 offset
    // pairs. Since every slot must match slot 0, this ties all slots to the source.
    if (slot == 0) {
      std::vector<uint8_t> expected;
      for (size_t pairs = 0; pairs < 16; ++pairs)
        for (int32_t n : { 1, 3, 15, 16, 17, 40, 80, 240, 300 })
          expected.insert(expected.end(), reinterpret_cast<const uint8_t *>(source.data()),
                          reinterpret_cast<const uint8_t *>(source.data() + n));
      EXPECT_TRUE(SameBytes(all.data(), expected.data(), expected.size()));
    }
  });
  EXPECT_TRUE(outputs.AllIdentical());
}

TEST(MemoryPrimitives, MovesHandleEveryOverlap)
{
  ForEachSlot([](int) {
    {
      // This move shifts the data one element right within the same buffer. A front-to-back copy
      // would smear 1 over every element, so { 1, 1, 2, 3, 4 } shows that the overlap is handled.
      const int16_t start[] = { 1, 2, 3, 4, 9 };
      int16_t buffer[5];
      memcpy(buffer, start, sizeof buffer);
      EXPECT_EQ(MoveI16(buffer, buffer + 1, 4), EngineOk);
      EXPECT_EQ(std::vector<int16_t>(buffer, buffer + 5), (std::vector<int16_t>{ 1, 1, 2, 3, 4 }));
    }
    {
      // This is the opposite overlap, one element to the left, where a back-to-front copy would
      // give all 4s. Here the last element keeps its old 4.
      const int16_t start[] = { 9, 1, 2, 3, 4 };
      int16_t buffer[5];
      memcpy(buffer, start, sizeof buffer);
      EXPECT_EQ(MoveI16(buffer + 1, buffer, 4), EngineOk);
      EXPECT_EQ(std::vector<int16_t>(buffer, buffer + 5), (std::vector<int16_t>{ 1, 2, 3, 4, 4 }));
    }
    const std::vector<float> original = Floats(400);
    for (size_t offset : VectorOffsets(sizeof(float))) {
      for (int shift : { -37, -5, -4, -1, 0, 1, 3, 4, 8, 41 }) {
        for (int32_t n : { 1, 2, 5, 16, 80, 240 }) {
          SCOPED_TRACE(testing::Message() << n << " floats by " << shift << " at " << offset);
          GuardedArray<float> buffer(400, offset);
          buffer.Assign(original);
          std::vector<float> expected = original;
          // memmove builds the reference. Sources at index 50 with shifts from -37 to 41 keep
          // every destination inside the 400 floats, and a shift smaller than n in magnitude
          // overlaps the source.
          memmove(expected.data() + 50 + shift, expected.data() + 50, n * sizeof(float));
          ASSERT_EQ(Checked([&] {
                      return MoveF32(buffer.data() + 50, buffer.data() + 50 + shift, n);
                    }),
                    EngineOk);
          // All 400 floats are compared, so the move must leave everything outside its destination
          // range unchanged.
          ASSERT_TRUE(SameBytes(buffer.Values().data(), expected.data(), 400 * sizeof(float)));
          ASSERT_TRUE(buffer.CanariesIntact());
        }
      }
    }
  });
}

TEST(MemoryPrimitives, TablesNameTheCopiesOfTheirSlots)
{
  using Copy = int32_t (*)(const float *, float *, int32_t);
  // Expected cores in slot order: the last three CopyF32 slots share the Ssse3 core, and MoveI16
  // uses the Sse2 core in slots 1 and 2. Only slot 0 uses the generic SetF32.
  const Copy copies[] = { CopyF32_Generic, CopyF32_Sse2, CopyF32_Sse3,
                          CopyF32_Ssse3, CopyF32_Ssse3, CopyF32_Ssse3 };
  using Move = int32_t (*)(const int16_t *, int16_t *, int32_t);
  const Move moves[] = { MoveI16_Generic, MoveI16_Sse2, MoveI16_Sse2,
                         MoveI16_Ssse3, MoveI16_Ssse3, MoveI16_Ssse3 };
  // Each array holds six entries, so the loop depends on CpuSlotCount being at most six.
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    SCOPED_TRACE(SlotName(slot));
    EXPECT_EQ(CopyF32_Table[slot], copies[slot]);
    EXPECT_EQ(MoveI16_Table[slot], moves[slot]);
    EXPECT_EQ(SetF32_Table[slot], slot == 0 ? &SetF32_Generic : &SetF32_Sse2);
  }
}
