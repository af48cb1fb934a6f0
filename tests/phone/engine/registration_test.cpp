// Registration control against the registrar on loopback (users 1000 and
// 1001) and a silent UDP sink standing in for a dead registrar: states,
// fall-over, the re-register timer on the manual clock, the deferred call,
// shut-down, and what the trace shows of the credentials.
#include "phone/engine/engine_support.h"

#include "common/wait_until.h"
#include "phone/Settings.h"
#include "phone/engine/MyPCSSEndPoint.h"
#include "phone/engine/MySipEndPoint.h"
#include "phone/engine/PhoneApiMessages.h"
#include "phone/engine/StateTexts.h"
#include "tel/call/call_doubles.h"
#include "tel/sipendpoint/endpoint_support.h"

#include "pbase/core/thread/process.h"
#include "pbase/core/trace.h"
#include "pbase/network/sockets/udpsock.h"

#include <fstream>
#include <sstream>

using namespace engine_test;

namespace {

// A UDP port of 127.0.0.1 that takes what is sent and never answers.
class SilentSink
{
  public:
    SilentSink()
    {
      socket.Listen(PIPSocket::Address("127.0.0.1"), 5, 0);
      PIPSocket::Address ip;
      socket.GetLocalAddress(ip, port);
    }

    PString Address() const { return "127.0.0.1:" + PString(unsigned(port)); }

    // Waits for something sent to it: the request whose time-out a test
    // then brings about on the clock.
    bool WaitForDatagram()
    {
      socket.SetReadTimeout(WaitLimitMs);
      char datagram[4096];
      return socket.Read(datagram, sizeof(datagram));
    }

  private:
    PUDPSocket socket;
    WORD port = 0;
};

class RegistrationTest : public EngineTest
{
  protected:
    void SetUp() override
    {
      registrar = Registrar().c_str();
      if (registrar.IsEmpty())
        GTEST_SKIP() << "no registrar in this run";
      SetSetting("SIP", "SipProxyAddress", registrar);
    }

    void TearDown() override
    {
      if (!registrar.IsEmpty() && engine->GetSipEndPoint() != nullptr) {
        EXPECT_TRUE(ShutDownEngine());
      }
    }

    void Initialize(const PString & registrars, const char * password = "pw1000")
    {
      SetSetting("SIP", "SipRegistrarAddress", registrars);
      Settings::Instance()->SetSipRegistrarLogin("1000");
      Settings::Instance()->SetSipRegistrarPassword(password);
      Run(new InitializeMsg);
      // The timers' first pass only starts their count.
      clock.RunTimers();
    }

    // Moves the clock on in steps, running the timers at each.
    void Advance(PInt64 milliseconds, PInt64 step = 500)
    {
      for (PInt64 done = 0; done < milliseconds; done += step) {
        clock.Forward(step);
        clock.RunTimers();
      }
    }

    // Moves the clock on (100 s of it at most) until the registration state
    // is reported; what follows a time-out may then still take its time.
    bool AdvanceUntilRegistrationState(int state, int code = -1)
    {
      const auto reported = [&] {
        gui.Drain();
        for (const GuiRegistrationStateMessage * message : gui.All<GuiRegistrationStateMessage>())
          if (message->state == state && (code < 0 || message->statusCode == code))
            return true;
        return false;
      };
      for (int step = 0; step < 200 && !reported(); ++step) {
        clock.Forward(500);
        clock.RunTimers();
        PThread::Sleep(10);
      }
      return gui.WaitForRegistrationState(state, code);
    }

    PString registrar;
};


TEST_F(RegistrationTest, RegistersAndShutsDown)
{
  Initialize(registrar);
  ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::Registered, 200)) << ::testing::PrintToString(gui.RegistrationStates());
  EXPECT_EQ(gui.RegistrationStates(), (std::vector<std::string>{ "1/200", "3/200" }));
  EXPECT_TRUE(engine->IsRegistered());
  EXPECT_EQ(engine->GetSipEndPoint()->CountRegistrations(), 1u);
  const auto reports = gui.All<GuiRegistrationStateMessage>();
  EXPECT_FALSE(reports[1]->wasRegistered);

  // A queued request behind the shut-down is never carried out.
  gui.Clear();
  engine->PostRequest(new UnInitializeMsg);
  engine->PostRequest(new CallMsg(CallMsg::MakeCall, "1001"));
  ASSERT_TRUE(gui.WaitFor([](const GuiLog & log) { return !log.All<UnInitializeCompletedMessage>().empty(); }));
  EXPECT_EQ(gui.RegistrationStates(), (std::vector<std::string>{ "2/200", "0/200" }));
  ASSERT_EQ(gui.All<GuiErrorMessage>().size(), 1u);
  EXPECT_EQ(gui.All<GuiErrorMessage>()[0]->statusCode, 200);
  EXPECT_EQ(engine->GetSipEndPoint(), nullptr);
  EXPECT_EQ(engine->GetPCSSEndPoint(), nullptr);
  EXPECT_FALSE(engine->IsRegistered());
  WaitUntil([&] { return !engine->GetRequestProcessor().IsRunning(); });
  gui.Drain();
  EXPECT_TRUE(gui.All<GuiSaveRemotePartyNumberMessage>().empty());
}

TEST_F(RegistrationTest, WrongPasswordIsRetriedEveryFifteenMinutes)
{
  Initialize(registrar, "wrong");
  ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::NotRegistered));
  const std::vector<std::string> states = gui.RegistrationStates();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0], "1/200");
  EXPECT_TRUE(states[1] == "0/401" || states[1] == "0/403") << states[1];

  // The usual period passes without a new attempt...
  gui.Clear();
  clock.RunTimers();
  Advance(60000, 5000);
  gui.Drain();
  EXPECT_TRUE(gui.RegistrationStates().empty());
  // ...the rejected account's period brings one.
  Advance(900000, 60000);
  EXPECT_TRUE(gui.WaitForRegistrationState(MyTelManager::Registering));
}

TEST_F(RegistrationTest, RegistrarTransportIsReusedWhateverTheProtocolPrefix)
{
  Initialize(registrar);
  ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::Registered, 200));
  PSafePtr<MySipEndPoint> sip = engine->GetSipEndPoint();
  PSafePtr<TelTransport> udp = sip->CreateTransport(TelTransportAddress("udp$" + registrar));
  PSafePtr<TelTransport> tcp = sip->CreateTransport(TelTransportAddress("tcp$" + registrar));
  ASSERT_NE(udp, nullptr);
  EXPECT_EQ(tcp.GetObject(), udp.GetObject());
}

TEST_F(RegistrationTest, FallsOverToTheNextRegistrarAfterTheTimeOut)
{
  SilentSink sink;
  Initialize(sink.Address() + ";" + registrar);
  ASSERT_TRUE(sink.WaitForDatagram());
  gui.Drain();
  EXPECT_EQ(gui.RegistrationStates(), (std::vector<std::string>{ "1/200" }));
  // Two registrars: the proxy follows the registrar in use.
  EXPECT_NE(engine->GetSipEndPoint()->GetProxy().GetHostAddress().Find(sink.Address()), PMaxIndex);

  ASSERT_TRUE(AdvanceUntilRegistrationState(MyTelManager::Registered, 200));
  EXPECT_EQ(gui.RegistrationStates(), (std::vector<std::string>{ "1/200", "3/200" }));
  EXPECT_NE(engine->GetSipEndPoint()->GetProxy().GetHostAddress().Find(registrar), PMaxIndex);
}

TEST_F(RegistrationTest, EveryRegistrarFailingDropsTheWaitingCall)
{
  SilentSink sink;
  // One registrar: the requests go to the settings' proxy, dead as well.
  SetSetting("SIP", "SipProxyAddress", sink.Address());
  Initialize(sink.Address());
  ASSERT_TRUE(sink.WaitForDatagram());
  Run(new CallMsg(CallMsg::MakeCall, "1001"));
  ASSERT_TRUE(AdvanceUntilRegistrationState(MyTelManager::NotRegistered, StatusLoginFirst))
      << ::testing::PrintToString(gui.RegistrationStates());
  const std::vector<std::string> states = gui.RegistrationStates();
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[1], "0/408");
  EXPECT_EQ(engine->GetActiveCallCount(), 0);
}

TEST_F(RegistrationTest, CallRequestedWhileUnregisteredFollowsTheRegistration)
{
  Initialize(registrar);
  ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::Registered));
  Run(new SIPUnRegisterMsg(registrar, "1000", 0));
  ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::NotRegistered, 200));
  ASSERT_EQ(engine->GetSipEndPoint()->CountRegistrations(), 0u);

  gui.Clear();
  Run(new CallMsg(CallMsg::MakeCall, "1001"));
  gui.Drain();
  EXPECT_TRUE(gui.CallStates().empty());
  ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::Registered));
  // The call goes out through the registrar to 1001.
  ASSERT_TRUE(gui.WaitFor([](const GuiLog & log) {
    for (int state : log.CallStates())
      if (state >= MyTelManager::CallRinging)
        return true;
    return false;
  })) << ::testing::PrintToString(gui.CallStates());
  const GuiCallStateMessage * last = gui.All<GuiCallStateMessage>().back();
  EXPECT_NE(std::string(last->remoteParty).find("1001"), std::string::npos) << last->remoteParty;
  engine->ClearAllCalls(TelConnection::EndedByLocalUser, true);
  EXPECT_TRUE(gui.WaitForCallState(MyTelManager::CallDisconnected));
}

TEST_F(RegistrationTest, ReregisterTimerRegistersAgainOnlyWithoutALiveRegistration)
{
  // The unregistration comes before any tick: the SIP endpoint's refresh
  // thread works off the clock's ticks a moment after they were run, and an
  // unregistration still unanswered two ticks later is given up without a
  // report.
  Initialize(registrar);
  ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::Registered));
  Run(new SIPUnRegisterMsg(registrar, "1000", 0));
  ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::NotRegistered, 200));
  gui.Clear();
  Advance(6000, 1000);
  ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::Registered, 200));
  const auto reports = gui.All<GuiRegistrationStateMessage>();
  EXPECT_EQ(reports.front()->state, MyTelManager::Registering);

  gui.Clear();
  Advance(12000, 1000);
  gui.Drain();
  EXPECT_TRUE(gui.RegistrationStates().empty());
}

// A registrar that refuses for now (480), late in the timer's period: the
// state falls to 0 with the code, the timer keeps its period and its phase,
// and the next REGISTER waits for the timer's next tick. Nothing else (the
// SIP endpoint's own refresh ticks every 5 s among them) sends one before.
TEST_F(RegistrationTest, AfterATemporaryRefusalTheNextRegistrationWaitsForTheTimersTick)
{
  endpoint_test::UdpPeer peer;
  const PString address = "127.0.0.1:" + PString(unsigned(peer.Port()));
  SetSetting("SIP", "SipProxyAddress", address);
  SetSetting("SIP", "ReregisterPeriod", "30000");
  Initialize(address);
  const std::string first = peer.Receive();
  ASSERT_EQ(first.rfind("REGISTER ", 0), 0u) << first;

  // Half a second at a time: what a tick sends arrives before the next.
  PInt64 elapsed = 0;
  auto step = [&] {
    clock.Forward(500);
    clock.RunTimers();
    elapsed += 500;
    return peer.Receive(100);
  };
  while (elapsed < 12000)
    step();   // the request's repeats
  ASSERT_TRUE(peer.Send(endpoint_test::Response(first, 480), endpoint_test::ViaPort(first)));
  ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::NotRegistered, 480))
    << ::testing::PrintToString(gui.RegistrationStates());

  while (elapsed < 29500) {
    const std::string early = step();
    ASSERT_TRUE(early.empty()) << "after " << elapsed << " ms: " << early;
  }
  std::string next = step();
  if (next.empty())
    next = peer.Receive(10000);
  EXPECT_EQ(next.rfind("REGISTER ", 0), 0u) << next;
}

TEST_F(RegistrationTest, NoAccountOrNoRegistrarIsReported)
{
  SetSetting("SIP", "SipRegistrarAddress", registrar);
  Run(new InitializeMsg);
  gui.Clear();
  Run(new SIPRegisterMsg(registrar, "1000", "", "pw1000", "", 0));
  Run(new SIPRegisterMsg("", "1000", "1000", "pw1000", "", 0));
  Run(new SIPRegisterMsg(";;", "1000", "1000", "pw1000", "", 0));
  gui.Drain();
  EXPECT_EQ(gui.RegistrationStates(), (std::vector<std::string>{ "0/701", "1/200", "0/606", "1/200", "0/606" }));
}

TEST_F(RegistrationTest, TraceOfARegisteredCallShowsNoCredentials)
{
  const PString traceFile = PProcess::Current().GetFile().GetDirectory() + "engine-credentials-trace.txt";
  const unsigned level = PTrace::GetLevel();
  // The registrar's transport and its read thread start before the trace
  // does: the transport layer can deadlock when a new read thread traces
  // its transport while a request on it is being traced.
  Initialize(registrar);
  ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::Registered));

  SetSetting("Trace", "TraceFile", traceFile);
  ASSERT_TRUE(engine->ApplyTraceSettings());
  gui.Clear();
  Run(new SIPRegisterMsg(registrar, "1000", "1000", "pw1000", "", 0));
  ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::Registered));
  // A call through the registrar, challenged for its credentials.
  Run(new CallMsg(CallMsg::MakeCall, "1001"));
  EXPECT_TRUE(gui.WaitFor([](const GuiLog & log) {
    for (int state : log.CallStates())
      if (state >= MyTelManager::CallRinging)
        return true;
    return false;
  }));
  engine->ClearAllCalls(TelConnection::EndedByLocalUser, true);
  ASSERT_TRUE(ShutDownEngine());
  SetSetting("Trace", "TraceEnable", "0");
  engine->ApplyTraceSettings();
  PTrace::SetLevel(level);

  std::ifstream file(static_cast<const char *>(traceFile));
  std::stringstream text;
  text << file.rdbuf();
  const std::string trace = text.str();
  EXPECT_NE(trace.find("SipRegister('"), std::string::npos);
  EXPECT_NE(trace.find("REGISTER"), std::string::npos);
  EXPECT_NE(trace.find("INVITE"), std::string::npos);
  EXPECT_EQ(trace.find("pw1000"), std::string::npos);
  EXPECT_EQ(trace.find("'p****'"), std::string::npos);
  EXPECT_EQ(trace.find("response=\""), std::string::npos);
}

} // namespace
