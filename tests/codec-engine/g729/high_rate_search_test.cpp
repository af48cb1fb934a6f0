#include "codec-engine/g729/high_rate_search/high_rate_search.h"

#include "codec-engine/core/status.h"
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

using Setup = void (*)(const float *, const float *, const float *, float *, float *, float *, float *);

const Setup Setups[] = { G729AcelpSearchHighRateSetup_Generic, G729AcelpSearchHighRateSetup_Sse2,
                         G729AcelpSearchHighRateSetup_Sse3,    G729AcelpSearchHighRateSetup_Ssse3,
                         G729AcelpSearchHighRateSetup_Sse41,   G729AcelpSearchHighRateSetup_Avx };

double Correlation(const std::vector<float> & h, int p, int q)
{
  double s = 0;
  for (int n = 0; n + std::max(p, q) <= 39; ++n)
    s += double(h[n]) * h[n + std::abs(q - p)];
  return s;
}

// One search's outputs, and its target correlation as the search left it.
struct Search
{
  std::vector<float> dn, code, y;
  std::vector<int32_t> indexes;

  bool operator==(const Search & o) const
  {
    return dn == o.dn && code == o.code && y == o.y && indexes == o.indexes;
  }
};

Search Run(int32_t flag, std::vector<float> dn, const std::vector<float> & cn, const std::vector<float> & h)
{
  Search r{ std::move(dn), std::vector<float>(40, 9.0f), std::vector<float>(40, 9.0f), std::vector<int32_t>(5, -9) };
  EXPECT_EQ(Checked([&] {
              return G729AcelpSearchHighRate(flag, r.dn.data(), cn.data(), h.data(), r.code.data(), r.y.data(),
                                             r.indexes.data());
            }),
            EngineOk);
  return r;
}

// Runs the search in every slot the host runs.
std::vector<Search> RunEverySlot(int32_t flag, const std::vector<float> & dn, const std::vector<float> & cn,
                                 const std::vector<float> & h)
{
  std::vector<Search> results;
  ForEachSlot([&](int) { results.push_back(Run(flag, dn, cn, h)); });
  return results;
}

void AddPulse(std::vector<float> & code, int track, int index, bool negative)
{
  code[5 * index + track] += negative ? -1.0f : 1.0f;
}

// A two-pulse word: 16 high index + 8 low sign + low index; the high pulse
// has the low one's sign unless its index is the greater.
void DecodeTwo(std::vector<float> & code, int track, int word)
{
  const int high = (word >> 4) & 7, low = word & 7;
  const bool negative = (word >> 3) & 1;
  AddPulse(code, track, low, negative);
  AddPulse(code, track, high, high <= low ? negative : !negative);
}

// A three-pulse word: fields A, B, C in bits 9-7, 6-4, 2-0, bit 3 the sign
// of C; the order of the fields tells which pulses take the other sign.
void DecodeThree(std::vector<float> & code, int track, int word)
{
  const int a = (word >> 7) & 7, b = (word >> 4) & 7, c = word & 7;
  const bool negative = (word >> 3) & 1;
  bool flipA = false, flipB = false;
  if (a <= b && b <= c) {
  } else if ((b <= c && c <= a) || (b <= a && a <= c)) {
    flipA = true;
  } else {
    flipA = flipB = true;
  }
  AddPulse(code, track, a, negative != flipA);
  AddPulse(code, track, b, negative != flipB);
  AddPulse(code, track, c, negative);
}

std::vector<float> Decode(int32_t flag, const std::vector<int32_t> & indexes)
{
  std::vector<float> code(40, 0.0f);
  if (flag == 0) {
    for (int t = 0; t < 5; ++t) {
      EXPECT_TRUE(indexes[t] >= 0 && indexes[t] < 128) << indexes[t];
      DecodeTwo(code, t, indexes[t]);
    }
    return code;
  }
  EXPECT_TRUE(indexes[0] >= 0 && indexes[0] < 5120) << indexes[0];
  EXPECT_TRUE(indexes[1] >= 0 && indexes[1] < 1024) << indexes[1];
  const int s = indexes[0] >> 10;
  DecodeThree(code, s, indexes[0] & 1023);
  DecodeThree(code, (s + 1) % 5, indexes[1]);
  for (int r = 2; r < 5; ++r) {
    EXPECT_TRUE(indexes[r] >= 0 && indexes[r] < 128) << indexes[r];
    DecodeTwo(code, (s + r) % 5, indexes[r]);
  }
  return code;
}

std::vector<double> Filtered(const std::vector<float> & code, const std::vector<float> & h)
{
  std::vector<double> y(40, 0.0);
  for (int n = 0; n < 40; ++n)
    for (int m = 0; m <= n; ++m)
      y[n] += double(code[m]) * h[n - m];
  return y;
}

// A decaying, sign-changing response starting at 1, like the weighted
// synthesis filter's.
std::vector<float> Response(std::mt19937 & rng)
{
  return DecayingResponse(rng, 0.85f);
}

std::vector<float> Noise(std::mt19937 & rng, float deviation)
{
  std::normal_distribution<float> noise(0.0f, deviation);
  std::vector<float> v(40);
  for (float & x : v)
    x = noise(rng);
  return v;
}

} // namespace

// Every copy (the SIMD ones need only SSE2 here) against the definitions.
TEST(G729HighRateSetup, EnergiesNeighbourCorrelationsAndSigns)
{
  std::mt19937 rng(13);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (int trial = 0; trial < 4; ++trial) {
    std::vector<float> h(40), sign(40), invSign(40);
    float decay = 1.0f;
    for (int n = 0; n < 40; ++n, decay *= 0.85f)
      h[n] = noise(rng) * decay;
    h[3] = 0.0f;
    for (int p = 0; p < 40; ++p) {
      sign[p] = noise(rng) < 0 ? -1.0f : 1.0f;
      invSign[p] = -sign[p];
    }
    std::vector<float> blocksOf[6];
    for (int slot = 0; slot < 6; ++slot) {
      SCOPED_TRACE(slot);
      std::vector<float> hCopy(41, 7.0f), hNeg(41, 7.0f), diag(41, 7.0f), blocks(G729HighRateBlocksSize + 1, 7.0f);
      Setups[slot](h.data(), sign.data(), invSign.data(), hCopy.data(), hNeg.data(), diag.data(), blocks.data());
      for (int n = 0; n < 40; ++n) {
        EXPECT_EQ(hCopy[n], h[n]);
        EXPECT_EQ(hNeg[n], -h[n]);
      }
      // +0 negates to -0 in the generic copy and to +0 in the others.
      EXPECT_EQ(std::signbit(hNeg[3]), slot == 0);
      EXPECT_EQ(hCopy[40], 7.0f);
      EXPECT_EQ(hNeg[40], 7.0f);
      EXPECT_EQ(diag[40], 7.0f);
      EXPECT_EQ(blocks[G729HighRateBlocksSize], 7.0f);
      for (int p = 0; p < 40; ++p)
        EXPECT_NEAR(diag[8 * (p % 5) + p / 5], 0.5 * Correlation(h, p, p), 1e-5) << p;
      for (int b = 0; b < 5; ++b)
        for (int i = 0; i < 8; ++i)
          for (int j = 0; j < 8; ++j) {
            const int p = 5 * i + b, q = 5 * j + (b + 1) % 5;
            EXPECT_NEAR(blocks[64 * b + 8 * i + j], sign[p] * sign[q] * Correlation(h, p, q), 1e-5)
              << b << " " << i << " " << j;
          }
      blocksOf[slot] = blocks;
    }
    for (int slot = 2; slot < 6; ++slot)
      EXPECT_EQ(blocksOf[slot], blocksOf[1]) << slot;
  }
}

// The SIMD copies keep each lag's running sum in single precision from the
// subframe's end: bit for bit the sum formed in that order (the stores
// through volatile round each step on any unit).
TEST(G729HighRateSetup, SimdCorrelationsSumEachLagInOrder)
{
  using Corr3 = void (*)(const float *, float *, float *);
  const Corr3 matrices[] = { G729AcelpSearchHighRateCorrMatrix_Sse2, G729AcelpSearchHighRateCorrMatrix_Sse3,
                             G729AcelpSearchHighRateCorrMatrix_Ssse3, G729AcelpSearchHighRateCorrMatrix_Sse41,
                             G729AcelpSearchHighRateCorrMatrix_Avx };
  std::mt19937 rng(17);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<float> h(40);
  float decay = 1.0f;
  for (int n = 0; n < 40; ++n, decay *= 0.9f)
    h[n] = noise(rng) * decay;
  auto single = [&](int p, int q) {
    volatile float sum = 0.0f;
    for (int n = 0; n + std::max(p, q) <= 39; ++n) {
      volatile float product = h[n] * h[n + std::abs(q - p)];
      sum = sum + product;
    }
    return static_cast<float>(sum);
  };
  for (const Corr3 matrix : matrices) {
    std::vector<float> diag(40), blocks(G729HighRateBlocksSize);
    matrix(h.data(), diag.data(), blocks.data());
    for (int p = 0; p < 40; ++p)
      EXPECT_EQ(diag[8 * (p % 5) + p / 5], 0.5f * single(p, p)) << p;
    for (int b = 0; b < 5; ++b)
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
          EXPECT_EQ(blocks[64 * b + 8 * i + j], single(5 * i + b, 5 * j + (b + 1) % 5)) << b << " " << i << " " << j;
  }
}

TEST(G729HighRateSearch, NullPointersWriteNothing)
{
  const std::vector<float> h(40, 1.0f), cn(40, 1.0f);
  ForEachSlot([&](int) {
    for (int missing = 0; missing < 6; ++missing) {
      std::vector<float> dn(40, -2.0f), code(40, 5.0f), y(40, 5.0f);
      int32_t indexes[5] = { 7, 7, 7, 7, 7 };
      const int32_t status = G729AcelpSearchHighRate(1, missing == 2 ? nullptr : dn.data(),
                                                     missing == 1 ? nullptr : cn.data(),
                                                     missing == 0 ? nullptr : h.data(),
                                                     missing == 3 ? nullptr : code.data(),
                                                     missing == 4 ? nullptr : y.data(), missing == 5 ? nullptr : indexes);
      EXPECT_EQ(status, EngineNullPointer) << missing;
      EXPECT_EQ(dn, std::vector<float>(40, -2.0f));
      EXPECT_EQ(code, std::vector<float>(40, 5.0f));
      EXPECT_EQ(y, std::vector<float>(40, 5.0f));
      EXPECT_EQ(indexes[0], 7);
    }
  });
}

// Silence: every sign +1, every track's first position, starts 0, 1, 2; no
// candidate beats the first, so the pulses pile up on positions 0 to 4.
TEST(G729HighRateSearch, SilencePilesThePulsesOnTheFirstPositions)
{
  std::mt19937 rng(5);
  const std::vector<float> h = Response(rng), zero(40, 0.0f);
  for (int32_t flag : { 0, 1 }) {
    SCOPED_TRACE(flag);
    std::vector<float> expected(40, 0.0f);
    for (int p = 0; p < 5; ++p)
      expected[p] = flag && p < 2 ? 3.0f : 2.0f;
    for (const Search & r : RunEverySlot(flag, zero, zero, h)) {
      EXPECT_EQ(r.code, expected);
      EXPECT_EQ(r.indexes, std::vector<int32_t>(5, 0));
      EXPECT_EQ(r.dn, zero);
      const std::vector<double> y = Filtered(expected, h);
      for (int n = 0; n < 40; ++n)
        EXPECT_NEAR(r.y[n], y[n], 1e-5) << n;
    }
  }
}

// With an impulse response the pulses do not interact, and a target made of
// one code of the codebook (strong pulses over weak noise) is found again
// exactly: every pulse, its sign and its index word. Integer targets keep
// the arithmetic exact, so every slot agrees bit for bit.
TEST(G729HighRateSearch, FindsAPlantedCodeThroughAnImpulseResponse)
{
  std::mt19937 rng(17);
  std::vector<float> impulse(40, 0.0f);
  impulse[0] = 1.0f;
  for (int trial = 0; trial < 24; ++trial) {
    const int32_t flag = trial % 2;
    const int start = (trial / 2) % 5;
    SCOPED_TRACE(trial);
    std::vector<float> dn(40), planted(40, 0.0f);
    for (float & v : dn)
      v = float(int(rng() % 7) - 3);
    for (int t = 0; t < 5; ++t) {
      const bool three = flag && (t == start || t == (start + 1) % 5);
      int order[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
      std::shuffle(order, order + 8, rng);
      for (int k = 0; k < (three ? 3 : 2); ++k) {
        const int p = 5 * order[k] + t;
        const bool negative = rng() % 2;
        planted[p] = negative ? -1.0f : 1.0f;
        dn[p] = planted[p] * float((three ? 40 : 20) + int(rng() % 11));
      }
    }
    const std::vector<Search> results = RunEverySlot(flag, dn, dn, impulse);
    for (const Search & r : results) {
      EXPECT_EQ(r.code, planted);
      EXPECT_EQ(Decode(flag, r.indexes), planted);
      EXPECT_EQ(r.y, planted);
      if (flag) {
        EXPECT_EQ(r.indexes[0] >> 10, start);
      }
      for (int n = 0; n < 40; ++n)
        EXPECT_EQ(r.dn[n], std::fabs(dn[n])) << n;
      EXPECT_EQ(r, results[0]);
    }
  }
}

// A track of the 12-pulse code with +1 at index 1, -1 at index 3 and +1 at
// index 6 (sign pattern + - +) has the word 128 * 3 + 16 * 1 + 6.
TEST(G729HighRateSearch, ThreePulseWordOfAMixedTrack)
{
  std::vector<float> impulse(40, 0.0f), dn(40, 0.0f);
  impulse[0] = 1.0f;
  const int start = 2;
  const float track2[3][2] = { { 1, 41 }, { 3, -45 }, { 6, 43 } };
  for (const auto & pulse : track2)
    dn[5 * int(pulse[0]) + start] = pulse[1];
  for (int t = 0; t < 5; ++t)
    if (t != start)
      for (int k = 0; k < (t == start + 1 ? 3 : 2); ++k)
        dn[5 * (2 * k + 1) + t] = 20.0f + float(k + t);
  for (const Search & r : RunEverySlot(1, dn, dn, impulse)) {
    EXPECT_EQ(r.indexes[0], 1024 * start + 406);
    EXPECT_EQ(r.indexes[1], 128 * 1 + 16 * 3 + 5);
    EXPECT_EQ(Decode(1, r.indexes), r.code);
  }
}

// Speech-like inputs: the words decode to the code vector, y is that code
// through h, every track has its pulses, each with the sign the search fixed
// for its position (dn is left as sign times dn).
TEST(G729HighRateSearch, WordsDescribeTheCodeAndYItsFilteredForm)
{
  std::mt19937 rng(29);
  // Every flag but 0 selects the twelve-pulse search.
  const int32_t flags[] = { 0, 1, 0, -1, 0, 2 };
  for (int trial = 0; trial < 42; ++trial) {
    const int32_t flag = flags[trial % 6];
    SCOPED_TRACE(trial);
    const std::vector<float> h = Response(rng), dn = Noise(rng, 100.0f), cn = Noise(rng, 300.0f);
    for (const Search & r : RunEverySlot(flag, dn, cn, h)) {
      EXPECT_EQ(Decode(flag, r.indexes), r.code);
      const std::vector<double> y = Filtered(r.code, h);
      for (int n = 0; n < 40; ++n) {
        EXPECT_NEAR(r.y[n], y[n], 2e-5 * (1 + std::fabs(y[n]))) << n;
        EXPECT_EQ(std::fabs(r.dn[n]), std::fabs(dn[n])) << n;
        if (r.code[n] != 0.0f) {
          EXPECT_EQ(r.dn[n], r.code[n] > 0 ? dn[n] : -dn[n]) << n;
        }
      }
      int pulses[5] = {};
      for (int n = 0; n < 40; ++n)
        pulses[n % 5] += int(std::fabs(r.code[n]));
      std::sort(pulses, pulses + 5);
      const int expected[5] = { 2, 2, 2, flag ? 3 : 2, flag ? 3 : 2 };
      EXPECT_TRUE(std::equal(pulses, pulses + 5, expected));
      if (flag) {
        const int s = r.indexes[0] >> 10;
        int onStart = 0;
        for (int n = s; n < 40; n += 5)
          onStart += int(std::fabs(r.code[n]));
        EXPECT_EQ(onStart, 3);
      }
    }
  }
}

// Inputs on which single and double precision compute the same scores: a
// short response in quarters and small integer targets, the residual either
// silent or the target itself (the normalisation then scales every blend
// alike). Every slot places the same pulses.
TEST(G729HighRateSearch, EverySlotPlacesTheSamePulsesOnExactInputs)
{
  std::mt19937 rng(31);
  for (int trial = 0; trial < 32; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<float> h(40, 0.0f), dn(40);
    h[0] = 1.0f;
    for (int n = 1; n < 4; ++n)
      h[n] = float(int(rng() % 7) - 3) / 4.0f;
    for (float & v : dn)
      v = float(int(rng() % 7) - 3);
    const std::vector<float> cn = trial % 2 ? dn : std::vector<float>(40, 0.0f);
    for (int32_t flag : { 0, 1 }) {
      const std::vector<Search> results = RunEverySlot(flag, dn, cn, h);
      for (const Search & r : results) {
        EXPECT_EQ(r, results[0]);
        EXPECT_EQ(Decode(flag, r.indexes), r.code);
      }
    }
  }
}

// The step kernel against its definition, and the other names of the
// set-up and its correlations against them.
TEST(G729HighRateSearch, StepKernelAndOtherNames)
{
  using Step = void (*)(const float *, const float *, const int16_t *, const float *, const float *, float *, float *);
  const Step steps[] = { G729AcelpSearchHighRateStep_Generic, G729AcelpSearchHighRateStep_Sse2,
                         G729AcelpSearchHighRateStep_Sse3, G729AcelpSearchHighRateStep_Ssse3 };
  std::mt19937 rng(37);
  const std::vector<float> h = Response(rng), v = Noise(rng, 2.0f), half = Noise(rng, 1.0f);
  std::vector<float> sign(40), invSign(40);
  for (int n = 0; n < 40; ++n) {
    sign[n] = rng() % 2 ? 1.0f : -1.0f;
    invSign[n] = -sign[n];
  }
  for (int a = 0; a < 5; ++a) {
    const int16_t pair[2] = { int16_t(a), int16_t((a + 1) % 5) };
    for (Step step : steps) {
      std::vector<float> corrA(9, 7.0f), corrB(9, 7.0f);
      step(h.data(), v.data(), pair, sign.data(), half.data(), corrA.data(), corrB.data());
      for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 8; ++i) {
          const int track = pair[r], x = 5 * i + track;
          double sum = 0;
          for (int k = 0; k + x < 40; ++k)
            sum += double(h[k]) * v[x + k];
          EXPECT_NEAR((r ? corrB : corrA)[i], half[8 * track + i] + sign[x] * sum, 1e-4) << a << " " << x;
        }
      EXPECT_EQ(corrA[8], 7.0f);
      EXPECT_EQ(corrB[8], 7.0f);
    }
  }

  using Setup7 = void (*)(const float *, const float *, const float *, float *, float *, float *, float *);
  using Corr3 = void (*)(const float *, float *, float *);
  const Setup7 ends[] = { G729AcelpSearchHighRateEnd_Generic, G729AcelpSearchHighRateEnd_Sse2,
                          G729AcelpSearchHighRateEnd_Sse3,    G729AcelpSearchHighRateEnd_Ssse3,
                          G729AcelpSearchHighRateEnd_Sse41,   G729AcelpSearchHighRateEnd_Avx };
  const Corr3 corrs[] = { G729AcelpSearchHighRateCorr_Generic, G729AcelpSearchHighRateCorr_Sse2,
                          G729AcelpSearchHighRateCorr_Sse3,    G729AcelpSearchHighRateCorr_Ssse3,
                          G729AcelpSearchHighRateCorr_Sse41,   G729AcelpSearchHighRateCorr_Avx };
  const Corr3 matrices[] = { G729AcelpSearchHighRateCorrMatrix_Generic, G729AcelpSearchHighRateCorrMatrix_Sse2,
                             G729AcelpSearchHighRateCorrMatrix_Sse3,    G729AcelpSearchHighRateCorrMatrix_Ssse3,
                             G729AcelpSearchHighRateCorrMatrix_Sse41,   G729AcelpSearchHighRateCorrMatrix_Avx };
  for (int slot = 0; slot < 6; ++slot) {
    SCOPED_TRACE(slot);
    std::vector<float> c1(40), n1(40), d1(40), b1(320), c2(40), n2(40), d2(40), b2(320);
    ends[slot](h.data(), sign.data(), invSign.data(), c1.data(), n1.data(), d1.data(), b1.data());
    Setups[slot](h.data(), sign.data(), invSign.data(), c2.data(), n2.data(), d2.data(), b2.data());
    EXPECT_TRUE(c1 == c2 && n1 == n2 && d1 == d2 && b1 == b2);
    corrs[slot](h.data(), d1.data(), b1.data());
    matrices[slot](h.data(), d2.data(), b2.data());
    EXPECT_TRUE(d1 == d2 && b1 == b2);
  }
}
