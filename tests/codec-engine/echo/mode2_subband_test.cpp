// The subband filter and adaptation of mode 2 in every slot: the checks in
// their order, the stated values per copy, and the copies within rounding
// of the exact generic one on random spectra.
#include "codec-engine/echo/mode2/subband.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

// P spectra of `bins` complex values and their pointer array.
struct Set
{
  // Lays each partition out as 2 × bins int32 values, a real and imaginary pair per bin, all set
  // to value, then keeps a pointer into each; the pointers hold only while no inner vector
  // reallocates, so the tests reassign spectra at their built length.
  Set(int32_t partitions, int32_t bins, int32_t value = 0)
    : data(size_t(partitions), std::vector<int32_t>(size_t(2 * bins), value))
  {
    for (auto & s : data)
      pointers.push_back(s.data());
  }
  int32_t * const * p() { return pointers.data(); }
  const int32_t * const * c() const { return pointers.data(); }
  std::vector<std::vector<int32_t>> data;
  std::vector<int32_t *> pointers;
};

} // namespace

TEST(EcMode2Subband, ChecksInOrder)
{
  ForEachSlot([](int) {
    // 255 partitions and 4097 bins are accepted. Each call below breaks one limit: 256 partitions,
    // 4098 bins, a last argument of 32, 0 bins, or a start past the bin count. Where start and
    // count are both 4098, the bin-count status is the one returned.
    Set x(255, 4097), w(255, 4097);
    // Odd entries are shifts and even entries mantissas. 51 is the net shift of zero that
    // StatedValues counts from (50 is d = -1, 53 is d = 2).
    std::vector<int32_t> y(2 * 4097, 7), e(2 * 4097), g(2 * 4097, 7), steps(2 * 4097, 0);
    for (size_t k = 1; k < steps.size(); k += 2)
      steps[k] = 51;
    EXPECT_EQ(EcMode2SubbandFilter(x.c(), w.c(), 255, y.data(), 0, 4097, 31), EngineOk);
    EXPECT_EQ(EcMode2SubbandFilter(x.c(), w.c(), 256, y.data(), 0, 5, 0), EcBadRateOrSize);
    EXPECT_EQ(EcMode2SubbandFilter(x.c(), w.c(), 1, y.data(), 0, 4098, 0), EcBadBinCount);
    EXPECT_EQ(EcMode2SubbandFilter(x.c(), w.c(), 1, y.data(), 0, 5, 32), EcBadRateOrSize);
    EXPECT_EQ(EcMode2SubbandFilter(x.c(), w.c(), 1, y.data(), 0, 0, 0), EcBadBinCount);
    EXPECT_EQ(EcMode2SubbandFilter(x.c(), w.c(), 1, y.data(), 6, 5, 0), EcBadRateOrSize);
    EXPECT_EQ(EcMode2SubbandFilter(x.c(), w.c(), 1, y.data(), 4098, 4098, 0), EcBadBinCount);
    EXPECT_EQ(EcMode2SubbandFilter(nullptr, w.c(), 1, y.data(), 0, 5, 0), EngineNullPointer);
    std::fill(y.begin(), y.end(), 7);
    // A start equal to the bin count is accepted, and y[10] keeps its fill of 7.
    EXPECT_EQ(EcMode2SubbandFilter(x.c(), w.c(), 1, y.data(), 5, 5, 0), EngineOk);
    EXPECT_EQ(y[10], 7);
    EXPECT_EQ(EcMode2SubbandAdapt(x.c(), e.data(), w.p(), 1, g.data(), nullptr, 0, 5, 20), EngineNullPointer);
    EXPECT_EQ(EcMode2SubbandAdapt(x.c(), e.data(), w.p(), 0, g.data(), steps.data(), 0, 5, 20), EcBadRateOrSize);
    // A net shift outside -63 .. 63 is refused.
    steps[2 * 3 + 1] = 200;
    // A shift of 200 is 149 past zero. It is refused before any gain is written, since g[0] keeps
    // its 7.
    EXPECT_EQ(EcMode2SubbandAdapt(x.c(), e.data(), w.p(), 1, g.data(), steps.data(), 0, 5, 20), EcBadRateOrSize);
    EXPECT_EQ(g[0], 7);
  });
}

TEST(EcMode2Subband, StatedValues)
{
  ForEachSlot([](int slot) {
    // P = 1 with unit coefficients copies the far end.
    Set x(1, 4), w(1, 4);
    for (int k = 0; k < 4; ++k) {
      x.data[0][size_t(2 * k)] = 1000 * k - 7;
      x.data[0][size_t(2 * k + 1)] = -300 * k;
      w.data[0][size_t(2 * k)] = 1;
    }
    std::vector<int32_t> y(8);
    // With w = 1 + 0i in every bin, each product X·W is X itself, so y must equal the far-end
    // spectrum exactly.
    ASSERT_EQ(EcMode2SubbandFilter(x.c(), w.c(), 1, y.data(), 0, 4, 0), EngineOk);
    EXPECT_EQ(y, x.data[0]);

    // d = 0: G = E / 2 rounded half up; the coefficients grow by G conj(X).
    std::vector<int32_t> e = { -3, 7, 0, 0 }, g(4), steps = { 1 << 30, 51, 1 << 30, 51 };
    Set far(1, 2), coefficients(1, 2);
    far.data[0] = { 5, 2, 0, 0 };
    // Mantissa 2^30 is one half, so G = (-1.5, 3.5) rounds half up to (-1, 4). With X = 5 + 2i,
    // G·conj(X) = (-1 + 4i)(5 - 2i) = 3 + 22i, added to zero coefficients; only bin 0 is adapted.
    ASSERT_EQ(EcMode2SubbandAdapt(far.c(), e.data(), coefficients.p(), 1, g.data(), steps.data(), 0, 1, 20), EngineOk);
    EXPECT_EQ(g[0], -1);
    EXPECT_EQ(g[1], 4);
    EXPECT_EQ(coefficients.data[0][0], -1 * 5 + 4 * 2);
    EXPECT_EQ(coefficients.data[0][1], 4 * 5 - -1 * 2);

    // d = 2 with a product of 1: generic adds 0, SIMD adds 1.
    std::vector<int32_t> one = { 1 << 30, 0 }, stepTwo = { 1 << 30, 53 };
    Set unit(1, 1), moved(1, 1);
    unit.data[0] = { 1, 0 };
    std::vector<int32_t> gain(2);
    std::vector<int32_t> twoE = { 2, 0 };
    // G = 2 × one half = 1, and its product with X = 1 is 1. Scaled down by 2^2, that gives 0 in
    // the generic copy and 1 in the SIMD slots.
    ASSERT_EQ(EcMode2SubbandAdapt(unit.c(), twoE.data(), moved.p(), 1, gain.data(), stepTwo.data(), 0, 1, 20), EngineOk);
    EXPECT_EQ(gain[0], 1);
    EXPECT_EQ(moved.data[0][0], slot == 0 ? 0 : 1);

    // d = -1: a product at the bound saturates (G = -(2^31 - 1) in both
    // parts against X = -2^31 in both).
    std::vector<int32_t> big = { INT32_MIN, INT32_MIN }, stepLeft = { INT32_MAX, 50 };
    Set farBig(1, 1), low(1, 1);
    farBig.data[0] = { INT32_MIN, INT32_MIN };
    low.data[0] = { INT32_MIN, 0 };
    // Before the shift, the real part of G·conj(X) is near 2^63, far beyond 32 bits. The
    // coefficient ends at INT32_MAX - 1 (generic) or INT32_MAX, not at a wrapped value.
    ASSERT_EQ(EcMode2SubbandAdapt(farBig.c(), big.data(), low.p(), 1, gain.data(), stepLeft.data(), 0, 1, 20), EngineOk);
    EXPECT_EQ(low.data[0][0], slot == 0 ? INT32_MAX - 1 : INT32_MAX);
  });
}

TEST(EcMode2Subband, CopiesWithinRoundingOfTheExactOne)
{
  // Seed 25 gives far ends within ±100000, errors within ±1000000, mantissas between a quarter and
  // a half, and shifts 65 to 74, which are net shifts of 14 to 23.
  std::mt19937 rng(25);
  const int32_t partitions = 13, bins = 33;
  Set x(partitions, bins);
  for (auto & s : x.data)
    for (int32_t & v : s)
      v = int32_t(rng() % 200001) - 100000;
  std::vector<int32_t> e(2 * bins), steps(2 * bins);
  for (int32_t k = 0; k < bins; ++k) {
    e[size_t(2 * k)] = int32_t(rng() % 2000001) - 1000000;
    e[size_t(2 * k + 1)] = int32_t(rng() % 2000001) - 1000000;
    steps[size_t(2 * k)] = (1 << 29) + int32_t(rng() % (1 << 29));
    steps[size_t(2 * k + 1)] = 65 + int32_t(rng() % 10);
  }
  std::vector<std::vector<int32_t>> results;
  ForEachSlot([&](int) {
    Set w(partitions, bins, 1000);
    std::vector<int32_t> g(2 * bins), y(2 * bins);
    for (int round = 0; round < 5; ++round) {
      ASSERT_EQ(EcMode2SubbandAdapt(x.c(), e.data(), w.p(), partitions, g.data(), steps.data(), 2, bins, 20), EngineOk);
      ASSERT_EQ(EcMode2SubbandFilter(x.c(), w.c(), partitions, y.data(), 2, bins, 20), EngineOk);
    }
    std::vector<int32_t> all = y;
    for (auto & s : w.data)
      all.insert(all.end(), s.begin(), s.end());
    results.push_back(all);
  });
  // Slot 0 is the exact copy. Each other slot must stay within 100 plus a thousandth of its value,
  // e.g. ±1100 around 1000000.
  for (size_t c = 1; c < results.size(); ++c)
    for (size_t i = 0; i < results[0].size(); ++i)
      EXPECT_NEAR(results[c][i], results[0][i], 100 + 1e-3 * std::abs(results[0][i])) << c << " " << i;
}
