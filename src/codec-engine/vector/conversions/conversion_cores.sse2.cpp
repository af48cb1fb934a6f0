// The conversion cores of slots 1 to 5. All of them need SSE2 only; the
// copies that the table names apart differ in the address they align and in
// the size above which they stream.
#include "codec-engine/vector/conversions/conversion_cores.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/vector/arithmetic/saturate.h"
#include "codec-engine/vector/arithmetic/traverse.h"

#include <emmintrin.h>
#include <string.h>

#include <type_traits>
#include <utility>

namespace engine::ENGINE_LEVEL {
namespace {

// MXCSR fields.
const uint32_t invalidFlag = 0x0001;
const uint32_t denormalsAreZero = 0x0040;
const uint32_t roundingField = 0x6000;

inline int32_t BitsOf(float value)
{
  int32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

// ---- Float to integer with scale --------------------------------------------

// Four lanes to 32-bit integers, by MXCSR's rounding (nearest) or truncated;
// out of range and NaN give INT32_MIN.
template <bool nearest>
inline I32x4 ToInt32(F32x4 v)
{
  if constexpr (nearest)
    return (I32x4)_mm_cvtps_epi32((__m128)v);
  else
    return (I32x4)_mm_cvttps_epi32((__m128)v);
}

// The 16-bit family: limited from above in floating point (the comparison
// signals on every NaN, which then becomes the limit) and converted; the
// narrowing saturates from below.
template <bool nearest>
inline I32x4 ToInt16Range(F32x4 v)
{
  const F32x4 top = F32x4{} + 32767.0f;
  v = v < top ? v : top;
  return ToInt32<nearest>(v);
}

// The 32-bit family: patterns above that of the largest float below 2^31
// (values at or above 2^31, +inf, NaNs with a clear sign) turn INT32_MIN
// into INT32_MAX.
template <bool nearest>
inline I32x4 ToInt32Saturated(F32x4 v)
{
  const I32x4 i = ToInt32<nearest>(v);
  return i ^ ((I32x4)v > 0x4EFFFFFF);
}

// Which address the head brings to a 16-byte boundary.
enum class Anchor
{
  Source,
  Destination
};


inline int64_t BitsOf(double value)
{
  int64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline bool IsNaN(float x)
{
  return (BitsOf(x) & 0x7FFFFFFF) > 0x7F800000;
}

inline bool IsNaN(double x)
{
  return (BitsOf(x) & INT64_MAX) > INT64_C(0x7FF0000000000000);
}

// The control steps around one conversion pass: the factor under the
// caller's control, nearest rounding when asked, the control put back when
// the pass changed its rounding or raised a clear invalid flag, and NaN
// sources set to 0 when the invalid flag stands.
template <class Source, class Output, class Pass>
void ConvertWithScale(const Source * x, Output * y, int32_t n, int32_t m, int32_t s, Pass && pass)
{
  const uint32_t saved = _mm_getcsr();
  const bool scaled = s != 0;
  const float factor = scaled ? MakeScaleFactorF32_Sse2(s) : 1.0f;
  if (m != 0 && (saved & roundingField) != 0)
    _mm_setcsr(saved & ~(roundingField | denormalsAreZero));
  if (m != 0)
    pass(std::bool_constant<true>{}, scaled, factor);
  else
    pass(std::bool_constant<false>{}, scaled, factor);
  const uint32_t after = _mm_getcsr();
  if ((after ^ saved) & (roundingField | invalidFlag))
    _mm_setcsr(saved & ~denormalsAreZero);
  if (after & invalidFlag)
    for (int32_t i = 0; i < n; ++i)
      if (IsNaN(x[i]))
        y[i] = 0;
}

inline F32x4 ScaledLanes(F32x4 v, bool scaled, F32x4 factor)
{
  return scaled ? v * factor : v;
}

template <class Out, class Lanes>
inline Out FirstLane(Lanes lanes)
{
  Out value;
  memcpy(&value, &lanes, sizeof value);
  return value;
}

// The narrowing targets: each limits and converts four lanes, and packs
// eight converted values into the low 8 * sizeof(Out) bytes of a vector.
struct ToI16
{
  typedef int16_t Out;
  template <bool nearest>
  static I32x4 Convert(F32x4 v) { return ToInt16Range<nearest>(v); }
  static I16x8 Pack(I32x4 low, I32x4 high) { return NarrowSaturate(low, high); }
};

// Bytes: limited from above in floating point (a NaN becomes the limit),
// narrowed to 16 bits with signed saturation and to 8 bits with the
// signed or the unsigned one (negative values then give 0).
template <class Byte>
struct ToByte
{
  typedef Byte Out;
  template <bool nearest>
  static I32x4 Convert(F32x4 v)
  {
    const F32x4 top = F32x4{} + (std::is_signed_v<Byte> ? 127.0f : 255.0f);
    return ToInt32<nearest>(v < top ? v : top);
  }
  static I16x8 Pack(I32x4 low, I32x4 high)
  {
    const I16x8 words = NarrowSaturate(low, high);
    return (I16x8)(std::is_signed_v<Byte> ? NarrowSaturateToS8(words, words) : NarrowSaturateToU8(words, words));
  }
};

// Limited from below first (NaN and -0 give 0), then shifted into the
// signed range so that the signed narrowing saturates at 65535; a
// conversion overflow (INT32_MIN) wraps to the top as well.
struct ToU16
{
  typedef uint16_t Out;
  template <bool nearest>
  static I32x4 Convert(F32x4 v)
  {
    const F32x4 zero = {};
    return ToInt32<nearest>(v > zero ? v : zero) + (I32x4{} - 32768);
  }
  static I16x8 Pack(I32x4 low, I32x4 high) { return NarrowSaturate(low, high) ^ (I16x8{} + static_cast<int16_t>(INT16_MIN)); }
};

// Single elements and blocks of 8 from the anchor's 16-byte boundary: the
// source when scaled and the copy aligns on it, else the destination.
template <class Target, Anchor scaledAnchor, Anchor plainAnchor>
void ConvertF32ToNarrowScale(const float * x, typename Target::Out * y, int32_t n, int32_t m, int32_t s)
{
  typedef typename Target::Out Out;
  ConvertWithScale(x, y, n, m, s, [&](auto nearest, bool scaled, float factor) {
    const F32x4 lanes = F32x4{} + factor;
    const Anchor anchor = scaled ? scaledAnchor : plainAnchor;
    const void * aligned = anchor == Anchor::Source ? static_cast<const void *>(x) : y;
    const size_t elementSize = anchor == Anchor::Source ? sizeof(float) : sizeof(Out);
    auto convert = [&](F32x4 v) { return Target::template Convert<decltype(nearest)::value>(ScaledLanes(v, scaled, lanes)); };
    Traverse(aligned, elementSize, n, Walk{ 8 },
      [&](int32_t i) {
        // One element in every lane: the lanes raise no flag it would not.
        const I32x4 v = convert(F32x4{} + x[i]);
        y[i] = FirstLane<Out>(Target::Pack(v, v));
      },
      [&](int32_t i, bool) {
        const I16x8 packed = Target::Pack(convert(LoadUnaligned<F32x4>(x + i)), convert(LoadUnaligned<F32x4>(x + i + 4)));
        memcpy(y + i, &packed, 8 * sizeof(Out));
      });
  });
}

template <Anchor scaledAnchor>
void ConvertF32ToI32Scale(const float * x, int32_t * y, int32_t n, int32_t m, int32_t s)
{
  ConvertWithScale(x, y, n, m, s, [&](auto nearest, bool scaled, float factor) {
    const F32x4 lanes = F32x4{} + factor;
    const bool onSource = scaled && scaledAnchor == Anchor::Source;
    auto convert = [&](F32x4 v) { return ToInt32Saturated<decltype(nearest)::value>(ScaledLanes(v, scaled, lanes)); };
    Traverse(onSource ? static_cast<const void *>(x) : y, 4, n, Walk{ 8 },
      [&](int32_t i) { y[i] = convert(F32x4{} + x[i])[0]; },
      [&](int32_t i, bool) {
        StoreUnaligned(y + i, convert(LoadUnaligned<F32x4>(x + i)));
        StoreUnaligned(y + i + 4, convert(LoadUnaligned<F32x4>(x + i + 4)));
      });
  });
}

// Doubles times the single-precision factor widened, limited from above in
// double (a NaN becomes the limit) and converted; values below the range
// give INT32_MIN, which is their saturation.
void ConvertF64ToI32Scale(const double * x, int32_t * y, int32_t n, int32_t m, int32_t s)
{
  ConvertWithScale(x, y, n, m, s, [&](auto nearest, bool scaled, float factor) {
    const F64x2 lanes = F64x2{} + static_cast<double>(factor);
    const F64x2 top = F64x2{} + 2147483647.0;
    auto convert = [&](F64x2 v) {
      v = scaled ? v * lanes : v;
      v = v < top ? v : top;
      if constexpr (decltype(nearest)::value)
        return (I32x4)_mm_cvtpd_epi32((__m128d)v);
      else
        return (I32x4)_mm_cvttpd_epi32((__m128d)v);
    };
    Traverse(y, sizeof(int32_t), n, Walk{ 4 },
      [&](int32_t i) { y[i] = convert(F64x2{} + x[i])[0]; },
      [&](int32_t i, bool) {
        const I32x4 low = convert(LoadUnaligned<F64x2>(x + i));
        const I32x4 high = convert(LoadUnaligned<F64x2>(x + i + 2));
        StoreUnaligned(y + i, __builtin_shufflevector(low, high, 0, 1, 4, 5));
      });
  });
}

// ---- Integer to float, float widths ----------------------------------------

typedef int8_t S8x16 __attribute__((vector_size(16)));
typedef uint16_t U16x8 __attribute__((vector_size(16)));

// The 16-byte vector of a source type.
template <class In>
struct SourceLanes;
template <>
struct SourceLanes<int8_t> { typedef S8x16 type; };
template <>
struct SourceLanes<uint8_t> { typedef U8x16 type; };
template <>
struct SourceLanes<int16_t> { typedef I16x8 type; };
template <>
struct SourceLanes<uint16_t> { typedef U16x8 type; };
template <>
struct SourceLanes<int32_t> { typedef I32x4 type; };
template <>
struct SourceLanes<float> { typedef F32x4 type; };

// Elements 4q .. 4q+3 of a vector in four 32-bit lanes: signed ones each
// spread over a whole lane and shifted down (which extends the sign),
// unsigned ones interleaved with zeros; bytes in two interleave steps.
template <int q>
inline I32x4 Quarter(S8x16 v)
{
  constexpr int h = q / 2 * 8, r = q % 2 * 4;
  const I16x8 words = (I16x8)__builtin_shufflevector(v, v, h, h, h + 1, h + 1, h + 2, h + 2, h + 3, h + 3, h + 4,
                                                     h + 4, h + 5, h + 5, h + 6, h + 6, h + 7, h + 7);
  return (I32x4)__builtin_shufflevector(words, words, r, r, r + 1, r + 1, r + 2, r + 2, r + 3, r + 3) >> 24;
}

template <int q>
inline I32x4 Quarter(U8x16 v)
{
  constexpr int h = q / 2 * 8, r = q % 2 * 4;
  const U16x8 words = (U16x8)__builtin_shufflevector(v, U8x16{}, h, 16, h + 1, 16, h + 2, 16, h + 3, 16, h + 4, 16,
                                                     h + 5, 16, h + 6, 16, h + 7, 16);
  return (I32x4)__builtin_shufflevector(words, U16x8{}, r, 8, r + 1, 8, r + 2, 8, r + 3, 8);
}

template <int q>
inline I32x4 Quarter(I16x8 v)
{
  constexpr int b = 4 * q;
  return (I32x4)__builtin_shufflevector(v, v, b, b, b + 1, b + 1, b + 2, b + 2, b + 3, b + 3) >> 16;
}

template <int q>
inline I32x4 Quarter(U16x8 v)
{
  constexpr int b = 4 * q;
  return (I32x4)__builtin_shufflevector(v, U16x8{}, b, 8, b + 1, 8, b + 2, 8, b + 3, 8);
}

template <int q>
inline I32x4 Quarter(I32x4 v)
{
  return v;
}

template <int q>
inline F32x4 Quarter(F32x4 v)
{
  return v;
}

// Quarter q of v to floats, or to doubles in two halves, handed to
// put(index of the output vector, lanes).
template <int q, class Put>
inline void ToLanes(I32x4 v, float, Put && put)
{
  put(q, __builtin_convertvector(v, F32x4));
}

template <int q, class Lanes, class Put>
inline void ToLanes(Lanes v, double, Put && put)
{
  put(2 * q, __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), F64x2));
  put(2 * q + 1, __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), F64x2));
}

// Every quarter of v, converted to Out, in order.
template <class Out, class InLanes, class Put, int... q>
inline void ToAllLanes(InLanes v, Put && put, std::integer_sequence<int, q...>)
{
  (ToLanes<q>(Quarter<q>(v), Out{}, put), ...);
}

// dst[i] = src[i], times the factor when scaled, in blocks of `block`
// elements from the destination's 16-byte boundary; the blocks are streamed
// (and fenced) when more than streamAbove elements remain after the head.
template <class In, class Out, int32_t block, bool scaled = false, int32_t streamAbove = -1>
void Widen(const In * src, Out * dst, int32_t n, Out factor = 1)
{
  typedef typename SourceLanes<In>::type InLanes;
  typedef Out OutLanes __attribute__((vector_size(16)));
  constexpr int32_t perLoad = 16 / sizeof(In);
  constexpr int32_t perStore = 16 / sizeof(Out);
  const OutLanes factors = OutLanes{} + factor;
  bool streamed = false;
  Traverse(dst, sizeof(Out), n, Walk{ block, 1, streamAbove },
    [&](int32_t i) {
      const Out v = static_cast<Out>(src[i]);
      dst[i] = scaled ? v * factor : v;
    },
    [&](int32_t i, bool streaming) {
      streamed = streaming;
      for (int32_t k = 0; k < block; k += perLoad) {
        ToAllLanes<Out>(LoadUnaligned<InLanes>(src + i + k), [&](int j, OutLanes lanes) {
          StoreLanes(dst + i + k + j * perStore, scaled ? lanes * factors : lanes, streaming);
        }, std::make_integer_sequence<int, (perLoad + 3) / 4>{});
      }
    });
  if (streamed)
    StoreFence();
}

// Just below the largest float, so that rounding to nearest lands on it.
const double clampF32 = 3.402823466e38;

inline double ClampToF32Range(double x)
{
  const double y = x < clampF32 ? x : clampF32;
  return y > -clampF32 ? y : -clampF32;
}

void ConvertF64ToF32(const double * src, float * dst, int32_t n)
{
  const F64x2 top = F64x2{} + clampF32;
  const F64x2 bottom = F64x2{} - clampF32;
  Traverse(src, sizeof(double), n, Walk{ 8 },
    [&](int32_t i) { dst[i] = static_cast<float>(ClampToF32Range(src[i])); },
    [&](int32_t i, bool) {
      typedef float F32x2 __attribute__((vector_size(8)));
      auto narrow = [&](int32_t k) {
        F64x2 v = LoadUnaligned<F64x2>(src + i + k);
        v = v < top ? v : top;
        v = v > bottom ? v : bottom;
        return __builtin_convertvector(v, F32x2);
      };
      for (int32_t k = 0; k < 8; k += 4)
        StoreUnaligned(dst + i + k, __builtin_shufflevector(narrow(k), narrow(k + 2), 0, 1, 2, 3));
    });
}

// ---- Half precision ---------------------------------------------------------

typedef uint32_t U32x4 __attribute__((vector_size(16)));

// Integer arithmetic on the bit patterns, four lanes at a time; the float
// steps only rescale exponents by exact powers of two.
inline F32x4 FloatLanes(I32x4 bits)
{
  return (F32x4)bits;
}

inline I32x4 BitLanes(F32x4 v)
{
  return (I32x4)v;
}

const int32_t halfInfinity = 0x7C00;

// The float with the half's sign and its exponent and fraction moved up:
// times 2^112 it is the half's value (an exponent field of 31 kept all ones).
inline F32x4 HalfToFloat(I32x4 h)
{
  const I32x4 magnitude = (h & 0x7FFF) << 13;
  const I32x4 special = (h & halfInfinity) == halfInfinity;
  const F32x4 placed = FloatLanes(((h & 0x8000) << 16) | magnitude | (special & 0x7F800000));
  return placed * FloatLanes(I32x4{} + 0x77800000);
}

// 16-bit integers, exact as floats, rounded to 11 significant bits by a
// carry into the kept bits (to nearest even) or cut (toward zero).
template <bool nearest>
inline I32x4 IntegerToHalf(I32x4 x)
{
  I32x4 b = BitLanes(__builtin_convertvector(x, F32x4)) & INT32_MAX;
  if constexpr (nearest)
    b = b + 4095 + ((b >> 13) & 1);
  const I32x4 rebiased = ((b - 0x38000000) >> 13) & 0x7FFF;
  return (x == 0 ? I32x4{} : rebiased) | ((x < 0) & 0x8000);
}

// Floats to halves through the scaling product by 2^-112, which brings the
// half's exponent range down to that of the float's subnormals.
template <bool nearest>
inline I32x4 FloatToHalf(F32x4 x)
{
  const I32x4 sign = (BitLanes(x) >> 16) & 0x8000;
  F32x4 a = FloatLanes(BitLanes(x) & INT32_MAX);
  const F32x4 scale = FloatLanes(I32x4{} + 0x07800000);
  if constexpr (nearest) {
    const F32x4 limit = F32x4{} + 65536.0f;
    a = a > limit ? limit : a;  // a NaN stays
    I32x4 b = BitLanes(a * scale);
    b = (I32x4)((U32x4)b + 4095u + (((U32x4)b >> 13) & 1u));
    const I32x4 r = (I32x4)((U32x4)b >> 13);
    return sign | (r < 0x7FFF ? r : I32x4{} + 0x7FFF);
  } else {
    const I32x4 finite = BitLanes(a) < 0x7F800000;
    const F32x4 limit = FloatLanes((finite & 0x477FFFFF) | (~finite & 0x47800000));
    a = a > limit ? limit : a;  // a NaN stays
    return sign | ((BitLanes(a * scale) >> 13) & 0x7FFF);
  }
}

// Halves times 2^-a to integers: a NaN counts as +0, the factor is taken
// from 2^-17 (every finite product below one half) to 2^40 (every nonzero
// product at least 2^16), where it and the product are exact;
// the product is limited to the 16-bit range before the conversion.
template <bool nearest>
inline I32x4 HalfToInteger(I32x4 h, F32x4 factor)
{
  const I32x4 nan = (h & 0x7FFF) > halfInfinity;
  F32x4 v = HalfToFloat(h & ~nan) * factor;
  const F32x4 top = F32x4{} + 32767.0f, bottom = F32x4{} - 32768.0f;
  v = v < top ? v : top;
  v = v > bottom ? v : bottom;
  return ToInt32<nearest>(v);
}

inline F32x4 HalfScaleFactor(int32_t a)
{
  const int32_t clamped = a < -40 ? -40 : a > 17 ? 17 : a;
  return FloatLanes(I32x4{} + ((127 - clamped) << 23));
}

// The low 16 bits of eight 32-bit lanes, in order.
inline I16x8 Low16(I32x4 low, I32x4 high)
{
  return __builtin_shufflevector((I16x8)low, (I16x8)high, 0, 2, 4, 6, 8, 10, 12, 14);
}

// Four elements from p in 32-bit lanes (signed words sign-extended, halves
// zero-extended), and
// one element in every lane.
inline F32x4 FourLanes(const float * p)
{
  return LoadUnaligned<F32x4>(p);
}

template <class Word>
inline I32x4 FourLanes(const Word * p)
{
  typedef Word Word4 __attribute__((vector_size(4 * sizeof(Word))));
  return __builtin_convertvector(LoadScalar<Word4>(p), I32x4);
}

inline F32x4 EveryLane(float x)
{
  return F32x4{ x, x, x, x };  // not 0 + x, which loses the sign of -0
}

template <class Word>
inline I32x4 EveryLane(Word x)
{
  return I32x4{} + x;
}

// dst[i] = convert(lanes of src[i]) in blocks of 8 from the destination's
// 16-byte boundary; 16-bit results are the low halves of the lanes.
template <class In, class Out, class Convert>
void MapHalves(const In * src, Out * dst, int32_t n, Convert && convert)
{
  Traverse(dst, sizeof(Out), n, Walk{ 8 },
    [&](int32_t i) { dst[i] = FirstLane<Out>(convert(EveryLane(src[i]))); },
    [&](int32_t i, bool) {
      const auto low = convert(FourLanes(src + i));
      const auto high = convert(FourLanes(src + i + 4));
      if constexpr (sizeof(Out) == 2) {
        StoreUnaligned(dst + i, Low16((I32x4)low, (I32x4)high));
      } else {
        StoreUnaligned(dst + i, low);
        StoreUnaligned(dst + i + 4, high);
      }
    });
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

// Within the normal range every halving or doubling is exact under any
// rounding mode, so the factor's bits say it at once; beyond it the steps
// run one by one, under the caller's mode (and flush-to-zero).
float MakeScaleFactorF32_Sse2(int32_t s)
{
  if (s >= -127 && s <= 126) {
    const uint32_t bits = static_cast<uint32_t>(127 - s) << 23;
    float factor;
    memcpy(&factor, &bits, sizeof factor);
    return factor;
  }
  // Volatile: every step rounds at run time. Once a step changes nothing (0,
  // a subnormal held by directed rounding, infinity), no later one does.
  volatile float factor = 1.0f;
  const float one = factor;
  const float step = s > 0 ? 0.5f : one + one;
  for (uint32_t k = s > 0 ? static_cast<uint32_t>(s) : 0u - static_cast<uint32_t>(s); k > 0; --k) {
    const float before = factor;
    factor = before * step;
    if (factor == before)
      break;
  }
  return factor;
}

EngineF32Lanes Pow2ScaleF32(int32_t n)
{
  const float factor = MakeScaleFactorF32_Sse2(n);
  const EngineF32Lanes lanes = { { factor, factor, factor, factor } };
  return lanes;
}

void ConvertF32ToI32ScaleCore_Sse2(const float * x, int32_t * y, int32_t n, int32_t m, int32_t s)
{
  ConvertF32ToI32Scale<Anchor::Source>(x, y, n, m, s);
}

void ConvertF32ToI32ScaleCore_Sse3(const float * x, int32_t * y, int32_t n, int32_t m, int32_t s)
{
  ConvertF32ToI32Scale<Anchor::Destination>(x, y, n, m, s);
}

void ConvertI16ToF32Core_Sse2(const int16_t * src, float * dst, int32_t n)
{
  Widen<int16_t, float, 8>(src, dst, n);
}

void ConvertI16ToF32ScaleCore2_Sse2(const int16_t * src, float * dst, int32_t n)
{
  Widen<int16_t, float, 8>(src, dst, n);
}

void ConvertI16ToF32ScaleCore_Sse2(const int16_t * src, float * dst, int32_t n, const float * factor)
{
  Widen<int16_t, float, 8, true>(src, dst, n, *factor);
}

void ConvertI32ToF32Core_Sse2(const int32_t * src, float * dst, int32_t n)
{
  Widen<int32_t, float, 8>(src, dst, n);
}

// Thresholds: the elements (12 bytes each) in 512 KiB, 2 MiB and 4 MiB.
void ConvertF32ToF64Core_Sse2(const float * src, double * dst, int32_t n)
{
  Widen<float, double, 8, false, 43690 + 8>(src, dst, n);
}

void ConvertF32ToF64Core_Sse3(const float * src, double * dst, int32_t n)
{
  Widen<float, double, 8, false, 174762 + 8>(src, dst, n);
}

void ConvertF32ToF64Core_Ssse3(const float * src, double * dst, int32_t n)
{
  Widen<float, double, 8, false, 349525 + 8>(src, dst, n);
}

void ConvertF64ToF32Core_Sse2(const double * src, float * dst, int32_t n)
{
  ConvertF64ToF32(src, dst, n);
}

#define NARROW_SCALE_CORES(Name, Target, suffix, scaledAnchor, plainAnchor) \
  void Name##_##suffix(const float * x, Target::Out * y, int32_t n, int32_t m, int32_t s) \
  { \
    ConvertF32ToNarrowScale<Target, scaledAnchor, plainAnchor>(x, y, n, m, s); \
  }

NARROW_SCALE_CORES(ConvertF32ToI16ScaleCore, ToI16, Sse2, Anchor::Source, Anchor::Destination)
NARROW_SCALE_CORES(ConvertF32ToI16ScaleCore, ToI16, Sse3, Anchor::Destination, Anchor::Destination)
NARROW_SCALE_CORES(ConvertF32ToS8ScaleCore, ToByte<int8_t>, Sse2, Anchor::Source, Anchor::Source)
NARROW_SCALE_CORES(ConvertF32ToU8ScaleCore, ToByte<uint8_t>, Sse2, Anchor::Source, Anchor::Source)
NARROW_SCALE_CORES(ConvertF32ToU16ScaleCore, ToU16, Sse2, Anchor::Source, Anchor::Destination)
NARROW_SCALE_CORES(ConvertF32ToU16ScaleCore, ToU16, Sse3, Anchor::Destination, Anchor::Destination)

void ConvertF64ToI32ScaleCore_Sse2(const double * x, int32_t * y, int32_t n, int32_t m, int32_t s)
{
  ConvertF64ToI32Scale(x, y, n, m, s);
}

void ConvertS8ToF32Core_Sse2(const int8_t * src, float * dst, int32_t n)
{
  Widen<int8_t, float, 16>(src, dst, n);
}

void ConvertU8ToF32Core_Sse2(const uint8_t * src, float * dst, int32_t n)
{
  Widen<uint8_t, float, 16>(src, dst, n);
}

void ConvertU16ToF32Core_Sse2(const uint16_t * src, float * dst, int32_t n)
{
  Widen<uint16_t, float, 8>(src, dst, n);
}

void ConvertI32ToF64Core_Sse2(const int32_t * src, double * dst, int32_t n)
{
  Widen<int32_t, double, 4>(src, dst, n);
}

// Thresholds: the elements (10 bytes each) in 512 KiB, 2 MiB and 4 MiB.
#define I16_TO_F64_CORES(suffix, threshold) \
  void ConvertI16ToF64Core_##suffix(const int16_t * src, double * dst, int32_t n) \
  { \
    Widen<int16_t, double, 8, false, threshold + 8>(src, dst, n); \
  } \
  void ConvertI16ToF64ScaleCore_##suffix(const int16_t * src, double * dst, int32_t n, const double * factor) \
  { \
    Widen<int16_t, double, 8, true, threshold + 8>(src, dst, n, *factor); \
  }

I16_TO_F64_CORES(Sse2, 52428)
I16_TO_F64_CORES(Sse3, 209715)
I16_TO_F64_CORES(Ssse3, 419430)

void ConvertI16ToF16Core_Sse2(const int16_t * src, uint16_t * dst, int32_t n, int32_t m)
{
  if (m != 0)
    MapHalves(src, dst, n, [](I32x4 x) { return IntegerToHalf<true>(x); });
  else
    MapHalves(src, dst, n, [](I32x4 x) { return IntegerToHalf<false>(x); });
}

void ConvertF16ToI16ScaleCore_Sse2(const uint16_t * src, int16_t * dst, int32_t n, int32_t m, int32_t a)
{
  const F32x4 factor = HalfScaleFactor(a);
  if (m != 0)
    MapHalves(src, dst, n, [factor](I32x4 h) { return HalfToInteger<true>(h, factor); });
  else
    MapHalves(src, dst, n, [factor](I32x4 h) { return HalfToInteger<false>(h, factor); });
}

void ConvertF16ToF32Core_Sse2(const uint16_t * src, float * dst, int32_t n)
{
  MapHalves(src, dst, n, [](I32x4 h) { return HalfToFloat(h); });
}

void ConvertF32ToF16Core_Sse2(const float * src, uint16_t * dst, int32_t n, int32_t m)
{
  if (m != 0)
    MapHalves(src, dst, n, [](F32x4 x) { return FloatToHalf<true>(x); });
  else
    MapHalves(src, dst, n, [](F32x4 x) { return FloatToHalf<false>(x); });
}

} // extern "C"
