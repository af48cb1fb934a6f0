// The Windows multimedia declarations, with the character-set macro of the
// system's PlaySound withdrawn: sound channels have a PlaySound of their own.
// Every header of ours that needs <mmsystem.h> includes it through this one,
// so the macro is gone whichever header comes first.
#pragma once

#include "pbase/core/platform.h"

#include <mmsystem.h>

#undef PlaySound
