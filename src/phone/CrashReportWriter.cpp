/*
 * Collects formatted report text in the fixed buffer and writes it to the attached file in chunks.
 */
#include "phone/CrashReportWriter.h"

#include <cstdarg>

void CrashReportWriter::Attach(HANDLE target)
{
  file = target;
  used = 0;
}

void CrashReportWriter::Print(const char * format, ...)
{
  if (used > FlushThreshold)
    Flush();
  va_list arguments;
  va_start(arguments, format);
  used += size_t(wvsprintfA(buffer + used, format, arguments));
  va_end(arguments);
}

void CrashReportWriter::Flush()
{
  DWORD written = 0;
  if (used > 0 && file != nullptr)
    WriteFile(file, buffer, DWORD(used), &written, nullptr);
  // Reset even when nothing was written, so text with no attached file is dropped.
  used = 0;
}
