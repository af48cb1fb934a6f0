// The media path's G.723.1 decoder over the real codec engine: ffmpeg's
// frames (its 6.3 kbit/s encode of the speech corpus, made natively before
// the suite) decode to ffmpeg's own samples, post-filter on as the adapter's
// default.
#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/core/cpu_features.h"
#include "tel/codec/codec_files.h"
#include "tel/codec/engine_double.h"
#include "tel/codec/g723codec_dsp.h"

#include <gtest/gtest.h>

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
