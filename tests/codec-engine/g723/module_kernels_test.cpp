// Kernels of the encoder's processor modules that nothing calls, each copy
// the host runs: the algebraic-codebook pulse scans, the fractional-lag
// interpolation of the excitation and the second-order filter.
#include "codec-engine/g723/codebook_kernels.h"
#include "codec-engine/g723/filter_cores.h"
#include "codec-engine/g729/adaptive_codebook/interpolation_table.h"
#include "codec-engine/g723/random_samples.h"
#include "codec-engine/harness/named_copies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <stdint.h>

#include <vector>

namespace {

using engine_test::ExpectEveryCopy;
using g723_test::Noise;
using g723_test::Sat16;
using g723_test::Samples;

// Pairs the SSE4.1 copy of f with slot 4 and the AVX copy with slot 5.
#define WIDE_COPIES(f) NAMED_COPY(4, f##_Sse41), NAMED_COPY(5, f##_Avx)

// Q15 square computed in int, so 32767 squared fits; for example, 16384 gives 8192.
int16_t Square(int16_t c)
{
  return static_cast<int16_t>((c * c) >> 15);
}

TEST(G723ModuleKernels, PulseScansKeepTheBestRatio)
{
  const Samples d = Noise(40, 9000, 1);
  const Samples energy = Noise(40, 6000, 2);
  const Samples cross = Noise(1600, 1500, 3);
  // Scalar model of the track scan. i runs over multiples of step, and j over 1 + step * b for at
  // most eight values below 40. The pair with the largest c^2 / e is kept by cross-multiplying,
  // Square(c) * den > e * num, so no division is needed; the strict > keeps the earliest pair on a
  // tie.
  for (int32_t step : { 4, 5 }) {
    // Starting at num = -1, den = 1 lets the first candidate with a positive energy win. If
    // nothing wins, the expected result stays { 0, 1, 0 }.
    int16_t num = -1, den = 1;
    Samples expected = { 0, 1, 0 };
    for (int i = 0; i < 40; i += step)
      for (int b = 0; b < 8 && 1 + step * b < 40; ++b) {
        const int j = 1 + step * b;
        const int16_t c = Sat16(d[i] + d[j]);
        const int16_t e = Sat16((energy[i] + energy[j] + 2 * cross[40 * i + j]) >> 2);
        if (Square(c) * den > e * num) {
          num = Square(c);
          den = e;
          expected = { static_cast<int16_t>(i), static_cast<int16_t>(j), c };
        }
      }
    ExpectEveryCopy({ WIDE_COPIES(AcelpTrackSearchI16) }, expected, [&](auto f) {
      Samples out(3, 0);
      f(d.data(), energy.data(), cross.data(), 0, 1, step, out.data(), out.data() + 2);
      return out;
    });
  }

  // The pair model takes the first pulse from positions 2 + 5a and the second from 4 + 5b, indexes
  // cross by 8a + b, and rounds with + 2 before the shift by 2. A pair must beat the incoming
  // ratio 3 / 1000.
  const Samples eA = Noise(8, 8000, 4), eB = Noise(8, 8000, 5);
  Samples best = { 3, 1000 }, expected = { 3, 1000, -1, -1, 0 };
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) {
      const int16_t c = Sat16(d[2 + 5 * a] + d[4 + 5 * b]);
      const int16_t e = Sat16((eA[a] + eB[b] + cross[8 * a + b] + 2) >> 2);
      if (Square(c) * best[1] > e * best[0]) {
        best = { Square(c), e };
        // The last slot is the kernel's return value, expected to be 1 once any pair beats the
        // incoming best and 0 otherwise.
        expected = { best[0], best[1], static_cast<int16_t>(2 + 5 * a), static_cast<int16_t>(4 + 5 * b), 1 };
      }
    }
  ExpectEveryCopy({ WIDE_COPIES(AcelpPairSearchI16) }, expected, [&](auto f) {
    Samples out = { 3, 1000, -1, -1, 0 };
    out[4] = static_cast<int16_t>(f(d.data(), eA.data(), eB.data(), cross.data(), 2, 4, out.data(), out.data() + 2,
                                    out.data() + 3));
    return out;
  });
  // Nothing beats a zero denominator's ratio.
  ExpectEveryCopy({ WIDE_COPIES(AcelpPairSearchI16) }, 0, [&](auto f) {
    // With best { 0, 0 }, both sides of Square(c) * 0 > e * 0 are zero, so no pair is taken.
    int16_t unbeatable[2] = { 0, 0 }, a = -1, b = -1;
    return f(d.data(), eA.data(), eB.data(), cross.data(), 2, 4, unbeatable, &a, &b);
  });

  // The energies are 32-bit and include a negative value and 1 << 20. The model adds them in 64
  // bits before the rounding shift and then saturates: with shift 4, (20000 + 1048576 + 8) >> 4 =
  // 66786, which is clamped to 32767.
  const std::vector<int32_t> energies = { 400000, 90000, -70000, 123456, 1 << 20, 5, 77777, 300000 };
  for (int32_t shift : { 2, 4 }) {
    Samples bestPair = { 0, 32767 };
    int32_t winner = -1;
    for (int k = 0; k < 8; ++k) {
      const int16_t c = Sat16(1500 + d[k]);
      const int16_t e = Sat16((int64_t{ 20000 } + energies[k] + (1 << (shift - 1))) >> shift);
      if (Square(c) * bestPair[1] > e * bestPair[0]) {
        bestPair = { Square(c), e };
        winner = k;
      }
    }
    const Samples expectedBest = { static_cast<int16_t>(winner), bestPair[0], bestPair[1] };
    ExpectEveryCopy({ WIDE_COPIES(AcelpTrackBestI16) }, expectedBest, [&](auto f) {
      Samples pair = { 0, 32767 };
      const int32_t k = f(d.data(), energies.data(), 1500, 20000, shift, pair.data());
      return Samples({ static_cast<int16_t>(k), pair[0], pair[1] });
    });
  }
}

// The 1/6-resolution interpolation filter in Q15, b[0] .. b[60].
const int32_t SixthTaps[61] = {
  29443, 28346, 25207, 20449, 14701, 8693, 3143, -1352, -4402, -5865, -5850, -4673, -2783, -672, 1211, 2536,
  3130, 2991, 2259, 1170, 0, -1001, -1652, -1868, -1666, -1147, -464, 218, 756, 1060, 1099, 904,
  550, 135, -245, -514, -634, -602, -451, -231, 0, 191, 308, 340, 296, 198, 78, -36,
  -120, -163, -165, -132, -79, -19, 34, 73, 91, 89, 70, 38, 0,
};

// Interpolation at phase p (sixths), one sample further back when the phase
// wrapped, four outputs formed from the buffer before they are stored.
Samples Interpolated(Samples buffer, int at, int lag, int p, int back)
{
  for (int j = 0; j < 40; j += 4) {
    int16_t group[4];
    for (int g = 0; g < 4; ++g) {
      // The tap window is centred on x. Ten taps run back from x[0] with phase p and ten run
      // forward from x[1] with phase 6 - p; for p = 2 these are taps 2, 8, .. 56 backward and 4,
      // 10, .. 58 forward.
      const int16_t * x = buffer.data() + at + j + g - lag - back;
      int64_t sum = 1 << 14;
      for (int i = 0; i < 10; ++i)
        sum += x[-i] * SixthTaps[p + 6 * i] + x[1 + i] * SixthTaps[6 - p + 6 * i];
      // The sum keeps only its low 32 bits, is shifted arithmetically by 15 (after the 1 << 14
      // rounding), and is then saturated.
      group[g] = Sat16(static_cast<int32_t>(static_cast<uint32_t>(sum)) >> 15);
    }
    // The group is stored only after all four of its outputs are formed. With lag 10 and no wrap,
    // the forward taps of output g reach at + j + g, inside the group being written, so they must
    // still read the old samples.
    std::copy(group, group + 4, buffer.begin() + at + j);
  }
  return Samples(buffer.begin() + at, buffer.begin() + at + 40);
}

TEST(G723ModuleKernels, FractionalLagInterpolation)
{
  // The even taps are the adaptive codebook's 1/3-resolution filter.
  for (int i = 0; i <= 30; ++i)
    ASSERT_EQ(SixthTaps[2 * i], lrint(G729InterpolationFilter3[i] * 32768.0)) << i;

  const Samples history = Noise(240, 20000, 6);
  const int at = 180;
  struct Case { int16_t frac, flag; int p, back; };
  // Thirds (flag set) double -frac; sixths take it as it is; a negative
  // phase wraps to the sample before. A lag of 10 reads the group it writes.
  for (const Case & c : { Case{ 0, 1, 0, 0 }, Case{ -1, 1, 2, 0 }, Case{ 1, 1, 4, 1 }, Case{ -3, 1, 6, 0 },
                          Case{ -1, 0, 1, 0 }, Case{ -3, 0, 3, 0 }, Case{ -5, 0, 5, 0 }, Case{ -6, 0, 6, 0 },
                          Case{ 1, 0, 5, 1 }, Case{ 3, 0, 3, 1 }, Case{ 5, 0, 1, 1 }, Case{ 2, 0, 4, 1 } })
    for (int16_t lag : { 10, 20, 40, 143 }) {
      // history is passed by value, so the model works on its own copy and each kernel run starts
      // again from history.
      const Samples expected = Interpolated(history, at, lag, c.p, c.back);
      ExpectEveryCopy({ WIDE_COPIES(InterpolateFracLagI16) }, expected, [&](auto f) {
        Samples buffer = history;
        f(buffer.data() + at, lag, c.frac, c.flag);
        return Samples(buffer.begin() + at, buffer.begin() + at + 40);
      });
    }
  // Phases outside 0 .. 6 even after wrapping: nothing is written.
  for (const Case & c : { Case{ -7, 0, 0, 0 }, Case{ 4, 1, 0, 0 }, Case{ 7, 0, 0, 0 } })
    ExpectEveryCopy({ WIDE_COPIES(InterpolateFracLagI16) }, history, [&](auto f) {
      Samples buffer = history;
      f(buffer.data() + at, 40, c.frac, c.flag);
      return buffer;
    });
}

struct Filtered
{
  Samples out;
  int32_t y[2];
  int16_t x[2];
  bool operator==(const Filtered & o) const
  {
    return out == o.out && y[0] == o.y[0] && y[1] == o.y[1] && x[0] == o.x[0] && x[1] == o.x[1];
  }
};

Filtered RunSecondOrder(const SecondOrderFilterState & start, Samples signal, int32_t mode)
{
  // The start state is copied, so one start state can feed several runs. The signal is filtered in
  // place in this function's own copy.
  SecondOrderFilterState state = start;
  SecondOrderFilterCore_Ssse3(signal.data(), static_cast<int32_t>(signal.size()), mode, &state);
  return { signal, { state.y[0], state.y[1] }, { state.x[0], state.x[1] } };
}

TEST(G723ModuleKernels, SecondOrderFilterRoundsAndSaturates)
{
  // Only the SSSE3 copy is called, so the test needs the host to run slot 3.
  if (!engine_test::HostRunsSlot(3))
    GTEST_SKIP() << "no SSSE3";
  // b0 = 1.0 (Q12): S = 4096 x, the output x, rounding half up.
  SecondOrderFilterState pass = { { 4096, 0, 0 }, { 0, 0 }, { 0, 0 }, 0, { 0, 0 } };
  Filtered f = RunSecondOrder(pass, { 5, -5, 32767 }, 3);
  EXPECT_EQ(Samples({ 5, -5, 32767 }), f.out);
  // After three samples, [0] of y and x holds the newest sample and [1] the one before it.
  EXPECT_EQ(16 * 4096 * 32767, f.y[0]);   // mode 3 keeps 16 S
  EXPECT_EQ(16 * 4096 * -5, f.y[1]);
  EXPECT_EQ(32767, f.x[0]);
  EXPECT_EQ(-5, f.x[1]);
  f = RunSecondOrder(pass, { -32768 }, 0);
  EXPECT_EQ(8 * 4096 * -32768, f.y[0]);   // other modes keep 8 S

  // S = 2048 rounds up to 1, S = 2047 down to 0, -2048 to 0, -2049 to -1.
  SecondOrderFilterState unit = { { 1, 0, 0 }, { 0, 0 }, { 0, 0 }, 0, { 0, 0 } };
  EXPECT_EQ(Samples({ 1, 0, 0, -1 }), RunSecondOrder(unit, { 2048, 2047, -2048, -2049 }, 0).out);

  // The bounds: b0 x + b1 x[n-1] lands S exactly on them.
  struct Bound { int16_t b1, x1; int32_t s; };
  auto at = [](int32_t s) {
    // S = 4096 * 32767 + b1 * x1 for S above zero, -4096 * 32768 + ... below.
    const int32_t base = s > 0 ? 4096 * 32767 : -4096 * 32768;
    // Setting b1 = 1 and x[0] = s - base makes S come out at exactly s for the full-scale input.
    // For s = 2^27 - 1, base is 134213632 and x[0] = 4095; for s = -2^27, x[0] = 0.
    return SecondOrderFilterState{ { 4096, 1, 0 }, { 0, 0 }, { static_cast<int16_t>(s - base), 0 }, 0, { 0, 0 } };
  };
  const int16_t top = 32767, bottom = -32768;
  for (int32_t s : { (1 << 27) - 2050, (1 << 27) - 2049, (1 << 27) - 2, (1 << 27) - 1, -(1 << 27) + 1, -(1 << 27) }) {
    const Filtered r = RunSecondOrder(at(s), { s > 0 ? top : bottom }, 3);
    const int16_t expected = s >= (1 << 27) - 2049 ? 32767 : s <= -(1 << 27) ? -32768 : Sat16((s + 2048) >> 12);
    EXPECT_EQ(expected, r.out[0]) << s;
    // From S = 2^27 - 1 upward the kept value is INT32_MAX, and from -2^27 downward it is
    // INT32_MIN. In between it is exactly 16 S, e.g. 16 * (2^27 - 2) for s = 2^27 - 2.
    const int32_t kept = s >= (1 << 27) - 1 ? INT32_MAX : s <= -(1 << 27) ? INT32_MIN : 16 * s;
    EXPECT_EQ(kept, r.y[0]) << s;
  }
  // Mode 0 keeps 8 S up to its own bounds.
  SecondOrderFilterState eighth = { { 8192, 1, 0 }, { 0, 0 }, { 1, 0 }, 0, { 0, 0 } };
  EXPECT_EQ(8 * (8192 * 32767 + 1), RunSecondOrder(eighth, { 32767 }, 0).y[0]);
  eighth.b[0] = 16384;
  EXPECT_EQ(INT32_MAX, RunSecondOrder(eighth, { 16384 }, 0).y[0]);   // S = 2^28 + 1
  eighth.x[0] = -1;
  EXPECT_EQ(INT32_MAX, RunSecondOrder(eighth, { 16384 }, 0).y[0]);   // S = 2^28 - 1
  eighth.x[0] = -2;
  EXPECT_EQ(8 * ((1 << 28) - 2), RunSecondOrder(eighth, { 16384 }, 0).y[0]);

  // The feedback: Y a / 2^16 in split arithmetic; the sum wraps in 32 bits.
  SecondOrderFilterState feedback = { { 0, 0, 0 }, { 32767, -16384 }, { 0, 0 }, 0, { 0x12345678, -0x0FEDCBA9 } };
  const int32_t y1 = 0x12345678, y2 = -0x0FEDCBA9;
  // Each feedback product y * a / 2^16 is formed in two parts: the high 16 bits of y times a, plus
  // the halved low 16 bits times a, shifted by 15.
  const int32_t m1 = (y1 >> 16) * 32767 + ((((y1 & 0xFFFF) >> 1) * 32767) >> 15);
  const int32_t m2 = (y2 >> 16) * -16384 + ((((y2 & 0xFFFF) >> 1) * -16384) >> 15);
  const Filtered r = RunSecondOrder(feedback, { 0 }, 3);
  EXPECT_EQ(Sat16((m1 + m2 + 2048) >> 12), r.out[0]);
  // One sample shifts the output history, so the old y[0] becomes y[1].
  EXPECT_EQ(y1, r.y[1]);
  SecondOrderFilterState loud = { { 32767, 32767, 32767 }, { 0, 0 }, { 32767, 32767 }, 0, { 0, 0 } };
  EXPECT_EQ(-32768, RunSecondOrder(loud, { 32767 }, 3).out[0]);   // 3 * 32767^2 wraps below -2^27
}

} // namespace
