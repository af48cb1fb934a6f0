#include "pbase/core/thread/thread.h"

#include "pbase/core/thread/process.h"
#include "pbase/core/timeinterval.h"
#include "pbase/core/trace.h"

#include <objbase.h>
#include <process.h>

#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

const int PriorityTable[] = {
  THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
  THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST
};

// Raised to tell an attached debugger the name of a thread.
const DWORD ThreadNamingException = 0x406D1388;
const ULONG_PTR ThreadNamingType = 0x1000;

const int InvalidHandleRetries = 10;

// How long a destructor waits for a thread whose start it called off, and
// how long a thread in its start's own steps gets to finish them before it
// is killed (ms).
const DWORD CancelledStartWait = 10000;
const DWORD StartingThreadWait = 2000;

// True when the text, used as a printf format with one unsigned int
// argument, reads nothing else: at most one conversion of an int-sized
// value, no '*' and no wider length modifier.
bool IsAddressFormat(const char * text)
{
  int conversions = 0;
  for (const char * p = text; *p != '\0'; ++p) {
    if (*p != '%')
      continue;
    ++p;
    if (*p == '%')
      continue;
    while (*p != '\0' && strchr("-+ #0", *p) != nullptr)
      ++p;
    while (isdigit(static_cast<unsigned char>(*p)))
      ++p;
    if (*p == '.') {
      ++p;
      while (isdigit(static_cast<unsigned char>(*p)))
        ++p;
    }
    if (*p == 'h')
      p += p[1] == 'h' ? 2 : 1;
    else if (*p == 'l' && p[1] != 'l')
      ++p;
    if (*p == '\0' || strchr("diouxXc", *p) == nullptr || ++conversions > 1)
      return false;
  }
  return true;
}

// Lets the naming exception continue where no debugger took it.
LONG CALLBACK ContinueAfterThreadNaming(EXCEPTION_POINTERS * info)
{
  return info->ExceptionRecord->ExceptionCode == ThreadNamingException
           ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

// Holds the vectored handler for the extent of one announcement.
class ThreadNamingHandler
{
  public:
    ThreadNamingHandler() : handle(AddVectoredExceptionHandler(0, ContinueAfterThreadNaming)) { }
    ~ThreadNamingHandler() { if (handle != nullptr) RemoveVectoredExceptionHandler(handle); }
    ThreadNamingHandler(const ThreadNamingHandler &) = delete;
    ThreadNamingHandler & operator=(const ThreadNamingHandler &) = delete;
    bool IsInstalled() const { return handle != nullptr; }

  private:
    PVOID handle;
};

void AnnounceThreadName(const char * name, DWORD threadId)
{
  ThreadNamingHandler handler;
  if (!handler.IsInstalled())
    return;   // nothing would catch the exception

  ULONG_PTR arguments[4] = { ThreadNamingType, reinterpret_cast<ULONG_PTR>(name), threadId, 0 };
  RaiseException(ThreadNamingException, 0, 4, arguments);
}

unsigned AddressOf(const PThread * thread)
{
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(thread));
}

} // namespace


PThread::PThread(PINDEX stackSize, AutoDeleteFlag deletion, Priority priorityLevel,
                 const PString & threadName)
  : isProcessThread(false)
  , autoDelete(deletion == AutoDeleteThread)
  , threadName(threadName)
  , threadHandle(nullptr)
  , threadId(0)
  , stackSize(stackSize)
  , startState(StartPending)
  , suspendCount(0)
{
  CreateSystemThread(true);
  SetPriority(priorityLevel);

  // A thread that could not be created never ends, so the housekeeping
  // thread must not treat it as ended and delete it under its creator.
  if (autoDelete && threadHandle != nullptr) {
    PProcess & process = PProcess::Current();
    PScopedLock lock(process.deleteThreadMutex);
    process.autoDeleteThreads.Append(this);
  }
}


PThread::PThread()
  : isProcessThread(false)
  , autoDelete(false)
  , threadHandle(nullptr)
  , threadId(0)
  , stackSize(0)
  , startState(StartRunning)
  , suspendCount(0)
{
}


void PThread::InitialiseProcessThread()
{
  stackSize = 0;
  isProcessThread = true;
  autoDelete = false;
  threadId = GetCurrentThreadId();
  // A real handle, so that other threads reach the main thread through it.
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                       &threadHandle, 0, FALSE, DUPLICATE_SAME_ACCESS))
    threadHandle = nullptr;

  PProcess & process = PProcess::Current();
  PScopedLock lock(process.threadMutex);
  process.activeThreads.DisallowDeleteObjects();
  process.activeThreads.SetAt(POrdinalKey(static_cast<PINDEX>(threadId)), this);
}


PThread::~PThread()
{
  if (isProcessThread)
    return;

  Unregister(threadId, this);

  // A thread deleting its own object goes on running; it must not end
  // itself half way through the deletion.
  if (threadId != GetCurrentThreadId() && !IsTerminated())
    Terminate();

  // A thread whose start was called off still reads its state on its way
  // out; it needs nothing but a turn on the processor.
  if (startState == StartCancelled && !WaitForEnd(CancelledStartWait) && threadHandle != nullptr)
    TerminateThread(threadHandle, 1);

  if (threadHandle != nullptr)
    CloseHandle(threadHandle);
}


void PThread::CreateSystemThread(bool suspended)
{
  startState = StartPending;
  unsigned id = 0;
  // Always created suspended, so that handle and id are stored before it runs.
  uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stackSize), &PThread::StartRoutine,
                                    this, CREATE_SUSPENDED, &id);
  threadHandle = reinterpret_cast<HANDLE>(handle);
  threadId = handle != 0 ? id : 0;
  if (!suspended && threadHandle != nullptr)
    ResumeThread(threadHandle);
  suspendCount = suspended && threadHandle != nullptr ? 1 : 0;
}


void PThread::Unregister(DWORD id, const PThread * thread)
{
  if (id == 0 || !PProcess::IsInitialised())
    return;

  PProcess & process = PProcess::Current();
  PScopedLock lock(process.threadMutex);
  POrdinalKey key(static_cast<PINDEX>(id));
  // The id may have been reused by a newer thread that owns the entry now.
  if (process.activeThreads.GetAt(key) == thread)
    process.activeThreads.SetAt(key, nullptr);
}


unsigned __stdcall PThread::StartRoutine(void * arg)
{
  PThread * thread = static_cast<PThread *>(arg);
  int pending = StartPending;
  if (!thread->startState.compare_exchange_strong(pending, StartEntered))
    return 1;   // called off: the owner may be deleting the object
  DWORD id = GetCurrentThreadId();

  thread->SetThreadName(thread->GetThreadName());

  PProcess & process = PProcess::Current();
  {
    PScopedLock lock(process.threadMutex);
    process.activeThreads.SetAt(POrdinalKey(static_cast<PINDEX>(id)), thread);
  }
  process.SignalTimerChange();

  HRESULT comResult = CoInitializeEx(nullptr, COINIT_MULTITHREADED);

  thread->startState = StartRunning;
  thread->Main();

  // Main may have deleted the object: from here on only its address is used.
  if (SUCCEEDED(comResult))
    CoUninitialize();
  Unregister(id, thread);
  return 0;
}


void PThread::PrintOn(std::ostream & strm) const
{
  strm << GetThreadName();
}


void PThread::Restart()
{
  // Two system threads must never run Main on one object.
  if (isProcessThread || !IsTerminated())
    return;

  HANDLE oldHandle = threadHandle;
  Unregister(threadId, this);
  CreateSystemThread(false);
  if (oldHandle != nullptr)
    CloseHandle(oldHandle);
}


void PThread::Terminate()
{
  if (threadId == GetCurrentThreadId())
    _endthreadex(0);
  else if (threadHandle != nullptr && !CancelStart()) {
    WaitWhileStarting();
    TerminateThread(threadHandle, 1);
  }
}


// The start's own steps take the process's locks and load libraries: a
// thread killed among them could leave those behind for good.
void PThread::WaitWhileStarting() const
{
  for (DWORD waited = 0; startState == StartEntered && waited < StartingThreadWait; ++waited)
    ::Sleep(1);
}


// A thread that has not entered its routine is let go to return at once
// rather than killed: killing a thread is the last resort on Windows (its
// run-time data is lost), and under 32-bit Wine it now and then brings the
// whole process down. True when the thread ends without running Main.
bool PThread::CancelStart()
{
  int pending = StartPending;
  if (!startState.compare_exchange_strong(pending, StartCancelled) && pending != StartCancelled)
    return false;
  // Suspended at creation, and perhaps once more by its owner.
  DWORD previous;
  do
    previous = ResumeThread(threadHandle);
  while (previous != static_cast<DWORD>(-1) && previous > 1);
  suspendCount = 0;
  return true;
}


bool PThread::IsTerminated() const
{
  if (threadId == GetCurrentThreadId())
    return false;
  return WaitForEnd(0);
}


bool PThread::WaitForTermination() const
{
  return WaitForEnd(INFINITE);
}


bool PThread::WaitForTermination(const PTimeInterval & maxWait) const
{
  return WaitForEnd(maxWait.GetWaitTime());
}


bool PThread::WaitForEnd(DWORD waitTime) const
{
  if (threadId == GetCurrentThreadId() || threadHandle == nullptr) {
    PTRACE(3, "PBase\tWaitForTermination short circuited");
    return true;
  }

  for (int retries = InvalidHandleRetries; ; --retries) {
    DWORD result = WaitForSingleObject(threadHandle, waitTime);
    if (result == WAIT_TIMEOUT)
      return false;
    if (result != WAIT_FAILED || GetLastError() != ERROR_INVALID_HANDLE || retries == 0)
      return true;
  }
}


void PThread::Suspend(bool susp)
{
  if (!susp) {
    Resume();
    return;
  }
  const DWORD previous = SuspendThread(threadHandle);
  if (previous != static_cast<DWORD>(-1))
    suspendCount = previous + 1;
}


void PThread::Resume()
{
  const DWORD previous = ResumeThread(threadHandle);
  if (previous != static_cast<DWORD>(-1))
    suspendCount = previous > 0 ? previous - 1 : 0;
}


bool PThread::IsSuspended() const
{
  // The calling thread runs, though its resumer may not have counted that yet.
  return threadId != GetCurrentThreadId() && suspendCount > 0;
}


void PThread::SetPriority(Priority priorityLevel)
{
  if (priorityLevel >= LowestPriority && priorityLevel <= HighestPriority)
    SetThreadPriority(threadHandle, PriorityTable[priorityLevel]);
}


PThread::Priority PThread::GetPriority() const
{
  switch (GetThreadPriority(threadHandle)) {
    case THREAD_PRIORITY_BELOW_NORMAL:
      return LowPriority;
    case THREAD_PRIORITY_NORMAL:
      return NormalPriority;
    case THREAD_PRIORITY_ABOVE_NORMAL:
      return HighPriority;
    case THREAD_PRIORITY_HIGHEST:
      return HighestPriority;
    default:
      return LowestPriority;
  }
}


void PThread::SetAutoDelete(AutoDeleteFlag deletion)
{
  // The main thread's record belongs to the process object.
  if (isProcessThread)
    return;

  bool newAutoDelete = deletion == AutoDeleteThread;
  PProcess & process = PProcess::Current();
  bool handedOver = false;
  {
    PScopedLock lock(process.deleteThreadMutex);
    if (autoDelete && !newAutoDelete)
      process.autoDeleteThreads.Remove(this);
    else if (!autoDelete && newAutoDelete && threadHandle != nullptr) {
      process.autoDeleteThreads.Append(this);
      handedOver = true;
    }
    autoDelete = newAutoDelete;
  }
  // The thread may have ended already: the housekeeper must look at it.
  if (handedOver)
    process.SignalTimerChange();
}


PString PThread::GetThreadName() const
{
  PScopedLock lock(nameMutex);
  return threadName;
}


void PThread::SetThreadName(const PString & name)
{
  PString newName;
  if (name.IsEmpty())
    newName = psprintf("%s:%08x", GetClassName(), AddressOf(this));
  else if (IsAddressFormat(name))
    newName = psprintf(static_cast<const char *>(name), AddressOf(this));
  else
    newName = name;

  {
    PScopedLock lock(nameMutex);
    threadName = newName;
  }

  if (threadId != 0)
    AnnounceThreadName(newName, threadId);
}


DWORD PThread::GetThreadId() const
{
  return threadId;
}


PThread * PThread::Current()
{
  if (!PProcess::IsInitialised())
    return nullptr;

  PProcess & process = PProcess::Current();
  PScopedLock lock(process.threadMutex);
  return process.activeThreads.GetAt(POrdinalKey(static_cast<PINDEX>(GetCurrentThreadId())));
}


void PThread::Sleep(const PTimeInterval & delay)
{
  ::Sleep(delay.GetWaitTime());
}


void PThread::Yield()
{
  ::Sleep(0);
}


PThread * PThread::Create(const PNotifier & notifier, int parameter, AutoDeleteFlag deletion,
                          Priority priorityLevel, const PString & threadName,
                          PINDEX stackSize, bool startThread)
{
  bool autoDeleting = deletion == AutoDeleteThread;
  PThread * thread = new PSimpleThread(notifier, parameter, deletion, priorityLevel, threadName,
                                       stackSize, startThread || autoDeleting);
  // An auto-deleting thread may be gone already.
  return autoDeleting ? nullptr : thread;
}


PString PThread::LiteralName(const PString & text)
{
  PString format;
  for (PINDEX i = 0; i < text.GetLength(); ++i) {
    if (text[i] == '%')
      format += '%';
    format += text[i];
  }
  return format;
}


PSimpleThread::PSimpleThread(const PNotifier & notifier, int parameter, AutoDeleteFlag deletion,
                             Priority priorityLevel, const PString & threadName,
                             PINDEX stackSize, bool startThread)
  : PThread(stackSize, deletion, priorityLevel, threadName)
  , callback(notifier)
  , parameter(parameter)
{
  if (startThread)
    Resume();
}


void PSimpleThread::Main()
{
  callback(*this, parameter);
}
