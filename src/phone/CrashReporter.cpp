/*
 * Writes a crash report once per process, using static buffers only. On an unhandled exception it
 * writes a text report to the report folder through the shared CrashReportWriter: a headline, the
 * system, the registers, the code bytes, the stack and every module. It then writes a minidump
 * with dbghelp, loaded at run time, and starts a separate reporter program, unless a debugger is
 * attached. InstallCrashHandler fixes the report folder in advance; WriteCrashReport prepares it
 * itself when that was not done.
 */
#include "phone/CrashReporter.h"

#include "phone/ModuleVersionInfo.h"

#include <dbghelp.h>
#include <shlobj.h>

namespace {

// The size of every path buffer, in characters.
constexpr size_t PathSize = 520;
constexpr char ReportFileName[] = "Errorlog.txt";
constexpr char DumpFileName[] = "Crash.dmp";
// Looked for next to the executable, not in the report folder.
constexpr char ReporterFileName[] = "CrashReport.exe";
constexpr char Unknown[] = "Unknown";
// The report folder below the local application data: the company's and
// the application's name, as for the settings.
constexpr char CompanyFolder[] = "Quorbell";
constexpr char ApplicationFolder[] = "Varnel";
// How far above the stack pointer the stack block reaches at most.
constexpr ULONG_PTR StackDumpLimit = 12288;

// Set until the first report: a second crash (or a second thread crashing
// at the same moment) is not reported.
LONG volatile reportPending = 1;
// Empty until PrepareReportFolder runs.
char reportFolder[PathSize];
// The one writer shared by every report step; it is attached to a file only inside
// WriteCrashReport.
CrashReportWriter report;

// The crash path's own buffers: fixed, so it needs no heap and little stack.
char executablePath[PathSize];
// The executable's file name without its extension, for the headline.
char programName[PathSize];
// Reused in turn for the report path, the dump path and the reporter path; each use overwrites the
// one before.
char filePath[PathSize];
// AppendText cuts the command line at this size rather than writing past it.
char commandLine[3 * PathSize];

// Appends the text as far as it fits into the buffer of that size.
void AppendText(char * target, size_t size, const char * text)
{
  // Nothing is appended when the target already fills the buffer. lstrcpynA counts the terminator,
  // so the result stays inside: with size 10 and "abc", at most 6 characters and a NUL are added,
  // 10 in all.
  const size_t length = size_t(lstrlenA(target));
  if (length + 1 < size)
    lstrcpynA(target + length, text, int(size - length));
}

// Returns a pointer into the path just after its last backslash: "C:\a\b.exe" gives "b.exe". A
// path without a backslash is returned whole, and a trailing backslash gives an empty name.
const char * FileNamePart(const char * path)
{
  const char * name = path;
  for (const char * c = path; *c != '\0'; ++c)
    if (*c == '\\')
      name = c + 1;
  return name;
}

// The executable's full path, or "Unknown".
void ReadExecutablePath(char * path)
{
  // On failure later steps still have a text to print.
  if (GetModuleFileNameA(nullptr, path, 517) == 0)
    lstrcpyA(path, Unknown);
}

// A file of that name in the executable's folder.
void ExecutableFolderFile(const char * name, char * path)
{
  ReadExecutablePath(path);
  char * fileName = const_cast<char *>(FileNamePart(path));
  // The file name is replaced in place. An empty name leaves the folder with its trailing
  // backslash; for the path "Unknown", which has no backslash, only the name remains.
  lstrcpynA(fileName, name, int(PathSize - size_t(fileName - path)));
}

// The local application-data folder of the company and the application,
// created if missing; the executable's folder when there is none.
void PrepareReportFolder()
{
  char folder[PathSize];
  // sizeof counts each name's NUL, so the check leaves room for the two backslashes and the
  // terminator: length + company + application + 3 must not exceed PathSize.
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) &&
      lstrlenA(folder) + sizeof(CompanyFolder) + sizeof(ApplicationFolder) < PathSize) {
    AppendText(folder, PathSize, "\\");
    AppendText(folder, PathSize, CompanyFolder);
    // The result is ignored because an existing folder also fails; existence is checked once,
    // after both levels.
    CreateDirectoryA(folder, nullptr);
    AppendText(folder, PathSize, "\\");
    AppendText(folder, PathSize, ApplicationFolder);
    CreateDirectoryA(folder, nullptr);
    if (GetFileAttributesA(folder) != INVALID_FILE_ATTRIBUTES) {
      lstrcpyA(reportFolder, folder);
      return;
    }
  }
  // The fallback is the executable's folder without its trailing backslash, so ReportFolderFile
  // can add exactly one separator.
  ExecutableFolderFile("", folder);
  int length = lstrlenA(folder);
  if (length > 0 && folder[length - 1] == '\\')
    folder[length - 1] = '\0';
  lstrcpyA(reportFolder, folder);
}

void ReportFolderFile(const char * name, char * path)
{
  // Folder, backslash and name, cut at PathSize.
  lstrcpyA(path, reportFolder);
  AppendText(path, PathSize, "\\");
  AppendText(path, PathSize, name);
}

// Committed memory that may be read. ReadProcessMemory alone is not enough:
// Wine reads reserved and no-access pages of its own process as zeros.
bool IsReadable(ULONG_PTR address, SIZE_T size)
{
  // Walks the range region by region, since one VirtualQuery describes a run of pages with the
  // same state. It fails at the first uncommitted, no-access or guard page; a size of 0 passes.
  const ULONG_PTR end = address + size;
  while (address < end) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<const void *>(address), &region, sizeof(region)) == 0 ||
        region.State != MEM_COMMIT || (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0)
      return false;
    // Continuing at the end of the queried region makes a range that spans several regions get
    // checked in full.
    address = reinterpret_cast<ULONG_PTR>(region.BaseAddress) + region.RegionSize;
  }
  return true;
}

bool ReadMemory(ULONG_PTR address, void * target, SIZE_T size)
{
  if (!IsReadable(address, size))
    return false;
  SIZE_T read = 0;
  // A partial read counts as a failure.
  return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void *>(address), target, size, &read) &&
         read == size;
}

// "month/day/year hour:minute:second" of a local file time; empty when it
// cannot be converted.
void FormatLocalFileTime(const FILETIME & time, char * text)
{
  WORD date = 0;
  WORD clock = 0;
  text[0] = '\0';
  // FileTimeToDosDateTime packs the date as day in bits 0-4, month in 5-8 and years since 1980
  // from bit 9, and the time as seconds halved in 0-4, minutes in 5-10 and hours from bit 11. The
  // seconds printed are therefore always even, and times before 1980 fail and leave the text
  // empty.
  if (FileTimeToDosDateTime(&time, &date, &clock))
    wsprintfA(text, "%d/%d/%d %02d:%02d:%02d", (date >> 5) & 0x0F, date & 0x1F, (date >> 9) + 1980,
              clock >> 11, (clock >> 5) & 0x3F, (clock & 0x1F) * 2);
}

DWORD Mebibytes(SIZE_T bytes)
{
  // Rounds up in 64 bits so the addition cannot overflow a 32-bit SIZE_T: 0 gives 0, 1 byte gives
  // 1, 1048576 gives 1, and 1048577 gives 2.
  return DWORD((static_cast<unsigned long long>(bytes) + 1048575) / 1048576);
}

// The registers the report lists; the 64-bit build lists the low halves of
// their 64-bit counterparts.
struct Registers
{
  ULONG_PTR instructionPointer;
  ULONG_PTR stackPointer;
  DWORD edi, esi, eax, ebx, ecx, edx, ebp, segCs, eflags, segSs;
};

Registers ReadRegisters(const CONTEXT & context)
{
#if defined(_WIN64)
  // Cutting to DWORD keeps the same eight-digit layout on both builds.
  return {context.Rip, context.Rsp, DWORD(context.Rdi), DWORD(context.Rsi), DWORD(context.Rax),
          DWORD(context.Rbx), DWORD(context.Rcx), DWORD(context.Rdx), DWORD(context.Rbp),
          context.SegCs, context.EFlags, context.SegSs};
#else
  return {context.Eip, context.Esp, context.Edi, context.Esi, context.Eax, context.Ebx, context.Ecx,
          context.Edx, context.Ebp, context.SegCs, context.EFlags, context.SegSs};
#endif
}

void WriteHeadline(const EXCEPTION_RECORD & exception, const Registers & registers)
{
  char modulePath[PathSize];
  const char * moduleName = Unknown;
  MEMORY_BASIC_INFORMATION region;
  // The allocation base of the region holding the instruction pointer is the module handle when
  // the code lies in a loaded image. Otherwise the name lookup fails and "Unknown" stays.
  if (VirtualQuery(reinterpret_cast<const void *>(registers.instructionPointer), &region, sizeof(region)) != 0 &&
      GetModuleFileNameA(static_cast<HMODULE>(region.AllocationBase), modulePath, PathSize) != 0)
    moduleName = FileNamePart(modulePath);
  DWORD code = exception.ExceptionCode;
  report.Print("%s caused %s (0x%08x) \r\nin module %s at %04x:%016x.\r\n\r\n", programName,
               ExceptionCodeText(code), code, moduleName, registers.segCs, DWORD(registers.instructionPointer));
}

void WriteSystemBlock()
{
  SYSTEMTIME now;
  FILETIME localTime;
  // Stays empty when the conversion fails, and the line is printed with an empty time.
  // SystemTimeToFileTime is fed local time, so the result is already a local file time.
  char timeText[PathSize] = "";
  GetLocalTime(&now);
  if (SystemTimeToFileTime(&now, &localTime))
    FormatLocalFileTime(localTime, timeText);
  report.Print("Error occurred at %s.\r\n", timeText);

  char userName[198];
  DWORD userNameSize = sizeof(userName);
  if (!GetUserNameA(userName, &userNameSize))
    lstrcpyA(userName, Unknown);
  report.Print("%s, run by %s.\r\n", executablePath, userName);

  char windowsName[PathSize];
  char windowsVersion[PathSize];
  GetWindowsVersionText(windowsName, sizeof(windowsName), windowsVersion, sizeof(windowsVersion));
  report.Print("Operating system:  %s (%s).\r\n", windowsName, windowsVersion);

  SYSTEM_INFO system;
  GetSystemInfo(&system);
  report.Print("%d processor(s), type %d.\r\n", system.dwNumberOfProcessors, system.dwProcessorType);

  MEMORYSTATUS memory;
  memory.dwLength = sizeof(memory);
  GlobalMemoryStatus(&memory);
  report.Print("%d%% memory in use.\r\n", memory.dwMemoryLoad);
  report.Print("%d MBytes physical memory.\r\n", Mebibytes(memory.dwTotalPhys));
  report.Print("%d MBytes physical memory free.\r\n", Mebibytes(memory.dwAvailPhys));
  report.Print("%d MBytes paging file.\r\n", Mebibytes(memory.dwTotalPageFile));
  report.Print("%d MBytes paging file free.\r\n", Mebibytes(memory.dwAvailPageFile));
  report.Print("%d MBytes user address space.\r\n", Mebibytes(memory.dwTotalVirtual));
  report.Print("%d MBytes user address space free.\r\n", Mebibytes(memory.dwAvailVirtual));
}

void WriteAccessViolation(const EXCEPTION_RECORD & exception)
{
  // Any other exception, or one with too few parameters, adds nothing.
  if (exception.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || exception.NumberParameters < 2)
    return;
  // Any non-zero first parameter is reported as a write. The address is cut to 32 bits.
  report.Print("%s location %08x caused an access violation.\r\n",
               exception.ExceptionInformation[0] != 0 ? "Write to" : "Read from",
               DWORD(exception.ExceptionInformation[1]));
}

void WriteRegisterBlock(const Registers & registers)
{
  report.Print("\r\n");
  report.Print("Context:\r\n");
  report.Print("EDI:    0x%08x  ESI: 0x%08x  EAX:   0x%08x\r\n", registers.edi, registers.esi, registers.eax);
  report.Print("EBX:    0x%08x  ECX: 0x%08x  EDX:   0x%08x\r\n", registers.ebx, registers.ecx, registers.edx);
  report.Print("EIP:    0x%08x  EBP: 0x%08x  SegCs: 0x%08x\r\n", DWORD(registers.instructionPointer),
               registers.ebp, registers.segCs);
  report.Print("EFlags: 0x%08x  ESP: 0x%08x  SegSs: 0x%08x\r\n", registers.eflags,
               DWORD(registers.stackPointer), registers.segSs);
}

void WriteCodeBytes(ULONG_PTR instructionPointer)
{
  report.Print("\r\nBytes at CS:EIP:\r\n");
  for (ULONG_PTR i = 0; i < 16; ++i) {
    BYTE code = 0;
    if (ReadMemory(instructionPointer + i, &code, 1))
      report.Print("%02x ", code);
    else
      report.Print("?? ");
  }
}

// The stack base from the thread information block. GCC takes the segment
// read behind NtCurrentTeb for an access to an empty array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
__attribute__((noinline)) ULONG_PTR CurrentStackBase()
{
  // Reads the current thread's stack base, the upper end of its stack.
  return reinterpret_cast<ULONG_PTR>(reinterpret_cast<NT_TIB *>(NtCurrentTeb())->StackBase);
}
#pragma GCC diagnostic pop

void WriteStackBlock(ULONG_PTR stackPointer)
{
  report.Print("\r\n\r\nStack:\r\n");
  const ULONG_PTR stackBase = CurrentStackBase();
  ULONG_PTR end = stackBase;
  // The stack grows downward, so the pointer normally lies below the base. When it does not, or
  // when the distance is over StackDumpLimit, the dump covers only StackDumpLimit bytes: with sp
  // 0x1000 and base 0x9000 the distance is 0x8000, so it ends at 0x4000.
  if (stackBase < stackPointer || stackBase - stackPointer > StackDumpLimit)
    end = stackPointer + StackDumpLimit;
  WriteStackLines(report, stackPointer, end);
}

// One module's entry; false when the base holds no module image.
bool WriteModule(ULONG_PTR base, int number)
{
  char path[PathSize];
  IMAGE_DOS_HEADER dosHeader;
  IMAGE_NT_HEADERS headers;
  // Checks both the DOS and the NT signature through ReadMemory before any header field is used. A
  // failing base prints nothing, so module numbers count only real images.
  if (GetModuleFileNameA(reinterpret_cast<HMODULE>(base), path, PathSize) == 0 ||
      !ReadMemory(base, &dosHeader, sizeof(dosHeader)) || dosHeader.e_magic != IMAGE_DOS_SIGNATURE ||
      !ReadMemory(base + ULONG_PTR(dosHeader.e_lfanew), &headers, sizeof(headers)) ||
      headers.Signature != IMAGE_NT_SIGNATURE)
    return false;

  report.Print("Module %d\r\n", number);
  report.Print("%s\r\n", path);
  // The image base is cut to 32 bits.
  report.Print("Image Base: 0x%08x  Image Size: 0x%08x\r\n", DWORD(headers.OptionalHeader.ImageBase),
               headers.OptionalHeader.SizeOfImage);
  report.Print("Checksum:   0x%08x  Time Stamp: 0x%08x\r\n", headers.OptionalHeader.CheckSum,
               headers.FileHeader.TimeDateStamp);

  DWORD fileSize = 0;
  char fileTime[PathSize] = "";
  // Opened only for the file's size and last write time; when it cannot be opened the size stays 0
  // and the time stays empty.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    FILETIME written;
    FILETIME localWritten;
    // Only the low 32 bits of the size are kept.
    fileSize = GetFileSize(file, nullptr);
    if (GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &localWritten))
      FormatLocalFileTime(localWritten, fileTime);
    CloseHandle(file);
  }
  report.Print("File Size:  %-10d  File Time:  %s\r\n", fileSize, fileTime);

  ModuleVersionInfo version(path);
  WORD fileVersion[4];
  WORD productVersion[4];
  char company[ModuleVersionInfo::TextBufferSize];
  char product[ModuleVersionInfo::TextBufferSize];
  char description[ModuleVersionInfo::TextBufferSize];
  version.GetFileVersion(fileVersion);
  version.GetProductVersion(productVersion);
  version.GetCompanyName(company);
  version.GetProductName(product);
  version.GetFileDescription(description);
  version.Release();
  report.Print("Version Information:\r\n");
  report.Print("   Company:    %s\r\n", company);
  report.Print("   Product:    %s\r\n", product);
  report.Print("   FileDesc:   %s\r\n", description);
  report.Print("   FileVer:    %d.%d.%d.%d\r\n", fileVersion[0], fileVersion[1], fileVersion[2], fileVersion[3]);
  report.Print("   ProdVer:    %d.%d.%d.%d\r\n", productVersion[0], productVersion[1], productVersion[2],
               productVersion[3]);
  report.Print("\r\n");
  return true;
}

// Every module image of the address space, in address order.
void WriteModuleList()
{
  // Walks the whole user address space in ascending order. All regions of one allocation share its
  // AllocationBase, so the rising lastBase makes WriteModule try each committed allocation once;
  // it rejects those that are not images.
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const ULONG_PTR limit = reinterpret_cast<ULONG_PTR>(system.lpMaximumApplicationAddress);
  ULONG_PTR lastBase = 0;
  int number = 1;
  ULONG_PTR address = 0;
  while (address < limit) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<const void *>(address), &region, sizeof(region)) == 0 ||
        region.RegionSize == 0) {
      // When a region cannot be queried the walk steps 64 KiB ahead and tries again.
      address += 0x10000;
      continue;
    }
    ULONG_PTR base = reinterpret_cast<ULONG_PTR>(region.AllocationBase);
    if (region.State == MEM_COMMIT && base > lastBase) {
      lastBase = base;
      if (WriteModule(base, number))
        ++number;
    }
    address = reinterpret_cast<ULONG_PTR>(region.BaseAddress) + region.RegionSize;
  }
}

void WriteReport(EXCEPTION_POINTERS * exception, const char * caller)
{
  // All three pointers are needed for the exception-specific parts. Without them the report holds
  // only the caller line, the system block and the module list, and the registers stay zero.
  const bool known = exception != nullptr && exception->ExceptionRecord != nullptr &&
                     exception->ContextRecord != nullptr;
  Registers registers{};
  if (known) {
    registers = ReadRegisters(*exception->ContextRecord);
    WriteHeadline(*exception->ExceptionRecord, registers);
  }
  report.Print("Exception handler called in %s.\r\n", caller);
  WriteSystemBlock();
  if (known) {
    WriteAccessViolation(*exception->ExceptionRecord);
    WriteRegisterBlock(registers);
    WriteCodeBytes(registers.instructionPointer);
    WriteStackBlock(registers.stackPointer);
  }
  WriteModuleList();
  report.Print("\r\n===== [end of %s] =====\r\n", ReportFileName);
}

bool StartReporter()
{
  // Both paths quoted: the folders may hold blanks.
  ExecutableFolderFile(ReporterFileName, filePath);
  // The command line is the quoted reporter path, then the quoted program file name with its
  // extension, then the quoted report folder, for example "C:\App\CrashReport.exe" "app.exe"
  // "C:\Data".
  const char * const parts[] = {"\"", filePath, "\" \"", FileNamePart(executablePath), "\" \"", reportFolder, "\""};
  commandLine[0] = '\0';
  for (const char * part : parts)
    AppendText(commandLine, sizeof(commandLine), part);
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  // Both handles are closed at once: the reporter runs on its own and is not waited for.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// The dump file and the thread of a dump being written from a breakpoint
// raised for it. Plain globals: thread-local storage may allocate.
HANDLE volatile raisedDumpFile = nullptr;
// Stays 0 while no breakpoint is being raised. The handler compares it with its own thread id, so
// breakpoints on other threads are passed on.
DWORD volatile raisingThread = 0;

// First in line for the raised breakpoint: writes the dump with the
// breakpoint's own context and lets the raising code go on.
LONG WINAPI DumpFromRaisedBreakpoint(EXCEPTION_POINTERS * exception)
{
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT || raisingThread != GetCurrentThreadId() ||
      raisedDumpFile == nullptr)
    return EXCEPTION_CONTINUE_SEARCH;
  // Cleared before the dump is written, so a further breakpoint during the dump is passed on
  // rather than written into the same file.
  HANDLE file = raisedDumpFile;
  raisedDumpFile = nullptr;
  WriteMinidumpFile(file, exception);
  // The dispatcher steps a breakpoint's instruction pointer back onto the
  // one-byte breakpoint instruction it assumes; a raised one has none, so
  // the raising code goes on where the exception left it.
#ifdef _WIN64
  DWORD64 & instructionPointer = exception->ContextRecord->Rip;
#else
  DWORD & instructionPointer = exception->ContextRecord->Eip;
#endif
  // Undoes the step back: with the exception address at 0x1001 and the instruction pointer at
  // 0x1000, the pointer goes back to 0x1001.
  if (instructionPointer + 1 == reinterpret_cast<ULONG_PTR>(exception->ExceptionRecord->ExceptionAddress))
    ++instructionPointer;
  // RaiseException returns to WriteMinidumpAtBreakpoint.
  return EXCEPTION_CONTINUE_EXECUTION;
}

// A dump without an exception of its own still needs a place it was taken
// at: a breakpoint raised here, dumped from inside its handling.
void WriteMinidumpAtBreakpoint(HANDLE file)
{
  OutputDebugStringA("raising exception\r\n");
  // The first argument puts this handler ahead of the other vectored handlers.
  PVOID handler = AddVectoredExceptionHandler(1, &DumpFromRaisedBreakpoint);
  // Without the handler no dump is written and the file stays empty.
  if (handler == nullptr)
    return;
  raisingThread = GetCurrentThreadId();
  raisedDumpFile = file;
  RaiseException(EXCEPTION_BREAKPOINT, 0, 0, nullptr);
  // Cleared once RaiseException returns; the handler is removed last.
  raisedDumpFile = nullptr;
  raisingThread = 0;
  RemoveVectoredExceptionHandler(handler);
}

} // namespace

// Preparing the folder here means the crash path normally only copies reportFolder.
void InstallCrashHandler()
{
  PrepareReportFolder();
  SetUnhandledExceptionFilter(&TopLevelExceptionFilter);
}

LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS * exception)
{
  // Only a started reporter yields 1, EXCEPTION_EXECUTE_HANDLER; every other outcome yields 0,
  // EXCEPTION_CONTINUE_SEARCH.
  return WriteCrashReport(exception, "UnhandledException");
}

const char * CrashReportFolder()
{
  return reportFolder;
}

LONG WriteCrashReport(EXCEPTION_POINTERS * exception, const char * caller)
{
  // InterlockedExchange returns the value before the exchange, so only the first caller sees 1;
  // every later caller returns at once.
  if (InterlockedExchange(&reportPending, 0) == 0)
    return 0;
  if (reportFolder[0] == '\0')
    PrepareReportFolder();

  ReadExecutablePath(executablePath);
  lstrcpyA(programName, FileNamePart(executablePath));
  // Cuts at the last dot, searching from the terminator backward but never at index 0:
  // "phone.v2.exe" gives "phone.v2", while ".exe" stays whole.
  for (char * c = programName + lstrlenA(programName); c > programName; --c)
    if (*c == '.') {
      *c = '\0';
      break;
    }

  ReportFolderFile(ReportFileName, filePath);
  // CREATE_ALWAYS replaces the report of an earlier crash. No sharing is allowed while the report
  // is written.
  HANDLE file = CreateFileA(filePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    OutputDebugStringA("Error creating exception report\r\n");
    return 0;
  }
  report.Attach(file);
  WriteReport(exception, caller);
  // Flushed before the handle is closed; otherwise the text still in the buffer would be lost.
  report.Flush();
  CloseHandle(file);

  ReportFolderFile(DumpFileName, filePath);
  file = CreateFileA(filePath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  // A dump that cannot be created does not keep the reporter from starting.
  if (file != INVALID_HANDLE_VALUE) {
    WriteMinidumpFile(file, exception);
    CloseHandle(file);
  }

  // Under a debugger no reporter is started and 0 is returned.
  if (IsDebuggerPresent())
    return 0;
  return StartReporter() ? 1 : 0;
}

void WriteMinidumpFile(HANDLE file, EXCEPTION_POINTERS * exception)
{
  using MiniDumpWriteDumpFunction =
      BOOL(WINAPI *)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                     PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
  // Without exception pointers the breakpoint path is taken, and it calls back here with the
  // breakpoint's own pointers.
  if (exception == nullptr) {
    WriteMinidumpAtBreakpoint(file);
    return;
  }
  OutputDebugStringA("writing minidump\r\n");
  char libraryPath[PathSize];
  // The copy in the executable's folder is tried first, then the library by name through the
  // normal search.
  ExecutableFolderFile("DBGHELP.DLL", libraryPath);
  HMODULE library = LoadLibraryA(libraryPath);
  if (library == nullptr)
    library = LoadLibraryA("DBGHELP.DLL");
  if (library == nullptr)
    return;
  auto writeDump = reinterpret_cast<MiniDumpWriteDumpFunction>(
      reinterpret_cast<void *>(GetProcAddress(library, "MiniDumpWriteDump")));
  if (writeDump == nullptr)
    return;

  MINIDUMP_EXCEPTION_INFORMATION information;
  // The dump is attributed to the current thread, the one running the handler.
  information.ThreadId = GetCurrentThreadId();
  information.ExceptionPointers = exception;
  // The exception pointers lie in this process's own memory.
  information.ClientPointers = FALSE;
  // A normal-sized dump; its result is not checked.
  writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &information, nullptr, nullptr);
}

const char * ExceptionCodeText(DWORD code)
{
  static const struct
  {
    DWORD code;
    const char * text;
  } texts[] = {
    {0x40010005, "a Control-C"},
    {0x40010008, "a Control-Break"},
    {0x80000002, "a Datatype Misalignment"},
    {0x80000003, "a Breakpoint"},
    {0xC0000005, "an Access Violation"},
    {0xC0000006, "an In Page Error"},
    {0xC0000017, "a No Memory"},
    {0xC000001D, "an Illegal Instruction"},
    {0xC0000025, "a Noncontinuable Exception"},
    {0xC0000026, "an Invalid Disposition"},
    {0xC000008C, "a Array Bounds Exceeded"},
    {0xC000008D, "a Float Denormal Operand"},
    {0xC000008E, "a Float Divide by Zero"},
    {0xC000008F, "a Float Inexact Result"},
    {0xC0000090, "a Float Invalid Operation"},
    {0xC0000091, "a Float Overflow"},
    {0xC0000092, "a Float Stack Check"},
    {0xC0000093, "a Float Underflow"},
    {0xC0000094, "an Integer Divide by Zero"},
    {0xC0000095, "an Integer Overflow"},
    {0xC0000096, "a Privileged Instruction"},
    {0xC00000FD, "a Stack Overflow"},
    {0xC0000142, "a DLL Initialization Failed"},
    {0xE06D7363, "a Microsoft C++ Exception"},
  };
  // A linear search of the table; a code that is not listed gives the generic text.
  for (const auto & entry : texts)
    if (entry.code == code)
      return entry.text;
  return "an Unknown exception type";
}

const char * WindowsVersionName(const OSVERSIONINFOA & version)
{
  const DWORD major = version.dwMajorVersion;
  const DWORD minor = version.dwMinorVersion;
  // Only the low 16 bits of the build number are compared.
  const DWORD build = version.dwBuildNumber & 0xFFFF;
  switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
      // Example: build 949 matches none of the three tests and ends as "unknown Windows version",
      // while 4.10 with build 2222 gives "Windows 98 SE".
      if (major == 4 && minor < 10) {
        if (build == 950)
          return "Windows 95";
        if (build >= 951 && build <= 1080)
          return "Windows 95 SP1";
        if (build > 1080)
          return "Windows 95 OSR2";
      }
      if (major == 4 && minor == 10) {
        if (build == 1998)
          return "Windows 98";
        if (build >= 1999 && build <= 2182)
          return "Windows 98 SP1";
        if (build > 2182)
          return "Windows 98 SE";
      }
      if (major == 4 && minor == 90)
        return "Windows ME";
      break;
    case VER_PLATFORM_WIN32_NT:
      if (major == 3 && minor == 51)
        return "Windows NT 3.51";
      if (major == 4 && minor == 0)
        return "Windows NT 4";
      if (major == 5 && minor == 0)
        return "Windows 2000";
      if (major == 5 && minor == 1)
        return "Windows XP";
      if (major == 5 && minor == 2)
        return "Windows 2003 Server";
      // NT versions not listed, such as 6.0 and later, fall through to the unknown text.
      break;
    case 3: // Windows CE
      return "Windows CE";
  }
  return "unknown Windows version";
}

void GetWindowsVersionText(char * name, size_t nameSize, char * version, size_t versionSize)
{
  OSVERSIONINFOA info;
  ZeroMemory(&info, sizeof(info));
  info.dwOSVersionInfoSize = sizeof(info);
  // On failure the name is the unknown text and the version is empty, provided its buffer has
  // room.
  if (!GetVersionExA(&info)) {
    lstrcpynA(name, "unknown Windows version", int(nameSize));
    if (versionSize > 0)
      version[0] = '\0';
    return;
  }
  lstrcpynA(name, WindowsVersionName(info), int(nameSize));
  char text[PathSize];
  // The version reads as major.minor.build, again with the low 16 bits of the build.
  wsprintfA(text, "%u.%u.%u", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber & 0xFFFF);
  lstrcpynA(version, text, int(versionSize));
}

void WriteStackLines(CrashReportWriter & out, ULONG_PTR first, ULONG_PTR end)
{
  ULONG_PTR address = first;
  // Each line holds up to 16 bytes as four 32-bit words. A tail of fewer than 4 bytes is not
  // printed: with first 0x1000 and end 0x100A, one line of two words is written and the last 2
  // bytes are dropped.
  while (address < end && end - address >= 4) {
    DWORD words[4];
    const ULONG_PTR count = (end - address) / 4 < 4 ? (end - address) / 4 : 4;
    // A failed read ends the dump with a message instead of printing unread words.
    if (!ReadMemory(address, words, count * 4)) {
      out.Print("Exception encountered during stack dump.\r\n");
      return;
    }
    out.Print("0x%08x: ", DWORD(address));
    for (ULONG_PTR i = 0; i < count; ++i)
      out.Print("%08x ", words[i]);
    // Nine blanks stand in for each missing word, eight digits and a space, so the text column
    // stays aligned.
    for (ULONG_PTR i = count; i < 4; ++i)
      out.Print("         ");
    char text[17];
    const BYTE * bytes = reinterpret_cast<const BYTE *>(words);
    for (ULONG_PTR i = 0; i < count * 4; ++i)
      text[i] = bytes[i] >= 32 && bytes[i] <= 126 ? char(bytes[i]) : '.';
    text[count * 4] = '\0';
    out.Print("%s\r\n", text);
    address += count * 4;
  }
  out.Print("\r\n");
}
