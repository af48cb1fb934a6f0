/*
 * Test helpers around the engine's G.723.1 encoder and decoder, plus file readers and comparison
 * measures. Decoder and Encoder size two buffers of 64-bit words from the engine's size queries,
 * then attach the scratch and initialize the state in their constructors, so Frame can be called
 * straight away. EncodeStream runs whole frames of speech through one Encoder and concatenates the
 * packed frames. DecodeStream cuts such a stream back into frames with SplitFrames, which takes
 * each frame's length from its first byte, and decodes them in order through one Decoder.
 */
#include "codec-engine/g723/g723_streams.h"

#include "codec-engine/g723/bitstream.h"

#include <gtest/gtest.h>

#include <math.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace g723_test {

Decoder::Decoder(bool postfilter)
{
  int32_t size = 0;
  G723GetDecoderStateSize(&size);
  // Whole 64-bit words give 8-byte alignment, and size / 8 + 1 words always cover size bytes: 100
  // bytes gives 13 words (104 bytes).
  state_.resize(static_cast<size_t>(size) / 8 + 1);
  G723GetScratchSize(&size);
  scratch_.resize(static_cast<size_t>(size) / 8 + 1);
  // The scratch is attached before init. Both calls are EXPECT checks, so a failure is recorded
  // but construction continues.
  EXPECT_EQ(0, G723DecoderAttachScratch(state(), scratch_.data()));
  EXPECT_EQ(0, G723DecoderInit(state(), postfilter ? G723DecoderPostfilter : 0));
}

void Decoder::Frame(const std::vector<uint8_t> & bytes, std::vector<int16_t> & out)
{
  // An empty frame is decoded as lost: the decoder gets a pointer to this one zero byte with the
  // lost flag 1, while a non-empty frame goes with flag 0.
  static const uint8_t lost = 0;
  int16_t samples[G723FrameLength];
  ASSERT_EQ(0, G723DecodeFrame(state(), bytes.empty() ? &lost : bytes.data(), bytes.empty() ? 1 : 0, samples));
  out.insert(out.end(), samples, samples + G723FrameLength);
}

Encoder::Encoder(int32_t flags)
{
  int32_t size = 0;
  G723GetEncoderStateSize(&size);
  state_.resize(static_cast<size_t>(size) / 8 + 1);
  G723GetScratchSize(&size);
  scratch_.resize(static_cast<size_t>(size) / 8 + 1);
  EXPECT_EQ(0, G723EncoderAttachScratch(state(), scratch_.data()));
  EXPECT_EQ(0, G723EncoderInit(state(), flags));
}

void Encoder::Frame(const int16_t * samples, std::vector<uint8_t> & stream, int16_t rate)
{
  // The buffer fits the largest frame, but only the length coded in the first byte's type bits is
  // appended, so frames of different sizes sit back to back.
  uint8_t bytes[G723MaxFrameBytes];
  ASSERT_EQ(0, G723EncodeFrame(state(), samples, rate, bytes));
  stream.insert(stream.end(), bytes, bytes + G723FrameBytes(bytes[0]));
}

std::vector<uint8_t> EncodeStream(const std::vector<int16_t> & speech, int32_t flags, int16_t rate)
{
  Encoder encoder(flags);
  std::vector<uint8_t> stream;
  // A trailing partial frame is dropped: 500 samples give two frames, and the last 20 samples are
  // never encoded.
  for (size_t at = 0; at + G723FrameLength <= speech.size(); at += G723FrameLength)
    encoder.Frame(speech.data() + at, stream, rate);
  return stream;
}

double SegmentalSnr(const std::vector<int16_t> & original, const std::vector<int16_t> & decoded, size_t delay)
{
  double sum = 0;
  int frames = 0;
  // Frames are counted while both signals still hold a whole frame, with the decoded one read
  // delay samples later. For example, 2400 samples each with delay 100 give 9 frames.
  for (size_t at = 0; at + G723FrameLength + delay <= decoded.size() && at + G723FrameLength <= original.size();
       at += G723FrameLength) {
    double signal = 0, noise = 0;
    for (size_t i = at; i < at + G723FrameLength; ++i) {
      const double x = original[i];
      const double d = x - decoded[i + delay];
      signal += x * x;
      noise += d * d;
    }
    // Frames whose mean square is below 10^4 (an RMS below 100) are skipped and do not count in
    // the mean.
    if (signal < 1e4 * G723FrameLength)
      continue;
    double snr = noise > 0 ? 10 * log10(signal / noise) : 35;
    snr = snr < -10 ? -10 : snr > 35 ? 35 : snr;
    sum += snr;
    ++frames;
  }
  // If no frame was loud enough, the result is 0.
  return frames ? sum / frames : 0;
}

std::vector<std::vector<uint8_t>> SplitFrames(const std::vector<uint8_t> & stream)
{
  std::vector<std::vector<uint8_t>> frames;
  for (size_t at = 0; at < stream.size();) {
    const size_t size = static_cast<size_t>(G723FrameBytes(stream[at]));
    // A frame that runs past the end of the stream is dropped.
    if (at + size > stream.size())
      break;
    frames.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                        stream.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  return frames;
}

std::vector<int16_t> DecodeStream(const std::vector<uint8_t> & stream, bool postfilter)
{
  Decoder decoder(postfilter);
  std::vector<int16_t> out;
  for (const auto & frame : SplitFrames(stream))
    decoder.Frame(frame, out);
  return out;
}

std::vector<uint8_t> ReadBytes(const std::string & path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<int16_t> ReadSamples(const std::string & path)
{
  const std::vector<uint8_t> bytes = ReadBytes(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return samples;
}

std::string FirstDifference(const std::vector<int16_t> & actual, const std::vector<int16_t> & expected)
{
  std::ostringstream text;
  if (actual.size() != expected.size())
    text << "sizes " << actual.size() << " and " << expected.size() << "; ";
  for (size_t i = 0; i < actual.size() && i < expected.size(); ++i)
    if (actual[i] != expected[i]) {
      // The index is split into a frame and an offset within it: sample 500 is frame 2, sample 20.
      text << "frame " << i / G723FrameLength << " sample " << i % G723FrameLength << ": " << actual[i] << " for "
           << expected[i];
      break;
    }
  return text.str();
}

} // namespace g723_test
