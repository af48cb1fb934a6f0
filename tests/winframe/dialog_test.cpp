/*
 * Drives CDialog with a dialog built in memory by DialogTemplate. The tests cover how modal loops
 * end, the disabling of the owner, key pre-translation, modeless dialogs, data exchange and its
 * refusals, and trace output. AccountDialog records its messages and keys, and runs an onInit
 * hook. Through that hook each test queues its steps with ActionQueue; they run while DoModal's
 * loop is going. The fixture makes a plain main window the application's main window for the
 * length of each test.
 */
#include "winframe/dialog_template.h"
#include "winframe/window_test_support.h"

#include "winframe/app.h"
#include "winframe/data_exchange.h"
#include "winframe/dialog.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include <string>
#include <vector>

namespace {

const WORD NameEdit = 1060;
const WORD PasswordEdit = 209;
const WORD CountEdit = 232;
const WORD OffsetEdit = 233;
const WORD RememberBox = 213;

// A function-local static initialised by a lambda builds the template once, on first use. Every
// dialog then shares one object, and the pointer from Get stays valid for the rest of the run.
const DialogTemplate & AccountTemplate()
{
  static const DialogTemplate dialog = [] {
    DialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 189, 102, L"Login");
    t.Control(NameEdit, L"EDIT", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 63, 21, 108, 14)
      .Control(PasswordEdit, L"EDIT", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, 63, 40, 108, 14)
      .Control(CountEdit, L"EDIT", L"", WS_BORDER | WS_TABSTOP, 10, 60, 40, 14)
      .Control(OffsetEdit, L"EDIT", L"", WS_BORDER | WS_TABSTOP, 60, 60, 40, 14)
      .Control(RememberBox, L"BUTTON", L"Remember", WS_TABSTOP | BS_AUTOCHECKBOX, 110, 60, 70, 10)
      .Control(IDOK, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 35, 82, 50, 14)
      .Control(IDCANCEL, L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, 99, 82, 50, 14);
    // The template is returned only after all seven controls are added, so Get sees the finished
    // array.
    return t;
  }();
  return dialog;
}

// A dialog with members exchanged with its controls.
class AccountDialog : public CDialog
{
  public:
    explicit AccountDialog(CWnd * parent = nullptr) : CDialog(AccountTemplate().Get(), parent) { }

    std::wstring name;
    std::wstring password;
    UINT count = 0;
    int offset = 0;

    // events records whether m_hWnd was already set when WM_SETFONT and WM_INITDIALOG arrived, and
    // then the destroy.
    std::vector<std::string> events;
    std::function<void(AccountDialog &)> onInit;
    bool ownerWasDisabled = false;
    std::vector<UINT> keysSeen;
    bool consumeTab = false;

    bool OnInitDialog() override
    {
      events.push_back(m_hWnd != nullptr ? "init attached" : "init detached");
      CDialog::OnInitDialog();
      CWnd * main = AfxGetMainWnd();
      // This is read after CDialog::OnInitDialog, inside the modal run. A true value shows the
      // main window was disabled by the time the dialog initialised.
      ownerWasDisabled = main != nullptr && !main->IsWindowEnabled();
      if (onInit)
        onInit(*this);
      return true;
    }

    // Every WM_KEYDOWN's virtual key is recorded. With consumeTab set, returning true for Tab
    // stops before CDialog::PreTranslateMessage, so the dialog's own handling of the key never
    // happens.
    bool PreTranslateMessage(MSG * msg) override
    {
      if (msg->message == WM_KEYDOWN) {
        keysSeen.push_back(static_cast<UINT>(msg->wParam));
        if (consumeTab && msg->wParam == VK_TAB)
          return true;
      }
      return CDialog::PreTranslateMessage(msg);
    }

  protected:
    // The exchange object decides the direction. The two numeric members are parsed from, or
    // formatted into, their edit controls, and a bad number makes UpdateData fail (see the refusal
    // test).
    void DoDataExchange(CDataExchange * exchange) override
    {
      DDX_Text(exchange, NameEdit, name);
      DDX_Text(exchange, PasswordEdit, password);
      DDX_Text(exchange, CountEdit, count);
      DDX_Text(exchange, OffsetEdit, offset);
    }
    // This is logged before Default runs, so the entry marks the moment WM_SETFONT arrived, ahead
    // of initialisation.
    LRESULT OnSetFontMessage(WPARAM, LPARAM)
    {
      events.push_back(m_hWnd != nullptr ? "setfont attached" : "setfont detached");
      return Default();
    }
    void OnDestroy()
    {
      events.push_back("destroy");
      CDialog::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(AccountDialog, CDialog)
  ON_MESSAGE(WM_SETFONT, OnSetFontMessage)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// The application's main window, the owner of dialogs without a parent.
class MainWindowFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      // A failed creation aborts the test here, before any dialog needs an owner.
      ASSERT_TRUE(main.CreateEx(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200),
                                nullptr, 0));
      // AfxGetMainWnd returns this window, so OnInitDialog can read whether it is enabled.
      app.m_pMainWnd = &main;
    }
    void TearDown() override
    {
      app.m_pMainWnd = nullptr;
      // The main window is unhooked first. PumpMessages then runs while main and actions still
      // exist.
      PumpMessages();
    }

    CWinApp app{L"Winframe test"};
    CWnd main;
    ActionQueue actions;
};

using DialogTest = MainWindowFixture;

// With OK, the exchange reads the typed text back, so name becomes "typed". With Cancel, no
// exchange runs and name keeps "preset". The main window must be disabled during the run and
// enabled again afterwards.
TEST_F(DialogTest, ModalDialogEndsOnItsButtonsWithOwnerDisabledMeanwhile)
{
  struct Case
  {
    WORD button;
    INT_PTR result;
    const wchar_t * nameAfter;
  };
  // The posted lambda captures the case by value, so it does not depend on the loop variable.
  for (const Case c : {Case{IDOK, IDOK, L"typed"}, Case{IDCANCEL, IDCANCEL, L"preset"}}) {
    AccountDialog dialog;
    dialog.name = L"preset";
    dialog.onInit = [&](AccountDialog & d) {
      // The preset member reached the edit before onInit ran, so the exchange into the controls
      // happens during CDialog::OnInitDialog.
      EXPECT_EQ(d.GetDlgItemText(NameEdit), L"preset");
      d.SetDlgItemText(NameEdit, L"typed");
      // A click on the button, as the button itself reports it.
      actions.Post([&d, c] { ::SendMessageW(::GetDlgItem(d.m_hWnd, c.button), BM_CLICK, 0, 0); });
    };
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(dialog.name, c.nameAfter);
    EXPECT_TRUE(dialog.ownerWasDisabled);
    EXPECT_TRUE(main.IsWindowEnabled());
    // After DoModal, the object is detached from its destroyed window.
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    // WM_SETFONT is sent ahead of WM_INITDIALOG, yet m_hWnd was already set when it arrived.
    EXPECT_EQ(dialog.events.front(), "setfont attached");
  }
}

TEST_F(DialogTest, ModalLoopEndsWhenTheDialogIsDestroyed)
{
  AccountDialog dialog;
  dialog.onInit = [&](AccountDialog & d) { actions.Post([&d] { d.DestroyWindow(); }); };
  // Destroying the window without EndDialog still ends the loop. The result is -1, and OnDestroy
  // is the last event recorded.
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(dialog.events.back(), "destroy");
  EXPECT_TRUE(main.IsWindowEnabled());
}

TEST_F(DialogTest, EndDialogDuringInitialisationEndsBeforeTheLoop)
{
  AccountDialog dialog;
  dialog.onInit = [](AccountDialog & d) { d.EndDialog(42); };
  // The value given to EndDialog from inside initialisation comes back unchanged.
  EXPECT_EQ(dialog.DoModal(), 42);
}

// The outer loop runs the inner DoModal from a posted action, and the inner dialog posts WM_QUIT
// with 7 during its initialisation. The inner loop takes the quit, returns -1 and posts it again.
// The outer loop then does the same. In the end exactly one WM_QUIT with 7 is left in the queue.
TEST_F(DialogTest, QuitMessageEndsNestedModalLoopsAndIsPostedAgain)
{
  AccountDialog outer;
  AccountDialog inner;
  INT_PTR innerResult = 0;
  outer.onInit = [&](AccountDialog &) {
    actions.Post([&] {
      inner.onInit = [](AccountDialog &) { PostQuitMessage(7); };
      innerResult = inner.DoModal();
    });
  };
  EXPECT_EQ(outer.DoModal(), -1);
  EXPECT_EQ(innerResult, -1);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  // A second quit would mean a loop posted it twice.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(DialogTest, PreTranslationSeesKeysBeforeTheDialogManager)
{
  // Tab moves the focus from NameEdit to PasswordEdit, the next WS_TABSTOP control in template
  // order, unless pre-translation consumes the key.
  for (bool consume : {false, true}) {
    AccountDialog dialog;
    dialog.consumeTab = consume;
    int focusBeforeTab = 0;
    int focusAfterTab = 0;
    dialog.onInit = [&](AccountDialog & d) {
      // The dialog is brought to the foreground first, because keyboard input goes to the
      // foreground window.
      actions.Post([&d] { d.SetForegroundWindow(); });
      actions.PostAfterInput([&] {
        ::SetFocus(::GetDlgItem(d.m_hWnd, NameEdit));
        focusBeforeTab = GetDlgCtrlID(::GetFocus());
        SendKey(VK_TAB);
      });
      actions.PostAfterInput([&] {
        focusAfterTab = GetDlgCtrlID(::GetFocus());
        d.EndDialog(IDCANCEL);
      });
    };
    dialog.DoModal();
    ASSERT_FALSE(dialog.keysSeen.empty());
    // The first key seen is the Tab, so pre-translation ran for the key sent.
    EXPECT_EQ(dialog.keysSeen.front(), static_cast<UINT>(VK_TAB));
    EXPECT_EQ(focusBeforeTab, NameEdit);
    // Consumed, the key never reached IsDialogMessage, so the focus stayed.
    EXPECT_EQ(focusAfterTab, consume ? NameEdit : PasswordEdit);
  }
}

TEST_F(DialogTest, ModelessDialogKeepsItsKeyboardWhileAModalOneRuns)
{
  // As the quick-dial window beside a modal dialog: the modal loop hands the
  // modeless dialog's keys to its own pre-translation.
  AccountDialog modeless;
  // The modeless dialog has no parent and is created before the modal one starts.
  ASSERT_TRUE(modeless.CreateIndirect(AccountTemplate().Get()));
  modeless.ShowWindow(SW_SHOW);
  AccountDialog modal;
  int focusAfterTab = 0;
  modal.onInit = [&](AccountDialog & d) {
    actions.Post([&] { modeless.SetForegroundWindow(); });
    actions.PostAfterInput([&] {
      ::SetFocus(::GetDlgItem(modeless.m_hWnd, NameEdit));
      SendKey(VK_TAB);
    });
    actions.PostAfterInput([&] {
      focusAfterTab = GetDlgCtrlID(::GetFocus());
      d.EndDialog(IDCANCEL);
    });
  };
  EXPECT_EQ(modal.DoModal(), IDCANCEL);
  ASSERT_FALSE(modeless.keysSeen.empty());
  EXPECT_EQ(modeless.keysSeen.front(), static_cast<UINT>(VK_TAB));
  // Focus moved inside the modeless dialog. Its key was therefore handled by its own
  // pre-translation and dialog manager while the modal loop ran.
  EXPECT_EQ(focusAfterTab, PasswordEdit);
  modeless.DestroyWindow();
}

TEST_F(DialogTest, ModelessDialogRunsOnTheThreadsLoop)
{
  AccountDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(AccountTemplate().Get(), &main));
  EXPECT_EQ(dialog.events.front(), "setfont attached");
  // Unlike DoModal, a modeless dialog leaves its parent enabled.
  EXPECT_TRUE(main.IsWindowEnabled());
  ::SendMessageW(::GetDlgItem(dialog.m_hWnd, IDCANCEL), BM_CLICK, 0, 0);
  // Modeless, Cancel only hides it.
  EXPECT_FALSE(dialog.IsWindowVisible());
  // The hidden window still exists, so destroying it succeeds.
  EXPECT_TRUE(dialog.DestroyWindow());
}

TEST_F(DialogTest, DataExchangeMovesValuesBothWays)
{
  AccountDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(AccountTemplate().Get(), &main));
  dialog.name = L"alice";
  dialog.password = L"pw";
  // 4000000000 exceeds INT_MAX but fits in UINT. It must be written back as "4000000000", not as a
  // negative number.
  dialog.count = 4000000000u;
  dialog.offset = -12;
  ASSERT_TRUE(dialog.UpdateData(false));
  EXPECT_EQ(dialog.GetDlgItemText(NameEdit), L"alice");
  EXPECT_EQ(dialog.GetDlgItemText(CountEdit), L"4000000000");
  EXPECT_EQ(dialog.GetDlgItemText(OffsetEdit), L"-12");

  dialog.SetDlgItemText(NameEdit, L"  bob ");
  dialog.SetDlgItemText(PasswordEdit, L"new secret");
  // Text members keep their spaces as typed, while numbers accept surrounding spaces: " 260 "
  // gives 260. INT_MIN, "-2147483648", is accepted as the lowest int.
  dialog.SetDlgItemText(CountEdit, L" 260 ");
  dialog.SetDlgItemText(OffsetEdit, L"-2147483648");
  ASSERT_TRUE(dialog.UpdateData(true));
  EXPECT_EQ(dialog.name, L"  bob ");
  EXPECT_EQ(dialog.password, L"new secret");
  EXPECT_EQ(dialog.count, 260u);
  EXPECT_EQ(dialog.offset, INT_MIN);
  dialog.DestroyWindow();
}

TEST_F(DialogTest, InvalidNumbersAreRefusedWithTheFocusOnTheirControl)
{
  // Each text is out of range or malformed for its member. "-1" is negative for a UINT,
  // "4294967296" is UINT_MAX + 1, "2147483648" is INT_MAX + 1, and the rest are not whole numbers
  // at all.
  const struct
  {
    WORD control;
    const wchar_t * text;
  } cases[] = {
    {CountEdit, L"-1"}, {CountEdit, L"4294967296"}, {CountEdit, L"12abc"}, {CountEdit, L""},
    {OffsetEdit, L"2147483648"}, {OffsetEdit, L"1.5"},
  };
  for (const auto & c : cases) {
    AccountDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(AccountTemplate().Get(), &main));
    dialog.SetForegroundWindow();
    dialog.count = 5;
    dialog.offset = 6;
    ASSERT_TRUE(dialog.UpdateData(false));
    dialog.SetDlgItemText(c.control, c.text);
    // The refusal shows a message box. The posted action answers it, so UpdateData can return.
    actions.Post([] { AnswerMessageBox(IDOK); });
    EXPECT_FALSE(dialog.UpdateData(true));
    // Both members keep their earlier values even when the other field was valid.
    EXPECT_EQ(dialog.count, 5u);
    EXPECT_EQ(dialog.offset, 6);
    // The refused control receives the focus.
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.control);
    dialog.DestroyWindow();
  }
}

// A password-styled field's text appears as "<password hidden>" both when set from the member and
// when read from the typed text. The loop checks that neither secret appears in any trace line.
TEST_F(DialogTest, TraceLinesNeverShowAPasswordFieldsText)
{
  TraceCapture trace;
  AccountDialog dialog;
  dialog.name = L"alice";
  dialog.password = L"s3cr3t-initial";
  ASSERT_TRUE(dialog.CreateIndirect(AccountTemplate().Get(), &main));
  dialog.SetDlgItemText(PasswordEdit, L"s3cr3t-typed");
  ASSERT_TRUE(dialog.UpdateData(true));
  dialog.DestroyWindow();

  EXPECT_TRUE(trace.Contains("DDX_Text 1060 <- alice"));
  EXPECT_TRUE(trace.Contains("DDX_Text 209 -> <password hidden>"));
  for (const std::string & line : trace.Lines())
    EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
}

// A control bound by DDX_Control is subclassed once, with its hook.
class BoundButton : public CWnd
{
  public:
    int subclassed = 0;
    // subclassed counts how often the hook runs, so a second binding on a later exchange would
    // show as 2.
    void PreSubclassWindow() override { ++subclassed; }
};

class BindingDialog : public CDialog
{
  public:
    BindingDialog() : CDialog(AccountTemplate().Get()) { }
    BoundButton remember;

  protected:
    void DoDataExchange(CDataExchange * exchange) override
    {
      DDX_Control(exchange, RememberBox, remember);
      // The missing control must not make the exchange fail, because UpdateData(true) is asserted
      // to return true.
      DDX_Control(exchange, 999, missing); // the template has no such control
    }
    CWnd missing;
};

TEST_F(DialogTest, DataExchangeSubclassesBoundControlsOnce)
{
  BindingDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(AccountTemplate().Get(), &main));
  ASSERT_TRUE(dialog.UpdateData(true));
  EXPECT_EQ(dialog.remember.m_hWnd, ::GetDlgItem(dialog.m_hWnd, RememberBox));
  EXPECT_EQ(dialog.remember.subclassed, 1);
  // The handle maps to the member object itself, not to a temporary wrapper.
  EXPECT_EQ(CWnd::FromHandlePermanent(dialog.remember.m_hWnd), &dialog.remember);
  dialog.DestroyWindow();
  // Destroying the dialog clears the bound member's handle as well.
  EXPECT_EQ(dialog.remember.m_hWnd, nullptr);
}

} // namespace
