// The phone program itself, started as its own processes from installation
// folders of the test's: one phone per folder (a second start brings the
// first forward and ends), two folders side by side, and the close message
// of another process ending a phone through its exit path.
#include "common/test_paths.h"
#include "common/wait_until.h"
#include "gui/gui_test_support.h"
#include "tools/demo-driver/ProcessWindow.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

const wchar_t MainWindowTitle[] = L"Varnel Phone";
const wchar_t CommandWindowClass[] = L"QuorbellApi";

std::wstring Wide(const std::string & text)
{
  return std::wstring(text.begin(), text.end());
}

bool WaitFor(const std::function<bool()> & condition)
{
  return WaitUntil([&] {
    if (condition())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return false;
  });
}

// One installation: the program with its files in a folder of its own and
// a settings store with an account whose registrar never answers, so that
// no login question stops the start.
class Installation
{
  public:
    explicit Installation(const std::wstring & name)
    {
      const std::string root = WindowsPathOf(APP_PROGRAM_DIR);
      folder = Wide(WindowsPathOf(APP_WORK_DIR)) + L"\\" + name;
      CreateDirectoryW(folder.c_str(), nullptr);
      for (const wchar_t * file : { L"Varnel.exe", L"logo.bmp", L"ringin.wav", L"callstart.wav", L"calldrop.wav" })
        CopyFileW((Wide(root) + L"\\" + file).c_str(), (folder + L"\\" + file).c_str(), FALSE);
      const std::wstring ini = folder + L"\\Varnel.INI";
      DeleteFileW(ini.c_str());
      const wchar_t * const settings[][3] = {
        { L"SIP", L"SipRegistrarLogin", L"1000" },          { L"SIP", L"SipRegistrarAddress", L"127.0.0.1:9" },
        { L"SIP", L"SipProxyAddress", L"127.0.0.1:9" },     { L"Main", L"CheckForUpdate", L"0" },
        { L"Main", L"WarnAboutMinimize", L"0" },            { L"Main", L"MinimizeInsteadClosing", L"1" },
      };
      for (const auto & setting : settings)
        WritePrivateProfileStringW(setting[0], setting[1], setting[2], ini.c_str());
    }

    // Starts the program; false when it could not be started.
    bool Start(PROCESS_INFORMATION & started) const
    {
      STARTUPINFOW startup = {};
      startup.cb = sizeof(startup);
      std::wstring command = L"\"" + folder + L"\\Varnel.exe\"";
      return CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                            &started) != FALSE;
    }

  private:
    std::wstring folder;
};

// A running phone, ended through the close message when the test did not.
class Phone
{
  public:
    explicit Phone(const Installation & installation)
    {
      started = installation.Start(process);
      if (started)
        WaitFor([this] { return (window = FindWindowOf(process.dwProcessId, nullptr, MainWindowTitle)) != nullptr; });
    }

    ~Phone()
    {
      if (!started)
        return;
      if (!Ended(0)) {
        Close();
        if (!Ended(WaitLimitMs))
          TerminateProcess(process.hProcess, 1);
      }
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }

    bool IsRunning() const { return started && window != nullptr && !Ended(0); }
    HWND MainWindow() const { return window; }

    // The command window, which answers other programs and a second start.
    // It comes with a thread of its own, shortly after the main window.
    HWND CommandWindow() const
    {
      HWND commands = nullptr;
      WaitFor([&] { return (commands = FindWindowOf(process.dwProcessId, CommandWindowClass, nullptr)) != nullptr; });
      return commands;
    }

    // The close message, as another program sends it to the phone's
    // command window.
    bool Close() const
    {
      HWND commands = CommandWindow();
      return commands != nullptr && PostMessageW(commands, RegisterWindowMessageW(L"Varnel_Close"), 0, 0) != FALSE;
    }

    bool Ended(int milliseconds) const
    {
      return WaitForSingleObject(process.hProcess, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0;
    }

    DWORD ExitCode() const
    {
      DWORD code = STILL_ACTIVE;
      GetExitCodeProcess(process.hProcess, &code);
      return code;
    }

  private:
    PROCESS_INFORMATION process = {};
    bool started = false;
    HWND window = nullptr;
};

TEST(Program, ASecondStartBringsTheFirstForwardAndEnds)
{
  const Installation installation(L"single");
  Phone first(installation);
  ASSERT_TRUE(first.IsRunning());
  // The first answers a second start once its command window is there.
  ASSERT_NE(first.CommandWindow(), nullptr);
  // In the tray: the close button hides it.
  PostMessageW(first.MainWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(first.MainWindow()) == FALSE; }));

  PROCESS_INFORMATION second = {};
  ASSERT_TRUE(installation.Start(second));
  EXPECT_EQ(WaitForSingleObject(second.hProcess, WaitLimitMs), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(second.hThread);
  CloseHandle(second.hProcess);
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(first.MainWindow()) != FALSE; }));
  EXPECT_TRUE(first.IsRunning());
}

TEST(Program, PhonesOfTwoFoldersRunSideBySideAndEndByTheCloseMessage)
{
  const Installation one(L"one"), two(L"two");
  Phone first(one);
  ASSERT_TRUE(first.IsRunning());
  Phone second(two);
  ASSERT_TRUE(second.IsRunning());
  EXPECT_TRUE(first.IsRunning());

  ASSERT_TRUE(second.Close());
  EXPECT_TRUE(second.Ended(WaitLimitMs));
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_TRUE(first.IsRunning());
  ASSERT_TRUE(first.Close());
  EXPECT_TRUE(first.Ended(WaitLimitMs));
  EXPECT_EQ(first.ExitCode(), 0u);
}

} // namespace
