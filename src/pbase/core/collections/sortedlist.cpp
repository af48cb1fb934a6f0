/*
 * Keeps a sorted collection in a red-black tree whose elements also record the size of their
 * subtree, so both the element at a position and the position of an element are found in
 * logarithmic time. PSortedListInfo owns the tree and a sentinel nil element that stands for every
 * missing child and for the root's parent. PAbstractSortedList wraps it as a PCollection whose
 * tree is shared between copies until MakeUnique clones it. Objects are ordered by Compare, with
 * equal objects kept in insertion order; positions given to callers are 0-based, while Select
 * takes 1-based ranks.
 */
#include "pbase/core/collections/sortedlist.h"

// ---------------------------------------------------------------------------
// PSortedListInfo

PSortedListInfo::PSortedListInfo()
  : root(&nil)
{
  // The sentinel points at itself and counts zero elements, so size sums and colour tests on
  // children need no null checks; being black, it serves as every black leaf.
  nil.parent = nil.left = nil.right = &nil;
  nil.data = nullptr;
  nil.subTreeSize = 0;
  nil.colour = PSortedListElement::Black;
}

PSortedListElement * PSortedListInfo::Insert(PObject * obj)
{
  // A new element is red with size 1: red adds no black to any path, so only a red-red pair can
  // need repair.
  PSortedListElement * z = new PSortedListElement{ &nil, &nil, &nil, obj, 1, PSortedListElement::Red };

  // Equal objects go to the right, after the ones already there.
  PSortedListElement * y = &nil;
  bool goLeft = false;
  for (PSortedListElement * x = root; x != &nil; x = goLeft ? x->left : x->right) {
    // Each ancestor on the path gains one before the element is linked, as the insert always
    // succeeds; rotations in InsertFixup recompute the sizes they move.
    ++x->subTreeSize;
    y = x;
    // Only LessThan goes left, so an object equal to stored ones lands after them: a second 5 goes
    // to the right of the first.
    goLeft = obj->Compare(*x->data) == LessThan;
  }

  z->parent = y;
  if (y == &nil)
    root = z;
  else if (goLeft)
    y->left = z;
  else
    y->right = z;

  InsertFixup(z);
  return z;
}

void PSortedListInfo::InsertFixup(PSortedListElement * z)
{
  // Repeats while the parent is also red. A red uncle is recoloured and the problem moves two
  // levels up; a black uncle is settled by one or two rotations, after which the parent is black
  // and the loop ends.
  while (z != root && z->parent->colour == PSortedListElement::Red) {
    PSortedListElement * grandparent = z->parent->parent;
    if (z->parent == grandparent->left) {
      PSortedListElement * uncle = grandparent->right;
      if (uncle->colour == PSortedListElement::Red) {
        z->parent->colour = PSortedListElement::Black;
        uncle->colour = PSortedListElement::Black;
        grandparent->colour = PSortedListElement::Red;
        z = grandparent;
      }
      else {
        if (z == z->parent->right) {
          z = z->parent;
          RotateLeft(z);
        }
        z->parent->colour = PSortedListElement::Black;
        z->parent->parent->colour = PSortedListElement::Red;
        RotateRight(z->parent->parent);
      }
    }
    else {
      PSortedListElement * uncle = grandparent->left;
      if (uncle->colour == PSortedListElement::Red) {
        z->parent->colour = PSortedListElement::Black;
        uncle->colour = PSortedListElement::Black;
        grandparent->colour = PSortedListElement::Red;
        z = grandparent;
      }
      else {
        if (z == z->parent->left) {
          z = z->parent;
          RotateRight(z);
        }
        z->parent->colour = PSortedListElement::Black;
        z->parent->parent->colour = PSortedListElement::Red;
        RotateLeft(z->parent->parent);
      }
    }
  }
  root->colour = PSortedListElement::Black;
}

void PSortedListInfo::Remove(PSortedListElement * z)
{
  if (z == &nil)
    return;

  // y is the element actually unlinked: z itself, or its successor.
  PSortedListElement * y = (z->left == &nil || z->right == &nil) ? z : Next(z);
  // Sizes drop by one from the unlinked element up to the root before any rotation, as in Insert.
  for (PSortedListElement * t = y; t != &nil; t = t->parent)
    --t->subTreeSize;

  PSortedListElement * x = y->left != &nil ? y->left : y->right;
  x->parent = y->parent;  // also for nil: the repair below climbs from it
  if (y->parent == &nil)
    root = x;
  else if (y == y->parent->left)
    y->parent->left = x;
  else
    y->parent->right = x;

  if (y != z)
    z->data = y->data;

  // Unlinking a red element changes no black count; only a black one leaves x one black short.
  if (y->colour == PSortedListElement::Black)
    RemoveFixup(x);

  delete y;
}

void PSortedListInfo::RemoveFixup(PSortedListElement * x)
{
  // x carries an extra black. With a red sibling w, a rotation makes the sibling black; a black w
  // with two black children turns red and the deficit moves up; otherwise one or two rotations
  // absorb it and x becomes the root to end the loop.
  while (x != root && x->colour == PSortedListElement::Black) {
    if (x == x->parent->left) {
      PSortedListElement * w = x->parent->right;
      if (w->colour == PSortedListElement::Red) {
        w->colour = PSortedListElement::Black;
        x->parent->colour = PSortedListElement::Red;
        RotateLeft(x->parent);
        w = x->parent->right;
      }
      if (w->left->colour == PSortedListElement::Black && w->right->colour == PSortedListElement::Black) {
        w->colour = PSortedListElement::Red;
        x = x->parent;
      }
      else {
        if (w->right->colour == PSortedListElement::Black) {
          w->left->colour = PSortedListElement::Black;
          w->colour = PSortedListElement::Red;
          RotateRight(w);
          w = x->parent->right;
        }
        w->colour = x->parent->colour;
        x->parent->colour = PSortedListElement::Black;
        w->right->colour = PSortedListElement::Black;
        RotateLeft(x->parent);
        x = root;
      }
    }
    else {
      PSortedListElement * w = x->parent->left;
      if (w->colour == PSortedListElement::Red) {
        w->colour = PSortedListElement::Black;
        x->parent->colour = PSortedListElement::Red;
        RotateRight(x->parent);
        w = x->parent->left;
      }
      if (w->right->colour == PSortedListElement::Black && w->left->colour == PSortedListElement::Black) {
        w->colour = PSortedListElement::Red;
        x = x->parent;
      }
      else {
        if (w->left->colour == PSortedListElement::Black) {
          w->right->colour = PSortedListElement::Black;
          w->colour = PSortedListElement::Red;
          RotateLeft(w);
          w = x->parent->left;
        }
        w->colour = x->parent->colour;
        x->parent->colour = PSortedListElement::Black;
        w->left->colour = PSortedListElement::Black;
        RotateRight(x->parent);
        x = root;
      }
    }
  }
  x->colour = PSortedListElement::Black;
}

void PSortedListInfo::RotateLeft(PSortedListElement * x)
{
  PSortedListElement * y = x->right;
  x->right = y->left;
  if (y->left != &nil)
    y->left->parent = x;
  y->parent = x->parent;
  if (x->parent == &nil)
    root = y;
  else if (x == x->parent->left)
    x->parent->left = y;
  else
    x->parent->right = y;
  y->left = x;
  x->parent = y;
  // The rotated pair covers the same elements, so y takes x's old size and x is recomputed from
  // its new children. E.g. x of size 7 with left 2, and y of size 4 with left 1: afterwards y is 7
  // and x is 2+1+1=4.
  y->subTreeSize = x->subTreeSize;
  x->subTreeSize = x->left->subTreeSize + x->right->subTreeSize + 1;
}

void PSortedListInfo::RotateRight(PSortedListElement * x)
{
  PSortedListElement * y = x->left;
  x->left = y->right;
  if (y->right != &nil)
    y->right->parent = x;
  y->parent = x->parent;
  if (x->parent == &nil)
    root = y;
  else if (x == x->parent->right)
    x->parent->right = y;
  else
    x->parent->left = y;
  y->right = x;
  x->parent = y;
  y->subTreeSize = x->subTreeSize;
  x->subTreeSize = x->left->subTreeSize + x->right->subTreeSize + 1;
}

void PSortedListInfo::RemoveAll(bool deleteObjects)
{
  if (root == &nil)
    return;
  // Post-order, so children are freed before their parent; objects are deleted only when asked.
  FreeSubTree(root, deleteObjects);
  root = &nil;
}

void PSortedListInfo::FreeSubTree(PSortedListElement * element, bool deleteObjects)
{
  // The tree is balanced, so the recursion is only as deep as its height.
  if (element->left != &nil)
    FreeSubTree(element->left, deleteObjects);
  if (element->right != &nil)
    FreeSubTree(element->right, deleteObjects);
  if (deleteObjects)
    delete element->data;
  delete element;
}

PSortedListElement * PSortedListInfo::Select(PINDEX rank) const
{
  PSortedListElement * x = root;
  while (x != &nil) {
    // here is x's 1-based rank within the current subtree. E.g. rank 4 at an element whose left
    // subtree holds 2: here is 3, so the search goes right looking for rank 1. An out-of-range
    // rank ends at nil.
    const PINDEX here = x->left->subTreeSize + 1;
    if (rank == here)
      return x;
    if (rank > here) {
      rank -= here;
      x = x->right;
    }
    else
      x = x->left;
  }
  return x;
}

PINDEX PSortedListInfo::OrdinalOf(const PSortedListElement * element) const
{
  // Elements before this one: its left subtree, plus, for each step up from a right child, the
  // parent and the parent's left subtree. The result is 0-based.
  PINDEX ordinal = element->left->subTreeSize;
  for (; element != root; element = element->parent) {
    if (element != element->parent->left)
      ordinal += element->parent->left->subTreeSize + 1;
  }
  return ordinal;
}

PSortedListElement * PSortedListInfo::First() const
{
  PSortedListElement * x = root;
  if (x != &nil) {
    while (x->left != &nil)
      x = x->left;
  }
  return x;
}

PSortedListElement * PSortedListInfo::Next(const PSortedListElement * element) const
{
  // Successor: the leftmost element of the right subtree, or else the first ancestor reached from
  // a left child; nil after the last element.
  PSortedListElement * x = element->right;
  if (x != &nil) {
    while (x->left != &nil)
      x = x->left;
    return x;
  }

  PSortedListElement * y = element->parent;
  while (y != &nil && element == y->right) {
    element = y;
    y = y->parent;
  }
  return y;
}

PSortedListElement * PSortedListInfo::Prev(const PSortedListElement * element) const
{
  PSortedListElement * x = element->left;
  if (x != &nil) {
    while (x->right != &nil)
      x = x->right;
    return x;
  }

  PSortedListElement * y = element->parent;
  while (y != &nil && element == y->left) {
    element = y;
    y = y->parent;
  }
  return y;
}

PINDEX PSortedListInfo::FindEqual(const PObject & value, PSortedListElement *& element) const
{
  PINDEX before = 0;  // elements known to stand before the current subtree
  for (PSortedListElement * x = root; x != &nil; ) {
    // LessThan means the stored object comes before the value, so the search goes right, counting
    // x and its left subtree as before it. The index is that of whichever equal element is met
    // first, not necessarily the first in order.
    const Comparison result = x->data->Compare(value);
    if (result == EqualTo) {
      element = x;
      return before + x->left->subTreeSize;
    }
    if (result == LessThan) {
      before += x->left->subTreeSize + 1;
      x = x->right;
    }
    else
      x = x->left;
  }

  element = Nil();
  return PMaxIndex;
}


// ---------------------------------------------------------------------------
// PAbstractSortedList

PAbstractSortedList::PAbstractSortedList()
  : info(new PSortedListInfo)
{
}

// The tree is shared, not copied; MakeUnique gives a list a tree of its own when needed.
PAbstractSortedList::PAbstractSortedList(const PAbstractSortedList & list)
  : PCollection(list), info(list.info)
{
}

PAbstractSortedList::PAbstractSortedList(int dummy, const PAbstractSortedList * list)
  : PCollection(dummy, list), info(nullptr)
{
  // Builds a separate tree from clones of the source's objects.
  CloneContents(list);
}

PAbstractSortedList & PAbstractSortedList::operator=(const PAbstractSortedList & list)
{
  AssignContents(list);
  return *this;
}

PAbstractSortedList::~PAbstractSortedList()
{
  ReleaseReference();
}

void PAbstractSortedList::DestroyContents()
{
  RemoveAll();
  delete info;
  info = nullptr;
}

void PAbstractSortedList::AssignContents(const PContainer & cont)
{
  const PAbstractSortedList * list = dynamic_cast<const PAbstractSortedList *>(&cont);
  if (list == nullptr)
    return;
  PCollection::AssignContents(cont);
  // The tree is taken over only when both lists now use one reference.
  if (reference == list->reference)
    info = list->info;
}

bool PAbstractSortedList::MakeUnique()
{
  // An already unique list is left as it is; otherwise a tree is built from clones of its current
  // objects.
  if (PCollection::MakeUnique())
    return true;
  CloneContents(this);
  return false;
}

void PAbstractSortedList::CloneContents(const PAbstractSortedList * list)
{
  // The source may be this list itself (MakeUnique): walk its old tree.
  const PSortedListInfo * source = list->info;
  // The size is reset because each Append below counts its clone back.
  info = new PSortedListInfo;
  reference->size = 0;
  for (PSortedListElement * element = source->First(); !source->IsNil(element); element = source->Next(element))
    Append(element->data->Clone());
}

bool PAbstractSortedList::SetSize(PINDEX)
{
  return true;
}

Comparison PAbstractSortedList::Compare(const PObject & obj) const
{
  const PAbstractSortedList * other = dynamic_cast<const PAbstractSortedList *>(&obj);
  if (other == nullptr)
    return PCollection::Compare(obj);

  const PSortedListInfo * otherInfo = other->info;
  // Walks both trees in order; the first unequal pair decides.
  PSortedListElement * mine = info->First();
  PSortedListElement * theirs = otherInfo->First();
  while (!info->IsNil(mine) && !otherInfo->IsNil(theirs)) {
    const Comparison result = mine->data->Compare(*theirs->data);
    if (result != EqualTo)
      return result;
    mine = info->Next(mine);
    theirs = otherInfo->Next(theirs);
  }
  return EqualTo;
}

PINDEX PAbstractSortedList::Append(PObject * obj)
{
  if (obj == nullptr)
    return PMaxIndex;

  PSortedListElement * element = info->Insert(obj);
  ++reference->size;
  // The 0-based position, after any equal objects already present.
  return info->OrdinalOf(element);
}

PINDEX PAbstractSortedList::Insert(const PObject &, PObject * obj)
{
  // The position is ignored; the order decides where the object goes.
  return Append(obj);
}

PINDEX PAbstractSortedList::InsertAt(PINDEX, PObject * obj)
{
  return Append(obj);
}

bool PAbstractSortedList::SetAt(PINDEX, PObject *)
{
  return false;
}

PObject * PAbstractSortedList::GetAt(PINDEX index) const
{
  if (index < 0 || index >= GetSize())
    return nullptr;
  // Select counts from 1, so index 0 is rank 1.
  return info->Select(index + 1)->data;
}

bool PAbstractSortedList::Remove(const PObject * obj)
{
  PSortedListElement * element;
  if (FindObjectAndElement(obj, element) == PMaxIndex)
    return false;
  RemoveElement(element);
  return true;
}

PObject * PAbstractSortedList::RemoveAt(PINDEX index)
{
  if (index < 0 || index >= GetSize())
    return nullptr;

  PSortedListElement * element = info->Select(index + 1);
  PObject * obj = element->data;
  // Read before removal: when the list owns its objects the object is deleted and null is
  // returned.
  const bool deleted = DeletesObjects();
  RemoveElement(element);
  return deleted ? nullptr : obj;
}

void PAbstractSortedList::RemoveElement(PSortedListElement * element)
{
  if (info->IsNil(element))
    return;
  // Deleted before Remove, which may move the successor's object into this element, after which
  // element->data would name another object.
  if (DeletesObjects())
    delete element->data;
  info->Remove(element);
  --reference->size;
}

void PAbstractSortedList::RemoveAll()
{
  info->RemoveAll(DeletesObjects());
  reference->size = 0;
}

PINDEX PAbstractSortedList::FindObjectIndex(const PObject * obj) const
{
  PSortedListElement * element;
  return FindObjectAndElement(obj, element);
}

PINDEX PAbstractSortedList::FindValueIndex(const PObject & value) const
{
  PSortedListElement * element;
  PINDEX index = info->FindEqual(value, element);
  if (index == PMaxIndex)
    return PMaxIndex;

  // Step back to the first equal object in order.
  for (PSortedListElement * prev = info->Prev(element);
       !info->IsNil(prev) && prev->data->Compare(value) == EqualTo;
       prev = info->Prev(prev))
    --index;
  return index;
}

PINDEX PAbstractSortedList::FindObjectAndElement(const PObject * obj, PSortedListElement *& element) const
{
  element = info->Nil();
  if (obj == nullptr)
    return PMaxIndex;

  PSortedListElement * found;
  const PINDEX index = info->FindEqual(*obj, found);
  if (index == PMaxIndex)
    return PMaxIndex;

  // Identity, not equality, is asked for: the exact pointer must match.
  if (found->data == obj) {
    element = found;
    return index;
  }

  // The search met one of a run of equal objects: look for the very object
  // among its neighbours, backwards and then forwards.
  PINDEX ordinal = index;
  for (PSortedListElement * prev = info->Prev(found);
       !info->IsNil(prev) && obj->Compare(*prev->data) == EqualTo;
       prev = info->Prev(prev)) {
    --ordinal;
    if (prev->data == obj) {
      element = prev;
      return ordinal;
    }
  }

  // The ordinal restarts from the found element before the forward scan.
  ordinal = index;
  for (PSortedListElement * next = info->Next(found);
       !info->IsNil(next) && obj->Compare(*next->data) == EqualTo;
       next = info->Next(next)) {
    ++ordinal;
    if (next->data == obj) {
      element = next;
      return ordinal;
    }
  }

  // Equal objects exist, but none of them is this object.
  return PMaxIndex;
}
