// The program's start: the application's life inside a structured-exception
// frame, so that a crash on the GUI thread (start-up, main loop or
// shut-down) reaches the crash reporter with a text that says where it was
// caught.
#pragma once

#include "pbase/core/platform.h"

// The call-history group of dialled numbers.
extern const wchar_t DialedCallsGroup[];

// The frame's filter: the crash reporter's verdict for the exception,
// reported as caught in "ExceptionAttacher - AfxWinMain".
LONG AfxWinMainExceptionFilter(EXCEPTION_POINTERS * exception);

// AfxWinMain inside the frame. When the reporter made its report the
// process ends at once with exit code 0 (without AfxWinTerm); otherwise
// the exception goes on to the process's unhandled-exception filter. The
// 32-bit program builds the frame by hand (g++ has no __try); the 64-bit
// build has none and relies on that process filter alone.
int ProtectedAfxWinMain(HINSTANCE instance, HINSTANCE previous, const wchar_t * commandLine, int show);
