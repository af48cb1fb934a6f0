// The setup sheet, the action strings and the quick dial against the run's
// registrar (kamailio) and baresip on loopback: the main window registered
// as 1000 follows a changed password, switches accounts through
// "cmd:login", dials from a quick-dial entry and a web button, and keeps a
// call's audio through an Audio page Apply.
#include "app/app_test_support.h"

#include "gui/SetupIds.h"
#include "gui/resource.h"
#include "phone/Settings.h"
#include "phone/engine/MySipEndPoint.h"
#include "phone/engine/MyTelManager.h"
#include "tel/call/call_doubles.h"
#include "tel/rtp/tone_analysis.h"
#include "tel/sipcall/baresip_client.h"
#include "winframe/window_test_support.h"

#include <memory>

namespace app_test {
namespace {

// The sheet's Apply button.
const int ApplyButton = 0x3021;

class SetupWithPeers : public MainWindowTest
{
  protected:
    void SetUp() override
    {
      if (Registrar().empty() || BaresipControl().empty())
        GTEST_SKIP() << "the peers are not running: run the suite through scripts/test.sh";
      ASSERT_TRUE(baresip.Connect(BaresipControl()) && baresip.Command("answermode", "manual").ok);
      baresip.Command("hangup");
      baresip.ClearEvents();
      SetSetting("Main", "Skin", "plain");
      SetSetting("SIP", "SipRegistrarAddress", Registrar().c_str());
      SetSetting("SIP", "SipProxyAddress", Registrar().c_str());
      Settings::Instance()->SetAccount("1000");
      Settings::Instance()->SetAccountPassword("pw1000");
      Open();
      // Closing at the end of a test ends a call that is still up.
      window->answer = IDYES;
      ASSERT_TRUE(WaitForRegistration(MyTelManager::Registered));
    }

    void TearDown() override { baresip.Command("hangup"); }

    bool WaitForRegistration(int state)
    {
      return PumpUntil([&] { return window->GetEngine().GetRegistrationState() == state; });
    }


    // The engine holds a live registration of the user at the registrar.
    bool IsRegistered(const char * user)
    {
      PSafePtr<MySipEndPoint> endpoint = window->GetEngine().GetSipEndPoint();
      return endpoint != nullptr &&
             endpoint->GetHandlers().FindSIPInfoByUrl(PString(user) + "@" + Registrar().c_str(),
                                                      SIP_PDU::Method_REGISTER, true) != nullptr;
    }

    void Command(int id) { window->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    static void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

    // baresip calls the user at the registrar: true when the call reached
    // this window's engine, false when baresip's call closed first. Both
    // ends hang up.
    bool BaresipReaches(const char * user)
    {
      baresip.ClearEvents();
      if (!baresip.Command("dial", std::string("sip:") + user + "@" + Registrar()).ok)
        return false;
      MyTelManager & engine = window->GetEngine();
      PumpUntil([&] {
        return engine.GetCallState() == MyTelManager::CallIncoming ||
               baresip.PendingEvents().find("CALL_CLOSED") != std::string::npos;
      });
      const bool reached = engine.GetCallState() == MyTelManager::CallIncoming;
      baresip.Command("hangup");
      EXPECT_TRUE(PumpUntil([&] { return engine.IsIdle(); }));
      return reached;
    }

    BaresipClient baresip;
    ActionQueue actions;
};

TEST_F(SetupWithPeers, ApplyWithAChangedPasswordRegistersAgain)
{
  CSetupSheet & sheet = window->GetSetupSheet();
  bool failed = false;
  bool registered = false;
  actions.Chain({ [&] {
           sheet.m_lightPage.SetDlgItemText(IDC_SETUP_PASSWORD, L"wrong");
           Click(sheet, ApplyButton);
           failed = WaitForRegistration(MyTelManager::NotRegistered);
         },
          [&] {
            sheet.m_lightPage.SetDlgItemText(IDC_SETUP_PASSWORD, L"pw1000");
            Click(sheet, ApplyButton);
            registered = WaitForRegistration(MyTelManager::Registered);
          },
          [&] {
            EXPECT_EQ(L"Registered", sheet.m_lightPage.GetDlgItemText(IDC_SETUP_LOGON_STATUS));
            sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
          } });
  Command(IDC_SETUP);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(registered);
  EXPECT_EQ("pw1000", Settings::Instance()->GetAccountPassword());
  EXPECT_TRUE(BaresipReaches("1000"));
}

TEST_F(SetupWithPeers, LoginActionSwitchesTheRegisteredAccount)
{
  SetSetting("Main", "Info2Url", "cmd:login");
  actions.Chain({ [&] {
    HWND login = GetActiveWindow();
    SetDlgItemTextW(login, IDC_ACCOUNT, L"1002");
    SetDlgItemTextW(login, IDC_PASSWORD, L"pw1002");
    PostMessageW(login, WM_COMMAND, IDOK, 0);
  } });
  Command(IDC_WEB_BUTTON1);
  EXPECT_EQ("1002", Settings::Instance()->GetAccount());
  // The old account's unregistration and the new one's registration.
  ASSERT_TRUE(PumpUntil([&] { return IsRegistered("1002") && !IsRegistered("1000"); }));
  EXPECT_FALSE(BaresipReaches("1000"));
  EXPECT_TRUE(BaresipReaches("1002"));
}

TEST_F(SetupWithPeers, QuickDialEntryAndCalltoButtonDialBaresip)
{
  SetSetting("SpeedDial", "Baresip", "1001");
  SetSetting("Main", "Info3Url", "callto:1001");
  window->GetQuickDial().LoadButtons();
  struct Dialler
  {
    const char * name;
    std::function<void()> dial;
  };
  const Dialler diallers[] = {
    { "quick dial", [&] {
       window->GetQuickDial().SendMessage(WM_COMMAND, MAKEWPARAM(CQuickDialDialog::EntryButtons[0], BN_CLICKED), 0);
     } },
    { "web button", [&] { Command(IDC_WEB_BUTTON1 + 1); } },
  };
  for (const Dialler & dialler : diallers) {
    SCOPED_TRACE(dialler.name);
    dialler.dial();
    BaresipClient::Event incoming;
    ASSERT_TRUE(baresip.WaitForEvent("CALL_INCOMING", &incoming)) << baresip.PendingEvents();
    EXPECT_NE(std::string::npos, incoming.param.find("1000")) << incoming.param;
    ASSERT_TRUE(baresip.Command("hangup").ok);
    ASSERT_TRUE(baresip.WaitForEvent("CALL_CLOSED")) << baresip.PendingEvents();
    ASSERT_TRUE(PumpUntil([&] { return window->GetEngine().IsIdle(); }));
    baresip.ClearEvents();
  }
}

TEST_F(SetupWithPeers, AudioPageApplyDuringACallKeepsItsAudio)
{
  window->MakeCall("1001");
  ASSERT_TRUE(baresip.WaitForEvent("CALL_INCOMING")) << baresip.PendingEvents();
  ASSERT_TRUE(baresip.Command("accept").ok);
  ASSERT_TRUE(PumpUntil([&] { return window->GetEngine().GetCallState() == MyTelManager::CallConnected; }));

  // The page is held by the sheet and never shown: a test sheet runs it.
  CAudioSetupPage & page = window->GetSetupSheet().m_audioPage;
  CPropertySheet sheet(L"Audio");
  sheet.AddPage(&page);
  const bool echo = Settings::Instance()->GetEchoCancelation();
  actions.Chain({ [&] {
           Click(page, IDC_SETUP_ECHO);
           TestSound::ClearPlayed();
           Click(sheet, ApplyButton);
         },
          [&] {
            PumpFor(2500);
            sheet.PostMessage(WM_COMMAND, IDOK, 0);
          } });
  sheet.DoModal();
  EXPECT_NE(echo, Settings::Instance()->GetEchoCancelation());
  EXPECT_EQ(MyTelManager::CallConnected, window->GetEngine().GetCallState());
  // What the speaker played after the Apply is baresip's tone.
  std::vector<short> heard = TestSound::Played(TestSound::SpeakerA);
  ASSERT_GE(heard.size(), 8000u);
  heard.erase(heard.begin(), heard.end() - 8000);
  EXPECT_GT(ToneShare(heard, 1000), 0.5) << "rms " << Rms(heard);
  EXPECT_GT(Rms(heard), 1000);
}

} // namespace
} // namespace app_test
