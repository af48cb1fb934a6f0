/*
 * Checks the G.711 u-law and A-law sample conversions and the transcoders built on them. It covers
 * fixed input and output pairs, a round trip of every 8-bit code, the segment search, the four
 * factory-made transcoder directions with their frame sizes, and whole RTP frames decoded and
 * encoded again. Last, it compares against sox over every code and every 16-bit value. The sox
 * tests write raw files into a temporary directory of their own, run /usr/bin/sox there and read
 * its output back.
 */
#include "tel/codec/g711codec.h"

#include "common/host_command.h"
#include "common/temp_directory.h"
#include "pbase/runtime/trace_capture.h"
#include "tel/StandardFormats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(G711Test, KnownValuesOfBothLaws)
{
  // One conversion call: the function to call, a label for failure messages, the argument and the
  // value the call must return.
  struct Case
  {
    int (*convert)(int);
    const char * name;
    int input;
    int output;
  };
  const Case cases[] = {
    { G711_Linear2uLaw, "linear to u-law", 0, 0xFF },
    { G711_Linear2uLaw, "linear to u-law", 32767, 0x80 },
    { G711_Linear2uLaw, "linear to u-law", -32768, 0x00 },
    { G711_Linear2uLaw, "linear to u-law", 100000, 0x80 },   // beyond 16 bits: clipped
    { G711_uLaw2Linear, "u-law to linear", 0xFF, 0 },
    { G711_uLaw2Linear, "u-law to linear", 0x7F, 0 },
    { G711_uLaw2Linear, "u-law to linear", 0x80, 32124 },
    { G711_uLaw2Linear, "u-law to linear", 0x00, -32124 },
    { G711_Linear2ALaw, "linear to A-law", 0, 0xD5 },
    { G711_Linear2ALaw, "linear to A-law", -1, 0x55 },
    { G711_Linear2ALaw, "linear to A-law", 32767, 0xAA },
    { G711_Linear2ALaw, "linear to A-law", -32768, 0x2A },
    { G711_Linear2ALaw, "linear to A-law", -100000, 0x2A },
    { G711_ALaw2Linear, "A-law to linear", 0xD5, 8 },
    { G711_ALaw2Linear, "A-law to linear", 0x55, -8 },
    { G711_ALaw2Linear, "A-law to linear", 0xAA, 32256 },
    { G711_ALaw2Linear, "A-law to linear", 0x2A, -32256 },
  };
  // Each row is checked on its own, so one wrong value does not hide the others.
  for (const Case & c : cases)
    EXPECT_EQ(c.output, c.convert(c.input)) << c.name << " of " << c.input;
}

TEST(G711Test, EveryCodeSurvivesARoundTrip)
{
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(code, G711_Linear2ALaw(G711_ALaw2Linear(code))) << code;
    // 0x7F is the one u-law code expected not to come back as itself: the table above has it
    // decode to 0, and 0 encodes to 0xFF.
    EXPECT_EQ(code == 0x7F ? 0xFF : code, G711_Linear2uLaw(G711_uLaw2Linear(code))) << code;
  }
}

TEST(G711Test, SegmentSearchFindsTheFirstEndAtOrAboveTheValue)
{
  // The ends must be in ascending order; the expected result is the index of the first end at or
  // above the value, or the count of ends when the value lies above all of them, as 41 giving 3
  // shows.
  const short ends[] = { 10, 20, 40 };
  EXPECT_EQ(0, G711_SegmentSearch(-5, ends, 3));
  EXPECT_EQ(0, G711_SegmentSearch(10, ends, 3));
  EXPECT_EQ(1, G711_SegmentSearch(11, ends, 3));
  EXPECT_EQ(2, G711_SegmentSearch(40, ends, 3));
  EXPECT_EQ(3, G711_SegmentSearch(41, ends, 3));
}

// ------------------------------------------------------------ transcoders

TEST(G711TranscoderTest, EachDirectionIsMadeByTheFactoryWithItsTrace)
{
  // The two getters name the direction; the trace is the line the factory must log, and the sizes
  // are the optimal frame sizes for the input side (true) and the output side (false).
  struct Case
  {
    const TelMediaFormat & (*input)();
    const TelMediaFormat & (*output)();
    const char * trace;
    PINDEX inputSize;
    PINDEX outputSize;
  };
  const Case cases[] = {
    { GetTelG711uLaw, GetTelPCM16, "Codec\tG711-uLaw-64k decoder created", 160, 320 },
    { GetTelPCM16, GetTelG711uLaw, "Codec\tG711-uLaw-64k encoder created", 320, 160 },
    { GetTelG711ALaw, GetTelPCM16, "Codec\tG711-ALaw-64k decoder created", 160, 320 },
    { GetTelPCM16, GetTelG711ALaw, "Codec\tG711-ALaw-64k encoder created", 320, 160 },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.trace);
    // Captures trace output up to level 3 for this pass only, so that the factory's "created" line
    // can be searched for.
    TraceCapture trace(3);
    std::unique_ptr<TelTranscoder> codec(TelTranscoder::Create(c.input(), c.output()));
    ASSERT_NE(nullptr, codec);
    EXPECT_NE(std::string::npos, trace.Text().find(c.trace));
    // 160 code bytes and 320 bytes of 16-bit samples hold the same 160 samples, so the expected
    // sizes swap with the direction.
    EXPECT_EQ(c.inputSize, codec->GetOptimalDataFrameSize(true));
    EXPECT_EQ(c.outputSize, codec->GetOptimalDataFrameSize(false));
  }
}

TEST(G711TranscoderTest, AFrameOfCodesBecomesAFrameOfSamplesAndBack)
{
  // A 160-byte A-law frame with payload type 8, filled with codes that vary from byte to byte.
  RTP_DataFrame aLaw(160);
  aLaw.SetPayloadType(8);
  for (PINDEX i = 0; i < 160; ++i)
    aLaw.GetPayloadPtr()[i] = static_cast<BYTE>(i * 7 + 3);

  Tel_G711_ALaw_PCM decoder;
  RTP_DataFrameList linear;
  // ConvertFrames puts its output into a list; only the first frame is checked: 320 bytes with the
  // internal payload type 127.
  ASSERT_TRUE(decoder.ConvertFrames(aLaw, linear));
  ASSERT_EQ(320, linear[0].GetPayloadSize());
  EXPECT_EQ(127, linear[0].GetPayloadType());
  std::vector<short> samples(160);
  std::memcpy(samples.data(), linear[0].GetPayloadPtr(), 320);
  for (PINDEX i = 0; i < 160; ++i)
    ASSERT_EQ(G711_ALaw2Linear(i * 7 + 3), samples[i]) << i;

  // An odd byte at the end is not a sample.
  Tel_PCM_G711_ALaw encoder;
  // 321 bytes are 160 whole samples plus one stray byte, which the encoder must drop, giving 160
  // codes.
  RTP_DataFrame odd(321);
  std::memcpy(odd.GetPayloadPtr(), linear[0].GetPayloadPtr(), 320);
  odd.SetPayloadType(127);
  RTP_DataFrameList back;
  ASSERT_TRUE(encoder.ConvertFrames(odd, back));
  ASSERT_EQ(160, back[0].GetPayloadSize());
  EXPECT_EQ(8, back[0].GetPayloadType());
  // The codes match the original ones only because every A-law code survives a round trip, as
  // EveryCodeSurvivesARoundTrip checks.
  EXPECT_EQ(0, std::memcmp(aLaw.GetPayloadPtr(), back[0].GetPayloadPtr(), 160));

  Tel_PCM_G711_uLaw uEncoder;
  Tel_G711_uLaw_PCM uDecoder;
  // Convert writes into a single frame; these start with no payload and must be sized by the
  // calls, as the 320 checked below shows.
  RTP_DataFrame uLaw(0);
  RTP_DataFrame again(0);
  ASSERT_TRUE(uEncoder.Convert(linear[0], uLaw));
  ASSERT_TRUE(uDecoder.Convert(uLaw, again));
  ASSERT_EQ(320, again.GetPayloadSize());
  short first;
  std::memcpy(&first, again.GetPayloadPtr(), sizeof(first));
  // Only the first sample is checked, against the same round trip through the per-sample
  // functions.
  EXPECT_EQ(G711_uLaw2Linear(G711_Linear2uLaw(samples[0])), first);
}

// ------------------------------------------------------------ against sox

// Runs sox on files of a directory of the test's own.
class SoxTest : public ::testing::Test
{
  protected:
    // Runs sox with the arguments in the directory; false when it did not
    // end well within its time.
    bool RunSox(const std::string & arguments)
    {
      // RunHostCommand gives the exit code; per the message below, 127 means sox is not installed
      // and -1 that it did not end in time.
      const int exitCode = RunHostCommand("/usr/bin/sox " + arguments, m_directory.Path());
      EXPECT_EQ(0, exitCode) << "sox " << arguments
                             << " (127: not installed, -1: did not end; scripts/setup.sh installs it)";
      return exitCode == 0;
    }

    template <typename T>
    void WriteFile(const std::string & name, const std::vector<T> & values)
    {
      // Writes the values' bytes as they lie in memory; the sox arguments read 16-bit files as
      // little-endian (-L).
      std::ofstream file(m_directory.File(name), std::ios::binary);
      file.write(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(T));
    }

    template <typename T>
    std::vector<T> ReadFile(const std::string & name)
    {
      std::ifstream file(m_directory.File(name), std::ios::binary);
      // Reads the whole file into a string first; trailing bytes that do not fill a whole T are
      // dropped by the division on the next line.
      const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      std::vector<T> values(bytes.size() / sizeof(T));
      std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
      return values;
    }

    // Every code of the law decoded by sox equals ours.
    void CompareDecoding(const char * law, int (*decode)(int))
    {
      // All 256 codes in order, so that decoded[code] lines up with code.
      std::vector<BYTE> codes(256);
      for (int code = 0; code < 256; ++code)
        codes[code] = static_cast<BYTE>(code);
      WriteFile("codes.raw", codes);
      // 8-bit codes of the law in, signed 16-bit little-endian samples out, at 8000 Hz mono;
      // anything but 256 samples fails the test.
      ASSERT_TRUE(RunSox(std::string("-t raw -e ") + law + " -b 8 -c 1 -r 8000 codes.raw "
                         "-t raw -e signed-integer -b 16 -L decoded.raw"));
      const std::vector<short> decoded = ReadFile<short>("decoded.raw");
      ASSERT_EQ(256u, decoded.size());
      for (int code = 0; code < 256; ++code)
        ASSERT_EQ(decoded[code], decode(code)) << law << " code " << code;
    }

    // Every 16-bit value encoded by us equals sox's code for the value with
    // the low bits the law drops cleared: sox rounds them where the law
    // shifts them off, and -D keeps it from dithering.
    void CompareEncoding(const char * law, int droppedBits, int (*encode)(int))
    {
      // The mask clears the low droppedBits bits: with 2, 7 becomes 4 and -5 becomes -8, since ~3
      // clears the two low bits in two's complement. Index x + 32768 maps -32768 ... 32767 onto 0
      // ... 65535.
      std::vector<short> samples(65536);
      for (int x = -32768; x < 32768; ++x)
        samples[x + 32768] = static_cast<short>(x & ~((1 << droppedBits) - 1));
      WriteFile("linear.raw", samples);
      ASSERT_TRUE(RunSox(std::string("-D -t raw -e signed-integer -b 16 -L -c 1 -r 8000 linear.raw "
                                     "-t raw -e ") + law + " -b 8 encoded.raw"));
      const std::vector<BYTE> encoded = ReadFile<BYTE>("encoded.raw");
      ASSERT_EQ(65536u, encoded.size());
      // Our encoder gets the unmasked x; it must still give sox's code for the masked value,
      // because it shifts those bits off.
      for (int x = -32768; x < 32768; ++x)
        ASSERT_EQ(encoded[x + 32768], encode(x)) << law << " value " << x;
    }

    TempDirectory m_directory;
};

TEST_F(SoxTest, DecodingMatchesSoxForEveryCode)
{
  CompareDecoding("u-law", G711_uLaw2Linear);
  CompareDecoding("a-law", G711_ALaw2Linear);
}

TEST_F(SoxTest, EncodingMatchesSoxForEveryValue)
{
  // The dropped bit counts are 2 for u-law and 3 for A-law, as passed to the mask.
  CompareEncoding("u-law", 2, G711_Linear2uLaw);
  CompareEncoding("a-law", 3, G711_Linear2ALaw);
}

} // namespace
