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


// The control steps around one conversion pass: the factor under the
// caller's control, nearest rounding when asked, the control put back when
// the pass changed its rounding or raised a clear invalid flag, and NaN
// sources set to 0 when the invalid flag stands.
template <class Output, class Pass>
void ConvertWithScale(const float * x, Output * y, int32_t n, int32_t m, int32_t s, Pass && pass)
{
  const uint32_t saved = _mm_getcsr();
  const bool scaled = s != 0;
  const F32x4 factor = F32x4{} + (scaled ? MakeScaleFactorF32_Sse2(s) : 1.0f);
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
      if ((BitsOf(x[i]) & 0x7FFFFFFF) > 0x7F800000)
        y[i] = 0;
}

inline F32x4 ScaledLanes(F32x4 v, bool scaled, F32x4 factor)
{
  return scaled ? v * factor : v;
}

template <Anchor scaledAnchor>
void ConvertF32ToI16Scale(const float * x, int16_t * y, int32_t n, int32_t m, int32_t s)
{
  ConvertWithScale(x, y, n, m, s, [&](auto nearest, bool scaled, F32x4 factor) {
    const Anchor anchor = scaled ? scaledAnchor : Anchor::Destination;
    const void * aligned = anchor == Anchor::Source ? static_cast<const void *>(x) : y;
    const size_t elementSize = anchor == Anchor::Source ? sizeof(float) : sizeof(int16_t);
    Traverse(aligned, elementSize, n, Walk{ 8 },
      [&](int32_t i) {
        // One element in every lane: the lanes raise no flag it would not.
        const I32x4 v = ToInt16Range<decltype(nearest)::value>(ScaledLanes(F32x4{} + x[i], scaled, factor));
        y[i] = SaturateI16(v[0]);
      },
      [&](int32_t i, bool) {
        const I32x4 low = ToInt16Range<decltype(nearest)::value>(ScaledLanes(LoadUnaligned<F32x4>(x + i), scaled, factor));
        const I32x4 high = ToInt16Range<decltype(nearest)::value>(ScaledLanes(LoadUnaligned<F32x4>(x + i + 4), scaled, factor));
        StoreUnaligned(y + i, NarrowSaturate(low, high));
      });
  });
}

template <Anchor scaledAnchor>
void ConvertF32ToI32Scale(const float * x, int32_t * y, int32_t n, int32_t m, int32_t s)
{
  ConvertWithScale(x, y, n, m, s, [&](auto nearest, bool scaled, F32x4 factor) {
    const bool onSource = scaled && scaledAnchor == Anchor::Source;
    Traverse(onSource ? static_cast<const void *>(x) : y, 4, n, Walk{ 8 },
      [&](int32_t i) {
        y[i] = ToInt32Saturated<decltype(nearest)::value>(ScaledLanes(F32x4{} + x[i], scaled, factor))[0];
      },
      [&](int32_t i, bool) {
        StoreUnaligned(y + i, ToInt32Saturated<decltype(nearest)::value>(ScaledLanes(LoadUnaligned<F32x4>(x + i), scaled, factor)));
        StoreUnaligned(y + i + 4, ToInt32Saturated<decltype(nearest)::value>(ScaledLanes(LoadUnaligned<F32x4>(x + i + 4), scaled, factor)));
      });
  });
}

// ---- Integer to float, float widths ----------------------------------------

inline F32x4 WidenLow(I16x8 v)
{
  return __builtin_convertvector(__builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3), I32x4), F32x4);
}

inline F32x4 WidenHigh(I16x8 v)
{
  return __builtin_convertvector(__builtin_convertvector(__builtin_shufflevector(v, v, 4, 5, 6, 7), I32x4), F32x4);
}

// Eight 16-bit values to floats times a factor (1 for the exact loops).
template <bool scaled>
void ConvertI16ToF32(const int16_t * src, float * dst, int32_t n, float factor)
{
  const F32x4 lanes = F32x4{} + factor;
  Traverse(dst, sizeof(float), n, Walk{ 8 },
    [&](int32_t i) { dst[i] = scaled ? static_cast<float>(src[i]) * factor : static_cast<float>(src[i]); },
    [&](int32_t i, bool) {
      const I16x8 v = LoadUnaligned<I16x8>(src + i);
      StoreUnaligned(dst + i, scaled ? WidenLow(v) * lanes : WidenLow(v));
      StoreUnaligned(dst + i + 4, scaled ? WidenHigh(v) * lanes : WidenHigh(v));
    });
}

// Blocks of 8 from an aligned destination, streamed (and fenced) when more
// than threshold + 8 elements remain after the head.
template <int32_t threshold>
void ConvertF32ToF64(const float * src, double * dst, int32_t n)
{
  bool streamed = false;
  Traverse(dst, sizeof(double), n, Walk{ 8, 1, threshold + 8 },
    [&](int32_t i) { dst[i] = static_cast<double>(src[i]); },
    [&](int32_t i, bool streaming) {
      streamed = streaming;
      for (int32_t k = 0; k < 8; k += 4) {
        const F32x4 v = LoadUnaligned<F32x4>(src + i + k);
        StoreLanes(dst + i + k, __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), F64x2), streaming);
        StoreLanes(dst + i + k + 2, __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), F64x2), streaming);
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

void ConvertI32ToF32(const int32_t * src, float * dst, int32_t n)
{
  Traverse(dst, sizeof(float), n, Walk{ 8 },
    [&](int32_t i) { dst[i] = static_cast<float>(src[i]); },
    [&](int32_t i, bool) {
      StoreUnaligned(dst + i, __builtin_convertvector(LoadUnaligned<I32x4>(src + i), F32x4));
      StoreUnaligned(dst + i + 4, __builtin_convertvector(LoadUnaligned<I32x4>(src + i + 4), F32x4));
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

void ConvertF32ToI16ScaleCore_Sse2(const float * x, int16_t * y, int32_t n, int32_t m, int32_t s)
{
  ConvertF32ToI16Scale<Anchor::Source>(x, y, n, m, s);
}

void ConvertF32ToI16ScaleCore_Sse3(const float * x, int16_t * y, int32_t n, int32_t m, int32_t s)
{
  ConvertF32ToI16Scale<Anchor::Destination>(x, y, n, m, s);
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
  ConvertI16ToF32<false>(src, dst, n, 1.0f);
}

void ConvertI16ToF32ScaleCore2_Sse2(const int16_t * src, float * dst, int32_t n)
{
  ConvertI16ToF32<false>(src, dst, n, 1.0f);
}

void ConvertI16ToF32ScaleCore_Sse2(const int16_t * src, float * dst, int32_t n, const float * factor)
{
  ConvertI16ToF32<true>(src, dst, n, *factor);
}

void ConvertI32ToF32Core_Sse2(const int32_t * src, float * dst, int32_t n)
{
  ConvertI32ToF32(src, dst, n);
}

// Thresholds: the elements (12 bytes each) in 512 KiB, 2 MiB and 4 MiB.
void ConvertF32ToF64Core_Sse2(const float * src, double * dst, int32_t n)
{
  ConvertF32ToF64<43690>(src, dst, n);
}

void ConvertF32ToF64Core_Sse3(const float * src, double * dst, int32_t n)
{
  ConvertF32ToF64<174762>(src, dst, n);
}

void ConvertF32ToF64Core_Ssse3(const float * src, double * dst, int32_t n)
{
  ConvertF32ToF64<349525>(src, dst, n);
}

void ConvertF64ToF32Core_Sse2(const double * src, float * dst, int32_t n)
{
  ConvertF64ToF32(src, dst, n);
}

} // extern "C"
