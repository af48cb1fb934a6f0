// The main window in-process without peers: its two skin forms, the
// account question, the status texts, the call-state presentation, the call
// controls with the recent numbers, the close rule and the exit path.
#include "app/app_test_support.h"

#include "app/StatusTexts.h"
#include "gui/ProgramEntry.h"
#include "gui/resource.h"
#include "phone/Settings.h"
#include "phone/engine/MyTelManager.h"
#include "phone/engine/StateTexts.h"
#include "winframe/window_test_support.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace app_test {
namespace {

// The plain fixture: the default skin, and a store that holds only what MainWindowTest writes.
class MainWindow : public MainWindowTest
{
};

TEST_F(MainWindow, BuiltInSkinMakesItAShapedWindowWithTheAppName)
{
  // No Skin key is stored, so the built-in skin applies: a shaped window with the name label and
  // without the dialog form's controls.
  Open();
  EXPECT_TRUE(window->IsShapedSkin());
  EXPECT_TRUE(window->IsWindowVisible());
  EXPECT_EQ(window->GetWindowText(), L"Varnel Phone");
  EXPECT_TRUE(Visible(IDC_APP_NAME));
  EXPECT_EQ(Text(IDC_APP_NAME), L"Varnel Phone");
  // DialogSkinControls lists the dialog form's controls; streaming id names the control that
  // fails.
  for (int id : CNubicoDlg::DialogSkinControls)
    EXPECT_FALSE(Visible(id)) << id;
  // 300 ms of pumping lets the window paint before its picture is saved.
  PumpFor(300);
  Shoot("main_builtin_skin");
}

TEST_F(MainWindow, SkinWithoutMainShapeShowsTheDialogWithItsControls)
{
  // The plain skin has no main shape, so the dialog form shows its own controls and hides the name
  // label.
  SetSetting("Main", "Skin", "plain");
  Open();
  EXPECT_FALSE(window->IsShapedSkin());
  for (int id : CNubicoDlg::DialogSkinControls)
    EXPECT_TRUE(Visible(id)) << id;
  EXPECT_FALSE(Visible(IDC_APP_NAME));
  PumpFor(300);
  Shoot("main_dialog_skin");
}

TEST_F(MainWindow, ShowAppNameOffLeavesTheNameHidden)
{
  // ShowAppName set to 0 hides the label even in the shaped form.
  SetSetting("Main", "ShowAppName", "0");
  Open();
  EXPECT_TRUE(window->IsShapedSkin());
  EXPECT_FALSE(Visible(IDC_APP_NAME));
}

TEST_F(MainWindow, FirstStartWithoutAccountAsksForIt)
{
  // The fixture's empty account makes initialisation ask exactly once; TestWindow counts the
  // question instead of showing it.
  Open();
  EXPECT_EQ(window->accountQuestions, 1);
}

TEST_F(MainWindow, ClosingWhileNobodyAnswersTheRegistrationEndsCleanly)
{
  // The registrar of the fixture never answers: the REGISTER is still
  // pending when the phone ends, and a phone started after it runs on.
  Settings::Instance()->SetAccount("1000");
  Settings::Instance()->SetAccountPassword("pw1000");
  // Two rounds: the second phone must reach "Registering..." after the first one closed with its
  // REGISTER still unanswered.
  for (int round = 0; round < 2; ++round) {
    Open();
    EXPECT_EQ(window->accountQuestions, 0);
    EXPECT_TRUE(PumpUntil([this] { return Text(IDC_STATUS_LINE) == L"Registering..."; }));
    ASSERT_TRUE(Close());
  }
  // Keeps the thread's messages running for 1.5 s after the second close, so anything arriving
  // late for the ended phones is handled inside this test.
  PumpFor(1500);
}

TEST_F(MainWindow, RegistrationStatesShowInTheStatusLineAndDetailedStatus)
{
  Open();
  // Set after Open; the status line reads the account when the state arrives, giving "On-line
  // (1000)" below.
  Settings::Instance()->SetAccount("1000");
  window->SetRegistrationState(MyTelManager::Registering, false, true, 0);
  EXPECT_EQ(Text(IDC_STATUS_LINE), L"Registering...");
  // A refusal with 403 shows "Off-line" in the status line, and in the detailed status the
  // translated "Registration {ERROR}" with 403's text in place of {ERROR}.
  window->SetRegistrationState(MyTelManager::NotRegistered, false, true, 403);
  EXPECT_EQ(Text(IDC_STATUS_LINE), L"Off-line");
  std::wstring refused = Tr(L"Main::Status", L"Registration {ERROR}");
  ReplaceAll(refused, L"{ERROR}", GetSipStatusText(403));
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), refused);
  // Code 0 has no text: the detailed status stays.
  window->SetRegistrationState(MyTelManager::NotRegistered, false, true, 0);
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), refused);
  window->SetRegistrationState(MyTelManager::Registered, false, true, 0);
  EXPECT_EQ(Text(IDC_STATUS_LINE), L"On-line (1000)");
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), Tr(L"Main::Status", L"Ready to call"));

  // 1234.5 is shown with a space between the thousands and with two decimals: "1 234.50".
  window->SetBalance(1234.5, PString());
  EXPECT_EQ(window->UpdateStatusLine(MyTelManager::Registered, true, 1234.5, PString()),
            L"On-line (1000) Balance: 1 234.50");
  // A zero balance is left out unless BalanceShowZero is 1; DisplayRegisteredAccount set to 0
  // drops the "(1000)".
  EXPECT_EQ(window->UpdateStatusLine(MyTelManager::Registered, true, 0.0, PString()), L"On-line (1000)");
  SetSetting("Main", "BalanceShowZero", "1");
  SetSetting("Main", "DisplayRegisteredAccount", "0");
  EXPECT_EQ(window->UpdateStatusLine(MyTelManager::Registered, true, 0.0, PString()), L"On-line Balance: 0.00");
}

TEST_F(MainWindow, EveryRegistrationStateTakesTheEmbeddedAddressAnew)
{
  // {LOGIN} in the setting is replaced by the account that is current when a registration state
  // arrives.
  SetSetting("Main", "EmbeddedFlashUrl", "http://127.0.0.1/flash?u={LOGIN}");
  Open();
  Settings::Instance()->SetAccount("1000");
  window->SetRegistrationState(MyTelManager::Registering, false, true, 0);
  EXPECT_EQ(std::string(window->GetEmbeddedFlashUrl()), "http://127.0.0.1/flash?u=1000");
  // Another account shows with the next state, not before.
  Settings::Instance()->SetAccount("1001");
  EXPECT_EQ(std::string(window->GetEmbeddedFlashUrl()), "http://127.0.0.1/flash?u=1000");
  window->SetRegistrationState(MyTelManager::Registered, false, true, 0);
  EXPECT_EQ(std::string(window->GetEmbeddedFlashUrl()), "http://127.0.0.1/flash?u=1001");
  // An empty setting gives an empty address with the next state.
  SetSetting("Main", "EmbeddedFlashUrl", "");
  window->SetRegistrationState(MyTelManager::NotRegistered, true, true, 0);
  EXPECT_EQ(std::string(window->GetEmbeddedFlashUrl()), "");
}

TEST_F(MainWindow, DetailedStatusKeepsErrorsAndCallTextsAndTimesOut)
{
  Open();
  window->SetDetailedStatus({ StatusOfError, L"failure", 0, 3 });
  // An error text stays when a call text follows it.
  window->SetDetailedStatus({ StatusOfCall, L"ended", 8, 3 });
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), L"failure");

  // During a call a registration update only records the state.
  window->SetDetailedStatus({ StatusOfCall, L"Calling", 4, 3 });
  window->SetDetailedStatus({ StatusOfRegistration, L"", 0, 1 });
  window->SetDetailedStatus({ StatusOfRegistration, L"", 0, 3 });
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), L"Calling");

  // After a call the text stands for the time-out, then "Ready to call".
  SetSetting("Main", "CallStateTimeout", "3");
  window->SetDetailedStatus({ StatusOfCall, L"done", 8, 3 });
  const PTime shown = window->GetLastStatusTime();
  // With a time-out of 3 the test expects the text still shown 4 s after it was set and "Ready to
  // call" at 6 s. The times are passed to CheckStatusTimeout directly, so the test does not wait.
  window->CheckStatusTimeout(shown + PTimeInterval(4000));
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), L"done");
  window->CheckStatusTimeout(shown + PTimeInterval(6000));
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), Tr(L"Main::Status", L"Ready to call"));

  SetSetting("Main", "CallStateTimeout", "20");
  // With 20 the text is still shown at 19 s.
  window->SetDetailedStatus({ StatusOfCall, L"done", 8, 3 });
  window->CheckStatusTimeout(window->GetLastStatusTime() + PTimeInterval(19000));
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), L"done");
}

TEST_F(MainWindow, CallStatesSetTextsAndCaptions)
{
  Open();
  // The incoming party's number becomes the remote party, and the two buttons become Answer and
  // Reject.
  window->OnGuiMessage(GuiCallStateMessage("t1", MyTelManager::CallIncoming, "1001", 0, 0, ""));
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), L"Incoming call from 1001");
  EXPECT_EQ(Text(IDC_CALL), L"Answer");
  EXPECT_EQ(Text(IDC_CANCEL_CALL), L"Reject");
  EXPECT_EQ(std::string(window->GetRemotePartyNumber()), "1001");

  // For the outgoing states the dialled number is shown, not the message's party ("other", "x").
  window->SetDialledNumber("1002");
  window->OnGuiMessage(GuiCallStateMessage("", MyTelManager::CallProceeding, "other", 0, 0, ""));
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), L"Trying to call 1002");
  window->OnGuiMessage(GuiCallStateMessage("t2", MyTelManager::CallConnected, "x", 0, 0, ""));
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), L"Talking to 1002");
  EXPECT_EQ(Text(IDC_CALL), L"Dial");
  // A disconnect whose fourth value is 17 is expected to give the busy text and to set the call
  // button back to "Call".
  window->OnGuiMessage(GuiCallStateMessage("t2", MyTelManager::CallDisconnected, "x", 17, 0, ""));
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), L"1002 is busy. Try later");
  EXPECT_EQ(Text(IDC_CALL), L"Call");

  // Idle leaves the text and only sets the captions.
  window->OnGuiMessage(GuiCallStateMessage("", MyTelManager::CallIdle, "", 0, 0, ""));
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), L"1002 is busy. Try later");

  // Nobody known: the message's party is shown.
  window->SetDialledNumber("");
  window->SetRemotePartyNumber("");
  // With neither number known, the message's party "sip:9@x" is shown.
  window->OnGuiMessage(GuiCallStateMessage("", MyTelManager::CallOutgoing, "sip:9@x", 0, 0, ""));
  EXPECT_EQ(Text(IDC_DETAILED_STATUS), L"Calling to sip:9@x");
}

TEST_F(MainWindow, DialledNumbersGoToTheRecentCallsAndTheHistory)
{
  SetSetting("Main", "MaxRecentCalls", "3");
  Open();
  // Reads the number box's list of recent numbers in its own order.
  const auto entries = [this] {
    std::vector<std::wstring> list;
    const HWND box = GetDlgItem(window->GetSafeHwnd(), IDC_NUMBER_BOX);
    const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t text[64] = {};
      SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      list.push_back(text);
    }
    return list;
  };
  window->MakeCall("+44 20 7946 0000");
  // Dialling the same number twice leaves one entry, and that number is kept as the dialled
  // number.
  window->MakeCall("+44 20 7946 0000");
  EXPECT_EQ(entries(), std::vector<std::wstring>({ L"+44 20 7946 0000" }));
  EXPECT_EQ(std::string(window->GetDialledNumber()), "+44 20 7946 0000");
  window->MakeCall("1001");
  window->MakeCall("+44 20 7946 0000");
  // A new number goes first and a repeat moves to the front: [1001, +44…], then [+44…, 1001], then
  // [1002, +44…, 1001].
  window->MakeCall("1002");
  EXPECT_EQ(entries(), std::vector<std::wstring>({ L"1002", L"+44 20 7946 0000", L"1001" }));
  // An empty number dials nothing and records nothing.
  window->MakeCall(" + ");
  EXPECT_EQ(entries().size(), 3u);
  // The history keeps every dialled call, repeats included: five calls give five records, and " +
  // " is not one of them.
  PSafePtr<CCallHistoryGroup> dialled = window->GetCallHistory()->FindGroup(ToPString(DialedCallsGroup));
  ASSERT_NE(dialled, nullptr);
  EXPECT_EQ(dialled->records.GetSize(), 5);

  // Call with an empty box only fills in the most recent number.
  window->SetDlgItemText(IDC_NUMBER_BOX, L"");
  window->OnCallButton();
  EXPECT_EQ(Text(IDC_NUMBER_BOX), L"1002");
  EXPECT_EQ(entries().size(), 3u);
}

TEST_F(MainWindow, DialPadTypesAtTheCaretAndCancelClearsTheBox)
{
  SetSetting("Main", "Skin", "plain");
  Open();
  const HWND box = GetDlgItem(window->GetSafeHwnd(), IDC_NUMBER_BOX);
  window->SetDlgItemText(IDC_NUMBER_BOX, L"13");
  // The caret sits between "1" and "3".
  SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(1, 1));
  // The click of control 50002 is expected to insert "2" at the caret, giving "123" with the caret
  // after it.
  window->SendMessage(WM_COMMAND, MAKEWPARAM(50002, BN_CLICKED), reinterpret_cast<LPARAM>(
                                     GetDlgItem(window->GetSafeHwnd(), 50002)));
  EXPECT_EQ(Text(IDC_NUMBER_BOX), L"123");
  // The key is typed at the caret as well: "12#3".
  window->PressKey('#');
  EXPECT_EQ(Text(IDC_NUMBER_BOX), L"12#3");
  window->OnCancelButton();
  EXPECT_EQ(Text(IDC_NUMBER_BOX), L"");
}

TEST_F(MainWindow, RecentCallsAndPositionSurviveARestart)
{
  // Keys 1 and 3, with a gap between them, load as two entries.
  SetSetting("Recent Calls", "1", "111");
  SetSetting("Recent Calls", "3", "333");
  Open();
  const HWND box = GetDlgItem(window->GetSafeHwnd(), IDC_NUMBER_BOX);
  ASSERT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 2);
  // Never stored: placed on the desktop.
  RECT rect, desktop;
  window->GetWindowRect(&rect);
  GetWindowRect(GetDesktopWindow(), &desktop);
  EXPECT_GE(rect.left, desktop.left);
  EXPECT_LE(rect.right, desktop.right);

  window->MoveWindow(40, 30, rect.right - rect.left, rect.bottom - rect.top);
  // Saving numbers the list from 1 without gaps, clears key 3 and stores the moved position.
  window->SaveWindowState();
  EXPECT_EQ(std::string(GetSetting("Recent Calls", "1")), "111");
  EXPECT_EQ(std::string(GetSetting("Recent Calls", "2")), "333");
  EXPECT_EQ(std::string(GetSetting("Recent Calls", "3")), "");
  EXPECT_EQ(std::string(GetSetting("Main", "WindowLeft")), "40");
  EXPECT_EQ(std::string(GetSetting("Main", "WindowTop")), "30");
  ASSERT_TRUE(Close());

  // A second window in the same test reads the stored position.
  Open();
  window->GetWindowRect(&rect);
  EXPECT_EQ(rect.left, 40);
  EXPECT_EQ(rect.top, 30);
}

TEST_F(MainWindow, PositionBeyondBothEdgesIsNotApplied)
{
  // A position 100000 pixels right and down lies off the desktop and is not applied.
  SetSetting("Main", "WindowLeft", "100000");
  SetSetting("Main", "WindowTop", "100000");
  Open();
  RECT rect;
  window->GetWindowRect(&rect);
  EXPECT_LT(rect.left, 100000);
  ASSERT_TRUE(Close());
  // A left of -5000 with a top of 20: the test expects the top to be applied.
  SetSetting("Main", "WindowLeft", "-5000");
  SetSetting("Main", "WindowTop", "20");
  Open();
  window->GetWindowRect(&rect);
  EXPECT_EQ(rect.top, 20);
}

TEST_F(MainWindow, CloseMinimisesOrExitsAsConfigured)
{
  // With the warning off and minimising configured, WM_CLOSE only hides the window, and IsClosing
  // stays false.
  SetSetting("Main", "WarnAboutMinimize", "0");
  SetSetting("Main", "MinimizeInsteadClosing", "1");
  Open();
  window->SendMessage(WM_CLOSE);
  EXPECT_FALSE(window->IsWindowVisible());
  EXPECT_FALSE(window->IsClosing());

  // Asked: a minimise answer hides again, the exit answer ends the phone.
  SetSetting("Main", "WarnAboutMinimize", "1");
  window->ShowMainWindow();
  // Waits until the window is shown before the next close.
  ASSERT_TRUE(PumpUntil([this] { return window->IsWindowVisible() != FALSE; }));
  window->SendMessage(WM_CLOSE);
  // TestWindow answers the question with minimize (true at first), so the window is hidden again.
  EXPECT_EQ(window->minimizeQuestions, 1);
  EXPECT_FALSE(window->IsWindowVisible());
  // A false answer takes the exit path: IsClosing at once, and the window is destroyed through the
  // pump.
  window->minimize = false;
  window->SendMessage(WM_CLOSE);
  EXPECT_TRUE(window->IsClosing());
  EXPECT_TRUE(PumpUntil([this] { return window->GetSafeHwnd() == nullptr; }));
}

TEST_F(MainWindow, CloseAsksWhetherToMinimiseInItsOwnDialog)
{
  Open();
  // The real question is shown. SendMessage returns only after the watcher posts IDOK into the
  // question's loop, and OK is the answer that minimises here.
  window->showQuestions = true;
  const UINT_PTR watch = ShootAndAnswerNextDialog(window->GetSafeHwnd(), "close_minimize_question", IDOK);
  window->SendMessage(WM_CLOSE);
  // The watcher has already killed its timer if it answered; killing it here also covers a
  // question that never came.
  KillTimer(nullptr, watch);
  EXPECT_EQ(window->minimizeQuestions, 1);
  EXPECT_FALSE(window->IsWindowVisible());
  EXPECT_FALSE(window->IsClosing());
}

TEST_F(MainWindow, TrayIconOffersItsMenu)
{
  Open();
  // The cursor is placed so that the menu opens at a known place on the screen.
  SetCursorPos(300, 300);
  const UINT_PTR watch = ShootAndCloseNextMenu("tray_menu");
  // What the shell sends when the tray icon is clicked with the right button.
  EXPECT_EQ(window->SendMessage(CNubicoDlg::TrayMessageId, IDR_TRAY_MENU, WM_RBUTTONUP), 1);
  // Reached only once the menu has closed; the timer is killed whether or not it fired.
  KillTimer(nullptr, watch);
  EXPECT_TRUE(window->IsWindowVisible());
}

// Picks an item of the tray icon's menu with the keyboard, as a user does:
// the menu opens on the right button's release and the arrow key walks down
// to the item, skipping the separator. Then runs the check on the thread's
// loop, whatever loop the chosen command started, until it says it is done.
class TrayMenuChoice : public MainWindow
{
  protected:
    void Choose(int downs, std::function<bool()> check)
    {
      SetCursorPos(300, 300);
      bool menuShown = false;
      // The action runs while the menu is tracked inside the SendMessage below, so menuShown,
      // captured by reference, is set before that call returns.
      actions.PostAfterInput([&menuShown, downs] {
        menuShown = FindWindowW(L"#32768", nullptr) != nullptr;
        for (int i = 0; i < downs; ++i)
          SendKey(VK_DOWN);
        SendKey(VK_RETURN);
      });
      EXPECT_EQ(window->SendMessage(CNubicoDlg::TrayMessageId, IDR_TRAY_MENU, WM_RBUTTONUP), 1);
      EXPECT_TRUE(menuShown);
      // poll reposts itself through actions, so each check runs on a later turn of whatever loop
      // is running. It gives up after 10 s, within PumpUntil's 20 s, and the check's own result is
      // judged by the test afterwards.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      bool finished = false;
      std::function<void()> poll = [&] {
        if (check() || std::chrono::steady_clock::now() > end)
          finished = true;
        else
          actions.PostAfterInput(poll);
      };
      actions.PostAfterInput(poll);
      EXPECT_TRUE(PumpUntil([&] { return finished; }, 20000));
    }

    ActionQueue actions;
};

TEST_F(TrayMenuChoice, SettingsOpensTheSetupSheet)
{
  Open();
  CSetupSheet & sheet = window->GetSetupSheet();
  bool opened = false;
  // Cancelling the sheet inside the check lets its modal loop end, so the pump below can see the
  // sheet closed.
  Choose(2, [&] {
    if (!sheet.IsOpen())
      return false;
    opened = true;
    sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(PumpUntil([&] { return !sheet.IsOpen(); }));
}

TEST_F(TrayMenuChoice, ExitEndsTheApplication)
{
  Open();
  // Three downs reach Exit; the window then goes away through the pump, which is given up to 15 s.
  Choose(3, [this] { return window->IsClosing(); });
  EXPECT_TRUE(PumpUntil([this] { return window->GetSafeHwnd() == nullptr; }, 15000));
}

TEST_F(MainWindow, CloseMessageFromAnotherThreadEndsThroughTheExitPath)
{
  Open();
  // A recent call, so that the exit path has a number to save.
  window->MakeCall("1001");
  // The thread is joined before any pumping, so ExitApplication cannot wait on the window's
  // thread; the window ends through the pump afterwards.
  std::thread other([this] { window->ExitApplication(); });
  other.join();
  ASSERT_TRUE(PumpUntil([this] { return window->GetSafeHwnd() == nullptr; }));
  EXPECT_TRUE(window->IsDestroyed());
  // The exit path asks no question, and it saves the recent number.
  EXPECT_TRUE(window->questions.empty());
  EXPECT_EQ(std::string(GetSetting("Recent Calls", "1")), "1001");
}

// Counts its processing and its deletion.
class CountedMessage : public GuiErrorMessage
{
  public:
    // Passes 0 to GuiErrorMessage; the counter is held by reference and must outlive the message.
    CountedMessage(std::atomic<int> & deleted) : GuiErrorMessage(0), deleted(deleted) { }
    ~CountedMessage() override { ++deleted; }

  private:
    std::atomic<int> & deleted;
};

TEST_F(MainWindow, GuiMessageAfterDestructionIsDeletedUnprocessed)
{
  Open();
  ASSERT_TRUE(Close());
  std::atomic<int> deleted{ 0 };
  // The message travels as a pointer in wParam and is handed over with it; after destruction the
  // window is expected to delete it exactly once without processing it.
  window->OnGuiMessage(reinterpret_cast<WPARAM>(new CountedMessage(deleted)), 0);
  EXPECT_EQ(deleted, 1);
}

TEST_F(MainWindow, ShowFromAnotherThreadBringsTheWindowBackFromTheTray)
{
  Open();
  SetSetting("Main", "WarnAboutMinimize", "0");
  // With the warning off, WM_CLOSE hides the window into the tray, as the assertion checks.
  window->SendMessage(WM_CLOSE);
  ASSERT_FALSE(window->IsWindowVisible());
  // Joined before pumping; the window comes back only once the pump runs its messages.
  std::thread other([this] { window->ShowMainWindow(); });
  other.join();
  EXPECT_TRUE(PumpUntil([this] { return window->IsWindowVisible() != FALSE; }));
}

} // namespace
} // namespace app_test
