/*
 * Shares PSmartObject instances by counting references: each pointer that takes an object raises
 * its atomic count, and Release lowers it, deleting the object at zero. Assignment releases the
 * old object before counting the new one. PNotifier forwards a call to the PNotifierFunction it
 * holds.
 */
#include "pbase/core/notifier.h"

#include <functional>

// PSmartPointer

PSmartPointer::PSmartPointer(PSmartObject * obj)
  : object(obj)
{
  if (object != nullptr)
    ++object->referenceCount;
}


PSmartPointer::PSmartPointer(const PSmartPointer & ptr)
  : PObject(), object(ptr.object)
{
  if (object != nullptr)
    ++object->referenceCount;
}


PSmartPointer::~PSmartPointer()
{
  Release();
}


PSmartPointer & PSmartPointer::operator=(PSmartObject * obj)
{
  // Without this return, assigning the held object to itself could drop its last count in Release
  // and delete it before it is counted again.
  if (obj == object)
    return *this;

  Release();
  object = obj;
  if (object != nullptr)
    ++object->referenceCount;
  return *this;
}


PSmartPointer & PSmartPointer::operator=(const PSmartPointer & ptr)
{
  return operator=(ptr.object);
}


void PSmartPointer::Release()
{
  // Whoever drops the last reference deletes the object, in its own thread.
  if (object != nullptr && --object->referenceCount == 0)
    delete object;
}


Comparison PSmartPointer::Compare(const PObject & obj) const
{
  const PSmartPointer * other = dynamic_cast<const PSmartPointer *>(&obj);
  if (other == nullptr)
    return GreaterThan;

  if (object == other->object)
    return EqualTo;
  return std::less<const PSmartObject *>()(object, other->object) ? LessThan : GreaterThan;
}


// PNotifier

void PNotifier::operator()(PObject & notifier, int extra) const
{
  if (object != nullptr)
    static_cast<PNotifierFunction *>(object)->Call(notifier, extra);
}
