#include "codec-engine/core/status.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/g729/biquad/biquad.h"
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace engine_test;

namespace {

// The decoder's post-processing section.
G729Biquad PostprocessSection()
{
  return G729Biquad{ { 0.939805806f, -1.879583359f, 0.939805806f }, { -1.933073521f, 0.935891986f }, {}, {} };
}

// The recursion in long double, each output rounded to float before it
// feeds back, then rounded half away from zero and limited.
std::vector<int16_t> Model(G729Biquad f, const std::vector<float> & x)
{
  auto wide = [](float v) { return static_cast<long double>(v); };
  std::vector<int16_t> out;
  for (float in : x) {
    const float y = static_cast<float>(wide(f.b[0]) * in + wide(f.b[1]) * f.x[0] + wide(f.b[2]) * f.x[1] -
                                       wide(f.a[0]) * f.y[0] - wide(f.a[1]) * f.y[1]);
    f.x[1] = f.x[0];
    f.x[0] = in;
    f.y[1] = f.y[0];
    f.y[0] = y;
    const double r = std::trunc(y >= 0 ? y + 0.5 : y - 0.5);
    out.push_back(static_cast<int16_t>(r > 32767 ? 32767 : r < -32768 ? -32768 : r));
  }
  return out;
}

} // namespace

// A pass-through section: rounding half away from zero and the limits, in
// the blocks and in the samples after them, at every alignment; a NaN as 0.
// (A non-finite sample is tried last: its memory makes NaNs of what
// follows.)
TEST(G729BiquadToPcm, RoundsAndLimitsEverySample)
{
  struct Case
  {
    float in;
    int16_t out;
  } const cases[] = { { 0.5f, 1 },          { -0.5f, -1 },        { 1.49f, 1 },         { -1.5f, -2 },
                      { 2.5f, 3 },          { -0.0f, 0 },         { 32766.5f, 32767 },  { 32766.4f, 32766 },
                      { 40000.0f, 32767 },  { -32768.4f, -32768 }, { -32767.6f, -32768 }, { -40000.0f, -32768 },
                      { 3e9f, 32767 },      { -3e9f, -32768 },    { -7.25f, -7 } };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The whole table, then a block and a block with one more, each ending on
  // a non-finite sample.
  std::vector<std::vector<Case>> runs = { std::vector<Case>(std::begin(cases), std::end(cases)) };
  for (const Case end : { Case{ nan, 0 }, Case{ inf, 32767 }, Case{ -inf, -32768 } }) {
    for (size_t n : { 4, 5 }) {
      runs.emplace_back(cases, cases + n - 1);
      runs.back().push_back(end);
    }
  }
  ForEachSlot([&](int) {
    for (size_t offset : VectorOffsets(sizeof(float))) {
      for (const std::vector<Case> & run : runs) {
        const size_t n = run.size();
        GuardedArray<float> x(n, offset);
        GuardedArray<int16_t> out(n, offset / 2);
        for (size_t i = 0; i < n; ++i)
          x.Set(i, run[i].in);
        G729Biquad pass{ { 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f }, {}, {} };
        ASSERT_EQ(Checked([&] { return G729BiquadToPcm(&pass, x.data(), out.data(), static_cast<int32_t>(n)); }),
                  EngineOk);
        for (size_t i = 0; i < n; ++i)
          EXPECT_EQ(out.Get(i), run[i].out) << run[i].in << " of " << n;
        EXPECT_TRUE(out.CanariesIntact());
        EXPECT_EQ(pass.x[1], run[n - 2].in);
      }
    }
  });
}

// The post-processing section on loud speech, in one call and in calls of
// awkward lengths: within one step of the model, rarely off it, and the
// memory carried from call to call.
TEST(G729BiquadToPcm, FollowsTheRecursionAcrossCalls)
{
  const std::vector<float> & speech = PreprocessedSpeech();
  std::vector<float> x(speech.begin() + 3000, speech.begin() + 7000);
  for (float & v : x)
    v *= 6.0f;
  const std::vector<int16_t> expected = Model(PostprocessSection(), x);
  size_t saturated = 0;
  for (int16_t v : expected)
    saturated += v == 32767 || v == -32768;
  EXPECT_GT(saturated, 0u);
  ForEachSlot([&](int slot) {
    for (int32_t chunk : { 4000, 80, 7, 1 }) {
      G729Biquad f = PostprocessSection();
      std::vector<int16_t> out(x.size());
      for (size_t at = 0; at < x.size(); at += chunk) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(chunk, x.size() - at));
        ASSERT_EQ(Checked([&] { return G729BiquadToPcm(&f, x.data() + at, out.data() + at, n); }), EngineOk);
      }
      size_t off = 0;
      for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_LE(std::abs(out[i] - expected[i]), 1) << "slot " << slot << " chunk " << chunk << " sample " << i;
        off += out[i] != expected[i];
      }
      EXPECT_LT(off, x.size() / 100) << "slot " << slot << " chunk " << chunk;
      EXPECT_EQ(f.x[0], x.back());
      EXPECT_EQ(f.x[1], x[x.size() - 2]);
    }
  });
}

TEST(G729BiquadToPcm, RefusedCallsWriteNothing)
{
  ForEachSlot([](int) {
    G729Biquad f = PostprocessSection();
    f.y[0] = 3.0f;
    const float x[4] = { 1, 2, 3, 4 };
    int16_t out[4] = { 9, 9, 9, 9 };
    EXPECT_EQ(G729BiquadToPcm(nullptr, x, out, 4), EngineNullPointer);
    EXPECT_EQ(G729BiquadToPcm(&f, nullptr, out, 4), EngineNullPointer);
    EXPECT_EQ(G729BiquadToPcm(&f, x, nullptr, 4), EngineNullPointer);
    EXPECT_EQ(G729BiquadToPcm(&f, x, out, 0), EngineBadLength);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(f.y[0], 3.0f);
    EXPECT_EQ(f.x[0], 0.0f);
  });
}
