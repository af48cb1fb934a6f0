/*
 * Exercises PDictionary (keyed by POrdinalKey or PString), POrdinalKey and PSet through their
 * typed fronts and through the PCollection base. Tracked is the stored value: it compares and
 * hashes by its integer and bumps an outside counter when deleted, so each test can count exactly
 * which objects a container deleted. The tests cover the order of ordinals, which follows hash
 * buckets and then insertion, and whether data is deleted or handed back when the container owns
 * it or not. They also cover out-of-range indexes, clones, shared copies and printing.
 */
#include "pbase/core/collections/dict.h"
#include "pbase/core/collections/strdict.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

// A value that counts its deletions.
class Tracked : public PObject
{
  PCLASSINFO(Tracked, PObject)

  public:
    // The counter is optional; with a null pointer a deletion goes uncounted. The pointer is never
    // owned, so the counter must outlive every Tracked that points at it.
    Tracked(int v, int * d = nullptr) : value(v), deaths(d) { }
    ~Tracked() override { if (deaths != nullptr) ++*deaths; }

    // Only the integer is compared, and the cast assumes obj really is a Tracked. Two distinct
    // objects holding the same number are EqualTo, which is what FindValueIndex and PSet's refusal
    // of duplicates go by.
    Comparison Compare(const PObject & obj) const override
    {
      const int other = static_cast<const Tracked &>(obj).value;
      return value < other ? LessThan : value > other ? GreaterThan : EqualTo;
    }
    // The clone shares the original's counter, so deleting a clone is counted too, as the clone
    // test relies on.
    PObject * Clone() const override { return new Tracked(value, deaths); }
    void PrintOn(std::ostream & strm) const override { strm << 'v' << value; }
    // The hash is the value itself, which makes bucket placement predictable: with 97 buckets, 5
    // and 102 share one, and so do 2 and 99.
    PINDEX HashValue() const override { return value; }

    int value;
    int * deaths;
};

typedef PDictionary<POrdinalKey, Tracked> OrdinalDict;
typedef PDictionary<PString, Tracked> StringDict;

// Reaches the index-based operations that the typed fronts hide.
PCollection & AsCollection(PCollection & collection)
{
  return collection;
}

// The fill character chooses the dictionary's separator: the default space prints one entry per
// line, any other fill goes between entries.
std::string Printed(const PObject & obj, char fill = ' ')
{
  std::ostringstream strm;
  strm.fill(fill);
  strm << obj;
  return strm.str();
}

} // namespace


TEST(DictionaryTest, KeysOfOneBucketKeepTheirInsertionOrder)
{
  // 102 and 5 both leave 5 modulo 97: one bucket, so 102 (added first)
  // stands before 5 although bucket order alone would put 5 first.
  OrdinalDict dict;
  dict.SetAt(102, new Tracked(1));
  dict.SetAt(5, new Tracked(2));
  dict.SetAt(4, new Tracked(3));
  EXPECT_EQ(3, dict.GetSize());
  // Key 4 sits in bucket 4, before bucket 5, so it takes ordinal 0 even though it was added last.
  EXPECT_EQ(4, dict.GetKeyAt(0));
  EXPECT_EQ(102, dict.GetKeyAt(1));
  EXPECT_EQ(5, dict.GetKeyAt(2));
  EXPECT_EQ(1, dict.GetAt(102)->value);
  EXPECT_EQ(2, dict.GetAt(5)->value);
  // GetDataAt is by ordinal: ordinal 2 is key 5, whose data is 2.
  EXPECT_EQ(2, dict.GetDataAt(2)->value);

  // Removing from an earlier bucket moves the later ordinals down.
  EXPECT_NE(nullptr, dict.RemoveAt(POrdinalKey(4)));
  // Ordinals are positions, not stable handles; removing 4 shifts 102 and 5 down by one.
  EXPECT_EQ(102, dict.GetKeyAt(0));
  EXPECT_EQ(5, dict.GetKeyAt(1));
}

// The extreme and negative keys check that a negative hash still maps into a valid bucket and is
// found again under the same key.
TEST(DictionaryTest, NegativeHashesLandInABucket)
{
  OrdinalDict dict;
  for (int key : { -1, -97, -2147483647, 2147483647, 0 })
    dict.SetAt(key, new Tracked(key));
  for (int key : { -1, -97, -2147483647, 2147483647, 0 })
    EXPECT_EQ(key, dict.GetAt(key)->value) << key;
}

TEST(DictionaryTest, SetAtReplacesAndDeletesTheOldDataWhenOwning)
{
  int deaths = 0;
  StringDict dict;
  Tracked * first = new Tracked(1, &deaths);
  EXPECT_TRUE(dict.SetAt("k", first));
  // Storing the very object that is already held must not delete it, or the entry would point at
  // freed memory.
  EXPECT_TRUE(dict.SetAt("k", first));
  EXPECT_EQ(0, deaths);
  EXPECT_TRUE(dict.SetAt("k", new Tracked(2, &deaths)));
  EXPECT_EQ(1, deaths);
  EXPECT_EQ(1, dict.GetSize());
  EXPECT_EQ(2, dict.GetAt("k")->value);

  // Null data removes the key and, in an owning dictionary, deletes the old data; for an absent
  // key it still returns true and changes nothing.
  EXPECT_TRUE(dict.SetAt("k", nullptr));
  EXPECT_EQ(2, deaths);
  EXPECT_EQ(0, dict.GetSize());
  EXPECT_TRUE(dict.SetAt("absent", nullptr));
  EXPECT_EQ(0, dict.GetSize());
}

TEST(DictionaryTest, ANonOwningDictionaryHandsDataBack)
{
  Tracked a(1), b(2);
  StringDict dict;
  dict.DisallowDeleteObjects();
  dict.SetAt("a", &a);
  dict.SetAt("a", &b);  // a is only dropped
  EXPECT_EQ(&b, dict.RemoveAt(PString("a")));
  EXPECT_EQ(nullptr, dict.RemoveAt(PString("a")));

  dict.SetAt("x", &a);
  // The index-based RemoveAt of the base also hands the data back when the dictionary does not own
  // it; once the entry is gone it returns null.
  EXPECT_EQ(&a, AsCollection(dict).RemoveAt(0));
  EXPECT_EQ(nullptr, AsCollection(dict).RemoveAt(0));
}

TEST(DictionaryTest, TypedRemoveAtOfAnOwningDictionaryOnlyReportsPresence)
{
  int deaths = 0;
  StringDict dict;
  dict.SetAt("a", new Tracked(1, &deaths));
  // The non-null result only says the key was there: the object is already deleted (deaths is 1),
  // so the pointer must not be used.
  EXPECT_NE(nullptr, dict.RemoveAt(PString("a")));
  EXPECT_EQ(1, deaths);
  EXPECT_FALSE(dict.Contains("a"));
  EXPECT_EQ(nullptr, dict.RemoveAt(PString("a")));

  dict.SetAt("b", new Tracked(2, &deaths));
  // The index-based removal in an owning dictionary returns null even though it removed and
  // deleted the entry.
  EXPECT_EQ(nullptr, AsCollection(dict).RemoveAt(0));
  EXPECT_EQ(2, deaths);
  EXPECT_EQ(0, dict.GetSize());
}

TEST(DictionaryTest, AbsentKeysFindNothing)
{
  StringDict dict;
  dict.SetAt("present", new Tracked(1));
  EXPECT_EQ(nullptr, dict.GetAt("absent"));
  EXPECT_FALSE(dict.ContainsKey(PString("absent")));
  EXPECT_TRUE(dict.ContainsKey(PString("present")));

  // Out-of-range ordinals answer nothing rather than touching memory.
  for (PINDEX index : { -1, 1, PMaxIndex }) {
    // Out of range, GetKeyAt gives an empty key, the data getters give null, SetDataAt fails, and
    // InsertAt returns PMaxIndex as its failure value.
    EXPECT_EQ("", dict.GetKeyAt(index)) << index;
    EXPECT_EQ(nullptr, dict.GetDataAt(index)) << index;
    EXPECT_EQ(nullptr, AsCollection(dict).GetAt(index)) << index;
    EXPECT_FALSE(dict.SetDataAt(index, nullptr)) << index;
    EXPECT_EQ(PMaxIndex, dict.InsertAt(index, nullptr)) << index;
  }
  // For an absent key GetRefAt yields a plain PObject, not a Tracked, so casting its result is
  // only valid once the key is known to exist.
  EXPECT_STREQ("PObject", dict.GetRefAt(PString("absent")).GetClassName());
  EXPECT_EQ(1, static_cast<Tracked &>(dict.GetRefAt(PString("present"))).value);
}

TEST(DictionaryTest, KeysAreStoredAsClones)
{
  StringDict dict;
  PString key = "name";
  dict.SetAt(key, new Tracked(1));
  // The dictionary keeps its own copy of the key, so changing the caller's string afterwards does
  // not move the entry.
  EXPECT_NE(&key, &dict.GetKeyAt(0));
  key = "other";
  EXPECT_EQ("name", dict.GetKeyAt(0));
  EXPECT_TRUE(dict.Contains("name"));
}

TEST(DictionaryTest, RemoveTakesTheEntryHoldingThatVeryObject)
{
  int deaths = 0;
  StringDict dict;
  Tracked * stored = new Tracked(7, &deaths);
  dict.SetAt("a", new Tracked(1, &deaths));
  dict.SetAt("b", stored);

  Tracked equal(7);
  // FindValueIndex matches through Compare, so an equal stand-alone Tracked finds the entry.
  // FindObjectIndex and Remove match only the stored pointer.
  EXPECT_EQ(1, dict.FindValueIndex(equal));
  EXPECT_EQ(PMaxIndex, dict.FindObjectIndex(&equal));
  EXPECT_EQ(1, dict.FindObjectIndex(stored));
  EXPECT_FALSE(dict.Remove(&equal));
  EXPECT_FALSE(dict.Remove(nullptr));
  EXPECT_EQ(2, dict.GetSize());

  // Removing by the stored pointer deletes it because the dictionary owns its data.
  EXPECT_TRUE(dict.Remove(stored));
  EXPECT_EQ(1, deaths);
  EXPECT_EQ(1, dict.GetSize());
  EXPECT_FALSE(dict.Contains("b"));
}

TEST(DictionaryTest, InsertionOperationsOfTheCollection)
{
  StringDict dict;
  Tracked loose(9);
  // Without a key a plain Append is refused. loose lives on the stack, so the refusal must leave
  // it undeleted.
  EXPECT_EQ(PMaxIndex, dict.Append(&loose));
  EXPECT_EQ(0, dict.GetSize());

  EXPECT_EQ(0, dict.Insert(PString("k"), new Tracked(1)));
  EXPECT_EQ(1, dict.GetAt("k")->value);
  // InsertAt and the base SetAt at an existing ordinal replace the data under that key rather than
  // adding an entry.
  EXPECT_EQ(0, dict.InsertAt(0, new Tracked(2)));
  EXPECT_EQ(2, dict.GetAt("k")->value);
  EXPECT_TRUE(AsCollection(dict).SetAt(0, new Tracked(3)));
  EXPECT_EQ(3, dict.GetAt("k")->value);
  EXPECT_EQ(1, dict.GetSize());
}

TEST(DictionaryTest, PrintsOneEntryPerLineOrSeparatedByTheFill)
{
  PStringToString dict;
  dict.SetAt("b", "2");
  dict.SetAt("a", "1");
  // Entries print in ordinal order, not insertion order, and each line ends with a newline under
  // the default fill.
  EXPECT_EQ("a=1\nb=2\n", Printed(dict));
  // A non-space fill goes only between entries, with nothing after the last one.
  EXPECT_EQ("a=1,b=2", Printed(dict, ','));
  EXPECT_EQ("", Printed(PStringToString(), ','));
  // An empty dictionary prints nothing with a comma fill, but a lone newline with the default
  // fill.
  EXPECT_EQ("\n", Printed(PStringToString()));

  OrdinalDict objects;
  objects.SetAt(3, new Tracked(30));
  EXPECT_EQ("3=v30\n", Printed(objects));
}

TEST(DictionaryTest, CloneHoldsClonesInTheSameOrder)
{
  int deaths = 0;
  OrdinalDict dict;
  for (int key : { 200, 3, 103, 7 })
    dict.SetAt(key, new Tracked(key, &deaths));

  // Keys 3 and 200 share bucket 3, and 7 and 103 share bucket 7, so the clone must keep the
  // within-bucket insertion order as well.
  std::unique_ptr<PObject> clone(dict.Clone());
  OrdinalDict * copy = dynamic_cast<OrdinalDict *>(clone.get());
  ASSERT_NE(nullptr, copy);
  ASSERT_EQ(dict.GetSize(), copy->GetSize());
  for (PINDEX i = 0; i < dict.GetSize(); ++i) {
    EXPECT_EQ(dict.GetKeyAt(i), copy->GetKeyAt(i));
    EXPECT_NE(&dict.GetKeyAt(i), &copy->GetKeyAt(i));
    EXPECT_EQ(dict.GetDataAt(i)->value, copy->GetDataAt(i)->value);
    EXPECT_NE(dict.GetDataAt(i), copy->GetDataAt(i));
  }
  // Clones are found through hashing too.
  EXPECT_EQ(103, copy->GetAt(103)->value);

  // Dictionaries compare by identity of contents, so a clone with equal values is still not
  // EqualTo.
  EXPECT_NE(EqualTo, dict.Compare(*copy));
  clone.reset();
  // Only the clone's four copies are deleted here; the originals still live until the end of the
  // test.
  EXPECT_EQ(4, deaths);
}

TEST(DictionaryTest, CopiesShareContentsAndCompareByIdentity)
{
  int deaths = 0;
  StringDict dict;
  dict.SetAt("a", new Tracked(1, &deaths));
  {
    // A copy shares the same table, so it compares EqualTo and its SetAt shows up in dict.
    StringDict copy(dict);
    EXPECT_EQ(EqualTo, copy.Compare(dict));
    copy.SetAt("b", new Tracked(2, &deaths));
    EXPECT_EQ(2, dict.GetSize());

    // MakeUnique returns false while the contents were shared and it split them off, and true once
    // the copy is already alone.
    EXPECT_FALSE(copy.MakeUnique());
    EXPECT_TRUE(copy.MakeUnique());
    copy.SetAt("c", new Tracked(3, &deaths));
    EXPECT_EQ(2, dict.GetSize());
    EXPECT_EQ(3, copy.GetSize());
    // After the split the copy holds clones of the data, so the same key gives different objects.
    EXPECT_NE(dict.GetAt("a"), copy.GetAt("a"));

    const Comparison forward = dict.Compare(copy);
    EXPECT_NE(EqualTo, forward);
    // The order between two different dictionaries is arbitrary but must be antisymmetric.
    EXPECT_EQ(forward == LessThan ? GreaterThan : LessThan, copy.Compare(dict));
  }
  EXPECT_EQ(3, deaths);  // the private copy's three objects

  StringDict other;
  other = dict;
  // other shares dict's table, so emptying dict empties other too, deleting the original a and b
  // (deaths 3 to 5).
  AsCollection(dict).RemoveAll();
  EXPECT_EQ(0, other.GetSize());
  EXPECT_EQ(5, deaths);
}

TEST(DictionaryTest, VisitingWalksTheOrdinalOrder)
{
  PStringToString dict;
  const char * const keys[] = { "Via", "From", "To", "CSeq", "Call-ID", "Content-Length", "Content-Type", "x" };
  for (const char * key : keys)
    dict.SetAt(key, PString(key) + "!");
  PINDEX ordinal = 0;
  // VisitValues calls the function once per entry, in ordinal order, with the key and its value.
  dict.VisitValues([&](const PString & key, const PString & value) {
    EXPECT_EQ(dict.GetKeyAt(ordinal), key);
    EXPECT_EQ(key + "!", value);
    ++ordinal;
  });
  EXPECT_EQ(dict.GetSize(), ordinal);
}

TEST(DictionaryTest, RemoveAllDeletesOnlyOwnedDataAndLeavesTheTableUsable)
{
  int deaths = 0;
  Tracked kept(7, &deaths);
  StringDict borrowing;
  borrowing.DisallowDeleteObjects();
  borrowing.SetAt("k", &kept);
  StringDict owning;
  // 200 entries means most buckets hold several, so RemoveAll must walk each chain.
  for (int i = 0; i < 200; ++i)   // more entries than buckets
    owning.SetAt(PString(i), new Tracked(i, &deaths));

  AsCollection(borrowing).RemoveAll();
  AsCollection(owning).RemoveAll();
  EXPECT_EQ(200, deaths);
  EXPECT_EQ(0, owning.GetSize());
  // The cleared table must still answer lookups and take new entries.
  EXPECT_EQ(nullptr, owning.GetAt("5"));
  owning.SetAt("5", new Tracked(5, &deaths));
  EXPECT_EQ(5, owning.GetAt("5")->value);
  EXPECT_EQ(1, owning.GetSize());
}

TEST(DictionaryTest, DestructionDeletesOnlyOwnedData)
{
  int deaths = 0;
  Tracked kept(1, &deaths);
  {
    StringDict owning;
    owning.SetAt("x", new Tracked(2, &deaths));
    StringDict borrowing;
    borrowing.DisallowDeleteObjects();
    borrowing.SetAt("y", &kept);
  }
  // Only the owned Tracked(2) is deleted; kept is counted later, when it leaves the test's scope.
  EXPECT_EQ(1, deaths);
}

TEST(DictionaryTest, ClassInformation)
{
  OrdinalDict dict;
  const char * const chain[] = { "PDictionary", "PAbstractDictionary", "PHashTable", "PCollection", "PContainer", "PObject" };
  // GetClassName(level) walks up the base classes, with level 0 being the object's own class.
  for (unsigned level = 0; level < 6; ++level)
    EXPECT_STREQ(chain[level], dict.GetClassName(level));
  EXPECT_STREQ("PDictionary", StringDict().GetClassName());
  EXPECT_STREQ("POrdinalKey", POrdinalKey(1).GetClassName());
}


TEST(OrdinalKeyTest, OrdersHashesAndPrintsItsValue)
{
  EXPECT_EQ(LessThan, POrdinalKey(-5).Compare(POrdinalKey(3)));
  EXPECT_EQ(GreaterThan, POrdinalKey(3).Compare(POrdinalKey(-5)));
  EXPECT_EQ(EqualTo, POrdinalKey(8).Compare(POrdinalKey(8)));
  EXPECT_EQ(102, POrdinalKey(102).HashValue());
  EXPECT_EQ("-12", Printed(POrdinalKey(-12)));

  std::unique_ptr<PObject> clone(POrdinalKey(42).Clone());
  EXPECT_EQ(42, static_cast<PINDEX>(dynamic_cast<POrdinalKey &>(*clone)));

  POrdinalKey key(6);
  std::istringstream in("17");
  in >> key;
  EXPECT_EQ(6, static_cast<PINDEX>(key));
}


TEST(SetTest, AppendRefusesEqualElements)
{
  int deaths = 0;
  PSet<Tracked> set;
  Tracked * first = new Tracked(5, &deaths);
  // A set's Append returns the new element's ordinal, or PMaxIndex when it refuses one.
  EXPECT_EQ(0, set.Append(first));
  EXPECT_EQ(1, set.Append(new Tracked(102, &deaths)));  // second in bucket 5
  // An element equal to a stored one is refused, and since the set owns its elements it deletes
  // the refused object (deaths 1).
  EXPECT_EQ(PMaxIndex, set.Append(new Tracked(5, &deaths)));
  EXPECT_EQ(1, deaths);
  EXPECT_EQ(2, set.GetSize());

  // The stored element offered again is not deleted under the set.
  EXPECT_EQ(PMaxIndex, set.Append(first));
  EXPECT_EQ(1, deaths);
  EXPECT_EQ(5, set.GetElementAt(0)->value);
  EXPECT_EQ(PMaxIndex, set.Append(nullptr));
}

TEST(SetTest, NonOwningSetLeavesRefusedObjectsAlone)
{
  int deaths = 0;
  Tracked a(1, &deaths), b(1, &deaths);
  PSet<Tracked> set;
  set.DisallowDeleteObjects();
  set.Append(&a);
  // Without ownership the refused b is left alone, and RemoveAt hands the stored pointer back.
  EXPECT_EQ(PMaxIndex, set.Append(&b));
  EXPECT_EQ(&a, set.RemoveAt(0));
  EXPECT_EQ(nullptr, set.RemoveAt(0));
  set.Include(&a);
  // Exclude matches by value, so b removes the equal a that Include stored.
  set.Exclude(b);
  EXPECT_EQ(0, set.GetSize());
  EXPECT_EQ(0, deaths);
}

TEST(SetTest, RemovalAndSearch)
{
  int deaths = 0;
  PSet<Tracked> set;
  Tracked * seven = new Tracked(7, &deaths);
  set.Include(new Tracked(3, &deaths));
  set.Include(seven);
  EXPECT_TRUE(set.Contains(Tracked(7)));
  EXPECT_FALSE(set.Contains(Tracked(8)));

  Tracked equal(7);
  EXPECT_EQ(1, set.FindValueIndex(equal));
  EXPECT_EQ(PMaxIndex, set.FindObjectIndex(&equal));
  EXPECT_EQ(1, set.FindObjectIndex(seven));
  EXPECT_EQ(seven, AsCollection(set).GetAt(1));

  // Unlike the dictionary, the set's Remove matches by value, so an equal object removes and
  // deletes the stored seven.
  EXPECT_TRUE(set.Remove(&equal));
  EXPECT_EQ(1, deaths);
  EXPECT_FALSE(set.Remove(&equal));
  EXPECT_FALSE(set.Remove(nullptr));
  EXPECT_EQ(nullptr, set.RemoveAt(5));

  // In an owning set RemoveAt deletes the element and returns null.
  EXPECT_EQ(nullptr, set.RemoveAt(0));
  EXPECT_EQ(2, deaths);
  EXPECT_TRUE(set.IsEmpty());
}

TEST(SetTest, PositionalInsertionsAreAppends)
{
  PSet<POrdinalKey> set;
  set.Include(new POrdinalKey(1));
  // The position is not used to place elements: with hashes 1 to 4 in buckets 1 to 4, the values
  // end up at ordinals 0 to 3.
  EXPECT_EQ(0, set.InsertAt(9, new POrdinalKey(2)));
  EXPECT_EQ(0, set.Insert(POrdinalKey(1), new POrdinalKey(3)));
  EXPECT_TRUE(AsCollection(set).SetAt(0, new POrdinalKey(4)));
  // Setting an element equal to one already held is refused.
  EXPECT_FALSE(AsCollection(set).SetAt(0, new POrdinalKey(4)));
  EXPECT_EQ(4, set.GetSize());
  EXPECT_EQ(1, *set.GetElementAt(0));
  EXPECT_EQ(4, *set.GetElementAt(3));
}

TEST(SetTest, OwnershipDecidesWhetherElementsAreDeletedWithTheSet)
{
  int deaths = 0;
  Tracked kept(1, &deaths);
  {
    PSet<Tracked> owning;
    owning.Include(new Tracked(2, &deaths));
    owning.Include(new Tracked(3, &deaths));
    PSet<Tracked> borrowing;
    borrowing.DisallowDeleteObjects();
    borrowing.Include(&kept);
  }
  EXPECT_EQ(2, deaths);

  PSet<Tracked> set;
  set.Include(new Tracked(4, &deaths));
  set.RemoveAll();
  EXPECT_EQ(3, deaths);
}

TEST(SetTest, RemoveAllDeletesElementsOnlyWhenOwning)
{
  int deaths = 0;
  Tracked kept(1, &deaths);
  PSet<Tracked> borrowing;
  borrowing.DisallowDeleteObjects();
  borrowing.Include(&kept);
  PSet<Tracked> owning;
  owning.Include(new Tracked(2, &deaths));
  // 2 and 99 share bucket 2, so RemoveAll must delete both links of one chain.
  owning.Include(new Tracked(99, &deaths));

  AsCollection(borrowing).RemoveAll();
  AsCollection(owning).RemoveAll();
  EXPECT_EQ(2, deaths);
  EXPECT_EQ(0, borrowing.GetSize());
  EXPECT_FALSE(owning.Contains(Tracked(2)));
}

TEST(SetTest, CloneAndClassInformation)
{
  PSet<POrdinalKey> set;
  // 98 joins 1 in bucket 1, while 300 lands in bucket 9.
  for (int value : { 300, 1, 98 })
    set.Include(new POrdinalKey(value));
  std::unique_ptr<PObject> clone(set.Clone());
  PSet<POrdinalKey> * copy = dynamic_cast<PSet<POrdinalKey> *>(clone.get());
  ASSERT_NE(nullptr, copy);
  ASSERT_EQ(3, copy->GetSize());
  for (PINDEX i = 0; i < 3; ++i) {
    EXPECT_EQ(*set.GetElementAt(i), *copy->GetElementAt(i));
    EXPECT_NE(set.GetElementAt(i), copy->GetElementAt(i));
  }
  EXPECT_TRUE(copy->Contains(POrdinalKey(98)));

  const char * const chain[] = { "PSet", "PAbstractSet", "PHashTable", "PCollection", "PContainer", "PObject" };
  for (unsigned level = 0; level < 6; ++level)
    EXPECT_STREQ(chain[level], set.GetClassName(level));
}
