// Test helper: a Windows program of the tests run as a child process.
#pragma once

#include "pbase/core/platform.h"

#include <string>

// Runs the command line in the directory (the test's own when null) and waits
// for its end. Answers its exit code, or DWORD(-1) when it could not be
// started or did not end within the time-out (it is then ended).
DWORD RunChildProgram(std::string commandLine, const char * directory = nullptr, DWORD timeoutMs = 60000);
