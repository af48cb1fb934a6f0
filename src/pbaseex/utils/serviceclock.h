// The time source of the long-period services (thread watchdog, job pool):
// the current time and the timer list that fires their timers. Their periods
// run to minutes, so tests substitute a clock they move by hand.
#ifndef PBASEEX_UTILS_SERVICECLOCK_H
#define PBASEEX_UTILS_SERVICECLOCK_H

#include "pbase/core/ptime.h"
#include "pbase/core/thread/timer.h"

class ServiceClock
{
  public:
    virtual ~ServiceClock() = default;

    virtual PTime Now() const = 0;

    // The millisecond tick that measures short intervals (PTimer::Tick).
    virtual PTimeInterval GetTick() const { return PTimer::Tick(); }

    // The list the services' timers join; it must outlive them.
    virtual PTimerList & GetTimerList() const = 0;

    // The wall clock and the process's timer list, fired by the
    // housekeeping thread.
    static ServiceClock & System();
};

#endif // PBASEEX_UTILS_SERVICECLOCK_H
