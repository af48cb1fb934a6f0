// The generic dot-product cores: one running sum in index order.
#include "codec-engine/vector/reductions/dot_products.h"

// Every product of two floats is exact in double; the sum is rounded to
// float once.
void DotProductF32Core_Generic(const float * a, const float * b, int32_t n, float * out)
{
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i)
    sum += (double)a[i] * (double)b[i];
  *out = (float)sum;
}

void DotProductI16ToI64Core_Generic(const int16_t * a, const int16_t * b, int32_t n, int64_t * out)
{
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i)
    sum += (int32_t)a[i] * b[i];
  *out = sum;
}
