// The main window registered as 1000 at the run's registrar, driven like a
// user would with input through the system's queue: a typed number called
// and hung up, baresip's calls answered and rejected with the skin's keys, a
// wrong password, and the close question during a call.
#include "app/app_test_support.h"

#include "gui/resource.h"
#include "phone/Settings.h"
#include "phone/engine/StateTexts.h"
#include "skin/lib/skin_lib.h"
#include "tel/sipcall/baresip_client.h"
#include "winframe/window_test_support.h"

#include <chrono>

namespace app_test {
namespace {

std::string Narrow(const std::wstring & text)
{
  return std::string(text.begin(), text.end());
}

class PeerWindow : public MainWindowTest
{
  protected:
    void SetUp() override
    {
      registrar = Registrar();
      if (registrar.empty() || BaresipControl().empty())
        GTEST_SKIP() << "the peers are not running: run the suite through scripts/test.sh";
      ASSERT_TRUE(baresip.Connect(BaresipControl()) && baresip.Command("answermode", "manual").ok);
      baresip.Command("hangup");
      baresip.ClearEvents();
      SetSetting("SIP", "SipRegistrarAddress", registrar.c_str());
      SetSetting("SIP", "SipProxyAddress", registrar.c_str());
      Settings::Instance()->SetAccount("1000");
      Settings::Instance()->SetAccountPassword("pw1000");
    }

    void TearDown() override
    {
      if (!registrar.empty())
        baresip.Command("hangup");
    }

    // Opens the window and waits for its registration.
    void OpenRegistered()
    {
      Open();
      ASSERT_TRUE(PumpUntil([this] { return Text(IDC_STATUS_LINE) == L"On-line (1000)"; }))
        << "status line: " << Narrow(Text(IDC_STATUS_LINE));
      ASSERT_EQ(window->accountQuestions, 0);
      BringForward();
    }

    // True once the window is the foreground window, which keys go to; a
    // loaded machine may take its time.
    bool BringForward()
    {
      window->SetForegroundWindow();
      return PumpUntil([this] { return GetForegroundWindow() == window->GetSafeHwnd(); }, 10000);
    }

    // Waits for baresip's event while the window's messages run.
    bool PumpUntilEvent(const char * type)
    {
      return PumpUntil([&] { return baresip.WaitForEvent(type, nullptr, std::chrono::milliseconds(10)); });
    }

    bool PumpUntilStatus(const std::wstring & text)
    {
      return PumpUntil([&] { return Text(IDC_DETAILED_STATUS) == text; });
    }

    // Clicks the middle of the skin's key through the system's input.
    void ClickKey(const wchar_t * key)
    {
      RECT place = {}, frame = {};
      ASSERT_EQ(1, SkinObjectRect(SkinObjectFind(key), &place, nullptr));
      window->GetWindowRect(&frame);
      const POINT at = { frame.left + (place.left + place.right) / 2, frame.top + (place.top + place.bottom) / 2 };
      for (DWORD buttons : { DWORD(0), DWORD(MOUSEEVENTF_LEFTDOWN), DWORD(MOUSEEVENTF_LEFTUP) }) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
        SendInput(1, &input, sizeof input);
        PumpFor(50);
      }
    }

    // Types the text into the number box as key strokes.
    void Type(const char * text)
    {
      ::SetFocus(GetDlgItem(window->GetSafeHwnd(), IDC_NUMBER_BOX));
      for (const char * c = text; *c != '\0'; ++c) {
        SendKey(static_cast<WORD>(VkKeyScanA(*c) & 0xff));
        PumpFor(20);
      }
    }

    std::string registrar;
    BaresipClient baresip;
};

TEST_F(PeerWindow, TypedNumberIsCalledShowsTheCallTimeAndEscapeHangsUp)
{
  OpenRegistered();
  Shoot("peer_registered");
  Type("1001");
  EXPECT_EQ(Text(IDC_NUMBER_BOX), L"1001");
  Shoot("peer_number_typed");
  SendKey(VK_RETURN);
  ASSERT_TRUE(PumpUntilEvent("CALL_INCOMING")) << baresip.PendingEvents();
  ASSERT_TRUE(baresip.Command("accept").ok);
  ASSERT_TRUE(PumpUntilStatus(L"Talking to 1001"));
  EXPECT_EQ(Text(IDC_CALL), L"Dial");
  // After three seconds the display shows the call time.
  ASSERT_TRUE(PumpUntil([this] { return Text(IDC_DETAILED_STATUS).find(L"0:0") != std::wstring::npos; }));
  EXPECT_NE(Text(IDC_DETAILED_STATUS).find(L"Call time"), std::wstring::npos);
  Shoot("peer_call_time");

  ASSERT_TRUE(BringForward());
  SendKey(VK_ESCAPE);
  EXPECT_TRUE(PumpUntilEvent("CALL_CLOSED"));
  EXPECT_TRUE(PumpUntil([this] { return Text(IDC_CALL) == L"Call"; }));
  PumpFor(300);
  Shoot("peer_after_call");
}

TEST_F(PeerWindow, IncomingCallsAreAnsweredAndRejectedWithTheSkinsKeys)
{
  OpenRegistered();
  // In the tray: the incoming call brings the window forward.
  SetSetting("Main", "WarnAboutMinimize", "0");
  SetSetting("Main", "MinimizeInsteadClosing", "1");
  window->SendMessage(WM_CLOSE);
  ASSERT_FALSE(window->IsWindowVisible());

  const std::string me = "sip:1000@" + registrar;
  ASSERT_TRUE(baresip.Command("dial", me).ok);
  ASSERT_TRUE(PumpUntilStatus(L"Incoming call from 1001"));
  EXPECT_TRUE(PumpUntil([this] { return window->IsWindowVisible() != FALSE; }));
  EXPECT_EQ(Text(IDC_CALL), L"Answer");
  BringForward();
  ClickKey(L"ButtonCall");
  ASSERT_TRUE(PumpUntilEvent("CALL_ESTABLISHED")) << baresip.PendingEvents();
  EXPECT_TRUE(PumpUntilStatus(L"Talking to 1001"));
  ASSERT_TRUE(baresip.Command("hangup").ok);
  EXPECT_TRUE(PumpUntil([this] { return Text(IDC_CALL) == L"Call"; }));

  // The next call is rejected: baresip's call ends unanswered.
  baresip.ClearEvents();
  ASSERT_TRUE(baresip.Command("dial", me).ok);
  ASSERT_TRUE(PumpUntilStatus(L"Incoming call from 1001"));
  BringForward();
  ClickKey(L"ButtonHangup");
  BaresipClient::Event closed;
  ASSERT_TRUE(PumpUntil([&] { return baresip.WaitForEvent("CALL_CLOSED", &closed, std::chrono::milliseconds(10)); }));
  EXPECT_EQ(baresip.PendingEvents().find("CALL_ESTABLISHED"), std::string::npos);
  EXPECT_TRUE(PumpUntil([this] { return Text(IDC_CALL) == L"Call"; }));
}

TEST_F(PeerWindow, WrongPasswordShowsTheRefusal)
{
  Settings::Instance()->SetAccountPassword("wrong");
  Open();
  EXPECT_TRUE(PumpUntil([this] { return Text(IDC_STATUS_LINE) == L"Off-line"; })) << Narrow(Text(IDC_STATUS_LINE));
  // The registrar's refusal of the credentials, in the display's words.
  EXPECT_TRUE(PumpUntil([this] { return Text(IDC_DETAILED_STATUS).find(GetSipStatusText(401)) != std::wstring::npos; }))
    << Narrow(Text(IDC_DETAILED_STATUS));
  Shoot("peer_wrong_password");
}

TEST_F(PeerWindow, ClosingDuringACallAsksFirst)
{
  SetSetting("Main", "WarnAboutMinimize", "0");
  SetSetting("Main", "MinimizeInsteadClosing", "0");
  OpenRegistered();
  window->MakeCall("1001");
  ASSERT_TRUE(PumpUntilEvent("CALL_INCOMING")) << baresip.PendingEvents();
  ASSERT_TRUE(baresip.Command("accept").ok);
  ASSERT_TRUE(PumpUntilStatus(L"Talking to 1001"));
  window->showQuestions = true;
  const UINT_PTR watch = ShootAndAnswerNextDialog(window->GetSafeHwnd(), "close_call_question", IDNO);
  window->SendMessage(WM_CLOSE);
  KillTimer(nullptr, watch);
  EXPECT_EQ(window->questions.size(), 1u);
  EXPECT_FALSE(window->IsClosing());
  EXPECT_EQ(Text(IDC_DETAILED_STATUS).find(L"Talking"), 0u);
  window->showQuestions = false;
  window->answer = IDYES;
  window->SendMessage(WM_CLOSE);
  EXPECT_EQ(window->questions.size(), 2u);
  EXPECT_TRUE(PumpUntil([this] { return window->GetSafeHwnd() == nullptr; }));
  EXPECT_TRUE(PumpUntilEvent("CALL_CLOSED"));
}

} // namespace
} // namespace app_test
