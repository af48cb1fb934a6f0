/*
 * Tests the 16-bit arithmetic shifts, right and left, both copying and in place, in every CPU
 * slot. It checks the order of the status checks, the clamping of shift counts above 15, and that
 * all slots produce the same output bytes.
 */
#include "codec-engine/harness/harness.h"
#include "codec-engine/primitives/shifts.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine_test;

TEST(ShiftPrimitives, StatusesInTheirOrder)
{
  ForEachSlot([](int) {
    int16_t v[3] = { 5, -7, 9 };
    int16_t d[3] = { 1, 1, 1 };
    // Null pointers come first, even with a negative shift or a zero length. The length comes
    // next, even with a negative shift, and the negative shift comes last. v and d keep their
    // values, so no refused call wrote.
    const struct
    {
      int32_t status;
      int32_t expected;
    } calls[] = {
      { ShiftRightI16(nullptr, 3, d, 3), EngineNullPointer },
      { ShiftRightI16(v, 3, nullptr, 3), EngineNullPointer },
      { ShiftRightI16(v, -3, d, 0), EngineBadLength },
      { ShiftRightI16(v, -3, d, 3), EngineNegativeShift },
      { ShiftRightI16(nullptr, 0, d, 3), EngineNullPointer },
      { ShiftRightI16(v, 0, d, 0), EngineBadLength },
      { ShiftRightInPlaceI16(-1, nullptr, 3), EngineNullPointer },
      { ShiftRightInPlaceI16(-1, v, 0), EngineBadLength },
      { ShiftRightInPlaceI16(-1, v, 3), EngineNegativeShift },
      { ShiftLeftI16(nullptr, 16, d, 3), EngineNullPointer },
      { ShiftLeftI16(v, -1, nullptr, 3), EngineNullPointer },
      { ShiftLeftI16(v, 16, d, -1), EngineBadLength },
      { ShiftLeftI16(v, -1, d, 3), EngineNegativeShift },
      { ShiftLeftInPlaceI16(16, nullptr, 3), EngineNullPointer },
      { ShiftLeftInPlaceI16(-1, v, 0), EngineBadLength },
      { ShiftLeftInPlaceI16(-1, v, 3), EngineNegativeShift },
    };
    for (const auto & call : calls)
      EXPECT_EQ(call.status, call.expected);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(d[0], 1);
  });
}

TEST(ShiftPrimitives, RightShiftsAboveFifteenKeepTheSignLeftOnesClear)
{
  std::vector<int16_t> src(37);
  for (size_t i = 0; i < src.size(); ++i)
    src[i] = static_cast<int16_t>((i * 2654435761u) >> 7);
  SlotOutputs outputs;
  ForEachSlot([&](int slot) {
    std::vector<int16_t> all;
    for (int32_t shift : { 0, 1, 7, 15, 16, 20 }) {
      std::vector<int16_t> right(src.size()), left(src.size()), inPlace = src, leftInPlace = src;
      ASSERT_EQ(Checked([&] { return ShiftRightI16(src.data(), shift, right.data(), 37); }), EngineOk);
      ASSERT_EQ(Checked([&] { return ShiftRightInPlaceI16(shift, inPlace.data(), 37); }), EngineOk);
      ASSERT_EQ(Checked([&] { return ShiftLeftI16(src.data(), shift, left.data(), 37); }), EngineOk);
      ASSERT_EQ(Checked([&] { return ShiftLeftInPlaceI16(shift, leftInPlace.data(), 37); }), EngineOk);
      for (size_t i = 0; i < src.size(); ++i) {
        // A right shift above 15 acts like a shift by 15 and fills with the sign bit. A left shift
        // above 15 gives 0, and smaller left shifts go through uint16, so bits past bit 15 are
        // dropped rather than saturated.
        ASSERT_EQ(right[i], src[i] >> (shift > 15 ? 15 : shift));
        ASSERT_EQ(inPlace[i], right[i]);
        ASSERT_EQ(left[i], shift > 15 ? 0 : static_cast<int16_t>(static_cast<uint16_t>(src[i]) << shift));
        ASSERT_EQ(leftInPlace[i], left[i]);
      }
      all.insert(all.end(), right.begin(), right.end());
      all.insert(all.end(), left.begin(), left.end());
    }
    // Records both directions for every shift count, so the slots can be compared byte for byte
    // after the loop.
    outputs.Record(slot, all.data(), all.size() * sizeof(int16_t));
    const int16_t pair[2] = { -5, 5 };
    int16_t out[2];
    // Worked cases: -5 shifted right by 20 is -1 and 5 becomes 0. 16384 << 1 wraps to -32768
    // instead of saturating at 32767.
    ASSERT_EQ(ShiftRightI16(pair, 20, out, 2), EngineOk);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], 0);
    const int16_t half = 16384;
    ASSERT_EQ(ShiftLeftI16(&half, 1, out, 1), EngineOk);
    EXPECT_EQ(out[0], -32768);
  });
  EXPECT_TRUE(outputs.AllIdentical());
}
