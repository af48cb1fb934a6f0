/*
 * Keeps one deadline record per registered thread and checks the records on a thread of its own. A
 * timer fires every CheckPeriod and signals wakeUp; the check thread wakes and runs CheckThreads,
 * which passes each overdue thread to OnTimeout. Registering, touching, removing and checking all
 * take the one mutex. The destructor stops the timer and then ends the check thread, in that
 * order.
 */
#include "pbaseex/utils/watchdog.h"

#include "pbase/core/trace.h"

#include <vector>

// The first deadline counts from the given time, so a new record falls due one allowance after it
// was registered.
CWatchDogThread::CWatchDogThread(PThread * thread, const PTimeInterval & allowance, const PTime & now)
  : thread(thread)
  , deadline(now + allowance)
  , allowance(allowance)
{
}


void CWatchDogThread::ResetDeadline(const PTime & now)
{
  deadline = now + allowance;
}


CWatchDogBase::CWatchDogBase(ServiceClock & clock)
  : clock(clock)
  , checkTimer(clock.GetTimerList(), PTimeInterval(0))
  , wakeUp(false, false)
  , checkThread(nullptr)
  , stop(false)
  , lastCheck(clock.Now())
  , checksResume(lastCheck)
{
  checkTimer.SetNotifier(PCREATE_NOTIFIER(OnCheckTimer));
  checkThread = PThread::Create(PCREATE_NOTIFIER(OnCheckThread), 0, PThread::NoAutoDeleteThread,
                                PThread::NormalPriority, "WatchDog:%x", 65536);
  // Started last, once the notifier is set and the check thread exists.
  checkTimer.RunContinuous(PTimeInterval(CheckPeriod));
}


CWatchDogBase::~CWatchDogBase()
{
  // The timer goes first so it cannot signal a thread that is shutting down; stop is set before
  // the signal so the woken thread sees it.
  checkTimer.Stop(true);

  if (checkThread != nullptr) {
    stop = true;
    wakeUp.Signal();
    if (checkThread->WaitForTermination(PTimeInterval(10000)))
      delete checkThread;
    checkThread = nullptr;
  }
}


bool CWatchDogBase::AddThread(PThread * thread, const PTimeInterval & allowance)
{
  PScopedLock lock(mutex);
  const PTime now = clock.Now();
  // A second registration updates the existing record, so this method never gives a thread two
  // records.
  if (CWatchDogThread * record = FindRecord(thread)) {
    record->allowance = allowance;
    record->ResetDeadline(now);
  }
  else
    threads.Append(new CWatchDogThread(thread, allowance, now));
  return true;
}


void CWatchDogBase::TouchThread(PThread * thread)
{
  PScopedLock lock(mutex);
  if (CWatchDogThread * record = FindRecord(thread))
    record->ResetDeadline(clock.Now());
}


bool CWatchDogBase::RemoveThread(PThread * thread)
{
  PScopedLock lock(mutex);
  CWatchDogThread * record = FindRecord(thread);
  // The null check keeps Remove from being called for an unwatched thread.
  return record != nullptr && threads.Remove(record);   // the list deletes it
}


void CWatchDogBase::SetTimeoutNotifier(const PNotifier & notifier)
{
  PScopedLock lock(mutex);
  timeoutNotifier = notifier;
}


void CWatchDogBase::CheckThreads()
{
  PScopedLock lock(mutex);
  const PTime now = clock.Now();

  // A gap longer than SleepAllowance suspends the checks for SleepAllowance more. Example: passes
  // at minute 0 and minute 15; the 15-minute gap exceeds 10, so checksResume becomes minute 25 and
  // no deadline is compared until then, which gives watched threads time to touch their records.
  if (lastCheck + PTimeInterval(SleepAllowance) < now)
    checksResume = now + PTimeInterval(SleepAllowance);

  if (checksResume < now) {
    // OnTimeout may change the list: walk a copy and skip threads removed
    // in the meantime.
    std::vector<PThread *> late;
    for (const CWatchDogThread & record : threads) {
      if (record.deadline < now)
        late.push_back(record.thread);
    }
    for (PThread * thread : late) {
      if (FindRecord(thread) != nullptr)
        OnTimeout(*thread);
    }
  }

  // Set on every pass, suspended or not, so only a new long gap starts a new suspension.
  lastCheck = now;
}


PINDEX CWatchDogBase::GetThreadCount() const
{
  PScopedLock lock(mutex);
  return threads.GetSize();
}


void CWatchDogBase::OnTimeout(PThread & thread)
{
  // The thread id rather than the object's address: an extra value has 32
  // bits, an address may have 64.
  if (!timeoutNotifier.IsNULL())
    timeoutNotifier(*this, static_cast<int>(thread.GetThreadId()));
}


void CWatchDogBase::OnCheckTimer(PTimer &, int)
{
  wakeUp.Signal();
}


void CWatchDogBase::OnCheckThread(PThread &, int)
{
  PTRACE(4, "[CWatchDog] Thread started");
  while (!stop) {
    wakeUp.Wait();
    // Checked again after waking because the destructor signals to end the loop; without it one
    // more pass would run during destruction.
    if (stop)
      break;
    CheckThreads();
  }
  PTRACE(4, "[CWatchDog] Thread stopped.");
}


// A linear search that returns the first match; callers hold the mutex.
CWatchDogThread * CWatchDogBase::FindRecord(const PThread * thread) const
{
  for (CWatchDogThread & record : threads) {
    if (record.thread == thread)
      return &record;
  }
  return nullptr;
}
