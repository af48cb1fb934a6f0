#include "common/test_main.h"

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
  for (void (*setUp)() : SetUpSteps())
    setUp();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
