/*
 * Implements the array-backed collection: a PBaseArray of object pointers held through theArray,
 * shared with copies through the container's reference block, which also carries the deleteObjects
 * flag. Replacing in SetAt, RemoveAt, shrinking in SetSize and DestroyContents each check
 * DeletesObjects before deleting an object, so turning that flag off hands ownership back to the
 * caller. MakeUnique and the cloning constructor both go through CloneContents to give an array
 * its own entries holding cloned objects.
 */
#include "pbase/core/string/objarray.h"

#include <ostream>

// ---------------------------------------------------------------- PCollection

void PCollection::PrintOn(std::ostream & strm) const
{
  // The fill character doubles as the separator, and a space means none. With fill ',' and entries
  // A, null, B the output is A,,B, because a null entry still gets its separator.
  const char separator = strm.fill();
  const std::streamsize width = strm.width();
  for (PINDEX i = 0; i < GetSize(); ++i) {
    if (i > 0 && separator != ' ')
      strm.put(separator);
    const PObject * obj = GetAt(i);
    if (obj != nullptr) {
      // The saved width is set again before each object, so that every entry is padded and not
      // only the first.
      if (separator != ' ')
        strm.width(width);
      obj->PrintOn(strm);
    }
  }
  if (separator == '\n')
    strm.put('\n');
}

void PCollection::RemoveAll()
{
  // This is the generic way for collections without a faster one; each RemoveAt(0) may delete an
  // owned object.
  while (GetSize() > 0)
    RemoveAt(0);
}

bool PCollection::SetDeleteObjects(bool deleteObjects)
{
  // Without a reference block there is no flag to change, and false is answered as the previous
  // setting.
  if (reference == nullptr)
    return false;
  const bool previous = reference->deleteObjects;
  reference->deleteObjects = deleteObjects;
  return previous;
}

PINDEX PCollection::AppendString(const PString & str)
{
  return Append(str.Clone());
}

Comparison PCollection::CompareEntries(const PObject * a, const PObject * b)
{
  // Two nulls are EqualTo; a single null orders before the object.
  if (a == nullptr || b == nullptr)
    return a == b ? EqualTo : (a == nullptr ? LessThan : GreaterThan);
  return a->Compare(*b);
}

// ---------------------------------------------------------------- PArrayObjects

PArrayObjects::PArrayObjects(PINDEX initialSize)
  : theArray(new PBaseArray<PObject *>(initialSize))
{
}

PArrayObjects::PArrayObjects(const PArrayObjects & array)
  : PCollection(array), theArray(array.theArray)
{
}

PArrayObjects::PArrayObjects(int dummy, const PArrayObjects * array)
  : PCollection(dummy, array), theArray(nullptr)
{
  CloneContents(array);
}

PArrayObjects & PArrayObjects::operator=(const PArrayObjects & array)
{
  AssignContents(array);
  return *this;
}

PArrayObjects::~PArrayObjects()
{
  ReleaseReference();
}

void PArrayObjects::DestroyContents()
{
  if (theArray == nullptr)
    return;
  if (DeletesObjects()) {
    for (PINDEX i = 0; i < theArray->GetSize(); ++i)
      delete theArray->GetAt(i);
  }
  delete theArray;
  theArray = nullptr;
}

void PArrayObjects::AssignContents(const PContainer & cont)
{
  // Anything that is not an array of objects is ignored, and this array is left unchanged.
  const PArrayObjects * array = dynamic_cast<const PArrayObjects *>(&cont);
  if (array == nullptr)
    return;
  PCollection::AssignContents(cont);
  // The entry array is taken only when the base assignment now shares the source's reference
  // block, so the pointer and the reference stay paired.
  if (reference == array->reference)
    theArray = array->theArray;
}

void PArrayObjects::CloneContents(const PArrayObjects * array)
{
  // The source may be this array: read its entries before replacing them.
  const PBaseArray<PObject *> * source = array->theArray;
  const PINDEX size = source != nullptr ? source->GetSize() : 0;
  PBaseArray<PObject *> * entries = new PBaseArray<PObject *>(size);
  // Each entry gets its own clone and null entries stay null, so the new array keeps the source's
  // size and positions.
  for (PINDEX i = 0; i < entries->GetSize(); ++i) {
    const PObject * obj = source->GetAt(i);
    if (obj != nullptr)
      entries->SetAt(i, obj->Clone());
  }
  theArray = entries;
}

bool PArrayObjects::MakeUnique()
{
  // A true answer from the base keeps the current entries; otherwise this array clones the objects
  // into entries of its own.
  if (PCollection::MakeUnique())
    return true;
  CloneContents(this);
  return false;
}

Comparison PArrayObjects::Compare(const PObject & obj) const
{
  const PArrayObjects * other = dynamic_cast<const PArrayObjects *>(&obj);
  if (other == nullptr)
    return PCollection::Compare(obj);

  const PINDEX size = GetSize();
  const PINDEX otherSize = other->GetSize();
  // Sizes 3 and 2 with equal first two entries answer LessThan, because the longer array is the
  // lesser. Sizes 2 and 3 fall through to GreaterThan.
  for (PINDEX i = 0; i < size; ++i) {
    if (i >= otherSize)
      return LessThan;
    const Comparison result = CompareEntries(theArray->GetAt(i), other->theArray->GetAt(i));
    if (result != EqualTo)
      return result;
  }
  return size < otherSize ? GreaterThan : EqualTo;
}

PINDEX PArrayObjects::GetSize() const
{
  return theArray != nullptr ? theArray->GetSize() : 0;
}

bool PArrayObjects::SetSize(PINDEX newSize)
{
  if (theArray == nullptr)
    return false;
  if (newSize < 0)
    newSize = 0;
  if (DeletesObjects()) {
    // Walks down from the last entry to newSize, deleting and clearing each dropped object before
    // the block shrinks; growing skips the loop. Going from size 5 to size 2 deletes entries 4, 3
    // and 2.
    for (PINDEX i = theArray->GetSize() - 1; i >= newSize; --i) {
      delete theArray->GetAt(i);
      theArray->SetAt(i, nullptr);
    }
  }
  return theArray->SetSize(newSize);
}

PObject * PArrayObjects::GetAt(PINDEX index) const
{
  if (theArray == nullptr || index < 0 || index == PMaxIndex)
    return nullptr;
  // The array grows to hold the index, so reading index 9 of a 3-entry array leaves it with 10
  // entries, the new ones null.
  theArray->SetMinSize(index + 1);
  return theArray->GetAt(index);
}

bool PArrayObjects::SetAt(PINDEX index, PObject * obj)
{
  if (theArray == nullptr || index < 0 || index == PMaxIndex || !theArray->SetMinSize(index + 1))
    return false;
  PObject * previous = theArray->GetAt(index);
  // Storing the object already held must not delete it.
  if (previous == obj)
    return true;
  theArray->SetAt(index, obj);
  if (previous != nullptr && DeletesObjects())
    delete previous;
  return true;
}

PINDEX PArrayObjects::Append(PObject * obj)
{
  const PINDEX index = GetSize();
  return SetAt(index, obj) ? index : PMaxIndex;
}

PINDEX PArrayObjects::InsertAt(PINDEX index, PObject * obj)
{
  if (theArray == nullptr || index < 0 || index == PMaxIndex)
    return PMaxIndex;

  const PINDEX oldSize = GetSize();
  // The array grows by one, or to index + 1 when the index is past the end. Inserting at 5 into 3
  // entries gives 6 entries, with 3 and 4 null and the shift loop doing nothing. Inserting at 1
  // moves entries 2 and 1 up before storing.
  if (!theArray->SetSize((index > oldSize ? index : oldSize) + 1))
    return PMaxIndex;
  PObject ** entries = theArray->GetPointer();
  for (PINDEX i = oldSize; i > index; --i)
    entries[i] = entries[i - 1];
  entries[index] = obj;
  return index;
}

PINDEX PArrayObjects::Insert(const PObject & before, PObject * obj)
{
  const PINDEX index = FindObjectIndex(&before);
  // A before object that is not in the array appends; it is looked up by identity, not by value.
  return index != PMaxIndex ? InsertAt(index, obj) : Append(obj);
}

PObject * PArrayObjects::RemoveAt(PINDEX index)
{
  const PINDEX size = GetSize();
  if (index < 0 || index >= size)
    return nullptr;

  PObject ** entries = theArray->GetPointer();
  PObject * obj = entries[index];
  for (PINDEX i = index; i < size - 1; ++i)
    entries[i] = entries[i + 1];
  // After the shift the last slot repeats its neighbour's pointer, so it is cleared before the
  // block shrinks.
  entries[size - 1] = nullptr;
  theArray->SetSize(size - 1);

  // An owned object is deleted here, so the caller gets null instead of the removed pointer.
  if (obj != nullptr && DeletesObjects()) {
    delete obj;
    return nullptr;
  }
  return obj;
}

bool PArrayObjects::Remove(const PObject * obj)
{
  const PINDEX index = FindObjectIndex(obj);
  if (index == PMaxIndex)
    return false;
  RemoveAt(index);
  return true;
}

void PArrayObjects::RemoveAll()
{
  // SetSize(0) deletes owned objects from the last entry down.
  SetSize(0);
}

PINDEX PArrayObjects::FindObjectIndex(const PObject * obj) const
{
  if (obj == nullptr)
    return PMaxIndex;
  for (PINDEX i = 0; i < GetSize(); ++i) {
    if (theArray->GetAt(i) == obj)
      return i;
  }
  return PMaxIndex;
}

PINDEX PArrayObjects::FindValueIndex(const PObject & value) const
{
  for (PINDEX i = 0; i < GetSize(); ++i) {
    const PObject * obj = theArray->GetAt(i);
    // The entry's Compare is called with the value, so the entry's class decides equality.
    if (obj != nullptr && obj->Compare(value) == EqualTo)
      return i;
  }
  return PMaxIndex;
}
