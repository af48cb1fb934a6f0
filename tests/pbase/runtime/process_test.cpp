// The process object under test is the one the test program builds first
// (tests/common/test_main.cpp): maker "Test", version 1.2 beta 30, product
// name taken from the executable.
#include "pbase/core/thread/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Upper bound for each wait below, so that a timer or thread which never signals fails the test
// instead of hanging it.
const PTimeInterval Deadline(20000);

// Start-up hooks of this test program, recorded in the order they ran.
std::vector<std::string> & HookLog()
{
  // Built on first use, so the log is ready whenever a hook runs, whatever order globals are
  // initialised in.
  static std::vector<std::string> log;
  return log;
}

class FirstTestHook : public PProcessStartup
{
  PCLASSINFO(FirstTestHook, PProcessStartup)

  public:
    void OnStartup() override { HookLog().push_back("TestHookA"); }
};

class SecondTestHook : public PProcessStartup
{
  PCLASSINFO(SecondTestHook, PProcessStartup)

  public:
    void OnStartup() override { HookLog().push_back("TestHookB"); }
};

// Registered in reverse order: the process runs them by key.
PFactory<PProcessStartup>::Worker<SecondTestHook> secondHook("TestHookB");
PFactory<PProcessStartup>::Worker<FirstTestHook> firstHook("TestHookA", true);

class TimerTarget : public PObject
{
  PCLASSINFO(TimerTarget, PObject)

  public:
    PNotifier Notifier() { return PCREATE_NOTIFIER(OnTimeout); }

    PDECLARE_NOTIFIER(PTimer, TimerTarget, OnTimeout)
    {
      // Records the thread that delivers the notification, so the test can check that it is the
      // housekeeper.
      thread = PThread::Current();
      if (thread != nullptr)
        threadName = thread->GetThreadName();
      fired.Signal();
    }

    PThread * thread = nullptr;
    PString threadName;
    PSyncPoint fired;
};

} // namespace


TEST(ProcessTest, IdentityComesFromTheConstructorAndTheExecutable)
{
  PProcess & process = PProcess::Current();
  EXPECT_EQ(process.GetManufacturer(), "Test");
  EXPECT_EQ(process.GetName(), "pbase_runtime_tests");
  EXPECT_EQ(process.GetName(), process.GetFile().GetTitle().ToLower());
  EXPECT_EQ(process.GetThreadName(), process.GetName());
  EXPECT_TRUE(PFile::Exists(process.GetFile()));

  process.SetThreadName("Renamed");
  // Renaming the process object's thread has no effect, and the name stays that of the program.
  EXPECT_EQ(process.GetThreadName(), "pbase_runtime_tests");
}


TEST(ProcessTest, VersionTexts)
{
  // With true the version includes the status and build number, giving "1.2beta30". With false
  // only "1.2" is returned.
  EXPECT_EQ(PProcess::Current().GetVersion(true), "1.2beta30");
  EXPECT_EQ(PProcess::Current().GetVersion(false), "1.2");
}


TEST(ProcessTest, MainThreadIsTheProcessObject)
{
  EXPECT_EQ(PThread::Current(), &PProcess::Current());
  EXPECT_FALSE(PProcess::Current().IsTerminated());
  EXPECT_STREQ(PProcess::Current().GetClassName(1), "PProcess");
  EXPECT_TRUE(PProcess::IsInitialised());
}


TEST(ProcessTest, StartupHooksRanInKeyOrder)
{
  std::vector<std::string> expected = { "TestHookA", "TestHookB" };
  // Hook A ran before hook B even though B was registered first.
  EXPECT_EQ(HookLog(), expected);

  PProcessStartupFactory::KeyList_T keys = PProcessStartupFactory::GetKeyList();
  EXPECT_NE(std::find(keys.begin(), keys.end(), PString("WinSNMPLoader")), keys.end());
  EXPECT_TRUE(PProcessStartupFactory::IsSingleton("WinSNMPLoader"));
}


TEST(ProcessTest, TimersFireOnTheHouseKeeper)
{
  TimerTarget target;
  PTimer timer;
  timer.SetNotifier(target.Notifier());
  // Assigning an interval starts a one-shot timer.
  timer = 10u;
  ASSERT_TRUE(target.fired.Wait(Deadline));
  timer.Stop();

  EXPECT_EQ(target.threadName, "PBase Housekeeper");
  EXPECT_EQ(target.thread, PProcess::Current().GetHouseKeeper());
}


TEST(ProcessTest, RepeatingTimerKeepsFiring)
{
  TimerTarget target;
  PTimer timer;
  timer.SetNotifier(target.Notifier());
  timer.RunContinuous(PTimeInterval(5));
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(target.fired.Wait(Deadline)) << i;
  timer.Stop(true);
}


TEST(ProcessTest, AutoDeleteThreadIsReapedWithoutAnyTimer)
{
  class ReapedThread : public PThread
  {
    public:
      explicit ReapedThread(PSyncPoint & destroyed)
        : PThread(65536, AutoDeleteThread), destroyed(destroyed) { Resume(); }
      ~ReapedThread() override { destroyed.Signal(); }
      void Main() override { }
    private:
      PSyncPoint & destroyed;
  };

  PSyncPoint destroyed;
  new ReapedThread(destroyed);
  EXPECT_TRUE(destroyed.Wait(Deadline));
}


TEST(ProcessTest, ConfigurationFileIsTheIniBesideTheExecutable)
{
  PProcess & process = PProcess::Current();
  PFilePath ini = process.GetFile().GetDirectory() + process.GetFile().GetTitle() + ".INI";
  // The INI file is removed first because the path is reported only while the file exists, and an
  // empty string is returned otherwise.
  remove(ini);
  EXPECT_EQ(process.GetConfigurationFile(), "");

  FILE * file = fopen(ini, "w");
  ASSERT_NE(file, nullptr);
  fclose(file);
  EXPECT_EQ(process.GetConfigurationFile(), ini);
  remove(ini);
  EXPECT_EQ(process.GetConfigurationFile(), "");
}


TEST(ProcessTest, OperatingSystemTexts)
{
  EXPECT_EQ(PProcess::GetOSClass(), "Windows");
  const char * names[] = { "32s", "95", "98", "ME", "NT", "2000", "XP", "Server 2003", "Vista", "?" };
  PString name = PProcess::GetOSName();
  EXPECT_NE(std::find_if(std::begin(names), std::end(names),
                         [&](const char * known) { return name == known; }), std::end(names)) << name;
  EXPECT_EQ(PProcess::GetOSVersion().Left(1), "v");
  EXPECT_FALSE(PProcess::GetOSHardware().IsEmpty());
  EXPECT_EQ(PProcess::GetProcessID(), GetCurrentProcessId());
  // The name must be shorter than 50 characters.
  EXPECT_LT(PProcess::GetUserName().GetLength(), 50);
}

