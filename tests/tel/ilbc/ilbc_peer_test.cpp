// Our encoder's frames through an independent decoder: ffmpeg's, run on the
// host from files in the iLBC storage format ("#!iLBC20\n" or "#!iLBC30\n",
// then the frames) that this test writes, against our own decoder.
//
// ffmpeg's decoder does not enhance: its output follows ours with the
// enhancer off (with it on, they differ by the enhancer's delay and work),
// so ours runs without it here. The two are not sample-exact: ffmpeg's
// decoder computes in integers, ours in single-precision floats. Measured:
// speech 39 dB in both modes, a 400 Hz tone 32 dB (20 ms) and 30 dB (30 ms),
// silence within one step. A decoder that read the frames otherwise than
// ours, even in one parameter, falls far below: synthesis filters that
// differed only in their bandwidth gave 5 dB on speech and 0.4 dB on the
// tone.
//
// Every stream opens with half a second of silence: ffmpeg's decoder starts
// its 20 ms mode from a history of its own, and the first two frames of a
// stream that opens with speech come out many times louder from it than from
// ours, which starts as the standard does (mean LSFs, empty memories).
#include "signals.h"

#include "common/host_command.h"
#include "common/temp_directory.h"
#include "tel/codec/ilbc/ilbc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

const double kMinimumSnr = 25.0;
const size_t kLeadingSilence = 4000;

struct PeerMode
{
  int milliseconds;
  const char * header;
};

void PrintTo(const PeerMode & mode, std::ostream * out)
{
  *out << mode.milliseconds << " ms";
}

const PeerMode kPeerModes[] = {
  { 20, "#!iLBC20\n" },
  { 30, "#!iLBC30\n" },
};

// The signal after the leading silence.
std::vector<short> AfterSilence(const std::vector<short> & signal)
{
  std::vector<short> stream(kLeadingSilence, 0);
  stream.insert(stream.end(), signal.begin(), signal.end());
  return stream;
}

std::vector<short> Tone(double frequency, int amplitude, int samples)
{
  const double pi = 3.14159265358979323846;
  std::vector<short> tone(samples);
  for (int n = 0; n < samples; ++n)
    tone[n] = static_cast<short>(std::lround(amplitude * std::sin(2.0 * pi * frequency * n / 8000.0)));
  return tone;
}

double Snr(const std::vector<short> & reference, const std::vector<short> & other)
{
  double signal = 0.0;
  double noise = 0.0;
  for (size_t i = 0; i < reference.size() && i < other.size(); ++i) {
    const double difference = double(reference[i]) - other[i];
    signal += double(reference[i]) * reference[i];
    noise += difference * difference;
  }
  return 10.0 * std::log10(signal / std::max(noise, 1e-9));
}

class ILbcPeerTest : public ::testing::TestWithParam<PeerMode>
{
  protected:
    // The stream's whole frames through our encoder, written as a storage
    // file of that name; answers our decoder's samples.
    std::vector<short> EncodeToFile(const std::vector<short> & stream, const std::string & name)
    {
      ILbcEncoderState encoder;
      ILbcDecoderState decoder;
      const int bytes = ILbcInitEncoder(&encoder, GetParam().milliseconds);
      const int samples = ILbcInitDecoder(&decoder, GetParam().milliseconds, 0);
      std::ofstream file(directory.File(name), std::ios::binary);
      file << GetParam().header;
      std::vector<short> decoded;
      for (size_t start = 0; start + samples <= stream.size(); start += samples) {
        std::vector<float> block(stream.begin() + start, stream.begin() + start + samples);
        std::vector<unsigned char> frame(bytes);
        ILbcEncode(frame.data(), block.data(), &encoder);
        file.write(reinterpret_cast<const char *>(frame.data()), bytes);
        ILbcDecode(block.data(), frame.data(), &decoder, 1);
        for (float value : block)
          decoded.push_back(ILbcSampleFromFloat(value));
      }
      return decoded;
    }

    // ffmpeg's samples of the storage file; empty when it failed.
    std::vector<short> FfmpegDecode(const std::string & name)
    {
      const std::string raw = name + ".raw";
      std::string output;
      const int status = RunHostCommand("ffmpeg -nostdin -hide_banner -loglevel error -y -i " + name +
                                        " -f s16le " + raw, directory.Path(), 60000, &output);
      EXPECT_EQ(0, status) << output << " (127: ffmpeg is not installed; scripts/setup.sh installs it)";
      std::ifstream file(directory.File(raw), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      std::vector<short> samples(bytes.size() / sizeof(short));
      std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(short));
      return samples;
    }

    // Both decodings of the stream: the same length, within the bound.
    void ExpectFfmpegDecodesAsWeDo(const std::vector<short> & stream, const std::string & name)
    {
      const std::vector<short> ours = EncodeToFile(stream, name);
      const std::vector<short> theirs = FfmpegDecode(name);
      ASSERT_FALSE(ours.empty());
      ASSERT_EQ(ours.size(), theirs.size());
      EXPECT_GT(Snr(ours, theirs), kMinimumSnr);

      // The silence before the signal's first frame.
      const size_t frameSamples = GetParam().milliseconds * 8;
      for (size_t i = 0; i < kLeadingSilence / frameSamples * frameSamples; ++i)
        ASSERT_LE(std::abs(ours[i] - theirs[i]), 1) << "sample " << i;
    }

    TempDirectory directory;
};

TEST_P(ILbcPeerTest, FfmpegDecodesOurSpeechAndSilenceAsWeDo)
{
  ASSERT_GT(Speech().size(), 16000u);
  std::vector<short> stream = AfterSilence(Speech());
  stream.insert(stream.end(), kLeadingSilence, 0);
  ExpectFfmpegDecodesAsWeDo(stream, "speech.lbc");
}

TEST_P(ILbcPeerTest, FfmpegDecodesOurToneAsWeDo)
{
  ExpectFfmpegDecodesAsWeDo(AfterSilence(Tone(400.0, 8000, 16000)), "tone.lbc");
}

INSTANTIATE_TEST_SUITE_P(Modes, ILbcPeerTest, ::testing::ValuesIn(kPeerModes),
                         [](const ::testing::TestParamInfo<PeerMode> & info) {
                           return std::to_string(info.param.milliseconds) + "ms";
                         });

} // namespace
