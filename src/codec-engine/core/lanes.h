// 16-byte lanes for the SIMD levels of the codec engine.
#pragma once

#include "codec-engine/core/level.h"

#include <stdint.h>
#include <string.h>

// Kernels compute on GCC vector types, so that one source compiles at every
// level and the compiler picks the instructions the level allows. Intrinsics
// are kept for what the language cannot say: non-temporal stores and the
// store fence here, MXCSR, out-of-range conversions and CPUID elsewhere,
// and for the float-double conversions, which it says badly.
// Outside a SIMD level (the default level, the generic C) there are no lanes.
#if defined(__SSE2__)

#include <emmintrin.h>

namespace engine::ENGINE_LEVEL {

typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef int16_t I16x8 __attribute__((vector_size(16)));
typedef int32_t I32x4 __attribute__((vector_size(16)));
typedef int64_t I64x2 __attribute__((vector_size(16)));
typedef float F32x4 __attribute__((vector_size(16)));
typedef double F64x2 __attribute__((vector_size(16)));

// Every 16-byte access goes through one vector type that may alias anything
// (as the compiler's own __m128i does), so that it stays one vector load or
// store: through memcpy, a store of a constant such as zero would come out as
// pairs of 8-byte integer stores.
typedef int64_t Bits128 __attribute__((vector_size(16), may_alias));
typedef int64_t Bits128Unaligned __attribute__((vector_size(16), may_alias, aligned(1)));

// Loads and stores of 16 bytes at an address that is a multiple of 16.
template <class Lanes>
inline Lanes Load(const void * p)
{
  return (Lanes)*static_cast<const Bits128 *>(p);
}

template <class Lanes>
inline void Store(void * p, Lanes lanes)
{
  *static_cast<Bits128 *>(p) = (Bits128)lanes;
}

// Loads and stores at any address.
template <class Lanes>
inline Lanes LoadUnaligned(const void * p)
{
  return (Lanes)*static_cast<const Bits128Unaligned *>(p);
}

template <class Lanes>
inline void StoreUnaligned(void * p, Lanes lanes)
{
  *static_cast<Bits128Unaligned *>(p) = (Bits128Unaligned)lanes;
}

// A scalar of any width at any address.
template <class Scalar>
inline Scalar LoadScalar(const void * p)
{
  Scalar value;
  memcpy(&value, p, sizeof value);
  return value;
}

template <class Scalar>
inline void StoreScalar(void * p, Scalar value)
{
  memcpy(p, &value, sizeof value);
}

// Float lanes to double lanes and back: the low two floats, the high two,
// and two pairs of doubles rounded to four floats as MXCSR says. Through
// the conversion instructions: GCC builds two-float vectors in memory.
inline F64x2 WidenLow(F32x4 x)
{
  return (F64x2)_mm_cvtps_pd((__m128)x);
}

inline F64x2 WidenHigh(F32x4 x)
{
  return (F64x2)_mm_cvtps_pd(_mm_movehl_ps((__m128)x, (__m128)x));
}

inline F32x4 Narrow(F64x2 low, F64x2 high)
{
  return (F32x4)_mm_movelh_ps(_mm_cvtpd_ps((__m128d)low), _mm_cvtpd_ps((__m128d)high));
}

// A non-temporal store of 16 bytes at a multiple of 16, past the caches.
// Streaming stores are weakly ordered: a run of them ends with StoreFence.
template <class Lanes>
inline void StoreStreaming(void * p, Lanes lanes)
{
  _mm_stream_si128(static_cast<__m128i *>(p), (__m128i)lanes);
}

inline void StoreFence()
{
  _mm_sfence();
}

} // namespace engine::ENGINE_LEVEL

#endif
