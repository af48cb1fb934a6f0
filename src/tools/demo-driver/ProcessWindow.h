// Finds a top-level window of another process: the demo driver and the
// tests that start the phone program look for its windows this way.
#pragma once

#include <windows.h>

// The process's top-level window with that class (visible or not), or with
// that title (visible only, as a user would find it); null when none.
HWND FindWindowOf(DWORD process, const wchar_t * className, const wchar_t * title);
