/*
 * Checks the bitwise logic and shift kernels for 8-, 16- and 32-bit elements against a scalar
 * Reference, slot by slot. ExpectLogic and ExpectShift compute the expected array from fixed-seed
 * random input, then hand ExpectElementwise a lambda that runs one form of a kernel, copying the
 * input into dst first for in-place forms. Further tests pin single values at the edges of shift
 * counts, the order in which the status-returning shift bodies check their arguments, and that
 * lengths below 1 write nothing.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/vector/shifts/shift_cores.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vector_test;

namespace {

// The operation Reference applies to one element.
enum class Op
{
  And,
  Or,
  Xor,
  Left,
  Right   // logical for unsigned, arithmetic for signed elements
};

// Computes one expected element; the operand is unsigned, so a negative count passed in as int32_t
// arrives as a huge count.
template <class T>
T Reference(Op op, T x, uint32_t operand)
{
  const int bits = 8 * sizeof(T);
  switch (op) {
    // Logic operations truncate the operand to T: 0x1FF against uint8_t acts as 0xFF, and
    // 0xA5C3F00F against uint16_t acts as its low 16 bits.
    case Op::And: return static_cast<T>(x & static_cast<T>(operand));
    case Op::Or: return static_cast<T>(x | static_cast<T>(operand));
    case Op::Xor: return static_cast<T>(x ^ static_cast<T>(operand));
    // Shifting in uint64_t and then truncating drops the bits pushed past the width, so uint8_t
    // 0xFF << 3 is 0x7F8, kept as 0xF8; counts of the width or more give 0.
    case Op::Left: return operand >= static_cast<uint32_t>(bits) ? T(0) : static_cast<T>(uint64_t(x) << operand);
    case Op::Right:
      // int64_t(x) sign-extends signed and zero-extends unsigned x; counts at or past the width
      // become width - 1 for signed T, leaving the sign (int16_t -9 by 40 gives -1), and the width
      // itself for unsigned T, giving 0.
      return static_cast<T>(int64_t(x) >> (operand >= static_cast<uint32_t>(bits) ? bits - 1 + std::is_unsigned_v<T> : operand));
  }
  // Reached by none of the five enumerators; it keeps every path returning a value.
  return x;
}

// The four forms of a logic operation, or the two of a shift, checked
// against the reference for one constant or count at every length and
// offset; the vector forms take the second vector's elements as operands.
template <class T>
struct Forms
{
  // Applies the constant to dst in place.
  void (*constInPlace)(uint32_t, T *, int32_t);
  // Reads src and writes the result with the constant into dst.
  void (*constant)(const T *, uint32_t, T *, int32_t);
  // Takes operands from the first vector and updates the second in place.
  void (*vectorInPlace)(const T *, T *, int32_t);
  // Reads src and the operand vector and writes dst.
  void (*twoVectors)(const T *, const T *, T *, int32_t);
};

// Expected arrays come from x (seed 71) against the constant and against y (seed 72); y elements
// pass through uint32_t and back to T in Reference, so each acts unchanged on its matching
// element.
template <class T>
void ExpectLogic(Op op, const Forms<T> & forms, uint32_t value)
{
  const std::vector<T> x = RandomIntegers<T>(1000, 71);
  const std::vector<T> y = RandomIntegers<T>(1000, 72);
  std::vector<T> withConstant(x.size()), withVector(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    withConstant[i] = Reference(op, x[i], value);
    withVector[i] = Reference(op, x[i], static_cast<uint32_t>(y[i]));
  }
  ExpectElementwise<T, T>(x, withConstant, [&](const T * src, T * dst, int32_t n) {
    memcpy(dst, src, n * sizeof(T));
    forms.constInPlace(value, dst, n);
  });
  ExpectElementwise<T, T>(x, withConstant, [&](const T * src, T * dst, int32_t n) { forms.constant(src, value, dst, n); });
  ExpectElementwise<T, T>(x, withVector, [&](const T * src, T * dst, int32_t n) {
    memcpy(dst, src, n * sizeof(T));
    // The operand vector's offset varies with n as (n % 8) * sizeof(T) % 16 bytes, so uint16_t at
    // n = 13 gives 10 and uint32_t at n = 13 gives 4.
    GuardedArray<T> other(n, (n % 8) * sizeof(T) % 16);
    other.Assign(std::vector<T>(y.begin(), y.begin() + n));
    forms.vectorInPlace(other.data(), dst, n);
  });
  ExpectElementwise<T, T>(x, withVector, [&](const T * src, T * dst, int32_t n) {
    GuardedArray<T> other(n, (n % 8) * sizeof(T) % 16);
    other.Assign(std::vector<T>(y.begin(), y.begin() + n));
    forms.twoVectors(src, other.data(), dst, n);
  });
}

// Checks the in-place and copy forms of one shift at each count; the count is cast to uint32_t for
// Reference, so -1 or INT32_MAX act as counts beyond every width.
template <class T>
void ExpectShift(Op op, void (*inPlace)(int32_t, T *, int32_t), void (*copy)(const T *, int32_t, T *, int32_t),
                 std::initializer_list<int32_t> counts)
{
  const std::vector<T> x = RandomIntegers<T>(1000, 73);
  for (int32_t count : counts) {
    SCOPED_TRACE("count " + std::to_string(count));
    std::vector<T> expected(x.size());
    for (size_t i = 0; i < x.size(); ++i)
      expected[i] = Reference(op, x[i], static_cast<uint32_t>(count));
    ExpectElementwise<T, T>(x, expected, [&](const T * src, T * dst, int32_t n) {
      memcpy(dst, src, n * sizeof(T));
      inPlace(count, dst, n);
    });
    ExpectElementwise<T, T>(x, expected, [&](const T * src, T * dst, int32_t n) { copy(src, count, dst, n); });
  }
}

// The counts cross each width's limit: for 8-bit elements 8 and above give 0 or the sign, for
// 16-bit elements 16 and above.
const std::initializer_list<int32_t> allCounts = { 0, 1, 3, 7, 8, 9, 15, 16, 17, 31 };

} // namespace

// Pastes the four kernel names of one operation, width and slot in Forms field order, so
// FORMS(And, U8, uint8_t, Ssse3) names AndConstInPlaceU8Core_Ssse3, AndConstU8Core_Ssse3,
// AndInPlaceU8Core_Ssse3 and AndU8Core_Ssse3.
#define FORMS(Name, W, T, suffix) \
  Forms<T>{ Name##ConstInPlace##W##Core_##suffix, Name##Const##W##Core_##suffix, Name##InPlace##W##Core_##suffix, \
            Name##W##Core_##suffix }

TEST(ShiftCores, LogicOfEveryWidthAndForm)
{
  // Slot 3 runs six pairs of operation and width; slots 4 and 5 run three, with the Avx or Sse41
  // names chosen by slot.
  for (int slot : { 3, 4, 5 }) {
    if (!HostRunsSlot(slot))
      continue;
    SCOPED_TRACE(SlotName(slot));
    // 0x1FF and 0xA5C3F00F carry bits above the low byte, so truncation to a narrower T matters; 0
    // and all ones are the extremes.
    for (uint32_t value : { 0x1FFu, 0xA5C3F00Fu, 0u, 0xFFFFFFFFu }) {
      SCOPED_TRACE(value);
      if (slot == 3) {
        ExpectLogic<uint8_t>(Op::And, FORMS(And, U8, uint8_t, Ssse3), value);
        ExpectLogic<uint16_t>(Op::Or, FORMS(Or, U16, uint16_t, Ssse3), value);
        ExpectLogic<uint32_t>(Op::Xor, FORMS(Xor, U32, uint32_t, Ssse3), value);
        ExpectLogic<uint8_t>(Op::Xor, FORMS(Xor, U8, uint8_t, Ssse3), value);
        ExpectLogic<uint16_t>(Op::And, FORMS(And, U16, uint16_t, Ssse3), value);
        ExpectLogic<uint32_t>(Op::Or, FORMS(Or, U32, uint32_t, Ssse3), value);
      } else {
        const bool avx = slot == 5;
        ExpectLogic<uint8_t>(Op::Or, avx ? FORMS(Or, U8, uint8_t, Avx) : FORMS(Or, U8, uint8_t, Sse41), value);
        ExpectLogic<uint16_t>(Op::Xor, avx ? FORMS(Xor, U16, uint16_t, Avx) : FORMS(Xor, U16, uint16_t, Sse41), value);
        ExpectLogic<uint32_t>(Op::And, avx ? FORMS(And, U32, uint32_t, Avx) : FORMS(And, U32, uint32_t, Sse41), value);
      }
    }
  }
}

TEST(ShiftCores, ShiftsOfEveryWidth)
{
  // Every call below uses SSSE3 names, so the test is skipped when slot 3 is unavailable.
  if (!HostRunsSlot(3))
    GTEST_SKIP() << "no SSSE3";
  ExpectShift<uint8_t>(Op::Left, ShiftLeftInPlaceU8Core_Ssse3, ShiftLeftU8Core_Ssse3, allCounts);
  ExpectShift<uint8_t>(Op::Right, ShiftRightInPlaceU8Core_Ssse3, ShiftRightU8Core_Ssse3, allCounts);
  ExpectShift<uint16_t>(Op::Right, ShiftRightInPlaceU16Core_Ssse3, ShiftRightU16Core_Ssse3, allCounts);
  ExpectShift<int16_t>(Op::Left, ShiftLeftInPlaceI16Core_Ssse3, ShiftLeftI16Core_Ssse3, allCounts);
  ExpectShift<int16_t>(Op::Right, ShiftRightInPlaceI16Core_Ssse3, ShiftRightI16Core_Ssse3, allCounts);
  ExpectShift<int32_t>(Op::Left, ShiftLeftInPlaceI32Core_Ssse3, ShiftLeftI32Core_Ssse3, allCounts);
  ExpectShift<int32_t>(Op::Right, ShiftRightInPlaceI32Core_Ssse3, ShiftRightI32Core_Ssse3, allCounts);
  // Count 31 only, where every int32_t element becomes 0 or -1 by its sign.
  ExpectShift<int32_t>(Op::Right, ShiftRightInPlaceI32Core_Avx, ShiftRightI32Core_Sse41, { 31 });
}

TEST(ShiftCores, WordShiftsOfEverySlot)
{
  const struct
  {
    const char * name;
    int slot;
    void (*leftInPlace)(int32_t, int16_t *, int32_t);
    void (*left)(const int16_t *, int32_t, int16_t *, int32_t);
    void (*rightInPlace)(int32_t, int16_t *, int32_t);
    void (*right)(const int16_t *, int32_t, int16_t *, int32_t);
  } copies[] = {
    { "Sse2", 1, ShiftLeftInPlaceI16Core_Sse2, ShiftLeftI16Core_Sse2, ShiftRightInPlaceI16Core_Sse2, ShiftRightI16Core_Sse2 },
    { "Sse3", 2, ShiftLeftInPlaceI16Core_Sse3, ShiftLeftI16Core_Sse3, ShiftRightInPlaceI16Core_Sse3, ShiftRightI16Core_Sse3 },
    { "Sse41", 4, ShiftLeftInPlaceI16Core_Sse41, ShiftLeftI16Core_Sse41, ShiftRightInPlaceI16Core_Sse41, ShiftRightI16Core_Sse41 },
    { "Avx", 5, ShiftLeftInPlaceI16Core_Avx, ShiftLeftI16Core_Avx, ShiftRightInPlaceI16Core_Avx, ShiftRightI16Core_Avx },
  };
  for (const auto & copy : copies) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    ExpectShift<int16_t>(Op::Left, copy.leftInPlace, copy.left, { 1, 2, 15 });
    ExpectShift<int16_t>(Op::Right, copy.rightInPlace, copy.right, { 1, 3, 15 });
    const int16_t in[5] = { 0x4000, 0x7FFF, -1, -9, 9 };
    int16_t out[5];
    // Left by 1 over three elements: 0x4000 becomes 0x8000 = -32768, 0x7FFF becomes 0xFFFE = -2
    // and -1 becomes -2, with no saturation.
    copy.left(in, 1, out, 3);
    EXPECT_EQ(out[0], -32768);
    EXPECT_EQ(out[1], -2);
    EXPECT_EQ(out[2], -2);
    // Right by 3 from index 3 is arithmetic: -9 >> 3 rounds down to -2, and 9 >> 3 is 1.
    copy.right(in + 3, 3, out, 2);
    EXPECT_EQ(out[0], -2);
    EXPECT_EQ(out[1], 1);
  }
}

TEST(ShiftCores, EdgeValuesOfTheCounts)
{
  if (!HostRunsSlot(3))
    GTEST_SKIP() << "no SSSE3";
  int16_t w[4] = { 1, 3, -32768, 32767 };
  // By 15, 1 becomes 0x8000, and 3 becomes 0x18000, cut to 0x8000; both read -32768.
  ShiftLeftInPlaceI16Core_Ssse3(15, w, 2);
  EXPECT_EQ(w[0], -32768);
  EXPECT_EQ(w[1], -32768);
  // An arithmetic right shift by 15 leaves only the sign, so -32768 gives -1 and 32767 gives 0;
  // the unsigned 16-bit form instead turns 0xFFFF into 1.
  ShiftRightInPlaceI16Core_Ssse3(15, w + 2, 2);
  EXPECT_EQ(w[2], -1);
  EXPECT_EQ(w[3], 0);
  uint16_t u = 0xFFFF;
  ShiftRightInPlaceU16Core_Ssse3(15, &u, 1);
  EXPECT_EQ(u, 1);
  uint8_t b[2] = { 0xFF, 0xFF };
  // 0xFF << 3 keeps 0xF8, and 0xFF >> 3 fills with zeros to give 0x1F.
  ShiftLeftInPlaceU8Core_Ssse3(3, b, 1);
  ShiftRightInPlaceU8Core_Ssse3(3, b + 1, 1);
  EXPECT_EQ(b[0], 0xF8);
  EXPECT_EQ(b[1], 0x1F);
  // XOR twice with one constant restores the vector; a destination equal to
  // its source acts as the in-place form.
  std::vector<uint32_t> v = RandomIntegers<uint32_t>(37, 74);
  const std::vector<uint32_t> original = v;
  XorConstU32Core_Ssse3(v.data(), 0xDEADBEEF, v.data(), 37);
  XorConstInPlaceU32Core_Ssse3(0xDEADBEEF, v.data(), 37);
  EXPECT_EQ(v, original);
}

// The status-returning bodies check null pointers first, then a length below 1, then a negative
// shift: inPlace(-1, nullptr, 3) and body(v, -1, nullptr, 3) return EngineNullPointer despite the
// bad count, and inPlace(-1, v, 0) returns EngineBadLength. No failed call writes d.
TEST(ShiftCores, LeftShiftBodiesCheckInOrder)
{
  typedef int32_t (*Body)(const int16_t *, int32_t, int16_t *, int32_t);
  typedef int32_t (*InPlaceBody)(int32_t, int16_t *, int32_t);
  const struct
  {
    const char * name;
    int slot;
    Body body;
    InPlaceBody inPlace;
  } copies[] = {
    { "Generic", 0, ShiftLeftI16Body_Generic, ShiftLeftInPlaceI16Body_Generic },
    { "Sse2", 1, ShiftLeftI16Body_Sse2, ShiftLeftInPlaceI16Body_Sse2 },
    { "Sse3", 2, ShiftLeftI16Body_Sse3, ShiftLeftInPlaceI16Body_Sse3 },
    { "Ssse3", 3, ShiftLeftI16Body_Ssse3, ShiftLeftInPlaceI16Body_Ssse3 },
    { "Sse41", 4, ShiftLeftI16Body_Sse41, ShiftLeftInPlaceI16Body_Sse41 },
    { "Avx", 5, ShiftLeftI16Body_Avx, ShiftLeftInPlaceI16Body_Avx },
  };
  for (const auto & copy : copies) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    int16_t v[3] = { 5, -7, 16385 };
    int16_t d[3] = { 9, 9, 9 };
    EXPECT_EQ(copy.inPlace(16, nullptr, 3), EngineNullPointer);
    EXPECT_EQ(copy.inPlace(16, v, -2), EngineBadLength);
    EXPECT_EQ(copy.inPlace(-1, nullptr, 3), EngineNullPointer);
    EXPECT_EQ(copy.inPlace(-1, v, 0), EngineBadLength);
    EXPECT_EQ(copy.inPlace(-1, v, 3), EngineNegativeShift);
    EXPECT_EQ(copy.inPlace(0, v, 3), EngineOk);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(copy.body(nullptr, 16, d, 3), EngineNullPointer);
    EXPECT_EQ(copy.body(v, -1, nullptr, 3), EngineNullPointer);
    EXPECT_EQ(copy.body(v, -1, d, 0), EngineBadLength);
    EXPECT_EQ(copy.body(v, -1, d, 3), EngineNegativeShift);
    EXPECT_EQ(d[0], 9);
    // Left by 2: 5 gives 20, -7 gives -28, and 16385 gives 65540, which wraps to 4 in 16 bits.
    EXPECT_EQ(copy.body(v, 2, d, 3), EngineOk);
    EXPECT_EQ(d[0], 20);
    EXPECT_EQ(d[1], -28);
    EXPECT_EQ(d[2], 4);
    EXPECT_EQ(copy.body(v, 0, d, 3), EngineOk);
    EXPECT_EQ(d[2], 16385);
    // Shifts of 16 and more are accepted and clear every element, unlike the negative count
    // rejected above.
    EXPECT_EQ(copy.body(v, 16, d, 3), EngineOk);
    EXPECT_EQ(d[0], 0);
    for (int32_t shift : { 16, 17, 1000 }) {
      int16_t w[2] = { 3, 4 };
      EXPECT_EQ(copy.inPlace(shift, w, 2), EngineOk);
      EXPECT_EQ(w[0], 0);
      EXPECT_EQ(w[1], 0);
    }
  }
}

// Slots 1 and 2 hold every member as well. Counts are read as unsigned:
// from the width on (negative counts included) every element of a logical
// shift is 0 and of an arithmetic one its sign, vector passes and single
// steps alike.
TEST(ShiftCores, EveryMemberInSlotsOneAndTwo)
{
  // 32 and 40 pass even the 32-bit width, and -1 reaches Reference as 4294967295.
  const std::initializer_list<int32_t> wideCounts = { 0, 1, 7, 8, 15, 16, 31, 32, 40, -1, INT32_MAX };
  for (int slot : { 1, 2 }) {
    if (!HostRunsSlot(slot))
      continue;
    SCOPED_TRACE(SlotName(slot));
    const bool sse2 = slot == 1;
    for (uint32_t value : { 0x1F0u, 0xFFFFFFFFu, 0xA5C3F00Fu }) {
      ExpectLogic<uint8_t>(Op::And, sse2 ? FORMS(And, U8, uint8_t, Sse2) : FORMS(And, U8, uint8_t, Sse3), value);
      ExpectLogic<uint16_t>(Op::Or, sse2 ? FORMS(Or, U16, uint16_t, Sse2) : FORMS(Or, U16, uint16_t, Sse3), value);
      ExpectLogic<uint32_t>(Op::Xor, sse2 ? FORMS(Xor, U32, uint32_t, Sse2) : FORMS(Xor, U32, uint32_t, Sse3), value);
    }
    if (sse2) {
      ExpectShift<uint8_t>(Op::Left, ShiftLeftInPlaceU8Core_Sse2, ShiftLeftU8Core_Sse2, wideCounts);
      ExpectShift<uint8_t>(Op::Right, ShiftRightInPlaceU8Core_Sse2, ShiftRightU8Core_Sse2, wideCounts);
      ExpectShift<uint16_t>(Op::Right, ShiftRightInPlaceU16Core_Sse2, ShiftRightU16Core_Sse2, wideCounts);
      ExpectShift<int32_t>(Op::Left, ShiftLeftInPlaceI32Core_Sse2, ShiftLeftI32Core_Sse2, wideCounts);
      ExpectShift<int32_t>(Op::Right, ShiftRightInPlaceI32Core_Sse2, ShiftRightI32Core_Sse2, wideCounts);
    } else {
      ExpectShift<uint8_t>(Op::Left, ShiftLeftInPlaceU8Core_Sse3, ShiftLeftU8Core_Sse3, wideCounts);
      ExpectShift<uint8_t>(Op::Right, ShiftRightInPlaceU8Core_Sse3, ShiftRightU8Core_Sse3, wideCounts);
      ExpectShift<uint16_t>(Op::Right, ShiftRightInPlaceU16Core_Sse3, ShiftRightU16Core_Sse3, wideCounts);
      ExpectShift<int32_t>(Op::Left, ShiftLeftInPlaceI32Core_Sse3, ShiftLeftI32Core_Sse3, wideCounts);
      ExpectShift<int32_t>(Op::Right, ShiftRightInPlaceI32Core_Sse3, ShiftRightI32Core_Sse3, wideCounts);
    }
  }
  if (!HostRunsSlot(1))
    return;
  // 0x8000 >> 1 gives 0x4000 in the unsigned 16-bit form, where an arithmetic shift would give
  // 0xC000.
  const uint16_t high = 0x8000;
  uint16_t logical;
  ShiftRightU16Core_Sse2(&high, 1, &logical, 1);
  EXPECT_EQ(logical, 0x4000);
  int32_t signs[2] = { -5, 5 };
  // 40 passes the 32-bit width, so -5 becomes -1 and 5 becomes 0.
  ShiftRightInPlaceI32Core_Sse2(40, signs, 2);
  EXPECT_EQ(signs[0], -1);
  EXPECT_EQ(signs[1], 0);
}

// A length below 1 touches nothing, not even the first element.
TEST(ShiftCores, LengthsBelowOneTouchNothing)
{
  if (!HostRunsSlot(1))
    GTEST_SKIP() << "no SSE2";
  // Each length, INT32_MIN included, goes to four different kernels writing into a one-element
  // guarded array; the 0x5A it holds and its canaries must survive all four.
  for (int32_t n : { 0, -1, INT32_MIN }) {
    GuardedArray<uint8_t> bytes(1, 0);
    bytes.Set(0, 0x5A);
    const uint8_t one = 0xFF;
    ShiftLeftInPlaceU8Core_Sse2(1, bytes.data(), n);
    ShiftRightU8Core_Sse2(&one, 1, bytes.data(), n);
    AndConstInPlaceU8Core_Sse2(0, bytes.data(), n);
    XorU8Core_Sse2(&one, &one, bytes.data(), n);
    EXPECT_EQ(bytes.Values()[0], 0x5A) << n;
    EXPECT_TRUE(bytes.CanariesIntact());
  }
}
