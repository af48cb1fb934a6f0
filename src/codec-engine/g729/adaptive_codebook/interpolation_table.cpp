// The filter from its data, the phase rows from the filter while compiling.
#include "codec-engine/g729/adaptive_codebook/interpolation_table.h"

#include "codec-engine/g729/adaptive_codebook/interpolation_points.h"

#include <array>

namespace {

// Example for phase 0: tap 9 takes c[0], tap 10 takes c[3] and tap 0 takes c[27]. Entries 20 .. 31
// of each row stay zero from the value-initialized array.
constexpr std::array<float, 3 * G729InterpolationRow> PhaseRows()
{
  std::array<float, 3 * G729InterpolationRow> rows{};
  for (int f = 0; f < 3; ++f) {
    for (int t = 0; t < 10; ++t) {
      rows[G729InterpolationRow * f + t] = G729InterpolationFilter3Points[f + 3 * (9 - t)];
      rows[G729InterpolationRow * f + 10 + t] = G729InterpolationFilter3Points[3 - f + 3 * t];
    }
  }
  return rows;
}

// The 16-byte alignment, together with the 32-float row stride, keeps taps + 4g aligned for the
// SSE2 core's aligned loads in every phase.
alignas(16) constexpr auto phaseRows = PhaseRows();

struct AlignedRows
{
  float rows[3][4][G729InterpolationAlignedRow];
};

// r{} zero-fills the rows, so only the 20 taps at offset a are written. Example: a = 3 fills slots
// 3 .. 22 and leaves slots 0 .. 2 and 23 zero.
constexpr AlignedRows RowsByAlignment()
{
  AlignedRows r{};
  for (int f = 0; f < 3; ++f)
    for (int a = 0; a < 4; ++a)
      for (int t = 0; t < G729InterpolationTaps; ++t)
        r.rows[f][a][a + t] = phaseRows[G729InterpolationRow * f + t];
  return r;
}

constexpr AlignedRows rowsByAlignment = RowsByAlignment();

} // namespace

extern "C" {

alignas(16) const float G729InterpolationFilter3[31] = {
#define POINT(i) G729InterpolationFilter3Points[i]
  POINT(0),  POINT(1),  POINT(2),  POINT(3),  POINT(4),  POINT(5),  POINT(6),  POINT(7),
  POINT(8),  POINT(9),  POINT(10), POINT(11), POINT(12), POINT(13), POINT(14), POINT(15),
  POINT(16), POINT(17), POINT(18), POINT(19), POINT(20), POINT(21), POINT(22), POINT(23),
  POINT(24), POINT(25), POINT(26), POINT(27), POINT(28), POINT(29), POINT(30),
#undef POINT
};

// Points into the constexpr array itself, so the three rows of 32 exist once and keep its
// alignment.
const float * const G729InterpolationPhaseTaps = phaseRows.data();

// Spelling out all 24 entries lets the extern C array be constant-initialized from the constexpr
// build.
#define ROW(f, a) \
  { rowsByAlignment.rows[f][a][0],  rowsByAlignment.rows[f][a][1],  rowsByAlignment.rows[f][a][2], \
    rowsByAlignment.rows[f][a][3],  rowsByAlignment.rows[f][a][4],  rowsByAlignment.rows[f][a][5], \
    rowsByAlignment.rows[f][a][6],  rowsByAlignment.rows[f][a][7],  rowsByAlignment.rows[f][a][8], \
    rowsByAlignment.rows[f][a][9],  rowsByAlignment.rows[f][a][10], rowsByAlignment.rows[f][a][11], \
    rowsByAlignment.rows[f][a][12], rowsByAlignment.rows[f][a][13], rowsByAlignment.rows[f][a][14], \
    rowsByAlignment.rows[f][a][15], rowsByAlignment.rows[f][a][16], rowsByAlignment.rows[f][a][17], \
    rowsByAlignment.rows[f][a][18], rowsByAlignment.rows[f][a][19], rowsByAlignment.rows[f][a][20], \
    rowsByAlignment.rows[f][a][21], rowsByAlignment.rows[f][a][22], rowsByAlignment.rows[f][a][23] }
#define PHASE(f) { ROW(f, 0), ROW(f, 1), ROW(f, 2), ROW(f, 3) }
alignas(16) const float G729InterpolationPhaseTapsByAlignment[3][4][G729InterpolationAlignedRow] = { PHASE(0), PHASE(1),
                                                                                                    PHASE(2) };
#undef PHASE
#undef ROW

}
