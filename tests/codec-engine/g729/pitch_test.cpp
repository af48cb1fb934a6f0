/*
 * Tests the G.729 adaptive-codebook and open-loop pitch code. The interpolation tables are checked
 * against the 31 filter taps c. The adaptive-codebook vector is checked on impulses, short lags
 * and speech against a sequential long double model. The open-loop search is checked on crafted
 * frames and on speech against OpenLoopModel, skipping near ties. Finally, the SIMD kernels the
 * search is built from are called by name, with their sums matched bit for bit by FourLaneSum.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/g729/adaptive_codebook/adaptive_codebook.h"
#include "codec-engine/g729/adaptive_codebook/interpolation_table.h"
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/g729/open_loop_pitch/open_loop_pitch.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

namespace {

// Interpolation filter taps, read as c[phase + 3 * i]. Every tenth entry (c[10], c[20] and c[30])
// is exactly zero.
const float c[31] = { 0.898517f, 0.769271f, 0.448635f, 0.095915f, -0.134333f, -0.178528f, -0.084919f, 0.036952f,
                      0.095533f, 0.068936f, 0.0f,      -0.050404f, -0.050835f, -0.014169f, 0.023083f, 0.033543f,
                      0.016774f, -0.007466f, -0.019340f, -0.013755f, 0.0f,     0.009400f, 0.009029f, 0.002381f,
                      -0.003658f, -0.005027f, -0.002405f, 0.001050f, 0.002780f, 0.002145f, 0.0f };

// A weighted-speech buffer: 143 samples of history, then the frame.
struct PitchBuffer
{
  // 223 = 143 samples of history + 80 frame samples.
  std::vector<float> samples = std::vector<float>(223, 0.0f);
  float * frame() { return samples.data() + 143; }
};

// The search in long double: correlations, neighbours, scores and choice.
int32_t OpenLoopModel(const float * x, bool * nearTie)
{
  // Sums only even j, 40 products, the same decimation the search uses.
  auto corr = [&](int t) {
    long double s = 0;
    for (int j = 0; j < 80; j += 2)
      s += static_cast<long double>(x[j]) * x[j - t];
    return s;
  };
  // gap is the smallest relative difference between any two competing values. Frames where it
  // falls below 1e-4 are flagged as near ties, because float rounding could tip them either way.
  long double gap = 1e30L;
  // Because the comparison is strict, the smallest lag wins among equal correlations. The first
  // comparison against -1e38 yields a huge gap and cannot set it.
  auto range = [&](int first, int last, int step, long double & best) {
    best = -1e38L;
    int lag = first;
    for (int t = first; t <= last; t += step) {
      const long double r = corr(t);
      gap = std::min(gap, std::fabs(r - best) / (std::fabs(r) + 1));
      if (r > best) {
        best = r;
        lag = t;
      }
    }
    return lag;
  };
  long double r[3];
  // Ranges 20..39 and 40..79 in single steps, then even lags only from 80 to 142.
  int lag[3] = { range(20, 39, 1, r[0]), range(40, 79, 1, r[1]), range(80, 142, 2, r[2]) };
  const int t3 = lag[2];
  // The long range's winner then competes with its odd neighbours, t3 + 1 first. From 142 this
  // reaches 143, which lies outside the even grid.
  for (int t : { t3 + 1, t3 - 1 }) {
    const long double v = corr(t);
    gap = std::min(gap, std::fabs(v - r[2]) / (std::fabs(v) + 1));
    if (v > r[2]) {
      r[2] = v;
      lag[2] = t;
    }
  }
  long double n[3];
  for (int k = 0; k < 3; ++k) {
    long double e = 0;
    for (int j = 0; j < 80; j += 2)
      e += static_cast<long double>(x[j - lag[k]]) * x[j - lag[k]];
    // Correlation divided by the root of the delayed energy. The 0.01 keeps a silent delay from
    // dividing by zero.
    n[k] = r[k] / std::sqrt(e + 0.01L);
  }
  // A short lag is favoured when a longer winner sits near its double or triple. The double and
  // triple tests cannot both pass, since that would need lag[1] < 12 (and lag[0] < 12 for range
  // 1). Range 1 is boosted by range 2's already boosted score.
  if (std::abs(2 * lag[1] - lag[2]) < 5)
    n[1] += 0.25L * n[2];
  if (std::abs(3 * lag[1] - lag[2]) < 7)
    n[1] += 0.25L * n[2];
  if (std::abs(2 * lag[0] - lag[1]) < 5)
    n[0] += 0.2L * n[1];
  if (std::abs(3 * lag[0] - lag[1]) < 7)
    n[0] += 0.2L * n[1];
  gap = std::min({ gap, std::fabs(n[1] - n[0]) / (std::fabs(n[0]) + 1e-9L),
                   std::fabs(n[2] - std::max(n[0], n[1])) / (std::fabs(n[2]) + 1e-9L) });
  *nearTie = gap < 1e-4L;
  // Only a strictly larger score displaces an earlier range, so ties go to the shorter lags.
  int result = lag[0];
  long double best = n[0];
  if (n[1] > best) {
    best = n[1];
    result = lag[1];
  }
  return n[2] > best ? lag[2] : result;
}

int32_t Search(float * x)
{
  int32_t lag = -1;
  // The -1 start shows whether the search wrote a lag.
  EXPECT_EQ(Checked([&] { return G729OpenLoopPitch(x, &lag); }), EngineOk);
  return lag;
}

} // namespace

TEST(G729InterpolationTables, FilterRowsAndPhases)
{
  for (int i = 0; i < 31; ++i)
    EXPECT_EQ(G729InterpolationFilter3[i], c[i]) << i;
  for (int f = 0; f < 3; ++f) {
    // Each phase's row is 32 floats. The first 10 are c at f, f + 3 and so on, in reverse order,
    // and the next 10 are c at 3 - f, 6 - f and so on. For f = 0, this puts c[0] at row[9], c[3]
    // at row[10] and c[30] at row[19].
    const float * row = G729InterpolationPhaseTaps + 32 * f;
    for (int t = 0; t < 10; ++t) {
      EXPECT_EQ(row[t], c[f + 3 * (9 - t)]);
      EXPECT_EQ(row[10 + t], c[3 - f + 3 * t]);
    }
    for (int t = 20; t < 32; ++t)
      EXPECT_EQ(row[t], 0.0f);
  }
  // Phase 0 is symmetric about c[0].
  EXPECT_EQ(G729InterpolationPhaseTaps[9], c[0]);
  EXPECT_EQ(G729InterpolationPhaseTaps[10], c[3]);
  EXPECT_EQ(G729InterpolationPhaseTaps[19], c[30]);
  // By alignment: row a is a zeros, the phase's 20 taps, 4 - a zeros.
  for (int f = 0; f < 3; ++f)
    for (int a = 0; a < 4; ++a)
      for (int i = 0; i < 24; ++i) {
        // Example for a = 2: entries 0 and 1 are zero, entries 2..21 are the taps and entries 22
        // and 23 are zero.
        const int t = i - a;
        const float expected = t >= 0 && t < 20 ? G729InterpolationPhaseTaps[32 * f + t] : 0.0f;
        EXPECT_EQ(G729InterpolationPhaseTapsByAlignment[f][a][i], expected) << f << " " << a << " " << i;
      }
}

// The SSE4.1 and AVX entries' kernel by name: the core's outputs, short
// lags reading back their own.
TEST(G729AdaptiveCodebookVector, ShiftKernelIsTheCore)
{
  const struct
  {
    int slot;
    void (*kernel)(const float *, int32_t, float *, float *);
  } copies[] = { { 4, G729AdaptiveCodebookVectorCoreShift_Sse41 }, { 5, G729AdaptiveCodebookVectorCoreShift_Avx } };
  std::vector<float> history(200);
  for (size_t i = 0; i < history.size(); ++i)
    history[i] = float(std::sin(0.37 * double(i)) * 1000.0);
  for (const auto & k : copies) {
    if (!HostRunsSlot(k.slot))
      continue;
    for (int32_t t0 : { 18, 40, 61, 143 })
      for (int32_t phase = 0; phase < 3; ++phase) {
        std::vector<float> a = history, b = history;
        // exc at 155 keeps the deepest read inside the history. At t0 143 and phase 2 the base is
        // 155 - 144 = 11, and the taps reach 9 further back, to index 2.
        float * excA = a.data() + 155;
        float * excB = b.data() + 155;
        alignas(16) float scratch[4];
        // Phase 2 moves the base back one sample, as frac 1 does in the model below.
        k.kernel(excA - t0 - (phase == 2), phase, excA, scratch);
        G729AdaptiveCodebookVectorCore_Sse2(excB - t0 - (phase == 2), excB, 40, phase);
        // The whole buffers are compared, so the history in front of exc must also come out equal.
        EXPECT_EQ(a, b) << k.slot << " " << t0 << " " << phase;
      }
  }
}

TEST(G729AdaptiveCodebookVector, StatusesInTheirOrder)
{
  ForEachSlot([](int) {
    std::vector<float> buffer(200, 1.0f);
    float * exc = buffer.data() + 160;
    // Lags 17 and 146 fall outside 18..145, and fractions -2 and 2 fall outside -1..1.
    const int32_t bad[][2] = { { 17, 0 }, { 146, 0 }, { 50, -2 }, { 50, 2 } };
    for (const auto & lag : bad)
      EXPECT_EQ(G729AdaptiveCodebookVector(lag, exc), EngineBadPitchLag) << lag[0] << " " << lag[1];
    // A lag far out of range alongside a null pointer still gives EngineNullPointer, so pointers
    // are checked before the lag.
    const int32_t wild[2] = { 400, 5 };
    EXPECT_EQ(G729AdaptiveCodebookVector(nullptr, exc), EngineNullPointer);
    EXPECT_EQ(G729AdaptiveCodebookVector(wild, nullptr), EngineNullPointer);
    // None of the refused calls wrote exc.
    EXPECT_EQ(std::vector<float>(buffer.begin() + 160, buffer.end()), std::vector<float>(40, 1.0f));
    for (const int32_t t0 : { 18, 145 }) {
      const int32_t edge[2] = { t0, 1 };
      // exc at 156: with t0 145 and frac 1, the base is index 10 and the taps reach index 1, still
      // inside the buffer.
      EXPECT_EQ(G729AdaptiveCodebookVector(edge, buffer.data() + 156), EngineOk);
    }
  });
}

TEST(G729AdaptiveCodebookVector, ImpulseGivesTheFilterPhases)
{
  ForEachSlot([](int) {
    struct Case
    {
      int32_t t0, frac;
      // For frac 1 (phase 2, base one sample back), the impulse sits at base[1]. Output j then
      // takes c[2 + 3 * (j - 1)] for j = 1..10, and output 0 takes c[1] from the forward half.
      std::vector<float> head;   // exc[0 ..]
    } const cases[] = {
      { 60, 0, { c[0], c[3], c[6], c[9], c[12], c[15], c[18], c[21], c[24], c[27], 0.0f } },
      { 60, -1, { c[1], c[4], c[7], c[10], c[13], c[16], c[19], c[22], c[25], c[28], 0.0f } },
      { 60, 1, { c[1], c[2], c[5], c[8], c[11], c[14], c[17], c[20], c[23], c[26], c[29], 0.0f } },
    };
    for (const Case & k : cases) {
      // Every alignment offset, with canaries catching writes outside the 194 floats.
      for (size_t offset : VectorOffsets(sizeof(float))) {
        GuardedArray<float> buffer(154 + 40, offset);
        for (size_t i = 0; i < buffer.size(); ++i)
          buffer.Set(i, 0.0f);
        // 154 samples of history put the impulse t0 samples behind exc.
        buffer.Set(154 - k.t0, 1.0f);
        const int32_t lag[2] = { k.t0, k.frac };
        ASSERT_EQ(Checked([&] { return G729AdaptiveCodebookVector(lag, buffer.data() + 154); }), EngineOk);
        for (size_t j = 0; j < 40; ++j) {
          const float expected = j < k.head.size() ? k.head[j] : 0.0f;
          EXPECT_NEAR(buffer.Get(154 + j), expected, 1e-7) << k.frac << " " << j;
        }
        EXPECT_TRUE(buffer.CanariesIntact());
      }
    }
  });
}

TEST(G729AdaptiveCodebookVector, ShortLagsReadBackTheirOwnOutputs)
{
  ForEachSlot([](int) {
    std::vector<float> buffer(194, 0.0f);
    // Lag 20 is shorter than the 40 outputs, so later outputs read earlier ones. For exc[11], only
    // tap i = 8 of the forward half meets a nonzero sample, exc[0] = c[0], giving c[0] * c[27].
    // Tap i = 9 meets exc[1] but has c[30] = 0.
    buffer[154 - 20] = 1.0f;
    const int32_t lag[2] = { 20, 0 };
    ASSERT_EQ(G729AdaptiveCodebookVector(lag, buffer.data() + 154), EngineOk);
    EXPECT_NEAR(buffer[154 + 11], c[0] * c[27], 1e-9);
  });
}

TEST(G729AdaptiveCodebookVector, SpeechExcitationFollowsTheModel)
{
  const std::vector<float> & speech = PreprocessedSpeech();
  ForEachSlot([&](int) {
    for (int32_t t0 : { 18, 25, 49, 50, 84, 143 }) {
      for (int32_t frac : { -1, 0, 1 }) {
        std::vector<float> buffer(speech.begin() + 4000, speech.begin() + 4000 + 194);
        // The model: the sequential definition in long double on the same
        // buffer, outputs rounded as they are stored.
        std::vector<float> model = buffer;
        // frac 1 becomes phase 2 with the base one sample earlier, and frac -1 becomes phase 1.
        const int f = frac == 1 ? 2 : -frac;
        const float * x0 = model.data() + 154 - t0 - (frac == 1 ? 1 : 0);
        for (int j = 0; j < 40; ++j) {
          long double s = 0;
          for (int i = 0; i < 10; ++i)
            s += static_cast<long double>(x0[j - i]) * c[f + 3 * i] + static_cast<long double>(x0[j + 1 + i]) * c[3 - f + 3 * i];
          // The model stores each output before computing the next, so short lags read back
          // rounded outputs, as the function does.
          model[154 + j] = static_cast<float>(s);
        }
        const int32_t lag[2] = { t0, frac };
        ASSERT_EQ(G729AdaptiveCodebookVector(lag, buffer.data() + 154), EngineOk);
        EXPECT_LT(RelativeError(std::vector<float>(buffer.begin() + 154, buffer.end()),
                                std::vector<float>(model.begin() + 154, model.end()), 40),
                  1e-5)
            << t0 << " " << frac;
      }
    }
  });
}

TEST(G729OpenLoopPitch, StatusesAndTheStepTwoProduct)
{
  ForEachSlot([](int) {
    PitchBuffer b;
    int32_t lag = 7;
    EXPECT_EQ(G729OpenLoopPitch(nullptr, &lag), EngineNullPointer);
    EXPECT_EQ(G729OpenLoopPitch(b.frame(), nullptr), EngineNullPointer);
    EXPECT_EQ(lag, 7);
  });
  using Step2 = int32_t (*)(const float *, const float *, int32_t, float *);
  // Indexed by slot, 0 for the generic copy up to 5 for AVX.
  const Step2 copies[6] = { DotProductStep2F32_Generic, DotProductStep2F32_Sse2, DotProductStep2F32_Sse3,
                            DotProductStep2F32_Ssse3, DotProductStep2F32_Sse41, DotProductStep2F32_Avx };
  ForEachSlot([&](int slot) {
    const float a[5] = { 1, 100, 2, 100, 3 }, b[5] = { 4, 100, 5, 100, 6 };
    float result = -1;
    // A null pointer with length 0 reports the pointer, so pointers are checked first.
    EXPECT_EQ(copies[slot](nullptr, b, 0, &result), EngineNullPointer);
    EXPECT_EQ(copies[slot](a, nullptr, 5, &result), EngineNullPointer);
    EXPECT_EQ(copies[slot](a, b, 5, nullptr), EngineNullPointer);
    EXPECT_EQ(copies[slot](a, b, 0, &result), EngineBadLength);
    // A refused length leaves the result untouched.
    EXPECT_EQ(result, -1.0f);
    EXPECT_EQ(copies[slot](a, b, 1, &result), EngineOk);
    EXPECT_EQ(result, 4.0f);
    EXPECT_EQ(copies[slot](a, b, 5, &result), EngineOk);
    // The length is the span of elements, with products taken at even indices below it: n = 5
    // gives 1*4 + 2*5 + 3*6 = 32, and n = 4 gives 4 + 10 = 14. The 100s are never read into the
    // sum.
    EXPECT_EQ(result, 32.0f);
    EXPECT_EQ(copies[slot](a, b, 4, &result), EngineOk);
    EXPECT_EQ(result, 14.0f);
  });
}

TEST(G729OpenLoopPitch, ExactInputsInEverySlot)
{
  ForEachSlot([](int) {
    PitchBuffer zeros;
    // Every correlation is zero, so the strict comparisons keep range 1's first lag, 20.
    EXPECT_EQ(Search(zeros.frame()), 20);
    PitchBuffer ones;
    std::fill(ones.samples.begin(), ones.samples.end(), 1.0f);
    // All lags correlate and weigh the same, so the multiples boosts and the first-lag rule settle
    // on 20.
    EXPECT_EQ(Search(ones.frame()), 20);
    PitchBuffer odd;
    // 143 is odd, so this sets every odd index. Only odd samples are nonzero, and the even-sample
    // sums never see them.
    for (int i = -143; i < 80; ++i)
      if ((i + 143) % 2 == 0 && i % 2 != 0)
        odd.frame()[i] = 3.0f;
    for (int i = 1; i < 80; i += 2)
      odd.frame()[i] = 5.0f;
    EXPECT_EQ(Search(odd.frame()), 20);
    // Impulses 57 apart: range 2 wins through the multiples tests.
    PitchBuffer impulses;
    // Only x[28] is an even, nonzero frame sample. Range 2 finds 57, range 3 finds 114, and both
    // energies are 1. Doubling 57 gives 114, so range 2 gets +0.25 of range 3's score and wins.
    // Range 1 scores 0 before its triple-57 boost.
    for (int i : { 28, -29, -86, -143 })
      impulses.frame()[i] = 1.0f;
    EXPECT_EQ(Search(impulses.frame()), 57);
    // A long-range winner at 142 whose neighbour 143 is stronger.
    PitchBuffer far;
    far.frame()[0] = 1.0f;
    far.frame()[-142] = 0.5f;
    far.frame()[-143] = 1.0f;
    // 143 is odd, so only the neighbour step can reach it.
    EXPECT_EQ(Search(far.frame()), 143);
    // A winner at 80 whose neighbour 79 is stronger: 79 (also in range 2).
    PitchBuffer near;
    near.frame()[0] = 1.0f;
    near.frame()[-80] = 0.5f;
    near.frame()[-79] = 1.0f;
    // Range 2 finds 79 with the same score as range 3's refined 79, and the strict test keeps
    // range 2.
    EXPECT_EQ(Search(near.frame()), 79);
  });
}

TEST(G729OpenLoopPitch, SpeechFramesFollowTheModel)
{
  const std::vector<float> & speech = PreprocessedSpeech();
  // Each slot's lag sequence is recorded. Slots 1 to 5 must match one another byte for byte, and
  // slot 0 is left out of that comparison.
  SlotOutputs lags;
  ForEachSlot([&](int slot) {
    int compared = 0;
    std::vector<int32_t> found;
    // Frames every 80 samples, each with the 143 samples of history in front of it.
    for (size_t start = 143; start + 80 <= speech.size(); start += 80) {
      std::vector<float> x(speech.begin() + start - 143, speech.begin() + start + 80);
      bool nearTie = false;
      const int32_t expected = OpenLoopModel(x.data() + 143, &nearTie);
      const int32_t lag = Search(x.data() + 143);
      found.push_back(lag);
      ASSERT_GE(lag, 20);
      ASSERT_LE(lag, 143);
      // Near ties are still recorded for the slot comparison but not checked against the model.
      if (nearTie)
        continue;
      ++compared;
      EXPECT_EQ(lag, expected) << "frame at " << start;
    }
    EXPECT_GT(compared, 200);
    lags.Record(slot, found.data(), found.size() * sizeof(int32_t));
  });
  EXPECT_TRUE(lags.Identical({ 1, 2, 3, 4, 5 }));
}

namespace {

// A four-lane partial-sum step-2 dot product of 40 products, product k to
// lane k mod 4, added as (s0 + s2) + (s1 + s3); every step rounded to
// float (volatile: the test's own code may run on the x87 unit).
float FourLaneSum(const float * a, const float * b)
{
  // volatile makes every product and sum round to float, matching the SIMD lanes bit for bit.
  volatile float s[4] = {};
  for (int k = 0; k < 40; ++k) {
    volatile float p = a[2 * k] * b[2 * k];
    s[k % 4] = s[k % 4] + p;
  }
  // Lanes are combined as (0 + 2) + (1 + 3), so EXPECT_EQ can be exact.
  volatile float low = s[0] + s[2], high = s[1] + s[3];
  return low + high;
}

} // namespace

// The SIMD copies' search kernels by name, every copy: the arranged frame,
// each range's winner and correlation, the energies, as the four-lane sums
// give them.
TEST(G729OpenLoopPitch, SearchKernelsByName)
{
  typedef void (*Prepare)(const float *, G729OpenLoopPitchWork *);
  typedef int32_t (*Range)(const G729OpenLoopPitchWork *, int32_t, int32_t, float *);
  typedef void (*Energies)(const G729OpenLoopPitchWork *, int32_t, int32_t, float *, float *);
  typedef void (*EvenEnergy)(const G729OpenLoopPitchWork *, int32_t, float *);
  struct Copy
  {
    int slot;
    Prepare prepare;
    Range range, decimated;
    Energies energies;
    EvenEnergy evenEnergy;
  };
#define PITCH_COPY(slot, s) \
  { slot, G729OpenLoopPitchPrepare_##s, G729OpenLoopPitchRangeMax_##s, G729OpenLoopPitchRangeMaxDecimated_##s, \
    G729OpenLoopPitchEnergies_##s, G729OpenLoopPitchEvenEnergy_##s }
  const Copy copies[] = { PITCH_COPY(1, Sse2), PITCH_COPY(2, Sse3), PITCH_COPY(3, Ssse3), PITCH_COPY(4, Sse41),
                          PITCH_COPY(5, Avx) };
#undef PITCH_COPY
  const std::vector<float> & speech = PreprocessedSpeech();
  for (const Copy & c : copies) {
    if (!HostRunsSlot(c.slot))
      continue;
    SCOPED_TRACE(c.slot);
    // Only the first 40 frames.
    for (size_t start = 143; start + 80 <= speech.size() && start < 143 + 80 * 40; start += 80) {
      std::vector<float> buffer(speech.begin() + start - 143, speech.begin() + start + 80);
      const float * x = buffer.data() + 143;
      alignas(16) G729OpenLoopPitchWork work;
      c.prepare(x, &work);
      // The spot checks are consistent with frame[k] holding x[2k], even starting at x[-142], and
      // odd[k] holding x[2k - 143].
      EXPECT_EQ(work.frame[7], x[14]);
      EXPECT_EQ(work.even[0], x[-142]);
      EXPECT_EQ(work.odd[100], x[57]);
      struct
      {
        int32_t highest, count, step;
      } ranges[] = { { 39, 20, 1 }, { 79, 40, 1 }, { 142, 32, 2 } };
      int32_t winners[3];
      for (int r = 0; r < 3; ++r) {
        float best = -3.4028234663852886e38f;
        int32_t expectedLag = 0;
        for (int32_t lag = ranges[r].highest - ranges[r].step * (ranges[r].count - 1); lag <= ranges[r].highest;
             lag += ranges[r].step) {
          const float v = FourLaneSum(x, x - lag);
          // The strict comparison keeps the smallest lag on ties, as the kernels must.
          if (v > best) {
            best = v;
            expectedLag = lag;
          }
        }
        float got = 0;
        // Step-2 ranges go to the decimated kernel.
        const Range search = ranges[r].step == 1 ? c.range : c.decimated;
        winners[r] = search(&work, ranges[r].highest, ranges[r].count, &got);
        EXPECT_EQ(winners[r], expectedLag) << start << " range " << r;
        EXPECT_EQ(got, best);
      }
      float e1 = 0, e2 = 0, e3 = 0;
      // Energies of the two single-step winners, then the even-lag winner's energy on its own.
      c.energies(&work, winners[0], winners[1], &e1, &e2);
      c.evenEnergy(&work, winners[2], &e3);
      EXPECT_EQ(e1, FourLaneSum(x - winners[0], x - winners[0]));
      EXPECT_EQ(e2, FourLaneSum(x - winners[1], x - winners[1]));
      EXPECT_EQ(e3, FourLaneSum(x - winners[2], x - winners[2]));
    }
  }
}
