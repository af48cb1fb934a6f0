/*
 * Tests the IP transport base: how it handles attached threads, its address rules and its trace
 * output. StubTransport gives minimal TCP-like overrides, so only base behaviour is exercised.
 * WatchedThread sets an atomic flag when its object is deleted and blocks in Main until Release.
 * Each test therefore decides when a thread ends and can see whether the transport deleted it.
 * Timing checks set their limits through ShortWaits and compare elapsed milliseconds against them.
 */
#include "tel/transports/Transport.h"

#include "tel/transports/tcp/TransportTCP.h"
#include "tel/transports/transport_test_support.h"
#include "tel/transports/udp/TransportUDP.h"

#include "pbase/core/string/sstream.h"
#include "pbase/core/thread/process.h"
#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

using namespace transport_test;

namespace {

// The base operations over IP, with nothing of a real transport.
class StubTransport : public TelTransportIP
{
  public:
    explicit StubTransport(TelTransportManager & manager, WORD port = 0)
      : TelTransportIP(manager, Loopback(), port) { }
    // Cleaning up here runs while the object is still a StubTransport, before the base destructor
    // takes over.
    ~StubTransport() override { CleanUpOnTermination(); }

    bool IsReliable() const override { return true; }
    bool Connect() override { return false; }
    // Only addresses beginning with tcp$ are compatible, matching GetProtoPrefix. The address
    // tests rely on this to see udp$ refused.
    bool IsCompatibleTransport(const TelTransportAddress & address) const override
      { return address.Left(4) == "tcp$"; }
    bool ReadPDU(PBYTEArray &) override { return false; }
    bool WritePDU(const PBYTEArray &) override { return false; }
    const char * GetProtoPrefix() const override { return "tcp$"; }

    // Opens the channel on a socket as a real transport does.
    void OpenOn(PUDPSocket * socket) { Open(socket, true); }
};

// A thread that runs until released and tells when its object is deleted.
class WatchedThread : public PThread
{
  public:
    // NoAutoDeleteThread keeps the object after the thread ends until someone deletes it. The
    // thread is resumed at once from the constructor.
    explicit WatchedThread(std::atomic<bool> & deleted, std::function<void(WatchedThread &)> body = nullptr)
      : PThread(65536, NoAutoDeleteThread, NormalPriority, "Watched:%x"), deleted(deleted), body(body)
    {
      Resume();
    }
    // deleted is held by reference, so the flag must outlive the thread object. Tests keep it on
    // their own stack.
    ~WatchedThread() override { deleted = true; }

    // The body runs first and then the thread blocks, so a thread ends only once it is released.
    void Main() override
    {
      if (body)
        body(*this);
      release.Wait();
    }

    void Release() { release.Signal(); }

  private:
    std::atomic<bool> & deleted;
    std::function<void(WatchedThread &)> body;
    PSyncPoint release;
};

// True if the flag becomes set within the limit that WaitUntil applies.
bool Eventually(const std::atomic<bool> & flag)
{
  return WaitUntil([&] { return flag.load(); });
}

PInt64 ElapsedSince(const std::chrono::steady_clock::time_point & start)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

class TransportThreadTest : public ::testing::Test
{
  protected:
    // Released threads end in their own time: the wait for one allows for
    // a slow machine. A wait that returns in less than half of it did not
    // wait for the thread.
    static const PInt64 ThreadEndLimit = 60000;

    TestManager manager;
    ShortWaits waits{ThreadEndLimit};
};

TEST_F(TransportThreadTest, AttachingReplacesAnEndedThreadAndDeletesItWhenOwned)
{
  StubTransport transport(manager);
  std::atomic<bool> firstDeleted{false}, secondDeleted{false};
  WatchedThread * first = new WatchedThread(firstDeleted);
  transport.AttachThread(first, true);
  EXPECT_TRUE(transport.IsRunning());

  first->Release();
  WatchedThread * second = new WatchedThread(secondDeleted);
  // The first thread was released and attached as owned. Attaching a second is expected to wait
  // for the first to end and then delete it.
  transport.AttachThread(second, false);
  EXPECT_TRUE(firstDeleted);
  EXPECT_TRUE(transport.IsRunning());

  // Not owned: cleaning up waits for it but leaves it to its owner.
  second->Release();
  // The second thread is not owned, so cleaning up waits for it to end but leaves deleting it to
  // the test.
  transport.CleanUpOnTermination();
  EXPECT_FALSE(secondDeleted);
  EXPECT_FALSE(transport.IsRunning());
  EXPECT_TRUE(second->IsTerminated());
  delete second;
}

TEST_F(TransportThreadTest, ThreadThatDoesNotEndIsWaitedForAtMostTheLimitAndKept)
{
  // The test expects each wait for a thread in this scope to give up after about 200 ms.
  ShortWaits limit(200);
  StubTransport transport(manager);
  std::atomic<bool> stuckDeleted{false}, nextDeleted{false};
  WatchedThread * stuck = new WatchedThread(stuckDeleted);
  transport.AttachThread(stuck, true);

  const auto start = std::chrono::steady_clock::now();
  WatchedThread * next = new WatchedThread(nextDeleted);
  // The stuck owned thread is replaced only after the limit runs out. It is kept undeleted because
  // it has not ended.
  transport.AttachThread(next, true);
  EXPECT_GE(ElapsedSince(start), 150);
  EXPECT_FALSE(stuckDeleted);

  // Cleaning up has the same limit: a thread that does not end is left.
  const auto cleanUp = std::chrono::steady_clock::now();
  transport.CleanUpOnTermination();
  EXPECT_GE(ElapsedSince(cleanUp), 150);
  EXPECT_FALSE(nextDeleted);

  // Both threads are still alive. Releasing them lets them end so the test can delete them itself.
  for (WatchedThread * thread : { stuck, next }) {
    thread->Release();
    EXPECT_TRUE(thread->WaitForTermination(WaitLimitMs));
    delete thread;
  }
}

TEST_F(TransportThreadTest, CleanUpOnTheAttachedThreadHandsItToTheProcess)
{
  StubTransport transport(manager);
  std::atomic<bool> deleted{false};
  std::atomic<PInt64> cleanUpMilliseconds{-1};
  // The pointer is not kept: another thread deletes the object, so only the flag tells the test it
  // is gone. Cleanup runs on the attached thread itself, which cannot wait for its own end, so it
  // must return in well under half the limit.
  new WatchedThread(deleted, [&](WatchedThread & self) {
    transport.AttachThread(&self, true);
    const auto start = std::chrono::steady_clock::now();
    transport.CleanUpOnTermination();
    cleanUpMilliseconds = ElapsedSince(start);
    self.Release();
  });
  EXPECT_TRUE(Eventually(deleted)) << "the housekeeping thread deletes it once it ended";
  EXPECT_GE(cleanUpMilliseconds, 0);
  EXPECT_LT(cleanUpMilliseconds, ThreadEndLimit / 2);
  EXPECT_FALSE(transport.IsRunning());
}

TEST_F(TransportThreadTest, AttachOnTheAttachedThreadItselfHandsItToTheProcess)
{
  StubTransport transport(manager);
  std::atomic<bool> readerDeleted{false}, nextDeleted{false};
  std::atomic<PInt64> attachMilliseconds{-1};
  WatchedThread * next = nullptr;
  std::atomic<bool> attached{false};
  // The attached thread replaces itself. Attach must not wait for its caller to end. The old
  // thread is deleted later, while next stays attached.
  new WatchedThread(readerDeleted, [&](WatchedThread & self) {
    transport.AttachThread(&self, true);
    const auto start = std::chrono::steady_clock::now();
    next = new WatchedThread(nextDeleted);
    transport.AttachThread(next, false);
    attachMilliseconds = ElapsedSince(start);
    attached = true;
    self.Release();
  });
  ASSERT_TRUE(Eventually(attached));
  EXPECT_LT(attachMilliseconds, ThreadEndLimit / 2);
  EXPECT_TRUE(Eventually(readerDeleted));
  EXPECT_TRUE(transport.IsRunning());

  next->Release();
  transport.CleanUpOnTermination();
  // next was attached as not owned, so cleaning up does not delete it.
  EXPECT_FALSE(nextDeleted);
  delete next;
}

TEST_F(TransportThreadTest, AttachingTheSameThreadAgainKeepsIt)
{
  StubTransport transport(manager);
  std::atomic<bool> deleted{false};
  WatchedThread * thread = new WatchedThread(deleted);
  transport.AttachThread(thread, true);
  // Attaching the thread that is already attached must not be treated as a replacement, which
  // would mean waiting for it and deleting it.
  transport.AttachThread(thread, true);
  EXPECT_FALSE(deleted);
  thread->Release();
  transport.CleanUpOnTermination();
  EXPECT_TRUE(deleted);
}


class TransportAddressesTest : public ::testing::Test
{
  protected:
    TestManager manager;
};

TEST_F(TransportAddressesTest, PrintsRemoteAndBothLocalSides)
{
  // Printed form: the remote address, then the local read and write addresses in angle brackets,
  // then the object's address in hex.
  StubTransport transport(manager, 5070);
  PStringStream printed;
  printed << transport;
  char address[32];
  std::snprintf(address, sizeof(address), "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&transport)));
  EXPECT_EQ("tcp$0.0.0.0<if-read=tcp$127.0.0.1:5070, if-write=tcp$127.0.0.1:5070> 0x" + std::string(address),
            std::string(static_cast<const char *>(printed)));

  // A remote port of 0 gives an address without a port.
  EXPECT_EQ("tcp$0.0.0.0", transport.GetRemoteAddress());
  ASSERT_TRUE(transport.SetRemoteAddress("tcp$127.0.0.2:5080"));
  EXPECT_EQ("tcp$127.0.0.2:5080", transport.GetRemoteAddress());
  // Setting the remote address also sets the last received address.
  EXPECT_EQ("tcp$127.0.0.2:5080", transport.GetLastReceivedAddress());
}

TEST_F(TransportAddressesTest, RemoteAddressMustBeCompatibleAndParse)
{
  StubTransport transport(manager);
  EXPECT_FALSE(transport.SetRemoteAddress("udp$127.0.0.2:5080"));
  // The name does not resolve, because the test resolver knows only phone.test.
  EXPECT_FALSE(transport.SetRemoteAddress("tcp$nowhere.test:5080"));
  ASSERT_TRUE(transport.SetRemoteAddress("tcp$127.0.0.2:5080"));
  // Without a port the present one stays.
  ASSERT_TRUE(transport.SetRemoteAddress("tcp$127.0.0.3"));
  EXPECT_EQ("tcp$127.0.0.3:5080", transport.GetRemoteAddress());
}

TEST_F(TransportAddressesTest, LocalAddressChangesOnlyBeforeOpening)
{
  StubTransport transport(manager, 5070);
  ASSERT_TRUE(transport.SetLocalAddress("tcp$127.0.0.2:5071"));
  // Before opening, only the write side changes. The read side stays at the port given to the
  // constructor.
  EXPECT_EQ("tcp$127.0.0.2:5071", transport.GetLocalWriteAddress());
  EXPECT_EQ("tcp$127.0.0.1:5070", transport.GetLocalAddress());
  ASSERT_TRUE(transport.SetLocalAddress("tcp$127.0.0.3"));
  EXPECT_EQ("tcp$127.0.0.3:5071", transport.GetLocalWriteAddress());
  EXPECT_FALSE(transport.SetLocalAddress("udp$127.0.0.2:5071"));

  transport.OpenOn(new PUDPSocket);
  ASSERT_TRUE(transport.IsOpen());
  // Once open, only the present address is accepted. A different port, a different host, or an
  // address without a port is refused.
  EXPECT_TRUE(transport.SetLocalAddress("tcp$127.0.0.3:5071"));
  EXPECT_FALSE(transport.SetLocalAddress("tcp$127.0.0.3:5072"));
  EXPECT_FALSE(transport.SetLocalAddress("tcp$127.0.0.4:5071"));
  EXPECT_FALSE(transport.SetLocalAddress("tcp$127.0.0.3"));
  EXPECT_EQ("tcp$127.0.0.3:5071", transport.GetLocalWriteAddress());
}

// Callback for WriteOnEachInterface that counts its calls through the void pointer.
bool CountCall(TelTransport &, void * count)
{
  ++*static_cast<int *>(count);
  return true;
}

TEST_F(TransportAddressesTest, BaseWritesOnceAndHasNoAcceptModeOrConnectEnd)
{
  StubTransport transport(manager);
  int calls = 0;
  // The base calls the callback just once. SetAcceptMode and EndConnect leave the local address
  // unchanged, and with port 0 that address has no port.
  EXPECT_TRUE(transport.WriteOnEachInterface(&CountCall, &calls));
  EXPECT_EQ(1, calls);
  transport.SetAcceptMode(TelTransportUDP::ReceiveFromAny);
  transport.EndConnect("tcp$127.0.0.1:5070");
  EXPECT_EQ("tcp$127.0.0.1", transport.GetLocalAddress());
  EXPECT_FALSE(transport.IsShared());
  transport.SetShared(true);
  EXPECT_TRUE(transport.IsShared());
}

TEST_F(TransportAddressesTest, CloseAndDestructionAreTraced)
{
  // Level 4 collects the detailed messages. The inner scope destroys the transport before the
  // trace text is read.
  TraceCapture trace(4);
  {
    TelTransportUDP transport(manager, Loopback());
    transport.Close();
  }
  const std::string text = trace.Text();
  EXPECT_NE(std::string::npos, text.find("TelUDP\tBinding to interface: 127.0.0.1:"));
  EXPECT_NE(std::string::npos, text.find("Tel\tTransport Close: udp$0.0.0.0<if-read=udp$127.0.0.1:"));
  EXPECT_NE(std::string::npos, text.find("Tel\tTransport clean up on termination: "));
  EXPECT_NE(std::string::npos, text.find("Tel\tDeleted transport "));
  EXPECT_NE(std::string::npos, text.find("Tel\tTransport Destroyed: 0x"));
}

} // namespace
