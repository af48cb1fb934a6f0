// Test inputs of the G.729 primitives: espeak-ng speech through the coder's
// pre-processing high-pass, its frames' windowed autocorrelations, and
// long-double models of the LPC steps.
#pragma once

#include <stddef.h>

#include <array>
#include <random>
#include <vector>

namespace engine_test {

// A decaying, sign-changing impulse response like a weighted synthesis
// filter's: h[0] = 1, then normal noise scaled by decay^n.
std::vector<float> DecayingResponse(std::mt19937 & rng, float decay);

// About four seconds of speech at 8000 Hz, high-passed and halved as the
// coder's input filter does; the same on every run.
const std::vector<float> & PreprocessedSpeech();

// The lag-windowed autocorrelation r[0 .. 10] of every 80-sample frame of the
// speech (240-sample analysis window), frames with r[0] above a floor only.
const std::vector<std::array<float, 11>> & SpeechAutocorrelations();

// The Levinson-Durbin recursion in long double, without a stability stop.
struct LpcModel
{
  std::array<long double, 31> a{};
  std::array<long double, 30> k{};
  long double err = 0;
};
LpcModel LevinsonModel(const float * r, int order);

// A(z) of ten LSP cosines q[0..9] (F1 from the even ones), in long double.
std::array<long double, 11> LspToLpcModel(const float * q);

// The LPC vectors of the speech frames, each rounded to float (a[0] = 1).
const std::vector<std::array<float, 11>> & SpeechLpc();

// The largest |x - reference| over a vector, relative to the largest
// |reference| (or 1 when that is smaller).
template <class Actual, class Reference>
double RelativeError(const Actual & actual, const Reference & reference, size_t count)
{
  long double peak = 1.0L;
  long double worst = 0.0L;
  for (size_t i = 0; i < count; ++i) {
    const long double r = reference[i];
    peak = r < 0 ? (-r > peak ? -r : peak) : (r > peak ? r : peak);
    const long double d = actual[i] - r;
    const long double m = d < 0 ? -d : d;
    if (!(m <= worst))
      worst = m;
  }
  return static_cast<double>(worst / peak);
}

} // namespace engine_test
