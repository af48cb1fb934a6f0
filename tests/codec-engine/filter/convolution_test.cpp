/*
 * Tests ConvolveF32 against a double-precision evaluation of the definition. y is placed against a
 * guard page and dst inside canaries at several offsets, so a read or write outside the arrays is
 * caught. Besides the error bound, results must not depend on address, and chosen groups of slots
 * must agree bit for bit. A set of pinned shapes must also match float models that add each
 * output's products in one set order. Argument checks come first: null pointers are reported
 * before lengths, and a rejected call leaves dst as it was.
 */
#include "codec-engine/harness/harness.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/primitives/filter.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <functional>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

// One call's arguments: len1 taps of h, len2 samples of y, dstLen outputs, and lowLag, the lag of
// output 0.
struct Call
{
  int32_t len1, len2, dstLen, lowLag;
};

// The definition in double: dst[i] = sum of h[k] y[lowLag + i - k] over the
// terms in range, with each term's magnitude for the error bound.
void Reference(const std::vector<float> & h, const std::vector<float> & y, const Call & c, std::vector<double> & sum,
               std::vector<double> & magnitude)
{
  // Terms with j outside [0, len2) are skipped. So {3, 10, 4, 2} sums j = 2, 1, 0 for output 0,
  // and {6, 20, 30, -5} gives output 0 no terms at all.
  sum.assign(c.dstLen, 0.0);
  magnitude.assign(c.dstLen, 0.0);
  for (int32_t i = 0; i < c.dstLen; ++i) {
    for (int32_t k = 0; k < c.len1; ++k) {
      const int64_t j = int64_t(c.lowLag) + i - k;
      if (j >= 0 && j < c.len2) {
        sum[i] += double(h[k]) * y[j];
        // magnitude collects |h[k] y[j]|, which scales the rounding a float sum of these terms may
        // carry.
        magnitude[i] += fabs(double(h[k]) * y[j]);
      }
    }
  }
}

// One call with y flush against a guard page (After: its end; Before: its
// start) and dst in guarded bytes at an offset; answers the outputs.
std::vector<float> ConvolveAt(const std::vector<float> & h, const std::vector<float> & y, const Call & c, PageEdge edge,
                       size_t dstOffset)
{
  PageEdgeBytes yBytes(y.size() * sizeof(float), edge);
  memcpy(yBytes.data(), y.data(), y.size() * sizeof(float));
  // ConvolveF32 gets y advanced by lowLag. With lowLag 100 and len2 40 that pointer lies past y's
  // end, and the guard page at either edge catches reads outside y.
  const float * yStart = reinterpret_cast<const float *>(yBytes.data());
  // dst sits dstOffset bytes into guarded memory, with its canaries checked after the call.
  GuardedArray<float> dst(c.dstLen, dstOffset);
  EXPECT_EQ(Checked([&] {
              return ConvolveF32(h.data(), c.len1, yStart + c.lowLag, c.len2, dst.data(), c.dstLen, c.lowLag);
            }),
            EngineOk);
  EXPECT_TRUE(dst.CanariesIntact());
  return dst.Values();
}

void ExpectNearDefinition(const std::vector<float> & out, const std::vector<float> & h, const std::vector<float> & y,
                          const Call & c)
{
  std::vector<double> sum, magnitude;
  Reference(h, y, c, sum, magnitude);
  for (int32_t i = 0; i < c.dstLen; ++i)
    ASSERT_LE(fabs(out[i] - sum[i]), magnitude[i] * 4e-7 * (c.len1 + 1) + 1e-38) << "output " << i;
}

// The seven fixed shapes, equal lengths (core and own loop), all terms in
// range (5, 7, 11, 17 taps and others, tails of 0 to 3), and partial ranges.
const Call calls[] = {
  { 4, 45, 41, 4 },   { 11, 50, 40, 10 }, { 16, 56, 40, 16 }, { 31, 70, 40, 30 }, { 31, 110, 80, 30 },
  { 40, 40, 40, 0 },  { 60, 60, 60, 0 },  { 44, 44, 44, 0 },  { 4, 4, 4, 0 },     { 160, 160, 160, 0 },
  { 42, 42, 42, 0 },  { 5, 5, 5, 0 },     { 164, 164, 164, 0 }, { 4, 45, 41, 3 },  { 4, 45, 41, 2 },
  { 5, 60, 40, 4 },   { 7, 60, 40, 6 },   { 11, 60, 40, 10 }, { 17, 60, 40, 16 }, { 17, 60, 41, 16 },
  { 1, 10, 7, 0 },    { 3, 10, 4, 2 },    { 3, 10, 5, 2 },    { 8, 20, 8, 7 },    { 10, 30, 13, 12 },
  { 12, 40, 16, 11 }, { 6, 20, 30, -5 },  { 20, 6, 30, -3 },  { 3, 5, 12, -6 },   { 9, 40, 25, 100 },
};

} // namespace

TEST(Convolution, StatusesPointersThenCounts)
{
  ForEachSlot([](int) {
    float h[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
    float dst[4] = { 9.0f, 9.0f, 9.0f, 9.0f };
    // Null pointers win over lengths: here h is null with len1 0, and the answer is still
    // EngineNullPointer.
    EXPECT_EQ(ConvolveF32(nullptr, 0, h, 4, dst, 4, 0), EngineNullPointer);
    EXPECT_EQ(ConvolveF32(h, 4, nullptr, 4, dst, 4, 0), EngineNullPointer);
    EXPECT_EQ(ConvolveF32(h, 4, h, 4, nullptr, 4, 0), EngineNullPointer);
    // A zero length of either input and a negative dstLen are each rejected.
    EXPECT_EQ(ConvolveF32(h, 4, h, 0, dst, 4, 0), EngineBadLength);
    EXPECT_EQ(ConvolveF32(h, 0, h, 4, dst, 4, 0), EngineBadLength);
    EXPECT_EQ(ConvolveF32(h, 4, h, 4, dst, -1, 0), EngineBadLength);
    // None of the rejected calls may have written dst.
    EXPECT_EQ(dst[0], 9.0f);
  });
}

TEST(Convolution, EveryCaseMatchesTheDefinitionWithoutTouchingOutsideItsArrays)
{
  for (const Call & c : calls) {
    SCOPED_TRACE(testing::Message() << c.len1 << " x " << c.len2 << ", " << c.dstLen << " from " << c.lowLag);
    const std::vector<float> h = WideValues(c.len1, c.len1);
    const std::vector<float> y = WideValues(c.len2, c.len2 + 100);
    SlotOutputs outputs;
    ForEachSlot([&](int slot) {
      std::vector<float> first;
      for (PageEdge edge : { PageEdge::Before, PageEdge::After }) {
        // Each address placement must stay within the bound and give the same bits as the first
        // placement.
        for (size_t offset : VectorOffsets(sizeof(float))) {
          const std::vector<float> out = ConvolveAt(h, y, c, edge, offset);
          ExpectNearDefinition(out, h, y, c);
          if (first.empty())
            first = out;
          ASSERT_EQ(out, first) << "the address changed a result";
        }
      }
      // One result per slot, compared across slots below.
      outputs.Record(slot, first.data(), first.size() * sizeof(float));
    });
    // Slots 3 to 5 agree bit for bit on every call. Slots 1 and 2 agree except on 16 × 56, where
    // the pinned test gives slot 2 its own order for the four quarter sums.
    EXPECT_TRUE(outputs.Identical({ 3, 4, 5 }));
    if (!(c.len1 == 16 && c.len2 == 56)) {
      EXPECT_TRUE(outputs.Identical({ 1, 2 }));
    }
  }
}

TEST(Convolution, RandomCallsMatchTheDefinition)
{
  // A seeded generator makes the same calls on every run.
  std::mt19937 generator(2024);
  std::uniform_int_distribution<int32_t> length(1, 90);
  std::uniform_int_distribution<int32_t> lag(-100, 100);
  for (int round = 0; round < 60; ++round) {
    Call c = { length(generator), length(generator), length(generator), lag(generator) };
    // lowLag ≥ len1 - 1 keeps j = lowLag + i - k non-negative for every tap. Raising len2 to
    // dstLen + lowLag keeps the last output's j below len2, so every third round has all its terms
    // in range.
    if (round % 3 == 0)
      c.lowLag = c.len1 - 1 + round % 5;   // mostly all terms in range
    if (round % 3 == 0 && c.len2 < c.dstLen + c.lowLag)
      c.len2 = c.dstLen + c.lowLag;
    SCOPED_TRACE(testing::Message() << c.len1 << " x " << c.len2 << ", " << c.dstLen << " from " << c.lowLag);
    const std::vector<float> h = WideValues(c.len1, round);
    const std::vector<float> y = WideValues(c.len2, round + 1000);
    ForEachSlot([&](int) {
      // Both page edges, at dst offsets 4 and 0.
      ExpectNearDefinition(ConvolveAt(h, y, c, PageEdge::After, 4), h, y, c);
      ExpectNearDefinition(ConvolveAt(h, y, c, PageEdge::Before, 0), h, y, c);
    });
  }
}

namespace {

// The orders the shapes and cores fix, over the float products p[k] of one
// output (p[k] = 0 x tap for a tap beyond the output's range).
using Order = std::function<float(const std::vector<float> & p, int32_t i, int32_t n)>;

// Four running sums by k mod 4, joined as (a0 + a1) + (a2 + a3). With 31 products a3 gets seven
// and the others eight.
float Quarters(const std::vector<float> & p, int32_t taps)
{
  float a[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
  for (int32_t k = 0; k < taps; ++k)
    a[k % 4] = a[k % 4] + p[k];
  return (a[0] + a[1]) + (a[2] + a[3]);
}

// Products m to m + 3, added as two pairs.
float Q(const std::vector<float> & p, int m)
{
  return (p[m] + p[m + 1]) + (p[m + 2] + p[m + 3]);
}

// With lowLag 0, output i in group g = i / 4 takes 4g + 4 products, and those past i multiply a
// zero. Group 0 is one four-product sum, later groups use Quarters, and i = 9 uses 12 products.
float Triangle(const std::vector<float> & p, int32_t i, int32_t)
{
  const int32_t g = i / 4;
  return g == 0 ? (p[0] + p[1]) + (p[2] + p[3]) : Quarters(p, 4 * g + 4);
}

// top is the highest product of i's group. The top four go in as two pairs, then pairs down to k =
// 0, so i = 5 gives (((p7 + p6) + (p5 + p4)) + (p3 + p2)) + (p1 + p0).
float NewestFirstPairs(const std::vector<float> & p, int32_t i, int32_t)
{
  const int32_t top = i / 4 * 4 + 3;
  float sum = (p[top] + p[top - 1]) + (p[top - 2] + p[top - 3]);
  for (int32_t k = top - 4; k >= 1; k -= 2)
    sum = sum + (p[k] + p[k - 1]);
  return sum;
}

// The all-terms core for L taps (not 5, 7, 11 or 17 at N a multiple of 4).
float AllTermsCore(const std::vector<float> & p, int32_t i, int32_t n)
{
  // taps is the product count; r of them lie below the lowest whole block.
  const int32_t taps = static_cast<int32_t>(p.size());
  const int32_t r = taps % 4;
  // The last n % 4 outputs form a tail with other orders; the tail is four outputs when both n and
  // taps are multiples of 4. So {8, 20, 8, 7} puts outputs 0 to 3 in the core and 4 to 7 in a
  // single running sum.
  int32_t tail = n % 4;
  if (tail == 0 && r == 0)
    tail = 4;
  if (i < n - tail) {
    float e = 0.0f, f = 0.0f, g = 0.0f, h = 0.0f;
    // Blocks of four are taken from the top down into e, f, g and h, the lowest block starting at
    // r; the r lowest products then join e. So 10 taps gives blocks p9..p6 and p5..p2, then p1 and
    // p0.
    for (int32_t k = taps - 1; k >= r + 3; k -= 4) {
      e = e + p[k];
      f = f + p[k - 1];
      g = g + p[k - 2];
      h = h + p[k - 3];
    }
    for (int32_t k = r - 1; k >= 0; --k)
      e = e + p[k];
    return (h + g) + (f + e);
  }
  if (tail == 4) {
    float sum = 0.0f;
    for (int32_t k = taps - 1; k >= 0; --k)
      sum = sum + p[k];
    return sum;
  }
  // Other tails use two alternating sums from the top, with p[0] added last when the count is odd.
  float s = 0.0f, t = 0.0f;
  for (int32_t k = taps - 1; k >= 1; k -= 2) {
    s = s + p[k];
    t = t + p[k - 1];
  }
  return taps % 2 ? (s + t) + p[0] : s + t;
}

// A pinned call, the slots that must reproduce the model bit for bit, and the order the model adds
// each output's products in.
struct Pinned
{
  Call call;
  std::vector<int> slots;
  Order order;
  int32_t products;   // products per output: the taps, or 4g + 4 in a triangle
};

} // namespace

TEST(Convolution, ShapesAndCoresSumInTheirFixedOrder)
{
  const std::vector<Pinned> pinned = {
    { { 4, 45, 41, 4 }, { 1, 2, 3, 4, 5 }, [](auto & p, int32_t, int32_t) { return (p[0] + p[1]) + (p[2] + p[3]); }, 0 },
    { { 11, 50, 40, 10 }, { 1, 2, 3, 4, 5 },
      [](auto & p, int32_t, int32_t) {
        return ((((p[9] + p[10]) + (p[7] + p[8])) + ((p[5] + p[6]) + (p[3] + p[4]))) + p[0]) + (p[1] + p[2]);
      }, 0 },
    { { 16, 56, 40, 16 }, { 1, 3, 4, 5 },
      [](auto & p, int32_t, int32_t) { return ((Q(p, 0) + Q(p, 12)) + Q(p, 8)) + Q(p, 4); }, 0 },
    { { 16, 56, 40, 16 }, { 2 },
      [](auto & p, int32_t, int32_t) { return (Q(p, 0) + Q(p, 4)) + (Q(p, 8) + Q(p, 12)); }, 0 },
    { { 31, 70, 40, 30 }, { 1, 2, 3, 4, 5 }, [](auto & p, int32_t, int32_t) { return Quarters(p, 31); }, 0 },
    { { 31, 110, 80, 30 }, { 1, 2, 3, 4, 5 }, [](auto & p, int32_t, int32_t) { return Quarters(p, 31); }, 0 },
    { { 40, 40, 40, 0 }, { 1, 2, 3, 4, 5 }, Triangle, -1 },
    { { 60, 60, 60, 0 }, { 1, 2, 3, 4, 5 }, Triangle, -1 },
    { { 44, 44, 44, 0 }, { 1, 2, 3, 4, 5 }, NewestFirstPairs, -1 },
    { { 160, 160, 160, 0 }, { 1, 2, 3, 4, 5 }, NewestFirstPairs, -1 },
    { { 5, 60, 40, 4 }, { 3, 4, 5 }, [](auto & p, int32_t, int32_t) { return (p[4] + (p[0] + p[1])) + (p[2] + p[3]); }, 0 },
    { { 7, 60, 40, 6 }, { 3, 4, 5 },
      [](auto & p, int32_t, int32_t) { return (p[6] + (p[0] + p[1])) + ((p[4] + p[5]) + (p[2] + p[3])); }, 0 },
    { { 11, 60, 40, 10 }, { 3, 4, 5 },
      [](auto & p, int32_t, int32_t) {
        return ((p[10] + (p[0] + p[1])) + ((p[2] + p[3]) + (p[4] + p[5]))) + ((p[6] + p[7]) + (p[8] + p[9]));
      }, 0 },
    { { 17, 60, 40, 16 }, { 3, 4, 5 },
      [](auto & p, int32_t, int32_t) {
        return (((p[16] + (p[0] + p[1])) + (p[14] + p[15])) + ((p[10] + p[11]) + (p[12] + p[13]))) +
               (((p[6] + p[7]) + (p[8] + p[9])) + ((p[2] + p[3]) + (p[4] + p[5])));
      }, 0 },
    { { 17, 60, 41, 16 }, { 3, 4, 5 }, AllTermsCore, 0 },
    { { 8, 20, 8, 7 }, { 3, 4, 5 }, AllTermsCore, 0 },
    { { 3, 10, 5, 2 }, { 3, 4, 5 }, AllTermsCore, 0 },
    { { 10, 30, 15, 12 }, { 3, 4, 5 }, AllTermsCore, 0 },
    { { 12, 40, 16, 11 }, { 3, 4, 5 }, AllTermsCore, 0 },
  };
  for (const Pinned & pin : pinned) {
    const Call & c = pin.call;
    SCOPED_TRACE(testing::Message() << c.len1 << " x " << c.len2 << ", " << c.dstLen << " from " << c.lowLag);
    const std::vector<float> h = WideValues(c.len1, 77 + c.len1);
    const std::vector<float> y = WideValues(c.len2, 99 + c.len2);
    std::vector<float> expected(c.dstLen);
    for (int32_t i = 0; i < c.dstLen; ++i) {
      // A negative products field selects the triangle count i / 4 × 4 + 4 (12 at i = 9);
      // otherwise all len1 taps are used.
      const int32_t count = pin.products < 0 ? i / 4 * 4 + 4 : c.len1;
      std::vector<float> p(count);
      for (int32_t k = 0; k < count; ++k) {
        const int32_t j = c.lowLag + i - k;
        // A negative j still multiplies its tap by 0, so an infinite tap yields NaN here as the
        // last test expects of the routine; every pinned call keeps j below len2.
        p[k] = h[k] * (j >= 0 ? y[j] : 0.0f);
      }
      expected[i] = pin.order(p, i, c.dstLen);
    }
    for (int slot : pin.slots) {
      // Slots the host cannot run are skipped, not failed.
      if (!HostRunsSlot(slot))
        continue;
      ScopedCpuSlot forced(slot);
      SCOPED_TRACE(SlotName(slot));
      const std::vector<float> out = ConvolveAt(h, y, c, PageEdge::After, 0);
      // Exact bytes, since the model sets every rounding.
      EXPECT_TRUE(SameBytes(out.data(), expected.data(), expected.size() * sizeof(float)));
    }
  }
}

TEST(Convolution, TriangularTapsBeyondAnOutputStillMultiplyAZero)
{
  // An infinite last tap of 40x40 reaches every output of the last group as
  // inf x 0 = NaN, and no other group.
  std::vector<float> h(40, 1.0f);
  // Output i of group g uses taps 0 to 4g + 3, so only group 9 (outputs 36 to 39) meets tap 39.
  // For i < 39 its y index is negative and the product is inf × 0; output 39 multiplies y[0] = 1
  // and stays infinite.
  h[39] = INFINITY;
  const std::vector<float> y(40, 1.0f);
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int) {
    std::vector<float> dst(40);
    ASSERT_EQ(ConvolveF32(h.data(), 40, y.data(), 40, dst.data(), 40, 0), EngineOk);
    // Lower groups sum i + 1 ones, which is exact.
    for (int i = 0; i < 36; ++i)
      EXPECT_EQ(dst[i], float(i + 1)) << i;
    for (int i = 36; i < 39; ++i)
      EXPECT_TRUE(isnan(dst[i])) << i;
    EXPECT_EQ(dst[39], INFINITY);
  });
}
