// The text output of the crash reporter: every piece is formatted by the
// system's formatter into one fixed buffer, which goes to the report file
// whenever it fills up. It allocates nothing, so it still works when the
// heap that crashed the program does not.
#pragma once

#include "pbase/core/platform.h"

#include <cstddef>

class CrashReportWriter
{
  public:
    static constexpr size_t BufferSize = 8192;
    // Pending text beyond this is written out before the next piece; one
    // formatted piece is at most 1,024 characters, so it always fits.
    static constexpr size_t FlushThreshold = 7168;

    constexpr CrashReportWriter() : file(nullptr), buffer{}, used(0) { }

    CrashReportWriter(const CrashReportWriter &) = delete;
    CrashReportWriter & operator=(const CrashReportWriter &) = delete;

    // Starts writing to an open file; pending text of an earlier file is
    // dropped.
    void Attach(HANDLE target);

    // One piece of text, formatted by wvsprintfA.
    void Print(const char * format, ...);

    // Writes out what is pending.
    void Flush();

  private:
    HANDLE file;
    char buffer[BufferSize];
    size_t used;
};
