// An output stream into the debugger's output window.
#ifndef PBASE_CORE_TRACEDEBUG_H
#define PBASE_CORE_TRACEDEBUG_H

#include <ostream>
#include <streambuf>

class PDebugStream : public std::ostream
{
  public:
    PDebugStream();

    // Collects characters and hands them to the debugger on overflow and on
    // flush, in pieces of at most 249 characters.
    class Buffer : public std::streambuf
    {
      public:
        Buffer();

      protected:
        int_type overflow(int_type c) override;
        int_type underflow() override;
        int sync() override;

        // Receives each NUL-terminated piece; the debugger by default.
        virtual void OutputText(const char * text);

      private:
        void SendPending(int_type extra);

        char m_buffer[250];
    };

  private:
    Buffer m_buffer;
};

#endif // PBASE_CORE_TRACEDEBUG_H
