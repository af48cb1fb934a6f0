// The orders of additions that the direct correlation routines fix, checked
// bit for bit against models written from the rules, on values spread over
// many binades so that any other order rounds differently somewhere.
#include "codec-engine/harness/harness.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/correlation/cross_correlation.h"
#include "codec-engine/vector/reductions/auto_correlation.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <random>
#include <vector>

using namespace engine_test;

namespace {

// ---- Auto-correlation ------------------------------------------------------

struct AutoModel
{
  // Held by reference, so the vector must outlive Run.
  const std::vector<float> & x;
  // n is the source length and m the number of lags; lag l sums x[j] x[j + l].
  int n, m;
  // The flags pick among the per-lag addition orders. fastCopy is set for the second slot's
  // routine, and the alignment flags come from the test's offsets.
  bool fastCopy, sourceOn4, sourceOn16, destinationOn16;
  // The output Run builds, also written by Pair, Triangle and Final.
  std::vector<float> dst;

  // Present while the pair lies inside the source.
  bool Has(int j, int lag) const { return j + lag < n; }
  // Product of x[j] and the element lag places ahead; callers keep j + lag < n.
  float P(int j, int lag) const { return x[j] * x[j + lag]; }

  std::vector<float> Run()
  {
    dst.assign(m, 0.0f);
    // Below 7 samples or 6 lags, every lag is a double sum rounded once.
    if (n < 7 || m < 6) {
      for (int lag = 0; lag < m; ++lag) {
        double sum = 0.0;
        for (int j = 0; j + lag < n; ++j)
          sum += double(x[lag + j]) * x[j];
        dst[lag] = float(sum);
      }
      return dst;
    }
    // t is the closing count, 3 to 6, and f = n - t is a multiple of 4. n = 13 gives t = 5, f = 8;
    // n = 7 gives t = 3, f = 4.
    const int t = (n - 3) % 4 + 3, f = n - t;
    // e is how many lags get whole four-product blocks. It is f when m equals n or lies within 4
    // of it, else m rounded down to a multiple of 4. n = 31, m = 20 gives f = 28, e = 20, r = 0; n
    // = 100, m = 97 gives f = 96, e = 96, r = 1.
    const int e = m == n ? f : (n - m >= 4 ? m / 4 * 4 : f);
    const int r = m - e;
    for (int b = 0; b < f; b += 4) {
      // For lag < f - b, b + 3 + lag ≤ f + 2 < n, so all four products exist.
      const int inner = std::min(e, f - b);
      for (int lag = 0; lag < inner; ++lag) {
        const float p0 = P(b, lag), p1 = P(b + 1, lag), p2 = P(b + 2, lag), p3 = P(b + 3, lag);
        float & acc = dst[lag];
        // The copy path needs fastCopy, the source on 4, the destination on 16 and at least eight
        // lags in the block. Otherwise both buffers on 16 give a second order, and anything else
        // gets the third.
        if (fastCopy && sourceOn4 && destinationOn16 && inner >= 8)
          acc = ((p0 + p1) + (p2 + p3)) + acc;
        else if (sourceOn16 && destinationOn16)
          acc = ((p1 + p2) + (p0 + acc)) + p3;
        else
          acc = (((p0 + p2) + p1) + p3) + acc;
      }
      // For lags past inner: Long handles the r lags beyond e while later blocks remain,
      // Transition adds products one by one while they stay in range, and Closing runs the
      // triangle where products drop out. When m equals n every block closes.
      enum { Long, Transition, Closing } kind = Closing;
      if (m < n) {
        if (e < f)
          kind = b + e + 4 < f ? Long : (b <= f - e + 4 ? Transition : Closing);
        else
          kind = b <= 4 ? Transition : Closing;
      }
      if (kind == Long) {
        int lag = e;
        // In Long, r = m % 4 is at most 3. Up to two of those lags take full blocks through Pair,
        // and an odd last lag has its own order.
        if (r >= 2)
          for (; lag < e + 2; ++lag)
            Pair(b, lag);
        if (r % 2) {
          const float p0 = P(b, lag), p1 = P(b + 1, lag), p2 = P(b + 2, lag), p3 = P(b + 3, lag);
          dst[lag] = ((p1 + p2) + p3) + (p0 + dst[lag]);
        }
      } else if (kind == Transition) {
        // Each lag adds up to four products in order, stopping at the first that leaves the
        // source.
        for (int lag = inner; lag < std::min(m, n - b); ++lag)
          for (int i = 0; i < 4 && Has(b + i, lag); ++i)
            dst[lag] = dst[lag] + P(b + i, lag);
      } else {
        // l0 = f - b is the first lag past inner. When t ≥ 5, lags l0 and l0 + 1 reach only f + 3
        // and f + 4 ≤ n - 1, so they take full blocks before the triangle.
        const int l0 = f - b;
        if (t >= 5) {
          Pair(b, l0);
          Pair(b, l0 + 1);
        }
        // The triangle covers 3 lags for odd t and 4 for even t, each lag one product shorter than
        // the last.
        Triangle(b, t >= 5 ? l0 + 2 : l0, t % 2 ? 3 : 4);
      }
    }
    // The last t elements, f to n - 1, against every lag below t.
    Final(f, t);
    return dst;
  }

  void Pair(int b, int lag)
  {
    // Four products left to right, then the running value.
    dst[lag] = (((P(b, lag) + P(b + 1, lag)) + P(b + 2, lag)) + P(b + 3, lag)) + dst[lag];
  }

  void Triangle(int b, int l1, int size)
  {
    // Lag l1 + step keeps size - step products, summed from the lowest and then added to dst.
    for (int step = 0; step < size; ++step) {
      const int lag = l1 + step, terms = size - step;
      float sum = P(b, lag);
      if (terms >= 2)
        sum = sum + P(b + 1, lag);
      if (terms >= 3)
        sum = sum + P(b + 2, lag);
      if (terms >= 4)
        sum = sum + P(b + 3, lag);
      dst[lag] = sum + dst[lag];
    }
  }

  void Final(int f, int t)
  {
    // q(i, lag) is the product of x[f + i] with the element lag places ahead.
    auto q = [&](int i, int lag) { return P(f + i, lag); };
    for (int lag = 0; lag < t; ++lag) {
      const int terms = t - lag;   // q0 .. q(terms-1) present
      float & acc = dst[lag];
      // t = 3 starts from the running value, t = 4 or 5 sums up to three products before it, and t
      // = 6 has special lags 4 and 5 and a grouped order for the rest.
      if (t == 3) {
        float sum = acc + q(0, lag);
        for (int i = 1; i < terms; ++i)
          sum = sum + q(i, lag);
        acc = sum;
      } else if (t == 4 || t == 5) {
        float head = q(0, lag);
        for (int i = 1; i < std::min(terms, 3); ++i)
          head = head + q(i, lag);
        float sum = head + acc;
        for (int i = 3; i < terms; ++i)
          sum = sum + q(i, lag);
        acc = sum;
      } else if (lag == 4) {
        acc = (acc + q(1, lag)) + q(0, lag);
      } else if (lag == 5) {
        acc = acc + q(0, lag);
      } else {
        float inner = (terms >= 3 ? q(1, lag) + q(2, lag) : q(1, lag)) + (q(0, lag) + acc);
        if (terms >= 4)
          inner = inner + q(3, lag);
        // Products 4 and 5, when present, join after the rest.
        acc = terms >= 6 ? (q(4, lag) + q(5, lag)) + inner : (terms == 5 ? q(4, lag) + inner : inner);
      }
    }
  }
};

} // namespace

TEST(CorrelationOrder, AutoCorrelationBlocksAddInTheirFixedOrder)
{
  struct Case
  {
    int n, m;
  } const cases[] = {
    { 7, 7 },   { 8, 6 },   { 8, 8 },   { 9, 9 },   { 10, 10 }, { 11, 7 },  { 12, 9 },   { 13, 13 },
    { 31, 20 }, { 31, 29 }, { 32, 17 }, { 33, 30 }, { 34, 34 }, { 40, 6 },  { 240, 13 }, { 240, 240 },
    { 241, 14 }, { 242, 15 }, { 243, 16 }, { 100, 96 }, { 100, 97 }, { 61, 40 },
  };
  // One value list, of which each case takes its first n values.
  const std::vector<float> values = WideValues(260, 17);
  for (const Case & c : cases) {
    // Offsets are in bytes; the model treats only offset 0 as 16-byte aligned.
    for (size_t srcOffset : { 0, 4, 8 }) {
      for (size_t dstOffset : { 0, 4, 12 }) {
        GuardedArray<float> src(c.n, srcOffset);
        src.Assign(std::vector<float>(values.begin(), values.begin() + c.n));
        const std::vector<float> x = src.Values();
        for (int slot : { 1, 2 }) {
          SCOPED_TRACE(testing::Message() << "n " << c.n << ", m " << c.m << ", offsets " << srcOffset << "/"
                                          << dstOffset << ", slot " << slot);
          GuardedArray<float> dst(c.m, dstOffset);
          (slot == 1 ? AutoCorrF32Direct_Sse2 : AutoCorrF32Direct_Sse3)(src.data(), c.n, dst.data(), c.m);
          // Only SSE3 gets fastCopy; sourceOn4 holds because every offset here is a multiple of 4.
          AutoModel model{ x, c.n, c.m, slot == 2, true, srcOffset % 16 == 0, dstOffset % 16 == 0, {} };
          const std::vector<float> expected = model.Run();
          // Bit-exact, since any other order rounds differently on these values.
          ASSERT_TRUE(SameBytes(dst.data(), expected.data(), c.m * sizeof(float)));
          ASSERT_TRUE(dst.CanariesIntact());
        }
      }
    }
  }
}

// ---- Cross-correlation kernels ---------------------------------------------

namespace {

// The three kernel builds; ByteAlign goes with the SSSE3 kernels below.
enum class Variant
{
  Sse2,
  Sse3,
  ByteAlign
};

// The trailing kernel's outputs, in computing order, for a destination
// whose first output lies `misalignment` floats past a 16-byte boundary.
std::vector<float> ShrinkingModel(const float * a, const float * b, int n, int cnt, int prologue, bool slidingOn4,
                                  int slidingOffset, Variant variant)
{
  // Output u sums b[j] a[u + j] for j below n - u, an overlap that shrinks by one per output.
  std::vector<float> out(cnt, 0.0f);
  // Four lane sums over blocks of four. A tail of two goes into lanes 0 and 1 and a last single
  // into lane 0, joined as (s0 + s2) + (s1 + s3). Eleven terms give two blocks, then terms 8 and 9
  // as the pair, then term 10.
  auto dot4 = [&](int i) {
    float s[4] = { 0, 0, 0, 0 };
    const int terms = n - i;
    int j = 0;
    for (; j + 4 <= terms; j += 4)
      for (int k = 0; k < 4; ++k)
        s[k] = s[k] + b[j + k] * a[i + j + k];
    if (terms - j >= 2) {
      s[0] = s[0] + b[j] * a[i + j];
      s[1] = s[1] + b[j + 1] * a[i + j + 1];
      j += 2;
    }
    if (terms - j == 1)
      s[0] = s[0] + b[j] * a[i + j];
    return (s[0] + s[2]) + (s[1] + s[3]);
  };
  int i = 0;
  for (;; ++i) {
    // As in AutoModel, fewer than 7 terms or 6 outputs left means double sums rounded once.
    if (n - i < 7 || cnt - i < 6) {
      for (int u = i; u < cnt; ++u) {
        double sum = 0;
        for (int j = 0; j < n - u; ++j)
          sum += double(b[j]) * a[u + j];
        out[u] = float(sum);
      }
      return out;
    }
    // Outputs before prologue come from dot4 one at a time.
    if (i == prologue)
      break;
    out[i] = dot4(i);
  }
  const float * a1 = a + i;
  const int n1 = n - i, c1 = cnt - i;
  // Relative to a1, closing and e split the remaining n1 terms as t and f do in AutoModel; e0 is
  // how many outputs get whole blocks.
  const int closing = (n1 - 3) % 4 + 3, e = n1 - closing;
  const int e0 = n1 - c1 < 4 ? e : c1 / 4 * 4;
  // Byte offset of a1 within 16 bytes, taking a's offset as measured from a boundary plus four
  // bytes per output already done. aOffset 8 with i = 2 gives 0.
  const int offset = (slidingOffset + 4 * i) % 16;
  // Pass t adds block b[4t..4t+3] to every output; the first w outputs take all four products at
  // once.
  for (int t = 0; 4 * t < e; ++t) {
    const int w = std::min(e0, e - 4 * t);
    // slidingOn4 is true in every call here, so the long pass turns on the variant and w ≥ 8.
    const bool longPass = variant != Variant::Sse2 && w >= 8 && slidingOn4;
    for (int u = 0; u < c1; ++u) {
      float & d = out[i + u];
      float p[4];
      int present = 0;
      // present counts the products whose a1 index stays at or below n1 - 1.
      for (int k = 0; k < 4 && 4 * t + k <= n1 - 1 - u; ++k, ++present)
        p[k] = b[4 * t + k] * a1[u + 4 * t + k];
      if (u < w) {
        // group counts from 1, so outputs 0 to 3 form group 1; under ByteAlign at offset 4, odd
        // and even groups alternate between two orders.
        const int group = u / 4 + 1;
        if (!longPass)
          d = ((p[1] + p[2]) + (p[0] + d)) + p[3];
        else if (variant == Variant::ByteAlign && offset == 4 && group % 2)
          d = (((p[0] + p[1]) + p[2]) + p[3]) + d;
        else if (variant == Variant::ByteAlign && offset == 4)
          d = ((p[0] + p[3]) + (p[1] + p[2])) + d;
        else
          d = ((p[0] + p[1]) + (p[2] + p[3])) + d;
      } else {
        // Outputs beyond w add their present products one at a time.
        for (int k = 0; k < present; ++k)
          d = d + p[k];
      }
    }
  }
  // The closing terms from e on are added one by one after every pass.
  for (int u = 0; u < closing; ++u)
    for (int k = e; k < n1 - u; ++k)
      out[i + u] = out[i + u] + b[k] * a1[u + k];
  return out;
}

// The middle kernels' outputs in computing order over the sliding vector s.
std::vector<float> FullOverlapModel(const float * s, const float * q, int taps, int cnt, int leading, bool slidingOn4,
                                    int slidingOffset, bool byteAlign, bool downward)
{
  // s holds cnt + taps - 1 values, so every output sees all taps.
  std::vector<float> out(cnt, 0.0f);
  // Leading outputs use four lanes that take eight products per step, two per lane, then blocks of
  // 4, 2 and 1 as in dot4.
  for (int t = 0; t < leading && t < cnt; ++t) {
    float sum[4] = { 0, 0, 0, 0 };
    int j = 0;
    for (; taps - j >= 8; j += 8)
      for (int k = 0; k < 4; ++k)
        sum[k] = (sum[k] + q[j + k] * s[t + j + k]) + q[j + 4 + k] * s[t + j + 4 + k];
    if (taps - j >= 4) {
      for (int k = 0; k < 4; ++k)
        sum[k] = sum[k] + q[j + k] * s[t + j + k];
      j += 4;
    }
    if (taps - j >= 2) {
      sum[0] = sum[0] + q[j] * s[t + j];
      sum[1] = sum[1] + q[j + 1] * s[t + j + 1];
      j += 2;
    }
    if (taps - j == 1)
      sum[0] = sum[0] + q[j] * s[t + j];
    out[t] = (sum[0] + sum[2]) + (sum[1] + sum[3]);
  }
  if (leading >= cnt)
    return out;
  // The other outputs go in groups of four. Of the leftovers, the first two form a pair when at
  // least two remain, and any other stands alone.
  const int t0 = leading, groups = (cnt - t0) / 4, left = (cnt - t0) % 4;
  // Byte offset of the first grouped output's window, as in ShrinkingModel.
  const int offset = (slidingOffset + 4 * t0) % 16;
  for (int t = t0; t < cnt; ++t) {
    const int g = (t - t0) / 4;
    const bool inGroup = g < groups;
    const bool pair = !inGroup && left >= 2 && t - t0 - 4 * groups < 2;
    float & d = out[t];
    // Each whole block of four taps is added in the group, pair or single order.
    for (int blk = 0; blk < taps / 4; ++blk) {
      float p[4];
      for (int k = 0; k < 4; ++k)
        p[k] = q[4 * blk + k] * s[t + 4 * blk + k];
      if (inGroup) {
        if (!byteAlign || !slidingOn4)
          d = ((p[1] + p[2]) + (p[0] + d)) + p[3];
        else if (offset == 4 && (g + 1) % 2)
          d = (((p[0] + p[1]) + p[2]) + p[3]) + d;
        else if (offset == 4)
          d = ((p[0] + p[3]) + (p[1] + p[2])) + d;
        else
          d = ((p[0] + p[1]) + (p[2] + p[3])) + d;
      } else if (pair) {
        d = (((p[0] + p[1]) + p[2]) + p[3]) + d;
      } else {
        d = ((p[1] + p[2]) + p[3]) + (p[0] + d);
      }
    }
    // The r = taps % 4 last taps follow; downward changes only the pair's order for them.
    const int r = taps % 4, first = taps - r;
    float p[3] = {};
    for (int k = 0; k < r; ++k)
      p[k] = q[first + k] * s[t + first + k];
    if (r == 0)
      continue;
    if (inGroup)
      d = r == 3 ? ((p[0] + p[2]) + d) + p[1] : (r == 2 ? (p[0] + d) + p[1] : p[0] + d);
    else if (pair && downward)
      d = r == 3 ? ((p[0] + p[1]) + p[2]) + d : (r == 2 ? (p[0] + p[1]) + d : p[0] + d);
    else
      d = r == 3 ? ((p[0] + d) + p[1]) + p[2] : (r == 2 ? (p[0] + d) + p[1] : p[0] + d);
  }
  return out;
}

// Arguments as the tests pass them: the sliding source, the other source, the term count, dst and
// the output count.
typedef void Kernel(const float *, const float *, int32_t, float *, int32_t);

struct VariantKernels
{
  Variant variant;
  Kernel * main;
  Kernel * head;
  Kernel * mid2;
  Kernel * mid1;
};

const VariantKernels variants[] = {
  { Variant::Sse2, CrossCorrDirectMain_Sse2, CrossCorrDirectHead_Sse2, CrossCorrDirectMidSrc2Longer_Sse2,
    CrossCorrDirectMidSrc1Longer_Sse2 },
  { Variant::Sse3, CrossCorrDirectMain_Sse3, CrossCorrDirectHead_Sse3, CrossCorrDirectMidSrc2Longer_Sse3,
    CrossCorrDirectMidSrc1Longer_Sse3 },
  { Variant::ByteAlign, CrossCorrDirectMain_Ssse3, CrossCorrDirectHead_Ssse3, CrossCorrDirectMidSrc2Longer_Ssse3,
    CrossCorrDirectMidSrc1Longer_Ssse3 },
};

// Floats from a 16-byte boundary to the next boundary at or above p.
int FloatsToBoundary(const float * p)
{
  // An address 8 bytes past a boundary gives 2, an aligned one 0.
  return int((16 - (reinterpret_cast<uintptr_t>(p) & 15)) & 15) / 4;
}

} // namespace

TEST(CorrelationOrder, TrailingAndLeadingKernelsFollowTheirPassOrders)
{
  const std::vector<float> values = WideValues(300, 41);
  struct Case
  {
    int n, cnt;
  } const cases[] = { { 11, 11 }, { 40, 40 }, { 40, 13 }, { 40, 36 }, { 7, 6 }, { 30, 9 }, { 90, 90 }, { 77, 40 } };
  for (const VariantKernels & kernels : variants) {
    for (const Case & c : cases) {
      for (size_t aOffset : { 0, 4, 8, 12 }) {
        for (size_t dOffset : { 0, 4, 8, 12 }) {
          SCOPED_TRACE(testing::Message() << "variant " << int(kernels.variant) << ", n " << c.n << ", cnt " << c.cnt
                                          << ", offsets " << aOffset << "/" << dOffset);
          // b sits at a fixed offset of 8 while a moves through four.
          GuardedArray<float> a(c.n, aOffset), b(c.n, 8);
          a.Assign(std::vector<float>(values.begin(), values.begin() + c.n));
          b.Assign(std::vector<float>(values.begin() + 100, values.begin() + 100 + c.n));
          const std::vector<float> av = a.Values(), bv = b.Values();

          GuardedArray<float> dst(c.cnt, dOffset);
          kernels.main(a.data(), b.data(), c.n, dst.data(), c.cnt);
          // The main kernel's prologue runs until its next output lies on a 16-byte boundary.
          const std::vector<float> expected = ShrinkingModel(av.data(), bv.data(), c.n, c.cnt,
                                                             FloatsToBoundary(dst.data()), true, int(aOffset),
                                                             kernels.variant);
          ASSERT_TRUE(SameBytes(dst.data(), expected.data(), c.cnt * sizeof(float))) << "main";
          ASSERT_TRUE(dst.CanariesIntact());

          // The leading kernel: the same sums, placed from dEnd downwards;
          // its prologue runs until the element above the next output is on
          // a boundary.
          GuardedArray<float> down(c.cnt, dOffset);
          // The head kernel takes the address of its last output and writes output i at dEnd[-i].
          float * dEnd = down.data() + c.cnt - 1;
          kernels.head(a.data(), b.data(), c.n, dEnd, c.cnt);
          // dEnd + 1 eight bytes past a boundary gives 2 floats to the next one and a prologue of
          // 2, after which dEnd - 1 lies on the boundary.
          const int prologue = (4 - FloatsToBoundary(dEnd + 1)) % 4;
          const std::vector<float> headExpected = ShrinkingModel(av.data(), bv.data(), c.n, c.cnt, prologue, true,
                                                                 int(aOffset), kernels.variant);
          for (int i = 0; i < c.cnt; ++i)
            ASSERT_EQ(memcmp(&dEnd[-i], &headExpected[i], 4), 0) << "head output " << i;
          ASSERT_TRUE(down.CanariesIntact());
        }
      }
    }
  }
}

TEST(CorrelationOrder, MiddleKernelsFollowTheirGroupRules)
{
  const std::vector<float> values = WideValues(400, 43);
  struct Case
  {
    int taps, cnt;
  } const cases[] = { { 11, 29 }, { 40, 40 }, { 1, 9 }, { 2, 6 }, { 3, 7 }, { 8, 1 }, { 13, 5 }, { 16, 12 }, { 21, 31 } };
  for (const VariantKernels & kernels : variants) {
    const bool byteAlign = kernels.variant == Variant::ByteAlign;
    for (const Case & c : cases) {
      for (size_t pOffset : { 0, 4, 8, 12 }) {
        for (size_t dOffset : { 0, 4, 8, 12 }) {
          SCOPED_TRACE(testing::Message() << "variant " << int(kernels.variant) << ", taps " << c.taps << ", cnt "
                                          << c.cnt << ", offsets " << pOffset << "/" << dOffset);
          // span = cnt + taps - 1 gives every output all its taps.
          const int span = c.cnt + c.taps - 1;
          // q sits at a fixed offset of 4.
          GuardedArray<float> p(span, pOffset), q(c.taps, 4);
          p.Assign(std::vector<float>(values.begin(), values.begin() + span));
          q.Assign(std::vector<float>(values.begin() + 200, values.begin() + 200 + c.taps));
          const std::vector<float> pv = p.Values(), qv = q.Values();

          GuardedArray<float> dst(c.cnt, dOffset);
          kernels.mid2(p.data(), q.data(), c.taps, dst.data(), c.cnt);
          // mid2's leading outputs run until dst reaches a 16-byte boundary.
          std::vector<float> expected = FullOverlapModel(pv.data(), qv.data(), c.taps, c.cnt,
                                                         FloatsToBoundary(dst.data()), true, int(pOffset), byteAlign,
                                                         false);
          ASSERT_TRUE(SameBytes(dst.data(), expected.data(), c.cnt * sizeof(float))) << "second longer";
          ASSERT_TRUE(dst.CanariesIntact());

          // Src1Longer over the same products: p walks backwards from its
          // top, p' = p - (cnt - 1) is the sliding vector in computing order.
          GuardedArray<float> down(c.cnt, dOffset);
          // mid1 is given p advanced by cnt - 1 and writes output t at down[cnt - 1 - t].
          kernels.mid1(p.data() + c.cnt - 1, q.data(), c.taps, down.data(), c.cnt);
          // down + cnt four bytes past a boundary gives 3 floats to the next one and 1 leading
          // output.
          const int leading = (4 - FloatsToBoundary(down.data() + c.cnt)) % 4;
          expected = FullOverlapModel(pv.data(), qv.data(), c.taps, c.cnt, leading, true, int(pOffset), byteAlign,
                                      true);
          for (int t = 0; t < c.cnt; ++t)
            ASSERT_EQ(memcmp(down.data() + c.cnt - 1 - t, &expected[t], 4), 0) << "first longer, output " << t;
          ASSERT_TRUE(down.CanariesIntact());
        }
      }
    }
  }
}
