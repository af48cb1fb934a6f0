// The SSE2 copies of the G.723.1 encoder's analysis and search primitives,
// also run in slots 2 and 3.
#include "codec-engine/g723/analysis_copies.h"

extern "C" {
G723_ANALYSIS_COPIES(Sse2)
}
