// The G.723.1 encoder's analysis and search primitives: the figures their
// contracts state, their checks, and seeded vectors on which every slot
// gives slot 0's outputs.
#include "codec-engine/g723/analysis.h"
#include "codec-engine/g723/coder_tables.h"
#include "codec-engine/g723/lsp_tables.h"
#include "codec-engine/g723/speech.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using engine_test::ForEachSlot;
using Samples = std::vector<int16_t>;

// A constant input equal to the stored previous input gives all-zero output. A step from 0 to
// 32767 gives about half the step first (16384), then decays by 127/128 per sample: 16384·127/128
// = 16256, then 16256·127/128 ≈ 16129.
TEST(G723AnalysisPrimitives, DcRemovalHalvesAndDecays)
{
  ForEachSlot([](int) {
    Samples in(240, 500), out(240, 7);
    // Seeding the state with the input level makes every sample's difference zero, so the output
    // stays at zero and the state ends holding input 500 and output 0.
    G723RemoveDcState state = { 500, 0 };
    ASSERT_EQ(0, G723RemoveDc(in.data(), out.data(), &state));
    EXPECT_EQ(Samples(240, 0), out);
    EXPECT_EQ(0, state.prevOutput);
    EXPECT_EQ(500, state.prevInput);

    Samples step(240, 32767);
    step[0] = 0;
    state = { 0, 0 };
    ASSERT_EQ(0, G723RemoveDc(step.data(), out.data(), &state));
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(16384, out[1]);
    EXPECT_EQ(16256, out[2]);
    EXPECT_EQ(16129, out[3]);
    EXPECT_EQ(EngineNullPointer, G723RemoveDc(step.data(), out.data(), nullptr));
    EXPECT_EQ(EngineNullPointer, G723RemoveDc(nullptr, out.data(), &state));
  });
}

// Silence reports exponent 40 with all-zero coefficients. For the sine of step 0.3, the normalised
// coefficients follow cos(0.3k): 18650/19556 ≈ 0.954 ≈ cos 0.3, and 16078/19556 ≈ 0.822 ≈ cos 0.6.
TEST(G723AnalysisPrimitives, AutocorrelationFigures)
{
  ForEachSlot([](int) {
    int16_t exponent = 0;
    Samples acf(11, 9);
    Samples x(180, 0);
    ASSERT_EQ(0, G723Autocorrelation(x.data(), &exponent, acf.data()));
    EXPECT_EQ(40, exponent);
    EXPECT_EQ(Samples(11, 0), acf);

    x.assign(180, 1000);
    ASSERT_EQ(0, G723Autocorrelation(x.data(), &exponent, acf.data()));
    EXPECT_EQ(4, exponent);
    EXPECT_EQ(Samples({ 17385, 17354, 17315, 17251, 17163, 17050, 16914, 16755, 16572, 16369, 16144 }), acf);

    for (int n = 0; n < 180; ++n)
      x[n] = static_cast<int16_t>(lround(3000 * sin(0.3 * n)));
    ASSERT_EQ(0, G723Autocorrelation(x.data(), &exponent, acf.data()));
    EXPECT_EQ(2, exponent);
    EXPECT_EQ(Samples({ 19556, 18650, 16078, 12066, 7000, 1362, -4318, -9510, -13742, -16643, -17977 }), acf);
    EXPECT_EQ(EngineNullPointer, G723Autocorrelation(x.data(), nullptr, acf.data()));

    // With weight 16384 and shift 15, each value becomes (16384·v + 16384) >> 15, which rounds
    // half up. So 1 → 1, −1 → 0, 3 → 2 and −32768 → −16384.
    Samples w(4, 16384), v = { 1, -1, 3, -32768 };
    ASSERT_EQ(0, MulShiftRoundInPlaceI16(w.data(), v.data(), 4, 15));
    EXPECT_EQ(Samples({ 1, 0, 2, -16384 }), v);
    // A zero length is refused as a bad length. A negative shift is refused as a bad scale.
    EXPECT_EQ(EngineBadLength, MulShiftRoundInPlaceI16(w.data(), v.data(), 0, 15));
    EXPECT_EQ(EngineBadScale, MulShiftRoundInPlaceI16(w.data(), v.data(), 4, -1));
  });
}

// Each case gives the autocorrelation, the expected ten coefficients, the final prediction error
// and the low bit that the routine appends to the status word.
TEST(G723AnalysisPrimitives, LevinsonDurbinFigures)
{
  struct Case
  {
    Samples r;
    Samples lpc;
    int16_t error;
    uint16_t bit;
  };
  // Case 3 is a first-order process with r1 = r0/2. It gives reflection 0.5 (4096 in the
  // coefficient scale) and error 16384·(1 − 0.25) = 12288. The first two cases, all zero and r1 =
  // −r0, set the bit to 1 and leave the coefficients at zero.
  const Case cases[] = {
    { Samples(11, 0), Samples(10, 0), 0, 1 },
    { { 16384, -16384, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, Samples(10, 0), 16384, 1 },
    { { 16384, 8192, 4096, 2048, 1024, 512, 256, 128, 64, 32, 16 }, { 4096, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 12288, 0 },
    { { 16384, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
      { 7445, -6695, 5950, -5205, 4461, -3716, 2973, -2230, 1487, -743 }, 8939, 0 },
  };
  ForEachSlot([&](int) {
    for (const Case & c : cases) {
      // The word starts at 0x4000, and the expected value 0x8000 | bit shows it is shifted left
      // once with the new bit placed in bit 0.
      uint16_t word = 0x4000;
      int16_t error = -1;
      Samples lpc(10, 99);
      ASSERT_EQ(0, G723LevinsonDurbin(c.r.data(), &word, &error, lpc.data()));
      EXPECT_EQ(c.lpc, lpc) << c.r[1];
      EXPECT_EQ(c.error, error) << c.r[1];
      EXPECT_EQ(static_cast<uint16_t>(0x8000 | c.bit), word) << c.r[1];
    }
    // One variable for both: the error is what it holds afterwards.
    uint16_t shared = 0;
    Samples lpc(10);
    // Passing the same variable as both word and error shows that the error is written last: the
    // variable ends holding 8939, not a shifted word.
    ASSERT_EQ(0, G723LevinsonDurbin(cases[3].r.data(), &shared, reinterpret_cast<int16_t *>(&shared), lpc.data()));
    EXPECT_EQ(8939, shared);
    int16_t error;
    EXPECT_EQ(EngineNullPointer, G723LevinsonDurbin(cases[3].r.data(), nullptr, &error, lpc.data()));
  });
}

// Zero coefficients give evenly spaced frequencies near k·32768/11 (2979, 5958, …). A vector with
// no ten roots returns status 0 and copies the given previous vector.
TEST(G723AnalysisPrimitives, LspConversionAndQuantisation)
{
  const Samples mean(G723LspMeanVector, G723LspMeanVector + 10);
  ForEachSlot([&](int) {
    Samples lsp(10);
    const Samples zeros(10, 0);
    ASSERT_EQ(0, G723LpcToLsp(zeros.data(), mean.data(), lsp.data()));
    EXPECT_EQ(Samples({ 2979, 5958, 8936, 11915, 14894, 17873, 20852, 23831, 26809, 29788 }), lsp);
    const Samples meanLpc = { 6798, -4183, 4180, -3778, 2915, -3231, 1891, -2172, 1428, -1052 };
    ASSERT_EQ(0, G723LpcToLsp(meanLpc.data(), mean.data(), lsp.data()));
    EXPECT_EQ(Samples({ 3112, 4751, 7699, 10812, 13869, 16510, 19745, 22277, 25478, 27754 }), lsp);
    // No ten roots: the previous vector, status 0.
    const Samples wild = { 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767 };
    ASSERT_EQ(0, G723LpcToLsp(wild.data(), mean.data(), lsp.data()));
    EXPECT_EQ(mean, lsp);
    EXPECT_EQ(EngineNullPointer, G723LpcToLsp(zeros.data(), nullptr, lsp.data()));

    // Quantising the mean vector against itself yields index 0. Any other target yields a combined
    // index that is checked as a single number.
    int32_t index = -1;
    ASSERT_EQ(0, G723QuantizeLsp(mean.data(), mean.data(), &index));
    EXPECT_EQ(0, index);
    const Samples target = { 2500, 4000, 7000, 10000, 13000, 16000, 19000, 22000, 25000, 28000 };
    ASSERT_EQ(0, G723QuantizeLsp(target.data(), mean.data(), &index));
    EXPECT_EQ(1200091, index);
    EXPECT_EQ(EngineNullPointer, G723QuantizeLsp(target.data(), mean.data(), nullptr));
  });
}

// With zero coefficients the output is the input rounded by a right shift that shrinks as the
// scale grows. At scale 0, 8192 gives 1, 4096 rounds up to 1 and −4096 rounds to 0. At scale 1,
// 8192 gives 2.
TEST(G723AnalysisPrimitives, WeightingFiltersAtTheirEdges)
{
  ForEachSlot([](int) {
    const Samples zeroCoeffs(20, 0);
    Samples mem(20, 0), out(60, 5);
    std::vector<int32_t> src(60, 8192);
    src[1] = 4096;
    src[2] = -4096;
    src[3] = 2147483647;
    ASSERT_EQ(0, G723PerceptualWeightingFilter(zeroCoeffs.data(), src.data(), 0, out.data(), mem.data()));
    EXPECT_EQ(1, out[0]);
    EXPECT_EQ(1, out[1]);
    EXPECT_EQ(0, out[2]);
    ASSERT_EQ(0, G723PerceptualWeightingFilter(zeroCoeffs.data(), src.data(), 1, out.data(), mem.data()));
    EXPECT_EQ(2, out[0]);
    const Samples before = mem;
    // A negative scale is refused before anything is written, so the filter memory is unchanged.
    EXPECT_EQ(EngineBadScale, G723PerceptualWeightingFilter(zeroCoeffs.data(), src.data(), -1, out.data(), mem.data()));
    EXPECT_EQ(before, mem);

    // The pole-zero filter wraps; the all-pole filter keeps its 32-bit sums.
    Samples sig(60, 0);
    sig[0] = 32767;
    Samples pz(20, 0);
    // Coefficient slot 10 is the first pole tap: 16384 doubles the previous output. So sig[1] =
    // 2·32767 = 65534, which wraps to −2 in 16 bits instead of saturating.
    pz[10] = 16384;   // y[n] += 2 y[n - 1]
    Samples pzMem(20, 0);
    ASSERT_EQ(0, G723PoleZeroFilter60(pz.data(), sig.data(), pzMem.data()));
    EXPECT_EQ(32767, sig[0]);
    EXPECT_EQ(-2, sig[1]);
    // With only a leading coefficient of 4096 there is no feedback. The all-pole output is just
    // 4096·8192 at sample 0, and the FIR filter from fresh memory gives the same 32-bit values.
    const int16_t unit[11] = { 4096 };
    Samples impulse(60, 0), allMem(10, 0);
    impulse[0] = 8192;
    std::vector<int32_t> wide(60);
    ASSERT_EQ(0, G723AllPoleFilter60(unit, impulse.data(), wide.data(), allMem.data()));
    EXPECT_EQ(4096 * 8192, wide[0]);
    EXPECT_EQ(0, wide[1]);
    EXPECT_EQ(EngineNullPointer, G723AllPoleFilter60(unit, impulse.data(), wide.data(), nullptr));
    std::vector<int32_t> forwarded(60);
    // The memory is reset so that the FIR filter starts from the same zero state the all-pole
    // filter had.
    allMem.assign(10, 0);
    ASSERT_EQ(0, G723FirFilter60(unit, impulse.data(), forwarded.data(), allMem.data()));
    EXPECT_EQ(wide, forwarded);
  });
}

// Each output is buf[i] + round(gain·buf[i − lag] / 32768). 100 + (16384·32767 + 16384) >> 15 =
// 100 + 16384, while 32767 + round(−0.5) stays 32767. With gain 32767 the first sum reaches 32866
// and saturates.
TEST(G723AnalysisPrimitives, LaggedAdditionsRoundAndSaturate)
{
  ForEachSlot([](int) {
    Samples buf = { 32767, -1, 100, 32767 };
    Samples dst(2);
    ASSERT_EQ(0, AddLaggedScaledI16(16384, 2, buf.data() + 2, dst.data(), 2));
    EXPECT_EQ(100 + 16384, dst[0]);
    EXPECT_EQ(32767, dst[1]);   // 32767 + round(-0.5) = 32767
    ASSERT_EQ(0, AddLaggedScaledI16(32767, 2, buf.data() + 2, dst.data(), 2));
    EXPECT_EQ(32767, dst[0]);   // (32768 * 100 + 32767 * 32767 + 16384) >> 15 saturated
    EXPECT_EQ(EngineBadLength, AddLaggedScaledI16(1, 1, buf.data(), dst.data(), 0));

    // The target loses the history sample plus the rounded gain times the sample lag 20 back. 1000
    // − (400 − 16384) = 600 + 16384. At index 1 the lagged sample is zero, leaving 1000 − 400 =
    // 600.
    Samples history(205, 0), target(60, 1000);
    for (int i = 145; i < 205; ++i)
      history[i] = 400;
    history[145 - 20] = 32767;
    ASSERT_EQ(0, G723HarmonicWeightDiff(-16384, 20, history.data() + 145, target.data()));
    EXPECT_EQ(600 + 16384, target[0]);
    EXPECT_EQ(600, target[1]);
    EXPECT_EQ(EngineNullPointer, G723HarmonicWeightDiff(0, 20, nullptr, target.data()));
  });
}

// The 32-bit convolution keeps full products for each of n outputs. The scaled form rounds by
// adding 16384 and shifting right 15 for shift argument 14, and saturates full-scale sums at
// 32767.
TEST(G723AnalysisPrimitives, Convolutions)
{
  ForEachSlot([](int) {
    const Samples h = { 16384, 8192 };
    Samples x = { 100, 200, -300 };
    std::vector<int32_t> wide(3);
    ASSERT_EQ(0, ConvolveI16ToI32(h.data(), x.data(), wide.data(), 2));
    EXPECT_EQ(16384 * 100, wide[0]);
    EXPECT_EQ(16384 * 200 + 8192 * 100, wide[1]);
    EXPECT_EQ(EngineBadLength, ConvolveI16ToI32(h.data(), x.data(), wide.data(), 0));

    Samples y(2);
    ASSERT_EQ(0, ConvolveScaledI16(h.data(), 1, x.data() + 1, y.data(), 2, 14));
    EXPECT_EQ((16384 * 200 + 8192 * 100 + 16384) >> 15, y[0]);
    EXPECT_EQ((16384 * -300 + 8192 * 200 + 16384) >> 15, y[1]);
    const Samples loud = { 32767, 32767 };
    Samples big = { 32767, 32767, 32767 };
    ASSERT_EQ(0, ConvolveScaledI16(loud.data(), 1, big.data() + 1, y.data(), 2, 0));
    EXPECT_EQ(32767, y[0]);
    // A shift of 16 is out of range. Tap index 3 with two outputs is refused as a bad length,
    // while 1 is accepted.
    EXPECT_EQ(EngineBadScale, ConvolveScaledI16(h.data(), 1, x.data() + 1, y.data(), 2, 16));
    EXPECT_EQ(EngineBadLength, ConvolveScaledI16(h.data(), 3, x.data() + 1, y.data(), 2, 1));
  });
}

// On silence the open-loop search returns its lowest lag, 18, and the harmonic weighting returns
// the given lag with gain 0. A lag of 146 is refused.
TEST(G723AnalysisPrimitives, PitchSearchesOnSilenceAndPeriods)
{
  ForEachSlot([](int) {
    Samples buf(385, 0);
    int16_t lag = 0, gain = 5;
    ASSERT_EQ(0, G723EstimateOpenLoopPitch(buf.data() + 145, &lag));
    EXPECT_EQ(18, lag);
    ASSERT_EQ(0, G723ComputeHarmonicWeighting(60, buf.data() + 145, &lag, &gain));
    EXPECT_EQ(60, lag);
    EXPECT_EQ(0, gain);
    EXPECT_EQ(EngineBadLength, G723ComputeHarmonicWeighting(146, buf.data() + 145, &lag, &gain));

    // A pulse train of period 40: the open-loop search keeps 40 rather than
    // its multiples, and the harmonic weighting finds it with its full gain.
    for (size_t i = 0; i < buf.size(); i += 40)
      buf[i] = 3000;
    ASSERT_EQ(0, G723EstimateOpenLoopPitch(buf.data() + 145, &lag));
    EXPECT_EQ(40, lag);
    ASSERT_EQ(0, G723ComputeHarmonicWeighting(41, buf.data() + 145, &lag, &gain));
    EXPECT_EQ(40, lag);
    EXPECT_EQ(10240, gain);

    // Each sliding energy sums the squares of a two-sample window starting at k: 1+4 = 5, 4+9 =
    // 13, 9+16 = 25. The lagged correlations come out doubled: lag 0 is 2·(3·3 + 4·4) and lag 1
    // pairs each sample with the one before, 2·(3·2 + 4·3).
    int32_t energies[3];
    const Samples ramp = { 1, 2, 3, 4 };
    SlidingEnergyI16(ramp.data(), 2, energies, 3);
    EXPECT_EQ(5, energies[0]);
    EXPECT_EQ(13, energies[1]);
    EXPECT_EQ(25, energies[2]);
    int32_t corr[2];
    CrossCorrLagsI16(ramp.data() + 2, ramp.data() + 2, 2, corr, 2);
    EXPECT_EQ(2 * (9 + 16), corr[0]);
    EXPECT_EQ(2 * (6 + 12), corr[1]);
    // No count, nothing stored.
    energies[0] = corr[0] = -7;
    SlidingEnergyI16(ramp.data(), 2, energies, 0);
    CrossCorrLagsI16(ramp.data() + 2, ramp.data() + 2, 2, corr, 0);
    EXPECT_EQ(-7, energies[0]);
    EXPECT_EQ(-7, corr[0]);
  });
}

// A silent target with a unit impulse gives lag index 1 and gain index 0. The cases mark which
// lag, subframe and rate combinations are accepted: 142 only in subframe 0, 141 in subframe 1, 17
// never, subframe 4 only at rate 2, and rate 3 never.
TEST(G723AnalysisPrimitives, CodebookSearchChecksAndSilence)
{
  ForEachSlot([](int) {
    Samples hist(145, 0), target(60, 0), impulse(60, 0);
    impulse[0] = 8192;
    const int32_t zones[5] = { 4, 4, 4, 4, 4 };
    int16_t lagIndex = -1, gainIndex = -1;
    ASSERT_EQ(0, G723AdaptiveCodebookSearch(60, target.data(), impulse.data(), hist.data(), zones, &lagIndex,
                                            &gainIndex, 0, 1, 4));
    EXPECT_EQ(1, lagIndex);
    EXPECT_EQ(0, gainIndex);
    struct Case { int16_t lag, subframe; int32_t rate; int32_t status; };
    const Case cases[] = { { 142, 0, 4, 0 }, { 142, 1, 4, EngineBadCode }, { 141, 1, 4, 0 }, { 17, 0, 4, EngineBadCode },
                           { 60, 4, 2, 0 }, { 60, 5, 2, EngineBadCode }, { 60, 0, 3, EngineBadCode } };
    for (const Case & c : cases)
      EXPECT_EQ(c.status, G723AdaptiveCodebookSearch(c.lag, target.data(), impulse.data(), hist.data(), zones,
                                                     &lagIndex, &gainIndex, c.subframe, 1, c.rate))
          << c.lag << " " << c.subframe;

    // A target of two opposite pulses on the odd grid: the search puts its
    // first pulses there, of equal magnitude and opposite signs.
    Samples x(60, 0), v(60);
    x[3] = 1050;
    x[9] = -1050;
    int16_t grid = -1, train = -1, gain = -1;
    uint16_t signs = 0;
    int32_t code = -1;
    // The search picks the odd grid and train 0. Its pulses at 3 and 9 have equal magnitude, taken
    // from the pulse gain table at the returned gain index, and the signs of the target.
    ASSERT_EQ(0, G723MpMlqSearch(100, impulse.data(), x.data(), v.data(), &grid, &train, &gain, &signs, &code, 1));
    EXPECT_EQ(1, grid);
    EXPECT_EQ(0, train);
    EXPECT_GT(v[3], 0);
    EXPECT_EQ(-v[3], v[9]);
    EXPECT_EQ(G723PulseGainTable[gain], v[3]);
    // Lag 17 and subframe 4 are refused as bad codes, and a null sign pointer is refused.
    EXPECT_EQ(EngineBadCode, G723MpMlqSearch(17, impulse.data(), x.data(), v.data(), &grid, &train, &gain, &signs, &code, 1));
    EXPECT_EQ(EngineBadCode, G723MpMlqSearch(60, impulse.data(), x.data(), v.data(), &grid, &train, &gain, &signs, &code, 4));
    EXPECT_EQ(EngineNullPointer, G723MpMlqSearch(60, impulse.data(), x.data(), v.data(), &grid, &train, &gain, nullptr, &code, 0));
  });
}

// The mends: long convolutions, overflowing energies and the shift-15
// products give the generic results in every slot.
TEST(G723AnalysisPrimitives, MendedEdgesInEverySlot)
{
  std::mt19937 random(4401);
  Samples h(1500), x(1500);
  for (size_t i = 0; i < h.size(); ++i) {
    h[i] = static_cast<int16_t>(random());
    x[i] = static_cast<int16_t>(random());
  }
  // The reference sums products in unsigned 32-bit arithmetic, so a 1500-tap convolution wraps
  // modulo 2^32. Every slot must reproduce that wrap exactly rather than saturate.
  std::vector<int32_t> expected(h.size());
  for (size_t i = 0; i < h.size(); ++i) {
    uint32_t sum = 0;
    for (size_t k = 0; k <= i; ++k)
      sum += static_cast<uint32_t>(h[k] * x[i - k]);
    expected[i] = static_cast<int32_t>(sum);
  }
  ForEachSlot([&](int) {
    std::vector<int32_t> y(h.size());
    ASSERT_EQ(0, ConvolveI16ToI32(h.data(), x.data(), y.data(), static_cast<int32_t>(h.size())));
    EXPECT_EQ(expected, y);

    // −32768 · −32768 rounds to 32768, which saturates to 32767. 16384 · −32768 gives −16384
    // exactly.
    Samples w = { -32768, 16384 }, v = { -32768, -32768 };
    ASSERT_EQ(0, MulShiftRoundInPlaceI16(w.data(), v.data(), 2, 15));
    EXPECT_EQ(Samples({ 32767, -16384 }), v);

    // Full-scale history: the sliding energies saturate and wrap, and the
    // scores still end with a lag in range.
    Samples loud(262);
    // Alternating full-scale samples push the energies past 32 bits. The test only requires the
    // lag to stay within 18..142.
    for (size_t i = 0; i < loud.size(); ++i)
      loud[i] = i % 2 ? -32768 : 32767;
    int16_t lag = 0;
    ASSERT_EQ(0, G723EstimateOpenLoopPitch(loud.data() + 142, &lag));
    EXPECT_GE(lag, 18);
    EXPECT_LE(lag, 142);
  });
}

TEST(G723AnalysisPrimitives, EverySlotMatchesSlotZero)
{
  std::mt19937 random(7231);
  // Draws n values uniformly in [−amplitude, amplitude] from the shared generator, so every round
  // gets fresh but reproducible inputs.
  auto noise = [&](size_t n, int amplitude) {
    Samples v(n);
    for (auto & s : v)
      s = static_cast<int16_t>(static_cast<int>(random() % (2 * amplitude + 1)) - amplitude);
    return v;
  };
  for (int round = 0; round < 12; ++round) {
    const Samples signal = noise(400, 2000 + 2500 * round);
    const Samples lpcIn = noise(10, 3000);
    const Samples impulse = noise(60, 8192);
    const int32_t zones[5] = { 4, 0x3F000000, 7, 0x41000000, 12 };
    const int16_t lag = static_cast<int16_t>(20 + random() % 120);
    std::vector<Samples> bySlot;
    // Each slot runs the same chain of primitives on the same inputs and appends every output and
    // state word to one vector. The vectors from all slots are then compared with slot 0's.
    ForEachSlot([&](int) {
      Samples all;
      // Copies bytes/2 sixteen-bit words, so each size passed here is even. 32-bit values such as
      // the index are split into two words.
      auto keep = [&](const void * p, size_t bytes) {
        const int16_t * q = static_cast<const int16_t *>(p);
        all.insert(all.end(), q, q + bytes / 2);
      };
      Samples out(240);
      G723RemoveDcState dc = { 5, 123456 };
      G723RemoveDc(signal.data(), out.data(), &dc);
      keep(out.data(), 480);
      keep(&dc, sizeof(dc));
      int16_t acf[11], exponent, error, lpc[10];
      uint16_t sine = 0x1234;
      G723Autocorrelation(signal.data() + round, &exponent, acf);
      G723LevinsonDurbin(acf, &sine, &error, lpc);
      keep(acf, sizeof(acf));
      keep(lpc, sizeof(lpc));
      int16_t lsp[10];
      G723LpcToLsp(lpcIn.data(), G723LspMeanVector, lsp);
      int32_t index;
      G723QuantizeLsp(lsp, G723LspMeanVector, &index);
      keep(lsp, sizeof(lsp));
      keep(&index, sizeof(index));
      int16_t olp, hLag, hGain;
      G723EstimateOpenLoopPitch(signal.data() + 145, &olp);
      G723ComputeHarmonicWeighting(lag, signal.data() + 145, &hLag, &hGain);
      keep(&olp, 2);
      keep(&hLag, 2);
      keep(&hGain, 2);
      int16_t weights[20], mem[20] = { 0 };
      // The first ten weights are the zero side and the next ten the pole side, matching the
      // layout where slot 10 starts the pole taps.
      MulShiftRoundI16(lpc, G723WeightingZeroFactors, weights, 10, 15);
      MulShiftRoundI16(lpc, G723WeightingPoleFactors, weights + 10, 10, 15);
      Samples sub(signal.begin() + 100, signal.begin() + 160);
      G723PoleZeroFilter60(weights, sub.data(), mem);
      keep(sub.data(), 120);
      // The all-pole coefficients are 4096 followed by the ten LPC values in slots 1..10.
      int16_t synthMem[10] = { 0 }, coeffs[11] = { 4096 };
      std::copy(lpc, lpc + 10, coeffs + 1);
      int32_t wide[60];
      G723AllPoleFilter60(coeffs, signal.data() + 200, wide, synthMem);
      // The scale alternates between 0 and 1 with the round's parity, so both shifts are covered.
      G723PerceptualWeightingFilter(weights, wide, round & 1, out.data(), mem);
      keep(out.data(), 120);
      AddLaggedScaledI16(static_cast<int16_t>(-hGain), hLag, signal.data() + 200, out.data(), 60);
      G723HarmonicWeightDiff(static_cast<int16_t>(-hGain), hLag, signal.data() + 260, out.data());
      ConvolveScaledI16(lpcIn.data(), 9, signal.data() + 20, out.data() + 60, 180, 14);
      keep(out.data(), 480);
      int16_t offset, gain;
      G723AdaptiveCodebookSearch(lag, signal.data() + 300, impulse.data(), signal.data() + 100, zones, &offset,
                                 &gain, static_cast<int16_t>(round % 4), 1, round % 3 ? 4 : 2);
      keep(&offset, 2);
      keep(&gain, 2);
      int16_t grid, train, fixedGain;
      uint16_t signs;
      int32_t code;
      Samples v(60);
      G723MpMlqSearch(lag, impulse.data(), signal.data() + 300, v.data(), &grid, &train, &fixedGain, &signs, &code,
                      round % 4);
      keep(v.data(), 120);
      keep(&code, 4);
      keep(&signs, 2);
      keep(&fixedGain, 2);
      bySlot.push_back(all);
    });
    for (size_t s = 1; s < bySlot.size(); ++s)
      EXPECT_EQ(bySlot[0], bySlot[s]) << "round " << round << " slot " << s;
  }
}

// Each named copy is its own symbol.
TEST(G723AnalysisPrimitives, NamedCopiesArePresent)
{
  // The copies come in groups of six per primitive. The inner loop runs only to the end of i's
  // group, (i/6 + 1)·6, so it checks that the six entry points within each group are distinct
  // addresses.
  const void * copies[] = {
    reinterpret_cast<const void *>(&G723RemoveDc_Generic), reinterpret_cast<const void *>(&G723RemoveDc_Sse2),
    reinterpret_cast<const void *>(&G723RemoveDc_Sse3), reinterpret_cast<const void *>(&G723RemoveDc_Ssse3),
    reinterpret_cast<const void *>(&G723RemoveDc_Sse41), reinterpret_cast<const void *>(&G723RemoveDc_Avx),
    reinterpret_cast<const void *>(&G723MpMlqSearch_Generic), reinterpret_cast<const void *>(&G723MpMlqSearch_Sse2),
    reinterpret_cast<const void *>(&G723MpMlqSearch_Sse3), reinterpret_cast<const void *>(&G723MpMlqSearch_Ssse3),
    reinterpret_cast<const void *>(&G723MpMlqSearch_Sse41), reinterpret_cast<const void *>(&G723MpMlqSearch_Avx),
  };
  for (size_t i = 0; i < sizeof(copies) / sizeof(copies[0]); ++i)
    for (size_t j = i + 1; j < (i / 6 + 1) * 6; ++j)
      EXPECT_NE(copies[i], copies[j]) << i << " " << j;
}

} // namespace
