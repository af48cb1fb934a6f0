/*
 * Tests the login dialog, the minimize dialog and the helper that retitles a check box. RunDialog
 * runs a dialog and, while it is open, calls the given function with its window; that function
 * reads and changes the controls and then ends the dialog with a command or a key. The test then
 * checks the result and the dialog object's members. The login tests set the stored
 * ShowSipPassword option first, since it chooses between the account-and-password form and the PIN
 * form.
 */
#include "gui/DialogTexts.h"
#include "gui/LoginDlg.h"
#include "gui/MinimizeDlg.h"
#include "gui/gui_test_support.h"
#include "gui/resource.h"

#include "pbase/core/config.h"
#include "skin/lib/skin_lib.h"
#include "winframe/window_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::wstring TextOf(HWND dialog, int id)
{
  // Zeroed first, so an id without a control answers an empty text; longer texts are cut at 255
  // characters.
  wchar_t text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

CRect ClientRectOf(HWND dialog, int id)
{
  CRect rect;
  // GetWindowRect gives screen coordinates; MapWindowPoints with two points maps both corners into
  // the dialog's client area.
  GetWindowRect(GetDlgItem(dialog, id), rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&rect), 2);
  return rect;
}

bool Visible(HWND dialog, int id)
{
  // Also false while the dialog itself is hidden.
  return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

void SetShowSipPassword(bool show)
{
  // The option is stored and outlives the test, so each login test sets it, and the PIN test sets
  // it back.
  PConfig(PConfig::Application, "Varnel", "Quorbell").SetBoolean("Main", "ShowSipPassword", show);
}

} // namespace

TEST(LoginDialogTest, ShowsTheCallersValuesAndReturnsTheTrimmedEntries)
{
  SetShowSipPassword(true);
  CLoginDlg login;
  login.m_remember = 1;
  login.m_account = L"alice";
  login.m_password = L"old";
  login.m_webLogin = L"web";
  login.m_antiBlockage = 1;
  INT_PTR result = RunDialog(login, [](HWND dialog) {
    wchar_t caption[64] = {};
    GetWindowTextW(dialog, caption, 64);
    EXPECT_STREQ(L"Login", caption);
    EXPECT_EQ(L"alice", TextOf(dialog, IDC_ACCOUNT));
    EXPECT_EQ(L"old", TextOf(dialog, IDC_PASSWORD));
    EXPECT_EQ(L"Account:", TextOf(dialog, IDC_ACCOUNT_LABEL));
    EXPECT_EQ(L"Remember my account data on this computer", TextOf(dialog, IDC_REMEMBER_ACCOUNT));
    EXPECT_EQ(UINT(BST_CHECKED), IsDlgButtonChecked(dialog, IDC_REMEMBER_ACCOUNT));
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(dialog, IDC_PASSWORD), GWL_STYLE) & ES_PASSWORD);
    SetDlgItemTextW(dialog, IDC_ACCOUNT, L" \t bob\t ");
    SetDlgItemTextW(dialog, IDC_PASSWORD, L"  new secret ");
    CheckDlgButton(dialog, IDC_REMEMBER_ACCOUNT, BST_UNCHECKED);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(IDOK, result);
  // Unchecking the box gives 0 whatever the caller set.
  EXPECT_EQ(0, login.m_remember);
  // Spaces and tabs are trimmed at both ends: " \t bob\t " becomes "bob".
  EXPECT_EQ(L"bob", login.GetAccount());
  EXPECT_EQ(L"new secret", login.GetPassword());
  // The template has no web fields and no anti-blockage box.
  EXPECT_EQ(L"", login.m_webLogin);
  EXPECT_EQ(L"", login.m_webPassword);
  // The anti-blockage value has no control, so it keeps the caller's 1.
  EXPECT_EQ(1, login.m_antiBlockage);
}

TEST(LoginDialogTest, BlanksOnlyComeBackEmptyAndCancelKeepsEverything)
{
  SetShowSipPassword(true);
  CLoginDlg blank;
  blank.m_account = L"someone";
  EXPECT_EQ(IDOK, RunDialog(blank, [](HWND dialog) {
              // An entry of blanks only comes back empty, not as the former "someone".
              SetDlgItemTextW(dialog, IDC_ACCOUNT, L" \t  ");
              SendKey(VK_RETURN);
            }));
  EXPECT_EQ(L"", blank.GetAccount());

  CLoginDlg cancelled;
  cancelled.m_account = L"carol";
  cancelled.m_password = L"pw";
  cancelled.m_webLogin = L"web";
  EXPECT_EQ(IDCANCEL, RunDialog(cancelled, [](HWND dialog) {
              SetDlgItemTextW(dialog, IDC_ACCOUNT, L"mallory");
              CheckDlgButton(dialog, IDC_REMEMBER_ACCOUNT, BST_CHECKED);
              SendKey(VK_ESCAPE);
            }));
  // Cancel keeps every member as set before, even the unchecked remember value though the box was
  // checked.
  EXPECT_EQ(L"carol", cancelled.GetAccount());
  EXPECT_EQ(L"pw", cancelled.GetPassword());
  EXPECT_EQ(L"web", cancelled.m_webLogin);
  EXPECT_EQ(0, cancelled.m_remember);
}

TEST(LoginDialogTest, PinModeShowsOneFieldLowerDown)
{
  CRect accountRect;
  CRect labelRect;
  SetShowSipPassword(true);
  CLoginDlg normal;
  RunDialog(normal, [&](HWND dialog) {
    accountRect = ClientRectOf(dialog, IDC_ACCOUNT);
    labelRect = ClientRectOf(dialog, IDC_ACCOUNT_LABEL);
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });

  SetShowSipPassword(false);
  CLoginDlg pin;
  pin.m_password = L"kept";
  EXPECT_EQ(IDOK, RunDialog(pin, [&](HWND dialog) {
              EXPECT_FALSE(Visible(dialog, IDC_PASSWORD));
              EXPECT_FALSE(Visible(dialog, IDC_PASSWORD_LABEL));
              EXPECT_EQ(L"PIN:", TextOf(dialog, IDC_ACCOUNT_LABEL));
              CRect moved = ClientRectOf(dialog, IDC_ACCOUNT);
              // PIN mode moves the account field and its label 13 pixels lower, keeping left edge
              // and width.
              EXPECT_EQ(accountRect.top + 13, moved.top);
              EXPECT_EQ(accountRect.left, moved.left);
              EXPECT_EQ(accountRect.Width(), moved.Width());
              EXPECT_EQ(labelRect.top + 13, ClientRectOf(dialog, IDC_ACCOUNT_LABEL).top);
              SetDlgItemTextW(dialog, IDC_ACCOUNT, L"1234");
              SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            }));
  // Set back at once, so later tests find the password form.
  SetShowSipPassword(true);
  EXPECT_EQ(L"1234", pin.GetAccount());
  // The hidden password field hands back the caller's password untouched.
  EXPECT_EQ(L"kept", pin.GetPassword());
}

TEST(LoginDialogTest, KeepsItsTemplateSizeUnderTheSkin)
{
  SetShowSipPassword(true);
  auto windowRect = [](CRect & rect) {
    CLoginDlg login;
    RunDialog(login, [&](HWND dialog) {
      GetWindowRect(dialog, rect);
      SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
  };
  CRect plain;
  windowRect(plain);
  ASSERT_EQ(1, SkinLibStartup(GetModuleHandleW(nullptr)));
  ASSERT_EQ(1, SkinOpenFile(TestSkinPath().c_str()));
  CRect skinned;
  windowRect(skinned);
  // Shut down before comparing so a failed check leaves no skin open.
  SkinLibShutdown();
  EXPECT_EQ(plain.Width(), skinned.Width());
  EXPECT_EQ(plain.Height(), skinned.Height());
}

TEST(MinimizeDialogTest, EitherAnswerReadsTheRememberBox)
{
  struct Case
  {
    const char * what;
    int rememberBefore;
    UINT check;
    std::function<void(HWND)> end;
    INT_PTR result;
  };
  const Case cases[] = {
    { "Minimize", 0, BST_CHECKED, [](HWND d) { SendMessageW(d, WM_COMMAND, IDOK, 0); }, IDOK },
    { "Enter", 1, BST_UNCHECKED, [](HWND) { SendKey(VK_RETURN); }, IDOK },
    { "Exit", 0, BST_CHECKED, [](HWND d) { SendMessageW(d, WM_COMMAND, IDCANCEL, 0); }, IDCANCEL },
    { "Escape", 0, BST_CHECKED, [](HWND) { SendKey(VK_ESCAPE); }, IDCANCEL },
    { "close box", 1, BST_CHECKED, [](HWND d) { SendMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL },
    { "Exit unchecked", 1, BST_UNCHECKED, [](HWND d) { SendMessageW(d, WM_COMMAND, IDCANCEL, 0); }, IDCANCEL },
  };
  for (const Case & test : cases) {
    SCOPED_TRACE(test.what);
    CMinimizeDlg dialog;
    dialog.m_remember = test.rememberBefore;
    INT_PTR result = RunDialog(dialog, [&](HWND window) {
      // The box starts out showing m_remember.
      EXPECT_EQ(UINT(test.rememberBefore), IsDlgButtonChecked(window, IDC_REMEMBER_CHOICE));
      CheckDlgButton(window, IDC_REMEMBER_CHOICE, test.check);
      test.end(window);
    });
    EXPECT_EQ(test.result, result);
    // m_remember takes the box's last state whichever way the dialog ends, including Escape and
    // the close box.
    EXPECT_EQ(int(test.check), dialog.m_remember);
  }
}

TEST(MinimizeDialogTest, ShowsItsTextsAndTheTrayPicture)
{
  CMinimizeDlg dialog;
  RunDialog(dialog, [](HWND window) {
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 64);
    EXPECT_STREQ(L"Closing application", caption);
    EXPECT_EQ(L"Minimize", TextOf(window, IDOK));
    EXPECT_EQ(L"Exit", TextOf(window, IDCANCEL));
    EXPECT_EQ(L"Remember my choice and don't show me this again", TextOf(window, IDC_REMEMBER_CHOICE));
    // Position 0 means the text starts with these words.
    EXPECT_EQ(0u, TextOf(window, IDC_MINIMIZE_TEXT2).find(L"To make outgoing call"));
    HWND picture = FindWindowExW(window, nullptr, L"Static", nullptr);
    bool found = false;
    // Any Static child holding a bitmap counts as the tray picture.
    for (; picture != nullptr; picture = FindWindowExW(window, picture, L"Static", nullptr))
      found = found || SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
    EXPECT_TRUE(found);
    SendMessageW(window, WM_COMMAND, IDOK, 0);
  });
}

TEST(DialogTextsTest, ACheckBoxKeepsItsCheckWhenRetitledAndAHiddenOneIsLeftAlone)
{
  // A plain CDialog on the minimize template, created modeless so the helper works on a live
  // window.
  CDialog dialog(IDD_MINIMIZE);
  ASSERT_TRUE(dialog.Create(IDD_MINIMIZE));
  dialog.CheckDlgButton(IDC_REMEMBER_CHOICE, BST_CHECKED);
  SetButtonCaptionKeepCheck(&dialog, IDC_REMEMBER_CHOICE, L"Remember");
  EXPECT_EQ(L"Remember", dialog.GetDlgItemText(IDC_REMEMBER_CHOICE));
  EXPECT_EQ(UINT(BST_CHECKED), dialog.IsDlgButtonChecked(IDC_REMEMBER_CHOICE));

  dialog.GetDlgItem(IDC_REMEMBER_CHOICE)->ShowWindow(SW_HIDE);
  // A hidden check box answers 0 and keeps both its text and its check.
  EXPECT_EQ(0, SetButtonCaptionKeepCheck(&dialog, IDC_REMEMBER_CHOICE, L"Hidden"));
  EXPECT_EQ(L"Remember", dialog.GetDlgItemText(IDC_REMEMBER_CHOICE));
  EXPECT_EQ(UINT(BST_CHECKED), dialog.IsDlgButtonChecked(IDC_REMEMBER_CHOICE));
  // The anti-blockage id answers 0 on this dialog as well.
  EXPECT_EQ(0, SetButtonCaptionKeepCheck(&dialog, IDC_ANTI_BLOCKAGE, L"Missing"));
  dialog.DestroyWindow();
}
