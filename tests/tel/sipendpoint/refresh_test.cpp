// The refresh threads on the hand-moved clock, against a registrar of the
// test's own that grants what is asked and records what arrives: refresh at
// nine tenths, forced and after a transport failure, keep-alives, dead
// handlers, and the bounded wait of an unregistration nobody answers.
#include "tel/sipendpoint/endpoint_support.h"
#include "tel/transports/Transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace endpoint_test;

namespace {

// Answers every REGISTER with 200, granting the Expires asked for, while
// answering is on; keeps the first line of everything that arrives.
class TestRegistrar
{
  public:
    TestRegistrar() : thread([this] { Run(); }) { }
    ~TestRegistrar()
    {
      stop = true;
      thread.join();
    }

    WORD Port() const { return socket.Port(); }
    PString Host() const { return PString(("127.0.0.1:" + std::to_string(Port())).c_str()); }

    size_t Count(const std::string & firstLine) const
    {
      std::lock_guard<std::mutex> lock(mutex);
      size_t count = 0;
      for (const std::string & line : received)
        count += line.compare(0, firstLine.size(), firstLine) == 0 ? 1 : 0;
      return count;
    }

    std::atomic<bool> answering{true};
    // Challenges every REGISTER without credentials, always with one nonce.
    std::atomic<bool> challenging{false};

  private:
    void Run()
    {
      while (!stop) {
        const std::string message = socket.Receive(100);
        if (message.empty())
          continue;
        {
          std::lock_guard<std::mutex> lock(mutex);
          received.push_back(message.substr(0, message.find("\r\n")));
        }
        if (!answering || message.compare(0, 9, "REGISTER ") != 0)
          continue;
        const std::string via = Header(message, "Via");
        const WORD port = static_cast<WORD>(std::stoi(via.substr(via.find(':') + 1)));
        const std::string dialog = "Via: " + via + "\r\nFrom: " + Header(message, "From") + "\r\nTo: " +
                                   Header(message, "To") + ";tag=registrar\r\nCall-ID: " + Header(message, "Call-ID") +
                                   "\r\nCSeq: " + Header(message, "CSeq") + "\r\n";
        if (challenging && Header(message, "Authorization").empty()) {
          socket.Send("SIP/2.0 401 Unauthorized\r\n" + dialog +
                        "WWW-Authenticate: Digest realm=\"test\", nonce=\"kept\"\r\nContent-Length: 0\r\n\r\n",
                      port);
          continue;
        }
        const std::string contact = Header(message, "Contact");
        socket.Send("SIP/2.0 200 OK\r\n" + dialog +
                      (Header(message, "Expires") != "0" ? "Contact: " + contact + ";expires=" +
                                                              Header(message, "Expires") + "\r\n"
                                                         : std::string()) +
                      "Content-Length: 0\r\n\r\n",
                    port);
      }
    }

    UdpPeer socket;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    std::vector<std::string> received;
    std::thread thread;
};

// Notes, for each challenge to a registration, whether the registration
// still counted as awaiting its answer while the challenge was handled: the
// refresh thread must not send another request beside the one that answers
// it.
class ChallengeWatchingEndPoint : public RecordingEndPoint
{
  public:
    using RecordingEndPoint::RecordingEndPoint;

    void OnReceivedResponse(SIPTransaction & transaction, SIP_PDU & response) override
    {
      if (response.GetStatusCode() == 401) {
        PSafePtr<SIPInfo> handler = GetHandlers().FindSIPInfoByCallID(response.GetMIME().GetCallID());
        const bool awaiting = handler != nullptr && handler->IsAwaitingAnswer();
        std::lock_guard<std::mutex> lock(challengeMutex);
        awaitingWhileChallenged.push_back(awaiting);
      }
      RecordingEndPoint::OnReceivedResponse(transaction, response);
    }

    std::vector<bool> AwaitingWhileChallenged() const
    {
      std::lock_guard<std::mutex> lock(challengeMutex);
      return awaitingWhileChallenged;
    }

  private:
    mutable std::mutex challengeMutex;
    std::vector<bool> awaitingWhileChallenged;
};

class RefreshTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      ASSERT_NE(endpoint.Listen(), 0);
      clock.RunTimers();
    }

    // Registers with the registrar for that many seconds.
    void Register(int seconds)
    {
      endpoint.SetRegistrarTimeToLive(PTimeInterval(0, seconds));
      ASSERT_TRUE(endpoint.Register(registrar.Host(), "1000", "1000", "pw", PString(), 0, true));
      ASSERT_EQ(endpoint.CountRegistrations(), 1u);
    }

    PSafePtr<SIPInfo> Registration()
    {
      return endpoint.GetHandlers().FindSIPInfoByUrl(
        PString(("1000@127.0.0.1:" + std::to_string(registrar.Port())).c_str()), SIP_PDU::Method_REGISTER, true);
    }

    // Keep-alives by the method once a minute, counted from now.
    void KeepAliveEveryMinute(int method)
    {
      endpoint.SetNATBindingMethod(method);
      endpoint.SetNATBindingTimeout(PTimeInterval(0, 60));
      clock.RunTimers();
    }

    // Moves the clock on and runs its timers.
    void Advance(PInt64 milliseconds)
    {
      clock.Forward(milliseconds);
      clock.RunTimers();
    }

    // The registrar has seen that many REGISTERs (waiting a while for them).
    bool Registers(size_t count)
    {
      return WaitUntil([&] { return registrar.Count("REGISTER ") == count; }) &&
             registrar.Count("REGISTER ") == count;
    }

    // Runs the blocking call, which sends a REGISTER, on a thread of its
    // own; once the registrar has the request, moves the clock on in half
    // seconds (at most a minute of it). The call's result.
    bool WaitWhileTheClockRuns(const std::function<bool()> & call)
    {
      const size_t sent = registrar.Count("REGISTER ");
      std::future<bool> result = std::async(std::launch::async, call);
      EXPECT_TRUE(WaitUntil([&] { return registrar.Count("REGISTER ") > sent; }));
      for (int step = 0; step < 120 && result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready;
           ++step)
        Advance(500);
      EXPECT_EQ(result.wait_for(WaitLimit), std::future_status::ready);
      return result.get();
    }

    ManualClock clock;
    WithOwnManager<ChallengeWatchingEndPoint> endpoint{clock};
    TestRegistrar registrar;
};

TEST_F(RefreshTest, RegistrationIsRefreshedAtTheFirstTickAfterNineTenths)
{
  Register(3600);
  Advance(3235000);
  EXPECT_TRUE(Registers(1));
  Advance(5000);   // 3240 s: nine tenths
  EXPECT_TRUE(Registers(2));
  EXPECT_TRUE(endpoint.WaitForEvent("registered 127.0.0.1 1000 1"));
  EXPECT_EQ(endpoint.CountRegistrations(), 1u);

  // The refresh restarted the count.
  Advance(3235000);
  EXPECT_TRUE(Registers(2));
}

TEST_F(RefreshTest, ARequestedRefreshAndAFailedTransportRefreshAtTheNextTick)
{
  Register(3600);
  endpoint.RequestBindingRefresh();
  Advance(5000);
  EXPECT_TRUE(Registers(2));

  // A closed transport is replaced by a new one towards the registrar.
  PSafePtr<SIPInfo> handler = Registration();
  ASSERT_NE(handler, nullptr);
  PSafePtr<TelTransport> old = handler->GetTransport();
  old->Close();
  EXPECT_EQ(endpoint.CountRegistrations(), 0u);
  Advance(5000);
  EXPECT_TRUE(Registers(3));
  EXPECT_TRUE(WaitUntil([&] { return endpoint.CountRegistrations() == 1; }));
  EXPECT_NE(&*handler->GetTransport(), &*old);
}

TEST_F(RefreshTest, ARefreshChallengedWithTheNonceOfTheLastCredentialsAnswersIt)
{
  // A registrar may keep its nonce for a while: the refresh, sent without
  // credentials, meets the nonce that the registration's credentials
  // answered, and answers it in turn.
  registrar.challenging = true;
  Register(3600);
  EXPECT_TRUE(Registers(2));
  endpoint.RequestBindingRefresh();
  Advance(5000);
  EXPECT_TRUE(Registers(4));
  EXPECT_TRUE(WaitUntil([&] { return endpoint.CountEvent("registered 127.0.0.1 1000 1") == 2; }))
      << ::testing::PrintToString(endpoint.Events());
  EXPECT_EQ(endpoint.CountRegistrations(), 1u);
  // Both challenges were answered while their registration still counted
  // as waiting: a refresh tick meanwhile sends nothing of its own.
  EXPECT_EQ(endpoint.AwaitingWhileChallenged(), std::vector<bool>({true, true}));
}

TEST_F(RefreshTest, KeepAlivesGoOncePerPeriodToRegistrationsThatOutliveIt)
{
  KeepAliveEveryMinute(SIPEndPoint::EmptyRequestNATBinding);
  Register(360);
  Advance(60000);
  EXPECT_TRUE(WaitUntil([&] { return registrar.Count("") == 2; }));   // the REGISTER and CR LF
  Advance(60000);
  EXPECT_TRUE(WaitUntil([&] { return registrar.Count("") == 3; }));

  endpoint.SetNATBindingMethod(SIPEndPoint::OptionsNATBinding);
  Advance(60000);
  EXPECT_TRUE(WaitUntil([&] { return registrar.Count("OPTIONS sip:127.0.0.1 SIP/2.0") == 1; }));
  EXPECT_EQ(registrar.Count("REGISTER "), 1u);
}

TEST_F(RefreshTest, NoKeepAliveForShortRegistrationsNorWithoutAMethod)
{
  KeepAliveEveryMinute(SIPEndPoint::OptionsNATBinding);
  Register(60);
  Advance(30000);
  Advance(30000);
  // A refresh is due by now (nine tenths of 60 s), a keep-alive never.
  EXPECT_TRUE(Registers(2));
  EXPECT_EQ(registrar.Count("OPTIONS"), 0u);

  // Without a method the keep-alive thread ends at its first tick for good.
  TestEndPoint quiet(clock);
  ASSERT_NE(quiet.Listen(), 0);
  quiet.SetNATBindingTimeout(PTimeInterval(0, 60));
  clock.RunTimers();
  quiet.SetRegistrarTimeToLive(PTimeInterval(0, 3600));
  ASSERT_TRUE(quiet.Register(registrar.Host(), "1001", "1001", "pw", PString(), 0, true));
  EXPECT_TRUE(quiet.IsNATBindingRefreshRunning());
  Advance(60000);
  EXPECT_TRUE(WaitUntil([&] { return !quiet.IsNATBindingRefreshRunning(); }));
  quiet.SetNATBindingMethod(SIPEndPoint::OptionsNATBinding);
  Advance(60000);
  Advance(60000);
  EXPECT_EQ(registrar.Count("OPTIONS"), 0u);
}

TEST_F(RefreshTest, AnEndingHandlerNobodyAnswersIsRemovedTwoTicksLater)
{
  Register(3600);
  registrar.answering = false;
  ASSERT_TRUE(endpoint.Unregister(registrar.Host(), "1000", false));
  EXPECT_EQ(endpoint.GetHandlers().GetSize(), 1);
  Advance(5000);
  EXPECT_TRUE(WaitUntil([&] {
    PSafePtr<SIPInfo> handler = endpoint.GetHandlers().GetAt(0, ModeReference);
    return handler != nullptr && handler->GetExpire() == -1;
  }));
  Advance(5000);
  EXPECT_TRUE(WaitUntil([&] { return endpoint.GetHandlers().GetSize() == 0; }));
}

TEST_F(RefreshTest, RequestsNobodyAnswersFailWith408AndAWaitEnds)
{
  // A registration that waits ends when its only request times out.
  registrar.answering = false;
  endpoint.SetRegistrarTimeToLive(PTimeInterval(0, 3600));
  EXPECT_FALSE(WaitWhileTheClockRuns(
    [&] { return endpoint.Register(registrar.Host(), "1000", "1000", "pw", PString(), 0, true); }));
  EXPECT_EQ(endpoint.Events(), std::vector<std::string>{"failed 127.0.0.1 1000 408 1"});

  // An unregistration that waits ends at the latest when its handler,
  // marked dead at the next tick, leaves the list a tick later; its request
  // still times out as a failed unregistration.
  registrar.answering = true;
  Register(3600);
  registrar.answering = false;
  EXPECT_FALSE(WaitWhileTheClockRuns([&] { return endpoint.Unregister(registrar.Host(), "1000", true); }));
  EXPECT_EQ(Registration(), nullptr);
  for (int step = 0; step < 40 && endpoint.CountEvent("failed 127.0.0.1 1000 408 0") == 0; ++step) {
    Advance(500);
    WaitUntil([&] { return endpoint.CountEvent("failed 127.0.0.1 1000 408 0") != 0; }, std::chrono::milliseconds(20));
  }
  // The report of a time-out that fired late in the steps may follow them.
  EXPECT_TRUE(WaitUntil([&] { return endpoint.CountEvent("failed 127.0.0.1 1000 408 0") != 0; }));
  EXPECT_EQ(endpoint.CountEvent("failed 127.0.0.1 1000 408 0"), 1u);
}

}  // namespace
