// The logic and shift cores: one loop for every operation, form and width,
// 64 bytes per block after the destination's head; one SSE2 code serves
// slots 1 to 5. Every element of every width goes through the same shift,
// so counts at or above the width give 0 (or the sign) in all of them, and
// a length below 1 touches nothing.
#include "codec-engine/vector/shifts/shift_cores.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/vector/arithmetic/traverse.h"

#include <type_traits>

namespace engine::ENGINE_LEVEL {
namespace {

typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint32_t U32x4 __attribute__((vector_size(16)));

template <class T>
struct LanesOf;
template <>
struct LanesOf<uint8_t> { typedef U8x16 type; };
template <>
struct LanesOf<uint16_t> { typedef U16x8 type; };
template <>
struct LanesOf<uint32_t> { typedef U32x4 type; };
template <>
struct LanesOf<int16_t> { typedef I16x8 type; };
template <>
struct LanesOf<int32_t> { typedef I32x4 type; };

// d[i] = op(a[i], b[i]) in blocks of 64 bytes.
template <class T, class Op>
void Run(const T * a, const T * b, T * d, int32_t n, Op && op)
{
  Map<typename LanesOf<T>::type>(a, b, d, n, Walk{ static_cast<int32_t>(64 / sizeof(T)) }, op);
}

template <class T>
constexpr int32_t bitsOf = 8 * sizeof(T);

// A count is read as unsigned: a negative one is one above 2^31.
inline bool BeyondWidth(int32_t count, int32_t bits)
{
  return static_cast<uint32_t>(count) >= static_cast<uint32_t>(bits);
}

// Counts at or above the width give 0.
template <class T>
void ShiftLeft(const T * src, T * dst, int32_t n, int32_t count)
{
  if (BeyondWidth(count, bitsOf<T>)) {
    Run(src, src, dst, n, [](auto x, auto) { return x ^ x; });
    return;
  }
  Run(src, src, dst, n, [count](auto x, auto) {
    typedef decltype(x) X;
    if constexpr (std::is_arithmetic_v<X>)
      return static_cast<X>(static_cast<std::make_unsigned_t<X>>(x) << count);
    else
      return x << count;
  });
}

// Logical for unsigned elements, arithmetic for signed ones: a count at or
// above the width gives 0 or the sign.
template <class T>
void ShiftRight(const T * src, T * dst, int32_t n, int32_t count)
{
  if (std::is_unsigned_v<T> && BeyondWidth(count, bitsOf<T>)) {
    Run(src, src, dst, n, [](auto x, auto) { return x ^ x; });
    return;
  }
  const int32_t c = BeyondWidth(count, bitsOf<T>) ? bitsOf<T> - 1 : count;
  Run(src, src, dst, n, [c](auto x, auto) { return x >> c; });
}

// The bodies of the 16-bit left shifts, with the slot's memory primitives
// and cores.
struct LeftShiftLevel
{
  int32_t (*copy)(const int16_t *, int16_t *, int32_t);
  int32_t (*zero)(int16_t *, int32_t);
  void (*shift)(const int16_t *, int32_t, int16_t *, int32_t);
  void (*shiftInPlace)(int32_t, int16_t *, int32_t);
};

int32_t ShiftLeftChecked(const int16_t * src, int32_t count, int16_t * dst, int32_t n, const LeftShiftLevel & level)
{
  if (count == 0)
    return level.copy(src, dst, n);
  if (count > 15)
    return src ? level.zero(dst, n) : EngineNullPointer;
  const int32_t status = CheckVectors(src, dst, n);
  if (status != EngineOk)
    return status;
  if (count < 0)
    return EngineNegativeShift;
  level.shift(src, count, dst, n);
  return EngineOk;
}

int32_t ShiftLeftInPlaceChecked(int32_t count, int16_t * srcDst, int32_t n, const LeftShiftLevel & level)
{
  if (count > 15)
    return level.zero(srcDst, n);
  const int32_t status = CheckVector(srcDst, n);
  if (status != EngineOk)
    return status;
  if (count < 0)
    return EngineNegativeShift;
  if (count > 0)
    level.shiftInPlace(count, srcDst, n);
  return EngineOk;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

#define LOGIC_CORES(Name, symbol, W, T) \
  void Name##ConstInPlace##W##Core_Sse2(uint32_t value, T * srcDst, int32_t n) \
  { \
    const T v = static_cast<T>(value); \
    Run(srcDst, srcDst, srcDst, n, [v](auto x, auto) { return x symbol v; }); \
  } \
  void Name##Const##W##Core_Sse2(const T * src, uint32_t value, T * dst, int32_t n) \
  { \
    const T v = static_cast<T>(value); \
    Run(src, src, dst, n, [v](auto x, auto) { return x symbol v; }); \
  } \
  void Name##InPlace##W##Core_Sse2(const T * src, T * srcDst, int32_t n) \
  { \
    Run(src, srcDst, srcDst, n, [](auto x, auto y) { return y symbol x; }); \
  } \
  void Name##W##Core_Sse2(const T * src1, const T * src2, T * dst, int32_t n) \
  { \
    Run(src1, src2, dst, n, [](auto x, auto y) { return x symbol y; }); \
  }

#define LOGIC_FAMILY(Name, symbol) \
  LOGIC_CORES(Name, symbol, U8, uint8_t) \
  LOGIC_CORES(Name, symbol, U16, uint16_t) \
  LOGIC_CORES(Name, symbol, U32, uint32_t)

LOGIC_FAMILY(And, &)
LOGIC_FAMILY(Or, |)
LOGIC_FAMILY(Xor, ^)

#define SHIFT_CORES(Direction, W, T, suffix) \
  void Shift##Direction##InPlace##W##Core_##suffix(int32_t count, T * srcDst, int32_t n) \
  { \
    Shift##Direction(srcDst, srcDst, n, count); \
  } \
  void Shift##Direction##W##Core_##suffix(const T * src, int32_t count, T * dst, int32_t n) \
  { \
    Shift##Direction(src, dst, n, count); \
  }

SHIFT_CORES(Left, U8, uint8_t, Sse2)
SHIFT_CORES(Left, I16, int16_t, Sse2)
SHIFT_CORES(Left, I32, int32_t, Sse2)
SHIFT_CORES(Right, U8, uint8_t, Sse2)
SHIFT_CORES(Right, U16, uint16_t, Sse2)
SHIFT_CORES(Right, I16, int16_t, Sse2)
SHIFT_CORES(Right, I32, int32_t, Sse2)

#define LEFT_SHIFT_BODIES(suffix, memory) \
  int32_t ShiftLeftI16Body_##suffix(const int16_t * src, int32_t count, int16_t * dst, int32_t n) \
  { \
    return ShiftLeftChecked(src, count, dst, n, { CopyI16_##memory, ZeroI16_##memory, ShiftLeftI16Core_##suffix, \
                                                  ShiftLeftInPlaceI16Core_##suffix }); \
  } \
  int32_t ShiftLeftInPlaceI16Body_##suffix(int32_t count, int16_t * srcDst, int32_t n) \
  { \
    return ShiftLeftInPlaceChecked(count, srcDst, n, { CopyI16_##memory, ZeroI16_##memory, \
                                                       ShiftLeftI16Core_##suffix, ShiftLeftInPlaceI16Core_##suffix }); \
  }

LEFT_SHIFT_BODIES(Sse2, Sse2)
LEFT_SHIFT_BODIES(Sse3, Sse3)
LEFT_SHIFT_BODIES(Ssse3, Ssse3)

} // extern "C"
