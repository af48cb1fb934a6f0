/*
 * Tests PThread, PProcess::Current and PThreadOwned on Windows threads: creation through a
 * notifier or a subclass, name formatting and how the name reaches a vectored exception handler,
 * the COM apartment, suspension counts, termination, restart, priorities and deletion by the
 * housekeeper. Most tests hand a lambda to FunctionThread or NotifierBody and coordinate with
 * PSyncPoint signals, and every wait is bounded by Deadline so that a hang fails the test. Threads
 * built through FunctionThread start suspended and run only after Resume. Tests that read values a
 * thread wrote first wait for that thread to terminate, so the captured locals are complete when
 * they are checked.
 */
#include "pbase/core/thread/process.h"
#include "pbase/core/thread/thread.h"
#include "pbase/core/thread/threadowned.h"

#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Only a hang reaches it.
const PTimeInterval Deadline(60000);

// Formats the thread object's address, cast to unsigned, with a single printf-style format so the
// expected name can be rebuilt; for example "%08x" on 0x1a2b gives "00001a2b" and "%x" gives
// "1a2b".
PString AddressText(const char * format, const PThread * thread)
{
  return psprintf(format, static_cast<unsigned>(reinterpret_cast<uintptr_t>(thread)));
}

// Runs a function as the body of PThread::Create's notifier.
class NotifierBody : public PObject
{
  PCLASSINFO(NotifierBody, PObject)

  public:
    explicit NotifierBody(std::function<void(PThread &, int)> body) : body(std::move(body)) { }
    // The notifier is bound to this object, so the object must outlive every call the thread makes
    // through it.
    PNotifier Notifier() { return PCREATE_NOTIFIER(Run); }

    // notifier is the calling PThread and extra is the int given to PThread::Create, as the
    // parameter test shows with 42.
    PDECLARE_NOTIFIER(PThread, NotifierBody, Run) { body(notifier, extra); }

  private:
    std::function<void(PThread &, int)> body;
};

// A thread running a function, whose destructor is observable.
class FunctionThread : public PThread
{
  PCLASSINFO(FunctionThread, PThread)

  public:
    // Passes a 65536 stack size and normal priority to PThread; the tests call Resume before the
    // body runs, since the thread is built suspended.
    FunctionThread(std::function<void(FunctionThread &)> body, AutoDeleteFlag deletion,
                   PSyncPoint * destroyed = nullptr, const PString & name = PString())
      : PThread(65536, deletion, NormalPriority, name), body(std::move(body)), destroyed(destroyed) { }

    // Signals destroyed when one was given, so a test can see that an object deleted by its own
    // thread or by the housekeeper really went; the sync point must outlive the object.
    ~FunctionThread() override
    {
      if (destroyed != nullptr)
        destroyed->Signal();
    }

    // Passes the object itself, so a body can query, wait on or delete its own thread.
    void Main() override { body(*this); }

  private:
    std::function<void(FunctionThread &)> body;
    PSyncPoint * destroyed;
};

// Runs an empty notifier thread under the given name and answers four '|'-separated fields: the
// name the thread ended up with, then its address as "%08x", "%08X" and "%x". The thread is
// awaited before its name is read, and it is deleted because it was not made auto-delete.
PString RunAndGetName(const PString & name)
{
  NotifierBody body([](PThread &, int) { });
  PThread * thread = PThread::Create(body.Notifier(), 0, PThread::NoAutoDeleteThread,
                                     PThread::NormalPriority, name);
  EXPECT_TRUE(thread->WaitForTermination(Deadline));
  PString result = thread->GetThreadName() + "|" + AddressText("%08x", thread) + "|" +
                   AddressText("%08X", thread) + "|" + AddressText("%x", thread);
  delete thread;
  return result;
}

} // namespace


TEST(ThreadTest, CreateRunsNotifierWithParameterOnNewThread)
{
  PSyncPoint done;
  PThread * sender = nullptr;
  PThread * current = nullptr;
  int parameter = 0;
  NotifierBody body([&](PThread & thread, int extra) {
    sender = &thread;
    current = PThread::Current();
    parameter = extra;
    done.Signal();
  });

  PThread * thread = PThread::Create(body.Notifier(), 42, PThread::NoAutoDeleteThread);
  ASSERT_NE(thread, nullptr);
  // done shows the body ran; the termination wait that follows makes sure its writes have finished
  // before they are compared.
  ASSERT_TRUE(done.Wait(Deadline));
  EXPECT_TRUE(thread->WaitForTermination(Deadline));
  EXPECT_EQ(sender, thread);
  EXPECT_EQ(current, thread);
  EXPECT_EQ(parameter, 42);
  EXPECT_STREQ(thread->GetClassName(), "PSimpleThread");
  delete thread;
}


TEST(ThreadTest, CreateWithAutoDeleteStartsEvenWhenNotAskedToAndAnswersNull)
{
  PSyncPoint done;
  NotifierBody body([&](PThread &, int) { done.Signal(); });

  // With AutoDeleteThread the caller never owns the object, so Create answers null; the trailing
  // false does not stop the thread from running, as done proves.
  PThread * thread = PThread::Create(body.Notifier(), 0, PThread::AutoDeleteThread,
                                     PThread::NormalPriority, PString(), 65536, false);
  EXPECT_EQ(thread, nullptr);
  EXPECT_TRUE(done.Wait(Deadline));
}


TEST(ThreadTest, CreateWithoutStartLeavesThreadSuspended)
{
  PSyncPoint done;
  NotifierBody body([&](PThread &, int) { done.Signal(); });

  PThread * thread = PThread::Create(body.Notifier(), 0, PThread::NoAutoDeleteThread,
                                     PThread::NormalPriority, PString(), 65536, false);
  ASSERT_NE(thread, nullptr);
  // Passing false for starting leaves the thread suspended until Resume.
  EXPECT_TRUE(thread->IsSuspended());
  thread->Resume();
  EXPECT_TRUE(done.Wait(Deadline));
  EXPECT_TRUE(thread->WaitForTermination(Deadline));
  delete thread;
}


TEST(ThreadTest, NameIsFormattedWithTheObjectAddressWhenTheThreadStarts)
{
  struct Case { const char * name; const char * expected; };
  // In expected, "%a" and "%A" stand for the address as eight lower-case and
  // upper-case digits, "%h" for it in lower case without padding.
  const Case cases[] = {
    { "", "PSimpleThread:%a" },
    { "Job:%08X", "Job:%A" },
    { "WatchDog:%x", "WatchDog:%h" },
    { "Plain name", "Plain name" },
    { "100%% busy", "100% busy" },
    // Not formats of one int-sized value: taken as they stand.
    { "Bad %s name", "Bad %s name" },
    { "Two %x %x", "Two %x %x" },
    { "Wide %llx", "Wide %llx" },
    { "Star %*d", "Star %*d" },
    { "Trailing %", "Trailing %" },
  };

  for (const Case & test : cases) {
    // Trace for { "Job:%08X", "Job:%A" } at address 0x1a2b: parts[2] is "00001A2B", so the
    // expected text becomes "Job:00001A2B".
    PStringArray parts = RunAndGetName(test.name).Split("|");
    ASSERT_EQ(parts.GetSize(), 4);
    std::string expected = test.expected;
    // Placeholder i maps to part i + 1, its AddressText field; only the first occurrence is
    // replaced, which is enough because each expected string holds at most one.
    const char * placeholders[] = { "%a", "%A", "%h" };
    for (int i = 0; i < 3; ++i) {
      size_t pos = expected.find(placeholders[i]);
      if (pos != std::string::npos)
        expected.replace(pos, 2, std::string(parts[i + 1]));
    }
    EXPECT_EQ(std::string(parts[0]), expected) << "name " << test.name;
  }
}


TEST(ThreadTest, LiteralNameKeepsOutsideTextUnchanged)
{
  const char * texts[] = { "50% %s done %x", "%", "plain", "" };
  for (const char * text : texts) {
    if (*text == '\0')
      continue;   // an empty name means the class-and-address name
    // LiteralName takes the text verbatim, so percent signs in it are left unformatted.
    PStringArray parts = RunAndGetName(PThread::LiteralName(text)).Split("|");
    EXPECT_EQ(std::string(parts[0]), text);
  }
}


namespace {

// Filled by RecordThreadNaming for the thread whose id is stored here. type and reserved start at
// values different from the expected ones, so a field that was never copied shows up as a failure.
struct NamingRecord
{
  std::atomic<DWORD> threadId{0};
  std::atomic<bool> seen{false};
  ULONG_PTR type = 0;
  ULONG_PTR reserved = 1;
  DWORD numberOfArguments = 0;
  // lstrcpynA cuts the copied name to 63 characters plus the terminator.
  char name[64] = {};
};

// Global because a vectored exception handler receives no context pointer.
NamingRecord namingRecord;

// Sees the naming exception first and lets it go on to the thread's handler.
LONG CALLBACK RecordThreadNaming(EXCEPTION_POINTERS * info)
{
  const EXCEPTION_RECORD * record = info->ExceptionRecord;
  // Only this exception code, raised on the thread under test, is recorded; every other exception
  // passes on untouched.
  if (record->ExceptionCode != 0x406D1388 || GetCurrentThreadId() != namingRecord.threadId)
    return EXCEPTION_CONTINUE_SEARCH;
  namingRecord.numberOfArguments = record->NumberParameters;
  namingRecord.type = record->ExceptionInformation[0];
  lstrcpynA(namingRecord.name, reinterpret_cast<const char *>(record->ExceptionInformation[1]),
            sizeof(namingRecord.name));
  namingRecord.reserved = record->ExceptionInformation[3];
  // seen is set only when the id carried in the record matches the thread the record was raised
  // on.
  namingRecord.seen = record->ExceptionInformation[2] == namingRecord.threadId;
  return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace


TEST(ThreadTest, StartAnnouncesTheNameToDebuggersAndCarriesOn)
{
  // First argument 1 puts the handler at the front of the chain, so it sees the exception before
  // any frame handler does; it is removed before the test ends because it writes the global
  // record.
  PVOID handler = AddVectoredExceptionHandler(1, RecordThreadNaming);
  ASSERT_NE(handler, nullptr);

  PSyncPoint go;
  bool ranOn = false;
  FunctionThread thread([&](FunctionThread &) { ranOn = go.Wait(Deadline); },
                        PThread::NoAutoDeleteThread, nullptr, "Media Patch:%x");
  // Stored before Resume, since the name is raised when the thread starts and the handler filters
  // on this id.
  namingRecord.threadId = thread.GetThreadId();
  thread.Resume();
  go.Signal();
  EXPECT_TRUE(thread.WaitForTermination(Deadline));
  RemoveVectoredExceptionHandler(handler);

  EXPECT_TRUE(ranOn);
  EXPECT_TRUE(namingRecord.seen);
  EXPECT_EQ(namingRecord.numberOfArguments, 4u);
  EXPECT_EQ(namingRecord.type, 0x1000u);
  EXPECT_EQ(namingRecord.reserved, 0u);
  // The announced text is the formatted name, not the raw "Media Patch:%x" pattern.
  EXPECT_EQ(std::string(namingRecord.name), std::string(thread.GetThreadName()));
}


TEST(ThreadTest, ThreadRunsInTheMultithreadedApartment)
{
  HRESULT result = E_FAIL;
  FunctionThread thread([&](FunctionThread &) {
    result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Every successful CoInitializeEx, S_FALSE included, must be balanced by CoUninitialize, which
    // leaves the thread's own initialisation in place.
    if (SUCCEEDED(result))
      CoUninitialize();
  }, PThread::NoAutoDeleteThread);
  thread.Resume();
  ASSERT_TRUE(thread.WaitForTermination(Deadline));
  EXPECT_EQ(result, S_FALSE);   // already initialised, in the same model
}


namespace {

// Native thread entry that stores what PThread::Current answers on a thread PThread did not start.
DWORD WINAPI StoreCurrentThread(LPVOID arg)
{
  *static_cast<PThread **>(arg) = PThread::Current();
  return 0;
}

} // namespace


TEST(ThreadTest, CurrentIsNullOnThreadsNotStartedThroughPThread)
{
  // Begins as a non-null sentinel, so a value that was never written cannot pass as null.
  PThread * seen = reinterpret_cast<PThread *>(1);
  HANDLE handle = CreateThread(nullptr, 0, StoreCurrentThread, &seen, 0, nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(WaitForSingleObject(handle, Deadline.GetWaitTime()), WAIT_OBJECT_0);
  CloseHandle(handle);
  EXPECT_EQ(seen, nullptr);
  // On the main thread, by contrast, Current answers the process object.
  EXPECT_EQ(PThread::Current(), &PProcess::Current());
}


TEST(ThreadTest, OwnThreadIsNotTerminatedAndWaitingForItselfReturnsAtOnce)
{
  bool terminated = true;
  bool waited = false;
  bool suspended = true;
  std::string traced;
  FunctionThread thread([&](FunctionThread & self) {
    terminated = self.IsTerminated();
    suspended = self.IsSuspended();
    // Captures trace output at level 3 so that the short-circuit message can be checked.
    TraceCapture trace(3);
    // A thread waiting for its own end would block forever, so this call answers true at once.
    waited = self.WaitForTermination();
    traced = trace.Text();
  }, PThread::NoAutoDeleteThread);
  thread.Resume();
  ASSERT_TRUE(thread.WaitForTermination(Deadline));
  EXPECT_FALSE(terminated);
  EXPECT_FALSE(suspended);
  EXPECT_TRUE(waited);
  EXPECT_NE(traced.find("PBase\tWaitForTermination short circuited"), std::string::npos);
  EXPECT_TRUE(thread.IsTerminated());
}


TEST(ThreadTest, PriorityMapsThroughTheSystemTable)
{
  struct Case { PThread::Priority set; PThread::Priority answered; };
  const Case cases[] = {
    { PThread::LowestPriority, PThread::LowestPriority },   // -2 falls back to 0
    { PThread::LowPriority, PThread::LowPriority },
    { PThread::NormalPriority, PThread::NormalPriority },
    { PThread::HighPriority, PThread::HighPriority },
    { PThread::HighestPriority, PThread::HighestPriority },
  };

  // Never resumed: every priority here is set and read on a suspended thread.
  FunctionThread thread([](FunctionThread &) { }, PThread::NoAutoDeleteThread);
  for (const Case & test : cases) {
    thread.SetPriority(test.set);
    EXPECT_EQ(thread.GetPriority(), test.answered) << test.set;
  }
  thread.SetPriority(PThread::HighPriority);
  // An out-of-range value leaves the last valid priority in place.
  thread.SetPriority(static_cast<PThread::Priority>(7));   // ignored
  EXPECT_EQ(thread.GetPriority(), PThread::HighPriority);
  // Destroyed without ever running.
}


TEST(ThreadTest, SuspendCountsAndResumeUndoes)
{
  PSyncPoint running;
  PSyncPoint finish;
  FunctionThread thread([&](FunctionThread &) {
    running.Signal();
    finish.Wait(Deadline);
  }, PThread::NoAutoDeleteThread);
  EXPECT_TRUE(thread.IsSuspended());
  thread.Resume();
  // Suspended only once it runs: Wine can crash suspending a thread that is
  // still being set up.
  ASSERT_TRUE(running.Wait(Deadline));
  EXPECT_FALSE(thread.IsSuspended());

  // Suspend(true) adds a second suspension; one Resume leaves one outstanding, and Suspend(false)
  // removes the last, so the state goes suspended, suspended, running.
  thread.Suspend();
  thread.Suspend(true);
  EXPECT_TRUE(thread.IsSuspended());
  thread.Resume();
  EXPECT_TRUE(thread.IsSuspended());
  thread.Suspend(false);
  EXPECT_FALSE(thread.IsSuspended());

  finish.Signal();
  EXPECT_TRUE(thread.WaitForTermination(Deadline));
}


TEST(ThreadTest, WaitTimesOutOnRunningThreadAndTerminateEndsIt)
{
  PSyncPoint running;
  PSyncPoint never;
  FunctionThread thread([&](FunctionThread &) {
    running.Signal();
    // never is not signalled, so only Terminate can end this body.
    never.Wait();
  }, PThread::NoAutoDeleteThread);
  thread.Resume();
  ASSERT_TRUE(running.Wait(Deadline));
  EXPECT_FALSE(thread.WaitForTermination(PTimeInterval(10)));
  EXPECT_FALSE(thread.IsTerminated());

  thread.Terminate();
  EXPECT_TRUE(thread.WaitForTermination(Deadline));
  DWORD exitCode = 0;
  GetExitCodeThread(thread.GetHandle(), &exitCode);
  // A thread ended by Terminate has exit code 1.
  EXPECT_EQ(exitCode, 1u);
}


TEST(ThreadTest, ThreadsEndedBeforeTheyRanNeverRunMain)
{
  // Many of them, parked in their first suspension (some suspended twice):
  // killing such a thread brings a 32-bit Wine process down now and then.
  std::atomic<int> ran(0);
  std::vector<std::unique_ptr<FunctionThread>> threads;
  for (int i = 0; i < 100; ++i) {
    threads.emplace_back(new FunctionThread([&](FunctionThread &) { ++ran; }, PThread::NoAutoDeleteThread));
    // Every fourth thread gets a second suspension on top of the one it was built with.
    if (i % 4 == 0)
      threads.back()->Suspend();
  }
  // None was resumed, so none can run during this pause before half of them are terminated.
  PThread::Sleep(PTimeInterval(50));
  for (size_t i = 0; i < threads.size(); ++i) {
    // The even indices include all the doubly suspended threads, since every multiple of 4 is
    // even.
    if (i % 2 == 0) {
      threads[i]->Terminate();
      EXPECT_TRUE(threads[i]->WaitForTermination(Deadline));
      // After termination the thread no longer reports as suspended, even one that was suspended
      // twice.
      EXPECT_FALSE(threads[i]->IsSuspended());
      DWORD exitCode = 0;
      GetExitCodeThread(threads[i]->GetHandle(), &exitCode);
      EXPECT_EQ(exitCode, 1u);
    }
  }
  threads.clear();   // the others end in their destructors
  // No body ran, whether its thread was terminated or destroyed.
  EXPECT_EQ(ran, 0);
}


TEST(ThreadTest, RestartRunsAnEndedThreadAgainButNeverTwiceAtOnce)
{
  std::atomic<int> runs{0};
  PSyncPoint finish;
  FunctionThread thread([&](FunctionThread &) {
    ++runs;
    finish.Wait(Deadline);
  }, PThread::NoAutoDeleteThread);
  thread.Resume();
  finish.Signal();
  ASSERT_TRUE(thread.WaitForTermination(Deadline));
  EXPECT_EQ(runs, 1);

  thread.Restart();
  // Waits until the second run has started, or has already ended, before the second Restart.
  while (runs < 2 && !thread.IsTerminated())
    PThread::Yield();
  thread.Restart();   // still running: nothing happens
  // One signal ends the single run in progress; runs staying at 2 shows the ignored Restart
  // started nothing.
  finish.Signal();
  ASSERT_TRUE(thread.WaitForTermination(Deadline));
  EXPECT_EQ(runs, 2);
}


TEST(ThreadTest, ThreadMayDeleteItsOwnObjectAndGoOn)
{
  PSyncPoint destroyed;
  PSyncPoint afterwards;
  PThread * thread = new FunctionThread([&](FunctionThread & self) {
    // The closure goes with the object: what it captured is read first.
    PSyncPoint & signalled = afterwards;
    // Runs ~FunctionThread, which signals destroyed while this thread is still inside the closure.
    delete &self;
    signalled.Signal();
  }, PThread::NoAutoDeleteThread, &destroyed);
  thread->Resume();
  EXPECT_TRUE(destroyed.Wait(Deadline));
  EXPECT_TRUE(afterwards.Wait(Deadline));
}


TEST(ThreadTest, SetAutoDeleteHandsAnEndedThreadToTheHouseKeeper)
{
  PSyncPoint destroyed;
  PThread * thread = new FunctionThread([](FunctionThread &) { }, PThread::NoAutoDeleteThread, &destroyed);
  thread->Resume();
  ASSERT_TRUE(thread->WaitForTermination(Deadline));
  EXPECT_FALSE(thread->IsAutoDelete());

  // The thread has already ended, so turning auto-delete on hands it to the housekeeper; destroyed
  // shows the object was deleted without the test deleting it.
  thread->SetAutoDelete();
  EXPECT_TRUE(destroyed.Wait(Deadline));
}


TEST(ThreadTest, SetNoAutoDeleteKeepsTheThreadForItsOwner)
{
  PSyncPoint destroyed;
  PSyncPoint finish;
  PThread * thread = new FunctionThread([&](FunctionThread &) { finish.Wait(Deadline); },
                                        PThread::AutoDeleteThread, &destroyed);
  EXPECT_TRUE(thread->IsAutoDelete());
  thread->SetNoAutoDelete();
  EXPECT_FALSE(thread->IsAutoDelete());
  thread->Resume();
  finish.Signal();
  ASSERT_TRUE(thread->WaitForTermination(Deadline));
  // Give the housekeeper a pass over its list: it must leave the thread alone.
  PProcess::Current().SignalTimerChange();
  // 100 ms without destruction shows the housekeeper left the thread alone.
  EXPECT_FALSE(destroyed.Wait(PTimeInterval(100)));
  delete thread;
  // A zero wait suffices: the destructor signalled inside delete.
  EXPECT_TRUE(destroyed.Wait(PTimeInterval(0)));
}


TEST(ThreadTest, ManyConcurrentThreadsAllRunAndAreReaped)
{
  const int count = 100;   // more than one wait of the housekeeper can hold
  std::atomic<int> ran{0};
  std::atomic<int> deleted{0};
  PSyncPoint allDeleted;
  PSyncPoint release(false, true);

  class CountingThread : public PThread
  {
    public:
      CountingThread(std::atomic<int> & ran, std::atomic<int> & deleted, PSyncPoint & release,
                     PSyncPoint & allDeleted, int count)
        : PThread(65536, AutoDeleteThread), ran(ran), deleted(deleted), release(release),
          allDeleted(allDeleted), count(count) { Resume(); }
      // The atomic increment lets exactly one destructor, the one that brings deleted to count,
      // signal allDeleted.
      ~CountingThread() override { if (++deleted == count) allDeleted.Signal(); }
      void Main() override { ++ran; release.Wait(Deadline); }

    private:
      std::atomic<int> & ran;
      std::atomic<int> & deleted;
      PSyncPoint & release;
      PSyncPoint & allDeleted;
      int count;
  };

  for (int i = 0; i < count; ++i)
    new CountingThread(ran, deleted, release, allDeleted, count);
  release.Signal();
  EXPECT_TRUE(allDeleted.Wait(Deadline));
  EXPECT_EQ(ran, count);
  EXPECT_EQ(deleted, count);
}


TEST(ThreadTest, ThreadBeyondOneWaitIsReapedWhileTheOthersStillRun)
{
  // More running threads than one wait of the housekeeper can hold; the
  // last ones end first and must not stay undeleted until the others end.
  const int holding = MAXIMUM_WAIT_OBJECTS + 2;
  const int ending = 3;
  PSyncPoint releaseHolding(false, true);
  PSyncPoint releaseEnding(false, true);
  std::atomic<int> endingDeleted{0};
  std::atomic<int> holdingDeleted{0};
  PSyncPoint allEndingDeleted;
  PSyncPoint allHoldingDeleted;

  class WaitingThread : public PThread
  {
    public:
      WaitingThread(PSyncPoint & release, std::atomic<int> & deleted, PSyncPoint & allDeleted, int count)
        : PThread(65536, AutoDeleteThread), release(release), deleted(deleted),
          allDeleted(allDeleted), count(count) { Resume(); }
      ~WaitingThread() override { if (++deleted == count) allDeleted.Signal(); }
      // Waits without a deadline; the test releases both groups before it ends.
      void Main() override { release.Wait(); }

    private:
      PSyncPoint & release;
      std::atomic<int> & deleted;
      PSyncPoint & allDeleted;
      int count;
  };

  for (int i = 0; i < holding; ++i)
    new WaitingThread(releaseHolding, holdingDeleted, allHoldingDeleted, holding);
  for (int i = 0; i < ending; ++i)
    new WaitingThread(releaseEnding, endingDeleted, allEndingDeleted, ending);

  // The holding threads wait until released: the ending ones are reaped
  // while they run or not at all, however long the machine takes.
  releaseEnding.Signal();
  EXPECT_TRUE(allEndingDeleted.Wait(Deadline));
  // No holding thread has ended yet, so the ending threads were reaped while every holding thread
  // still ran.
  EXPECT_EQ(holdingDeleted, 0);

  releaseHolding.Signal();
  EXPECT_TRUE(allHoldingDeleted.Wait(Deadline));
}


TEST(ThreadTest, PrintOnWritesTheName)
{
  FunctionThread thread([](FunctionThread &) { }, PThread::NoAutoDeleteThread, nullptr, "Printed");
  thread.Resume();
  ASSERT_TRUE(thread.WaitForTermination(Deadline));
  std::ostringstream strm;
  // Streaming a PThread writes its name.
  strm << thread;
  EXPECT_EQ(strm.str(), "Printed");
}


namespace {

// Counts its instances alive.
struct Counted
{
  Counted() { ++alive; }
  ~Counted() { --alive; }
  static std::atomic<int> alive;
};
std::atomic<int> Counted::alive(0);

} // namespace

TEST(ThreadOwnedTest, EachThreadHasItsOwnObjectUntilTheThreadEnds)
{
  // Static, so it outlives the worker thread and stays alive for the rest of the run.
  static PThreadOwned<Counted> owned;
  Counted * mine = &owned.Get();
  EXPECT_EQ(&owned.Get(), mine);
  EXPECT_EQ(owned.Find(), mine);

  Counted * theirs = nullptr;
  std::thread([&] {
    EXPECT_EQ(owned.Find(), nullptr);
    // Get must leave the calling thread's last error untouched, which the check after it confirms.
    SetLastError(ERROR_FILE_NOT_FOUND);
    theirs = &owned.Get();
    EXPECT_EQ(owned.Find(), theirs);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Counted::alive, 2);
  }).join();
  EXPECT_NE(theirs, mine);
  // The ended thread's object went with it.
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(owned.Find(), mine);
}
