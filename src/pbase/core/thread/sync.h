// Locks and wake-up signals over the operating system's own primitives:
// critical sections, events, a re-entrant readers/writer lock and scope guards.
#pragma once

#include "pbase/core/deletedcheck.h"
#include "pbase/core/object.h"

#include "pbase/core/platform.h"

#include <atomic>

class PTimeInterval;

// Something that can be waited on and signalled.
class PSync : public PObject
{
  public:
    virtual bool Wait() = 0;
    virtual bool Signal() = 0;
};


// The mutual-exclusion lock of the library: re-entrant within the holding
// thread, each Wait needing its own Signal.
class PCriticalSection : public PSync
{
  PCLASSINFO(PCriticalSection, PObject)

  public:
    PCriticalSection();
    // A copy is a fresh, unlocked lock; nothing is copied.
    PCriticalSection(const PCriticalSection & other);
    // Each object keeps its own lock.
    PCriticalSection & operator=(const PCriticalSection &) { return *this; }
    ~PCriticalSection() override;

    // A new, unlocked critical section.
    PObject * Clone() const override;

    // Blocks while another thread holds the lock. Always true.
    bool Wait() override;
    // Leaves the lock once. Always true.
    bool Signal() override;

  private:
    CRITICAL_SECTION criticalSection;
};


// An owned operating-system wait handle.
class PSemaphore : public PSync
{
  PCLASSINFO(PSemaphore, PObject)

  public:
    // Takes ownership of the handle (null allowed; every wait then fails).
    explicit PSemaphore(HANDLE handle);
    PSemaphore(const PSemaphore &) = delete;
    PSemaphore & operator=(const PSemaphore &) = delete;
    ~PSemaphore() override;

    // Waits without limit; true only when the handle was signalled.
    bool Wait() override;

    // Releases one count; false when the release failed.
    bool Signal() override;

    // Waits at most the interval (none when zero or negative); true only when
    // the handle was signalled, false on time-out and on a failed wait.
    virtual bool Wait(const PTimeInterval & timeout);

    // True when a wait would block now. Otherwise the token taken by the
    // probing wait is given back through Signal.
    virtual bool WillBlock();

    HANDLE GetHandle() const { return handle; }

  private:
    HANDLE handle;
};


// An event: with auto-reset one Signal releases one waiter (and is remembered
// when nobody waits); with manual reset it stays set until Reset.
class PSyncPoint : public PSemaphore
{
  PCLASSINFO(PSyncPoint, PSemaphore)

  public:
    explicit PSyncPoint(bool initialState = false, bool manualReset = false);

    // Sets the event; true when that succeeded.
    bool Signal() override;

    // Resets the event; true when that succeeded.
    bool Reset();

  private:
    bool initialState;
    bool manualReset;
};


// Holds a lock for the extent of a block: Wait on construction, Signal on
// destruction.
class PScopedLock
{
  public:
    explicit PScopedLock(PSync & sync) : sync(sync) { sync.Wait(); }
    ~PScopedLock() { sync.Signal(); }
    PScopedLock(const PScopedLock &) = delete;
    PScopedLock & operator=(const PScopedLock &) = delete;

  private:
    PSync & sync;
};


// A readers/writer lock that one thread may take again and again, for reading
// or writing, in any mix, as long as every start has its end. Any number of
// readers share it; a writer excludes everybody else; once a writer waits,
// readers arriving later wait behind it. A thread that asks to write while it
// reads gives up its read share first, so data read before must be read again.
// Taking it when nobody else holds it makes no system call, and building one
// creates no kernel object: only a thread that has to wait does.
class PReadWriteMutex : public PObject
{
  PCLASSINFO(PReadWriteMutex, PObject)

  public:
    PReadWriteMutex();
    PReadWriteMutex(const PReadWriteMutex &) = delete;
    PReadWriteMutex & operator=(const PReadWriteMutex &) = delete;
    ~PReadWriteMutex() override;

    void StartRead();
    // Ignored when the calling thread holds no read nesting.
    void EndRead();
    void StartWrite();
    // Ignored when the calling thread holds no write nesting.
    void EndWrite();

    // The calling thread's record: how often it holds the lock for reading and
    // for writing. Only that thread changes the counts.
    class Nest : public PObject
    {
      PCLASSINFO(Nest, PObject)

      public:
        explicit Nest(DWORD threadId) : threadId(threadId) { }

        DWORD threadId;
        unsigned readCount = 0;
        unsigned writeCount = 0;
        Nest * prev = nullptr;
        Nest * next = nullptr;
    };

    // Doubly linked list threaded through the records; owns them.
    class NestedThreadsList : public PObject
    {
      PCLASSINFO(NestedThreadsList, PObject)

      public:
        NestedThreadsList() = default;
        NestedThreadsList(const NestedThreadsList &) = delete;
        NestedThreadsList & operator=(const NestedThreadsList &) = delete;
        ~NestedThreadsList() override;

        Nest * Find(DWORD threadId) const;
        void PushFront(Nest * nest);
        void Unlink(Nest * nest);
        Nest * GetHead() const { return head; }

      private:
        Nest * head = nullptr;
    };

    // Records of threads that let go of the lock, kept for their reuse; never
    // more than the three most recently released.
    class IdleNestedThreadsList : public NestedThreadsList
    {
      PCLASSINFO(IdleNestedThreadsList, NestedThreadsList)

      public:
        enum { MaxIdle = 3 };

        // Puts the record first, deleting the oldest one beyond the limit.
        void Push(Nest * nest);
        // Unlinks and returns the thread's record, or null.
        Nest * Take(DWORD threadId);
        int GetCount() const { return count; }

      private:
        int count = 0;
    };

    // The calling thread's active record, or null. Only that thread may
    // change the record's counts.
    Nest * GetNest() const;

    const IdleNestedThreadsList & GetIdleNests() const { return idleNests; }

  protected:
#ifdef PBASE_CHECK_SAFE_OBJECTS
    // Stops the program when this lock has been destroyed.
    void CheckAlive(const char * operation) const;
    std::atomic<uint32_t> liveMark;
#else
    void CheckAlive(const char *) const { }
#endif

    Nest & StartNest();
    void EndNest(Nest & nest);
    void InternalStartRead();
    void InternalEndRead();
    void InternalStartWrite();
    void InternalEndWrite();

    // The semaphore, made on first need.
    static HANDLE Gate(HANDLE & gate);
    // Takes the lock at once when enter, run under gateMutex, answers true;
    // else waits at the gate, counted among the waiting, until handed it.
    void Pass(bool (PReadWriteMutex::*enter)(), unsigned & waiting, HANDLE & gate);
    bool EnterToRead();
    bool EnterToWrite();

    // The lock proper, all under gateMutex: the threads that hold it for
    // reading (each counted once), the threads waiting to read, the threads
    // waiting to write, and whether a writer holds it. Readers wait while a
    // writer holds or waits; a writer waits until nobody holds the lock. A
    // waiting thread sleeps on a semaphore that is created only when a first
    // thread has to wait, and the thread that lets it go hands the lock over.
    PCriticalSection gateMutex;
    unsigned readerCount;
    unsigned waitingReaders;
    unsigned waitingWriters;
    bool writing;
    HANDLE readersGate;
    HANDLE writerGate;
    NestedThreadsList activeNests;
    IdleNestedThreadsList idleNests;
    mutable PCriticalSection nestingMutex;
};


// Holds a read lock for the extent of a block. The destructor always ends the
// read, which does nothing when this thread holds none.
class PReadLock
{
  public:
    explicit PReadLock(PReadWriteMutex & mutex, bool start = true) : mutex(mutex)
      { if (start) mutex.StartRead(); }
    ~PReadLock() { mutex.EndRead(); }
    PReadLock(const PReadLock &) = delete;
    PReadLock & operator=(const PReadLock &) = delete;

  private:
    PReadWriteMutex & mutex;
};


// Holds a write lock for the extent of a block, as PReadLock.
class PWriteLock
{
  public:
    explicit PWriteLock(PReadWriteMutex & mutex, bool start = true) : mutex(mutex)
      { if (start) mutex.StartWrite(); }
    ~PWriteLock() { mutex.EndWrite(); }
    PWriteLock(const PWriteLock &) = delete;
    PWriteLock & operator=(const PWriteLock &) = delete;

  private:
    PReadWriteMutex & mutex;
};
