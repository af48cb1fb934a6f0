#include "pbase/core/random.h"
#include "pbase/core/thread/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

TEST(RandomTest, SameSeedGivesSameSequence)
{
  PRandom first;
  PRandom second;
  first.SetSeed(4711);
  second.SetSeed(4711);
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(first.Generate(), second.Generate()) << i;

  // Seeding again starts the sequence over.
  PRandom fresh;
  fresh.SetSeed(4711);
  DWORD expected = fresh.Generate();
  first.SetSeed(4711);
  EXPECT_EQ(first.Generate(), expected);
}


TEST(RandomTest, ProcessWideNumbersServeManyThreads)
{
  const int threads = 8;
  const int perThread = 2000;
  std::vector<std::vector<DWORD>> results(threads);

  class DrawingThread : public PThread
  {
    public:
      DrawingThread(std::vector<DWORD> & out, int count)
        : PThread(65536, NoAutoDeleteThread), out(out), count(count) { Resume(); }
      void Main() override
      {
        for (int i = 0; i < count; ++i)
          out.push_back(PRandom::Number());
      }
    private:
      std::vector<DWORD> & out;
      int count;
  };

  std::vector<std::unique_ptr<DrawingThread>> running;
  for (int i = 0; i < threads; ++i)
    running.emplace_back(new DrawingThread(results[i], perThread));
  for (auto & thread : running)
    ASSERT_TRUE(thread->WaitForTermination(PTimeInterval(20000)));

  // One shared generator: 16000 draws of 32 bits practically never repeat.
  std::set<DWORD> distinct;
  for (const auto & list : results)
    distinct.insert(list.begin(), list.end());
  EXPECT_GT(distinct.size(), size_t(threads * perThread - 5));
}


namespace {

// An adaptive delay on a hand-moved clock whose sleeps move the clock.
class FakeClockDelay : public PAdaptiveDelay
{
  public:
    FakeClockDelay(unsigned maximumSlip, unsigned minimumDelay)
      : PAdaptiveDelay(maximumSlip, minimumDelay), now(1000000, 0) { }

    void Work(PInt64 milliseconds) { now += PTimeInterval(milliseconds); }

    std::vector<PInt64> sleeps;

  protected:
    PTime Now() const override { return now; }
    void Sleep(const PTimeInterval & delay) override
    {
      sleeps.push_back(delay.GetMilliSeconds());
      now += delay;
    }

  private:
    PTime now;
};

} // namespace


TEST(AdaptiveDelayTest, SleepsTheRestOfEachPeriod)
{
  FakeClockDelay delay(0, 0);
  EXPECT_TRUE(delay.Delay(20));   // the first call starts the schedule
  EXPECT_TRUE(delay.sleeps.empty());

  for (PInt64 work : { 5, 12, 0, 19 }) {
    delay.Work(work);
    EXPECT_FALSE(delay.Delay(20));
    ASSERT_FALSE(delay.sleeps.empty());
    EXPECT_EQ(delay.sleeps.back(), 20 - work);
  }
}


TEST(AdaptiveDelayTest, KeepsTheAverageRateAfterAnOverrun)
{
  FakeClockDelay delay(0, 0);
  delay.Delay(20);
  delay.Work(30);                  // 10 ms over the first period
  EXPECT_FALSE(delay.Delay(20));   // late, but by less than a period
  EXPECT_TRUE(delay.sleeps.empty());
  delay.Work(5);
  EXPECT_FALSE(delay.Delay(20));
  ASSERT_EQ(delay.sleeps.size(), 1u);
  EXPECT_EQ(delay.sleeps[0], 5);   // the overrun is taken off this wait
}


TEST(AdaptiveDelayTest, ShortSleepsBelowTheMinimumAreSkipped)
{
  FakeClockDelay delay(0, 8);
  delay.Delay(20);
  delay.Work(15);
  delay.Delay(20);                 // 5 ms left: not worth a sleep
  EXPECT_TRUE(delay.sleeps.empty());
  delay.Work(5);
  delay.Delay(20);                 // a whole period left
  ASSERT_EQ(delay.sleeps.size(), 1u);
  EXPECT_EQ(delay.sleeps[0], 20);
}


TEST(AdaptiveDelayTest, StallBeyondTheMaximumSlipRestartsTheSchedule)
{
  FakeClockDelay delay(100, 0);
  delay.Delay(20);
  delay.Work(500);                 // a stall of many periods
  EXPECT_TRUE(delay.Delay(20));    // reported late; the missed periods are dropped
  EXPECT_TRUE(delay.sleeps.empty());
  delay.Work(5);
  EXPECT_FALSE(delay.Delay(20));
  ASSERT_EQ(delay.sleeps.size(), 1u);
  EXPECT_EQ(delay.sleeps[0], 15);  // counted from the stall's end
}


TEST(AdaptiveDelayTest, WithoutMaximumSlipMissedPeriodsAreRunAtOnce)
{
  FakeClockDelay delay(0, 0);
  delay.Delay(20);
  delay.Work(100);
  EXPECT_TRUE(delay.Delay(20));    // 80 ms late
  EXPECT_TRUE(delay.Delay(20));    // 60
  EXPECT_TRUE(delay.Delay(20));    // 40
  EXPECT_TRUE(delay.Delay(20));    // 20: exactly one period
  EXPECT_FALSE(delay.Delay(20));   // on time again
  EXPECT_TRUE(delay.sleeps.empty());
}


TEST(AdaptiveDelayTest, RestartBeginsANewSchedule)
{
  FakeClockDelay delay(0, 0);
  delay.Delay(20);
  delay.Work(1000);
  delay.Restart();
  EXPECT_TRUE(delay.Delay(20));
  EXPECT_TRUE(delay.sleeps.empty());
  delay.Work(5);
  EXPECT_FALSE(delay.Delay(20));
  ASSERT_EQ(delay.sleeps.size(), 1u);
  EXPECT_EQ(delay.sleeps[0], 15);
}


TEST(AdaptiveDelayTest, RealClockPacesARealLoop)
{
  PAdaptiveDelay delay;
  PTime start;
  for (int i = 0; i < 6; ++i)
    delay.Delay(10);
  PInt64 elapsed = (PTime() - start).GetMilliSeconds();
  EXPECT_GE(elapsed, 40);   // five periods after the first call
}
