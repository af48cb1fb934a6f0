// Process-wide diagnostic trace: lines written at numeric levels to one output.
#ifndef PBASE_CORE_TRACE_H
#define PBASE_CORE_TRACE_H

#include <ostream>

// Every operation is static and acts on the one PTraceInfo record (traceinfo.h).
class PTrace
{
  public:
    // Option bits choosing the prefix fields and the output file handling.
    enum Options : unsigned
    {
      TraceBlocks        = 1,      // stored only; no output depends on it
      TraceDateAndTime   = 2,
      TraceTimestamp     = 4,      // elapsed time since tracing started
      TraceThreads       = 8,
      TraceLevelDisplay  = 16,
      TraceFileAndLine   = 32,
      TraceThreadAddress = 64,
      TraceAppendToFile  = 128,
      TraceUtcTime       = 256,
      TraceDailyFile     = 512,
      TraceLevelAsWidth  = 32768
    };

    // True when a line of this level would be written. Level 0 always is.
    static bool CanTrace(unsigned level);

    // Starts a line and returns the stream to insert the message into: a
    // buffer of the calling thread's own, so that the message is composed
    // without the trace lock and its insertions may take other locks. The
    // all-ones level returns the output stream itself, with the trace lock
    // held until End, and writes no prefix.
    static std::ostream & Begin(unsigned level, const char * fileName, int lineNum);

    // Ends the line begun by Begin: takes the trace lock only to write the
    // finished line. Usable as a manipulator:
    //   PTrace::Begin(...) << "text" << PTrace::End;
    // The stream must not be used afterwards.
    static std::ostream & End(std::ostream & strm);

    static void SetLevel(unsigned level);
    static unsigned GetLevel();

    static void SetOptions(unsigned options);
    static void ClearOptions(unsigned options);
    static unsigned GetOptions();

    // Installs the output stream and takes ownership of it; null selects
    // standard error. The previous stream is deleted unless it is standard
    // error or standard output.
    static void SetStream(std::ostream * strm);
};

// PTRACE(3, "SIP\tSent " << count << " bytes");
// The message expression is evaluated only when the level is enabled.
#define PTRACE(level, args) \
  do { \
    if (PTrace::CanTrace(level)) \
      PTrace::End(PTrace::Begin((level), __FILE__, __LINE__) << args); \
  } while (0)

// As PTRACE, written only when cond is also true.
#define PTRACE_IF(level, cond, args) \
  do { \
    if ((cond) && PTrace::CanTrace(level)) \
      PTrace::End(PTrace::Begin((level), __FILE__, __LINE__) << args); \
  } while (0)

#endif // PBASE_CORE_TRACE_H
