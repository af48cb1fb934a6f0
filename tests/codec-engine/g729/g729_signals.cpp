/*
 * Builds the shared G.729 test inputs and caches each in a function-local static, computed on
 * first call. The speech goes through a second-order high-pass; its frames then get windowed,
 * lag-windowed autocorrelations, and those yield LPC vectors from a long-double Levinson-Durbin
 * recursion. SpeechLpc calls SpeechAutocorrelations, which calls PreprocessedSpeech, so the first
 * call to any of them builds what it depends on. The file also gives a reference LSP-to-LPC
 * conversion and random decaying impulse responses.
 */
#include "codec-engine/g729/g729_signals.h"

#include "common/spoken_sentence.h"

#include <cmath>

namespace engine_test {

const std::vector<float> & PreprocessedSpeech()
{
  static const std::vector<float> speech = [] {
    // 140 Hz high-pass with the halving folded into its numerator.
    const double b0 = 0.92727435 / 2, b1 = -1.8544941 / 2, b2 = 0.92727435 / 2;
    const double a1 = 1.9059465, a2 = -0.9114024;
    const std::vector<short> raw = SpokenSentence();
    std::vector<float> out(raw.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t n = 0; n < raw.size(); ++n) {
      const double y = b0 * raw[n] + b1 * x1 + b2 * x2 + a1 * y1 + a2 * y2;
      x2 = x1;
      x1 = raw[n];
      y2 = y1;
      y1 = y;
      out[n] = static_cast<float>(y);
    }
    return out;
  }();
  return speech;
}

const std::vector<std::array<float, 11>> & SpeechAutocorrelations()
{
  static const std::vector<std::array<float, 11>> frames = [] {
    const double pi = std::acos(-1.0);
    std::vector<double> window(240);
    for (int n = 0; n < 240; ++n)
      window[n] = n < 200 ? 0.54 - 0.46 * std::cos(2 * pi * n / 399) : std::cos(2 * pi * (n - 200) / 159);
    const std::vector<float> & s = PreprocessedSpeech();
    std::vector<std::array<float, 11>> result;
    // Windows end every 80 samples, the first at 240, so frame 0 covers samples 0..239 and frame 1
    // covers 80..319; a short tail is dropped.
    for (size_t end = 240; end <= s.size(); end += 80) {
      std::array<double, 240> w;
      for (int n = 0; n < 240; ++n)
        w[n] = s[end - 240 + n] * window[n];
      std::array<float, 11> r;
      for (int lag = 0; lag <= 10; ++lag) {
        double sum = 0;
        for (int n = lag; n < 240; ++n)
          sum += w[n] * w[n - lag];
        const double f = 2 * pi * 60 * lag / 8000;
        // Lag 0 is scaled by 1.0001, and the other lags by a Gaussian lag window at 60 Hz.
        r[lag] = static_cast<float>(lag == 0 ? sum * 1.0001 : sum * std::exp(-0.5 * f * f));
      }
      // Near-silent frames are skipped, so an index into the result is not a frame position in the
      // speech.
      if (r[0] > 1000.0f)
        result.push_back(r);
    }
    return result;
  }();
  return frames;
}

LpcModel LevinsonModel(const float * r, int order)
{
  LpcModel m;
  m.a[0] = 1;
  m.err = r[0];
  for (int i = 1; i <= order; ++i) {
    long double s = 0;
    for (int j = 0; j < i; ++j)
      s += m.a[j] * r[i - j];
    // There is no stop on |k| >= 1, so err can reach zero or turn negative; the array sizes limit
    // order to 30.
    const long double k = -s / m.err;
    m.k[i - 1] = k;
    std::array<long double, 31> next = m.a;
    for (int j = 1; j < i; ++j)
      next[j] = m.a[j] + k * m.a[i - j];
    next[i] = k;
    m.a = next;
    m.err *= 1 - k * k;
  }
  return m;
}

std::array<long double, 11> LspToLpcModel(const float * q)
{
  std::array<long double, 12> f[2];
  for (int p = 0; p < 2; ++p) {
    // The product of (1 - 2 q z^-1 + z^-2) over the five cosines.
    std::array<long double, 12> poly{};
    poly[0] = 1;
    for (int m = 0; m < 5; ++m) {
      const long double c = -2.0L * q[2 * m + p];
      // The loop runs downward so that poly[i - 1] and poly[i - 2] still hold the product from
      // before this factor.
      for (int i = 2 * m + 2; i >= 1; --i)
        poly[i] += c * poly[i - 1] + (i >= 2 ? poly[i - 2] : 0);
    }
    f[p] = poly;
  }
  std::array<long double, 11> a{};
  // A(z) = (F1 (1 + z^-1) + F2 (1 - z^-1)) / 2.
  for (int i = 0; i <= 10; ++i) {
    const long double f1 = f[0][i] + (i ? f[0][i - 1] : 0);
    const long double f2 = f[1][i] - (i ? f[1][i - 1] : 0);
    a[i] = (f1 + f2) / 2;
  }
  return a;
}

const std::vector<std::array<float, 11>> & SpeechLpc()
{
  static const std::vector<std::array<float, 11>> lpc = [] {
    std::vector<std::array<float, 11>> result;
    for (const auto & r : SpeechAutocorrelations()) {
      const LpcModel m = LevinsonModel(r.data(), 10);
      std::array<float, 11> a;
      for (int i = 0; i <= 10; ++i)
        a[i] = static_cast<float>(m.a[i]);
      result.push_back(a);
    }
    return result;
  }();
  return lpc;
}

std::vector<float> DecayingResponse(std::mt19937 & rng, float decay)
{
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<float> h(40);
  float scale = 1.0f;
  for (float & v : h) {
    v = noise(rng) * scale;
    scale *= decay;
  }
  // The first noise draw is overwritten but still taken, so each call advances the generator 40
  // steps.
  h[0] = 1.0f;
  return h;
}

} // namespace engine_test
