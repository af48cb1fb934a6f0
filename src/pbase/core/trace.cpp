#include "pbase/core/trace.h"

#include "pbase/core/ptime.h"
#include "pbase/core/thread/thread.h"
#include "pbase/core/thread/timer.h"
#include "pbase/core/traceinfo.h"

#include "pbase/core/platform.h"

#include <climits>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>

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

// One line being composed, by the thread that began it, outside the trace
// lock: its streamed arguments may take any lock, even one held by a thread
// that is itself waiting to write a line.
class TraceLine : public std::ostringstream
{
  public:
    // An empty line of the level, in the stream's default format: a spare
    // one when there is one, else a new one.
    static TraceLine & Take(unsigned level);
    // Keeps the line for reuse, or deletes it when enough are kept.
    static void Give(TraceLine & line);

    unsigned GetLevel() const { return level; }

  private:
    unsigned level = 0;

    // Never destroyed: lines are traced during static destruction too.
    struct Spares
    {
      static const int Max = 16;
      PCriticalSection mutex;
      TraceLine * lines[Max] = {};
      int count = 0;
    };
    static Spares & GetSpares();
};

TraceLine::Spares & TraceLine::GetSpares()
{
  static Spares * const spares = new Spares;
  return *spares;
}

TraceLine & TraceLine::Take(unsigned level)
{
  Spares & spares = GetSpares();
  TraceLine * line = nullptr;
  {
    PScopedLock lock(spares.mutex);
    if (spares.count > 0)
      line = spares.lines[--spares.count];
  }

  if (line == nullptr)
    line = new TraceLine;
  else {
    line->str(std::string());
    line->clear();
    line->flags(std::ios::dec | std::ios::skipws);
    line->precision(6);
    line->width(0);
    line->fill(' ');
  }
  line->level = level;
  return *line;
}

void TraceLine::Give(TraceLine & line)
{
  Spares & spares = GetSpares();
  {
    PScopedLock lock(spares.mutex);
    if (spares.count < Spares::Max) {
      spares.lines[spares.count++] = &line;
      return;
    }
  }
  delete &line;
}

// Without TraceLevelAsWidth a newline; with it, the line's level plus one
// left as the stream's field width. Then the line goes out.
void EndLine(unsigned options, std::ostream & out, unsigned level)
{
  if ((options & PTrace::TraceLevelAsWidth) == 0)
    out << '\n';
  else
    out.width(level + 1);
  out.flush();
}

} // namespace

bool PTrace::CanTrace(unsigned level)
{
  return PTraceInfo::Instance().m_thresholdLevel.load(std::memory_order_relaxed) >= level;
}

std::ostream & PTrace::Begin(unsigned level, const char * fileName, int lineNum)
{
  PTraceInfo & info = PTraceInfo::Instance();

  // The stream in use itself, under the lock until End: no prefix.
  if (level == UINT_MAX) {
    info.m_mutex.Wait();
    return *info.m_stream;
  }

  TraceLine & strm = TraceLine::Take(level);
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

  TraceLine * line = dynamic_cast<TraceLine *>(&strm);
  if (line == nullptr) {
    // A line of the all-ones level, written straight into the stream in use.
    EndLine(info.m_options, strm, info.m_currentLevel);
    info.m_mutex.Signal();
    return strm;
  }

  const std::string text = line->str();
  const bool daily = info.m_hasFilename && (info.m_options & TraceDailyFile) != 0;
  const int today = daily ? PTime().GetDayOfYear() : 0;
  {
    PScopedLock lock(info.m_mutex);
    // The first line of a new day opens that day's file before it is written.
    if (daily)
      info.RotateIfNewDay(today);
    std::ostream & out = *info.m_stream;
    out.clear();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    info.m_currentLevel = line->GetLevel();
    EndLine(info.m_options, out, line->GetLevel());
  }
  TraceLine::Give(*line);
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
