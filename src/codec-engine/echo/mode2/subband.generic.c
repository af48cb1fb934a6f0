// The generic copy of the subband filter: exact 64-bit products, sums that
// wrap, shifts toward minus infinity.
#include "codec-engine/echo/mode2/subband.h"

static int64_t Product(int32_t a, int32_t b)
{
  return (int64_t)a * b;
}

// 64-bit sums that wrap instead of overflowing.
static int64_t Wrapped(int64_t a, int64_t b)
{
  return (int64_t)((uint64_t)a + (uint64_t)b);
}

int32_t EcMode2SubbandFilter_Generic(const int32_t * const * x, const int32_t * const * w, int32_t partitions,
                                     int32_t * y, int32_t first, int32_t end, int32_t shift)
{
  if (!x || !w || !y)
    return EngineNullPointer;
  const int32_t status = EcSubbandCheckRange(partitions, first, end, shift);
  if (status != EngineOk)
    return status;
  for (int32_t k = first; k < end; ++k) {
    int64_t re = 0, im = 0;
    for (int32_t i = 0; i < partitions; ++i) {
      const int32_t * a = x[i] + 2 * k;
      const int32_t * b = w[i] + 2 * k;
      // Complex multiply-accumulate of x_i[k] w_i[k] over the partitions; each product is exact,
      // and only the sums wrap.
      re = Wrapped(re, Wrapped(Product(a[0], b[0]), -Product(a[1], b[1])));
      im = Wrapped(im, Wrapped(Product(a[0], b[1]), Product(a[1], b[0])));
    }
    // The arithmetic shift floors, then the low 32 bits are kept: re 3 with shift 1 gives 1.
    y[2 * k] = (int32_t)(re >> shift);
    y[2 * k + 1] = (int32_t)(im >> shift);
  }
  return EngineOk;
}

// One coefficient part moved by the product p at net shift d.
static int32_t Moved(int32_t old, int64_t p, int32_t d)
{
  // For d >= 0, the product is rounded by adding 2^(d-1) (no rounding when d is 0 or 1), shifted,
  // and added to old with 32-bit wrap.
  if (d >= 0) {
    const int64_t r = d >= 2 ? (int64_t)1 << (d - 1) : 0;
    return (int32_t)((uint32_t)old + (uint32_t)(Wrapped(p, r) >> d));
  }
  // For d < 0, the product is scaled up by 2^-d. The increment is held near plus or minus 2^32
  // when that scaling would leave 64 bits, and the sum is held within the int32 range.
  const int32_t s = -d;
  const int64_t bound = INT64_MAX >> s;
  const int64_t increment = p >= bound ? 4294967294LL : p <= -bound ? -4294967296LL : p * ((int64_t)1 << s);
  const int64_t sum = old + increment;
  return (int32_t)(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

int32_t EcMode2SubbandAdapt_Generic(const int32_t * const * x, const int32_t * e, int32_t * const * w,
                                    int32_t partitions, int32_t * g, const int32_t * steps, int32_t first,
                                    int32_t end, int32_t shift)
{
  if (!steps || !x || !e || !w || !g)
    return EngineNullPointer;
  int32_t status = EcSubbandCheckRange(partitions, first, end, shift);
  if (status == EngineOk)
    status = EcSubbandCheckSteps(steps, first, end, shift);
  if (status != EngineOk)
    return status;
  // Every check runs before anything is written, so a refusal leaves g and w as they were.
  for (int32_t k = first; k < end; ++k) {
    // d is the step's net shift, already checked to lie in -63 .. 63.
    const int32_t m = steps[2 * k], d = steps[2 * k + 1] - shift - 31;
    // The Q31 product is rounded by adding 2^30 and flooring: m = 2^30 (0.5) and e = 1000 give
    // 1001 * 2^30 >> 31 = 500.
    const int32_t gr = (int32_t)(Wrapped(Product(m, e[2 * k]), (int64_t)1 << 30) >> 31);
    const int32_t gi = (int32_t)(Wrapped(Product(m, e[2 * k + 1]), (int64_t)1 << 30) >> 31);
    g[2 * k] = gr;
    g[2 * k + 1] = gi;
    for (int32_t i = 0; i < partitions; ++i) {
      const int32_t * a = x[i] + 2 * k;
      int32_t * c = w[i] + 2 * k;
      // The bin's g times the conjugate of x_i[k].
      const int64_t pr = Wrapped(Product(gr, a[0]), Product(gi, a[1]));
      const int64_t pi = Wrapped(Product(gi, a[0]), -Product(gr, a[1]));
      c[0] = Moved(c[0], pr, d);
      c[1] = Moved(c[1], pi, d);
    }
  }
  return EngineOk;
}
