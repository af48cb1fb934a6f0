/*
 * Runs a command line as a child process and waits up to the time-out for its exit code.
 */
#include "common/child_program.h"

DWORD RunChildProgram(std::string commandLine, const char * directory, DWORD timeoutMs)
{
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessA may write into the command line, hence the by-value copy passed as writable
  // characters.
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, directory, &startup, &process))
    return DWORD(-1);
  DWORD exitCode = DWORD(-1);
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &exitCode);
  else
    TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exitCode;
}
