#include "tel/codec/gsmcodec.h"

#include "common/host_command.h"
#include "common/temp_directory.h"
#include "pbase/runtime/trace_capture.h"
#include "tel/StandardFormats.h"
#include "tel/codec/codec_files.h"

#include <gsm/gsm.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const int GSM = 3;
const int PCM = 127;

// Converts one packet; the output payload, empty when it failed.
std::vector<BYTE> Convert(TelTranscoder & codec, const std::vector<BYTE> & payload, int payloadType)
{
  RTP_DataFrame output(0);
  if (!codec.Convert(PayloadFrame(payload, payloadType), output))
    return std::vector<BYTE>();
  return Payload(output);
}

std::vector<BYTE> SampleBytes(const std::vector<short> & samples, size_t first, size_t count)
{
  const BYTE * bytes = reinterpret_cast<const BYTE *>(samples.data() + first);
  return std::vector<BYTE>(bytes, bytes + count * sizeof(short));
}

TEST(GSMTranscoderTest, PayloadSizesGiveWholeFrames)
{
  Tel_GSM0610_PCM decoder;
  std::vector<BYTE> frame(33, 0);
  frame[0] = 0xD0;   // the GSM signature nibble

  struct Case
  {
    size_t input;
    size_t output;
  };
  // 65 bytes are one two-frame WAV block; 66 two frames; 40 a frame and a
  // piece of one, decoded padded with zeros.
  for (const Case & c : { Case{ 33, 320 }, Case{ 65, 640 }, Case{ 66, 640 }, Case{ 40, 640 }, Case{ 132, 1280 } }) {
    std::vector<BYTE> payload;
    while (payload.size() < c.input)
      payload.insert(payload.end(), frame.begin(), frame.end());
    payload.resize(c.input);
    EXPECT_EQ(c.output, Convert(decoder, payload, GSM).size()) << c.input << " bytes";
  }

  RTP_DataFrame silence(0);
  RTP_DataFrame output(0);
  ASSERT_TRUE(decoder.Convert(silence, output));
  EXPECT_EQ(std::vector<BYTE>(320, 0), Payload(output));
}

TEST(GSMTranscoderTest, EncoderPadsTheLastPieceWithZeros)
{
  std::vector<short> samples(320);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<short>((i * 997) % 16000 - 8000);
  std::vector<short> padded(samples);
  std::fill(padded.begin() + 200, padded.end(), 0);

  Tel_PCM_GSM0610 shortEncoder;
  Tel_PCM_GSM0610 paddedEncoder;
  const std::vector<BYTE> fromPiece = Convert(shortEncoder, SampleBytes(samples, 0, 200), PCM);
  const std::vector<BYTE> fromPadded = Convert(paddedEncoder, SampleBytes(padded, 0, 320), PCM);
  ASSERT_EQ(66u, fromPiece.size());
  EXPECT_EQ(fromPadded, fromPiece);
}

// A transcoder whose libgsm coder could not be made.
class CoderlessDecoder : public Tel_GSM0610_PCM
{
  public:
    CoderlessDecoder()
    {
      gsm_destroy(m_gsm);
      m_gsm = nullptr;
    }
};

TEST(GSMTranscoderTest, WithoutACoderConversionsFailWithATrace)
{
  CoderlessDecoder decoder;
  TraceCapture trace(1);
  for (size_t size : { 33, 65 })
    EXPECT_TRUE(Convert(decoder, std::vector<BYTE>(size, 0xD0), GSM).empty()) << size;
  EXPECT_NE(std::string::npos, trace.Text().find("GSM0610 has no coder")) << trace.Text();
}

// ------------------------------------------------------------ libgsm's tools and sox

class GSMPeerTest : public ::testing::Test
{
  protected:
    bool Run(const std::string & command)
    {
      const int status = RunHostCommand(command, m_directory.Path());
      EXPECT_EQ(0, status) << command << " (127: not installed; scripts/setup.sh installs libgsm-tools and sox)";
      return status == 0;
    }

    template <typename T>
    std::vector<T> Read(const std::string & name)
    {
      return ReadValues<T>(m_directory.File(name));
    }

    TempDirectory m_directory;
};

// toast's 33-byte frames are ours byte for byte, and our decoding of them
// is untoast's sample for sample, over the corpus. One exception: the
// full-scale square wave drives libgsm's 32-bit arithmetic, whose overflows
// differ between its Windows build (32-bit long) and the host's toast
// (64-bit long); there the frames are not compared, the decoding still is.
TEST_F(GSMPeerTest, FramesAndSamplesMatchToastAndUntoast)
{
  for (const char * signal : CorpusNames) {
    SCOPED_TRACE(signal);
    const std::string name = signal;
    ASSERT_TRUE(Run("toast -l -c " + ReferenceHostPath("corpus-" + name + ".raw") + " >" + name + ".gsm && "
                    "untoast -l -c " + name + ".gsm >" + name + ".decoded"));
    const std::vector<short> samples = CorpusSamples(name);
    const std::vector<BYTE> frames = Read<BYTE>(name + ".gsm");
    const std::vector<short> decoded = Read<short>(name + ".decoded");
    ASSERT_FALSE(samples.empty());
    ASSERT_EQ((samples.size() + 159) / 160 * 33, frames.size());
    ASSERT_EQ(frames.size() / 33 * 160, decoded.size());

    // Packets of four frames, as a call sends them; the last one shorter.
    Tel_PCM_GSM0610 encoder;
    Tel_GSM0610_PCM decoder;
    for (size_t frame = 0; frame * 160 < samples.size(); frame += 4) {
      const size_t count = std::min<size_t>(640, samples.size() - frame * 160);
      const std::vector<BYTE> coded = Convert(encoder, SampleBytes(samples, frame * 160, count), PCM);
      const std::vector<BYTE> expected(frames.begin() + frame * 33,
                                       frames.begin() + std::min(frames.size(), (frame + 4) * 33));
      if (name != "square") {
        ASSERT_EQ(expected, coded) << "frames from " << frame;
      }
      const std::vector<BYTE> back = Convert(decoder, expected, GSM);
      ASSERT_EQ(SampleBytes(decoded, frame * 160, back.size() / 2), back) << "frames from " << frame;
    }
  }
}

// sox writes GSM WAV files in 65-byte blocks of two frames; each block
// decodes as one payload to sox's own decoding of the file.
TEST_F(GSMPeerTest, WavBlocksDecodeAsSoxDecodesThem)
{
  ASSERT_TRUE(Run("sox -t raw -r 8000 -e signed-integer -b 16 -c 1 -L " + ReferenceHostPath("corpus-speech.raw") +
                  " -e gsm-full-rate speech.wav && sox speech.wav -t raw -e signed-integer -b 16 -L speech.raw"));
  const std::vector<BYTE> wav = Read<BYTE>("speech.wav");
  const std::vector<short> expected = Read<short>("speech.raw");

  // The data chunk of the RIFF file.
  size_t data = 12;
  size_t dataBytes = 0;
  while (data + 8 <= wav.size()) {
    const size_t size = wav[data + 4] | wav[data + 5] << 8 | wav[data + 6] << 16 | wav[data + 7] << 24;
    if (std::string(wav.begin() + data, wav.begin() + data + 4) == "data") {
      dataBytes = size;
      data += 8;
      break;
    }
    data += 8 + size + (size & 1);
  }
  ASSERT_GT(dataBytes, 0u);
  const size_t blocks = std::min(dataBytes, wav.size() - data) / 65;
  ASSERT_EQ(blocks * 160 * 2, expected.size());

  Tel_GSM0610_PCM decoder;
  for (size_t block = 0; block < blocks; ++block) {
    const std::vector<BYTE> payload(wav.begin() + data + block * 65, wav.begin() + data + (block + 1) * 65);
    ASSERT_EQ(SampleBytes(expected, block * 320, 320), Convert(decoder, payload, GSM)) << "block " << block;
  }
}

} // namespace
