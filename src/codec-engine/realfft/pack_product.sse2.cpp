#include "codec-engine/realfft/pack_product.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/core/status.h"

using namespace engine::ENGINE_LEVEL;

extern "C" {

// Each product rounded to single, then the sum or difference.
int32_t MulPackConjF32_Sse2(const float * a, float * b, int32_t len)
{
  if (!a || !b)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  b[0] = a[0] * b[0];
  int32_t pairs = (len - 1) / 2;
  if (len % 2 == 0) {
    b[len - 1] = a[len - 1] * b[len - 1];
    pairs = (len - 2) / 2;
  }
  for (int32_t k = 1; k <= pairs; ++k) {
    const float ar = a[2 * k - 1], ai = a[2 * k], br = b[2 * k - 1], bi = b[2 * k];
    const float rr = ar * br, ii = ai * bi, ir = ai * br, ri = ar * bi;
    b[2 * k - 1] = rr + ii;
    b[2 * k] = ir - ri;
  }
  return EngineOk;
}

// Four elements from each end per step, the lanes reversed, as integer
// patterns so that every NaN survives; the middle by single swaps.
void FlipF32Core_Sse2(float * data, int32_t len)
{
  int32_t front = 0, back = len - 4;
  for (; front + 4 <= back; front += 4, back -= 4) {
    const I32x4 head = LoadUnaligned<I32x4>(data + front);
    const I32x4 tail = LoadUnaligned<I32x4>(data + back);
    StoreUnaligned(data + front, __builtin_shufflevector(tail, tail, 3, 2, 1, 0));
    StoreUnaligned(data + back, __builtin_shufflevector(head, head, 3, 2, 1, 0));
  }
  for (int32_t i = front, j = back + 3; i < j; ++i, --j) {
    const int32_t x = LoadScalar<int32_t>(data + i);
    StoreScalar(data + i, LoadScalar<int32_t>(data + j));
    StoreScalar(data + j, x);
  }
}

}
