/*
 * Builds at compile time the map from each of the 320 correlation-block elements to its entry in
 * the table of running lag sums, and defines the family and kernel dispatch from the .def list. It
 * also gives each of six slots End and Corr functions that only forward to that slot's Setup and
 * CorrMatrix.
 */
#include "codec-engine/g729/high_rate_search/high_rate_search.h"

namespace {

struct SourceTable
{
  int16_t source[G729HighRateBlocksSize];
};

// Block b row i is position 5i + b, column j position 5j + (b + 1) mod 5:
// the pair's lag is 5k + 1 when the row comes first, 5k + 4 when it comes
// last, and its chain completes it with the product for 39 - the later.
constexpr SourceTable MakeSourceTable()
{
  SourceTable t{};
  for (int32_t e = 0; e < G729HighRateBlocksSize; ++e) {
    // e / 64 picks block b, e % 64 / 8 row i and e % 8 column j. Example: e = 73 is block 1, row
    // 1, column 1, so p = 6 and q = 7.
    const int32_t b = e / 64, p = 5 * (e % 64 / 8) + b, q = 5 * (e % 8) + (b + 1) % 5;
    const int32_t lag = p < q ? q - p : p - q, later = p < q ? q : p;
    // Lags 5k + 1 are chains 0 .. 7 and lags 5k + 4 are chains 8 .. 15. In the example, lag 1 is
    // chain 0, later is 7 and the source is 16 * 32 = 512.
    const int32_t chain = lag % 5 == 1 ? lag / 5 : 8 + lag / 5;
    t.source[e] = static_cast<int16_t>(16 * (39 - later) + chain);
  }
  return t;
}

constexpr SourceTable sourceTable = MakeSourceTable();

} // namespace

extern "C" {
const int16_t * const G729HighRateBlockSources = sourceTable.source;

#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/high_rate_search/high_rate_search.def"

// Each End and Corr forwards its arguments unchanged, so their results are exactly those of the
// slot's Setup and CorrMatrix.
#define G729_HIGH_RATE_OTHER_NAMES(slot)                                                                       \
  void G729AcelpSearchHighRateEnd_##slot(const float * h, const float * sign, const float * negsign,          \
                                         float * hcopy, float * hneg, float * half, float * cross)            \
  {                                                                                                          \
    G729AcelpSearchHighRateSetup_##slot(h, sign, negsign, hcopy, hneg, half, cross);                         \
  }                                                                                                          \
  void G729AcelpSearchHighRateCorr_##slot(const float * h, float * half, float * cross)                       \
  {                                                                                                          \
    G729AcelpSearchHighRateCorrMatrix_##slot(h, half, cross);                                                \
  }
G729_HIGH_RATE_OTHER_NAMES(Generic)
G729_HIGH_RATE_OTHER_NAMES(Sse2)
G729_HIGH_RATE_OTHER_NAMES(Sse3)
G729_HIGH_RATE_OTHER_NAMES(Ssse3)
G729_HIGH_RATE_OTHER_NAMES(Sse41)
G729_HIGH_RATE_OTHER_NAMES(Avx)
#undef G729_HIGH_RATE_OTHER_NAMES
}
