/*
 * Tests the runtime class information that PCLASSINFO gives, the default behaviour of a bare
 * PObject, and how PContainer shares its contents. The first tests read GetClassName level by
 * level and IsDescendantOf name by name for library and template classes. Point has no Compare of
 * its own, so the comparison tests reach PObject's byte-wise default. CountingContainer raises a
 * counter owned by the caller each time a shared block is destroyed. The sharing tests copy,
 * assign, split and release such containers and check both the number of sharers and that counter.
 */
#include "pbase/core/array.h"
#include "pbase/core/string/pstring.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

// A container whose contents are only a count of how often they were destroyed.
class CountingContainer : public PContainer
{
  PCLASSINFO(CountingContainer, PContainer)

  public:
    explicit CountingContainer(int * destroyed) : PContainer(3), destroyed(destroyed) { }
    CountingContainer(const CountingContainer &) = default;
    CountingContainer & operator=(const CountingContainer &) = default;
    // The virtual DestroyContents called from inside this destructor resolves to this class's
    // override, so the count still rises here.
    ~CountingContainer() override { ReleaseReference(); }

    bool SetSize(PINDEX) override { return true; }
    void Release() { ReleaseReference(); }
    // Answers 0 once this object has released its block, and otherwise the number of containers
    // holding that block.
    int Sharers() const { return reference != nullptr ? reference->count.load() : 0; }
    bool HasBlock() const { return reference != nullptr; }

  protected:
    // Runs once for each block whose last holder lets it go, so the counter equals the number of
    // blocks freed.
    void DestroyContents() override { ++*destroyed; }

  private:
    int * destroyed;
};

class Point : public PObject
{
  PCLASSINFO(Point, PObject)

  public:
    Point(int x, int y) : x(x), y(y) { }

  private:
    int x;
    int y;
};

template <class K, class V>
class Pair : public PObject
{
  PCLASSINFO_TEMPLATE(Pair, PObject)
};

template <class K, class V>
class DerivedPair : public Pair<K, V>
{
  PCLASSINFO_TEMPLATE(DerivedPair, Pair<K, V>)
};

} // namespace

// Each case lists class names from the most-derived one upward. Levels past the end of the chain
// must answer "PObject", and the loop checks three levels beyond it. PShortArray reports
// "PBaseArray" at level 0, the same as PBaseArray<int>. DerivedPair shows that PCLASSINFO_TEMPLATE
// reports the template's name without its arguments.
TEST(ObjectClassInfo, ChainsOfNames)
{
  struct Case
  {
    std::unique_ptr<PObject> object;
    std::vector<const char *> chain;
  };
  Case cases[] = {
    { std::make_unique<PObject>(), { "PObject" } },
    { std::make_unique<PBYTEArray>(), { "PBYTEArray", "PBaseArray", "PAbstractArray", "PContainer", "PObject" } },
    { std::make_unique<PCharArray>(), { "PCharArray", "PBaseArray", "PAbstractArray", "PContainer", "PObject" } },
    { std::make_unique<PBaseArray<int>>(), { "PBaseArray", "PAbstractArray", "PContainer", "PObject" } },
    { std::make_unique<PShortArray>(), { "PBaseArray", "PAbstractArray", "PContainer", "PObject" } },
    { std::make_unique<PString>(), { "PString", "PCharArray", "PBaseArray", "PAbstractArray", "PContainer", "PObject" } },
    { std::make_unique<PCaselessString>(), { "PCaselessString", "PString", "PCharArray", "PBaseArray",
                                             "PAbstractArray", "PContainer", "PObject" } },
    { std::make_unique<DerivedPair<int, char>>(), { "DerivedPair", "Pair", "PObject" } },
  };

  for (const Case & c : cases) {
    SCOPED_TRACE(c.chain.front());
    // For a plain PObject, whose chain has one entry, levels 0 to 3 all expect "PObject".
    for (unsigned level = 0; level < c.chain.size() + 3; ++level) {
      const char * expected = level < c.chain.size() ? c.chain[level] : "PObject";
      EXPECT_STREQ(expected, c.object->GetClassName(level)) << level;
    }
    for (const char * name : c.chain) {
      // The root matches only the most-derived name, never "PObject" itself.
      const bool expected = std::strcmp(name, "PObject") != 0 || c.chain.size() == 1;
      EXPECT_EQ(expected, c.object->IsDescendantOf(name)) << name;
    }
  }
}

// The lookup is exact and case-sensitive. A lowercase spelling, an unrelated class, a prefix and
// null all answer false. PIsDescendant gives the same answers through a base-class pointer.
TEST(ObjectClassInfo, DescendantTestIsExact)
{
  PBYTEArray bytes;
  EXPECT_TRUE(bytes.IsDescendantOf("PContainer"));
  EXPECT_FALSE(bytes.IsDescendantOf("pcontainer"));
  EXPECT_FALSE(bytes.IsDescendantOf("PString"));
  EXPECT_FALSE(bytes.IsDescendantOf("PCont"));
  EXPECT_FALSE(bytes.IsDescendantOf(nullptr));
  EXPECT_STREQ("PString", PString::Class());
  const PObject * object = &bytes;
  EXPECT_TRUE(PIsDescendant(object, PAbstractArray));
  EXPECT_FALSE(PIsDescendant(object, PString));
}

TEST(ObjectRoot, DefaultOperations)
{
  PObject object;
  std::ostringstream out;
  out << object;
  EXPECT_EQ("PObject", out.str());
  EXPECT_EQ(nullptr, object.Clone());
  EXPECT_EQ(0, object.HashValue());

  // Streaming into the root consumes nothing, which is why the peek that follows still sees 'u'.
  std::istringstream in("untouched");
  in >> object;
  EXPECT_EQ('u', in.peek());
}

TEST(ObjectRoot, MemoryComparisonOrdersByStoredBytes)
{
  // The first byte of a holds 1 and the first byte of c holds 0, the low byte of 0x100. So a
  // compares greater even though its x is the smaller number.
  const Point a(1, 2), same(1, 2), b(1, 3), c(0x100, 0);
  EXPECT_EQ(EqualTo, a.Compare(same));
  EXPECT_TRUE(a == same);
  EXPECT_EQ(LessThan, a.Compare(b));
  EXPECT_EQ(GreaterThan, b.Compare(a));
  EXPECT_TRUE(a < b && b > a && a != b && a <= same && a >= same);
  // Bytes are compared in memory order: the low byte of x comes first.
  EXPECT_EQ(GreaterThan, a.Compare(c));

  // Objects of different classes never compare equal and order consistently.
  const PObject plain;
  const Comparison forward = a.Compare(plain);
  EXPECT_NE(EqualTo, forward);
  // Swapping the operands must negate the result.
  EXPECT_EQ(-forward, plain.Compare(a));
}

// A copy shares one block, so there are 2 sharers. MakeUnique on a shared container splits it off
// and answers false; on an already unique one it answers true. Nothing is destroyed until the
// scope ends, and then each of the two blocks is destroyed once.
TEST(ContainerSharing, CopySharesAndMakeUniqueSplits)
{
  int destroyed = 0;
  {
    CountingContainer first(&destroyed);
    EXPECT_TRUE(first.IsUnique());
    CountingContainer second(first);
    EXPECT_FALSE(first.IsUnique());
    EXPECT_FALSE(second.IsUnique());
    EXPECT_EQ(2, first.Sharers());

    EXPECT_FALSE(second.MakeUnique());
    EXPECT_TRUE(first.IsUnique());
    EXPECT_TRUE(second.IsUnique());
    // The split-off copy keeps the size 3 set in the constructor.
    EXPECT_EQ(3, second.GetSize());
    EXPECT_TRUE(second.MakeUnique());
    EXPECT_EQ(0, destroyed);
  }
  EXPECT_EQ(2, destroyed);
}

TEST(ContainerSharing, SelfAndSharedAssignmentChangeNothing)
{
  int destroyed = 0;
  CountingContainer first(&destroyed);
  CountingContainer second(first);
  CountingContainer & alias = first;

  // Assigning to itself, or from a container already on the same block, keeps 2 sharers and
  // destroys nothing.
  first = alias;
  EXPECT_EQ(2, first.Sharers());
  first = second;
  EXPECT_EQ(2, first.Sharers());
  EXPECT_EQ(0, destroyed);
}

TEST(ContainerSharing, AssignmentReleasesTheOldContents)
{
  int destroyedA = 0, destroyedB = 0;
  CountingContainer a(&destroyedA);
  CountingContainer b(&destroyedB);
  // a held its block alone, so dropping it destroys a's contents once. a then joins b's block,
  // which makes 2 sharers and leaves b's contents intact.
  a.AssignContents(b);
  EXPECT_EQ(1, destroyedA);
  EXPECT_EQ(2, b.Sharers());
  EXPECT_EQ(0, destroyedB);
}

TEST(ContainerSharing, OnlyTheLastReleaseDestroys)
{
  int destroyed = 0;
  CountingContainer first(&destroyed);
  CountingContainer second(first);

  // After Release the object holds no block and reports size 0. A second Release on it has no
  // effect, and only the last holder's release raises the counter.
  first.Release();
  EXPECT_FALSE(first.HasBlock());
  EXPECT_EQ(0, destroyed);
  EXPECT_EQ(0, first.GetSize());
  first.Release();
  EXPECT_EQ(0, destroyed);

  second.Release();
  EXPECT_EQ(1, destroyed);

  // Assigning from a released container is refused.
  CountingContainer third(&destroyed);
  // first holds no block, so third keeps its own.
  third.AssignContents(first);
  EXPECT_TRUE(third.HasBlock());
}
