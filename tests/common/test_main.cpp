#include "common/test_main.h"

#include "common/crash_trace.h"
#include "pbase/core/thread/process.h"

#include <gtest/gtest.h>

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

} // namespace

TestSuiteSetUp::TestSuiteSetUp(void (*setUp)())
{
  SetUpSteps().push_back(setUp);
}

int main(int argc, char ** argv)
{
  TestProcess process;
  InstallCrashTrace();
  for (void (*setUp)() : SetUpSteps())
    setUp();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Ending the process object and the program's statics takes a few seconds
  // at most, even on a loaded machine.
  StartExitWatchdog(120000);
  return result;
}
