// Keyed collections: a hash table of (key, data) object pairs in a fixed
// number of buckets chosen by the key's HashValue, the dictionaries that map
// keys to objects, and the sets that hold objects without data.
//
// Tables never grow or rehash. Ordinals number the entries bucket by bucket
// and, within a bucket, in the order they were added, so the ordinal order
// follows the hash values rather than the order of insertion.
#pragma once

#include "pbase/core/string/objarray.h"

#include <cstdint>

// Bucket count of every hash table of the system (a prime).
constexpr PINDEX PHashTableDefaultBuckets = 97;

// One (key, data) pair, linked in its bucket's circular list.
struct PHashTableEntry
{
  PBLOCKHEAP_NEW_DELETE

  PObject * key;
  PObject * data;          // null in sets
  PHashTableEntry * next;
  PHashTableEntry * prev;
};


// The entries of one bucket, in the order they were added, linked through a
// sentinel. Frees its entries but never their objects.
class PHashTableBucket : public PObject
{
  PCLASSINFO(PHashTableBucket, PObject)

  public:
    PHashTableBucket();
    ~PHashTableBucket() override;
    PHashTableBucket(const PHashTableBucket &) = delete;
    PHashTableBucket & operator=(const PHashTableBucket &) = delete;

    PINDEX GetCount() const { return count; }

    // Adds at the tail; answers the entry's position in the bucket.
    PINDEX Append(PObject * key, PObject * data);

    // The first entry whose stored key compares EqualTo the key, or null.
    PHashTableEntry * Find(const PObject & key) const;

    // The entry at a position (from the nearer end), or null.
    PHashTableEntry * EntryAt(PINDEX position) const;

    // Walking: First() up to End(), following next.
    PHashTableEntry * First() const { return sentinel.next; }
    const PHashTableEntry * End() const { return &sentinel; }

    // Unlinks and frees the entry, not its objects.
    void Unlink(PHashTableEntry * entry);

    // Frees every entry, deleting keys and data when asked to.
    void RemoveAll(bool deleteKeys, bool deleteData);

  private:
    mutable PHashTableEntry sentinel;
    PINDEX count;
};


// The buckets of a table, shared by copies of the table. A bucket slot stays
// null until an entry lands in it.
class PHashTableInfo : public PObject
{
  PCLASSINFO(PHashTableInfo, PObject)

  public:
    explicit PHashTableInfo(PINDEX bucketCount);
    ~PHashTableInfo() override;  // frees buckets and entries, not objects
    PHashTableInfo(const PHashTableInfo &) = delete;
    PHashTableInfo & operator=(const PHashTableInfo &) = delete;

    PINDEX GetBucketCount() const { return bucketCount; }
    PHashTableBucket * GetBucket(PINDEX index) const { return buckets[index]; }

    // The bucket index of a key: its HashValue, unsigned, modulo the count.
    PINDEX BucketIndexOf(const PObject & key) const;

    // Adds an entry at the tail of its bucket (appended into bucket
    // `bucketIndex` as given, without hashing again, when not negative).
    PINDEX Append(PObject * key, PObject * data, PINDEX bucketIndex = -1);

    // The entry holding a key equal to the given one, or null.
    PHashTableEntry * Find(const PObject & key, PINDEX * bucketIndex = nullptr) const;

    // The entry at an ordinal, or null outside 0 .. entries-1.
    PHashTableEntry * EntryAt(PINDEX ordinal, PINDEX * bucketIndex = nullptr) const;

    // The first entry (in ordinal order) whose data is that very pointer.
    PHashTableEntry * FindData(const PObject * data, PINDEX * bucketIndex) const;

    // Ordinal of the first entry whose key (or data) is the object itself,
    // or compares EqualTo it when byValue; PMaxIndex when none.
    PINDEX IndexOf(const PObject & obj, bool matchKeys, bool byValue) const;

    // Unlinks an entry of the bucket, deleting its key when asked to, and
    // answers its data. A bucket left empty is freed.
    PObject * RemoveEntry(PINDEX bucketIndex, PHashTableEntry * entry, bool deleteKey);

    // Empties every bucket, deleting keys and data when asked to.
    void RemoveAll(bool deleteKeys, bool deleteData);

  private:
    size_t BucketArrayBytes() const { return sizeof(PHashTableBucket *) * static_cast<size_t>(bucketCount); }

    PHashTableBucket ** buckets;
    PINDEX bucketCount;
};


class PHashTable : public PCollection
{
  PCLASSINFO(PHashTable, PCollection)

  public:
    explicit PHashTable(PINDEX bucketCount = PHashTableDefaultBuckets);
    PHashTable(const PHashTable & table);
    PHashTable & operator=(const PHashTable & table);
    ~PHashTable() override;

    // Tables compare by identity of their contents, never by the contents:
    // EqualTo when sharing one block, else ordered by the blocks' addresses.
    Comparison Compare(const PObject & obj) const override;

    // A shared table takes a private copy holding clones of keys and data.
    bool MakeUnique() override;

    // The size of a table is its entry count; it cannot be set.
    bool SetSize(PINDEX newSize) override;

    void AssignContents(const PContainer & cont) override;

    bool ContainsKey(const PObject & key) const;

    // Key or data of the entry at an ordinal; null outside 0 .. count-1
    // (data is also null in sets).
    PObject * GetKeyAt(PINDEX index) const;
    PObject * GetDataAt(PINDEX index) const;

    // Calls visit(key, data) for every entry in ordinal order, which by
    // ordinal would walk the buckets again for each entry. The visitor must
    // leave the table as it is.
    template <class Visit>
    void VisitEntries(Visit visit) const
    {
      for (PINDEX i = 0; i < hashTable->GetBucketCount(); ++i) {
        const PHashTableBucket * bucket = hashTable->GetBucket(i);
        if (bucket == nullptr)
          continue;
        for (const PHashTableEntry * entry = bucket->First(); entry != bucket->End(); entry = entry->next)
          visit(*entry->key, entry->data);
      }
    }

  protected:
    void DestroyContents() override;

    // Cloning constructor: a private table with clones of keys and data.
    PHashTable(int dummy, const PHashTable * table);

    // A new table with the source's bucket count holding clones of every key
    // and data in the same buckets and order (keys are not hashed again).
    void CloneContents(const PHashTable * table);

    // Frees the table, deleting the data when the collection owns its objects
    // and the keys when asked to.
    void DestroyTable(bool deleteKeys);

    PHashTableInfo * hashTable;
};


// Maps keys to objects. A dictionary owns its keys: each stored key is a
// clone of the key it was given. Its data objects are deleted on removal,
// replacement and destruction unless DisallowDeleteObjects was called.
class PAbstractDictionary : public PHashTable
{
  PCLASSINFO(PAbstractDictionary, PHashTable)

  public:
    explicit PAbstractDictionary(PINDEX bucketCount = PHashTableDefaultBuckets);
    PAbstractDictionary(const PAbstractDictionary & dict) : PHashTable(dict) { }
    PAbstractDictionary & operator=(const PAbstractDictionary & dict)
      { AssignContents(dict); return *this; }

    // key=data for every entry in ordinal order, separated by the stream's
    // fill character; a fill of space gives one line per entry, each line
    // ended by a newline.
    void PrintOn(std::ostream & strm) const override;

    // A dictionary has no place for an object without a key: nothing is
    // stored (the object stays the caller's) and the answer is PMaxIndex.
    PINDEX Append(PObject * obj) override;

    // The before object is taken as the key: SetAt(before, obj); answers 0.
    PINDEX Insert(const PObject & before, PObject * obj) override;

    // Stores the object under the key at that ordinal; answers the index, or
    // PMaxIndex (nothing stored) when there is no such entry.
    PINDEX InsertAt(PINDEX index, PObject * obj) override;

    // Removes the entry whose data is that very object (RemoveObject).
    bool Remove(const PObject * obj) override;

    // Removes the entry at the ordinal; answers its data, or null when there
    // was none or when the dictionary deleted it.
    PObject * RemoveAt(PINDEX index) override;

    // Removes every entry as RemoveAt of the first one until none is left
    // would, in one walk of the table.
    void RemoveAll() override;

    // Stores the object under the key at that ordinal; false when none.
    bool SetAt(PINDEX index, PObject * obj) override;

    // The data at the ordinal, or null.
    PObject * GetAt(PINDEX index) const override;

    // Ordinal of the entry whose data is that very object, or PMaxIndex.
    PINDEX FindObjectIndex(const PObject * obj) const override;

    // Ordinal of the first entry whose data compares EqualTo, or PMaxIndex.
    PINDEX FindValueIndex(const PObject & value) const override;

    // SetAt(key at that ordinal, obj); false when there is no such entry.
    virtual bool SetDataAt(PINDEX index, PObject * obj);

    // Stores the object under the key, replacing (and, when owning, deleting)
    // a previous one; a null object removes the key. Answers true, or false
    // only when the key cannot be cloned (nothing stored).
    virtual bool SetAt(const PObject & key, PObject * obj);

    // The data of a key that is present; a key that is absent gives a plain
    // PObject that stands for nothing.
    virtual PObject & GetRefAt(const PObject & key) const;

    // The data for the key, or null.
    virtual PObject * GetAt(const PObject & key) const;

    // Removes the entry whose data is that very object, deleting the object
    // when the dictionary owns it. False for null or when not found.
    virtual bool RemoveObject(const PObject * obj);

  protected:
    PAbstractDictionary(int dummy, const PAbstractDictionary * dict) : PHashTable(dummy, dict) { }

    // Answer of a typed RemoveAt(key) in an owning dictionary when the key was
    // present: the data is gone and this non-null marker only says so. Never
    // dereference it.
    static PObject * RemovedMarker() { return reinterpret_cast<PObject *>(~static_cast<uintptr_t>(0)); }

    // GetAt(key), then SetAt(key, null): the data taken out, or null when the
    // key was absent, or RemovedMarker() when the dictionary deleted it.
    PObject * RemoveKey(const PObject & key);
};


// Typed dictionary; every instance answers the class name "PDictionary".
// Its GetAt, SetAt and RemoveAt take keys (an integer converts to a
// POrdinalKey or PString key); GetKeyAt and GetDataAt reach entries by ordinal.
template <class K, class D>
class PDictionary : public PAbstractDictionary
{
  PCLASSINFO_TEMPLATE(PDictionary, PAbstractDictionary)

  public:
    explicit PDictionary(PINDEX bucketCount = PHashTableDefaultBuckets)
      : PAbstractDictionary(bucketCount) { }
    PDictionary(const PDictionary & dict) : PAbstractDictionary(dict) { }
    PDictionary & operator=(const PDictionary & dict) { AssignContents(dict); return *this; }

    PObject * Clone() const override { return new PDictionary(0, this); }

    // The data taken out for the key, or null when absent. When the
    // dictionary deletes its objects the data has been deleted and the
    // answer only tells whether the key was present (a marker, never to be
    // dereferenced).
    D * RemoveAt(const K & key) { return static_cast<D *>(RemoveKey(key)); }

    bool SetAt(const K & key, D * obj) { return PAbstractDictionary::SetAt(key, obj); }

    // The data for the key, or null.
    D * GetAt(const K & key) const { return static_cast<D *>(PAbstractDictionary::GetAt(key)); }

    bool Contains(const K & key) const { return ContainsKey(key); }

    // The key at an ordinal; an empty key outside 0 .. count-1.
    const K & GetKeyAt(PINDEX index) const
    {
      const PObject * key = PHashTable::GetKeyAt(index);
      if (key != nullptr)
        return static_cast<const K &>(*key);
      static const K none;
      return none;
    }

    // The data at an ordinal, or null.
    D * GetDataAt(PINDEX index) const { return static_cast<D *>(PHashTable::GetDataAt(index)); }

  protected:
    PDictionary(int dummy, const PDictionary * dict) : PAbstractDictionary(dummy, dict) { }
};


// Holds objects without data; no two elements compare EqualTo. The set's
// delete-objects flag also decides whether its elements (the keys) are
// deleted.
class PAbstractSet : public PHashTable
{
  PCLASSINFO(PAbstractSet, PHashTable)

  public:
    PAbstractSet();
    PAbstractSet(const PAbstractSet & set) : PHashTable(set) { }
    PAbstractSet & operator=(const PAbstractSet & set) { AssignContents(set); return *this; }
    ~PAbstractSet() override;

    // PMaxIndex when an equal element is already there (the offered object
    // is then deleted when the set owns its objects, unless it is that very
    // element); otherwise the element's position within its bucket.
    PINDEX Append(PObject * obj) override;

    // Each is Append, ignoring the position.
    PINDEX Insert(const PObject & before, PObject * obj) override;
    PINDEX InsertAt(PINDEX index, PObject * obj) override;
    bool SetAt(PINDEX index, PObject * obj) override;

    // Removes the element equal to the object.
    bool Remove(const PObject * obj) override;

    // The element at the ordinal, taken out; null when there is none or when
    // the set deleted it.
    PObject * RemoveAt(PINDEX index) override;

    // Removes every element as RemoveAt of the first one until none is left
    // would, in one walk of the table.
    void RemoveAll() override;

    // The element at the ordinal, or null.
    PObject * GetAt(PINDEX index) const override;

    // Ordinal of that very element, or of the first equal one; PMaxIndex
    // when none.
    PINDEX FindObjectIndex(const PObject * obj) const override;
    PINDEX FindValueIndex(const PObject & value) const override;

  protected:
    void DestroyContents() override;

    PAbstractSet(int dummy, const PAbstractSet * set) : PHashTable(dummy, set) { }

    // Removes the entry, deleting the element when the set owns it.
    void RemoveElement(PINDEX bucketIndex, PHashTableEntry * entry);
};


// Typed set; every instance answers the class name "PSet".
template <class T>
class PSet : public PAbstractSet
{
  PCLASSINFO_TEMPLATE(PSet, PAbstractSet)

  public:
    PSet() { }
    PSet(const PSet & set) : PAbstractSet(set) { }
    PSet & operator=(const PSet & set) { AssignContents(set); return *this; }

    PObject * Clone() const override { return new PSet(0, this); }

    // The element at the ordinal, or null.
    T * GetElementAt(PINDEX index) const { return static_cast<T *>(PAbstractSet::GetAt(index)); }

    // Adds the element (owned by the set when it deletes its objects).
    void Include(T * obj) { Append(obj); }
    // Removes the element equal to the object.
    void Exclude(const T & obj) { Remove(&obj); }
    bool Contains(const T & obj) const { return ContainsKey(obj); }

  protected:
    PSet(int dummy, const PSet * set) : PAbstractSet(dummy, set) { }
};


// An integer that can be a key: ordered as a signed number, hashed as itself.
class POrdinalKey : public PObject
{
  PCLASSINFO(POrdinalKey, PObject)

  public:
    POrdinalKey(PINDEX newKey = 0) : theKey(newKey) { }
    POrdinalKey & operator=(PINDEX newKey) { theKey = newKey; return *this; }

    Comparison Compare(const PObject & obj) const override;
    PINDEX HashValue() const override { return theKey; }
    void PrintOn(std::ostream & strm) const override;
    PObject * Clone() const override { return new POrdinalKey(theKey); }

    operator PINDEX() const { return theKey; }

  private:
    PINDEX theKey;
};
