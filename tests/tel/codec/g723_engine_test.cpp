// The media path's G.723.1 wrapper over the real codec engine: ffmpeg's
// frames (its 6.3 kbit/s encode of the speech corpus, made natively before
// the suite) decode to ffmpeg's own samples, post-filter on as the adapter's
// default; our encoder's frames at both rates, with and without the VAD,
// come out of the wrapper as the coder makes them.
#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/core/cpu_features.h"
#include "codec-engine/g723/decoder.h"
#include "codec-engine/g723/encoder.h"
#include "common/test_paths.h"
#include "tel/codec/codec_files.h"
#include "tel/codec/engine_double.h"
#include "tel/StandardFormats.h"
#include "tel/codec/dsp_codec.h"
#include "tel/codec/g723codec_dsp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> ReadFile(const std::string & path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The media path selects the processor copies once per process, through
// whichever engine is bound first; the suite's double keeps the count.
int32_t SelectCountedCpuSlot()
{
  ++EngineDouble::Instance().selectCalls;
  return SelectCpuSlot();
}

// The frames of the coder itself, flags as the adapter's defaults give them.
std::vector<BYTE> CoderFrames(const std::vector<BYTE> & pcm, bool vad, int16_t rate)
{
  int32_t size = 0;
  G723GetEncoderStateSize(&size);
  std::vector<uint64_t> state(static_cast<size_t>(size) / 8 + 1), scratch(G723ScratchBytes / 8 + 1);
  auto * encoder = reinterpret_cast<G723EncoderState *>(state.data());
  G723EncoderAttachScratch(encoder, scratch.data());
  G723EncoderInit(encoder, G723EncoderHighPass | (vad ? G723EncoderVad : 0));
  std::vector<BYTE> stream;
  for (size_t at = 0; at + 480 <= pcm.size(); at += 480) {
    int16_t samples[240];
    std::memcpy(samples, &pcm[at], sizeof(samples));
    uint8_t bytes[G723MaxFrameBytes];
    EXPECT_EQ(0, G723EncodeFrame(encoder, samples, rate, bytes));
    stream.insert(stream.end(), bytes, bytes + G723FrameBytes(bytes[0]));
  }
  return stream;
}

// Each frame of the PCM through the transcoder, the outputs joined.
std::vector<BYTE> ConvertEach(TelTranscoder & codec, const std::vector<BYTE> & input, bool coded)
{
  std::vector<BYTE> output;
  for (size_t at = 0; at < input.size();) {
    const size_t size = coded ? static_cast<size_t>(G7231FrameLength(input[at])) : 480;
    if (at + size > input.size())
      break;
    RTP_DataFrameList frames;
    EXPECT_TRUE(codec.ConvertFrames(PayloadFrame(input.data() + at, size, codec.GetInputFormat().GetPayloadType()),
                                    frames));
    for (PINDEX i = 0; i < frames.GetSize(); ++i) {
      const std::vector<BYTE> payload = Payload(frames[i]);
      output.insert(output.end(), payload.begin(), payload.end());
    }
    at += size;
  }
  return output;
}

TEST(G723OverTheEngine, WrapperEncodesAtBothRatesWithAndWithoutTheVad)
{
  static const TelCodecEngine engine = { SelectCountedCpuSlot, CodecFindAdapter };
  TelBindCodecEngine(&engine);
  std::vector<BYTE> speech = ReadFile(std::string(G723_PEER_REFERENCE) + "/speech.raw");
  const size_t count = speech.size() / 480;
  ASSERT_GE(count, 100u);
  speech.resize(count * 480);
  {
    // The media path's own encoder: 6.3 kbit/s, VAD off.
    Tel_DSP_PCM_G723 encoder;
    ASSERT_TRUE(encoder.IsInitialised());
    const std::vector<BYTE> frames = ConvertEach(encoder, speech, false);
    EXPECT_TRUE(frames == CoderFrames(speech, false, 0));
    EXPECT_EQ(count * 24, frames.size());
    Tel_DSP_G723_PCM decoder;
    EXPECT_EQ(speech.size(), ConvertEach(decoder, frames, true).size());
  }
  {
    // 5.3 kbit/s with the VAD: SID frames among the speech.
    Tel_DspCodec encoder(GetTelPCM16(), GetTelG7231(), 480, 24, true, 1);
    ASSERT_TRUE(encoder.IsInitialised());
    const std::vector<BYTE> frames = ConvertEach(encoder, speech, false);
    EXPECT_TRUE(frames == CoderFrames(speech, true, 1));
    EXPECT_LT(frames.size(), count * 20) << "no SID frame";
    Tel_DSP_G723_PCM decoder;
    EXPECT_EQ(speech.size(), ConvertEach(decoder, frames, true).size());
  }
  EngineDouble::Bind();
}

TEST(G723OverTheEngine, PeerFramesDecodeToThePeerSamples)
{
  static const TelCodecEngine engine = { SelectCountedCpuSlot, CodecFindAdapter };
  TelBindCodecEngine(&engine);
  const std::string dir = G723_PEER_REFERENCE;
  const std::vector<BYTE> stream = ReadFile(dir + "/speech.g723");
  const std::vector<BYTE> expected = ReadFile(dir + "/speech.pf.raw");
  ASSERT_FALSE(stream.empty());
  {
    Tel_DSP_G723_PCM decoder;
    ASSERT_TRUE(decoder.IsInitialised());
    std::vector<BYTE> decoded;
    for (size_t at = 0; at < stream.size();) {
      const size_t size = static_cast<size_t>(G7231FrameLength(stream[at]));
      RTP_DataFrameList frames;
      ASSERT_TRUE(decoder.ConvertFrames(PayloadFrame(stream.data() + at, size, decoder.GetInputFormat().GetPayloadType()),
                                        frames));
      for (PINDEX i = 0; i < frames.GetSize(); ++i) {
        const std::vector<BYTE> payload = Payload(frames[i]);
        decoded.insert(decoded.end(), payload.begin(), payload.end());
      }
      at += size;
    }
    EXPECT_EQ(expected.size(), decoded.size());
    EXPECT_TRUE(expected == decoded);
  }
  EngineDouble::Bind();
}

} // namespace
