/*
 * Tests PSortedList, which keeps objects in Compare order in a red-black tree and addresses them
 * by ordinal. Item orders by key alone and counts its destructions through a pointer owned by the
 * caller. InspectableList exposes the tree record, so CheckSubtree and ExpectMatchesModel can
 * verify colours, parent links, subtree sizes and in-order traversal against a std::multiset
 * model. The random test drives appends, removals by ordinal and by identity, and value lookups
 * against that model, checking the whole tree after every step. The remaining tests pin down
 * equal-key order, ignored insert positions, out-of-range ordinals, ownership on removal, Compare,
 * shared copies and Clone.
 */
#include "pbase/core/collections/sortedlist.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// Ordered by key only; the id tells equal items apart.
class Item : public PObject
{
  PCLASSINFO(Item, PObject)

  public:
    // id and deaths default, so probes and twins can be built from a key alone. A null deaths
    // pointer counts nothing.
    Item(int k, int i = 0, int * d = nullptr) : key(k), id(i), deaths(d) { }
    ~Item() override { if (deaths != nullptr) ++*deaths; }

    // The static_cast does not check its argument, so the list must hold only Items. Ids are
    // ignored, which makes every item with the same key compare EqualTo.
    Comparison Compare(const PObject & obj) const override
    {
      const int other = static_cast<const Item &>(obj).key;
      return key < other ? LessThan : key > other ? GreaterThan : EqualTo;
    }
    // The clone copies all three fields, so clones report their destructions to the same counter.
    PObject * Clone() const override { return new Item(key, id, deaths); }

    int key;
    int id;
    int * deaths;
};

typedef PSortedList<Item> ItemList;

// Exposes the tree for the invariant check.
class InspectableList : public ItemList
{
  public:
    // Dereferences the list's protected info pointer; the reference is valid only while the list
    // lives.
    const PSortedListInfo & Info() const { return *info; }
};

// Reads through operator[] by ordinal, so a correct list yields its keys in ascending order.
std::vector<int> Keys(const ItemList & list)
{
  std::vector<int> keys;
  for (PINDEX i = 0; i < list.GetSize(); ++i)
    keys.push_back(list[i].key);
  return keys;
}

// Checks the red-black rules, parent links and subtree sizes below an
// element; answers its black height.
int CheckSubtree(const PSortedListInfo & info, const PSortedListElement * element)
{
  // The nil sentinel must have size 0 and be black, and it counts 1 toward the black height.
  if (info.IsNil(element)) {
    EXPECT_EQ(0, element->subTreeSize);
    EXPECT_EQ(PSortedListElement::Black, element->colour);
    return 1;
  }
  if (!info.IsNil(element->left)) {
    EXPECT_EQ(element, element->left->parent);
  }
  if (!info.IsNil(element->right)) {
    EXPECT_EQ(element, element->right->parent);
  }
  if (element->colour == PSortedListElement::Red) {
    EXPECT_EQ(PSortedListElement::Black, element->left->colour);
    EXPECT_EQ(PSortedListElement::Black, element->right->colour);
  }
  // A node whose children have sizes 2 and 0 must itself have size 3. EXPECT rather than ASSERT
  // lets the walk go on and report further violations.
  EXPECT_EQ(element->left->subTreeSize + element->right->subTreeSize + 1, element->subTreeSize);
  const int leftHeight = CheckSubtree(info, element->left);
  const int rightHeight = CheckSubtree(info, element->right);
  EXPECT_EQ(leftHeight, rightHeight);
  // A black node with two nil children answers 1 + 1 = 2. A red node adds nothing to the height it
  // passes up.
  return leftHeight + (element->colour == PSortedListElement::Black ? 1 : 0);
}

// Compares keys alone, matching Item::Compare, so the model groups equal keys just as the list
// does.
struct ByKey
{
  bool operator()(const Item * a, const Item * b) const { return a->key < b->key; }
};

// Equal keys keep insertion order in a multiset, as they must in the list.
typedef std::multiset<Item *, ByKey> Model;

// Checks that the root is black and that its parent is nil, unless the list is empty. It then
// checks the whole tree, that the count and the root's subtree size match the model, and that both
// GetAt and the First/Next walk meet the model's pointers in order. The walk must end on nil.
void ExpectMatchesModel(const InspectableList & list, const Model & model)
{
  const PSortedListInfo & info = list.Info();
  ASSERT_EQ(PSortedListElement::Black, info.Root()->colour);
  ASSERT_TRUE(info.IsNil(info.Root()->parent) || info.IsNil(info.Root()));
  CheckSubtree(info, info.Root());
  ASSERT_EQ(static_cast<PINDEX>(model.size()), list.GetSize());
  ASSERT_EQ(list.GetSize(), info.Root()->subTreeSize);

  PINDEX index = 0;
  const PSortedListElement * element = info.First();
  for (Item * item : model) {
    ASSERT_EQ(item, list.GetAt(index)) << "ordinal " << index;
    ASSERT_EQ(item, element->data);
    element = info.Next(element);
    ++index;
  }
  EXPECT_TRUE(info.IsNil(element));
}

// Searches by identity and answers PMaxIndex when the item is absent, the same answer
// FindObjectIndex gives.
PINDEX ModelIndexOf(const Model & model, const Item * item)
{
  PINDEX index = 0;
  for (Item * it : model) {
    if (it == item)
      return index;
    ++index;
  }
  return PMaxIndex;
}

// The model is sorted, so this is the lowest ordinal holding the key, which FindValueIndex must
// report.
PINDEX ModelFirstEqual(const Model & model, int key)
{
  PINDEX index = 0;
  for (Item * it : model) {
    if (it->key == key)
      return index;
    ++index;
  }
  return PMaxIndex;
}

} // namespace


TEST(SortedListTest, RandomOperationsKeepTreeAndOrdinalsRight)
{
  // The fixed seed makes every run repeatable. storage owns the items, and DisallowDeleteObjects
  // stops the list from deleting them on removal. Keys 0 to 24 make equal keys common.
  std::mt19937 random(12345);
  std::vector<std::unique_ptr<Item>> storage;
  InspectableList list;
  list.DisallowDeleteObjects();
  Model model;

  for (int step = 0; step < 4000; ++step) {
    const int action = random() % 10;
    // Actions 0 to 4 append, and so does any step on an empty model, which guarantees the other
    // branches an element. Actions 5 and 6 remove by ordinal, 7 and 8 remove by identity, and 9
    // looks up a value.
    if (action < 5 || model.empty()) {
      storage.emplace_back(new Item(random() % 25, step));
      Item * item = storage.back().get();
      const PINDEX ordinal = list.Append(item);
      auto where = model.insert(item);
      // multiset places a new item after its equal keys, so Append must answer that same ordinal.
      ASSERT_EQ(static_cast<PINDEX>(std::distance(model.begin(), where)), ordinal);
      ASSERT_EQ(item, list.GetAt(ordinal));
    }
    else if (action < 7) {
      const PINDEX index = random() % model.size();
      Item * expected = *std::next(model.begin(), index);
      ASSERT_EQ(expected, list.RemoveAt(index));
      model.erase(std::next(model.begin(), index));
    }
    else if (action < 9) {
      Item * victim = *std::next(model.begin(), random() % model.size());
      ASSERT_EQ(ModelIndexOf(model, victim), list.FindObjectIndex(victim));
      const Item twin(victim->key, -1);
      // The twin equals the victim in key but is a different object, so Remove must refuse it.
      ASSERT_FALSE(list.Remove(&twin));
      ASSERT_TRUE(list.Remove(victim));
      // Erasing by iterator drops only this pointer; erase by value would remove every item with
      // an equal key.
      for (auto it = model.begin(); it != model.end(); ++it) {
        if (*it == victim) {
          model.erase(it);
          break;
        }
      }
      ASSERT_EQ(PMaxIndex, list.FindObjectIndex(victim));
    }
    else {
      const int key = random() % 25;
      const Item probe(key);
      ASSERT_EQ(ModelFirstEqual(model, key), list.FindValueIndex(probe));
    }
    ExpectMatchesModel(list, model);
    // An ASSERT that fails inside a helper returns only from the helper, so failures are checked
    // here and reported with the step number.
    if (HasFatalFailure() || HasNonfatalFailure())
      FAIL() << "at step " << step;
  }

  // Draining from ordinal 0 removes the minimum over and over, checking the tree after each
  // removal.
  while (!model.empty()) {
    Item * item = *model.begin();
    ASSERT_EQ(item, list.RemoveAt(0));
    model.erase(model.begin());
    ExpectMatchesModel(list, model);
  }
}

TEST(SortedListTest, AppendAnswersOrdinalInSortedPlace)
{
  ItemList list;
  // Each Append answers the ordinal where its object landed. 3 goes to 0, then 1 goes to 0 ahead
  // of it, then 2 goes to 1. Appending null answers PMaxIndex and leaves the size unchanged.
  EXPECT_EQ(0, list.Append(new Item(3)));
  EXPECT_EQ(0, list.Append(new Item(1)));
  EXPECT_EQ(1, list.Append(new Item(2)));
  EXPECT_EQ(std::vector<int>({ 1, 2, 3 }), Keys(list));
  EXPECT_EQ(PMaxIndex, list.Append(nullptr));
  EXPECT_EQ(3, list.GetSize());
}

TEST(SortedListTest, EqualObjectsStayInAppendOrder)
{
  ItemList list;
  list.Append(new Item(5, 1));
  list.Append(new Item(7, 2));
  // The new 5 goes after the earlier 5 and before 7, at ordinal 1; the next 5 lands at 2.
  // FindValueIndex answers the first equal ordinal, 0, and PMaxIndex for the absent key 6.
  EXPECT_EQ(1, list.Append(new Item(5, 3)));
  EXPECT_EQ(2, list.Append(new Item(5, 4)));
  EXPECT_EQ(1, list[0].id);
  EXPECT_EQ(3, list[1].id);
  EXPECT_EQ(4, list[2].id);
  EXPECT_EQ(2, list[3].id);

  const Item five(5);
  EXPECT_EQ(0, list.FindValueIndex(five));
  const Item six(6);
  EXPECT_EQ(PMaxIndex, list.FindValueIndex(six));
}

TEST(SortedListTest, PositionOfInsertAndInsertAtIsIgnored)
{
  ItemList list;
  Item * first = new Item(4);
  list.Append(first);
  // The position arguments are ignored: 9 sorts after 4 to ordinal 1, and 1 sorts to 0 although it
  // is inserted before first.
  EXPECT_EQ(1, list.InsertAt(0, new Item(9)));
  EXPECT_EQ(0, list.Insert(*first, new Item(1)));
  EXPECT_EQ(std::vector<int>({ 1, 4, 9 }), Keys(list));
}

TEST(SortedListTest, SetAtIsRefused)
{
  ItemList list;
  list.Append(new Item(1));
  Item replacement(2);
  EXPECT_FALSE(list.SetAt(0, &replacement));
  EXPECT_EQ(1, list[0].key);
}

TEST(SortedListTest, OutOfRangeOrdinalsFindNothing)
{
  ItemList list;
  list.Append(new Item(1));
  list.Append(new Item(2));
  // A negative ordinal, one equal to the size, PMaxIndex and -PMaxIndex all find nothing and
  // remove nothing.
  for (PINDEX index : { -1, 2, PMaxIndex, -PMaxIndex }) {
    EXPECT_EQ(nullptr, list.GetAt(index)) << index;
    EXPECT_EQ(nullptr, list.RemoveAt(index)) << index;
    EXPECT_EQ(nullptr, list.GetElementAt(index)) << index;
  }
  EXPECT_EQ(2, list.GetSize());
}

TEST(SortedListTest, RemoveTakesTheVeryObjectAmongEqualOnes)
{
  ItemList list;
  // The items are locals, so the list must not delete them.
  list.DisallowDeleteObjects();
  Item a(5, 1), b(5, 2), c(5, 3), d(1), e(9);
  for (Item * item : { &a, &b, &c, &d, &e })
    list.Append(item);

  Item twin(5, 2);
  EXPECT_FALSE(list.Remove(&twin));
  EXPECT_EQ(PMaxIndex, list.FindObjectIndex(&twin));
  EXPECT_FALSE(list.Remove(nullptr));
  EXPECT_EQ(5, list.GetSize());

  // d (key 1) is at 0, and the key-5 items follow in append order, a at 1, b at 2 and c at 3.
  // Removing b leaves d, a, c, e.
  EXPECT_EQ(2, list.FindObjectIndex(&b));
  EXPECT_EQ(3, list.FindObjectIndex(&c));
  EXPECT_TRUE(list.Remove(&b));
  EXPECT_EQ(4, list.GetSize());
  EXPECT_EQ(&d, list.GetAt(0));
  EXPECT_EQ(&a, list.GetAt(1));
  EXPECT_EQ(&c, list.GetAt(2));
  EXPECT_EQ(&e, list.GetAt(3));
  EXPECT_FALSE(list.Remove(&b));
}

TEST(SortedListTest, OwnershipDecidesWhatRemovalAnswers)
{
  int deaths = 0;
  {
    ItemList owning;
    owning.Append(new Item(1, 0, &deaths));
    owning.Append(new Item(2, 0, &deaths));
    // An owning list deletes the object it removes, so RemoveAt answers null rather than a
    // pointer.
    EXPECT_EQ(nullptr, owning.RemoveAt(0));
    EXPECT_EQ(1, deaths);
    owning.Append(new Item(3, 0, &deaths));
    // After the first removal the list holds keys 2 and 3, so owning[1] is the key-3 item.
    // Destroying the list then deletes the one left.
    EXPECT_EQ(1, owning.FindObjectIndex(&owning[1]));
    EXPECT_TRUE(owning.Remove(&owning[1]));
    EXPECT_EQ(2, deaths);
  }
  EXPECT_EQ(3, deaths);

  deaths = 0;
  Item kept(1, 0, &deaths);
  {
    ItemList borrowing;
    // This list does not own its items, so the same object can be appended twice and RemoveAt
    // hands the pointer back.
    borrowing.DisallowDeleteObjects();
    borrowing.Append(&kept);
    borrowing.Append(&kept);
    EXPECT_EQ(&kept, borrowing.RemoveAt(0));
  }
  EXPECT_EQ(0, deaths);
}

TEST(SortedListTest, RemoveAllDeletesOwnedObjects)
{
  int deaths = 0;
  ItemList list;
  // Fifty items with keys 0 to 6 repeating. RemoveAll deletes all of them, and afterwards the list
  // is empty and usable again.
  for (int i = 0; i < 50; ++i)
    list.Append(new Item(i % 7, i, &deaths));
  list.RemoveAll();
  EXPECT_EQ(50, deaths);
  EXPECT_EQ(0, list.GetSize());
  EXPECT_EQ(nullptr, list.GetAt(0));
  EXPECT_EQ(0, list.Append(new Item(1, 0, &deaths)));
}

TEST(SortedListTest, CompareWalksBothListsAndIgnoresTheLongerTail)
{
  ItemList a, b, c;
  for (int k : { 1, 2, 3 }) {
    a.Append(new Item(k));
    b.Append(new Item(k));
  }
  c.Append(new Item(1));
  c.Append(new Item(2));
  // Compare walks both lists pair by pair. When the shorter one runs out with every pair equal,
  // the answer is EqualTo, as with a and c.
  EXPECT_EQ(EqualTo, a.Compare(b));
  EXPECT_EQ(EqualTo, a.Compare(c));
  EXPECT_EQ(EqualTo, c.Compare(a));

  b.Append(new Item(0));
  // Appending 0 puts it first in b, so the first pair compares 1 with 0 and a is greater.
  EXPECT_EQ(GreaterThan, a.Compare(b));
  EXPECT_EQ(LessThan, b.Compare(a));
}

TEST(SortedListTest, CopiesShareUntilMadeUnique)
{
  int deaths = 0;
  ItemList original;
  original.Append(new Item(2, 1, &deaths));
  original.Append(new Item(1, 2, &deaths));

  // The copy shares the tree and its objects, so element addresses are identical.
  ItemList copy(original);
  EXPECT_FALSE(copy.IsUnique());
  EXPECT_EQ(&original[0], &copy[0]);

  // The first MakeUnique splits the copy off and answers false; the second finds it unique and
  // answers true. After the split, the copy holds clones at other addresses.
  EXPECT_FALSE(copy.MakeUnique());
  EXPECT_TRUE(copy.MakeUnique());
  EXPECT_TRUE(original.IsUnique());
  EXPECT_NE(&original[0], &copy[0]);
  EXPECT_EQ(std::vector<int>({ 1, 2 }), Keys(copy));

  copy.Append(new Item(0, 3, &deaths));
  EXPECT_EQ(2, original.GetSize());
  EXPECT_EQ(3, copy.GetSize());

  ItemList assigned;
  // assigned shares copy's tree, so RemoveAll on copy also empties assigned. It deletes copy's two
  // clones and the appended item, which makes 3 deaths. The originals stay alive in original.
  assigned = copy;
  EXPECT_EQ(&copy[0], &assigned[0]);
  copy.RemoveAll();
  EXPECT_EQ(0, assigned.GetSize());
  EXPECT_EQ(3, deaths);
}

TEST(SortedListTest, CloneHoldsClonesInOrder)
{
  ItemList list;
  for (int k : { 4, 2, 8, 2 })
    list.Append(new Item(k, k * 10));
  // The clone is an ItemList holding clones: the same keys in the same order, different addresses,
  // and a Compare result of EqualTo.
  std::unique_ptr<PObject> clone(list.Clone());
  ItemList * copy = dynamic_cast<ItemList *>(clone.get());
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(Keys(list), Keys(*copy));
  for (PINDEX i = 0; i < list.GetSize(); ++i)
    EXPECT_NE(&list[i], &(*copy)[i]);
  EXPECT_EQ(EqualTo, list.Compare(*copy));
}

TEST(SortedListTest, ClassInformation)
{
  ItemList list;
  // The last entry repeats "PObject" because a level past the top of the chain answers "PObject".
  const char * const chain[] = { "PSortedList", "PAbstractSortedList", "PCollection", "PContainer", "PObject", "PObject" };
  for (unsigned level = 0; level < 6; ++level)
    EXPECT_STREQ(chain[level], list.GetClassName(level));
  EXPECT_TRUE(list.IsDescendantOf("PAbstractSortedList"));
  EXPECT_FALSE(list.IsDescendantOf("PAbstractList"));
}
