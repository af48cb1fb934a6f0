/*
 * Tests reference counting in PSmartPointer and the call path of PNotifier. Counted records its
 * own deletion, so the tests can check that only the last pointer deletes the object, once. Owner
 * builds notifiers bound to its OnFire, which records the firing object and the extra integer.
 * DerivedOwner overrides OnFire to show that a notifier calls whatever the owner's class provides.
 */
#include "pbase/core/notifier.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Counts its own deletions.
class Counted : public PSmartObject
{
  public:
    // The referenced counter must outlive the object.
    explicit Counted(int & deletions) : deletions(deletions) { }
    ~Counted() override { ++deletions; }

  private:
    int & deletions;
};


// A firing object, as a thread or timer would be.
class Firer : public PObject
{
  PCLASSINFO(Firer, PObject)
};


class Owner : public PObject
{
  PCLASSINFO(Owner, PObject)

  public:
    PNotifier MakeNotifier() { return PCREATE_NOTIFIER(OnFire); }

    // These record the most recent call so the tests can check both arguments.
    PObject * lastFirer = nullptr;
    int lastExtra = 0;
    int calls = 0;

  protected:
    PDECLARE_NOTIFIER(Firer, Owner, OnFire)
    {
      lastFirer = &notifier;
      lastExtra = extra;
      ++calls;
    }
};


class DerivedOwner : public Owner
{
  public:
    int derivedCalls = 0;

  protected:
    // Overrides the member the macro declares, so only derivedCalls moves when the notifier fires.
    void OnFire(Firer &, int) override { ++derivedCalls; }
};

} // namespace


TEST(SmartPointerTest, LastPointerDeletesOnce)
{
  int deletions = 0;
  Counted * object = new Counted(deletions);
  {
    PSmartPointer first(object);
    {
      PSmartPointer second(object);
      EXPECT_EQ(2, object->GetReferenceCount());
    }
    EXPECT_EQ(0, deletions);
    EXPECT_EQ(1, object->GetReferenceCount());
  }
  EXPECT_EQ(1, deletions);
}


TEST(SmartPointerTest, AssignmentMovesTheReference)
{
  int deletions = 0;
  Counted * object = new Counted(deletions);
  PSmartPointer ptr(object);
  PSmartPointer copy(ptr);

  // Self-assignment and assigning the same object again leave the count at 2.
  ptr = ptr;
  ptr = object;
  EXPECT_EQ(2, object->GetReferenceCount());

  int otherDeletions = 0;
  Counted * other = new Counted(otherDeletions);
  // Pointing copy at another object releases object and references other.
  copy = other;
  EXPECT_EQ(1, object->GetReferenceCount());
  EXPECT_EQ(1, other->GetReferenceCount());

  // Dropping the last reference deletes the object.
  ptr = nullptr;
  EXPECT_EQ(1, deletions);
  EXPECT_TRUE(ptr.IsNULL());

  ptr = copy;
  EXPECT_EQ(2, other->GetReferenceCount());
  EXPECT_EQ(0, otherDeletions);
}


TEST(SmartPointerTest, CompareByObjectAddressOnly)
{
  int deletions = 0;
  Counted * a = new Counted(deletions);
  Counted * b = new Counted(deletions);
  PSmartPointer pa(a), pb(b), pa2(a), empty1, empty2;

  EXPECT_EQ(EqualTo, pa.Compare(pa2));
  EXPECT_EQ(EqualTo, empty1.Compare(empty2));
  EXPECT_EQ(a < b ? LessThan : GreaterThan, pa.Compare(pb));
  EXPECT_EQ(a < b ? GreaterThan : LessThan, pb.Compare(pa));
  // An empty pointer orders before any non-empty one, and a non-pointer object compares
  // GreaterThan.
  EXPECT_EQ(LessThan, empty1.Compare(pa));
  EXPECT_EQ(GreaterThan, pa.Compare(Firer()));
}


TEST(SmartPointerTest, CopiesDroppedInManyThreadsDeleteOnce)
{
  int deletions = 0;
  {
    PSmartPointer original(new Counted(deletions));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
      // Four threads each make and drop 20000 copies at once, so the count must change atomically
      // to end at exactly one reference and one deletion.
      threads.emplace_back([original] {
        for (int i = 0; i < 20000; i++) {
          PSmartPointer copy(original);
          PSmartPointer another;
          another = copy;
        }
      });
    }
    for (std::thread & thread : threads)
      thread.join();
    EXPECT_EQ(1, original.GetObject()->GetReferenceCount());
    EXPECT_EQ(0, deletions);
  }
  EXPECT_EQ(1, deletions);
}


TEST(NotifierTest, CallReachesTheOwnerWithBothArguments)
{
  Owner owner;
  Firer firer;
  PNotifier notifier = owner.MakeNotifier();

  notifier(firer, -42);
  EXPECT_EQ(1, owner.calls);
  EXPECT_EQ(&firer, owner.lastFirer);
  EXPECT_EQ(-42, owner.lastExtra);

  PNotifier copy(notifier);
  copy(firer, 7);
  EXPECT_EQ(2, owner.calls);
  EXPECT_EQ(7, owner.lastExtra);
}


TEST(NotifierTest, EmptyNotifierDoesNothing)
{
  PNotifier empty;
  Firer firer;
  // Firing an empty notifier must do nothing rather than fail.
  empty(firer, 1);
  EXPECT_TRUE(empty.IsNULL());
}


TEST(NotifierTest, DerivedOverrideIsWhatRuns)
{
  DerivedOwner owner;
  Firer firer;
  owner.MakeNotifier()(firer, 0);
  EXPECT_EQ(1, owner.derivedCalls);
  EXPECT_EQ(0, owner.calls);
}


TEST(NotifierTest, SeparateNotifiersDifferCopiesAreEqual)
{
  Owner owner;
  PNotifier first = owner.MakeNotifier();
  PNotifier second = owner.MakeNotifier();
  PNotifier copy = first;

  // Each MakeNotifier call builds a separate function object, and notifiers compare by that
  // object's address.
  EXPECT_NE(EqualTo, first.Compare(second));
  EXPECT_EQ(EqualTo, first.Compare(copy));
}


TEST(NotifierTest, ClassNames)
{
  Owner owner;
  PNotifier notifier = owner.MakeNotifier();
  EXPECT_STREQ("PNotifier", notifier.GetClassName());
  EXPECT_STREQ("PSmartPointer", notifier.GetClassName(1));
  // The shared object behind a notifier is a PNotifierFunction, itself a PSmartObject.
  EXPECT_STREQ("PNotifierFunction", notifier.GetObject()->GetClassName());
  EXPECT_STREQ("PSmartObject", notifier.GetObject()->GetClassName(1));
  EXPECT_TRUE(notifier.GetObject()->IsDescendantOf("PSmartObject"));
}
