// What the phone leaves behind when it crashes: a text report
// ("Errorlog.txt": the exception, the system, the registers, the code bytes,
// the stack and every loaded module) and a minidump ("Crash.dmp"), then the
// separate program "CrashReport.exe" from the executable's folder, which
// offers the user to send them. At most one crash is reported per process.
//
// The files go to the user's local application-data folder, below the
// company's and the application's name, since the executable's own folder
// is usually not writable. The folder is worked out (and created) when the
// handler is installed, so that the crash path allocates nothing but the
// version reader's block. Memory that may be unreadable (code bytes, stack,
// module headers) is checked with VirtualQuery and read through
// ReadProcessMemory, which fails instead of faulting.
#pragma once

#include "phone/CrashReportWriter.h"

#include "pbase/core/platform.h"

#include <cstddef>

// Installs TopLevelExceptionFilter as the unhandled-exception filter and
// prepares the report folder.
void InstallCrashHandler();

// The unhandled-exception filter: WriteCrashReport's result as its verdict
// (1: the process ends without the system's own handling; 0: that follows).
LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS * exception);

// Writes the report and the dump and starts the reporter; the caller's text
// says where it was called. 1 when the reporter was started, else 0 (also
// for every crash after the first, and with a debugger attached).
LONG WriteCrashReport(EXCEPTION_POINTERS * exception, const char * caller);

// Writes a minidump of the process (no indirectly referenced or other heap
// memory, which may hold passwords) into the open file, with the exception;
// without one, with a breakpoint raised for the purpose, after which the
// caller goes on. Nothing without the debug-help library.
void WriteMinidumpFile(HANDLE file, EXCEPTION_POINTERS * exception);

// The report folder, without a final backslash: empty until the handler is
// installed (or a report written).
const char * CrashReportFolder();

// "an Access Violation" and the other texts of the exception codes.
const char * ExceptionCodeText(DWORD code);

// The Windows name and the version text ("major.minor.build") of the running
// system, each into a buffer of the given size.
void GetWindowsVersionText(char * name, size_t nameSize, char * version, size_t versionSize);

// The Windows name of a version record: "unknown Windows version" for any
// system not in the table (all since Windows 2003 Server among them).
const char * WindowsVersionName(const OSVERSIONINFOA & version);

// The stack lines of the report for the memory from the first address up to
// (not including) the end: four double words a line with their characters.
void WriteStackLines(CrashReportWriter & out, ULONG_PTR first, ULONG_PTR end);
