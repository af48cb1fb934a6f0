// Test helper: the clock of the media path moved by hand. Its tick, wall time
// and timer list advance only when the test says so; timers fire on
// RunTimers, on the calling thread.
#ifndef TESTS_TEL_RTP_MEDIA_CLOCK_H
#define TESTS_TEL_RTP_MEDIA_CLOCK_H

#include "pbaseex/utils/serviceclock.h"

#include <atomic>

class MediaClock : public ServiceClock
{
  public:
    MediaClock() : timers(&Tick) { RunTimers(); }

    PTime Now() const override { return PTime(1700000000 + elapsed / 1000, (elapsed % 1000) * 1000); }
    PTimeInterval GetTick() const override { return Tick(); }
    PTimerList & GetTimerList() const override { return timers; }

    // Moves the time on and runs the timers that ran out. Timers started
    // since the last pass begin their count first (a pass only starts them).
    void Forward(PInt64 milliseconds)
    {
      RunTimers();
      elapsed += milliseconds;
      RunTimers();
    }

    void RunTimers() { timers.Process(); }

  private:
    // The list's tick is a plain function: one count serves every clock, and
    // only differences matter. It never reads 0, which means "unset" to the
    // jitter buffer.
    static PTimeInterval Tick() { return PTimeInterval(1000000 + elapsed.load()); }

    inline static std::atomic<PInt64> elapsed{0};
    mutable PTimerList timers;
};

#endif // TESTS_TEL_RTP_MEDIA_CLOCK_H
