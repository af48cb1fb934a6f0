// The generic copies of the G.723.1 encoder's analysis and search primitives.
#include "codec-engine/g723/analysis_copies.h"

G723_ANALYSIS_COPIES(Generic)
