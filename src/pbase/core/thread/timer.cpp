/*
 * Software timers counted down one list walk at a time: each PTimer keeps its remaining time in
 * its PTimeInterval base and its full interval in resetTime. PTimerList::Process subtracts the
 * time elapsed since its previous walk and calls OnTimeout for each timer that reaches zero.
 * Timers join and leave a list only through queues under addMutex and removeMutex, which Process
 * applies under listMutex before each walk, so a notifier may create or destroy timers during a
 * walk. All timers of one list share that list's stateMutex for their state, interval and
 * notifier. A change that starts a timer signals the process only after that lock is released.
 */
#include "pbase/core/thread/timer.h"

#include "pbase/core/thread/process.h"

#include <climits>

namespace {

// Signals the housekeeping thread unless the process is gone.
void WakeHouseKeeper()
{
  // Does nothing while the process object does not exist.
  if (PProcess::IsInitialised())
    PProcess::Current().SignalTimerChange();
}

} // namespace


// Holds the list's timer-state lock while the timer still has a list.
class PTimer::StateLock
{
  public:
    // One mutex per list serves all its timers; a timer whose list was destroyed (null list) takes
    // no lock at all.
    explicit StateLock(PTimerList * list) : list(list) { if (list != nullptr) list->stateMutex.Wait(); }
    ~StateLock() { Release(); }
    StateLock(const StateLock &) = delete;
    StateLock & operator=(const StateLock &) = delete;

    // A second call does nothing, so the destructor may call it again after an early release.
    void Release()
    {
      if (list != nullptr)
        list->stateMutex.Signal();
      list = nullptr;
    }

  private:
    PTimerList * list;
};


// PTimer

PTimer::PTimer(long milliseconds, int seconds, int minutes, int hours, int days)
  : resetTime(milliseconds, seconds, minutes, hours, days)
  , oneshot(true)
  , state(Stopped)
  , timerList(nullptr)
{
  // Joins the process's timer list and starts as a one-shot unless the interval is zero.
  Construct(*PProcess::Current().GetTimerList());
}


PTimer::PTimer(const PTimeInterval & time)
  : resetTime(time)
  , oneshot(true)
  , state(Stopped)
  , timerList(nullptr)
{
  Construct(*PProcess::Current().GetTimerList());
}


PTimer::PTimer(PTimerList & list, const PTimeInterval & time)
  : resetTime(time)
  , oneshot(true)
  , state(Stopped)
  , timerList(nullptr)
{
  Construct(list);
}


void PTimer::Construct(PTimerList & list)
{
  state = Starting;
  timerList = &list;
  // Only queued: the timer takes part from the next walk's ApplyQueuedChanges on.
  timerList->Append(this);
  bool running;
  {
    StateLock lock(timerList);
    running = StartRunning(true);
  }
  SignalStart(running);
}


PTimer::~PTimer()
{
  if (timerList == nullptr)
    return;

  // Queued, so a walk in progress skips this timer through IsQueuedForRemoval.
  timerList->Remove(this);
  // Waits for a pass in progress; within that pass (on the processing
  // thread, from a notifier) the locks are already held and nothing waits.
  if (timerList->WaitForPass(this))
    timerList->WaitForTimeout();
}


bool PTimer::StartRunning(bool once)
{
  // The remaining time restarts from the full interval; a zero interval leaves the timer Stopped,
  // so Reset or SetInterval with zero stops it without waiting.
  PTimeInterval::SetInterval(resetTime.GetMilliSeconds());
  oneshot = once;
  state = resetTime != 0 ? Starting : Stopped;
  return state != Stopped;
}


void PTimer::SignalStart(bool running)
{
  // Called outside the state lock, so that the housekeeper's lock is never
  // taken under it.
  if (running && timerList != nullptr)
    WakeHouseKeeper();
}


PTimer & PTimer::operator=(DWORD milliseconds)
{
  SetInterval(milliseconds);
  return *this;
}


PTimer & PTimer::operator=(const PTimeInterval & time)
{
  SetInterval(time.GetMilliSeconds());
  return *this;
}


void PTimer::SetInterval(PInt64 milliseconds, long seconds, long minutes, long hours, int days)
{
  bool running;
  {
    StateLock lock(timerList);
    resetTime.SetInterval(milliseconds, seconds, minutes, hours, days);
    running = StartRunning(oneshot);
  }
  SignalStart(running);
}


void PTimer::RunContinuous(const PTimeInterval & time)
{
  bool running;
  {
    StateLock lock(timerList);
    resetTime = time;
    running = StartRunning(false);
  }
  SignalStart(running);
}


void PTimer::Reset()
{
  bool running;
  {
    StateLock lock(timerList);
    running = StartRunning(oneshot);
  }
  SignalStart(running);
}


void PTimer::Stop(bool wait)
{
  bool wasCurrent;
  {
    StateLock lock(timerList);
    state = Stopped;
    PTimeInterval::SetInterval(0);
    // Read under the state lock; with wait, WaitForTimeout then blocks until this timer's Process
    // call, notifier included, has returned, since inTimeoutMutex is held around that call.
    wasCurrent = timerList != nullptr && timerList->currentTimer.load() == this;
  }
  if (wait && wasCurrent)
    timerList->WaitForTimeout();
}


bool PTimer::IsRunning() const
{
  return GetState() != Stopped;
}


PTimer::State PTimer::GetState() const
{
  StateLock lock(timerList);
  return state;
}


bool PTimer::IsOneShot() const
{
  StateLock lock(timerList);
  return oneshot;
}


PTimeInterval PTimer::GetResetTime() const
{
  StateLock lock(timerList);
  return resetTime;
}


void PTimer::SetNotifier(const PNotifier & notifier)
{
  StateLock lock(timerList);
  callback = notifier;
}


PNotifier PTimer::GetNotifier() const
{
  StateLock lock(timerList);
  return callback;
}


void PTimer::OnTimeout()
{
  // Copied under the lock and called outside it, so the notifier may call SetNotifier. The extra
  // value is IsRunning as the state stands at the call: false for a one-shot that just stopped,
  // true for a continuous timer.
  PNotifier notifier = GetNotifier();
  if (!notifier.IsNULL())
    notifier(*this, IsRunning());
}


bool PTimer::Process(const PTimeInterval & elapsed, PTimeInterval & minimumLeft)
{
  StateLock lock(timerList);

  switch (state) {
    case Starting:
      // Counts from the first pass after the start.
      state = Running;
      // Nothing is subtracted on this walk; the remaining time already equals resetTime from
      // StartRunning.
      if (resetTime < minimumLeft)
        minimumLeft = resetTime;
      return false;

    case Running: {
      // Example: 100 ms left and 30 ms elapsed leave 70, which may lower minimumLeft; 20 ms left
      // and 30 elapsed give -10 and the timer fires.
      PInt64 remaining = GetMilliSeconds();
      PInt64 passed = elapsed.GetMilliSeconds();
      // Saturating: an elapsed time near the largest interval must not wrap.
      remaining = remaining < LLONG_MIN + passed ? LLONG_MIN : remaining - passed;
      if (remaining > 0) {
        PTimeInterval::SetInterval(remaining);
        if (*this < minimumLeft)
          minimumLeft = *this;
        return false;
      }

      if (oneshot) {
        PTimeInterval::SetInterval(0);
        state = Stopped;
      }
      else {
        // A continuous timer reloads the full interval; time overshot past zero is not carried
        // over.
        PTimeInterval::SetInterval(resetTime.GetMilliSeconds());
        if (resetTime < minimumLeft)
          minimumLeft = resetTime;
      }
      // The notifier may restart, re-time or stop its own timer.
      lock.Release();
      OnTimeout();
      return true;
    }

    default:
      return false;
  }
}


unsigned PTimer::GetTickDivisor()
{
  static const unsigned divisor = [] {
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency))
      return 0u;
    // Counts per millisecond: a frequency of 10,000,000 gives 10000. Zero when the query fails or
    // the frequency is below 1000, which sends Tick to GetTickCount.
    return static_cast<unsigned>(frequency.LowPart) / 1000u;
  }();
  return divisor;
}


PTimeInterval PTimer::Tick()
{
  unsigned divisor = GetTickDivisor();
  if (divisor != 0) {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return PTimeInterval(counter.QuadPart / divisor);
  }
  // Masked to 31 bits so the milliseconds stay non-negative; this clock wraps after about 24.8
  // days, which Process sees as a backward tick.
  return PTimeInterval(static_cast<PInt64>(GetTickCount() & 0x7fffffff));
}


// PTimerList

PTimerList::PTimerList(TickFunction tick)
  : lastSample(0)
  , sampled(false)
  , currentTimer(nullptr)
  , tick(tick)
{
  // The lists only refer to timers; deleting a timer is left to its owner.
  DisallowDeleteObjects();
  addList.DisallowDeleteObjects();
  removeList.DisallowDeleteObjects();
}


PTimerList::~PTimerList()
{
  // Timers that outlive the list must not reach it any more.
  PScopedLock lock(listMutex);
  // Folds in queued additions so that their timers lose the pointer too; listMutex keeps any walk
  // out meanwhile.
  ApplyQueuedChanges();
  PScopedLock stateLock(stateMutex);
  for (PTimer & timer : *this)
    timer.timerList = nullptr;
}


PINDEX PTimerList::Append(PObject * obj)
{
  // Queued rather than inserted, so a notifier inside a walk never changes the list being walked,
  // and another thread does not wait for the walk to end.
  PScopedLock lock(addMutex);
  return addList.Append(obj);
}


bool PTimerList::Remove(const PObject * obj)
{
  PScopedLock lock(removeMutex);
  removeList.Append(const_cast<PObject *>(obj));
  return true;
}


PTimeInterval PTimerList::MaximumInterval()
{
  return PTimeInterval(PMaxTimeInterval);
}


void PTimerList::ApplyQueuedChanges()
{
  {
    PScopedLock lock(addMutex);
    while (!addList.IsEmpty())
      PList<PTimer>::Append(addList.RemoveAt(0));
  }
  {
    PScopedLock lock(removeMutex);
    while (!removeList.IsEmpty())
      PList<PTimer>::Remove(removeList.RemoveAt(0));
  }
}


PTimeInterval PTimerList::Process()
{
  // Stays at MaximumInterval when no timer runs; Starting timers lower it to their full interval.
  PTimeInterval minimumLeft = MaximumInterval();

  PScopedLock lock(listMutex);
  ApplyQueuedChanges();

  // Example: a last sample of 100 and a reading of 250 give 150 ms elapsed for every timer in this
  // walk.
  PInt64 now = tick().GetMilliSeconds();
  PInt64 last = lastSample.GetMilliSeconds();
  PInt64 elapsed = 0;
  // Whatever a clock reads first, 0 included, only starts the count.
  if (sampled) {
    // Unsigned, so that no difference overflows.
    elapsed = static_cast<PInt64>(static_cast<PUInt64>(now) - static_cast<PUInt64>(last));
    // The tick went backwards or wrapped: every running timer fires.
    if (now < last)
      elapsed = static_cast<PInt64>(static_cast<PUInt64>(elapsed) + static_cast<PUInt64>(PMaxTimeInterval));
  }
  lastSample = PTimeInterval(now);
  sampled = true;

  PTimeInterval elapsedTime(elapsed);
  // Changes made during the pass are only queued, so the walk is safe.
  for (iterator timer = begin(); timer != end(); ++timer) {
    // Removed or destroyed during this pass.
    if (IsQueuedForRemoval(&*timer))
      continue;

    // Set before inTimeoutMutex is taken, so Stop and the destructor can tell this timer is being
    // processed; null again after the walk.
    currentTimer = &*timer;
    PScopedLock timeoutLock(inTimeoutMutex);
    timer->Process(elapsedTime, minimumLeft);
  }
  currentTimer = nullptr;
  return minimumLeft;
}


bool PTimerList::IsQueuedForRemoval(const PTimer * timer)
{
  PScopedLock lock(removeMutex);
  return removeList.FindElement(timer) != nullptr;
}


bool PTimerList::WaitForPass(const PTimer * timer)
{
  PScopedLock lock(listMutex);
  // Blocks while another thread's walk holds listMutex, after which currentTimer is null and the
  // answer false; on the walking thread the re-entrant lock is granted at once, and the answer is
  // true for the timer being processed.
  return currentTimer.load() == timer;
}


void PTimerList::WaitForTimeout()
{
  // Taking and releasing inTimeoutMutex only waits out the timer call in progress.
  PScopedLock lock(inTimeoutMutex);
}
