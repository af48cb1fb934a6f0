#include "codec-engine/fft/complex_fft.h"
#include "codec-engine/fft/fft_support.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <vector>

using namespace engine_test;

namespace {

const int simdSlots[] = { 1, 2, 3, 4, 5 };

// A transform's output for one input, run by one slot's copy.
typedef std::function<std::vector<float>(const std::vector<float> & input)> Transform;

// The bit-reversed-load transform of one slot, with the source at srcOffset
// bytes past a multiple of 32 (or the destination itself when inPlace) and
// the destination at dstOffset.
Transform Reorder(int slot, int order, Direction direction, size_t srcOffset, size_t dstOffset,
                  bool inPlace)
{
  return [=](const std::vector<float> & input) {
    const size_t n = size_t(1) << order;
    const ComplexTables & tables = TablesOf(slot, order);
    AlignedBytes src(8 * n, srcOffset), dst(8 * n, dstOffset), work(8 * n);
    float * from = inPlace ? dst.floats() : src.floats();
    memcpy(from, input.data(), 8 * n);
    Checked([&] {
      CopiesOf(slot).reorder[direction](from, dst.floats(), int32_t(n), tables.twiddle(),
                                        tables.perm(), work.floats());
    });
    return std::vector<float>(dst.floats(), dst.floats() + 2 * n);
  };
}

// The in-place transform of one slot on the bit-reversed input, at offset
// bytes past a multiple of 32; the generic copy for slot 0.
Transform InPlace(int slot, int order, Direction direction, size_t offset, int32_t flag = 1)
{
  return [=](const std::vector<float> & input) {
    const size_t n = size_t(1) << order;
    const ComplexTables & tables = TablesOf(slot, order);
    AlignedBytes data(8 * n, offset), work(8 * n);
    const std::vector<float> reversed = BitReversed(input);
    memcpy(data.floats(), reversed.data(), 8 * n);
    Checked([&] {
      if (slot == 0)
        CopiesOf(0).genericInPlace[direction](data.floats(), int32_t(n), tables.twiddle());
      else
        CopiesOf(slot).inPlace[direction](data.floats(), int32_t(n), tables.twiddle(),
                                          work.floats(), flag);
    });
    return std::vector<float>(data.floats(), data.floats() + 2 * n);
  };
}

// Impulse and constant inputs give exact results; random input the
// reference within the bound; the inverse of the forward result n times the
// input.
void ExpectTransforms(int order, const std::function<Transform(Direction)> & make)
{
  SCOPED_TRACE("order " + std::to_string(order));
  const size_t n = size_t(1) << order;
  // An impulse gives all ones, a constant n at element 0 and zeros.
  std::vector<float> impulse(2 * n, 0.0f), constant(2 * n, 0.0f), ones(2 * n, 0.0f);
  std::vector<float> peak(2 * n, 0.0f);
  impulse[0] = 1.0f;
  peak[0] = float(n);
  for (size_t i = 0; i < n; ++i)
    constant[2 * i] = ones[2 * i] = 1.0f;
  for (Direction direction : { Forward, Inverse }) {
    const Transform transform = make(direction);
    ASSERT_EQ(transform(impulse), ones);
    ASSERT_EQ(transform(constant), peak);
  }
  const RandomCase & random = RandomCaseOf(order);
  const std::vector<float> spectrum = make(Forward)(random.x);
  EXPECT_LE(RelativeError(spectrum, random.forward), TransformBound(order));
  EXPECT_LE(RelativeError(make(Inverse)(spectrum), random.scaled), 2 * TransformBound(order));
  EXPECT_LE(RelativeError(make(Inverse)(random.x), random.inverse), TransformBound(order));
}

} // namespace

TEST(FftComplexReorder, EveryOrderAndPlacementInEverySimdSlot)
{
  struct Placement
  {
    size_t src, dst;
    bool inPlace;
  } placements[] = { { 0, 0, false }, { 4, 8, false }, { 12, 0, false }, { 0, 0, true },
                     { 0, 4, true } };
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (int order = 3; order <= 16; ++order)
      for (const Placement & at : placements) {
        SCOPED_TRACE(testing::Message() << "src +" << at.src << " dst +" << at.dst
                                        << (at.inPlace ? " in place" : ""));
        if (order > 12 && (at.src != 0 || at.inPlace))
          continue;   // the large orders once per slot, aligned
        ExpectTransforms(order, [&](Direction direction) {
          return Reorder(slot, order, direction, at.src, at.dst, at.inPlace);
        });
      }
  });
}

TEST(FftComplexInPlace, EveryOrderAlignedAndUnalignedInEverySlot)
{
  ForEachSlot([&](int slot) {
    const int first = slot == 0 ? 2 : 5, last = slot == 0 ? 12 : 17;
    for (int order = first; order <= last; ++order)
      for (size_t offset : { 0, 8 }) {
        if (order > 13 && offset != 0)
          continue;
        SCOPED_TRACE(testing::Message() << "data +" << offset);
        ExpectTransforms(order, [&](Direction direction) {
          return InPlace(slot, order, direction, offset);
        });
      }
  });
}

TEST(FftComplexInPlace, SplitLayoutOnRequest)
{
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (int order : { 5, 6, 11, 12 })
      for (size_t offset : { 0, 8 }) {
        const size_t n = size_t(1) << order;
        const std::vector<float> x = RandomFloats(2 * n, 77);
        const std::vector<float> interleaved = InPlace(slot, order, Forward, offset, 1)(x);
        for (int32_t flag : { 0, 2 }) {
          const std::vector<float> split = InPlace(slot, order, Forward, offset, flag)(x);
          for (size_t k = 0; k < n; ++k) {
            ASSERT_EQ(split[8 * (k / 4) + k % 4], interleaved[2 * k]) << k;
            ASSERT_EQ(split[8 * (k / 4) + k % 4 + 4], interleaved[2 * k + 1]) << k;
          }
        }
      }
  });
}

// Slots 2 to 5 give the same bits at every order, whatever their cache
// blocks, and so does slot 1 at even orders (its 16-point inverse kernel
// included); the in-place transform of the bit-reversed input gives the same
// bits as the bit-reversed load.
TEST(FftComplexCopies, BitIdenticalAcrossSlotsAndForms)
{
  for (int order = 3; order <= 16; ++order)
    for (Direction direction : { Forward, Inverse }) {
      SCOPED_TRACE(testing::Message() << "order " << order << " direction " << direction);
      const std::vector<float> x = RandomFloats(size_t(2) << order, 1000 + order);
      SlotOutputs outputs;
      ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
        const std::vector<float> loaded = Reorder(slot, order, direction, 0, 0, false)(x);
        if (order >= 5) {
          const std::vector<float> inPlace = InPlace(slot, order, direction, 0)(x);
          EXPECT_TRUE(SameBytes(loaded.data(), inPlace.data(), 4 * loaded.size()));
        }
        outputs.Record(slot, loaded.data(), 4 * loaded.size());
      });
      EXPECT_TRUE(outputs.Identical({ 2, 3, 4, 5 }));
      if (order % 2 == 0) {
        EXPECT_TRUE(outputs.AllIdentical());
      }
    }
}

TEST(FftComplexReorder, ShortLengthsReadNoTables)
{
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    const std::vector<float> x = RandomFloats(16, 5);
    for (Direction direction : { Forward, Inverse }) {
      // n = 8 with null tables and work, in place.
      std::vector<float> data = x;
      Checked([&] {
        CopiesOf(slot).reorder[direction](data.data(), data.data(), 8, nullptr, nullptr, nullptr);
      });
      EXPECT_LE(RelativeError(data, ReferenceTransform(ToComplex(x), direction)),
                TransformBound(3));
    }
    // The values 0.70710683 of the 8-point constants: (1 + i) at element 1
    // comes out as 2 * 0.70710683 at element 1 of the forward transform.
    std::vector<float> one(16, 0.0f);
    one[2] = 1.0f;
    CopiesOf(slot).reorder[Forward](one.data(), one.data(), 8, nullptr, nullptr, nullptr);
    EXPECT_EQ(one[2], 0.70710683f);
  });
}

TEST(FftComplexReorder, IndexTableReadUpToItsFinalZero)
{
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (int order : { 4, 5, 6, 11, 14 }) {
      SCOPED_TRACE(order);
      const size_t n = size_t(1) << order;
      const ComplexTables & tables = TablesOf(slot, order);
      PageEdgeBytes bt(4 * (n / 4 + 1), PageEdge::After);
      memcpy(bt.data(), tables.perm(), bt.size());
      const std::vector<float> x = RandomFloats(2 * n, 9);
      AlignedBytes dst(8 * n), work(8 * n);
      for (Direction direction : { Forward, Inverse })
        CopiesOf(slot).reorder[direction](x.data(), dst.floats(), int32_t(n), tables.twiddle(),
                                          reinterpret_cast<const int32_t *>(bt.data()),
                                          work.floats());
      EXPECT_LE(RelativeError(std::vector<float>(dst.floats(), dst.floats() + 2 * n),
                              ReferenceTransform(ToComplex(x), Inverse)),
                TransformBound(order));
    }
  });
}
