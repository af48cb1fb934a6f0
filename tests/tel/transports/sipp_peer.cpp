#include "tel/transports/sipp_peer.h"

#include "tel/transports/transport_test_support.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

namespace transport_test {

namespace {

// sipp stops by itself after this many seconds, whatever happens.
constexpr int LifetimeSeconds = 30;

// Wine's own export that names a Windows path as the Unix path behind it.
std::string UnixPath(const std::string & windowsPath)
{
  typedef char * (CDECL * UnixFileName)(LPCWSTR);
  const auto convert = reinterpret_cast<UnixFileName>(
    reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr)
    return std::string();
  std::wstring wide(windowsPath.begin(), windowsPath.end());
  char * unix = convert(wide.c_str());
  if (unix == nullptr)
    return std::string();
  std::string result(unix);
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

std::string ScratchFolder()
{
  static std::atomic<int> count{0};
  char temp[MAX_PATH];
  GetTempPathA(sizeof(temp), temp);
  std::ostringstream name;
  name << temp << "tel-sipp-" << GetCurrentProcessId() << '-' << ++count;
  CreateDirectoryA(name.str().c_str(), nullptr);
  return name.str();
}

bool FileExists(const std::string & path)
{
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFile(const std::string & path)
{
  std::ifstream file(path.c_str());
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

} // namespace

std::string SippPeer::Scenario(const char * name)
{
  return std::string(TEL_TRANSPORT_TEST_DATA) + "/" + name;
}

SippPeer::SippPeer(const std::string & arguments)
  : folder(ScratchFolder())
  , unixFolder(UnixPath(folder))
{
  if (unixFolder.empty())
    return;

  PortBlock control(PortBlock::Udp, 1);
  PortBlock media(PortBlock::Udp, 4);
  control.Release();
  media.Release();

  std::ostringstream script;
  script << "cd '" << unixFolder << "' && timeout " << LifetimeSeconds << " sipp " << arguments
         << " -nostdin -cp " << control.First() << " -mp " << media.First()
         << " >sipp.log 2>&1; echo $? >exit.tmp; mv exit.tmp exit";
  std::string command = "/bin/sh -c \"" + script.str() + "\"";

  STARTUPINFOA startup = STARTUPINFOA();
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = PROCESS_INFORMATION();
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  if (started) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

SippPeer::~SippPeer()
{
  WaitForExit();
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

int SippPeer::WaitForExit(PInt64 milliseconds)
{
  if (!started || exitCode >= 0)
    return exitCode;
  // A Unix child cannot be waited on through its Windows handle: its
  // script leaves the exit code in a file.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  const std::string exitFile = folder + "\\exit";
  while (!FileExists(exitFile)) {
    if (std::chrono::steady_clock::now() >= end)
      return -1;
    Sleep(50);
  }
  std::istringstream(ReadFile(exitFile)) >> exitCode;
  return exitCode;
}

std::string SippPeer::Output() const
{
  return ReadFile(folder + "\\sipp.log");
}

} // namespace transport_test
