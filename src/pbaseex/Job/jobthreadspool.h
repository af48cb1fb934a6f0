// The pool of job threads: runs each submitted job on a worker, creating
// workers on demand up to a maximum, parking finished ones on an idle stack,
// queueing jobs in submission order while all workers are busy, and ending
// workers that stayed idle too long.
#ifndef PBASEEX_JOB_JOBTHREADSPOOL_H
#define PBASEEX_JOB_JOBTHREADSPOOL_H

#include "pbase/core/collections/safecoll.h"
#include "pbase/core/thread/timer.h"
#include "pbaseex/Job/jobthread.h"
#include "pbaseex/utils/serviceclock.h"
#include "pbaseex/utils/singleton.h"

// Lock order: the pool lock before a worker's job lock.
class JobThreadsPoolBase : public PObject
{
  PCLASSINFO(JobThreadsPoolBase, PObject)

  public:
    // Idle workers end at the first collection (every idleSeconds / 2) after
    // more than idleSeconds without a job. maxThreads 0: no limit, never
    // queue. Starts the collection thread and timer.
    JobThreadsPoolBase(int idleSeconds, int maxThreads, ServiceClock & clock = ServiceClock::System());

    // Stops the collection and every worker. Jobs still pending are released
    // without running.
    ~JobThreadsPoolBase() override;

    JobThreadsPoolBase(const JobThreadsPoolBase &) = delete;
    JobThreadsPoolBase & operator=(const JobThreadsPoolBase &) = delete;

    // Runs the job on an idle worker or a new one, or queues it while the
    // maximum number of workers is busy. The pool holds a reference on the
    // job until it ran (or was dropped).
    void Submit(Job * job);

    // Stops and deletes every worker: busy ones after cancelling their job
    // and waiting up to 5 s each. Pending jobs stay pending. The pool may be
    // used again afterwards.
    void Stop();

    // Called by a worker after each job: gives it the oldest pending job, or
    // parks it on the idle stack. A stopping worker takes no pending job, so
    // none is lost to a worker that would refuse it.
    void OnJobThreadFinished(JobThread & worker);

    // One collection: ends and deletes the workers idle for longer than the
    // idle time-out. The collection thread runs it at each timer tick.
    void CollectIdleThreads();

    PINDEX GetBusyCount() const;
    PINDEX GetIdleCount() const;
    PINDEX GetPendingCount() const;

  protected:
    // Wakes the collection thread.
    PDECLARE_NOTIFIER(PTimer, JobThreadsPoolBase, OnCollectGarbageTimer);

    // The collection thread's body.
    PDECLARE_NOTIFIER(PThread, JobThreadsPoolBase, OnCollectGarbageThread);

  private:
    void TraceWorkerCounts() const;
    // Stops an idle worker; deletes it when it ended.
    void StopIdleWorker(JobThread & worker, const PTimeInterval & timeout);

    ServiceClock & clock;
    PTimer collectionTimer;
    PSyncPoint collectionEvent;
    PThread * collectionThread;
    std::atomic<int> collectionStop;
    PTimeInterval idleTimeout;
    mutable PCriticalSection poolMutex;   // guards the three lists
    int maxThreads;
    PSafeList<Job> pendingJobs;
    PStack<JobThread> idleThreads;        // top: the most recently parked
    PStack<JobThread> busyThreads;
};


// The process-wide pool: at most 64 workers, idle ones ending after 600 s.
class JobThreadsPool : public JobThreadsPoolBase, public Singleton<JobThreadsPool>
{
  private:
    JobThreadsPool() : JobThreadsPoolBase(600, 64), Singleton<JobThreadsPool>("JobThreadsPool") { }

  friend class Singleton<JobThreadsPool>;
};

#endif // PBASEEX_JOB_JOBTHREADSPOOL_H
