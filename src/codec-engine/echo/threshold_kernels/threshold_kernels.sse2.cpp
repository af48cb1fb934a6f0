// The threshold kernels that no operation calls, one code for the SIMD
// copies: element maps, the magnitude rescaling in double precision (16-bit
// and double elements) or by the refined reciprocal square root (floats).
#include "codec-engine/echo/threshold_kernels/threshold_kernels.h"

#include <math.h>
#include <xmmintrin.h>

namespace engine::ENGINE_LEVEL {
namespace {

// Applies op to each element from index 0 upward. src and dst may be the same array, because each
// slot is read once just before it is written and no other slot is read.
template <class T, class Op>
void Map(const T * src, T * dst, int32_t len, Op op)
{
  for (int32_t i = 0; i < len; ++i)
    dst[i] = op(src[i]);
}

// Keeps the low 16 bits as a signed value, so 65636 gives 100 and 0x18000 gives -32768. Every
// 16-bit kernel narrows its level and value through this.
int16_t Low16(int32_t v)
{
  return static_cast<int16_t>(v);
}

// A complex 16-bit element packed in 32 bits, real part low.
int64_t Magnitude2(int32_t packed)
{
  // Each half is sign-extended on its own, then squared and summed in 64 bits. Two parts of -32768
  // give 2^31, one past the int32 range.
  const int64_t re = static_cast<int16_t>(packed & 0xffff), im = static_cast<int16_t>(uint32_t(packed) >> 16);
  return re * re + im * im;
}

// Both parts of a complex double replaced where keep(m) fails.
template <class Test>
void ComplexF64(const double * src, double * dst, int32_t len, double re, double im, Test replaced)
{
  // A NaN m fails both the < and > tests, so such elements are kept. Unreplaced pairs are copied
  // only out of place; in place they are not written at all.
  for (int32_t i = 0; i < len; ++i) {
    const double m = src[2 * i] * src[2 * i] + src[2 * i + 1] * src[2 * i + 1];
    if (replaced(m)) {
      dst[2 * i] = re;
      dst[2 * i + 1] = im;
    } else if (dst != src) {
      dst[2 * i] = src[2 * i];
      dst[2 * i + 1] = src[2 * i + 1];
    }
  }
}

// One 16-bit part rescaled: cut toward zero (lowered) or rounded away from
// zero (raised), saturated, the sign kept.
int16_t Rescaled(int16_t c, double f, bool raise)
{
  // A zero part stays zero whatever the factor.
  if (c == 0)
    return 0;
  // Adding just under 1 before trunc rounds any fraction up, so 3.2 gives 4 and an exact 3.0 stays
  // 3. When lowering, the tiny constant lets a product within 1.25e-11 below an integer still
  // truncate to that integer.
  const double k = raise ? 0.9999999999582077 : 1.25e-11;
  double r = trunc(fabs(double(c)) * f + k);
  // Only the top needs a bound: r is a non-negative magnitude, so the result lies in -32767 ..
  // 32767.
  if (r > 32767.0)
    r = 32767.0;
  return static_cast<int16_t>(c < 0 ? -r : r);
}

// The refined reciprocal square root times half the level:
// y h (3 - m y y) with y the processor's estimate.
float RefinedFactor(float m, float h)
{
  // The processor's estimate of 1/sqrt(m), taken from the low lane.
  const float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(m)));
  // One Newton step, y (3 - m y y) / 2, with the halving folded into h, so the result is about
  // level / sqrt(m).
  return y * h * (3.0f - m * y * y);
}

void MagnitudeF32(float level, const float * src, float * dst, int32_t len, int32_t selector)
{
  // level2 is the threshold on the squared magnitude; h is half the level, as RefinedFactor
  // expects.
  const float level2 = level * level, h = 0.5f * level;
  // Only selector 1 selects elements above the level; every other value, 2 or -1 included, selects
  // those below.
  const bool greater = selector == 1;
  for (int32_t i = 0; i < len; ++i) {
    float re = src[2 * i], im = src[2 * i + 1];
    const float m = re * re + im * im;
    bool selected = greater ? m > level2 : m < level2;
    // A zero element being raised has no direction. Its real part becomes the level and it is then
    // handled as unselected, so the near-1 factor of level2 leaves it at about (level, 0).
    if (!greater && selected && m == 0.0f) {
      re += level;
      selected = false;
    }
    // Selected elements take the factor level / sqrt(m) and land on the level's circle. For
    // example, level 2 and (3, 4) give m 25, a factor of about 0.4 and a result of about (1.2,
    // 1.6).
    const float s = RefinedFactor(selected ? m : level2, h);
    // Unselected elements get a factor of 1 within the estimate's error;
    // at level 0 they are the zero elements and stay zero.
    dst[2 * i] = re * s;
    dst[2 * i + 1] = im * s;
  }
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void EcThresholdToLevelI16Core_Sse2(int32_t level, const int16_t * src, int16_t * dst, int32_t len, int32_t selector)
{
  const int16_t l = Low16(level);
  // A non-zero selector caps and zero raises. With level 100, selector 1 turns 150 into 100,
  // selector 0 turns 50 into 100, and other values pass.
  Map(src, dst, len, [l, selector](int16_t x) { return selector ? (x > l ? l : x) : (x < l ? l : x); });
}

void EcThresholdToLevelF64Core_Sse2(double level, const double * src, double * dst, int32_t len, int32_t selector)
{
  // Works as the 16-bit kernel does, on full doubles; a NaN fails both comparisons and passes
  // unchanged.
  Map(src, dst, len, [level, selector](double x) { return selector ? (x > level ? level : x) : (x < level ? level : x); });
}

void EcThresholdToLevelInPlaceF64Core_Sse2(double level, double * p, int32_t len, int32_t selector)
{
  // In place is the out-of-place kernel with the same pointer twice, which Map allows.
  EcThresholdToLevelF64Core_Sse2(level, p, p, len, selector);
}

void EcThresholdLtToLevelI32Core_Sse2(const int32_t * src, int32_t * dst, int32_t len, int32_t level)
{
  Map(src, dst, len, [level](int32_t x) { return x < level ? level : x; });
}

void EcThresholdLtToLevelInPlaceI32Core_Sse2(int32_t * p, int32_t len, int32_t level)
{
  for (int32_t i = 0; i < len; ++i)
    if (p[i] < level)
      p[i] = level;
}

void EcThresholdLtF64Core_Sse2(const double * src, double * dst, int32_t len, double level, double value)
{
  // The test is strictly below, so an element equal to the level is kept, and so is a NaN.
  Map(src, dst, len, [level, value](double x) { return x < level ? value : x; });
}

void EcThresholdLtInPlaceF64Core_Sse2(double * p, int32_t len, double level, double value)
{
  EcThresholdLtF64Core_Sse2(p, p, len, level, value);
}

void EcThresholdGtInPlaceF64Core_Sse2(double * p, int32_t len, double level, double value)
{
  // The test is strictly above; an element equal to the level, or a NaN, is kept.
  Map(p, p, len, [level, value](double x) { return x > level ? value : x; });
}

void EcThresholdLtI16Core_Sse2(const int16_t * src, int16_t * dst, int32_t len, int32_t level, int32_t value)
{
  // Level and value are both narrowed, so a level of 65636 acts as 100 and a value of 70000 writes
  // 4464.
  const int16_t l = Low16(level), v = Low16(value);
  Map(src, dst, len, [l, v](int16_t x) { return x < l ? v : x; });
}

void EcThresholdGtI16Core_Sse2(const int16_t * src, int16_t * dst, int32_t len, int32_t level, int32_t value)
{
  const int16_t l = Low16(level), v = Low16(value);
  Map(src, dst, len, [l, v](int16_t x) { return x > l ? v : x; });
}

void EcThresholdLtCplxI16Core_Sse2(const int32_t * src, int32_t * dst, int32_t len, int32_t level, int32_t value)
{
  // l2 is at most 32768^2 = 2^30 and is compared with Magnitude2 in 64 bits; a negative level
  // squares the same as its magnitude.
  const int64_t l = Low16(level), l2 = l * l;
  // value replaces the whole packed word: its low half becomes the real part and its high half the
  // imaginary part.
  Map(src, dst, len, [l2, value](int32_t x) { return Magnitude2(x) < l2 ? value : x; });
}

void EcThresholdGtCplxI16Core_Sse2(const int32_t * src, int32_t * dst, int32_t len, int32_t level, int32_t value)
{
  const int64_t l = Low16(level), l2 = l * l;
  // Above means m > l2, so an element exactly on the level's circle, such as (3, 4) with level 5,
  // is kept.
  Map(src, dst, len, [l2, value](int32_t x) { return Magnitude2(x) > l2 ? value : x; });
}

void EcThresholdLtCplxF64Core_Sse2(const double * src, double * dst, int32_t len, double level, double valueRe,
                                   double valueIm)
{
  const double l2 = level * level;
  // Replaced where m is strictly below level^2. For example, level 2 and (1, 1) give m 2 < 4, so
  // the parts become valueRe and valueIm.
  ComplexF64(src, dst, len, valueRe, valueIm, [l2](double m) { return m < l2; });
}

void EcThresholdLtInPlaceCplxF64Core_Sse2(double * p, int32_t len, double level, double valueRe, double valueIm)
{
  EcThresholdLtCplxF64Core_Sse2(p, p, len, level, valueRe, valueIm);
}

void EcThresholdGtCplxF64Core_Sse2(const double * src, double * dst, int32_t len, double level, double valueRe,
                                   double valueIm)
{
  const double l2 = level * level;
  ComplexF64(src, dst, len, valueRe, valueIm, [l2](double m) { return m > l2; });
}

void EcThresholdGtInPlaceCplxF64Core_Sse2(double * p, int32_t len, double level, double valueRe, double valueIm)
{
  EcThresholdGtCplxF64Core_Sse2(p, p, len, level, valueRe, valueIm);
}

void EcThresholdLtGtOutOfPlaceF32Core_Sse2(const float * src, float * dst, int32_t len, float levelLt, float valueLt,
                                           float levelGt, float valueGt)
{
  // The Lt test runs first, so if levelLt exceeds levelGt, an element below levelLt takes valueLt
  // even when it is also above levelGt; a NaN passes through.
  Map(src, dst, len, [=](float x) { return x < levelLt ? valueLt : x > levelGt ? valueGt : x; });
}

void EcThresholdLtGtOutOfPlaceF64Core_Sse2(const double * src, double * dst, int32_t len, double levelLt,
                                           double valueLt, double levelGt, double valueGt)
{
  Map(src, dst, len, [=](double x) { return x < levelLt ? valueLt : x > levelGt ? valueGt : x; });
}

void EcThresholdLtGtOutOfPlaceI16Core_Sse2(const int16_t * src, int16_t * dst, int32_t len, int32_t levelLt,
                                           int32_t valueLt, int32_t levelGt, int32_t valueGt)
{
  const int16_t lt = Low16(levelLt), vlt = Low16(valueLt), gt = Low16(levelGt), vgt = Low16(valueGt);
  Map(src, dst, len, [=](int16_t x) { return x < lt ? vlt : x > gt ? vgt : x; });
}

void EcThresholdLtGtInPlaceI16Core_Sse2(int16_t * p, int32_t len, int32_t levelLt, int32_t valueLt, int32_t levelGt,
                                        int32_t valueGt)
{
  EcThresholdLtGtOutOfPlaceI16Core_Sse2(p, p, len, levelLt, valueLt, levelGt, valueGt);
}

void EcThresholdMagnitudeCplxI16Core_Sse2(int32_t level, const int16_t * src, int16_t * dst, int32_t len,
                                          int32_t selector)
{
  // l2 comes from the low 16 bits of the level. Any non-zero selector selects elements above it,
  // unlike MagnitudeF32, where only 1 does.
  const int64_t l = Low16(level), l2 = l * l;
  const bool greater = selector != 0;
  for (int32_t i = 0; i < len; ++i) {
    const int16_t re = src[2 * i], im = src[2 * i + 1];
    const int64_t m = int64_t(re) * re + int64_t(im) * im;
    const bool selected = greater ? m > l2 : m < l2;
    if (!selected) {
      dst[2 * i] = re;
      dst[2 * i + 1] = im;
    } else if (m == 0) {
      dst[2 * i] = static_cast<int16_t>(l);
      dst[2 * i + 1] = 0;
    } else {
      // f is |level| / |element|; for example, level 5 and (6, 8) give m 100, f 0.5 and the result
      // (3, 4). Raising (selector 0) rounds the parts away from zero, and lowering cuts them
      // toward zero.
      const double f = sqrt(double(l2) / double(m));
      dst[2 * i] = Rescaled(re, f, !greater);
      dst[2 * i + 1] = Rescaled(im, f, !greater);
    }
  }
}

void EcThresholdMagnitudeCplxF64Core_Sse2(double level, const double * src, double * dst, int32_t len, int32_t selector)
{
  const double l2 = level * level;
  const bool greater = selector != 0;
  for (int32_t i = 0; i < len; ++i) {
    const double re = src[2 * i], im = src[2 * i + 1];
    const double m = re * re + im * im;
    // A NaN m fails both tests, so the element is copied as it is.
    const bool selected = greater ? m > l2 : m < l2;
    if (!selected) {
      dst[2 * i] = re;
      dst[2 * i + 1] = im;
    } else if (m == 0.0) {
      dst[2 * i] = level;
      dst[2 * i + 1] = 0.0;
    } else {
      // f depends only on level^2, so a negative level scales like its magnitude, while a raised
      // zero element becomes (level, 0) with the level's sign.
      const double f = sqrt(l2 / m);
      dst[2 * i] = re * f;
      dst[2 * i + 1] = im * f;
    }
  }
}

void EcThresholdMagnitudeCplxF32Core_Sse3(float level, const float * src, float * dst, int32_t len, int32_t selector)
{
  MagnitudeF32(level, src, dst, len, selector);
}

// MagnitudeF32 reads both parts of an element before writing either, so it works in place.
void EcThresholdMagnitudeInPlaceCplxF32Core_Sse3(float level, float * p, int32_t len, int32_t selector)
{
  MagnitudeF32(level, p, p, len, selector);
}

void EcThresholdLtCplxF32Core_Sse3(const float * src, float * dst, int32_t len, float level, float valueRe,
                                   float valueIm)
{
  const float l2 = level * level;
  for (int32_t i = 0; i < len; ++i) {
    const float re = src[2 * i], im = src[2 * i + 1];
    // A NaN m makes the test false and keeps the element.
    const bool below = re * re + im * im < l2;
    dst[2 * i] = below ? valueRe : re;
    dst[2 * i + 1] = below ? valueIm : im;
  }
}

void EcThresholdGtCplxF32Core_Sse3(const float * src, float * dst, int32_t len, float level, float valueRe,
                                   float valueIm)
{
  const float l2 = level * level;
  for (int32_t i = 0; i < len; ++i) {
    const float re = src[2 * i], im = src[2 * i + 1];
    // The test is written as m <= l2 with the outcomes swapped, so a NaN m counts as above and is
    // replaced, whereas the double Gt kernel keeps it.
    const bool within = re * re + im * im <= l2;
    dst[2 * i] = within ? re : valueRe;
    dst[2 * i + 1] = within ? im : valueIm;
  }
}

void EcThresholdGtToLevelI32Core_Sse2(const int32_t * src, int32_t * dst, int32_t len, int32_t level)
{
  // Caps at the level; with level 10, 12 gives 10, while 10 and -50 stay.
  Map(src, dst, len, [level](int32_t x) { return x > level ? level : x; });
}

void EcThresholdGtToLevelInPlaceI32Core_Sse2(int32_t * p, int32_t len, int32_t level)
{
  for (int32_t i = 0; i < len; ++i)
    if (p[i] > level)
      p[i] = level;
}

void EcThresholdLtGtOutOfPlaceI32Core_Sse2(const int32_t * src, int32_t * dst, int32_t len, int32_t levelLt,
                                           int32_t valueLt, int32_t levelGt, int32_t valueGt)
{
  Map(src, dst, len, [=](int32_t x) { return x < levelLt ? valueLt : x > levelGt ? valueGt : x; });
}

void EcThresholdLtGtInPlaceI32Core_Sse2(int32_t * p, int32_t len, int32_t levelLt, int32_t valueLt, int32_t levelGt,
                                        int32_t valueGt)
{
  EcThresholdLtGtOutOfPlaceI32Core_Sse2(p, p, len, levelLt, valueLt, levelGt, valueGt);
}

// mode 1 caps at the level, any other raises to it; a NaN gives the level.
void EcThresholdToLevelF32Core_Sse3(float level, const float * src, float * dst, int32_t len, int32_t mode)
{
  // The keep tests are x <= level and x >= level, which is why a NaN gets the level. With level 1,
  // mode 1 turns 2 into 1 and mode 0 turns 0.5 into 1.
  Map(src, dst, len, [level, mode](float x) { return mode == 1 ? (x <= level ? x : level) : (x >= level ? x : level); });
}

void EcThresholdToLevelInPlaceF32Core_Sse3(float level, float * p, int32_t len, int32_t mode)
{
  EcThresholdToLevelF32Core_Sse3(level, p, p, len, mode);
}

void EcClipSymmetricF32Core_Sse2(const float * src, float * dst, int32_t len, const float * level)
{
  // The level is read once through the pointer. With a negative level the floor lies above the
  // cap, so every output becomes -level.
  const float l = *level, low = 0.0f - l;
  Map(src, dst, len, [l, low](float x) {
    const float capped = x <= l ? x : l;   // a NaN gives the level
    return capped >= low ? capped : low;
  });
}

void EcClipSymmetricF64Core_Sse2(const double * src, double * dst, int32_t len, const double * level)
{
  const double l = *level, low = 0.0 - l;
  Map(src, dst, len, [l, low](double x) {
    // Same order as the float kernel: the cap comes first, so a NaN takes the level, then the
    // floor.
    const double capped = x <= l ? x : l;
    return capped >= low ? capped : low;
  });
}

void EcClipSymmetricI16Core_Sse2(const int16_t * src, int16_t * dst, int32_t len, int32_t level)
{
  // low is -l narrowed back to 16 bits. The cap is tested before the floor: with level 100, 200
  // gives 100 and -200 gives -100.
  const int16_t l = Low16(level), low = static_cast<int16_t>(0 - l);
  Map(src, dst, len, [l, low](int16_t x) { return x > l ? l : x < low ? low : x; });
}

void EcClipSymmetricI32Core_Sse2(const int32_t * src, int32_t * dst, int32_t len, int32_t level)
{
  // Cap before floor: with level 10, 15 gives 10, -15 gives -10 and 7 stays.
  Map(src, dst, len, [level](int32_t x) { return x > level ? level : x < -level ? -level : x; });
}

void EcThresholdLtAbsF64Core_Sse2(const double * src, double * dst, int32_t len, const double * level)
{
  // With level 3, 1.5 gives 3, -1.5 gives -3, -0.0 gives -3 and 5 stays 5.
  const double l = *level;
  Map(src, dst, len, [l](double x) {
    // The magnitude raised to the level (a NaN gives the level), the sign
    // bit put back.
    const double a = fabs(x);
    return copysign(a >= l ? a : l, x);
  });
}

void EcThresholdLtAbsI16Core_Sse2(const int16_t * src, int16_t * dst, int32_t len, int32_t level)
{
  // The level is narrowed to 16 bits, then held in 32 bits, so the comparison with |x| is done in
  // int.
  const int32_t l = Low16(level);
  Map(src, dst, len, [l](int16_t x) {
    // An element is kept when the level is 0, when x is -32768, or when |x| reaches the level; a
    // negative level makes every |x| reach it. Otherwise, with level 5, 3 gives 5, -3 gives -5 and
    // 0 gives 5.
    if (l == 0 || x == INT16_MIN || (x < 0 ? -x : x) >= l)
      return x;
    return static_cast<int16_t>(x < 0 ? -l : l);
  });
}

void EcThresholdLtAbsI32Core_Sse2(const int32_t * src, int32_t * dst, int32_t len, int32_t level)
{
  // Non-negative values are raised to the level, with 0 going to +level; negative values go to
  // -level unless they are below it. With level 5, 3 gives 5, -3 gives -5 and -8 stays.
  Map(src, dst, len, [level](int32_t x) { return x >= 0 ? (x > level ? x : level) : (x < -level ? x : -level); });
}

void EcMulComplexByRealOutOfPlaceF32Core_Sse2(const float * real, const float * complex, float * dst, int32_t len)
{
  // real holds len factors, and complex and dst hold len pairs. dst may be complex itself, since
  // each pair's parts are read just before their own slots are written.
  for (int32_t i = 0; i < len; ++i) {
    dst[2 * i] = real[i] * complex[2 * i];
    dst[2 * i + 1] = real[i] * complex[2 * i + 1];
  }
}

} // extern "C"
