// The SSE4.1 copies of the G.723.1 encoder's analysis and search primitives,
// also run in slot 5.
#include "codec-engine/g723/analysis_copies.h"

extern "C" {
G723_ANALYSIS_COPIES(Sse41)
}
