// The quarter-pair transforms and the final radix-4 passes of slots 3 to 5:
// each sub-transform is the complex transform of the slot bit for bit, and
// two quarter pairs with a final pass make the whole transform.
#include "codec-engine/harness/harness.h"
#include "codec-engine/fft/fft_support.h"
#include "codec-engine/fft/quarter_pair.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

using namespace engine_test;

namespace {

// Quarter-pair transform: source, lane-layout destination, sub-transform length, the slot's
// twiddle and permutation tables, and a work buffer.
typedef void (*CplxPairFn)(const float *, float *, int32_t, const float *, const int32_t *, float *);
// The same transform from separate real and imaginary arrays, with no work buffer.
typedef void (*SplitPairFn)(const float *, const float *, float *, int32_t, const float *, const int32_t *);
// Final radix-4 pass over four lane-layout quarters into interleaved output. Its arguments are the
// source, the destination, the stride between quarters, a butterfly count and the stage twiddles.
typedef void (*FinalCplxFn)(float *, float *, int32_t, int32_t, const float *);
// The same pass writing split real and imaginary outputs; the source is read only.
typedef void (*FinalSplitFn)(const float *, float *, float *, int32_t, int32_t, const float *);

// Each pair is indexed by Direction.
struct QuarterCopies
{
  CplxPairFn cplx[2];
  SplitPairFn split[2];
  FinalCplxFn finalCplx[2];
  FinalSplitFn finalSplit[2];
};

#define QUARTER_COPIES(s) \
  { { FftCplxForwardQuarterPair_##s, FftCplxInverseQuarterPair_##s }, \
    { FftSplitForwardQuarterPair_##s, FftSplitInverseQuarterPair_##s }, \
    { FftRadix4ForwardFinalCplx_##s, FftRadix4InverseFinalCplx_##s }, \
    { FftRadix4ForwardFinalSplit_##s, FftRadix4InverseFinalSplit_##s } }

// Indexed by slot; slots 0 to 2 stay empty (null pointers), and only slots 3 to 5 are tested.
const QuarterCopies quarterCopies[6] = { {}, {}, {}, QUARTER_COPIES(Ssse3), QUARTER_COPIES(Sse41),
                                         QUARTER_COPIES(Avx) };

// Elements of the four-lane split layout in natural order, interleaved.
std::vector<float> FromLanes(const float * lanes, int32_t count)
{
  // Lanes hold blocks of eight floats: four real parts, then four imaginary parts. Element k sits
  // in block k / 4, so k = 5 reads its real part at 9 and its imaginary part at 13.
  std::vector<float> values(2 * count);
  for (int32_t k = 0; k < count; ++k) {
    values[2 * k] = lanes[8 * (k / 4) + k % 4];
    values[2 * k + 1] = lanes[8 * (k / 4) + 4 + k % 4];
  }
  return values;
}

// x[first + 4m], m = 0 .. count - 1, interleaved.
std::vector<float> Decimated(const std::vector<float> & x, int32_t first, int32_t count)
{
  // x holds complex values interleaved, element k at 2k and 2k + 1. first = 1 with count = 3 picks
  // elements 1, 5 and 9.
  std::vector<float> values;
  for (int32_t k = first; k < first + 4 * count; k += 4) {
    values.push_back(x[2 * k]);
    values.push_back(x[2 * k + 1]);
  }
  return values;
}

// The slot's complex transform of a, from natural order.
std::vector<float> SlotTransform(int slot, Direction direction, const std::vector<float> & x)
{
  // n complex values, taken as a power of two whose trailing zero count selects the order of the
  // tables. reorder takes natural-order input through the slot's reordering load and passes.
  const int32_t n = static_cast<int32_t>(x.size() / 2);
  const int order = __builtin_ctz(n);
  AlignedBytes dst(8 * n), work(8 * n);
  CopiesOf(slot).reorder[direction](x.data(), dst.floats(), n, TablesOf(slot, order).twiddle(),
                                    TablesOf(slot, order).perm(), work.floats());
  return std::vector<float>(dst.floats(), dst.floats() + 2 * n);
}

// The radix-4 records of the last stage of a length-n transform:
// W^(qk) = cos(2 pi q k/n) - i sin(2 pi q k/n), q = 1, 2, 3, four k a record.
std::vector<float> StageTwiddles(int32_t n)
{
  // One record of 24 floats covers four values of k: for q = 1, 2, 3, four cosines then four
  // negated sines. n = 64 gives 4 records plus 8 floats, 104 in all. k = 5, q = 2 puts its cosine
  // at 24 + 8 + 1 = 33 and its negated sine at 37.
  std::vector<float> records(24 * (n / 16) + 8);
  for (int32_t k = 0; k < n / 4; ++k)
    for (int q = 1; q <= 3; ++q) {
      const double angle = 2.0 * 3.14159265358979323846 * q * k / n;
      records[24 * (k / 4) + 8 * (q - 1) + k % 4] = static_cast<float>(cos(angle));
      records[24 * (k / 4) + 8 * (q - 1) + 4 + k % 4] = static_cast<float>(-sin(angle));
    }
  return records;
}

} // namespace

TEST(FftQuarterPair, SubTransformsAreTheSlotsTransformBitForBit)
{
  // Only slots 3 to 5 have these copies.
  ForEachSlot({ 3, 4, 5 }, [&](int slot) {
    const QuarterCopies & c = quarterCopies[slot];
    for (int order : { 5, 6, 7, 8, 10, 11, 12, 13 }) {
      // Each call makes two sub-transforms of length a, of x[4m] and of x[4m + 1] for m = 0 .. a -
      // 1, placed one after the other in lane layout.
      const int32_t a = 1 << order;
      const ComplexTables & tables = TablesOf(slot, order);
      // 8a + 4 floats are 4a + 2 complex values, enough for the split case started one element in.
      const std::vector<float> x = RandomFloats(8 * a + 4, 40 + order);
      for (Direction direction : { Forward, Inverse }) {
        SCOPED_TRACE(::testing::Message() << "a " << a << ", direction " << direction);
        std::vector<float> want;
        // The expected output is the slot transform of each decimated sequence, the first then the
        // second.
        for (int32_t first : { 0, 1 }) {
          const std::vector<float> part = SlotTransform(slot, direction, Decimated(x, first, a));
          want.insert(want.end(), part.begin(), part.end());
        }
        // Into an aligned dst, the work buffer untouched.
        AlignedBytes src(32 * a + 16), dst(16 * a), work(16 * a);
        memcpy(src.floats(), x.data(), 32 * a);
        memset(work.data(), 0x7F, 16 * a);
        c.cplx[direction](src.floats(), dst.floats(), a, tables.twiddle(), tables.perm(), work.floats());
        ASSERT_EQ(FromLanes(dst.floats(), 2 * a), want);
        for (int32_t i = 0; i < 4 * a; ++i)
          ASSERT_EQ(work.data()[i], 0x7F);
        // Misaligned source, misaligned dst, and dst equal to src.
        AlignedBytes oddSrc(32 * a + 16, 8), oddDst(16 * a + 16, 4);
        memcpy(oddSrc.floats(), x.data(), 32 * a);
        c.cplx[direction](oddSrc.floats(), oddDst.floats(), a, tables.twiddle(), tables.perm(), work.floats());
        ASSERT_EQ(FromLanes(oddDst.floats(), 2 * a), want);
        // With dst equal to src, the 2a outputs replace the first 4a floats.
        c.cplx[direction](src.floats(), src.floats(), a, tables.twiddle(), tables.perm(), work.floats());
        ASSERT_EQ(FromLanes(src.floats(), 2 * a), want);
        // Floats 4a onward of the source (bytes 16a to 32a) must survive the in-place call.
        EXPECT_EQ(memcmp(src.floats() + 4 * a, x.data() + 4 * a, 16 * a), 0) << "the rest of the source stays";
        // From split arrays, and one element on: x[4m + 1] and x[4m + 2].
        std::vector<float> re(4 * a + 2), im(4 * a + 2);
        for (int32_t k = 0; k < 4 * a + 2; ++k) {
          re[k] = x[2 * k];
          im[k] = x[2 * k + 1];
        }
        // Started one element in, the pair covers x[4m + 1] and x[4m + 2]. It is compared with the
        // slot transforms of those decimations.
        c.split[direction](re.data() + 1, im.data() + 1, dst.floats(), a, tables.twiddle(), tables.perm());
        std::vector<float> shifted;
        for (int32_t first : { 1, 2 }) {
          const std::vector<float> part = SlotTransform(slot, direction, Decimated(x, first, a));
          shifted.insert(shifted.end(), part.begin(), part.end());
        }
        ASSERT_EQ(FromLanes(dst.floats(), 2 * a), shifted);
        c.split[direction](re.data(), im.data(), dst.floats(), a, tables.twiddle(), tables.perm());
        ASSERT_EQ(FromLanes(dst.floats(), 2 * a), want);
      }
    }
  });
}

TEST(FftQuarterPair, TwoPairsAndAFinalPassMakeTheWholeTransform)
{
  ForEachSlot({ 3, 4, 5 }, [&](int slot) {
    const QuarterCopies & c = quarterCopies[slot];
    for (int order : { 5, 6, 8 }) {
      // With n = 4m, two quarter-pair calls give the four length-m sub-transforms, and the final
      // pass joins them.
      const int32_t m = 1 << order, n = 4 * m;
      const ComplexTables & tables = TablesOf(slot, order);
      // Supplies the input x with its double-precision forward and inverse transforms.
      const RandomCase & reference = RandomCaseOf(order + 2);
      const std::vector<float> stage = StageTwiddles(n);
      AlignedBytes twiddles(4 * stage.size());
      memcpy(twiddles.floats(), stage.data(), 4 * stage.size());
      for (Direction direction : { Forward, Inverse }) {
        SCOPED_TRACE(::testing::Message() << "n " << n << ", direction " << direction);
        const std::vector<Cd> & want = direction == Forward ? reference.forward : reference.inverse;
        AlignedBytes quarters(32 * m), work(16 * m), out(32 * m), re(16 * m), im(16 * m);
        // The first call takes x[4j] and x[4j + 1]. The second starts four floats (two complex
        // values) later and takes x[4j + 2] and x[4j + 3]. So the quarters buffer holds residues
        // 0, 1, 2, 3 in order, m complex values each.
        auto makeQuarters = [&] {
          c.cplx[direction](reference.x.data(), quarters.floats(), m, tables.twiddle(), tables.perm(), work.floats());
          c.cplx[direction](reference.x.data() + 4, quarters.floats() + 4 * m, m, tables.twiddle(), tables.perm(),
                            work.floats());
        };
        makeQuarters();
        // The stride and the butterfly count are both m, so the whole stage is done.
        c.finalSplit[direction](quarters.floats(), re.floats(), im.floats(), m, m, twiddles.floats());
        std::vector<float> split(2 * n);
        for (int32_t k = 0; k < n; ++k) {
          split[2 * k] = re.floats()[k];
          split[2 * k + 1] = im.floats()[k];
        }
        // The split output is error-bounded against the double reference of length n = 2^(order +
        // 2).
        EXPECT_LT(RelativeError(split, want), TransformBound(order + 2));
        c.finalCplx[direction](quarters.floats(), out.floats(), m, m, twiddles.floats());
        const std::vector<float> interleaved(out.floats(), out.floats() + 2 * n);
        // The interleaved pass must give the same bits as the split one.
        EXPECT_EQ(interleaved, split);
        // Misaligned output: the same values, quarter 0's real parts left as
        // x0.re - y2.re; in place on the quarters: the transform there.
        makeQuarters();
        // y0 and y2 are the residue-0 and residue-2 sub-transforms, taken before the pass changes
        // them.
        const std::vector<float> y0 = FromLanes(quarters.floats(), m), y2 = FromLanes(quarters.floats() + 4 * m, m);
        AlignedBytes odd(32 * m + 16, 8);
        c.finalCplx[direction](quarters.floats(), odd.floats(), m, m, twiddles.floats());
        EXPECT_EQ(std::vector<float>(odd.floats(), odd.floats() + 2 * n), split);
        for (int32_t k = 0; k < m; ++k) {
          // The q = 2 twiddle of butterfly k, W^(2k): its cosine and its negated sine.
          const float w2re = stage[24 * (k / 4) + 8 + k % 4], w2im = stage[24 * (k / 4) + 12 + k % 4];
          // Forward multiplies y2 by W^(2k) and inverse by its conjugate, so the one table serves
          // both directions.
          const float y2re = direction == Forward ? y2[2 * k] * w2re - y2[2 * k + 1] * w2im
                                                  : y2[2 * k] * w2re + y2[2 * k + 1] * w2im;
          // After the misaligned pass, quarter 0's real lanes hold y0.re minus that product,
          // rounded the same way.
          ASSERT_EQ(quarters.floats()[8 * (k / 4) + k % 4], y0[2 * k] - y2re) << k;
        }
        makeQuarters();
        // In place on the quarters buffer, the whole transform lands there.
        c.finalCplx[direction](quarters.floats(), quarters.floats(), m, m, twiddles.floats());
        EXPECT_EQ(std::vector<float>(quarters.floats(), quarters.floats() + 2 * n), split);
      }
    }
  });
}

TEST(FftQuarterPair, FinalPassDoesWholeGroupsOfFourButterflies)
{
  // Stride 16: count 5 makes butterflies 0 .. 7, counts 0 and -3 one group.
  ForEachSlot({ 3, 4, 5 }, [&](int slot) {
    const QuarterCopies & c = quarterCopies[slot];
    const std::vector<float> stage = StageTwiddles(64);
    // src holds four quarters of 16 complex values, 128 floats, so each quarter spans 32 floats.
    AlignedBytes twiddles(4 * stage.size()), src(512);
    memcpy(twiddles.floats(), stage.data(), 4 * stage.size());
    const std::vector<float> values = RandomFloats(128, 9);
    for (int32_t count : { 5, 0, -3 }) {
      // Restored before each count so that every run starts from the same input.
      memcpy(src.floats(), values.data(), 512);
      // Count 5 rounds up to two groups of four, butterflies 0 .. 7, while counts 0 and -3 still
      // run one group, 0 .. 3.
      const int32_t done = count == 5 ? 8 : 4;
      AlignedBytes re(256), im(256);
      // 99 marks outputs the pass did not write. Butterfly k writes outputs k, k + 16, k + 32 and
      // k + 48.
      std::fill(re.floats(), re.floats() + 64, 99.0f);
      std::fill(im.floats(), im.floats() + 64, 99.0f);
      c.finalSplit[Forward](src.floats(), re.floats(), im.floats(), 16, count, twiddles.floats());
      EXPECT_EQ(memcmp(src.floats(), values.data(), 512), 0) << "the split form only reads";
      for (int q = 0; q < 4; ++q)
        for (int32_t k = 0; k < 16; ++k) {
          // Real output 16q + k is written in each quarter q exactly when k < done.
          EXPECT_EQ(re.floats()[16 * q + k] == 99.0f, k >= done) << "count " << count << ", k " << k;
        }
      // Butterfly 0 takes unit twiddles: X[0] is the sum of the quarters'
      // first values, X[32] their alternating sum.
      const float * s = values.data();
      // Compared exactly, so the pass must add residues 0 and 2 first, then residues 1 and 3.
      // s[0], s[32], s[64] and s[96] are the real parts of element 0 of residues 0 to 3.
      EXPECT_EQ(re.floats()[0], (s[0] + s[64]) + (s[32] + s[96]));
      EXPECT_EQ(re.floats()[32], (s[0] + s[64]) - (s[32] + s[96]));
    }
  });
}
