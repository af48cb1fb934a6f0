/*
 * Checks the FFT table builders against values worked out independently of them. The static
 * quarter-wave sine table is checked against the C library sine, and built sine tables against the
 * static table or the runtime sine. Twiddle and per-stage tables are checked against the sine
 * table, read back through its symmetries. Recombine, swap, bit-reversal and tile tables are
 * checked against literal values. SineBySymmetry maps any angle index onto the stored quarter
 * wave, and ExpectTwiddle and ExpectStageTable build on it, so every factor is checked without a
 * second table; the pointer each builder answers is checked too, pinning each table's size and end
 * padding.
 */
#include "codec-engine/fft/fft_support.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/realfft/sine_table.h"
#include "codec-engine/realfft/transform_tables.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

using namespace engine_test;

namespace {

// 2π is written past double precision, so the literal rounds once to the nearest double and the
// references below carry only the error of sin itself.
const double twoPi = 6.283185307179586476925;

// The sine table entry of index t (any integer) of a table of order z, by
// the symmetries of the sine: the value every table must hold, up to the
// sign of a zero.
double SineBySymmetry(const float * sine, int z, int64_t t)
{
  // full is the period in entries; the double modulo folds a negative t into [0, full), so with z
  // = 10 a t of -3 becomes 1021.
  const int64_t full = int64_t(1) << z;
  t = ((t % full) + full) % full;
  // Only 0..full/4 is stored. The second quarter mirrors it: z = 10, t = 300 reads sine[212]. The
  // third and fourth quarters negate it: t = 600 reads -sine[88] and t = 1000 reads -sine[24].
  if (t <= full / 4)
    return sine[t];
  if (t <= full / 2)
    return sine[full / 2 - t];
  if (t <= 3 * full / 4)
    return -double(sine[t - full / 2]);
  return -double(sine[full - t]);
}

// W_h^p = (cos, -sin) from a sine table of order z.
void ExpectTwiddle(const float * sine, int z, int64_t h, int64_t p, float re, float im)
{
  // e is the sine-table step per unit of an h-point angle, and the cosine is the sine a quarter
  // period later. With z = 10, h = 64 and p = 3, e is 16, the real part is read at (3 + 16) × 16 =
  // 304 and the imaginary part is minus the entry at 48.
  const int64_t e = (int64_t(1) << z) / h;
  EXPECT_EQ(re, SineBySymmetry(sine, z, (p + h / 4) * e)) << "cos of " << p << "/" << h;
  EXPECT_EQ(im, -SineBySymmetry(sine, z, p * e)) << "-sin of " << p << "/" << h;
}

// Returns the bit pattern, so a test can tell +0 from -0, which == treats as equal; memcpy reads
// the float without an aliasing cast.
uint32_t Bits(float value)
{
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The float spacing at x.
double Ulp(double x)
{
  // frexp gives x = m × 2^exponent with m in [0.5, 1), and a 24-bit significand spaces such floats
  // 2^(exponent - 24) apart, so 0.7 gives 2^-24. Zero is replaced by 1e-30, so a reference of
  // exactly 0 allows only a vanishing error rather than the 2^-24 that frexp(0)'s exponent 0 would
  // give.
  int exponent;
  frexp(x == 0 ? 1e-30 : x, &exponent);
  return ldexp(1.0, exponent - 24);
}

// Copies count words into a vector so gtest compares and prints whole lists.
std::vector<int32_t> Words(const int32_t * table, size_t count)
{
  return std::vector<int32_t>(table, table + count);
}

} // namespace

TEST(FftSineTable, StaticTableIsCorrectlyRounded)
{
  const float * s = FftStaticSineTable;
  // Entry 0 must be +0, not -0, which only the bit pattern shows.
  EXPECT_EQ(Bits(s[0]), 0u);
  EXPECT_EQ(s[1], 0.00613588467f);
  EXPECT_EQ(s[64], 0.382683426f);
  EXPECT_EQ(s[128], 0.707106769f);
  EXPECT_EQ(Bits(s[128]), 0x3F3504F3u);
  EXPECT_EQ(s[192], 0.923879504f);
  EXPECT_EQ(s[255], 0.999981165f);
  EXPECT_EQ(s[256], 1.0f);
  // Entries 0 to 256 cover the quarter wave of a 1024-point circle. Each must lie within half an
  // ulp of the double sine, with a relative slack of 1e-6 for the reference's own error: in effect
  // correctly rounded.
  for (int i = 0; i <= 256; ++i) {
    const double exact = sin(twoPi * i / 1024);
    EXPECT_LE(fabs(s[i] - exact), 0.5 * Ulp(exact) * (1 + 1e-6)) << "entry " << i;
  }
}

TEST(FftSineTable, BuiltTablesCopyOrComputeAndAlign)
{
  ForEachSlot([](int slot) {
    // Indexed by slot, one builder for each slot 0 to 5.
    static float * (*const builders[6])(int32_t, float *) = {
      FftBuildSineTable_Generic, FftBuildSineTable_Sse2, FftBuildSineTable_Sse3,
      FftBuildSineTable_Ssse3, FftBuildSineTable_Sse41, FftBuildSineTable_Avx };
    AlignedBytes bytes(4 * 1024, 4);
    // The answer checked next is the end of order 8's 65 floats. Counted from data() - 4 that is 4
    // + 260 = 264 bytes, rounded up to a multiple of 32: 288.
    float * dst = bytes.floats();
    // Order 8: every fourth static entry, then exactly 1.
    EXPECT_EQ(Checked([&] { return builders[slot](8, dst); }),
              reinterpret_cast<float *>(bytes.data() - 4 + 288));
    // Order 8 has 2^8 / 4 + 1 = 65 entries, and entry i falls on static entry 4i because the
    // static table is of order 10.
    for (int i = 0; i < 64; ++i)
      EXPECT_EQ(Bits(dst[i]), Bits(FftStaticSineTable[4 * i])) << i;
    EXPECT_EQ(dst[64], 1.0f);
    // Order 11: from the C runtime, within an ulp (its last bit may differ).
    float * end = Checked([&] { return builders[slot](11, dst); });
    // Order 11 writes 513 floats; 4 + 2052 = 2056 bytes rounds up to 2080.
    EXPECT_EQ(reinterpret_cast<uint8_t *>(end) - (bytes.data() - 4), 2080);
    // These entries come from the runtime sine rather than the rounded static table, so the bound
    // is a full ulp instead of half.
    for (int i = 0; i <= 512; ++i) {
      const double exact = sin(twoPi * i / 2048);
      EXPECT_LE(fabs(dst[i] - exact), Ulp(exact)) << "entry " << i;
    }
    // The ends of the quarter wave must still be exact: 1 at the top and +0 at the bottom.
    EXPECT_EQ(dst[512], 1.0f);
    EXPECT_EQ(Bits(dst[0]), 0u);
    EXPECT_NEAR(dst[256], 0.70710677, 1e-7);
  });
}

TEST(FftTwiddleTables, GenericStridedTableAndItsEnds)
{
  AlignedBytes bytes(1024);
  float * t = bytes.floats();
  // Order 6 writes n/4 + 1 = 17 records of six floats (408 bytes), and the answer lies 416 bytes
  // on, the next multiple of 32.
  EXPECT_EQ(FftBuildTwiddleTable_Generic(6, FftStaticSineTable, 10, t), t + 416 / 4);
  // Record i holds W^i, W^2i and W^3i as (cos, -sin) pairs. Record 0 is W^0 three times, and
  // record 16 of n = 64 is W^16, W^32 and W^48: (0, -1), (-1, 0) and (0, 1).
  const float first[6] = { 1, 0, 1, 0, 1, 0 };
  const float last[6] = { 0, -1, -1, 0, 0, 1 };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(t[i], first[i]) << i;
    EXPECT_EQ(t[6 * 16 + i], last[i]) << i;
  }
  // For each order, records 0 to n/4 are compared pair by pair against the sine table, factor k at
  // exponent k·i.
  for (int order = 2; order <= 12; ++order) {
    AlignedBytes table(24 * 1100);
    float * g = table.floats();
    FftBuildTwiddleTable_Generic(order, FftStaticSineTable, 10, g);
    const int64_t n = int64_t(1) << order;
    for (int64_t i = 0; i <= n / 4; ++i)
      for (int k = 1; k <= 3; ++k)
        ExpectTwiddle(FftStaticSineTable, 10, n, k * i, g[6 * i + 2 * (k - 1)],
                      g[6 * i + 2 * (k - 1) + 1]);
  }
}

// Reads a per-stage table back: its stages in the order given, each factor
// checked against the sine table by symmetry. Answers the floats read.
size_t ExpectStageTable(const float * table, const float * sine, int z, int order, bool layoutB)
{
  // Each radix-4 stage of size h holds h/16 groups of three 8-float records, one per k = 1..3. A
  // record holds the real parts of W_h^{k(4g+t)} for lanes t = 0..3, then their imaginary parts.
  // Stages run 16, 64, 256 and so on up to n; layout B at odd orders starts at 32 instead.
  const int64_t n = int64_t(1) << order;
  const float * p = table;
  for (int64_t h = (order & 1) && layoutB ? 32 : 16; h <= n; h *= 4)
    for (int64_t g = 0; g < h / 16; ++g)
      for (int k = 1; k <= 3; ++k, p += 8)
        for (int t = 0; t < 4; ++t)
          ExpectTwiddle(sine, z, h, k * (4 * g + t), p[t], p[4 + t]);
  // At odd orders layout A appends n/8 records of W_n^{4g+t}, one factor per lane. At order 5 that
  // gives 24 + 32 = 56 floats, against 48 in layout B.
  if ((order & 1) && !layoutB)
    for (int64_t g = 0; g < n / 8; ++g, p += 8)
      for (int t = 0; t < 4; ++t)
        ExpectTwiddle(sine, z, n, 4 * g + t, p[t], p[4 + t]);
  // Floats read, for comparison with how far each builder says it wrote.
  return p - table;
}

TEST(FftTwiddleTables, StageLayoutsHoldSineEntriesInPassOrder)
{
  for (int order = 4; order <= 14; ++order) {
    SCOPED_TRACE(order);
    const int64_t n = int64_t(1) << order;
    AlignedBytes a(8 * n + 64), b(8 * n + 64), sineBytes(n + 64);
    const float * sine = FftStaticSineTable;
    int z = 10;
    // The static table is of order 10; larger orders get a built sine table of their own order, so
    // every exponent lands on an entry.
    if (order > 10) {
      FftBuildSineTable_Generic(order, sineBytes.floats());
      sine = sineBytes.floats();
      z = order;
    }
    // Both builders answer dst + 2n floats, beyond the 2n - 8 (or 2n - 16) floats the layouts
    // hold; at order 5 that is 64 against 56 and 48.
    EXPECT_EQ(FftBuildTwiddleTable_Sse3(order, sine, z, a.floats()), a.floats() + 2 * n);
    EXPECT_EQ(FftBuildTwiddleTable_Sse2(order, sine, z, b.floats()), b.floats() + 2 * n);
    EXPECT_EQ(ExpectStageTable(a.floats(), sine, z, order, false), size_t(2 * n - 8));
    EXPECT_EQ(ExpectStageTable(b.floats(), sine, z, order, true),
              size_t(order & 1 ? 2 * n - 16 : 2 * n - 8));
    if (order % 2 == 0) {
      // At even orders there is no radix-2 pass and both layouts start at 16, so their first 2n -
      // 8 floats (8n - 32 bytes) agree byte for byte.
      EXPECT_TRUE(SameBytes(a.data(), b.data(), 8 * n - 32));
    }
    // Every record's lane 0 starts with W^0 = (1, +0).
    EXPECT_EQ(a.floats()[0], 1.0f);
    // Compared as bits because == would accept -0.
    EXPECT_EQ(Bits(a.floats()[4]), 0u);
  }
}

TEST(FftTwiddleTables, SmallOrdersAndLayoutSizes)
{
  AlignedBytes a(512), b(512);
  // Order 5: layout A is the stage of 16 (96 bytes) and the radix-2 stage
  // (128), layout B the stage of 32 (192); both answer dst + 256.
  EXPECT_EQ(FftBuildTwiddleTable_Sse3(5, FftStaticSineTable, 10, a.floats()), a.floats() + 64);
  EXPECT_EQ(FftBuildTwiddleTable_Sse2(5, FftStaticSineTable, 10, b.floats()), b.floats() + 64);
  // Order 3 writes nothing and answers dst itself, aligned or not.
  AlignedBytes untouched(64, 4);
  // The 0x5A fill makes any write by order 3, too small for a stage of 16, show up.
  memset(untouched.data(), 0x5A, 64);
  EXPECT_EQ(FftBuildTwiddleTable_Sse3(3, FftStaticSineTable, 10, untouched.floats()),
            untouched.floats());
  EXPECT_EQ(FftBuildTwiddleTable_Sse2(3, FftStaticSineTable, 10, untouched.floats()),
            untouched.floats());
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(untouched.data()[i], 0x5A);
  // The Sse41 and Ssse3 names give layout A, byte for byte.
  for (int order : { 5, 11 }) {
    // 8 << order bytes is 2n floats; comparing 32 bytes fewer covers the 2n - 8 floats that layout
    // A holds.
    const size_t bytes = size_t(8) << order;
    AlignedBytes x(bytes + 64), y(bytes + 64), sine(4096);
    // One order-11 sine table, passed with z = 11, serves both orders.
    FftBuildSineTable_Generic(11, sine.floats());
    FftBuildTwiddleTable_Sse3(order, sine.floats(), 11, x.floats());
    FftBuildTwiddleTable_Sse41(order, sine.floats(), 11, y.floats());
    EXPECT_TRUE(SameBytes(x.data(), y.data(), bytes - 32));
    FftBuildTwiddleTable_Ssse3(order, sine.floats(), 11, y.floats());
    EXPECT_TRUE(SameBytes(x.data(), y.data(), bytes - 32));
  }
}

TEST(FftRecombineTables, GenericPairsAndSimdGroups)
{
  AlignedBytes g(256), s(256), gi(256), si(256);
  const float * sine = FftStaticSineTable;
  // At order 5 each builder answers 16 floats on: eight entries of two floats each.
  EXPECT_EQ(FftBuildRecombineTable_Generic(5, sine, 10, g.floats()), g.floats() + 16);
  EXPECT_EQ(FftBuildRecombineTable_Sse2(5, sine, 10, s.floats()), s.floats() + 16);
  EXPECT_EQ(FftBuildRecombineInvTable_Generic(5, sine, 10, gi.floats()), gi.floats() + 16);
  EXPECT_EQ(FftBuildRecombineInvTable_Sse2(5, sine, 10, si.floats()), si.floats() + 16);
  // Order 5: N = 32, stride 32 in the static table.
  auto t0 = [&](int k) { return 0.5f * sine[(8 - k) * 32]; };
  // sine[(8 - k) × 32] is sin(π/2 - 2πk/32) = cos(2πk/N), so t0 is half the cosine. t1 is 0.5
  // minus half the sine, subtracted in double and rounded once.
  auto t1 = [&](int k) { return float(0.5 - 0.5 * double(sine[k * 32])); };
  // Generic tables hold (t0, t1) pairs for k = 0..7; the inverse tables hold the unhalved cosine
  // and the negated sine.
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(g.floats()[2 * k], t0(k));
    EXPECT_EQ(g.floats()[2 * k + 1], t1(k));
    EXPECT_EQ(gi.floats()[2 * k], sine[(8 - k) * 32]);
    EXPECT_EQ(gi.floats()[2 * k + 1], -sine[k * 32]);
  }
  // The SIMD tables hold k = 1..8 in two groups, four t0 lanes then four t1 lanes, with
  // neighbouring k swapped in each pair; k = 0 is absent.
  const int order[8] = { 2, 1, 4, 3, 6, 5, 8, 7 };
  for (int i = 0; i < 8; ++i) {
    const int group = i / 4, lane = i % 4, k = order[i];
    EXPECT_EQ(s.floats()[8 * group + lane], t0(k)) << k;
    EXPECT_EQ(s.floats()[8 * group + 4 + lane], t1(k)) << k;
    EXPECT_EQ(si.floats()[8 * group + lane], sine[(8 - k) * 32]) << k;
    EXPECT_EQ(si.floats()[8 * group + 4 + lane], -sine[k * 32]) << k;
  }
  // k = 8 lands in group 1, lane 2. There sine[0] = 0 and 0.5 - 0.5 × sine[256] = 0 make both
  // entries exactly zero.
  EXPECT_EQ(s.floats()[8 + 2], 0.0f);   // t0(8)
  EXPECT_EQ(s.floats()[8 + 6], 0.0f);   // t1(8)
  // Order 3 and below: the SIMD builders write pairs too.
  AlignedBytes small(64);
  // At order 3 (N = 8, stride 128) the SSE2 builder writes four (t0, t1) pairs like the generic
  // one, so float 3 is t1(1).
  EXPECT_EQ(FftBuildRecombineTable_Sse2(3, sine, 10, small.floats()), small.floats() + 8);
  EXPECT_EQ(small.floats()[3], float(0.5 - 0.5 * double(sine[128])));   // t1(1), N = 8
}

TEST(FftPermutationTables, SwapListsIndexTablesAndTiles)
{
  AlignedBytes bytes(32 * 1024, 4);
  // The tables are read back as int32 words from data().
  int32_t * t = reinterpret_cast<int32_t *>(bytes.data());
  struct
  {
    int order;
    std::vector<int32_t> words;
  } swapLists[] = {
    { 2, { 0, 0 } },
    { 3, { 0, 4, 0 } },
    { 4, { 4, 8, 0, 12, 0 } },
    { 5, { 4, 16, 12, 24, 0, 28, 20, 8, 0 } },
    { 6, { 4, 32, 8, 16, 12, 48, 20, 40, 28, 56, 44, 52, 0, 60, 36, 24, 0 } },
  };
  // Every builder must produce the same literal words. Its answer is the end counted from data() -
  // 4 and rounded up to 32 bytes: 9 words at order 5 give 4 + 36 = 40, rounded to 64.
  for (auto & list : swapLists) {
    for (auto build : { FftBuildSwapTable_Generic, FftBuildSwapTable_Sse2, FftBuildSwapTable_Ssse3 }) {
      int32_t * end = build(list.order, t);
      EXPECT_EQ(Words(t, list.words.size()), list.words) << "order " << list.order;
      const size_t words = list.words.size();
      EXPECT_EQ(reinterpret_cast<uint8_t *>(end),
                bytes.data() - 4 + ((4 + 4 * words + 31) / 32) * 32);
    }
  }
  // Order 1 writes nothing and answers t.
  EXPECT_EQ(FftBuildSwapTable_Generic(1, t), t);

  for (auto build : { FftBuildBitRevTable_Sse2, FftBuildBitRevTable_Ssse3 }) {
    // The first 2^(order - 2) words are the indices reversed over order - 1 bits, followed by a 0.
    // At order 6, 1 → 16 and 3 → 24; at order 5, 1 → 8.
    const std::vector<int32_t> order6 = { 0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30, 0 };
    build(6, t);
    EXPECT_EQ(Words(t, 17), order6);
    build(5, t);
    EXPECT_EQ(Words(t, 9), (std::vector<int32_t>{ 0, 8, 4, 12, 2, 10, 6, 14, 0 }));
    EXPECT_EQ(build(1, t), t);
  }

  // At (19, 6) the first eight words are 1024 times 0..7 reversed over three bits, and a second
  // list starts 128 words in.
  for (auto build : { FftBuildTileTables_Sse2, FftBuildTileTables_Ssse3 }) {
    build(19, 6, t);
    EXPECT_EQ(Words(t, 8), (std::vector<int32_t>{ 0, 4096, 2048, 6144, 1024, 5120, 3072, 7168 }));
    EXPECT_EQ(Words(t + 128, 6), (std::vector<int32_t>{ 4, 2048, 8, 1024, 12, 3072 }));
    int32_t * end = build(13, 6, t);
    EXPECT_EQ(Words(t, 2), (std::vector<int32_t>{ 0, 64 }));
    EXPECT_EQ(t[2], 4);
    // At (13, 6) the answer lies 4124 bytes past data().
    EXPECT_EQ(reinterpret_cast<uint8_t *>(end) - bytes.data(), 4124);
  }
}
