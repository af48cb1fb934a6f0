// The packed path: each x[j] broadcast, y laid out as overlapping windows of
// four, so that one lane-wise product feeds four lags.
#include "codec-engine/g729/lag_correlation/lag_correlation.h"

#include "codec-engine/core/lanes.h"

namespace engine::ENGINE_LEVEL {
namespace {

// Products j .. j + count - 1 summed on their own from the first.
inline F32x4 Chunk(const F32x4 * b, const F32x4 * w, int32_t j, int32_t count)
{
  F32x4 sum = b[j] * w[j];
  for (int32_t i = 1; i < count; ++i)
    sum += b[j + i] * w[j + i];
  return sum;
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
  for (int32_t g = 0; 4 * g < lags; ++g) {
    const F32x4 * wg = w + 4 * g;
    F32x4 total = {};
    int32_t j = 0;
    for (; len - j >= 20; j += 20)
      total += Chunk(b, wg, j, 20);
    for (; len - j >= 5; j += 5)
      total += Chunk(b, wg, j, 5);
    for (; j < len; ++j)
      total += b[j] * wg[j];
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t k = lags - 1 - 4 * g - i;
      if (k >= 0)
        StoreScalar(out + k, total[i]);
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
