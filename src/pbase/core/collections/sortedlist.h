// A collection kept in the order of its objects' Compare, with access by
// ordinal: an order-statistic red-black tree (every element also counts the
// elements below it), so insertion, removal and access by ordinal are all
// logarithmic. Objects that compare equal stay in the order they were added.
#pragma once

#include "pbase/core/string/objarray.h"

// One node of the tree.
struct PSortedListElement
{
  PBLOCKHEAP_NEW_DELETE

  enum Colour { Red = 0, Black = 1 };

  PSortedListElement * parent;
  PSortedListElement * left;
  PSortedListElement * right;
  PObject * data;
  PINDEX subTreeSize; // elements in the subtree rooted here, this one included
  Colour colour;
};


// The tree shared by copies of a sorted list. The nil sentinel stands for
// every missing child and for the root's parent; it belongs to this info.
// It keeps the red-black and subtree-size invariants and knows nothing of
// object ownership.
class PSortedListInfo
{
  public:
    PSortedListInfo();
    PSortedListInfo(const PSortedListInfo &) = delete;
    PSortedListInfo & operator=(const PSortedListInfo &) = delete;

    bool IsNil(const PSortedListElement * element) const { return element == &nil; }
    PSortedListElement * Nil() const { return const_cast<PSortedListElement *>(&nil); }
    PSortedListElement * Root() const { return root; }

    // Links a new element holding the object after every element that does
    // not compare greater; the element is owned by the tree from then on.
    PSortedListElement * Insert(PObject * obj);

    // Unlinks and frees the element (another element may take over the
    // object of a following element). The element's object is not deleted.
    void Remove(PSortedListElement * element);

    // Frees every element, deleting the objects when asked to.
    void RemoveAll(bool deleteObjects);

    // The element of 1-based rank, or nil.
    PSortedListElement * Select(PINDEX rank) const;

    // 0-based ordinal of an element in the tree.
    PINDEX OrdinalOf(const PSortedListElement * element) const;

    PSortedListElement * First() const;
    // Neighbours in order; nil past either end.
    PSortedListElement * Next(const PSortedListElement * element) const;
    PSortedListElement * Prev(const PSortedListElement * element) const;

    // Some element whose object compares EqualTo the value (the first met on
    // the search path), with its ordinal; PMaxIndex and nil when none.
    PINDEX FindEqual(const PObject & value, PSortedListElement *& element) const;

  private:
    void RotateLeft(PSortedListElement * x);
    void RotateRight(PSortedListElement * x);
    void InsertFixup(PSortedListElement * z);
    void RemoveFixup(PSortedListElement * x);
    void FreeSubTree(PSortedListElement * element, bool deleteObjects);

    PSortedListElement * root;
    PSortedListElement nil;
};


class PAbstractSortedList : public PCollection
{
  PCLASSINFO(PAbstractSortedList, PCollection)

  public:
    PAbstractSortedList();
    PAbstractSortedList(const PAbstractSortedList & list);
    PAbstractSortedList & operator=(const PAbstractSortedList & list);
    ~PAbstractSortedList() override;

    // Element by element in order; a list that is a prefix of the other
    // compares EqualTo.
    Comparison Compare(const PObject & obj) const override;

    // A shared list takes a private tree holding clones of the objects.
    bool MakeUnique() override;

    // The size of a sorted list is its element count; it cannot be set.
    bool SetSize(PINDEX newSize) override;

    void AssignContents(const PContainer & cont) override;

    // Inserts in sorted place, after the objects that compare equal; answers
    // the ordinal, or PMaxIndex for a null object (not inserted).
    PINDEX Append(PObject * obj) override;
    // The position is ignored: both are Append.
    PINDEX Insert(const PObject & before, PObject * obj) override;
    PINDEX InsertAt(PINDEX index, PObject * obj) override;

    // Removes the element holding that very object (identity).
    bool Remove(const PObject * obj) override;

    // The object that stood at the ordinal; null when there was none, or when
    // the list deletes its objects (it has then been deleted).
    PObject * RemoveAt(PINDEX index) override;

    void RemoveAll() override;

    // Not supported: the order is the objects' own. Answers false.
    bool SetAt(PINDEX index, PObject * obj) override;

    // The object at the ordinal, or null outside 0 .. count-1.
    PObject * GetAt(PINDEX index) const override;

    // Ordinal of that very object, or PMaxIndex.
    PINDEX FindObjectIndex(const PObject * obj) const override;

    // Ordinal of the first object in order equal to the value, or PMaxIndex.
    PINDEX FindValueIndex(const PObject & value) const override;

    // Ordinal and element of that very object; PMaxIndex (element nil) when
    // it is not in the list. Walks only the run of equal neighbours.
    virtual PINDEX FindObjectAndElement(const PObject * obj, PSortedListElement *& element) const;

  protected:
    void DestroyContents() override;

    // Cloning constructor: a private tree with clones of the source's objects.
    PAbstractSortedList(int dummy, const PAbstractSortedList * list);

    // Replaces the tree by one holding clones of the source's objects (those
    // whose Clone gives null are left out).
    void CloneContents(const PAbstractSortedList * list);

    // Unlinks the element, deleting its object when the list owns it.
    void RemoveElement(PSortedListElement * element);

    PSortedListInfo * info;
};


// Typed sorted list; every instance answers the class name "PSortedList".
template <class T>
class PSortedList : public PAbstractSortedList
{
  PCLASSINFO_TEMPLATE(PSortedList, PAbstractSortedList)

  public:
    PSortedList() { }
    PSortedList(const PSortedList & list) : PAbstractSortedList(list) { }
    PSortedList & operator=(const PSortedList & list) { AssignContents(list); return *this; }

    PObject * Clone() const override { return new PSortedList(0, this); }

    // The object at the ordinal; the index must be below the count.
    T & operator[](PINDEX index) const { return *static_cast<T *>(GetAt(index)); }

    // The object at the ordinal, or null.
    T * GetElementAt(PINDEX index) const { return static_cast<T *>(GetAt(index)); }

  protected:
    PSortedList(int dummy, const PSortedList * list) : PAbstractSortedList(dummy, list) { }
};
