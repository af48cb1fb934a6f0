// The packed path: each x[j] broadcast, y laid out as overlapping windows of
// four, so that one lane-wise product feeds four lags.
#include "codec-engine/g729/lag_correlation/lag_correlation.h"

#include "codec-engine/core/lanes.h"

namespace engine::ENGINE_LEVEL {
namespace {

// The sums of `groups` neighbouring groups side by side (two at most: more
// run out of registers), whose chains are independent: each lane takes its
// products in order of j, chunks of 20, then of 5, summed on their own from
// their first product and added to the total, then the rest one by one.
template <int32_t groups>
void GroupSums(const F32x4 * b, const F32x4 * w, int32_t len, F32x4 * total)
{
  for (int32_t n = 0; n < groups; ++n)
    total[n] = F32x4{};
  int32_t j = 0;
  for (int32_t chunk = 20; chunk >= 5; chunk -= 15)
    for (; len - j >= chunk; j += chunk) {
      F32x4 sum[groups];
      for (int32_t n = 0; n < groups; ++n)
        sum[n] = b[j] * w[4 * n + j];
      for (int32_t i = 1; i < chunk; ++i)
        for (int32_t n = 0; n < groups; ++n)
          sum[n] += b[j + i] * w[4 * n + j + i];
      for (int32_t n = 0; n < groups; ++n)
        total[n] += sum[n];
    }
  for (; j < len; ++j)
    for (int32_t n = 0; n < groups; ++n)
      total[n] += b[j] * w[4 * n + j];
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

// Broadcast table B (len entries of four), then the window table W (len +
// lags - 1 entries): W[m] = y[m - lags + 1 .. m - lags + 4], zero past y[len - 1].
void CorrelateBackwardLagsF32Pack_Sse2(const float * x, const float * y, int32_t len, int32_t lags, float * tables)
{
  F32x4 * b = reinterpret_cast<F32x4 *>(tables);
  for (int32_t j = 0; j < len; ++j)
    b[j] = F32x4{} + LoadScalar<float>(x + j);
  F32x4 * w = b + len;
  const int32_t windows = len + lags - 1;
  int32_t m = 0;
  for (; m < windows - 3; ++m)
    w[m] = LoadUnaligned<F32x4>(y + m - lags + 1);
  for (; m < windows; ++m) {
    F32x4 window = {};
    for (int32_t i = 0; m - lags + 1 + i <= len - 1; ++i)
      window[i] = LoadScalar<float>(y + m - lags + 1 + i);
    w[m] = window;
  }
}

void CorrelateBackwardLagsF32Block_Sse2(const float * broadcast, int32_t len, float * out, int32_t lags,
                                        const float * windows)
{
  const F32x4 * b = reinterpret_cast<const F32x4 *>(broadcast);
  const F32x4 * w = reinterpret_cast<const F32x4 *>(windows);
  const int32_t count = (lags + 3) / 4;
  for (int32_t g = 0; g < count;) {
    F32x4 total[2];
    const int32_t together = count - g >= 2 ? 2 : 1;
    if (together == 2)
      GroupSums<2>(b, w + 4 * g, len, total);
    else
      GroupSums<1>(b, w + 4 * g, len, total);
    for (int32_t n = 0; n < together; ++n, ++g)
      for (int32_t i = 0; i < 4; ++i) {
        const int32_t k = lags - 1 - 4 * g - i;
        if (k >= 0)
          StoreScalar(out + k, total[n][i]);
      }
  }
}

void CorrelateBackwardLagsF32_Sse2(const float * x, int32_t len, const float * y, float * out, int32_t lags)
{
  if (lags < 1)
    return;
  if (lags > G729PackedMaxLags || len < 6 || len > G729PackedMaxLength) {
    G729CorrelateLagsScalar(x, len, y, out, lags);
    return;
  }
  alignas(32) float tables[4 * (G729PackedMaxLength + G729PackedMaxLength + G729PackedMaxLags - 1)];
  CorrelateBackwardLagsF32Pack_Sse2(x, y, len, lags, tables);
  CorrelateBackwardLagsF32Block_Sse2(tables, len, out, lags, tables + 4 * len);
}

} // extern "C"
