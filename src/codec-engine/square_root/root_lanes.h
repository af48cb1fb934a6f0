// Exact roots, the processor's reciprocal-square-root estimate and the
// keeping of the caller's SSE word, shared by the square-root module's
// files. Level code.
#pragma once

#include "codec-engine/core/lanes.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace engine::ENGINE_LEVEL {

// Correctly rounded roots; a negative value gives the sign-set default NaN.
inline float ExactRoot(float x)
{
  return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x)));
}

inline double ExactRoot(double x)
{
  return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
}

inline F32x4 ExactRoot(F32x4 x)
{
  return (F32x4)_mm_sqrt_ps((__m128)x);
}

inline F64x2 ExactRoot(F64x2 x)
{
  return (F64x2)_mm_sqrt_pd((__m128d)x);
}

// The processor's estimate of 1/sqrt(x) (relative error at most 1.5 * 2^-12).
inline float RootEstimate(float x)
{
  return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
}

inline F32x4 RootEstimate(F32x4 x)
{
  return (F32x4)_mm_rsqrt_ps((__m128)x);
}

// Any lane set (lanes are all ones or zero).
template <class Mask>
inline bool AnyLane(Mask mask)
{
  return _mm_movemask_epi8((__m128i)mask) != 0;
}

constexpr uint32_t mxcsrPrecisionFlag = 0x20;
constexpr uint32_t mxcsrDenormalsAreZero = 0x40;

// Gives the caller's SSE word back on leaving, letting only the precision
// flag rise: an invalid operation of a negative input, the denormal flag of
// a subnormal one and any word a core set up stay inside.
class CallerMxcsr
{
  public:
    CallerMxcsr() : word(_mm_getcsr()) { }
    ~CallerMxcsr()
    {
      const uint32_t now = _mm_getcsr();
      if ((now ^ word) & ~mxcsrPrecisionFlag)
        _mm_setcsr(word | (now & mxcsrPrecisionFlag));
    }
    CallerMxcsr(const CallerMxcsr &) = delete;
    CallerMxcsr & operator=(const CallerMxcsr &) = delete;

    uint32_t Word() const { return word; }

  private:
    uint32_t word;
};

} // namespace engine::ENGINE_LEVEL

#endif
