/*
 * Sends stream text to the debugger: the stream installs its own Buffer, which gathers characters
 * and, when full or flushed, ends the pending piece with a NUL, passes it to OutputText and starts
 * empty again.
 */
#include "pbase/core/tracedebug.h"

#include "pbase/core/platform.h"

PDebugStream::PDebugStream()
  : std::ostream(nullptr)
{
  init(&m_buffer);
}

PDebugStream::Buffer::Buffer()
{
  // Two characters stay free for the overflow character and the NUL.
  setp(m_buffer, m_buffer + sizeof(m_buffer) - 2);
}

PDebugStream::Buffer::int_type PDebugStream::Buffer::overflow(int_type c)
{
  // An EOF with nothing pending sends nothing.
  if (traits_type::eq_int_type(c, traits_type::eof()) && pptr() == pbase())
    return traits_type::not_eof(c);
  SendPending(c);
  return traits_type::not_eof(c);
}

PDebugStream::Buffer::int_type PDebugStream::Buffer::underflow()
{
  return traits_type::eof();
}

int PDebugStream::Buffer::sync()
{
  if (pptr() != pbase())
    SendPending(traits_type::eof());
  return 0;
}

void PDebugStream::Buffer::OutputText(const char * text)
{
  OutputDebugStringA(text);
}

void PDebugStream::Buffer::SendPending(int_type extra)
{
  // pptr never passes the reserved two characters, so the extra character and the NUL always fit.
  char * end = pptr();
  if (!traits_type::eq_int_type(extra, traits_type::eof()))
    *end++ = traits_type::to_char_type(extra);
  *end = '\0';
  OutputText(m_buffer);
  setp(m_buffer, m_buffer + sizeof(m_buffer) - 2);
}
