#include "pbase/core/thread/sync.h"

#include "pbase/core/timeinterval.h"

#include <climits>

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
    readerCount(0),
    waitingReaders(0),
    waitingWriters(0),
    writing(false),
    readersGate(nullptr),
    writerGate(nullptr)
{
}


PReadWriteMutex::~PReadWriteMutex()
{
#ifdef PBASE_CHECK_SAFE_OBJECTS
  CheckAlive("~PReadWriteMutex");
  // A thread that holds or waits for the lock would find it gone.
  bool inUse;
  {
    PScopedLock lock(nestingMutex);
    inUse = activeNests.GetHead() != nullptr;
  }
  if (inUse)
    PDeletedCheck::Stop("PReadWriteMutex", this, "~PReadWriteMutex", "while a thread holds or waits for it");
  liveMark = PDeletedCheck::DeadMark;
#endif
  if (readersGate != nullptr)
    CloseHandle(readersGate);
  if (writerGate != nullptr)
    CloseHandle(writerGate);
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


// Null only when the system has no semaphore to give.
HANDLE PReadWriteMutex::Gate(HANDLE & gate)
{
  if (gate == nullptr)
    gate = CreateSemaphoreA(nullptr, 0, LONG_MAX, nullptr);
  return gate;
}


void PReadWriteMutex::Pass(bool (PReadWriteMutex::*enter)(), unsigned & waiting, HANDLE & gate)
{
  for (;;) {
    HANDLE semaphore;
    {
      PScopedLock lock(gateMutex);
      if ((this->*enter)())
        return;
      // Counted at once: a waiting writer holds back readers arriving later.
      semaphore = Gate(gate);
      if (semaphore != nullptr)
        ++waiting;
    }
    // Whoever lets this thread go has handed the lock over to it.
    if (semaphore != nullptr) {
      WaitForSingleObject(semaphore, INFINITE);
      return;
    }
    ::Sleep(1);   // no semaphore to sleep on: look again shortly
  }
}


bool PReadWriteMutex::EnterToRead()
{
  // Behind every writer that holds or waits for the lock.
  if (writing || waitingWriters > 0)
    return false;
  ++readerCount;
  return true;
}


bool PReadWriteMutex::EnterToWrite()
{
  if (writing || readerCount > 0)
    return false;
  writing = true;
  return true;
}


void PReadWriteMutex::InternalStartRead()
{
  Pass(&PReadWriteMutex::EnterToRead, waitingReaders, readersGate);
}


void PReadWriteMutex::InternalEndRead()
{
  PScopedLock lock(gateMutex);
  // The last reader hands the lock to a waiting writer.
  if (--readerCount == 0 && waitingWriters > 0) {
    --waitingWriters;
    writing = true;
    ReleaseSemaphore(writerGate, 1, nullptr);
  }
}


void PReadWriteMutex::InternalStartWrite()
{
  Pass(&PReadWriteMutex::EnterToWrite, waitingWriters, writerGate);
}


void PReadWriteMutex::InternalEndWrite()
{
  PScopedLock lock(gateMutex);
  // The next writer goes first; the readers that waited enter together once
  // the last writer left.
  if (waitingWriters > 0) {
    --waitingWriters;
    ReleaseSemaphore(writerGate, 1, nullptr);
  }
  else {
    writing = false;
    if (waitingReaders > 0) {
      readerCount += waitingReaders;
      ReleaseSemaphore(readersGate, static_cast<LONG>(waitingReaders), nullptr);
      waitingReaders = 0;
    }
  }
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

  InternalStartWrite();
}


void PReadWriteMutex::EndWrite()
{
  CheckAlive("EndWrite");
  Nest * nest = GetNest();
  if (nest == nullptr || nest->writeCount == 0)
    return;

  if (--nest->writeCount > 0)
    return;

  InternalEndWrite();

  // Back to the read lock this thread held around its write.
  if (nest->readCount > 0)
    InternalStartRead();
  else
    EndNest(*nest);
}
