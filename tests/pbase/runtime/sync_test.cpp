/*
 * Exercises the threading primitives: a reentrant critical section, events that reset themselves
 * or stay set, semaphore objects wrapping system handles and the reader-writer lock with its
 * per-thread nesting records. InspectedReadWriteMutex reads the lock's protected state under its
 * gate mutex, so a test can wait until a writer is holding or waiting. Update changes two counters
 * in steps separated by yields, so any unlocked overlap shows up as lost or unequal counts.
 * IdleThreadIds lists the threads of the idle nesting records from the head of the list.
 */
#include "pbase/core/thread/sync.h"
#include "pbase/core/timeinterval.h"

#include "pbase/runtime/sync_test_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using synctest::RunBounded;
using synctest::WaitUntil;
using synctest::Worker;

namespace {

// Gives the tests a view of the lock's state.
class InspectedReadWriteMutex : public PReadWriteMutex
{
  public:
    // Arriving readers wait: a writer holds the lock or waits for it.
    bool ReadersShutOut()
    {
      // The gate mutex is held so that both fields are read together.
      PScopedLock lock(gateMutex);
      return writing || waitingWriters > 0;
    }
};

// A write that others must never see half done, nor lose.
void Update(std::atomic<int> & a, std::atomic<int> & b)
{
  // The yields widen the gap between load and store and between the two stores, so unlocked
  // writers lose increments and readers can see a differ from b.
  int value = a.load(std::memory_order_relaxed);
  std::this_thread::yield();
  a.store(value + 1, std::memory_order_relaxed);
  std::this_thread::yield();
  b.store(b.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

std::vector<DWORD> IdleThreadIds(const PReadWriteMutex & mutex)
{
  std::vector<DWORD> ids;
  // Walks from the head along next, so the first id belongs to the most recently released record.
  for (const PReadWriteMutex::Nest * nest = mutex.GetIdleNests().GetHead(); nest != nullptr; nest = nest->next)
    ids.push_back(nest->threadId);
  return ids;
}

} // namespace


// Critical sections

BOUNDED_TEST(CriticalSectionTest, ReentrantAndExclusive)
{
  PCriticalSection mutex;
  // Entered twice and left once, so the section is still held.
  mutex.Wait();
  mutex.Wait();
  mutex.Signal();

  // Still held once: another thread must wait.
  std::atomic<bool> released(false);
  Worker other([&] {
    PScopedLock lock(mutex);
    // Finding released set shows that the other thread waited for the final Signal.
    EXPECT_TRUE(released.load());
  }, "critical section waiter");
  EXPECT_TRUE(other.StillBlockedAfter());

  released = true;
  // The second Signal balances the second Wait and frees the section.
  mutex.Signal();
  other.Join();
}


BOUNDED_TEST(CriticalSectionTest, NoLostUpdates)
{
  PCriticalSection mutex;
  int counter = 0;
  // 4 threads of 100000 increments each: 400000 when no update was lost.
  const int threadCount = 4, increments = 100000;
  {
    std::vector<std::unique_ptr<Worker>> workers;
    for (int t = 0; t < threadCount; t++) {
      workers.emplace_back(new Worker([&] {
        for (int i = 0; i < increments; i++) {
          PScopedLock lock(mutex);
          int value = counter;
          counter = value + 1;
        }
      }, "critical section incrementer"));
    }
  }
  EXPECT_EQ(threadCount * increments, counter);
}


BOUNDED_TEST(CriticalSectionTest, CopiesAndClonesAreFreshLocks)
{
  PCriticalSection original;
  // The original is held while it is copied and cloned: each copy and clone must be a separate
  // lock that another thread can take at once.
  original.Wait();
  PCriticalSection copy(original);
  std::unique_ptr<PObject> clone(original.Clone());
  PCriticalSection * cloned = dynamic_cast<PCriticalSection *>(clone.get());
  ASSERT_NE(nullptr, cloned);

  RunBounded([&] {
    PScopedLock a(copy);
    PScopedLock b(*cloned);
  }, "locking a copy of a held critical section");
  original.Signal();
}


BOUNDED_TEST(CriticalSectionTest, ClassNames)
{
  PCriticalSection mutex;
  EXPECT_STREQ("PCriticalSection", mutex.GetClassName());
  // The index counts steps up the class chain: 0 is the class itself, 1 its parent.
  EXPECT_STREQ("PObject", mutex.GetClassName(1));

  PSyncPoint event;
  EXPECT_STREQ("PSyncPoint", event.GetClassName());
  EXPECT_STREQ("PSemaphore", event.GetClassName(1));
  EXPECT_STREQ("PObject", event.GetClassName(2));
  EXPECT_TRUE(event.IsDescendantOf("PSemaphore"));
}


// Events and waits

BOUNDED_TEST(SyncPointTest, AutoResetReleasesOneWaitPerSignal)
{
  // Not initially set and resetting itself: a zero or negative timeout returns at once with false.
  PSyncPoint event(false, false);
  EXPECT_FALSE(event.Wait(PTimeInterval(0)));
  EXPECT_FALSE(event.Wait(PTimeInterval(-5)));

  // One Signal lets exactly one Wait through, and the next Wait finds the event reset.
  EXPECT_TRUE(event.Signal());
  EXPECT_TRUE(event.Wait(PTimeInterval(0)));
  EXPECT_FALSE(event.Wait(PTimeInterval(0)));

  // Initially set: the first Wait succeeds and resets it.
  PSyncPoint initiallySet(true, false);
  EXPECT_TRUE(initiallySet.Wait());
  EXPECT_FALSE(initiallySet.Wait(PTimeInterval(0)));
}


BOUNDED_TEST(SyncPointTest, ManualResetStaysSetUntilReset)
{
  // Manual reset: any number of waits succeed until Reset is called.
  PSyncPoint event(false, true);
  event.Signal();
  EXPECT_TRUE(event.Wait(PTimeInterval(0)));
  EXPECT_TRUE(event.Wait(PTimeInterval(0)));
  EXPECT_TRUE(event.Reset());
  EXPECT_FALSE(event.Wait(PTimeInterval(0)));
}


BOUNDED_TEST(SyncPointTest, WillBlockProbesWithoutConsuming)
{
  PSyncPoint set(true, false);
  // Probing a set event does not reset it.
  EXPECT_FALSE(set.WillBlock());
  EXPECT_TRUE(set.Wait(PTimeInterval(0)));  // still set after the probe

  PSyncPoint reset(false, false);
  EXPECT_TRUE(reset.WillBlock());
}


BOUNDED_TEST(SyncPointTest, SignalWakesAWaitingThread)
{
  PSyncPoint event;
  std::atomic<bool> woken(false);
  Worker waiter([&] {
    EXPECT_TRUE(event.Wait());
    woken = true;
  }, "event waiter");
  // The waiter stays blocked until the event is signalled.
  EXPECT_TRUE(waiter.StillBlockedAfter());
  EXPECT_FALSE(woken.load());

  event.Signal();
  waiter.Join();
  EXPECT_TRUE(woken.load());
}


BOUNDED_TEST(SemaphoreTest, FailedWaitIsNotSuccess)
{
  // A null and a never-valid handle: the wait call fails outright.
  PSemaphore none(nullptr);
  // With a null handle every wait and signal fails, and WillBlock reports that a wait would block.
  EXPECT_FALSE(none.Wait());
  EXPECT_FALSE(none.Wait(PTimeInterval(0)));
  EXPECT_FALSE(none.Wait(PTimeInterval(10)));
  EXPECT_FALSE(none.Signal());
  EXPECT_TRUE(none.WillBlock());

  PSemaphore bogus(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7ffffff0)));
  // An invalid handle fails the same way, with or without a timeout.
  EXPECT_FALSE(bogus.Wait(PTimeInterval(10)));
  EXPECT_FALSE(bogus.Wait());
}


BOUNDED_TEST(SemaphoreTest, AbandonedWaitIsNotSuccess)
{
  // A mutex whose owning thread ended without releasing it.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_NE(nullptr, mutex);
  // The worker takes the mutex and ends without releasing it, which leaves the mutex abandoned.
  RunBounded([mutex] { WaitForSingleObject(mutex, INFINITE); }, "mutex owner");

  PSemaphore abandoned(mutex);
  // A wait that finds the mutex abandoned is reported as failure, not as a successful wait.
  EXPECT_FALSE(abandoned.Wait(PTimeInterval(1000)));
}


BOUNDED_TEST(SemaphoreTest, SemaphoreHandle)
{
  // Starts at count 0 with a maximum of 2.
  PSemaphore semaphore(CreateSemaphoreA(nullptr, 0, 2, nullptr));
  EXPECT_FALSE(semaphore.Wait(PTimeInterval(0)));
  EXPECT_TRUE(semaphore.Signal());
  EXPECT_TRUE(semaphore.Signal());
  // A third Signal would raise the count to 3, above the maximum of 2, so it fails.
  EXPECT_FALSE(semaphore.Signal());  // above the maximum count
  EXPECT_TRUE(semaphore.Wait(PTimeInterval(0)));
  EXPECT_TRUE(semaphore.Wait());
  // Two waits took the count back to 0.
  EXPECT_TRUE(semaphore.WillBlock());
}


// Read/write lock

BOUNDED_TEST(ReadWriteMutexTest, NestedReadsTakeTheSharedLockOnce)
{
  InspectedReadWriteMutex mutex;
  // Nested reads on one thread share one record, which counts them.
  mutex.StartRead();
  mutex.StartRead();
  ASSERT_NE(nullptr, mutex.GetNest());
  EXPECT_EQ(2u, mutex.GetNest()->readCount);

  // Readers from other threads get in alongside.
  RunBounded([&] { PReadLock lock(mutex); }, "second reader");

  mutex.EndRead();
  mutex.EndRead();
  // The last EndRead removes this thread's record.
  EXPECT_EQ(nullptr, mutex.GetNest());

  RunBounded([&] { PWriteLock lock(mutex); }, "writer after the readers left");
}


BOUNDED_TEST(ReadWriteMutexTest, WriteInsideReadGivesBackTheReadLock)
{
  InspectedReadWriteMutex mutex;
  mutex.StartRead();
  // Asking to write while reading: the thread's read lock is given back while it waits for the
  // write lock.
  mutex.StartWrite();

  // Writing: nobody else may read.
  std::atomic<bool> writeEnded(false);
  Worker reader([&] {
    PReadLock lock(mutex);
    EXPECT_TRUE(writeEnded.load());
  }, "reader during a write");
  EXPECT_TRUE(reader.StillBlockedAfter());
  writeEnded = true;
  // Ending the write puts the thread back to reading, so the waiting reader gets in alongside it.
  mutex.EndWrite();
  reader.Join();

  // Reading again: a writer waits for the final EndRead.
  std::atomic<bool> readEnded(false);
  // A writer now has to wait for this thread's last EndRead.
  Worker writer([&] {
    PWriteLock lock(mutex);
    EXPECT_TRUE(readEnded.load());
  }, "writer after an upgraded read");
  EXPECT_TRUE(writer.StillBlockedAfter());
  readEnded = true;
  mutex.EndRead();
  writer.Join();

  RunBounded([&] { PWriteLock lock(mutex); }, "writer on a free lock");
}


BOUNDED_TEST(ReadWriteMutexTest, ReadInsideWriteIsOnlyCounted)
{
  InspectedReadWriteMutex mutex;
  // On one thread a read inside a write is only counted, so the read can end before or after the
  // write.
  RunBounded([&] {
    mutex.StartWrite();
    mutex.StartRead();
    mutex.EndRead();
    mutex.EndWrite();
  }, "read inside write");

  RunBounded([&] {
    // Ends in the other order too.
    mutex.StartWrite();
    mutex.StartRead();
    mutex.EndWrite();
    mutex.EndRead();
  }, "read inside write, ended crosswise");

  // No writer holds or waits for the lock once both nestings have ended.
  EXPECT_FALSE(mutex.ReadersShutOut());
  RunBounded([&] { PWriteLock lock(mutex); }, "writer after the nested locks");
}


BOUNDED_TEST(ReadWriteMutexTest, UnbalancedEndsAreIgnored)
{
  InspectedReadWriteMutex mutex;
  // Ends without a matching start are ignored and create no record.
  mutex.EndRead();
  mutex.EndWrite();
  EXPECT_EQ(nullptr, mutex.GetNest());

  {
    // A guard built with false, as its name says, has not started a read; the writer below shows
    // that its destruction left the lock free.
    PReadLock notStarted(mutex, false);
  }
  RunBounded([&] { PWriteLock lock(mutex); }, "writer after unbalanced ends");
}


BOUNDED_TEST(ReadWriteMutexTest, WaitingWriterHoldsBackLaterReaders)
{
  InspectedReadWriteMutex mutex;
  std::atomic<int> order(0);
  std::atomic<int> writerTurn(0), lateReaderTurn(0);

  // The main thread reads, so the writer has to wait.
  mutex.StartRead();
  Worker writer([&] {
    PWriteLock lock(mutex);
    writerTurn = ++order;
  }, "waiting writer");
  // Only once the writer is counted as waiting is the late reader started, so the next check
  // really tests the writer's priority.
  WaitUntil([&] { return mutex.ReadersShutOut(); }, "writer shutting the read entry");

  Worker lateReader([&] {
    PReadLock lock(mutex);
    lateReaderTurn = ++order;
  }, "late reader");
  // Only readers hold the lock, but the waiting writer keeps new readers out.
  EXPECT_TRUE(lateReader.StillBlockedAfter());

  mutex.EndRead();
  writer.Join();
  lateReader.Join();
  // The writer goes first and the late reader second.
  EXPECT_EQ(1, writerTurn.load());
  EXPECT_EQ(2, lateReaderTurn.load());
}


BOUNDED_TEST(ReadWriteMutexTest, TwoReadersAskingToWriteDoNotDeadlock)
{
  InspectedReadWriteMutex mutex;
  std::atomic<int> reading(0);
  int writes = 0;
  // Both threads hold the read lock when both ask to write; each has to give up its read lock, or
  // neither writer could get in.
  auto body = [&] {
    PReadLock read(mutex);
    ++reading;
    WaitUntil([&] { return reading == 2; }, "both readers in");
    PWriteLock write(mutex);
    ++writes;
  };
  {
    Worker first(body, "first upgrading reader");
    Worker second(body, "second upgrading reader");
  }
  // Both threads got to write.
  EXPECT_EQ(2, writes);
}


BOUNDED_TEST(ReadWriteMutexTest, IdleRecordsKeepTheThreeMostRecent)
{
  InspectedReadWriteMutex mutex;
  const int threadCount = 4;
  DWORD ids[threadCount];
  std::atomic<int> step(0);
  std::atomic<bool> finish(false);

  // The threads stay alive so that their ids stay distinct.
  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0; t < threadCount; t++) {
    // Threads lock in turn, one after another, gated by step.
    workers.emplace_back(new Worker([&, t] {
      ids[t] = GetCurrentThreadId();
      WaitUntil([&] { return step == t; }, "turn to lock");
      { PReadLock lock(mutex); }
      ++step;
      // Waits for the main thread's extra ++step before the second round.
      WaitUntil([&] { return step >= threadCount + 1; }, "turn to lock again");
      if (t == 0) {
        { PWriteLock lock(mutex); }
        ++step;
      }
      // Threads stay alive until the end so the system cannot give their ids to new threads.
      WaitUntil([&] { return finish.load(); }, "end of test");
    }, "locking thread"));
  }

  WaitUntil([&] { return step == threadCount; }, "all threads locked once");
  // Four threads left records, but only three are kept: thread 0's record, the oldest, was
  // dropped.
  EXPECT_EQ(3, mutex.GetIdleNests().GetCount());
  EXPECT_EQ((std::vector<DWORD>{ ids[3], ids[2], ids[1] }), IdleThreadIds(mutex));

  // The first thread's record was deleted; it gets a new one, and its release
  // pushes out the oldest idle record.
  ++step;
  WaitUntil([&] { return step == threadCount + 2; }, "first thread locked again");
  EXPECT_EQ(3, mutex.GetIdleNests().GetCount());
  // Thread 0's new record is now the most recent and pushed out thread 1's.
  EXPECT_EQ((std::vector<DWORD>{ ids[0], ids[3], ids[2] }), IdleThreadIds(mutex));

  finish = true;
}


BOUNDED_TEST(ReadWriteMutexTest, IdleRecordIsReusedByItsThread)
{
  InspectedReadWriteMutex mutex;
  mutex.StartRead();
  const PReadWriteMutex::Nest * first = mutex.GetNest();
  mutex.EndRead();
  EXPECT_EQ(1, mutex.GetIdleNests().GetCount());

  mutex.StartWrite();
  // The same thread's next lock takes its idle record back out of the list instead of making a new
  // one.
  EXPECT_EQ(first, mutex.GetNest());
  EXPECT_EQ(0, mutex.GetIdleNests().GetCount());
  mutex.EndWrite();
}


// Every thread-safe object builds one and takes it around each use: neither
// may cost a kernel object (under Wine each is a server round trip).
BOUNDED_TEST(ReadWriteMutexTest, BuildingAndUncontendedLocksMakeNoKernelObjects)
{
  // Each mutex is built, read-locked and then write-locked on the same thread with no contention.
  const int count = 50;
  DWORD before = 0;
  DWORD during = 0;
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &before));
  {
    std::vector<std::unique_ptr<PReadWriteMutex>> mutexes;
    for (int i = 0; i < count; i++) {
      mutexes.emplace_back(new PReadWriteMutex);
      PReadLock read(*mutexes.back());
      PWriteLock write(*mutexes.back());
    }
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &during));
  }
  // Room for handles other threads of the program open meanwhile.
  EXPECT_LT(during, before + count / 5);
}


BOUNDED_TEST(ReadWriteMutexTest, ReadersNeverSeeAHalfDoneWrite)
{
  InspectedReadWriteMutex mutex;
  // Atomics only so that the compiler keeps every access; the lock is what
  // keeps the pair consistent.
  std::atomic<int> a(0), b(0);
  std::atomic<int> torn(0);
  // 500 rounds keep the test within its deadline on a loaded machine and
  // still interleave thousands of reads.
  const int writerCount = 3, readerCount = 3, rounds = 500;
  // Readers keep checking until this reaches 0.
  std::atomic<int> writersRunning(writerCount);
  {
    std::vector<std::unique_ptr<Worker>> workers;
    for (int w = 0; w < writerCount; w++) {
      workers.emplace_back(new Worker([&, w] {
        for (int i = 0; i < rounds; i++) {
          // Three kinds of writers: nested write with a read inside, read then upgrade, and a
          // plain write.
          if (w == 0) {
            // Nested write with a read inside.
            PWriteLock outer(mutex);
            // The write lock taken again and a read inside it, all on one thread.
            PWriteLock inner(mutex);
            PReadLock read(mutex);
            Update(a, b);
          }
          else if (w == 1) {
            // Read, then upgrade: values must be read again under the write.
            PReadLock read(mutex);
            // The upgrade may give the read lock up while waiting, so Update reads a and b again
            // under the write lock.
            PWriteLock write(mutex);
            Update(a, b);
          }
          else {
            PWriteLock write(mutex);
            Update(a, b);
          }
        }
        --writersRunning;
      }, "writer"));
    }
    for (int r = 0; r < readerCount; r++) {
      workers.emplace_back(new Worker([&] {
        while (writersRunning > 0) {
          PReadLock outer(mutex);
          // A nested read on the same thread is only counted.
          PReadLock inner(mutex);
          // Unequal values mean a reader ran between a writer's two stores.
          if (a != b)
            ++torn;
        }
      }, "reader"));
    }
  }
  EXPECT_EQ(0, torn.load());
  // 3 writers of 500 rounds: 1500 when no update was lost.
  EXPECT_EQ(writerCount * rounds, a.load());
  EXPECT_EQ(writerCount * rounds, b.load());
  // Once everything has ended, no writer holds or waits for the lock.
  EXPECT_FALSE(mutex.ReadersShutOut());
}
