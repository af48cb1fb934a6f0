// The generic copies of the G.723.1 codebook-search routines.
#include "codec-engine/g723/codebook_cores_copies.h"

G723_CODEBOOK_CORES_SHARED(Generic)

void G723AcelpSearchSigns_Generic(int32_t * cross, const int16_t * signs)
{
  G723AcelpFoldSignsBody(cross - 32, signs);
}
