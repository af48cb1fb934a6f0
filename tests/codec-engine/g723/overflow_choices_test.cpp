// Where a G.723.1 sum leaves 16 bits, every copy gives the saturated result:
// the harmonic filter's lagged addition (G.723.1's own arithmetic
// saturates there, as a crafted input through the peer's encoder shows),
// the in-place lagged addition from lag 4, the adaptive-codebook rows'
// recursion, the fourth pulse's energy and the multipulse lag terms.
#include "codec-engine/g723/analysis.h"
#include "codec-engine/g723/codebook_cores.h"
#include "codec-engine/g723/entry_cores.h"
#include "codec-engine/g723/g723_streams.h"
#include "codec-engine/g723/speech.h"
#include "codec-engine/harness/named_copies.h"
#include "common/test_paths.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

using engine_test::ExpectEveryCopy;
using Samples = std::vector<int16_t>;

} // namespace

TEST(G723OverflowChoices, LaggedAdditionSaturates)
{
  engine_test::ForEachSlot([](int) {
    // 32767 + round(16384 x 32767 / 2^15) = 49151: 32767, not -16385.
    const Samples loud = { 32767, 32767 };
    int16_t out = 0;
    ASSERT_EQ(0, AddLaggedScaledI16(16384, 1, loud.data() + 1, &out, 1));
    EXPECT_EQ(32767, out);
    const Samples low = { -32768, -32768 };
    ASSERT_EQ(0, AddLaggedScaledI16(16384, 1, low.data() + 1, &out, 1));
    EXPECT_EQ(-32768, out);
    const Samples mixed = { -20000, 30000 };
    ASSERT_EQ(0, AddLaggedScaledI16(-10240, 1, mixed.data() + 1, &out, 1));
    EXPECT_EQ(32767, out);   // the harmonic filter's own form: x - g x[-L]
  });
  const Samples loud = { 32767, 32767 };
  ExpectEveryCopy({ SIMD_COPIES(AddLaggedScaledI16Core) }, int16_t{ 32767 }, [&](auto core) {
    int16_t out = 0;
    core(16384, 1, loud.data() + 1, &out, 1);
    return out;
  });
}

TEST(G723OverflowChoices, InPlaceLaggedAdditionSaturatesFromLagFour)
{
  // gain -32768 on -32768 gives the term 32768; on 0 the sum 32768.
  struct Case
  {
    int32_t lag;
    int16_t x, lagged, gain, expected;
  } cases[] = {
    { 2, 0, -32768, -32768, -32768 },   // lags below 4 wrap
    { 2, -1, -32768, -32768, 32767 },
    { 2, 30000, 30000, 16384, -20536 },
    { 5, 0, -32768, -32768, -32768 },   // 4 to 7: the term's low 16 bits, the sum saturated
    { 5, -1, -32768, -32768, -32768 },
    { 5, 30000, 30000, 16384, 32767 },
    { 8, 0, -32768, -32768, 32767 },    // from 8 both saturate
    { 20, -1, -32768, -32768, 32766 },
    { 20, 30000, 30000, 16384, 32767 },
    { 20, -30000, 30000, -16384, -32768 },
  };
  engine_test::ForEachSlot([&](int) {
    for (const Case & c : cases) {
      Samples v(size_t(c.lag) + 1, 0);
      v[0] = c.lagged;
      v[size_t(c.lag)] = c.x;
      ASSERT_EQ(0, AddLaggedScaledInPlaceI16(c.gain, c.lag, v.data() + c.lag, 1));
      EXPECT_EQ(c.expected, v[size_t(c.lag)]) << c.lag << " " << c.x << " " << c.lagged;
    }
  });
  for (const Case & c : cases) {
    if (c.lag < 4)
      continue;
    auto run = [&](auto core) {
      Samples v(size_t(c.lag) + 1, 0);
      v[0] = c.lagged;
      v[size_t(c.lag)] = c.x;
      core(c.gain, c.lag, v.data() + c.lag, 1);
      return v[size_t(c.lag)];
    };
    ExpectEveryCopy({ SIMD_COPIES(AddLaggedScaledInPlaceI16Core) }, c.expected, run);
    ExpectEveryCopy({ NAMED_COPY(4, AddLaggedScaledInPlaceI16Core2_Sse41), NAMED_COPY(5, AddLaggedScaledInPlaceI16Core2_Avx) },
                    c.expected, run);
  }
}

TEST(G723OverflowChoices, FilteredRowsSaturateTheirRecursion)
{
  // Row 4 holds about 30000 everywhere; row 3 adds about 10000 to it.
  Samples h(G723SubframeLength, 32767), u(64, 0);
  u[4] = 30000;
  u[3] = 10000;
  u[2] = -32768;
  std::vector<int16_t> windows(8 * G723SubframeLength + 64, 0);
  auto run = [&](auto filter) {
    std::vector<int16_t> rows(5 * 64, 1);
    filter(h.data(), u.data(), windows.data(), rows.data());
    return rows;
  };
  std::vector<int16_t> expected(5 * 64, 0);
  for (int n = 0; n < G723SubframeLength; ++n)
    expected[size_t(4 * 64 + n)] = int16_t((32767 * 30000 + 0x4000) >> 15);
  for (int r = 3; r >= 0; --r) {
    expected[size_t(r * 64)] = int16_t((u[size_t(r)] * 8192 + 0x4000) >> 15);
    for (int n = 1; n < G723SubframeLength; ++n) {
      const int32_t exact = expected[size_t((r + 1) * 64 + n - 1)] + ((32767 * u[size_t(r)] + 0x4000) >> 15);
      expected[size_t(r * 64 + n)] = int16_t(exact > 32767 ? 32767 : exact < -32768 ? -32768 : exact);
    }
  }
  EXPECT_EQ(32767, expected[3 * 64 + 1]);   // 29999 + 9999, not -25538
  EXPECT_EQ(0, expected[2 * 64 + 2]);       // 32767 - 32767
  ExpectEveryCopy({ SIMD_COPIES(G723FilterLaggedExcitation) }, expected, run);
  ExpectEveryCopy({ NAMED_COPY(2, G723FilterLaggedExcitation2_Sse3), UPPER_COPIES(G723FilterLaggedExcitation2) },
                  expected, run);
}

TEST(G723OverflowChoices, FourthPulseEnergySaturates)
{
  std::vector<int32_t> matrix(416, 0);
  std::vector<int16_t> dn3(64, 0);
  dn3[0] = 600;
  auto run = [&](int32_t alp2) {
    return [&, alp2](auto scan) {
      int16_t sq = 0, alp = 32767;
      scan(matrix.data(), dn3.data(), &alp, 1000, &sq, alp2, 0, 0, 0);
      return alp;
    };
  };
  // (0x7FFFF00 >> 4) leaves 16 bits upward: 32767; a negative energy that
  // far below: -32768 (which then wins the comparison).
  ExpectEveryCopy({ NAMED_COPY(1, G723AcelpSearchCore2_Sse2), NAMED_COPY(2, G723AcelpSearchCore2_Sse3) }, int16_t{ 32767 },
                  run(0x7FFFF00));
  ExpectEveryCopy({ UPPER_COPIES(G723AcelpSearchCore) }, int16_t{ 32767 }, run(0x7FFFF00));
  ExpectEveryCopy({ NAMED_COPY(1, G723AcelpSearchCore2_Sse2), NAMED_COPY(2, G723AcelpSearchCore2_Sse3) },
                  int16_t{ -32768 }, run(-0x7FFFF00));
  ExpectEveryCopy({ UPPER_COPIES(G723AcelpSearchCore) }, int16_t{ -32768 }, run(-0x7FFFF00));
}

TEST(G723OverflowChoices, MultipulseLagTermsSaturate)
{
  // A period of four at full scale: the energy is clipped, the shift is 0
  // and the lag-2 term, doubled, lies far below -2^31.
  Samples x(G723SubframeLength);
  for (int i = 0; i < G723SubframeLength; ++i)
    x[size_t(i)] = int16_t(i % 4 < 2 ? 32767 : -32767);
  const std::vector<int16_t> expected = { 32767, -32768, 32767 };
  ExpectEveryCopy({ ALL_COPIES(G723MpMlqEstimateGain) }, expected, [&](auto gain) {
    std::vector<int16_t> corr(3, 7);
    int32_t exp = -1;
    gain(x.data(), G723SubframeLength, 2, corr.data(), 3, &exp);
    EXPECT_EQ(0, exp);
    return corr;
  });
}

// A crafted input whose harmonic filtering leaves 16 bits in its third
// frame: the peer's encoder (made natively, g723_peer.sh) and ours give the
// same frames in every slot; wrapping the sum there instead changes every
// frame from the third on.
TEST(G723OverflowChoices, HarmonicFilterAgainstThePeer)
{
  const std::string dir = G723_PEER_REFERENCE;
  const std::vector<int16_t> input = g723_test::ReadSamples(dir + "/harmonic.raw");
  const std::vector<uint8_t> peer = g723_test::ReadBytes(dir + "/harmonic.g723");
  ASSERT_EQ(2400u, input.size());
  ASSERT_EQ(240u, peer.size());
  engine_test::ForEachSlot([&](int) {
    const std::vector<uint8_t> ours = g723_test::EncodeStream(input);
    ASSERT_EQ(peer.size(), ours.size());
    for (size_t at = 0; at < ours.size(); at += G723MaxFrameBytes)
      EXPECT_EQ(0, memcmp(&ours[at], &peer[at], G723MaxFrameBytes)) << "frame " << at / G723MaxFrameBytes;
  });
}
