// One object for each thread that asks for one, deleted when its thread
// ends.
//
// This toolchain's runtime (static, posix threads) destroys a thread_local
// object only after it has freed the object's storage, so a thread_local
// that owns heap memory frees whatever it then reads there. Here the thread
// keeps only the object's address, in a fiber-local slot, and the system's
// thread-end callback of that slot deletes the object.
#pragma once

#include "pbase/core/platform.h"

#include <memory>
#include <new>

template <class T>
class PThreadOwned
{
  public:
    // For objects of static storage duration: the slot is never given back,
    // since freeing it would delete the objects of threads still running.
    PThreadOwned() : m_slot(FlsAlloc(&Delete)) { }
    PThreadOwned(const PThreadOwned &) = delete;
    PThreadOwned & operator=(const PThreadOwned &) = delete;

    // The calling thread's object, made on its first use; std::bad_alloc
    // when the system has no slot (or no memory) for it.
    T & Get()
    {
      if (T * object = Find())
        return *object;
      if (m_slot == FLS_OUT_OF_INDEXES)
        throw std::bad_alloc();
      std::unique_ptr<T> object(new T);
      if (!FlsSetValue(m_slot, object.get()))
        throw std::bad_alloc();
      return *object.release();
    }

    // The calling thread's object, or null while it has none. Like a
    // variable, it leaves the thread's last-error code alone.
    T * Find() const
    {
      if (m_slot == FLS_OUT_OF_INDEXES)
        return nullptr;
      const DWORD error = GetLastError();
      T * object = static_cast<T *>(FlsGetValue(m_slot));
      SetLastError(error);
      return object;
    }

  private:
    static void WINAPI Delete(void * object) { delete static_cast<T *>(object); }

    DWORD m_slot;
};
