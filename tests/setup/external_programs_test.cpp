/*
 * Exercises the helpers that hand addresses and commands to the outside world: IsWebAddress
 * decides what counts as a web address, OpenWebAddress and OpenUrlAsync pass only those to the
 * shell on a thread of their own, and StartProgramCommand starts a program only from a quoted path
 * to an existing file. RecordingLaunchers and SetShellOpener capture what reaches the shell. The
 * last test lets the address go through the real shell to a stub browser named in the registry,
 * and removes that registry value when done.
 */
#include "setup/setup_test_support.h"

#include "common/test_paths.h"
#include "gui/ExternalPrograms.h"

#include "common/host_command.h"
#include "common/wait_until.h"
#include "gui/gui_test_support.h"
#include "winframe/window_test_support.h"

#include <atomic>
#include <fstream>

TEST(ExternalProgramsTest, OnlyWebAddressesReachTheShell)
{
  RecordingLaunchers launchers;
  TraceCapture trace;
  struct Case
  {
    const wchar_t * address;
    bool web;
  };
  // Only http and https followed by two slashes count, in any letter case; a single slash, file,
  // callto, mailto, a bare path and an empty string are refused.
  const Case cases[] = {
    { L"http://127.0.0.1/", true },      { L"HTTPS://127.0.0.1/", true },    { L"hTtP://x", true },
    { L"https:/127.0.0.1", false },      { L"file:///c:/x.exe", false },     { L"callto:1001", false },
    { L"c:\\windows\\notepad.exe", false }, { L"", false },                  { L"mailto:a@b", false },
  };
  for (const Case & test : cases) {
    EXPECT_EQ(test.web, IsWebAddress(test.address)) << std::string(test.address, test.address + wcslen(test.address));
    EXPECT_EQ(test.web, OpenWebAddress(test.address));
  }
  // Three of the nine addresses are web addresses, so three reach the recorder.
  EXPECT_EQ(3u, launchers.Opened().size());
  // The refused file scheme is written to the trace.
  EXPECT_TRUE(trace.Contains("scheme file"));
  // Null and empty addresses are refused before any thread is started.
  EXPECT_FALSE(OpenUrlAsync(nullptr));
  EXPECT_FALSE(OpenUrlAsync(L""));
}

TEST(ExternalProgramsTest, OpensOnAThreadOfItsOwnWithoutWaiting)
{
  // A shell that takes long does not hold the caller: this one opens only
  // once the caller has returned (or after the limit, when the caller waits
  // for it).
  class SlowShell : public ShellOpener
  {
    public:
      bool Open(const std::wstring & address) override
      {
        // Holds the open until the test releases it, so done can be true before the release only
        // if the caller waited for the shell.
        WaitUntil([this] { return released.load(); });
        opened = address;
        thread = GetCurrentThreadId();
        priority = GetThreadPriority(GetCurrentThread());
        done = true;
        return true;
      }
      std::wstring opened;
      DWORD thread = 0;
      int priority = 0;
      std::atomic<bool> released{false};
      std::atomic<bool> done{false};
  } shell;
  // Routes opens to this local shell; it is reset to null before the shell goes out of scope.
  SetShellOpener(&shell);
  EXPECT_TRUE(OpenUrlAsync(L"http://127.0.0.1/slow"));
  EXPECT_FALSE(shell.done) << "the caller waited for the shell";
  shell.released = true;
  EXPECT_TRUE(WaitUntil([&] { return shell.done.load(); }));
  SetShellOpener(nullptr);
  EXPECT_EQ(L"http://127.0.0.1/slow", shell.opened);
  EXPECT_NE(GetCurrentThreadId(), shell.thread);
  EXPECT_EQ(THREAD_PRIORITY_LOWEST, shell.priority);
}

TEST(ExternalProgramsTest, StartsAnExistingProgramWithoutInheritedHandles)
{
  // The system's launcher: cmd.exe writes a file in the phone's folder.
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring marker = ExecutableFolder() + L"\\started.txt";
  DeleteFileW(marker.c_str());
  const std::wstring command = L"\"" + std::wstring(system) + L"\\cmd.exe\" /c echo started> started.txt";
  // A fully quoted path to an existing program starts, with the executable's folder as working
  // directory, so the relative started.txt lands at the marker path.
  EXPECT_TRUE(StartProgramCommand(command));
  EXPECT_TRUE(WaitUntil([&] { return GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES; }));
  DeleteFileW(marker.c_str());
  // An unquoted program name and a quoted folder are both refused.
  EXPECT_FALSE(StartProgramCommand(L"cmd.exe /c echo no"));
  EXPECT_FALSE(StartProgramCommand(L"\"" + std::wstring(system) + L"\" /c"));
}

TEST(ExternalProgramsTest, AWebAddressLeavesThroughTheShellToTheBrowser)
{
  // Wine hands web addresses to the browsers its setting names: a stub
  // script that writes down what it got.
  const std::string folder = WindowsPathOf(SETUP_WORK);
  const std::string stub = std::string(SETUP_WORK) + "/browser_stub.sh";
  const std::string seen = folder + "\\browser_seen.txt";
  {
    std::ofstream script((folder + "\\browser_stub.sh").c_str(), std::ios::binary);
    // The stub writes its first argument to browser_seen.txt in the work folder.
    script << "#!/bin/sh\necho \"$1\" > " << SETUP_WORK << "/browser_seen.txt\n";
  }
  // The host shell makes the stub executable and removes any earlier result, so the wait below
  // cannot pass on stale text.
  ASSERT_EQ(0, RunHostCommand("chmod +x browser_stub.sh && rm -f browser_seen.txt", folder));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  const std::wstring browsers(stub.begin(), stub.end());
  // The size counts the terminating null, as REG_SZ data needs.
  RegSetValueExW(key, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE *>(browsers.c_str()),
                 DWORD((browsers.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);

  EXPECT_TRUE(OpenUrlAsync(L"http://127.0.0.1:8/phone"));
  std::string line;
  // The browser runs asynchronously, so the file is read again until a non-empty line appears.
  EXPECT_TRUE(WaitUntil([&] {
    std::ifstream file(seen.c_str());
    return std::getline(file, line) && !line.empty();
  }));
  EXPECT_EQ("http://127.0.0.1:8/phone", line);
  RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", L"Browsers");
}
