/*
 * Tests the listener base class through ScriptedListener, a subclass whose Accept hands back
 * whatever the test queued with Arrive, in order, while the base class runs the listening thread.
 * Each test opens the listener with an AcceptRecorder or its own notifier, queues transports, and
 * checks the thread the notifier ran on, the thread names, how CloseWait ends or gives up on the
 * listening thread, TakeAcceptedTransport, and the local address a listener reports. The queue,
 * the open and release flags and the condition variable are shared between the test thread and the
 * listening thread, so every change to them is made under the mutex and followed by a notify.
 */
#include "tel/transports/Listener.h"

#include "tel/transports/transport_test_support.h"
#include "tel/transports/udp/TransportUDP.h"

#include "pbase/core/string/sstream.h"
#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

using namespace transport_test;

namespace {

// A listener whose arrivals the test hands in; Accept blocks until one comes
// or the listener closes (unless told to ignore closing).
class ScriptedListener : public TelListenerIP
{
  public:
    // The binding defaults to Address() and the port to 5999, which is the port every expected
    // address in these tests carries.
    explicit ScriptedListener(TelTransportManager & manager, const Address & binding = Address(), WORD port = 5999)
      : TelListenerIP(manager, binding, port, false) { }
    // CloseWait runs here, in the derived destructor, so the listening thread is stopped while the
    // mutex, condition variable and queue that its Accept calls use still exist.
    ~ScriptedListener() override { CloseWait(); }

    bool Open(const PNotifier & handler, ThreadMode mode) override
    {
      // open is set before the thread starts; otherwise the thread's first Accept could see the
      // listener closed and return at once.
      open = true;
      return StartThread(handler, mode);
    }
    bool IsOpen() const override { return open; }
    void Close() override
    {
      // Close sets the flag and notifies under the mutex, so the change cannot fall between
      // Accept's predicate check and its wait and be lost.
      std::lock_guard<std::mutex> lock(mutex);
      open = false;
      if (!ignoreClose)
        changed.notify_all();
    }

    TelTransport * Accept(const PTimeInterval &) override
    {
      std::unique_lock<std::mutex> lock(mutex);
      accepting = true;
      // Wakes for a queued arrival, for a close unless closing is ignored, or after ReleaseAccept;
      // released is never cleared, so after it every Accept returns at once.
      changed.wait(lock, [this] { return !arrivals.empty() || (!open && !ignoreClose) || released; });
      // Woken by a close or a release with nothing queued, Accept returns null. A queued null is
      // taken like any arrival and is also returned as null.
      if (arrivals.empty())
        return nullptr;
      TelTransport * transport = arrivals.front();
      arrivals.pop_front();
      return transport;
    }

    const char * GetProtoPrefix() const override { return "udp$"; }

    // An arrival; null makes Accept return none.
    void Arrive(TelTransport * transport)
    {
      std::lock_guard<std::mutex> lock(mutex);
      arrivals.push_back(transport);
      changed.notify_all();
    }

    // A listener whose Accept does not notice Close.
    void IgnoreClose() { ignoreClose = true; }
    void ReleaseAccept()
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Lets an Accept that ignores Close end, so a thread that CloseWait gave up on can still
      // finish.
      released = true;
      changed.notify_all();
    }

    PThread * GetThread() const { return thread; }

    // Waits until the listening thread waits in Accept.
    bool WaitUntilAccepting() const
    {
      // accepting is set under the lock just before the wait, so when this returns true the thread
      // has reached Accept and is waiting or about to wait.
      return WaitUntil([this] { return accepting.load(); });
    }

  private:
    std::atomic<bool> open{false};
    // Atomic because WaitUntilAccepting reads it without the mutex while the listening thread
    // writes it.
    std::atomic<bool> accepting{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<TelTransport *> arrivals;
    // Written without the lock, so IgnoreClose has to be called before Open starts the thread.
    bool ignoreClose = false;
    bool released = false;
};

class ListenerTest : public ::testing::Test
{
  protected:
    TestManager manager;
};

TEST_F(ListenerTest, ListenerThreadOnlyRunsTheNotifierOnTheListeningThread)
{
  std::atomic<bool> runningDuringNotifier{false};
  // The notifier records whether the accepted transport already counts as running while the
  // notifier is called.
  AcceptRecorder recorder([&](TelTransport & transport) { runningDuringNotifier = transport.IsRunning(); });
  ScriptedListener listener(manager);
  ASSERT_TRUE(listener.Open(recorder.GetNotifier(), TelListener::ListenerThreadOnly));

  listener.Arrive(new TelTransportUDP(manager, Loopback()));
  std::unique_ptr<TelTransport> transport(recorder.WaitForTransport());
  ASSERT_NE(nullptr, transport);
  EXPECT_TRUE(runningDuringNotifier);
  const std::vector<std::string> names = recorder.GetThreadNames();
  // In ListenerThreadOnly mode the single notifier call ran on the listener's own thread, whose
  // name starts with "TelListener:".
  ASSERT_EQ(1u, names.size());
  EXPECT_EQ(0u, names[0].find("TelListener:")) << names[0];

  // The listener owns its thread: cleaning the transport up leaves it.
  ShortWaits waits(50);
  // The transport's cleanup must leave the thread alone, because that thread belongs to the
  // listener and is still needed for further accepts.
  transport->CleanUpOnTermination();
  EXPECT_FALSE(listener.GetThread()->IsTerminated());
}

TEST_F(ListenerTest, ThreadPerTransportRunsTheNotifierOnAnAnswerThread)
{
  std::atomic<bool> runningDuringNotifier{false};
  AcceptRecorder recorder([&](TelTransport & transport) { runningDuringNotifier = transport.IsRunning(); });
  ScriptedListener listener(manager);
  ASSERT_TRUE(listener.Open(recorder.GetNotifier(), TelListener::ThreadPerTransport));

  // Two arrivals, so that two notifier calls show each transport getting an answer thread of its
  // own.
  listener.Arrive(new TelTransportUDP(manager, Loopback()));
  listener.Arrive(new TelTransportUDP(manager, Loopback()));
  std::unique_ptr<TelTransport> first(recorder.WaitForTransport());
  std::unique_ptr<TelTransport> second(recorder.WaitForTransport());
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(runningDuringNotifier);
  for (const std::string & name : recorder.GetThreadNames())
    EXPECT_EQ(0u, name.find("Tel Answer:")) << name;

  // Each transport reaps its own answer thread.
  first->CleanUpOnTermination();
  second->CleanUpOnTermination();
  EXPECT_FALSE(first->IsRunning());
}

TEST_F(ListenerTest, AcceptWithoutTransportStillCallsTheNotifier)
{
  AcceptRecorder recorder;
  ScriptedListener listener(manager);
  ASSERT_TRUE(listener.Open(recorder.GetNotifier(), TelListener::ThreadPerTransport));
  // Arrivals are taken in queue order, so the null is accepted before the transport the test waits
  // for, and the recorder counts it as one empty call.
  listener.Arrive(nullptr);
  listener.Arrive(new TelTransportUDP(manager, Loopback()));
  delete recorder.WaitForTransport();
  EXPECT_EQ(1, recorder.GetEmptyCount());
}

TEST_F(ListenerTest, CloseWaitEndsTheListeningThread)
{
  AcceptRecorder recorder;
  ScriptedListener listener(manager);
  ASSERT_TRUE(listener.Open(recorder.GetNotifier(), TelListener::ListenerThreadOnly));
  // CloseWait closes, waits for the thread to end and drops the thread pointer.
  listener.CloseWait();
  EXPECT_EQ(nullptr, listener.GetThread());
  EXPECT_FALSE(listener.IsOpen());
}

TEST_F(ListenerTest, CloseWaitLeavesAThreadThatDoesNotEnd)
{
  ShortWaits waits(200);
  AcceptRecorder recorder;
  ScriptedListener listener(manager);
  // With Close ignored, Accept keeps waiting, so CloseWait's wait for the thread runs out under
  // the 200 ms set by ShortWaits.
  listener.IgnoreClose();
  ASSERT_TRUE(listener.Open(recorder.GetNotifier(), TelListener::ListenerThreadOnly));
  PThread * thread = listener.GetThread();
  // Waiting until the thread is inside Accept makes sure it is blocked there when CloseWait runs,
  // not still starting.
  ASSERT_TRUE(listener.WaitUntilAccepting());

  TraceCapture trace(3);
  listener.CloseWait();
  // Having given up, the listener forgets the thread without deleting it; the test keeps the
  // pointer, ends the thread with ReleaseAccept and deletes it itself.
  EXPECT_EQ(nullptr, listener.GetThread());
  EXPECT_FALSE(thread->IsTerminated()) << "not deleted, still running";
  EXPECT_NE(std::string::npos, trace.Text().find("Listen\tStopping listening thread on udp$*:5999"));

  listener.ReleaseAccept();
  EXPECT_TRUE(thread->WaitForTermination(WaitLimitMs));
  delete thread;
}

TEST_F(ListenerTest, AcceptedTransportIsTakenOnce)
{
  // Zero and a key never handed out both give null.
  EXPECT_EQ(nullptr, TelListener::TakeAcceptedTransport(0));
  EXPECT_EQ(nullptr, TelListener::TakeAcceptedTransport(123456));

  std::atomic<int> parameter{0};
  class Notified : public PObject
  {
    public:
      explicit Notified(std::atomic<int> & parameter) : parameter(parameter) { }
      PDECLARE_NOTIFIER(TelListener, Notified, OnAccept)
      {
        // Only a non-zero extra is stored, and the wait below looks for exactly that value, which
        // serves as the key of the accepted transport.
        if (extra != 0)
          parameter = extra;
      }
      std::atomic<int> & parameter;
  } notified(parameter);

  ScriptedListener listener(manager);
  ASSERT_TRUE(listener.Open(PNotifier(new Notified::OnAccept_PNotifier(&notified)), TelListener::ListenerThreadOnly));
  TelTransport * handedIn = new TelTransportUDP(manager, Loopback());
  listener.Arrive(handedIn);
  ASSERT_TRUE(WaitUntil([&] { return parameter != 0; }));
  listener.CloseWait();

  // The key from the notifier gives back the very transport that was handed in; taking it removes
  // it, so a second take gives null.
  std::unique_ptr<TelTransport> taken(TelListener::TakeAcceptedTransport(parameter));
  EXPECT_EQ(handedIn, taken.get());
  EXPECT_EQ(nullptr, TelListener::TakeAcceptedTransport(parameter));
}

TEST_F(ListenerTest, LocalAddressOfAListenerOnEveryInterface)
{
  InterfacesScope interfaces({ Loopback(1), Loopback(2) });
  ScriptedListener any(manager);
  EXPECT_EQ("udp$*:5999", any.GetLocalAddress());
  EXPECT_EQ("udp$*:5999", any.GetLocalAddress(TelTransportAddress()));
  EXPECT_EQ("udp$127.0.0.2:5999", any.GetLocalAddress("udp$127.0.0.2:5060"));
  // The preferred address's own prefix comes along.
  EXPECT_EQ("tcp$127.0.0.2:5999", any.GetLocalAddress("tcp$127.0.0.2:5060"));
  EXPECT_EQ("udp$*:5999", any.GetLocalAddress("udp$127.0.0.3:5060"));
  EXPECT_EQ("udp$*:5999", any.GetLocalAddress("udp$*:5060"));

  ScriptedListener one(manager, Loopback(2));
  // A listener bound to one address reports that address with its own prefix, whatever the
  // preferred address is.
  EXPECT_EQ("udp$127.0.0.2:5999", one.GetLocalAddress("tcp$127.0.0.1:5060"));

  PStringStream printed;
  printed << one;
  EXPECT_EQ("udp$127.0.0.2:5999", printed);
}

} // namespace
