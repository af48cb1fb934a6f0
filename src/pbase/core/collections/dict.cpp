/*
 * Implements hash tables of PObject keys and data, and the dictionary and set built on them.
 * PHashTableInfo holds a fixed number of buckets; each bucket is created on its first insert and
 * deleted when it empties, and is a circular doubly linked list around a sentinel entry. Copies of
 * a PHashTable that share a reference also share one PHashTableInfo, and a copy that must become
 * unique clones every key and data object. Positions (ordinals) run through the buckets in bucket
 * order, then list order, so any insert or removal can shift them. A dictionary stores its own
 * clone of each key, while a set stores the element itself as the key with no data.
 */
#include "pbase/core/collections/dict.h"

#include <cstring>
#include <ostream>

// ---------------------------------------------------------------------------
// PHashTableBucket

PHashTableBucket::PHashTableBucket()
  : count(0)
{
  // The sentinel holds no key or data; an empty list is the sentinel linked to itself, so loops
  // run from its next back round to it.
  sentinel.key = sentinel.data = nullptr;
  sentinel.next = sentinel.prev = &sentinel;
}

PHashTableBucket::~PHashTableBucket()
{
  // Frees only the entries: keys and data are left alone, and owners delete them beforehand
  // through RemoveAll with the flags set.
  RemoveAll(false, false);
}

PINDEX PHashTableBucket::Append(PObject * key, PObject * data)
{
  // Links the entry just before the sentinel, at the end of the list, and returns its position
  // within this bucket, which is the count before the increment.
  PHashTableEntry * entry = new PHashTableEntry{ key, data, &sentinel, sentinel.prev };
  sentinel.prev->next = entry;
  sentinel.prev = entry;
  return count++;
}

PHashTableEntry * PHashTableBucket::Find(const PObject & key) const
{
  // Linear scan with Compare; the first stored key that compares EqualTo wins.
  for (PHashTableEntry * entry = First(); entry != End(); entry = entry->next) {
    if (entry->key->Compare(key) == EqualTo)
      return entry;
  }
  return nullptr;
}

PHashTableEntry * PHashTableBucket::EntryAt(PINDEX position) const
{
  if (position < 0 || position >= count)
    return nullptr;

  PHashTableEntry * entry;
  // Walks from the nearer end: with count 5 and position 3 it starts at the last entry with
  // position 5-1-3 = 1 and steps back once.
  if (position < count / 2) {
    for (entry = sentinel.next; position > 0; --position)
      entry = entry->next;
  }
  else {
    for (entry = sentinel.prev, position = count - 1 - position; position > 0; --position)
      entry = entry->prev;
  }
  return entry;
}

void PHashTableBucket::Unlink(PHashTableEntry * entry)
{
  // Only the entry is freed, so key and data pointers read beforehand stay valid for the caller.
  entry->prev->next = entry->next;
  entry->next->prev = entry->prev;
  delete entry;
  --count;
}

void PHashTableBucket::RemoveAll(bool deleteKeys, bool deleteData)
{
  PHashTableEntry * entry = sentinel.next;
  while (entry != &sentinel) {
    PHashTableEntry * next = entry->next;
    if (deleteKeys)
      delete entry->key;
    if (deleteData)
      delete entry->data;
    delete entry;
    entry = next;
  }
  sentinel.next = sentinel.prev = &sentinel;
  count = 0;
}


// ---------------------------------------------------------------------------
// PHashTableInfo

PHashTableInfo::PHashTableInfo(PINDEX count)
  : bucketCount(count > 0 ? count : 1)
{
  // The initialiser keeps bucketCount at least 1, so the modulo in BucketIndexOf never divides by
  // zero; zeroing the array makes every bucket null until a key lands in it.
  buckets = static_cast<PHashTableBucket **>(PBlockHeap::New(BucketArrayBytes()));
  std::memset(buckets, 0, BucketArrayBytes());
}

PHashTableInfo::~PHashTableInfo()
{
  // Deleting a null bucket does nothing; bucket destructors leave keys and data untouched.
  for (PINDEX i = 0; i < bucketCount; ++i)
    delete buckets[i];
  PBlockHeap::Free(buckets, BucketArrayBytes());
}

PINDEX PHashTableInfo::BucketIndexOf(const PObject & key) const
{
  // The unsigned cast keeps negative hashes in range; with 4 buckets, hash 10 picks bucket 2.
  return static_cast<PINDEX>(static_cast<unsigned>(key.HashValue()) % static_cast<unsigned>(bucketCount));
}

PINDEX PHashTableInfo::Append(PObject * key, PObject * data, PINDEX bucketIndex)
{
  // An out-of-range index such as -1 means the bucket is computed from the key; callers that just
  // ran Find pass its index to skip rehashing.
  if (bucketIndex < 0 || bucketIndex >= bucketCount)
    bucketIndex = BucketIndexOf(*key);
  if (buckets[bucketIndex] == nullptr)
    buckets[bucketIndex] = new PHashTableBucket;
  return buckets[bucketIndex]->Append(key, data);
}

PHashTableEntry * PHashTableInfo::Find(const PObject & key, PINDEX * bucketIndex) const
{
  // The index is stored even when no entry matches, so a caller can Append to the right bucket
  // straight after.
  const PINDEX index = BucketIndexOf(key);
  if (bucketIndex != nullptr)
    *bucketIndex = index;
  return buckets[index] != nullptr ? buckets[index]->Find(key) : nullptr;
}

PHashTableEntry * PHashTableInfo::EntryAt(PINDEX ordinal, PINDEX * bucketIndex) const
{
  if (ordinal < 0)
    return nullptr;

  // Ordinals count across buckets: with 2 entries in bucket 0, bucket 1 null and 3 in bucket 2,
  // ordinal 3 becomes 1 after bucket 0 and selects the second entry of bucket 2.
  for (PINDEX i = 0; i < bucketCount; ++i) {
    if (buckets[i] == nullptr)
      continue;
    if (ordinal < buckets[i]->GetCount()) {
      if (bucketIndex != nullptr)
        *bucketIndex = i;
      return buckets[i]->EntryAt(ordinal);
    }
    ordinal -= buckets[i]->GetCount();
  }
  return nullptr;
}

PHashTableEntry * PHashTableInfo::FindData(const PObject * data, PINDEX * bucketIndex) const
{
  // Matches data pointers by identity, not by value, scanning every bucket in order.
  for (PINDEX i = 0; i < bucketCount; ++i) {
    if (buckets[i] == nullptr)
      continue;
    for (PHashTableEntry * entry = buckets[i]->First(); entry != buckets[i]->End(); entry = entry->next) {
      if (entry->data == data) {
        *bucketIndex = i;
        return entry;
      }
    }
  }
  return nullptr;
}

PINDEX PHashTableInfo::IndexOf(const PObject & obj, bool matchKeys, bool byValue) const
{
  PINDEX before = 0;
  for (PINDEX i = 0; i < bucketCount; ++i) {
    const PHashTableBucket * bucket = buckets[i];
    if (bucket == nullptr)
      continue;
    PINDEX position = 0;
    for (PHashTableEntry * entry = bucket->First(); entry != bucket->End(); entry = entry->next, ++position) {
      const PObject * stored = matchKeys ? entry->key : entry->data;
      // byValue compares stored objects with Compare and skips null pointers; otherwise only the
      // same address matches. The result is the ordinal that EntryAt understands.
      if (byValue ? stored != nullptr && stored->Compare(obj) == EqualTo : stored == &obj)
        return before + position;
    }
    before += bucket->GetCount();
  }
  return PMaxIndex;
}

PObject * PHashTableInfo::RemoveEntry(PINDEX bucketIndex, PHashTableEntry * entry, bool deleteKey)
{
  // Key and data are read first because Unlink frees the entry.
  PObject * key = entry->key;
  PObject * data = entry->data;

  PHashTableBucket *& bucket = buckets[bucketIndex];
  bucket->Unlink(entry);
  // The reference updates the array slot itself, so an emptied bucket is deleted and its slot goes
  // back to null.
  if (bucket->GetCount() == 0) {
    delete bucket;
    bucket = nullptr;
  }

  if (deleteKey)
    delete key;
  // The data is handed back; whether to delete it is the caller's choice.
  return data;
}

void PHashTableInfo::RemoveAll(bool deleteKeys, bool deleteData)
{
  for (PINDEX i = 0; i < bucketCount; ++i) {
    if (buckets[i] != nullptr) {
      buckets[i]->RemoveAll(deleteKeys, deleteData);
      delete buckets[i];
      buckets[i] = nullptr;
    }
  }
}


// ---------------------------------------------------------------------------
// PHashTable

PHashTable::PHashTable(PINDEX bucketCount)
  : hashTable(new PHashTableInfo(bucketCount))
{
}

// Shares the other table's info; the PCollection copy shares its reference, and the two stay
// paired.
PHashTable::PHashTable(const PHashTable & table)
  : PCollection(table), hashTable(table.hashTable)
{
}

PHashTable::PHashTable(int dummy, const PHashTable * table)
  : PCollection(dummy, table), hashTable(nullptr)
{
  CloneContents(table);
}

PHashTable & PHashTable::operator=(const PHashTable & table)
{
  AssignContents(table);
  return *this;
}

PHashTable::~PHashTable()
{
  ReleaseReference();
}

void PHashTable::DestroyContents()
{
  DestroyTable(true);
}

void PHashTable::DestroyTable(bool deleteKeys)
{
  if (hashTable == nullptr)
    return;
  // Data objects go only when the collection owns its objects; keys follow the flag.
  hashTable->RemoveAll(deleteKeys, DeletesObjects());
  delete hashTable;
  hashTable = nullptr;
}

void PHashTable::AssignContents(const PContainer & cont)
{
  const PHashTable * table = dynamic_cast<const PHashTable *>(&cont);
  if (table == nullptr)
    return;
  PCollection::AssignContents(cont);
  // The info pointer follows only when PCollection has made the references shared; any other
  // container type is ignored.
  if (reference == table->reference)
    hashTable = table->hashTable;
}

Comparison PHashTable::Compare(const PObject & obj) const
{
  const PHashTable * other = dynamic_cast<const PHashTable *>(&obj);
  if (other == nullptr)
    return PCollection::Compare(obj);
  // Different references are ordered by address, which is arbitrary but stable while both exist;
  // contents are never compared.
  if (reference == other->reference)
    return EqualTo;
  return reinterpret_cast<uintptr_t>(reference) < reinterpret_cast<uintptr_t>(other->reference)
           ? LessThan : GreaterThan;
}

bool PHashTable::MakeUnique()
{
  // True when already unique; otherwise this copy gets its own clone and false is returned.
  if (PCollection::MakeUnique())
    return true;
  CloneContents(this);
  return false;
}

// The bucket count is fixed at construction, so a new size is ignored and success reported.
bool PHashTable::SetSize(PINDEX)
{
  return true;
}

void PHashTable::CloneContents(const PHashTable * table)
{
  // The source may be this table itself (MakeUnique): copy from its old info.
  const PHashTableInfo * source = table->hashTable;
  // The new info has the same bucket count, and each copy is appended to the same bucket index i
  // without rehashing.
  hashTable = new PHashTableInfo(source->GetBucketCount());

  PINDEX copied = 0;
  for (PINDEX i = 0; i < source->GetBucketCount(); ++i) {
    const PHashTableBucket * bucket = source->GetBucket(i);
    if (bucket == nullptr)
      continue;
    for (PHashTableEntry * entry = bucket->First(); entry != bucket->End(); entry = entry->next) {
      PObject * key = entry->key->Clone();
      if (key == nullptr)
        continue;  // a key without a copy cannot be looked up: left out
      // A null data pointer stays null instead of being cloned.
      hashTable->Append(key, entry->data != nullptr ? entry->data->Clone() : nullptr, i);
      ++copied;
    }
  }
  // The size counts only copied entries, so keys that failed to clone are not counted.
  reference->size = copied;
}

bool PHashTable::ContainsKey(const PObject & key) const
{
  return hashTable->Find(key) != nullptr;
}

PObject * PHashTable::GetKeyAt(PINDEX index) const
{
  // The index is an ordinal across all buckets, as in PHashTableInfo::EntryAt.
  const PHashTableEntry * entry = hashTable->EntryAt(index);
  return entry != nullptr ? entry->key : nullptr;
}

PObject * PHashTable::GetDataAt(PINDEX index) const
{
  const PHashTableEntry * entry = hashTable->EntryAt(index);
  return entry != nullptr ? entry->data : nullptr;
}


// ---------------------------------------------------------------------------
// PAbstractDictionary

PAbstractDictionary::PAbstractDictionary(PINDEX bucketCount)
  : PHashTable(bucketCount)
{
}

void PAbstractDictionary::PrintOn(std::ostream & strm) const
{
  // The stream's fill character separates entries; the default space becomes a newline, so fill
  // ',' prints "a=1,b=2" while the default prints one pair per line.
  char separator = strm.fill();
  if (separator == ' ')
    separator = '\n';

  bool first = true;
  for (PINDEX i = 0; i < hashTable->GetBucketCount(); ++i) {
    const PHashTableBucket * bucket = hashTable->GetBucket(i);
    if (bucket == nullptr)
      continue;
    for (PHashTableEntry * entry = bucket->First(); entry != bucket->End(); entry = entry->next) {
      if (!first)
        strm << separator;
      first = false;
      strm << *entry->key << '=';
      if (entry->data != nullptr)
        strm << *entry->data;
    }
  }

  // Newline separation also ends the output with a newline.
  if (separator == '\n')
    strm << '\n';
}

PINDEX PAbstractDictionary::Append(PObject *)
{
  // An object without a key cannot be stored, so nothing is added.
  return PMaxIndex;
}

PINDEX PAbstractDictionary::Insert(const PObject & before, PObject * obj)
{
  // before is used as the key; the result is 0 whatever happened.
  SetAt(before, obj);
  return 0;
}

PINDEX PAbstractDictionary::InsertAt(PINDEX index, PObject * obj)
{
  // Replaces the data at an existing position; nothing new is added.
  return SetDataAt(index, obj) ? index : PMaxIndex;
}

bool PAbstractDictionary::Remove(const PObject * obj)
{
  // Matches by data pointer identity, not by value.
  return RemoveObject(obj);
}

PObject * PAbstractDictionary::RemoveAt(PINDEX index)
{
  PObject * key = GetKeyAt(index);
  if (key == nullptr)
    return nullptr;
  PObject * data = GetDataAt(index);
  SetAt(*key, nullptr);  // deletes the stored key, and the data when owning
  return DeletesObjects() ? nullptr : data;
}

void PAbstractDictionary::RemoveAll()
{
  // Keys are always deleted because the dictionary stores its own clones of them.
  hashTable->RemoveAll(true, DeletesObjects());
  reference->size = 0;
}

bool PAbstractDictionary::SetAt(PINDEX index, PObject * obj)
{
  return SetDataAt(index, obj);
}

PObject * PAbstractDictionary::GetAt(PINDEX index) const
{
  return GetDataAt(index);
}

PINDEX PAbstractDictionary::FindObjectIndex(const PObject * obj) const
{
  return obj != nullptr ? hashTable->IndexOf(*obj, false, false) : PMaxIndex;
}

PINDEX PAbstractDictionary::FindValueIndex(const PObject & value) const
{
  return hashTable->IndexOf(value, false, true);
}

bool PAbstractDictionary::SetDataAt(PINDEX index, PObject * obj)
{
  const PObject * key = GetKeyAt(index);
  // False when the index is out of range; a null obj removes that entry.
  return key != nullptr && SetAt(*key, obj);
}

bool PAbstractDictionary::SetAt(const PObject & key, PObject * obj)
{
  PINDEX bucketIndex;
  // bucketIndex is kept for the Append below when the key is new.
  PHashTableEntry * entry = hashTable->Find(key, &bucketIndex);

  // A null object means removal, which reports true even when the key was absent.
  if (obj == nullptr) {
    if (entry != nullptr) {
      PObject * old = hashTable->RemoveEntry(bucketIndex, entry, true);
      --reference->size;
      if (DeletesObjects())
        delete old;
    }
    return true;
  }

  if (entry != nullptr) {
    PObject * old = entry->data;
    entry->data = obj;
    // Storing the same object again must not delete it.
    if (DeletesObjects() && old != obj)
      delete old;
    return true;
  }

  // A key whose Clone returns null gives false, with obj neither stored nor deleted.
  PObject * storedKey = key.Clone();
  if (storedKey == nullptr)
    return false;
  hashTable->Append(storedKey, obj, bucketIndex);
  ++reference->size;
  return true;
}

PObject & PAbstractDictionary::GetRefAt(const PObject & key) const
{
  PObject * data = GetAt(key);
  if (data != nullptr)
    return *data;
  // Every missing key returns this same shared default object.
  static PObject none;
  return none;
}

PObject * PAbstractDictionary::GetAt(const PObject & key) const
{
  const PHashTableEntry * entry = hashTable->Find(key);
  return entry != nullptr ? entry->data : nullptr;
}

bool PAbstractDictionary::RemoveObject(const PObject * obj)
{
  if (obj == nullptr)
    return false;

  PINDEX bucketIndex;
  PHashTableEntry * entry = hashTable->FindData(obj, &bucketIndex);
  if (entry == nullptr)
    return false;

  PObject * data = hashTable->RemoveEntry(bucketIndex, entry, true);
  --reference->size;
  if (DeletesObjects())
    delete data;
  return true;
}

PObject * PAbstractDictionary::RemoveKey(const PObject & key)
{
  // Data is read first because SetAt may delete it.
  PObject * data = GetAt(key);
  SetAt(key, nullptr);
  // An owned, now deleted object is reported by RemovedMarker() in place of its pointer; null
  // means the key was absent or held null.
  if (data != nullptr && DeletesObjects())
    return RemovedMarker();
  return data;
}


// ---------------------------------------------------------------------------
// PAbstractSet

PAbstractSet::PAbstractSet()
  : PHashTable(PHashTableDefaultBuckets)
{
}

PAbstractSet::~PAbstractSet()
{
  ReleaseReference();
}

void PAbstractSet::DestroyContents()
{
  // The elements are the keys: the set's ownership decides for them.
  DestroyTable(DeletesObjects());
}

PINDEX PAbstractSet::Append(PObject * obj)
{
  if (obj == nullptr)
    return PMaxIndex;

  PINDEX bucketIndex;
  // Duplicates are found by Compare, so an equal but distinct object is refused.
  const PHashTableEntry * entry = hashTable->Find(*obj, &bucketIndex);
  if (entry != nullptr) {
    // Offering the stored element again must not delete it.
    if (DeletesObjects() && entry->key != obj)
      delete obj;
    return PMaxIndex;
  }

  ++reference->size;
  // The element itself becomes the key, not a clone; the result is its position within the bucket,
  // not an ordinal across the table.
  return hashTable->Append(obj, nullptr, bucketIndex);
}

PINDEX PAbstractSet::Insert(const PObject &, PObject * obj)
{
  // The position argument is ignored: a set keeps no order of its own.
  return Append(obj);
}

PINDEX PAbstractSet::InsertAt(PINDEX, PObject * obj)
{
  return Append(obj);
}

bool PAbstractSet::SetAt(PINDEX, PObject * obj)
{
  // False when obj is null or an equal element is already stored.
  return Append(obj) != PMaxIndex;
}

bool PAbstractSet::Remove(const PObject * obj)
{
  if (obj == nullptr)
    return false;

  PINDEX bucketIndex;
  // Found by value through Compare, not by identity.
  PHashTableEntry * entry = hashTable->Find(*obj, &bucketIndex);
  if (entry == nullptr)
    return false;

  RemoveElement(bucketIndex, entry);
  return true;
}

PObject * PAbstractSet::RemoveAt(PINDEX index)
{
  PINDEX bucketIndex;
  PHashTableEntry * entry = hashTable->EntryAt(index, &bucketIndex);
  if (entry == nullptr)
    return nullptr;

  PObject * element = entry->key;
  RemoveElement(bucketIndex, entry);
  // An owned element has just been deleted, so null is returned instead.
  return DeletesObjects() ? nullptr : element;
}

void PAbstractSet::RemoveAll()
{
  // Elements are keys, deleted only when the set owns them; there is no data.
  hashTable->RemoveAll(DeletesObjects(), false);
  reference->size = 0;
}

PObject * PAbstractSet::GetAt(PINDEX index) const
{
  return GetKeyAt(index);
}

PINDEX PAbstractSet::FindObjectIndex(const PObject * obj) const
{
  return obj != nullptr ? hashTable->IndexOf(*obj, true, false) : PMaxIndex;
}

PINDEX PAbstractSet::FindValueIndex(const PObject & value) const
{
  return hashTable->IndexOf(value, true, true);
}

void PAbstractSet::RemoveElement(PINDEX bucketIndex, PHashTableEntry * entry)
{
  // The key is the element, so ownership decides whether it is deleted.
  hashTable->RemoveEntry(bucketIndex, entry, DeletesObjects());
  --reference->size;
}


// ---------------------------------------------------------------------------
// POrdinalKey

Comparison POrdinalKey::Compare(const PObject & obj) const
{
  const POrdinalKey * other = dynamic_cast<const POrdinalKey *>(&obj);
  // Objects of other types fall back to PObject::Compare.
  if (other == nullptr)
    return PObject::Compare(obj);
  if (theKey < other->theKey)
    return LessThan;
  return theKey > other->theKey ? GreaterThan : EqualTo;
}

void POrdinalKey::PrintOn(std::ostream & strm) const
{
  strm << theKey;
}
