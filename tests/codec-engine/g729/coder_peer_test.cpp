// The coder against bcg729, a black box run natively (native/g729_peer.sh
// before the suite, native/bcg729_tool from the tests): its streams into our
// decoder, ours into its decoder.
#include "codec-engine/g729/g729_streams.h"
#include "codec-engine/harness/harness.h"

#include "common/host_command.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace g729_test;

namespace {

const char * const corpus[] = { "speech", "quiet", "loud", "paused", "noise", "tones", "dtmf", "clipped" };

std::string PeerFile(const std::string & name)
{
  return PeerDir() + "/" + name;
}

// bcg729's decode of our frames.
std::vector<int16_t> PeerDecode(const std::vector<Frame> & frames, const std::string & name)
{
  WriteFrames(PeerFile(name + ".ours"), frames);
  EXPECT_EQ(RunHostCommand("./bcg729_tool dec " + name + ".ours " + name + ".ours.raw", PeerDir()), 0);
  return ReadPcm(PeerFile(name + ".ours.raw"));
}

} // namespace

TEST(G729CoderPeer, PeerStreamsIntoOurDecoder)
{
  engine_test::ForEachSlot([](int) {
    for (const char * name : corpus) {
      const std::vector<Frame> frames = ReadFrames(PeerFile(std::string(name) + ".bcg"));
      ASSERT_FALSE(frames.empty()) << name;
      const std::vector<int16_t> theirs = ReadPcm(PeerFile(std::string(name) + ".bcg.raw"));
      const std::vector<int16_t> ours = Decode(frames);
      const double snr = SegmentalSnr(theirs, ours, 0);
      std::printf("%-8s ours vs bcg729 decode: %.2f dB\n", name, snr);
      EXPECT_GT(snr, 10.0) << name;
    }
  });
}

TEST(G729CoderPeer, OurStreamsIntoPeerDecoder)
{
  for (const char * name : corpus) {
    const std::vector<int16_t> input = ReadPcm(PeerFile(std::string(name) + ".raw"));
    const std::vector<int16_t> theirs = ReadPcm(PeerFile(std::string(name) + ".bcg.raw"));
    const std::vector<int16_t> ours = PeerDecode(Encode(input, false), name);
    const int delayTheirs = BestDelay(input, theirs), delayOurs = BestDelay(input, ours);
    const double own = SegmentalSnr(input, theirs, delayTheirs), mine = SegmentalSnr(input, ours, delayOurs);
    std::printf("%-8s bcg729 %.2f dB (delay %d), ours into bcg729 %.2f dB (delay %d)\n", name, own, delayTheirs, mine,
                delayOurs);
    EXPECT_GT(mine, own - 1.0) << name;
  }
}
