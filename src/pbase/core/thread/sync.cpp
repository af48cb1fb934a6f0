#include "pbase/core/thread/sync.h"

#include "pbase/core/timeinterval.h"

namespace {
  const DWORD CriticalSectionSpinCount = 4000;
}

// PCriticalSection

PCriticalSection::PCriticalSection()
{
  InitializeCriticalSectionAndSpinCount(&criticalSection, CriticalSectionSpinCount);
}


PCriticalSection::PCriticalSection(const PCriticalSection &)
  : PSync()
{
  InitializeCriticalSectionAndSpinCount(&criticalSection, CriticalSectionSpinCount);
}


PCriticalSection::~PCriticalSection()
{
  DeleteCriticalSection(&criticalSection);
}


PObject * PCriticalSection::Clone() const
{
  return new PCriticalSection();
}


bool PCriticalSection::Wait()
{
  EnterCriticalSection(&criticalSection);
  return true;
}


bool PCriticalSection::Signal()
{
  LeaveCriticalSection(&criticalSection);
  return true;
}


// PSemaphore

PSemaphore::PSemaphore(HANDLE handle)
  : handle(handle)
{
}


PSemaphore::~PSemaphore()
{
  if (handle != nullptr)
    CloseHandle(handle);
}


// Only a signalled handle counts as success: a failed wait (bad handle) or an
// abandoned one must not let the caller believe it holds the object.
bool PSemaphore::Wait()
{
  return WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0;
}


bool PSemaphore::Wait(const PTimeInterval & timeout)
{
  return WaitForSingleObject(handle, timeout.GetWaitTime()) == WAIT_OBJECT_0;
}


bool PSemaphore::Signal()
{
  return ReleaseSemaphore(handle, 1, nullptr) != 0;
}


bool PSemaphore::WillBlock()
{
  if (!Wait(PTimeInterval(0)))
    return true;
  Signal();
  return false;
}


// PSyncPoint

PSyncPoint::PSyncPoint(bool initialState, bool manualReset)
  : PSemaphore(CreateEventA(nullptr, manualReset, initialState, nullptr)),
    initialState(initialState),
    manualReset(manualReset)
{
}


bool PSyncPoint::Signal()
{
  return SetEvent(GetHandle()) != 0;
}


bool PSyncPoint::Reset()
{
  return ResetEvent(GetHandle()) != 0;
}


// PReadWriteMutex::NestedThreadsList

PReadWriteMutex::NestedThreadsList::~NestedThreadsList()
{
  while (head != nullptr) {
    Nest * next = head->next;
    delete head;
    head = next;
  }
}


PReadWriteMutex::Nest * PReadWriteMutex::NestedThreadsList::Find(DWORD threadId) const
{
  for (Nest * nest = head; nest != nullptr; nest = nest->next) {
    if (nest->threadId == threadId)
      return nest;
  }
  return nullptr;
}


void PReadWriteMutex::NestedThreadsList::PushFront(Nest * nest)
{
  nest->prev = nullptr;
  nest->next = head;
  if (head != nullptr)
    head->prev = nest;
  head = nest;
}


void PReadWriteMutex::NestedThreadsList::Unlink(Nest * nest)
{
  if (nest->prev != nullptr)
    nest->prev->next = nest->next;
  else
    head = nest->next;
  if (nest->next != nullptr)
    nest->next->prev = nest->prev;
  nest->prev = nest->next = nullptr;
}


// PReadWriteMutex::IdleNestedThreadsList

void PReadWriteMutex::IdleNestedThreadsList::Push(Nest * nest)
{
  PushFront(nest);
  if (count < MaxIdle) {
    ++count;
    return;
  }

  Nest * tail = nest;
  while (tail->next != nullptr)
    tail = tail->next;
  Unlink(tail);
  delete tail;
}


PReadWriteMutex::Nest * PReadWriteMutex::IdleNestedThreadsList::Take(DWORD threadId)
{
  Nest * nest = Find(threadId);
  if (nest != nullptr) {
    Unlink(nest);
    --count;
  }
  return nest;
}


// PReadWriteMutex

PReadWriteMutex::PReadWriteMutex()
  :
#ifdef PBASE_CHECK_SAFE_OBJECTS
    liveMark(PDeletedCheck::LiveMark),
#endif
    readerSemaphore(true, false),
    readerCount(0),
    writerSemaphore(true, false),
    writerCount(0)
{
}


PReadWriteMutex::~PReadWriteMutex()
{
#ifdef PBASE_CHECK_SAFE_OBJECTS
  CheckAlive("~PReadWriteMutex");
  liveMark = PDeletedCheck::DeadMark;
#endif
}


#ifdef PBASE_CHECK_SAFE_OBJECTS
void PReadWriteMutex::CheckAlive(const char * operation) const
{
  if (liveMark.load(std::memory_order_relaxed) != PDeletedCheck::LiveMark)
    PDeletedCheck::Stop("PReadWriteMutex", this, operation);
}
#endif


PReadWriteMutex::Nest * PReadWriteMutex::GetNest() const
{
  PScopedLock lock(nestingMutex);
  return activeNests.Find(GetCurrentThreadId());
}


PReadWriteMutex::Nest & PReadWriteMutex::StartNest()
{
  const DWORD threadId = GetCurrentThreadId();
  PScopedLock lock(nestingMutex);

  Nest * nest = activeNests.Find(threadId);
  if (nest != nullptr)
    return *nest;

  // Only the thread that left an idle record takes it back.
  nest = idleNests.Take(threadId);
  if (nest == nullptr)
    nest = new Nest(threadId);
  activeNests.PushFront(nest);
  return *nest;
}


void PReadWriteMutex::EndNest(Nest & nest)
{
  PScopedLock lock(nestingMutex);
  activeNests.Unlink(&nest);
  idleNests.Push(&nest);
}


void PReadWriteMutex::InternalStartRead()
{
  readerSemaphore.Wait();
  readerMutex.Wait();

  // The readers as a group hold the lock: the first one takes it for all.
  if (++readerCount == 1)
    writerSemaphore.Wait();

  readerMutex.Signal();
  readerSemaphore.Signal();
}


void PReadWriteMutex::InternalEndRead()
{
  readerMutex.Wait();
  if (--readerCount == 0)
    writerSemaphore.Signal();
  readerMutex.Signal();
}


void PReadWriteMutex::StartRead()
{
  CheckAlive("StartRead");
  Nest & nest = StartNest();

  // A nested read, or a read inside this thread's own write, is only counted.
  if (++nest.readCount == 1 && nest.writeCount == 0)
    InternalStartRead();
}


void PReadWriteMutex::EndRead()
{
  CheckAlive("EndRead");
  Nest * nest = GetNest();
  if (nest == nullptr || nest->readCount == 0)
    return;

  if (--nest->readCount > 0 || nest->writeCount > 0)
    return;

  EndNest(*nest);
  InternalEndRead();
}


void PReadWriteMutex::StartWrite()
{
  CheckAlive("StartWrite");
  Nest & nest = StartNest();
  if (++nest.writeCount > 1)
    return;

  // Give up this thread's read share first, or two readers asking to write
  // would wait for each other for ever.
  if (nest.readCount > 0)
    InternalEndRead();

  // The first waiting writer shuts the read entry until the last writer leaves.
  writerMutex.Wait();
  if (++writerCount == 1)
    readerSemaphore.Wait();
  writerMutex.Signal();

  writerSemaphore.Wait();
}


void PReadWriteMutex::EndWrite()
{
  CheckAlive("EndWrite");
  Nest * nest = GetNest();
  if (nest == nullptr || nest->writeCount == 0)
    return;

  if (--nest->writeCount > 0)
    return;

  writerSemaphore.Signal();

  writerMutex.Wait();
  if (--writerCount == 0)
    readerSemaphore.Signal();
  writerMutex.Signal();

  // Back to the read lock this thread held around its write.
  if (nest->readCount > 0)
    InternalStartRead();
  else
    EndNest(*nest);
}
