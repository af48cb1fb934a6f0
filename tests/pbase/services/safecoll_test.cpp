/*
 * Unit and stress tests for the safe list, sorted list, queue and dictionary. They check how the
 * collections take and give back references, when objects are deleted, how lookups lock, the order
 * of insertion, how copies and iterators behave, and that blocked lookups and copies do not
 * deadlock. Item is the stored object: it compares by value, counts its deletions in an atomic
 * counter that outlives it, and overwrites its marker in the destructor so a walker can tell a
 * deleted object from a live one. The helpers probe an object's lock from a Worker thread and read
 * a list's values under a locked iterator. The stress tests run adders, removers, consumers and
 * walkers together, then check that every object was removed and deleted exactly once.
 */
#include "pbase/core/collections/safecoll.h"
#include "pbase/core/timeinterval.h"

#include "pbase/runtime/sync_test_threads.h"
#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using synctest::RunBounded;
using synctest::Worker;

namespace {

// A safe object with a value to order and find by. It counts its deletions in
// a counter that outlives it, and marks itself dead so that a use after free
// shows up as a wrong marker.
class Item : public PSafeObject
{
  PCLASSINFO(Item, PSafeObject)

  public:
    // The two marker values. IsAlive compares against Alive only, so Dead or any other stored
    // value counts as not alive.
    enum : unsigned { Alive = 0xA11CE5u, Dead = 0xDEADu };

    // deletions may be null, and then destruction counts nothing; the stack-held Items in these
    // tests rely on that.
    explicit Item(int value, std::atomic<int> * deletions = nullptr)
      : value(value), deletions(deletions) { }

    ~Item() override
    {
      // The marker is written before the counter is bumped, so a reader that still reaches this
      // object sees Dead rather than Alive.
      marker = Dead;
      if (deletions != nullptr)
        ++*deletions;
    }

    // Orders by value only, so two distinct Items with the same value compare EqualTo.
    // FindWithLock matches on this, while FindObject needs the very same object. Anything that is
    // not an Item compares GreaterThan.
    Comparison Compare(const PObject & obj) const override
    {
      const Item * other = dynamic_cast<const Item *>(&obj);
      if (other == nullptr)
        return GreaterThan;
      // For values 3 and 7 this gives LessThan; for 7 and 7 it gives EqualTo.
      return value < other->value ? LessThan : value > other->value ? GreaterThan : EqualTo;
    }

    bool IsAlive() const { return marker == Alive; }

    const int value;
    // Atomic because walker threads read the marker while other threads may be destroying the
    // object.
    std::atomic<unsigned> marker{Alive};

  private:
    // Not owned, and it must outlive the Item, which is why each test declares its counter before
    // the collections.
    std::atomic<int> * deletions;
};

// The list and the string-keyed dictionary that most tests use.
typedef PSafeList<Item> ItemList;
typedef PSafeDictionary<PString, Item> ItemDictionary;

// True when another thread has to wait for the object's read lock; that
// thread is left in pending, to be joined once the lock is given back.
bool ObjectIsWriteLocked(Item & item, std::unique_ptr<Worker> & pending)
{
  // The probe thread only takes and drops a read lock. It captures item by reference, so item must
  // outlive the thread held in pending.
  pending.reset(new Worker([&item] { PSafeReadLock lock(item); }, "probing reader"));
  // The call returns false when the read lock was free. When it returns true, the caller must
  // release its write lock and then Join pending.
  return pending->StillBlockedAfter();
}

std::vector<int> ValuesOf(const ItemList & list)
{
  std::vector<int> values;
  // LockedIterator keeps the list's read lock while it exists, so every value comes from one
  // consistent state.
  for (ItemList::LockedIterator it(list); it != list.End(); ++it)
    values.push_back((*it)->value);
  return values;
}

} // namespace


// Each list-like collection reports PSafeColl whatever its element type, and both dictionaries
// report PSafeDictionaryBase. GetClassName(n) walks n ancestors up.
TEST(SafeCollectionTest, ClassNamesLeaveOutTheTemplateArguments)
{
  ItemList list;
  PSafeSortedList<Item> sorted;
  PSafeQueue<Item> queue;
  ItemDictionary dictionary;
  PSafeDictionary<POrdinalKey, Item> byNumber;

  for (const PObject * coll : std::vector<const PObject *>{&list, &sorted, &queue}) {
    EXPECT_STREQ("PSafeColl", coll->GetClassName());
    EXPECT_STREQ("PSafeCollection", coll->GetClassName(1));
    EXPECT_STREQ("PObject", coll->GetClassName(2));
  }
  for (const PObject * dict : std::vector<const PObject *>{&dictionary, &byNumber}) {
    EXPECT_STREQ("PSafeDictionaryBase", dict->GetClassName());
    EXPECT_STREQ("PSafeCollection", dict->GetClassName(1));
    EXPECT_TRUE(dict->IsDescendantOf("PSafeCollection"));
  }
}


// Append takes the collection's reference. Deletion is on by default, so removing the only
// reference deletes the object at once.
TEST(SafeCollectionTest, CollectionHoldsOneReferenceAndReleasesItOnRemoval)
{
  std::atomic<int> deletions(0);
  ItemList list;
  Item * item = new Item(1, &deletions);
  // Append answers the new element's index, which is 0 for the first one.
  EXPECT_EQ(0, list.Append(item));
  EXPECT_EQ(1u, item->GetReferenceCount());
  EXPECT_EQ(1, list.GetSize());

  EXPECT_TRUE(list.Remove(item));
  EXPECT_EQ(1, deletions.load());
  EXPECT_EQ(0, list.GetSize());
}


// Removing an element drops only the collection's reference and marks the object for
// auto-deletion. The object dies when the last PSafePtr lets it go.
TEST(SafeCollectionTest, RemovedObjectLivesUntilItsLastSafePointerGoes)
{
  std::atomic<int> deletions(0);
  PSafeSortedList<Item> list;
  list.Append(new Item(1, &deletions));
  // Held on the heap so the pointer can be destroyed at a chosen moment with reset.
  auto held = std::make_unique<PSafePtr<Item>>(list.GetAt(0, ModeReadOnly));
  ASSERT_TRUE(*held != nullptr);

  EXPECT_TRUE(list.RemoveAt(0));
  EXPECT_EQ(0, deletions.load());
  EXPECT_TRUE((*held)->IsAutoDelete());
  // One reference is left, the held pointer's, because the list gave its own back.
  EXPECT_EQ(1u, (*held)->GetReferenceCount());

  held.reset();
  EXPECT_EQ(1, deletions.load());
}


// With deletion off, removal gives the reference back but neither deletes the object nor marks it
// for auto-delete, so the caller keeps ownership.
TEST(SafeCollectionTest, CollectionThatDeletesNothingOnlyDropsItsReference)
{
  std::atomic<int> deletions(0);
  Item item(1, &deletions);
  ItemList list;
  list.SetDeleteObjects(false);
  list.Append(&item);
  list.Append(new Item(2, &deletions));  // stays the test's: deleted below
  // The raw pointer outlives the temporary PSafePtr. The test owns this object once the list lets
  // it go, hence the delete at the end.
  Item * second = list.GetAt(1, ModeReference);

  EXPECT_TRUE(list.Remove(&item));
  EXPECT_TRUE(list.RemoveAll());
  EXPECT_EQ(0, deletions.load());
  EXPECT_FALSE(item.IsAutoDelete());
  // Zero, because neither the list nor any pointer holds the object now.
  EXPECT_EQ(0u, item.GetReferenceCount());
  delete second;
}


// Every insertion path refuses an object marked as being removed, answering PMaxIndex and taking
// no reference on it.
TEST(SafeCollectionTest, ObjectBeingRemovedIsNotPutIn)
{
  Item item(1);
  item.MarkBeingRemoved();
  Item other(2);
  ItemList list;
  list.SetDeleteObjects(false);
  list.Append(&other);

  EXPECT_EQ(PMaxIndex, list.Append(&item));
  // Insert(other, ...) aims at the place before other, and it is refused the same way.
  EXPECT_EQ(PMaxIndex, list.Insert(other, &item));
  EXPECT_EQ(PMaxIndex, list.InsertAt(0, &item));
  EXPECT_EQ(1, list.GetSize());
  EXPECT_EQ(0u, item.GetReferenceCount());

  ItemDictionary dictionary;
  dictionary.SetDeleteObjects(false);
  // The second SetAt is refused, yet the key loses its old entry: the key is gone and other falls
  // back to the single reference the list holds.
  dictionary.SetAt("key", &other);
  dictionary.SetAt("key", &item);
  EXPECT_FALSE(dictionary.Contains("key"));
  EXPECT_EQ(0u, item.GetReferenceCount());
  EXPECT_EQ(1u, other.GetReferenceCount());  // still held by the list
}


// When the list itself refuses (a negative index, or a null pointer), the test expects no
// reference to be left on the object.
TEST(SafeCollectionTest, UnderlyingRefusalGivesTheReferenceBack)
{
  Item item(1);
  ItemList list;
  list.SetDeleteObjects(false);
  EXPECT_EQ(PMaxIndex, list.InsertAt(-1, &item));
  EXPECT_EQ(PMaxIndex, list.Append(nullptr));
  EXPECT_EQ(0u, item.GetReferenceCount());
  EXPECT_EQ(0, list.GetSize());
}


// Removing an object the list does not hold, or null, or at an out-of-range index, answers false.
// It changes neither the list nor the outsider's count and auto-delete flag.
TEST(SafeCollectionTest, RemovingWhatIsNotThereChangesNothing)
{
  std::atomic<int> deletions(0);
  ItemList list;
  list.Append(new Item(1, &deletions));
  Item outsider(1, &deletions);
  // The PSafePtr holds the outsider's only reference; if Remove released it, the count below would
  // be 0.
  PSafePtr<Item> held(&outsider);

  EXPECT_FALSE(list.Remove(&outsider));
  EXPECT_FALSE(list.Remove(nullptr));
  EXPECT_FALSE(list.RemoveAt(1));
  EXPECT_FALSE(list.RemoveAt(-1));
  EXPECT_EQ(1u, outsider.GetReferenceCount());
  EXPECT_FALSE(outsider.IsAutoDelete());
  EXPECT_EQ(1, list.GetSize());
  EXPECT_EQ(0, deletions.load());
}


// Both RemoveAll and the list's destructor delete what the list holds: 5 objects first, then 3
// more, 8 in all.
TEST(SafeCollectionTest, RemoveAllAndDestructionReleaseEveryObject)
{
  std::atomic<int> deletions(0);
  {
    ItemList list;
    for (int i = 0; i < 5; ++i)
      list.Append(new Item(i, &deletions));
    // Synchronous with no time at all still succeeds: nothing is kept waiting.
    EXPECT_TRUE(list.RemoveAll(true, PTimeInterval(0)));
    EXPECT_EQ(5, deletions.load());
    EXPECT_EQ(0, list.GetSize());

    for (int i = 0; i < 3; ++i)
      list.Append(new Item(i, &deletions));
  }
  // Counted after the block closes, when the destructor has released the three objects appended
  // after RemoveAll, so 5 + 3 = 8.
  EXPECT_EQ(8, deletions.load());
}


namespace {

// A collection whose removals never complete, to reach the time-out.
class NeverEmptied : public ItemList
{
  public:
    // Overrides the check a synchronous RemoveAll waits on, so that call can only end by its
    // time-out.
    bool AllRemoved() override { return false; }
};

} // namespace

TEST(SafeCollectionTest, SynchronousRemoveAllGivesUpAfterTheTimeOut)
{
  // Captures trace output, with 3 as the level, so the time-out message can be searched for.
  TraceCapture trace(3);
  NeverEmptied list;
  // A zero time-out makes the call give up without waiting, and it answers false.
  EXPECT_FALSE(list.RemoveAll(true, PTimeInterval(0)));
  EXPECT_NE(std::string::npos,
            trace.Text().find("SafeColl\tRemoveAll() Cannot remove all objects: Timeout expired (0 ms)."));
}


// Each lookup answers a pointer locked in the asked mode, or an empty one for a missing index or
// value.
TEST(SafeCollectionTest, LookUpsAnswerTheObjectInTheModeOrEmpty)
{
  Item first(7), twin(7), other(3), lookalike(3);
  ItemList list;
  list.SetDeleteObjects(false);
  list.Append(&first);
  list.Append(&twin);
  list.Append(&other);

  // found is filled as the table is built, so all eight lookups run before any check.
  struct Case { PSafePtr<Item> found; const Item * expected; };
  const Case cases[] = {
    { list.GetAt(0, ModeReadOnly), &first },
    { list.GetAt(2, ModeReference), &other },
    { list.GetAt(3, ModeReadWrite), nullptr },
    { list.GetAt(-1, ModeReadWrite), nullptr },
    { list.FindWithLock(Item(7), ModeReference), &first },   // the first equal one
    { list.FindWithLock(Item(9), ModeReference), nullptr },
    { list.FindObject(&twin, ModeReference), &twin },
    { list.FindObject(&lookalike, ModeReference), nullptr }, // equal is not enough
  };
  // Compared by address: first and twin share the value 7, so only identity tells which one was
  // found.
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    EXPECT_TRUE(cases[i].found == cases[i].expected) << "case " << i;

  // A read-write lookup keeps the object write-locked while the pointer lives, so the probe's read
  // lock has to wait.
  PSafePtr<Item> locked = list.GetAt(1, ModeReadWrite);
  EXPECT_EQ(ModeReadWrite, locked.GetSafetyMode());
  std::unique_ptr<Worker> pending;
  EXPECT_TRUE(ObjectIsWriteLocked(twin, pending));
  // Dropping the pointer releases the write lock, which lets the probe finish before Join.
  locked = nullptr;
  pending->Join();

  // A lock that cannot be had leaves the pointer empty and the count as it was.
  const unsigned count = first.GetReferenceCount();
  EXPECT_TRUE(list.GetAt(0, static_cast<PSafeLockMode>(3)) == nullptr);
  EXPECT_EQ(count, first.GetReferenceCount());
}


// A plain list keeps the positions it is given and appends when the index is past the end. A
// sorted list ignores positions and orders by Compare.
TEST(SafeCollectionTest, InsertingPlacesObjectsInListAndSortedOrder)
{
  Item a(1), b(2), c(3), d(4);
  ItemList list;
  list.SetDeleteObjects(false);
  PSafeSortedList<Item> sorted;
  sorted.SetDeleteObjects(false);

  EXPECT_EQ(0, list.Append(&b));
  EXPECT_EQ(0, list.InsertAt(0, &a));
  EXPECT_EQ(2, list.InsertAt(99, &d));
  // Insert(d, &c) puts c before d at index 2, which pushes d to 3.
  EXPECT_EQ(2, list.Insert(d, &c));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), ValuesOf(list));

  // Sorted trace: c goes to 0; d sorts after c, at 1; a goes before both, at 0; b lands between a
  // and c, at 1.
  EXPECT_EQ(0, sorted.Append(&c));
  EXPECT_EQ(1, sorted.InsertAt(0, &d));   // the position is ignored
  EXPECT_EQ(0, sorted.Insert(d, &a));
  EXPECT_EQ(1, sorted.Append(&b));
  for (PINDEX i = 0; i < 4; ++i)
    EXPECT_EQ(i + 1, sorted.GetAt(i, ModeReference)->value);
}


// A reader waiting on an object's write lock must not hold the list's lock meanwhile, or the lock
// holder's Append would hang.
TEST(SafeCollectionTest, LookUpDoesNotHoldTheCollectionWhileWaitingForTheObject)
{
  std::atomic<int> deletions(0);
  ItemList list;
  list.Append(new Item(1, &deletions));
  PSafePtr<Item> writer = list.GetAt(0, ModeReadWrite);

  // Blocks inside GetAt because writer holds the object's write lock.
  Worker reader([&list] { PSafePtr<Item> p = list.GetAt(0, ModeReadOnly); }, "waiting reader");
  EXPECT_TRUE(reader.StillBlockedAfter());
  // The collection stays usable by the thread that holds the object's lock.
  RunBounded([&list, &deletions] { list.Append(new Item(2, &deletions)); }, "append");
  EXPECT_EQ(2, list.GetSize());
  writer = nullptr;
  reader.Join();
}


// Enqueue answers the tail position. Dequeue takes the head in the asked mode and gives back the
// queue's reference, so the returned pointer holds the last one.
TEST(SafeCollectionTest, QueueHandsObjectsOutInOrderOfArrival)
{
  std::atomic<int> deletions(0);
  PSafeQueue<Item> queue;
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(i, queue.Enqueue(new Item(i, &deletions)));

  for (int i = 0; i < 4; ++i) {
    PSafePtr<Item> head = queue.Dequeue(ModeReadWrite);
    ASSERT_TRUE(head != nullptr);
    EXPECT_EQ(i, head->value);
    EXPECT_EQ(ModeReadWrite, head.GetSafetyMode());
    EXPECT_EQ(1u, head->GetReferenceCount());  // the queue's is given back
    // deletions is i, not i + 1, because the current head stays held until the loop body ends.
    EXPECT_EQ(i, deletions.load());
  }
  EXPECT_EQ(4, deletions.load());
  // An empty queue answers an empty pointer instead of waiting.
  EXPECT_TRUE(queue.Dequeue(ModeReadWrite) == nullptr);
}


TEST(SafeCollectionTest, DequeueWaitsForTheHeadOutsideTheQueueLock)
{
  std::atomic<int> deletions(0);
  PSafeQueue<Item> queue;
  queue.Enqueue(new Item(1, &deletions));
  // holder write-locks the head, so the consumer's Dequeue blocks on it.
  PSafePtr<Item> holder = queue.GetAt(0, ModeReadWrite);

  // -1 means the consumer has not finished; 0 would mean Dequeue answered empty.
  std::atomic<int> dequeued(-1);
  Worker consumer([&queue, &dequeued] {
    PSafePtr<Item> head = queue.Dequeue(ModeReadWrite);
    dequeued = head != nullptr ? head->value : 0;
  }, "dequeue");
  EXPECT_TRUE(consumer.StillBlockedAfter());

  // The holder of the head's lock uses the queue; waiting for the head under
  // the queue's write lock would deadlock here.
  RunBounded([&queue, &deletions] { queue.Enqueue(new Item(2, &deletions)); }, "enqueue");
  // Once the holder lets go, the consumer takes item 1, whose last reference goes with its
  // pointer, and item 2 becomes the head.
  holder = nullptr;
  consumer.Join();
  EXPECT_EQ(1, dequeued.load());
  EXPECT_EQ(1, deletions.load());
  EXPECT_EQ(2, queue.GetAt(0, ModeReference)->value);
}


// A copy with deletion off takes references of its own, so the objects outlive their removal from
// the source.
TEST(SafeCollectionTest, PrivateCopyKeepsObjectsAliveWithoutDeletingThem)
{
  std::atomic<int> deletions(0);
  ItemList shared;
  for (int i = 0; i < 3; ++i)
    shared.Append(new Item(i, &deletions));

  {
    ItemList copy;
    copy.SetDeleteObjects(false);
    copy.CopyFrom(shared);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), ValuesOf(copy));
    const Item * first = copy.GetAt(0, ModeReference);
    EXPECT_EQ(2u, first->GetReferenceCount());  // the two lists' references

    // The source's RemoveAll drops one of the two references on each object, so none is deleted
    // while the copy still holds them.
    shared.RemoveAll();
    EXPECT_EQ(0, deletions.load());
    for (ItemList::Iterator it = copy.Begin(); it != copy.End(); ++it)
      EXPECT_TRUE((*it)->IsAlive());
  }
  // The copy's destructor drops the last references. The shared list marked the objects for
  // auto-delete when it removed them, so all three are deleted even though the copy itself deletes
  // nothing.
  EXPECT_EQ(3, deletions.load());
}


// Both CopyFrom overloads, the list's own and the generic base one, leave out an object marked as
// being removed and replace the copy's old contents.
TEST(SafeCollectionTest, CopyLeavesOutAnObjectBeingRemoved)
{
  Item a(1), b(2), c(3);
  // One round for each overload. b stays marked from the first round, and source and copy are
  // destroyed at the end of each round.
  for (int generic = 0; generic < 2; ++generic) {
    ItemList source;
    source.SetDeleteObjects(false);
    source.Append(&a);
    source.Append(&b);
    source.Append(&c);
    b.MarkBeingRemoved();

    ItemList copy;
    copy.SetDeleteObjects(false);
    copy.Append(&c);  // replaced, not kept twice
    if (generic)
      copy.PSafeColl<PList<Item>, Item>::CopyFrom(source);
    else
      copy.CopyFrom(source);
    EXPECT_EQ((std::vector<int>{1, 3}), ValuesOf(copy)) << "generic " << generic;
    // Two references each, the source's and the copy's; c is not counted twice although the copy
    // held it before.
    EXPECT_EQ(2u, a.GetReferenceCount());
    EXPECT_EQ(2u, c.GetReferenceCount());
  }
}


// Copying a collection onto itself must keep every object and must not release any of them for
// deletion.
TEST(SafeCollectionTest, CopyIntoItselfKeepsTheContents)
{
  std::atomic<int> deletions(0);
  ItemList list;
  PSafeSortedList<Item> sorted;
  ItemDictionary dictionary;
  list.Append(new Item(1, &deletions));
  sorted.Append(new Item(2, &deletions));
  dictionary.SetAt("k", new Item(3, &deletions));

  list.CopyFrom(list);
  sorted.CopyFrom(sorted);
  dictionary.CopyFrom(dictionary);
  EXPECT_EQ(0, deletions.load());
  EXPECT_EQ(1, list.GetAt(0, ModeReference)->value);
  EXPECT_EQ(2, sorted.GetAt(0, ModeReference)->value);
  EXPECT_EQ(3, dictionary.GetAt("k", ModeReference)->value);
  // Not marked for auto-delete, as a removal with deletion on would leave it.
  EXPECT_FALSE(list.GetAt(0, ModeReference)->IsAutoDelete());
}


// Two threads copy the lists into each other 300 times each. If each waited for the other's lock
// while holding its own target, they would deadlock.
TEST(SafeCollectionTest, CollectionsCopiedIntoEachOtherDoNotDeadlock)
{
  std::atomic<int> deletions(0);
  // The test owns the Items through unique_ptr; both lists have deletion off, so only reference
  // counts change.
  std::vector<std::unique_ptr<Item>> items;
  ItemList first, second;
  first.SetDeleteObjects(false);
  second.SetDeleteObjects(false);
  for (int i = 0; i < 4; ++i) {
    items.emplace_back(new Item(i, &deletions));
    (i % 2 ? first : second).Append(items.back().get());
  }

  {
    // The block bounds the two workers' lives; the size check runs after it.
    Worker forth([&] { for (int i = 0; i < 300; ++i) first.CopyFrom(second); }, "copy forth");
    Worker back([&] { for (int i = 0; i < 300; ++i) second.CopyFrom(first); }, "copy back");
  }
  // Both lists start with two objects and every copy carries two, so the sizes stay equal.
  EXPECT_EQ(first.GetSize(), second.GetSize());
  first.RemoveAll();
  second.RemoveAll();
  // Zero after both RemoveAll calls: every reference the copies took has been given back.
  for (const auto & item : items)
    EXPECT_EQ(0u, item->GetReferenceCount());
}


// An iterator keeps a reference to the element it stands on, so removing that object from the list
// does not delete it while iterators remain on it.
TEST(SafeCollectionTest, ListIteratorsHoldTheCurrentObject)
{
  std::atomic<int> deletions(0);
  ItemList list;
  for (int i = 0; i < 3; ++i)
    list.Append(new Item(i, &deletions));

  ItemList::Iterator it = list.Begin();
  // Postfix increment answers the old position.
  ItemList::Iterator before = it++;
  EXPECT_EQ(0, (*before)->value);
  EXPECT_EQ(1, (*it)->value);
  ItemList::Iterator after = ++it;
  EXPECT_TRUE(after == it);
  EXPECT_EQ(2, (*after)->value);

  // The element's object is taken out while iterators stand on it.
  Item * last = *it;
  EXPECT_TRUE(list.Remove(last));
  EXPECT_EQ(0, deletions.load());
  // Still alive, because it and after each hold a reference.
  EXPECT_TRUE(last->IsAlive());

  ItemList::Iterator end = list.End();
  EXPECT_TRUE(list.End() == end);
  // Moving it to the end drops its reference, but after still holds one, so nothing is deleted
  // yet.
  it = end;
  EXPECT_TRUE((*it) == nullptr);
  ++end;                                   // moving past the end stays there
  EXPECT_TRUE(end == list.End());
  // Reassigning after drops the last reference, so the removed object is deleted now and the count
  // becomes 1.
  after = end;
  EXPECT_EQ(1, deletions.load());
}


// The walk still meets the element of an object being removed, but yields an empty pointer for it:
// values 1 and 3, plus one empty step.
TEST(SafeCollectionTest, IterationSkipsAnObjectBeingRemoved)
{
  Item a(1), b(2), c(3);
  ItemList list;
  list.SetDeleteObjects(false);
  list.Append(&a);
  list.Append(&b);
  list.Append(&c);
  b.MarkBeingRemoved();

  std::vector<int> seen;
  int empty = 0;
  for (ItemList::LockedIterator it(list); it != list.End(); ++it) {
    PSafePtr<Item> current = *it;
    if (current == nullptr)
      ++empty;
    else
      seen.push_back(current->value);
  }
  EXPECT_EQ((std::vector<int>{1, 3}), seen);
  EXPECT_EQ(1, empty);
  // Deletion is off, so RemoveAll only drops the references before the stack Items go.
  list.RemoveAll();
}


// An Append from another thread has to wait for as long as a LockedIterator exists.
TEST(SafeCollectionTest, LockedIteratorHoldsTheReadLockForItsLife)
{
  std::atomic<int> deletions(0);
  ItemList list;
  list.Append(new Item(1, &deletions));

  // Held on the heap so the iterator, and with it the read lock, ends at reset.
  auto it = std::make_unique<ItemList::LockedIterator>(list);
  Worker appender([&list, &deletions] { list.Append(new Item(2, &deletions)); }, "append");
  EXPECT_TRUE(appender.StillBlockedAfter());
  EXPECT_EQ(1, list.GetSize());
  it.reset();
  appender.Join();
  EXPECT_EQ(2, list.GetSize());
}


// Lookups find by key, by object or by index. A miss answers an empty key or an empty pointer.
TEST(SafeDictionaryTest, KeysMapToObjects)
{
  std::atomic<int> deletions(0);
  ItemDictionary dictionary;
  Item * one = new Item(1, &deletions);
  dictionary.SetAt("one", one);
  dictionary.SetAt("two", new Item(2, &deletions));

  EXPECT_TRUE(dictionary.Contains("one"));
  EXPECT_FALSE(dictionary.Contains("three"));
  EXPECT_EQ(2, dictionary.GetAt("two", ModeReadOnly)->value);
  EXPECT_TRUE(dictionary.FindWithLock("three", ModeReadOnly) == nullptr);
  EXPECT_TRUE(dictionary.GetKeyOf(one) == "one");
  Item outsider(9);
  EXPECT_TRUE(dictionary.GetKeyOf(&outsider).IsEmpty());
  // There are only two entries, so index 2 is past the end.
  EXPECT_TRUE(dictionary.GetKeyAt(2).IsEmpty());
  EXPECT_TRUE(dictionary.GetAt(2, ModeReference) == nullptr);

  // Replacing releases the old object.
  dictionary.SetAt("one", new Item(11, &deletions));
  EXPECT_EQ(1, deletions.load());
  EXPECT_EQ(11, dictionary.GetAt("one", ModeReference)->value);

  // A null object only removes the key.
  dictionary.SetAt("one", nullptr);
  EXPECT_FALSE(dictionary.Contains("one"));
  EXPECT_EQ(2, deletions.load());

  // RemoveAt and RemoveKey both answer false for a missing key. The deletion counted here is
  // two's, making 3 in all.
  EXPECT_TRUE(dictionary.RemoveAt("two"));
  EXPECT_FALSE(dictionary.RemoveAt("two"));
  EXPECT_FALSE(dictionary.RemoveKey("two"));
  EXPECT_EQ(3, deletions.load());
  EXPECT_EQ(0, dictionary.GetSize());
}


// Storing an object under the key that already holds it must not release it; the count stays at
// its one reference.
TEST(SafeDictionaryTest, StoringTheObjectAKeyAlreadyHoldsKeepsItAlive)
{
  std::atomic<int> deletions(0);
  ItemDictionary dictionary;
  Item * item = new Item(1, &deletions);
  dictionary.SetAt("key", item);
  dictionary.SetAt("key", item);   // the caller holds no reference of its own
  EXPECT_EQ(0, deletions.load());
  EXPECT_EQ(1u, item->GetReferenceCount());
  EXPECT_EQ(item, static_cast<Item *>(dictionary.GetAt("key", ModeReference)));
}


// GetKeyAt and GetKeyOf hand out their own copies, so removing the entry and storing a longer key
// leaves their text as it was.
TEST(SafeDictionaryTest, HandedOutKeysAreCopies)
{
  std::atomic<int> deletions(0);
  ItemDictionary dictionary;
  Item * item = new Item(1, &deletions);
  dictionary.SetAt(PString("first key"), item);

  const PString byIndex = dictionary.GetKeyAt(0);
  const PString byObject = dictionary.GetKeyOf(item);
  EXPECT_TRUE(dictionary.RemoveAt("first key"));
  dictionary.SetAt("another key with other text", new Item(2, &deletions));
  EXPECT_STREQ("first key", byIndex);
  EXPECT_STREQ("first key", byObject);
}


// The ordinal keys 0, 37, up to 703 are walked in index order, and the iterators hold the
// dictionary's read lock until they are destroyed.
TEST(SafeDictionaryTest, IteratorWalksTheOrdinalOrderUnderTheReadLock)
{
  std::atomic<int> deletions(0);
  PSafeDictionary<POrdinalKey, Item> dictionary;
  for (int i = 0; i < 20; ++i)
    dictionary.SetAt(POrdinalKey(i * 37), new Item(i, &deletions));

  typedef PSafeDictionary<POrdinalKey, Item>::Iterator Iterator;
  std::vector<int> walked;
  // Held on the heap so both iterators can be destroyed just before the writer is joined.
  auto it = std::make_unique<Iterator>(&dictionary);
  auto end = std::make_unique<Iterator>(PSafeDictionary<POrdinalKey, Item>::End(&dictionary));
  for (; *it != *end; (*it)++) {
    Item * item = it->GetObject();
    ASSERT_NE(nullptr, item);
    walked.push_back(item->value);
  }
  ASSERT_EQ(20u, walked.size());
  for (PINDEX i = 0; i < 20; ++i)
    EXPECT_EQ(dictionary.GetAt(i, ModeReference)->value, walked[i]);
  // Past the last entry the iterator answers no object.
  EXPECT_EQ(nullptr, it->GetObject());

  // A writer waits until every iterator is gone.
  Worker writer([&dictionary, &deletions] {
    dictionary.SetAt(POrdinalKey(1000), new Item(99, &deletions));
  }, "SetAt");
  // SetAt needs the write lock, which the two live iterators keep it from getting.
  EXPECT_TRUE(writer.StillBlockedAfter());
  EXPECT_EQ(20, dictionary.GetSize());   // the same thread reads on
  it.reset();
  end.reset();
  writer.Join();

  EXPECT_EQ(21, dictionary.GetSize());
}


// Equality compares both the dictionary and the index. Begin equals End only for an empty
// dictionary, and the iterators of a null dictionary equal End(nullptr) and hold no object.
TEST(SafeDictionaryTest, IteratorsAreEqualOnlyForTheSameDictionaryAndIndex)
{
  ItemDictionary first, second;
  typedef ItemDictionary::Iterator Iterator;
  EXPECT_TRUE(ItemDictionary::Begin(&first) == ItemDictionary::End(&first));
  EXPECT_FALSE(ItemDictionary::Begin(&first) == ItemDictionary::Begin(&second));
  EXPECT_FALSE(Iterator(&first, 1) == Iterator(&first, 0));
  EXPECT_TRUE(Iterator(nullptr) == ItemDictionary::End(nullptr));
  EXPECT_EQ(nullptr, Iterator(nullptr).GetObject());
}


// CopyFrom drops the target's old entries and shares the source's objects, so a and b end up held
// by both dictionaries.
TEST(SafeDictionaryTest, CopyFromReplacesTheEntries)
{
  std::atomic<int> deletions(0);
  ItemDictionary source, copy;
  source.SetAt("a", new Item(1, &deletions));
  source.SetAt("b", new Item(2, &deletions));
  copy.SetAt("old", new Item(3, &deletions));

  copy.CopyFrom(source);
  EXPECT_FALSE(copy.Contains("old"));
  // Only the old entry's Item(3) is deleted.
  EXPECT_EQ(1, deletions.load());
  EXPECT_EQ(2, copy.GetSize());
  EXPECT_TRUE(copy.GetAt("a", ModeReference) == source.GetAt("a", ModeReference));
  const Item * b = copy.GetAt("b", ModeReference);
  EXPECT_EQ(2u, b->GetReferenceCount());  // the two dictionaries' references
  copy.RemoveAll();
  EXPECT_EQ(1, deletions.load());   // still held by the source
  source.RemoveAll();
  // The source's RemoveAll deletes a and b, which the copy no longer holds: 1 + 2 = 3.
  EXPECT_EQ(3, deletions.load());
}


// Several threads add, remove, look up and walk one list at once. Every
// object must be removed exactly once and deleted exactly once, no walker may
// see a deleted object, and all must finish within the deadline.
TEST(SafeCollectionStressTest, ConcurrentAddRemoveAndIterateOnAList)
{
  // 3 adders times 400 makes 1200 objects with distinct values 0 to 1199, so removals can be
  // counted by value.
  const int Adders = 3, PerAdder = 400, Total = Adders * PerAdder;
  std::atomic<int> deletions(0), removed(0), addersDone(0), walkErrors(0);
  // One counter per value, and each must end at exactly 1.
  std::vector<std::atomic<int>> removals(Total);
  // Held on the heap so that destroying the emptied list can be checked after the workers are
  // done.
  auto list = std::make_unique<ItemList>();

  {
    std::vector<std::unique_ptr<Worker>> workers;
    for (int a = 0; a < Adders; ++a) {
      workers.emplace_back(new Worker([&, a] {
        for (int i = 0; i < PerAdder; ++i) {
          // A refused Append is counted with the walk errors, so it fails the same check.
          if (list->Append(new Item(a * PerAdder + i, &deletions)) == PMaxIndex)
            ++walkErrors;
        }
        ++addersDone;
      }, "adder"));
    }
    for (int r = 0; r < 2; ++r) {
      workers.emplace_back(new Worker([&] {
        // Loops until the adders are done and the list is empty; checking the size alone could
        // stop before the adders start.
        while (addersDone < Adders || list->GetSize() > 0) {
          // Both removers may get the same head. The write lock puts them in turn, and only the
          // Remove that succeeds counts the object.
          PSafePtr<Item> head = list->GetAt(0, ModeReadWrite);
          if (head == nullptr) {
            std::this_thread::yield();   // on a loaded machine the adders need the time
            continue;
          }
          // head keeps the object alive after Remove, so head->value can still be read.
          if (list->Remove(head)) {
            ++removals[head->value];
            ++removed;
          }
        }
      }, "remover"));
    }
    for (int w = 0; w < 2; ++w) {
      workers.emplace_back(new Worker([&] {
        while (addersDone < Adders || list->GetSize() > 0) {
          // A private copy with deletion off is walked without the list's lock. Its references
          // keep every object alive even if a remover takes it out meanwhile.
          ItemList copy;
          copy.SetDeleteObjects(false);
          copy.CopyFrom(*list);
          for (ItemList::Iterator it = copy.Begin(); it != copy.End(); ++it) {
            PSafePtr<Item> item = *it;
            if (item == nullptr || !item->IsAlive())
              ++walkErrors;
            else if (item.SetSafetyMode(ModeReadOnly) && !item->IsAlive())
              ++walkErrors;
          }
          // The locked walk may meet empty pointers for objects being removed, so only a dead
          // object counts as an error.
          for (ItemList::LockedIterator it(*list); it != list->End(); ++it) {
            PSafePtr<Item> item = *it;
            if (item != nullptr && !item->IsAlive())
              ++walkErrors;
          }
          // Item(600) is a temporary that is compared by value; any hit must carry that value and
          // be alive.
          PSafePtr<Item> found = list->FindWithLock(Item(Total / 2), ModeReadOnly);
          if (found != nullptr && (found->value != Total / 2 || !found->IsAlive()))
            ++walkErrors;
        }
      }, "walker"));
    }
  }

  EXPECT_EQ(0, walkErrors.load());
  EXPECT_EQ(Total, removed.load());
  EXPECT_EQ(Total, deletions.load());
  for (int i = 0; i < Total; ++i)
    ASSERT_EQ(1, removals[i].load()) << "object " << i;
  // Destroying the emptied list must delete nothing more.
  list.reset();
  EXPECT_EQ(Total, deletions.load());
}


// Producers and consumers share a queue while one thread takes the head's
// lock and enqueues: every object comes out exactly once, none is deleted
// twice, and nobody deadlocks.
TEST(SafeCollectionStressTest, ConcurrentEnqueueAndDequeue)
{
  // 3 times 500 from the producers plus 200 from the head holder makes 1700 values.
  const int Producers = 3, PerProducer = 500, Total = Producers * PerProducer + 200;
  std::atomic<int> deletions(0), dequeued(0), producersDone(0);
  std::vector<std::atomic<int>> seen(Total);
  PSafeQueue<Item> queue;

  {
    std::vector<std::unique_ptr<Worker>> workers;
    for (int p = 0; p < Producers; ++p) {
      workers.emplace_back(new Worker([&, p] {
        for (int i = 0; i < PerProducer; ++i)
          queue.Enqueue(new Item(p * PerProducer + i, &deletions));
        ++producersDone;
      }, "producer"));
    }
    workers.emplace_back(new Worker([&] {
      for (int i = 0; i < 200; ++i) {
        // The holder keeps the head's write lock while it enqueues. A Dequeue waiting on that head
        // must not keep the queue locked, or this Enqueue would hang.
        PSafePtr<Item> head = queue.GetAt(0, ModeReadWrite);
        queue.Enqueue(new Item(Producers * PerProducer + i, &deletions));
      }
      ++producersDone;
    }, "head holder"));
    for (int c = 0; c < 3; ++c) {
      workers.emplace_back(new Worker([&] {
        // Producers + 1 counts the head holder as well.
        while (producersDone < Producers + 1 || queue.GetSize() > 0) {
          PSafePtr<Item> head = queue.Dequeue(ModeReadWrite);
          if (head == nullptr) {
            std::this_thread::yield();   // on a loaded machine the producers need the time
            continue;
          }
          // Each value must come out once; its object is deleted when head leaves scope.
          ++seen[head->value];
          ++dequeued;
        }
      }, "consumer"));
    }
  }

  EXPECT_EQ(Total, dequeued.load());
  EXPECT_EQ(Total, deletions.load());
  for (int i = 0; i < Total; ++i)
    ASSERT_EQ(1, seen[i].load()) << "object " << i;
}


// Writers replace and remove entries of a small key space while readers walk
// the dictionary and copy keys out. Afterwards every object that is not in
// the dictionary has been deleted, and no reader met a deleted one.
TEST(SafeCollectionStressTest, ConcurrentSetRemoveAndWalkOnADictionary)
{
  // 16 keys and 600 rounds per writer; one round in three removes a key and the others replace its
  // object.
  const int Keys = 16, Rounds = 600;
  std::atomic<int> deletions(0), created(0), errors(0), writersDone(0);
  auto dictionary = std::make_unique<ItemDictionary>();
  // Keys are built from 0 to 15 and are at most two characters long, which the readers check.
  auto keyOf = [](int i) { return PString(i); };

  {
    std::vector<std::unique_ptr<Worker>> workers;
    for (int w = 0; w < 3; ++w) {
      workers.emplace_back(new Worker([&, w] {
        for (int i = 0; i < Rounds; ++i) {
          const PString key = keyOf((i * 7 + w) % Keys);
          if ((i + w) % 3 == 0)
            dictionary->RemoveAt(key);
          else {
            ++created;
            dictionary->SetAt(key, new Item(i, &deletions));
          }
        }
        ++writersDone;
      }, "dictionary writer"));
    }
    for (int r = 0; r < 2; ++r) {
      workers.emplace_back(new Worker([&] {
        while (writersDone < 3) {
          // The iterator holds the read lock, so writers wait while it walks.
          for (ItemDictionary::Iterator it = ItemDictionary::Begin(dictionary.get());
               it != ItemDictionary::End(dictionary.get()); it++) {
            const Item * item = it.GetObject();
            if (item == nullptr || !item->IsAlive())
              ++errors;
          }
          for (PINDEX i = 0; i < Keys; ++i) {
            // The key is copied out before the lookup, so its entry may be gone by the time
            // FindWithLock runs; an empty pointer is fine then.
            const PString key = dictionary->GetKeyAt(i);
            PSafePtr<Item> item = dictionary->FindWithLock(key, ModeReadOnly);
            if (item != nullptr && !item->IsAlive())
              ++errors;
            if (key.GetLength() > 2)
              ++errors;
          }
        }
      }, "dictionary reader"));
    }
  }

  EXPECT_EQ(0, errors.load());
  // The objects still stored are those created but not yet deleted, so created minus deletions
  // must equal the size.
  EXPECT_EQ(created.load() - deletions.load(), dictionary->GetSize());
  dictionary.reset();
  // Destroying the dictionary deletes the rest, bringing deletions up to created.
  EXPECT_EQ(created.load(), deletions.load());
}
