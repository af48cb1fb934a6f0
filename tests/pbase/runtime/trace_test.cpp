/*
 * Exercises the PTrace facility: the level threshold and lazy evaluation of messages, option bits,
 * the layout of every prefix field, ownership of the installed stream, keeping lines whole within
 * and between threads, trace files (truncate, append, process id and daily names), the debugger
 * stream buffer, and start-up settings read from the environment by a child process. Most tests
 * capture output through TraceCapture, which installs a string stream and restores level and
 * options when it leaves scope. File tests use PTraceFileTest, whose TearDown resets the stream so
 * the file is closed before the temporary directory goes. Lines come either from the PTRACE macros
 * or from TraceLine, which pairs PTrace::Begin with PTrace::End.
 */
#include "pbase/core/trace.h"

#include "pbase/core/ptime.h"
#include "pbase/core/thread/thread.h"
#include "pbase/core/traceinfo.h"
#include "pbase/core/tracedebug.h"

#include "common/temp_directory.h"
#include "pbase/runtime/sync_test_threads.h"
#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include "pbase/core/platform.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Called only after the trace stream has been reset, so the trace file is closed and fully written
// before it is read.
std::string FileText(const std::string & path)
{
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Writes one line at level 0 as the trace macros do.
void TraceLine(const char * fileName, int lineNum, const std::string & message, unsigned level = 0)
{
  // Begin hands back the output stream with the prefix for the current options already written,
  // and End finishes the line. In these tests End appends the newline, except under
  // TraceLevelAsWidth.
  PTrace::End(PTrace::Begin(level, fileName, lineNum) << message);
}

// Runs body on a thread that has no PThread object.
template <class Body>
void OnForeignThread(Body body)
{
  // A std::thread has no PThread object, so the trace writes the thread-id form of the thread
  // field. Joining before returning means the output is complete before the test reads it.
  std::thread thread(body);
  thread.join();
}

// Eight lower-case hex digits with zero fill, the form of the ThreadID field; for example 0x1a2c
// becomes 00001a2c.
std::string Hex8(unsigned long value)
{
  char text[16];
  snprintf(text, sizeof(text), "%08lx", value);
  return text;
}

} // namespace

TEST(PTraceLevel, ThresholdAndLazyMessage)
{
  // At level 0 only level-0 lines pass, since CanTrace(n) holds just when n does not exceed the
  // level.
  TraceCapture trace(0);
  EXPECT_TRUE(PTrace::CanTrace(0));
  EXPECT_FALSE(PTrace::CanTrace(1));

  int evaluated = 0;
  // The counter shows that a filtered line's message expression is never evaluated. Only the
  // level-0 line increments it, so its text carries 1.
  PTRACE(1, "hidden" << ++evaluated);
  PTRACE(0, "shown" << ++evaluated);
  EXPECT_EQ(evaluated, 1);
  EXPECT_EQ(trace.Text(), "shown1\n");

  PTrace::SetLevel(5);
  EXPECT_EQ(PTrace::GetLevel(), 5u);
  EXPECT_TRUE(PTrace::CanTrace(5));
  EXPECT_FALSE(PTrace::CanTrace(6));
  EXPECT_FALSE(PTrace::CanTrace(UINT_MAX));

  // PTRACE_IF needs both the level and the condition; the false one leaves the text unchanged.
  PTRACE_IF(3, false, "not written");
  PTRACE_IF(3, true, "written");
  EXPECT_EQ(trace.Text(), "shown1\nwritten\n");
}

TEST(PTraceOptions, SetClearAndGet)
{
  // SetOptions adds bits to the current set rather than replacing it, and ClearOptions removes
  // only the bits it is given. So TraceBlocks from the constructor survives the first call and
  // goes only when cleared.
  TraceCapture trace(0, PTrace::TraceBlocks);
  PTrace::SetOptions(PTrace::TraceLevelDisplay | PTrace::TraceFileAndLine);
  EXPECT_EQ(PTrace::GetOptions(), unsigned(PTrace::TraceBlocks | PTrace::TraceLevelDisplay | PTrace::TraceFileAndLine));
  PTrace::ClearOptions(PTrace::TraceBlocks | PTrace::TraceLevelDisplay);
  EXPECT_EQ(PTrace::GetOptions(), unsigned(PTrace::TraceFileAndLine));
}

TEST(PTraceLayout, FileAndLevelFields)
{
  // Each case traces one line at its level under its options, with the capture at level 9 so every
  // case passes the threshold, and compares the exact text.
  struct Case
  {
    unsigned options;
    unsigned level;
    const char * fileName;
    int line;
    const char * expected;
  } const cases[] = {
    { PTrace::TraceFileAndLine, 0, "src/pbase/core/trace_test.cpp", 42, "  trace_test.cpp(42)\tmsg\n" },
    { PTrace::TraceFileAndLine, 0, "C:\\build\\sip\\sipep.cpp", 7, "       sipep.cpp(7)\tmsg\n" },
    { PTrace::TraceFileAndLine, 0, "a\\b/c.cpp", 1, "           c.cpp(1)\tmsg\n" },
    { PTrace::TraceFileAndLine, 0, "a/b\\c.cpp", 1, "         b\\c.cpp(1)\tmsg\n" },
    { PTrace::TraceFileAndLine, 0, "averyveryverylongname.cpp", 123, "averyveryverylongname.cpp(123)\tmsg\n" },
    { PTrace::TraceFileAndLine, 0, "plain.cpp", -1, "       plain.cpp(-1)\tmsg\n" },
    { PTrace::TraceFileAndLine, 0, nullptr, 5, "msg\n" },
    { PTrace::TraceLevelDisplay, 0, "x.cpp", 5, "0\tmsg\n" },
    { PTrace::TraceLevelDisplay | PTrace::TraceFileAndLine, 3, "x.cpp", 5, "3\t           x.cpp(5)\tmsg\n" },
    { 0, 2, "x.cpp", 5, "msg\n" },
  };

  // The file name is cut after its last '/' if it has one, otherwise after its last '\\';
  // "a/b\\c.cpp" keeps "b\\c.cpp". It is right-aligned in 16 characters and followed by "(line)"
  // and a tab. Longer names are not cut, and a null name drops the field. The level field, when
  // shown, comes first.
  for (const Case & c : cases) {
    SCOPED_TRACE(c.expected);
    // A fresh capture per case starts from empty text with exactly that case's options.
    TraceCapture trace(9, c.options);
    TraceLine(c.fileName, c.line, "msg", c.level);
    EXPECT_EQ(trace.Text(), c.expected);
  }
}

TEST(PTraceLayout, MacroWritesThisFileAndLine)
{
  TraceCapture trace(0, PTrace::TraceFileAndLine);
  // Must stay directly above the PTRACE line, because the expected line number is taken from here.
  int line = __LINE__ + 1;
  PTRACE(0, "SIP\tvalue " << 42);
  // The macro supplies this source's own name and line, and tabs inside the message pass through
  // unchanged.
  EXPECT_EQ(trace.Text(), "  trace_test.cpp(" + std::to_string(line) + ")\tSIP\tvalue 42\n");
}

TEST(PTraceLayout, ThreadFieldsOnAThreadWithoutPThread)
{
  // Without a PThread the thread field is ThreadID=0x plus the id in eight hex digits, and the
  // address field is seven zeros.
  TraceCapture trace(0, PTrace::TraceThreads | PTrace::TraceThreadAddress | PTrace::TraceLevelDisplay);
  DWORD threadId = 0;
  OnForeignThread([&threadId] {
    threadId = GetCurrentThreadId();
    TraceLine(nullptr, 0, "msg", 1);
  });
  EXPECT_EQ(trace.Text(), "ThreadID=0x" + Hex8(threadId) + "\t0000000\t1\tmsg\n");

  // The stream is back to decimal and blank fill afterwards.
  trace.Clear();
  // Writing the hex id and its zero fill changes the stream's base and fill. A decimal 42 padded
  // with blanks shows that both are restored afterwards.
  trace.Stream() << std::setw(4) << 42;
  EXPECT_EQ(trace.Text(), "  42");
}

namespace {

// A PThread that writes one trace line and ends.
class TracingThread : public PThread
{
  public:
    // NoAutoDeleteThread keeps the object alive after Main returns, so the test can wait for it
    // and use its address in the expected text.
    explicit TracingThread(const char * name)
      : PThread(65536, NoAutoDeleteThread, NormalPriority, name) { }

    void Main() override { TraceLine(nullptr, 0, "msg"); }
};

} // namespace

TEST(PTraceLayout, ThreadFieldsOfAPThread)
{
  struct Case
  {
    const char * name;
    const char * field;
  } const cases[] = {
    { "Short", "               Short" },
    { "Exactly20Characters!", "Exactly20Characters!" },
    { "TwentyOne-Characters!", "TwentyOne-...haracters!" },
    { "RTP Jitter thread with a long name", "RTP Jitter... long name" },
  };

  // The name field is 20 characters, right-aligned. A longer name keeps its first ten and last ten
  // characters joined by "...", 23 in all.
  for (const Case & c : cases) {
    SCOPED_TRACE(c.name);
    TraceCapture trace(0, PTrace::TraceThreads | PTrace::TraceThreadAddress);
    TracingThread thread(c.name);
    thread.Resume();
    thread.WaitForTermination();

    char address[32];
    // The address field is the PThread object's address in hex, zero-filled to at least seven
    // digits.
    snprintf(address, sizeof(address), "%07lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&thread)));
    EXPECT_EQ(trace.Text(), std::string(c.field) + "\t" + address + "\tmsg\n");
  }
}

TEST(PTraceLayout, DateTimeAndTimestampFields)
{
  TraceCapture trace(0, PTrace::TraceDateAndTime | PTrace::TraceTimestamp | PTrace::TraceThreads |
                        PTrace::TraceThreadAddress | PTrace::TraceLevelDisplay | PTrace::TraceFileAndLine);
  OnForeignThread([] { TraceLine("dir/f.cpp", 9, "msg", 0); });
  // Fixes the order of the fields: date and time, elapsed time, thread, address, level, then file
  // and line. It leaves the changing values free, and the elapsed time is right-aligned to ten
  // characters with three decimals.
  std::regex layout("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\t"   // date and time
                    "[ 0-9:]{5,}\\d\\.\\d{3}\t"                              // elapsed, width 10
                    "ThreadID=0x[0-9a-f]{8}\t0000000\t0\t"
                    "           f\\.cpp\\(9\\)\tmsg\n");
  EXPECT_TRUE(std::regex_match(trace.Text(), layout)) << trace.Text();

  // The elapsed-time field leaves its precision to the message.
  trace.Clear();
  // Only the elapsed field remains on, so the message follows the last tab.
  PTrace::ClearOptions(~0u);
  PTrace::SetOptions(PTrace::TraceTimestamp);
  PTRACE(0, 1.23456);
  // 1.23456 comes out as 1.23, three significant digits. The precision set for the elapsed field
  // stays on the stream for the message, while its fixed notation does not.
  EXPECT_EQ(trace.Text().substr(trace.Text().rfind('\t') + 1), "1.23\n");
}

TEST(PTraceLayout, UtcDateAndTime)
{
  TraceCapture trace(0, PTrace::TraceDateAndTime | PTrace::TraceUtcTime);
  // The minute is read before and after tracing, and the line may start with either one, so
  // crossing a minute boundary does not fail the test. Zone 0 asks for UTC, as Today does below.
  std::string before = static_cast<const char *>(PTime().AsString("yyyy/MM/dd hh:mm", 0));
  TraceLine(nullptr, 0, "msg");
  std::string after = static_cast<const char *>(PTime().AsString("yyyy/MM/dd hh:mm", 0));
  std::string text = trace.Text();
  EXPECT_TRUE(text.compare(0, before.size(), before) == 0 || text.compare(0, after.size(), after) == 0) << text;
}

TEST(PTraceLayout, LevelAsWidth)
{
  TraceCapture trace(9, PTrace::TraceLevelAsWidth | PTrace::TraceDateAndTime | PTrace::TraceTimestamp |
                        PTrace::TraceThreads | PTrace::TraceThreadAddress | PTrace::TraceLevelDisplay |
                        PTrace::TraceFileAndLine);
  // Under TraceLevelAsWidth only the level and file fields are written, whatever other options are
  // set.
  std::ostream & strm = PTrace::Begin(3, "x.cpp", 5);
  strm << "msg";
  PTrace::End(strm);
  // End appends no newline here.
  EXPECT_EQ(trace.Text(), "3\t           x.cpp(5)\tmsg");
  // End leaves a field width on the stream, 4 for level 3, so it is reset before the capture is
  // used again.
  EXPECT_EQ(trace.Stream().width(), 4);
  trace.Stream().width(0);
}

TEST(PTraceStream, EndIsAManipulator)
{
  TraceCapture trace(0);
  // End inserted with operator<< acts as a manipulator and finishes the line like a direct call.
  PTrace::Begin(0, nullptr, 0) << "one" << PTrace::End;
  EXPECT_EQ(trace.Text(), "one\n");
}

TEST(PTraceStream, FailedStreamWritesAgain)
{
  TraceCapture trace(0);
  // The line can only appear if the trace clears the stream's error state before writing.
  trace.Stream().setstate(std::ios::badbit);
  TraceLine(nullptr, 0, "after failure");
  EXPECT_EQ(trace.Text(), "after failure\n");
}

namespace {

// Traces from inside its own printing.
struct SelfTracing : PObject
{
  void PrintOn(std::ostream & strm) const override
  {
    // Traces while the outer message is still being composed on the same thread, which must
    // neither deadlock nor mix the two lines.
    PTRACE(0, "inner");
    strm << "outer-object";
  }
};

} // namespace

// A line traced while the message of another is composed is written whole,
// before the line that was begun first.
TEST(PTraceStream, NestedLineOnTheSameThread)
{
  TraceCapture trace(0);
  // The outer line is written only at End, after its message is complete, so "inner" comes out
  // first and whole.
  PTRACE(0, "start " << SelfTracing() << " end");
  EXPECT_EQ(trace.Text(), "inner\nstart outer-object end\n");
}

TEST(PTraceStream, LinesOfThreadsDoNotInterleave)
{
  // Four threads each write 200 lines built from many separate insertions. Every line must match
  // the full pattern and the count must be exact, which fails if pieces of lines mix or any line
  // is lost.
  TraceCapture trace(0);
  const int threadCount = 4;
  const int linesPerThread = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < linesPerThread; ++i)
        PTRACE(0, "T" << t << ' ' << 'a' << 'b' << 'c' << ' ' << i << " end");
    });
  for (std::thread & thread : threads)
    thread.join();

  std::istringstream lines(trace.Text());
  std::regex whole("T[0-3] abc \\d+ end");
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_match(line, whole)) << line;
    ++count;
  }
  EXPECT_EQ(count, threadCount * linesPerThread);
}

namespace {

// Prints itself only once it holds a lock, announcing first that it is
// about to wait for it.
struct WaitsForALock : PObject
{
  WaitsForALock(PCriticalSection & lock, std::atomic<bool> & waiting) : lock(lock), waiting(waiting) { }

  void PrintOn(std::ostream & strm) const override
  {
    // Set before blocking so the holder can tell that the composer has reached the lock.
    waiting = true;
    PScopedLock hold(lock);
    strm << "locked";
  }

  PCriticalSection & lock;
  std::atomic<bool> & waiting;
};

} // namespace

// One thread composes a line whose argument waits for a lock; the thread
// holding that lock traces before it lets go. Composing outside the trace
// lock keeps the two from waiting for each other.
TEST(PTraceStream, AnArgumentMayWaitForALockHeldByATracingThread)
{
  TraceCapture trace(0);
  PCriticalSection lock;
  std::atomic<bool> holding(false);
  std::atomic<bool> waiting(false);

  // The holder takes the lock, waits until the composer's argument is blocked on it, then traces.
  // If messages were composed under the trace lock, the holder's PTRACE would wait for the
  // composer while the composer waited for the lock.
  synctest::Worker holder([&] {
    PScopedLock hold(lock);
    holding = true;
    synctest::WaitUntil([&] { return waiting.load(); }, "the argument waiting for the lock");
    PTRACE(0, "holder");
  }, "thread holding the lock");
  // The composer starts only once the lock is held, so its argument is sure to block.
  synctest::WaitUntil([&] { return holding.load(); }, "the lock being taken");
  synctest::Worker composer([&] { PTRACE(0, "composer " << WaitsForALock(lock, waiting)); },
                            "thread composing a line");
  composer.Join();
  holder.Join();

  // The holder's line comes first because the composer's message can finish only after the holder
  // releases the lock.
  EXPECT_EQ(trace.Text(), "holder\ncomposer locked\n");
}

namespace {

// Reports its own destruction.
class WatchedStream : public std::ostringstream
{
  public:
    // The flag is the test's own variable and must outlive the stream.
    explicit WatchedStream(bool & deleted) : m_deleted(deleted) { }
    ~WatchedStream() override { m_deleted = true; }

  private:
    bool & m_deleted;
};

// The stream in use, found through the all-ones level, which writes no
// prefix; with the level as width its end writes nothing either.
std::ostream * StreamInUse()
{
  // Level UINT_MAX with TraceLevelAsWidth gives an empty prefix and no newline, so fetching the
  // stream writes nothing.
  unsigned savedOptions = PTrace::GetOptions();
  PTrace::SetOptions(PTrace::TraceLevelAsWidth);
  std::ostream & strm = PTrace::Begin(UINT_MAX, nullptr, 0);
  PTrace::End(strm);
  // Clears the width End leaves behind.
  strm.width(0);
  // Clearing the complement of the saved bits removes TraceLevelAsWidth only if it was not set
  // before, leaving exactly the saved set.
  PTrace::ClearOptions(~savedOptions);
  return &strm;
}

} // namespace

TEST(PTraceStream, InstallingDeletesThePreviousStream)
{
  bool firstDeleted = false;
  bool secondDeleted = false;
  // SetStream owns what it is given. Installing a second stream deletes the first, and nullptr
  // deletes the current one and falls back to std::cerr.
  PTrace::SetStream(new WatchedStream(firstDeleted));
  PTrace::SetStream(new WatchedStream(secondDeleted));
  EXPECT_TRUE(firstDeleted);
  EXPECT_FALSE(secondDeleted);

  PTrace::SetStream(nullptr);
  EXPECT_TRUE(secondDeleted);
  EXPECT_EQ(StreamInUse(), &std::cerr);

  // Standard streams are never deleted.
  PTrace::SetStream(&std::cout);
  PTrace::SetStream(nullptr);
  std::cout << "";
  EXPECT_TRUE(std::cout.good());
}

TEST(PTraceFile, StandardNamesInAnyCase)
{
  struct Case
  {
    const char * name;
    const char * kind;
  } const cases[] = {
    { "stderr", "stderr" }, { "STDERR", "stderr" }, { "StdErr", "stderr" },
    { "stdout", "stdout" }, { "sTdOuT", "stdout" },
    { "DEBUGSTREAM", "debug" }, { "debugstream", "debug" }, { "DebugStream", "debug" },
  };

  // Each name, whatever its case, deletes the stream it replaces and selects std::cerr, std::cout
  // or a PDebugStream.
  PTraceInfo & info = PTraceInfo::Instance();
  for (const Case & c : cases) {
    SCOPED_TRACE(c.name);
    bool deleted = false;
    PTrace::SetStream(new WatchedStream(deleted));
    info.OpenTraceFile(c.name);
    EXPECT_TRUE(deleted);
    std::ostream * strm = StreamInUse();
    // Classifies the installed stream by identity, or by its dynamic type for the debug stream.
    std::string kind = strm == &std::cerr ? "stderr"
                     : strm == &std::cout ? "stdout"
                     : dynamic_cast<PDebugStream *>(strm) != nullptr ? "debug" : "other";
    EXPECT_EQ(kind, c.kind);
  }
  PTrace::SetStream(nullptr);
}

namespace {

// Keeps the pieces that would go to the debugger.
class RecordingDebugBuffer : public PDebugStream::Buffer
{
  public:
    std::vector<std::string> pieces;

  protected:
    // Called with each chunk the buffer sends out; recording them shows how the text was split.
    void OutputText(const char * text) override { pieces.push_back(text); }
};

} // namespace

TEST(PDebugStream, PiecesOfAtMost249Characters)
{
  RecordingDebugBuffer buffer;
  std::ostream strm(&buffer);
  // The 600 characters go out as 249 + 249 + 102.
  strm << std::string(600, 'x') << std::flush;
  strm << std::flush;   // nothing pending: nothing sent

  // Exactly three pieces: the flush with nothing pending added no empty piece.
  ASSERT_EQ(buffer.pieces.size(), 3u);
  EXPECT_EQ(buffer.pieces[0], std::string(249, 'x'));
  EXPECT_EQ(buffer.pieces[1], std::string(249, 'x'));
  EXPECT_EQ(buffer.pieces[2], std::string(102, 'x'));

  // The buffer is for output only, so reading from it gives end of file at once.
  std::istream input(&buffer);
  EXPECT_EQ(input.get(), std::char_traits<char>::eof());
}

class PTraceFileTest : public ::testing::Test
{
  protected:
    // Level 0 and no options, so files hold only the bare messages.
    void SetUp() override
    {
      m_savedLevel = PTrace::GetLevel();
      m_savedOptions = PTrace::GetOptions();
      PTrace::SetLevel(0);
      PTrace::ClearOptions(~0u);
    }

    void TearDown() override
    {
      PTrace::SetStream(nullptr);   // closes any trace file before the directory goes
      PTrace::SetLevel(m_savedLevel);
      PTrace::ClearOptions(~0u);
      PTrace::SetOptions(m_savedOptions);
    }

    // The date part of a daily file name, in yyyy_MM_dd form. Zone 0 gives UTC and 9999 the local
    // date, matching names written with and without TraceUtcTime.
    static std::string Today(bool utc)
    {
      return static_cast<const char *>(PTime().AsString("yyyy_MM_dd", utc ? 0 : 9999));
    }

    TempDirectory m_dir;
    unsigned m_savedLevel = 0;
    unsigned m_savedOptions = 0;
};

TEST_F(PTraceFileTest, FileIsTruncatedOrAppended)
{
  std::string path = m_dir.File("trace.txt");
  PTraceInfo & info = PTraceInfo::Instance();

  // Reopening the same path without TraceAppendToFile truncates it, so only the second line
  // survives.
  info.OpenTraceFile(path.c_str());
  TraceLine(nullptr, 0, "first");
  info.OpenTraceFile(path.c_str());
  TraceLine(nullptr, 0, "second");
  // Resetting the stream closes the file so it can be read.
  PTrace::SetStream(nullptr);
  EXPECT_EQ(FileText(path), "second\n");

  PTrace::SetOptions(PTrace::TraceAppendToFile);
  // With TraceAppendToFile the reopen keeps the earlier contents.
  info.OpenTraceFile(path.c_str());
  TraceLine(nullptr, 0, "third");
  PTrace::SetStream(nullptr);
  EXPECT_EQ(FileText(path), "second\nthird\n");
}

TEST_F(PTraceFileTest, ProcessIdReplacesTheFirstMarkerOnly)
{
  // Only the first %P becomes the process id; the second stays literal in the file name.
  PTraceInfo::Instance().OpenTraceFile(m_dir.File("t%P_%P.log").c_str());
  TraceLine(nullptr, 0, "line");
  PTrace::SetStream(nullptr);
  EXPECT_EQ(FileText(m_dir.File("t" + std::to_string(GetCurrentProcessId()) + "_%P.log")), "line\n");
}

TEST_F(PTraceFileTest, FailureIsReportedToThePreviousOutput)
{
  TraceCapture trace(0);
  // The subdirectory does not exist, so the open fails. The report goes to the stream in use,
  // which stays installed and receives the next line.
  std::string path = m_dir.File("missing\\trace.txt");
  PTraceInfo::Instance().OpenTraceFile(path.c_str());
  TraceLine(nullptr, 0, "still here");

  std::string text = trace.Text();
  std::string failure = "Could not open trace output file \"" + path + "\"\n";
  ASSERT_NE(text.find(failure), std::string::npos) << text;
  // Only the traced line follows the failure report.
  EXPECT_EQ(text.substr(text.find(failure) + failure.size()), "still here\n");
}

TEST_F(PTraceFileTest, DailyFileCarriesTheDate)
{
  for (bool utc : { false, true }) {
    SCOPED_TRACE(utc);
    PTrace::ClearOptions(~0u);
    // With TraceDailyFile the date from Today goes before the extension, taken from the UTC or the
    // local calendar as TraceUtcTime says.
    PTrace::SetOptions(PTrace::TraceDailyFile | PTrace::TraceAppendToFile | (utc ? unsigned(PTrace::TraceUtcTime) : 0u));
    std::string name = utc ? "utc" : "local";
    PTraceInfo::Instance().OpenTraceFile(m_dir.File(name + ".txt").c_str());
    TraceLine(nullptr, 0, "dated");
    PTrace::SetStream(nullptr);
    EXPECT_EQ(FileText(m_dir.File(name + Today(utc) + ".txt")), "dated\n");
  }
}

TEST_F(PTraceFileTest, DailyReopenUsesACopyOfTheName)
{
  PTrace::SetOptions(PTrace::TraceDailyFile | PTrace::TraceAppendToFile);
  PTraceInfo & info = PTraceInfo::Instance();
  std::string original = m_dir.File("daily.txt");
  {
    // A caller's own buffer, overwritten as soon as OpenTraceFile returns.
    std::vector<char> temporary(original.begin(), original.end());
    temporary.push_back('\0');
    info.OpenTraceFile(temporary.data());
    std::fill(temporary.begin(), temporary.end() - 1, 'X');   // the caller reuses its buffer
  }
  // OpenTraceFile kept a copy of the name, which the daily reopen uses later.
  EXPECT_EQ(std::string(info.GetFileName()), original);

  TraceLine(nullptr, 0, "before midnight");
  // Tomorrow's day number forces a reopen. With TraceAppendToFile set, neither reopen truncates,
  // so both lines end up in today's file.
  info.RotateIfNewDay(PTime().GetDayOfYear() + 1);
  TraceLine(nullptr, 0, "after midnight");   // today's day again: one more reopen
  PTrace::SetStream(nullptr);
  EXPECT_EQ(FileText(m_dir.File("daily" + Today(false) + ".txt")), "before midnight\nafter midnight\n");
}

TEST_F(PTraceFileTest, FailedDailyReopenKeepsTheOutput)
{
  TraceCapture trace(0);
  PTrace::SetOptions(PTrace::TraceDailyFile);
  PTraceInfo & info = PTraceInfo::Instance();
  std::string failure = "Could not open trace output file";

  // The open fails, so output stays on the capture stream.
  info.OpenTraceFile(m_dir.File("missing\\daily.txt").c_str());
  trace.Clear();   // that failure line has also brought the day up to date
  TraceLine(nullptr, 0, "a");
  // The simulated day is not the clock's, so the failure line's own start
  // reopens once more, for today: two reopens, one line each, no loop.
  info.RotateIfNewDay(PTime().GetDayOfYear() + 1);
  // Each failed reopen writes one failure line to the kept stream and carries on, which gives the
  // sequence a, failure, failure, b.
  TraceLine(nullptr, 0, "b");

  std::istringstream lines(trace.Text());
  std::vector<std::string> kinds;
  std::string line;
  while (std::getline(lines, line))
    kinds.push_back(line.find(failure) != std::string::npos ? "failure" : line);
  EXPECT_EQ(kinds, (std::vector<std::string>{ "a", "failure", "failure", "b" }));
}


namespace {

// Runs this test program again with the given environment and the disabled
// child test below; returns what the child wrote to its standard output and
// standard error.
std::string RunChild(const std::vector<std::pair<const char *, const char *>> & environment)
{
  // All four variables are cleared before the case's own are set, so each child sees only its
  // case. They are cleared again once the child has started, so later tests in this process are
  // unaffected.
  const char * names[] = { "PBASE_TRACE_STARTUP", "PBASE_TRACE_LEVEL", "PBASE_TRACE_OPTIONS", "PBASE_TRACE_FILE" };
  for (const char * name : names)
    SetEnvironmentVariableA(name, nullptr);
  for (const auto & variable : environment)
    SetEnvironmentVariableA(variable.first, variable.second);

  // Both pipe ends start inheritable; the read end is then excluded, so the child holds only the
  // write end.
  SECURITY_ATTRIBUTES inherit = { sizeof(inherit), nullptr, TRUE };
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  CreatePipe(&readEnd, &writeEnd, &inherit, 0);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof(exe));
  // The child runs this same executable, limited to the disabled child test.
  std::string commandLine = std::string("\"") + exe +
                            "\" --gtest_also_run_disabled_tests --gtest_filter=PTraceEnvironment.DISABLED_Child";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  // CreateProcessA may modify its command line, so it gets a writable copy.
  std::vector<char> commandBuffer(commandLine.begin(), commandLine.end());
  commandBuffer.push_back('\0');
  BOOL started = CreateProcessA(nullptr, commandBuffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &startup, &process);
  // The parent's copy of the write end must be closed, or ReadFile would never reach the end of
  // the pipe after the child exits.
  CloseHandle(writeEnd);
  for (const char * name : names)
    SetEnvironmentVariableA(name, nullptr);

  std::string output;
  if (started) {
    char buffer[512];
    DWORD count;
    // Reads until the child's end closes, then waits for the process to exit.
    while (ReadFile(readEnd, buffer, sizeof(buffer), &count, nullptr) && count > 0)
      output.append(buffer, count);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return output;
}

} // namespace

// Run only as the child of the tests below.
TEST(PTraceEnvironment, DISABLED_Child)
{
  // Reports the start-up level and options, and the pid the file test needs. Flushing sends this
  // text through the pipe before the trace line.
  printf("pid=%lu level=%u options=%u\n", GetCurrentProcessId(), PTrace::GetLevel(), PTrace::GetOptions());
  fflush(stdout);
  PTRACE(0, "child line");
}

TEST(PTraceEnvironment, LevelAndOptionsFromTheEnvironment)
{
  struct Case
  {
    std::vector<std::pair<const char *, const char *>> environment;
    const char * expected;
  } const cases[] = {
    { { { "PBASE_TRACE_STARTUP", "4" }, { "PBASE_TRACE_LEVEL", "7" }, { "PBASE_TRACE_OPTIONS", "2" } },
      "level=4 options=45" },
    { { { "PBASE_TRACE_LEVEL", " 7x" } }, "level=7 options=32" },
    { { { "PBASE_TRACE_OPTIONS", "abc" } }, "level=0 options=0" },
  };

  // Each child sees only its case's variables. " 7x" still reads as level 7, and an options value
  // that is not a number leaves both level and options at zero.
  for (const Case & c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_NE(RunChild(c.environment).find(c.expected), std::string::npos);
  }
}

TEST(PTraceEnvironment, OutputNamedByTheEnvironment)
{
  // The traced line comes back through the child's standard output, with its level field in front.
  std::string toStdout = RunChild({ { "PBASE_TRACE_OPTIONS", "16" }, { "PBASE_TRACE_FILE", "STDOUT" } });
  EXPECT_NE(toStdout.find("0\tchild line"), std::string::npos) << toStdout;

  TempDirectory dir;
  // %P in the file name becomes the child's process id, so the test uses the pid the child printed
  // to find the file.
  std::string childOutput = RunChild({ { "PBASE_TRACE_OPTIONS", "0" },
                                       { "PBASE_TRACE_FILE", dir.File("child%P.txt").c_str() } });
  unsigned long pid = 0;
  size_t pidPos = childOutput.find("pid=");
  ASSERT_NE(pidPos, std::string::npos) << childOutput;
  pid = strtoul(childOutput.c_str() + pidPos + 4, nullptr, 10);
  std::string traced = FileText(dir.File("child" + std::to_string(pid) + ".txt"));
  EXPECT_NE(traced.find("child line\n"), std::string::npos) << traced;
}
