/*
 * Checks the transcoder factory's registry against a table of 22 pairs, each converting a codec to
 * or from 16-bit linear PCM, with the class each pair must create. The tests compare the
 * registered keys with the table and create every pair twice to see fresh objects of the right
 * class. They also get null for unregistered pairs and show that a second registration for a key
 * neither replaces nor removes the first.
 */
#include "tel/codec/Transcoder.h"

#include "tel/StandardFormats.h"
#include "tel/codec/g711codec.h"
#include "tel/codec/g723codec_dsp.h"
#include "tel/codec/g726codec.h"
#include "tel/codec/g729codec_dsp.h"
#include "tel/codec/gsmcodec.h"
#include "tel/codec/ilbccodec.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

namespace {

// True when the object is a Transcoder or derives from one; a null pointer gives false.
template <class Transcoder>
bool IsA(const TelTranscoder * transcoder)
{
  return dynamic_cast<const Transcoder *>(transcoder) != nullptr;
}

// The system's transcoders: which class each registered pair makes.
const struct
{
  const TelMediaFormat & (*input)();
  const TelMediaFormat & (*output)();
  // A class check for the object that the row's pair creates, using one IsA instantiation per row.
  bool (*made)(const TelTranscoder *);
} rows[] = {
  {GetTelG711uLaw, GetTelPCM16, IsA<Tel_G711_uLaw_PCM>},
  {GetTelPCM16, GetTelG711uLaw, IsA<Tel_PCM_G711_uLaw>},
  {GetTelG711ALaw, GetTelPCM16, IsA<Tel_G711_ALaw_PCM>},
  {GetTelPCM16, GetTelG711ALaw, IsA<Tel_PCM_G711_ALaw>},
  {GetTelG7231, GetTelPCM16, IsA<Tel_DSP_G723_PCM>},
  {GetTelPCM16, GetTelG7231, IsA<Tel_DSP_PCM_G723>},
  {GetTelG729, GetTelPCM16, IsA<Tel_DSP_G729_PCM>},
  {GetTelPCM16, GetTelG729, IsA<Tel_DSP_PCM_G729>},
  {GetTelGSM0610, GetTelPCM16, IsA<Tel_GSM0610_PCM>},
  {GetTelPCM16, GetTelGSM0610, IsA<Tel_PCM_GSM0610>},
  {GetTelG726_40k, GetTelPCM16, IsA<Tel_G726_40_PCM>},
  {GetTelPCM16, GetTelG726_40k, IsA<Tel_PCM_G726_40>},
  {GetTelG726_32k, GetTelPCM16, IsA<Tel_G726_32_PCM>},
  {GetTelPCM16, GetTelG726_32k, IsA<Tel_PCM_G726_32>},
  {GetTelG726_24k, GetTelPCM16, IsA<Tel_G726_24_PCM>},
  {GetTelPCM16, GetTelG726_24k, IsA<Tel_PCM_G726_24>},
  {GetTelG726_16k, GetTelPCM16, IsA<Tel_G726_16_PCM>},
  {GetTelPCM16, GetTelG726_16k, IsA<Tel_PCM_G726_16>},
  {GetTeliLBC13k3, GetTelPCM16, IsA<Tel_iLBC_13k3_PCM>},
  {GetTelPCM16, GetTeliLBC13k3, IsA<Tel_PCM_iLBC_13k3>},
  {GetTeliLBC15k2, GetTelPCM16, IsA<Tel_iLBC_15k2_PCM>},
  {GetTelPCM16, GetTeliLBC15k2, IsA<Tel_PCM_iLBC_15k2>},
};

std::unique_ptr<TelTranscoder> Make(const TelMediaFormat & input, const TelMediaFormat & output)
{
  // Hands the factory's result to a unique_ptr so each caller frees it; null means the pair is not
  // registered.
  return std::unique_ptr<TelTranscoder>(TelTranscoderFactory::CreateInstance(TelMediaFormatPair(input, output)));
}

TEST(TranscoderRegistrationTest, TheProgramStartsWithExactlyTheTwentyTwoPairs)
{
  // Pairs are compared as name sets, so registration order does not matter, but any missing or
  // extra key fails.
  std::set<std::pair<std::string, std::string>> expected;
  for (const auto & row : rows)
    expected.insert({static_cast<const char *>(row.input()), static_cast<const char *>(row.output())});
  std::set<std::pair<std::string, std::string>> registered;
  for (const TelMediaFormatPair & key : TelTranscoderFactory::GetKeyList())
    registered.insert({static_cast<const char *>(key.GetInputFormat()), static_cast<const char *>(key.GetOutputFormat())});
  EXPECT_EQ(22u, expected.size());
  EXPECT_EQ(expected, registered);
}

TEST(TranscoderRegistrationTest, EachPairMakesANewTranscoderOfItsClass)
{
  for (const auto & row : rows) {
    std::unique_ptr<TelTranscoder> first = Make(row.input(), row.output());
    std::unique_ptr<TelTranscoder> second = Make(row.input(), row.output());
    ASSERT_NE(nullptr, first) << row.input() << " -> " << row.output();
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(row.made(first.get())) << row.input() << " -> " << row.output();
    EXPECT_TRUE(row.made(second.get()));
  }
}

TEST(TranscoderRegistrationTest, PairsWithoutLinearPCMOrOfOtherFormatsHaveNoTranscoder)
{
  // Only pairs with PCM-16 on one side are registered, so uLaw to G.729, PCM-16 to itself and the
  // other linear rates give null.
  EXPECT_EQ(nullptr, Make(GetTelG711uLaw(), GetTelG729()));
  EXPECT_EQ(nullptr, Make(GetTelPCM16(), GetTelPCM16()));
  EXPECT_EQ(nullptr, Make(GetTelLinear16Mono16kHz(), GetTelPCM16()));
  EXPECT_EQ(nullptr, Make(GetTelPCM16(), GetTelLinear16Mono32kHz()));
  EXPECT_EQ(nullptr, Make(GetTelRFC2833(), GetTelPCM16()));
}

TEST(TranscoderRegistrationTest, ASecondWorkerForAPairLeavesTheFirstInPlace)
{
  {
    // Registers an ALaw encoder under the uLaw decoder's key; while this worker exists, the
    // factory still makes the uLaw decoder.
    TelTranscoderFactory::Worker<Tel_PCM_G711_ALaw> second(TelMediaFormatPair(GetTelG711uLaw(), GetTelPCM16()));
    EXPECT_TRUE(IsA<Tel_G711_uLaw_PCM>(Make(GetTelG711uLaw(), GetTelPCM16()).get()));
  }
  // Its going takes nothing away either.
  EXPECT_TRUE(IsA<Tel_G711_uLaw_PCM>(Make(GetTelG711uLaw(), GetTelPCM16()).get()));
  // The key count is unchanged after the extra worker is gone.
  EXPECT_EQ(22u, TelTranscoderFactory::GetKeyList().size());
}

} // namespace
