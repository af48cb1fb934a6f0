/*
 * Exercises the object collections (arrays, lists, queues and stacks of PObject pointers) through
 * a Counted element whose destructor bumps a caller-owned counter, so each test can tell exactly
 * when a collection deletes what it holds. Inspectable reaches into a collection's shared
 * reference to read how many holders share its contents. ValuesOf flattens a collection to its
 * values, with -1 for null entries, and Printed streams one with a chosen fill character. In every
 * test the counter is declared before the collection, so it outlives the destructors the
 * collection runs when it goes out of scope.
 */
#include "pbase/core/string/objlist.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// A value object that counts its deletions.
class Counted : public PObject
{
  PCLASSINFO(Counted, PObject)

  public:
    // Keeps a reference to the caller's counter, not a copy, so the counter must outlive the
    // object.
    Counted(int value, int & deletions) : value(value), deletions(deletions) { }
    ~Counted() override { ++deletions; }

    // Assumes obj is also a Counted and orders by value only, so two distinct objects with equal
    // values compare EqualTo, which the find-by-value and collection comparisons below rely on.
    Comparison Compare(const PObject & obj) const override
    {
      const int other = static_cast<const Counted &>(obj).value;
      return value < other ? LessThan : value > other ? GreaterThan : EqualTo;
    }
    bool operator==(const Counted & other) const { return value == other.value; }
    void PrintOn(std::ostream & strm) const override { strm << value; }
    // The clone gets the same counter, so deleting clones is counted too.
    PObject * Clone() const override { return new Counted(value, deletions); }

    int value;
    int & deletions;
};

// Exposes the sharing state of a collection.
template <class Base>
class Inspectable : public Base
{
  public:
    // Reads the count of holders sharing this collection's contents: 1 when it holds them alone, 2
    // after one copy or assignment from it.
    int Sharers() const { return this->reference->count; }
};

// Walks by index through GetAt and maps a null entry to -1, so gaps in arrays show in the expected
// vectors, e.g. {1, -1, 3}.
template <class Coll>
std::vector<int> ValuesOf(const Coll & coll)
{
  std::vector<int> values;
  for (PINDEX i = 0; i < coll.GetSize(); ++i) {
    const Counted * obj = static_cast<const Counted *>(coll.GetAt(i));
    values.push_back(obj != nullptr ? obj->value : -1);
  }
  return values;
}

// Sets the stream's fill before printing, since the collections use the fill character as the
// separator between entries.
template <class Coll>
std::string Printed(const Coll & coll, char fill)
{
  std::ostringstream out;
  out.fill(fill);
  out << coll;
  return out.str();
}

} // namespace

// ---------------------------------------------------------------- class information

TEST(ObjCollectionClass, ChainsOfNames)
{
  // Each case lists the names GetClassName gives level by level, from the class itself up towards
  // PObject.
  struct Case { const PObject * object; std::vector<const char *> names; };
  const PArray<PString> array;
  const PList<PString> list;
  const PQueue<PString> queue;
  const PStack<PString> stack;
  // The PArray row asks one level past PObject and expects PObject again; PQueue's chain passes
  // through PList while PStack's goes straight to PAbstractList.
  const Case cases[] = {
    { &array, { "PArray", "PArrayObjects", "PCollection", "PContainer", "PObject", "PObject" } },
    { &list, { "PList", "PAbstractList", "PCollection", "PContainer", "PObject" } },
    { &queue, { "PQueue", "PList", "PAbstractList", "PCollection", "PContainer", "PObject" } },
    { &stack, { "PStack", "PAbstractList", "PCollection", "PContainer", "PObject" } },
  };
  for (const Case & c : cases) {
    for (unsigned level = 0; level < c.names.size(); ++level)
      EXPECT_STREQ(c.names[level], c.object->GetClassName(level)) << c.names[0] << " level " << level;
    EXPECT_TRUE(c.object->IsDescendantOf("PCollection"));
    // Names match case-sensitively.
    EXPECT_FALSE(c.object->IsDescendantOf("pcollection"));
  }
  // PStack's chain has no PList in it, unlike PQueue's.
  EXPECT_FALSE(stack.IsDescendantOf("PList"));
}

// ---------------------------------------------------------------- object arrays

TEST(ObjArray, InitialSizeGivesNullEntries)
{
  // A size given at construction makes that many empty slots, not objects.
  PArray<Counted> array(3);
  EXPECT_EQ(3, array.GetSize());
  for (PINDEX i = 0; i < 3; ++i)
    EXPECT_EQ(nullptr, array.GetAt(i));
}

TEST(ObjArray, ReadingPastTheEndGrowsWithNullEntries)
{
  int deletions = 0;
  PArray<Counted> array;
  array.Append(new Counted(1, deletions));
  array.Append(new Counted(2, deletions));
  // Reading index 5 of a two-entry array grows it to six, padding indexes 2 to 5 with null
  // entries.
  EXPECT_EQ(nullptr, array.GetAt(5));
  EXPECT_EQ(6, array.GetSize());
  EXPECT_EQ((std::vector<int>{ 1, 2, -1, -1, -1, -1 }), ValuesOf(array));
}

TEST(ObjArray, NegativeIndexesAreRefusedWithoutChange)
{
  int deletions = 0;
  PArray<Counted> array;
  array.Append(new Counted(1, deletions));
  Counted * stray = new Counted(9, deletions);
  EXPECT_EQ(nullptr, array.GetAt(-1));
  // None of these calls takes ownership of stray, so it is deleted by hand at the end; RemoveAt(1)
  // is past the last index of a one-entry array and is refused too.
  EXPECT_FALSE(array.SetAt(-1, stray));
  EXPECT_EQ(PMaxIndex, array.InsertAt(-1, stray));
  EXPECT_EQ(nullptr, array.RemoveAt(-1));
  EXPECT_EQ(nullptr, array.RemoveAt(1));
  EXPECT_EQ(1, array.GetSize());
  EXPECT_EQ(0, deletions);
  delete stray;
}

TEST(ObjArray, RemoveAtDeletesWhenOwningElseReturnsTheObject)
{
  // Runs once owning, the default, and once with deletion turned off, to show how RemoveAt reports
  // each case.
  for (bool owning : { true, false }) {
    int deletions = 0;
    PArray<Counted> array;
    if (!owning)
      array.DisallowDeleteObjects();
    Counted * first = new Counted(1, deletions);
    array.Append(first);
    array.Append(new Counted(2, deletions));
    array.Append(new Counted(3, deletions));

    PObject * removed = array.RemoveAt(0);
    // An owning array deletes the removed object and returns nullptr; a non-owning one hands it
    // back to the caller, who deletes it below (deleting nullptr does nothing).
    EXPECT_EQ(owning ? nullptr : first, removed) << owning;
    EXPECT_EQ(owning ? 1 : 0, deletions) << owning;
    EXPECT_EQ((std::vector<int>{ 2, 3 }), ValuesOf(array)) << owning;
    delete removed;
    // Turning deletion back on makes the array delete the two remaining objects when it goes out
    // of scope.
    if (!owning)
      array.SetDeleteObjects(true);
  }
}

TEST(ObjArray, SetAtGrowsAndReplacesOwnedObjects)
{
  int deletions = 0;
  PArray<Counted> array;
  // SetAt past the end grows the array, leaving indexes 0 to 2 null.
  ASSERT_TRUE(array.SetAt(3, new Counted(3, deletions)));
  EXPECT_EQ((std::vector<int>{ -1, -1, -1, 3 }), ValuesOf(array));

  // Replacing the object at index 3 deletes the old one, since the array owns it.
  ASSERT_TRUE(array.SetAt(3, new Counted(4, deletions)));
  EXPECT_EQ(1, deletions);

  // Storing the object already there must not delete it.
  ASSERT_TRUE(array.SetAt(3, array.GetAt(3)));
  EXPECT_EQ(1, deletions);
  EXPECT_EQ(4, array[3].value);
}

TEST(ObjArray, InsertAtMovesEntriesUpAndExtendsPastTheEnd)
{
  int deletions = 0;
  PArray<Counted> array;
  array.Append(new Counted(1, deletions));
  array.Append(new Counted(3, deletions));
  // InsertAt returns the index the object landed at and shifts later entries up by one.
  EXPECT_EQ(1, array.InsertAt(1, new Counted(2, deletions)));
  EXPECT_EQ(0, array.InsertAt(0, new Counted(0, deletions)));
  EXPECT_EQ((std::vector<int>{ 0, 1, 2, 3 }), ValuesOf(array));

  // Index 6 in a four-entry array pads indexes 4 and 5 with nulls before storing.
  EXPECT_EQ(6, array.InsertAt(6, new Counted(6, deletions)));
  EXPECT_EQ((std::vector<int>{ 0, 1, 2, 3, -1, -1, 6 }), ValuesOf(array));
}

TEST(ObjArray, InsertBeforeAnObject)
{
  int deletions = 0;
  PArray<Counted> array;
  Counted * b = new Counted(2, deletions);
  array.Append(new Counted(1, deletions));
  array.Append(b);
  EXPECT_EQ(1, array.Insert(*b, new Counted(5, deletions)));
  EXPECT_EQ((std::vector<int>{ 1, 5, 2 }), ValuesOf(array));

  // A before object that is not in the array appends.
  Counted outsider(7, deletions);
  // Insert returns the index it used; with no match the new object goes at the end, index 3.
  EXPECT_EQ(3, array.Insert(outsider, new Counted(8, deletions)));
  EXPECT_EQ((std::vector<int>{ 1, 5, 2, 8 }), ValuesOf(array));
}

TEST(ObjArray, FindByIdentityAndByValue)
{
  int deletions = 0;
  PArray<Counted> array;
  Counted * second = new Counted(2, deletions);
  array.SetAt(1, new Counted(1, deletions)); // entry 0 stays null
  array.Append(second);
  array.Append(new Counted(2, deletions));

  Counted two(2, deletions);
  // FindObjectIndex compares pointers, so the equal-valued local two is not found, and neither is
  // nullptr even though entry 0 is null.
  EXPECT_EQ(2, array.FindObjectIndex(second));
  EXPECT_EQ(PMaxIndex, array.FindObjectIndex(&two));
  EXPECT_EQ(PMaxIndex, array.FindObjectIndex(nullptr));
  // FindValueIndex compares with Compare and skips the null entry; of the two objects valued 2 it
  // returns the first, index 2, not 3.
  EXPECT_EQ(2, array.FindValueIndex(two));
  EXPECT_EQ(PMaxIndex, array.FindValueIndex(Counted(9, deletions)));

  // Remove goes by identity: after second is gone an object valued 2 still sits in the array, yet
  // removing &two fails.
  EXPECT_TRUE(array.Remove(second));
  EXPECT_FALSE(array.Remove(&two));
  EXPECT_EQ((std::vector<int>{ -1, 1, 2 }), ValuesOf(array));
}

TEST(ObjArray, ShrinkingDeletesTheDroppedObjects)
{
  int deletions = 0;
  PArray<Counted> array;
  for (int i = 0; i < 5; ++i)
    array.Append(new Counted(i, deletions));
  // Shrinking from five to two deletes the three dropped objects, and RemoveAll then deletes the
  // last two.
  ASSERT_TRUE(array.SetSize(2));
  EXPECT_EQ(3, deletions);
  EXPECT_EQ((std::vector<int>{ 0, 1 }), ValuesOf(array));
  array.RemoveAll();
  EXPECT_EQ(5, deletions);
  EXPECT_EQ(0, array.GetSize());
}

TEST(ObjArray, CopiesShareEntriesAndTheLastHolderDeletes)
{
  int deletions = 0;
  {
    Inspectable<PArray<Counted>> array;
    array.Append(new Counted(1, deletions));
    {
      // The copy shares the same contents rather than copying them, so an object appended through
      // the copy shows in array.
      PArray<Counted> copy(array);
      EXPECT_EQ(2, array.Sharers());
      copy.Append(new Counted(2, deletions));
      EXPECT_EQ(2, array.GetSize());
      EXPECT_EQ(copy.GetAt(1), array.GetAt(1));
    }
    // Dropping the copy deletes nothing while array still holds the contents; the last holder
    // going deletes both objects.
    EXPECT_EQ(0, deletions);
    EXPECT_EQ(1, array.Sharers());
  }
  EXPECT_EQ(2, deletions);
}

TEST(ObjArray, AssignmentSharesAndDropsThePreviousContents)
{
  int deletions = 0;
  PArray<Counted> target;
  target.Append(new Counted(1, deletions));
  {
    PArray<Counted> source;
    source.Append(new Counted(2, deletions));
    // Assigning drops target's old contents; target was their only holder, so object 1 is deleted.
    target = source;
    EXPECT_EQ(1, deletions);
    // Self-assignment leaves the contents and their objects in place.
    target = target;
    EXPECT_EQ((std::vector<int>{ 2 }), ValuesOf(target));
  }
  // target keeps object 2 alive after source, its other holder, is gone.
  EXPECT_EQ(1, deletions);
  EXPECT_EQ((std::vector<int>{ 2 }), ValuesOf(target));
}

TEST(ObjArray, MakeUniqueClonesEveryObject)
{
  int deletions = 0;
  Inspectable<PArray<Counted>> array;
  array.Append(new Counted(1, deletions));
  array.SetAt(2, new Counted(3, deletions));
  Inspectable<PArray<Counted>> copy;
  copy = array;

  // The first call finds the contents shared, clones every object into a private copy and returns
  // false; the second finds nothing shared and returns true.
  EXPECT_FALSE(copy.MakeUnique());
  EXPECT_TRUE(copy.MakeUnique());
  EXPECT_EQ(1, array.Sharers());
  EXPECT_EQ(1, copy.Sharers());
  EXPECT_EQ(ValuesOf(array), ValuesOf(copy));
  // The clones are new objects, and a null entry stays null rather than being cloned.
  EXPECT_NE(array.GetAt(0), copy.GetAt(0));
  EXPECT_EQ(nullptr, copy.GetAt(1));

  // Removing from the private copy deletes one clone and leaves array's three entries untouched.
  copy.RemoveAt(0);
  EXPECT_EQ(1, deletions);
  EXPECT_EQ((std::vector<int>{ 1, -1, 3 }), ValuesOf(array));
}

TEST(ObjArray, CloneOwnsIndependentObjects)
{
  int deletions = 0;
  PArray<Counted> array;
  array.Append(new Counted(1, deletions));
  // Clone gives a new array holding clones of the objects; deleting it deletes its one clone,
  // which counts into the same counter.
  PObject * clone = array.Clone();
  ASSERT_NE(nullptr, clone);
  EXPECT_STREQ("PArray", clone->GetClassName());
  PArray<Counted> & cloned = *static_cast<PArray<Counted> *>(clone);
  EXPECT_NE(array.GetAt(0), cloned.GetAt(0));
  // Compare goes by value, so the clone compares equal even though its objects are distinct.
  EXPECT_EQ(EqualTo, array.Compare(cloned));
  delete clone;
  EXPECT_EQ(1, deletions);
}

TEST(ObjArray, CompareEntryByEntryLongerIsLess)
{
  int deletions = 0;
  auto make = [&](const std::vector<int> & values) {
    PArray<Counted> array;
    for (int v : values)
      array.Append(new Counted(v, deletions));
    return array;
  };
  struct Case { std::vector<int> a, b; Comparison expected; };
  // Entries are compared in order and the first difference decides; length counts only when one
  // array runs out first, and the longer one is then less, so {2} is greater than {1, 2, 3} on its
  // first entry.
  const Case cases[] = {
    { { 1, 2 }, { 1, 2 }, EqualTo },
    { { 1, 2 }, { 1, 3 }, LessThan },
    { { 1, 4 }, { 1, 3 }, GreaterThan },
    { { 1, 2, 3 }, { 1, 2 }, LessThan },
    { { 1, 2 }, { 1, 2, 3 }, GreaterThan },
    { { 2 }, { 1, 2, 3 }, GreaterThan },
    { {}, {}, EqualTo },
  };
  for (const Case & c : cases)
    EXPECT_EQ(c.expected, make(c.a).Compare(make(c.b)));

  // A null entry orders before an object.
  PArray<Counted> withNull = make({ 1 });
  // withNull is {1, null, 2}; its null second entry orders before the object valued 0 in {1, 0,
  // 2}.
  withNull.SetAt(2, new Counted(2, deletions));
  EXPECT_EQ(LessThan, withNull.Compare(make({ 1, 0, 2 })));
  EXPECT_EQ(EqualTo, withNull.Compare(withNull));
}

TEST(ObjArray, PrintOnSeparatesByFillExceptSpace)
{
  int deletions = 0;
  PArray<Counted> array;
  array.Append(new Counted(1, deletions));
  array.SetAt(2, new Counted(3, deletions));
  // The fill character goes between entries and a null entry prints nothing, giving two commas in
  // a row; a space fill means no separator at all, and a newline fill also ends the output.
  EXPECT_EQ("1,,3", Printed(array, ','));
  EXPECT_EQ("13", Printed(array, ' '));
  EXPECT_EQ("1\n\n3\n", Printed(array, '\n'));

  // With width 3 and fill '*', each object is padded to three characters and the fill separates
  // entries: "**1", '*', nothing for the null entry, '*', then "**3".
  std::ostringstream out;
  out.fill('*');
  out.width(3);
  out << array;
  EXPECT_EQ("**1****3", out.str());
}

// ---------------------------------------------------------------- lists

TEST(ObjList, AppendInsertAndIndexes)
{
  int deletions = 0;
  PList<Counted> list;
  // Append and Prepend return the new object's index, which for Prepend is always 0.
  EXPECT_EQ(0, list.Append(new Counted(2, deletions)));
  EXPECT_EQ(1, list.Append(new Counted(4, deletions)));
  EXPECT_EQ(0, list.Prepend(new Counted(1, deletions)));
  EXPECT_EQ(2, list.InsertAt(2, new Counted(3, deletions)));
  // InsertAt at the size appends, and an index past it also appends, here at 5, without the null
  // padding arrays add.
  EXPECT_EQ(4, list.InsertAt(4, new Counted(5, deletions)));
  EXPECT_EQ(5, list.InsertAt(99, new Counted(6, deletions)));
  EXPECT_EQ((std::vector<int>{ 1, 2, 3, 4, 5, 6 }), ValuesOf(list));

  // Every index reached from either end.
  for (PINDEX i = 0; i < list.GetSize(); ++i)
    EXPECT_EQ(i + 1, list[i].value);
  EXPECT_EQ(nullptr, list.GetAt(6));
  EXPECT_EQ(nullptr, list.GetAt(-1));
}

TEST(ObjList, NullObjectsAndNegativeIndexesAreRefused)
{
  int deletions = 0;
  PList<Counted> list;
  list.Append(new Counted(1, deletions));
  Counted * stray = new Counted(9, deletions);
  // Lists hold no null entries: each insertion of nullptr, and an insertion at a negative index,
  // is refused with PMaxIndex.
  EXPECT_EQ(PMaxIndex, list.Append(nullptr));
  EXPECT_EQ(PMaxIndex, list.InsertAt(0, nullptr));
  EXPECT_EQ(PMaxIndex, list.InsertAt(-1, stray));
  EXPECT_EQ(PMaxIndex, list.Insert(*list.GetAt(0), nullptr));
  EXPECT_EQ(1, list.GetSize());
  // SetAt does not grow a list, so index 1 in a one-entry list fails; stray is never taken and is
  // deleted at the end.
  EXPECT_FALSE(list.SetAt(1, stray));
  EXPECT_FALSE(list.ReplaceAt(-1, stray));
  EXPECT_EQ(nullptr, list.RemoveAt(5));
  delete stray;
}

TEST(ObjList, InsertBeforeAnObject)
{
  int deletions = 0;
  PList<Counted> list;
  Counted * b = new Counted(2, deletions);
  list.Append(new Counted(1, deletions));
  list.Append(b);
  EXPECT_EQ(1, list.Insert(*b, new Counted(5, deletions)));
  Counted outsider(0, deletions);
  EXPECT_EQ(3, list.Insert(outsider, new Counted(8, deletions)));
  EXPECT_EQ((std::vector<int>{ 1, 5, 2, 8 }), ValuesOf(list));
}

TEST(ObjList, RemovalDeletesWhenOwningElseReturns)
{
  for (bool owning : { true, false }) {
    int deletions = 0;
    std::vector<Counted *> objects;
    PList<Counted> list;
    if (!owning)
      list.DisallowDeleteObjects();
    for (int i = 0; i < 5; ++i) {
      objects.push_back(new Counted(i, deletions));
      list.Append(objects.back());
    }

    // A braced list is evaluated left to right: RemoveHead takes 0, RemoveTail takes 4, leaving
    // {1, 2, 3}, then RemoveAt(1) takes 2.
    std::vector<PObject *> returned = { list.RemoveHead(), list.RemoveTail(), list.RemoveAt(1) };
    // Remove goes by identity and fails the second time, as object 1 is gone by then.
    EXPECT_TRUE(list.Remove(objects[1]));
    EXPECT_FALSE(list.Remove(objects[1]));
    EXPECT_EQ((std::vector<int>{ 3 }), ValuesOf(list));

    if (owning) {
      EXPECT_EQ((std::vector<PObject *>{ nullptr, nullptr, nullptr }), returned);
      // Owning: the three removals and Remove each deleted one object, four in all, and the
      // removals returned nullptr.
      EXPECT_EQ(4, deletions);
    }
    else {
      EXPECT_EQ((std::vector<PObject *>{ objects[0], objects[4], objects[2] }), returned);
      EXPECT_EQ(0, deletions);
      // Not owning: every removed object comes back undeleted; object 3 stays in the list, which
      // deletes it on going out of scope once deletion is back on.
      for (int i : { 0, 1, 2, 4 })
        delete objects[i];
      list.SetDeleteObjects(true);
    }
  }
}

TEST(ObjList, RemovingTheLastEntriesEmptiesBothEnds)
{
  int deletions = 0;
  PList<Counted> list;
  list.Append(new Counted(1, deletions));
  // Removing the only entry from an owning list deletes it, returns nullptr and clears both head
  // and tail.
  EXPECT_EQ(nullptr, list.RemoveTail());
  EXPECT_EQ(nullptr, list.GetHeadElement());
  EXPECT_EQ(nullptr, list.GetTailElement());
  EXPECT_EQ(nullptr, list.RemoveHead());
  EXPECT_EQ(0, list.Append(new Counted(2, deletions)));
  EXPECT_EQ(list.GetHeadElement(), list.GetTailElement());
  EXPECT_TRUE(list.SetSize(7)); // ignored
  EXPECT_EQ(1, list.GetSize());
}

TEST(ObjList, SetAtKeepsAndReplaceAtDeletesThePreviousObject)
{
  int deletions = 0;
  PList<Counted> list;
  Counted * first = new Counted(1, deletions);
  list.Append(first);
  // SetAt swaps the object in without deleting the old one, even on an owning list, so first is
  // deleted by hand and the counter is reset to drop that deletion.
  EXPECT_TRUE(list.SetAt(0, new Counted(2, deletions)));
  EXPECT_EQ(0, deletions);
  delete first;
  deletions = 0;

  // ReplaceAt deletes the object it replaces, unless the new object is the same one.
  EXPECT_TRUE(list.ReplaceAt(0, new Counted(3, deletions)));
  EXPECT_EQ(1, deletions);
  EXPECT_TRUE(list.ReplaceAt(0, list.GetAt(0)));
  EXPECT_EQ(1, deletions);
  EXPECT_EQ(3, list[0].value);
}

TEST(ObjList, ElementOperations)
{
  int deletions = 0;
  int probes = 0; // deletions of objects the list never holds
  PList<Counted> list;
  EXPECT_EQ(nullptr, list.First());
  EXPECT_EQ(nullptr, list.InsertBefore(nullptr, nullptr));

  // InsertBefore with no element appends at the tail; with a null object it returns nullptr and
  // adds nothing.
  PListElement * two = list.InsertBefore(nullptr, new Counted(2, deletions));
  EXPECT_EQ(list.GetTailElement(), two);
  PListElement * one = list.InsertBefore(two, new Counted(1, deletions));
  EXPECT_EQ(list.GetHeadElement(), one);
  PListElement * three = list.InsertAfter(two, new Counted(3, deletions));
  EXPECT_EQ(list.GetTailElement(), three);
  Counted spare(0, probes);
  // InsertAfter with no element refuses the object and returns nullptr.
  EXPECT_EQ(nullptr, list.InsertAfter(nullptr, &spare));
  EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), ValuesOf(list));
  EXPECT_EQ(1, list.First()->value);

  // FindElement matches by pointer, FindElementByValue by Compare.
  EXPECT_EQ(two, list.FindElement(static_cast<Counted *>(two->data)));
  EXPECT_EQ(nullptr, list.FindElement(&spare));
  EXPECT_EQ(three, list.FindElementByValue(Counted(3, probes)));
  EXPECT_EQ(nullptr, list.FindElementByValue(Counted(7, probes)));

  Counted * kept = static_cast<Counted *>(one->data);
  // SetElementObject leaves the old object to the caller, deleted here as kept (deletions 1);
  // ReplaceElementObject deletes object 10 (deletions 2), but not an object replaced by itself.
  EXPECT_TRUE(list.SetElementObject(one, new Counted(10, deletions)));
  EXPECT_EQ(0, deletions);
  delete kept;
  EXPECT_TRUE(list.ReplaceElementObject(one, new Counted(11, deletions)));
  EXPECT_EQ(2, deletions);
  EXPECT_TRUE(list.ReplaceElementObject(one, static_cast<Counted *>(one->data)));
  EXPECT_EQ(2, deletions);
  EXPECT_FALSE(list.ReplaceElementObject(nullptr, nullptr));
  EXPECT_FALSE(list.SetElementObject(nullptr, nullptr));

  std::vector<int> walked;
  // The range-for walks from head to tail.
  for (const Counted & obj : list)
    walked.push_back(obj.value);
  EXPECT_EQ((std::vector<int>{ 11, 2, 3 }), walked);
}

TEST(ObjList, CopiesShareAndMakeUniqueClones)
{
  int deletions = 0;
  Inspectable<PList<Counted>> list;
  list.Append(new Counted(1, deletions));
  list.Append(new Counted(2, deletions));
  {
    Inspectable<PList<Counted>> copy;
    // Assignment shares the contents, so the append through copy shows in list.
    copy = list;
    EXPECT_EQ(2, list.Sharers());
    copy.Append(new Counted(3, deletions));
    EXPECT_EQ(3, list.GetSize());

    // The first MakeUnique clones the three objects, so removing from copy deletes only a clone;
    // copy going away then deletes its other two clones, making three.
    EXPECT_FALSE(copy.MakeUnique());
    EXPECT_TRUE(copy.MakeUnique());
    EXPECT_EQ(ValuesOf(list), ValuesOf(copy));
    EXPECT_NE(list.GetAt(0), copy.GetAt(0));
    copy.RemoveAt(0);
    EXPECT_EQ(1, deletions);
    EXPECT_EQ(3, list.GetSize());
  }
  EXPECT_EQ(3, deletions);

  // Deleting the clone of list deletes its three clones, bringing the count to six.
  PObject * clone = list.Clone();
  EXPECT_STREQ("PList", clone->GetClassName());
  EXPECT_EQ(EqualTo, list.Compare(*clone));
  delete clone;
  EXPECT_EQ(6, deletions);
}

TEST(ObjList, CompareStopsAtTheShorterList)
{
  int deletions = 0;
  auto make = [&](const std::vector<int> & values) {
    PList<Counted> list;
    for (int v : values)
      list.Append(new Counted(v, deletions));
    return list;
  };
  struct Case { std::vector<int> a, b; Comparison expected; };
  // Unlike arrays, lists compare only as far as the shorter one reaches, so {1} and {1, 2, 3}, or
  // an empty list and {5}, compare EqualTo.
  const Case cases[] = {
    { { 1, 2 }, { 1, 2 }, EqualTo },
    { { 1, 2 }, { 1, 3 }, LessThan },
    { { 2 }, { 1, 3 }, GreaterThan },
    { { 1, 2, 3 }, { 1, 2 }, EqualTo },
    { { 1 }, { 1, 2, 3 }, EqualTo },
    { {}, { 5 }, EqualTo },
  };
  for (const Case & c : cases)
    EXPECT_EQ(c.expected, make(c.a).Compare(make(c.b)));
}

TEST(ObjList, PrintOnSeparatesByFill)
{
  int deletions = 0;
  PList<Counted> list;
  list.Append(new Counted(1, deletions));
  list.Append(new Counted(2, deletions));
  EXPECT_EQ("1;2", Printed(list, ';'));
  EXPECT_EQ("12", Printed(list, ' '));
}

TEST(ObjQueue, FirstInFirstOut)
{
  int deletions = 0;
  PQueue<Counted> queue;
  // Deletion is off because the queued objects live on the stack.
  queue.DisallowDeleteObjects();
  // An empty queue answers nullptr to both Dequeue and Peek.
  EXPECT_EQ(nullptr, queue.Dequeue());
  EXPECT_EQ(nullptr, queue.Peek());

  Counted a(1, deletions), b(2, deletions);
  queue.Enqueue(&a);
  queue.Enqueue(&b);
  EXPECT_EQ(&a, queue.Peek());
  EXPECT_EQ(2, queue.GetSize());
  EXPECT_EQ(&a, queue.Dequeue());
  EXPECT_EQ(&b, queue.Dequeue());
  EXPECT_EQ(nullptr, queue.Dequeue());
  EXPECT_EQ(0, deletions);
}

TEST(ObjQueue, OwningQueueDeletesWhatItDequeues)
{
  int deletions = 0;
  PQueue<Counted> queue;
  queue.Enqueue(new Counted(1, deletions));
  // An owning queue deletes the object as it dequeues it and returns nullptr.
  EXPECT_EQ(nullptr, queue.Dequeue());
  EXPECT_EQ(1, deletions);
}

TEST(ObjStack, LastInFirstOut)
{
  int deletions = 0;
  PStack<Counted> stack;
  // Deletion is off because the pushed objects live on the stack.
  stack.DisallowDeleteObjects();
  EXPECT_EQ(nullptr, stack.Pop());
  EXPECT_EQ(nullptr, stack.Top());

  Counted a(1, deletions), b(2, deletions);
  stack.Push(&a);
  EXPECT_EQ(&a, stack.Top());
  stack.Push(&b);
  EXPECT_EQ(&b, stack.Top());
  EXPECT_EQ(&b, stack.Pop());
  EXPECT_EQ(&a, stack.Pop());
  EXPECT_EQ(nullptr, stack.Pop());
}

TEST(ObjCollection, AppendStringClonesAndFindsByValue)
{
  PList<PString> list;
  PString text("abc");
  // AppendString stores a new PString made from the text, not the argument itself, so the pointers
  // differ while the values match.
  EXPECT_EQ(0, list.AppendString(text));
  EXPECT_EQ(1, list.AppendString("def"));
  EXPECT_EQ(1, list.FindStringIndex("def"));
  EXPECT_EQ(PMaxIndex, list.FindStringIndex("xyz"));
  EXPECT_NE(&text, list.GetAt(0));
  EXPECT_EQ(text, list[0]);
}

TEST(ObjCollection, SetDeleteObjectsAnswersThePreviousSetting)
{
  PArray<PString> array;
  // Each call returns the setting in force before it; an array starts out owning, so the first
  // answer is true.
  EXPECT_TRUE(array.SetDeleteObjects(false));
  EXPECT_FALSE(array.SetDeleteObjects(true));
  EXPECT_TRUE(array.SetDeleteObjects(true));
}
