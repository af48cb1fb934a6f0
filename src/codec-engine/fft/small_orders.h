// Transforms of the orders below the tabled ones (complex up to 32 points,
// real up to 64): direct sums in double precision, rounded once. Internal
// to the transform entries.
#pragma once

#include <stdint.h>

// n = 2^order complex values (interleaved) from src to dst (src may be dst);
// direction 0 forward e^(-), 1 inverse e^(+); every value times factor.
void FftSmallComplex(const float * src, float * dst, int32_t order, int32_t direction, float factor);

// n = 2^order real samples to the CCS spectrum of n + 2 floats (bins 0 ..
// n/2), times factor; src may be dst when dst holds n + 2 floats.
void FftSmallRealForward(const float * src, float * dst, int32_t order, float factor);

// The CCS spectrum of n + 2 floats back to n real samples, times factor.
void FftSmallRealInverse(const float * src, float * dst, int32_t order, float factor);
