// The SIMD copies of the floored reciprocals: four reciprocals per division
// through the product of four, with direct division where that product
// cannot be trusted.
#include "codec-engine/echo/residual_vectors/residual_vectors.h"

#include <emmintrin.h>
#include <math.h>
#include <string.h>

namespace {

constexpr uint32_t exceptionFlags = 0x003f;
constexpr uint32_t precisionFlag = 0x0020;
constexpr uint32_t denormalsAreZero = 0x0040;
constexpr uint32_t fiveMasks = 0x0f80;   // invalid, denormal, divide, overflow, underflow

// Masks the exceptions the loop may raise for the length of one call; flags
// raised meanwhile are discarded, a precision flag alone is kept.
class MaskedExceptions {
public:
  MaskedExceptions() : saved_(_mm_getcsr())
  {
    if ((saved_ & fiveMasks) != fiveMasks)
      _mm_setcsr((saved_ | fiveMasks) & ~(exceptionFlags | denormalsAreZero));
  }
  ~MaskedExceptions()
  {
    if ((_mm_getcsr() ^ saved_) & ~(precisionFlag | denormalsAreZero))
      _mm_setcsr(saved_ & ~denormalsAreZero);
  }
  MaskedExceptions(const MaskedExceptions &) = delete;
  MaskedExceptions & operator=(const MaskedExceptions &) = delete;

private:
  uint32_t saved_;
};

bool AnyNan(__m128d a, __m128d b)
{
  return (_mm_movemask_pd(_mm_cmpunord_pd(a, a)) | _mm_movemask_pd(_mm_cmpunord_pd(b, b))) != 0;
}

bool AnyZero(__m128d q)
{
  return _mm_movemask_pd(_mm_cmpeq_pd(q, _mm_setzero_pd())) != 0;
}

// The element's magnitude raised to the floor (the floor for a NaN), its
// sign kept.
__m128d Floored(__m128d x, __m128d floor)
{
  const __m128d signBit = _mm_set1_pd(-0.0);
  return _mm_or_pd(_mm_max_pd(_mm_andnot_pd(signBit, x), floor), _mm_and_pd(x, signBit));
}

// Direct division of count elements; in the plain path a zero element is
// reported.
template <bool floored>
bool Direct(const double * src, double * dst, int32_t count, __m128d floor)
{
  bool zero = false;
  for (int32_t i = 0; i < count; ++i) {
    const __m128d x = _mm_load_sd(src + i);
    if (!floored)
      zero |= src[i] == 0.0;
    _mm_store_sd(dst + i, _mm_div_sd(_mm_set1_pd(1.0), floored ? Floored(x, floor) : x));
  }
  return zero;
}

template <bool floored>
__m128d Prepared(const double * p, __m128d floor)
{
  const __m128d x = _mm_loadu_pd(p);
  return floored ? Floored(x, floor) : x;
}

// One path of the loop. The head element brings the aligning pointer (the
// source for the SSE2 copy, the destination for the later ones) to 16 bytes.
template <bool floored>
bool Reciprocals(const double * src, double * dst, int32_t n, __m128d floor, bool alignOnSource)
{
  const __m128d one = _mm_set1_pd(1.0);
  bool zero = false;
  int32_t i = 0;
  const uintptr_t aligning = alignOnSource ? reinterpret_cast<uintptr_t>(src) : reinterpret_cast<uintptr_t>(dst);
  if (aligning & 8) {
    zero |= Direct<floored>(src, dst, 1, floor);
    i = 1;
  }
  for (; n - i >= 8; i += 8) {
    const __m128d r0 = Prepared<floored>(src + i, floor), r1 = Prepared<floored>(src + i + 2, floor);
    const __m128d r2 = Prepared<floored>(src + i + 4, floor), r3 = Prepared<floored>(src + i + 6, floor);
    const __m128d p01 = _mm_mul_pd(r0, r1), p23 = _mm_mul_pd(r2, r3);
    const __m128d q = _mm_div_pd(one, _mm_mul_pd(p01, p23));
    const __m128d a = _mm_mul_pd(p23, q), b = _mm_mul_pd(p01, q);
    // A zero or an infinity among a lane's four elements (plain path), or a
    // product past the double range (floor path): divide one by one.
    if (floored ? AnyZero(q) : AnyNan(a, b)) {
      zero |= Direct<floored>(src + i, dst + i, 8, floor);
      continue;
    }
    _mm_storeu_pd(dst + i, _mm_mul_pd(r1, a));
    _mm_storeu_pd(dst + i + 2, _mm_mul_pd(r0, a));
    _mm_storeu_pd(dst + i + 4, _mm_mul_pd(r3, b));
    _mm_storeu_pd(dst + i + 6, _mm_mul_pd(r2, b));
  }
  if (n - i >= 4) {
    const __m128d r0 = Prepared<floored>(src + i, floor), r1 = Prepared<floored>(src + i + 2, floor);
    const __m128d q = _mm_div_pd(one, _mm_mul_pd(r0, r1));
    const __m128d inverse0 = _mm_mul_pd(r1, q), inverse1 = _mm_mul_pd(r0, q);
    if (floored ? AnyZero(q) : AnyNan(inverse0, inverse1))
      zero |= Direct<floored>(src + i, dst + i, 4, floor);
    else {
      _mm_storeu_pd(dst + i, inverse0);
      _mm_storeu_pd(dst + i + 2, inverse1);
    }
    i += 4;
  }
  zero |= Direct<floored>(src + i, dst + i, n - i, floor);
  return zero;
}

int32_t Core(double floor, const double * src, double * dst, int32_t n, bool alignOnSource)
{
  const MaskedExceptions masked;
  // A NaN floor takes the plain path too.
  if (!(floor > 0.0))
    return Reciprocals<false>(src, dst, n, _mm_setzero_pd(), alignOnSource) ? 1 : 0;
  Reciprocals<true>(src, dst, n, _mm_set1_pd(floor), alignOnSource);
  return 0;
}

int32_t Entry(const double * src, double * dst, int32_t n, double floor,
              int32_t (*core)(double, const double *, double *, int32_t))
{
  if (!src || !dst)
    return EcNullPointer;
  if (n < 1)
    return EcBadLength;
  if (floor < 0.0)
    return EcBadLevel;
  return core(floor, src, dst, n) != 0 ? static_cast<int32_t>(EcWarningZero) : static_cast<int32_t>(EngineOk);
}

} // namespace

extern "C" {

int32_t EcReciprocalF64Core_Sse2(double floor, const double * src, double * dst, int32_t n)
{
  return Core(floor, src, dst, n, true);
}

int32_t EcReciprocalF64Core_Sse3(double floor, const double * src, double * dst, int32_t n)
{
  return Core(floor, src, dst, n, false);
}

int32_t EcReciprocalF64_Sse2(const double * src, double * dst, int32_t n, double floor)
{
  return Entry(src, dst, n, floor, EcReciprocalF64Core_Sse2);
}

int32_t EcReciprocalInPlaceF64_Sse2(double * p, int32_t n, double floor)
{
  return Entry(p, p, n, floor, EcReciprocalF64Core_Sse2);
}

int32_t EcReciprocalF64_Sse3(const double * src, double * dst, int32_t n, double floor)
{
  return Entry(src, dst, n, floor, EcReciprocalF64Core_Sse3);
}

int32_t EcReciprocalInPlaceF64_Sse3(double * p, int32_t n, double floor)
{
  return Entry(p, p, n, floor, EcReciprocalF64Core_Sse3);
}

// One float reciprocal by the refined estimate, exact (one / y) where the
// estimate cannot serve (zero, infinite, NaN or subnormal values).
static float RefinedReciprocal(float y, float one)
{
  const float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(y)));
  const float a = fabsf(y);
  if (!(a >= 1.1754944e-38f) || a == INFINITY)
    return one / y;
  return r * (2.0f - y * r);
}

// A group of four floats, or the last one to three widened by repeating
// harmless values, through a step of four.
extern "C++" {
namespace {
template <class Step>
void ByFours(const float * src, float * dst, int32_t n, float filler, int components, Step step)
{
  const int32_t group = 4 * components;
  int32_t i = 0;
  for (; i + group <= components * n; i += group)
    step(src + i, dst + i);
  if (i == components * n)
    return;
  float in[8], out[8];
  for (int32_t k = 0; k < group; ++k)
    in[k] = i + k < components * n ? src[i + k] : components == 1 ? filler : src[components * n - 2 + k % 2];
  step(in, out);
  memcpy(dst + i, out, sizeof(float) * static_cast<size_t>(components * n - i));
}
} // namespace
} // extern "C++"

void EcReciprocalF32FloorStep_Sse3(const float * src, float * dst, float floor)
{
  for (int k = 0; k < 4; ++k) {
    const float y = src[k];
    dst[k] = RefinedReciprocal(copysignf(fabsf(y) >= floor ? fabsf(y) : floor, y), 1.0f);
  }
}

int32_t EcReciprocalF32Step_Sse3(const float * src, float * dst, float one)
{
  int32_t zero = 0;
  for (int k = 0; k < 4; ++k) {
    zero |= src[k] == 0.0f;
    dst[k] = RefinedReciprocal(src[k], one);
  }
  return zero;
}

int32_t EcReciprocalF32Core_Sse3(float floor, const float * src, float * dst, int32_t n)
{
  const MaskedExceptions masked;
  const bool plain = floor == 0.0f && !signbit(floor);
  int32_t zero = 0;
  ByFours(src, dst, n, 2.0f, 1, [&](const float * in, float * out) {
    if (plain)
      zero |= EcReciprocalF32Step_Sse3(in, out, 1.0f);
    else
      EcReciprocalF32FloorStep_Sse3(in, out, floor);
  });
  return zero ? static_cast<int32_t>(EcWarningZero) : 0;
}

void EcReciprocalCplxF32FloorStep_Sse3(const float * src, float * re, float * im, float floor)
{
  const float floor2 = floor * floor;
  for (int k = 0; k < 4; ++k) {
    float x = src[2 * k];
    const float y = src[2 * k + 1];
    float m = x * x + y * y;
    float q;
    if (m >= floor2) {
      q = RefinedReciprocal(m, 1.0f);
    } else {
      if (m == 0.0f) {
        m = 1.0f;
        x = copysignf(1.0f, x);
      }
      // 1 / (|z| floor): the reciprocal raised to the floor's magnitude.
      q = 1.0f / sqrtf(m * floor2);
    }
    re[k] = x * q;
    im[k] = -y * q;
  }
}

int32_t EcReciprocalCplxF32Step_Sse3(const float * src, float * re, float * im)
{
  int32_t zero = 0;
  for (int k = 0; k < 4; ++k) {
    float x = src[2 * k];
    const float y = src[2 * k + 1];
    const float m = x * x + y * y;
    float q;
    if (m == 0.0f) {
      zero = 1;
      x = copysignf(INFINITY, x);
      q = 0.5f;
    } else {
      q = RefinedReciprocal(m, 1.0f);
    }
    re[k] = x * q;
    im[k] = -y * q;
  }
  return zero;
}

int32_t EcReciprocalCplxF32Core_Sse3(float floor, const float * src, float * dst, int32_t n)
{
  int32_t zero = 0;
  ByFours(src, dst, n, 0.0f, 2, [&](const float * in, float * out) {
    float re[4], im[4];
    if (floor == 0.0f)
      zero |= EcReciprocalCplxF32Step_Sse3(in, re, im);
    else
      EcReciprocalCplxF32FloorStep_Sse3(in, re, im, floor);
    for (int k = 0; k < 4; ++k) {
      out[2 * k] = re[k];
      out[2 * k + 1] = im[k];
    }
  });
  return zero;
}

// The plain path of one complex double: conj(z) / |z|^2, (+infinity, -im)
// for a zero.
static int32_t PlainCplxF64(const double * z, double * out)
{
  const double re = z[0], im = z[1];
  const double m = re * re + im * im;
  if (m == 0.0) {
    out[0] = INFINITY;
    out[1] = -im;
    return 1;
  }
  out[0] = re / m;
  out[1] = -im / m;
  return 0;
}

int32_t EcReciprocalCplxF64Step_Sse2(const double * src, double * dst)
{
  int32_t zero = 0;
  for (int k = 0; k < 4; ++k)
    zero |= PlainCplxF64(src + 2 * k, dst + 2 * k);
  return zero;
}

// Element by element in double precision: no product of four squared
// magnitudes that could leave the double range.
int32_t EcReciprocalCplxF64Core_Sse2(double floor, const double * src, double * dst, int32_t n)
{
  const MaskedExceptions masked;
  uint64_t bits;
  memcpy(&bits, &floor, sizeof bits);
  const bool plain = (bits >> 32) == 0;
  int32_t zero = 0;
  if (plain) {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
      zero |= EcReciprocalCplxF64Step_Sse2(src + 2 * i, dst + 2 * i);
    for (; i < n; ++i)
      zero |= PlainCplxF64(src + 2 * i, dst + 2 * i);
    return zero;
  }
  const double c = 1.0 / (floor * floor);
  for (int32_t i = 0; i < n; ++i) {
    const double re = src[2 * i], im = src[2 * i + 1];
    const double m = re * re + im * im;
    if (m == 0.0) {
      dst[2 * i] = 1.0 / floor;
      dst[2 * i + 1] = 0.0;
      continue;
    }
    double g = 1.0 / m;
    if (g >= c)
      g = sqrt(g * c);
    dst[2 * i] = re * g;
    dst[2 * i + 1] = -im * g;
  }
  return zero;
}

} // extern "C"
