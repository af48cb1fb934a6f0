/*
 * Runs Unix shell commands from a Windows program under Wine, talking to them only through files
 * in a shared directory. StartShell writes a script there and launches it through setsid /bin/sh
 * without waiting. RunHostCommand polls for a status file the script creates by rename, and on
 * time-out kills the script's process group by the pid it recorded. HostProcess starts a
 * long-lived command the same way, waits for its pid file, then checks it with kill -0 or ends its
 * group with TERM and then KILL.
 */
#include "common/host_command.h"

#include "pbase/core/platform.h"

#include <fstream>
#include <iterator>

namespace {

typedef char * (CDECL * UnixFileNameFunction)(const WCHAR *);

// Starts a shell script in the directory without waiting for it. The script
// goes through a file: the command line that Wine hands to a Unix program is
// split by rules of its own, which no quoting of a whole script survives.
bool StartShell(const std::string & name, const std::string & script, const std::string & directory)
{
  {
    // The inner block closes the file before the shell starts, so the script is complete on disk
    // when sh reads it.
    std::ofstream file(directory + "\\" + name, std::ios::binary);
    file << script << "\n";
    if (!file)
      return false;
  }
  std::string commandLine = "/usr/bin/setsid /bin/sh " + name;
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      directory.c_str(), &startup, &process))
    return false;
  if (process.hThread != nullptr)
    CloseHandle(process.hThread);
  if (process.hProcess != nullptr)
    CloseHandle(process.hProcess);
  return true;
}

bool FileExists(const std::string & path)
{
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Waits until the file exists; false when the time-out passed first.
bool WaitForFile(const std::string & path, unsigned timeoutMs)
{
  const DWORD start = GetTickCount();
  while (!FileExists(path)) {
    // Unsigned subtraction of tick counts stays correct when GetTickCount wraps around.
    if (GetTickCount() - start > timeoutMs)
      return false;
    Sleep(5);
  }
  return true;
}

std::string ReadFirstLine(const std::string & path)
{
  std::string line;
  std::ifstream file(path);
  std::getline(file, line);
  return line;
}

} // namespace

std::string HostPath(const std::string & windowsPath)
{
  static const UnixFileNameFunction unixFileName = reinterpret_cast<UnixFileNameFunction>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (unixFileName == nullptr)
    return std::string();
  std::wstring wide(windowsPath.begin(), windowsPath.end());
  char * unixName = unixFileName(wide.c_str());
  if (unixName == nullptr)
    return std::string();
  std::string result = unixName;
  // The Wine call answers a string allocated on the process heap, which the caller must free.
  HeapFree(GetProcessHeap(), 0, unixName);
  return result;
}

int RunHostCommand(const std::string & shellCommands, const std::string & directory, unsigned timeoutMs,
                   std::string * output)
{
  // Process id plus call serial keeps the file names apart across test processes sharing the
  // directory and across calls, for example .status1234_2.
  static int serial = 0;
  const std::string tag = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
  const std::string scriptName = ".command" + tag;
  const std::string statusName = ".status" + tag;
  const std::string pidFile = directory + "\\.pid" + tag;
  const std::string status = directory + "\\" + statusName;
  // Without an output request the command's output is appended to host.log and kept there.
  const std::string outputName = output != nullptr ? ".output" + tag : std::string("host.log");
  // setsid gives the command a process group of its own, so that a time-out
  // ends it and everything it started.
  const std::string script = "echo $$ >.pid" + tag + "\nexec >>" + outputName + " 2>&1\n(\n" + shellCommands +
                             "\n)\necho $? >" + statusName + ".tmp && mv " + statusName + ".tmp " + statusName;
  int result = -1;
  // The status is written under a temporary name and renamed, so WaitForFile never finds a
  // half-written status.
  if (StartShell(scriptName, script, directory)) {
    if (WaitForFile(status, timeoutMs)) {
      const std::string code = ReadFirstLine(status);
      // An empty status line leaves the result at -1.
      if (!code.empty())
        result = std::atoi(code.c_str());
    }
    else {
      // The pid written first by the script leads the group setsid made, so killing its negative
      // ends everything the command started.
      const std::string pid = ReadFirstLine(pidFile);
      if (!pid.empty())
        StartShell(scriptName + ".kill", "/bin/kill -KILL -- -" + pid, directory);
    }
  }
  if (output != nullptr) {
    std::ifstream file(directory + "\\" + outputName, std::ios::binary);
    output->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    file.close();
    DeleteFileA((directory + "\\" + outputName).c_str());
  }
  DeleteFileA(status.c_str());
  DeleteFileA(pidFile.c_str());
  DeleteFileA((directory + "\\" + scriptName).c_str());
  return result;
}

HostProcess::~HostProcess()
{
  Stop();
}

bool HostProcess::Start(const std::string & name, const std::string & shellCommand,
                        const std::string & directory)
{
  // Any earlier command is stopped first, so one object tracks at most one process.
  Stop();
  m_directory = directory;
  m_pidFile = directory + "\\" + name + ".pid";
  m_logFile = directory + "\\" + name + ".log";
  DeleteFileA(m_pidFile.c_str());
  // exec keeps the shell's pid, so the recorded pid is the command's own and leads its process
  // group.
  const std::string script = "exec >" + name + ".log 2>&1\necho $$ >" + name + ".pid.tmp && mv " +
                             name + ".pid.tmp " + name + ".pid\nexec " + shellCommand;
  if (!StartShell("." + name + ".sh", script, directory) || !WaitForFile(m_pidFile, 10000)) {
    // An empty pid file path is what IsRunning and Stop read as nothing running.
    m_pidFile.clear();
    return false;
  }
  return true;
}

bool HostProcess::IsRunning() const
{
  if (m_pidFile.empty())
    return false;
  const std::string pid = ReadFirstLine(m_pidFile);
  // kill -0 sends no signal; it only tests whether the pid exists.
  return !pid.empty() && RunHostCommand("kill -0 " + pid, m_directory, 10000) == 0;
}

void HostProcess::Stop()
{
  if (m_pidFile.empty())
    return;
  const std::string pid = ReadFirstLine(m_pidFile);
  if (!pid.empty())
    RunHostCommand("/bin/kill -TERM -- -" + pid + " 2>/dev/null; for i in $(seq 100); do kill -0 " + pid +
                   " 2>/dev/null || exit 0; sleep 0.05; done; /bin/kill -KILL -- -" + pid, m_directory, 15000);
  DeleteFileA(m_pidFile.c_str());
  m_pidFile.clear();
}
