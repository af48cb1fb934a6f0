// The generic copies of the G.723.1 speech primitives.
#include "codec-engine/g723/speech_copies.h"

G723_SPEECH_COPIES(Generic)
