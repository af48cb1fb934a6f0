#include "gui/ProgramEntry.h"

#include "phone/CrashReporter.h"
#include "winframe/app.h"

const wchar_t DialedCallsGroup[] = L"Dialed";

LONG AfxWinMainExceptionFilter(EXCEPTION_POINTERS * exception)
{
  return WriteCrashReport(exception, "ExceptionAttacher - AfxWinMain");
}

#if defined(__i386__)

namespace {

// One record of the thread's chain of exception handlers (fs:0).
struct HandlerRecord
{
  HandlerRecord * previous;
  EXCEPTION_DISPOSITION(__cdecl * handler)(EXCEPTION_RECORD *, void *, CONTEXT *, void *);
};

EXCEPTION_DISPOSITION __cdecl FrameHandler(EXCEPTION_RECORD * record, void *, CONTEXT * context, void *)
{
  // An unwind passing by is no exception of this frame.
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0)
    return ExceptionContinueSearch;
  EXCEPTION_POINTERS pointers = { record, context };
  if (AfxWinMainExceptionFilter(&pointers) == EXCEPTION_EXECUTE_HANDLER)
    ExitProcess(0);
  return ExceptionContinueSearch;
}

} // namespace

int ProtectedAfxWinMain(HINSTANCE instance, HINSTANCE previous, const wchar_t * commandLine, int show)
{
  // The record lives on this function's stack for the whole life cycle and
  // is linked in and out of the chain without touching the stack pointer.
  volatile HandlerRecord frame;
  frame.handler = &FrameHandler;
  HandlerRecord * outer;
  __asm__ __volatile__("movl %%fs:0, %0" : "=r"(outer));
  frame.previous = outer;
  __asm__ __volatile__("movl %0, %%fs:0" : : "r"(&frame) : "memory");
  int result = AfxWinMain(instance, previous, commandLine, show);
  __asm__ __volatile__("movl %0, %%fs:0" : : "r"(outer) : "memory");
  return result;
}

#else

int ProtectedAfxWinMain(HINSTANCE instance, HINSTANCE previous, const wchar_t * commandLine, int show)
{
  return AfxWinMain(instance, previous, commandLine, show);
}

#endif
