// Test helper: a directory of the test's own beside the test program, removed
// with its files at the end of the scope, and the host programs (sox) run on
// the files in it.
#ifndef TESTS_PBASE_AUDIO_SCRATCH_DIRECTORY_H
#define TESTS_PBASE_AUDIO_SCRATCH_DIRECTORY_H

#include "pbase/core/string/pstring.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

class ScratchDirectory
{
  public:
    explicit ScratchDirectory(const std::string & name)
    {
      char program[MAX_PATH];
      const DWORD length = GetModuleFileNameA(nullptr, program, sizeof(program));
      std::filesystem::path directory = std::filesystem::path(std::string(program, length)).parent_path();
      path = directory / "scratch" / (name + "-" + std::to_string(GetCurrentProcessId()));
      std::filesystem::remove_all(path);
      std::filesystem::create_directories(path);
    }

    ~ScratchDirectory()
    {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }

    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory & operator=(const ScratchDirectory &) = delete;

    // The Windows path of a file in the directory.
    PString File(const std::string & name) const { return (path / name).string().c_str(); }

    // The same file as the host (outside Wine) names it.
    std::string HostFile(const std::string & name) const
    {
      typedef char * (CDECL * UnixName)(LPCWSTR);
      const UnixName unixName = reinterpret_cast<UnixName>(
          reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
      if (unixName == nullptr)
        return std::string();
      char * converted = unixName((path / name).wstring().c_str());
      if (converted == nullptr)
        return std::string();
      std::string result(converted);
      HeapFree(GetProcessHeap(), 0, converted);
      return result;
    }

    void Write(const std::string & name, const std::string & bytes) const
    {
      std::ofstream(path / name, std::ios::binary) << bytes;
    }

    std::string Contents(const std::string & name) const
    {
      std::ifstream file(path / name, std::ios::binary);
      std::ostringstream bytes;
      bytes << file.rdbuf();
      return bytes.str();
    }

    // Runs a host shell command line in the directory and answers its exit
    // status, or -1 when it did not finish within a minute. Wine starts host
    // programs without waiting for them or passing their status back, so the
    // command leaves its status in a file. The command must not contain '"'.
    int RunOnHost(const std::string & command) const
    {
      const std::string status = HostFile("status");
      const std::string pending = status + ".pending";
      std::filesystem::remove(path / "status");
      std::string line = "/bin/sh -c \"cd '" + HostFile("") + "' && (" + command + "); echo $? > '" + pending +
                         "' && mv '" + pending + "' '" + status + "'\"";

      STARTUPINFOA startup = {};
      startup.cb = sizeof(startup);
      PROCESS_INFORMATION process = {};
      if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);

      for (int waited = 0; waited < 60000; waited += 10) {
        if (std::filesystem::exists(path / "status")) {
          int code = -1;
          std::ifstream(path / "status") >> code;
          return code;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return -1;
    }

  private:
    std::filesystem::path path;
};

#endif // TESTS_PBASE_AUDIO_SCRATCH_DIRECTORY_H
