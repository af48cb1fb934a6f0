// The thread watchdog: threads that must show signs of life register with an
// allowance and touch their entry after each unit of work; a check thread,
// woken once a minute, hands every thread whose deadline has passed to
// OnTimeout.
#ifndef PBASEEX_UTILS_WATCHDOG_H
#define PBASEEX_UTILS_WATCHDOG_H

#include "pbase/core/notifier.h"
#include "pbase/core/ptime.h"
#include "pbase/core/string/objlist.h"
#include "pbase/core/thread/thread.h"
#include "pbase/core/thread/timer.h"
#include "pbaseex/utils/serviceclock.h"
#include "pbaseex/utils/singleton.h"

#include <atomic>

// One watched thread.
class CWatchDogThread : public PObject
{
  PCLASSINFO(CWatchDogThread, PObject)

  public:
    CWatchDogThread(PThread * thread, const PTimeInterval & allowance, const PTime & now);

    // deadline = now + allowance.
    void ResetDeadline(const PTime & now);

    PThread * thread;   // identity only; not owned
    PTime deadline;
    PTimeInterval allowance;
};


// The watchdog apart from its registration as the process's singleton.
class CWatchDogBase : public PObject
{
  PCLASSINFO(CWatchDogBase, PObject)

  public:
    enum
    {
      CheckPeriod = 60000,    // ms between check passes
      SleepAllowance = 600000 // ms: a longer gap between passes (the computer
                              // slept) suspends the checks for as long again
    };

    // Starts the check thread and the check timer.
    explicit CWatchDogBase(ServiceClock & clock = ServiceClock::System());

    // Stops the timer and the check thread (waiting up to 10 s for it).
    ~CWatchDogBase() override;

    CWatchDogBase(const CWatchDogBase &) = delete;
    CWatchDogBase & operator=(const CWatchDogBase &) = delete;

    // Watches the thread with the allowance; for a watched thread replaces
    // its allowance and resets its deadline. Always true.
    bool AddThread(PThread * thread, const PTimeInterval & allowance);

    // Moves the thread's deadline to now + its allowance.
    void TouchThread(PThread * thread);

    // False when the thread is not watched.
    bool RemoveThread(PThread * thread);

    // Called with the watchdog and the late thread's id as extra value, on
    // the check thread with the watchdog's lock held: it must not wait for a
    // watched thread.
    void SetTimeoutNotifier(const PNotifier & notifier);

    // One check pass: hands every thread whose deadline has passed to
    // OnTimeout, unless checks are suspended after a long gap.
    void CheckThreads();

    PINDEX GetThreadCount() const;

  protected:
    // Reacts to a late thread: calls the timeout notifier when one is set.
    virtual void OnTimeout(PThread & thread);

    // Wakes the check thread.
    PDECLARE_NOTIFIER(PTimer, CWatchDogBase, OnCheckTimer);

    // The check thread's body.
    PDECLARE_NOTIFIER(PThread, CWatchDogBase, OnCheckThread);

  private:
    CWatchDogThread * FindRecord(const PThread * thread) const;

    ServiceClock & clock;
    PTimer checkTimer;
    PSyncPoint wakeUp;
    PThread * checkThread;
    std::atomic<bool> stop;
    mutable PCriticalSection mutex;   // guards the records, the times, the notifier
    PList<CWatchDogThread> threads;
    PNotifier timeoutNotifier;
    PTime lastCheck;      // when the previous pass ran
    PTime checksResume;   // no deadline is compared before this time
};


// The process-wide watchdog, created on first use and deleted with the
// other singletons at shutdown.
class CWatchDog : public Singleton<CWatchDog>, public CWatchDogBase
{
  PCLASSINFO(CWatchDog, CWatchDogBase)

  private:
    CWatchDog() : Singleton<CWatchDog>("CWatchDog") { }

  friend class Singleton<CWatchDog>;
};

#endif // PBASEEX_UTILS_WATCHDOG_H
