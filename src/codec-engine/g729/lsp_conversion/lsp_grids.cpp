// The grids are built from their points while compiling: the 60-interval
// grid from cos(k pi / 60), the 50-interval grid from its data points.
#include "codec-engine/g729/lsp_conversion/lsp_grids.h"

#include "codec-engine/g729/lsp_conversion/lsp_grid_points.h"

#include <array>

namespace {

constexpr double Pi = 3.14159265358979323846;
// The end points of both grids, a little inside +-1.
constexpr float GridEnd = 0x1.ffe002p-1f;

// cos(x) for 0 <= x <= pi by its series about 0 on [0, pi/2] and symmetry
// beyond; double precision is ample for a result rounded to float.
constexpr double Cosine(double x)
{
  if (x > Pi / 2)
    return -Cosine(Pi - x);
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n < 30; ++n) {
    term *= -x * x / ((2 * n - 1) * (2 * n));
    sum += term;
  }
  return sum;
}

template <int intervals>
constexpr std::array<float, (intervals + 2) * 5> GridRows(const float (&points)[intervals + 1])
{
  std::array<float, (intervals + 2) * 5> rows{};
  for (int k = 0; k <= intervals + 1; ++k) {
    const double x = points[k <= intervals ? k : intervals];
    double power = x;
    for (int p = 0; p < 5; ++p) {
      rows[k * 5 + p] = static_cast<float>(power);
      power *= x;
    }
  }
  return rows;
}

struct Grid60Points
{
  float points[61];

  constexpr Grid60Points() : points()
  {
    for (int k = 0; k <= 60; ++k)
      points[k] = static_cast<float>(Cosine(k * Pi / 60));
    points[0] = GridEnd;
    points[30] = 0.0f;
    points[60] = -GridEnd;
  }
};

constexpr Grid60Points grid60Points;
alignas(16) constexpr auto grid60 = GridRows<60>(grid60Points.points);
alignas(16) constexpr auto grid50 = GridRows<50>(G729LspGrid50Points);

static_assert(G729LspGrid50Points[0] == GridEnd && G729LspGrid50Points[25] == 0.0f &&
              G729LspGrid50Points[50] == -GridEnd, "the 50-interval grid data");

} // namespace

extern "C" {

const float * const G729LspGrid60 = grid60.data();
const float * const G729LspGrid50 = grid50.data();

}
