/*
 * Tests the keyed object factory and the singleton registry. Static Worker objects register
 * product classes under string keys while globals are initialised, and the factory tests then
 * check key listing, which registration of a key wins, singleton versus fresh-instance creation,
 * unregistering, worker destruction and concurrent first creation. All of these share one
 * process-wide factory per product type, so a test that removes a key puts it back before it ends.
 * The singleton tests use a fixture that empties the registry before and after each test.
 * Destructors log names into g_deleted, and the tests compare that log to check the deletion
 * order, reentrancy and duplicate construction.
 */
#include "pbase/core/factory.h"
#include "pbaseex/utils/singleton.h"

#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Product classes of the factories under test.
class TestDriver : public PObject
{
    PCLASSINFO(TestDriver, PObject)
  public:
    // Each concrete driver returns a fixed tag, so a test can tell which worker built an instance
    // behind a TestDriver pointer.
    virtual const char * Kind() const = 0;
};

class DirectDriver : public TestDriver
{
    PCLASSINFO(DirectDriver, TestDriver)
  public:
    const char * Kind() const override { return "direct"; }
};

class MultimediaDriver : public TestDriver
{
    PCLASSINFO(MultimediaDriver, TestDriver)
  public:
    const char * Kind() const override { return "multimedia"; }
};

class CountedDriver : public TestDriver
{
    PCLASSINFO(CountedDriver, TestDriver)
  public:
    // Counts every construction of any CountedDriver, so the race test can compare the count
    // before and after its threads run.
    CountedDriver() { ++constructed; }
    const char * Kind() const override { return "counted"; }
    static std::atomic<int> constructed;
};
std::atomic<int> CountedDriver::constructed{0};

// Has no workers at all, which gives a second factory type that is separate from DriverFactory.
class OtherProduct : public PObject
{
    PCLASSINFO(OtherProduct, PObject)
};

typedef PFactory<TestDriver> DriverFactory;

// Registered during static initialisation, as drivers are.
DriverFactory::Worker<DirectDriver> directWorker("DirectSound");
DriverFactory::Worker<MultimediaDriver> multimediaWorker("WindowsMultimedia");
// The true argument makes this a singleton worker, and repeated CreateInstance("Counted") calls
// return one shared object.
DriverFactory::Worker<CountedDriver> countedWorker("Counted", true);

// Converts the PString keys so whole lists can be compared with EXPECT_EQ. The order is whatever
// GetKeyList returns.
std::vector<std::string> Keys()
{
  std::vector<std::string> keys;
  for (const PString & key : DriverFactory::GetKeyList())
    keys.push_back(static_cast<const char *>(key));
  return keys;
}

} // namespace

TEST(PFactory, StaticWorkersAreRegistered)
{
  // The workers were registered as DirectSound, WindowsMultimedia, Counted, yet the list comes
  // back as Counted, DirectSound, WindowsMultimedia, which is sorted by key.
  EXPECT_EQ(Keys(), (std::vector<std::string>{ "Counted", "DirectSound", "WindowsMultimedia" }));

  TestDriver * driver = DriverFactory::CreateInstance("DirectSound");
  ASSERT_NE(driver, nullptr);
  EXPECT_STREQ(driver->Kind(), "direct");
  delete driver;
}

TEST(PFactory, FirstRegistrationOfAKeyWins)
{
  // The later worker for an existing key is ignored, so the key count stays at three and
  // DirectSound still builds a DirectDriver.
  DriverFactory::Worker<MultimediaDriver> duplicate("DirectSound");
  EXPECT_EQ(Keys(), (std::vector<std::string>{ "Counted", "DirectSound", "WindowsMultimedia" }));

  TestDriver * driver = DriverFactory::CreateInstance("DirectSound");
  ASSERT_NE(driver, nullptr);
  EXPECT_STREQ(driver->Kind(), "direct");
  delete driver;
}

TEST(PFactory, SingletonAndNonSingletonWorkers)
{
  TestDriver * first = DriverFactory::CreateInstance("DirectSound");
  TestDriver * second = DriverFactory::CreateInstance("DirectSound");
  // A non-singleton worker builds a new object for each call, and the caller deletes each one.
  EXPECT_NE(first, second);
  EXPECT_FALSE(DriverFactory::IsSingleton("DirectSound"));
  delete first;
  delete second;

  EXPECT_TRUE(DriverFactory::IsSingleton("Counted"));
  // The shared instance is left alive because the worker goes on handing out the same pointer to
  // any later caller.
  EXPECT_EQ(DriverFactory::CreateInstance("Counted"), DriverFactory::CreateInstance("Counted"));
}

TEST(PFactory, UnknownKeys)
{
  EXPECT_EQ(DriverFactory::CreateInstance("NoSuchDriver"), nullptr);
  EXPECT_FALSE(DriverFactory::IsSingleton("NoSuchDriver"));
  // Unregistering a key that was never registered changes nothing, so three keys remain.
  DriverFactory::Unregister("NoSuchDriver");
  EXPECT_EQ(Keys().size(), 3u);
}

TEST(PFactory, UnregisterRemovesTheKeyButKeepsTheWorker)
{
  // Only the key mapping is dropped and multimediaWorker itself lives on. Re-registering it at the
  // end restores the global state that other tests expect.
  DriverFactory::Unregister("WindowsMultimedia");
  EXPECT_EQ(DriverFactory::CreateInstance("WindowsMultimedia"), nullptr);
  EXPECT_EQ(Keys(), (std::vector<std::string>{ "Counted", "DirectSound" }));

  DriverFactory::Register("WindowsMultimedia", &multimediaWorker);
  TestDriver * driver = DriverFactory::CreateInstance("WindowsMultimedia");
  ASSERT_NE(driver, nullptr);
  EXPECT_STREQ(driver->Kind(), "multimedia");
  delete driver;
}

TEST(PFactory, DestroyedWorkerLeavesTheFactory)
{
  {
    // The worker registers in its constructor and leaves the factory when its destructor runs at
    // the end of the block.
    DriverFactory::Worker<DirectDriver> scoped("Scoped");
    TestDriver * driver = DriverFactory::CreateInstance("Scoped");
    EXPECT_NE(driver, nullptr);
    delete driver;
  }
  EXPECT_EQ(DriverFactory::CreateInstance("Scoped"), nullptr);

  // A worker that lost its key to an earlier one leaves that key alone.
  { DriverFactory::Worker<MultimediaDriver> duplicate("DirectSound"); }
  TestDriver * driver = DriverFactory::CreateInstance("DirectSound");
  ASSERT_NE(driver, nullptr);
  EXPECT_STREQ(driver->Kind(), "direct");
  delete driver;
}

TEST(PFactory, OneFactoryPerFactoryClass)
{
  // Each product type has exactly one factory object. Casting both to PFactoryBase lets pointers
  // of different factory types be compared.
  EXPECT_EQ(&DriverFactory::GetFactory(), &DriverFactory::GetFactory());
  EXPECT_NE(static_cast<PFactoryBase *>(&DriverFactory::GetFactory()),
            static_cast<PFactoryBase *>(&PFactory<OtherProduct>::GetFactory()));
  EXPECT_TRUE(PFactory<OtherProduct>::GetKeyList().empty());
}

TEST(PFactory, SingletonInstanceIsMadeOnceUnderConcurrentRequests)
{
  // A new key gives a worker with no instance yet. The value of before absorbs constructions made
  // by earlier tests.
  DriverFactory::Worker<CountedDriver> worker("CountedRace", true);
  int before = CountedDriver::constructed;

  std::vector<TestDriver *> results(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&results, i] { results[i] = DriverFactory::CreateInstance("CountedRace"); });
  for (std::thread & thread : threads)
    thread.join();

  // Only one construction happened even with eight concurrent first requests, and every thread got
  // that same object.
  EXPECT_EQ(CountedDriver::constructed - before, 1);
  for (TestDriver * result : results)
    EXPECT_EQ(result, results[0]);
  delete results[0];   // static workers do not own their instances
}

TEST(PFactory, SingletonsLoaderHookIsRegistered)
{
  // This start-up hook belongs to the singleton library, and ShutdownHookDeletesAll calls its
  // OnShutdown.
  EXPECT_TRUE(PProcessStartupFactory::IsSingleton("SingletonsLoader"));
  PProcessStartup * hook = PProcessStartupFactory::CreateInstance("SingletonsLoader");
  ASSERT_NE(hook, nullptr);
  EXPECT_STREQ(hook->GetClassName(), "SingletonsLoaderStartup");
  EXPECT_EQ(hook, PProcessStartupFactory::CreateInstance("SingletonsLoader"));
}


namespace {

// Holds singleton names in the order their destructors ran. The fixture clears it before each
// test.
std::vector<std::string> g_deleted;

template <class T>
class TestSingleton : public Singleton<T>
{
  public:
    // Each derived class passes a string literal, so the stored pointer stays valid for the whole
    // run.
    explicit TestSingleton(const char * name) : Singleton<T>(name), m_name(name) { }
    ~TestSingleton() override { g_deleted.push_back(m_name); }

  private:
    const char * m_name;
};

class SingletonA : public TestSingleton<SingletonA>
{
  public:
    SingletonA() : TestSingleton("SingletonA") { }
};

class SingletonB : public TestSingleton<SingletonB>
{
  public:
    SingletonB() : TestSingleton("SingletonB") { }
};

class SingletonC : public TestSingleton<SingletonC>
{
  public:
    SingletonC() : TestSingleton("SingletonC") { }
};

// Calls DeleteAll from inside its own destructor.
class ReentrantSingleton : public TestSingleton<ReentrantSingleton>
{
  public:
    ReentrantSingleton() : TestSingleton("Reentrant") { }
    // Runs while DeleteAll is already deleting. The test expects this nested call to do nothing,
    // so SingletonA is still deleted exactly once afterwards.
    ~ReentrantSingleton() override { SingletonBase::DeleteAll(); }
};

// Deletes another singleton from its destructor.
class OwnerSingleton : public TestSingleton<OwnerSingleton>
{
  public:
    OwnerSingleton() : TestSingleton("Owner") { }
    // Deletes B before B's own turn in DeleteAll comes, so DeleteAll must then skip B.
    ~OwnerSingleton() override { delete SingletonB::Instance(); }
};

class SingletonTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      // Clears singletons that earlier code left behind before the log is emptied, so their
      // destructors do not appear in this test's log.
      SingletonBase::DeleteAll();
      g_deleted.clear();
    }
    void TearDown() override { SingletonBase::DeleteAll(); }
};

} // namespace

TEST_F(SingletonTest, InstanceIsCreatedOnce)
{
  SingletonA * a = SingletonA::Instance();
  EXPECT_EQ(SingletonA::Instance(), a);
  EXPECT_STREQ(a->GetSingletonName(), "SingletonA");
}

TEST_F(SingletonTest, DeleteAllInCreationOrderWithCounts)
{
  // Captures the trace output of this block so that its text can be compared line by line.
  TraceCapture trace(2);
  SingletonA::Instance();
  SingletonB::Instance();
  SingletonC::Instance();
  SingletonBase::DeleteAll();

  EXPECT_EQ(g_deleted, (std::vector<std::string>{ "SingletonA", "SingletonB", "SingletonC" }));
  std::string text = trace.Text();
  // Each creation line gives the running count of live singletons, and each deletion line gives
  // how many remain: three are created, and deleting A leaves 2, B leaves 1, C leaves 0.
  EXPECT_EQ(text,
            "Create instance: SingletonA(1)\n"
            "Create instance: SingletonB(2)\n"
            "Create instance: SingletonC(3)\n"
            "Delete instance: SingletonA(2 objects left)\n"
            "Delete instance: SingletonB(1 objects left)\n"
            "Delete instance: SingletonC(0 objects left)\n");

  // A later request makes a new instance.
  g_deleted.clear();
  SingletonA::Instance();
  SingletonBase::DeleteAll();
  EXPECT_EQ(g_deleted, (std::vector<std::string>{ "SingletonA" }));
}

TEST_F(SingletonTest, DeletedAloneLeavesTheRegistry)
{
  SingletonA::Instance();
  // Deleting a singleton directly takes it out of the registry, so the later DeleteAll deletes
  // only A and C.
  delete SingletonB::Instance();
  SingletonC::Instance();
  EXPECT_EQ(g_deleted, (std::vector<std::string>{ "SingletonB" }));

  SingletonBase::DeleteAll();
  EXPECT_EQ(g_deleted, (std::vector<std::string>{ "SingletonB", "SingletonA", "SingletonC" }));
}

TEST_F(SingletonTest, DeleteAllFromADestructorDoesNothing)
{
  ReentrantSingleton::Instance();
  SingletonA::Instance();
  SingletonBase::DeleteAll();
  EXPECT_EQ(g_deleted, (std::vector<std::string>{ "Reentrant", "SingletonA" }));
}

TEST_F(SingletonTest, SingletonDeletedByAnEarlierOneIsDeletedOnce)
{
  OwnerSingleton::Instance();
  SingletonB::Instance();
  SingletonC::Instance();
  SingletonBase::DeleteAll();
  // Owner is deleted first because it was created first. Its destructor body deletes B before
  // ~TestSingleton logs "Owner", so B appears first, and DeleteAll does not delete B again.
  EXPECT_EQ(g_deleted, (std::vector<std::string>{ "SingletonB", "Owner", "SingletonC" }));
}

TEST_F(SingletonTest, SecondConstructionThrowsAndLeavesNoEntry)
{
  SingletonA * a = SingletonA::Instance();
  try {
    // The Singleton base constructor throws, so TestSingleton's constructor body never finishes
    // and its destructor never runs, which leaves g_deleted empty.
    SingletonA duplicate;
    FAIL() << "a second instance was built";
  }
  catch (const std::runtime_error & error) {
    EXPECT_STREQ(error.what(), "Duplicate instances");
  }
  EXPECT_EQ(SingletonA::Instance(), a);
  EXPECT_TRUE(g_deleted.empty());

  SingletonBase::DeleteAll();
  EXPECT_EQ(g_deleted, (std::vector<std::string>{ "SingletonA" }));
}

TEST_F(SingletonTest, ShutdownHookDeletesAll)
{
  SingletonA::Instance();
  SingletonB::Instance();
  // The shutdown hook deletes the singletons in creation order, just as DeleteAll does.
  PProcessStartupFactory::CreateInstance("SingletonsLoader")->OnShutdown();
  EXPECT_EQ(g_deleted, (std::vector<std::string>{ "SingletonA", "SingletonB" }));
}
