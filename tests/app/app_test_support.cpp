/*
 * Prepares the settings store, the work folder and the skin library once per suite, and gives the
 * main-window tests a message pump. PumpUntil drains the thread's queue through PumpOnce, which
 * first offers each message meant for the window made by MainWindowTest::Open (held in
 * pumpedWindow) to that window's PreTranslateMessage, as the phone's modal loop would. The
 * screenshot watchers share one PendingAnswer slot and run as thread timers, so they fire only
 * while some loop on this thread dispatches messages. A second watcher call overwrites the slot
 * before the first one has fired.
 */
#include "app/app_test_support.h"

#include "common/test_main.h"
#include "common/test_paths.h"
#include "gui/gui_test_support.h"
#include "gui/resource.h"
#include "phone/Settings.h"
#include "skin/lib/skin_lib.h"
#include "tel/call/call_doubles.h"

#include "pbase/core/config.h"
#include "pbase/core/thread/process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace app_test {

namespace {

PString IniPath()
{
  // The store is an INI file in the running program's folder, named after the program's title with
  // ".INI" added.
  const PFilePath & exe = PProcess::Current().GetFile();
  return exe.GetDirectory() + exe.GetTitle() + ".INI";
}

void EmptyStore()
{
  std::remove(IniPath());
  // Opening with "w" truncates, so the store is left empty even when the removal failed; when
  // fopen fails too, nothing is written.
  FILE * file = std::fopen(IniPath(), "w");
  if (file != nullptr)
    std::fclose(file);
}

// The work folder stands for the program folder: the window loads
// "skins\<name>.smf", "skin.smf" and "logo.bmp" relative to it.
void SetUpSuite()
{
  EmptyStore();
  TestSound::Register();
  const std::string work = WindowsPathOf(APP_PLAIN_SKIN);
  // The work folder is the plain test skin's own folder: everything before the last backslash of
  // its path.
  const std::string folder = work.substr(0, work.rfind('\\'));
  SetCurrentDirectoryA(folder.c_str());
  // The failure of CreateDirectoryA when "skins" already exists from an earlier run is ignored;
  // CopyFileA with FALSE overwrites earlier copies.
  CreateDirectoryA("skins", nullptr);
  CopyFileA(work.c_str(), "skins\\plain.smf", FALSE);
  CopyFileA(WindowsPathOf(APP_LOGO_FILE).c_str(), "logo.bmp", FALSE);
  // Started last, once the copies are in the work folder.
  SkinLibStartup(GetModuleHandleW(nullptr));
}

// A namespace-scope object, so SetUpSuite is handed to TestSuiteSetUp during static
// initialisation.
const TestSuiteSetUp setUpSuite(&SetUpSuite);

// Takes one message of the thread, for any window or none; false when the queue is empty, which
// stops the caller's draining loop.
bool PumpOnce(CWnd * window)
{
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    return false;
  // The window's destruction ends the phone's modal loop with WM_QUIT; the
  // tests' pump has no loop to end.
  if (msg.message == WM_QUIT)
    return true;
  // Only messages for the pumped window or one of its descendants at any depth go through its
  // pre-translation, and only while it still has a handle; a consumed message is neither
  // translated nor dispatched.
  if (window != nullptr && window->GetSafeHwnd() != nullptr &&
      (msg.hwnd == window->GetSafeHwnd() || IsChild(window->GetSafeHwnd(), msg.hwnd)) &&
      window->PreTranslateMessage(&msg))
    return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

// Set by Open and cleared in the destructor before the last pump, so PumpOnce never calls into a
// deleted window.
CWnd * pumpedWindow = nullptr;

} // namespace

void SetSetting(const char * section, const char * key, const PString & value)
{
  PConfig(PConfig::Application, "Varnel", "Quorbell").SetString(section, key, value);
}


PString GetSetting(const char * section, const char * key)
{
  return PConfig(PConfig::Application, "Varnel", "Quorbell").GetString(section, key, PString());
}


std::string Registrar()
{
  const char * value = std::getenv("PBASE_TEST_SIP");
  return value != nullptr ? value : "";
}


std::string BaresipControl()
{
  const char * value = std::getenv("PBASE_TEST_BARESIP_CTRL");
  return value != nullptr ? value : "";
}


// Drains every queued message, then tests the condition, then the deadline, so the condition is
// checked at least once even for 0 ms. Example: PumpFor(0) drains once, finds false and returns
// once the clock has passed the start. Between rounds the thread waits up to 20 ms, or less when
// input arrives.
bool PumpUntil(const std::function<bool()> & condition, int milliseconds)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    while (PumpOnce(pumpedWindow)) {
    }
    if (condition())
      return true;
    if (std::chrono::steady_clock::now() > end)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}


void PumpFor(int milliseconds)
{
  PumpUntil([] { return false; }, milliseconds);
}


MainWindowTest::MainWindowTest()
{
  // Emptied first, so keys written by the previous test are gone before these are set.
  EmptyStore();
  SetSetting("Audio", "SoundPlayDevice", TestSound::SpeakerA);
  SetSetting("Audio", "SoundRecordDevice", TestSound::MicA);
  // No registrar unless a test names one: nothing leaves the machine.
  SetSetting("SIP", "SipRegistrarAddress", "127.0.0.1:9");
  SetSetting("SIP", "SipProxyAddress", "127.0.0.1:9");
  SetSetting("Main", "CheckForUpdate", "0");
  // Without an account the engine sends no registration: tests that name
  // the registrar set one.
  Settings::Instance()->SetAccount(PString());
  Settings::Instance()->SetAccountPassword(PString());
}


MainWindowTest::~MainWindowTest()
{
  // Closes through the exit path only when a window still exists; a failed close is reported, but
  // the object is deleted all the same.
  if (window != nullptr && window->GetSafeHwnd() != nullptr) {
    EXPECT_TRUE(Close());
  }
  window.reset();
  pumpedWindow = nullptr;
  // Drains what the destroyed window left queued, now without pre-translation.
  PumpFor(0);
}


void MainWindowTest::Open()
{
  window.reset(new TestWindow);
  // Set before Create, so that pumping done once the window exists goes through its
  // pre-translation.
  pumpedWindow = window.get();
  // On failure, ASSERT_TRUE leaves only Open; the calling test goes on unless it checks for a
  // fatal failure.
  ASSERT_TRUE(window->Create(IDD_MAIN));
  // Runs the messages posted during the window's initialisation.
  PumpFor(0);
}


bool MainWindowTest::Close()
{
  window->ExitApplicationNow();
  // False when the window still exists after WaitLimitMs.
  return PumpUntil([this] { return window->GetSafeHwnd() == nullptr; });
}


std::wstring MainWindowTest::Text(int id) const
{
  return window->GetDlgItemText(id);
}


bool MainWindowTest::Visible(int id) const
{
  // Uses the system's calls; a control counts as visible only when it and all its ancestors are
  // visible.
  return IsWindowVisible(GetDlgItem(window->GetSafeHwnd(), id)) != FALSE;
}


void MainWindowTest::Shoot(const char * name) const
{
  ShootWindow(window->GetSafeHwnd(), name);
}


void ShootWindow(HWND window, const char * name)
{
  RECT rect = {};
  GetWindowRect(window, &rect);
  ShootScreen(name, rect);
}


void ShootScreen(const char * name, const RECT & rect)
{
  ::ShootScreen(WindowsPathOf(APP_SCREENSHOTS), name, rect);
}


namespace {

// One slot shared by both watchers; mainWindow stays null for the menu watcher.
struct PendingAnswer
{
  HWND mainWindow = nullptr;
  std::string name;
  int button = 0;
};
PendingAnswer pendingAnswer;

// The question is the active dialog of the thread while its modal loop runs.
void CALLBACK AnswerWhenShown(HWND, UINT, UINT_PTR timer, DWORD)
{
  // "#32770" is the system's dialog class, and the main window is excluded because it may be one
  // as well. A class name longer than the 16-character buffer is cut off and then never matches.
  const HWND dialog = GetActiveWindow();
  wchar_t className[16] = {};
  if (dialog == nullptr || dialog == pendingAnswer.mainWindow || GetClassNameW(dialog, className, 16) == 0 ||
      lstrcmpW(className, L"#32770") != 0)
    return;
  // Killed first, so a later tick cannot shoot or answer a second time.
  KillTimer(nullptr, timer);
  // RDW_UPDATENOW with RDW_ALLCHILDREN paints the dialog and its controls before the picture is
  // taken.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT rect = {};
  GetWindowRect(dialog, &rect);
  ShootScreen(pendingAnswer.name.c_str(), rect);
  // Posted, so that the answer is handled by the dialog's own modal loop after this callback
  // returns.
  PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(pendingAnswer.button), 0);
}

void CALLBACK CloseWhenShown(HWND, UINT, UINT_PTR timer, DWORD)
{
  // "#32768" is the class of popup menus; such a window can exist while hidden, hence the
  // visibility test.
  const HWND menu = FindWindowW(L"#32768", nullptr);
  if (menu == nullptr || !IsWindowVisible(menu))
    return;
  KillTimer(nullptr, timer);
  RECT rect = {};
  GetWindowRect(menu, &rect);
  ShootScreen(pendingAnswer.name.c_str(), rect);
  // EndMenu ends the menu this thread is tracking, so the call that opened it can return.
  EndMenu();
}

} // namespace


UINT_PTR ShootAndCloseNextMenu(const char * name)
{
  pendingAnswer = { nullptr, name, 0 };
  // With no window, SetTimer ignores the 0 identifier and returns a new one; the watcher looks
  // every 500 ms.
  return SetTimer(nullptr, 0, 500, &CloseWhenShown);
}


UINT_PTR ShootAndAnswerNextDialog(HWND mainWindow, const char * name, int button)
{
  pendingAnswer = { mainWindow, name, button };
  return SetTimer(nullptr, 0, 500, &AnswerWhenShown);
}

} // namespace app_test
