/*
 * Builds at compile time the table that says which running-sum entry fills each of the 552 matrix
 * entries. It also defines the pulse position tables and block track pairs, with the family and
 * kernel definitions. The 40 energies come first, then eight 64-entry cross blocks, so the last
 * index is 40 + 64 x 7 + 63 = 551.
 */
#include "codec-engine/g729/low_rate_search/low_rate_search.h"

extern "C" constexpr int8_t G729LowRateBlocks[8][2] = { { 0, 1 }, { 1, 1 }, { 0, 3 }, { 3, 4 },
                                                        { 1, 2 }, { 1, 3 }, { 1, 4 }, { 2, 3 } };

namespace {

// Wraps the array so that a constexpr function can return it by value.
struct SourceTable
{
  int16_t source[G729_LOW_RATE_MATRIX_SIZE];
};

// The chain table entry of the correlation of positions p and q: the sum of
// lag |q - p| once it has the product for k = 39 - the later position.
constexpr int16_t ChainEntry(int32_t p, int32_t q)
{
  const int32_t lag = p < q ? q - p : p - q, later = p < q ? q : p;
  // For p = 3 and q = 7, the lag is 4, the later position is 7, and the entry is 40 x 32 + 4 =
  // 1284.
  return static_cast<int16_t>(40 * (39 - later) + lag);
}

constexpr SourceTable MakeSourceTable()
{
  SourceTable t{};
  for (int32_t e = 0; e < 40; ++e) {
    // Energy entry e = 8t + k is position 5k + t, so e = 9 gives position 6.
    const int32_t p = 5 * (e % 8) + e / 8;
    t.source[e] = ChainEntry(p, p);
  }
  for (int32_t b = 0; b < 8; ++b)
    for (int32_t i = 0; i < 8; ++i)
      for (int32_t j = 0; j < 8; ++j) {
        const int32_t row = 5 * i + G729LowRateBlocks[b][0], column = 5 * j + G729LowRateBlocks[b][1];
        t.source[40 + 64 * b + 8 * i + j] = ChainEntry(row, column);
      }
  return t;
}

constexpr SourceTable sourceTable = MakeSourceTable();

} // namespace

extern "C" {
const int16_t * const G729LowRateMatrixSources = sourceTable.source;
const int8_t G729LowRatePulse0Positions[16] = { 1, 3, 6, 8, 11, 13, 16, 18, 21, 23, 26, 28, 31, 33, 36, 38 };
const int8_t G729LowRatePulse1Positions[32] = { 0,  2,  4,  5,  7,  9,  10, 12, 14, 15, 17, 19, 20, 22, 24, 25,
                                                27, 29, 30, 32, 34, 35, 37, 39, 1,  6,  11, 16, 21, 26, 31, 36 };

#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/low_rate_search/low_rate_search.def"
}
