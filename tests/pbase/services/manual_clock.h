// Test helper: a service clock moved by hand, whose timers fire only when the
// test runs them, so periods of minutes are tested without waiting.
#ifndef TESTS_PBASE_SERVICES_MANUAL_CLOCK_H
#define TESTS_PBASE_SERVICES_MANUAL_CLOCK_H

#include "pbaseex/utils/serviceclock.h"

#include <atomic>
#include <mutex>

class ManualClock : public ServiceClock
{
  public:
    ManualClock() : now(PInt64(1600000000)), timers(&Tick) { }

    PTime Now() const override
    {
      std::lock_guard<std::mutex> lock(mutex);
      return now;
    }

    PTimerList & GetTimerList() const override { return timers; }

    // Moves the time on; timers notice it at the next RunTimers.
    void Forward(PInt64 milliseconds)
    {
      {
        std::lock_guard<std::mutex> lock(mutex);
        now += PTimeInterval(milliseconds);
      }
      elapsed += milliseconds;
    }

    // One pass of the timer list on the calling thread: fires the timers
    // that ran out (the first pass after a timer starts only starts its count).
    void RunTimers() { timers.Process(); }

  private:
    // The list's tick is a plain function: one count serves every clock,
    // and only its differences matter.
    static PTimeInterval Tick() { return PTimeInterval(elapsed.load()); }

    inline static std::atomic<PInt64> elapsed{0};

    mutable std::mutex mutex;
    PTime now;
    mutable PTimerList timers;
};

#endif // TESTS_PBASE_SERVICES_MANUAL_CLOCK_H
