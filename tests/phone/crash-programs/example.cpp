// A program that crashes in the way its argument names, with the crash
// reporter installed, for the crash reporter's tests. Its exit code is the
// crash's (or, for the direct reports, the reporter's results).
#include "phone/CrashReporter.h"

#include <winternl.h>

#include <cstring>

namespace {

// A report of an exception that did not happen: the current registers and
// a record of the code, as the start routine's exception frame would hand it.
LONG ReportDirectly(DWORD code)
{
  CONTEXT context;
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record;
  ZeroMemory(&record, sizeof(record));
  record.ExceptionCode = code;
  EXCEPTION_POINTERS pointers = {&record, &context};
  return WriteCrashReport(&pointers, "ExceptionAttacher - AfxWinMain");
}

HANDLE start;
LONG volatile reported;

DWORD WINAPI ReportWhenStarted(void *)
{
  WaitForSingleObject(start, INFINITE);
  InterlockedExchangeAdd(&reported, ReportDirectly(EXCEPTION_BREAKPOINT));
  return 0;
}

// Several threads reporting at the same moment: answers how many reported.
int Race()
{
  constexpr int Threads = 8;
  start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE threads[Threads];
  for (HANDLE & thread : threads)
    thread = CreateThread(nullptr, 0, &ReportWhenStarted, nullptr, 0, nullptr);
  SetEvent(start);
  WaitForMultipleObjects(Threads, threads, TRUE, INFINITE);
  return int(reported);
}

} // namespace

int main(int argc, char ** argv)
{
  InstallCrashHandler();
  const char * mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "write0") == 0) {
    volatile int * volatile target = nullptr;
    *target = 1;
  } else if (strcmp(mode, "breakpoint") == 0) {
    DebugBreak();
  } else if (strcmp(mode, "unknown") == 0) {
    RaiseException(0xE0000001, 0, 0, nullptr);
  } else if (strcmp(mode, "twice") == 0) {
    LONG first = ReportDirectly(EXCEPTION_BREAKPOINT);
    LONG second = ReportDirectly(EXCEPTION_ACCESS_VIOLATION);
    return int(first * 10 + second);
  } else if (strcmp(mode, "debugger") == 0) {
    // What the system sets when a debugger attaches. GCC takes the segment
    // read behind NtCurrentTeb for an access to an empty array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    NtCurrentTeb()->ProcessEnvironmentBlock->BeingDebugged = TRUE;
#pragma GCC diagnostic pop
    return int(ReportDirectly(EXCEPTION_BREAKPOINT));
  } else if (strcmp(mode, "race") == 0) {
    return Race();
  }
  return 100;
}
