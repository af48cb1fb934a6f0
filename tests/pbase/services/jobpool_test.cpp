/*
 * Tests the job thread pool by submitting jobs that write their start, cancellation and deletion
 * to a shared board, then waiting on that board and on the pool's idle, busy and pending counts.
 * Jobs sent through SubmitAndRelease are marked for auto-deletion, so a job's destructor reaching
 * the board shows the pool is done with it. Gates hold jobs inside Execute, which lets a test fill
 * every worker or keep one busy while it calls Stop or destroys the pool. A manual clock given to
 * the pool lets idle time-outs of minutes be driven by hand.
 */
#include "pbaseex/Job/jobthreadspool.h"

#include "pbase/runtime/sync_test_threads.h"
#include "pbase/runtime/trace_capture.h"
#include "pbase/services/manual_clock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

using synctest::WaitUntil;

namespace {

// Holds a job inside Execute until the test opens it.
class Gate
{
  public:
    void Open()
    {
      std::lock_guard<std::mutex> lock(mutex);
      // The flag is set under the same lock the waiter's predicate reads, so a WaitOpen that
      // checks just before can't miss it; notify_all wakes every job sharing this gate.
      open = true;
      changed.notify_all();
    }

    void WaitOpen()
    {
      std::unique_lock<std::mutex> lock(mutex);
      // The predicate form returns false only when the deadline passes with the gate still closed;
      // that case goes to AbortOnDeadlock instead of waiting longer.
      if (!changed.wait_for(lock, synctest::Deadline, [this] { return open; }))
        synctest::AbortOnDeadlock("gated job");
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
};


// What happened to the jobs, by name.
class JobBoard
{
  public:
    void Started(const std::string & name)
    {
      std::lock_guard<std::mutex> lock(mutex);
      started.push_back(name);
      // A second start under the same name overwrites the thread; ThreadOf answers 0 for a name
      // that never started.
      threads[name] = GetCurrentThreadId();
    }

    void Cancelled(const std::string & name)
    {
      std::lock_guard<std::mutex> lock(mutex);
      cancelled.push_back(name);
    }

    void Deleted(const std::string & name)
    {
      std::lock_guard<std::mutex> lock(mutex);
      deleted.push_back(name);
    }

    // Each getter returns a copy taken under the lock, so tests read a snapshot while workers keep
    // appending.
    std::vector<std::string> Started() const { return Copy(started); }
    std::vector<std::string> Cancelled() const { return Copy(cancelled); }
    std::vector<std::string> Deleted() const { return Copy(deleted); }

    DWORD ThreadOf(const std::string & name) const
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto found = threads.find(name);
      return found != threads.end() ? found->second : 0;
    }

    // Counts starts including repeated names; the concurrency test finds duplicates separately.
    size_t StartedCount() const { return Started().size(); }
    size_t DeletedCount() const { return Deleted().size(); }

  private:
    std::vector<std::string> Copy(const std::vector<std::string> & names) const
    {
      std::lock_guard<std::mutex> lock(mutex);
      return names;
    }

    mutable std::mutex mutex;
    std::vector<std::string> started;
    std::vector<std::string> cancelled;
    std::vector<std::string> deleted;
    std::map<std::string, DWORD> threads;
};


// A job recording its run, cancellation and deletion; with a gate it stays
// in Execute until the gate opens, which its Cancel does.
class BoardJob : public Job
{
  PCLASSINFO(BoardJob, Job)

  public:
    BoardJob(const std::string & name, JobBoard & board, Gate * gate = nullptr)
      : name(name), board(board), gate(gate) { }

    // For auto-delete jobs the pool's delete lands here, which is what WaitForDeleted watches for.
    ~BoardJob() override { board.Deleted(name); }

    void Execute() override
    {
      board.Started(name);
      if (gate != nullptr)
        gate->WaitOpen();
    }

    // Opening the gate lets a job held in Execute return, so a pool that cancels running jobs can
    // then finish them.
    void Cancel() override
    {
      board.Cancelled(name);
      if (gate != nullptr)
        gate->Open();
    }

  private:
    std::string name;
    JobBoard & board;
    Gate * gate;
};


// Submits as the SIP layers do: a safe pointer holds the job while it is
// marked for deletion, named and submitted, then lets it go.
void SubmitAndRelease(JobThreadsPoolBase & pool, Job * job, const char * name = "SIP Handle PDU")
{
  // The holder lives only for this call, so after Submit the pool's own references decide when the
  // job is deleted.
  PSafePtr<Job> holder(job);
  holder->SetAutoDelete();
  holder->SetName(name);
  pool.Submit(holder);
}


class JobPoolTest : public ::testing::Test
{
  protected:
    // Gates open before the pool goes, so no job is still blocked in WaitOpen while the pool is
    // torn down.
    ~JobPoolTest() override
    {
      for (auto & gate : gates)
        gate->Open();
      pool.reset();
    }

    void MakePool(int idleSeconds, int maxThreads)
    {
      // The pool reads time from the fixture's manual clock, so idle time-outs move only with
      // clock.Forward and RunTimers.
      pool.reset(new JobThreadsPoolBase(idleSeconds, maxThreads, clock));
    }

    void Submit(const std::string & name, Gate * gate = nullptr)
    {
      SubmitAndRelease(*pool, new BoardJob(name, board, gate));
    }

    Gate * NewGate()
    {
      // Each gate sits behind a unique_ptr, so the pointers handed to jobs stay valid as the
      // vector grows.
      gates.push_back(std::make_unique<Gate>());
      return gates.back().get();
    }

    void WaitForIdle(PINDEX idle)
    {
      // Both counts must hold at once: a worker between finishing a job and parking would
      // otherwise pass a check on idle alone.
      WaitUntil([&] { return pool->GetIdleCount() == idle && pool->GetBusyCount() == 0; }, "workers parked");
    }

    void WaitForStarted(size_t count)
    {
      WaitUntil([&] { return board.StartedCount() >= count; }, "jobs started");
    }

    void WaitForDeleted(size_t count)
    {
      WaitUntil([&] { return board.DeletedCount() >= count; }, "jobs deleted");
    }

    ManualClock clock;
    JobBoard board;
    std::vector<std::unique_ptr<Gate>> gates;
    std::unique_ptr<JobThreadsPoolBase> pool;
};


class Counter
{
  public:
    void Bump()
    {
      threadId = GetCurrentThreadId();
      ++count;
    }

    std::atomic<int> count{0};
    std::atomic<DWORD> threadId{0};
};

} // namespace


TEST(JobTest, PrintsItsNameAndAddress)
{
  JobBoard board;
  BoardJob job("unused", board);
  std::ostringstream address;
  // The expected text ends with the object's own address, formatted as the stream formats a
  // pointer.
  address << static_cast<const void *>(&job);

  std::ostringstream unnamed;
  unnamed << job;
  EXPECT_EQ(unnamed.str(), "Job:" + address.str());

  job.SetName("SIPTransaction::HandleRetryTimer");
  std::ostringstream named;
  named << job;
  EXPECT_EQ(named.str(), "Job[SIPTransaction::HandleRetryTimer]:" + address.str());
}


TEST_F(JobPoolTest, SubmittedJobRunsOnAWorkerAndIsDeletedAfterwards)
{
  MakePool(600, 64);
  Submit("job");
  WaitForDeleted(1);
  EXPECT_EQ(board.Started(), std::vector<std::string>{"job"});
  // The job ran on a pool thread, not on the test's thread.
  EXPECT_NE(board.ThreadOf("job"), GetCurrentThreadId());
  WaitForIdle(1);
}


TEST_F(JobPoolTest, MemberFunctionJobRunsOnAWorker)
{
  MakePool(600, 64);
  Counter counter;
  SubmitAndRelease(*pool, new SimpleClassJob<Counter>(&counter, &Counter::Bump),
                   "SIPTransaction::HandleCompletionTimer");
  WaitUntil([&] { return counter.count == 1; }, "member function job");
  EXPECT_NE(counter.threadId, GetCurrentThreadId());
  WaitForIdle(1);
}


TEST_F(JobPoolTest, ParkedWorkerIsReused)
{
  MakePool(600, 64);
  Submit("first");
  // Waiting for the worker to park first makes the second submission find an idle worker instead
  // of starting a new one.
  WaitForIdle(1);
  Submit("second");
  WaitForDeleted(2);
  EXPECT_EQ(board.ThreadOf("second"), board.ThreadOf("first"));
  WaitForIdle(1);
}


TEST_F(JobPoolTest, BeyondTheMaximumJobsWaitAndStartInSubmissionOrder)
{
  const int Maximum = 64;
  MakePool(600, Maximum);
  for (int i = 0; i < Maximum; ++i)
    Submit("busy" + std::to_string(i), NewGate());
  WaitForStarted(Maximum);
  EXPECT_EQ(pool->GetBusyCount(), Maximum);

  {
    // Every worker is inside its job, so the only trace lines are these.
    TraceCapture trace(5);
    for (const char * name : {"p0", "p1", "p2"})
      Submit(name);
    // The count in each line is taken before the job is added, so three submissions show 0, 1 and
    // 2.
    EXPECT_EQ(trace.Text(),
              "JOB\tNo more idle job threads. Adding job to pending list. Already 0 jobs in the list.\n"
              "JOB\tNo more idle job threads. Adding job to pending list. Already 1 jobs in the list.\n"
              "JOB\tNo more idle job threads. Adding job to pending list. Already 2 jobs in the list.\n");
  }
  EXPECT_EQ(pool->GetPendingCount(), 3);
  EXPECT_EQ(board.StartedCount(), size_t(Maximum));

  // One worker finishing takes the pending jobs, oldest first.
  gates[5]->Open();
  WaitForStarted(Maximum + 3);
  const std::vector<std::string> started = board.Started();
  EXPECT_EQ(std::vector<std::string>(started.end() - 3, started.end()),
            (std::vector<std::string>{"p0", "p1", "p2"}));
  EXPECT_EQ(board.ThreadOf("p2"), board.ThreadOf("busy5"));
  EXPECT_EQ(pool->GetPendingCount(), 0);

  for (auto & gate : gates)
    gate->Open();
  WaitForDeleted(Maximum + 3);
  WaitForIdle(Maximum);
}


TEST_F(JobPoolTest, PoolWithoutMaximumNeverQueues)
{
  // With a maximum of 0 every submission gets a worker; the counts are read right after Submit,
  // without waiting.
  MakePool(600, 0);
  for (int i = 0; i < 3; ++i)
    Submit(std::to_string(i), NewGate());
  EXPECT_EQ(pool->GetBusyCount(), 3);
  EXPECT_EQ(pool->GetPendingCount(), 0);
  WaitForStarted(3);
}


TEST_F(JobPoolTest, ConcurrentSubmittersEveryJobRunsOnce)
{
  const int Submitters = 4;
  const int PerSubmitter = 100;
  // 4 submitters of 100 jobs each give 400 jobs for at most 8 workers, so most of them queue.
  MakePool(600, 8);
  {
    std::vector<std::unique_ptr<synctest::Worker>> submitters;
    for (int s = 0; s < Submitters; ++s) {
      submitters.push_back(std::make_unique<synctest::Worker>([this, s] {
        for (int i = 0; i < PerSubmitter; ++i)
          Submit(std::to_string(s) + "/" + std::to_string(i));
      }, "submitter"));
    }
  }
  WaitForDeleted(Submitters * PerSubmitter);

  std::map<std::string, int> runs;
  for (const std::string & name : board.Started())
    ++runs[name];
  EXPECT_EQ(runs.size(), size_t(Submitters * PerSubmitter));
  for (const auto & entry : runs)
    EXPECT_EQ(entry.second, 1) << entry.first;

  WaitUntil([&] { return pool->GetBusyCount() == 0; }, "workers parked");
  // No more than the 8 allowed workers can be parked.
  EXPECT_LE(pool->GetIdleCount(), 8);
}


TEST_F(JobPoolTest, IdleWorkerEndsOnlyAfterMoreThanTheIdleTimeout)
{
  MakePool(600, 64);
  Submit("job");
  WaitForIdle(1);

  // 600 s of idle time is 600000 ms; landing exactly on it keeps the worker, and one more
  // millisecond ends it.
  clock.Forward(600000);
  pool->CollectIdleThreads();
  EXPECT_EQ(pool->GetIdleCount(), 1);   // exactly the idle time-out: kept

  clock.Forward(1);
  TraceCapture trace(5);
  pool->CollectIdleThreads();
  EXPECT_EQ(pool->GetIdleCount(), 0);
  EXPECT_NE(trace.Text().find("] will be destroyed because of idle timeout expired\n"), std::string::npos)
      << trace.Text();
}


TEST_F(JobPoolTest, CollectionTimerEndsIdleWorkersWithinOneAndAHalfIdleTimeouts)
{
  MakePool(600, 64);
  // The first pass only starts the collection timer's count, so the forwards below are measured
  // from here.
  clock.RunTimers();   // the collection timer's count starts
  Submit("job");
  WaitForIdle(1);

  // Three steps of 300000 ms bring 900000 ms, one and a half times the 600 s idle time-out.
  for (int tick = 1; tick <= 3; ++tick) {
    clock.Forward(300000);
    clock.RunTimers();
  }
  WaitUntil([&] { return pool->GetIdleCount() == 0; }, "idle worker collected");
}


TEST_F(JobPoolTest, StopCancelsRunningJobsAndLeavesPendingOnesPending)
{
  // One worker only, so the second job must wait in the pending list.
  MakePool(600, 1);
  Submit("running", NewGate());
  WaitForStarted(1);
  Submit("pending");

  // Stop cancels the gated job, whose Cancel opens its gate; the pending job is neither started
  // nor dropped.
  pool->Stop();
  EXPECT_EQ(board.Cancelled(), std::vector<std::string>{"running"});
  EXPECT_EQ(pool->GetBusyCount(), 0);
  EXPECT_EQ(pool->GetIdleCount(), 0);
  EXPECT_EQ(pool->GetPendingCount(), 1);
  EXPECT_EQ(board.Started(), std::vector<std::string>{"running"});

  // The pool works again: a new worker, which then takes the pending job.
  Submit("after stop");
  WaitForDeleted(3);
  // The new submission gets a fresh worker, which runs its own job first and then takes the older
  // pending one.
  EXPECT_EQ(board.Started(), (std::vector<std::string>{"running", "after stop", "pending"}));
  WaitForIdle(1);
}


TEST_F(JobPoolTest, DestroyingThePoolReleasesPendingJobsUnrun)
{
  MakePool(600, 1);
  Submit("running", NewGate());
  WaitForStarted(1);
  Submit("pending");

  // Destroying the pool cancels the running job and deletes both jobs; the pending one is deleted
  // without running.
  pool.reset();
  EXPECT_EQ(board.Started(), std::vector<std::string>{"running"});
  EXPECT_EQ(board.Cancelled(), std::vector<std::string>{"running"});
  EXPECT_EQ(board.DeletedCount(), 2u);
}


TEST_F(JobPoolTest, JobRefusingReferencesLeavesTheWorkerIdle)
{
  MakePool(600, 64);
  std::unique_ptr<BoardJob> removed(new BoardJob("removed", board));
  // A job marked as being removed refuses references, so Submit can't run it; the unique_ptr keeps
  // ownership with the test.
  removed->MarkBeingRemoved();

  pool->Submit(removed.get());
  // Submit still woke or made a worker, which stays parked instead of turning busy.
  EXPECT_EQ(pool->GetBusyCount(), 0);
  EXPECT_EQ(pool->GetIdleCount(), 1);

  Submit("next");   // the same worker takes it
  WaitForDeleted(1);
  EXPECT_EQ(board.Started(), std::vector<std::string>{"next"});
  WaitForIdle(1);
}


TEST(JobThreadsPoolSingleton, IsTheNamedProcessPool)
{
  JobThreadsPool * pool = JobThreadsPool::Instance();
  // Instance hands back the same pool on every call.
  EXPECT_EQ(JobThreadsPool::Instance(), pool);
  EXPECT_STREQ(pool->GetSingletonName(), "JobThreadsPool");

  JobBoard board;
  SubmitAndRelease(*pool, new BoardJob("process pool", board));
  WaitUntil([&] { return board.DeletedCount() == 1; }, "process pool job");
  EXPECT_EQ(board.Started(), std::vector<std::string>{"process pool"});

  // Its workers report to the watchdog, which this program may have created
  // first and so deletes first at exit: leave no worker behind.
  pool->Stop();
  // After Stop no worker is left parked.
  EXPECT_EQ(pool->GetIdleCount(), 0);
}
