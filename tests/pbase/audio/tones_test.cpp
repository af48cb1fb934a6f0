/*
 * Checks the tone generator and the DTMF encoder built on it by comparing their 16-bit samples, at
 * 8000 per second, with values worked out from the sine table. Generate parses a text descriptor
 * into segments and appends them, so a descriptor that fails keeps the segments parsed before the
 * error. Tone segments that follow one another continue one waveform, while silence restarts it.
 */
#include "pbase/audio/PDTMFEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// Copies samples start to start+count, clamped to the array's size; with the default count,
// Samples(half, 1600) of 2400 samples gives the last 800.
std::vector<short> Samples(const PTones & tones, PINDEX start = 0, PINDEX count = PMaxIndex)
{
  const PINDEX end = count == PMaxIndex ? tones.GetSize() : std::min(tones.GetSize(), start + count);
  return std::vector<short>(static_cast<const short *>(tones) + start, static_cast<const short *>(tones) + end);
}

bool AllZero(const std::vector<short> & samples)
{
  return std::all_of(samples.begin(), samples.end(), [](short s) { return s == 0; });
}

short Peak(const std::vector<short> & samples)
{
  short peak = 0;
  for (short s : samples)
    peak = std::max<short>(peak, static_cast<short>(std::abs(s)));
  return peak;
}

TEST(PTonesTest, SineTableQuadrants)
{
  // 8000 is a whole turn and the result is about 1000 times the sine: 1000 is 45 degrees and gives
  // 707, 2000 gives the peak 999, and 6000 gives -999.
  const std::pair<int, int> values[] = {
    { 0, 0 }, { 1, 0 }, { 2, 1 }, { 1000, 707 }, { 1999, 999 }, { 2000, 999 }, { 3000, 706 },
    { 3999, 0 }, { 4000, 0 }, { 5000, -707 }, { 6000, -999 }, { 7999, 0 },
  };
  for (const auto & value : values)
    EXPECT_EQ(value.second, PTones::ToneSine(value.first)) << value.first;
}

TEST(PTonesTest, SampleCounts)
{
  // A zero duration gives the shortest length holding whole cycles of every frequency, so 8
  // samples are one 1000 Hz cycle and 80 are one 100 Hz cycle.
  EXPECT_EQ(200u, PTones::SampleCount(0, 440, 480)) << "11 and 12 whole cycles";
  EXPECT_EQ(8u, PTones::SampleCount(0, 1000, 0));
  EXPECT_EQ(80u, PTones::SampleCount(0, 1000, 100));
  EXPECT_EQ(800u, PTones::SampleCount(100, 440, 480));
  // Counted in 64 bits: ten hours neither wrap nor come out short.
  EXPECT_EQ(288000000ull, PTones::SampleCount(36000000, 440, 0));
  EXPECT_EQ(34359738360ull, PTones::SampleCount(4294967295u, 440, 0));
}

TEST(PTonesTest, DescriptorGivesToneThenSilence)
{
  PTones tones;
  // Two seconds of tone and four of silence: 6 × 8000 = 48000 samples, with the silence starting
  // at 16000.
  ASSERT_TRUE(tones.Generate("440+480:2-4"));
  ASSERT_EQ(48000, tones.GetSize());
  EXPECT_TRUE(AllZero(Samples(tones, 16000)));
  // Sample n: (sin(440 n) + sin(480 n)) / 2 at full volume, × 100 × 100 / 305.
  for (int n : { 1, 7, 123, 15999 }) {
    const int expected = (PTones::ToneSine(440 * n % 8000) + PTones::ToneSine(480 * n % 8000)) / 2 * 10000 / 305;
    EXPECT_EQ(expected, tones[n]) << n;
  }
  EXPECT_EQ(0, tones[0]);
}

TEST(PTonesTest, MalformedDescriptorsAreRefused)
{
  // Refused are volumes of 0 and 101, frequencies of 10 and 2500 Hz, modulations of 4 and 600 Hz,
  // stray or doubled slashes, and missing or non-numeric parts.
  const char * refused[] = {
    "", "0%440:1", "101%440:1", "%440:1", "440", "440:", "440:  ", "2500:1", "10:1", "1000x600:1",
    "1000x4:1", "440+2500:1", "/440:1", "440:1/", "440:1//480:1", "50%:1", ":1", "440:nan", "440:1-nan",
  };
  for (const char * descriptor : refused) {
    PTones tones;
    EXPECT_FALSE(tones.Generate(descriptor)) << '"' << descriptor << '"';
  }
}

TEST(PTonesTest, SegmentsBeforeAnErrorStay)
{
  PTones tones;
  // The one-second tone stays while the 61-second silence is refused; the next Generate appends
  // 4000 more samples instead of starting over.
  EXPECT_FALSE(tones.Generate("440:1-61"));
  EXPECT_EQ(8000, tones.GetSize());
  EXPECT_FALSE(tones.Generate("440:0.5/2500:1"));
  EXPECT_EQ(12000, tones.GetSize());
}

TEST(PTonesTest, VolumeDurationsAndOperations)
{
  PTones half;
  ASSERT_TRUE(half.Generate("50%1000:0.1-0.1-0.1"));
  ASSERT_EQ(2400, half.GetSize());
  // 999 at 50% volume: 999 × 50 × 100 / 305 = 16377.
  EXPECT_EQ(999 * 50 * 100 / 305, Peak(Samples(half, 0, 800)));
  EXPECT_TRUE(AllZero(Samples(half, 800, 800)));
  EXPECT_EQ(999 * 50 * 100 / 305, Peak(Samples(half, 1600)));
  // Silence resets the phase: both tone segments start alike.
  EXPECT_EQ(Samples(half, 0, 800), Samples(half, 1600));

  PTones zero;
  ASSERT_TRUE(zero.Generate("1000:0"));
  EXPECT_EQ(8, zero.GetSize()) << "one whole cycle, not nothing";
  ASSERT_TRUE(zero.Silence(0));
  EXPECT_EQ(8, zero.GetSize());

  // The constructor's 50 scales every segment too, so the expected value multiplies by the
  // descriptor's 100 and by this 50; the 100 Hz sine, lifted to 0..2000 and halved, scales the
  // tone between 0 and 1.
  PTones modulated(50);
  ASSERT_TRUE(modulated.Generate(" 1000 x 100 : 0.01 "));
  ASSERT_EQ(80, modulated.GetSize());
  for (int n : { 1, 3, 42 }) {
    const int value = PTones::ToneSine(1000 * n % 8000) * (PTones::ToneSine(100 * n) + 1000) / 2000;
    EXPECT_EQ(value * 100 * 50 / 305, modulated[n]) << n;
  }

  PTones single;
  // Each 10 ms segment is 80 samples; '*' and 29 Hz are refused, so two segments make 160.
  EXPECT_TRUE(single.AddSegment('-', 697, 0, 10, 100));
  EXPECT_FALSE(single.AddSegment('*', 697, 0, 10, 100));
  EXPECT_FALSE(single.AddSegment('-', 29, 0, 10, 100));
  EXPECT_TRUE(single.AddSegment('-', 2000, 0, 10, 100));
  EXPECT_EQ(160, single.GetSize());
}

// Counted in 64 bits: ten minutes of silence are 4,800,000 samples, not the
// half a million that 32 bits would leave.
TEST(PTonesTest, LongSegmentsAreNotCutShort)
{
  PTones tones;
  ASSERT_TRUE(tones.Silence(600000));
  EXPECT_EQ(4800000, tones.GetSize());
  // That many milliseconds would be over 34 billion samples; the refusal leaves the size
  // unchanged.
  EXPECT_FALSE(tones.AddSegment('-', 440, 0, 4294967295u, 100)) << "more than an array holds";
  EXPECT_EQ(4800000, tones.GetSize());
}

TEST(PTonesTest, RepeatedSegmentsContinueTheWaveform)
{
  PTones twice;
  ASSERT_TRUE(twice.AddSegment('-', 440, 0, 100, 100));
  ASSERT_TRUE(twice.AddSegment('-', 440, 0, 100, 100));
  PTones once;
  ASSERT_TRUE(once.AddSegment('-', 440, 0, 200, 100));
  EXPECT_EQ(Samples(once), Samples(twice));
}

TEST(PTonesTest, SamplesPrintUnsignedAndReadSigned)
{
  PTones tones;
  tones.SetSize(2);
  tones[0] = -1;
  tones[1] = 300;
  std::ostringstream printed;
  // -1 prints as unsigned 16-bit, 65535, and an index past the end prints 0.
  tones.PrintElementOn(printed, 0);
  printed << ' ';
  tones.PrintElementOn(printed, 1);
  printed << ' ';
  tones.PrintElementOn(printed, 5);
  EXPECT_EQ("65535 300 0", printed.str());

  std::istringstream input("-32768 32767 40000 12");
  // Reading stops at 40000, which a short cannot hold, so only the two values before it are kept.
  tones.ReadFrom(input);
  EXPECT_EQ((std::vector<short>{ -32768, 32767 }), Samples(tones));
  std::istringstream low("-32769");
  tones.ReadElementFrom(low, 0);
  EXPECT_TRUE(low.fail());
  EXPECT_EQ(-32768, tones[0]);
}

TEST(PDTMFEncoderTest, DigitsAreDualTonesBackToBack)
{
  // Each known digit gives 800 samples of its frequency pair; 'e' adds nothing.
  PDTMFEncoder encoder("1a#e", 100);
  ASSERT_EQ(2400, encoder.GetSize()) << "e adds nothing";
  const unsigned pairs[][2] = { { 697, 1209 }, { 697, 1633 }, { 941, 1477 } };
  for (int digit = 0; digit < 3; ++digit) {
    PTones alone;
    alone.AddSegment('+', pairs[digit][0], pairs[digit][1], 100, 100);
    EXPECT_EQ(Samples(alone), Samples(encoder, digit * 800, 800)) << digit;
  }

  PDTMFEncoder repeated("55", 100);
  PTones held;
  held.AddSegment('+', 770, 1336, 200, 100);
  EXPECT_EQ(Samples(held), Samples(repeated)) << "one waveform across both tones";

  EXPECT_EQ(0, PDTMFEncoder().GetSize());
  EXPECT_EQ(0, PDTMFEncoder(nullptr, 100).GetSize());
  PDTMFEncoder keys;
  keys.AddTone('*', 50);
  keys.AddTone('x', 50);
  EXPECT_EQ(400, keys.GetSize());
}

} // namespace
