#include "pbase/core/traceinfo.h"

#include "pbase/core/file.h"
#include "pbase/core/ptime.h"
#include "pbase/core/thread/process.h"
#include "pbase/core/thread/timer.h"
#include "pbase/core/trace.h"
#include "pbase/core/tracedebug.h"

#include <cstdlib>
#include <iostream>

namespace {

// Set as soon as the record is usable, before its output is opened, so that
// the failure line of that first open can be traced through the record.
std::atomic<PTraceInfo *> g_traceInfo{nullptr};

const unsigned StartupOptions = PTrace::TraceBlocks | PTrace::TraceTimestamp |
                                PTrace::TraceThreads | PTrace::TraceFileAndLine;
const unsigned DefaultOptions = PTrace::TraceFileAndLine;

bool IsStandardStream(const std::ostream * strm)
{
  return strm == &std::cerr || strm == &std::cout;
}

// Tracing may start before the process object exists, and asking for a
// missing process would end the program.
PString ProcessName()
{
  return PProcess::IsInitialised() ? PProcess::Current().GetName() : PString();
}

} // namespace

PTraceInfo & PTraceInfo::Instance()
{
  PTraceInfo * info = g_traceInfo.load(std::memory_order_acquire);
  if (info != nullptr)
    return *info;

  // Built once, even when threads race; never destroyed, as lines may be
  // traced during static destruction.
  static PTraceInfo * const built = [] {
    PTraceInfo * newInfo = new PTraceInfo;
    g_traceInfo.store(newInfo, std::memory_order_release);
    newInfo->OpenTraceFile(getenv("PBASE_TRACE_FILE"));
    return newInfo;
  }();
  return *built;
}

PTraceInfo::PTraceInfo()
  : m_currentLevel(0)
  , m_options(DefaultOptions)
  , m_thresholdLevel(0)
  , m_hasFilename(false)
  , m_stream(&std::cerr)
  , m_startTick(PTimer::Tick())
  , m_rotateDateFormat("yyyy_MM_dd")
  , m_lastRotate(0)
{
  ReadEnvironment();
}

void PTraceInfo::ReadEnvironment()
{
  if (const char * startup = getenv("PBASE_TRACE_STARTUP")) {
    m_thresholdLevel = unsigned(atoi(startup));
    m_options = StartupOptions;
    return;
  }
  if (const char * level = getenv("PBASE_TRACE_LEVEL"))
    m_thresholdLevel = unsigned(atoi(level));
  if (const char * options = getenv("PBASE_TRACE_OPTIONS"))
    m_options = unsigned(atoi(options));
}

void PTraceInfo::SetStream(std::ostream * strm)
{
  if (strm == nullptr)
    strm = &std::cerr;

  PScopedLock lock(m_mutex);
  if (strm == m_stream)
    return;   // installing the stream in use must not delete it
  if (!IsStandardStream(m_stream))
    delete m_stream;
  m_stream = strm;
}

PString PTraceInfo::GetFileName() const
{
  PScopedLock lock(m_mutex);
  return m_filename;
}

void PTraceInfo::OpenTraceFile(const char * newFileName)
{
  PScopedLock lock(m_mutex);

  if (newFileName != nullptr) {
    m_filename = newFileName;
    m_hasFilename = true;
  }
  if (!m_hasFilename)
    return;

  if (m_filename.EqualsIgnoringCase("stderr"))
    SetStream(&std::cerr);
  else if (m_filename.EqualsIgnoringCase("stdout"))
    SetStream(&std::cout);
  else if (m_filename.EqualsIgnoringCase("DEBUGSTREAM"))
    SetStream(new PDebugStream);
  else {
    PFilePath path = MakeFilePath();
    PTextFile * traceFile = new PTextFile;
    bool opened;
    if ((m_options & PTrace::TraceAppendToFile) == 0)
      opened = traceFile->Open(path, PFile::WriteOnly);
    else {
      opened = traceFile->Open(path, PFile::ReadWrite);
      if (opened)
        traceFile->SetPosition(0, PFile::End);
    }

    if (opened)
      SetStream(traceFile);
    else {
      delete traceFile;
      ReportOpenFailure(path);
    }
  }
}

PString PTraceInfo::MakeFilePath() const
{
  PString text = PFilePath(m_filename);

  PINDEX processIdPos = text.Find("%P");
  if (processIdPos != PMaxIndex)
    text.Splice(PString(PProcess::GetProcessID()), processIdPos, 2);

  PFilePath path = text;
  if ((m_options & PTrace::TraceDailyFile) == 0)
    return path;

  int zone = (m_options & PTrace::TraceUtcTime) != 0 ? PTime::UTC : PTime::Local;
  return path.GetDirectory() + path.GetTitle() + PTime().AsString(m_rotateDateFormat, zone) + path.GetType();
}

void PTraceInfo::ReportOpenFailure(const PString & path)
{
  PTrace::End(PTrace::Begin(0, __FILE__, __LINE__)
              << ProcessName() << "Could not open trace output file \"" << path << '"');
}

void PTraceInfo::RotateIfNewDay(int dayOfYear)
{
  PScopedLock lock(m_mutex);
  if (!m_hasFilename || (m_options & PTrace::TraceDailyFile) == 0 || dayOfYear == m_lastRotate)
    return;
  // Recorded first, so a failure line written by the reopen does not start
  // another reopen.
  m_lastRotate = dayOfYear;
  OpenTraceFile(nullptr);
}
