// The element-wise arithmetic cores of slots 1 to 5. They need SSE2 only;
// the copies that the table names apart differ in when they stream.
#include "codec-engine/vector/arithmetic/arithmetic_cores.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/vector/arithmetic/saturate.h"
#include "codec-engine/vector/arithmetic/traverse.h"

#include <limits>

namespace engine::ENGINE_LEVEL {
namespace {

// ---- Floats -------------------------------------------------------------------

// Below 11 elements everything goes singly; blocks of 8.
Walk FloatWalk(int32_t streamAbove = -1)
{
  // The third field passes the caller's stream threshold through unchanged; the loops that pass
  // none take the default of -1.
  return Walk{ 8, 11, streamAbove };
}

// The copies' streaming thresholds, in blocks of 8.
struct FloatCode
{
  // Subtract's threshold, handed to MoreThanBlocks with the block size of 8.
  int32_t subtractionBlocks;
  // MultiplyByConstant's threshold, used only when source and destination share their offset
  // within 16 bytes.
  int32_t constantBlocks;
};

constexpr FloatCode floatCodeSse2 = { 5461, 8192 };
// Each SSE3 threshold is twice the SSE2 one; the SSSE3 copies reuse these too.
constexpr FloatCode floatCodeSse3 = { 10922, 16384 };

template <const FloatCode & code>
void Subtract(const float * src1, const float * src2, float * dst, int32_t n)
{
  // The lambda gets src1 as a and src2 as b, so b - a gives src2 - src1, the reverse of the
  // argument order.
  Map<F32x4>(src1, src2, dst, n, FloatWalk(MoreThanBlocks(code.subtractionBlocks, 8)),
             [](auto a, auto b) { return b - a; });
}

void SubtractInPlace(const float * src, float * srcDst, int32_t n)
{
  // srcDst is both second operand and destination, so b - a leaves srcDst[i] - src[i].
  Map<F32x4>(src, srcDst, srcDst, n, FloatWalk(), [](auto a, auto b) { return b - a; });
}

void Multiply(const float * src1, const float * src2, float * dst, int32_t n)
{
  // MulInPlaceF32 also lands here, passing srcDst as second source and as destination.
  Map<F32x4>(src1, src2, dst, n, FloatWalk(), [](auto a, auto b) { return a * b; });
}

void AddInPlace(const float * src, float * srcDst, int32_t n)
{
  Map<F32x4>(src, srcDst, srcDst, n, FloatWalk(), [](auto a, auto b) { return b + a; });
}

// Streams whenever the source stays misaligned against the destination's
// boundary, and above the copy's threshold otherwise.
template <const FloatCode & code>
void MultiplyByConstant(const float * src, float c, float * dst, int32_t n)
{
  // Unsigned subtraction wraps modulo a multiple of 16, so the residue stays right when dst lies
  // above src: src at 1028 and dst at 1040 give 4, which counts as misaligned.
  const bool sourceMisaligned = (reinterpret_cast<uintptr_t>(src) - reinterpret_cast<uintptr_t>(dst)) % 16 != 0;
  // A threshold of 0 is the streaming-whenever case.
  const int32_t streamAbove = sourceMisaligned ? 0 : MoreThanBlocks(code.constantBlocks, 8);
  // src is passed as both operands; the lambda ignores the second, and c is captured by value.
  Map<F32x4>(src, src, dst, n, FloatWalk(streamAbove), [c](auto a, auto) { return a * c; });
}

void MultiplyByConstantInPlace(float c, float * srcDst, int32_t n)
{
  Map<F32x4>(srcDst, srcDst, srcDst, n, FloatWalk(), [c](auto a, auto) { return a * c; });
}

// Checks and the degenerate factors, then the core.
template <int32_t (*copy)(const float *, float *, int32_t), int32_t (*zero)(float *, int32_t),
          void (*core)(const float *, float, float *, int32_t)>
int32_t MultiplyByConstantChecked(const float * src, float c, float * dst, int32_t n)
{
  // Null pointers are tested before the length, so a null pointer with n of 0 reports
  // EngineNullPointer.
  if (!src || !dst)
    return EngineNullPointer;
  if (n < 1)
    return EngineBadLength;
  // The copy's and the zero's own status codes come back unchanged.
  if (c == 1.0f)
    return copy(src, dst, n);
  // -0.0f compares equal to 0.0f and clears as well; a NaN c fails both tests and reaches the
  // core.
  if (c == 0.0f)
    return zero(dst, n);
  core(src, c, dst, n);
  return EngineOk;
}

// ---- 16-bit integers --------------------------------------------------------

// Below 23 elements everything goes singly; blocks of 16.
const Walk wordWalk = { 16, 23 };

// Keeps the low 16 bits as a signed word: 65537 gives 1 and 98304 gives -32768.
inline int16_t LowWord(int32_t c)
{
  return static_cast<int16_t>(c);
}

struct SaturatingAdd
{
  // Widening to 32 bits before clamping makes 30000 + 10000 give 40000, then 32767, rather than
  // wrapping.
  int16_t operator()(int16_t a, int16_t b) const { return SaturateI16(int32_t(a) + b); }
  I16x8 operator()(I16x8 a, I16x8 b) const { return AddSaturate(a, b); }
};

// sat(finish(c * x)): finish works on the exact 32-bit products.
template <class Finish>
struct ScaledProduct
{
  int16_t c;
  Finish finish;

  // A 16-bit by 16-bit product is at most 2^30 in magnitude, so the 32-bit product cannot
  // overflow; the second operand is unused.
  int16_t operator()(int16_t x, int16_t) const { return SaturateI16(finish(int32_t(c) * x)); }

  I16x8 operator()(I16x8 x, I16x8) const
  {
    I32x4 low, high;
    // I16x8{} + c broadcasts c; MultiplyWide splits the eight exact 32-bit products into two
    // halves of four.
    MultiplyWide(x, I16x8{} + c, low, high);
    // finish runs on each half before the saturating narrow packs them back into eight words.
    return NarrowSaturate(finish(low), finish(high));
  }
};

template <class Finish>
ScaledProduct<Finish> Scaled(int32_t c, Finish finish)
{
  // c is cut to its low word once, for both the scalar and the vector path.
  return ScaledProduct<Finish>{ LowWord(c), finish };
}

const auto exact = [](auto p) { return p; };

void MultiplyWordsSaturated(const int16_t * src, int32_t c, int16_t * dst, int32_t n)
{
  // The in-place core shares this path, passing srcDst as both src and dst.
  Map<I16x8>(src, src, dst, n, wordWalk, Scaled(c, exact));
}

// p / 2^s rounded to nearest, ties to the even quotient, without overflow
// for |p| <= 2^30 and s <= 30.
void MultiplyWordsRight(const int16_t * src, int32_t c, int16_t * dst, int32_t n, int32_t s)
{
  // half is 2^(s-1) - 1, and the floored quotient's parity adds the last 1 only when it is odd:
  // with s = 2, p = 6 gives 8 >> 2 = 2, p = 2 gives 3 >> 2 = 0, p = -6 gives -5 >> 2 = -2.
  const int32_t half = (1 << (s - 1)) - 1;
  // Its own walk, blocks of 8 with 15 as the single-element bound, in place of wordWalk.
  Map<I16x8>(src, src, dst, n, Walk{ 8, 15 },
             Scaled(c, [s, half](auto p) { return (p + half + ((p >> s) & 1)) >> s; }));
}

// The product saturated first, then shifted within 32 bits.
void MultiplyWordsLeft(const int16_t * src, int32_t c, int16_t * dst, int32_t n, int32_t k)
{
  Map<I16x8>(src, src, dst, n, wordWalk, Scaled(c, [k](auto p) {
    // Clamping first bounds q << k by 32767 * 2^15, below 2^30, so the shift fits 32 bits; the
    // outer saturation clamps again: p = 1000, k = 6 gives 64000, then 32767.
    auto q = p > 32767 ? 32767 : p;
    q = q < -32768 ? -32768 : q;
    return q << k;
  }));
}

struct SignLimit
{
  // The sign of the factor's low word, compared against x's sign.
  bool negativeFactor;

  int16_t operator()(int16_t x, int16_t) const
  {
    if (x == 0)
      return 0;
    // Differing signs make the product negative: x = -3 gives INT16_MIN for a positive factor and
    // INT16_MAX for a negative one.
    return (x < 0) != negativeFactor ? INT16_MIN : INT16_MAX;
  }

  I16x8 operator()(I16x8 x, I16x8) const
  {
    // All-ones lanes for a negative factor (0 - 1), zero lanes otherwise.
    const I16x8 factorSign = I16x8{} - static_cast<int16_t>(negativeFactor);
    // x < 0 gives all-ones lanes for negative x; XOR with the factor's sign leaves all-ones where
    // the product is negative.
    const I16x8 negative = (x < 0) ^ factorSign;
    const I16x8 limit = negative ? I16x8{} + INT16_MIN : I16x8{} + INT16_MAX;
    // Zero lanes become 0 last, whatever the factor's sign.
    return x == 0 ? I16x8{} : limit;
  }
};

// ---- Absolute values ----------------------------------------------------------

template <class Bits, class Lanes>
void ClearSignBits(const void * src, void * dst, int32_t n)
{
  // Every bit but the top one, e.g. 0x7FFFFFFF for uint32_t; Bits is unsigned, so shifting 1 into
  // the top bit is well defined.
  const Bits mask = static_cast<Bits>(~(Bits(1) << (8 * sizeof(Bits) - 1)));
  // The values are handled as unsigned words, so the AND touches only the sign bit; blocks are 16
  // elements for 32-bit words and 8 for 64-bit ones.
  Map<Lanes>(static_cast<const Bits *>(src), static_cast<const Bits *>(src), static_cast<Bits *>(dst), n,
             Walk{ 16 / static_cast<int32_t>(sizeof(Bits)) * 4 }, [mask](auto a, auto) { return a & mask; });
}

// |x| with the minimum raised by one first, so that it gives the maximum.
template <class T, class Lanes>
void AbsoluteSaturated(const T * src, T * dst, int32_t n)
{
  const T floor = std::numeric_limits<T>::min() + 1;
  Map<Lanes>(src, src, dst, n, Walk{ 16 / static_cast<int32_t>(sizeof(T)) * 2 }, [floor](auto a, auto) {
    // Raising first keeps the negation from overflowing: -32768 becomes -32767, then 32767.
    const auto raised = a < floor ? floor : a;
    return raised < 0 ? -raised : raised;
  });
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void SubF32Core_Sse2(const float * src1, const float * src2, float * dst, int32_t n)
{
  Subtract<floatCodeSse2>(src1, src2, dst, n);
}

void SubF32Core_Sse3(const float * src1, const float * src2, float * dst, int32_t n)
{
  // The SSE3 and SSSE3 copies share the doubled thresholds.
  Subtract<floatCodeSse3>(src1, src2, dst, n);
}

void SubF32Core_Ssse3(const float * src1, const float * src2, float * dst, int32_t n)
{
  Subtract<floatCodeSse3>(src1, src2, dst, n);
}

void SubInPlaceF32Core_Sse2(const float * src, float * srcDst, int32_t n)
{
  SubtractInPlace(src, srcDst, n);
}

void SubInPlaceF32Core_Ssse3(const float * src, float * srcDst, int32_t n)
{
  SubtractInPlace(src, srcDst, n);
}

void MulF32Core_Sse2(const float * src1, const float * src2, float * dst, int32_t n)
{
  Multiply(src1, src2, dst, n);
}

void MulF32Core_Ssse3(const float * src1, const float * src2, float * dst, int32_t n)
{
  Multiply(src1, src2, dst, n);
}

void MulInPlaceF32Core_Sse2(const float * src, float * srcDst, int32_t n)
{
  Multiply(src, srcDst, srcDst, n);
}

void MulInPlaceF32Core_Ssse3(const float * src, float * srcDst, int32_t n)
{
  Multiply(src, srcDst, srcDst, n);
}

void AddInPlaceF32Core_Sse2(const float * src, float * srcDst, int32_t n)
{
  AddInPlace(src, srcDst, n);
}

void AddInPlaceF32Core_Ssse3(const float * src, float * srcDst, int32_t n)
{
  AddInPlace(src, srcDst, n);
}

void MulConstF32Core_Sse2(const float * src, float c, float * dst, int32_t n)
{
  MultiplyByConstant<floatCodeSse2>(src, c, dst, n);
}

void MulConstF32Core_Sse3(const float * src, float c, float * dst, int32_t n)
{
  MultiplyByConstant<floatCodeSse3>(src, c, dst, n);
}

void MulConstF32Core_Ssse3(const float * src, float c, float * dst, int32_t n)
{
  MultiplyByConstant<floatCodeSse3>(src, c, dst, n);
}

void MulConstInPlaceF32Core_Sse2(float c, float * srcDst, int32_t n)
{
  MultiplyByConstantInPlace(c, srcDst, n);
}

void MulConstInPlaceF32Core_Sse3(float c, float * srcDst, int32_t n)
{
  MultiplyByConstantInPlace(c, srcDst, n);
}

void MulConstInPlaceF32Core_Ssse3(float c, float * srcDst, int32_t n)
{
  MultiplyByConstantInPlace(c, srcDst, n);
}

int32_t MulConstF32_Sse2(const float * src, float c, float * dst, int32_t n)
{
  // Each copy pairs its own slot's CopyF32, ZeroF32 and multiply core.
  return MultiplyByConstantChecked<CopyF32_Sse2, ZeroF32_Sse2, MulConstF32Core_Sse2>(src, c, dst, n);
}

int32_t MulConstF32_Sse3(const float * src, float c, float * dst, int32_t n)
{
  return MultiplyByConstantChecked<CopyF32_Sse3, ZeroF32_Sse3, MulConstF32Core_Sse3>(src, c, dst, n);
}

int32_t MulConstF32_Ssse3(const float * src, float c, float * dst, int32_t n)
{
  return MultiplyByConstantChecked<CopyF32_Ssse3, ZeroF32_Ssse3, MulConstF32Core_Ssse3>(src, c, dst, n);
}

void AddInPlaceI16Core_Sse2(const int16_t * src, int16_t * srcDst, int32_t n)
{
  // srcDst is second operand and destination, so each sum is srcDst[i] + src[i].
  Map<I16x8>(src, srcDst, srcDst, n, wordWalk, SaturatingAdd());
}

void AddInPlaceI16Core_Sse3(const int16_t * src, int16_t * srcDst, int32_t n)
{
  AddInPlaceI16Core_Sse2(src, srcDst, n);
}

void AddInPlaceI16Core_Ssse3(const int16_t * src, int16_t * srcDst, int32_t n)
{
  AddInPlaceI16Core_Sse2(src, srcDst, n);
}

void MulConstInPlaceI16Core_Sse2(int32_t c, int16_t * srcDst, int32_t n)
{
  MultiplyWordsSaturated(srcDst, c, srcDst, n);
}

void MulConstInPlaceI16Core_Sse3(int32_t c, int16_t * srcDst, int32_t n)
{
  MultiplyWordsSaturated(srcDst, c, srcDst, n);
}

void MulConstInPlaceI16Core_Ssse3(int32_t c, int16_t * srcDst, int32_t n)
{
  MultiplyWordsSaturated(srcDst, c, srcDst, n);
}

void MulConstScaledI16Sat_Sse2(const int16_t * src, int32_t c, int16_t * dst, int32_t n)
{
  MultiplyWordsSaturated(src, c, dst, n);
}

void MulConstScaledI16Sat_Sse3(const int16_t * src, int32_t c, int16_t * dst, int32_t n)
{
  MultiplyWordsSaturated(src, c, dst, n);
}

void MulConstScaledI16Sat_Ssse3(const int16_t * src, int32_t c, int16_t * dst, int32_t n)
{
  MultiplyWordsSaturated(src, c, dst, n);
}

void MulConstScaledI16Right_Sse2(const int16_t * src, int32_t c, int16_t * dst, int32_t n, int32_t s)
{
  MultiplyWordsRight(src, c, dst, n, s);
}

void MulConstScaledI16Left_Sse2(const int16_t * src, int32_t c, int16_t * dst, int32_t n, int32_t k)
{
  MultiplyWordsLeft(src, c, dst, n, k);
}

void MulConstScaledI16Left_Sse3(const int16_t * src, int32_t c, int16_t * dst, int32_t n, int32_t k)
{
  MultiplyWordsLeft(src, c, dst, n, k);
}

void MulConstScaledI16Left_Ssse3(const int16_t * src, int32_t c, int16_t * dst, int32_t n, int32_t k)
{
  MultiplyWordsLeft(src, c, dst, n, k);
}

void MulConstScaledI16SatAll_Sse2(const int16_t * src, int32_t c, int16_t * dst, int32_t n)
{
  // The factor's sign comes from its low word, so c = 65535 counts as negative.
  Map<I16x8>(src, src, dst, n, wordWalk, SignLimit{ LowWord(c) < 0 });
}

// The exact product and the rounding term in 64 bits; a shift of 63 or more
// leaves the sign, as any wider one would.
void MulShiftRoundI16Core_Sse2(const int16_t * src1, const int16_t * src2, int16_t * dst, int32_t n,
                               int32_t shift, int32_t rounding)
{
  // Shifting a 64-bit value by 64 or more is undefined, so the count is clamped first.
  const int32_t s = shift < 63 ? shift : 63;
  for (int32_t i = 0; i < n; ++i) {
    // Both factors are 16-bit, so adding the 32-bit rounding term cannot overflow 64 bits.
    const int64_t p = int64_t(Get(src1, i)) * Get(src2, i);
    // The right shift of a negative value floors: -3 shifted by 1 gives -2.
    Put(dst, i, SaturateI16((p + rounding) >> s));
  }
}

void AbsF32Core_Sse2(const float * src, float * dst, int32_t n)
{
  ClearSignBits<uint32_t, I32x4>(src, dst, n);
}

void AbsF64Core_Sse2(const double * src, double * dst, int32_t n)
{
  ClearSignBits<uint64_t, I64x2>(src, dst, n);
}

void AbsInPlaceF64Core_Sse3(double * srcDst, int32_t n)
{
  if (n > 0)
    ClearSignBits<uint64_t, I64x2>(srcDst, srcDst, n);
}

void AbsI16Core_Sse2(const int16_t * src, int16_t * dst, int32_t n)
{
  AbsoluteSaturated<int16_t, I16x8>(src, dst, n);
}

void AbsI32Core_Sse2(const int32_t * src, int32_t * dst, int32_t n)
{
  // -2147483648 gives 2147483647 the same way.
  AbsoluteSaturated<int32_t, I32x4>(src, dst, n);
}

} // extern "C"
