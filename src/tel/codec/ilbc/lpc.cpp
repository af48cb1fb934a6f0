#include "tel/codec/ilbc/lpc.h"

#include "tel/codec/ilbc/constants.h"
#include "tel/codec/ilbc/filters.h"

#include <cmath>
#include <cstring>

namespace ilbc {

namespace {

const float kTwoPi = 6.283185307f;
const int kHalfOrder = kOrder / 2;

// Cosines in double precision, rounded once: the same floats whichever
// instructions the library computes them with.
float Cosine(float w)
{
  return static_cast<float>(std::cos(static_cast<double>(w)));
}

// The cosine series sum c[k] cos(k w), k = 0..5, at x = cos(w) (Clenshaw).
float EvaluateCosineSeries(const float * c, float x)
{
  float b1 = 0.0f;
  float b2 = 0.0f;
  for (int k = kHalfOrder; k >= 1; --k) {
    const float b0 = c[k] + 2.0f * x * b1 - b2;
    b2 = b1;
    b1 = b0;
  }
  return c[0] + x * b1 - b2;
}

float SeriesAt(const float * c, float frequency)
{
  return EvaluateCosineSeries(c, Cosine(kTwoPi * frequency));
}

// A root of the series inside [low, high], where it changes sign: halving
// the interval with the finer search steps, then linear interpolation.
float RefineRoot(const float * c, float low, float valueLow, float high, float valueHigh)
{
  for (int step = 1; step < 4; ++step) {
    const float middle = low + kLsfSearchSteps[step];
    const float valueMiddle = SeriesAt(c, middle);
    if (valueLow * valueMiddle <= 0.0f) {
      high = middle;
      valueHigh = valueMiddle;
    }
    else {
      low = middle;
      valueLow = valueMiddle;
    }
  }
  if (valueLow == valueHigh)
    return low;
  return low + (high - low) * valueLow / (valueLow - valueHigh);
}

// Multiplies the polynomial (degree given) by 1 - 2 cos(w) z^-1 + z^-2.
void MultiplyByCosineFactor(float * poly, int degree, float w)
{
  const float c = -2.0f * Cosine(w);
  poly[degree + 2] = 0.0f;
  poly[degree + 1] = 0.0f;
  for (int i = degree + 2; i >= 1; --i)
    poly[i] += c * poly[i - 1] + (i >= 2 ? poly[i - 2] : 0.0f);
}

} // namespace

void LevinsonDurbin(const float * r, float * a)
{
  a[0] = 1.0f;
  for (int i = 1; i <= kOrder; ++i)
    a[i] = 0.0f;
  if (!(r[0] > 0.0f))
    return;

  float error = r[0];
  float previous[kOrder + 1];
  for (int i = 1; i <= kOrder; ++i) {
    float accumulator = r[i];
    for (int j = 1; j < i; ++j)
      accumulator += a[j] * r[i - j];
    const float k = -accumulator / error;
    std::memcpy(previous, a, sizeof(previous));
    for (int j = 1; j < i; ++j)
      a[j] = previous[j] + k * previous[i - j];
    a[i] = k;
    error *= 1.0f - k * k;
    if (!(error > 0.0f))
      break;
  }
}

void AnalyseWindow(const float * samples, const float * window, float * a)
{
  float windowed[kWindowLength];
  for (int i = 0; i < kWindowLength; ++i)
    windowed[i] = samples[i] * window[i];

  float r[kOrder + 1];
  for (int lag = 0; lag <= kOrder; ++lag)
    r[lag] = Dot(windowed, windowed + lag, kWindowLength - lag) * kLagWindow[lag];

  float lpc[kOrder + 1];
  LevinsonDurbin(r, lpc);
  BandwidthExpand(lpc, kAnalysisChirp, a);
}

void LpcToLsf(const float * a, float * lsf)
{
  // The sum and difference polynomials A(z) +- z^-11 A(1/z) with their
  // trivial roots (z = -1, z = 1) divided out are symmetric of degree 10;
  // on the unit circle each is a cosine series whose roots interlace,
  // starting with the sum's.
  float p = 1.0f;
  float q = 1.0f;
  float sumSeries[kHalfOrder + 1];
  float differenceSeries[kHalfOrder + 1];
  float sumCoefficients[kHalfOrder + 1] = { 1.0f };
  float differenceCoefficients[kHalfOrder + 1] = { 1.0f };
  for (int i = 1; i <= kHalfOrder; ++i) {
    p = a[i] + a[kOrder + 1 - i] - p;
    q = a[i] - a[kOrder + 1 - i] + q;
    sumCoefficients[i] = p;
    differenceCoefficients[i] = q;
  }
  for (int k = 0; k <= kHalfOrder; ++k) {
    const float scale = k == 0 ? 1.0f : 2.0f;
    sumSeries[k] = scale * sumCoefficients[kHalfOrder - k];
    differenceSeries[k] = scale * differenceCoefficients[kHalfOrder - k];
  }

  const float * series[2] = { sumSeries, differenceSeries };
  int found = 0;
  float frequency = 0.0f;
  float value = SeriesAt(series[0], frequency);
  while (found < kOrder && frequency < 0.5f) {
    float next = frequency + kLsfSearchSteps[0];
    if (next > 0.5f)
      next = 0.5f;
    const float * c = series[found & 1];
    const float nextValue = SeriesAt(c, next);
    if (value * nextValue <= 0.0f) {
      const float root = RefineRoot(c, frequency, value, next, nextValue);
      lsf[found++] = kTwoPi * root;
      frequency = root;
      value = SeriesAt(series[found & 1], frequency);
    }
    else {
      frequency = next;
      value = nextValue;
    }
  }

  if (found < kOrder) {
    // No proper filter: spread the LSFs evenly over the band.
    for (int i = 0; i < kOrder; ++i)
      lsf[i] = kTwoPi * (kLsfFallbackFirst + i * (kLsfFallbackLast - kLsfFallbackFirst) / (kOrder - 1));
  }
}

void LsfToLpc(const float * lsf, float * a)
{
  float w[kOrder];
  std::memcpy(w, lsf, sizeof(w));
  if (w[0] <= 0.0f)
    w[0] = kTwoPi * kLsfFallbackFirst;
  if (w[kOrder - 1] >= kTwoPi * 0.5f)
    w[kOrder - 1] = kTwoPi * kLsfFallbackLast;

  // Products of the second-order factors of the roots of each polynomial,
  // then the trivial roots put back.
  float sum[kOrder + 3] = { 1.0f };
  float difference[kOrder + 3] = { 1.0f };
  for (int i = 0; i < kHalfOrder; ++i) {
    MultiplyByCosineFactor(sum, 2 * i, w[2 * i]);
    MultiplyByCosineFactor(difference, 2 * i, w[2 * i + 1]);
  }
  a[0] = 1.0f;
  for (int i = 1; i <= kOrder; ++i) {
    const float fullSum = sum[i] + sum[i - 1];
    const float fullDifference = difference[i] - difference[i - 1];
    a[i] = 0.5f * (fullSum + fullDifference);
  }
}

void StabilizeLsf(float * lsf)
{
  const float halfDistance = 0.5f * kLsfMinDistance;
  for (int pass = 0; pass < 2; ++pass) {
    for (int n = 0; n < kOrder - 1; ++n) {
      if (lsf[n + 1] - lsf[n] < kLsfMinDistance) {
        const float middle = 0.5f * (lsf[n] + lsf[n + 1]);
        lsf[n] = middle - halfDistance;
        lsf[n + 1] = middle + halfDistance;
      }
    }
    for (int n = 0; n < kOrder; ++n) {
      if (lsf[n] < kLsfMinimum)
        lsf[n] = kLsfMinimum;
      else if (lsf[n] > kLsfMaximum)
        lsf[n] = kLsfMaximum;
    }
  }
}

void QuantizeLsf(const float * lsf, int * indices, float * quantized)
{
  const float * codebook = kLsfCodebook;
  int position = 0;
  for (int split = 0; split < kLsfSplits; ++split) {
    const int dimension = kLsfSplitDimension[split];
    int best = 0;
    float bestDistance = 0.0f;
    for (int index = 0; index < kLsfSplitSize[split]; ++index) {
      float distance = 0.0f;
      for (int j = 0; j < dimension; ++j) {
        const float d = lsf[position + j] - codebook[index * dimension + j];
        distance += d * d;
      }
      if (index == 0 || distance < bestDistance) {
        best = index;
        bestDistance = distance;
      }
    }
    indices[split] = best;
    codebook += kLsfSplitSize[split] * dimension;
    position += dimension;
  }
  DequantizeLsf(indices, quantized);
}

void DequantizeLsf(const int * indices, float * lsf)
{
  const float * codebook = kLsfCodebook;
  int position = 0;
  for (int split = 0; split < kLsfSplits; ++split) {
    const int dimension = kLsfSplitDimension[split];
    std::memcpy(lsf + position, codebook + indices[split] * dimension, dimension * sizeof(float));
    codebook += kLsfSplitSize[split] * dimension;
    position += dimension;
  }
  StabilizeLsf(lsf);
}

void SubframeFilters(const float * previousLsf, const float * lsfSets, int subframes,
                     int setCount, float * filters, float chirp)
{
  for (int i = 0; i < subframes; ++i) {
    // Weight of the earlier set: the previous frame's last set for the
    // first subframe, and in 30 ms frames the first set after that.
    const float * earlier = previousLsf;
    const float * later = lsfSets;
    float weight = setCount == 1 ? kLsfWeights20ms[i] : kLsfWeights30ms[i];
    if (setCount > 1 && i > 0) {
      earlier = lsfSets;
      later = lsfSets + kOrder;
    }
    float lsf[kOrder];
    for (int k = 0; k < kOrder; ++k)
      lsf[k] = weight * earlier[k] + (1.0f - weight) * later[k];
    float a[kOrder + 1];
    LsfToLpc(lsf, a);
    BandwidthExpand(a, chirp, filters + i * (kOrder + 1));
  }
}

} // namespace ilbc
