// The first-stage codebook from its data, in rows padded to 12 values and in
// the groups of four entries of the vector searches, built while compiling.
#include "codec-engine/g729/lsp_codebook/lsp_tables.h"

#include "codec-engine/g729/lsp_codebook/lsp_first_stage_points.h"

#include <array>

namespace {

constexpr std::array<float, 128 * 12> PaddedRows()
{
  std::array<float, 128 * 12> rows{};
  for (int e = 0; e < 128; ++e)
    for (int j = 0; j < 10; ++j)
      rows[12 * e + j] = LspFirstStagePoints[10 * e + j];
  return rows;
}

constexpr std::array<float, 32 * 10 * 4> Groups()
{
  std::array<float, 32 * 10 * 4> groups{};
  for (int g = 0; g < 32; ++g)
    for (int j = 0; j < 10; ++j)
      for (int lane = 0; lane < 4; ++lane)
        groups[40 * g + 4 * j + lane] = LspFirstStagePoints[10 * (4 * g + lane) + j];
  return groups;
}

alignas(16) constexpr auto paddedRows = PaddedRows();
alignas(16) constexpr auto groups = Groups();

} // namespace

extern "C" {

const float * const LspFirstStageCodebook = paddedRows.data();
const float * const LspFirstStageGroups = groups.data();

}
