// The SSE2 copies of the G.723.1 speech primitives, also run in slots 2 and 3.
#include "codec-engine/g723/speech_copies.h"

extern "C" {
G723_SPEECH_COPIES(Sse2)
}
