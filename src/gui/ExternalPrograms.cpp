/*
 * Sends web addresses to the shell and command lines to new processes, after a check in each case.
 * OpenWebAddress accepts only http and https. StartProgramCommand accepts only a command line
 * whose quoted first token is an absolute path to an existing file. Both then call whichever
 * ShellOpener or ProgramLauncher is current; those are plain process-wide pointers, reset to the
 * system objects when given null. OpenUrlAsync copies the text to the heap and gives that copy to
 * a new thread, which opens it through OpenWebAddress and frees it.
 */
#include "gui/ExternalPrograms.h"

#include "winframe/trace.h"

#include <objbase.h>
#include <shellapi.h>

#include <cwctype>

namespace {

// The system opener, used unless SetShellOpener put another in place.
class SystemShellOpener : public ShellOpener
{
  public:
    bool Open(const std::wstring & address) override
    {
      // The shell may hand the address to COM-based handlers.
      const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      const HINSTANCE result = ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      // CoInitializeEx succeeds with both S_OK and S_FALSE, and each success needs a matching
      // CoUninitialize. A failure, such as a thread already in another apartment mode, must not be
      // balanced.
      if (SUCCEEDED(com))
        CoUninitialize();
      // ShellExecuteW reports success with a value above 32. Lower values are error codes.
      return reinterpret_cast<INT_PTR>(result) > 32;
    }
};

class SystemProgramLauncher : public ProgramLauncher
{
  public:
    bool Start(const std::wstring & commandLine, const std::wstring & directory) override
    {
      // CreateProcessW may write into its command-line buffer, so it gets a modifiable copy rather
      // than the const input.
      std::wstring writable = commandLine;
      STARTUPINFOW startup{};
      startup.cb = sizeof(startup);
      PROCESS_INFORMATION process{};
      if (!CreateProcessW(nullptr, &writable[0], nullptr, nullptr, FALSE, 0, nullptr,
                          directory.empty() ? nullptr : directory.c_str(), &startup, &process))
        return false;
      // No one waits for the process, so both handles are closed right away. The process keeps
      // running.
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      return true;
    }
};

SystemShellOpener systemShellOpener;
SystemProgramLauncher systemProgramLauncher;
// Both pointers start at the system objects. The setters below restore these when given null, so
// the pointers are never null.
ShellOpener * shellOpener = &systemShellOpener;
ProgramLauncher * programLauncher = &systemProgramLauncher;

bool StartsWithCaseless(const std::wstring & text, const wchar_t * prefix)
{
  for (size_t i = 0; prefix[i] != 0; ++i) {
    if (i >= text.size() || towlower(text[i]) != towlower(prefix[i]))
      return false;
  }
  return true;
}

bool IsAbsolutePath(const std::wstring & path)
{
  // Accepts a drive path such as "C:\x" or "C:/x". A bare "C:" or a relative "C:x" is rejected.
  const bool drive = path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  // Accepts a UNC-style start such as "\\server\..."; "\\" alone is too short.
  const bool share = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
  return drive || share;
}

bool IsExistingFile(const std::wstring & path)
{
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // True only for something that exists and is not a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

DWORD WINAPI OpenUrlThread(void * argument)
{
  if (argument == nullptr)
    return 1;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
  wchar_t * address = static_cast<wchar_t *>(argument);
  const bool opened = OpenWebAddress(address);
  // The thread owns the copy made by OpenUrlAsync and frees it whether or not the open succeeded.
  // The exit code is 0 when opened, 2 when refused or failed, and 1 for a null argument.
  delete[] address;
  return opened ? 0 : 2;
}

} // namespace

ShellOpener & CurrentShellOpener()
{
  return *shellOpener;
}


void SetShellOpener(ShellOpener * opener)
{
  shellOpener = opener != nullptr ? opener : &systemShellOpener;
}


ProgramLauncher & CurrentProgramLauncher()
{
  return *programLauncher;
}


void SetProgramLauncher(ProgramLauncher * launcher)
{
  programLauncher = launcher != nullptr ? launcher : &systemProgramLauncher;
}


bool IsWebAddress(const std::wstring & address)
{
  return StartsWithCaseless(address, L"http://") || StartsWithCaseless(address, L"https://");
}


bool OpenWebAddress(const std::wstring & address)
{
  if (!IsWebAddress(address)) {
    // Action texts are expanded templates that may carry credentials: only
    // the scheme is traced.
    const size_t colon = address.find(L':');
    // For L"mailto:x@y" the trace shows "mailto". When there is no colon, or the colon comes after
    // position 16, the trace shows "(none)", so a long text is never copied into it.
    const std::wstring scheme = colon != std::wstring::npos && colon <= 16 ? address.substr(0, colon) : L"(none)";
    winframe::Trace(2, "Shell\tRefused to open an address of the scheme " + winframe::ToUtf8(scheme) +
                         ": only http and https are opened");
    return false;
  }
  return CurrentShellOpener().Open(address);
}


bool OpenUrlAsync(const wchar_t * address)
{
  if (address == nullptr || *address == 0)
    return false;
  const size_t length = wcslen(address);
  // The copy includes the terminating null, hence length + 1 characters.
  wchar_t * copy = new wchar_t[length + 1];
  wmemcpy(copy, address, length + 1);
  HANDLE thread = CreateThread(nullptr, 0, &OpenUrlThread, copy, 0, nullptr);
  if (thread == nullptr) {
    // If no thread started, ownership never passed, so the copy is freed here.
    delete[] copy;
    return false;
  }
  // Only the handle is closed. The thread keeps running on its own.
  CloseHandle(thread);
  return true;
}


bool StartProgramCommand(const std::wstring & commandLine)
{
  // Finds the closing quote from position 1. For "\"C:\\Tools\\a.exe\" -x", close is 15 and
  // program is C:\Tools\a.exe. An unquoted line, or one with no closing quote, leaves program
  // empty, and that is refused below.
  const size_t close = commandLine.size() > 1 && commandLine[0] == L'"' ? commandLine.find(L'"', 1) : std::wstring::npos;
  const std::wstring program = close != std::wstring::npos ? commandLine.substr(1, close - 1) : std::wstring();
  if (!IsAbsolutePath(program) || !IsExistingFile(program)) {
    winframe::Trace(2, "Action\tRefused to start a command line that does not begin with the quoted absolute "
                       "path of an existing program");
    return false;
  }
  // The full original command line, arguments included, is passed on. The directory is the
  // executable's folder; when that is empty, the launcher passes null, so the new process starts
  // in the current folder.
  return CurrentProgramLauncher().Start(commandLine, ExecutableFolder());
}


std::wstring ExecutableFolder()
{
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // The string is built from the returned length, so a failed call (length 0) gives an empty
  // folder.
  std::wstring folder(path, length);
  const size_t separator = folder.find_last_of(L"\\/");
  // Cuts at the last backslash or slash: "C:\App\phone.exe" gives "C:\App".
  return separator != std::wstring::npos ? folder.substr(0, separator) : std::wstring();
}
