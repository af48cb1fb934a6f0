// Timers: a notifier called when an interval has run out, once or
// repeatedly. Timers own no thread: the housekeeping thread counts every
// timer of the process down and fires them, one at a time.
#pragma once

#include "pbase/core/notifier.h"
#include "pbase/core/string/objlist.h"
#include "pbase/core/thread/sync.h"
#include "pbase/core/timeinterval.h"

#include <atomic>

class PTimerList;

// The inherited interval is the time remaining before the timer fires.
class PTimer : public PTimeInterval
{
  PCLASSINFO(PTimer, PTimeInterval)

  public:
    enum State
    {
      Stopped = 0,
      Starting = 1,
      Running = 2
    };

    // A non-zero interval starts the timer at once as a one-shot; zero
    // leaves it stopped. The timer joins the process's timer list.
    PTimer(long milliseconds = 0, int seconds = 0, int minutes = 0, int hours = 0, int days = 0);
    PTimer(const PTimeInterval & resetTime);

    // The same on the given list (which must outlive the timer): for lists
    // driven by their own clock.
    PTimer(PTimerList & list, const PTimeInterval & resetTime);

    // Waits for a processing pass in progress (and so for this timer's
    // notifier) to finish, unless called from within that pass.
    ~PTimer() override;

    PTimer(const PTimer &) = delete;
    PTimer & operator=(const PTimer &) = delete;

    // Each of these sets the period and restarts the timer, keeping its
    // one-shot flag.
    PTimer & operator=(DWORD milliseconds);
    PTimer & operator=(const PTimeInterval & time);
    void SetInterval(PInt64 milliseconds = 0, long seconds = 0, long minutes = 0,
                     long hours = 0, int days = 0) override;

    // Restarts the timer as a repeating one with the period.
    void RunContinuous(const PTimeInterval & time);

    // Restarts the timer with its current period and one-shot flag.
    void Reset();

    // Stops the timer. With wait, also waits until a notifier call of this
    // timer in progress on another thread has returned.
    void Stop(bool wait = true);

    bool IsRunning() const;
    State GetState() const;
    bool IsOneShot() const;
    PTimeInterval GetResetTime() const;

    void SetNotifier(const PNotifier & notifier);
    PNotifier GetNotifier() const;

    // Calls the notifier with this timer and IsRunning as extra value.
    virtual void OnTimeout();

    // One pass of the list over this timer: counts it down by the elapsed
    // time and fires it when it ran out; lowers minimumLeft to the time until
    // it is due. True when it fired.
    bool Process(const PTimeInterval & elapsed, PTimeInterval & minimumLeft);

    // Milliseconds since an arbitrary origin: the high-resolution counter
    // when there is one, else the 31-bit system tick count.
    static PTimeInterval Tick();

    // Counter counts per millisecond; 0 when the tick count is used.
    static unsigned GetTickDivisor();

  private:
    class StateLock;

    void Construct(PTimerList & list);
    // Under the state lock: remaining time = period, one-shot flag = once;
    // true when the timer now runs.
    bool StartRunning(bool once);
    // Wakes the housekeeping thread when the timer was started.
    void SignalStart(bool running);

    PNotifier callback;
    PTimeInterval resetTime;
    bool oneshot;
    State state;
    PTimerList * timerList;

  friend class PTimerList;
};


// Every timer of one clock. Append and Remove only queue the change; the
// processing pass applies it. Owns none of its timers.
class PTimerList : public PList<PTimer>
{
  PCLASSINFO_TEMPLATE(PTimerList, PList<PTimer>)

  public:
    typedef PTimeInterval (*TickFunction)();

    // The clock is PTimer::Tick unless another is given.
    explicit PTimerList(TickFunction tick = &PTimer::Tick);
    // Timers still on the list are detached from it.
    ~PTimerList() override;

    PTimerList(const PTimerList &) = delete;
    PTimerList & operator=(const PTimerList &) = delete;

    // Queue the timer to join or leave the list.
    PINDEX Append(PObject * obj) override;
    bool Remove(const PObject * obj) override;

    // One processing pass: fires the timers that ran out since the previous
    // pass and answers the time until the next one is due (the largest
    // interval when none runs).
    PTimeInterval Process();

    // The interval answered when no timer runs.
    static PTimeInterval MaximumInterval();

  private:
    void ApplyQueuedChanges();
    bool IsQueuedForRemoval(const PTimer * timer);
    // Takes and releases the list mutex; true when the timer is the one
    // being processed (only seen from within that processing).
    bool WaitForPass(const PTimer * timer);
    // Takes and releases the in-timeout mutex.
    void WaitForTimeout();

    PCriticalSection listMutex;
    PCriticalSection stateMutex;
    PCriticalSection inTimeoutMutex;
    PTimeInterval lastSample;
    bool sampled;
    std::atomic<PTimer *> currentTimer;
    PCriticalSection addMutex;
    PList<PTimer> addList;
    PCriticalSection removeMutex;
    PList<PTimer> removeList;
    TickFunction tick;

  friend class PTimer;
};
