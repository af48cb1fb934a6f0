// A worker thread of the job pool: runs the jobs assigned to it one at a
// time, reports to its pool after each, and tells the watchdog it is alive.
#ifndef PBASEEX_JOB_JOBTHREAD_H
#define PBASEEX_JOB_JOBTHREAD_H

#include "pbase/core/ptime.h"
#include "pbase/core/thread/thread.h"
#include "pbaseex/Job/job.h"

#include <atomic>

class JobThreadsPoolBase;
class ServiceClock;

class JobThread : public PThread
{
  PCLASSINFO(JobThread, PThread)

  public:
    enum
    {
      WatchDogAllowance = 600000,   // ms without a sign of life
      IdleWakeUp = 150000           // ms between signs of life while idle
    };

    // Starts the thread at once, with no job yet. The clock stamps the
    // finish times and must outlive the worker.
    JobThread(JobThreadsPoolBase & owner, const ServiceClock & clock);

    // Releases a job still held.
    ~JobThread() override;

    // Gives the worker its next job and wakes it. False, and nothing is
    // changed, when the worker holds a job, is stopping, or the job refuses
    // a new reference (it is being removed).
    bool AssignJob(Job * job);

    // Cancels the held job, ends the thread and waits up to the time-out;
    // true when it ended. From then on the worker no longer reports to its
    // pool and refuses jobs.
    bool Stop(const PTimeInterval & timeout);

    // True once Stop was called.
    bool IsStopping() const { return stopFlag; }

    // When the last job finished (or the worker started).
    PTime GetFinishTime() const;

    // "JobThread[<thread id>]".
    void PrintOn(std::ostream & strm) const override;

  protected:
    void Main() override;

  private:
    // Runs the job, then clears it and reports to the pool.
    void RunJob(PSafePtr<Job> & job);
    // Tells the pool the worker is free for another job.
    void ReportFinished();

    const ServiceClock & clock;
    PTime finishTime;
    PSyncPoint wakeEvent;
    std::atomic<bool> stopFlag;
    mutable PCriticalSection jobMutex;   // guards the job, the finish time, the stop test
    PSafePtr<Job> currentJob;
    std::atomic<DWORD> threadId;
    // Held while reporting, so that Stop's clearing of the pointer waits for
    // a report in progress: the pool may be destroyed right after Stop.
    PCriticalSection poolMutex;
    JobThreadsPoolBase * pool;
};

#endif // PBASEEX_JOB_JOBTHREAD_H
