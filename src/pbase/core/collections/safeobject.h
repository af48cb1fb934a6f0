// Objects shared between threads: a reference count that keeps them alive, a
// read/write lock around their use, and deletion by the last reference once
// they are handed over (auto-delete). Safe pointers own one reference and
// optionally one lock.
#pragma once

#include "pbase/core/deletedcheck.h"
#include "pbase/core/thread/sync.h"

#include <atomic>
#include <cstddef>

// What a safe pointer holds besides its reference. Any other value is a lock
// that cannot be obtained.
enum PSafeLockMode
{
  ModeReference = 0,  // a reference only
  ModeReadOnly = 1,   // a reference and a read lock
  ModeReadWrite = 2   // a reference and a write lock
};


class PSafeObject : public PObject
{
  PCLASSINFO(PSafeObject, PObject)

  public:
    PSafeObject();
    // A copy is a new object: no references, no flags, its own locks.
    PSafeObject(const PSafeObject & other);
    PSafeObject & operator=(const PSafeObject &) { return *this; }
    ~PSafeObject() override;

#ifdef PBASE_CHECK_SAFE_OBJECTS
    // The memory of a deleted object is poisoned and kept from reuse for a
    // while (deletedcheck.h).
    static void * operator new(size_t size);
    static void operator delete(void * memory, size_t size);
#endif

    // False once the object is being removed; otherwise one more reference.
    bool AddReference();

    // One reference less. When that was the last one and auto-delete is set,
    // the object is deleted in this thread: the caller must not touch it
    // afterwards.
    void RemoveReference();

    // Take and release the object's read/write lock (re-entrant per thread).
    // Locking answers false, without locking, once the object is being removed.
    bool LockReadOnly() const;
    void UnlockReadOnly() const;
    bool LockReadWrite() const;
    void UnlockReadWrite() const;

    // From now on no reference and no lock is granted.
    void MarkBeingRemoved();

    // With the flag set, the release of the last reference deletes the object.
    void SetAutoDelete(bool autoDelete = true)
      { CheckAlive("SetAutoDelete"); safeAutoDelete = autoDelete; }

    bool IsAutoDelete() const { CheckAlive("IsAutoDelete"); return safeAutoDelete; }
    bool IsBeingRemoved() const;
    unsigned GetReferenceCount() const;

  private:
#ifdef PBASE_CHECK_SAFE_OBJECTS
    // Stops the program when this object has been deleted.
    void CheckAlive(const char * operation) const;
    std::atomic<uint32_t> safeLiveMark;
#else
    void CheckAlive(const char *) const { }
#endif

    mutable PCriticalSection safetyMutex;  // guards the count and the flags
    unsigned safeReferenceCount;
    bool safelyBeingRemoved;
    mutable PReadWriteMutex safeInUseMutex;
    std::atomic<bool> safeAutoDelete;
};


// Holds a read lock on an object for the extent of a block, without a
// reference: the caller keeps the object alive. Test IsHeld before use.
class PSafeReadLock
{
  public:
    explicit PSafeReadLock(const PSafeObject & object);
    ~PSafeReadLock();
    PSafeReadLock(const PSafeReadLock &) = delete;
    PSafeReadLock & operator=(const PSafeReadLock &) = delete;

    bool IsHeld() const { return locked; }

  private:
    const PSafeObject & safeObject;
    bool locked;
};


// Holds a write lock on an object for the extent of a block, as PSafeReadLock.
class PSafeWriteLock
{
  public:
    explicit PSafeWriteLock(const PSafeObject & object);
    ~PSafeWriteLock();
    PSafeWriteLock(const PSafeWriteLock &) = delete;
    PSafeWriteLock & operator=(const PSafeWriteLock &) = delete;

    bool IsHeld() const { return locked; }

  private:
    const PSafeObject & safeObject;
    bool locked;
};


// A safe pointer: empty, or owning one reference on its object and, in the
// read or write modes, one lock. The reference is taken before the lock and
// dropped after it, so a release deletes an object only once it is unlocked.
class PSafePtrBase : public PObject
{
  PCLASSINFO(PSafePtrBase, PObject)

  public:
    ~PSafePtrBase() override;

    // Unsigned order of the object addresses; anything that is not a safe
    // pointer ranks below one.
    Comparison Compare(const PObject & obj) const override;

    // Leaves the current object and holds the new one in ModeReference (empty
    // when it refuses the reference). Null keeps the mode.
    PSafePtrBase & Assign(PSafeObject * obj);

    // Changes the lock, keeping the reference. When the new lock is refused
    // the reference is dropped too and the pointer becomes empty.
    bool SetSafetyMode(PSafeLockMode mode);

    PSafeObject * GetObject() const { return currentObject; }
    PSafeLockMode GetSafetyMode() const { return lockMode; }

  protected:
    PSafePtrBase(PSafeObject * obj, PSafeLockMode mode);
    PSafePtrBase(const PSafePtrBase & other);
    PSafePtrBase & operator=(const PSafePtrBase & other);

    // Takes a reference (unless withoutReference) and the lock of the mode;
    // on refusal the pointer becomes empty and false is answered.
    bool EnterSafetyMode(bool withoutReference);

    // Releases the lock of the mode and (unless withoutDereference) the
    // reference, which may delete the object. The pointer is left as it is.
    void ExitSafetyMode(bool withoutDereference);

    PSafeObject * currentObject;
    PSafeLockMode lockMode;
};


// The typed safe pointer; answers "PSafePtr" for every T.
template <class T>
class PSafePtr : public PSafePtrBase
{
  PCLASSINFO_TEMPLATE(PSafePtr, PSafePtrBase)

  public:
    PSafePtr(T * obj = nullptr, PSafeLockMode mode = ModeReference)
      : PSafePtrBase(obj, mode) { }

    PSafePtr(const PSafePtr & other) : PSafePtrBase(other) { }

    // From any safe pointer: the same object in the same mode, with a
    // reference and lock of its own, when the object is a T; else empty.
    PSafePtr(const PSafePtrBase & other)
      : PSafePtrBase(AsT(other.GetObject()),
                     AsT(other.GetObject()) != nullptr ? other.GetSafetyMode() : ModeReference) { }

    PSafePtr & operator=(const PSafePtr & other)
      { PSafePtrBase::operator=(other); return *this; }

    // As Assign: the new object in ModeReference.
    PSafePtr & operator=(T * obj) { Assign(obj); return *this; }

    // Against a bare pointer (or null) by address; between safe pointers as
    // Compare.
    using PObject::operator==;
    using PObject::operator!=;
    bool operator==(const T * obj) const { return static_cast<T *>(currentObject) == obj; }
    bool operator!=(const T * obj) const { return static_cast<T *>(currentObject) != obj; }

    T * operator->() const { return static_cast<T *>(currentObject); }
    T & operator*() const { return *static_cast<T *>(currentObject); }
    operator T *() const { return static_cast<T *>(currentObject); }

  private:
    static T * AsT(PSafeObject * obj) { return dynamic_cast<T *>(obj); }
};
