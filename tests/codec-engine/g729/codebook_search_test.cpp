/*
 * Checks the G.729 correlation matrix and the fast pulse search that reads it, along with pitch
 * sharpening and the target update. EntryOf models the matrix layout: 40 energies stored track by
 * track, then one 64-entry block per stored pair of tracks. Correlation recomputes each entry in
 * long double as the reference. Search wraps G729AcelpSearchFast, and ExpectConsistent decodes its
 * two parameter words back into four positions and signs to check them against the code vector.
 * The search rewrites the matrix it is given, so the tests build a fresh matrix for each search.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/g729/codebook_search/codebook_search.h"
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

using Matrix = std::array<float, G729_CORR_MATRIX_SIZE>;

// The matrix entry of positions p and q (p != q on a stored track pair, or
// p == q), or -1.
int EntryOf(int p, int q)
{
  // Energies are stored track-major. For example, position 7 is on track 2 at index 1, giving
  // entry 8 * 2 + 1 = 17.
  if (p == q)
    return 8 * (p % 5) + p / 5;
  // Nine track pairs have blocks. Pair (3, 4) and equal tracks have none and return -1.
  static const int block[5][5] = { { -1, 0, 1, 2, 3 }, { 0, -1, 4, 5, 6 }, { 1, 4, -1, 7, 8 }, { 2, 5, 7, -1, -1 },
                                   { 3, 6, 8, -1, -1 } };
  if (p % 5 > q % 5)
    std::swap(p, q);
  const int b = block[p % 5][q % 5];
  // For example, (1, 5) swaps to (5, 1). Block [0][1] is 0, so the entry is 40 + 0 + 8 * 1 + 0 =
  // 48.
  return b < 0 ? -1 : 40 + 64 * b + 8 * (p / 5) + q / 5;
}

long double Correlation(const float * h, int p, int q)
{
  long double s = 0;
  const int d = std::abs(q - p);
  // Sums the first 40 - max(p, q) products h[k] * h[k + |q - p|]. So position 39's energy is
  // h[0]^2 alone.
  for (int k = 0; k + std::max(p, q) <= 39; ++k)
    s += static_cast<long double>(h[k]) * h[k + d];
  return s;
}

// A decaying, sign-changing response like a weighted synthesis filter's.
std::vector<float> Response(std::mt19937 & rng)
{
  return DecayingResponse(rng, 0.9f);
}

Matrix MatrixOf(const std::vector<float> & h)
{
  Matrix rr{};
  EXPECT_EQ(G729CorrMatrix(h.data(), rr.data()), EngineOk);
  return rr;
}

} // namespace

TEST(G729CorrMatrix, EntriesFollowTheLayout)
{
  std::mt19937 rng(7);
  ForEachSlot([&](int) {
    for (int trial = 0; trial < 20; ++trial) {
      const std::vector<float> h = Response(rng);
      for (size_t offset : VectorOffsets(sizeof(float))) {
        GuardedArray<float> rr(G729_CORR_MATRIX_SIZE, offset);
        ASSERT_EQ(Checked([&] { return G729CorrMatrix(h.data(), rr.data()); }), EngineOk);
        ASSERT_TRUE(rr.CanariesIntact());
        int seen = 0;
        for (int p = 0; p < 40; ++p) {
          for (int q = p; q < 40; ++q) {
            const int e = EntryOf(p, q);
            if (e < 0)
              continue;
            ++seen;
            // The tolerance scales with entry 0, the largest energy, which sums all 40 squares.
            EXPECT_NEAR(rr.Get(e), static_cast<double>(Correlation(h.data(), p, q)), 1e-6 * rr.Get(0)) << p << "," << q;
          }
        }
        // Counts the 40 energies plus 9 * 64 pair entries, each unordered pair once, and requires
        // the total to equal the matrix size.
        ASSERT_EQ(seen, G729_CORR_MATRIX_SIZE);
      }
    }
  });
}

TEST(G729CorrMatrix, EdgeResponses)
{
  struct Case
  {
    const char * name;
    std::vector<int> ones;
    int nonZeroEnergies;   // energies equal to 2 (else 1 where h[0] = 1)
    int crossOnes;
  };
  ForEachSlot([](int) {
    Matrix rr;
    std::vector<float> h(40, 0.0f);
    // The 7.0 fill shows that an all-zero response writes 0 to every entry.
    rr.fill(7.0f);
    EXPECT_EQ(G729CorrMatrix(h.data(), rr.data()), EngineOk);
    for (float v : rr)
      EXPECT_EQ(v, 0.0f);

    // With only h[0] set, every energy sum contains h[0]^2 = 1. Every cross product pairs h[0]
    // with a zero.
    h[0] = 1.0f;
    rr = MatrixOf(h);
    for (int i = 0; i < 40; ++i)
      EXPECT_EQ(rr[i], 1.0f);
    for (int i = 40; i < G729_CORR_MATRIX_SIZE; ++i)
      EXPECT_EQ(rr[i], 0.0f);

    // Entry 39 is position 39, which sums only h[0]^2. The cross entries that equal 1 are the 39
    // adjacent pairs, less the 8 on tracks 3 and 4, which leaves 31.
    h[1] = 1.0f;
    rr = MatrixOf(h);
    EXPECT_EQ(rr[39], 1.0f);
    for (int i = 0; i < 39; ++i)
      EXPECT_EQ(rr[i], 2.0f);
    int ones = 0;
    for (int i = 40; i < G729_CORR_MATRIX_SIZE; ++i)
      ones += rr[i] == 1.0f;
    EXPECT_EQ(ones, 31);
    EXPECT_EQ(rr[40 + 8 * 1 + 0], 0.0f);   // c(1, 5): four apart
    for (int i = 1; i < 8; ++i)
      EXPECT_EQ(rr[40 + 3 * 64 + 8 * i + i - 1], 1.0f);   // (0,4) block: 5i, 5i - 1

    std::vector<float> last(40, 0.0f);
    last[39] = 3.0f;
    // Only the energy of position 0 reaches h[39], giving 3 * 3 = 9. Cross sums reach index 39
    // only as h[39 - d] * h[39], which is 0.
    rr = MatrixOf(last);
    EXPECT_EQ(rr[0], 9.0f);
    for (int i = 1; i < G729_CORR_MATRIX_SIZE; ++i)
      EXPECT_EQ(rr[i], 0.0f);
  });
}

TEST(G729CorrMatrix, NullPointersAndTheBufferTail)
{
  ForEachSlot([](int) {
    std::vector<float> h(40, 0.5f), rr(G729_CORR_MATRIX_SIZE + 8, 5.0f);
    EXPECT_EQ(G729CorrMatrix(nullptr, rr.data()), EngineNullPointer);
    EXPECT_EQ(G729CorrMatrix(h.data(), nullptr), EngineNullPointer);
    for (float v : rr)
      EXPECT_EQ(v, 5.0f);
    EXPECT_EQ(G729CorrMatrix(h.data(), rr.data()), EngineOk);
    // The eight floats past the matrix keep their 5.0.
    for (size_t i = G729_CORR_MATRIX_SIZE; i < rr.size(); ++i)
      EXPECT_EQ(rr[i], 5.0f);
  });
}

TEST(G729CorrMatrix, BitEqualGroups)
{
  std::mt19937 rng(11);
  for (int trial = 0; trial < 10; ++trial) {
    const std::vector<float> h = Response(rng);
    Matrix a, b;
    // Only copies within a group are compared byte for byte: SSE2 with SSE3, and SSSE3 with
    // SSE4.1, AVX and the SSE4.1 core.
    G729CorrMatrix_Sse2(h.data(), a.data());
    G729CorrMatrix_Sse3(h.data(), b.data());
    EXPECT_TRUE(SameBytes(a.data(), b.data(), sizeof a));
    G729CorrMatrix_Ssse3(h.data(), a.data());
    G729CorrMatrix_Sse41(h.data(), b.data());
    EXPECT_TRUE(SameBytes(a.data(), b.data(), sizeof a));
    G729CorrMatrix_Avx(h.data(), b.data());
    EXPECT_TRUE(SameBytes(a.data(), b.data(), sizeof a));
    G729CorrMatrixCore_Sse41(h.data(), b.data());
    EXPECT_TRUE(SameBytes(a.data(), b.data(), sizeof a));
  }
}

namespace {

struct Pulses
{
  // Filled with 9.0 before the search, so any element the search leaves unwritten breaks the
  // four-nonzero count in ExpectConsistent.
  std::array<float, 40> code;
  std::array<int32_t, 2> params;
};

// rr is non-const because the search rewrites its cross entries.
Pulses Search(const std::vector<float> & dn, float * rr)
{
  Pulses out;
  out.code.fill(9.0f);
  EXPECT_EQ(Checked([&] { return G729AcelpSearchFast(dn.data(), rr, out.code.data(), out.params.data()); }), EngineOk);
  return out;
}

// The positions and signs the two words name, against the code vector.
void ExpectConsistent(const Pulses & p)
{
  const int word = p.params[0], signs = p.params[1];
  ASSERT_GE(word, 0);
  ASSERT_LE(word, 8191);
  ASSERT_GE(signs, 0);
  ASSERT_LE(signs, 15);
  // The word holds three 3-bit indices for tracks 0..2, then a 4-bit field whose low bit picks
  // track 3 or 4. For example, word 512 gives positions 0, 1, 2 and, with last = 1, 5 * 0 + 3 + 1
  // = 4.
  const int last = word >> 9;
  const int pos[4] = { 5 * (word & 7), 5 * ((word >> 3) & 7) + 1, 5 * ((word >> 6) & 7) + 2,
                       5 * (last >> 1) + 3 + (last & 1) };
  int nonZero = 0;
  for (float v : p.code)
    nonZero += v != 0.0f;
  EXPECT_EQ(nonZero, 4);
  // Sign bit i set means +1 at pulse i's position.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(p.code[pos[i]], (signs >> i) & 1 ? 1.0f : -1.0f) << i;
}

Matrix UnitMatrix()
{
  std::vector<float> h(40, 0.0f);
  h[0] = 1.0f;
  return MatrixOf(h);
}

} // namespace

TEST(G729AcelpSearchFast, ZeroAndUniformTargets)
{
  ForEachSlot([](int) {
    struct Case
    {
      float value;
      int signs;
    };
    // A target of -0.0 counts as non-negative and so gets all four signs positive, like 0 and 1.
    // Every case must pick word 0.
    for (const Case c : { Case{ 0.0f, 15 }, Case{ -0.0f, 15 }, Case{ 1.0f, 15 }, Case{ -1.0f, 0 } }) {
      std::mt19937 rng(3);
      // Both zero targets use a random response matrix. The non-zero targets use the unit-impulse
      // matrix, whose energies are all 1 and whose cross entries are 0.
      Matrix rr = c.value == 0.0f ? MatrixOf(Response(rng)) : UnitMatrix();
      const Pulses p = Search(std::vector<float>(40, c.value), rr.data());
      EXPECT_EQ(p.params[0], 0) << c.value;
      EXPECT_EQ(p.params[1], c.signs) << c.value;
      ExpectConsistent(p);
    }
  });
}

TEST(G729AcelpSearchFast, UnitImpulseTakesTheLargestOfEachTrack)
{
  // Quarter steps: every sum is exact, so equal values tie exactly.
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> value(-16, 16);
  ForEachSlot([&](int) {
    for (int trial = 0; trial < 50; ++trial) {
      std::vector<float> dn(40);
      for (float & v : dn)
        v = 0.25f * value(rng);
      if (trial % 5 == 0)   // equal maxima on track 0 and between tracks 3 and 4
        dn[10] = dn[30] = 2.0f, dn[3] = 3.0f, dn[9] = -3.0f;
      Matrix rr = UnitMatrix();
      const Pulses p = Search(dn, rr.data());
      ExpectConsistent(p);
      int best[5];
      for (int t = 0; t < 5; ++t) {
        // The first largest |d| on each track wins, since only a strictly larger value replaces
        // it.
        best[t] = t;
        for (int k = 1; k < 8; ++k)
          if (std::fabs(dn[5 * k + t]) > std::fabs(dn[best[t]]))
            best[t] = 5 * k + t;
      }
      // Track 4 is taken only when strictly larger than track 3, so a tie, such as dn[3] against
      // dn[9], goes to track 3.
      const int fourth = std::fabs(dn[best[4]]) > std::fabs(dn[best[3]]) ? best[4] : best[3];
      for (int pos : { best[0], best[1], best[2], fourth })
        EXPECT_EQ(p.code[pos], dn[pos] >= 0 ? 1.0f : -1.0f) << "trial " << trial << " pos " << pos;
    }
  });
}

TEST(G729AcelpSearchFast, FoldsSignsAndAgreesAcrossSlotsAndAlignment)
{
  std::mt19937 rng(9);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (int trial = 0; trial < 200; ++trial) {
    const std::vector<float> h = Response(rng);
    std::vector<float> dn(40);
    for (float & v : dn)
      v = noise(rng);
    const Matrix clean = MatrixOf(h);
    SlotOutputs outputs;
    ForEachSlot([&](int slot) {
      for (size_t offset : { 0u, 4u }) {
        GuardedArray<float> rr(G729_CORR_MATRIX_SIZE, offset);
        // Each search gets a fresh copy of the clean matrix, because it rewrites rr in place.
        rr.Assign(std::vector<float>(clean.begin(), clean.end()));
        const std::vector<float> before = dn;
        const Pulses p = Search(dn, rr.data());
        ASSERT_TRUE(rr.CanariesIntact());
        EXPECT_EQ(dn, before);
        ExpectConsistent(p);
        for (int i = 0; i < 40; ++i)
          EXPECT_EQ(rr.Get(i), clean[i]);
        // Every stored cross entry must come back multiplied by the signs of the two target
        // values. The energies must stay unchanged.
        for (int pa = 0; pa < 40; ++pa)
          for (int pb = 0; pb < 40; ++pb) {
            const int e = EntryOf(pa, pb);
            if (pa != pb && e >= 0) {
              const float s = (dn[pa] >= 0 ? 1.0f : -1.0f) * (dn[pb] >= 0 ? 1.0f : -1.0f);
              ASSERT_EQ(rr.Get(e), clean[e] * s);
            }
          }
        // Only the aligned run's parameters are recorded per slot, and all six slots must agree.
        if (offset == 0)
          outputs.Record(slot, p.params.data(), sizeof p.params);
      }
    });
    EXPECT_TRUE(outputs.Identical({ 0, 1, 2, 3, 4, 5 })) << "trial " << trial;
  }
}

TEST(G729AcelpSearchFast, NullPointersTouchNothing)
{
  ForEachSlot([](int) {
    std::vector<float> dn(40, 1.0f), code(40, 3.0f);
    Matrix rr = UnitMatrix();
    const Matrix before = rr;
    int32_t params[2] = { 77, 77 };
    EXPECT_EQ(G729AcelpSearchFast(nullptr, rr.data(), code.data(), params), EngineNullPointer);
    EXPECT_EQ(G729AcelpSearchFast(dn.data(), nullptr, code.data(), params), EngineNullPointer);
    EXPECT_EQ(G729AcelpSearchFast(dn.data(), rr.data(), nullptr, params), EngineNullPointer);
    EXPECT_EQ(G729AcelpSearchFast(dn.data(), rr.data(), code.data(), nullptr), EngineNullPointer);
    EXPECT_EQ(rr, before);
    EXPECT_EQ(code, std::vector<float>(40, 3.0f));
    EXPECT_EQ(params[0], 77);
  });
}

TEST(G729AcelpSearchFast, KernelsKeepTheFirstOfEqualCandidates)
{
  // All-zero inputs: no pair passes (outputs kept, energy 1.0), then the
  // first four-pulse combination is taken against the start values.
  float absD[40] = {}, diag[40] = {}, row[64] = {};
  int32_t cand = 6, index = 5;
  float corr = 2.5f, energy = 0.0f;
  G729AcelpSearchFastTrackPair_Sse2(absD, row, row, diag, 0.0f, 0.0f, 3, 0, 1, 2, &cand, &index, &corr, &energy);
  EXPECT_EQ(cand, 6);
  EXPECT_EQ(index, 5);
  EXPECT_EQ(corr, 2.5f);
  EXPECT_EQ(energy, 1.0f);
  std::vector<float> rr(G729_CORR_MATRIX_SIZE, 0.0f);
  int32_t outer = 9, inner = 9, improved = 0;
  float num = -1.0f, den = 1.0f;
  // Offsets 104 and 168 are 40 + 64 and 40 + 2 * 64, the blocks of track pairs (0, 2) and (0, 3)
  // in EntryOf's layout.
  G729AcelpSearchFastTrackSearch_Ssse3(absD, rr.data() + 104, rr.data() + 168, rr.data(), rr.data() + 40, 1.0f, 0.0f,
                                       8, &outer, &inner, &num, &den, &improved);
  EXPECT_EQ(improved, 1);
  EXPECT_EQ(outer, 0);
  EXPECT_EQ(inner, 0);
  // Equal |d| everywhere: Max gives indices 0 and 1 on every track.
  float equal[24];
  std::fill(equal, equal + 24, 0.5f);
  int32_t maxima[6];
  G729AcelpSearchFastMax_Avx(equal, maxima);
  EXPECT_EQ(std::vector<int32_t>(maxima, maxima + 6), (std::vector<int32_t>{ 0, 0, 0, 1, 1, 1 }));
}

TEST(G729PitchSharpen, StatusesAndLags)
{
  ForEachSlot([](int) {
    std::vector<float> v(40, 0.0f);
    v[0] = 1.0f;
    // The arguments are gain, lag, the start of the samples to sharpen, and their count. A count
    // of 0 is refused.
    EXPECT_EQ(G729PitchSharpen(0.5f, 40, v.data() + 40, 0), EngineBadLength);
    EXPECT_EQ(G729PitchSharpen(0.5f, 40, nullptr, 0), EngineNullPointer);
    // With lag 20, v[20] gains 0.5 * v[0]. Every other element stays as it was.
    EXPECT_EQ(G729PitchSharpen(0.5f, 20, v.data() + 20, 20), EngineOk);
    for (int i = 0; i < 40; ++i)
      EXPECT_EQ(v[i], i == 0 ? 1.0f : i == 20 ? 0.5f : 0.0f);
    std::vector<float> w(40, 1.0f), same = w;
    EXPECT_EQ(G729PitchSharpen(0.0f, 25, w.data() + 25, 15), EngineOk);
    EXPECT_EQ(w, same);
  });
  std::vector<float> v(40, 0.0f);   // overlapping lags: the sequential definition
  v[0] = 1.0f;
  // Each sample adds half of the one five earlier, after that one was updated. So v[5k] = 2^-k,
  // for example v[10] = 0.25.
  EXPECT_EQ(G729PitchSharpen_Generic(0.5f, 5, v.data() + 5, 35), EngineOk);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(v[i], i % 5 ? 0.0f : std::ldexp(1.0f, -i / 5));
}

TEST(G729UpdateTarget, InPlaceZeroGainAndInverse)
{
  std::mt19937 rng(2);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  ForEachSlot([&](int) {
    for (size_t offset : VectorOffsets(sizeof(float))) {
      std::vector<float> x(40), y(40);
      for (int i = 0; i < 40; ++i)
        x[i] = noise(rng), y[i] = noise(rng);
      GuardedArray<float> out(40, offset);
      // The update computes x - gain * y into out, so gain 0 must copy x exactly.
      EXPECT_EQ(G729UpdateTarget(0.0f, y.data(), x.data(), out.data()), EngineOk);
      EXPECT_EQ(out.Values(), x);
      EXPECT_TRUE(out.CanariesIntact());
      std::vector<float> t = x;
      // In place works, and the -0.7 update afterwards restores x to within rounding.
      EXPECT_EQ(G729UpdateTarget(0.7f, y.data(), t.data(), t.data()), EngineOk);
      for (int i = 0; i < 40; ++i)
        EXPECT_NEAR(t[i], x[i] - 0.7f * y[i], 1e-6f);
      EXPECT_EQ(G729UpdateTarget(-0.7f, y.data(), t.data(), t.data()), EngineOk);
      for (int i = 0; i < 40; ++i)
        EXPECT_NEAR(t[i], x[i], 1e-6f);
      EXPECT_EQ(G729UpdateTarget(1.0f, nullptr, x.data(), t.data()), EngineNullPointer);
      EXPECT_EQ(G729UpdateTarget(1.0f, y.data(), nullptr, t.data()), EngineNullPointer);
      EXPECT_EQ(G729UpdateTarget(1.0f, y.data(), x.data(), nullptr), EngineNullPointer);
    }
  });
}
