// The media path's G.729 wrappers over the real codec engine: bcg729's
// frames (its encode of the speech corpus, made natively before the suite)
// decode through the wrapper to what the engine's adapter gives for them,
// within the peer's own decode; the encoder's frames decode again.
#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/core/cpu_features.h"
#include "common/test_paths.h"
#include "tel/codec/codec_files.h"
#include "tel/codec/engine_double.h"
#include "tel/codec/g729codec_dsp.h"

#include <gtest/gtest.h>

#include <cmath>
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

int32_t SelectCountedCpuSlot()
{
  ++EngineDouble::Instance().selectCalls;
  return SelectCpuSlot();
}

std::vector<BYTE> Convert(TelTranscoder & codec, const BYTE * data, size_t size)
{
  RTP_DataFrameList frames;
  EXPECT_TRUE(codec.ConvertFrames(PayloadFrame(data, size, codec.GetInputFormat().GetPayloadType()), frames));
  std::vector<BYTE> out;
  for (PINDEX i = 0; i < frames.GetSize(); ++i) {
    const std::vector<BYTE> payload = Payload(frames[i]);
    out.insert(out.end(), payload.begin(), payload.end());
  }
  return out;
}

// The mean squared difference of two 16-bit sample streams relative to the
// first one's power, in dB.
double DifferenceDb(const std::vector<BYTE> & a, const std::vector<BYTE> & b)
{
  double power = 0, noise = 0;
  for (size_t i = 0; i + 1 < a.size() && i + 1 < b.size(); i += 2) {
    const int16_t x = static_cast<int16_t>(a[i] | (a[i + 1] << 8)), y = static_cast<int16_t>(b[i] | (b[i + 1] << 8));
    power += static_cast<double>(x) * x;
    noise += static_cast<double>(x - y) * (x - y);
  }
  return 10.0 * std::log10((noise + 1.0) / (power + 1.0));
}

TEST(G729OverTheEngine, PeerFramesDecodeAndSpeechEncodes)
{
  static const TelCodecEngine engine = { SelectCountedCpuSlot, CodecFindAdapter };
  TelBindCodecEngine(&engine);
  const std::string dir = G729_PEER_REFERENCE;
  const std::vector<BYTE> stream = ReadFile(dir + "/speech.bcg");
  const std::vector<BYTE> peerDecoded = ReadFile(dir + "/speech.bcg.raw");
  const std::vector<BYTE> speech = ReadFile(dir + "/speech.raw");
  ASSERT_FALSE(stream.empty());
  {
    Tel_DSP_G729_PCM decoder;
    ASSERT_TRUE(decoder.IsInitialised());
    std::vector<BYTE> decoded;
    for (size_t at = 0; at < stream.size(); at += 1 + stream[at]) {
      const std::vector<BYTE> pcm = Convert(decoder, stream.data() + at + 1, stream[at]);
      decoded.insert(decoded.end(), pcm.begin(), pcm.end());
    }
    EXPECT_EQ(peerDecoded.size(), decoded.size());
    EXPECT_LT(DifferenceDb(peerDecoded, decoded), -30.0);
  }
  {
    Tel_DSP_PCM_G729 encoder;
    Tel_DSP_G729_PCM decoder;
    ASSERT_TRUE(encoder.IsInitialised());
    std::vector<BYTE> decoded;
    size_t frames = 0;
    for (size_t at = 0; at + 160 <= speech.size(); at += 160) {
      const std::vector<BYTE> bits = Convert(encoder, speech.data() + at, 160);
      if (bits.size() != 10 && bits.size() != 2)
        continue;
      ++frames;
      const std::vector<BYTE> pcm = Convert(decoder, bits.data(), bits.size());
      decoded.insert(decoded.end(), pcm.begin(), pcm.end());
    }
    EXPECT_GT(frames, speech.size() / 160 / 2);
    EXPECT_EQ(frames * 160, decoded.size());
  }
  EngineDouble::Bind();
}

} // namespace
