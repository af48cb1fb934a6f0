// The conversions of the 5.3 kbit/s correlation matrix between 16 and 32
// bits that no entry calls: one code for the SSSE3, SSE4.1 and AVX-enabled
// copies.
#include "codec-engine/g723/codebook_kernels.h"
#include "codec-engine/g723/fixed_point.h"

namespace {

enum
{
  MatrixCells = 416,
  Q15 = 15
};

} // namespace

extern "C" {

void G723AcelpWidenMatrix_Ssse3(const int16_t * src, int32_t * dst)
{
  for (int32_t i = 0; i < MatrixCells; ++i)
    dst[i] = src[i] * (1 << Q15);
}

void G723AcelpNarrowMatrix_Ssse3(const int32_t * src, int16_t * dst)
{
  for (int32_t i = 0; i < MatrixCells; ++i)
    dst[i] = FxSat16(src[i] >> Q15);
}

} // extern "C"
