// The fixed-point echo kernels in their named copies: the stated values,
// the two implementation sets alike, and the tone-burst counters.
#include "codec-engine/echo/fixed_kernels/fixed_kernels.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

// The kernels one SIMD slot's callers reach.
struct FixedCopies
{
  // Slot number passed to HostRunsSlot; the table holds slots 1 to 5, so these tests never run a
  // copy for slot 0.
  int slot;
  void (*windowMulAcc)(const int16_t *, const int16_t *, int16_t *, int32_t);
  void (*windowRevMulAcc)(const int16_t *, const int16_t *, int16_t *, int32_t);
  void (*firError)(const int16_t *, const int16_t *, int16_t *, int32_t, const int16_t *, int32_t);
  void (*nlmsStep)(const int16_t *, const int16_t *, const int32_t *, int16_t *, int32_t, int16_t *, int32_t,
                   int16_t *);
  void (*sumSquares)(const int16_t *, int32_t, uint64_t *);
  void (*sumSquaresBiasShift)(const int16_t *, int32_t, int32_t, int32_t, uint64_t *);
  void (*sumSquaresQuads)(const int16_t *, int32_t, uint64_t *);
  // Null for the slot 1 and 2 copies, which have no complex-energy kernel; EnergiesAndFloors skips
  // the check for them.
  void (*energyComplex)(const int32_t *, int32_t, uint64_t *);
  void (*subFloorZero)(const int32_t *, int32_t *, int32_t);
  void (*binEnergyRows)(const int32_t * const *, int32_t, int32_t, uint64_t *);
  uint8_t * (*permute)(const int32_t *, const int32_t *, int32_t, uint8_t *);
  int32_t (*toneBursts)(const int16_t *, int32_t, ToneBurstState *);
};

// Pastes one suffix onto every kernel name; the complex-energy kernel is passed in on its own
// because not every suffix has one.
#define FIXED_COPY(slot, suffix, energy) \
  { slot, WindowMulAccQ13I16_##suffix, WindowRevMulAccQ13I16_##suffix, FirErrorQ15I16_##suffix, \
    NlmsStepQ15I16_##suffix, SumSquaresI16_##suffix, SumSquaresBiasShiftI16_##suffix, \
    SumSquaresQuadsI16_##suffix, energy, SubFloorZeroI32_##suffix, BinEnergyRowsI32_##suffix, \
    PermuteByOffsets64_##suffix, DetectToneBurstsI16_##suffix }

const FixedCopies copies[] = {
  FIXED_COPY(1, Sse2, nullptr), FIXED_COPY(2, Sse3, nullptr), FIXED_COPY(3, Ssse3, EnergyComplexI32_Ssse3),
  FIXED_COPY(4, Sse41, EnergyComplexI32_Sse41), FIXED_COPY(5, Avx, EnergyComplexI32_Avx),
};

// Runs the body once for each copy the host can execute; SCOPED_TRACE adds the slot number to any
// failure inside it.
template <class Body>
void ForEachCopy(Body body)
{
  for (const FixedCopies & copy : copies) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.slot);
    body(copy);
  }
}

} // namespace

TEST(EcFixedKernels, WindowedMultiplyAccumulate)
{
  ForEachCopy([](const FixedCopies & k) {
    alignas(16) int16_t x[8] = { -32768, -32768, 100, 3, -3, 7, 0, 0 };
    alignas(16) int16_t w[8] = { -8192, 8192, 4096, 4096, 4096, 8192, 0, 0 };
    int16_t acc[5] = { 0, -1, 10, 10, 10 };
    k.windowMulAcc(x, w, acc, 5);
    // Both saturate: -32768 * -8192 in Q13 is 32768, clamped to 32767, and -32768 * 8192 plus the
    // stored -1 is -32769, clamped to -32768.
    EXPECT_EQ(acc[0], 32767);
    EXPECT_EQ(acc[1], -32768);
    // Products round half up, as (p + 4096) >> 13: 100 * 4096 gives 50 and 3 * 4096 gives 16384 >>
    // 13 = 2, so 10 + 2 = 12, while -3 * 4096 gives -1, so 10 - 1 = 9.
    EXPECT_EQ(acc[2], 60);
    EXPECT_EQ(acc[3], 12);
    EXPECT_EQ(acc[4], 9);
    alignas(16) int16_t rev[8] = { 1000, 2000, 3000, 0, 0, 0, 0, 0 };
    const int16_t window[3] = { 8192, 4096, 2048 };
    alignas(16) int16_t sum[8] = {};
    // The window pointer is one past its end, and element i pairs with window[2 - i]: 1000 * 2048,
    // 2000 * 4096 and 3000 * 8192, each over 8192, give 250, 1000 and 3000.
    k.windowRevMulAcc(rev, window + 3, sum, 3);
    EXPECT_EQ(sum[0], 250);
    EXPECT_EQ(sum[1], 1000);
    EXPECT_EQ(sum[2], 3000);
  });
}

TEST(EcFixedKernels, AdaptiveFilterKernels)
{
  ForEachCopy([](const FixedCopies & k) {
    const int16_t signal[2] = { 3, 0 };
    const int16_t half = 16384, d = 10;
    int16_t e = 0;
    // The single tap reads the sample just before the pointer: e = 10 - round(3 * 16384 / 32768) =
    // 10 - round(1.5) = 8.
    k.firError(signal + 1, &d, &e, 1, &half, 1);
    EXPECT_EQ(e, 8);

    // mu 0: the taps move only with the step carried in; g 0 keeps them for
    // the first sample.
    std::vector<int16_t> x = { 1000, -2000, 3000, 4000, -5000, 6000 }, desired = { 5, 6, 7, 8 };
    std::vector<int16_t> h = { 8192, -4096 }, errors(4);
    const std::vector<int32_t> mu(4, 0);
    int16_t g = 0;
    k.nlmsStep(x.data() + 2, desired.data(), mu.data(), errors.data(), 4, h.data(), 2, &g);
    EXPECT_EQ(h, (std::vector<int16_t>{ 8192, -4096 }));
    EXPECT_EQ(g, 0);
    // (24576000 + 16384) >> 15 = 750 and (8192000 + 16384) >> 15 = 250, so first is 1000 and
    // errors[0] is 5 - 1000 = -995.
    const int32_t first = ((8192 * 3000 + 16384) >> 15) + ((-4096 * -2000 + 16384) >> 15);
    EXPECT_EQ(errors[0], 5 - first);
    g = 100;
    k.nlmsStep(x.data() + 2, desired.data(), mu.data(), errors.data(), 1, h.data(), 2, &g);
    // The carried step updates each tap with the sample one older than the one it filters: tap 0
    // uses -2000, giving (-200000 + 4096) >> 13 = -24, and tap 1 uses 1000, giving +12.
    EXPECT_EQ(h[0], 8192 + ((100 * -2000 + 4096) >> 13));
    EXPECT_EQ(h[1], -4096 + ((100 * 1000 + 4096) >> 13));
  });
}

TEST(EcFixedKernels, EnergiesAndFloors)
{
  ForEachCopy([](const FixedCopies & k) {
    alignas(16) int16_t words[12] = { -32768, -32768, 3, -4, 5, 6, 7, 8, 9, 10, 11, 12 };
    uint64_t out = 0;
    // Each -32768 squares to 2^30, and the pair sums to 2^31 with no wrap in the 64-bit result.
    k.sumSquares(words, 2, &out);
    EXPECT_EQ(out, uint64_t(1) << 31);
    // An odd start and an odd count, checked against a plain 64-bit sum.
    k.sumSquares(words + 1, 11, &out);
    uint64_t exact = 0;
    for (int i = 1; i < 12; ++i)
      exact += uint64_t(int64_t(words[i]) * words[i]);
    EXPECT_EQ(out, exact);
    // A count of 2 covers eight words and sums only the even positions: 3, 5, 7 and 9.
    k.sumSquaresQuads(words + 2, 2, &out);
    EXPECT_EQ(out, uint64_t(9 + 25 + 49 + 81));
    // From an aligned start: the pairs (3, -4) and (5, 6) and the single 7.
    k.sumSquaresBiasShift(words + 2, 5, 1, 1, &out);
    // 25 + 1 over 2 is 13, 61 + 1 over 2 is 31 and 49 + 1 over 2 is 25, for 69 in all.
    EXPECT_EQ(out, uint64_t((25 + 1) / 2 + (61 + 1) / 2 + (49 + 1) / 2));

    const int32_t complexes[6] = { INT32_MIN, 3, -4, 5, 7, 0 };
    if (k.energyComplex) {
      k.energyComplex(complexes, 3, &out);
      // The pairs are (INT32_MIN, 3), (-4, 5) and (7, 0); INT32_MIN squared is 2^62, which the
      // 64-bit sum holds exactly.
      EXPECT_EQ(out, (uint64_t(1) << 62) + 9 + 16 + 25 + 49);
    }
    const int32_t * rows[3] = { complexes, complexes + 2, complexes + 4 };
    // Each row pointer gives one re/im pair at offset 0, so the same three pairs give the same
    // total in every slot, including those without energyComplex.
    k.binEnergyRows(rows, 3, 0, &out);
    EXPECT_EQ(out, (uint64_t(1) << 62) + 9 + 16 + 25 + 49);

    alignas(16) int32_t y[3] = { 5, INT32_MIN, INT32_MAX };
    alignas(16) const int32_t x[3] = { 7, 1, -1 };
    // y - x saturates and is then floored at zero: 5 - 7 gives 0, INT32_MIN - 1 gives 0 rather
    // than wrapping, and INT32_MAX + 1 stays at INT32_MAX.
    k.subFloorZero(x, y, 3);
    EXPECT_EQ(y[0], 0);
    EXPECT_EQ(y[1], 0);
    EXPECT_EQ(y[2], INT32_MAX);

    // A pair is read before it is written: offsets that swap two values.
    uint64_t values[3] = { 1, 2, 3 };
    // Byte offsets of 8-byte values: 1 moves to offset 8, then 2 and 3 both go to offset 0, and
    // the last write wins, leaving {3, 1}.
    const int32_t from[3] = { 0, 8, 16 }, to[3] = { 8, 0, 0 };
    uint8_t * base = reinterpret_cast<uint8_t *>(values);
    EXPECT_EQ(k.permute(from, to, 3, base), base);
    EXPECT_EQ(values[0], 3u);
    EXPECT_EQ(values[1], 1u);
  });
}

// Bursts of a tone the band filter passes, between pauses: the second valid
// burst reports, a burst outside the bounds does not count.
TEST(EcFixedKernels, ToneBurstCounters)
{
  ForEachCopy([](const FixedCopies & k) {
    // A resonator near a quarter of the rate: y = x - x2 + ... in Q12.
    const int32_t coefficients[2] = { int32_t(uint32_t(4096) | (uint32_t(uint16_t(-4096)) << 16)),
                                      int32_t(uint32_t(0) | (uint32_t(3600) << 16)) };
    auto burst = [](int length, int pause) {
      std::vector<int16_t> s;
      for (int i = 0; i < length; ++i)
        s.push_back(int16_t(8000 * std::sin(1.5707963 * i)));
      for (int i = 0; i < pause; ++i)
        s.push_back(int16_t(i % 2 ? 3000 : -3000));
      return s;
    };
    ToneBurstState state = {};
    state.coefficients = coefficients;
    state.lowerLength = 20;
    state.upperLength = 400;
    state.gapLimit = 1000;
    state.smoothing = 12000;
    const std::vector<int16_t> one = burst(200, 200);
    // A 200-sample burst lies inside the 20 to 400 bounds; the first one is only counted, and the
    // second call returns 1.
    EXPECT_EQ(k.toneBursts(one.data(), int32_t(one.size()), &state), 0);
    EXPECT_EQ(state.validBursts, 1);
    EXPECT_EQ(k.toneBursts(one.data(), int32_t(one.size()), &state), 1);
    EXPECT_EQ(state.validBursts, 2);
    // A long pause passes the gap limit and clears the counts.
    const std::vector<int16_t> quiet = burst(0, 1200);
    // 1200 quiet samples exceed the gap limit of 1000.
    EXPECT_EQ(k.toneBursts(quiet.data(), int32_t(quiet.size()), &state), 0);
    EXPECT_EQ(state.validBursts, 0);
    EXPECT_EQ(state.burstLength, 0);
    // A burst too long for the bounds is not counted.
    const std::vector<int16_t> longBurst = burst(800, 200);
    // 800 tone samples pass the upper bound of 400; burstLength keeps the count that grew past it.
    EXPECT_EQ(k.toneBursts(longBurst.data(), int32_t(longBurst.size()), &state), 0);
    EXPECT_EQ(state.validBursts, 0);
    EXPECT_GT(state.burstLength, 400);
  });
}
