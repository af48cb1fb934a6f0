/*
 * Prints crash and hang diagnostics without taking any library lock. An unhandled-exception filter
 * reports the exception code, the faulting address and up to 40 stack words that point into
 * executable image memory, each shown as an offset from its image's base. A watchdog thread sleeps
 * for the time-out, then stops each other thread it can open, prints its position and stack the
 * same way, and terminates the process with status 3. Both paths share Print, which writes one
 * formatted line straight to the standard error handle.
 */
#include "common/crash_trace.h"

#include "pbase/core/platform.h"

#include <tlhelp32.h>

#include <cstdarg>
#include <cstdio>

namespace {

// Written straight to the standard error handle: the thread being traced may
// hold the C library's stream lock, and the trace must never wait for it.
// For the same reason nothing here asks the loader for module names.
void Print(const char * format, ...)
{
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  const int length = vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  if (length <= 0)
    return;
  // vsnprintf answers the length it would have written, so a longer line is cut to the 255
  // characters actually stored, leaving out the terminator.
  const DWORD size = length < static_cast<int>(sizeof(line)) ? static_cast<DWORD>(length) : sizeof(line) - 1;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, size, &written, nullptr);
}

// The image holding a code address, or 0 when the address is not code.
DWORD_PTR ImageOfCode(DWORD_PTR address)
{
  MEMORY_BASIC_INFORMATION info;
  // Only memory mapped from an image with an executable protection counts as code, so data and
  // heap pointers left on the stack are skipped.
  if (VirtualQuery(reinterpret_cast<LPCVOID>(address), &info, sizeof(info)) == 0 || info.Type != MEM_IMAGE)
    return 0;
  const DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return (info.Protect & executable) != 0 ? reinterpret_cast<DWORD_PTR>(info.AllocationBase) : 0;
}

void PrintCodeAddress(const char * indent, DWORD_PTR address)
{
  const DWORD_PTR image = ImageOfCode(address);
  if (image != 0)
    Print("%s%#llx (image %#llx +%#llx)\n", indent, static_cast<unsigned long long>(address),
          static_cast<unsigned long long>(image), static_cast<unsigned long long>(address - image));
  else
    Print("%s%#llx (not code)\n", indent, static_cast<unsigned long long>(address));
}

// Every word between the stack pointer and the stack's base that points into
// code: the return addresses of the frames, with some stale ones among them.
void PrintStack(DWORD_PTR stackPointer, DWORD_PTR stackBase)
{
  const unsigned maximum = 40;
  unsigned shown = 0;
  // Rounding down to a word boundary keeps each read aligned: on 64-bit, 0x...1F3 becomes
  // 0x...1F0. The walk stops at the stack base or after 40 code addresses, whichever comes first.
  for (DWORD_PTR slot = stackPointer & ~static_cast<DWORD_PTR>(sizeof(DWORD_PTR) - 1);
       slot + sizeof(DWORD_PTR) <= stackBase && shown < maximum; slot += sizeof(DWORD_PTR)) {
    const DWORD_PTR value = *reinterpret_cast<const DWORD_PTR *>(slot);
    if (ImageOfCode(value) != 0) {
      PrintCodeAddress("    ", value);
      ++shown;
    }
  }
}

#ifdef _WIN64
DWORD_PTR InstructionPointer(const CONTEXT & context) { return context.Rip; }
DWORD_PTR StackPointer(const CONTEXT & context) { return context.Rsp; }
#else
DWORD_PTR InstructionPointer(const CONTEXT & context) { return context.Eip; }
DWORD_PTR StackPointer(const CONTEXT & context) { return context.Esp; }
#endif

DWORD_PTR CurrentStackBase()
{
  // The exception filter runs on the faulting thread, so its own thread information block gives
  // the stack to walk.
  return reinterpret_cast<DWORD_PTR>(reinterpret_cast<const NT_TIB *>(NtCurrentTeb())->StackBase);
}

// The stack base of another thread of this process, read from its thread
// environment block; 0 when it cannot be found.
DWORD_PTR StackBaseOf(HANDLE thread)
{
  // Leading fields of the basic information that NtQueryInformationThread fills for class 0; only
  // tebBase is read.
  struct BasicInformation
  {
    LONG exitStatus;
    PVOID tebBase;
    PVOID clientIdProcess;
    PVOID clientIdThread;
    ULONG_PTR affinityMask;
    LONG priority;
    LONG basePriority;
  };
  typedef LONG(NTAPI * QueryFunction)(HANDLE, int, PVOID, ULONG, PULONG);
  // Resolved once, on the first call, and kept in a static for later threads.
  static const QueryFunction query = reinterpret_cast<QueryFunction>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
  BasicInformation information = {};
  if (query == nullptr || query(thread, 0, &information, sizeof(information), nullptr) != 0 ||
      information.tebBase == nullptr)
    return 0;
  return reinterpret_cast<DWORD_PTR>(static_cast<const NT_TIB *>(information.tebBase)->StackBase);
}

LONG WINAPI TraceUnhandledException(EXCEPTION_POINTERS * pointers)
{
  const EXCEPTION_RECORD & record = *pointers->ExceptionRecord;
  Print("test program: unhandled exception %#lx in thread %lu\n", record.ExceptionCode, GetCurrentThreadId());
  // For an access violation the first parameter is the access kind (0 read, 1 write, 8 execute)
  // and the second the address touched.
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
    Print("  %s access to %#llx\n",
          record.ExceptionInformation[0] == 8 ? "execute" : record.ExceptionInformation[0] == 1 ? "write" : "read",
          static_cast<unsigned long long>(record.ExceptionInformation[1]));
  PrintCodeAddress("  at ", InstructionPointer(*pointers->ContextRecord));
  Print("  return addresses on the stack:\n");
  PrintStack(StackPointer(*pointers->ContextRecord), CurrentStackBase());
  // Continuing the search hands the exception to the default handling, so the process ends as it
  // would have without the trace.
  return EXCEPTION_CONTINUE_SEARCH;
}

void PrintThread(DWORD threadId)
{
  HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, threadId);
  if (thread == nullptr)
    return;
  CONTEXT context = {};
  context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  // The thread is stopped so its registers and stack hold still while read; it is never resumed,
  // since the watchdog terminates the process right after.
  if (SuspendThread(thread) != static_cast<DWORD>(-1) && GetThreadContext(thread, &context)) {
    Print("thread %lu:\n", threadId);
    PrintCodeAddress("  at ", InstructionPointer(context));
    const DWORD_PTR stackBase = StackBaseOf(thread);
    if (stackBase != 0)
      PrintStack(StackPointer(context), stackBase);
  }
  CloseHandle(thread);
}

DWORD WINAPI WatchExit(LPVOID timeout)
{
  // The time-out travels as a pointer-sized integer in the thread parameter, so no allocation has
  // to outlive StartExitWatchdog.
  const DWORD timeoutMs = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(timeout));
  Sleep(timeoutMs);
  Print("test program: the tests ended %lu s ago but the process has not exited; its threads:\n",
        timeoutMs / 1000);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
      if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId())
        PrintThread(entry.th32ThreadID);
    CloseHandle(snapshot);
  }
  // Exit status 3 marks the hang as a failure to the runner.
  TerminateProcess(GetCurrentProcess(), 3);
  return 0;
}

} // namespace

void InstallCrashTrace()
{
  SetUnhandledExceptionFilter(&TraceUnhandledException);
}

void StartExitWatchdog(unsigned timeoutMs)
{
  // The handle is closed at once; the thread runs on detached and nothing waits for it.
  HANDLE thread = CreateThread(nullptr, 0, &WatchExit, reinterpret_cast<LPVOID>(static_cast<DWORD_PTR>(timeoutMs)),
                               0, nullptr);
  if (thread != nullptr)
    CloseHandle(thread);
}
