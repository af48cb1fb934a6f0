#include "common/test_main.h"

#include "common/crash_trace.h"
#include "pbase/core/thread/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// The process object of a test program, built first as the program builds
// its own. The product name comes from the executable's title.
class TestProcess : public PProcess
{
  PCLASSINFO(TestProcess, PProcess)

  public:
    TestProcess() : PProcess("Test", "", 1, 2, BetaCode, 30) { }
    void Main() override { }
};

std::vector<void (*)()> & SetUpSteps()
{
  static std::vector<void (*)()> steps;
  return steps;
}

// Names every test that took long, so that the test command can list where a
// run's time went even when the suites print nothing else.
class SlowTestReporter : public ::testing::EmptyTestEventListener
{
  public:
    void OnTestEnd(const ::testing::TestInfo & test) override
    {
      const ::testing::TimeInMillis elapsed = test.result()->elapsed_time();
      if (elapsed >= 2000) {
        std::printf("[ slow ] %.1f s %s.%s\n", double(elapsed) / 1000, test.test_suite_name(), test.name());
        std::fflush(stdout);
      }
    }
};

} // namespace

TestSuiteSetUp::TestSuiteSetUp(void (*setUp)())
{
  SetUpSteps().push_back(setUp);
}

int main(int argc, char ** argv)
{
  // One process object for the whole program. A static: what the tests make
  // later (singletons, statics built on first use) ends before it at exit,
  // instead of asking for a process object that is already gone.
  static TestProcess process;
  InstallCrashTrace();
  for (void (*setUp)() : SetUpSteps())
    setUp();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SlowTestReporter);
  const int result = RUN_ALL_TESTS();
  // Ending the process object and the program's statics takes a few seconds
  // at most, even on a loaded machine.
  StartExitWatchdog(120000);
  return result;
}
