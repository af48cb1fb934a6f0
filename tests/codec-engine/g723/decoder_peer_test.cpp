// The decoder against ffmpeg's G.723.1 decoder, a black box run natively
// before the suite (native/g723_peer.sh): its 6.3 kbit/s encodes of the
// corpus, and streams from our packer, decoded with the post-filter on and
// off, must come out sample for sample the same in every slot.
#include "codec-engine/g723/g723_streams.h"
#include "codec-engine/harness/harness.h"
#include "common/test_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace g723_test;

const std::string referenceDir = G723_PEER_REFERENCE;

// Equal up to frame `differsFrom` (all frames when it is -1), where the
// first difference must lie.
void ExpectStreamDecodesLikeThePeer(const std::string & name, int differsFrom = -1)
{
  const std::vector<uint8_t> stream = ReadBytes(referenceDir + "/" + name + ".g723");
  ASSERT_FALSE(stream.empty()) << name;
  for (bool postfilter : { true, false }) {
    const std::vector<int16_t> expected = ReadSamples(referenceDir + "/" + name + (postfilter ? ".pf" : ".nopf") + ".raw");
    engine_test::ForEachSlot([&](int) {
      const std::string difference = FirstDifference(DecodeStream(stream, postfilter), expected);
      const std::string where = differsFrom < 0 ? "" : "frame " + std::to_string(differsFrom) + " sample ";
      EXPECT_EQ(where, difference.substr(0, where.size()))
        << name << (postfilter ? " with" : " without") << " the post-filter: " << difference;
    });
  }
}

TEST(G723DecoderPeer, PeerEncodedCorpus)
{
  for (const char * name : { "speech", "noise", "loud" })
    ExpectStreamDecodesLikeThePeer(name);
}

// Every LSP band index; both gain tables, pulse trains and position extremes
// at 6.3 kbit/s; sharpening and the last track positions at 5.3 kbit/s;
// every SID gain with untransmitted frames; forbidden codes and their runs.
TEST(G723DecoderPeer, PackedStreams)
{
  for (const char * name : { "lsp", "rate63", "rate53", "silence", "lost" })
    ExpectStreamDecodesLikeThePeer(name);
}

// Two places where ffmpeg leaves the recommendation, triaged at their first
// frame. After the third lost frame in a row it synthesises the previous
// frame's speech again instead of silence (its muting clears another buffer
// than the one it filters). An untransmitted frame right after speech (the
// SID frame lost) takes its noise from the last SID frame's LSPs, or the
// start vector, rather than the last speech frame's, and uses the quantised
// gain index itself as the gain. The decoder follows the recommendation: equal
// up to those frames, different from them on.
TEST(G723DecoderPeer, KnownDeparturesOfThePeer)
{
  ExpectStreamDecodesLikeThePeer("mute", 5);
  ExpectStreamDecodesLikeThePeer("lostsid", 4);
}

} // namespace
