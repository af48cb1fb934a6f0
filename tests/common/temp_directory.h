// Test helper: a fresh directory under the temporary directory, removed with
// its files at the end of its scope.
#pragma once

#include "pbase/core/platform.h"

#include <string>

class TempDirectory
{
  public:
    TempDirectory()
    {
      char temp[MAX_PATH];
      // GetTempPathA answers the path with a trailing backslash, so the name is appended directly.
      GetTempPathA(sizeof(temp), temp);
      // The process id keeps concurrent test programs apart and the serial keeps one program's
      // directories apart, e.g. test1234_1, then test1234_2.
      static int serial = 0;
      m_path = std::string(temp) + "test" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
      CreateDirectoryA(m_path.c_str(), nullptr);
    }

    ~TempDirectory()
    {
      WIN32_FIND_DATAA entry;
      // Each entry directly inside is deleted first because RemoveDirectoryA removes only an empty
      // directory; the "." and ".." entries just fail to delete.
      HANDLE find = FindFirstFileA((m_path + "\\*").c_str(), &entry);
      if (find != INVALID_HANDLE_VALUE) {
        do
          DeleteFileA((m_path + "\\" + entry.cFileName).c_str());
        while (FindNextFileA(find, &entry));
        FindClose(find);
      }
      RemoveDirectoryA(m_path.c_str());
    }

    // Copies are forbidden: two objects would remove the same directory.
    TempDirectory(const TempDirectory &) = delete;
    TempDirectory & operator=(const TempDirectory &) = delete;

    const std::string & Path() const { return m_path; }
    std::string File(const std::string & name) const { return m_path + "\\" + name; }

  private:
    std::string m_path;
};
