// The split-array complex transforms: the interleaved transforms' values bit
// for bit, from natural order through the index table or from bit-reversed
// order in place, at any float alignment of the arrays.
#include "codec-engine/harness/harness.h"
#include "codec-engine/fft/complex_fft.h"
#include "codec-engine/fft/fft_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

using namespace engine_test;

namespace {

// Split transforms keep real and imaginary parts in separate arrays. The reorder form reads
// natural order and writes a second pair through the index table; the in-place form takes no index
// table.
typedef void (*SplitReorderFn)(const float *, const float *, float *, float *, int32_t, const float *,
                               const int32_t *, float *);
typedef void (*SplitInPlaceFn)(float *, float *, int32_t, const float *, float *);

// Slot 0 has no split copies, so the tests run slots 1 to 5 only.
const SplitReorderFn splitReorder[6][2] = {
  { nullptr, nullptr },
  { FftCplxSplitForwardReorder_Sse2, FftCplxSplitInverseReorder_Sse2 },
  { FftCplxSplitForwardReorder_Sse3, FftCplxSplitInverseReorder_Sse3 },
  { FftCplxSplitForwardReorder_Ssse3, FftCplxSplitInverseReorder_Ssse3 },
  { FftCplxSplitForwardReorder_Sse41, FftCplxSplitInverseReorder_Sse41 },
  { FftCplxSplitForwardReorder_Avx, FftCplxSplitInverseReorder_Avx },
};

const SplitInPlaceFn splitInPlace[6][2] = {
  { nullptr, nullptr },
  { FftCplxSplitForwardInPlace_Sse2, FftCplxSplitInverseInPlace_Sse2 },
  { FftCplxSplitForwardInPlace_Sse3, FftCplxSplitInverseInPlace_Sse3 },
  { FftCplxSplitForwardInPlace_Ssse3, FftCplxSplitInverseInPlace_Ssse3 },
  { FftCplxSplitForwardInPlace_Sse41, FftCplxSplitInverseInPlace_Sse41 },
  { FftCplxSplitForwardInPlace_Avx, FftCplxSplitInverseInPlace_Avx },
};

// Split arrays of n values, each `offset` bytes past a 32-byte boundary.
struct SplitArrays
{
  // Each array holds 4n bytes of floats plus 16 spare bytes.
  SplitArrays(int32_t n, size_t offset) : reBytes(4 * n + 16, offset), imBytes(4 * n + 16, offset), n(n) { }

  float * re() { return reinterpret_cast<float *>(reBytes.data()); }
  float * im() { return reinterpret_cast<float *>(imBytes.data()); }

  // Splits interleaved pairs: element k's real part goes to re and its imaginary part to im.
  void Fill(const std::vector<float> & interleaved)
  {
    for (int32_t k = 0; k < n; ++k) {
      re()[k] = interleaved[2 * k];
      im()[k] = interleaved[2 * k + 1];
    }
  }
  // Joins the two arrays back into interleaved pairs, the layout that the interleaved transforms
  // and the random cases use.
  std::vector<float> Interleaved()
  {
    std::vector<float> values(2 * n);
    for (int32_t k = 0; k < n; ++k) {
      values[2 * k] = re()[k];
      values[2 * k + 1] = im()[k];
    }
    return values;
  }

  AlignedBytes reBytes, imBytes;
  int32_t n;
};

// The interleaved transform of the slot from natural order.
std::vector<float> Interleaved(int slot, int order, Direction direction, const std::vector<float> & x)
{
  const int32_t n = 1 << order;
  // 8n bytes hold n complex values as 2n floats.
  AlignedBytes dst(8 * n), work(8 * n);
  // The slot's own interleaved reorder transform, with that slot's twiddle and index tables, gives
  // the values the split forms must reproduce exactly.
  CopiesOf(slot).reorder[direction](x.data(), dst.floats(), n, TablesOf(slot, order).twiddle(),
                                    TablesOf(slot, order).perm(), work.floats());
  return std::vector<float>(dst.floats(), dst.floats() + 2 * n);
}

} // namespace

TEST(FftSplit, ReorderAndInPlaceGiveTheInterleavedValues)
{
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    // Orders 3 to 15 give n = 8 to 32768.
    for (int order = 3; order <= 15; ++order) {
      const int32_t n = 1 << order;
      const ComplexTables & tables = TablesOf(slot, order);
      const std::vector<float> & x = RandomCaseOf(order).x;
      for (Direction direction : { Forward, Inverse }) {
        const std::vector<float> want = Interleaved(slot, order, direction, x);
        // Byte offsets of 0, 4 and 8. The destination sits at 8 when the source is at 4, and at 0
        // otherwise, so in one case the source and destination alignments differ.
        for (size_t offset : { 0, 4, 8 }) {
          SCOPED_TRACE(::testing::Message() << "order " << order << ", direction " << direction << ", offset "
                                            << offset);
          SplitArrays src(n, offset), dst(n, offset == 4 ? 8 : 0);
          src.Fill(x);
          AlignedBytes work(8 * n);
          splitReorder[slot][direction](src.re(), src.im(), dst.re(), dst.im(), n, tables.twiddle(), tables.perm(),
                                        work.floats());
          // Equality here is exact, not within an error bound.
          ASSERT_EQ(dst.Interleaved(), want);
          EXPECT_EQ(src.Interleaved(), x) << "the source is kept";
          // In place through the sources.
          splitReorder[slot][direction](src.re(), src.im(), src.re(), src.im(), n, tables.twiddle(), tables.perm(),
                                        work.floats());
          ASSERT_EQ(src.Interleaved(), want);
          // The in-place form is tested only from order 5 (n = 32), and its input must first be
          // permuted to bit-reversed order.
          if (order >= 5) {
            SplitArrays data(n, offset);
            data.Fill(BitReversed(x));
            splitInPlace[slot][direction](data.re(), data.im(), n, tables.twiddle(), work.floats());
            ASSERT_EQ(data.Interleaved(), want);
          }
        }
      }
    }
  });
}

TEST(FftSplit, RoundTripGivesNTimesTheInput)
{
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (int order : { 5, 10, 11 }) {
      const int32_t n = 1 << order;
      const ComplexTables & tables = TablesOf(slot, order);
      const RandomCase & c = RandomCaseOf(order);
      SplitArrays data(n, 0);
      data.Fill(c.x);
      AlignedBytes work(8 * n);
      splitReorder[slot][Forward](data.re(), data.im(), data.re(), data.im(), n, tables.twiddle(), tables.perm(),
                                  work.floats());
      // The forward pass is checked against the case's forward spectrum; the inverse pass, run on
      // that output, is then checked against c.scaled.
      EXPECT_LT(RelativeError(data.Interleaved(), c.forward), TransformBound(order));
      splitReorder[slot][Inverse](data.re(), data.im(), data.re(), data.im(), n, tables.twiddle(), tables.perm(),
                                  work.floats());
      EXPECT_LT(RelativeError(data.Interleaved(), c.scaled), TransformBound(order)) << "order " << order;
    }
  });
}

TEST(FftSplit, EightValuesNeedNoTablesNorWork)
{
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (Direction direction : { Forward, Inverse }) {
      // An impulse: re[0] = 1 and every other value 0.
      float re[8] = { 1.0f }, im[8] = {}, outRe[8], outIm[8];
      // At n = 8, null tables and a null work pointer are passed, so this size must read none of
      // them.
      splitReorder[slot][direction](re, im, outRe, outIm, 8, nullptr, nullptr, nullptr);
      // Unscaled, an impulse at the first point transforms to all ones in both directions.
      for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(outRe[k], 1.0f) << k;
        EXPECT_EQ(outIm[k], 0.0f) << k;
      }
    }
  });
}
