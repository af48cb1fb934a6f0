/*
 * Reference counting, removal marking and read/write locking for objects shared between threads,
 * plus scoped locks and the untyped safe pointer built on them. safetyMutex guards only the count
 * and flags, and waiting for use happens on the separate read/write mutex without holding it. Safe
 * pointers take a reference before a lock and release the lock before the reference, so a
 * RemoveReference that deletes an auto-delete object runs only once it is unlocked. After
 * MarkBeingRemoved, references and locks are refused and safe pointers become empty.
 */
#include "pbase/core/collections/safeobject.h"

#include "pbase/core/trace.h"

#include <cstdint>

// PSafeObject

PSafeObject::PSafeObject()
  :
#ifdef PBASE_CHECK_SAFE_OBJECTS
    safeLiveMark(PDeletedCheck::LiveMark),
#endif
    safeReferenceCount(0),
    safelyBeingRemoved(false),
    safeAutoDelete(false)
{
  PTRACE(10, "SafeColl\tCreated SafeObject " << static_cast<const void *>(this));
}


// Nothing of the source is taken: the copy gets a zero count, cleared flags and its own mutexes,
// since references and locks held on the source belong to it alone.
PSafeObject::PSafeObject(const PSafeObject &)
  : PSafeObject()
{
}


PSafeObject::~PSafeObject()
{
#ifdef PBASE_CHECK_SAFE_OBJECTS
  CheckAlive("~PSafeObject");
  // Overwriting the mark makes any later call through a dangling pointer fail CheckAlive instead
  // of acting on dead state.
  safeLiveMark = PDeletedCheck::DeadMark;
#endif
}


#ifdef PBASE_CHECK_SAFE_OBJECTS
void * PSafeObject::operator new(size_t size)
{
  return ::operator new(size);
}


void PSafeObject::operator delete(void * memory, size_t size)
{
  // The memory goes to PDeletedCheck rather than being released at once, so a stale pointer finds
  // the dead mark and not a new object at the same address.
  PDeletedCheck::Bury(memory, size);
}


void PSafeObject::CheckAlive(const char * operation) const
{
  if (safeLiveMark.load(std::memory_order_relaxed) != PDeletedCheck::LiveMark)
    PDeletedCheck::Stop("PSafeObject", this, operation);
}
#endif


bool PSafeObject::AddReference()
{
  CheckAlive("AddReference");
  unsigned newCount;
  const char * className;
  {
    PScopedLock lock(safetyMutex);
    if (safelyBeingRemoved)
      return false;
    newCount = ++safeReferenceCount;
    className = GetClassName();
  }

  // Traced outside the count lock; the object is kept alive by the new reference.
  PTRACE(10, "SafeColl\tIncrement reference count to " << newCount
             << " for " << className << ' ' << static_cast<const void *>(this));
  return true;
}


void PSafeObject::RemoveReference()
{
  CheckAlive("RemoveReference");
  unsigned newCount;
  const char * className;
  bool deleteObject = false;
  {
    PScopedLock lock(safetyMutex);
    // A zero count is left as it is rather than wrapping the unsigned counter.
    if (safeReferenceCount == 0)
      return;

    newCount = --safeReferenceCount;
    // Read while the object surely exists: once the lock is left another
    // thread may drop the last reference and delete it.
    className = GetClassName();
    // Deletion is chosen only when this call took the count from 1 to 0 with auto-delete set and
    // no removal under way; marking removal inside the same lock makes a racing AddReference fail
    // instead of reviving the object.
    if (newCount == 0 && safeAutoDelete && !safelyBeingRemoved) {
      MarkBeingRemoved();
      deleteObject = true;
    }
  }

  PTRACE(10, "SafeColl\tDecrement reference count to " << newCount
             << " for " << className << ' ' << static_cast<const void *>(this));

  if (deleteObject) {
    PTRACE(6, "SafeColl\tReference count is 0. Deleting automatically the object "
              << className << ' ' << static_cast<const void *>(this));
    // Done after the lock scope has ended, as the mutex is a member of the object being destroyed.
    delete this;
  }
}


bool PSafeObject::LockReadOnly() const
{
  CheckAlive("LockReadOnly");
  // A lock asked for after removal began is refused at once rather than waited for.
  if (IsBeingRemoved())
    return false;
  // Waited for outside the count lock.
  safeInUseMutex.StartRead();
  return true;
}


void PSafeObject::UnlockReadOnly() const
{
  CheckAlive("UnlockReadOnly");
  safeInUseMutex.EndRead();
}


bool PSafeObject::LockReadWrite() const
{
  CheckAlive("LockReadWrite");
  if (IsBeingRemoved())
    return false;
  safeInUseMutex.StartWrite();
  return true;
}


void PSafeObject::UnlockReadWrite() const
{
  CheckAlive("UnlockReadWrite");
  safeInUseMutex.EndWrite();
}


void PSafeObject::MarkBeingRemoved()
{
  CheckAlive("MarkBeingRemoved");
  PScopedLock lock(safetyMutex);
  safelyBeingRemoved = true;
}


bool PSafeObject::IsBeingRemoved() const
{
  CheckAlive("IsBeingRemoved");
  PScopedLock lock(safetyMutex);
  return safelyBeingRemoved;
}


unsigned PSafeObject::GetReferenceCount() const
{
  CheckAlive("GetReferenceCount");
  PScopedLock lock(safetyMutex);
  return safeReferenceCount;
}


// PSafeReadLock, PSafeWriteLock

PSafeReadLock::PSafeReadLock(const PSafeObject & object)
  : safeObject(object),
    locked(object.LockReadOnly())
{
}


PSafeReadLock::~PSafeReadLock()
{
  if (locked)
    safeObject.UnlockReadOnly();
}


PSafeWriteLock::PSafeWriteLock(const PSafeObject & object)
  : safeObject(object),
    locked(object.LockReadWrite())
{
}


PSafeWriteLock::~PSafeWriteLock()
{
  if (locked)
    safeObject.UnlockReadWrite();
}


// PSafePtrBase

PSafePtrBase::PSafePtrBase(PSafeObject * obj, PSafeLockMode mode)
  : currentObject(obj),
    lockMode(mode)
{
  // If the reference or the lock is refused, currentObject ends up null, so a new pointer is
  // either empty or fully held.
  EnterSafetyMode(false);
}


PSafePtrBase::PSafePtrBase(const PSafePtrBase & other)
  : PObject(),
    currentObject(other.currentObject),
    lockMode(other.lockMode)
{
  EnterSafetyMode(false);
}


PSafePtrBase::~PSafePtrBase()
{
  ExitSafetyMode(false);
}


PSafePtrBase & PSafePtrBase::operator=(const PSafePtrBase & other)
{
  if (&other == this)
    return *this;

  // Release comes before re-entry; the self-check above keeps this from dropping the reference of
  // the very object about to be re-entered.
  ExitSafetyMode(false);
  currentObject = other.currentObject;
  lockMode = other.lockMode;
  EnterSafetyMode(false);
  return *this;
}


Comparison PSafePtrBase::Compare(const PObject & obj) const
{
  const PSafePtrBase * other = dynamic_cast<const PSafePtrBase *>(&obj);
  if (other == nullptr)
    return GreaterThan;

  const uintptr_t mine = reinterpret_cast<uintptr_t>(currentObject);
  const uintptr_t theirs = reinterpret_cast<uintptr_t>(other->currentObject);
  if (mine < theirs)
    return LessThan;
  return mine > theirs ? GreaterThan : EqualTo;
}


PSafePtrBase & PSafePtrBase::Assign(PSafeObject * obj)
{
  // Re-pointing at the object already held keeps the reference: dropping it
  // first could delete the object before it is taken again.
  if (obj != nullptr && obj == currentObject) {
    SetSafetyMode(ModeReference);
    return *this;
  }

  ExitSafetyMode(false);
  currentObject = obj;
  if (obj != nullptr) {
    lockMode = ModeReference;
    EnterSafetyMode(false);
  }
  return *this;
}


bool PSafePtrBase::SetSafetyMode(PSafeLockMode mode)
{
  if (mode == lockMode)
    return true;

  // The reference is kept across the change (exit without dereference, enter without reference),
  // so the object cannot be deleted between the old lock and the new. E.g. ReadOnly to ReadWrite
  // does EndRead, then StartWrite.
  ExitSafetyMode(true);
  lockMode = mode;
  return EnterSafetyMode(true);
}


bool PSafePtrBase::EnterSafetyMode(bool withoutReference)
{
  if (currentObject == nullptr)
    return false;

  if (!withoutReference && !currentObject->AddReference()) {
    currentObject = nullptr;
    return false;
  }

  switch (lockMode) {
    case ModeReference :
      return true;
    case ModeReadOnly :
      if (currentObject->LockReadOnly())
        return true;
      break;
    case ModeReadWrite :
      if (currentObject->LockReadWrite())
        return true;
      break;
  }

  // The lock cannot be had: give back the reference this pointer holds.
  PSafeObject * obj = currentObject;
  currentObject = nullptr;
  obj->RemoveReference();
  return false;
}


void PSafePtrBase::ExitSafetyMode(bool withoutDereference)
{
  if (currentObject == nullptr)
    return;

  switch (lockMode) {
    case ModeReadOnly :
      currentObject->UnlockReadOnly();
      break;
    case ModeReadWrite :
      currentObject->UnlockReadWrite();
      break;
    case ModeReference :
      break;
  }

  // The lock is released first; the reference release that follows may delete the object, so
  // currentObject is not used after it.
  if (!withoutDereference)
    currentObject->RemoveReference();
}
