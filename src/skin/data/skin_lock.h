// The re-entrant lock of a skin's tables. On Windows it is a critical
// section: libstdc++'s std::recursive_mutex over winpthreads allocates its
// mutex on first use and never frees it, a leak with every skin dropped.
#pragma once

#if defined(_WIN32)
#include "pbase/core/platform.h"
#else
#include <mutex>
#endif

class CSkinLock
{
  public:
#if defined(_WIN32)
    CSkinLock() { InitializeCriticalSection(&section); }
    ~CSkinLock() { DeleteCriticalSection(&section); }
    void lock() { EnterCriticalSection(&section); }
    void unlock() { LeaveCriticalSection(&section); }
#else
    CSkinLock() = default;
    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }
#endif

    CSkinLock(const CSkinLock &) = delete;
    CSkinLock & operator=(const CSkinLock &) = delete;

  private:
#if defined(_WIN32)
    CRITICAL_SECTION section;
#else
    std::recursive_mutex mutex;
#endif
};
