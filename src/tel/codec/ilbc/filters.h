// Linear filters of the iLBC coder. Polynomials are a[0..order] with a[0] = 1.
#pragma once

namespace ilbc {

// In place, 1/A(z): x[n] -= a[1] x[n-1] + ... + a[order] x[n-order]. The
// order values before x are the filter's history.
void AllPoleFilter(float * x, int length, const float * a, int order);

// y[n] = b[0] x[n] + ... + b[order] x[n-order]; the order values before x
// are the input history. x and y must not overlap.
void AllZeroFilter(const float * x, int length, const float * b, int order, float * y);

// A(z) through a filter whose state is kept between calls: memory holds the
// last order inputs (analysis) or outputs (synthesis), oldest first.
void AnalysisFilter(float * x, int length, const float * a, float * memory);
void SynthesisFilter(float * x, int length, const float * a, float * memory);

// Second-order section, in place. coefficients: b0 b1 b2, then 1 a1 a2;
// memory: x[n-1], x[n-2], y[n-1], y[n-2].
void SecondOrderFilter(float * x, int length, const float (&coefficients)[2][3], float * memory);

// Multiplies a[i] by chirp^i.
void BandwidthExpand(const float * a, float chirp, float * out);

float Dot(const float * x, const float * y, int length);

} // namespace ilbc
