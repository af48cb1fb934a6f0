/*
 * Computes cross- and auto-correlations of float vectors with real FFTs, through one table of
 * function pointers per processor slot so that each step of a route runs that slot's code. Each
 * route sizes a power-of-two transform, lets a Transform own the spec, work buffer and float
 * blocks, zero-pads the inputs with Window, multiplies one spectrum by the conjugate of the other
 * and runs the scaled inverse. Nothing reaches dst when set-up or allocation fails.
 */
#include "codec-engine/correlation/correlation_fft.h"

#include "codec-engine/core/status.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/realfft/pack_product.h"
#include "codec-engine/realfft/real_ccs.h"
#include "codec-engine/realfft/real_spec.h"
#include "codec-engine/realfft/signal_memory.h"

namespace {

// What one slot's routes call.
struct RouteCopy
{
  int32_t (*initAlloc)(FftRealSpec ** spec, int32_t order, int32_t flag, int32_t hint);
  int32_t (*forward)(const float * src, float * dst, const FftRealSpec * spec, uint8_t * work);
  int32_t (*inverse)(const float * src, float * dst, const FftRealSpec * spec, uint8_t * work);
  // The product lands in the second argument; each route runs the inverse from that buffer.
  int32_t (*mulPackConj)(const float * a, float * b, int32_t len);
  int32_t (*flip)(float * data, int32_t len);
  int32_t (*copy)(const float * src, float * dst, int32_t len);
  int32_t (*zero)(float * dst, int32_t len);
};

// The order of the smallest power of two not below n, at least 1.
int32_t OrderAbove(int64_t n)
{
  // An n of 0 to 2 gives order 1, size 2; n = 5 gives order 3, size 8.
  int32_t order = 1;
  while ((int64_t(1) << order) < n)
    ++order;
  return order;
}

// A specification with the inverse scaled by 1/N, its work buffer and a float
// block, released together.
class Transform
{
  public:
    Transform(const RouteCopy & copy, int32_t order, int32_t blockFloats)
    {
      // Flag 2 requests the inverse scaled by 1/N, so no separate division follows.
      status = copy.initAlloc(&spec, order, 2, 0);
      if (status != EngineOk)
        return;
      int32_t bytes = 0;
      FftRealGetBufSize(spec, &bytes);
      if (bytes > 0)
        work = static_cast<uint8_t *>(SignalMalloc_Generic(bytes));
      floats = SignalMallocF32(blockFloats);
      if ((bytes > 0 && !work) || !floats)
        status = EngineOutOfMemory;
    }
    ~Transform()
    {
      SignalFree_Generic(floats);
      SignalFree_Generic(work);
      if (spec)
        FftRealFree(spec);
    }
    Transform(const Transform &) = delete;
    Transform & operator=(const Transform &) = delete;

    int32_t status = EngineOk;
    FftRealSpec * spec = nullptr;
    uint8_t * work = nullptr;
    float * floats = nullptr;
};

// n floats of src from position `from` (zeros where it lies outside
// 0 .. len - 1) into a block of size floats, zeros behind.
void Window(const RouteCopy & copy, const float * src, int32_t len, int64_t from, float * block, int32_t size)
{
  // With from = -2, size = 8 and len = 3, src[0..2] is copied to block[2..4] and the rest stays
  // zero.
  const int64_t start = from < 0 ? 0 : from;
  const int64_t end = from + size < len ? from + size : len;
  copy.zero(block, size);
  if (end > start)
    copy.copy(src + start, block + (start - from), int32_t(end - start));
}

int32_t CrossCorrComparable(const RouteCopy & copy, const float * src1, int32_t len1, const float * src2,
                            int32_t len2, float * dst, int32_t count, int32_t offset)
{
  // An n of at least len1 + len2 - 1 keeps every lag clear of the circular wrap: lengths 3 and 4
  // give n = 8.
  const int32_t order = OrderAbove(int64_t(len1) + len2 - 1), n = int32_t(1) << order;
  Transform t(copy, order, 2 * n);
  if (t.status != EngineOk)
    return t.status;
  float * a = t.floats;
  float * b = t.floats + n;
  Window(copy, src1, len1, 0, a, n);
  Window(copy, src2, len2, 1 - int64_t(len1), b, n);
  copy.forward(a, a, t.spec, t.work);
  copy.forward(b, b, t.spec, t.work);
  copy.mulPackConj(b, a, n);
  copy.inverse(a, b, t.spec, t.work);
  copy.copy(b + offset, dst, count);
  return EngineOk;
}

// c[j] = sum s[k] l[k + j - (ls - 1)], j = offset .. offset + count - 1, by
// blocks of h = N - ls + 1 values.
int32_t CrossCorrBlocks(const RouteCopy & copy, const float * s, int32_t ls, const float * l, int32_t ll,
                        float * dst, int32_t count, int32_t offset)
{
  // Here n is at least 4 ls, so each block yields h = n - ls + 1 lags, over three quarters of n:
  // ls = 100 gives n = 512 and h = 413.
  const int32_t order = OrderAbove(2 * int64_t(ls)) + 1, n = int32_t(1) << order;
  Transform t(copy, order, 3 * n);
  if (t.status != EngineOk)
    return t.status;
  float * saved = t.floats;
  float * product = t.floats + n;
  float * block = t.floats + 2 * n;
  Window(copy, s, ls, 0, saved, n);
  copy.forward(saved, saved, t.spec, t.work);
  const int64_t h = n - ls + 1, full = int64_t(ls) + ll - 1, end = int64_t(offset) + count;
  // Blocks start at multiples of h, so the first reaches back to the block holding offset and
  // block edges never depend on offset.
  for (int64_t p = offset - offset % h; p < full && p < end; p += h) {
    Window(copy, l, ll, p - (ls - 1), block, n);
    copy.forward(block, block, t.spec, t.work);
    // The product overwrites its second argument, so saved is copied for each block to serve the
    // next.
    copy.copy(saved, product, n);
    copy.mulPackConj(block, product, n);
    copy.inverse(product, product, t.spec, t.work);
    const int64_t from = p > offset ? p : offset;
    const int64_t to = p + h < end ? p + h : end;
    copy.copy(product + (from - p), dst + (from - offset), int32_t(to - from));
  }
  return EngineOk;
}

int32_t CrossCorr(const RouteCopy & copy, const float * src1, int32_t len1, const float * src2, int32_t len2,
                  float * dst, int32_t count, int32_t offset)
{
  const int32_t shorter = len1 < len2 ? len1 : len2, longer = len1 < len2 ? len2 : len1;
  // One whole transform is used below three times the shorter length: 100 against 250 stays here,
  // 100 against 300 does not.
  if (longer < 3 * int64_t(shorter))
    return CrossCorrComparable(copy, src1, len1, src2, len2, dst, count, offset);
  if (len1 < len2)
    return CrossCorrBlocks(copy, src1, len1, src2, len2, dst, count, offset);
  // With the roles exchanged the lags run backwards.
  const int32_t full = len1 + len2 - 1;
  // Lag j becomes full - 1 - j: full = 10, offset = 2, count = 3 asks for lags 2 to 4, which are
  // computed as 5 to 7 and then flipped.
  const int32_t status = CrossCorrBlocks(copy, src2, len2, src1, len1, dst, count, full - offset - count);
  if (status == EngineOk)
    copy.flip(dst, count);
  return status;
}

int32_t AutoCorr(const RouteCopy & copy, const float * src, int32_t len, float * dst, int32_t lags)
{
  // A len of 300 gives order 10 and n = 1024, so lags below len never wrap.
  const int32_t order = OrderAbove(2 * int64_t(len)), n = int32_t(1) << order;
  Transform t(copy, order, n);
  if (t.status != EngineOk)
    return t.status;
  Window(copy, src, len, 0, t.floats, n);
  copy.forward(t.floats, t.floats, t.spec, t.work);
  copy.mulPackConj(t.floats, t.floats, n);
  copy.inverse(t.floats, t.floats, t.spec, t.work);
  copy.copy(t.floats, dst, lags);
  return EngineOk;
}

} // namespace

// Each slot gets a static route table and two C-linkage entry points that pass it to the shared
// routes.
#define CORRELATION_FFT_COPY(suffix, product) \
  static const RouteCopy route##suffix = { FftRealInitAlloc_##suffix, FftRealForwardPack_##suffix, \
                                          FftRealInversePack_##suffix, MulPackConjF32_##product, \
                                          FlipF32_##suffix, CopyF32_##suffix, ZeroF32_##suffix }; \
  int32_t CrossCorrF32Fft_##suffix(const float * src1, int32_t len1, const float * src2, int32_t len2, \
                                   float * dst, int32_t count, int32_t offset) \
  { \
    return CrossCorr(route##suffix, src1, len1, src2, len2, dst, count, offset); \
  } \
  int32_t AutoCorrF32Fft_##suffix(const float * src, int32_t len, float * dst, int32_t lags) \
  { \
    return AutoCorr(route##suffix, src, len, dst, lags); \
  }

extern "C" {
// The Avx slot reuses the Sse41 spectrum product; its other steps are its own copies.
CORRELATION_FFT_COPY(Generic, Generic)
CORRELATION_FFT_COPY(Sse2, Sse2)
CORRELATION_FFT_COPY(Sse3, Sse3)
CORRELATION_FFT_COPY(Ssse3, Ssse3)
CORRELATION_FFT_COPY(Sse41, Sse41)
CORRELATION_FFT_COPY(Avx, Sse41)
}
