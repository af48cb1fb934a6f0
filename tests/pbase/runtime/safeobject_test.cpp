/*
 * Checks reference counting, automatic deletion, lock modes and type conversion of safe objects
 * and safe pointers, partly from several threads at once. Tracked reports each deletion through a
 * counter that lives outside it, so a test can see whether and when the object went away. Worker,
 * RunBounded and WaitUntil run and wait for code on other threads within a bound.
 * ReadLockIsRefused tells whether some lock is held by starting a reader that must still be
 * waiting. The caller joins that reader only after letting the lock go. The checking build adds
 * death tests for use after deletion.
 */
#include "pbase/core/collections/safeobject.h"

#include "pbase/runtime/sync_test_threads.h"
#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using synctest::RunBounded;
using synctest::WaitUntil;
using synctest::Worker;

namespace {

// Counts its deletions in a counter that outlives it.
class Tracked : public PSafeObject
{
  PCLASSINFO(Tracked, PSafeObject)

  public:
    // The counter is held by reference so that the increment made while deleting stays readable
    // after the object is gone.
    explicit Tracked(std::atomic<int> & deletions) : deletions(deletions) { }
    ~Tracked() override { ++deletions; }

    // Payload written through safe pointers by the conversion and concurrent-write tests.
    int value = 0;

  private:
    std::atomic<int> & deletions;
};

// A PSafeObject subclass unrelated to Tracked, so a conversion to PSafePtr<Tracked> from it has to
// fail.
class Other : public PSafeObject
{
  PCLASSINFO(Other, PSafeObject)
};

// True when another thread has to wait for the object's read lock. The
// waiting thread is left in pending; join it once the lock is released.
bool ReadLockIsRefused(PSafeObject & object, std::unique_ptr<Worker> & pending)
{
  // The lambda captures the object by reference, so the object must outlive the worker, which the
  // caller joins later.
  pending.reset(new Worker([&object] { PSafeReadLock lock(object); }, "probing reader"));
  // True when the worker has not yet got past the read lock, that is, when some lock held
  // elsewhere keeps readers out.
  return pending->StillBlockedAfter();
}

} // namespace


BOUNDED_TEST(SafeObjectTest, WithoutAutoDeleteTheOwnerKeepsTheObject)
{
  // Tracked lives on the stack and is never set to delete automatically, so the counter must stay
  // 0 whatever the reference count does.
  std::atomic<int> deletions(0);
  Tracked object(deletions);
  {
    PSafePtr<Tracked> ptr(&object, ModeReadWrite);
    EXPECT_EQ(1u, object.GetReferenceCount());
  }
  EXPECT_EQ(0u, object.GetReferenceCount());
  EXPECT_EQ(0, deletions.load());
  EXPECT_TRUE(object.AddReference());
  object.RemoveReference();
  object.RemoveReference();  // already 0: nothing changes
  EXPECT_EQ(0u, object.GetReferenceCount());
}


BOUNDED_TEST(SafeObjectTest, LastReleaseDeletesAutoDeleteObject)
{
  // Level 6 is enough for the automatic-deletion message; the level-10 reference-count messages
  // are checked in the next test.
  TraceCapture trace(6);
  std::atomic<int> deletions(0);
  Tracked * object = new Tracked(deletions);
  auto first = std::make_unique<PSafePtr<Tracked>>(object, ModeReadOnly);
  // Set after the first pointer already holds a reference, so the count is 1 here and not 0.
  object->SetAutoDelete();
  // The copy takes a second reference: the count goes from 1 to 2.
  auto second = std::make_unique<PSafePtr<Tracked>>(*first);
  EXPECT_EQ(2u, object->GetReferenceCount());

  // Dropping one of two references goes from 2 to 1: no deletion and no deletion message yet.
  first.reset();
  EXPECT_EQ(0, deletions.load());
  EXPECT_EQ(std::string::npos, trace.Text().find("Deleting automatically"));

  // This release takes the count to 0, so the object deletes itself and traces it once.
  second.reset();
  EXPECT_EQ(1, deletions.load());
  EXPECT_NE(std::string::npos,
            trace.Text().find("SafeColl\tReference count is 0. Deleting automatically the object Tracked "));
}


BOUNDED_TEST(SafeObjectTest, ReferenceCountTracedAtLevel10)
{
  TraceCapture trace(10);
  std::atomic<int> deletions(0);
  Tracked object(deletions);
  {
    PSafePtr<Tracked> ptr(&object);
  }
  EXPECT_NE(std::string::npos, trace.Text().find("SafeColl\tCreated SafeObject "));
  EXPECT_NE(std::string::npos, trace.Text().find("SafeColl\tIncrement reference count to 1 for Tracked "));
  EXPECT_NE(std::string::npos, trace.Text().find("SafeColl\tDecrement reference count to 0 for Tracked "));
}


BOUNDED_TEST(SafeObjectTest, BeingRemovedRefusesReferencesAndLocks)
{
  std::atomic<int> deletions(0);
  Tracked object(deletions);
  // From here on, every attempt to take a reference or a lock on this object fails.
  object.MarkBeingRemoved();

  EXPECT_FALSE(object.AddReference());
  EXPECT_FALSE(object.LockReadOnly());
  EXPECT_FALSE(object.LockReadWrite());

  // The pointer cannot take its reference, so it stays empty and the count stays 0.
  PSafePtr<Tracked> ptr(&object);
  EXPECT_EQ(nullptr, ptr);
  EXPECT_EQ(0u, object.GetReferenceCount());

  // The lock guards give up and report that they are not held, rather than waiting.
  PSafeReadLock readLock(object);
  EXPECT_FALSE(readLock.IsHeld());
  PSafeWriteLock writeLock(object);
  EXPECT_FALSE(writeLock.IsHeld());
}


BOUNDED_TEST(SafeObjectTest, ReleasedLockIsFreeForOtherThreads)
{
  std::atomic<int> deletions(0);
  Tracked object(deletions);
  std::unique_ptr<Worker> reader;
  {
    // A read-write pointer holds the write lock, so the probing reader has to wait.
    PSafePtr<Tracked> ptr(&object, ModeReadWrite);
    EXPECT_TRUE(ReadLockIsRefused(object, reader));
  }
  // The pending reader gets in once the pointer lets go.
  reader->Join();
  // This writer gets in only if both the pointer and the joined reader gave their locks back.
  RunBounded([&] { PSafeWriteLock lock(object); EXPECT_TRUE(lock.IsHeld()); }, "writer after release");
}


BOUNDED_TEST(SafePtrTest, AssignReleasesTheOldObject)
{
  std::atomic<int> deletions(0);
  Tracked oldObject(deletions), newObject(deletions);

  PSafePtr<Tracked> ptr(&oldObject, ModeReadWrite);
  // Assigning a raw object drops the old reference and lock, references the new object and sets
  // the mode to ModeReference, so neither object stays locked, as the two writers below show.
  ptr.Assign(&newObject);
  EXPECT_EQ(0u, oldObject.GetReferenceCount());
  EXPECT_EQ(1u, newObject.GetReferenceCount());
  EXPECT_EQ(ModeReference, ptr.GetSafetyMode());
  EXPECT_EQ(&newObject, ptr);
  RunBounded([&] { PSafeWriteLock lock(oldObject); }, "writer on the released object");
  RunBounded([&] { PSafeWriteLock lock(newObject); }, "writer on the referenced object");

  ptr.SetSafetyMode(ModeReadWrite);
  // Unlike assigning an object, assigning null keeps the mode and releases the write lock on
  // newObject that the mode change took.
  ptr.Assign(nullptr);
  EXPECT_EQ(nullptr, ptr);
  EXPECT_EQ(ModeReadWrite, ptr.GetSafetyMode());
  EXPECT_EQ(0u, newObject.GetReferenceCount());
  RunBounded([&] { PSafeWriteLock lock(newObject); }, "writer after assigning null");
}


BOUNDED_TEST(SafePtrTest, AssignToTheHeldObjectKeepsItAlive)
{
  std::atomic<int> deletions(0);
  Tracked * object = new Tracked(deletions);
  PSafePtr<Tracked> ptr(object, ModeReadWrite);
  object->SetAutoDelete();

  // The same object is assigned again: had the old reference gone first, the count would reach 0
  // and delete the object while still in use.
  ptr = object;
  EXPECT_EQ(0, deletions.load());
  EXPECT_EQ(object, ptr);
  EXPECT_EQ(ModeReference, ptr.GetSafetyMode());
  EXPECT_EQ(1u, object->GetReferenceCount());

  // This drops the only reference, so the object deletes itself.
  ptr = nullptr;
  EXPECT_EQ(1, deletions.load());
}


BOUNDED_TEST(SafePtrTest, SelfAssignmentChangesNothing)
{
  std::atomic<int> deletions(0);
  Tracked object(deletions);
  PSafePtr<Tracked> ptr(&object, ModeReadOnly);
  PSafePtr<Tracked> & alias = ptr;
  // Self-assignment must neither add a reference nor take a second read lock.
  ptr = alias;
  EXPECT_EQ(1u, object.GetReferenceCount());
  EXPECT_EQ(ModeReadOnly, ptr.GetSafetyMode());

  ptr = nullptr;
  // A read lock left over from the self-assignment would keep this writer out past its bound.
  RunBounded([&] { PSafeWriteLock lock(object); }, "writer after the only read lock went");
}


BOUNDED_TEST(SafePtrTest, CopyOwnsItsOwnReferenceAndLock)
{
  std::atomic<int> deletions(0);
  Tracked object(deletions);
  PSafePtr<Tracked> ptr(&object, ModeReadWrite);
  {
    // Same thread: the write lock is taken again without waiting.
    PSafePtr<Tracked> copy;
    // The copy takes its own reference and lock in the same mode, here a second write lock on the
    // thread that already holds one.
    copy = ptr;
    EXPECT_EQ(2u, object.GetReferenceCount());
    EXPECT_EQ(ModeReadWrite, copy.GetSafetyMode());
  }
  // Destroying the copy gives back one reference, while the original still holds the write lock,
  // as the probe shows.
  EXPECT_EQ(1u, object.GetReferenceCount());
  std::unique_ptr<Worker> reader;
  EXPECT_TRUE(ReadLockIsRefused(object, reader));
  // Releasing the last holder lets the waiting reader finish.
  ptr = nullptr;
  reader->Join();
}


BOUNDED_TEST(SafePtrTest, SetSafetyModeSwapsTheLockKeepingTheReference)
{
  std::atomic<int> deletions(0);
  Tracked object(deletions);
  PSafePtr<Tracked> ptr(&object, ModeReadOnly);

  // Read lock: another reader gets in.
  RunBounded([&] { PSafeReadLock lock(object); }, "second reader");

  // Changing mode swaps the read lock for the write lock and keeps the single reference.
  EXPECT_TRUE(ptr.SetSafetyMode(ModeReadWrite));
  EXPECT_EQ(1u, object.GetReferenceCount());
  std::unique_ptr<Worker> reader;
  EXPECT_TRUE(ReadLockIsRefused(object, reader));

  // Going back to ModeReference drops the write lock, so the waiting reader finishes; asking for
  // the same mode again also succeeds.
  EXPECT_TRUE(ptr.SetSafetyMode(ModeReference));
  reader->Join();
  EXPECT_EQ(1u, object.GetReferenceCount());
  EXPECT_TRUE(ptr.SetSafetyMode(ModeReference));
}


BOUNDED_TEST(SafePtrTest, RefusedLockEmptiesThePointer)
{
  std::atomic<int> deletions(0);
  Tracked object(deletions);

  // With a mode value outside the ones shown, the pointer stays empty and takes no reference.
  PSafePtr<Tracked> badMode(&object, PSafeLockMode(3));
  EXPECT_EQ(nullptr, badMode);
  EXPECT_EQ(0u, object.GetReferenceCount());

  PSafePtr<Tracked> ptr(&object);
  // Marked after the pointer took its reference: the lock it then asks for is refused, and the
  // pointer empties itself and drops that reference, bringing the count to 0.
  object.MarkBeingRemoved();
  EXPECT_FALSE(ptr.SetSafetyMode(ModeReadOnly));
  EXPECT_EQ(nullptr, ptr);
  EXPECT_EQ(0u, object.GetReferenceCount());

  PSafePtr<Tracked> empty;
  // With no object, the request fails, but the mode is still recorded, so asking for the same mode
  // again returns true.
  EXPECT_FALSE(empty.SetSafetyMode(ModeReadWrite));
  EXPECT_EQ(ModeReadWrite, empty.GetSafetyMode());
  EXPECT_TRUE(empty.SetSafetyMode(ModeReadWrite));
}


BOUNDED_TEST(SafePtrTest, CompareByObjectAddress)
{
  std::atomic<int> deletions(0);
  Tracked a(deletions), b(deletions);
  PSafePtr<Tracked> pa(&a), pa2(&a), pb(&b);

  EXPECT_EQ(EqualTo, pa.Compare(pa2));
  // Pointers compare by object address, and the order of a and b on the stack is not fixed, so the
  // expected result is worked out from the addresses.
  EXPECT_EQ(&a < &b ? LessThan : GreaterThan, pa.Compare(pb));
  EXPECT_EQ(GreaterThan, pa.Compare(a));
  EXPECT_TRUE(pa == pa2);
  EXPECT_TRUE(pa != pb);
}


BOUNDED_TEST(SafePtrTest, ConversionChecksTheType)
{
  std::atomic<int> deletions(0);
  Other other;
  PSafePtr<PSafeObject> base(&other, ModeReadOnly);

  // Other is not a Tracked: the conversion yields an empty pointer and takes no reference, so only
  // base's reference remains.
  PSafePtr<Tracked> wrong(base);
  EXPECT_EQ(nullptr, wrong);
  EXPECT_EQ(1u, other.GetReferenceCount());

  Tracked tracked(deletions);
  PSafePtr<PSafeObject> asBase(&tracked, ModeReadWrite);
  // A matching type converts, copying the read-write mode and adding a second reference.
  PSafePtr<Tracked> right(asBase);
  ASSERT_NE(nullptr, right);
  EXPECT_EQ(ModeReadWrite, right.GetSafetyMode());
  EXPECT_EQ(2u, tracked.GetReferenceCount());
  right->value = 5;
  EXPECT_EQ(5, (*right).value);

  // Converting back to the base type adds a third reference.
  PSafePtr<PSafeObject> back(right);
  EXPECT_EQ(3u, tracked.GetReferenceCount());
  EXPECT_STREQ("PSafePtr", back.GetClassName());
  EXPECT_STREQ("PSafePtrBase", back.GetClassName(1));
}


BOUNDED_TEST(SafePtrTest, NoLostUpdatesUnderWriteLocks)
{
  std::atomic<int> deletions(0);
  Tracked * object = new Tracked(deletions);
  // The owner's reference keeps the object alive until it is set to null at the end.
  PSafePtr<Tracked> owner(object);
  object->SetAutoDelete();

  const int threadCount = 4, rounds = 5000;
  {
    std::vector<std::unique_ptr<Worker>> workers;
    for (int t = 0; t < threadCount; t++) {
      // Each lambda copies owner, so every worker holds its own reference while it runs.
      workers.emplace_back(new Worker([owner] {
        for (int i = 0; i < rounds; i++) {
          PSafePtr<Tracked> ptr(owner);
          // Each round upgrades its copy to the write lock; the nested copy takes the write lock
          // again on the same thread.
          ASSERT_TRUE(ptr.SetSafetyMode(ModeReadWrite));
          PSafePtr<Tracked> nested(ptr);  // same thread: write lock again
          // The value is read and written in separate steps, so any overlap between writers would
          // lose an increment.
          int value = nested->value;
          ptr->value = value + 1;
        }
      }, "safe pointer writer"));
    }
  }
  // 4 threads of 5000 rounds: 20000 when every update happened under an exclusive lock.
  EXPECT_EQ(threadCount * rounds, owner->value);
  // By now only the owner's reference remains, so every reference the workers took has been given
  // back.
  EXPECT_EQ(1u, owner->GetReferenceCount());
  owner = nullptr;
  EXPECT_EQ(1, deletions.load());
}


BOUNDED_TEST(SafePtrTest, ConcurrentLastReleasesDeleteOnce)
{
  const int releasers = 4;
  // Fifty rounds give the race for the last release many chances to go wrong.
  for (int round = 0; round < 50; round++) {
    std::atomic<int> deletions(0);
    Tracked * object = new Tracked(deletions);
    // Keeps the object alive while the releasers take their own pointers:
    // a lock is held and given back by one and the same thread.
    std::unique_ptr<PSafePtr<Tracked>> keeper(new PSafePtr<Tracked>(object));
    object->SetAutoDelete();

    std::atomic<int> ready(0);
    std::atomic<bool> release(false);
    {
      std::vector<std::unique_ptr<Worker>> workers;
      for (int t = 0; t < releasers; t++) {
        workers.emplace_back(new Worker([object, &ready, &release] {
          // Each releaser takes its own read-only pointer while the keeper still holds a
          // reference.
          std::unique_ptr<PSafePtr<Tracked>> holder(new PSafePtr<Tracked>(object, ModeReadOnly));
          ++ready;
          WaitUntil([&] { return release.load(); }, "the releasers let go");
          holder.reset();
        }, "releaser"));
      }
      // The keeper lets go only once all four releasers hold a reference, so the count cannot
      // reach 0 early; then all four release together and race to be last.
      WaitUntil([&] { return ready == releasers; }, "all releasers ready");
      keeper.reset();
      release = true;
    }
    // Whichever releaser came last, the object must have been deleted exactly once.
    ASSERT_EQ(1, deletions.load()) << "round " << round;
  }
}


#ifdef PBASE_CHECK_SAFE_OBJECTS

namespace {

// A pointer kept past its object's deletion, out of the compiler's sight.
template <class T>
T * Stale(T * object)
{
  T * volatile kept = object;
  return kept;
}

} // namespace

// The checking build stops the program at the first lock, unlock or
// reference taken on a deleted object, naming it, instead of letting it reach
// memory that may belong to another object by then.
TEST(DeletedObjectCheckTest, UseOfADeletedObjectStopsTheProgram)
{
  // In the threadsafe style each death statement runs in a freshly started copy of the test
  // program rather than in a fork of this one, which already runs threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");

  // Each block must end the process with a message containing the given text.
  EXPECT_DEATH({
    PSafeObject * object = new PSafeObject;
    delete object;
    Stale(object)->AddReference();
  }, "AddReference on a deleted object");

  EXPECT_DEATH({
    // An owner deletes the object while a safe pointer still holds it: the
    // pointer's release is the first use of the deleted object.
    PSafeObject * object = new PSafeObject;
    PSafePtr<PSafeObject> late(object);
    delete Stale(object);
  }, "RemoveReference on a deleted object");

  EXPECT_DEATH({
    PReadWriteMutex * mutex = new PReadWriteMutex;
    delete mutex;
    Stale(mutex)->StartWrite();
  }, "StartWrite on a deleted object");

  EXPECT_DEATH({
    // Deleted under a lock a safe pointer holds.
    PSafeObject * object = new PSafeObject;
    PSafePtr<PSafeObject> late(object, ModeReadOnly);
    delete Stale(object);
  }, "~PReadWriteMutex while a thread holds or waits for it");
}

#endif
