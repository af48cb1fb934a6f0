/*
 * Checks how CActionRunner turns an action string into at most one effect: a call or command on
 * the phone window, a started program, an opened web address, or nothing at all. Each test calls
 * ExecuteAction and compares what the recording window, engine and launchers wrote down with an
 * expected list. The fixture builds the window over the engine and the runner over the window, so
 * the fields must be declared in that order. The login test also drives the modal dialog that
 * cmd:login opens, by queuing input that fills the account field and presses a button.
 */
#include "setup/setup_test_support.h"

#include "gui/ActionRunner.h"
#include "gui/ExternalPrograms.h"
#include "gui/resource.h"
#include "phone/Settings.h"

#include "common/wait_until.h"
#include "winframe/window_test_support.h"

namespace {

using Calls = std::vector<std::string>;

class ActionRunnerTest : public SettingsTest
{
  protected:
    // Members are initialised in declaration order, so the engine exists before the window gets
    // its address and the window exists before the runner is built from it; reordering the fields
    // would pass on unconstructed objects.
    ActionRunnerTest() : window(&engine), runner(window) { }

    RecordingLaunchers launchers;
    RecordingEngine engine;
    RecordingPhoneWindow window;
    CActionRunner runner;
};

std::wstring Wide(const std::string & text)
{
  // Widens each char to one wchar_t with no code-page conversion, which suits only ASCII text such
  // as the paths and commands built here.
  return std::wstring(text.begin(), text.end());
}

} // namespace

TEST_F(ActionRunnerTest, EachVerbDoesItsOwnThingAndNothingMore)
{
  const std::wstring program = ExecutableFolder() + L"\\setup_tests.exe";
  const std::string programText(program.begin(), program.end());
  struct Case
  {
    std::string action;
    Calls window;
    std::vector<std::wstring> started;
    std::vector<std::wstring> opened;
  };
  // A program starts only from a quoted path to an existing file, with its arguments kept; an
  // unquoted, missing or folder-less path starts nothing. Only the exact cmd: verbs listed act
  // ("cmd:Menu" does nothing), script: and unknown verbs do nothing, and only the https address is
  // opened, not the file: one.
  const Case cases[] = {
    { "", {}, {}, {} },
    { "callto:+49 30 1234567", { "call:+49 30 1234567" }, {}, {} },
    { "call:1001", { "call:1001" }, {}, {} },
    { "cmd:settings", { "setup" }, {}, {} },
    { "cmd:clear-history", { "clear-history" }, {}, {} },
    { "cmd:Menu", {}, {}, {} },
    { "cmd:unknown", {}, {}, {} },
    { "script:alert(1)", {}, {}, {} },
    { "exec:\"" + programText + "\" --gtest_list_tests", {}, { Wide("\"" + programText + "\" --gtest_list_tests") }, {} },
    { "exec:" + programText, {}, {}, {} },
    { "exec:\"C:\\no\\such\\program.exe\"", {}, {}, {} },
    { "exec:\"setup_tests.exe\"", {}, {}, {} },
    { "https://127.0.0.1/balance", {}, {}, { L"https://127.0.0.1/balance" } },
    { "file:///c:/windows/system32/cmd.exe", {}, {}, {} },
  };
  for (const Case & test : cases) {
    SCOPED_TRACE(test.action);
    // A fresh recorder per case limits Started and Opened to this case's launches.
    RecordingLaunchers recorder;
    // The window's call log is shared by every case, so it is emptied before each one.
    window.calls.clear();
    runner.ExecuteAction(test.action.c_str());
    EXPECT_EQ(test.window, window.calls);
    EXPECT_EQ(test.started, recorder.Started());
    if (!test.opened.empty()) {
      // Web addresses open on another thread, so the test polls until the recorder sees one
      // instead of checking at once.
      EXPECT_TRUE(WaitUntil([&] { return !recorder.Opened().empty(); }));
    } else {
      Sleep(50); // a shell thread, if one were started, has had its chance
    }
    EXPECT_EQ(test.opened, recorder.Opened());
    if (!test.started.empty()) {
      // A started program runs with the executable's folder as its working directory.
      EXPECT_EQ(ExecutableFolder(), recorder.lastDirectory);
    }
  }
}

TEST_F(ActionRunnerTest, MenuRunsTheChosenEntrysAction)
{
  window.menuChoice = "call:42";
  runner.ExecuteAction("cmd:menu");
  // The menu shows first, then the chosen entry's action runs through the same runner; an empty
  // choice runs nothing more.
  EXPECT_EQ((Calls{ "menu", "call:42" }), window.calls);
  window.calls.clear();
  window.menuChoice = "";
  runner.ExecuteAction("cmd:menu");
  EXPECT_EQ(Calls{ "menu" }, window.calls);
}

TEST_F(ActionRunnerTest, LoginRegistersANewAccountAndKeepsAnUnchangedOne)
{
  Store().SetString("SIP", "SipRegistrarAddress", "127.0.0.1");
  Settings::Instance()->SetAccount("1000");
  Settings::Instance()->SetAccountPassword("pw1000");
  // The input step is queued before ExecuteAction because the login dialog is modal; it types the
  // account unless null and presses the given button. Clearing the engine first leaves only this
  // login's requests in its log.
  auto login = [&](const wchar_t * account, int button) {
    ActionQueue actions;
    actions.PostAfterInput([&] {
      HWND dialog = GetActiveWindow();
      if (account != nullptr)
        SetDlgItemTextW(dialog, IDC_ACCOUNT, account);
      SendMessageW(dialog, WM_COMMAND, WPARAM(button), 0);
    });
    engine.Clear();
    runner.ExecuteAction("cmd:login");
  };
  struct Case
  {
    const char * what;
    unsigned registrations;
    const wchar_t * account;
    int button;
    Calls requests;
  };
  // Cancel sends nothing; OK with the stored account registers only when the engine has no
  // registration; a new account unregisters the old one first. The last field of each request
  // follows the registrar port setting, 0 here since none is stored.
  const Case cases[] = {
    { "cancelled", 1, L"1001", IDCANCEL, {} },
    { "unchanged while registered", 1, nullptr, IDOK, {} },
    { "unchanged while not registered", 0, nullptr, IDOK, { "register:127.0.0.1|1000|1000|pw1000||0" } },
    { "new account while registered", 1, L"1001", IDOK,
      { "unregister:127.0.0.1|1000|0", "register:127.0.0.1|1001|1001|pw1000||0" } },
  };
  for (const Case & test : cases) {
    SCOPED_TRACE(test.what);
    // Reset before each case, since an accepted new account is stored.
    Settings::Instance()->SetAccount("1000");
    engine.registrations = test.registrations;
    login(test.account, test.button);
    EXPECT_EQ(test.requests, engine.Calls());
  }
  // Only the last case accepts 1001, so that is the account left stored.
  EXPECT_EQ("1001", std::string(Settings::Instance()->GetAccount()));
}
