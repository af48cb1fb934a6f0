// Test helpers for audio that really flows: how much of a signal's energy
// lies at one frequency, its level, and a pacer that plays at the speed of a
// sound device.
#ifndef TESTS_TEL_RTP_TONE_ANALYSIS_H
#define TESTS_TEL_RTP_TONE_ANALYSIS_H

#include "common/wait_until.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

// Root mean square of 16-bit samples.
inline double Rms(const std::vector<short> & samples)
{
  double sum = 0;
  for (short sample : samples)
    sum += static_cast<double>(sample) * sample;
  return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

// The share of the signal's power at the frequency (Goertzel), 0 to about 1,
// at 8000 samples per second.
inline double ToneShare(const std::vector<short> & samples, double frequency)
{
  const double pi = 3.14159265358979323846;
  const double coefficient = 2 * std::cos(2 * pi * frequency / 8000);
  double previous = 0, beforePrevious = 0;
  for (short sample : samples) {
    const double current = sample + coefficient * previous - beforePrevious;
    beforePrevious = previous;
    previous = current;
  }
  const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
  const double rms = Rms(samples);
  if (rms == 0)
    return 0;
  // A pure tone of amplitude A gives power (A N / 2)^2, and A^2 = 2 rms^2.
  const double n = static_cast<double>(samples.size());
  return power / (n * n * rms * rms / 2);
}

// The last second of the samples once there are at least that many and the
// second holds the tone at the frequency (more than half the power) above
// the level; the samples are looked at again every 20 ms within the generous
// limit. When the tone never came, the last second seen. Samples a device
// plays come at its pace: their count measures how long a call has lasted.
inline std::vector<short> WaitForSecondOfTone(const std::function<std::vector<short>()> & samples, double frequency,
                                              double level, size_t atLeast = 8000)
{
  const size_t second = 8000;
  std::vector<short> last;
  WaitUntil([&] {
    last = samples();
    const size_t total = last.size();
    if (last.size() > second)
      last.erase(last.begin(), last.end() - second);
    if (total >= atLeast && last.size() == second && ToneShare(last, frequency) > 0.5 && Rms(last) > level)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return false;
  });
  return last;
}

// Blocks as a device would: samples at 8000 per second from the first call.
class RealTimePacer
{
  public:
    void Play(long samples)
    {
      const auto now = std::chrono::steady_clock::now();
      if (played == 0)
        start = now;
      played += samples;
      std::this_thread::sleep_until(start + std::chrono::microseconds(played * 125));
    }

  private:
    std::chrono::steady_clock::time_point start;
    long long played = 0;
};

#endif // TESTS_TEL_RTP_TONE_ANALYSIS_H
