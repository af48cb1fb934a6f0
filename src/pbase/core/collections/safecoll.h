// Thread-safe collections of safe objects: a list, sorted list, queue or
// dictionary behind one read/write lock. A collection holds one reference on
// each object it contains and hands objects out only as safe pointers; an
// object taken out loses that reference at once and, when the collection
// deletes its objects, is marked to delete itself with its last reference.
//
// Lock order: the collection's lock is never held while waiting for an
// element's lock (lookups take a reference under the collection lock and lock
// the element after releasing it), and no operation holds two collections'
// locks at once.
#pragma once

#include "pbase/core/collections/dict.h"
#include "pbase/core/collections/safeobject.h"
#include "pbase/core/collections/sortedlist.h"
#include "pbase/core/string/objlist.h"

#include <atomic>
#include <utility>
#include <vector>

class PSafeCollection : public PObject
{
  PCLASSINFO(PSafeCollection, PObject)

  public:
    // Takes ownership of the collection and tells it never to delete its
    // objects: their lifetime follows the references.
    explicit PSafeCollection(PCollection * collection);

    // Removes every object as RemoveAll(false) does.
    ~PSafeCollection() override;

    PSafeCollection(const PSafeCollection &) = delete;
    PSafeCollection & operator=(const PSafeCollection &) = delete;

    // Takes that very object out and releases it; false for null or when it
    // is not in the collection.
    virtual bool SafeRemove(PSafeObject * obj);

    // Takes the object at the index out and releases it; false when there
    // is none.
    virtual bool SafeRemoveAt(PINDEX index);

    // Takes every object out and releases it. Synchronous: then waits, at
    // most the time-out, until AllRemoved answers true.
    virtual bool RemoveAll(bool synchronous, const PTimeInterval & timeout);
    virtual bool RemoveAll(bool synchronous = false);

    // Removed objects are released at once, never kept waiting: always true.
    virtual bool AllRemoved();

    // Object count, read under the read lock.
    virtual PINDEX GetSize() const;

    // Gives back the collection's reference on an object taken out, marking
    // it auto-delete first when the collection deletes its objects. The
    // object may be deleted by this call. Nothing for null.
    void ReleaseRemoved(PSafeObject * obj) const;

    // Off for private copies, whose objects belong to another collection.
    void SetDeleteObjects(bool flag) { deleteObjects = flag; }

  protected:
    // The lookup of every collection: find runs under the read lock and
    // answers the object (or null); the reference is taken under that lock,
    // the object's lock of the mode only after it is released.
    template <class T, class Find>
    PSafePtr<T> SafeLookUp(Find find, PSafeLockMode mode) const
    {
      PSafePtr<T> found;
      {
        PReadLock lock(collectionMutex);
        found.Assign(static_cast<T *>(find()));
      }
      found.SetSafetyMode(mode);
      return found;
    }

    // Puts an object in through put (run under the write lock), holding the
    // collection's reference on it; PMaxIndex when the object is null or
    // being removed, or when put refuses it.
    template <class Put>
    PINDEX SafePutIn(PSafeObject * obj, Put put)
    {
      if (obj == nullptr || !obj->AddReference())
        return PMaxIndex;
      PWriteLock lock(collectionMutex);
      const PINDEX index = put();
      if (index == PMaxIndex)
        obj->RemoveReference();
      return index;
    }

    PCollection * collection;
    mutable PReadWriteMutex collectionMutex;
    std::atomic<bool> deleteObjects;
};


// A safe collection over an ordinary collection Coll of T (a list or a sorted
// list). Every instance answers the class name "PSafeColl", and so do the
// list, sorted list and queue built on it, which declare no class name of
// their own.
template <class Coll, class T>
class PSafeColl : public PSafeCollection
{
  PCLASSINFO_TEMPLATE(PSafeColl, PSafeCollection)

  public:
    PSafeColl() : PSafeCollection(new Coll) { }

    // Put an object in; answers its index, or PMaxIndex when the object is
    // null, being removed or refused by the underlying collection.
    virtual PINDEX Append(T * obj)
      { return SafePutIn(obj, [&] { return Underlying().Append(obj); }); }
    virtual PINDEX Insert(const T & before, T * obj)
      { return SafePutIn(obj, [&] { return Underlying().Insert(before, obj); }); }
    virtual PINDEX InsertAt(PINDEX index, T * obj)
      { return SafePutIn(obj, [&] { return Underlying().InsertAt(index, obj); }); }

    virtual bool Remove(T * obj) { return SafeRemove(obj); }
    virtual bool RemoveAt(PINDEX index) { return SafeRemoveAt(index); }

    // The object at the position; empty when there is none.
    virtual PSafePtr<T> GetAt(PINDEX index, PSafeLockMode mode = ModeReadWrite) const
      { return SafeLookUp<T>([&] { return Underlying().GetAt(index); }, mode); }

    // The first object that compares EqualTo the value.
    virtual PSafePtr<T> FindWithLock(const T & value, PSafeLockMode mode = ModeReadWrite) const
    {
      return SafeLookUp<T>([&]() -> PObject * {
        const PINDEX index = Underlying().FindValueIndex(value);
        return index != PMaxIndex ? Underlying().GetAt(index) : nullptr;
      }, mode);
    }

    // That very object, when the collection holds it.
    virtual PSafePtr<T> FindObject(const T * obj, PSafeLockMode mode = ModeReadWrite) const
    {
      return SafeLookUp<T>([&]() -> PObject * {
        return Underlying().FindObjectIndex(obj) != PMaxIndex ? const_cast<T *>(obj) : nullptr;
      }, mode);
    }

    // Replaces the contents with the other's objects (those being removed
    // are left out). Copying a collection into itself changes nothing.
    virtual void CopyFrom(const PSafeColl & other)
    {
      if (&other == this)
        return;

      std::vector<PSafePtr<T>> objects;
      {
        PReadLock lock(other.collectionMutex);
        const PINDEX count = other.Underlying().GetSize();
        objects.reserve(count);
        for (PINDEX i = 0; i < count; ++i)
          objects.emplace_back(static_cast<T *>(other.Underlying().GetAt(i)), ModeReference);
      }
      Refill(objects);
    }

  protected:
    Coll & Underlying() const { return static_cast<Coll &>(*collection); }

    // Empties the collection and appends the objects, all under the write
    // lock. The objects are collected beforehand with the source's lock
    // alone, so two collections copied into each other cannot deadlock.
    void Refill(const std::vector<PSafePtr<T>> & objects)
    {
      PWriteLock lock(collectionMutex);
      PSafeCollection::RemoveAll();
      AllRemoved();
      for (const PSafePtr<T> & obj : objects) {
        if (obj != nullptr)
          Append(obj);
      }
    }
};


// A safe list of T in the order of adding.
template <class T>
class PSafeList : public PSafeColl<PList<T>, T>
{
  typedef PSafeColl<PList<T>, T> Base;

  public:
    // Walks the list holding one reference on the current object and no
    // lock: use it on a private copy, or while holding the read lock. An
    // element whose object is being removed gives an empty safe pointer.
    class Iterator
    {
      public:
        explicit Iterator(PListElement * element) { MoveTo(element); }

        // Both answer a copy: after and before moving. Moving past the end
        // stays at the end.
        Iterator operator++() { Advance(); return *this; }
        Iterator operator++(int) { Iterator previous(*this); Advance(); return previous; }

        PSafePtr<T> operator*() const { return current; }

        bool operator==(const Iterator & other) const { return element == other.element; }
        bool operator!=(const Iterator & other) const { return element != other.element; }

      protected:
        void MoveTo(PListElement * newElement)
        {
          element = newElement;
          current.Assign(element != nullptr ? static_cast<T *>(element->data) : nullptr);
        }

        void Advance()
        {
          if (element != nullptr)
            MoveTo(element->next);
        }

        PListElement * element = nullptr;  // null past the end
        PSafePtr<T> current;
    };

    // An iterator holding the list's read lock for its whole life; the lock
    // is released before the current reference is dropped.
    class LockedIterator : public Iterator
    {
      public:
        explicit LockedIterator(const PSafeList & list)
          : Iterator(nullptr), readLock(list.collectionMutex)
          { this->MoveTo(list.Underlying().GetHeadElement()); }

      private:
        PReadLock readLock;
    };

    // The count read without any lock.
    PINDEX GetSize() const override { return this->collection->GetSize(); }

    using Base::CopyFrom;

    // Replaces the contents with the other list's objects, in order.
    virtual void CopyFrom(const PSafeList & other)
    {
      if (&other == this)
        return;

      std::vector<PSafePtr<T>> objects;
      for (LockedIterator it(other); it != other.End(); ++it)
        objects.push_back(*it);
      this->Refill(objects);
    }

    // Neither takes a lock.
    Iterator Begin() const { return Iterator(this->Underlying().GetHeadElement()); }
    Iterator End() const { return Iterator(nullptr); }
};


// A safe list kept in the order of T's Compare; inserting anywhere puts the
// object in its sorted place.
template <class T>
class PSafeSortedList : public PSafeColl<PSortedList<T>, T>
{
};


// A first-in, first-out safe list.
template <class T>
class PSafeQueue : public PSafeColl<PList<T>, T>
{
  public:
    virtual PINDEX Enqueue(T * obj) { return this->Append(obj); }

    // Takes the first object out and answers it in the lock mode; empty when
    // the queue is empty. The object is taken out under the queue's write
    // lock, but its own lock is waited for only after that is released, so
    // a thread holding the object's lock may still use the queue.
    virtual PSafePtr<T> Dequeue(PSafeLockMode mode = ModeReadWrite)
    {
      PSafePtr<T> head;
      {
        PWriteLock lock(this->collectionMutex);
        head = this->GetAt(0, ModeReference);
        if (head != nullptr)
          this->Remove(head);
      }
      head.SetSafetyMode(mode);
      return head;
    }
};


// A safe dictionary from K to T over the dictionary type Coll. Every instance
// answers the class name "PSafeDictionaryBase", and so does PSafeDictionary.
template <class Coll, class K, class T>
class PSafeDictionaryBase : public PSafeCollection
{
  PCLASSINFO_TEMPLATE(PSafeDictionaryBase, PSafeCollection)

  public:
    explicit PSafeDictionaryBase(PINDEX bucketCount = PHashTableDefaultBuckets)
      : PSafeCollection(new Coll(bucketCount)) { }

    // The object replaces whatever the key held; a null object (or one being
    // removed) only removes the key. The new reference is taken before the
    // old one is given back, so storing the object the key already holds
    // cannot delete it in between.
    virtual void SetAt(const K & key, T * obj)
    {
      const bool referenced = obj != nullptr && obj->AddReference();
      PWriteLock lock(collectionMutex);
      RemoveKey(key);
      if (referenced && !Underlying().SetAt(key, obj))
        obj->RemoveReference();
    }

    // RemoveKey under the write lock: the object is released inside it.
    virtual bool RemoveAt(const K & key)
    {
      PWriteLock lock(collectionMutex);
      return RemoveKey(key);
    }

    virtual bool Contains(const K & key) const
    {
      PReadLock lock(collectionMutex);
      return Underlying().Contains(key);
    }

    virtual PSafePtr<T> GetAt(const K & key, PSafeLockMode mode = ModeReadWrite) const
      { return FindWithLock(key, mode); }

    // The object at the ordinal; empty past the end.
    virtual PSafePtr<T> GetAt(PINDEX index, PSafeLockMode mode = ModeReadWrite) const
      { return SafeLookUp<T>([&] { return Underlying().GetDataAt(index); }, mode); }

    // A copy of the key at the ordinal, taken under the read lock; an empty
    // key past the end.
    virtual K GetKeyAt(PINDEX index) const
    {
      PReadLock lock(collectionMutex);
      return Underlying().GetKeyAt(index);
    }

    virtual PSafePtr<T> FindWithLock(const K & key, PSafeLockMode mode = ModeReadWrite) const
      { return SafeLookUp<T>([&] { return Underlying().GetAt(key); }, mode); }

    // A copy of the key under which that very object is stored, taken under
    // the read lock; an empty key when the object is not in the dictionary.
    virtual K GetKeyOf(const T * obj) const
    {
      PReadLock lock(collectionMutex);
      return Underlying().GetKeyAt(Underlying().FindObjectIndex(obj));
    }

    // Replaces the contents with the other's entries (objects being removed
    // are left out). Copying a dictionary into itself changes nothing.
    virtual void CopyFrom(const PSafeDictionaryBase & other)
    {
      if (&other == this)
        return;

      std::vector<std::pair<K, PSafePtr<T>>> entries;
      {
        PReadLock lock(other.collectionMutex);
        const PINDEX count = other.Underlying().GetSize();
        entries.reserve(count);
        for (PINDEX i = 0; i < count; ++i)
          entries.emplace_back(other.Underlying().GetKeyAt(i),
                               PSafePtr<T>(other.Underlying().GetDataAt(i), ModeReference));
      }

      PWriteLock lock(collectionMutex);
      PSafeCollection::RemoveAll();
      AllRemoved();
      for (const auto & entry : entries) {
        if (entry.second != nullptr)
          SetAt(entry.first, entry.second);
      }
    }

    // Takes the key's object out and releases it; false when the key is absent.
    virtual bool RemoveKey(const K & key)
    {
      T * obj;
      {
        PWriteLock lock(collectionMutex);
        obj = Underlying().RemoveAt(key);
      }
      if (obj == nullptr)
        return false;
      ReleaseRemoved(obj);
      return true;
    }

  protected:
    Coll & Underlying() const { return static_cast<Coll &>(*collection); }
};


template <class K, class T>
class PSafeDictionary : public PSafeDictionaryBase<PDictionary<K, T>, K, T>
{
  typedef PSafeDictionaryBase<PDictionary<K, T>, K, T> Base;

  public:
    explicit PSafeDictionary(PINDEX bucketCount = PHashTableDefaultBuckets) : Base(bucketCount) { }

    // Walks the entries by ordinal holding the dictionary's read lock for its
    // whole life (each copy holds one of its own); it holds no reference.
    class Iterator
    {
      public:
        explicit Iterator(const PSafeDictionary * dictionary, PINDEX index = 0)
          : dictionary(dictionary), index(index) { StartRead(); }
        Iterator(const Iterator & other)
          : dictionary(other.dictionary), index(other.index) { StartRead(); }
        Iterator & operator=(const Iterator &) = delete;
        ~Iterator()
        {
          if (dictionary != nullptr)
            dictionary->collectionMutex.EndRead();
        }

        Iterator & operator++() { ++index; return *this; }
        Iterator operator++(int) { Iterator previous(*this); ++index; return previous; }

        bool operator==(const Iterator & other) const
          { return dictionary == other.dictionary && index == other.index; }
        bool operator!=(const Iterator & other) const { return !(*this == other); }

        // The current object, or null past the end. Valid only while this
        // iterator lives: its read lock keeps the dictionary's reference.
        T * GetObject() const
        {
          if (dictionary == nullptr || index >= dictionary->GetSize())
            return nullptr;
          return dictionary->GetAt(index, ModeReference);
        }

      private:
        void StartRead()
        {
          if (dictionary != nullptr)
            dictionary->collectionMutex.StartRead();
        }

        const PSafeDictionary * dictionary;
        PINDEX index;
    };

    static Iterator Begin(const PSafeDictionary * dictionary) { return Iterator(dictionary); }

    // Index at the count; holds a read lock of its own.
    static Iterator End(const PSafeDictionary * dictionary)
      { return Iterator(dictionary, dictionary != nullptr ? dictionary->GetSize() : 0); }
};
