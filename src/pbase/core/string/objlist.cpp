/*
 * Implements the linked-list collection: a chain of PListElement nodes whose head and tail live in
 * a PListInfo shared by copies, while the entry count lives in the container's reference block.
 * LinkBefore, LinkAfter and Unlink are the only steps here that change links and that count. The
 * public operations first find an element, by index through FindElementAt or by identity through
 * FindElementHolding, and then call them. Unlink and StoreObject decide whether to delete objects
 * through DeletesObjects, so ownership follows the shared flag.
 */
#include "pbase/core/string/objlist.h"

PAbstractList::PAbstractList()
  : info(new PListInfo)
{
}

PAbstractList::PAbstractList(const PAbstractList & list)
  : PCollection(list), info(list.info)
{
}

PAbstractList::PAbstractList(int dummy, const PAbstractList * list)
  : PCollection(dummy, list), info(nullptr)
{
  CloneContents(list);
}

PAbstractList & PAbstractList::operator=(const PAbstractList & list)
{
  AssignContents(list);
  return *this;
}

PAbstractList::~PAbstractList()
{
  ReleaseReference();
}

void PAbstractList::DestroyContents()
{
  if (info == nullptr)
    return;
  // Unlinking from the head one element at a time frees each element, deletes owned objects and
  // brings the count to zero before the chain record is deleted.
  while (info->head != nullptr)
    Unlink(info->head);
  delete info;
  info = nullptr;
}

void PAbstractList::AssignContents(const PContainer & cont)
{
  const PAbstractList * list = dynamic_cast<const PAbstractList *>(&cont);
  if (list == nullptr)
    return;
  PCollection::AssignContents(cont);
  // The chain is taken only when the base assignment now shares the source's reference block,
  // which keeps the chain and the count paired.
  if (reference == list->reference)
    info = list->info;
}

void PAbstractList::CloneContents(const PAbstractList * list)
{
  // The source may be this list: walk its old chain while building the new one.
  const PListElement * element = list->info != nullptr ? list->info->head : nullptr;
  info = new PListInfo;
  // The count restarts at zero because each LinkBefore below adds one. The walk uses the element
  // taken from the source before info was replaced.
  reference->size = 0;
  for (; element != nullptr; element = element->next)
    LinkBefore(nullptr, element->data != nullptr ? element->data->Clone() : nullptr);
}

bool PAbstractList::MakeUnique()
{
  if (PCollection::MakeUnique())
    return true;
  CloneContents(this);
  return false;
}

// Nothing changes here, because the count follows only the links.
bool PAbstractList::SetSize(PINDEX)
{
  return true;
}

Comparison PAbstractList::Compare(const PObject & obj) const
{
  const PAbstractList * other = dynamic_cast<const PAbstractList *>(&obj);
  if (other == nullptr)
    return PCollection::Compare(obj);

  const PListElement * mine = GetHeadElement();
  const PListElement * theirs = other->GetHeadElement();
  for (; mine != nullptr && theirs != nullptr; mine = mine->next, theirs = theirs->next) {
    const Comparison result = CompareEntries(mine->data, theirs->data);
    if (result != EqualTo)
      return result;
  }
  return EqualTo;
}

PListElement * PAbstractList::FindElementAt(PINDEX index) const
{
  const PINDEX size = GetSize();
  if (info == nullptr || index < 0 || index >= size)
    return nullptr;

  PListElement * element;
  // The walk starts from the nearer end. In 10 entries, index 7 starts at the tail (index 9) and
  // steps back twice, while index 2 starts at the head and steps forward twice.
  if (index < size / 2) {
    element = info->head;
    for (PINDEX i = 0; i < index; ++i)
      element = element->next;
  }
  else {
    element = info->tail;
    for (PINDEX i = size - 1; i > index; --i)
      element = element->prev;
  }
  return element;
}

PListElement * PAbstractList::FindElementHolding(const PObject * obj) const
{
  if (obj == nullptr)
    return nullptr;
  for (PListElement * element = GetHeadElement(); element != nullptr; element = element->next) {
    if (element->data == obj)
      return element;
  }
  return nullptr;
}

PListElement * PAbstractList::LinkBefore(PListElement * position, PObject * obj)
{
  // Linking before no element means linking after the tail. On an empty list the tail is null, so
  // LinkAfter makes the element both head and tail.
  if (position == nullptr)
    return LinkAfter(info->tail, obj);

  PListElement * element = new PListElement{position->prev, position, obj};
  if (position->prev != nullptr)
    position->prev->next = element;
  else
    info->head = element;
  position->prev = element;
  ++reference->size;
  return element;
}

PListElement * PAbstractList::LinkAfter(PListElement * position, PObject * obj)
{
  PListElement * element;
  if (position == nullptr) {
    element = new PListElement{nullptr, info->head, obj};
    // An empty list has no head to point back to the new element, so the new element also becomes
    // the tail.
    if (info->head != nullptr)
      info->head->prev = element;
    else
      info->tail = element;
    info->head = element;
  }
  else {
    element = new PListElement{position, position->next, obj};
    // Linking after the last element makes the new one the tail.
    if (position->next != nullptr)
      position->next->prev = element;
    else
      info->tail = element;
    position->next = element;
  }
  ++reference->size;
  return element;
}

PObject * PAbstractList::Unlink(PListElement * element)
{
  // A missing neighbour means the element was at that end, so the head or tail moves to the other
  // neighbour.
  if (element->prev != nullptr)
    element->prev->next = element->next;
  else
    info->head = element->next;
  if (element->next != nullptr)
    element->next->prev = element->prev;
  else
    info->tail = element->prev;
  --reference->size;

  PObject * obj = element->data;
  delete element;
  // The element is freed before an owned object is deleted, and the caller then gets null.
  if (obj != nullptr && DeletesObjects()) {
    delete obj;
    return nullptr;
  }
  return obj;
}

void PAbstractList::StoreObject(PListElement * element, PObject * obj, bool deletePrevious)
{
  PObject * previous = element->data;
  // Storing the object already held returns early, so that object is not deleted.
  if (previous == obj)
    return;
  element->data = obj;
  if (deletePrevious && previous != nullptr && DeletesObjects())
    delete previous;
}

PINDEX PAbstractList::Append(PObject * obj)
{
  // The answer is the old size, which becomes the new element's index.
  if (obj == nullptr || info == nullptr)
    return PMaxIndex;
  const PINDEX index = GetSize();
  LinkBefore(nullptr, obj);
  return index;
}

PINDEX PAbstractList::InsertAt(PINDEX index, PObject * obj)
{
  if (obj == nullptr || info == nullptr || index < 0)
    return PMaxIndex;
  // An index past the end appends and answers the real index, so InsertAt(7, obj) on 3 entries
  // answers 3. On an empty list, InsertAt(0) also takes this path.
  if (index >= GetSize())
    return Append(obj);
  LinkBefore(FindElementAt(index), obj);
  return index;
}

PINDEX PAbstractList::Insert(const PObject & before, PObject * obj)
{
  if (obj == nullptr)
    return PMaxIndex;
  // FindObjectIndex answers PMaxIndex for a missing before object, which InsertAt treats as past
  // the end and appends.
  return InsertAt(FindObjectIndex(&before), obj);
}

PINDEX PAbstractList::Prepend(PObject * obj)
{
  return InsertAt(0, obj);
}

bool PAbstractList::Remove(const PObject * obj)
{
  PListElement * element = FindElementHolding(obj);
  if (element == nullptr)
    return false;
  Unlink(element);
  return true;
}

PObject * PAbstractList::RemoveAt(PINDEX index)
{
  PListElement * element = FindElementAt(index);
  // An index outside the list finds no element, so null is answered and nothing is removed.
  return element != nullptr ? Unlink(element) : nullptr;
}

PObject * PAbstractList::RemoveHead()
{
  PListElement * element = GetHeadElement();
  return element != nullptr ? Unlink(element) : nullptr;
}

PObject * PAbstractList::RemoveTail()
{
  PListElement * element = GetTailElement();
  return element != nullptr ? Unlink(element) : nullptr;
}

PObject * PAbstractList::GetAt(PINDEX index) const
{
  const PListElement * element = FindElementAt(index);
  return element != nullptr ? element->data : nullptr;
}

bool PAbstractList::SetAt(PINDEX index, PObject * obj)
{
  PListElement * element = FindElementAt(index);
  if (element == nullptr)
    return false;
  // SetAt never deletes the replaced object, even when the list owns it; ReplaceAt does.
  StoreObject(element, obj, false);
  return true;
}

bool PAbstractList::ReplaceAt(PINDEX index, PObject * obj)
{
  PListElement * element = FindElementAt(index);
  if (element == nullptr)
    return false;
  StoreObject(element, obj, true);
  return true;
}

PINDEX PAbstractList::FindObjectIndex(const PObject * obj) const
{
  if (obj == nullptr)
    return PMaxIndex;
  PINDEX index = 0;
  // The index counts the elements walked from the head, null entries included.
  for (const PListElement * element = GetHeadElement(); element != nullptr; element = element->next, ++index) {
    if (element->data == obj)
      return index;
  }
  return PMaxIndex;
}

PINDEX PAbstractList::FindValueIndex(const PObject & value) const
{
  PINDEX index = 0;
  for (const PListElement * element = GetHeadElement(); element != nullptr; element = element->next, ++index) {
    // Null objects are skipped, and the stored object's Compare decides equality.
    if (element->data != nullptr && element->data->Compare(value) == EqualTo)
      return index;
  }
  return PMaxIndex;
}
