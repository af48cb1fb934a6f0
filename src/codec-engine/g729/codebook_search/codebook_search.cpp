#include "codec-engine/g729/codebook_search/codebook_search.h"

namespace {

// The matrix entry of each pair of positions (earlier, later) on a stored
// track pair, -1 elsewhere.
struct EntryTable
{
  int16_t entry[40 * 40];
};

constexpr EntryTable MakeEntryTable()
{
  const int8_t block[5][5] = { { -1, 0, 1, 2, 3 }, { -1, -1, 4, 5, 6 }, { -1, -1, -1, 7, 8 }, { -1, -1, -1, -1, -1 },
                               { -1, -1, -1, -1, -1 } };
  EntryTable t{};
  for (int32_t a = 0; a < 40; ++a) {
    for (int32_t b = 0; b < 40; ++b) {
      const int32_t ta = a % 5, tb = b % 5;
      const int32_t first = ta < tb ? a : b, second = ta < tb ? b : a;
      const int32_t m = block[first % 5][second % 5];
      t.entry[40 * a + b] = static_cast<int16_t>(
        a >= b || ta == tb || m < 0 ? -1 : G729_CORR_CROSS_OFFSET + 64 * m + 8 * (first / 5) + second / 5);
    }
  }
  return t;
}

constexpr EntryTable entryTable = MakeEntryTable();

// For the chains of lags 5r + 1 .. 5r + 4 (one per lane) after the product
// of h[k]: the entry each lane's sum completes, or G729_CORR_MATRIX_SIZE.
struct LaneTable
{
  int16_t entry[8 * 40 * 4];
};

constexpr LaneTable MakeLaneTable()
{
  LaneTable t{};
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t k = 0; k < 40; ++k)
      for (int32_t lane = 0; lane < 4; ++lane) {
        const int32_t later = 39 - k, earlier = later - (5 * r + 1 + lane);
        const int16_t e = earlier < 0 ? -1 : entryTable.entry[40 * earlier + later];
        t.entry[160 * r + 4 * k + lane] = e < 0 ? G729_CORR_MATRIX_SIZE : e;
      }
  return t;
}

constexpr LaneTable laneTable = MakeLaneTable();

} // namespace

extern "C" {
const int16_t * const G729CorrMatrixEntries = entryTable.entry;
const int16_t * const G729CorrMatrixLaneEntries = laneTable.entry;

#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/codebook_search/codebook_search.def"
}
