#include "pbase/core/thread/process.h"

#include <gtest/gtest.h>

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

} // namespace

int main(int argc, char ** argv)
{
  TestProcess process;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
