/*
 * Makes the test speech by having espeak-ng write a WAV file in a temporary directory and sox turn
 * it into raw 8000 Hz, 16-bit signed, little-endian mono, then reads that raw file back as
 * samples.
 */
#include "common/spoken_sentence.h"

#include "common/host_command.h"
#include "common/temp_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

std::vector<short> SpokenSentence()
{
  TempDirectory directory;
  const int status = RunHostCommand(
      "espeak-ng -w speech.wav 'The quick brown fox jumps over the lazy dog. "
      "Seven silver swans swam silently seaward, and nobody noticed.' && "
      "sox -R speech.wav -r 8000 -c 1 -b 16 -e signed-integer -L -t raw speech.raw",
      directory.Path());
  EXPECT_EQ(0, status) << "espeak-ng and sox (scripts/setup.sh installs them)";
  std::ifstream file(directory.File("speech.raw"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Two bytes per sample, low byte first as sox wrote it with -L; an odd trailing byte is dropped,
  // and a missing or empty file gives no samples.
  std::vector<short> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<short>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return samples;
}
