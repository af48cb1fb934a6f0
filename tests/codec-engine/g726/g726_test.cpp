// The engine's G.726 coder and its G.711 helpers: the worked examples, the
// statuses, the adaptation's limits and transitions, and equal results in
// every slot.
#include "codec-engine/g726/g726.h"
#include "codec-engine/g726/g726_tables.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace {

using engine_test::ForEachSlot;
using Codes = std::vector<uint8_t>;
using Samples = std::vector<int16_t>;

// The four rate codes in index order. Tests use the same index r into per-rate tables such as the
// expected code words, and r + 2 as the code width in bits: r = 0 gives 2-bit codes and r = 3
// gives 5-bit codes.
constexpr int32_t kRateCodes[4] = { G726Rate16k, G726Rate24k, G726Rate32k, G726Rate40k };

// Pairs an encoder and a decoder set up at one rate, so each test encodes and decodes through
// matching state. The helpers report failed statuses with EXPECT, so a test keeps running after a
// failure.
struct Coder
{
  // The law only selects the decoder's output. The encoder gets the rate alone.
  explicit Coder(int32_t rateCode, int32_t law = G726OutputLinear)
  {
    EXPECT_EQ(0, G726EncoderInit(&enc, rateCode));
    EXPECT_EQ(0, G726DecoderInit(&dec, rateCode, law));
  }
  // Returns one code byte per sample. An empty input would pass length 0, which G726Encode refuses
  // with EngineBadLength, so callers pass non-empty vectors.
  Codes Encode(const Samples & in)
  {
    Codes out(in.size());
    EXPECT_EQ(0, G726Encode(&enc, in.data(), out.data(), static_cast<int32_t>(in.size())));
    return out;
  }
  // Returns one sample per code byte, widened to int16_t even for the µ-law and A-law outputs. The
  // same empty-input rule as Encode holds.
  Samples Decode(const Codes & in)
  {
    Samples out(in.size());
    EXPECT_EQ(0, G726Decode(&dec, in.data(), out.data(), static_cast<int32_t>(in.size())));
    return out;
  }
  G726EncoderState enc;
  G726DecoderState dec;
};

// Builds n samples from a slowly modulated sine, a faster sine and Gaussian noise with deviation
// 600. Each value is clamped to -8192..8191 before rounding. The fixed seed makes every call with
// the same arguments return the same samples, so results can be compared across slots.
Samples Speechlike(int n, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 600.0);
  Samples out(n);
  for (int i = 0; i < n; ++i) {
    const double v = 3000.0 * std::sin(i * 0.07) * std::sin(i * 0.0031) + 1500.0 * std::sin(i * 0.9) + noise(rng);
    out[i] = static_cast<int16_t>(std::lround(std::fmax(-8192.0, std::fmin(8191.0, v))));
  }
  return out;
}

TEST(G726Coder, SizesAndInitialisationStatuses)
{
  int32_t size = 0;
  EXPECT_EQ(0, G726GetEncoderStateSize(&size));
  EXPECT_EQ(88, size);
  EXPECT_EQ(0, G726GetDecoderStateSize(&size));
  EXPECT_EQ(92, size);
  EXPECT_EQ(EngineNullPointer, G726GetEncoderStateSize(nullptr));
  EXPECT_EQ(EngineNullPointer, G726GetDecoderStateSize(nullptr));
  ForEachSlot([](int) {
    G726DecoderState dec;
    // The 0x5A fill makes any byte written by the refused calls below show up in the memcmp after
    // them.
    memset(&dec, 0x5A, sizeof dec);
    const G726DecoderState before = dec;
    for (int32_t rate : { 16, 18, 21, 25, 0 }) {
      // The decoder record starts with an encoder record named common, so both initialisers can be
      // tried on the same bytes. Rates outside the four rate codes give EngineBadCode, and leave
      // the record unchanged.
      EXPECT_EQ(EngineBadCode, G726EncoderInit(&dec.common, rate)) << rate;
      EXPECT_EQ(EngineBadCode, G726DecoderInit(&dec, rate, 2)) << rate;
    }
    EXPECT_EQ(EngineBadCode, G726DecoderInit(&dec, 24, 3));
    EXPECT_EQ(EngineBadCode, G726DecoderInit(&dec, 24, -1));
    // A null record with the bad law 9 still reports EngineNullPointer, so the pointer is checked
    // before the arguments.
    EXPECT_EQ(EngineNullPointer, G726DecoderInit(nullptr, 16, 9));
    EXPECT_EQ(EngineNullPointer, G726EncoderInit(nullptr, 16));
    EXPECT_EQ(0, memcmp(&before, &dec, sizeof dec));

    // G726Rate40k maps to rateIndex 3 and G726OutputLinear is stored as 2. The scales start at
    // their initial values of 544 and 34816.
    ASSERT_EQ(0, G726DecoderInit(&dec, G726Rate40k, G726OutputLinear));
    const G726EncoderState & s = dec.common;
    EXPECT_EQ(3, s.rateIndex);
    EXPECT_EQ(544, s.fastScale);
    EXPECT_EQ(34816, s.slowScale);
    EXPECT_EQ(2, dec.outputLaw);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(32, s.diffFloat[i]);
      EXPECT_EQ(0, s.zeroCoeffs[i]);
      EXPECT_EQ(0, s.diffSign[i]);
    }
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(32, s.reconFloat[i]);
      EXPECT_EQ(0, s.poleCoeffs[i]);
      EXPECT_EQ(0, s.reconSign[i]);
      EXPECT_EQ(0, s.partialSignHistory[i]);
    }
    // The four adaptation fields are checked as one sum.
    EXPECT_EQ(0, s.speedControl + s.shortTermMean + s.longTermMean + s.toneDetected);
    // The handle header and the two scratch fields are not written.
    EXPECT_EQ(0, memcmp(before.common.reserved, s.reserved, 16));
    EXPECT_EQ(before.common.partialSign, s.partialSign);
    EXPECT_EQ(before.common.zeroEstimate, s.zeroEstimate);
  });
}

TEST(G726Coder, WorkedExampleAtEachRate)
{
  // The input ramps up to 3000 and then falls to -4000. Each row of expected holds the code words
  // for one rate, in kRateCodes order.
  const Samples input = { 0, 1000, 2000, 3000, 2000, 0, -2000, -4000 };
  const Codes expected[4] = { { 0, 1, 1, 1, 1, 3, 2, 2 },
                              { 7, 3, 3, 3, 3, 7, 4, 4 },
                              { 15, 7, 7, 7, 7, 15, 8, 8 },
                              { 31, 15, 15, 15, 15, 28, 16, 16 } };
  ForEachSlot([&](int) {
    for (int r = 0; r < 4; ++r) {
      Coder c(kRateCodes[r]);
      EXPECT_EQ(expected[r], c.Encode(input)) << r;
      // The adapted state after the eight samples is pinned only at 32 kbit/s (r = 2).
      if (r != 2)
        continue;
      EXPECT_EQ(2891, c.enc.fastScale);
      EXPECT_EQ(45321, c.enc.slowScale);
      EXPECT_EQ(204, c.enc.speedControl);
      EXPECT_EQ(950, c.enc.poleCoeffs[0]);
      EXPECT_EQ(315, c.enc.poleCoeffs[1]);
      EXPECT_EQ(Samples({ 510, 255, -1, -2, 251, 506 }), Samples(c.enc.zeroCoeffs, c.enc.zeroCoeffs + 6));
    }
    // Fresh decoders, not the encoder's partner, decode the 32 kbit/s words in each of the three
    // laws. The µ-law and A-law results are bytes held in int16_t.
    Coder linear(G726Rate32k);
    EXPECT_EQ(Samples({ 0, 22, 30, 43, 61, 4, -49, -122 }), linear.Decode(expected[2]));
    Coder mu(G726Rate32k, G726OutputMuLaw);
    EXPECT_EQ(Samples({ 0xFF, 0xF4, 0xF0, 0xEC, 0xE8, 0xFD, 0x6B, 0x5C }), mu.Decode(expected[2]));
    Coder a(G726Rate32k, G726OutputALaw);
    EXPECT_EQ(Samples({ 0x55, 0xD0, 0xD2, 0xDF, 0xDA, 0xD4, 0x59, 0x4B }), a.Decode(expected[2]));
    Coder low(G726Rate16k);
    EXPECT_EQ(Samples({ 3, 15, 17, 20, 25, -3, -19, -30 }), low.Decode(expected[0]));
  });
}

TEST(G726Coder, SilenceAndLostFrames)
{
  ForEachSlot([](int) {
    // For each rate, the code word the encoder emits for zero input. Entry 0 is never read,
    // because 16 kbit/s is handled on its own below.
    const uint8_t positiveZero[4] = { 0, 7, 15, 31 };
    for (int r = 0; r < 4; ++r) {
      Coder c(kRateCodes[r]);
      const Codes codes = c.Encode(Samples(80, 0));
      if (r == 0) {
        // 16 kbit/s has no zero step: the smallest steps up (0) and down (3).
        for (uint8_t code : codes)
          EXPECT_TRUE(code == 0 || code == 3) << int(code);
        EXPECT_EQ(Codes(20, 0), Codes(codes.begin(), codes.begin() + 20));
      } else {
        EXPECT_EQ(Codes(80, positiveZero[r]), codes) << r;
      }
      // Zero input leaves the fast scale at its initial 544 at every rate.
      EXPECT_EQ(544, c.enc.fastScale);
      // A lost frame decodes 80 code words 0: silence except at 16 kbit/s.
      const Samples out = c.Decode(Codes(80, 0));
      if (r == 0)
        EXPECT_EQ(3, out[0]);
      else
        EXPECT_EQ(Samples(80, 0), out) << r;
    }
    // The A-law byte for each rate's zero code. Entry 0 is never read, since the loop starts at r
    // = 1.
    const int32_t aLawZero[4] = { -1, 0xD5, 0x55, 0x55 };
    for (int r = 1; r < 4; ++r) {
      Coder mu(kRateCodes[r], G726OutputMuLaw);
      EXPECT_EQ(Samples(40, 0xFF), mu.Decode(Codes(40, positiveZero[r]))) << r;
      Coder a(kRateCodes[r], G726OutputALaw);
      EXPECT_EQ(Samples(40, static_cast<int16_t>(aLawZero[r])), a.Decode(Codes(40, positiveZero[r]))) << r;
    }
  });
}

TEST(G726Coder, EncodeStatusesAndLengths)
{
  ForEachSlot([](int) {
    Coder c(G726Rate32k);
    // A snapshot of the state, used to show that none of the calls below changes the encoder.
    const G726EncoderState fresh = c.enc;
    Samples in(8, 100);
    Codes out(8, 0xEE);
    EXPECT_EQ(EngineNullPointer, G726Encode(nullptr, in.data(), out.data(), 8));
    // A null input with length 0 reports EngineNullPointer, so pointers are checked before the
    // length.
    EXPECT_EQ(EngineNullPointer, G726Encode(&c.enc, nullptr, out.data(), 0));
    EXPECT_EQ(EngineNullPointer, G726Encode(&c.enc, in.data(), nullptr, 8));
    EXPECT_EQ(EngineBadLength, G726Encode(&c.enc, in.data(), out.data(), 0));
    // A negative length returns status 0 and writes nothing, as the checks at the end of this test
    // confirm.
    EXPECT_EQ(0, G726Encode(&c.enc, in.data(), out.data(), -1));
    Samples pcm(8, 0x1234);
    const uint8_t codes[8] = {};
    EXPECT_EQ(EngineNullPointer, G726Decode(&c.dec, nullptr, pcm.data(), 8));
    EXPECT_EQ(EngineNullPointer, G726Decode(&c.dec, codes, nullptr, 8));
    EXPECT_EQ(EngineBadLength, G726Decode(&c.dec, codes, pcm.data(), 0));
    EXPECT_EQ(0, G726Decode(&c.dec, codes, pcm.data(), -1));
    EXPECT_EQ(Codes(8, 0xEE), out);
    EXPECT_EQ(Samples(8, 0x1234), pcm);
    EXPECT_EQ(0, memcmp(&fresh, &c.enc, sizeof fresh));
  });
}

// Encoder and decoder stay in step at every rate and law; split calls and a
// re-initialised record repeat the same code words; every slot agrees.
TEST(G726Coder, EncoderAndDecoderStayInStepInEverySlot)
{
  // The same 4000 samples are used in every slot. Results from slot 0 are stored in firstCodes and
  // firstOut, in rate-then-law order, for later slots to match.
  const Samples speech = Speechlike(4000, 7);
  std::vector<Codes> firstCodes;
  std::vector<Samples> firstOut;
  ForEachSlot([&](int slot) {
    // This counter indexes the stored results. The n inside the chunk loop hides it only within
    // that loop.
    size_t n = 0;
    for (int r = 0; r < 4; ++r)
      for (int32_t law : { G726OutputLinear, G726OutputMuLaw, G726OutputALaw }) {
        Coder c(kRateCodes[r], law);
        Codes codes(speech.size());
        // Chunk sizes cycle 1, 7, 80, 333, which is 421 samples per cycle. Nine cycles reach 3789,
        // then 1, 7 and 80 reach 3877. The min cuts the last chunk to the 123 samples that remain.
        const size_t pieces[] = { 1, 7, 80, 333 };
        for (size_t at = 0, i = 0; at < speech.size(); at += pieces[i++ % 4]) {
          const int32_t n = static_cast<int32_t>(std::min(pieces[i % 4], speech.size() - at));
          ASSERT_EQ(0, G726Encode(&c.enc, speech.data() + at, codes.data() + at, n));
        }
        const Samples out = c.Decode(codes);
        // After decoding every code, the decoder's common record matches the encoder's from
        // partialSign to the end, so both sides adapted identically.
        const size_t from = offsetof(G726EncoderState, partialSign);
        EXPECT_EQ(0, memcmp(reinterpret_cast<const char *>(&c.enc) + from,
                            reinterpret_cast<const char *>(&c.dec.common) + from, sizeof(G726EncoderState) - from))
          << r << " " << law;
        // Re-initialising and encoding everything in one call must repeat the split-call codes.
        // This shows that chunking does not matter and that initialisation resets all state the
        // coding reads.
        ASSERT_EQ(0, G726EncoderInit(&c.enc, kRateCodes[r]));
        EXPECT_EQ(codes, c.Encode(speech));
        if (slot == 0) {
          firstCodes.push_back(codes);
          firstOut.push_back(out);
        } else {
          EXPECT_EQ(firstCodes[n], codes) << slot << " " << r;
          EXPECT_EQ(firstOut[n], out) << slot << " " << r << " " << law;
        }
        ++n;
        if (law != G726OutputLinear)
          continue;
        // The linear output follows the input: better at higher rates.
        double signal = 0, error = 0;
        for (size_t i = 0; i < speech.size(); ++i) {
          signal += double(speech[i]) * speech[i];
          error += double(speech[i] - out[i]) * (speech[i] - out[i]);
        }
        // The required signal-to-error ratio rises from 6 dB at 16 kbit/s by 5 dB per rate,
        // reaching 21 dB at 40 kbit/s.
        EXPECT_GT(10 * std::log10(signal / error), 6.0 + 5.0 * r) << r;
      }
  });
}

TEST(G726Coder, ScaleFactorLimitsToneAndTransition)
{
  ForEachSlot([](int) {
    Coder loud(G726Rate32k);
    std::mt19937 rng(3);
    // Full-scale random signs, one sample per call. The fast scale stays within 544..5120 after
    // every sample and reaches the 5120 limit within 400 samples.
    for (int i = 0; i < 400; ++i) {
      const Samples one = { static_cast<int16_t>((rng() & 1) ? 8191 : -8192) };
      loud.Encode(one);
      ASSERT_GE(loud.enc.fastScale, 544);
      ASSERT_LE(loud.enc.fastScale, 5120);
    }
    EXPECT_EQ(5120, loud.enc.fastScale);

    Coder tone(G726Rate32k);
    int firstTone = -1;
    for (int i = 0; i < 400; ++i) {
      // A steady 2000-amplitude sine, one sample per call. The first sample with toneDetected set
      // must fall between 151 and 299.
      tone.Encode({ static_cast<int16_t>(std::lround(2000 * std::sin(double(i)))) });
      if (firstTone < 0 && tone.enc.toneDetected == 1)
        firstTone = i;
    }
    EXPECT_GT(firstTone, 150);
    EXPECT_LT(firstTone, 300);
    ASSERT_EQ(1, tone.enc.toneDetected);
    int transition = -1;
    // A jump to amplitude 8000 must give speedControl 256 with the tone flag cleared on the second
    // sample. The loop stops at the first match, after which every predictor coefficient is zero.
    for (int i = 400; i < 404 && transition < 0; ++i) {
      tone.Encode({ static_cast<int16_t>(std::lround(8000 * std::sin(double(i)))) });
      if (tone.enc.speedControl == 256 && tone.enc.toneDetected == 0)
        transition = i - 400;
    }
    EXPECT_EQ(1, transition);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(0, tone.enc.poleCoeffs[i]);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(0, tone.enc.zeroCoeffs[i]);

    // Unshifted 16-bit input wraps deterministically.
    Coder wide(G726Rate40k);
    // These values lie outside the 14-bit range. Two fresh coders must give identical codes for
    // them.
    const Samples full = { 32767, -32768, 30000, -30000, 32767 };
    const Codes codes = wide.Encode(full);
    Coder wide2(G726Rate40k);
    EXPECT_EQ(codes, wide2.Encode(full));
  });
}

// A code byte above the rate's width decodes as its low bits.
TEST(G726Coder, DecoderMasksCodeBytes)
{
  ForEachSlot([](int) {
    for (int r = 0; r < 4; ++r) {
      Coder plain(kRateCodes[r]);
      Coder dirty(kRateCodes[r]);
      Codes codes(64), high(64);
      for (int i = 0; i < 64; ++i) {
        // Each code is i * 37 masked to the rate's width, and the copy has every higher bit set.
        // For example, r = 0, i = 1 gives 37 & 3 = 1, and 1 | 0xFC = 0xFD.
        codes[i] = static_cast<uint8_t>((i * 37) & ((1 << (r + 2)) - 1));
        high[i] = static_cast<uint8_t>(codes[i] | (0xFF << (r + 2)));
      }
      EXPECT_EQ(plain.Decode(codes), dirty.Decode(high)) << r;
    }
  });
}

TEST(G711Compressors, EdgeValuesAndEveryCopyAlike)
{
  // Expected µ-law bytes for chosen inputs, including both ends of the int16_t range.
  const struct { int16_t x; uint8_t mu; } mu[] = { { 0, 0xFF }, { -1, 0x7F }, { -4, 0x7F }, { -5, 0x7E }, { 123, 0xF0 },
                                                   { 124, 0xEF }, { 32767, 0x80 }, { 32764, 0x80 }, { -32768, 0x00 } };
  const struct { int16_t x; uint8_t a; } al[] = { { 0, 0xD5 }, { -1, 0x55 }, { 15, 0xD5 }, { 16, 0xD4 }, { -16, 0x55 },
                                                  { -17, 0x54 }, { 511, 0xCA }, { 512, 0xF5 }, { 32767, 0xAA },
                                                  { -32768, 0x2A } };
  using Fn = int32_t (*)(const int16_t *, uint8_t *, int32_t);
  // Every copy of each compressor must match the Generic copy byte for byte on all 65536 inputs.
  const Fn muCopies[] = { LinearToMuLaw_Generic, LinearToMuLaw_Sse2, LinearToMuLaw_Ssse3, LinearToMuLaw_Sse41 };
  const Fn aCopies[] = { LinearToALaw_Generic, LinearToALaw_Sse2, LinearToALaw_Sse3,
                         LinearToALaw_Ssse3, LinearToALaw_Sse41, LinearToALaw_Avx };
  // Ascending order, so the input x sits at index x + 32768.
  Samples all(65536);
  for (int i = 0; i < 65536; ++i)
    all[i] = static_cast<int16_t>(i - 32768);
  Codes muFirst(65536), aFirst(65536), out(65536);
  ASSERT_EQ(0, LinearToMuLaw_Generic(all.data(), muFirst.data(), 65536));
  ASSERT_EQ(0, LinearToALaw_Generic(all.data(), aFirst.data(), 65536));
  for (const auto & c : mu)
    EXPECT_EQ(c.mu, muFirst[c.x + 32768]) << c.x;
  for (const auto & c : al)
    EXPECT_EQ(c.a, aFirst[c.x + 32768]) << c.x;
  for (Fn f : muCopies) {
    ASSERT_EQ(0, f(all.data(), out.data(), 65536));
    EXPECT_EQ(muFirst, out);
    uint8_t b = 0x11;
    // A null pointer is reported even when the length is also 0. Length 0 on its own gives
    // EngineBadLength, and b keeps 0x11 throughout.
    EXPECT_EQ(EngineNullPointer, f(nullptr, &b, 0));
    EXPECT_EQ(EngineNullPointer, f(all.data(), nullptr, 1));
    EXPECT_EQ(EngineBadLength, f(all.data(), &b, 0));
    EXPECT_EQ(0x11, b);
  }
  for (Fn f : aCopies) {
    ASSERT_EQ(0, f(all.data(), out.data(), 65536));
    EXPECT_EQ(aFirst, out);
    uint8_t b = 0x11;
    EXPECT_EQ(EngineNullPointer, f(nullptr, &b, -1));
    // Here a negative length is refused with EngineBadLength, unlike the -1 accepted by G726Encode
    // above.
    EXPECT_EQ(EngineBadLength, f(all.data(), &b, -3));
    EXPECT_EQ(0x11, b);
  }
  // The expansion tables decode what the compressors code (µ-law's negative
  // zero 0x7F expands to 0, which codes as 0xFF).
  for (int c = 0; c < 256; ++c) {
    uint8_t back = 0;
    // Expanding an A-law byte and compressing the result returns that byte for all 256 codes.
    ASSERT_EQ(0, LinearToALaw_Generic(&ALawExpandTable[c], &back, 1));
    EXPECT_EQ(c, back) << c;
    ASSERT_EQ(0, LinearToMuLaw_Generic(&MuLawExpandTable[c], &back, 1));
    EXPECT_EQ(c == 0x7F ? 0xFF : c, back) << c;
  }
}

TEST(G711Compressors, NeighbourTables)
{
  // The lowest and highest A-law codes, which expand to -32256 and 32256, are their own lower and
  // higher neighbours.
  EXPECT_EQ(0x2A, ALawNextLower[0x2A]);
  EXPECT_EQ(0xAA, ALawNextHigher[0xAA]);
  EXPECT_EQ(0x55, ALawNextLower[0xD5]);
  EXPECT_EQ(0xD5, ALawNextHigher[0x55]);
  // Except at the bottom end, the next lower code always expands to a strictly smaller value.
  // Except at the top end, NextLower undoes NextHigher.
  for (int c = 0; c < 256; ++c) {
    if (c != 0x2A) {
      EXPECT_LT(ALawExpandTable[ALawNextLower[c]], ALawExpandTable[c]) << c;
    }
    if (c != 0xAA) {
      EXPECT_EQ(c, ALawNextLower[ALawNextHigher[c]]) << c;
    }
  }
  // The µ-law ends map to themselves. The pairs around the two zero codes, 0xFF and 0x7F, are then
  // pinned one by one.
  EXPECT_EQ(0x00, MuLawNextLower[0x00]);
  EXPECT_EQ(0x80, MuLawNextHigher[0x80]);
  EXPECT_EQ(0x7E, MuLawNextLower[0xFF]);
  EXPECT_EQ(0x7D, MuLawNextLower[0x7F]);
  EXPECT_EQ(0xFD, MuLawNextHigher[0x7F]);
  EXPECT_EQ(0xFE, MuLawNextHigher[0xFF]);
  EXPECT_EQ(0x7F, MuLawNextHigher[0x7E]);
  EXPECT_EQ(0xFF, MuLawNextLower[0xFE]);
  EXPECT_EQ(-32124, MuLawExpandTable[0x00]);
  EXPECT_EQ(32124, MuLawExpandTable[0x80]);
  EXPECT_EQ(-32256, ALawExpandTable[0x2A]);
  EXPECT_EQ(32256, ALawExpandTable[0xAA]);
  EXPECT_EQ(8, ALawExpandTable[0xD5]);
}

TEST(G726Fill, EveryCopyFillsExactlyItsLength)
{
  using Fn = int32_t (*)(int16_t, int16_t *, int32_t);
  const Fn copies[] = { SetI16_Generic, SetI16_Sse2, SetI16_Sse3, SetI16_Ssse3, SetI16_Sse41, SetI16_Avx };
  // Offsets 0 and 1 run each copy on a 16-aligned and a misaligned start. The lengths fall around
  // 16. Every element outside [offset, offset + len) must keep its 7.
  for (Fn f : copies)
    for (int offset : { 0, 1 })
      for (int32_t len : { 1, 15, 16, 17, 40 }) {
        alignas(16) int16_t buffer[64];
        for (int16_t & v : buffer)
          v = 7;
        ASSERT_EQ(0, f(-2, buffer + offset, len));
        for (int i = 0; i < 64; ++i)
          ASSERT_EQ(i >= offset && i < offset + len ? -2 : 7, buffer[i]) << offset << " " << len;
      }
  for (Fn f : copies) {
    int16_t v = 5;
    // A null buffer reports EngineNullPointer even with length 0. Lengths 0 and -1 give
    // EngineBadLength, and v is never written.
    EXPECT_EQ(EngineNullPointer, f(1, nullptr, 0));
    EXPECT_EQ(EngineBadLength, f(1, &v, 0));
    EXPECT_EQ(EngineBadLength, f(1, &v, -1));
    EXPECT_EQ(5, v);
  }
}

}  // namespace
