#include "pbaseex/Job/jobthread.h"

#include "pbase/core/trace.h"
#include "pbaseex/Job/jobthreadspool.h"
#include "pbaseex/utils/serviceclock.h"
#include "pbaseex/utils/watchdog.h"

#include <ostream>

JobThread::JobThread(JobThreadsPoolBase & owner, const ServiceClock & clock)
  : PThread(0x4000, NoAutoDeleteThread, NormalPriority, "Job:%08X")
  , clock(clock)
  , finishTime(clock.Now())
  , wakeEvent(false, false)
  , stopFlag(false)
  , threadId(0)
  , pool(&owner)
{
  Resume();
}


JobThread::~JobThread()
{
  {
    PScopedLock lock(jobMutex);
    currentJob = nullptr;
  }
  PTRACE(5, *this << " destroyed");
}


bool JobThread::AssignJob(Job * job)
{
  PScopedLock lock(jobMutex);
  if (currentJob != nullptr || stopFlag)
    return false;

  currentJob = job;
  if (currentJob == nullptr)
    return false;   // being removed: waking the worker would leave it idle yet busy

  wakeEvent.Signal();
  return true;
}


bool JobThread::Stop(const PTimeInterval & timeout)
{
  {
    PScopedLock lock(jobMutex);
    if (currentJob != nullptr) {
      currentJob->Cancel();
      currentJob = nullptr;   // a running Execute keeps its own reference
    }
    stopFlag = true;
  }
  wakeEvent.Signal();

  PTRACE(5, *this << " Waiting for thread termination");
  const bool ended = WaitForTermination(timeout);

  // Waits for a report in progress. The pool may call this holding its own
  // lock, but only for idle workers, which have finished reporting.
  PScopedLock lock(poolMutex);
  pool = nullptr;
  return ended;
}


PTime JobThread::GetFinishTime() const
{
  PScopedLock lock(jobMutex);
  return finishTime;
}


void JobThread::PrintOn(std::ostream & strm) const
{
  strm << "JobThread[" << threadId.load() << "]";
}


void JobThread::Main()
{
  threadId = GetCurrentThreadId();
  PTRACE(5, *this << " started");

  CWatchDog & watchDog = *CWatchDog::Instance();
  watchDog.AddThread(this, PTimeInterval(WatchDogAllowance));

  while (!stopFlag) {
    PSafePtr<Job> job;
    bool held;
    {
      PScopedLock lock(jobMutex);
      held = currentJob != nullptr;
      job = currentJob;   // a reference of its own, for the run
    }

    if (held)
      RunJob(job);
    else
      wakeEvent.Wait(PTimeInterval(IdleWakeUp));

    watchDog.TouchThread(this);
  }

  watchDog.RemoveThread(this);
  PTRACE(5, *this << " closed");
}


void JobThread::RunJob(PSafePtr<Job> & job)
{
  // An empty pointer here means the job started being removed after it was
  // assigned: it is dropped, and the worker is free again all the same.
  if (job != nullptr) {
    PTRACE(5, *this << " Starting Job " << *job);
    job->Execute();
    PTRACE(5, *this << " Finished Job " << *job);
  }

  {
    PScopedLock lock(jobMutex);
    finishTime = clock.Now();
    currentJob = nullptr;
  }
  ReportFinished();
  job = nullptr;   // may delete the job
}


void JobThread::ReportFinished()
{
  PScopedLock lock(poolMutex);
  if (pool != nullptr)
    pool->OnJobThreadFinished(*this);
}
