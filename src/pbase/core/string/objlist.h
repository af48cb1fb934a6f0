// Collections of objects kept in a doubly linked list, with the typed list,
// queue and stack fronts. Copies share one list; the list owns its objects
// unless told otherwise with DisallowDeleteObjects.
#pragma once

#include "pbase/core/string/objarray.h"

// One entry of a list: its position, walked through the next links from the
// head (a null element is the end).
struct PListElement
{
  PBLOCKHEAP_NEW_DELETE

  PListElement * prev;
  PListElement * next;
  PObject * data;
};

// The chain shared by copies of a list.
struct PListInfo
{
  PBLOCKHEAP_NEW_DELETE

  PListElement * head = nullptr;
  PListElement * tail = nullptr;
};


class PAbstractList : public PCollection
{
  PCLASSINFO(PAbstractList, PCollection)

  public:
    PAbstractList();
    PAbstractList(const PAbstractList & list);
    PAbstractList & operator=(const PAbstractList & list);
    ~PAbstractList() override;

    // Entry by entry while both lists have entries; a list that ends first
    // compares EqualTo. A null object is less than any object.
    Comparison Compare(const PObject & obj) const override;

    // The size of a list is its entry count; it cannot be set (answers true).
    bool SetSize(PINDEX newSize) override;

    // A shared list takes a private chain holding clones of the objects.
    bool MakeUnique() override;

    void AssignContents(const PContainer & cont) override;

    // Null objects are refused with PMaxIndex.
    PINDEX Append(PObject * obj) override;

    // In front of the before object; appended when it is not in the list.
    // Answers the index the object was given.
    PINDEX Insert(const PObject & before, PObject * obj) override;

    // An index at or past the end appends; a negative one inserts nothing.
    PINDEX InsertAt(PINDEX index, PObject * obj) override;

    bool Remove(const PObject * obj) override;
    PObject * RemoveAt(PINDEX index) override;

    // Stores the object without deleting the previous one; false when the
    // index has no entry.
    bool SetAt(PINDEX index, PObject * obj) override;

    PObject * GetAt(PINDEX index) const override;
    PINDEX FindObjectIndex(const PObject * obj) const override;
    PINDEX FindValueIndex(const PObject & value) const override;

    // InsertAt(0, obj).
    virtual PINDEX Prepend(PObject * obj);

    // Remove the first or last entry: its object, or null when the list was
    // empty or deleted it.
    virtual PObject * RemoveHead();
    virtual PObject * RemoveTail();

    // Stores the object at the index, deleting the one it replaces when
    // owning; false when the index has no entry.
    virtual bool ReplaceAt(PINDEX index, PObject * obj);

    PListElement * GetHeadElement() const { return info != nullptr ? info->head : nullptr; }
    PListElement * GetTailElement() const { return info != nullptr ? info->tail : nullptr; }

  protected:
    void DestroyContents() override;

    // Cloning constructor: a private chain with clones of the source's objects.
    PAbstractList(int dummy, const PAbstractList * list);

    // A new chain holding clones of the source's objects, in order (the
    // source may be this list itself).
    void CloneContents(const PAbstractList * list);

    // The element at the index, walked from the nearer end; null outside the list.
    PListElement * FindElementAt(PINDEX index) const;

    // Element holding that very object, or null.
    PListElement * FindElementHolding(const PObject * obj) const;

    // Links a new element holding the object in front of (after) the given
    // one; a null position links at the tail (head). Answers the new element.
    PListElement * LinkBefore(PListElement * position, PObject * obj);
    PListElement * LinkAfter(PListElement * position, PObject * obj);

    // Unlinks and frees the element; answers its object, or null when the
    // list owns its objects (the object has then been deleted).
    PObject * Unlink(PListElement * element);

    // Stores the object in the element; the previous one is deleted when
    // asked to, the list owns its objects and it is another object.
    void StoreObject(PListElement * element, PObject * obj, bool deletePrevious);

    PListInfo * info;
};


// Typed list; every instance answers the class name "PList". The typed
// operations are not virtual, so a list of a class only declared ahead can
// be a member.
template <class T>
class PList : public PAbstractList
{
  PCLASSINFO_TEMPLATE(PList, PAbstractList)

  public:
    PList() { }
    PList(const PList & list) : PAbstractList(list) { }
    PList & operator=(const PList & list) { AssignContents(list); return *this; }

    PObject * Clone() const override { return new PList(0, this); }

    // The first object, or null.
    T * First() const { return GetElementAt(0); }

    // A new element holding the object, in front of the element (appended
    // when there is none); null for a null object.
    PListElement * InsertBefore(PListElement * element, T * obj)
      { return obj != nullptr ? LinkBefore(element, obj) : nullptr; }

    // A new element holding the object, after the element; null when either
    // is missing.
    PListElement * InsertAfter(PListElement * element, T * obj)
      { return element != nullptr && obj != nullptr ? LinkAfter(element, obj) : nullptr; }

    // Stores the object without deleting the previous one.
    bool SetElementObject(PListElement * element, T * obj)
    {
      if (element == nullptr)
        return false;
      StoreObject(element, obj, false);
      return true;
    }

    // Stores the object, deleting the previous one when the list owns it.
    bool ReplaceElementObject(PListElement * element, T * obj)
    {
      if (element == nullptr)
        return false;
      StoreObject(element, obj, true);
      return true;
    }

    // The element holding that very object, or null.
    PListElement * FindElement(const T * obj) const { return FindElementHolding(obj); }

    // The first element whose object equals the value by T's equality, or null.
    PListElement * FindElementByValue(const T & value) const
    {
      for (PListElement * element = GetHeadElement(); element != nullptr; element = element->next) {
        if (element->data != nullptr && *static_cast<const T *>(element->data) == value)
          return element;
      }
      return nullptr;
    }

    // The object at the index, or null.
    T * GetElementAt(PINDEX index) const { return static_cast<T *>(GetAt(index)); }

    // The object at the index; the entry must exist.
    T & operator[](PINDEX index) const { return *GetElementAt(index); }

    // Walks the objects from the head.
    class iterator
    {
      public:
        explicit iterator(PListElement * element = nullptr) : element(element) { }
        T & operator*() const { return *static_cast<T *>(element->data); }
        T * operator->() const { return static_cast<T *>(element->data); }
        iterator & operator++() { element = element->next; return *this; }
        bool operator==(const iterator & other) const { return element == other.element; }
        bool operator!=(const iterator & other) const { return element != other.element; }
        PListElement * GetElement() const { return element; }
      private:
        PListElement * element;
    };

    iterator begin() const { return iterator(GetHeadElement()); }
    iterator end() const { return iterator(); }

  protected:
    PList(int dummy, const PList * list) : PAbstractList(dummy, list) { }
};


// First in, first out; every instance answers the class name "PQueue".
template <class T>
class PQueue : public PList<T>
{
  PCLASSINFO_TEMPLATE(PQueue, PList<T>)

  public:
    PQueue() { }
    PQueue(const PQueue & queue) : PList<T>(queue) { }
    PQueue & operator=(const PQueue & queue) { this->AssignContents(queue); return *this; }

    PObject * Clone() const override { return new PQueue(0, this); }

    void Enqueue(T * obj) { this->Append(obj); }

    // Takes the head out: the object, or null when empty (or when the queue
    // owns its objects, which deletes it).
    T * Dequeue() { return static_cast<T *>(this->RemoveHead()); }

    // The head without taking it out; null when empty.
    T * Peek() const { return this->First(); }

  protected:
    PQueue(int dummy, const PQueue * queue) : PList<T>(dummy, queue) { }
};


// Last in, first out; every instance answers the class name "PStack".
template <class T>
class PStack : public PAbstractList
{
  PCLASSINFO_TEMPLATE(PStack, PAbstractList)

  public:
    PStack() { }
    PStack(const PStack & stack) : PAbstractList(stack) { }
    PStack & operator=(const PStack & stack) { AssignContents(stack); return *this; }

    PObject * Clone() const override { return new PStack(0, this); }

    void Push(T * obj) { InsertAt(0, obj); }

    // Takes the top out: the object, or null when empty (or when the stack
    // owns its objects, which deletes it).
    T * Pop() { return static_cast<T *>(RemoveAt(0)); }

    // The top without taking it out; null when empty.
    T * Top() const { return static_cast<T *>(GetAt(0)); }

  protected:
    PStack(int dummy, const PStack * stack) : PAbstractList(dummy, stack) { }
};
