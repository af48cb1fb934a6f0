#include "pbase/core/trace.h"

#include "pbase/core/ptime.h"
#include "pbase/core/thread/thread.h"
#include "pbase/core/thread/timer.h"
#include "pbase/core/traceinfo.h"

#include "pbase/core/platform.h"

#include <climits>
#include <cstdint>
#include <iomanip>

namespace {

const char * const DateAndTimeFormat = "yyyy/MM/dd hh:mm:ss.uuu\t";
const PINDEX ThreadNameWidth = 20;
const PINDEX ThreadNameHalf = 10;
const int FileNameWidth = 16;
const int ThreadAddressWidth = 7;

void WriteThreadName(std::ostream & strm, const PThread * thread)
{
  if (thread == nullptr) {
    strm << "ThreadID=0x" << std::hex << std::setfill('0') << std::setw(8)
         << GetCurrentThreadId() << std::dec << std::setfill(' ');
    return;
  }

  PString name = thread->GetThreadName();
  if (name.GetLength() > ThreadNameWidth)
    strm << name.Left(ThreadNameHalf) << "..." << name.Right(ThreadNameHalf);
  else
    strm << std::setw(ThreadNameWidth) << name;
}

// The text after the last "/", or else after the last "\".
const char * FileNameOnly(const char * fileName)
{
  const char * slash = strrchr(fileName, '/');
  if (slash == nullptr)
    slash = strrchr(fileName, '\\');
  return slash != nullptr ? slash + 1 : fileName;
}

} // namespace

bool PTrace::CanTrace(unsigned level)
{
  return PTraceInfo::Instance().m_thresholdLevel.load(std::memory_order_relaxed) >= level;
}

std::ostream & PTrace::Begin(unsigned level, const char * fileName, int lineNum)
{
  PTraceInfo & info = PTraceInfo::Instance();

  // Held until End. The all-ones level writes no prefix but still takes the
  // lock, so that its End releases a lock this thread holds.
  info.m_mutex.Wait();
  if (level == UINT_MAX)
    return *info.m_stream;

  info.m_stream->clear();
  if (info.m_hasFilename && (info.m_options & TraceDailyFile) != 0)
    info.RotateIfNewDay(PTime().GetDayOfYear());
  // Stored after the reopen, whose failure line is a line of its own.
  info.m_currentLevel = level;

  std::ostream & strm = *info.m_stream;
  unsigned options = info.m_options;

  if ((options & TraceLevelAsWidth) == 0) {
    if ((options & TraceDateAndTime) != 0)
      strm << PTime().AsString(DateAndTimeFormat, (options & TraceUtcTime) != 0 ? PTime::UTC : PTime::Local);

    if ((options & TraceTimestamp) != 0)
      strm << std::setprecision(3) << std::setw(10) << (PTimer::Tick() - info.m_startTick) << '\t';

    if ((options & (TraceThreads | TraceThreadAddress)) != 0) {
      PThread * thread = PThread::Current();
      if ((options & TraceThreads) != 0) {
        WriteThreadName(strm, thread);
        strm << '\t';
      }
      if ((options & TraceThreadAddress) != 0)
        strm << std::hex << std::setfill('0') << std::setw(ThreadAddressWidth)
             << reinterpret_cast<uintptr_t>(thread) << std::dec << std::setfill(' ') << '\t';
    }
  }

  if ((options & TraceLevelDisplay) != 0)
    strm << level << '\t';

  if ((options & TraceFileAndLine) != 0 && fileName != nullptr)
    strm << std::setw(FileNameWidth) << FileNameOnly(fileName) << '(' << lineNum << ")\t";

  return strm;
}

std::ostream & PTrace::End(std::ostream & strm)
{
  PTraceInfo & info = PTraceInfo::Instance();

  if ((info.m_options & TraceLevelAsWidth) == 0)
    strm << '\n';
  else
    strm.width(info.m_currentLevel + 1);

  strm.flush();
  info.m_mutex.Signal();
  return strm;
}

void PTrace::SetLevel(unsigned level)
{
  PTraceInfo::Instance().m_thresholdLevel = level;
}

unsigned PTrace::GetLevel()
{
  return PTraceInfo::Instance().m_thresholdLevel;
}

void PTrace::SetOptions(unsigned options)
{
  PTraceInfo::Instance().m_options |= options;
}

void PTrace::ClearOptions(unsigned options)
{
  PTraceInfo::Instance().m_options &= ~options;
}

unsigned PTrace::GetOptions()
{
  return PTraceInfo::Instance().m_options;
}

void PTrace::SetStream(std::ostream * strm)
{
  PTraceInfo::Instance().SetStream(strm);
}
