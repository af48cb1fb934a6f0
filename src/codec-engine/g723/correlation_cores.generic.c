// The generic copies of the G.723.1 correlation routines.
#include "codec-engine/g723/correlation_cores_copies.h"

// Instantiates the routines shared with the SSE2 level under the _Generic suffix.
G723_CORRELATION_CORES_SHARED(Generic)

void CrossCorrLagsI16Core_Generic(const int16_t * x, const int16_t * y, int32_t n, int32_t * out, int32_t count)
{
  CrossCorrLagsI16Body(x, y, n, out, count);
}

void DotProductI16Core_Generic(const int16_t * a, const int16_t * b, int32_t n, int32_t * out)
{
  *out = LagKernelDot(a, b, n, 0);
}

// KernelMaxIndex runs only when KernelMaxChecks answers EngineOk, with a null index so only the
// maximum is written; the check's status is returned either way.
int32_t MaxI32Core_Generic(const int32_t * x, int32_t n, int32_t * out)
{
  const int32_t status = KernelMaxChecks(x, n, out);
  if (status == EngineOk)
    KernelMaxIndex(x, n, out, 0);
  return status;
}
