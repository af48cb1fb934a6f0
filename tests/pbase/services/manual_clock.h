// Test helper: a service clock moved by hand, whose timers fire only when the
// test runs them, so periods of minutes are tested without waiting.
#ifndef TESTS_PBASE_SERVICES_MANUAL_CLOCK_H
#define TESTS_PBASE_SERVICES_MANUAL_CLOCK_H

#include "pbaseex/utils/serviceclock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

class ManualClock : public ServiceClock
{
  public:
    ManualClock() : now(PInt64(1600000000)), timers(&Tick) { }

    ~ManualClock()
    {
      stopRunning = true;
      if (runner.joinable())
        runner.join();
    }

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

    // From now until the clock is destroyed, a thread of its own moves it on
    // in steps of 100 ms and runs its timers. For tearing down objects that
    // use the clock: a test that stopped half-way may leave them waiting for
    // a time-out that no test step will bring.
    void RunOnItsOwn()
    {
      if (runner.joinable())
        return;
      runner = std::thread([this] {
        while (!stopRunning) {
          Forward(100);
          RunTimers();
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
    }

  private:
    // The list's tick is a plain function: one count serves every clock,
    // and only its differences matter.
    static PTimeInterval Tick() { return PTimeInterval(elapsed.load()); }

    inline static std::atomic<PInt64> elapsed{0};

    mutable std::mutex mutex;
    PTime now;
    mutable PTimerList timers;
    std::atomic<bool> stopRunning{false};
    std::thread runner;
};

#endif // TESTS_PBASE_SERVICES_MANUAL_CLOCK_H
