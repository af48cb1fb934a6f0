// Test helper: the samples of a 16-bit mono 8000 Hz WAV file, read and
// written by hand, so that files made by the host's tools go straight into
// the code under test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The samples of the data chunk; empty when the file is no 16-bit mono WAV.
inline std::vector<short> ReadWavSamples(const std::string & path)
{
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto word32 = [&](size_t at) { uint32_t v; std::memcpy(&v, bytes.data() + at, 4); return v; };
  auto word16 = [&](size_t at) { uint16_t v; std::memcpy(&v, bytes.data() + at, 2); return v; };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return {};
  bool pcm16 = false;
  for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + ((word32(at + 4) + 1) & ~1u)) {
    const uint32_t size = word32(at + 4);
    if (bytes.compare(at, 4, "fmt ") == 0 && at + 24 <= bytes.size())
      pcm16 = word16(at + 10) == 1 && word16(at + 22) == 16;
    if (bytes.compare(at, 4, "data") == 0 && pcm16) {
      const size_t count = std::min<size_t>(size, bytes.size() - at - 8) / 2;
      std::vector<short> samples(count);
      std::memcpy(samples.data(), bytes.data() + at + 8, count * 2);
      return samples;
    }
  }
  return {};
}

inline void WriteWavFile(const std::string & path, const short * samples, size_t count)
{
  auto put32 = [](std::string & s, uint32_t v) { s.append(reinterpret_cast<const char *>(&v), 4); };
  auto put16 = [](std::string & s, uint16_t v) { s.append(reinterpret_cast<const char *>(&v), 2); };
  std::string header = "RIFF";
  put32(header, static_cast<uint32_t>(36 + count * 2));
  header += "WAVEfmt ";
  put32(header, 16);
  put16(header, 1);      // PCM
  put16(header, 1);      // mono
  put32(header, 8000);
  put32(header, 16000);  // bytes per second
  put16(header, 2);      // block
  put16(header, 16);     // bits
  header += "data";
  put32(header, static_cast<uint32_t>(count * 2));
  std::ofstream file(path, std::ios::binary);
  file << header;
  file.write(reinterpret_cast<const char *>(samples), static_cast<std::streamsize>(count * 2));
}
