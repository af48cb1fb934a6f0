// Test helper: sends trace output to a string for the extent of a scope.
#ifndef TESTS_PBASE_RUNTIME_TRACE_CAPTURE_H
#define TESTS_PBASE_RUNTIME_TRACE_CAPTURE_H

#include "pbase/core/trace.h"

#include <sstream>
#include <string>

class TraceCapture
{
  public:
    explicit TraceCapture(unsigned level, unsigned options = 0)
      : m_savedLevel(PTrace::GetLevel())
      , m_savedOptions(PTrace::GetOptions())
      , m_stream(new std::ostringstream)
    {
      PTrace::SetLevel(level);
      PTrace::ClearOptions(~0u);
      PTrace::SetOptions(options);
      PTrace::SetStream(m_stream);   // the trace owns it from here on
    }

    ~TraceCapture()
    {
      PTrace::SetStream(nullptr);
      PTrace::SetLevel(m_savedLevel);
      PTrace::ClearOptions(~0u);
      PTrace::SetOptions(m_savedOptions);
    }

    TraceCapture(const TraceCapture &) = delete;
    TraceCapture & operator=(const TraceCapture &) = delete;

    std::string Text() const { return m_stream->str(); }
    void Clear() { m_stream->str(std::string()); }
    std::ostringstream & Stream() { return *m_stream; }

  private:
    unsigned m_savedLevel;
    unsigned m_savedOptions;
    std::ostringstream * m_stream;
};

#endif // TESTS_PBASE_RUNTIME_TRACE_CAPTURE_H
