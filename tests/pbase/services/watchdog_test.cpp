#include "pbaseex/utils/watchdog.h"

#include "pbase/runtime/sync_test_threads.h"
#include "pbase/services/manual_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

const PInt64 Minute = 60000;
const PTimeInterval Allowance(600000);   // the job workers' allowance

// A watched thread: only its identity matters. It runs to its end at once,
// so that deleting it ends no thread by force (which can kill a 32-bit
// process under Wine).
class WatchedThread : public PThread
{
  PCLASSINFO(WatchedThread, PThread)

  public:
    WatchedThread() : PThread(65536, NoAutoDeleteThread)
    {
      Resume();
      WaitForTermination();
    }
    void Main() override { }
};


// Collects the late threads the watchdog reports, by thread id.
class LateThreads : public PObject
{
  PCLASSINFO(LateThreads, PObject)

  public:
    PDECLARE_NOTIFIER(PObject, LateThreads, OnLate)
    {
      std::lock_guard<std::mutex> lock(mutex);
      watchDogs.push_back(&notifier);
      ids.push_back(DWORD(extra));
    }

    // The ids reported since the previous call.
    std::vector<DWORD> Take()
    {
      std::lock_guard<std::mutex> lock(mutex);
      std::vector<DWORD> taken;
      taken.swap(ids);
      return taken;
    }

    std::vector<PObject *> WatchDogs()
    {
      std::lock_guard<std::mutex> lock(mutex);
      return watchDogs;
    }

    size_t Count()
    {
      std::lock_guard<std::mutex> lock(mutex);
      return ids.size();
    }

    PNotifier Notifier() { return PCREATE_NOTIFIER(OnLate); }

  private:
    std::mutex mutex;
    std::vector<DWORD> ids;
    std::vector<PObject *> watchDogs;
};


class CWatchDogTest : public ::testing::Test
{
  protected:
    CWatchDogTest() : watchDog(new CWatchDogBase(clock))
    {
      watchDog->SetTimeoutNotifier(late.Notifier());
    }

    // One check pass a minute later, as the check timer would run it.
    std::vector<DWORD> PassAfter(PInt64 milliseconds = Minute)
    {
      clock.Forward(milliseconds);
      watchDog->CheckThreads();
      return late.Take();
    }

    static std::vector<DWORD> Ids(std::initializer_list<const PThread *> threads)
    {
      std::vector<DWORD> ids;
      for (const PThread * thread : threads)
        ids.push_back(thread->GetThreadId());
      return ids;
    }

    ManualClock clock;
    LateThreads late;
    std::unique_ptr<CWatchDogBase> watchDog;
    WatchedThread first;
    WatchedThread second;
};

} // namespace


TEST_F(CWatchDogTest, ThreadTouchingInTimeIsNeverLate)
{
  watchDog->AddThread(&first, Allowance);
  for (int minute = 1; minute <= 60; ++minute) {
    EXPECT_TRUE(PassAfter().empty()) << "minute " << minute;
    if (minute % 9 == 0)
      watchDog->TouchThread(&first);
  }
}


TEST_F(CWatchDogTest, SilentThreadIsReportedAtEveryPassAfterItsDeadlineUntilItTouches)
{
  watchDog->AddThread(&first, Allowance);
  watchDog->AddThread(&second, Allowance);
  for (int minute = 1; minute <= 9; ++minute)
    ASSERT_TRUE(PassAfter().empty());
  watchDog->TouchThread(&second);

  // At the deadline itself a thread is still in time.
  EXPECT_TRUE(PassAfter().empty());
  EXPECT_EQ(PassAfter(), Ids({&first}));
  EXPECT_EQ(PassAfter(), Ids({&first}));

  watchDog->TouchThread(&first);
  for (int minute = 13; minute <= 19; ++minute)
    ASSERT_TRUE(PassAfter().empty()) << "minute " << minute;
  EXPECT_EQ(PassAfter(), Ids({&second}));   // first pass after ten minutes from its touch
  EXPECT_EQ(late.WatchDogs().back(), watchDog.get());
}


TEST_F(CWatchDogTest, LongGapBetweenPassesSuspendsChecksForTenMinutes)
{
  watchDog->AddThread(&first, PTimeInterval(Minute));
  EXPECT_TRUE(PassAfter().empty());

  // The computer slept: more than ten minutes without a pass.
  EXPECT_TRUE(PassAfter(600001).empty());
  for (int minute = 1; minute <= 10; ++minute)
    EXPECT_TRUE(PassAfter().empty()) << "minute " << minute;
  EXPECT_EQ(PassAfter(), Ids({&first}));
}


TEST_F(CWatchDogTest, AddingAgainKeepsOneRecordWithTheNewAllowance)
{
  watchDog->AddThread(&first, PTimeInterval(1000));
  EXPECT_TRUE(watchDog->AddThread(&first, Allowance));
  EXPECT_EQ(watchDog->GetThreadCount(), 1);
  EXPECT_TRUE(PassAfter().empty());
}


TEST_F(CWatchDogTest, RemoveAnswersWhetherTheThreadWasWatched)
{
  EXPECT_FALSE(watchDog->RemoveThread(&first));
  watchDog->AddThread(&first, PTimeInterval(1000));
  EXPECT_TRUE(watchDog->RemoveThread(&first));
  EXPECT_FALSE(watchDog->RemoveThread(&first));
  EXPECT_TRUE(PassAfter().empty());

  // Touching an unwatched thread adds nothing.
  watchDog->TouchThread(&first);
  EXPECT_EQ(watchDog->GetThreadCount(), 0);
}


TEST_F(CWatchDogTest, NotifierMayRemoveLateThreadsDuringThePass)
{
  class Remover : public PObject
  {
    PCLASSINFO(Remover, PObject)
    public:
      Remover(CWatchDogBase & watchDog, std::vector<PThread *> threads) : watchDog(watchDog), threads(threads) { }
      PDECLARE_NOTIFIER(PObject, Remover, OnLate)
      {
        ++calls;
        for (PThread * thread : threads)
          watchDog.RemoveThread(thread);
      }
      CWatchDogBase & watchDog;
      std::vector<PThread *> threads;
      int calls = 0;
  } remover(*watchDog, {&first, &second});

  watchDog->SetTimeoutNotifier(PNotifier(new Remover::OnLate_PNotifier(&remover)));
  watchDog->AddThread(&first, PTimeInterval(1000));
  watchDog->AddThread(&second, PTimeInterval(1000));
  PassAfter();
  EXPECT_EQ(remover.calls, 1);   // the second was removed before its turn
  EXPECT_EQ(watchDog->GetThreadCount(), 0);
}


TEST_F(CWatchDogTest, CheckTimerWakesTheCheckThreadEveryMinute)
{
  clock.RunTimers();   // the timer's count starts
  watchDog->AddThread(&first, PTimeInterval(1000));

  clock.Forward(Minute - 1);
  clock.RunTimers();
  clock.Forward(1);
  clock.RunTimers();
  synctest::WaitUntil([&] { return late.Count() > 0; }, "watchdog check pass");
  EXPECT_EQ(late.Take(), Ids({&first}));
}


BOUNDED_TEST(CWatchDogDestruction, EndsTheWaitingCheckThread)
{
  ManualClock clock;
  std::unique_ptr<CWatchDogBase> watchDog(new CWatchDogBase(clock));
  WatchedThread thread;
  watchDog->AddThread(&thread, PTimeInterval(1000));
  watchDog.reset();   // the records go with it
}


TEST(CWatchDogSingleton, IsOneNamedInstance)
{
  CWatchDog * watchDog = CWatchDog::Instance();
  EXPECT_EQ(CWatchDog::Instance(), watchDog);
  EXPECT_STREQ(watchDog->GetSingletonName(), "CWatchDog");
  EXPECT_STREQ(watchDog->GetClassName(), "CWatchDog");
}
