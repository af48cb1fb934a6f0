// The engine against sipp scenarios for what a real phone or registrar will
// not do: a registrar whose callee refuses every call with a status of the
// test's choice, and a caller that never acknowledges the answer. sipp ends
// with status 0 only when every message it expects came and nothing else
// did.
#include "phone/engine/engine_support.h"

#include "app/StatusTexts.h"
#include "common/host_command.h"
#include "common/temp_directory.h"
#include "common/test_paths.h"
#include "common/wait_until.h"
#include "phone/Settings.h"
#include "phone/engine/MySipEndPoint.h"
#include "phone/engine/PhoneApiMessages.h"
#include "tel/sipendpoint/endpoint_support.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>

using namespace engine_test;
using endpoint_test::Sipp;

namespace {

// The engine with no account: nothing registers unless a test asks.
class SippEngineTest : public EngineTest
{
  protected:
    void TearDown() override
    {
      if (engine->GetSipEndPoint() != nullptr) {
        // A call left behind by a failed step ends with a BYE whose time-outs
        // need a running clock.
        clock.RunOnItsOwn();
        EXPECT_TRUE(ShutDownEngine());
      }
    }

    // sipp on a free port of its own running the scenario.
    std::unique_ptr<Sipp> StartPeer(const std::string & scenario, WORD & port, const std::string & extra = "")
    {
      port = endpoint_test::FreeUdpPort();
      std::unique_ptr<Sipp> sipp(new Sipp("-sf " + scenario + " -p " + std::to_string(port) +
                                          " -timeout 30 -timeout_error " + extra));
      EXPECT_TRUE(endpoint_test::WaitForUdpPort(port));
      return sipp;
    }

    // Moves the clock on in steps of half a second, running the timers at
    // each, until the call state is reported or the time is up.
    bool AdvanceUntilCallState(int state, PInt64 milliseconds)
    {
      for (PInt64 done = 0; done <= milliseconds; done += 500) {
        clock.Forward(500);
        clock.RunTimers();
        PThread::Sleep(20);
        gui.Drain();
        for (int reported : gui.CallStates())
          if (reported == state)
            return true;
      }
      return gui.WaitForCallState(state);
    }

    // The port of the engine's SIP listener.
    WORD ListenerPort()
    {
      const std::vector<TelTransportAddress> listeners = engine->GetSipEndPoint()->GetListenerAddresses();
      PIPSocket::Address ip;
      WORD port = 0;
      if (listeners.empty() || !listeners[0].GetIpAndPort(ip, port))
        return 0;
      return port;
    }

    static std::string ScenarioFile(const char * name)
    {
      return std::string(ENGINE_SCENARIOS) + "/" + name;
    }
};


struct Refusal
{
  int code;
  const char * reason;
  const wchar_t * shown;   // the window's status line in the phone's own texts
};

void PrintTo(const Refusal & refusal, std::ostream * out)
{
  *out << refusal.code << ' ' << refusal.reason;
}

class RefusedCallTest : public SippEngineTest, public ::testing::WithParamInterface<Refusal>
{
  protected:
    // The refusing registrar's scenario with the case's status, in a file
    // of the test's own.
    std::string RefusingRegistrar()
    {
      std::ifstream in("Z:" + ScenarioFile("registrar_refusing_calls.xml"));
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::string placeholder = "@STATUS@";
      const std::string status = std::to_string(GetParam().code) + " " + GetParam().reason;
      for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at))
        text.replace(at, placeholder.size(), status);
      std::ofstream(folder.File("refusing.xml")) << text;
      return HostPath(folder.File("refusing.xml"));
    }

    TempDirectory folder;
};

// Registered with the registrar, a call to 123 refused by the far end: the
// state-8 report carries the refusal's code and reason phrase, and the
// window shows the code's text.
TEST_P(RefusedCallTest, TheRefusalReachesTheWindow)
{
  WORD port = 0;
  std::unique_ptr<Sipp> registrar = StartPeer(RefusingRegistrar(), port, "-m 2");
  const PString address = "127.0.0.1:" + PString(unsigned(port));
  SetSetting("SIP", "SipRegistrarAddress", address);
  SetSetting("SIP", "SipProxyAddress", address);
  Settings::Instance()->SetSipRegistrarLogin("1000");
  Settings::Instance()->SetSipRegistrarPassword("pw1000");
  Run(new InitializeMsg);
  ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::Registered, 200)) << registrar->Output();

  gui.Clear();
  Run(new CallMsg(CallMsg::MakeCall, "123"));
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallDisconnected)) << ::testing::PrintToString(gui.CallStates());
  const GuiCallStateMessage * ended = gui.All<GuiCallStateMessage>().back();
  EXPECT_EQ(ended->sipStatusCode, GetParam().code);
  EXPECT_EQ(ended->sipStatusText, GetParam().reason);
  EXPECT_EQ(ended->endReason, TelConnection::EndedByRefusal);
  EXPECT_EQ(GetCallStateStatusText(ended->callState, ended->remoteParty, ended->sipStatusCode,
                                   ended->sipStatusText, ended->endReason),
            GetParam().shown);

  EXPECT_TRUE(ShutDownEngine());
  EXPECT_EQ(registrar->Wait(), 0) << registrar->Output();
}

INSTANTIATE_TEST_SUITE_P(Codes, RefusedCallTest,
                         ::testing::Values(Refusal{ 503, "Service Unavailable", L"Fail: Service Unavailable" },
                                           Refusal{ 505, "Version Not Supported", L"Fail: Sip Version Not Supported" },
                                           Refusal{ 599, "Unheard Of", L"Fail: Unknown error" }),
                         [](const ::testing::TestParamInfo<Refusal> & info) { return std::to_string(info.param.code); });


// Answered automatically, the call's 200 OK goes out at 0, 3 and 9 s; no
// ACK comes, and at 16 s the call is released with a BYE that nobody
// answers: its end reaches the window then, not once the BYE has given up.
TEST_F(SippEngineTest, AnAutoAnsweredCallWithoutAckEndsInTheWindow)
{
  SetSetting("SIP", "SipRegistrarAddress", "127.0.0.1:9");
  SetSetting("Main", "AutoAnswer", "1");
  Run(new InitializeMsg);
  ASSERT_NE(ListenerPort(), 0);
  gui.Clear();

  WORD port = 0;
  std::unique_ptr<Sipp> caller =
    StartPeer(ScenarioFile("caller_without_ack.xml"), port,
              "-m 1 -s 1000 127.0.0.1:" + std::to_string(ListenerPort()));
  // The call's requests go by the outbound proxy: here the caller itself.
  engine->GetSipEndPoint()->SetProxy("127.0.0.1:" + PString(unsigned(port)), PString(), PString());
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallConnected)) << caller->Output();
  // The clock moves once the answer has gone out and its timers run.
  ASSERT_TRUE(WaitUntil([&] {
    PSafePtr<TelCall> call = engine->FindCallWithLock(engine->GetCurrentCallToken(), ModeReference);
    PSafePtr<TelConnection> sip = call != nullptr ? call->GetConnection(0, ModeReference) : nullptr;
    return sip != nullptr && sip->GetPhase() == TelConnection::ConnectedPhase;
  }));
  ASSERT_TRUE(AdvanceUntilCallState(MyTelManager::CallDisconnected, 18000))
    << ::testing::PrintToString(gui.CallStates()) << caller->Output();
  EXPECT_EQ(gui.All<GuiCallStateMessage>().back()->endReason, TelConnection::EndedByConnectFail);
  EXPECT_EQ(caller->Wait(), 0) << caller->Output();
}

} // namespace
