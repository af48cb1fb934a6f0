// The Windows headers, for every part of the library that calls the system.
// They rename functions by character set with macros (GetClassName becomes
// GetClassNameA); the ones that share a name with a member of the library are
// removed here, so the library's own names mean the same in every file.
#pragma once

#include <winsock2.h>
#include <windows.h>

#undef GetClassName
#undef GetMessage
#undef GetUserName
#undef Yield
