// MIME header fields: names compared without case, text values. A field that
// came from several header lines holds their values joined by LF, in arrival
// order, and is written back as that many lines.
#pragma once

#include "pbase/core/collections/strdict.h"

class PInternetProtocol;

class PMIMEInfo : public PStringDictionary<PCaselessString>
{
  PCLASSINFO(PMIMEInfo, PStringDictionary<PCaselessString>)

  public:
    // The most a header block read from a connection may hold: the
    // characters of its lines, and the lines.
    static constexpr PINDEX MaxBlockSize = 64 * 1024;
    static constexpr PINDEX MaxBlockLines = 200;

    PMIMEInfo() { }
    PMIMEInfo(const PMIMEInfo & info) : PStringDictionary<PCaselessString>(info) { }
    PMIMEInfo & operator=(const PMIMEInfo & info) { AssignContents(info); return *this; }

    PObject * Clone() const override { return new PMIMEInfo(0, this); }

    // One "name: value" line per field and per line of its value, in the
    // dictionary's order, then an empty line. Lines end with CR LF when the
    // stream's fill character is CR (it is then reset to a space), else LF.
    void PrintOn(std::ostream & strm) const override;

    // Replaces the fields with the header block read from the stream, up to
    // an empty line or the end. A line starting with a space continues the
    // one before it.
    void ReadFrom(std::istream & strm) override;

    // Replaces the fields with the lines of the text (ended by CR, LF or
    // NUL). Empty lines are skipped and lines are never joined.
    virtual void Read(const char * text, PINDEX length);

    // Sets the field, replacing any value.
    using PStringDictionary<PCaselessString>::SetAt;
    bool SetAt(const char * key, const PString & value) { return SetAt(PString(key), value); }
    bool SetAt(const PString & key, const PString & value);

    bool Contains(const char * key) const { return Contains(PString(key)); }
    bool Contains(const PString & key) const;

    // The value read as a decimal number (0 when it is none), or the default
    // when the field is absent.
    long GetInteger(const PString & key, long dflt = 0) const;
    bool SetInteger(const PString & key, DWORD value);

    // Adds a "name: value" line (both trimmed); false for a line without ':'.
    bool AddMIME(const PString & line);
    // Adds the value, joined by LF to an existing one.
    bool AddMIME(const PString & name, const PString & value);

    // Replaces the fields with the header lines read from the protocol, with
    // continuation lines joined, up to the empty line. False when reading
    // failed before it, or when the block passed MaxBlockSize or
    // MaxBlockLines (the protocol's read group then holds
    // ErrBufferTooSmall).
    bool ReadFromChannel(PInternetProtocol & protocol);

  protected:
    PMIMEInfo(int dummy, const PMIMEInfo * info) : PStringDictionary<PCaselessString>(dummy, info) { }
};
