// The mode-2 canceller's scaled 16-bit vector arithmetic: the cases of the
// scale in every slot, and every copy alike on random vectors of every
// length and address.
#include "codec-engine/echo/scaled_vectors/scaled_vectors.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/harness/named_copies.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace engine_test;

namespace {

// Takes x by value, so the in-place kernel works on a copy that comes back as the result.
std::vector<int16_t> Mul(int32_t val, std::vector<int16_t> x, int32_t scale)
{
  EXPECT_EQ(MulConstPow2InPlaceI16(val, x.data(), int32_t(x.size()), scale), EngineOk);
  return x;
}

std::vector<int16_t> Add(const std::vector<int16_t> & a, std::vector<int16_t> b, int32_t scale)
{
  EXPECT_EQ(AddScaledInPlaceI16(a.data(), b.data(), int32_t(b.size()), scale), EngineOk);
  return b;
}

} // namespace

// The multiply is val times x divided by 2^scale, rounded ties to even and saturated: (-32768)² =
// 2^30 saturates at scales 0 and 15, is 1 at 30 and 0.5, so 0, at 31; at scale 1, 3 gives 1.5, so
// 2, and 5 gives 2.5, so 2. A negative scale shifts left: 2 × 5 × 2^16 saturates to 32767.
TEST(EcScaledVectors, CasesOfTheScale)
{
  ForEachSlot([](int) {
    typedef std::vector<int16_t> V;
    EXPECT_EQ(Mul(-32768, V{ -32768 }, 0), V{ 32767 });
    EXPECT_EQ(Mul(-32768, V{ -32768 }, 15), V{ 32767 });
    EXPECT_EQ(Mul(-32768, V{ -32768 }, 30), V{ 1 });
    EXPECT_EQ(Mul(-32768, V{ -32768 }, 31), V{ 0 });
    EXPECT_EQ(Mul(1, (V{ 1, 3, -1, -3, 5, -5 }), 1), (V{ 0, 2, 0, -2, 2, -2 }));
    EXPECT_EQ(Mul(16384, (V{ 3, 5, -3, -5, 7 }), 15), (V{ 2, 2, -2, -2, 4 }));
    EXPECT_EQ(Mul(0, (V{ 3, -5 }), -20), (V{ 0, 0 }));
    EXPECT_EQ(Mul(2, (V{ 5, -7, 0 }), -16), (V{ 32767, -32768, 0 }));
    EXPECT_EQ(Mul(300, (V{ 200, -200, 1 }), -1), (V{ 32767, -32768, 600 }));

    // The add is (a + b) / 2^scale with the same rounding: 32767 + 32767 = 65534 is just under
    // 2^16, so 1 at scale 16 and 0 at 17, where -65536 / 2^17 = -0.5 also goes to 0.
    EXPECT_EQ(Add(V{ -32768, 32767, 1, 3, -1, -3 }, V{ -32768, 32767, 0, 0, 0, 0 }, 1),
              (V{ -32768, 32767, 0, 2, 0, -2 }));
    EXPECT_EQ(Add(V{ 32767, -32768 }, V{ 32767, -32768 }, 16), (V{ 1, -1 }));
    EXPECT_EQ(Add(V{ 32767, -32768 }, V{ 32767, -32768 }, 17), (V{ 0, 0 }));
    EXPECT_EQ(Add(V{ 32767, -32768 }, V{ 1, -1 }, 0), (V{ 32767, -32768 }));
    EXPECT_EQ(Add(V{ 1 }, V{ 2 }, -8), V{ 768 });
    // -32768 + -32768 shifted left 16 is -2^32, which needs an intermediate wider than 32 bits
    // before it saturates to -32768.
    EXPECT_EQ(Add(V{ 3, -3, 0, -32768 }, V{ 4, 1, 0, -32768 }, -16), (V{ 32767, -32768, 0, -32768 }));

    V ones(16, -32768);
    int64_t dot = 0;
    EXPECT_EQ(DotProductI16ToI64(ones.data(), ones.data(), 16, &dot), EngineOk);
    // 16 × 2^30 = 2^34, past int32_t, so the sum must be kept in 64 bits.
    EXPECT_EQ(dot, int64_t(1) << 34);

    // Pointers before lengths; nothing written on a refusal.
    int16_t x[2] = { 5, 6 };
    EXPECT_EQ(MulConstPow2InPlaceI16(3, nullptr, 0, 0), EngineNullPointer);
    EXPECT_EQ(MulConstPow2InPlaceI16(3, x, 0, 0), EngineBadLength);
    EXPECT_EQ(AddScaledInPlaceI16(nullptr, x, 0, 0), EngineNullPointer);
    EXPECT_EQ(AddScaledInPlaceI16(x, x, -1, 0), EngineBadLength);
    int64_t untouched = 7;
    EXPECT_EQ(DotProductI16ToI64(x, x, 2, nullptr), EngineNullPointer);
    EXPECT_EQ(DotProductI16ToI64(x, x, 0, &untouched), EngineBadLength);
    EXPECT_EQ(untouched, 7);
    EXPECT_EQ(x[0], 5);
    EXPECT_EQ(x[1], 6);
  });
}

// Slot 0's results are the reference; each later slot must give the same whole vectors, so a write
// outside [offset, offset + len) also shows.
TEST(EcScaledVectors, EveryCopyAlikeByFuzz)
{
  std::mt19937 rng(46);
  for (int round = 0; round < 60; ++round) {
    // Lengths 1 to 70 at offsets 0 to 2, in vectors three longer so every offset fits.
    const int32_t len = 1 + int32_t(rng() % 70), offset = int32_t(rng() % 3);
    const int32_t scale = int32_t(rng() % 52) - 20;
    const int32_t val = int32_t(int16_t(rng()));
    std::vector<int16_t> a(size_t(len + 3)), b(size_t(len + 3));
    for (size_t i = 0; i < a.size(); ++i) {
      // One value in five is an extreme, to reach saturation often.
      a[i] = int16_t(rng() % 5 == 0 ? (rng() & 1 ? 32767 : -32768) : int16_t(rng()));
      b[i] = int16_t(rng());
    }
    std::vector<int16_t> mulFirst, addFirst;
    int64_t dotFirst = 0;
    ForEachSlot([&](int slot) {
      std::vector<int16_t> m = a, s = b;
      ASSERT_EQ(MulConstPow2InPlaceI16(val, m.data() + offset, len, scale), EngineOk);
      // % keeps the dividend's sign in C++, so scales -20 to 31 become -17 to 17 for the add.
      ASSERT_EQ(AddScaledInPlaceI16(a.data() + offset, s.data() + offset, len, scale % 18), EngineOk);
      int64_t dot = 0;
      // b read from index 1 puts the two sources at different alignments.
      ASSERT_EQ(DotProductI16ToI64(a.data() + offset, b.data() + 1, len, &dot), EngineOk);
      if (slot == 0) {
        mulFirst = m;
        addFirst = s;
        dotFirst = dot;
        return;
      }
      EXPECT_EQ(m, mulFirst) << len << " " << scale;
      EXPECT_EQ(s, addFirst) << len << " " << scale;
      EXPECT_EQ(dot, dotFirst);
    });
  }
}

// The multiply's kernels by name, each against the generic multiply at the
// scale of its case, on lengths around the blocks and an odd address.
TEST(EcScaledVectors, MultiplyKernelsByName)
{
  std::mt19937 rng(47);
  for (int32_t len : { 1, 7, 15, 16, 23, 40, 71 }) {
    for (int32_t offset : { 0, 1 }) {
      std::vector<int16_t> x(size_t(len + 1));
      for (int16_t & v : x)
        v = int16_t(rng() % 7 == 0 ? -32768 : int16_t(rng()));
      // The forced low bit makes val odd, so it is never 0 or -32768.
      const int32_t val = int32_t(int16_t(rng() | 1));
      auto expected = [&](int32_t scale) {
        std::vector<int16_t> y = x;
        EXPECT_EQ(MulConstPow2InPlaceI16_Generic(val, y.data() + offset, len, scale), EngineOk);
        return y;
      };
      // Right1 takes no scale argument and must equal the generic multiply at scale 1.
      ExpectEveryCopy({ SIMD_COPIES(MulConstPow2InPlaceI16Right1) }, expected(1), [&](auto kernel) {
        std::vector<int16_t> y = x;
        kernel(val, y.data() + offset, len);
        return y;
      });
      for (int32_t s : { 1, 2, 15, 30 })
        ExpectEveryCopy({ SIMD_COPIES(MulConstPow2InPlaceI16Right) }, expected(s), [&](auto kernel) {
          std::vector<int16_t> y = x;
          kernel(val, y.data() + offset, len, s);
          return y;
        });
      for (int32_t k : { 1, 7, 15 })
        ExpectEveryCopy({ SIMD_COPIES(MulConstPow2InPlaceI16Left) }, expected(-k), [&](auto kernel) {
          std::vector<int16_t> y = x;
          kernel(val, y.data() + offset, len, k);
          return y;
        });
      // At scale -16 any nonzero product, at least 1 in size, becomes at least 65536 and
      // saturates, while 0 stays 0, so SatAll needs no scale.
      ExpectEveryCopy({ SIMD_COPIES(MulConstPow2InPlaceI16SatAll) }, expected(-16), [&](auto kernel) {
        std::vector<int16_t> y = x;
        kernel(val, y.data() + offset, len);
        return y;
      });
    }
  }
}
