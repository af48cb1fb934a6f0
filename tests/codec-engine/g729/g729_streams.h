// The G.729 coder's test streams: frames files of the native bcg729 tool
// (per frame a length byte, 0 untransmitted, 2 SID, 10 speech, 255 erased,
// then the bytes), our coder over them, and segmental SNR.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace g729_test {

struct Frame
{
  int32_t type;   // -1 .. 4
  std::vector<uint8_t> bytes;
};

std::vector<Frame> ReadFrames(const std::string & path);
void WriteFrames(const std::string & path, const std::vector<Frame> & frames);
std::vector<int16_t> ReadPcm(const std::string & path);
void WriteBytes(const std::string & path, const std::vector<uint8_t> & bytes);

// Our encoder (kind 1 in mode 1, kind 4 in modes 0, 2 and 3) and decoder (of
// a kind) over whole streams, in the running slot.
std::vector<Frame> Encode(const std::vector<int16_t> & pcm, bool vad, int32_t mode = 1);
std::vector<int16_t> Decode(const std::vector<Frame> & frames, int32_t kind = 1);

// Segmental SNR in dB of test against reference over 10 ms segments, the
// segments whose reference level is below -50 dB of full scale left out,
// each segment's figure limited to -10 .. 60 dB; test is taken delay
// samples late.
double SegmentalSnr(const std::vector<int16_t> & reference, const std::vector<int16_t> & test, int delay);
// The delay in 0..160 that best aligns test with reference.
int BestDelay(const std::vector<int16_t> & reference, const std::vector<int16_t> & test);

// The directory of the native peer's files.
std::string PeerDir();

} // namespace g729_test
