/*
 * Tests the settings property sheet by running it modally through RunSheet, whose steps inspect
 * the tabs and click the real OK, Cancel, Apply and tab controls. They check which pages reach the
 * store and the recording engine on OK, that Cancel leaves settings untouched, that Apply stores
 * while the sheet stays open, and that help is forwarded to the main window. The fixture builds
 * the engine, then the main window over it, then the sheet over that window.
 */
#include "setup/setup_test_support.h"

#include "gui/SetupIds.h"
#include "gui/SetupSheet.h"
#include "phone/AutoRun.h"
#include "phone/Settings.h"

#include <commctrl.h>

namespace {

// The Apply button's id among the sheet's own buttons, looked up through SheetButton.
const int ApplyButton = 0x3021;

// Reads a tab caption of up to 63 characters through the sheet's tab control; a failed read leaves
// the string empty.
std::wstring TabText(HWND sheet, int index)
{
  wchar_t text[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(PropSheet_GetTabControl(sheet), TCM_GETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
  return text;
}

class SetupSheetTest : public SettingsTest
{
  protected:
    // Members are built in declaration order, so the engine exists before the window takes its
    // address, and the window before the sheet.
    SetupSheetTest() : window(&engine), sheet(&window) { }

    RecordingEngine engine;
    RecordingPhoneWindow window;
    CSetupSheet sheet;
};

} // namespace

TEST_F(SetupSheetTest, ShowsThreeTabsWithTheFirstSelected)
{
  EXPECT_EQ(IDCANCEL, RunSheet(sheet, { [&](HWND window) {
              wchar_t title[64] = {};
              GetWindowTextW(window, title, 64);
              EXPECT_STREQ(L"Settings", title);
              HWND tabs = PropSheet_GetTabControl(window);
              ASSERT_EQ(3, TabCtrl_GetItemCount(tabs));
              EXPECT_EQ(L"Settings", TabText(window, 0));
              EXPECT_EQ(L"Other", TabText(window, 1));
              EXPECT_EQ(L"About", TabText(window, 2));
              EXPECT_EQ(0, TabCtrl_GetCurSel(tabs));
              // Renaming a tab works only while the sheet is open; after it closes the same call
              // returns false.
              EXPECT_TRUE(sheet.SetTabText(1, L"More"));
              EXPECT_EQ(L"More", TabText(window, 1));
              // A second request while the sheet is open opens nothing.
              sheet.Open();
              EXPECT_TRUE(sheet.IsOpen());
              ClickControl(SheetButton(window, IDCANCEL));
            } }));
  EXPECT_FALSE(sheet.IsOpen());
  EXPECT_FALSE(sheet.SetTabText(0, L"closed"));
}

TEST_F(SetupSheetTest, OkStoresOnlyThePagesThatWereOpened)
{
  // Only the first page is shown before OK, so only its settings are stored and its echo settings
  // applied once.
  ASSERT_EQ(IDOK, RunSheet(sheet, { [&](HWND window) { ClickControl(SheetButton(window, IDOK)); } }));
  // The first page was stored and applied; the "Other" page never made.
  EXPECT_TRUE(Store().HasKey("Audio", "EchoCancelation"));
  EXPECT_FALSE(Store().HasKey("Main", "AutoStart"));
  EXPECT_EQ(1u, engine.Calls("echo:").size());

  // Cleared so the second run's echo count is measured on its own.
  engine.Clear();
  ASSERT_EQ(IDOK, RunSheet(sheet, { [&](HWND window) {
                                      ClickTab(window, 1);
                                      ClickControl(GetDlgItem(PropSheet_GetCurrentPageHwnd(window),
                                                              IDC_OTHER_AUTO_START));
                                    },
                                    [&](HWND window) { ClickControl(SheetButton(window, IDOK)); } }));
  EXPECT_TRUE(Settings::Instance()->GetAutoStart());
  EXPECT_EQ(1u, engine.Calls("echo:").size());
  // Turns auto start back off and applies that, so the change made through the page does not
  // outlive the test.
  Settings::Instance()->SetAutoStart(false);
  ApplyAutoStartSetting();
}

TEST_F(SetupSheetTest, CancelStoresNothingAndApplyStoresWhileOpen)
{
  Settings::Instance()->SetAccount("alice");
  RunSheet(sheet, { [&](HWND window) {
    HWND page = PropSheet_GetCurrentPageHwnd(window);
    EXPECT_EQ(L"alice", TextOf(page, IDC_SETUP_ACCOUNT));
    SetDlgItemTextW(page, IDC_SETUP_ACCOUNT, L"mallory");
    ClickControl(GetDlgItem(page, IDC_SETUP_ECHO));
    ClickControl(SheetButton(window, IDCANCEL));
  } });
  // Neither the typed account nor the echo toggle reaches the engine, the store or the settings
  // when the sheet is cancelled.
  EXPECT_TRUE(engine.Calls().empty());
  EXPECT_FALSE(Store().HasKey("Audio", "EchoCancelation"));
  EXPECT_EQ("alice", std::string(Settings::Instance()->GetAccount()));

  RunSheet(sheet, { [&](HWND window) {
    HWND page = PropSheet_GetCurrentPageHwnd(window);
    HWND apply = SheetButton(window, ApplyButton);
    EXPECT_FALSE(IsWindowEnabled(apply));
    // A typed change marks the page modified.
    SendMessageW(GetDlgItem(page, IDC_SETUP_ACCOUNT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"bob"));
    // Sends the edit's change notification to the page, as typing would, which is what marks the
    // page modified.
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_SETUP_ACCOUNT, EN_CHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_SETUP_ACCOUNT)));
    EXPECT_TRUE(IsWindowEnabled(apply));
    ClickControl(apply);
    EXPECT_TRUE(sheet.IsOpen());
    // Apply stores the page and disables itself again, while the sheet stays open.
    EXPECT_FALSE(IsWindowEnabled(apply));
    EXPECT_EQ("bob", std::string(Settings::Instance()->GetAccount()));
    ClickControl(SheetButton(window, IDCANCEL));
  } });
}

TEST_F(SetupSheetTest, HelpRunsTheMainWindowsHelpAction)
{
  // Called without the sheet ever opening; the request reaches the main window as a "help" action.
  sheet.WinHelp(0, HELP_CONTEXT);
  EXPECT_EQ(std::vector<std::string>{ "help" }, window.calls);
}
