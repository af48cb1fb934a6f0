/*
 * Tests the G.729 all-pole synthesis filter y[i] = x[i] - sum of a[j] y[i - j] for j from 1 to p,
 * in its single-call form and in the decoder's block form, in every slot the host runs. Model runs
 * the same recursion in long double and StableFilter supplies coefficients that keep it bounded;
 * most tests compare with that model within a relative error. The general-loop and small-order
 * tests instead demand bit equality between slots or with a hand-built summation order. Other
 * cases cover status order, in-place calls, memory inside the output, zero coefficients and split
 * blocks.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/g729/synthesis/synthesis_filter.h"
#include "codec-engine/g729/synthesis_blocks/synthesis_blocks.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

namespace {

// The recursion in long double from the same inputs.
std::vector<long double> Model(const std::vector<float> & a, const std::vector<float> & x, const std::vector<float> & mem)
{
  // mem holds the p previous outputs oldest first, so for i = 0 and j = 1 the index p + i - j
  // picks mem[p - 1], the latest output; a[0] is never read.
  const size_t p = mem.size();
  std::vector<long double> h(mem.begin(), mem.end());
  for (size_t i = 0; i < x.size(); ++i) {
    long double sum = x[i];
    for (size_t j = 1; j <= p; ++j)
      sum -= a[j] * h[p + i - j];
    h.push_back(sum);
  }
  // Drops the p memory values and returns only the new outputs.
  return std::vector<long double>(h.begin() + p, h.end());
}

// A stable filter of order p: bandwidth-expanded speech LPC for 10, and
// a[j] = (-0.5)^j 0.9^j style decays otherwise.
std::vector<float> StableFilter(int32_t p)
{
  std::vector<float> a(p + 1);
  a[0] = 1.0f;
  // Order 10 takes one frame of speech coefficients and scales a[j] by 0.9^j, pulling the poles
  // towards the origin.
  if (p == 10) {
    const auto & lpc = SpeechLpc()[40];
    for (int j = 1; j <= 10; ++j)
      a[j] = static_cast<float>(lpc[j] * std::pow(0.9, j));
  } else {
    // The sum of 0.6^j / j over all j is -ln(0.4), about 0.92, below 1, so the output stays
    // bounded for any order used here.
    for (int j = 1; j <= p; ++j)
      a[j] = static_cast<float>(std::pow(-0.6, j) / j);
  }
  return a;
}

struct Path
{
  // p is the filter order and n the number of samples.
  int32_t p, n;
};

} // namespace

// The block form keeps the filter's contract: the same statuses in the same
// order, nothing written on a refusal.
TEST(G729SynthesisFilter, StatusesInTheirOrder)
{
  // Both filters share this signature, so one loop body tests both.
  typedef int32_t (*Synthesis)(const float *, int32_t, const float *, float *, int32_t, const float *);
  ForEachSlot([](int) {
    for (Synthesis synthesis : { G729SynthesisFilter, G729SynthesisBlocks }) {
      // a and mem are sized for the largest accepted order, 30, and x and y for one sample past
      // the largest accepted length, 640.
      const float a[31] = { 1 }, mem[30] = {};
      float x[641] = {}, y[641];
      y[0] = 5;
      // n is 0 here yet the status is EngineNullPointer: pointer checks precede the length checks.
      EXPECT_EQ(synthesis(nullptr, 10, x, y, 0, mem), EngineNullPointer);
      EXPECT_EQ(synthesis(a, 10, nullptr, y, 40, mem), EngineNullPointer);
      EXPECT_EQ(synthesis(a, 10, x, nullptr, 40, mem), EngineNullPointer);
      EXPECT_EQ(synthesis(a, 10, x, y, 40, nullptr), EngineNullPointer);
      // The accepted ranges are orders 1 to 30 and lengths 1 to 640; each case steps just outside
      // one of them.
      for (const Path & bad : { Path{ 0, 40 }, Path{ 31, 40 }, Path{ -1, 40 }, Path{ 10, 0 }, Path{ 10, 641 },
                                Path{ 10, -5 } })
        EXPECT_EQ(synthesis(a, bad.p, x, y, bad.n, mem), EngineBadLength) << bad.p << " " << bad.n;
      // No refused call wrote y; the call after it confirms that order 30 with length 640 is
      // accepted.
      EXPECT_EQ(y[0], 5.0f);
      EXPECT_EQ(synthesis(a, 30, x, y, 640, mem), EngineOk);
    }
  });
}

TEST(G729SynthesisFilter, EveryPathFollowsTheModel)
{
  const std::vector<float> x = Noise(640, 21);
  // Orders from 1 to 30 and lengths from 3 to 640, many not multiples of 4, so several code paths
  // in each slot are reached.
  const Path paths[] = { { 10, 40 }, { 10, 39 }, { 10, 22 }, { 10, 4 }, { 10, 42 }, { 30, 40 }, { 30, 42 },
                         { 30, 36 }, { 3, 40 }, { 4, 7 },   { 6, 41 }, { 16, 40 }, { 16, 3 },  { 1, 80 },
                         { 2, 640 }, { 12, 40 } };
  ForEachSlot([&](int) {
    for (const Path & path : paths) {
      const std::vector<float> a = StableFilter(path.p);
      // The memory is the last p noise samples, so the first outputs depend on it.
      const std::vector<float> mem(x.end() - path.p, x.end());
      const std::vector<float> in(x.begin(), x.begin() + path.n);
      const auto model = Model(a, in, mem);
      // Only the output sits at awkward offsets; the inputs stay in ordinary vectors.
      for (size_t offset : { 0, 4, 12 }) {
        GuardedArray<float> y(path.n, offset);
        ASSERT_EQ(Checked([&] { return G729SynthesisFilter(a.data(), path.p, in.data(), y.data(), path.n, mem.data()); }),
                  EngineOk);
        EXPECT_TRUE(y.CanariesIntact());
        EXPECT_LT(RelativeError(y.Values(), model, path.n), 1e-5) << path.p << " " << path.n;
      }
    }
  });
}

TEST(G729SynthesisFilter, GeneralLoopIsBitEqualToTheGenericCopy)
{
  // The paths that every SIMD copy leaves to the general loop.
  const std::vector<float> x = Noise(640, 22);
  const Path general[] = { { 10, 39 }, { 10, 42 }, { 30, 42 }, { 12, 40 }, { 1, 640 } };
  for (const Path & path : general) {
    const std::vector<float> a = StableFilter(path.p);
    const std::vector<float> mem(x.end() - path.p, x.end());
    SlotOutputs outputs;
    // Each slot's output is recorded byte for byte; slots the host skips are left out of the
    // comparison.
    ForEachSlot([&](int slot) {
      std::vector<float> y(path.n);
      ASSERT_EQ(G729SynthesisFilter(a.data(), path.p, x.data(), y.data(), path.n, mem.data()), EngineOk);
      outputs.Record(slot, y.data(), y.size() * sizeof(float));
    });
    if (path.p == 10)   // the small-order kernel of slots 3 to 5
      EXPECT_TRUE(outputs.Identical({ 0, 1, 2 })) << path.p << " " << path.n;
    else
      EXPECT_TRUE(outputs.AllIdentical()) << path.p << " " << path.n;
  }
}

TEST(G729SynthesisFilter, InPlaceAndMemoryInsideTheOutput)
{
  ForEachSlot([](int) {
    for (const Path & path : { Path{ 10, 22 }, Path{ 10, 40 }, Path{ 30, 40 }, Path{ 4, 40 }, Path{ 16, 40 } }) {
      const std::vector<float> a = StableFilter(path.p);
      const std::vector<float> x = Noise(path.n, 23);
      const std::vector<float> zeros(path.p, 0.0f);
      std::vector<float> separate(path.n);
      ASSERT_EQ(G729SynthesisFilter(a.data(), path.p, x.data(), separate.data(), path.n, zeros.data()), EngineOk);
      std::vector<float> inPlace = x;
      // In place each input sample is overwritten by its output, and the result must match the
      // separate call bit for bit.
      ASSERT_EQ(G729SynthesisFilter(a.data(), path.p, inPlace.data(), inPlace.data(), path.n, zeros.data()), EngineOk);
      EXPECT_EQ(inPlace, separate) << path.p << " " << path.n;
    }
    // The impulse response in place, the memory on the zeros after the
    // impulse.
    const std::vector<float> a = StableFilter(10);
    std::vector<float> impulse(40, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> expected(40);
    const std::vector<float> zeros(10, 0.0f);
    ASSERT_EQ(G729SynthesisFilter(a.data(), 10, impulse.data(), expected.data(), 40, zeros.data()), EngineOk);
    // The memory through impulse + 1 lies in the array being overwritten: mem[0] sits at
    // impulse[1], last read for y[0] and overwritten by y[1], so this passes only if each memory
    // value is read before the output landing on it is stored.
    ASSERT_EQ(G729SynthesisFilter(a.data(), 10, impulse.data(), impulse.data(), 40, impulse.data() + 1), EngineOk);
    EXPECT_EQ(impulse, expected);
  });
}

TEST(G729SynthesisFilter, ZeroCoefficientsPassTheInputOnEveryPath)
{
  const std::vector<float> x = Noise(640, 24);
  ForEachSlot([&](int) {
    for (int32_t p : { 3, 4, 6, 10, 16, 30 }) {
      // a[0] is zero too and the output still equals the input, so a[0] plays no part; the noise
      // memory meets only zero coefficients.
      const std::vector<float> a(p + 1, 0.0f), mem = Noise(p, 25);
      for (int32_t n : { 2, 5, 40, 640 }) {
        std::vector<float> y(n);
        ASSERT_EQ(G729SynthesisFilter(a.data(), p, x.data(), y.data(), n, mem.data()), EngineOk);
        EXPECT_EQ(y, std::vector<float>(x.begin(), x.begin() + n)) << p << " " << n;
      }
    }
  });
}

TEST(G729SynthesisFilter, SplitBlocksContinueTheFilter)
{
  const std::vector<float> a = StableFilter(10), x = Noise(80, 26);
  ForEachSlot([&](int) {
    std::vector<float> whole(80), halves(80), mem(10, 0.0f);
    ASSERT_EQ(G729SynthesisFilter(a.data(), 10, x.data(), whole.data(), 80, mem.data()), EngineOk);
    ASSERT_EQ(G729SynthesisFilter(a.data(), 10, x.data(), halves.data(), 40, mem.data()), EngineOk);
    // The next call's memory is the last ten outputs of the first half, oldest first, the layout
    // Model uses.
    mem.assign(halves.begin() + 30, halves.begin() + 40);
    ASSERT_EQ(G729SynthesisFilter(a.data(), 10, x.data() + 40, halves.data() + 40, 40, mem.data()), EngineOk);
    EXPECT_LT(RelativeError(halves, whole, 80), 1e-5);
  });
}

// Slots 3 to 5 at order 10 form output i as x[i] + (t1 + (t2 + T)), t_j =
// -a[j] y[i - j], T = ((t3 + t4) + (t5 + t6)) + ((t7 + t8) + (t9 + t10)):
// bit for bit that order (the stores through volatile round each step on
// any unit).
TEST(G729SynthesisFilter, SmallOrderKernelSumsInItsTree)
{
  const std::vector<float> a = StableFilter(10), x = Noise(40, 30), mem = Noise(10, 31);
  std::vector<float> h(mem);
  for (int i = 0; i < 40; ++i) {
    const size_t at = h.size();
    auto t = [&](int j) {
      // volatile forces each product and each partial sum below to be stored as a float, so the
      // reference rounds at every step in the listed order on x87 and SSE alike.
      volatile float product = -a[j] * h[at - j];
      return static_cast<float>(product);
    };
    volatile float p34 = t(3) + t(4), p56 = t(5) + t(6), p78 = t(7) + t(8), p910 = t(9) + t(10);
    volatile float low = p34 + p56, high = p78 + p910;
    volatile float tree = low + high;
    volatile float older = t(2) + tree;
    volatile float inner = t(1) + older;
    volatile float out = x[i] + inner;
    h.push_back(static_cast<float>(out));
  }
  const std::vector<float> expected(h.begin() + 10, h.end());
  ForEachSlot([&](int slot) {
    // Slots 0 to 2 are not held to this tree.
    if (slot < 3)
      return;
    std::vector<float> y(40);
    ASSERT_EQ(G729SynthesisFilter(a.data(), 10, x.data(), y.data(), 40, mem.data()), EngineOk);
    // Exact equality: the kernel must round in this order.
    EXPECT_EQ(y, expected) << slot;
  });
}

// The decoder's block filter: orders 10 and 30 in blocks with the general
// loop after them, other orders in the general loop alone; in place and
// with the memory inside the output as the synthesis filter.
TEST(G729SynthesisBlocks, EveryPathFollowsTheModel)
{
  const std::vector<float> x = Noise(640, 27);
  const Path paths[] = { { 10, 40 }, { 10, 20 }, { 10, 22 }, { 10, 3 }, { 10, 640 }, { 30, 40 },
                         { 30, 32 }, { 30, 42 }, { 30, 1 },  { 12, 40 }, { 4, 40 } };
  ForEachSlot([&](int) {
    for (const Path & path : paths) {
      const std::vector<float> a = StableFilter(path.p);
      const std::vector<float> mem(x.end() - path.p, x.end());
      const std::vector<float> in(x.begin(), x.begin() + path.n);
      const auto model = Model(a, in, mem);
      // The block form is placed at offset 4 only.
      GuardedArray<float> y(path.n, 4);
      ASSERT_EQ(Checked([&] { return G729SynthesisBlocks(a.data(), path.p, in.data(), y.data(), path.n, mem.data()); }),
                EngineOk);
      EXPECT_TRUE(y.CanariesIntact());
      EXPECT_LT(RelativeError(y.Values(), model, path.n), 1e-5) << path.p << " " << path.n;
      std::vector<float> inPlace = in;
      ASSERT_EQ(G729SynthesisBlocks(a.data(), path.p, inPlace.data(), inPlace.data(), path.n, mem.data()), EngineOk);
      // The in-place call must give the out-of-place output bit for bit.
      EXPECT_EQ(inPlace, y.Values()) << path.p << " " << path.n;
    }
    // The impulse response in place, the memory on the zeros after the
    // impulse, as the post-filters form it.
    const std::vector<float> a = StableFilter(10);
    std::vector<float> impulse(22, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> zeros(10, 0.0f);
    const auto model = Model(a, impulse, zeros);
    // As in the synthesis-filter case, the memory read through impulse + 1 is overwritten by
    // outputs as they are stored; here 22 samples are checked against the model.
    ASSERT_EQ(G729SynthesisBlocks(a.data(), 10, impulse.data(), impulse.data(), 22, impulse.data() + 1), EngineOk);
    EXPECT_LT(RelativeError(impulse, model, 22), 1e-6);
  });
}

// Speech through the decoder's filters frame after frame, the memory
// carried: the blocks stay with the model on a sharp filter.
TEST(G729SynthesisBlocks, SpeechFiltersStayWithTheModel)
{
  const std::vector<float> x = Noise(40 * 200, 28);
  const auto & lpc = SpeechLpc();
  ForEachSlot([&](int slot) {
    std::vector<float> memory(10, 0.0f), out(x.size());
    std::vector<long double> model(10, 0.0L);
    for (size_t sub = 0; sub < 200; ++sub) {
      // The speech coefficients are used without bandwidth expansion, and the table is cycled when
      // it has fewer than 200 entries.
      const std::vector<float> a(lpc[sub % lpc.size()].begin(), lpc[sub % lpc.size()].end());
      ASSERT_EQ(G729SynthesisBlocks(a.data(), 10, x.data() + 40 * sub, out.data() + 40 * sub, 40, memory.data()),
                EngineOk);
      // The next subframe's memory is this subframe's last ten outputs, oldest first.
      memory.assign(out.begin() + 40 * sub + 30, out.begin() + 40 * sub + 40);
      for (size_t i = 0; i < 40; ++i) {
        long double sum = x[40 * sub + i];
        // The model runs on across subframes without a reset, its history its own long double
        // outputs rather than the float memory.
        for (size_t j = 1; j <= 10; ++j)
          sum -= a[j] * model[model.size() - j];
        model.push_back(sum);
      }
    }
    // The bound is looser than the 1e-5 of single calls and is measured over all 8000 samples.
    EXPECT_LT(RelativeError(out, std::vector<long double>(model.begin() + 10, model.end()), out.size()), 1e-4)
      << slot;
  });
}

