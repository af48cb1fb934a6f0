// Helpers of the G.723.1 tests: decoding a stream of concatenated frames
// with the engine's decoder, and files of the peer comparison.
#pragma once

#include "codec-engine/g723/decoder.h"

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

// The frames of a stream, split by their type bits.
std::vector<std::vector<uint8_t>> SplitFrames(const std::vector<uint8_t> & stream);

std::vector<int16_t> DecodeStream(const std::vector<uint8_t> & stream, bool postfilter);

std::vector<uint8_t> ReadBytes(const std::string & path);
std::vector<int16_t> ReadSamples(const std::string & path);

// "" when equal, else where the first difference lies (frame, sample,
// values).
std::string FirstDifference(const std::vector<int16_t> & actual, const std::vector<int16_t> & expected);

} // namespace g723_test
