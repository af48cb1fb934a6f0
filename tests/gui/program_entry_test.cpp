#include "gui/ProgramEntry.h"

#include "common/child_program.h"
#include "common/temp_directory.h"
#include "common/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string WindowsPath(std::string hostPath)
{
  for (char & c : hostPath)
    c = c == '/' ? '\\' : c;
  return "Z:" + hostPath;
}

std::string ReadWholeFile(const std::string & path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The start routine in a child program beside the stand-in of the crash
// reporter's program.
class ProgramEntryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      char localData[MAX_PATH] = {};
      GetEnvironmentVariableA("LOCALAPPDATA", localData, MAX_PATH);
      report = std::string(localData) + "\\Quorbell\\Varnel\\Errorlog.txt";
      DeleteFileA(report.c_str());
      ASSERT_TRUE(CopyFileA(WindowsPath(GUI_ENTRY_CRASH_EXE).c_str(), folder.File("Entry.exe").c_str(), FALSE));
      ASSERT_TRUE(CopyFileA(WindowsPath(CRASH_REPORT_STUB_EXE).c_str(), folder.File("CrashReport.exe").c_str(),
                            FALSE));
      // Without Wine's slow debug-help library: no dump, the report only.
      HKEY key = nullptr;
      if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\Entry.exe\\DllOverrides", 0, nullptr, 0,
                          KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key, "dbghelp", 0, REG_SZ, reinterpret_cast<const BYTE *>(""), 1);
        RegCloseKey(key);
      }
    }

    DWORD Run(const char * mode)
    {
      return RunChildProgram("\"" + folder.File("Entry.exe") + "\" " + mode, folder.Path().c_str());
    }

    TempDirectory folder;
    std::string report;
};

} // namespace

TEST_F(ProgramEntryTest, TheLifeCyclesResultIsTheExitCode)
{
  EXPECT_EQ(7u, Run("normal"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(report.c_str()));
}

TEST_F(ProgramEntryTest, ACrashInStartUpIsReported)
{
  DWORD exitCode = Run("crash");
  std::string text = ReadWholeFile(report);
  EXPECT_EQ(0u, text.find("Entry caused an Access Violation")) << text.substr(0, 200);
#if defined(__i386__)
  // The frame caught it: the report names the start routine, and the
  // program ends with 0.
  EXPECT_EQ(0u, exitCode);
  EXPECT_NE(std::string::npos, text.find("Exception handler called in ExceptionAttacher - AfxWinMain."));
#else
  // The 64-bit build has no frame: the process's filter reports it.
  EXPECT_EQ(DWORD(EXCEPTION_ACCESS_VIOLATION), exitCode);
  EXPECT_NE(std::string::npos, text.find("Exception handler called in UnhandledException."));
#endif
}

TEST(ProgramEntryFilterTest, TheDialledGroupIsNamed)
{
  EXPECT_STREQ(L"Dialed", DialedCallsGroup);
}
