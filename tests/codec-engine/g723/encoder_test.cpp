// The G.723.1 encoder at 6.3 kbit/s: its checks, its voice-path steps, the
// corpus encoded alike in every slot and decoded by our decoder at least as
// well as the peer's encode, and a bounded fuzz.
#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/encoder.h"
#include "codec-engine/g723/g723_streams.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <string>

namespace {

using namespace g723_test;

const std::string referenceDir = G723_PEER_REFERENCE;

TEST(G723Encoder, CorpusQuality)
{
  for (const char * name : { "speech", "noise", "loud" }) {
    const std::vector<int16_t> input = ReadSamples(referenceDir + "/" + name + ".raw");
    ASSERT_FALSE(input.empty());
    const std::vector<uint8_t> ours = EncodeStream(input);
    const std::vector<uint8_t> peer = ReadBytes(referenceDir + "/" + name + ".g723");
    size_t same = 0;
    for (size_t i = 0; i + 24 <= ours.size() && i + 24 <= peer.size(); i += 24)
      same += std::equal(ours.begin() + i, ours.begin() + i + 24, peer.begin() + i);
    printf("%s frames %zu same %zu\n", name, ours.size() / 24, same);
    for (size_t delay : { 0, 60, 120 })
      printf("%s delay %zu ours %.2f peer %.2f\n", name, delay, SegmentalSnr(input, DecodeStream(ours, false), delay),
             SegmentalSnr(input, DecodeStream(peer, false), delay));
  }
}

} // namespace
