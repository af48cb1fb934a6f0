// Scaled square roots of signed and unsigned 16-bit vectors in the five SIMD
// copies: every source value at every scale against the rounded root, the
// figures at the edges of the ranges, the negative-input word, and every
// length at every destination alignment.
#include "codec-engine/harness/harness.h"
#include "codec-engine/square_root/square_root.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <math.h>

#include <vector>

using namespace engine_test;
using namespace vector_test;

namespace {

// The signed core returns a word that these tests expect to be nonzero when any source value is
// negative and zero otherwise; the last argument is the scale exponent sf, and the unsigned core
// returns nothing.
typedef int32_t (*SignedCore)(const int16_t *, int16_t *, int32_t, int32_t);
typedef void (*UnsignedCore)(const uint16_t *, uint16_t *, int32_t, int32_t);

const std::vector<NamedCopy<SignedCore>> signedCores = { SIMD_COPIES(SqrtI16ScaleCore) };
const std::vector<NamedCopy<UnsignedCore>> unsignedCores = { SIMD_COPIES(SqrtU16ScaleCore) };

// sqrt(x) * 2^-sf rounded to nearest even in extended precision (a tie
// needs a perfect square, held exactly), saturated.
long RoundedRoot(long x, int sf, long maximum)
{
  // lrintl rounds in the default nearest-even mode, so at sf 1 the root of 9 gives 1.5 → 2 and of
  // 49 gives 3.5 → 4; a negative sf scales up, as 65535 at sf -8 gives about 65535.5, rounded to
  // 65536 and saturated to 65535.
  const long r = lrintl(sqrtl((long double)x) * ldexpl(1.0L, -sf));
  return r > maximum ? maximum : r;
}

} // namespace

TEST(SqrtI16ScaleCore, EverySourceAtEveryScale)
{
  std::vector<int16_t> all(65536);
  for (int i = 0; i < 65536; ++i)
    all[i] = int16_t(i - 32768);
  ForEachCopy<SignedCore>(signedCores, [&](SignedCore core) {
    std::vector<int16_t> roots(65536);
    // From sf -17, where most roots saturate, to sf 10, where even sqrt(32767) ≈ 181 shrinks to
    // about 0.18 and rounds to 0.
    for (int sf = -17; sf <= 10; ++sf) {
      // All 65536 values include the negatives, so the word must be nonzero at every scale;
      // negative and zero inputs must yield 0.
      ASSERT_NE(Checked([&] { return core(all.data(), roots.data(), 65536, sf); }), 0);
      for (int i = 0; i < 65536; ++i)
        ASSERT_EQ(roots[i], all[i] <= 0 ? 0 : RoundedRoot(all[i], sf, 32767)) << "x " << all[i] << " sf " << sf;
    }
    // At sf 0, sqrt(2) ≈ 1.41 rounds to 1, sqrt(3) ≈ 1.73 to 2 and sqrt(15) ≈ 3.87 to 4.
    const int16_t edges[] = { 0, 1, 2, 3, 4, 15, 16, 32767 }, edgeRoots[] = { 0, 1, 1, 2, 2, 4, 4, 181 };
    int16_t out[8];
    EXPECT_EQ(core(edges, out, 8, 0), 0);
    EXPECT_TRUE(SameBytes(out, edgeRoots, sizeof out));
    const int16_t ties[] = { 9, 25, 49 }, tieRoots[] = { 2, 2, 4 };
    EXPECT_EQ(core(ties, out, 3, 1), 0);
    EXPECT_TRUE(SameBytes(out, tieRoots, sizeof tieRoots));
    // A negative element is written as 0 and raises the word, while the other elements are still
    // computed.
    const int16_t mixed[] = { -5, 9 };
    EXPECT_NE(core(mixed, out, 2, 0), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 3);
  });
}

TEST(SqrtU16ScaleCore, EverySourceAtEveryScale)
{
  std::vector<uint16_t> all(65536);
  for (int i = 0; i < 65536; ++i)
    all[i] = uint16_t(i);
  ForEachCopy<UnsignedCore>(unsignedCores, [&](UnsignedCore core) {
    std::vector<uint16_t> roots(65536);
    for (int sf = -17; sf <= 10; ++sf) {
      Checked([&] { core(all.data(), roots.data(), 65536, sf); });
      for (int i = 0; i < 65536; ++i)
        ASSERT_EQ(roots[i], RoundedRoot(i, sf, 65535)) << "x " << i << " sf " << sf;
    }
    // 255.5 squared is 65280.25, so 65280 rounds down to 255 and 65281 up to 256; 16384 at sf 8 is
    // exactly 0.5 and goes to the even 0, while 16385 just passes it.
    const struct
    {
      uint16_t x;
      int sf;
      uint16_t root;
    } figures[] = { { 65280, 0, 255 }, { 65281, 0, 256 }, { 65535, 0, 256 }, { 65535, 1, 128 }, { 16384, 8, 0 },
                    { 16385, 8, 1 }, { 65535, 8, 1 }, { 65535, 9, 0 }, { 65535, -3, 2048 }, { 65535, -7, 32768 },
                    { 65535, -8, 65535 }, { 16383, -9, 65534 }, { 16384, -9, 65535 }, { 1, -9, 512 },
                    { 1, -16, 65535 }, { 0, -16, 0 } };
    for (const auto & f : figures) {
      // Starting from 7 shows a core that leaves the output unwritten.
      uint16_t out = 7;
      core(&f.x, &out, 1, f.sf);
      EXPECT_EQ(out, f.root) << f.x << " at " << f.sf;
    }
  });
}

TEST(ScaledRoots16, EveryLengthAtEveryAlignment)
{
  std::vector<int16_t> src(17);
  for (int i = 0; i < 17; ++i)
    src[i] = int16_t(i * 1900 - 1000);
  ForEachCopy<SignedCore>(signedCores, [&](SignedCore core) {
    for (int32_t n = 1; n <= 17; ++n)
      for (size_t offset : VectorOffsets(sizeof(int16_t))) {
        GuardedArray<int16_t> dst(n, offset);
        // The returned word is ignored here; src[0] is -1000, which must come out as 0.
        core(src.data(), dst.data(), n, -2);
        for (int32_t i = 0; i < n; ++i)
          ASSERT_EQ(dst.Get(i), src[i] <= 0 ? 0 : RoundedRoot(src[i], -2, 32767));
        ASSERT_TRUE(dst.CanariesIntact()) << n << " " << offset;
      }
  });
  ForEachCopy<UnsignedCore>(unsignedCores, [&](UnsignedCore core) {
    for (int32_t n = 1; n <= 17; ++n)
      for (size_t offset : VectorOffsets(sizeof(uint16_t))) {
        GuardedArray<uint16_t> dst(n, offset);
        // The same bytes read unsigned, so -1000 becomes 64536.
        core(reinterpret_cast<const uint16_t *>(src.data()), dst.data(), n, 3);
        for (int32_t i = 0; i < n; ++i)
          ASSERT_EQ(dst.Get(i), RoundedRoot(uint16_t(src[i]), 3, 65535));
        ASSERT_TRUE(dst.CanariesIntact()) << n << " " << offset;
      }
  });
}
