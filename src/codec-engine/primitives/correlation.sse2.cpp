// The SIMD copies of the correlation primitives, slots 1 to 5: the checks,
// the lags without terms cleared, and the direct route through the cores of
// the copy's own slot. The cross-correlation's lags go to the region kernels
// in increasing order: leading lags of growing overlap, middle lags of full
// overlap of the shorter vector, trailing lags of shrinking overlap.
#include "codec-engine/primitives/correlation.h"

#include "codec-engine/core/level.h"
#include "codec-engine/correlation/correlation_fft.h"
#include "codec-engine/correlation/cross_correlation.h"
#include "codec-engine/correlation/cross_correlation_span.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/vector/reductions/auto_correlation.h"

namespace engine::ENGINE_LEVEL {
namespace {

// Signature of the four region kernels, as CrossCorrRegions calls them: two source pointers, a
// term length, a destination pointer and a lag count.
typedef void RegionKernel(const float *, const float *, int32_t, float *, int32_t);

// One slot's cores. CORRELATION_COPIES fills it positionally, so the order of the initializer
// there must match the order of these members.
struct CorrelationCores
{
  // Clears the lags that have no terms, in both entry points.
  int32_t (*zero)(float *, int32_t);
  void (*autoCorrelation)(const float *, int32_t, float *, int32_t);
  RegionKernel * head;
  RegionKernel * midSrc1Longer;
  RegionKernel * midSrc2Longer;
  RegionKernel * main;
  // Takes the clamped lag count, not dstLen, because AutoCorr clears the rest first.
  int32_t (*autoFft)(const float *, int32_t, float *, int32_t);
  // The last argument is the first lag shifted by len1 - 1, as CrossCorr passes it.
  int32_t (*crossFft)(const float *, int32_t, const float *, int32_t, float *, int32_t, int32_t);
};

// Lags at or beyond len have no terms, so they are zeroed, and only min(len, dstLen) lags are
// computed. Example: len 10 and dstLen 16 give lags 10, so dst[10..15] are cleared and 10 lags are
// correlated.
int32_t AutoCorr(const CorrelationCores & cores, const float * src, int32_t len, float * dst, int32_t dstLen)
{
  if (!src || !dst)
    return EngineNullPointer;
  if (len < 1 || dstLen < 1)
    return EngineBadLength;
  const int32_t lags = len < dstLen ? len : dstLen;
  if (lags < dstLen)
    cores.zero(dst + lags, dstLen - lags);
  // The FFT route returns its own status; the direct route always answers EngineOk.
  if (lags >= AutoCorrFftThreshold)
    return cores.autoFft(src, len, dst, lags);
  cores.autoCorrelation(src, len, dst, lags);
  return EngineOk;
}

// count lags from lo on, every one with at least one term.
void CrossCorrRegions(const CorrelationCores & cores, const float * src1, int32_t len1, const float * src2,
                      int32_t len2, float * dst, int32_t count, int32_t lo)
{
  // Moves dst, count and lo together, so each later region starts at the first lag not yet
  // written.
  auto advance = [&](int32_t done) {
    dst += done;
    count -= done;
    lo += done;
  };
  if (len1 > len2) {
    const int32_t d = len1 - len2;
    // Head region of growing overlap. beyond counts the head lags that fall after the requested
    // count, and it shortens the term length and the src1 offset accordingly. Example: len1 5,
    // len2 3 (d 2), lo -4, count 10 give cnt 2 and beyond 0, so head(src1 + 3, src2, 2, dst + 1,
    // 2) runs and lo becomes -2.
    if (lo < -d) {
      const int32_t cnt = -lo - d < count ? -lo - d : count;
      const int32_t beyond = -lo - d - cnt;
      // The kernel receives the address of the region's last lag, dst + cnt - 1, not its first.
      cores.head(src1 + d + beyond + 1, src2, len2 - 1 - beyond, dst + cnt - 1, cnt);
      advance(cnt);
    }
    // Middle lags where all of src2 overlaps src1. Continuing the example: cnt 2,
    // midSrc1Longer(src1 + 2, src2, 3, dst, 2), leaving lo 0 and count 6.
    if (count > 0 && lo < 0) {
      const int32_t cnt = -lo < count ? -lo : count;
      cores.midSrc1Longer(src1 - lo, src2, len2, dst, cnt);
      advance(cnt);
    }
  } else {
    const int32_t d = len2 - len1;
    // With len1 <= len2 the head region is every negative lag, and beyond counts the head lags
    // after the requested count. Example: lo -3 and count 2 give cnt 2, beyond 1, head(src1 + 2,
    // src2, len1 - 2, dst + 1, 2).
    if (lo < 0) {
      const int32_t cnt = -lo < count ? -lo : count;
      const int32_t beyond = -lo - cnt;
      cores.head(src1 + beyond + 1, src2, len1 - 1 - beyond, dst + cnt - 1, cnt);
      advance(cnt);
    }
    // Middle lags 0 .. d - 1, where all of src1 lies inside src2. src2 is advanced by lo.
    if (count > 0 && lo < d) {
      const int32_t cnt = d - lo < count ? d - lo : count;
      cores.midSrc2Longer(src2 + lo, src1, len1, dst, cnt);
      advance(cnt);
    }
  }
  // The remaining lags have shrinking overlap. The term length len2 - lo falls as lo rises, and
  // the precondition keeps it at 1 or more.
  if (count > 0)
    cores.main(src2 + lo, src1, len2 - lo, dst, count);
}

int32_t CrossCorr(const CorrelationCores & cores, const float * src1, int32_t len1, const float * src2, int32_t len2,
                  float * dst, int32_t dstLen, int32_t lowLag)
{
  if (!src1 || !src2 || !dst)
    return EngineNullPointer;
  if (len1 < 1 || len2 < 1 || dstLen < 1)
    return EngineBadLength;
  // The span split marks which requested lags have no terms (leading and trailing zeros) and which
  // have terms (count, starting at span.lowLag).
  const CrossCorrSpan span = CrossCorrSplit(len1, len2, dstLen, lowLag);
  if (span.leadingZeros > 0)
    cores.zero(dst, span.leadingZeros);
  if (span.trailingZeros > 0)
    cores.zero(dst + span.leadingZeros + span.count, span.trailingZeros);
  // When no requested lag has any term, only the cleared zeros are written.
  if (span.count < 1)
    return EngineOk;
  const int32_t shorter = len1 < len2 ? len1 : len2, longer = len1 < len2 ? len2 : len1;
  // Estimates the direct work as count × shorter / longer. Example: count 512, shorter 256 and
  // longer 1024 give 128. The FFT is taken only when the truncated value strictly exceeds the
  // threshold.
  const float estimate = static_cast<float>(span.count) * static_cast<float>(shorter) / static_cast<float>(longer);
  if (static_cast<int32_t>(estimate) > CrossCorrFftThreshold)
    return cores.crossFft(src1, len1, src2, len2, dst + span.leadingZeros, span.count, span.lowLag + len1 - 1);
  CrossCorrRegions(cores, src1, len1, src2, len2, dst + span.leadingZeros, span.count, span.lowLag);
  return EngineOk;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

// For each suffix, builds a static core table and the two extern "C" entry points that check
// arguments and route through it.
#define CORRELATION_COPIES(suffix) \
  static const CorrelationCores cores_##suffix = { \
    ZeroF32_##suffix, AutoCorrF32Direct_##suffix, CrossCorrDirectHead_##suffix, \
    CrossCorrDirectMidSrc1Longer_##suffix, CrossCorrDirectMidSrc2Longer_##suffix, CrossCorrDirectMain_##suffix, \
    AutoCorrF32Fft_##suffix, CrossCorrF32Fft_##suffix \
  }; \
  int32_t AutoCorrF32_##suffix(const float * src, int32_t len, float * dst, int32_t dstLen) \
  { \
    return AutoCorr(cores_##suffix, src, len, dst, dstLen); \
  } \
  int32_t CrossCorrF32_##suffix(const float * src1, int32_t len1, const float * src2, int32_t len2, float * dst, \
                                int32_t dstLen, int32_t lowLag) \
  { \
    return CrossCorr(cores_##suffix, src1, len1, src2, len2, dst, dstLen, lowLag); \
  }

CORRELATION_COPIES(Sse2)
CORRELATION_COPIES(Sse3)
CORRELATION_COPIES(Ssse3)
CORRELATION_COPIES(Sse41)
CORRELATION_COPIES(Avx)

} // extern "C"
