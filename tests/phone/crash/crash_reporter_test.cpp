/*
 * Checks the crash reporter's parts one by one and then as a whole. The text helpers are compared
 * with tables of exception codes and Windows versions. The report writer, stack dump and minidump
 * writer are given files and memory set up by each test, and ModuleVersionInfo is compared with
 * what the version API reads. The CrashReporterChild fixture copies the Example program into a
 * temporary folder, optionally puts the reporter stub beside it as CrashReport.exe, and runs it in
 * one crash mode. It then reads the Errorlog.txt, Crash.dmp and CrashReport.log that the run
 * leaves; the registry values set for the child are restored when the suite ends.
 */
#include "phone/CrashReporter.h"
#include "phone/ModuleVersionInfo.h"

#include "common/child_program.h"
#include "common/temp_directory.h"
#include "common/test_paths.h"
#include "common/wait_until.h"

#include <gtest/gtest.h>

#include <dbghelp.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

// Breakpoints that reached the test's own handler, which lets them pass
// (past the byte the dispatcher steps back for a breakpoint instruction).
LONG volatile breakpointsSeen = 0;

LONG WINAPI CountBreakpoint(EXCEPTION_POINTERS * exception)
{
  // Only breakpoints are counted; any other code goes on to later handlers.
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT)
    return EXCEPTION_CONTINUE_SEARCH;
  InterlockedIncrement(&breakpointsSeen);
#ifdef _WIN64
  // Rip on 64-bit builds, Eip on 32-bit: execution resumes at the address the exception record
  // gives.
  exception->ContextRecord->Rip = reinterpret_cast<ULONG_PTR>(exception->ExceptionRecord->ExceptionAddress);
#else
  exception->ContextRecord->Eip = reinterpret_cast<ULONG_PTR>(exception->ExceptionRecord->ExceptionAddress);
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

std::string ReadWholeFile(const std::string & path)
{
  // Binary mode keeps CR LF as written, which the line-end check and the exact text comparisons
  // rely on.
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

bool FileExists(const std::string & path)
{
  // Any failure to read the attributes counts as a missing file.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every line of a report ends with CR LF.
bool HasOnlyCrLfLineEnds(const std::string & text)
{
  // A '\n' at index 0, or after anything but '\r', fails; an empty text and a lone '\r' pass.
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      return false;
  return true;
}

// The report's text through a writer into a file.
template <typename Writing>
std::string WrittenText(Writing write)
{
  TempDirectory folder;
  const std::string path = folder.File("out.txt");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // One static writer serves every test and is attached to each new file in turn; Flush runs
  // before CloseHandle so that buffered text reaches the file.
  static CrashReportWriter writer;
  writer.Attach(file);
  write(writer);
  writer.Flush();
  CloseHandle(file);
  return ReadWholeFile(path);
}

TEST(CrashReportTexts, ExceptionCodes)
{
  const struct
  {
    DWORD code;
    const char * text;
  } cases[] = {
    {0x40010005, "a Control-C"},
    {0x80000003, "a Breakpoint"},
    {0xC0000005, "an Access Violation"},
    {0xC000008C, "a Array Bounds Exceeded"},
    {0xC00000FD, "a Stack Overflow"},
    {0xE06D7363, "a Microsoft C++ Exception"},
    {0xE0000001, "an Unknown exception type"},
    {0, "an Unknown exception type"},
  };
  // Codes not in the table, 0 included, fall back to the unknown text; the expected texts include
  // their article.
  for (const auto & c : cases)
    EXPECT_STREQ(c.text, ExceptionCodeText(c.code)) << std::hex << c.code;
}

TEST(CrashReportTexts, WindowsNames)
{
  const struct
  {
    DWORD platform, major, minor, build;
    const char * name;
  } cases[] = {
    {1, 4, 0, 950, "Windows 95"},
    {1, 4, 0, 951, "Windows 95 SP1"},
    {1, 4, 3, 1080, "Windows 95 SP1"},
    {1, 4, 0, 1081, "Windows 95 OSR2"},
    {1, 4, 0, 900, "unknown Windows version"},
    {1, 4, 10, 1998, "Windows 98"},
    {1, 4, 10, 0x0A0007CF, "Windows 98 SP1"}, // only the low 16 bits count: 1999
    {1, 4, 10, 2182, "Windows 98 SP1"},
    {1, 4, 10, 2222, "Windows 98 SE"},
    {1, 4, 10, 1997, "unknown Windows version"},
    {1, 4, 90, 3000, "Windows ME"},
    {2, 3, 51, 1057, "Windows NT 3.51"},
    {2, 4, 0, 1381, "Windows NT 4"},
    {2, 5, 0, 2195, "Windows 2000"},
    {2, 5, 1, 2600, "Windows XP"},
    {2, 5, 2, 3790, "Windows 2003 Server"},
    {2, 6, 1, 7601, "unknown Windows version"},
    {2, 10, 0, 19045, "unknown Windows version"},
    {3, 5, 0, 0, "Windows CE"},
  };
  // Platform 1 is the Windows 9x line, 2 is NT and 3 is CE; NT 6.1 and 10.0 have no name of their
  // own here.
  for (const auto & c : cases) {
    OSVERSIONINFOA version{};
    version.dwPlatformId = c.platform;
    version.dwMajorVersion = c.major;
    version.dwMinorVersion = c.minor;
    version.dwBuildNumber = c.build;
    EXPECT_STREQ(c.name, WindowsVersionName(version)) << c.platform << " " << c.major << "." << c.minor << "." << c.build;
  }
}

TEST(CrashReportTexts, RunningWindows)
{
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof(version);
  ASSERT_TRUE(GetVersionExA(&version));
  char name[520];
  char text[520];
  GetWindowsVersionText(name, sizeof(name), text, sizeof(text));
  EXPECT_STREQ(WindowsVersionName(version), name);
  // The version text is major.minor.build, with the build cut to its low 16 bits.
  EXPECT_EQ(std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
                std::to_string(version.dwBuildNumber & 0xFFFF),
            text);
  // Small buffers are cut, not overrun.
  char small[8];
  char smallVersion[3];
  GetWindowsVersionText(small, sizeof(small), smallVersion, sizeof(smallVersion));
  // With 8 bytes the name keeps 7 characters and the terminator; with 3 bytes the version keeps 2.
  EXPECT_EQ(std::string(name).substr(0, 7), small);
  EXPECT_EQ(std::string(text).substr(0, 2), smallVersion);
}

TEST(CrashReportWriterTest, KeepsOrderAcrossManyBufferFuls)
{
  std::string expected;
  const std::string text = WrittenText([&expected](CrashReportWriter & out) {
    for (int i = 0; i < 500; ++i) {
      char line[64];
      wsprintfA(line, "line %04d: %s\r\n", i, "abcdefghijklmnopqrstuvwxyz0123456789");
      expected += line;
      out.Print("line %04d: %s\r\n", i, "abcdefghijklmnopqrstuvwxyz0123456789");
    }
  });
  EXPECT_EQ(expected.size(), text.size());
  EXPECT_EQ(expected, text);
}

TEST(CrashReportStack, LinesOfFourWordsWithTheirCharacters)
{
  // Six double words: one full line and one of two, padded to the text column.
  alignas(4) const unsigned char memory[24] = {'A', 'B', 'C', 'D', 0x00, 0x1F, 0x7E, 0x7F, 0x78, 0x56, 0x34, 0x12,
                                               ' ', '%', 's', '!', 'w', 'x', 'y', 'z', 1, 2, 3, 4};
  const ULONG_PTR first = reinterpret_cast<ULONG_PTR>(memory);
  const std::string text = WrittenText([first](CrashReportWriter & out) { WriteStackLines(out, first, first + 24); });

  char expected[400];
  // Words are read little-endian: bytes 78 56 34 12 print as 12345678. In the text column 0x00,
  // 0x1F and 0x7F show as '.', and '%' is kept, hence %% in the format. The missing words of the
  // short line are left blank, and an empty line ends the block.
  wsprintfA(expected,
            "0x%08x: 44434241 7f7e1f00 12345678 21732520 ABCD..~.xV4. %%s!\r\n"
            "0x%08x: 7a797877 04030201                   wxyz....\r\n"
            "\r\n",
            DWORD(first), DWORD(first + 16));
  EXPECT_EQ(expected, text);
}

TEST(CrashReportStack, PartialWordAtTheEndIsLeftOut)
{
  alignas(4) const unsigned char memory[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  const ULONG_PTR first = reinterpret_cast<ULONG_PTR>(memory);
  // The end is 7 bytes on, so the second word, which would pass it, is not printed: only "abcd"
  // appears.
  const std::string text = WrittenText([first](CrashReportWriter & out) { WriteStackLines(out, first, first + 7); });
  char expected[200];
  wsprintfA(expected, "0x%08x: 64636261                            abcd\r\n\r\n", DWORD(first));
  EXPECT_EQ(expected, text);
}

TEST(CrashReportStack, UnreadableMemoryEndsTheBlock)
{
  // A reserved page that was never committed cannot be read.
  void * reserved = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(nullptr, reserved);
  const ULONG_PTR first = reinterpret_cast<ULONG_PTR>(reserved);
  const std::string text = WrittenText([first](CrashReportWriter & out) { WriteStackLines(out, first, first + 64); });
  VirtualFree(reserved, 0, MEM_RELEASE);
  // The message is all that is written: no line appears for the unreadable words.
  EXPECT_EQ("Exception encountered during stack dump.\r\n", text);
}

TEST(CrashReportModules, VersionInformationOfAModule)
{
  char systemFolder[MAX_PATH];
  GetSystemDirectoryA(systemFolder, MAX_PATH);
  const std::string kernel = std::string(systemFolder) + "\\kernel32.dll";

  // kernel32.dll from the system folder carries version information, so every field can be checked
  // against the version API.
  ModuleVersionInfo info(kernel.c_str());
  WORD fileVersion[4];
  WORD productVersion[4];
  char description[ModuleVersionInfo::TextBufferSize];
  char company[ModuleVersionInfo::TextBufferSize];
  info.GetFileVersion(fileVersion);
  info.GetProductVersion(productVersion);
  info.GetFileDescription(description);
  info.GetCompanyName(company);

  DWORD handle = 0;
  std::string block(GetFileVersionInfoSizeA(kernel.c_str(), &handle), '\0');
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoA(kernel.c_str(), 0, DWORD(block.size()), &block[0]));
  void * value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(&block[0], "\\", &value, &length));
  const auto * fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), fileVersion[0]);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), fileVersion[1]);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), fileVersion[2]);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), fileVersion[3]);
  EXPECT_EQ(HIWORD(fixed->dwProductVersionMS), productVersion[0]);
  // Only the first and last product version words are compared.
  EXPECT_EQ(LOWORD(fixed->dwProductVersionLS), productVersion[3]);
  EXPECT_NE(0u, fileVersion[0]);
  EXPECT_STRNE("", description);
  EXPECT_STRNE("", company);
}

TEST(CrashReportModules, ModuleWithoutVersionInformation)
{
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  // The test program itself and a file that does not exist: both must give zeros and empty text,
  // and the starting values of 1 and "x" show that the getters overwrite them.
  for (const char * file : {static_cast<const char *>(path), "Z:\\no\\such\\module.dll"}) {
    ModuleVersionInfo info(file);
    WORD version[4] = {1, 1, 1, 1};
    char text[ModuleVersionInfo::TextBufferSize] = "x";
    info.GetFileVersion(version);
    EXPECT_EQ(0u, version[0] + version[1] + version[2] + version[3]) << file;
    info.GetProductName(text);
    EXPECT_STREQ("", text) << file;
  }
}

// The code of the exception a minidump holds, 0 when it holds none.
DWORD DumpedExceptionCode(const std::string & dump)
{
  // Four bytes copied in the machine's order; a read past the end answers 0, which also stops a
  // lookup in a short file.
  auto word = [&dump](size_t at) {
    DWORD value = 0;
    if (at + 4 <= dump.size())
      std::copy(dump.begin() + at, dump.begin() + at + 4, reinterpret_cast<char *>(&value));
    return value;
  };
  // In the minidump header, offset 8 holds the number of streams and offset 12 the position of the
  // stream directory.
  const DWORD streams = word(8);
  const DWORD directory = word(12);
  for (DWORD i = 0; i < streams; ++i) {
    // Directory entries are 12 bytes: stream type, size, and at offset 8 the stream's position.
    const size_t entry = directory + i * 12;
    if (word(entry) == ExceptionStream)
      return word(word(entry + 8) + 8);   // after the thread id and its padding
  }
  return 0;
}

// Asked for a dump without an exception, the writer raises a breakpoint,
// dumps it, and the caller carries on.
TEST(CrashReportDump, WithoutAnExceptionABreakpointIsRaisedAndDumped)
{
  TempDirectory folder;
  const std::string path = folder.File("Crash.dmp");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  // Null exception pointers ask for a dump without an exception.
  WriteMinidumpFile(file, nullptr);
  CloseHandle(file);
  const std::string dump = ReadWholeFile(path);
  ASSERT_EQ("MDMP", dump.substr(0, 4));
  EXPECT_EQ(DWORD(EXCEPTION_BREAKPOINT), DumpedExceptionCode(dump));

  // The writer's handler went with its breakpoint: the next one passes it
  // by and reaches a handler behind it.
  PVOID own = AddVectoredExceptionHandler(0, &CountBreakpoint);
  // The counter is reset so that only this breakpoint is counted.
  breakpointsSeen = 0;
  RaiseException(EXCEPTION_BREAKPOINT, 0, 0, nullptr);
  RemoveVectoredExceptionHandler(own);
  EXPECT_EQ(1, breakpointsSeen);
}

// The crash tests: the child program "Example" crashes (or reports
// directly) with the stand-in of the reporter's program beside it.
class CrashReporterChild : public ::testing::Test
{
  protected:
    static constexpr char AeDebugKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
    static constexpr char VersionKey[] = "Software\\Wine\\AppDefaults\\Example.exe";
    static constexpr char DllOverridesKey[] = "Software\\Wine\\AppDefaults\\Example.exe\\DllOverrides";

    // Wine's own crash handling would start its debugger for every crash the
    // reporter leaves to the system: switched off while these tests run. The
    // child reports itself as Windows XP.
    static void SetUpTestSuite()
    {
      HKEY key = nullptr;
      if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, AeDebugKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                          &key, nullptr) == ERROR_SUCCESS) {
        // hadDebugger is true only when a value was read, so the suite's end restores it or
        // deletes the value.
        DWORD size = sizeof(savedDebugger);
        hadDebugger = RegQueryValueExA(key, "Debugger", nullptr, nullptr, reinterpret_cast<BYTE *>(savedDebugger),
                                       &size) == ERROR_SUCCESS;
        // An empty Debugger value is 1 byte: just the terminator.
        RegSetValueExA(key, "Debugger", 0, REG_SZ, reinterpret_cast<const BYTE *>(""), 1);
        RegCloseKey(key);
      }
      if (RegCreateKeyExA(HKEY_CURRENT_USER, VersionKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
          ERROR_SUCCESS) {
        // "winxp" and its terminator make 6 bytes.
        RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE *>("winxp"), 6);
        RegCloseKey(key);
      }
    }

    static void TearDownTestSuite()
    {
      HKEY key = nullptr;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, AeDebugKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        if (hadDebugger)
          RegSetValueExA(key, "Debugger", 0, REG_SZ, reinterpret_cast<const BYTE *>(savedDebugger),
                         DWORD(lstrlenA(savedDebugger) + 1));
        else
          RegDeleteValueA(key, "Debugger");
        RegCloseKey(key);
      }
      // DllOverrides is deleted before Version because RegDeleteKeyA does not remove a key that
      // still has subkeys.
      RegDeleteKeyA(HKEY_CURRENT_USER, DllOverridesKey);
      RegDeleteKeyA(HKEY_CURRENT_USER, VersionKey);
    }

    void SetUp() override
    {
      char localData[MAX_PATH];
      // The report and dump of an earlier run are deleted first, so each test reads only what its
      // own child wrote.
      ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localData)));
      reportFolder = std::string(localData) + "\\Quorbell\\Varnel";
      DeleteFileA(ReportFile().c_str());
      DeleteFileA(DumpFile().c_str());
      // The example is copied into the temporary folder, so that the reporter stub can be placed
      // beside it.
      ASSERT_TRUE(CopyFileA(WindowsPath(CRASH_EXAMPLE_EXE).c_str(), ExampleFile().c_str(), FALSE));
    }

    static std::string WindowsPath(std::string hostPath)
    {
      for (char & c : hostPath)
        if (c == '/')
          c = '\\';
      // Wine's Z: drive maps the host's root folder, so a host path becomes Z: plus that path with
      // backslashes.
      return "Z:" + hostPath;
    }

    void AddReporter()
    {
      ASSERT_TRUE(CopyFileA(WindowsPath(CRASH_REPORT_STUB_EXE).c_str(), folder.File("CrashReport.exe").c_str(), FALSE));
    }

    // Runs Example in the mode; answers its exit code. Without the dump the
    // child runs without the debug-help library (Wine's takes seconds).
    DWORD RunExample(const std::string & mode, bool withDump = false)
    {
      HKEY key = nullptr;
      if (RegCreateKeyExA(HKEY_CURRENT_USER, DllOverridesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                          nullptr) == ERROR_SUCCESS) {
        // An empty dbghelp override keeps the library from loading in the child; deleting the
        // value lets it load again.
        if (withDump)
          RegDeleteValueA(key, "dbghelp");
        else
          RegSetValueExA(key, "dbghelp", 0, REG_SZ, reinterpret_cast<const BYTE *>(""), 1);
        RegCloseKey(key);
      }
      // The program's path is quoted, and the temporary folder is the child's working folder.
      return RunChildProgram("\"" + ExampleFile() + "\" " + mode, folder.Path().c_str());
    }

    // The reporter's command lines, one a line, once the expected number
    // has come (the crashed program does not wait for its reporter).
    std::string ReporterLog(size_t lines)
    {
      const std::string log = folder.File("CrashReport.log");
      // The log is read again until it holds at least the asked number of newlines.
      WaitUntil([&] {
        std::string text = ReadWholeFile(log);
        return size_t(std::count(text.begin(), text.end(), '\n')) >= lines;
      });
      return ReadWholeFile(log);
    }

    std::string ExampleFile() const { return folder.File("Example.exe"); }
    std::string ReportFile() const { return reportFolder + "\\Errorlog.txt"; }
    std::string DumpFile() const { return reportFolder + "\\Crash.dmp"; }
    std::string Report() const { return ReadWholeFile(ReportFile()); }

    TempDirectory folder;
    std::string reportFolder;
    static char savedDebugger[1024];
    static bool hadDebugger;
};

char CrashReporterChild::savedDebugger[1024];
bool CrashReporterChild::hadDebugger = false;

TEST_F(CrashReporterChild, WriteToAddressZeroLeavesReportDumpAndStartsReporter)
{
  AddReporter();
  // The child's exit code is the exception code.
  EXPECT_EQ(DWORD(EXCEPTION_ACCESS_VIOLATION), RunExample("write0", true));

  const std::string report = Report();
  EXPECT_TRUE(HasOnlyCrLfLineEnds(report));
  // The report must start with this line, at offset 0.
  EXPECT_EQ(0u, report.find("Example caused an Access Violation (0xc0000005) \r\nin module Example.exe at ")) << report;
  EXPECT_TRUE(std::regex_search(report, std::regex("in module Example.exe at [0-9a-f]{4}:[0-9a-f]{16}\\.\r\n\r\n"
                                                   "Exception handler called in UnhandledException\\.\r\n")));
  // Local time in the MS-DOS form: the seconds are even.
  EXPECT_TRUE(std::regex_search(report, std::regex("\nError occurred at [0-9]{1,2}/[0-9]{1,2}/[0-9]{4} "
                                                   "[0-9]{2}:[0-9]{2}:[0-9][02468]\\.\r\n")));
  EXPECT_NE(std::string::npos, report.find("\n" + ExampleFile() + ", run by "));
  // Windows XP is what the child reports because of the Version value set for Example.exe.
  EXPECT_NE(std::string::npos, report.find("\nOperating system:  Windows XP (5.1.2600).\r\n"));
  EXPECT_TRUE(std::regex_search(report, std::regex("\n[0-9]+ processor\\(s\\), type [0-9]+\\.\r\n[0-9]+% memory in use\\.\r\n"
                                                   "[0-9]+ MBytes physical memory\\.\r\n")));
  EXPECT_NE(std::string::npos, report.find("\nWrite to location 00000000 caused an access violation.\r\n"));
  EXPECT_TRUE(std::regex_search(report, std::regex("\r\nContext:\r\nEDI:    0x[0-9a-f]{8}  ESI: 0x[0-9a-f]{8}  EAX:   "
                                                   "0x[0-9a-f]{8}\r\n")));
  EXPECT_TRUE(std::regex_search(report, std::regex("\r\nBytes at CS:EIP:\r\n([0-9a-f]{2} ){16}\r\n\r\nStack:\r\n"
                                                   "(0x[0-9a-f]{8}: ([0-9a-f]{8} ){4}.{16}\r\n)+")));
  // The module list names the program itself.
  EXPECT_TRUE(std::regex_search(report, std::regex("\r\nModule 1\r\n")));
  const size_t self = report.find("\r\n" + ExampleFile() + "\r\nImage Base: 0x");
  EXPECT_NE(std::string::npos, self);
  EXPECT_TRUE(std::regex_search(report, std::regex("\r\nVersion Information:\r\n   Company:    .*\r\n   Product:    .*\r\n"
                                                   "   FileDesc:   .*\r\n   FileVer:    [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\r\n")));
  const std::string end = "\r\n===== [end of Errorlog.txt] =====\r\n";
  ASSERT_GE(report.size(), end.size());
  EXPECT_EQ(end, report.substr(report.size() - end.size()));

  EXPECT_EQ("MDMP", ReadWholeFile(DumpFile()).substr(0, 4));
  // The stub logs its command line: its own quoted path, the quoted program name and the quoted
  // report folder.
  EXPECT_EQ("\"" + folder.File("CrashReport.exe") + "\" \"Example.exe\" \"" + reportFolder + "\"\r\n", ReporterLog(1));
}

TEST_F(CrashReporterChild, WithoutReporterTheSystemHandlesTheCrash)
{
  // Without CrashReport.exe beside it, the report and dump are still written and the exit code is
  // still the exception's.
  EXPECT_EQ(DWORD(EXCEPTION_ACCESS_VIOLATION), RunExample("write0"));
  const std::string report = Report();
  EXPECT_EQ(0u, report.find("Example caused an Access Violation"));
  EXPECT_NE(std::string::npos, report.find("===== [end of Errorlog.txt] ====="));
  EXPECT_TRUE(FileExists(DumpFile()));
}

TEST_F(CrashReporterChild, SecondReportIsRefusedAndLeavesTheFirst)
{
  AddReporter();
  // The first report (a breakpoint) starts the reporter: 1; the second: 0.
  EXPECT_EQ(10u, RunExample("twice"));
  const std::string report = Report();
  EXPECT_EQ(0u, report.find("Example caused a Breakpoint (0x80000003) \r\n"));
  EXPECT_NE(std::string::npos, report.find("\r\nException handler called in ExceptionAttacher - AfxWinMain.\r\n"));
  EXPECT_EQ(std::string::npos, report.find("access violation"));
  const std::string log = ReporterLog(1);
  EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n'));
}

TEST_F(CrashReporterChild, WithDebuggerFilesAreWrittenButNoReporterStarts)
{
  AddReporter();
  // With BeingDebugged set, the direct report answers 0, and the missing log shows that no
  // reporter was started.
  EXPECT_EQ(0u, RunExample("debugger"));
  EXPECT_EQ(0u, Report().find("Example caused a Breakpoint"));
  EXPECT_TRUE(FileExists(DumpFile()));
  EXPECT_FALSE(FileExists(folder.File("CrashReport.log")));
}

TEST_F(CrashReporterChild, ThreadsCrashingTogetherReportOnce)
{
  AddReporter();
  // The number of reports that started the reporter.
  EXPECT_EQ(1u, RunExample("race"));
}

} // namespace
