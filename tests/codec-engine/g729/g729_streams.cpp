/*
 * Reads and writes the native peer tool's frame files and raw little-endian PCM, runs the engine's
 * encoder and decoder over whole streams, and measures how closely two PCM streams match. A frame
 * file is a series of entries, each a length byte followed by that many bytes; the length 255
 * marks an erased frame and carries no bytes. ReadFrames turns each length into a frame type, and
 * WriteFrames writes the byte count back. BestDelay returns a lag in the same sense as
 * SegmentalSnr's delay: the test stream is taken that many samples late.
 */
#include "codec-engine/g729/g729_streams.h"

#include "codec-engine/g729/coder/bitstream.h"
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/decoder.h"
#include "codec-engine/g729/coder/encoder.h"
#include "common/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace g729_test {

std::string PeerDir()
{
  return G729_PEER_REFERENCE;
}

std::vector<Frame> ReadFrames(const std::string & path)
{
  std::ifstream file(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<Frame> frames;
  for (size_t at = 0; at < data.size();) {
    const int len = static_cast<uint8_t>(data[at++]);
    Frame f;
    // The type comes from the length alone: 255 is erased (-1, no bytes), 0 is untransmitted (0),
    // 2 is SID (1), and any other length is speech (3).
    f.type = len == 255 ? -1 : len == 0 ? 0 : len == 2 ? 1 : 3;
    const int stored = len == 255 ? 0 : len;
    f.bytes.assign(data.begin() + at, data.begin() + at + stored);
    at += stored;
    frames.push_back(f);
  }
  return frames;
}

void WriteFrames(const std::string & path, const std::vector<Frame> & frames)
{
  std::ofstream file(path, std::ios::binary);
  for (const Frame & f : frames) {
    // Only a negative type writes 255; any other frame writes its byte count, so on reading back,
    // its type is whatever that length maps to.
    file.put(static_cast<char>(f.type < 0 ? 255 : f.bytes.size()));
    file.write(reinterpret_cast<const char *>(f.bytes.data()), f.bytes.size());
  }
}

std::vector<int16_t> ReadPcm(const std::string & path)
{
  std::ifstream file(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Each sample is two bytes, low byte first; an odd last byte is dropped.
  std::vector<int16_t> pcm(data.size() / 2);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(static_cast<uint8_t>(data[2 * i]) | (static_cast<uint8_t>(data[2 * i + 1]) << 8));
  return pcm;
}

void WriteBytes(const std::string & path, const std::vector<uint8_t> & bytes)
{
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

std::vector<Frame> Encode(const std::vector<int16_t> & pcm, bool vad, int32_t mode)
{
  const int32_t kind = mode == 1 ? 1 : 4;
  int32_t size = 0;
  G729GetEncoderStateSize(kind, &size);
  // State and scratch live in uint64_t vectors for 8-byte alignment, with the state size rounded
  // up to whole words and the scratch 4 words larger than G729ScratchBytes.
  std::vector<uint64_t> memory((size + 7) / 8), scratch(G729ScratchBytes / 8 + 4);
  auto * state = reinterpret_cast<G729EncoderState *>(memory.data());
  G729AttachScratch(state, scratch.data());
  G729EncoderInit(state, kind, vad ? 1 : 0);
  std::vector<Frame> frames;
  // Only whole 80-sample frames are encoded; a partial tail is left out.
  for (size_t at = 0; at + 80 <= pcm.size(); at += 80) {
    uint8_t out[15];
    int32_t type = -2;
    EXPECT_EQ(G729EncodeFrame(state, pcm.data() + at, out, mode, &type), 0);
    // A frame stores as many bytes as G729FrameBytes gives for the type the encoder reported.
    frames.push_back(Frame{ type, std::vector<uint8_t>(out, out + G729FrameBytes(type)) });
  }
  return frames;
}

std::vector<int16_t> Decode(const std::vector<Frame> & frames, int32_t kind)
{
  int32_t size = 0;
  G729GetDecoderStateSize(kind, &size);
  std::vector<uint64_t> memory((size + 7) / 8), scratch(G729ScratchBytes / 8 + 4);
  auto * state = reinterpret_cast<G729DecoderState *>(memory.data());
  G729AttachScratch(state, scratch.data());
  G729DecoderInit(state, kind);
  std::vector<int16_t> pcm;
  static const uint8_t none[15] = {};
  for (const Frame & f : frames) {
    int16_t out[80];
    // A frame with no bytes still gets a valid 15-byte zero buffer; every frame adds 80 samples to
    // the output.
    EXPECT_EQ(G729DecodeFrame(state, f.bytes.empty() ? none : f.bytes.data(), f.type, out), 0);
    pcm.insert(pcm.end(), out, out + 80);
  }
  return pcm;
}

double SegmentalSnr(const std::vector<int16_t> & reference, const std::vector<int16_t> & test, int delay)
{
  // -50 dBFS is an amplitude of 32768 * 10^-2.5, about 104; squared and summed over 80 samples,
  // that gives the energy floor.
  const double floor = 80.0 * std::pow(32768.0 * std::pow(10.0, -2.5), 2);   // -50 dBFS over a segment
  double sum = 0;
  int segments = 0;
  for (size_t at = 0; at + 80 + delay <= test.size() && at + 80 <= reference.size(); at += 80) {
    double signal = 0, noise = 0;
    for (size_t i = at; i < at + 80; ++i) {
      const double r = reference[i], d = test[i + delay] - r;
      signal += r * r;
      noise += d * d;
    }
    if (signal < floor)
      continue;
    // The 1e-9 keeps a perfect segment finite, and the clamp then brings it to 60; if no segment
    // clears the floor, the result is 60.
    double snr = 10.0 * std::log10(signal / (noise + 1e-9));
    snr = snr < -10 ? -10 : snr > 60 ? 60 : snr;
    sum += snr;
    ++segments;
  }
  return segments ? sum / segments : 60.0;
}

int BestDelay(const std::vector<int16_t> & reference, const std::vector<int16_t> & test)
{
  int best = 0;
  double bestCorr = -1e300;
  // The correlation is not normalised and covers only the overlap; the strict > keeps the smallest
  // delay on ties.
  for (int d = 0; d <= 160; ++d) {
    double c = 0;
    for (size_t i = 0; i + d < test.size() && i < reference.size(); ++i)
      c += static_cast<double>(reference[i]) * test[i + d];
    if (c > bestCorr) {
      bestCorr = c;
      best = d;
    }
  }
  return best;
}

} // namespace g729_test
