// Stands in for the crash reporter's program: appends its command line as
// one line to "CrashReport.log" in its own folder.
#include <windows.h>

int main()
{
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  while (length > 0 && path[length - 1] != '\\')
    --length;
  lstrcpyA(path + length, "CrashReport.log");
  HANDLE log = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE)
    return 1;
  const char * commandLine = GetCommandLineA();
  DWORD written = 0;
  WriteFile(log, commandLine, DWORD(lstrlenA(commandLine)), &written, nullptr);
  WriteFile(log, "\r\n", 2, &written, nullptr);
  CloseHandle(log);
  return 0;
}
