/*
 * Runs AfxWinMain against a test application. InitInstance either posts a quit and lets the
 * message loop run, or runs the main dialog modally and returns false. In both cases ExitInstance
 * follows, and its value is returned in the modal case, the quit code in the loop case. Without an
 * application, start-up fails with -1.
 */
#include "winframe/dialog_template.h"
#include "winframe/window_test_support.h"

#include "winframe/app.h"
#include "winframe/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const DLGTEMPLATE * MainTemplate()
{
  // The template is built once, on the first call, and lives as long as the program.
  static const DialogTemplate dialog = [] {
    DialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 100, L"Main");
    t.Control(50031, L"BUTTON", L"Call", WS_TABSTOP | BS_PUSHBUTTON, 10, 10, 50, 14);
    return t;
  }();
  return dialog.Get();
}

// The main window: help goes to its WinHelp, as the help key of the main
// dialog does.
class MainDialog : public CDialog
{
  public:
    MainDialog() : CDialog(MainTemplate()) { }
    // Logs the help command instead of opening help.
    void WinHelp(DWORD_PTR, UINT command) override { log.push_back("help " + std::to_string(command)); }
    std::vector<std::string> log;
};

// An application whose start-up runs the main window modally, as the
// phone's does, or returns true to run the message loop.
class TestApp : public CWinApp
{
  public:
    explicit TestApp(bool runLoop) : CWinApp(L"Varnel test"), runLoop(runLoop) { }

    bool InitInstance() override
    {
      log.push_back("init");
      if (runLoop) {
        // The quit is posted before the loop starts, so the loop ends at once with code 3.
        PostQuitMessage(3);
        return true;
      }
      MainDialog dialog;
      // Points at a local dialog; the first test expects the pointer to be null once start-up
      // ends.
      m_pMainWnd = &dialog;
      // The queued action sends WM_HELP, which is logged, and then destroys the dialog, which ends
      // DoModal with -1.
      actions.Post([&dialog] {
        // F1 in a dialog arrives as WM_HELP.
        HELPINFO info{sizeof(info), HELPINFO_WINDOW, 0, nullptr, 0, {0, 0}};
        dialog.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        dialog.DestroyWindow();
      });
      dialogResult = dialog.DoModal();
      // Copies the dialog's help entries into the application's log before the dialog goes out of
      // scope.
      log.insert(log.end(), dialog.log.begin(), dialog.log.end());
      return false;
    }

    int ExitInstance() override
    {
      log.push_back("exit");
      // The loop case returns the base result, which the test expects to be the quit code 3; the
      // modal case returns 5.
      return runLoop ? CWinApp::ExitInstance() : 5;
    }

    bool runLoop;
    INT_PTR dialogResult = 0;
    std::vector<std::string> log;
    ActionQueue actions;

  protected:
    DECLARE_MESSAGE_MAP()
};

// Routes ID_HELP to the base application's help handler.
BEGIN_MESSAGE_MAP(TestApp, CWinApp)
  ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

TEST(AppTest, StartUpWithAModalMainWindowEndsThroughExitInstance)
{
  TestApp app(false);
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(AfxWinMain(GetModuleHandleW(nullptr), nullptr, L"-x", SW_SHOW), 5);
  EXPECT_EQ(app.m_lpCmdLine, std::wstring(L"-x"));
  EXPECT_EQ(app.dialogResult, -1);
  EXPECT_EQ(app.log, (std::vector<std::string>{"init", "help 1", "exit"}));
  EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST(AppTest, StartUpThatKeepsRunningEndsWithTheQuitCode)
{
  TestApp app(true);
  EXPECT_EQ(AfxWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOW), 3);
  EXPECT_EQ(app.log, (std::vector<std::string>{"init", "exit"}));
}

TEST(AppTest, WithoutAnApplicationStartUpFails)
{
  // No TestApp exists in this test, so AfxGetApp gives null.
  EXPECT_EQ(AfxGetApp(), nullptr);
  EXPECT_EQ(AfxWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOW), -1);
}

} // namespace
