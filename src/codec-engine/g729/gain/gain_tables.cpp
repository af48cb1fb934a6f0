// The codebooks from their data, the search table from the codebooks while
// compiling.
#include "codec-engine/g729/gain/gain_tables.h"

#include "codec-engine/g729/gain/gain_points.h"

#include <array>
#include <float.h>

namespace {

// Builds the four-lane layout at compile time: first-codebook rows broadcast to four lanes,
// second-codebook slices per start row, the codes 0 .. 31 as floats, and the largest float as the
// starting best.
constexpr std::array<float, G729GainSearchTableSize> SearchTable()
{
  std::array<float, G729GainSearchTableSize> t{};
  for (int row = 0; row < 8; ++row) {
    for (int lane = 0; lane < 4; ++lane) {
      t[G729GainSearchFirstPitch + 4 * row + lane] = G729GainCodebook1Points[2 * row];
      t[G729GainSearchFirstCorrection + 4 * row + lane] = G729GainCodebook1Points[2 * row + 1];
    }
  }
  for (int start = 0; start <= 8; ++start) {
    // For start s, k runs to 15 - s, so rows s .. 15 are followed by the zeros of the
    // value-initialised array. Start 8 leaves exactly the eight rows the search reads.
    for (int k = 0; start + k < 16; ++k) {
      t[G729GainSearchSecondPitch + 16 * start + k] = G729GainCodebook2Points[2 * (start + k)];
      t[G729GainSearchSecondCorrection + 16 * start + k] = G729GainCodebook2Points[2 * (start + k) + 1];
    }
  }
  // Codes are kept as floats so the search can pick them with the same lane mask it uses for the
  // errors.
  for (int code = 0; code < 32; ++code)
    t[G729GainSearchCodes + code] = static_cast<float>(code);
  for (int lane = 0; lane < 4; ++lane)
    t[G729GainSearchLargest + lane] = FLT_MAX;
  return t;
}

// Evaluated while compiling. The 16-byte alignment lets the search use aligned loads on the
// broadcast rows, the codes and the largest-float entry.
alignas(16) constexpr auto searchTable = SearchTable();

} // namespace

extern "C" {

// Lists 16 consecutive elements, eight two-component rows. The second codebook uses it twice, the
// second time from element 16.
#define ROWS8(points) \
  points[0], points[1], points[2], points[3], points[4], points[5], points[6], points[7], points[8], points[9], \
    points[10], points[11], points[12], points[13], points[14], points[15]

alignas(16) const float G729GainCodebook1[8 * 2] = { ROWS8(G729GainCodebook1Points) };
alignas(16) const float G729GainCodebook2[16 * 2] = { ROWS8(G729GainCodebook2Points),
                                                      ROWS8((G729GainCodebook2Points + 16)) };

#undef ROWS8

// The codebooks of the 6.4 kbit/s mode.
alignas(16) const float G729GainCodebook1Small[8 * 2] = {
  0.357003f, 0.000000f, 0.178752f, 0.065771f, 0.575276f, 0.166704f, 0.370335f, 0.371903f,
  0.220734f, 0.411803f, 0.193548f, 0.566385f, 0.238962f, 0.785625f, 0.304379f, 1.360714f,
};
alignas(16) const float G729GainCodebook2Small[8 * 2] = {
  0.000000f, 0.254841f, 0.243384f, 0.000000f, 0.273293f, 0.447009f, 0.480707f, 0.477384f,
  0.628117f, 0.694884f, 0.660905f, 1.684719f, 0.729735f, 0.655223f, 1.002375f, 0.959743f,
};

// Exposes the compile-time table under C linkage.
const float * const G729GainSearchTable = searchTable.data();

}
