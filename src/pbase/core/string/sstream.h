// A string that is also a text stream: output lands in the string's own
// storage, input reads the string.
#pragma once

#include "pbase/core/string/pstring.h"

#include <istream>
#include <streambuf>

class PStringStream : public PString, public std::iostream
{
  PCLASSINFO(PStringStream, PString)

  public:
    // Reads and writes the string's storage in place. It keeps only a read
    // and a write offset and leaves the standard get and put areas empty, so
    // every access goes through it: it then always works on the string's
    // current buffer, and takes a private copy before writing into a buffer
    // shared with a copy of the string.
    class Buffer : public std::streambuf
    {
      public:
        explicit Buffer(PStringStream & str);
        Buffer(const Buffer &) = delete;
        Buffer & operator=(const Buffer &) = delete;

      protected:
        // Writes the character at the write offset, growing the string by 32
        // bytes when needed; end-of-file when the string cannot grow.
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char * s, std::streamsize n) override;

        // The character at the read offset (not consumed), or end-of-file at
        // the end of the text.
        int_type underflow() override;
        int_type uflow() override;
        std::streamsize xsgetn(char * s, std::streamsize n) override;
        std::streamsize showmanyc() override;
        int_type pbackfail(int_type c) override;

        // Reading from the start, writing after the text.
        int sync() override;

        // Positions are clamped to the text; answers the new position (the
        // read one when the input side is selected).
        pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                         std::ios_base::openmode mode = std::ios_base::in | std::ios_base::out) override;
        pos_type seekpos(pos_type pos,
                         std::ios_base::openmode mode = std::ios_base::in | std::ios_base::out) override;

      private:
        // The write offset, moved back to the end of the text when the
        // string was shrunk under it.
        PINDEX WriteOffset();

        // The string's text from the offset for writing count bytes, with the
        // buffer made private and grown so a NUL still ends it; null when the
        // string cannot grow.
        char * WritableAt(PINDEX offset, PINDEX count);

        // True when a text byte stands at the read offset.
        bool HasTextAt(PINDEX offset) const;

        PStringStream & string;
        PINDEX readOffset;
        PINDEX writeOffset;
    };

    PStringStream();
    PStringStream(const char * cstr);
    PStringStream(const PString & str);
    ~PStringStream() override;

    PStringStream & operator=(const PString & str);
    PStringStream & operator=(const char * cstr);

    // Shows the other string's text; reading restarts at its beginning and
    // writing appends after it.
    void AssignContents(const PContainer & cont) override;

    // Clears the text and restarts reading and writing at the beginning.
    PString & MakeEmpty() override;

  private:
    Buffer buffer;
};
