/*
 * Direct-form linear filters over float arrays whose history sits just before the data pointer.
 * The analysis and synthesis wrappers place their kept memory in front of a block in a stack
 * buffer, run the kernels, then save the last kOrder values back, so the filter state carries
 * across calls.
 */
#include "tel/codec/ilbc/filters.h"

#include "tel/codec/ilbc/constants.h"

#include <cstring>

namespace ilbc {

void AllPoleFilter(float * x, int length, const float * a, int order)
{
  for (int n = 0; n < length; ++n) {
    float sum = x[n];
    for (int k = 1; k <= order; ++k)
      sum -= a[k] * x[n - k];
    x[n] = sum;
  }
}

void AllZeroFilter(const float * x, int length, const float * b, int order, float * y)
{
  for (int n = 0; n < length; ++n) {
    float sum = 0.0f;
    for (int k = 0; k <= order; ++k)
      sum += b[k] * x[n - k];
    y[n] = sum;
  }
}

void AnalysisFilter(float * x, int length, const float * a, float * memory)
{
  float input[kOrder + kMaxBlockLength];
  // length must not exceed kMaxBlockLength. The copy lets the output overwrite x while the inputs
  // are still read from input.
  std::memcpy(input, memory, kOrder * sizeof(float));
  std::memcpy(input + kOrder, x, length * sizeof(float));
  AllZeroFilter(input + kOrder, length, a, kOrder, x);
  // These are the last kOrder inputs, mixed with the old memory when length < kOrder.
  std::memcpy(memory, input + length, kOrder * sizeof(float));
}

void SynthesisFilter(float * x, int length, const float * a, float * memory)
{
  float output[kOrder + kMaxBlockLength];
  std::memcpy(output, memory, kOrder * sizeof(float));
  std::memcpy(output + kOrder, x, length * sizeof(float));
  AllPoleFilter(output + kOrder, length, a, kOrder);
  std::memcpy(x, output + kOrder, length * sizeof(float));
  std::memcpy(memory, output + length, kOrder * sizeof(float));
}

void SecondOrderFilter(float * x, int length, const float (&coefficients)[2][3], float * memory)
{
  const float * b = coefficients[0];
  const float * a = coefficients[1];
  for (int n = 0; n < length; ++n) {
    const float input = x[n];
    const float output = b[0] * input + b[1] * memory[0] + b[2] * memory[1]
                       - a[1] * memory[2] - a[2] * memory[3];
    memory[1] = memory[0];
    memory[0] = input;
    memory[3] = memory[2];
    memory[2] = output;
    x[n] = output;
  }
}

void BandwidthExpand(const float * a, float chirp, float * out)
{
  // a[0] keeps its value; with chirp 0.9, a[2] is scaled by 0.81.
  float factor = 1.0f;
  for (int i = 0; i <= kOrder; ++i) {
    out[i] = a[i] * factor;
    factor *= chirp;
  }
}

float Dot(const float * x, const float * y, int length)
{
  float sum = 0.0f;
  for (int i = 0; i < length; ++i)
    sum += x[i] * y[i];
  return sum;
}

} // namespace ilbc
