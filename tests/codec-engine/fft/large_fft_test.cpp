// The large-order transforms: the set-up's sizes and table layouts, the pass
// routines, the cross-block passes and the drivers of every slot against a
// double-precision transform, through the complex and real specifications.
#include "codec-engine/core/status.h"
#include "codec-engine/fft/complex_spec.h"
#include "codec-engine/fft/cross_block.h"
#include "codec-engine/fft/fft_support.h"
#include "codec-engine/fft/large_fft.h"
#include "codec-engine/fft/large_passes.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/realfft/large_setup.h"
#include "codec-engine/realfft/real_ccs.h"
#include "codec-engine/realfft/sine_table.h"
#include "codec-engine/realfft/transform_tables.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <map>
#include <vector>

using namespace engine_test;

namespace {

const double pi = 3.14159265358979323846;

typedef void (*LargeDriver)(const FftRealSpec *, const float *, float *, int32_t, float *);

struct LargeCopies
{
  int32_t blockOrder;
  void (*size)(int32_t, int32_t *, int32_t *, int32_t *);
  LargeDriver driver[2];
  int32_t (*getSize)(int32_t, int32_t, int32_t, int32_t *, int32_t *, int32_t *);
  int32_t (*init)(FftCplxSpec **, int32_t, int32_t, int32_t, uint8_t *, uint8_t *);
};

#define LARGE_COPIES(suffix, block) \
  { block, FftLargeSpecSize_##suffix, { FftCplxForwardLarge_##suffix, FftCplxInverseLarge_##suffix }, \
    FftCplxGetSize_##suffix, FftCplxInit_##suffix }

const LargeCopies largeCopies[6] = {
  LARGE_COPIES(Generic, 10), LARGE_COPIES(Sse2, 15), LARGE_COPIES(Sse3, 16),
  LARGE_COPIES(Ssse3, 17),   LARGE_COPIES(Sse41, 17), LARGE_COPIES(Avx, 17),
};

#undef LARGE_COPIES

// A complex specification of one slot with its memory and work buffer.
struct LargeSpec
{
  LargeSpec(int slot, int32_t order, int32_t flag)
  {
    const LargeCopies & copies = largeCopies[slot];
    int32_t specSize, initSize, workSize;
    EXPECT_EQ(copies.getSize(order, flag, 0, &specSize, &initSize, &workSize), EngineOk);
    memory.resize(size_t(specSize));
    init.resize(size_t(initSize));
    work.resize(size_t(workSize));
    EXPECT_EQ(copies.init(&spec, order, flag, 0, memory.data(), init.data()), EngineOk);
  }

  float * Work()
  {
    return reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(work.data()) + 31) & ~uintptr_t(31));
  }

  FftCplxSpec * spec = nullptr;
  std::vector<uint8_t> memory, init, work;
};

// The orders that take each slot through its paths: the first large order,
// the first tile orders (direct out of place where the slot has them), the
// copy-then-tiles order with an odd split, and for the generic copy the
// block path alone and a level whose rows take it. Slots 4 and 5 run slot
// 3's code with their own split table.
std::vector<int32_t> DriverOrders(int slot)
{
  switch (slot) {
    case 0:
      return { 11, 12, 13, 21 };
    case 1:
      return { 16, 17, 19 };
    case 2:
      return { 17, 18 };
    case 3:
      return { 18, 19, 21 };
    default:
      return { 18, 21 };
  }
}

double RelativeDistance(const std::vector<float> & actual, const std::vector<float> & expected)
{
  double error = 0, norm = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    error += (double(actual[i]) - expected[i]) * (double(actual[i]) - expected[i]);
    norm += double(expected[i]) * expected[i];
  }
  return sqrt(error / norm);
}

} // namespace

TEST(FftLargeSetup, SizesOfTheCallersOrders)
{
  struct
  {
    int32_t order;
    int slot;
    int32_t spec, init, work;
  } rows[] = {
    { 11, 0, 12320, 0, 0 },           { 12, 0, 16416, 0, 0 },
    { 13, 0, 67136, 2144, 2048 },     { 16, 0, 528448, 8480, 8192 },
    { 17, 0, 1054784, 8480, 8192 },   { 18, 0, 2107456, 8480, 8192 },
    { 19, 0, 4206656, 33824, 32768 }, { 21, 0, 16797760, 33824, 32768 },
    { 23, 0, 67184224, 35968, 32768 }, { 26, 0, 537407584, 42304, 32768 },
    { 16, 1, 557088, 0, 32768 },      { 17, 1, 1114144, 0, 65536 },
    { 18, 1, 2228256, 0, 131072 },    { 19, 1, 4325408, 0, 131072 },
    { 21, 1, 17039392, 0, 262144 },   { 23, 1, 67371040, 0, 262144 },
    { 26, 1, 539099168, 0, 131072 },  { 17, 2, 1179680, 0, 131072 },
    { 18, 2, 2228256, 0, 131072 },    { 19, 2, 4456480, 0, 262144 },
    { 21, 2, 17301536, 0, 524288 },   { 23, 2, 67371040, 0, 262144 },
    { 26, 2, 539099168, 0, 262144 },  { 18, 3, 2228256, 0, 131072 },
    { 19, 3, 4456480, 0, 262144 },    { 21, 3, 17301536, 0, 524288 },
    { 23, 3, 67371040, 0, 262144 },   { 26, 3, 539099168, 0, 262144 },
    { 23, 4, 67633184, 0, 524288 },   { 26, 4, 539099168, 0, 131072 },
    { 19, 5, 4456480, 0, 262144 },    { 23, 5, 67633184, 0, 524288 },
    { 26, 5, 539099168, 0, 131072 },
  };
  for (const auto & row : rows) {
    SCOPED_TRACE(testing::Message() << "slot " << row.slot << " order " << row.order);
    int32_t spec = -1, init = -1, work = -1;
    largeCopies[row.slot].size(row.order, &spec, &init, &work);
    EXPECT_EQ(spec, row.spec);
    EXPECT_EQ(init, row.init);
    EXPECT_EQ(work, row.work);
  }
  // The largest order any caller passes still fits 32 bits.
  int32_t spec, init, work;
  FftLargeSpecSize_Avx(27, &spec, &init, &work);
  EXPECT_EQ(spec, 1078198304);
}

// Where the set-up puts its tables, from the area address on.
TEST(FftLargeSetup, TableLayouts)
{
  const int32_t sineOrder = 21;
  std::vector<float> sineStore(size_t(1 << sineOrder) / 4 + 64);
  float * sine = reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(sineStore.data()) + 31) & ~uintptr_t(31));
  FftBuildSineTable_Generic(sineOrder, sine);

  struct Built
  {
    Built(uint8_t * (*init)(FftRealSpec *, int32_t, const float *, int32_t, uint8_t *, uint8_t *),
          int32_t order, const float * sine, int32_t sineOrder)
      : memory(size_t(40) << order), scratch(size_t(1) << 16)
    {
      memset(&spec, 0, sizeof spec);
      uint8_t * base = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(memory.data()) + 31) & ~uintptr_t(31));
      spec.permTable = reinterpret_cast<int32_t *>(base);
      area = base + (size_t(4) << order) + 64;
      end = init(&spec, order, sine, sineOrder, area, scratch.data());
    }
    FftRealSpec spec;
    std::vector<uint8_t> memory, scratch;
    uint8_t * area;
    uint8_t * end;
  };

  // Avx, order 18 = 14 + 4: the whole-array index table, the order-14
  // twiddles, one cross table.
  {
    Built b(FftLargeInit_Avx, 18, sine, sineOrder);
    EXPECT_EQ(b.spec.twiddleTable, reinterpret_cast<const float *>(b.area));
    EXPECT_EQ(b.spec.levelTables[3], b.area + 131072);
    EXPECT_EQ(b.end, b.area + 131072 + 2097152);
    EXPECT_EQ(b.spec.workSize, 131072);
    EXPECT_EQ(b.spec.permTable[1], 2 << 15);   // 2 rev16(1)
    EXPECT_EQ(b.spec.permTable[65536], 0);
  }
  // Avx, order 19: 128 tile partners, then the order-12 swap list.
  {
    Built b(FftLargeInit_Avx, 19, sine, sineOrder);
    const int32_t partners[] = { 0, 4096, 2048, 6144 };
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(b.spec.permTable[i], partners[i]);
    std::vector<int32_t> swap(1100);
    FftBuildSwapTable_Generic(12, swap.data());
    EXPECT_EQ(memcmp(b.spec.permTable + 128, swap.data(), 1025 * 4), 0);
    EXPECT_EQ(b.spec.workSize, 262144);
  }
  // Sse2, order 16 = 12 + 4, 32 columns per group: the cross table starts
  // with W_16384^c, c = 0 .. 3, as real then imaginary parts; group 1 starts
  // 3840 bytes in.
  {
    Built b(FftLargeInit_Sse2, 16, sine, sineOrder);
    const float * cross = static_cast<const float *>(b.spec.levelTables[3]);
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(cross[c], cos(2 * pi * c / 16384), 1e-7);
      EXPECT_NEAR(cross[4 + c], -sin(2 * pi * c / 16384), 1e-7);
      // Group 1, stage 0, first run: W_16384^(32 + c).
      EXPECT_NEAR(cross[960 + c], cos(2 * pi * (32 + c) / 16384), 1e-7);
    }
    EXPECT_EQ(b.spec.workSize, 32768);
  }
  // Generic, order 13 = 7 + 6: order-7 twiddles, order-6 column twiddles,
  // the cross table with bit-reversed rows; four columns of 64 values in the
  // scratch.
  {
    Built b(FftLargeInit_Generic, 13, sine, sineOrder);
    EXPECT_EQ(b.spec.twiddleTable, reinterpret_cast<const float *>(b.area));
    EXPECT_EQ(b.spec.levelTables[0], b.area + 800);
    EXPECT_EQ(b.spec.levelTables[3], b.area + 1216);
    EXPECT_EQ(b.end, b.area + 66752);
    EXPECT_EQ(b.spec.workSize, 2048);
    const float * cross = static_cast<const float *>(b.spec.levelTables[3]);
    for (int t = 0; t < 4; ++t) {
      EXPECT_EQ(cross[2 * t], 1.0f);
      EXPECT_EQ(cross[2 * t + 1], 0.0f);
      // Row 1 is rev6(1) = 32: W_8192^(32 t).
      EXPECT_NEAR(cross[8 + 2 * t], cos(2 * pi * 32 * t / 8192), 1e-7);
      EXPECT_NEAR(cross[8 + 2 * t + 1], -sin(2 * pi * 32 * t / 8192), 1e-7);
    }
  }
  // Generic, order 11: the block path alone.
  {
    Built b(FftLargeInit_Generic, 11, sine, sineOrder);
    EXPECT_EQ(b.spec.twiddleTable, reinterpret_cast<const float *>(b.area));
    EXPECT_EQ(b.spec.blockTable, b.area + 6176);
    EXPECT_EQ(b.end, b.area + 10272);
    EXPECT_EQ(b.spec.workSize, 0);
    EXPECT_EQ(b.spec.levelTables[0], nullptr);
  }
  // Generic, order 21 = 11 + 10: the rows' block path first.
  {
    Built b(FftLargeInit_Generic, 21, sine, sineOrder);
    EXPECT_EQ(b.spec.blockTable, b.area + 6176);
    EXPECT_EQ(b.spec.levelTables[0], b.area + 10272);
    EXPECT_EQ(b.spec.workSize, 32768);
  }
}

TEST(FftLargePasses, ByteCopyStatuses)
{
  int32_t (*const copies[])(const uint8_t *, uint8_t *, int32_t) = { CopyU8_Sse2, CopyU8_Sse3, CopyU8_Ssse3,
                                                                    CopyU8_Sse41, CopyU8_Avx };
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    const auto copy = copies[slot - 1];
    std::vector<uint8_t> src(100000), dst(100000, 0);
    for (size_t i = 0; i < src.size(); ++i)
      src[i] = uint8_t(i * 7);
    EXPECT_EQ(copy(nullptr, dst.data(), -1), EngineNullPointer);
    EXPECT_EQ(copy(src.data(), nullptr, 5), EngineNullPointer);
    EXPECT_EQ(copy(src.data(), dst.data(), 0), EngineBadLength);
    EXPECT_EQ(copy(src.data(), dst.data(), -3), EngineBadLength);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(Checked([&] { return copy(src.data() + 1, dst.data() + 3, 99990); }), EngineOk);
    EXPECT_EQ(memcmp(src.data() + 1, dst.data() + 3, 99990), 0);
  });
}

// With unit twiddles the radix-4 pass is (x0 + x1) +/- (x2 + x3) and
// (x0 - x1) -/+ i (x2 - x3); the radix-2 passes there and back double.
TEST(FftLargePasses, ButterfliesWithUnitTwiddles)
{
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int) {
    const int32_t quarter = 8, groups = 2, n = 4 * quarter * groups;
    AlignedBytes data(8 * size_t(n)), ones(96 * size_t(quarter) / 4);
    const std::vector<float> x = RandomFloats(2 * size_t(n), 5);
    for (int b = 0; b < 3 * quarter / 4; ++b)
      for (int lane = 0; lane < 4; ++lane) {
        ones.floats()[8 * b + lane] = 1.0f;
        ones.floats()[8 * b + 4 + lane] = 0.0f;
      }
    // Split layout: value p is re at 8 (p/4) + p%4, im 4 further.
    auto re = [](const float * v, int p) { return v[8 * (p / 4) + p % 4]; };
    auto im = [](const float * v, int p) { return v[8 * (p / 4) + 4 + p % 4]; };
    for (int inverse = 0; inverse < 2; ++inverse) {
      memcpy(data.floats(), x.data(), 8 * size_t(n));
      (inverse ? FftRadix4InversePass_Sse2 : FftRadix4ForwardPass_Sse2)(data.floats(), data.floats(), quarter,
                                                                        groups, ones.floats());
      const float sign = inverse ? -1.0f : 1.0f;
      for (int g = 0; g < groups; ++g)
        for (int k = 0; k < quarter; ++k) {
          const int p0 = 4 * quarter * g + k;
          const float * v = x.data();
          const float ar = re(v, p0), ai = im(v, p0), br = re(v, p0 + quarter), bi = im(v, p0 + quarter);
          const float cr = re(v, p0 + 2 * quarter), ci = im(v, p0 + 2 * quarter);
          const float dr = re(v, p0 + 3 * quarter), di = im(v, p0 + 3 * quarter);
          const float sr = ar + br, si = ai + bi, er = ar - br, ei = ai - bi;
          const float ur = cr + dr, ui = ci + di, vr = cr - dr, vi = ci - di;
          const float * y = data.floats();
          EXPECT_EQ(re(y, p0), sr + ur);
          EXPECT_EQ(im(y, p0), si + ui);
          EXPECT_EQ(re(y, p0 + quarter), er + sign * vi);
          EXPECT_EQ(im(y, p0 + quarter), ei - sign * vr);
          EXPECT_EQ(re(y, p0 + 2 * quarter), sr - ur);
          EXPECT_EQ(im(y, p0 + 2 * quarter), si - ui);
          EXPECT_EQ(re(y, p0 + 3 * quarter), er - sign * vi);
          EXPECT_EQ(im(y, p0 + 3 * quarter), ei + sign * vr);
        }
    }
    std::vector<float> small(x.begin(), x.begin() + 2 * 32);
    memcpy(data.floats(), small.data(), small.size() * 4);
    FftRadix2ForwardPass_Sse2(data.floats(), data.floats(), 8, 2, ones.floats());
    FftRadix2InversePass_Sse2(data.floats(), data.floats(), 8, 2, ones.floats());
    for (size_t i = 0; i < small.size(); ++i)
      EXPECT_EQ(data.floats()[i], 2 * small[i]);
  });
}

// Gather then scatter puts the bytes back, at aligned and unaligned row
// starts; flag 1 interleaves split blocks; the split-plane moves go both ways.
TEST(FftLargePasses, TileMoves)
{
  const int32_t stride = 40, rows = 3, columns = 16;
  for (size_t offset : { size_t(0), size_t(8), size_t(4) }) {
    SCOPED_TRACE(offset);
    AlignedBytes array(8 * size_t(stride * rows) + 64, offset), buffer(8 * size_t(rows * columns));
    const std::vector<float> x = RandomFloats(2 * size_t(stride * rows), 9);
    memcpy(array.floats(), x.data(), x.size() * 4);
    float * start = array.floats() + 2 * 8;
    FftTileGather_Ssse3(start, buffer.floats(), stride, rows, columns);
    for (int r = 0; r < rows; ++r)
      EXPECT_EQ(memcmp(buffer.floats() + 2 * columns * r, start + 2 * stride * r, 8 * columns), 0);
    memset(start, 0, 8 * columns);
    FftTileScatter_Ssse3(start, buffer.floats(), stride, rows, columns, 0);
    EXPECT_EQ(memcmp(array.floats(), x.data(), x.size() * 4), 0);
    FftTileScatter_Avx(start, buffer.floats(), stride, rows, columns, 1);
    for (int r = 0; r < rows; ++r)
      for (int p = 0; p < columns; ++p) {
        const float * block = buffer.floats() + 2 * columns * r + 8 * (p / 4);
        EXPECT_EQ(start[2 * (stride * r + p)], block[p % 4]);
        EXPECT_EQ(start[2 * (stride * r + p) + 1], block[4 + p % 4]);
      }
  }
  const int32_t planeStride = 20;
  const std::vector<float> re = RandomFloats(size_t(planeStride * rows), 1);
  const std::vector<float> im = RandomFloats(size_t(planeStride * rows), 2);
  AlignedBytes buffer(8 * size_t(rows * columns));
  FftTileGatherSplit_Sse3(re.data() + 1, im.data() + 3, buffer.floats(), planeStride, rows, columns);
  for (int r = 0; r < rows; ++r)
    for (int j = 0; j < columns; ++j) {
      const float * block = buffer.floats() + 2 * columns * r + 8 * (j / 4);
      EXPECT_EQ(block[j % 4], re[size_t(1 + planeStride * r + j)]);
      EXPECT_EQ(block[4 + j % 4], im[size_t(3 + planeStride * r + j)]);
    }
  std::vector<float> re2(re.size(), 0.0f), im2(im.size(), 0.0f);
  FftTileScatterSplit_Sse41(re2.data() + 1, im2.data() + 3, buffer.floats(), planeStride, rows, columns);
  for (int r = 0; r < rows; ++r)
    for (int j = 0; j < columns; ++j) {
      EXPECT_EQ(re2[size_t(1 + planeStride * r + j)], re[size_t(1 + planeStride * r + j)]);
      EXPECT_EQ(im2[size_t(3 + planeStride * r + j)], im[size_t(3 + planeStride * r + j)]);
    }
}

// Blocks of 1024 transformed on their own, then joined: the transform of
// the whole (two blocks: one stage; four: two stages), both directions; one
// block alone is left as it is.
TEST(FftCrossBlock, JoinsTransformedBlocks)
{
  for (int32_t order : { 11, 12 })
    for (int direction = 0; direction < 2; ++direction) {
      SCOPED_TRACE(testing::Message() << "order " << order << " direction " << direction);
      const int32_t length = int32_t(1) << order;
      const RandomCase & c = RandomCaseOf(order);
      std::vector<float> sine(size_t(length) / 4 + 8), quarter(size_t(length) / 2 + 8);
      FftBuildSineTable_Generic(order, sine.data());
      for (int32_t k = 0; k < length / 4; ++k) {
        quarter[size_t(2 * k)] = sine[size_t(length / 4 - k)];
        quarter[size_t(2 * k + 1)] = -sine[size_t(k)];
      }
      std::vector<float> data = BitReversed(c.x);
      const ComplexTables & tables = TablesOf(0, 10);
      for (int32_t b = 0; b < length / 1024; ++b)
        CopiesOf(0).genericInPlace[direction](data.data() + 2048 * b, 1024, tables.twiddle());
      (direction ? FftCrossBlockInversePass : FftCrossBlockForwardPass)(data.data(), length, 1024,
                                                                        quarter.data(), 256);
      EXPECT_LE(RelativeError(data, direction ? c.inverse : c.forward), TransformBound(order));
      const std::vector<float> before = data;
      FftCrossBlockForwardPass(data.data(), length, length, quarter.data(), 256);
      EXPECT_EQ(data, before);
    }
}

// Every slot's drivers at the orders of each of its paths: the reference
// within a bound growing with log2 n, in place and out of place (the source
// unchanged), forward then inverse n times the input, and with the 1/n flag
// the input itself.
TEST(FftLarge, EveryCopyAgainstTheReference)
{
  ForEachSlot([&](int slot) {
    const LargeCopies & copies = largeCopies[slot];
    for (int32_t order : DriverOrders(slot)) {
      SCOPED_TRACE(testing::Message() << "order " << order);
      const size_t n = size_t(1) << order;
      const RandomCase & c = RandomCaseOf(order);
      LargeSpec plain(slot, order, 8);
      ASSERT_NE(plain.spec, nullptr);
      std::vector<float> src = c.x, dst(2 * n);
      copies.driver[Forward](plain.spec, src.data(), dst.data(), order, plain.Work());
      EXPECT_EQ(src, c.x);
      EXPECT_LE(RelativeError(dst, c.forward), TransformBound(order));
      copies.driver[Inverse](plain.spec, dst.data(), dst.data(), order, plain.Work());
      EXPECT_LE(RelativeError(dst, c.scaled), 2 * TransformBound(order));

      src = c.x;
      copies.driver[Inverse](plain.spec, src.data(), src.data(), order, plain.Work());
      EXPECT_LE(RelativeError(src, c.inverse), TransformBound(order));
      std::vector<float> out(2 * n);
      src = c.x;
      copies.driver[Inverse](plain.spec, src.data(), out.data(), order, plain.Work());
      EXPECT_EQ(src, c.x);
      EXPECT_LE(RelativeError(out, c.inverse), TransformBound(order));

      if (order != DriverOrders(slot)[0])
        continue;
      // Scaled on the inverse: the round trip is the input.
      LargeSpec scaled(slot, order, 2);
      std::vector<float> trip = c.x;
      copies.driver[Forward](scaled.spec, trip.data(), trip.data(), order, scaled.Work());
      copies.driver[Inverse](scaled.spec, trip.data(), trip.data(), order, scaled.Work());
      EXPECT_LE(RelativeDistance(trip, c.x), 2 * TransformBound(order));
    }
  });
}

// The echo canceller's entries now take every order up to 27: the complex
// forward transform and the real transforms at orders whose half length is
// large in the slot, against the reference.
TEST(FftLarge, SpecificationEntriesAboveTheBlockOrders)
{
  ForEachSlot([&](int slot) {
    const int32_t order = largeCopies[slot].blockOrder + 1;
    SCOPED_TRACE(order);
    const RandomCase & c = RandomCaseOf(order);
    LargeSpec built(slot, order, 1);
    std::vector<float> out(c.x.size());
    ASSERT_EQ(Checked([&] { return FftCplxForward(c.x.data(), out.data(), built.spec, nullptr); }), EngineOk);
    std::vector<Cd> expected = c.forward;
    for (Cd & value : expected)
      value /= double(size_t(1) << order);
    EXPECT_LE(RelativeError(out, expected), TransformBound(order));

    int32_t specSize, initSize, workSize;
    EXPECT_EQ(FftCplxGetSize(27, 8, 0, &specSize, &initSize, &workSize), EngineOk);
    EXPECT_EQ(FftCplxGetSize(28, 8, 0, &specSize, &initSize, &workSize), EngineBadOrder);

    // Real order h + 1: the samples are the complex case's floats.
    const int32_t realOrder = order + 1;
    const size_t n = size_t(1) << realOrder;
    FftRealSpec * spec = nullptr;
    ASSERT_EQ(CopiesOf(slot).initAlloc(&spec, realOrder, FftScaleInverse, 0), EngineOk);
    std::vector<float> spectrum(n + 2), back(n);
    ASSERT_EQ(Checked([&] { return FftRealForwardCcs(c.x.data(), spectrum.data(), spec, nullptr); }), EngineOk);
    static std::map<int32_t, std::vector<Cd>> references;
    std::vector<Cd> & reference = references[realOrder];
    if (reference.empty())
      reference = ReferenceTransform(std::vector<Cd>(c.x.begin(), c.x.end()), Forward);
    EXPECT_LE(RelativeError(spectrum, std::vector<Cd>(reference.begin(), reference.begin() + n / 2 + 1)),
              TransformBound(realOrder));
    ASSERT_EQ(Checked([&] { return FftRealInverseCcs(spectrum.data(), back.data(), spec, nullptr); }), EngineOk);
    EXPECT_LE(RelativeDistance(back, c.x), 2 * TransformBound(realOrder));
    EXPECT_EQ(FftRealFree(spec), EngineOk);
  });
}
