/*
 * Tests the block minimum, maximum and search kernels, the first-stage LSP codebook search, the
 * LSP quantizer working from cosines, the LSP decoder with its erased-frame extraction, and the
 * silence-description quantizer. The predictor memory is four 10-float residual rows, newest
 * first, which FreshMemory fills with startLsf. The cosine quantizer leaves the memory alone, so
 * its test shifts the rows itself. The decoder, the extractor and G729LspQuantize shift the memory
 * themselves, and each round trip then requires the encoder and decoder memories to match.
 * SpeechLsp turns the shared speech filters into pairs once. Slots are compared either by
 * SlotOutputs or by counting indices that differ.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/g729/block_extrema/block_extrema.h"
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/g729/lsp_codebook/lsp_tables.h"
#include "codec-engine/g729/lsp_conversion/lpc_to_lsp.h"
#include "codec-engine/g729/lsp_decode/lsp_decode.h"
#include "codec-engine/g729/lsp_quantize/lsp_quantize.h"
#include "codec-engine/g729/sid_quantize/sid_quantize.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace engine_test;

namespace {

// startLsf holds k pi / 11 for k = 1..10, which is about 0.2856 apart, so the cosines of these
// frequencies are the flat filter's pairs.
const float startLsf[10] = { 0.285599f, 0.571199f, 0.856798f, 1.142397f, 1.427997f,
                             1.713596f, 1.999195f, 2.284795f, 2.570394f, 2.855993f };

// Returns 40 floats: startLsf repeated four times, one copy per residual row at offset 10k.
std::vector<float> FreshMemory()
{
  std::vector<float> memory;
  for (int k = 0; k < 4; ++k)
    memory.insert(memory.end(), startLsf, startLsf + 10);
  return memory;
}

// The LSP vectors of the speech frames.
const std::vector<std::array<float, 10>> & SpeechLsp()
{
  // Built once on first use. Each frame's search is seeded with the previous frame's result, and
  // the first frame with the cosines of startLsf.
  static const std::vector<std::array<float, 10>> lsp = [] {
    std::vector<std::array<float, 10>> result;
    float prev[10];
    for (int j = 0; j < 10; ++j)
      prev[j] = std::cos(startLsf[j]);
    // Slot 0 is pinned while the table is built, so the cached pairs are the same whichever test
    // and slot asks first.
    ScopedCpuSlot generic(0);
    for (const auto & a : SpeechLpc()) {
      std::array<float, 10> q;
      G729LpcToLsp(a.data(), prev, q.data());
      std::memcpy(prev, q.data(), sizeof prev);
      result.push_back(q);
    }
    return result;
  }();
  return lsp;
}

using Stage1Copy = int32_t (*)(const float *, float *, int32_t *);
// Indexed by slot number, so the six entries line up with slots 0 to 5.
const Stage1Copy stage1Copies[6] = { G729LspQuantizeFromCosStage1_Generic, G729LspQuantizeFromCosStage1_Sse2,
                                     G729LspQuantizeFromCosStage1_Sse3, G729LspQuantizeFromCosStage1_Ssse3,
                                     G729LspQuantizeFromCosStage1_Sse41, G729LspQuantizeFromCosStage1_Avx };

} // namespace

TEST(G729BlockExtrema, KernelsOnTheirExamples)
{
  // Only slots 1 to 5 run here, because entry 0 of each table is null.
  ForEachSlot({ 1, 2, 3, 4, 5 }, [](int slot) {
    // The first eight values have a maximum of 3, which occurs three times, and a minimum of -5.
    alignas(16) float v[16] = { 1, 3, 2, 3, -5, 0, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0 };
    float result = 0;
    using Block = void (*)(const float *, int32_t, float *);
    const Block max[6] = { nullptr, MaxF32Block8_Sse2, MaxF32Block8_Sse3, MaxF32Block8_Ssse3,
                           MaxF32Block8_Sse41, MaxF32Block8_Avx };
    max[slot](v, 8, &result);
    EXPECT_EQ(result, 3.0f);
    // The minimum kernels exist only for slots 1 to 3.
    if (slot <= 3) {
      const Block min[4] = { nullptr, MinF32Block8_Sse2, MinF32Block8_Sse3, MinF32Block8_Ssse3 };
      min[slot](v, 8, &result);
      EXPECT_EQ(result, -5.0f);
    }
    using Find = int32_t (*)(const void *, const void *);
    const Find find[6] = { nullptr, FindIndexF32_Sse2, FindIndexF32_Sse3, FindIndexF32_Ssse3,
                           FindIndexF32_Sse41, FindIndexF32_Avx };
    const float three = 3.0f, minusZero = -0.0f, seven = 7.0f;
    // The value 3 appears first at index 1, so the search returns the earliest match.
    EXPECT_EQ(find[slot](v, &three), 1);
    v[13] = 7.0f;
    // A 7 at index 13 is found, so the search covers the whole 16-float block and not just the
    // first eight.
    EXPECT_EQ(find[slot](v, &seven), 13);
    v[9] = -0.0f;
    // v[5] and v[8] already hold +0.0, which equals -0.0 as a float. Expecting index 9 therefore
    // means the match is made on the bit pattern.
    EXPECT_EQ(find[slot](v, &minusZero), 9);

    using Checked = int32_t (*)(const float *, int32_t, float *);
    const Checked checked[6] = { nullptr, MaxF32Checked_Sse2, MaxF32Checked_Sse3, MaxF32Checked_Ssse3,
                                 MaxF32Checked_Sse41, MaxF32Checked_Avx };
    EXPECT_EQ(checked[slot](v, 0, &result), EngineBadLength);
    EXPECT_EQ(checked[slot](v, 3, nullptr), EngineNullPointer);
    EXPECT_EQ(checked[slot](nullptr, 0, &result), EngineNullPointer);
    // The maximum of the first three values {1, 3, 2} is 3.
    EXPECT_EQ(checked[slot](v, 3, &result), EngineOk);
    EXPECT_EQ(result, 3.0f);
  });
}

TEST(G729BlockExtrema, MinIndexFindsTheFirstMinimumOnEveryPath)
{
  ForEachSlot({ 1, 2, 3 }, [](int slot) {
    using MinIndex = int32_t (*)(const float *, int32_t, float *, int32_t *);
    const MinIndex minIndex[4] = { nullptr, MinIndexF32_Sse2, MinIndexF32_Sse3, MinIndexF32_Ssse3 };
    for (int32_t len : { 1, 7, 33, 34, 35, 128, 2100, 5000 }) {
      for (size_t offset : VectorOffsets(sizeof(float))) {
        // The minimum is planted at the start, the middle and the end. When len is 1, all three
        // positions are 0.
        for (int32_t at : { 0, len / 3, len - 1 }) {
          GuardedArray<float> v(len, offset);
          for (int32_t i = 0; i < len; ++i)
            v.Set(i, static_cast<float>((i * 37) % 101));
          v.Set(at, -2.0f);
          if (at + 5 < len)
            v.Set(at + 5, -2.0f);   // a later equal value
          float value = 0;
          int32_t index = -1;
          ASSERT_EQ(Checked([&] { return minIndex[slot](v.data(), len, &value, &index); }), EngineOk);
          EXPECT_EQ(value, -2.0f);
          EXPECT_EQ(index, at) << "len " << len << " offset " << offset;
        }
      }
    }
    float value = 0;
    int32_t index = 0;
    const float one = 1.0f;
    EXPECT_EQ(minIndex[slot](nullptr, 1, &value, &index), EngineNullPointer);
    EXPECT_EQ(minIndex[slot](&one, 1, nullptr, &index), EngineNullPointer);
    EXPECT_EQ(minIndex[slot](&one, 0, &value, &index), EngineBadLength);
    // A null index pointer is accepted, and the value is still written.
    EXPECT_EQ(minIndex[slot](&one, 1, &value, nullptr), EngineOk);
    EXPECT_EQ(value, 1.0f);
  });
}

TEST(G729LspQuantizeFromCos, NullPointersWriteNothing)
{
  const std::vector<float> memory = FreshMemory();
  ForEachSlot([&](int) {
    float lsp[10] = { 0.9f, 0.8f, 0.6f, 0.4f, 0.1f, -0.1f, -0.4f, -0.6f, -0.8f, -0.9f };
    float residual[10] = { 5 }, out[10] = { 5 };
    int32_t packed[2] = { -1, -1 };
    EXPECT_EQ(G729LspQuantizeFromCos(nullptr, memory.data(), residual, out, packed), EngineNullPointer);
    EXPECT_EQ(G729LspQuantizeFromCos(lsp, nullptr, residual, out, packed), EngineNullPointer);
    EXPECT_EQ(G729LspQuantizeFromCos(lsp, memory.data(), nullptr, out, packed), EngineNullPointer);
    EXPECT_EQ(G729LspQuantizeFromCos(lsp, memory.data(), residual, nullptr, packed), EngineNullPointer);
    EXPECT_EQ(G729LspQuantizeFromCos(lsp, memory.data(), residual, out, nullptr), EngineNullPointer);
    // Each output keeps its sentinel after every refused call.
    EXPECT_EQ(packed[0], -1);
    EXPECT_EQ(residual[0], 5.0f);
    EXPECT_EQ(out[0], 5.0f);
  });
}

TEST(G729LspQuantizeFromCos, FirstStageFindsAnExactEntryAndStaysInRange)
{
  ForEachSlot([](int slot) {
    alignas(16) float target[12] = {};
    // Codebook entries are 12 floats apart, and only the first 10 are copied. The two padding
    // floats stay zero.
    std::memcpy(target, LspFirstStageCodebook + 12 * 5, 10 * sizeof(float));
    float distance;
    int32_t entry = -1;
    ASSERT_EQ(Checked([&] { return stage1Copies[slot](target, &distance, &entry); }), EngineOk);
    EXPECT_EQ(entry, 5);
    // An exact codebook entry must give index 5 and a distance of exactly 0.
    EXPECT_EQ(distance, 0.0f);
    // NaN or overflowing targets still name an entry in range.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), 1e30f }) {
      target[3] = bad;
      ASSERT_EQ(stage1Copies[slot](target, &distance, &entry), EngineOk);
      EXPECT_EQ(entry, 0);
    }
  });
}

TEST(G729LspQuantizeFromCos, SpeechRoundTripsThroughTheDecoder)
{
  const auto & frames = SpeechLsp();
  ASSERT_GT(frames.size(), 100u);
  // Holds one stream of packed words per slot, so the slots can be compared after the loop.
  std::vector<int32_t> words[6];
  ForEachSlot([&](int slot) {
    std::vector<float> encoderMemory = FreshMemory();
    std::vector<float> decoderMemory = FreshMemory();
    for (const auto & q : frames) {
      const std::vector<float> before = encoderMemory;
      float residual[10], out[10];
      int32_t packed[2];
      ASSERT_EQ(Checked([&] { return G729LspQuantizeFromCos(q.data(), encoderMemory.data(), residual, out, packed); }),
                EngineOk);
      EXPECT_EQ(encoderMemory, before);
      // The packed words carry 8 and 10 bits.
      ASSERT_LT(packed[0], 256);
      ASSERT_LT(packed[1], 1024);
      words[slot].push_back(packed[0]);
      words[slot].push_back(packed[1]);
      // The quantised pairs stay near the input.
      for (int j = 0; j < 10; ++j)
        EXPECT_NEAR(out[j], q[j], 0.2);
      // Rows 0 to 2 move down to rows 1 to 3, and the new residual becomes row 0, the newest.
      std::memmove(encoderMemory.data() + 10, encoderMemory.data(), 30 * sizeof(float));
      std::memcpy(encoderMemory.data(), residual, sizeof residual);

      // The word is split as 1 + 7 bits and 5 + 5 bits. For example, packed[0] = 200 gives 1 and
      // 72, and packed[1] = 700 gives 21 and 28.
      const int32_t indices[4] = { packed[0] >> 7, packed[0] & 127, packed[1] >> 5, packed[1] & 31 };
      float lsf[10];
      ASSERT_EQ(Checked([&] { return G729LspDecodeLsf(indices, decoderMemory.data(), lsf); }), EngineOk);
      for (int j = 0; j < 10; ++j)
        EXPECT_EQ(static_cast<float>(std::cos(static_cast<double>(lsf[j]))), out[j]);
      // After updating its own memory, the decoder must hold the same rows as the encoder after
      // the manual shift.
      EXPECT_EQ(decoderMemory, encoderMemory);
    }
  });
  // Every slot picks nearly the same indices: they differ only where two
  // distances are within rounding.
  for (int slot = 1; slot < 6; ++slot) {
    // A slot that did not run leaves its stream empty and is skipped.
    if (words[slot].empty())
      continue;
    size_t differ = 0;
    for (size_t i = 0; i < words[0].size(); ++i)
      differ += words[slot][i] != words[0][i];
    // At most 2% of the words may differ. For example, 200 frames make 400 words, so up to 8 may
    // differ.
    EXPECT_LE(differ, words[0].size() / 50) << SlotName(slot);
  }
}

TEST(G729LspQuantizeFromCos, OutOfRangeCosinesGiveIndicesInRange)
{
  const std::vector<float> memory = FreshMemory();
  ForEachSlot([&](int) {
    // Cosines of NaN, above 1 or below -1 are placed at both ends of the vector.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), 1.5f, -3.0f }) {
      float lsp[10] = { 0.9f, 0.8f, 0.6f, 0.4f, 0.1f, -0.1f, -0.4f, -0.6f, -0.8f, -0.9f };
      lsp[0] = bad;
      lsp[7] = bad;
      float residual[10], out[10];
      int32_t packed[2] = { -1, -1 };
      ASSERT_EQ(G729LspQuantizeFromCos(lsp, memory.data(), residual, out, packed), EngineOk);
      EXPECT_GE(packed[0], 0);
      EXPECT_LT(packed[0], 256);
      EXPECT_GE(packed[1], 0);
      EXPECT_LT(packed[1], 1024);
    }
  });
}

TEST(G729LspDecode, StatusesInTheirOrderLeaveTheMemory)
{
  ForEachSlot([](int) {
    std::vector<float> memory = FreshMemory();
    const std::vector<float> fresh = memory;
    const int32_t indices[4] = { 0, 0, 0, 0 };
    float out[10];
    EXPECT_EQ(G729LspDecodeLsf(nullptr, memory.data(), out), EngineNullPointer);
    EXPECT_EQ(G729LspDecodeLsf(indices, nullptr, out), EngineNullPointer);
    EXPECT_EQ(G729LspDecodeLsf(indices, memory.data(), nullptr), EngineNullPointer);
    EXPECT_EQ(G729LspDecode(nullptr, memory.data(), out), EngineNullPointer);
    EXPECT_EQ(G729LspDecode(indices, nullptr, out), EngineNullPointer);
    EXPECT_EQ(G729LspDecode(indices, memory.data(), nullptr), EngineNullPointer);
    // A predictor of 2 with null memory reports a null pointer, so the pointers are checked before
    // the predictor range.
    EXPECT_EQ(G729LspPrevExtract(2, nullptr, startLsf), EngineNullPointer);
    EXPECT_EQ(G729LspPrevExtract(0, memory.data(), nullptr), EngineNullPointer);
    // Only predictors 0 and 1 are accepted; 2 and -1 are refused.
    EXPECT_EQ(G729LspPrevExtract(2, memory.data(), startLsf), EngineBadPitchLag);
    EXPECT_EQ(G729LspPrevExtract(-1, memory.data(), startLsf), EngineBadPitchLag);
    // The memory is unchanged after every refused call.
    EXPECT_EQ(memory, fresh);
  });
}

TEST(G729LspDecode, ErasedFramesPredictThePreviousLsfs)
{
  const float lsf[10] = { 0.3f, 0.55f, 0.9f, 1.2f, 1.4f, 1.75f, 2.0f, 2.3f, 2.6f, 2.8f };
  SlotOutputs outputs;
  ForEachSlot([&](int slot) {
    for (int32_t predictor = 0; predictor < 2; ++predictor) {
      std::vector<float> memory = FreshMemory();
      for (int erased = 0; erased < 2; ++erased) {
        const std::vector<float> before = memory;
        ASSERT_EQ(Checked([&] { return G729LspPrevExtract(predictor, memory.data(), lsf); }), EngineOk);
        // Extraction shifts the old rows down by one, exactly as the encoder's manual shift does.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 30, memory.begin() + 10));
        // Predicting from the new residual gives the LSFs back.
        for (int j = 0; j < 10; ++j) {
          // The prediction is the new residual times the predictor's sum term, plus each older row
          // times its moving-average coefficient. The coefficients are stored 40 per predictor and
          // 10 per row. The sum is formed in long double so that the 1e-6 check measures the
          // extraction alone.
          long double f = static_cast<long double>(memory[j]) * LspMaPredictorSum[10 * predictor + j];
          for (int k = 0; k < 4; ++k)
            f += static_cast<long double>(LspMaPredictor[40 * predictor + 10 * k + j]) * before[10 * k + j];
          EXPECT_NEAR(static_cast<double>(f), lsf[j], 1e-6) << j;
        }
      }
      // Only predictor 1's final memory is recorded for the comparison across slots.
      if (predictor == 1)
        outputs.Record(slot, memory.data(), memory.size() * sizeof(float));
    }
  });
  EXPECT_TRUE(outputs.AllIdentical());
}

TEST(G729LspQuantize, SilenceDescriptionsRoundTripThroughTheDecoder)
{
  ForEachSlot([&](int) {
    std::vector<float> encoderMemory = FreshMemory();
    std::vector<float> decoderMemory = FreshMemory();
    int frame = 0;
    for (const auto & q : SpeechLsp()) {
      // Every seventh frame is used: frames 0, 7, 14, and so on.
      if (frame++ % 7)
        continue;
      float lsf[10];
      for (int j = 0; j < 10; ++j)
        lsf[j] = std::acos(q[j]);
      float lsp[10], decoded[10];
      int32_t indices[3] = { -1, -1, -1 };
      const std::vector<float> before = encoderMemory;
      ASSERT_EQ(Checked([&] { return G729LspQuantize(lsf, encoderMemory.data(), lsp, indices); }), EngineOk);
      // The indices have fields of 1, 5 and 4 bits.
      ASSERT_TRUE(indices[0] == 0 || indices[0] == 1);
      ASSERT_TRUE(indices[1] >= 0 && indices[1] < 32);
      ASSERT_TRUE(indices[2] >= 0 && indices[2] < 16);
      // Unlike the cosine quantizer, this quantizer shifts its memory itself.
      EXPECT_TRUE(std::equal(before.begin(), before.begin() + 30, encoderMemory.begin() + 10));
      ASSERT_EQ(Checked([&] { return G729LspDecode(indices, decoderMemory.data(), decoded); }), EngineOk);
      // The decoder must rebuild the quantizer's pairs byte for byte, and end with the same
      // memory.
      EXPECT_TRUE(SameBytes(decoded, lsp, sizeof lsp));
      EXPECT_EQ(decoderMemory, encoderMemory);
    }
  });
}

TEST(G729LspQuantize, NullPointersAndBadInputs)
{
  ForEachSlot([](int) {
    std::vector<float> memory = FreshMemory();
    const std::vector<float> fresh = memory;
    float lsp[10];
    int32_t indices[3] = { -1, -1, -1 };
    EXPECT_EQ(G729LspQuantize(nullptr, memory.data(), lsp, indices), EngineNullPointer);
    EXPECT_EQ(G729LspQuantize(startLsf, memory.data(), lsp, nullptr), EngineNullPointer);
    EXPECT_EQ(G729LspQuantize(startLsf, nullptr, lsp, indices), EngineNullPointer);
    EXPECT_EQ(G729LspQuantize(startLsf, memory.data(), nullptr, indices), EngineNullPointer);
    EXPECT_EQ(memory, fresh);
    EXPECT_EQ(indices[0], -1);
    float nan[10];
    std::fill(nan, nan + 10, std::numeric_limits<float>::quiet_NaN());
    // An input made entirely of NaN must still give indices inside their fields.
    ASSERT_EQ(G729LspQuantize(nan, memory.data(), lsp, indices), EngineOk);
    EXPECT_TRUE(indices[0] == 0 || indices[0] == 1);
    EXPECT_TRUE(indices[1] >= 0 && indices[1] < 32);
    EXPECT_TRUE(indices[2] >= 0 && indices[2] < 16);
  });
}

TEST(G729LspDecode, SidIndicesOutsideTheirFieldsAreMasked)
{
  ForEachSlot([](int) {
    std::vector<float> wideMemory = FreshMemory();
    std::vector<float> maskedMemory = FreshMemory();
    // Each wide index reduces to its masked twin: -1 & 1 = 1, 36 & 31 = 4, and 89 & 15 = 9.
    const int32_t wide[3] = { -1, 32 + 4, 16 * 5 + 9 };
    const int32_t masked[3] = { 1, 4, 9 };
    float a[10], b[10];
    ASSERT_EQ(G729LspDecode(wide, wideMemory.data(), a), EngineOk);
    ASSERT_EQ(G729LspDecode(masked, maskedMemory.data(), b), EngineOk);
    EXPECT_TRUE(SameBytes(a, b, sizeof a));
    EXPECT_EQ(wideMemory, maskedMemory);
  });
}

TEST(G729LspDecode, EverySlotDecodesTheSameBits)
{
  SlotOutputs outputs;
  ForEachSlot([&](int slot) {
    std::vector<float> memory = FreshMemory();
    std::vector<float> all;
    for (int32_t k = 0; k < 64; ++k) {
      // Each iteration runs a speech decode, a silence decode and an extraction on one shared
      // memory. The indices are derived from k so that they vary across the fields.
      const int32_t speech[4] = { k & 1, (k * 37) & 127, (k * 11) & 31, (k * 7) & 31 };
      float lsf[10], lsp[10];
      ASSERT_EQ(G729LspDecodeLsf(speech, memory.data(), lsf), EngineOk);
      const int32_t sid[3] = { (k >> 1) & 1, (k * 5) & 31, (k * 3) & 15 };
      ASSERT_EQ(G729LspDecode(sid, memory.data(), lsp), EngineOk);
      ASSERT_EQ(G729LspPrevExtract(k & 1, memory.data(), lsf), EngineOk);
      all.insert(all.end(), lsf, lsf + 10);
      all.insert(all.end(), lsp, lsp + 10);
    }
    // The final memory is appended, so the slots must also agree on the state they leave.
    all.insert(all.end(), memory.begin(), memory.end());
    outputs.Record(slot, all.data(), all.size() * sizeof(float));
  });
  EXPECT_TRUE(outputs.AllIdentical());
}
