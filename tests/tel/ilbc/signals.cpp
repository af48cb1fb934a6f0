/*
 * Supplies the signals and the quality measure for the iLBC tests. VoicedSignal drives two
 * fixed-point resonators with noise and a gliding pulse train, and is fully determined by a fixed
 * seed. Speech synthesises a fixed sentence with espeak-ng and converts it to 8 kHz 16-bit raw
 * with sox, once per process. SegmentalSnr scores decoded against reference over 80-sample
 * segments, skipping quiet ones. ThroughCoderHighPass applies the coder's own input and output
 * high-pass filters to build a reference.
 */
#include "signals.h"

#include "common/host_command.h"
#include "common/temp_directory.h"
#include "tel/codec/ilbc/constants.h"
#include "tel/codec/ilbc/filters.h"
#include "tel/codec/ilbc/ilbc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// One resonance in Q14 fixed point: y = x + c1 y[-1] - c2 y[-2].
class Resonator
{
  public:
    // Both outputs of history start at zero, so every resonator starts silent.
    Resonator(int c1, int c2) : m_c1(c1), m_c2(c2), m_y1(0), m_y2(0) {}

    int Filter(int x)
    {
      // Coefficients are Q14, so the products are shifted right by 14 (26000 stands for about
      // 1.59); 64-bit products keep large states from overflowing.
      int y = x + static_cast<int>((static_cast<long long>(m_c1) * m_y1 - static_cast<long long>(m_c2) * m_y2) >> 14);
      // Clamping to ±1000000 bounds the state that feeds the next products.
      y = std::max(-1000000, std::min(1000000, y));
      m_y2 = m_y1;
      m_y1 = y;
      return y;
    }

  private:
    int m_c1;
    int m_c2;
    int m_y1;
    int m_y2;
};

} // namespace

std::vector<short> VoicedSignal(int samples)
{
  Resonator first(26000, 13900);    // about 500 Hz
  Resonator second(11000, 14500);   // about 1500 Hz
  std::vector<short> signal(samples);
  unsigned seed = 12345;
  int nextPulse = 0;
  for (int n = 0; n < samples; ++n) {
    seed = seed * 1103515245u + 12345u;
    // Noise uniform in -200..200 from bits 16 and up of the generator.
    int excitation = static_cast<int>((seed >> 16) % 401) - 200;
    if (n == nextPulse) {
      excitation += 6000;
      // The period grows by one every 400 samples and wraps after 20 steps: pulses at 0 and 50,
      // and after sample 400 they come 51 apart.
      nextPulse += 50 + (n / 400) % 20;   // the pitch glides between 50 and 69 samples
    }
    // The 500 Hz resonance is weighted at a half and the 1500 Hz one at a quarter.
    const int y = first.Filter(excitation) / 2 + second.Filter(excitation) / 4;
    // Scaled down by 4, then clamped into the 16-bit range.
    signal[n] = static_cast<short>(std::max(-32768, std::min(32767, y / 4)));
  }
  return signal;
}

const std::vector<short> & Speech()
{
  // The static is initialised once, so the host tools run once per test process and every caller
  // shares the samples.
  static const std::vector<short> speech = [] {
    TempDirectory directory;
    const int status = RunHostCommand(
        "espeak-ng -w speech.wav 'The quick brown fox jumps over the lazy dog. "
        "Seven silver swans swam silently seaward, and nobody noticed.' && "
        "sox speech.wav -r 8000 -c 1 -b 16 -e signed-integer -L -t raw speech.raw",
        directory.Path());
    // On failure the vector is empty or short, which the callers' size checks against 16000
    // samples catch.
    EXPECT_EQ(0, status) << "espeak-ng and sox (scripts/setup.sh installs them)";
    std::ifstream file(directory.File("speech.raw"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<short> samples(bytes.size() / sizeof(short));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(short));
    return samples;
  }();
  return speech;
}

double SegmentalSnr(const std::vector<short> & reference, const std::vector<short> & decoded, int delay)
{
  // 80 samples are 10 ms at 8 kHz.
  const size_t segment = 80;
  double sum = 0.0;
  int segments = 0;
  for (size_t start = 0; start + segment + delay <= decoded.size() && start + segment <= reference.size();
       start += segment) {
    double signal = 0.0;
    double noise = 0.0;
    for (size_t i = start; i < start + segment; ++i) {
      const double x = reference[i];
      const double d = x - decoded[i + delay];
      signal += x * x;
      noise += d * d;
    }
    // Segments with RMS below 100 are skipped, so silence does not count.
    if (signal < segment * 100.0 * 100.0)
      continue;
    const double snr = 10.0 * std::log10(signal / std::max(noise, 1e-9));
    // Each segment is clamped to -10..35 dB so that near-silent noise or exact matches cannot
    // dominate the mean.
    sum += std::max(-10.0, std::min(35.0, snr));
    ++segments;
  }
  // Answers 0 when no segment is loud enough.
  return segments > 0 ? sum / segments : 0.0;
}

std::vector<short> ThroughCoderHighPass(const std::vector<short> & signal)
{
  std::vector<float> filtered(signal.begin(), signal.end());
  float inputMemory[4] = {};
  float outputMemory[4] = {};
  // Both filters work in place, one after the other, each with its own zeroed memory.
  ilbc::SecondOrderFilter(filtered.data(), static_cast<int>(filtered.size()), ilbc::kInputHighPass, inputMemory);
  ilbc::SecondOrderFilter(filtered.data(), static_cast<int>(filtered.size()), ilbc::kOutputHighPass, outputMemory);
  std::vector<short> result(signal.size());
  for (size_t i = 0; i < signal.size(); ++i)
    result[i] = ILbcSampleFromFloat(filtered[i]);
  return result;
}
