// Helpers of the G.723.1 tests: decoding a stream of concatenated frames
// with the engine's decoder, and files of the peer comparison.
#pragma once

#include "codec-engine/g723/decoder.h"
#include "codec-engine/g723/encoder.h"

#include <stdint.h>

#include <string>
#include <vector>

namespace g723_test {

// A decoder record with its scratch area.
class Decoder
{
public:
  explicit Decoder(bool postfilter);

  G723DecoderState * state() { return reinterpret_cast<G723DecoderState *>(state_.data()); }
  // Decodes one frame (lost when bytes is empty) and appends its samples.
  void Frame(const std::vector<uint8_t> & bytes, std::vector<int16_t> & out);

private:
  std::vector<uint64_t> state_;
  std::vector<uint64_t> scratch_;
};

// An encoder record with its scratch area.
class Encoder
{
public:
  explicit Encoder(int32_t flags);

  G723EncoderState * state() { return reinterpret_cast<G723EncoderState *>(state_.data()); }
  // Encodes 240 samples at the rate index and appends the frame.
  void Frame(const int16_t * samples, std::vector<uint8_t> & stream, int16_t rate = G723Rate63);

private:
  std::vector<uint64_t> state_;
  std::vector<uint64_t> scratch_;
};

// Whole frames of speech at 6.3 kbit/s, the high-pass filter on.
std::vector<uint8_t> EncodeStream(const std::vector<int16_t> & speech, int32_t flags = G723EncoderHighPass,
                                  int16_t rate = G723Rate63);

// Mean per-frame SNR in dB (each frame's figure limited to -10..35) of
// decoded against original, decoded running delay samples behind; frames
// of the original below a small energy are left out.
double SegmentalSnr(const std::vector<int16_t> & original, const std::vector<int16_t> & decoded, size_t delay);

// The frames of a stream, split by their type bits.
std::vector<std::vector<uint8_t>> SplitFrames(const std::vector<uint8_t> & stream);

std::vector<int16_t> DecodeStream(const std::vector<uint8_t> & stream, bool postfilter);

std::vector<uint8_t> ReadBytes(const std::string & path);
std::vector<int16_t> ReadSamples(const std::string & path);

// "" when equal, else where the first difference lies (frame, sample,
// values).
std::string FirstDifference(const std::vector<int16_t> & actual, const std::vector<int16_t> & expected);

} // namespace g723_test
