// The SSE4.1 copies of the G.723.1 speech primitives, also run in slot 5.
#include "codec-engine/g723/speech_copies.h"

extern "C" {
G723_SPEECH_COPIES(Sse41)
}
