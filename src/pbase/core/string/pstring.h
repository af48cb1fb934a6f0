// The text type of the library: a NUL-terminated 8-bit text in a character
// array shared between copies; every change takes a private copy first. The
// length is learned once and kept with the string (copies take it along), so
// asking for it again costs nothing.
#pragma once

#include "pbase/core/array.h"

#include <cstdarg>

class PStringArray;

#define PSTRING_PRINTF_FORMAT(fmt, args) __attribute__((format(gnu_printf, fmt, args)))

class PString : public PCharArray
{
  PCLASSINFO(PString, PCharArray)

  public:
    // First argument of the converting constructors.
    enum Conversion
    {
      LengthByteText = 0,  // first byte is the length, the text follows
      LengthWordText = 1,  // first two bytes (low first) are the length
      Literal = 2,         // a C literal, escapes translated
      Signed = 3,          // a signed number
      Unsigned = 4,        // an unsigned number
      Printf = 7           // printf-style format and arguments
    };

    PString();
    PString(const char * cstr);
    PString(const char * cstr, PINDEX len);
    PString(char c);
    PString(const PString & str);

    // LengthByteText, LengthWordText, Literal or Printf (with arguments).
    PString(Conversion type, const char * str, ...);

    // Signed or Unsigned text of the 32-bit value in the base (2 to 36).
    PString(Conversion type, int value, unsigned base = 10);
    PString(int n);
    PString(unsigned n);
    PString(long n);
    PString(unsigned long n);
    PString(unsigned short n);
    PString(PInt64 n);
    PString(PUInt64 n);

    PString & operator=(const PString & str);
    PString & operator=(const char * cstr);
    PString & operator=(int n);

    // Object operations
    Comparison Compare(const PObject & obj) const override;
    void PrintOn(std::ostream & strm) const override;

    // Reads one line: up to LF (consumed, not stored), one CR before it removed.
    void ReadFrom(std::istream & strm) override;

    // A string sharing this one's text.
    PObject * Clone() const override;

    // From at most the first 8 bytes, lower-cased, so case does not matter.
    PINDEX HashValue() const override;

    // Always resizes with a private copy of the text.
    bool SetSize(PINDEX newSize) override;
    void AssignContents(const PContainer & cont) override;
    bool IsEmpty() const override;
    bool MakeUnique() override;

    // Empties the text (size 1).
    virtual PString & MakeEmpty();

    // Compares length characters from the offset with the text (PMaxIndex:
    // to the end of both); negative offset or length gives LessThan.
    virtual Comparison CompareRange(PINDEX offset, PINDEX length, const char * cstr) const;

    // Compares the character at the offset, both taken as unsigned.
    virtual Comparison CompareChar(PINDEX offset, char c) const;

    // Queries
    PINDEX GetLength() const;

    // The buffer for writing directly into it (see PAbstractArray); the
    // length is found again after such writes.
    char * GetPointer(PINDEX minSize = 1);
    bool SetAt(PINDEX index, char c);
    bool IsNotEmpty() const { return !IsEmpty(); }

    bool operator==(const PObject & obj) const { return Compare(obj) == EqualTo; }
    bool operator!=(const PObject & obj) const { return Compare(obj) != EqualTo; }
    bool operator<(const PObject & obj) const { return Compare(obj) == LessThan; }
    bool operator>(const PObject & obj) const { return Compare(obj) == GreaterThan; }
    bool operator<=(const PObject & obj) const { return Compare(obj) != GreaterThan; }
    bool operator>=(const PObject & obj) const { return Compare(obj) != LessThan; }

    bool operator==(const char * cstr) const { return CompareRange(0, PMaxIndex, cstr) == EqualTo; }
    bool operator!=(const char * cstr) const { return CompareRange(0, PMaxIndex, cstr) != EqualTo; }
    bool operator<(const char * cstr) const { return CompareRange(0, PMaxIndex, cstr) == LessThan; }
    bool operator>(const char * cstr) const { return CompareRange(0, PMaxIndex, cstr) == GreaterThan; }
    bool operator<=(const char * cstr) const { return CompareRange(0, PMaxIndex, cstr) != GreaterThan; }
    bool operator>=(const char * cstr) const { return CompareRange(0, PMaxIndex, cstr) != LessThan; }
    // Exact overloads: neither side needs a conversion to pick one.
    bool operator==(const PString & str) const { return Compare(str) == EqualTo; }
    bool operator!=(const PString & str) const { return Compare(str) != EqualTo; }
    // A C text on the left would otherwise compare pointers.
    friend bool operator==(const char * cstr, const PString & str) { return str == cstr; }
    friend bool operator!=(const char * cstr, const PString & str) { return str != cstr; }

    // ASCII case folding; a null text matches the empty string.
    bool EqualsIgnoringCase(const char * cstr) const;
    bool EqualsIgnoringCase(const PString & str) const;

    // Compares count characters of this text from the offset with the other
    // text (count cut to the other's length).
    Comparison CompareN(const PString & str, PINDEX count = PMaxIndex, PINDEX offset = 0) const;
    Comparison CompareN(const char * cstr, PINDEX count = PMaxIndex, PINDEX offset = 0) const;

    // The text; never null.
    operator const char *() const { return theArray != nullptr ? theArray : ""; }

    // The character, or NUL outside the text.
    char operator[](PINDEX index) const { return GetAt(index); }

    // Writable character: takes a private copy first, and grows the string so
    // the text stays terminated.
    char & operator[](PINDEX index);

    // Concatenation
    PString operator+(const char * cstr) const;
    PString operator+(const PString & str) const;
    PString operator+(char c) const;
    friend PString operator+(const char * cstr, const PString & str);
    friend PString operator+(char c, const PString & str);

    PString & operator+=(const char * cstr);
    PString & operator+=(const PString & str);
    PString & operator+=(char c);

    // One space between the two texts unless the left is empty or ends with a
    // space, or the right begins with one.
    PString ConcatWithSpace(const char * cstr) const;
    PString ConcatWithSpace(const PString & str) const;
    PString & AppendWithSpace(const char * cstr);
    PString & AppendWithSpace(const PString & str);

    // Slicing: new strings; start and end of Substring inclusive.
    PString Substring(PINDEX start, PINDEX end = PMaxIndex) const;
    PString Left(PINDEX count) const;
    PString Right(PINDEX count) const;
    PString Mid(PINDEX start, PINDEX count = PMaxIndex) const;

    // Searches: an index, or PMaxIndex when not found.
    PINDEX Find(char c, PINDEX offset = 0) const;
    PINDEX Find(const PString & str, PINDEX offset = 0) const;
    PINDEX Find(const char * cstr, PINDEX offset = 0) const;
    PINDEX FindLast(char c, PINDEX offset = PMaxIndex) const;
    PINDEX FindLast(const PString & str, PINDEX offset = PMaxIndex) const;
    PINDEX FindLast(const char * cstr, PINDEX offset = PMaxIndex) const;
    PINDEX FindOneOf(const char * set, PINDEX offset = 0) const;
    PINDEX FindSpan(const char * set, PINDEX offset = 0) const;

    // Editing in place
    void Delete(PINDEX start, PINDEX count);
    void Splice(const char * cstr, PINDEX pos, PINDEX len = 0);
    void Splice(const PString & str, PINDEX pos, PINDEX len = 0);
    void Replace(const PString & target, const PString & subs, bool all = false, PINDEX offset = 0);
    bool MakeMinimumSize();
    PString & AppendFormat(const char * fmt, ...) PSTRING_PRINTF_FORMAT(2, 3);
    PString & AppendFormatV(const char * fmt, va_list args);

    // Tokens between separator characters; the text after the last separator
    // is always the last token. Without keepEmpty runs of separators count as one.
    PStringArray Split(const char * separators, bool keepEmpty = true) const;
    PStringArray Split(const PString & separators, bool keepEmpty = true) const;

    // Lines ended by CR, LF or CR LF; a non-empty remainder is the last line.
    PStringArray Lines() const;

    // Conversions
    PString Trim() const;
    PString ToLower() const;
    PString ToUpper() const;

    // The text as a double-quoted C literal.
    PString ToLiteral() const;

    long AsInteger(unsigned base = 10) const;
    DWORD AsUnsigned(unsigned base = 10) const;
    PInt64 AsInt64(unsigned base = 10) const;
    double AsReal() const;

  protected:
    // For writers that change the text in the buffer itself.
    void ForgetLength() const { knownLength = UnknownLength; }

  private:
    static constexpr PINDEX UnknownLength = -1;

    // Appends count bytes (which may lie in this string's own buffer).
    void AppendBytes(const char * data, PINDEX count);

    void InitFromLiteral(const char * cstr);
    void InitFromSigned(PInt64 value, unsigned base);
    void InitFromNumber(PUInt64 magnitude, bool negative, unsigned base);

    // The text's length, or UnknownLength. It is trusted only while a NUL
    // still stands there, so text added behind the string's back is seen.
    mutable PINDEX knownLength;
};


// A string whose comparisons and searches ignore ASCII case.
class PCaselessString : public PString
{
  PCLASSINFO(PCaselessString, PString)

  public:
    PCaselessString() { }
    PCaselessString(const char * cstr) : PString(cstr) { }
    PCaselessString(const PString & str) : PString(str) { }
    PCaselessString(const PCaselessString & str) : PString(str) { }

    PCaselessString & operator=(const PCaselessString & str) { PString::operator=(str); return *this; }
    PCaselessString & operator=(const PString & str) { PString::operator=(str); return *this; }
    PCaselessString & operator=(const char * cstr) { PString::operator=(cstr); return *this; }

    PObject * Clone() const override;
    Comparison CompareRange(PINDEX offset, PINDEX length, const char * cstr) const override;
    Comparison CompareChar(PINDEX offset, char c) const override;
};


// A new string holding the printf-style text.
PString psprintf(const char * fmt, ...) PSTRING_PRINTF_FORMAT(1, 2);
PString pvsprintf(const char * fmt, va_list args);
