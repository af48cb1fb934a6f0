// The process-wide trace settings and output behind PTrace.
#ifndef PBASE_CORE_TRACEINFO_H
#define PBASE_CORE_TRACEINFO_H

#include "pbase/core/string/pstring.h"
#include "pbase/core/thread/sync.h"
#include "pbase/core/timeinterval.h"

#include <atomic>
#include <ostream>

class PTraceInfo
{
  public:
    // The one record, built on first use from the environment variables
    // PBASE_TRACE_STARTUP, PBASE_TRACE_LEVEL, PBASE_TRACE_OPTIONS and
    // PBASE_TRACE_FILE. It is never destroyed.
    static PTraceInfo & Instance();

    // Installs the output (null: standard error) and takes ownership of it;
    // the previous one is deleted unless it is a standard stream.
    void SetStream(std::ostream * strm);

    // Selects the output named by newFileName: "stderr", "stdout",
    // "DEBUGSTREAM" (any case) or a file path, whose first "%P" becomes the
    // process id. Null reopens the stored name (the daily reopen). The name
    // is copied.
    void OpenTraceFile(const char * newFileName);

    // Reopens a daily trace file when dayOfYear differs from the day of the
    // last reopen. Called at the start of every line with today's local day.
    void RotateIfNewDay(int dayOfYear);

    // The name stored by the last OpenTraceFile with a name.
    PString GetFileName() const;

  private:
    PTraceInfo();
    PTraceInfo(const PTraceInfo &) = delete;
    PTraceInfo & operator=(const PTraceInfo &) = delete;

    void ReadEnvironment();
    PString MakeFilePath() const;
    void ReportOpenFailure(const PString & path);

    std::atomic<unsigned> m_currentLevel;
    std::atomic<unsigned> m_options;
    std::atomic<unsigned> m_thresholdLevel;
    PString m_filename;
    bool m_hasFilename;
    std::ostream * m_stream;
    PTimeInterval m_startTick;
    const char * m_rotateDateFormat;
    int m_lastRotate;
    mutable PCriticalSection m_mutex;

  friend class PTrace;
};

#endif // PBASE_CORE_TRACEINFO_H
