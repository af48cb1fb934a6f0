/*
 * Default behaviour of the root object and the shared-block logic of containers. PObject orders by
 * raw bytes, prints its class name, and answers null or zero for clone and hash. A PContainer
 * points to a PContainerReference whose count records how many containers share it. Copying raises
 * the count; AssignContents, ReleaseReference and MakeUnique lower it. Only the holder that takes
 * the count to zero calls DestroyContents and frees the block.
 */
#include "pbase/core/object.h"

#include <istream>
#include <ostream>

// ---------------------------------------------------------------- PObject

const char * PObject::GetClassName(unsigned) const
{
  return Class();
}

bool PObject::IsDescendantOf(const char * clsName) const
{
  return clsName != nullptr && std::strcmp(clsName, GetClassName(0)) == 0;
}

Comparison PObject::Compare(const PObject & obj) const
{
  return CompareMemory(obj);
}

Comparison PObject::CompareMemory(const PObject & obj) const
{
  // Covers only the root's own extent, so at this level just the stored class identity is
  // compared.
  return CompareBytes(this, &obj, sizeof(PObject));
}

void PObject::PrintOn(std::ostream & strm) const
{
  strm << GetClassName(0);
}

void PObject::ReadFrom(std::istream &)
{
}

PObject * PObject::Clone() const
{
  return nullptr;
}

PINDEX PObject::HashValue() const
{
  return 0;
}

Comparison PObject::CompareBytes(const void * a, const void * b, size_t length)
{
  const int result = std::memcmp(a, b, length); // memcmp compares as unsigned bytes
  if (result < 0)
    return LessThan;
  return result > 0 ? GreaterThan : EqualTo;
}

std::ostream & operator<<(std::ostream & strm, const PObject & obj)
{
  obj.PrintOn(strm);
  return strm;
}

std::istream & operator>>(std::istream & strm, PObject & obj)
{
  obj.ReadFrom(strm);
  return strm;
}

// ---------------------------------------------------------------- PContainer

PContainer::PContainer(PINDEX initialSize)
  : reference(new PContainerReference(initialSize))
{
}

PContainer::PContainer(const PContainer & cont)
  : PObject(cont), reference(cont.reference)
{
  if (reference != nullptr)
    ++reference->count;
}

PContainer::PContainer(PContainerReference * block)
  : reference(block)
{
}

PContainer::PContainer(int, const PContainer * cont)
  : reference(new PContainerReference(cont->GetSize()))
{
  // A source with no block gives false, not the block's default of true.
  reference->deleteObjects = cont->reference != nullptr && cont->reference->deleteObjects;
}

PContainer & PContainer::operator=(const PContainer & cont)
{
  AssignContents(cont);
  return *this;
}

PContainer::~PContainer()
{
  // Derived classes release with their own DestroyContents in force; a block
  // still held here can only give up its share.
  if (reference != nullptr && --reference->count == 0)
    delete reference;
}

PINDEX PContainer::GetSize() const
{
  return reference != nullptr ? reference->size : 0;
}

bool PContainer::IsEmpty() const
{
  return GetSize() == 0;
}

bool PContainer::IsUnique() const
{
  return reference == nullptr || reference->count < 2;
}

bool PContainer::MakeUnique()
{
  if (IsUnique())
    return true;

  // Example: a block shared by two containers has count 2. This container takes a fresh block of
  // count 1, and the old block drops to 1 for the other holder, so it is not freed here; on false
  // the caller copies the contents.
  PContainerReference * shared = reference;
  reference = new PContainerReference(shared->size);
  reference->deleteObjects = shared->deleteObjects;
  --shared->count; // another holder remains
  return false;
}

void PContainer::AssignContents(const PContainer & cont)
{
  if (cont.reference == nullptr || cont.GetClassName() == nullptr || reference == cont.reference)
    return;

  ++cont.reference->count; // taken first so a block shared with ours survives
  if (reference != nullptr && --reference->count == 0) {
    DestroyContents();
    delete reference;
  }
  reference = cont.reference;
}

void PContainer::ReleaseReference()
{
  if (reference == nullptr)
    return;

  if (--reference->count == 0) {
    DestroyContents();
    delete reference;
  }
  // Cleared so the PContainer destructor, which runs afterwards, finds no block to release a
  // second time.
  reference = nullptr;
}
