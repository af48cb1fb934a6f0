// The engine registered as 1000 at the run's registrar, in calls with
// baresip (1001, a 1 kHz tone, every call recorded): a call placed and
// connected with audio both ways, calls from baresip answered by request
// and automatically, and a second call refused busy.
#include "phone/engine/engine_support.h"

#include "common/test_paths.h"
#include "common/wait_until.h"
#include "pbase/audio/wav_samples.h"
#include "phone/Settings.h"
#include "phone/engine/MySipEndPoint.h"
#include "phone/engine/PhoneApiMessages.h"
#include "tel/call/call_doubles.h"
#include "tel/rtp/tone_analysis.h"
#include "tel/sipcall/baresip_client.h"

#include <cstdlib>
#include <filesystem>

using namespace engine_test;

namespace {

const double BaresipFrequency = 1000;

class BaresipEngineTest : public EngineTest
{
  protected:
    void SetUp() override
    {
      const char * control = std::getenv("PBASE_TEST_BARESIP_CTRL");
      registrar = Registrar().c_str();
      if (control == nullptr || registrar.IsEmpty())
        GTEST_SKIP() << "the peers are not running: run the suite through scripts/test.sh";
      ASSERT_TRUE(baresip.Connect(control) && baresip.Command("answermode", "manual").ok);
      baresip.Command("hangup");
      baresip.ClearEvents();
      std::error_code ignored;
      for (const auto & entry : std::filesystem::directory_iterator(Recordings(), ignored))
        std::filesystem::remove(entry.path(), ignored);
      TestSound::ClearPlayed();

      SetSetting("SIP", "SipProxyAddress", registrar);
      SetSetting("SIP", "SipRegistrarAddress", registrar);
      Settings::Instance()->SetSipRegistrarLogin("1000");
      Settings::Instance()->SetSipRegistrarPassword("pw1000");
      Run(new InitializeMsg);
      ASSERT_TRUE(gui.WaitForRegistrationState(MyTelManager::Registered, 200));
      gui.Clear();
    }

    void TearDown() override
    {
      if (engine->GetSipEndPoint() != nullptr) {
        EXPECT_TRUE(ShutDownEngine());
      }
      baresip.Command("hangup");
    }

    static std::string Recordings() { return std::string("Z:") + ENGINE_PEERS_DIR + "/baresip/recordings"; }

    // baresip calls 1000 at the registrar.
    bool BaresipDials() { return baresip.Command("dial", std::string("sip:1000@") + (const char *)registrar).ok; }

    // Two seconds of the call on our loudspeaker, the last of them
    // baresip's tone; our microphone has sent as long.
    void ExpectWeHearBaresip()
    {
      const std::vector<short> heard =
        WaitForSecondOfTone([] { return TestSound::Played(TestSound::SpeakerA); }, BaresipFrequency, 1000, 2 * 8000);
      ASSERT_GE(heard.size(), 8000u);
      EXPECT_GT(ToneShare(heard, BaresipFrequency), 0.5) << "rms " << Rms(heard);
      EXPECT_GT(Rms(heard), 1000);
    }

    // baresip's recording of what it received holds our microphone's tone.
    void ExpectBaresipHeardUs()
    {
      std::vector<short> recorded;
      WaitUntil([&] {
        std::error_code ignored;
        for (const auto & entry : std::filesystem::directory_iterator(Recordings(), ignored)) {
          const std::string name = entry.path().filename().string();
          if (name.size() > 8 && name.compare(name.size() - 8, 8, "-dec.wav") == 0)
            recorded = ReadWavSamples(entry.path().string());
        }
        return recorded.size() >= 8000;
      });
      ASSERT_GE(recorded.size(), 8000u);
      recorded.erase(recorded.begin(), recorded.end() - 8000);
      const double ours = TestSound::MicFrequency(TestSound::MicA);
      EXPECT_GT(ToneShare(recorded, ours), 0.5) << "rms " << Rms(recorded);
    }

    // Every report named the far end by a text of its own: never empty
    // brackets where its address was gone.
    void ExpectPartyTextsWhole()
    {
      gui.Drain();
      for (const GuiCallStateMessage * message : gui.All<GuiCallStateMessage>())
        EXPECT_EQ(std::string(message->remoteParty).find("()"), std::string::npos)
          << message->callState << ": " << message->remoteParty;
    }

    PString registrar;
    BaresipClient baresip;
};


TEST_F(BaresipEngineTest, CallToBaresipConnectsWithAudioBothWays)
{
  Run(new CallMsg(CallMsg::MakeCall, "1001"));
  ASSERT_TRUE(baresip.WaitForEvent("CALL_INCOMING")) << baresip.PendingEvents();
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallRinging)) << ::testing::PrintToString(gui.CallStates());
  ASSERT_TRUE(baresip.Command("accept").ok);
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallConnected)) << ::testing::PrintToString(gui.CallStates());
  ExpectWeHearBaresip();

  Run(new CallMsg(CallMsg::HangupCall, ""));
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallDisconnected));
  ASSERT_TRUE(baresip.WaitForEvent("CALL_CLOSED")) << baresip.PendingEvents();
  ExpectBaresipHeardUs();
  // Idle while the call is being set up, then as the far end goes.
  EXPECT_EQ(gui.CallStates(), (std::vector<int>{ MyTelManager::CallIdle, MyTelManager::CallRinging,
                                                 MyTelManager::CallConnected, MyTelManager::CallDisconnected }));
  ExpectPartyTextsWhole();
}

TEST_F(BaresipEngineTest, CallFromBaresipIsAnsweredOnRequest)
{
  ASSERT_TRUE(BaresipDials());
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallIncoming)) << ::testing::PrintToString(gui.CallStates());
  const GuiCallStateMessage * incoming = gui.All<GuiCallStateMessage>().back();
  EXPECT_NE(std::string(incoming->remoteParty).find("1001"), std::string::npos) << incoming->remoteParty;

  Run(new CallMsg(CallMsg::AnswerCall, ""));
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallConnected)) << ::testing::PrintToString(gui.CallStates());
  ASSERT_TRUE(baresip.WaitForEvent("CALL_ESTABLISHED")) << baresip.PendingEvents();
  ExpectWeHearBaresip();

  // baresip ends it.
  ASSERT_TRUE(baresip.Command("hangup").ok);
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallDisconnected));
  EXPECT_EQ(gui.All<GuiCallStateMessage>().back()->endReason, TelConnection::EndedByRemoteUser);
  ExpectPartyTextsWhole();
}

TEST_F(BaresipEngineTest, CallFromBaresipIsAnsweredAutomaticallyAndASecondRefusedBusy)
{
  SetSetting("Main", "AutoAnswer", "1");
  ASSERT_TRUE(BaresipDials());
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallConnected)) << ::testing::PrintToString(gui.CallStates());
  ASSERT_TRUE(baresip.WaitForEvent("CALL_ESTABLISHED")) << baresip.PendingEvents();
  const PString token = engine->GetCurrentCallToken();

  // A second call while the first is up: refused busy, the first goes on.
  ASSERT_TRUE(BaresipDials());
  BaresipClient::Event closed;
  ASSERT_TRUE(baresip.WaitForEvent("CALL_CLOSED", &closed)) << baresip.PendingEvents();
  EXPECT_NE(closed.param.find("486"), std::string::npos) << closed.param;
  EXPECT_EQ(engine->GetCurrentCallToken(), token);
  EXPECT_EQ(engine->GetCallState(), MyTelManager::CallConnected);

  Run(new CallMsg(CallMsg::ClearAllCalls, ""));
  ASSERT_TRUE(gui.WaitForCallState(MyTelManager::CallDisconnected));
  ExpectPartyTextsWhole();
}

} // namespace
