/*
 * Checks PDTMFDecoder against signals made by PTones and PDTMFEncoder. Tones turns a descriptor
 * into 16-bit samples, Mix averages two such signals, and Decode runs a fresh decoder over the
 * whole buffer. The tests cover which tone sets and durations give a digit, every digit from the
 * encoder, and a digit whose samples span two Decode calls on one decoder.
 */
#include "pbase/audio/PDTMFDecoder.h"

#include "pbase/audio/PDTMFEncoder.h"
#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tones from a descriptor, at a volume of 1 to 100.
std::vector<short> Tones(const char * descriptor)
{
  PTones tones;
  // A descriptor that fails to generate fails the test, but its samples are still returned and
  // decoded.
  EXPECT_TRUE(tones.Generate(descriptor)) << descriptor;
  return std::vector<short>(static_cast<const short *>(tones), static_cast<const short *>(tones) + tones.GetSize());
}

std::string Decode(const std::vector<short> & samples)
{
  // A new decoder for each call keeps run state from leaking between cases.
  PDTMFDecoder decoder;
  return static_cast<const char *>(decoder.Decode(samples.data(), static_cast<PINDEX>(samples.size())));
}

std::vector<short> Mix(const std::vector<short> & a, const std::vector<short> & b)
{
  // Halving the sum keeps it inside a short: 30000 and 30000 give 60000, stored as 30000; past the
  // shorter input, the missing samples count as 0.
  std::vector<short> mixed(std::max(a.size(), b.size()));
  for (size_t i = 0; i < mixed.size(); ++i)
    mixed[i] = static_cast<short>(((i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0)) / 2);
  return mixed;
}

TEST(PDTMFDecoderTest, ToneSetsAndRuns)
{
  struct Case
  {
    const char * descriptor;
    const char * digits;
  };
  const Case cases[] = {
    { "697+1209:0.1", "1" },
    { "941+1477:0.1", "#" },
    { "941+1633:0.1", "D" },
    { "20%852+1336:0.1", "8" },
    { "697+1209:0.06", "" },                // shorter than 521 samples
    { "697+1209:3", "1" },                  // held: once
    { "697+1209:0.1-0.1-0.1-0.1-0.1", "111" },
    { "697:0.2", "" },                      // one frequency is no digit
    { "1100:0.2", "X" },                    // the fax calling tone
    { "400+480:0.5", "" },
  };
  for (const Case & c : cases)
    EXPECT_EQ(c.digits, Decode(Tones(c.descriptor))) << c.descriptor;

  // Each input is halved, so both tone sets reach the decoder at half their level.
  EXPECT_EQ("", Decode(Mix(Tones("697+1209:0.2"), Tones("770:0.2")))) << "three frequencies";
  EXPECT_EQ("X", Decode(Mix(Tones("697+1209:0.2"), Tones("1100:0.2")))) << "the calling tone wins";
  EXPECT_EQ("", Decode(std::vector<short>(4000, 0)));
}

TEST(PDTMFDecoderTest, EveryDigitAtFullScale)
{
  const char digits[] = "0123456789ABCD*#";
  for (const char * digit = digits; *digit != '\0'; ++digit) {
    PDTMFEncoder encoder;
    encoder.AddTone(*digit, 100);
    encoder.Silence(50);
    EXPECT_EQ(std::string(1, *digit),
              Decode(std::vector<short>(static_cast<const short *>(encoder),
                                        static_cast<const short *>(encoder) + encoder.GetSize())));
  }
}

// The digit is reported by the call in which its 521st sample of an
// unchanged tone set falls, and traced.
TEST(PDTMFDecoderTest, ADigitStraddlingTwoCallsIsReportedOnce)
{
  const std::vector<short> tone = Tones("770+1477:0.15");
  PDTMFDecoder probe;
  size_t reportedAt = 0;
  // Feeding one sample per call finds the index of the sample whose call reports the digit; index
  // 0 doubles as not found.
  for (size_t i = 0; i < tone.size() && reportedAt == 0; ++i)
    if (!probe.Decode(&tone[i], 1).IsEmpty())
      reportedAt = i;
  ASSERT_GT(reportedAt, size_t(PDTMFDecoder::MinimumRun - 1));

  // Splitting at reportedAt puts that sample in the second call, and splitting one later puts it
  // in the first; the trace must show exactly one report either way.
  for (size_t split : { reportedAt, reportedAt + 1 }) {
    PDTMFDecoder decoder;
    TraceCapture trace(3);
    const PString first = decoder.Decode(tone.data(), static_cast<PINDEX>(split));
    const PString second = decoder.Decode(tone.data() + split, static_cast<PINDEX>(tone.size() - split));
    EXPECT_EQ(split > reportedAt ? "6" : "", std::string(first)) << split;
    EXPECT_EQ(split > reportedAt ? "" : "6", std::string(second)) << split;
    EXPECT_EQ("DTMF\tDetected '6' in PCM-16 stream\n", trace.Text());
  }
  PDTMFDecoder decoder;
  EXPECT_TRUE(decoder.Decode(nullptr, 100).IsEmpty());
}

} // namespace
