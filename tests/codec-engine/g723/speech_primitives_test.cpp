// The G.723.1 speech primitives: the edge cases their contracts state, and
// seeded in-range vectors on which every slot gives slot 0's outputs.
#include "codec-engine/g723/coder_tables.h"
#include "codec-engine/g723/lsp_tables.h"
#include "codec-engine/g723/speech.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <functional>
#include <random>
#include <vector>

namespace {

using engine_test::ForEachSlot;
using Samples = std::vector<int16_t>;

// The table's G723LspOrder mean LSPs copied into a vector, so a decoded set can be compared with
// them by value; the tests size their outputs at ten.
Samples Mean()
{
  return Samples(G723LspMeanVector, G723LspMeanVector + G723LspOrder);
}

TEST(G723SpeechPrimitives, LspDecodingPredictsSpacesAndMasksIndices)
{
  ForEachSlot([](int) {
    const Samples mean = Mean();
    Samples lsp(10);
    const int16_t zeros[3] = { 0, 0, 0 };
    // All-zero indices with the erasure flag clear decode to the mean itself.
    EXPECT_EQ(0, G723DecodeLsp(zeros, mean.data(), 0, lsp.data()));
    EXPECT_EQ(mean, lsp);
    // Indices 18, 79, 219; above 255 only the low eight bits count.
    const Samples expected = { 2524, 4210, 6893, 10242, 12777, 16163, 19094, 21773, 24591, 28071 };
    // 18 - 256 = -238 is 0xFF12 as 16 bits, whose low byte is 18 again, so all three passes must
    // decode alike.
    for (int16_t high : { 0, 256, -256 }) {
      const int16_t index[3] = { static_cast<int16_t>(18 + high), 79, 219 };
      EXPECT_EQ(0, G723DecodeLsp(index, mean.data(), 0, lsp.data()));
      EXPECT_EQ(expected, lsp) << high;
    }
    // Erased: the indices are not read; the prediction leans on the past.
    const int16_t junk[3] = { 4000, -7, 300 };
    Samples erased(10);
    EXPECT_EQ(0, G723DecodeLsp(junk, mean.data(), 1, erased.data()));
    EXPECT_EQ(mean, erased);
    // Each of the three pointers is checked on its own.
    EXPECT_EQ(EngineNullPointer, G723DecodeLsp(nullptr, mean.data(), 0, lsp.data()));
    EXPECT_EQ(EngineNullPointer, G723DecodeLsp(zeros, nullptr, 0, lsp.data()));
    EXPECT_EQ(EngineNullPointer, G723DecodeLsp(zeros, mean.data(), 0, nullptr));
  });
}

TEST(G723SpeechPrimitives, LspToLpcOfTheMeanVector)
{
  ForEachSlot([](int) {
    Samples v = Mean();
    // One buffer serves as both input and output, so the conversion is exercised in place.
    ASSERT_EQ(0, G723LspToLpc(v.data(), v.data()));
    EXPECT_EQ(Samples({ 6798, -4183, 4180, -3778, 2915, -3231, 1891, -2172, 1428, -1052 }), v);
    EXPECT_EQ(EngineNullPointer, G723LspToLpc(nullptr, v.data()));
  });
}

TEST(G723SpeechPrimitives, WeightedSumsAndRoundedProducts)
{
  ForEachSlot([](int) {
    int16_t x = 32767, y = 0, d = 0;
    // 32767 x 4096 = 134213632; adding half of 2^14 and shifting by 14 gives 8192 where truncation
    // would give 8191, so the sum is rounded.
    EXPECT_EQ(0, AddWeightedI16(&x, 4096, &y, 12288, &d, 1, 14));
    EXPECT_EQ(8192, d);
    x = y = -32768;
    // Two products of 2^30 make 2^31, past 32 bits; only an exact sum shifted by 15 reaches 65536,
    // which clamps to 32767.
    EXPECT_EQ(0, AddWeightedI16(&x, -32768, &y, -32768, &d, 1, 15));
    EXPECT_EQ(32767, d);   // the exact sum saturates
    // Both the shift and the length are bad here; the scale error is the one reported.
    EXPECT_EQ(EngineBadScale, AddWeightedI16(&x, 1, &y, 1, &d, 0, -1));
    EXPECT_EQ(EngineBadLength, AddWeightedI16(&x, 1, &y, 1, &d, 0, 1));
    EXPECT_EQ(EngineNullPointer, AddWeightedI16(&x, 1, nullptr, 1, &d, 1, 1));

    // 40000 clamps; 1 x 16384 is half a step and rounds up to 1, while -1 x 16384 rounds up to 0;
    // 2^30 >> 15 = 32768 clamps to 32767.
    struct Case { int16_t a, b; int32_t shift; int16_t result; };
    const Case cases[] = { { 200, 200, 0, 32767 }, { 16384, 16384, 15, 8192 }, { 1, 16384, 15, 1 },
                           { -1, 16384, 15, 0 }, { -32768, -32768, 15, 32767 } };
    for (const Case & c : cases) {
      EXPECT_EQ(0, MulShiftRoundI16(&c.a, &c.b, &d, 1, c.shift));
      EXPECT_EQ(c.result, d) << c.a << " * " << c.b << " >> " << c.shift;
    }
    EXPECT_EQ(EngineBadLength, MulShiftRoundI16(&x, &y, &d, 0, 15));
    EXPECT_EQ(EngineBadScale, MulShiftRoundI16(&x, &y, &d, 1, -1));
  });
}

TEST(G723SpeechPrimitives, EnergiesAndLagSearches)
{
  ForEachSlot([](int) {
    const Samples low(32, -32768);
    int32_t energy = 0;
    // Two full-scale squares reach 2^31: the status reports the overflow and the energy is held at
    // INT32_MAX.
    EXPECT_EQ(EngineUnstableFilter, EnergyScaledI16(low.data(), 2, 0, &energy));
    EXPECT_EQ(INT32_MAX, energy);
    // With scale 2 each full-scale term counts 2^26, so 31 of them make 0x7C000000, and a 32nd
    // reaches 2^31 again.
    EXPECT_EQ(0, EnergyScaledI16(low.data(), 31, 2, &energy));
    EXPECT_EQ(0x7C000000, energy);
    EXPECT_EQ(EngineUnstableFilter, EnergyScaledI16(low.data(), 32, 2, &energy));
    // An empty span is not an error and gives energy 0.
    EXPECT_EQ(0, EnergyScaledI16(low.data(), 0, 0, &energy));
    EXPECT_EQ(0, energy);

    // Four products 16384 * 16384 at lag 2 sum to 0x40000000, which doubles
    // to the top.
    Samples signal(12, 0);
    for (int n = 2; n <= 10; n += 2)
      signal[n] = 16384;
    int32_t best = 0, lag = -1;
    // Only lag 2 lines the pulses up; the doubled sum 2^31 is held at 0x7FFFFFFF.
    EXPECT_EQ(0, MaxCrossCorrLagI16(signal.data() + 4, 8, 2, 3, &best, &lag));
    EXPECT_EQ(0x7FFFFFFF, best);
    EXPECT_EQ(2, lag);
    EXPECT_EQ(0, MaxCrossCorrLagForwardI16(signal.data() + 2, 8, 1, 3, &best, &lag));
    EXPECT_EQ(2, lag);
    // A lag range whose start exceeds its end searches nothing: best stays at INT32_MIN and the
    // lag at 0.
    EXPECT_EQ(0, MaxCrossCorrLagI16(signal.data() + 4, 4, 3, 2, &best, &lag));
    EXPECT_EQ(INT32_MIN, best);
    EXPECT_EQ(0, lag);
    EXPECT_EQ(EngineBadLength, MaxCrossCorrLagI16(signal.data(), 0, 1, 2, &best, &lag));
    EXPECT_EQ(EngineNullPointer, MaxCrossCorrLagForwardI16(signal.data(), 4, 1, 2, nullptr, &lag));
  });
}

TEST(G723SpeechPrimitives, LaggedAdditionAndRescaling)
{
  ForEachSlot([](int) {
    Samples v = { -1, 0 };
    // Gain 16384 is one half in Q15; -1 x 16384 >> 15 floors to -1.
    EXPECT_EQ(0, AddLaggedScaledInPlaceI16(16384, 1, v.data() + 1, 1));
    EXPECT_EQ(-1, v[1]);   // the scaled term truncates downwards
    Samples r(62, 0);
    r[0] = 1000;
    // 42 outputs from r[20] on, each adding half the sample twenty back, so r[20] gets 1000 / 2.
    EXPECT_EQ(0, AddLaggedScaledInPlaceI16(16384, 20, r.data() + 20, 42));
    EXPECT_EQ(500, r[20]);
    EXPECT_EQ(250, r[40]);   // from the updated r[20]
    EXPECT_EQ(EngineBadLength, AddLaggedScaledInPlaceI16(1, 1, v.data(), 0));

    struct Case { Samples in; int32_t headroom; Samples out; int32_t exponent; int32_t status; };
    // The exponent is the left shift applied, negative for a right one: 1 moves up 11 places to
    // 2048 and -32768 down 3 to -4096, leaving the headroom's 3 bits free; 0x3FFF with no headroom
    // moves up 1; all zeros give 13 and stay as they are.
    const Case cases[] = {
      { { 0, 0, 0 }, 3, { 0, 0, 0 }, 13, 0 },
      { { -32768, 8, -5 }, 3, { -4096, 1, -1 }, -3, 0 },
      { { -32768, 8 }, 0, { -32768, 8 }, 0, 0 },
      { { 1, -1, 0 }, 3, { 2048, -2048, 0 }, 11, 0 },
      { { 0x3FFF, 1 }, 0, { 0x7FFE, 2 }, 1, 0 },
      { { 5, 6 }, -1, { 5, 6 }, -1, EngineBadScale },
    };
    for (const Case & c : cases) {
      // The copy starts at 77, so an output the copying form leaves unwritten would show.
      Samples inPlace = c.in, copy(c.in.size(), 77);
      int32_t e1 = c.headroom, e2 = c.headroom;
      EXPECT_EQ(c.status, RescaleToPeakI16(inPlace.data(), static_cast<int32_t>(inPlace.size()), &e1));
      EXPECT_EQ(c.status, RescaleToPeakCopyI16(c.in.data(), copy.data(), static_cast<int32_t>(copy.size()), &e2));
      EXPECT_EQ(c.out, inPlace);
      EXPECT_EQ(c.exponent, e1);
      EXPECT_EQ(c.exponent, e2);
      // On failure only the in-place buffer is checked, and it must be untouched.
      if (c.status == 0) {
        EXPECT_EQ(c.out, copy);
      }
    }
    int32_t e = 3;
    // An empty span fails and leaves the exponent as it was.
    EXPECT_EQ(EngineBadLength, RescaleToPeakI16(v.data(), 0, &e));
    EXPECT_EQ(3, e);
  });
}

TEST(G723SpeechPrimitives, AdaptiveCodebookChecksAndGuardSamples)
{
  ForEachSlot([](int) {
    Samples buffer(2 + G723PitchMax, 100);
    const int16_t * hist = buffer.data() + 2;
    int16_t out[60];
    struct Case { int16_t lag, lagIndex, gain; int32_t rate; int32_t status; };
    // Rate 4 with lag 57 admits gain indices up to 84 and with lag 58 up to 169; rate 2 admits 169
    // at lag 30; lag index 4 is reported ahead of the bad rate 3, so the lag index is checked
    // first.
    const Case cases[] = {
      { 18, 0, 1, 4, 0 }, { 17, 1, 1, 4, EngineBadPitchLag }, { 143, 3, 1, 4, 0 },
      { 144, 3, 1, 4, EngineBadPitchLag }, { 57, 1, 84, 4, 0 }, { 57, 1, 85, 4, EngineBadPitchLag },
      { 58, 1, 169, 4, 0 }, { 30, 1, 169, 2, 0 }, { 30, 1, 170, 2, EngineBadPitchLag },
      { 30, 4, 1, 3, EngineBadPitchLag }, { 30, 1, 1, 3, EngineBadCode }, { 30, -1, 1, 2, EngineBadPitchLag },
    };
    for (const Case & c : cases)
      EXPECT_EQ(c.status, G723DecodeAdaptiveCodebook(c.lag, c.lagIndex, c.gain, hist, out, c.rate))
        << c.lag << "/" << c.lagIndex << "/" << c.gain << "/" << c.rate;
    // Gain index 0 silences the output although every history sample holds 100.
    ASSERT_EQ(0, G723DecodeAdaptiveCodebook(60, 1, 0, hist, out, 2));
    EXPECT_EQ(Samples(60, 0), Samples(out, out + 60));
    // Lag 145 reads the two samples in front of the history: here 0, so
    // only three of the five taps see signal in the first output.
    buffer[0] = buffer[1] = 0;
    // Row 100 of G723PitchGainTable170, G723PitchGainEntryValues words to a row; k counts its
    // taps.
    const int16_t * center = G723PitchGainTable170 + G723PitchGainEntryValues * 100;
    ASSERT_EQ(0, G723DecodeAdaptiveCodebook(143, 3, 100, hist, out, 2));
    int32_t sum = 0;
    for (int k = 2; k < 5; ++k)
      sum += 100 * center[k];
    // The three taps' sum is scaled by 4, rounded at bit 15 and kept as its upper 16 bits.
    EXPECT_EQ((4 * sum + 0x8000) >> 16, out[0]);
  });
}

TEST(G723SpeechPrimitives, PitchPostfilterChecksAndSilence)
{
  ForEachSlot([](int) {
    Samples frame(145 + 240, 0);
    int16_t index = 9, gain = 9, scale = 9;
    // f has 145 samples of past in front of it; lag 146 is rejected below.
    const int16_t * f = frame.data() + 145;
    // A silent frame gives no index, gain 0 and a scale of 0x7FFF.
    EXPECT_EQ(0, G723PitchPostfilterParams(60, f, &index, &gain, &scale, 0, 4));
    EXPECT_EQ(0, index);
    EXPECT_EQ(0, gain);
    EXPECT_EQ(0x7FFF, scale);
    EXPECT_EQ(EngineBadCode, G723PitchPostfilterParams(146, f, &index, &gain, &scale, 0, 4));
    // Lag indices past 3 and rate 3 are bad codes here, not the codebook's bad-lag answer.
    EXPECT_EQ(EngineBadCode, G723PitchPostfilterParams(60, f, &index, &gain, &scale, 4, 4));
    EXPECT_EQ(EngineBadCode, G723PitchPostfilterParams(60, f, &index, &gain, &scale, 0, 3));
    EXPECT_EQ(EngineNullPointer, G723PitchPostfilterParams(60, f, nullptr, &gain, &scale, 0, 4));
    // A period of 40 seen both ways: the full weight for a perfect match.
    for (size_t n = 0; n < frame.size(); ++n)
      frame[n] = static_cast<int16_t>((n % 40) * 100 - 2000);
    EXPECT_EQ(0, G723PitchPostfilterParams(40, f, &index, &gain, &scale, 0, 2));
    EXPECT_EQ(40, index);   // a tie goes forward
    EXPECT_GT(gain, 0);
    EXPECT_LT(scale, 0x7FFF);
  });
}

TEST(G723SpeechPrimitives, SynthesisSaturatesWithMemoryAndWrapsWithout)
{
  ForEachSlot([](int) {
    int16_t coeffs[11] = { 4096 };
    const int16_t memory[10] = {};
    Samples signal(60, 0);
    signal[0] = 2;
    // (4096 x 2 + 4096) >> 13 = 1: the half is added before the shift.
    EXPECT_EQ(0, G723SynthesisFilter(coeffs, signal.data(), 60, 13, memory));
    EXPECT_EQ(1, signal[0]);
    coeffs[0] = 32767;
    Samples loud = { 32767, 32767 };
    EXPECT_EQ(EngineUnstableFilter, G723SynthesisFilter(coeffs, loud.data(), 2, 12, memory));
    EXPECT_EQ(32767, loud[0]);
    loud = { 32767 };
    // A null memory is accepted; the output then wraps instead of saturating.
    EXPECT_EQ(0, G723SynthesisFilter(coeffs, loud.data(), 1, 12, nullptr));
    EXPECT_EQ(-16, loud[0]);   // (32767 * 32767 + 2048) >> 12 = 262128 wraps
    // Shift 11 is refused, while 12 and 13 pass above.
    EXPECT_EQ(EngineBadScale, G723SynthesisFilter(coeffs, loud.data(), 1, 11, memory));
    EXPECT_EQ(EngineBadLength, G723SynthesisFilter(coeffs, loud.data(), 0, 13, memory));
  });
}

TEST(G723SpeechPrimitives, FormantPostfilterStepsAtTheirLimits)
{
  ForEachSlot([](int) {
    // acc = 8192 x + d1 y[-1] = 268427264 + 8191 and one more.
    int16_t coeffs[20] = {};
    coeffs[10] = 8191;
    for (int extra : { 0, 1 }) {
      int16_t memory[20] = {};
      memory[19] = 1;
      coeffs[10] = static_cast<int16_t>(8191 + extra);
      Samples input(60, 0);
      input[0] = 32767;
      std::vector<int32_t> wide(60);
      EXPECT_EQ(0, G723PoleZeroFilter60Wide(coeffs, input.data(), wide.data(), memory));
      // (2^28 - 1) x 8 = 2147483640 fits; 2^28 x 8 = 2^31 is held at INT32_MAX.
      EXPECT_EQ(extra ? INT32_MAX : 2147483640, wide[0]);
    }
    std::vector<int32_t> tiltIn(61, 0);
    // tiltIn[0] is the sample before the frame, as in the slot test where the filter writes from
    // wide + 1; with tilt 0, out[n] comes from tiltIn[n + 1]: 0x7FFF8000 sits half a step below
    // the top and must give 32767 without wrapping, and 3 << 16 gives 3.
    tiltIn[1] = 2147450880;
    tiltIn[2] = 3 << 16;
    Samples out(60);
    EXPECT_EQ(0, G723TiltCompensation(0, tiltIn.data(), out.data()));
    EXPECT_EQ(32767, out[0]);
    EXPECT_EQ(3, out[1]);

    Samples speech(60, 100);
    int16_t gain = 4096;
    EXPECT_EQ(0, G723PostfilterGainScale(0, speech.data(), &gain));
    EXPECT_EQ(4096, gain);
    // Energy 0 keeps the gain at 4096 yet scales by 4352 in Q11: 100 becomes (435200 + 1024) >> 11
    // = 213.
    EXPECT_EQ((4352 * 100 + 1024) >> 11, speech[0]);
    Samples quiet(60, 0);
    gain = 0;
    // Each sample moves the gain a sixteenth of the way to 4096 here: 256 = 4096 / 16, then 496 =
    // 256 + 3840 / 16, so after 60 samples it lies near 4000.
    EXPECT_EQ(0, G723PostfilterGainScale(5, quiet.data(), &gain));
    EXPECT_GT(gain, 3000);   // 256, 496, 721, ... towards 4096
    EXPECT_EQ(G723NegativeEnergy, G723PostfilterGainScale(-1, speech.data(), &gain));
  });
}

// Seeded in-range inputs: every slot gives slot 0's outputs.
TEST(G723SpeechPrimitives, EverySlotMatchesSlotZero)
{
  // The inputs of a round are drawn before ForEachSlot, so every slot sees the same vectors, and
  // the fixed seed repeats them on every run.
  std::mt19937 random(723);
  auto noise = [&](size_t n, int amplitude) {
    Samples v(n);
    for (auto & s : v)
      s = static_cast<int16_t>(static_cast<int>(random() % (2 * amplitude + 1)) - amplitude);
    return v;
  };
  for (int round = 0; round < 20; ++round) {
    // The amplitude climbs from 4000 to 30600 over the 20 rounds, towards full scale.
    const Samples exc = noise(385, 4000 + 1400 * round);
    const Samples lpcIn = noise(20, 6000);
    const int16_t index[3] = { static_cast<int16_t>(random() % 256), static_cast<int16_t>(random() % 256),
                               static_cast<int16_t>(random() % 256) };
    // Lags 18 to 141.
    const int16_t lag = static_cast<int16_t>(18 + random() % 124);
    std::vector<Samples> bySlot;
    ForEachSlot([&](int) {
      Samples all;
      auto keep = [&](const int16_t * p, size_t n) { all.insert(all.end(), p, p + n); };
      int16_t lsp[10];
      // The LSPs are kept only when decoding reports no error; odd rounds decode as erased.
      keep(lsp, 10 * (G723DecodeLsp(index, G723LspMeanVector, round & 1, lsp) >= 0));
      G723LspToLpc(lsp, lsp);
      keep(lsp, 10);
      int16_t out[60];
      // Gain index round * 8 is at most 152, inside rate 2's limit of 169 above; statuses are
      // ignored and only outputs compared.
      G723DecodeAdaptiveCodebook(lag, static_cast<int16_t>(round % 4), static_cast<int16_t>(round * 8), exc.data(), out, 2);
      keep(out, 60);
      int16_t p[3];
      G723PitchPostfilterParams(lag, exc.data() + 145, &p[0], &p[1], &p[2], static_cast<int16_t>(round % 4), 4);
      keep(p, 3);
      Samples synth(exc.begin() + 145, exc.begin() + 205);
      int16_t coeffs[11] = { 4096 };
      // The synthesis coefficients are 4096 followed by the negated LPCs, with lpcIn supplying the
      // memory.
      for (int k = 1; k <= 10; ++k)
        coeffs[k] = static_cast<int16_t>(-lsp[k - 1]);
      G723SynthesisFilter(coeffs, synth.data(), 60, 13, lpcIn.data());
      keep(synth.data(), 60);
      int16_t memory[20];
      std::copy(lpcIn.begin(), lpcIn.end(), memory);
      int16_t pz[20];
      // Zero and pole coefficients are the LPCs scaled by the factor tables in Q15, ten into
      // pz[0..9] and ten into pz[10..19].
      MulShiftRoundI16(lsp, G723PostfilterZeroFactors, pz, 10, 15);
      MulShiftRoundI16(lsp, G723PostfilterPoleFactors, pz + 10, 10, 15);
      // wide[0] stays 0 as the sample before the frame: the filter writes from wide + 1 and the
      // tilt step reads from wide.
      int32_t wide[61] = {};
      G723PoleZeroFilter60Wide(pz, exc.data() + 200, wide + 1, memory);
      keep(memory, 20);
      G723TiltCompensation(-4000, wide, out);
      int16_t gain = 3000;
      G723PostfilterGainScale(100000, out, &gain);
      keep(out, 60);
      Samples scaled(exc);
      int32_t e = 3;
      RescaleToPeakI16(scaled.data(), 385, &e);
      keep(scaled.data(), 385);
      int32_t best, bestLag;
      // The 120 samples from 265 end at the last of the 385.
      MaxCrossCorrLagI16(scaled.data() + 265, 120, lag - 3, lag + 3, &best, &bestLag);
      // best's 32 bits are kept as two 16-bit words.
      keep(reinterpret_cast<int16_t *>(&best), 2);
      AddLaggedScaledInPlaceI16(12000, 20, scaled.data() + 20, 40);
      keep(scaled.data(), 60);
      bySlot.push_back(all);
    });
    // bySlot[0] holds the first slot ForEachSlot ran; every other slot's record must match it word
    // for word.
    for (size_t s = 1; s < bySlot.size(); ++s)
      EXPECT_EQ(bySlot[0], bySlot[s]) << "round " << round << " slot " << s;
  }
}

} // namespace
