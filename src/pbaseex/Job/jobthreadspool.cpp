/*
 * Runs jobs on a pool of worker threads kept on two stacks, idle and busy, plus a list of pending
 * jobs used once the worker cap is reached, all guarded by poolMutex. Submit gives a job to the
 * most recently parked idle worker or to a new one. A worker that finishes reports to
 * OnJobThreadFinished, which hands it the oldest pending job or parks it as idle. A timer wakes a
 * collection thread that stops and deletes workers idle past the timeout. The destructor ends the
 * timer and the collector before Stop tears the stacks down.
 */
#include "pbaseex/Job/jobthreadspool.h"

#include "pbase/core/trace.h"

#include <ostream>
#include <vector>

namespace {

// How long Stop waits for each worker.
const PTimeInterval StopTimeout(5000);

} // namespace


// With idleSeconds 60 the timeout is 60000 ms and the timer fires every 30000 ms, so a worker that
// finished at t=0 is collected at the first tick after 60 s, at the latest 90 s.
JobThreadsPoolBase::JobThreadsPoolBase(int idleSeconds, int maxThreads, ServiceClock & clock)
  : clock(clock)
  , collectionTimer(clock.GetTimerList(), PTimeInterval(0))
  , collectionEvent(false, false)
  , collectionThread(nullptr)
  , collectionStop(0)
  , idleTimeout(PInt64(idleSeconds) * 1000)
  , maxThreads(maxThreads)
{
  // Removing a worker from a stack never deletes it; workers are deleted only by StopIdleWorker,
  // after they ended.
  idleThreads.DisallowDeleteObjects();
  busyThreads.DisallowDeleteObjects();

  collectionTimer.SetNotifier(PCREATE_NOTIFIER(OnCollectGarbageTimer));
  collectionThread = PThread::Create(PCREATE_NOTIFIER(OnCollectGarbageThread), 0,
                                     PThread::NoAutoDeleteThread, PThread::NormalPriority,
                                     "JobThreadsPoolBase::CollectGarbage%x", 0x10000);
  collectionTimer.RunContinuous(PTimeInterval(idleTimeout.GetMilliSeconds() / 2));
}


JobThreadsPoolBase::~JobThreadsPoolBase()
{
  collectionTimer.Stop(true);

  if (collectionThread != nullptr) {
    // Set before the signal, so the woken thread leaves its loop instead of collecting.
    collectionStop = 1;
    collectionEvent.Signal();
    // Deleted only if it ended within 10 s; otherwise only the pointer is dropped.
    if (collectionThread->WaitForTermination(PTimeInterval(10000)))
      delete collectionThread;
    collectionThread = nullptr;
  }

  Stop();
}


void JobThreadsPoolBase::Submit(Job * job)
{
  if (job == nullptr)
    return;

  PScopedLock lock(poolMutex);

  // The most recently parked worker, so that rarely needed ones age out.
  JobThread * worker = idleThreads.Pop();
  if (worker == nullptr) {
    // maxThreads 0 means no cap. With a cap of 4, four busy and none idle, the job waits in the
    // pending list for the next worker to finish.
    if (maxThreads != 0 && busyThreads.GetSize() >= maxThreads) {
      PTRACE(5, "JOB\tNo more idle job threads. Adding job to pending list. Already "
                << pendingJobs.GetSize() << " jobs in the list.");
      pendingJobs.Append(job);
      return;
    }
    worker = new JobThread(*this, clock);
  }

  // Pushed before the job is assigned: the worker's report needs poolMutex, held here, so it
  // always finds the worker on the busy stack.
  busyThreads.Push(worker);
  TraceWorkerCounts();

  // A refusal is handled as a finish: the worker takes a pending job or goes back to idle, and
  // this job is dropped.
  if (!worker->AssignJob(job)) {
    PTRACE(5, "JOB\tFailed to execute job because worker thread didn't accepted it. Job is not processed.");
    OnJobThreadFinished(*worker);
  }
}


void JobThreadsPoolBase::Stop()
{
  poolMutex.Wait();

  if (busyThreads.GetSize() > 0) {
    PTRACE(5, "JOB\tStopping " << busyThreads.GetSize() << " busy threads...");

    // A snapshot, since the busy stack changes while the lock is released below.
    std::vector<JobThread *> stopping;   // from the top of the stack down
    for (PListElement * element = busyThreads.GetHeadElement(); element != nullptr; element = element->next)
      stopping.push_back(static_cast<JobThread *>(element->data));

    // Workers finishing meanwhile report to the pool, which takes the lock.
    poolMutex.Signal();
    std::vector<JobThread *> ended;
    for (JobThread * worker : stopping) {
      PTRACE(5, *worker << " will be forced to stop.");
      // Up to 5 s per worker, so three stuck workers hold Stop for 15 s.
      if (worker->Stop(StopTimeout))
        ended.push_back(worker);
      else
        PTRACE(1, "Error: " << *worker << " didn't terminate gracefully");
    }
    poolMutex.Wait();

    // A worker stopped before it took up its job ended without reporting;
    // it goes with the idle ones rather than be forgotten undeleted.
    for (JobThread * worker : ended) {
      // True only for workers still marked busy; those that reported meanwhile are already idle
      // and get stopped below.
      if (busyThreads.Remove(worker))
        idleThreads.Push(worker);
    }

    if (busyThreads.GetSize() > 0)
      PTRACE(1, "JOB\tCaution:" << busyThreads.GetSize() << " threads didn't terminated!");
    // Workers that did not end are dropped from the stack but not deleted; their own Stop already
    // cut them off from reporting.
    busyThreads.RemoveAll();
  }

  // Idle workers hold no job and end at once.
  while (JobThread * worker = idleThreads.Pop())
    StopIdleWorker(*worker, StopTimeout);

  poolMutex.Signal();
}


void JobThreadsPoolBase::OnJobThreadFinished(JobThread & worker)
{
  PScopedLock lock(poolMutex);

  // A stopping worker would refuse the job, which would then be lost.
  if (!worker.IsStopping() && pendingJobs.GetSize() > 0) {
    // The oldest job, since Submit appends at the end.
    PSafePtr<Job> job = pendingJobs.GetAt(0, ModeReference);
    pendingJobs.RemoveAt(0);
    PTRACE(5, "JOB\tExecuting job from pending list. Left in the list " << pendingJobs.GetSize());
    if (worker.AssignJob(job))
      return;
    // An empty pointer means the job was being removed and is dropped; a job refused by a stopping
    // worker goes back to the front, keeping its order.
    if (job != nullptr && worker.IsStopping())
      pendingJobs.InsertAt(0, job);   // told to stop meanwhile: the job waits on
    else
      PTRACE(5, "JOB\tFailed to execute job because worker thread didn't accepted it. Job is not processed.");
  }

  busyThreads.Remove(&worker);
  idleThreads.Push(&worker);
  TraceWorkerCounts();
}


void JobThreadsPoolBase::CollectIdleThreads()
{
  PScopedLock lock(poolMutex);
  const PTime now = clock.Now();

  std::vector<JobThread *> expired;   // longest idle first: from the bottom up
  // Gathered first because removing while walking would break the list; the bottom holds the
  // workers parked longest.
  for (PListElement * element = idleThreads.GetTailElement(); element != nullptr; element = element->prev) {
    JobThread * worker = static_cast<JobThread *>(element->data);
    if (now - worker->GetFinishTime() > idleTimeout)
      expired.push_back(worker);
  }

  for (JobThread * worker : expired) {
    PTRACE(5, *worker << " will be destroyed because of idle timeout expired");
    idleThreads.Remove(worker);
    StopIdleWorker(*worker, PTimeInterval(PMaxTimeInterval));
  }
}


PINDEX JobThreadsPoolBase::GetBusyCount() const
{
  PScopedLock lock(poolMutex);
  return busyThreads.GetSize();
}


PINDEX JobThreadsPoolBase::GetIdleCount() const
{
  PScopedLock lock(poolMutex);
  return idleThreads.GetSize();
}


PINDEX JobThreadsPoolBase::GetPendingCount() const
{
  PScopedLock lock(poolMutex);
  return pendingJobs.GetSize();
}


// Only signals: collection can wait on worker termination, so it runs on the collection thread,
// not the timer's.
void JobThreadsPoolBase::OnCollectGarbageTimer(PTimer &, int)
{
  collectionEvent.Signal();
}


void JobThreadsPoolBase::OnCollectGarbageThread(PThread &, int)
{
  PTRACE(4, "[JobThreadsPoolBase::OnCollectGarbageThread] Thread started");
  for (;;) {
    collectionEvent.Wait();
    if (collectionStop != 0)
      break;
    CollectIdleThreads();
  }
  PTRACE(4, "[JobThreadsPoolBase::OnCollectGarbageThread] Thread stopped");
}


// Takes no lock itself; its callers hold poolMutex, so both counts come from one state.
void JobThreadsPoolBase::TraceWorkerCounts() const
{
  const PINDEX busy = busyThreads.GetSize();
  const PINDEX idle = idleThreads.GetSize();
  PTRACE(5, "JOB\tWorker threads: " << busy + idle << " total - " << busy << " busy, " << idle << " idle");
}


void JobThreadsPoolBase::StopIdleWorker(JobThread & worker, const PTimeInterval & timeout)
{
  // A worker that does not end is neither deleted nor on any stack afterwards.
  if (worker.Stop(timeout))
    delete &worker;
  else
    PTRACE(1, "Error: " << worker << " didn't terminate gracefully");
}
