// Sample-rate change of 32-bit vectors: every slot moves the same bits, the
// phase carries across blocks, and the unused cores compute the same
// sequences for their element widths.
#include "codec-engine/harness/harness.h"
#include "codec-engine/resample/resample.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

using namespace engine_test;
using namespace vector_test;

namespace {

// Distinct bit patterns, NaNs (signalling included) and subnormals among them.
std::vector<float> Samples(size_t count)
{
  // Cycles through three kinds of bit pattern chosen by i % 7, each offset by i, so no two samples
  // share their bits.
  std::vector<float> values(count);
  for (size_t i = 0; i < count; ++i)
    values[i] = FloatOfBits(i % 7 == 3 ? 0x7F800001u + uint32_t(i) : i % 7 == 5 ? uint32_t(i) : 0x3F800000u + uint32_t(i));
  return values;
}

// The expectations move samples as bytes, as the copies do: on the x87 unit a
// float assignment goes through a register and quiets a signalling NaN.
template <class T>
std::vector<T> ExpectedDown(const std::vector<T> & src, int32_t factor, int32_t phase)
{
  std::vector<T> out;
  // Keeps src[phase], src[phase + factor] and so on. With factor 3, phase 1 and ten samples, that
  // is indices 1, 4 and 7.
  for (int32_t i = phase; i < int32_t(src.size()); i += factor) {
    out.emplace_back();
    memcpy(&out.back(), &src[i], sizeof(T));
  }
  return out;
}

template <class T>
std::vector<T> ExpectedUp(const std::vector<T> & src, int32_t factor, int32_t phase)
{
  // Each sample gets a group of factor slots: it sits at position phase in its group, with zeros
  // elsewhere. Factor 2 and phase 1 turn { a, b } into { 0, a, 0, b }.
  std::vector<T> out(src.size() * factor, T{});
  for (size_t k = 0; k < src.size(); ++k)
    memcpy(&out[k * factor + phase], &src[k], sizeof(T));
  return out;
}

} // namespace

TEST(DownsampleF32, EveryPathKeepsTheSameSamplesAndCarriesThePhase)
{
  const std::vector<float> samples = Samples(200);
  ForEachSlot([&](int) {
    for (int32_t factor : { 1, 2, 3, 5, 16 })
      for (int32_t srcLen : { 1, 2, 10, 47, 48, 49, 200 })
        for (int32_t phase0 = 0; phase0 < factor; ++phase0) {
          const std::vector<float> src(samples.begin(), samples.begin() + srcLen);
          for (size_t offset : { 0, 4, 8 }) {
            // srcLen / factor + 1 fits any starting phase. For srcLen 10 and factor 3 it is 4,
            // exactly the number phase 0 keeps (indices 0, 3, 6 and 9).
            GuardedArray<float> dst(srcLen / factor + 1, offset);
            int32_t dstLen = -1, phase = phase0;
            ASSERT_EQ(Checked([&] { return DownsampleF32(src.data(), srcLen, dst.data(), &dstLen, factor, &phase); }),
                      EngineOk);
            const std::vector<float> expected = ExpectedDown(src, factor, phase0);
            ASSERT_EQ(dstLen, int32_t(expected.size())) << factor << " " << srcLen << " " << phase0;
            ASSERT_TRUE(SameBytes(dst.data(), expected.data(), expected.size() * sizeof(float)));
            // The phase returned is where the next block starts, counted from that block's first
            // sample: the index after the last kept sample minus srcLen. It must lie in [0,
            // factor).
            ASSERT_EQ(phase, phase0 + dstLen * factor - srcLen);
            ASSERT_GE(phase, 0);
            ASSERT_LT(phase, factor);
            ASSERT_TRUE(dst.CanariesIntact());
          }
        }
    // Blocks in a row: the phase picks up where the last block left off.
    const float ten[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    float out[11];
    int32_t dstLen = 0, phase = 0;
    // Worked: indices 0, 3, 6 and 9 are kept, and 0 + 4 * 3 - 10 leaves phase 2, so the next block
    // of ten starts at its element 2.
    ASSERT_EQ(DownsampleF32(ten, 10, out, &dstLen, 3, &phase), EngineOk);
    EXPECT_EQ(dstLen, 4);
    EXPECT_EQ(out[3], 9.0f);
    EXPECT_EQ(phase, 2);
    ASSERT_EQ(DownsampleF32(ten, 10, out, &dstLen, 3, &phase), EngineOk);
    EXPECT_EQ(out[0], 2.0f);
    // When the block is shorter than the phase, nothing is kept and the phase drops by the length:
    // 4 - 2 = 2, then 1 - 1 = 0.
    phase = 4;
    ASSERT_EQ(DownsampleF32(ten, 2, out, &dstLen, 5, &phase), EngineOk);
    EXPECT_EQ(dstLen, 0);
    EXPECT_EQ(phase, 2);
    phase = 1;
    ASSERT_EQ(DownsampleF32(ten, 1, out, &dstLen, 2, &phase), EngineOk);
    EXPECT_EQ(dstLen, 0);
    EXPECT_EQ(phase, 0);
  });
}

TEST(UpsampleF32, ZerosAroundEverySampleAtThePhase)
{
  const std::vector<float> samples = Samples(5000);
  ForEachSlot([&](int) {
    for (int32_t factor : { 1, 2, 3, 7 })
      for (int32_t srcLen : { 1, 3, 4, 5, 9, 5000 })
        for (int32_t phase0 : { 0, 1, factor - 1 }) {
          // For factor 1 the candidate phase 1 is out of range and is skipped.
          if (phase0 >= factor)
            continue;
          const std::vector<float> src(samples.begin(), samples.begin() + srcLen);
          for (size_t offset : { 0, 4 }) {
            // The destination is exactly srcLen * factor long, so the canaries catch any write
            // past the last zero.
            GuardedArray<float> dst(srcLen * factor, offset);
            int32_t dstLen = -1, phase = phase0;
            ASSERT_EQ(Checked([&] { return UpsampleF32(src.data(), srcLen, dst.data(), &dstLen, factor, &phase); }),
                      EngineOk);
            const std::vector<float> expected = ExpectedUp(src, factor, phase0);
            ASSERT_EQ(dstLen, srcLen * factor);
            // Upsampling leaves the phase unchanged, since every block produces whole groups.
            ASSERT_EQ(phase, phase0);
            ASSERT_TRUE(SameBytes(dst.data(), expected.data(), expected.size() * sizeof(float)))
              << factor << " " << srcLen << " " << phase0 << " " << offset;
            ASSERT_TRUE(dst.CanariesIntact());
          }
        }
  });
}

TEST(ResampleF32, StatusesInTheirOrder)
{
  ForEachSlot([&](int) {
    // Both families share the check order, so they run through one loop over function pointers.
    for (auto family : { DownsampleF32, UpsampleF32 }) {
      float src[4] = {}, dst[16] = {};
      int32_t dstLen = 7, phase = 0;
      // The four pointers are checked first, dstLen included even with length 0. A zero length is
      // reported before a zero factor, and the factor before the phase. A phase outside [0,
      // factor) comes last, and dstLen keeping 7 shows that no refused call stored a length.
      EXPECT_EQ(family(nullptr, 4, dst, &dstLen, 2, &phase), EngineNullPointer);
      EXPECT_EQ(family(src, 4, nullptr, &dstLen, 2, &phase), EngineNullPointer);
      EXPECT_EQ(family(src, 0, dst, nullptr, 2, &phase), EngineNullPointer);
      EXPECT_EQ(family(src, 4, dst, &dstLen, 2, nullptr), EngineNullPointer);
      EXPECT_EQ(family(src, 0, dst, &dstLen, 0, &phase), EngineBadLength);
      phase = 5;
      EXPECT_EQ(family(src, 4, dst, &dstLen, 0, &phase), EngineBadFactor);
      phase = 2;
      EXPECT_EQ(family(src, 4, dst, &dstLen, 2, &phase), EngineBadPhase);
      phase = -1;
      EXPECT_EQ(family(src, 4, dst, &dstLen, 2, &phase), EngineBadPhase);
      EXPECT_EQ(dstLen, 7);
    }
  });
}

TEST(ResampleCores, OtherWidthsGiveTheSameSequences)
{
  std::vector<int16_t> words(61);
  std::vector<int64_t> longs(61);
  std::vector<Sample128> wide(61);
  for (int i = 0; i < 61; ++i) {
    words[i] = int16_t(1000 + i);
    longs[i] = int64_t(i) << 40 | 7;
    wide[i] = Sample128{ { int64_t(i) + 1, -int64_t(i) } };
  }
  // Runs a downsampling core directly on the whole vector. It checks the output against
  // ExpectedDown and the returned phase against the same rule as the public function.
  const auto check = [](const char * name, auto core, const auto & src, int32_t factor, int32_t phase0) {
    using T = typename std::decay_t<decltype(src)>::value_type;
    std::vector<T> dst(src.size() / factor + 1);
    int32_t dstLen = -1, phase = phase0;
    core(src.data(), int32_t(src.size()), dst.data(), &dstLen, factor, &phase);
    const std::vector<T> expected = ExpectedDown(src, factor, phase0);
    ASSERT_EQ(dstLen, int32_t(expected.size())) << name;
    EXPECT_TRUE(SameBytes(dst.data(), expected.data(), expected.size() * sizeof(T))) << name;
    EXPECT_EQ(phase, phase0 + dstLen * factor - int32_t(src.size())) << name;
  };
  // Adapts cores that take no factor argument to the signature check expects, dropping the factor.
  // These cores are only called with factor 2.
  const auto byTwo = [](auto core) {
    return [core](const auto * src, int32_t n, auto * dst, int32_t * dstLen, int32_t, int32_t * phase) {
      core(src, n, dst, dstLen, phase);
    };
  };
  for (int32_t phase : { 0, 1 }) {
    check("DownsampleI16Core_Sse2", DownsampleI16Core_Sse2, words, 3, phase);
    check("DownsampleI16By2Core_Sse2", byTwo(DownsampleI16By2Core_Sse2), words, 2, phase);
    // The wider cores are checked only when the host can run slot 2.
    if (HostRunsSlot(2)) {
      check("DownsampleI64Core_Sse3", DownsampleI64Core_Sse3, longs, 4, phase);
      check("DownsampleI64By2Core_Avx", byTwo(DownsampleI64By2Core_Avx), longs, 2, phase);
      check("DownsampleI128Core_Ssse3", DownsampleI128Core_Ssse3, wide, 5, phase);
      check("DownsampleI128By2Core_Sse41", byTwo(DownsampleI128By2Core_Sse41), wide, 2, phase);
    }
    std::vector<int16_t> up16(122);
    UpsampleI16By2Core_Sse2(words.data(), 61, up16.data(), phase);
    EXPECT_EQ(up16, ExpectedUp(words, 2, phase));
    // The prefill of 5 means the core must write the zeros between samples itself rather than find
    // them already in place.
    std::vector<int16_t> up16By3(183, 5);
    UpsampleI16Core_Sse3(words.data(), 61, up16By3.data(), 183, 6, phase);
    EXPECT_EQ(up16By3, ExpectedUp(words, 3, phase));
    std::vector<int64_t> up64(244, 5);
    UpsampleI64Core_Ssse3(longs.data(), 61, up64.data(), 32, 8 * phase);
    EXPECT_EQ(up64, ExpectedUp(longs, 4, phase));
    std::vector<int64_t> up64By2(122, 5);
    UpsampleI64By2Core_Sse41(longs.data(), 61, up64By2.data(), phase);
    EXPECT_EQ(up64By2, ExpectedUp(longs, 2, phase));
    std::vector<Sample128> up128(122);
    UpsampleI128By2Core_Avx(wide.data(), 61, up128.data(), phase);
    const std::vector<Sample128> expected = ExpectedUp(wide, 2, phase);
    // Sample128 values are compared byte for byte.
    EXPECT_TRUE(SameBytes(up128.data(), expected.data(), expected.size() * sizeof(Sample128)));
  }
}
