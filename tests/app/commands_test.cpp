// The main window's command buttons, its setup sheet and docked quick-dial
// window, and the action strings its web buttons and help key run. What
// would go to the shell is recorded instead.
#include "app/app_test_support.h"

#include "gui/ExternalPrograms.h"
#include "gui/gui_test_support.h"
#include "gui/SetupIds.h"
#include "gui/resource.h"
#include "phone/Settings.h"
#include "winframe/window_test_support.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>

namespace app_test {
namespace {

// Records the addresses handed to the shell opener instead of opening them. It registers itself in
// its constructor and unregisters in its destructor, so it must outlive every open it should
// catch.
class RecordingShell : public ShellOpener
{
  public:
    RecordingShell() { SetShellOpener(this); }
    ~RecordingShell() override { SetShellOpener(nullptr); }
    bool Open(const std::wstring & address) override
    {
      // Opens arrive on other threads (see the web-button test), so each access to opened holds
      // the lock; Opened returns a copy.
      std::lock_guard<std::mutex> hold(lock);
      opened.push_back(address);
      return true;
    }
    std::vector<std::wstring> Opened()
    {
      std::lock_guard<std::mutex> hold(lock);
      return opened;
    }

  private:
    std::mutex lock;
    std::vector<std::wstring> opened;
};

class Commands : public MainWindowTest
{
  protected:
    // The plain skin gives the dialog form, which has the command buttons.
    Commands() { SetSetting("Main", "Skin", "plain"); }

    // Sent, not posted, so the handler has run (including any modal loop it starts) when Command
    // returns; lParam 0 names no control handle.
    void Command(int id) { window->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    static RECT Rect(HWND window)
    {
      RECT rect{};
      GetWindowRect(window, &rect);
      return rect;
    }

    ActionQueue actions;
};

TEST_F(Commands, SetupOpensOneSheetWithThreeTabs)
{
  Open();
  CSetupSheet & sheet = window->GetSetupSheet();
  int tabs = 0;
  bool openedTwice = false;
  const char * names[] = { "setup_tab_settings", "setup_tab_other", "setup_tab_about" };
  // The steps are chained on actions and are expected to run while Command(IDC_SETUP) below sits
  // in the sheet's modal loop; the last step cancels the sheet so that the call can return.
  std::vector<std::function<void()>> steps;
  steps.push_back([&] {
    tabs = int(SendMessageW(sheet.GetTabControl()->GetSafeHwnd(), TCM_GETITEMCOUNT, 0, 0));
    // A second click while the sheet is open does nothing.
    Command(IDC_SETUP);
    // A new sheet would have another handle; the same handle means the second click opened
    // nothing.
    openedTwice = window->GetSetupSheet().GetSafeHwnd() != sheet.GetSafeHwnd();
  });
  // Selecting a page and shooting it are separate steps, so the selection is handled before the
  // drawing. names is indexed by tab number, so tab 1 is saved as "setup_tab_other", and tab 0
  // comes last.
  for (int tab : { 1, 2, 0 }) {
    steps.push_back([&, tab] { SendMessageW(sheet.GetSafeHwnd(), PSM_SETCURSEL, WPARAM(tab), 0); });
    steps.push_back([&, tab] {
      LetDraw(sheet.GetSafeHwnd());
      ShootScreen(names[tab], Rect(sheet.GetSafeHwnd()));
    });
  }
  steps.push_back([&] { sheet.PostMessage(WM_COMMAND, IDCANCEL, 0); });
  actions.Chain(steps);
  Command(IDC_SETUP);
  // Read only after the sheet has ended.
  EXPECT_EQ(3, tabs);
  EXPECT_FALSE(openedTwice);
  EXPECT_FALSE(sheet.IsOpen());
}

TEST_F(Commands, HeldPagesRunInATestSheetAndTheAboutLinkLightsUnderTheMouse)
{
  Open();
  CSetupSheet & held = window->GetSetupSheet();
  // The setup sheet's own page objects are added to a new sheet that runs modally here, and each
  // page is shot in turn.
  CPropertySheet sheet(L"Held pages");
  const struct
  {
    CPropertyPage * page;
    const char * name;
  } pages[] = { { &held.m_audioPage, "held_audio" },     { &held.m_sipPage, "held_sip" },
                { &held.m_tracePage, "held_trace" },     { &held.m_networkPage, "held_network" },
                { &held.m_skinPage, "held_skin" },       { &held.m_languagePage, "held_language" },
                { &held.m_aboutPage, "about_link_lit" } };
  for (const auto & page : pages)
    sheet.AddPage(page.page);
  std::vector<std::function<void()>> steps;
  for (int index = 0; index < int(std::size(pages)); ++index) {
    steps.push_back([&, index] { SendMessageW(sheet.GetSafeHwnd(), PSM_SETCURSEL, WPARAM(index), 0); });
    steps.push_back([&, index] {
      // The real mouse is moved to the centre of the about page's link before the picture, so the
      // shot shows the link lit; lit is read in the step after the last page.
      if (pages[index].page == &held.m_aboutPage) {
        const RECT link = Rect(held.m_aboutPage.Link().GetSafeHwnd());
        MoveMouseTo(POINT{ (link.left + link.right) / 2, (link.top + link.bottom) / 2 });
      }
      LetDraw(sheet.GetSafeHwnd());
      ShootScreen(pages[index].name, Rect(sheet.GetSafeHwnd()));
    });
  }
  bool lit = false;
  steps.push_back([&] {
    lit = held.m_aboutPage.Link().IsHovered();
    sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
  });
  actions.Chain(steps);
  sheet.DoModal();
  EXPECT_TRUE(lit);
  // The mouse goes back to the corner, so it does not rest over the windows of later tests.
  MoveMouseTo(POINT{ 0, 0 });
}

TEST_F(Commands, QuickdialShowsTheWindowDockedAtTheRightAndHidesIt)
{
  // Three entries whose numbers are "20" plus the name, such as "20Alice"; the first entry button
  // is expected to show "Alice".
  for (const char * entry : { "Alice", "Bob", "Carol" })
    SetSetting("SpeedDial", entry, PString("20") + entry);
  Open();
  CQuickDialDialog & quickDial = window->GetQuickDial();
  ASSERT_NE(nullptr, quickDial.GetSafeHwnd());
  // Made together with the main window, but hidden until the button is pressed.
  EXPECT_FALSE(quickDial.IsWindowVisible());
  EXPECT_EQ(L"Alice", quickDial.GetDlgItemText(CQuickDialDialog::EntryButtons[0]));

  Command(IDC_QUICK_DIAL);
  EXPECT_TRUE(quickDial.IsWindowVisible());
  RECT main = Rect(*window), own = Rect(quickDial);
  // Docked means a 3-pixel gap to the right of the main window, with the same top and bottom.
  EXPECT_EQ(main.right + 3, own.left);
  EXPECT_EQ(main.top, own.top);
  EXPECT_EQ(main.bottom, own.bottom);
  LetDraw(quickDial);
  // One picture over both windows, from the main window's left edge to the quick-dial window's
  // right edge.
  ShootScreen("quick_dial_docked", RECT{ main.left, main.top, own.right, own.bottom });

  // It follows the main window.
  window->SetWindowPos(nullptr, main.left + 40, main.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Lets the move's messages reach the quick-dial window before its rectangle is read.
  PumpFor(0);
  main = Rect(*window);
  own = Rect(quickDial);
  EXPECT_EQ(main.right + 3, own.left);
  EXPECT_EQ(main.top, own.top);

  // A second click hides it again.
  Command(IDC_QUICK_DIAL);
  EXPECT_FALSE(quickDial.IsWindowVisible());
}

TEST_F(Commands, QuickDialEditorPicture)
{
  SetSetting("SpeedDial", "Alice", "201");
  Open();
  CQuickDialDialog & quickDial = window->GetQuickDial();
  // The editor runs modally inside the click sent below; the action finds it as the active window.
  actions.Chain({ [&] {
           HWND editor = GetActiveWindow();
           SendDlgItemMessageW(editor, IDC_QUICK_LIST, CB_SETCURSEL, 0, 0);
           // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is sent by hand to fill in
           // the number field.
           SendMessageW(editor, WM_COMMAND, MAKEWPARAM(IDC_QUICK_LIST, CBN_SELCHANGE), 0);
           LetDraw(editor);
           ShootScreen("quick_dial_editor", Rect(editor));
           // FromHandle gives a temporary object for the editor, which has no object of its own
           // here.
           EXPECT_EQ(L"201", CWnd::FromHandle(editor)->GetDlgItemText(IDC_QUICK_NUMBER));
           PostMessageW(editor, WM_COMMAND, IDCANCEL, 0);
         } });
  quickDial.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_QUICK_EDIT, BN_CLICKED), 0);
}

TEST_F(Commands, DeleteTakesTheLastCharacterAndLeavesTheCaretAtTheEnd)
{
  Open();
  window->SetDlgItemText(IDC_NUMBER_BOX, L"0123");
  Command(IDC_DELETE_DIGIT);
  EXPECT_EQ(L"012", Text(IDC_NUMBER_BOX));
  // CB_GETEDITSEL packs the start into the low word and the end into the high word: 3 and 3 is a
  // caret after "012" with nothing selected.
  const LRESULT selection = SendDlgItemMessageW(*window, IDC_NUMBER_BOX, CB_GETEDITSEL, 0, 0);
  EXPECT_EQ(3, LOWORD(selection));
  EXPECT_EQ(3, HIWORD(selection));
  // Delete on an empty box leaves it empty.
  window->SetDlgItemText(IDC_NUMBER_BOX, L"");
  Command(IDC_DELETE_DIGIT);
  EXPECT_EQ(L"", Text(IDC_NUMBER_BOX));
}

TEST_F(Commands, WebButtonsAndTheHelpKeyRunTheirSettingsActions)
{
  struct Button
  {
    int id;
    const char * key;
  };
  const Button buttons[] = { { IDC_HISTORY, "InfoUrl" },       { IDC_INFO, "HistoryUrl" },
                             { IDC_WEB_BUTTON1, "Info2Url" },     { IDC_WEB_BUTTON1 + 1, "Info3Url" },
                             { IDC_WEB_BUTTON1 + 2, "Info4Url" }, { IDC_WEB_BUTTON1 + 3, "Info5Url" },
                             { IDC_WEB_BUTTON1 + 4, "Info6Url" }, { IDC_WEB_BUTTON1 + 5, "Info7Url" },
                             { IDC_WEB_BUTTON1 + 6, "Info8Url" }, { IDC_WEB_BUTTON1 + 7, "Info9Url" } };
  for (const Button & button : buttons)
    SetSetting("Main", button.key, PString("https://web.test/") + button.key);
  SetSetting("Main", "HelpUrl", "https://web.test/help");
  RecordingShell shell;
  Open();
  std::vector<std::wstring> expected;
  for (const Button & button : buttons) {
    Command(button.id);
    const std::string address = std::string("https://web.test/") + button.key;
    expected.emplace_back(address.begin(), address.end());
  }
  // The help key runs the HelpUrl action, which makes 11 expected addresses: 10 buttons plus help.
  window->WinHelp(0);
  expected.push_back(L"https://web.test/help");
  // PumpUntil keeps the thread's messages running while the openings come in from their threads.
  EXPECT_TRUE(PumpUntil([&] { return shell.Opened().size() == expected.size(); }));
  std::vector<std::wstring> opened = shell.Opened();
  // Each address opens on a thread of its own: the order is not kept.
  std::sort(opened.begin(), opened.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, opened);

  // An empty setting runs nothing.
  SetSetting("Main", "Info2Url", "");
  SetSetting("Main", "HelpUrl", "");
  Command(IDC_WEB_BUTTON1);
  window->WinHelp(0);
  // 200 ms leaves room for any opening started by the empty settings to arrive before the count,
  // which must stay at 11.
  PumpFor(200);
  EXPECT_EQ(expected.size(), shell.Opened().size());
}

TEST_F(Commands, ClearHistoryActionEmptiesTheRecentNumbers)
{
  SetSetting("Recent Calls", "1", "555");
  // An action string in place of an address; IDC_WEB_BUTTON1 runs Info2Url, as in the table of the
  // test above.
  SetSetting("Main", "Info2Url", "cmd:clear-history");
  Open();
  // The one stored recent number is loaded into the number box.
  ASSERT_EQ(1, SendDlgItemMessageW(*window, IDC_NUMBER_BOX, CB_GETCOUNT, 0, 0));
  Command(IDC_WEB_BUTTON1);
  EXPECT_EQ(0, SendDlgItemMessageW(*window, IDC_NUMBER_BOX, CB_GETCOUNT, 0, 0));
}

} // namespace
} // namespace app_test
