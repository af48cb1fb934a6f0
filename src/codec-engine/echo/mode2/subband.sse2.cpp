// The SIMD copies of the subband filter, slots 1 to 5: the integer inputs
// taken to double precision, results rounded to nearest (ties to even) as
// the processor converts them, -2^31 when out of range.
#include "codec-engine/echo/mode2/subband.h"

#include <emmintrin.h>
#include <math.h>

namespace engine::ENGINE_LEVEL {
namespace {

// The processor's conversions: nearest (current mode) or toward zero, the
// "integer indefinite" -2^31 out of range.
int32_t Nearest(double v)
{
  return _mm_cvtsd_si32(_mm_set_sd(v));
}

int32_t TowardZero(double v)
{
  return _mm_cvttsd_si32(_mm_set_sd(v));
}

// The same sum as the generic copy, but in doubles: products beyond 2^53 round. The result rounds
// to nearest instead of flooring, so re 3 with shift 1 gives 2 here but 1 in the generic copy.
void FilterKernel(const int32_t * const * x, const int32_t * const * w, int32_t partitions, int32_t * y,
                  int32_t first, int32_t end, double scale)
{
  for (int32_t k = first; k < end; ++k) {
    double re = 0.0, im = 0.0;
    for (int32_t i = 0; i < partitions; ++i) {
      const int32_t * a = x[i] + 2 * k;
      const int32_t * b = w[i] + 2 * k;
      re += double(a[0]) * b[0] - double(a[1]) * b[1];
      im += double(a[0]) * b[1] + double(a[1]) * b[0];
    }
    y[2 * k] = Nearest(re * scale);
    y[2 * k + 1] = Nearest(im * scale);
  }
}

// For d >= 0, the rounding term is added before scaling by 2^-d, and the sum goes through the
// nearest conversion, giving -2^31 out of range. For d < 0, a product at or beyond the bound sets
// the coefficient straight to INT32_MAX or INT32_MIN. Otherwise the sum, an integer held in a
// double, is clamped and converted exactly.
int32_t Moved(int32_t old, double p, int32_t d)
{
  if (d >= 0) {
    const double r = d >= 2 ? ldexp(1.0, d - 1) : 0.0;
    return Nearest(double(old) + ldexp(p + r, -d));
  }
  const double bound = double(INT64_MAX >> -d);
  if (p >= bound)
    return INT32_MAX;
  if (p <= -bound)
    return INT32_MIN;
  const double sum = double(old) + ldexp(p, -d);
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum);
}

// The shift arrives as shift + 31, as the kernel applies it.
void AdaptKernel(const int32_t * const * x, const int32_t * e, int32_t * const * w, int32_t partitions, int32_t * g,
                 const int32_t * steps, int32_t first, int32_t end, int32_t shift31)
{
  // gr and gi truncate toward zero where the generic copy floors: m times e = -2^31 gives -0.5,
  // stored as 0 here and as -1 there.
  const double q31 = ldexp(1.0, -31), half = ldexp(1.0, 30);
  for (int32_t k = first; k < end; ++k) {
    const double m = steps[2 * k];
    // With shift31 = shift + 31, this is the same net shift as in the generic copy.
    const int32_t d = steps[2 * k + 1] - shift31;
    const int32_t gr = TowardZero((m * e[2 * k] + half) * q31);
    const int32_t gi = TowardZero((m * e[2 * k + 1] + half) * q31);
    g[2 * k] = gr;
    g[2 * k + 1] = gi;
    for (int32_t i = 0; i < partitions; ++i) {
      const int32_t * a = x[i] + 2 * k;
      int32_t * c = w[i] + 2 * k;
      c[0] = Moved(c[0], double(gr) * a[0] + double(gi) * a[1], d);
      c[1] = Moved(c[1], double(gi) * a[0] - double(gr) * a[1], d);
    }
  }
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t EcMode2SubbandFilter_Sse2(const int32_t * const * x, const int32_t * const * w, int32_t partitions,
                                  int32_t * y, int32_t first, int32_t end, int32_t shift)
{
  if (!x || !w || !y)
    return EngineNullPointer;
  const int32_t status = EcSubbandCheckRange(partitions, first, end, shift);
  // The kernel runs only after every check passes, so a refusal writes nothing.
  if (status == EngineOk)
    FilterKernel(x, w, partitions, y, first, end, ldexp(1.0, -shift));
  return status;
}

int32_t EcMode2SubbandAdapt_Sse2(const int32_t * const * x, const int32_t * e, int32_t * const * w,
                                 int32_t partitions, int32_t * g, const int32_t * steps, int32_t first,
                                 int32_t end, int32_t shift)
{
  if (!steps || !x || !e || !w || !g)
    return EngineNullPointer;
  int32_t status = EcSubbandCheckRange(partitions, first, end, shift);
  if (status == EngineOk)
    status = EcSubbandCheckSteps(steps, first, end, shift);
  // Adapt likewise writes nothing on a refusal, and hands the shift over with 31 added.
  if (status == EngineOk)
    AdaptKernel(x, e, w, partitions, g, steps, first, end, shift + 31);
  return status;
}

} // extern "C"
