/*
 * Tests PTimer and PTimerList on a clock moved by hand: each Pass advances fakeNow and calls
 * Process, which answers the time until the next timer is due, or MaximumInterval when no timer
 * runs. Timers report through a TimerRecorder, which counts calls, keeps the last extra value and
 * can run an action that stops, retimes or deletes a timer from within its notifier. A timer that
 * has just been started stays in the Starting state until a pass samples the clock, so its count
 * begins at that pass. The threaded tests run Process on a CallThread to show when stopping or
 * deleting a timer from another thread waits for its running notifier.
 */
#include "pbase/core/thread/process.h"
#include "pbase/core/thread/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

const PTimeInterval Deadline(20000);
// One day in milliseconds, 86400000.
const PInt64 Day = 24LL * 60 * 60 * 1000;

// The clock of the lists under test: moved by hand, never by sleeping.
std::atomic<PInt64> fakeNow{0};

// Clock callback given to every PTimerList here, so Process reads fakeNow and never the system
// tick.
PTimeInterval FakeTick()
{
  return PTimeInterval(fakeNow.load());
}

// Counts the notifier calls of timers and runs an optional action in them.
class TimerRecorder : public PObject
{
  PCLASSINFO(TimerRecorder, PObject)

  public:
    PNotifier Notifier() { return PCREATE_NOTIFIER(OnFire); }

    // lastExtra keeps the int passed with each call for the tests to compare; action, when set,
    // receives the timer that fired.
    PDECLARE_NOTIFIER(PTimer, TimerRecorder, OnFire)
    {
      ++fired;
      lastExtra = extra;
      if (action)
        action(notifier);
    }

    std::atomic<int> fired{0};
    std::atomic<int> lastExtra{-1};
    std::function<void(PTimer &)> action;
};

// A thread running a function, started at once.
class CallThread : public PThread
{
  PCLASSINFO(CallThread, PThread)

  public:
    // Resumes in the constructor so the body starts at once; it is not auto-deleted, so its owner
    // waits for termination before it leaves scope.
    explicit CallThread(std::function<void()> body)
      : PThread(65536, NoAutoDeleteThread), body(std::move(body)) { Resume(); }
    void Main() override { body(); }

  private:
    std::function<void()> body;
};

class TimerListTest : public ::testing::Test
{
  protected:
    // Each test starts the clock at 1000 ms.
    TimerListTest() { fakeNow = 1000; }

    // One pass after the clock moved on by the step.
    PTimeInterval Pass(PInt64 step = 0)
    {
      fakeNow += step;
      // The answer is the time until the next due timer.
      return list.Process();
    }

    std::unique_ptr<PTimer> MakeTimer(PInt64 period)
    {
      // The timer joins this fixture's list and reports to the shared recorder; a zero period
      // leaves it stopped.
      std::unique_ptr<PTimer> timer(new PTimer(list, PTimeInterval(period)));
      timer->SetNotifier(recorder.Notifier());
      return timer;
    }

    PTimerList list{&FakeTick};
    TimerRecorder recorder;
};

} // namespace


TEST_F(TimerListTest, EmptyListAnswersTheLargestInterval)
{
  // The largest PInt64 value, used as the millisecond count when nothing is due.
  EXPECT_EQ(Pass(), PTimeInterval(9223372036854775807LL));
  EXPECT_EQ(PTimerList::MaximumInterval().GetMilliSeconds(), 9223372036854775807LL);
}


TEST_F(TimerListTest, TimerBuiltWithZeroStaysStopped)
{
  std::unique_ptr<PTimer> timer = MakeTimer(0);
  EXPECT_FALSE(timer->IsRunning());
  EXPECT_EQ(timer->GetState(), PTimer::Stopped);
  EXPECT_EQ(Pass(), PTimerList::MaximumInterval());
  // A day later it still has not fired.
  EXPECT_EQ(Pass(Day), PTimerList::MaximumInterval());
  EXPECT_EQ(recorder.fired, 0);
}


TEST_F(TimerListTest, TimerBuiltWithIntervalRunsAsOneShot)
{
  std::unique_ptr<PTimer> timer = MakeTimer(200);
  EXPECT_TRUE(timer->IsRunning());
  EXPECT_TRUE(timer->IsOneShot());
  EXPECT_EQ(timer->GetState(), PTimer::Starting);

  // The first pass only starts the count.
  EXPECT_EQ(Pass(5000), PTimeInterval(200));
  EXPECT_EQ(timer->GetState(), PTimer::Running);
  // 200 - 150 leaves 50 ms.
  EXPECT_EQ(Pass(150), PTimeInterval(50));
  EXPECT_EQ(recorder.fired, 0);

  EXPECT_EQ(Pass(50), PTimerList::MaximumInterval());
  EXPECT_EQ(recorder.fired, 1);
  EXPECT_EQ(recorder.lastExtra, 0);   // no longer running inside its notifier
  EXPECT_FALSE(timer->IsRunning());

  Pass(1000);
  EXPECT_EQ(recorder.fired, 1);
}


TEST_F(TimerListTest, ClockReadingZeroFirstStillCounts)
{
  // A hand-moved clock may start at 0: that sample is as good as any other.
  fakeNow = 0;
  std::unique_ptr<PTimer> timer = MakeTimer(200);
  // This pass samples the clock at 0 and starts the count, so 200 ms later the timer fires.
  Pass();
  EXPECT_EQ(Pass(200), PTimerList::MaximumInterval());
  EXPECT_EQ(recorder.fired, 1);
}


TEST_F(TimerListTest, ContinuousTimerFiresEveryPeriodWithoutCatchingUp)
{
  std::unique_ptr<PTimer> timer = MakeTimer(0);
  timer->RunContinuous(PTimeInterval(500));
  EXPECT_FALSE(timer->IsOneShot());

  EXPECT_EQ(Pass(), PTimeInterval(500));
  EXPECT_EQ(Pass(499), PTimeInterval(1));
  EXPECT_EQ(recorder.fired, 0);
  EXPECT_EQ(Pass(1), PTimeInterval(500));
  EXPECT_EQ(recorder.fired, 1);
  EXPECT_EQ(recorder.lastExtra, 1);
  EXPECT_TRUE(timer->IsRunning());

  // Three periods missed: one call, then a full period again.
  EXPECT_EQ(Pass(1500), PTimeInterval(500));
  EXPECT_EQ(recorder.fired, 2);
  EXPECT_EQ(Pass(500), PTimeInterval(500));
  EXPECT_EQ(recorder.fired, 3);
}


TEST_F(TimerListTest, NextDueIsTheSmallestTimeLeft)
{
  std::unique_ptr<PTimer> slow = MakeTimer(300);
  std::unique_ptr<PTimer> fast = MakeTimer(100);
  std::unique_ptr<PTimer> middle = MakeTimer(200);
  // All three start at this pass with 300, 100 and 200 ms left; the smallest is 100.
  EXPECT_EQ(Pass(), PTimeInterval(100));
  EXPECT_EQ(Pass(100), PTimeInterval(100));   // fast fired; middle has 100 left
  EXPECT_EQ(Pass(100), PTimeInterval(100));   // middle fired; slow has 100 left
  EXPECT_EQ(Pass(100), PTimerList::MaximumInterval());
  EXPECT_EQ(recorder.fired, 3);
}


TEST_F(TimerListTest, SettersRestartKeepingTheOneShotFlag)
{
  std::unique_ptr<PTimer> timer = MakeTimer(0);

  *timer = 300u;
  // Assigning milliseconds to a stopped timer makes a one-shot of that period.
  EXPECT_TRUE(timer->IsOneShot());
  EXPECT_EQ(timer->GetResetTime(), PTimeInterval(300));

  timer->RunContinuous(PTimeInterval(100));
  *timer = PTimeInterval(0, 2);
  // Assigning while it runs continuously keeps it continuous; PTimeInterval(0, 2) is 2 seconds,
  // 2000 ms.
  EXPECT_FALSE(timer->IsOneShot());
  EXPECT_EQ(timer->GetResetTime(), PTimeInterval(2000));
  EXPECT_EQ(timer->GetMilliSeconds(), 2000);

  timer->SetInterval(0, 0, 1);
  // SetInterval(0, 0, 1) is one minute, 60000 ms.
  EXPECT_EQ(timer->GetResetTime(), PTimeInterval(60000));
  EXPECT_FALSE(timer->IsOneShot());

  // Reset counts a full period again.
  EXPECT_EQ(Pass(), PTimeInterval(60000));
  EXPECT_EQ(Pass(59000), PTimeInterval(1000));
  // After 59000 ms, 1000 ms were left; Reset starts the count again, so the next pass answers the
  // full 60000.
  timer->Reset();
  EXPECT_EQ(Pass(), PTimeInterval(60000));

  // A zero period stops it.
  *timer = 0u;
  EXPECT_FALSE(timer->IsRunning());
}


TEST_F(TimerListTest, TimerStartedAndStoppedBeforeAPassNeverFires)
{
  std::unique_ptr<PTimer> timer = MakeTimer(100);
  // Stopped before any pass sampled the clock, so the list never starts counting it.
  timer->Stop();
  EXPECT_FALSE(timer->IsRunning());
  EXPECT_EQ(timer->GetMilliSeconds(), 0);
  Pass();
  Pass(1000);
  EXPECT_EQ(recorder.fired, 0);
}


TEST_F(TimerListTest, NotifierMayStopItsOwnTimerWithWait)
{
  std::unique_ptr<PTimer> timer = MakeTimer(0);
  timer->RunContinuous(PTimeInterval(10));
  // Stop(true) called from the timer's own notifier must return instead of waiting for the call it
  // is made from.
  recorder.action = [](PTimer & fired) { fired.Stop(true); };
  Pass();
  Pass(10);
  EXPECT_EQ(recorder.fired, 1);
  EXPECT_FALSE(timer->IsRunning());
  EXPECT_EQ(Pass(10), PTimerList::MaximumInterval());
}


TEST_F(TimerListTest, NotifierMayRetimeItsOwnTimer)
{
  std::unique_ptr<PTimer> timer = MakeTimer(10);
  // Assigning 700 inside the notifier starts the timer again as a 700 ms one-shot.
  recorder.action = [](PTimer & fired) { fired = 700u; };
  Pass();
  Pass(10);
  EXPECT_EQ(recorder.fired, 1);
  EXPECT_TRUE(timer->IsRunning());
  EXPECT_EQ(Pass(), PTimeInterval(700));   // started again: counts from this pass
}


TEST_F(TimerListTest, TimerCreatedInANotifierJoinsAtTheNextPass)
{
  std::unique_ptr<PTimer> created;
  std::unique_ptr<PTimer> timer = MakeTimer(10);
  recorder.action = [&](PTimer &) {
    // Only the first call creates a timer; created owns it, and it joins the list that is being
    // processed.
    if (!created)
      created.reset(new PTimer(list, PTimeInterval(50)));
  };
  Pass();
  Pass(10);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->GetState(), PTimer::Starting);
  EXPECT_EQ(Pass(), PTimeInterval(50));
  EXPECT_EQ(created->GetState(), PTimer::Running);
}


TEST_F(TimerListTest, NotifierMayDeleteItsOwnTimer)
{
  PTimer * timer = new PTimer(list, PTimeInterval(10));
  timer->SetNotifier(recorder.Notifier());
  // Deletes the timer while the list is still calling its notifier.
  recorder.action = [](PTimer & fired) { delete &fired; };
  Pass();
  // The deleted timer has left the list, so nothing is due.
  EXPECT_EQ(Pass(10), PTimerList::MaximumInterval());
  EXPECT_EQ(recorder.fired, 1);
  Pass(10);
  EXPECT_EQ(recorder.fired, 1);
}


TEST_F(TimerListTest, TimerDeletedByAnotherTimersNotifierIsSkipped)
{
  // The killer comes first in the list; its victim, due in the same pass,
  // is skipped once deleted.
  std::unique_ptr<PTimer> killer = MakeTimer(10);
  TimerRecorder victimRecorder;
  PTimer * victim = new PTimer(list, PTimeInterval(10));
  victim->SetNotifier(victimRecorder.Notifier());
  recorder.action = [&](PTimer &) { delete victim; };
  Pass();
  EXPECT_EQ(Pass(10), PTimerList::MaximumInterval());
  EXPECT_EQ(recorder.fired, 1);
  EXPECT_EQ(victimRecorder.fired, 0);
  Pass(10);
  // Only the killer remains in the list.
  EXPECT_EQ(list.GetSize(), 1);
}


TEST_F(TimerListTest, TimerBuiltAndDestroyedBetweenPassesLeavesNoTrace)
{
  // Built and destroyed before any pass ran.
  MakeTimer(100).reset();
  EXPECT_EQ(Pass(), PTimerList::MaximumInterval());
  EXPECT_EQ(list.GetSize(), 0);
}


TEST_F(TimerListTest, ClockGoingBackwardsFiresEveryRunningTimer)
{
  // The 31-bit tick count wraps about every 24.8 days.
  fakeNow = 0x7ffffff0;
  std::unique_ptr<PTimer> repeating = MakeTimer(0);
  repeating->RunContinuous(PTimeInterval(3600000));
  std::unique_ptr<PTimer> oneShot = MakeTimer(30 * Day);
  std::unique_ptr<PTimer> stopped = MakeTimer(0);
  Pass();
  Pass(10);
  EXPECT_EQ(recorder.fired, 0);

  // The clock now reads below its last value, so the list treats every running timer as due.
  fakeNow = 5;
  // The one-shot is finished and the stopped timer never ran, so the repeating timer's full hour,
  // 3600000 ms, is what remains.
  EXPECT_EQ(list.Process(), PTimeInterval(3600000));
  // The repeating and one-shot timers fire; the one built with zero does not.
  EXPECT_EQ(recorder.fired, 2);
  EXPECT_TRUE(repeating->IsRunning());
  EXPECT_EQ(repeating->GetMilliSeconds(), 3600000);
  EXPECT_FALSE(oneShot->IsRunning());
}


TEST_F(TimerListTest, LongPeriodsBeyondThirtyTwoBitsCountDownExactly)
{
  // 60 days does not fit a 32-bit millisecond count.
  std::unique_ptr<PTimer> timer = MakeTimer(60 * Day);
  // 60 days is 5184000000 ms, beyond 2^32.
  EXPECT_EQ(Pass(), PTimeInterval(60 * Day));
  EXPECT_EQ(Pass(30 * Day), PTimeInterval(30 * Day));
  EXPECT_EQ(Pass(30 * Day - 1), PTimeInterval(1));
  EXPECT_EQ(recorder.fired, 0);
  Pass(1);
  EXPECT_EQ(recorder.fired, 1);
}


TEST_F(TimerListTest, TimersOutlivingTheirListAreDetached)
{
  std::unique_ptr<PTimer> timer;
  {
    PTimerList shortLived(&FakeTick);
    timer.reset(new PTimer(shortLived, PTimeInterval(100)));
    // Starts the timer before its list is destroyed.
    shortLived.Process();
  }
  // The list is gone; RunContinuous followed by Stop must still leave the detached timer stopped.
  timer->RunContinuous(PTimeInterval(5));
  timer->Stop();
  EXPECT_FALSE(timer->IsRunning());
}


namespace {

// Two ways another thread interrupts a timer whose notifier is running; each is one run of the
// parameterised test.
enum class Interruption { DeleteTimer, StopWithWait };

class TimerInterruptionTest : public TimerListTest, public ::testing::WithParamInterface<Interruption> { };

} // namespace


TEST_P(TimerInterruptionTest, WaitsForTheRunningNotifierOfAnotherThread)
{
  PSyncPoint inNotifier;
  PSyncPoint release;
  PSyncPoint interrupted;
  PTimer * timer = new PTimer(list, PTimeInterval(0));
  timer->SetNotifier(recorder.Notifier());
  timer->RunContinuous(PTimeInterval(10));
  recorder.action = [&](PTimer &) {
    inNotifier.Signal();
    release.Wait(Deadline);
  };
  // Starts the count, so a pass 10 ms later fires the timer.
  Pass();

  // The pass runs on a worker thread; the interruption comes from another.
  CallThread passThread([this] { Pass(10); });
  // The pass thread is now blocked inside the notifier until release is signalled.
  ASSERT_TRUE(inNotifier.Wait(Deadline));

  Interruption interruption = GetParam();
  CallThread interruptThread([&] {
    if (interruption == Interruption::DeleteTimer) {
      delete timer;
      // Nulled so that the delete at the end of the test does nothing in this case.
      timer = nullptr;
    }
    else
      timer->Stop(true);
    interrupted.Signal();
  });

  // Neither the delete nor Stop(true) returns while the notifier runs, so interrupted stays
  // unsignalled for 200 ms.
  EXPECT_FALSE(interrupted.Wait(PTimeInterval(200)));   // blocked by the notifier
  release.Signal();
  EXPECT_TRUE(interrupted.Wait(Deadline));
  EXPECT_TRUE(passThread.WaitForTermination(Deadline));
  EXPECT_TRUE(interruptThread.WaitForTermination(Deadline));

  recorder.action = nullptr;
  // The timer is deleted or stopped, so neither pass fires it again and the count stays at one.
  Pass(10);
  Pass(10);
  EXPECT_EQ(recorder.fired, 1);
  delete timer;
}

INSTANTIATE_TEST_SUITE_P(Interruptions, TimerInterruptionTest,
                         ::testing::Values(Interruption::DeleteTimer, Interruption::StopWithWait));


TEST(TimerTest, StopWithoutWaitReturnsWhileTheNotifierRuns)
{
  fakeNow = 1000;
  PTimerList list(&FakeTick);
  TimerRecorder recorder;
  PSyncPoint inNotifier;
  PSyncPoint release;
  recorder.action = [&](PTimer &) {
    inNotifier.Signal();
    release.Wait(Deadline);
  };
  PTimer timer(list, PTimeInterval(10));
  timer.SetNotifier(recorder.Notifier());
  list.Process();
  fakeNow += 10;

  CallThread passThread([&] { list.Process(); });
  ASSERT_TRUE(inNotifier.Wait(Deadline));
  // Stop(false) returns at once and marks the timer stopped while its notifier is still blocked.
  timer.Stop(false);
  EXPECT_FALSE(timer.IsRunning());
  release.Signal();
  EXPECT_TRUE(passThread.WaitForTermination(Deadline));
}


TEST(TimerTest, TickMovesForwardInMilliseconds)
{
  PTimeInterval first = PTimer::Tick();
  PThread::Sleep(PTimeInterval(20));
  PTimeInterval second = PTimer::Tick();
  // A 20 ms sleep must show at least 10 ms of tick, allowing for coarse resolution; the upper
  // bound catches a wrong unit.
  EXPECT_GE((second - first).GetMilliSeconds(), 10);
  EXPECT_LT((second - first).GetMilliSeconds(), 10000);
}


TEST(TimerTest, CloneIsAPlainIntervalOfTheTimeLeft)
{
  PTimerList list(&FakeTick);
  PTimer timer(list, PTimeInterval(250));
  // The clone is a plain PTimeInterval of the time left; no pass has run, so that is the full 250
  // ms.
  std::unique_ptr<PObject> clone(timer.Clone());
  EXPECT_STREQ(clone->GetClassName(), "PTimeInterval");
  EXPECT_EQ(*clone, PTimeInterval(250));
}
