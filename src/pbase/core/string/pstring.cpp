/*
 * Implements a NUL-terminated byte string on top of a PCharArray buffer, with a cached text length
 * in knownLength. Every method that can let a caller write into the buffer first calls
 * ForgetLength, and GetLength trusts the cache only while the byte it points at is still a NUL.
 * Appending, formatting and the Literal conversion all funnel through AppendBytes, which copies
 * data taken from the string's own buffer before growing it. Searches use CompareRange and
 * CompareChar, which PCaselessString replaces with versions that compare upper-cased bytes.
 */
#include "pbase/core/string/pstring.h"

#include "pbase/core/string/ascii.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Three-way order of two bytes as unsigned values; callers cast first, so a byte such as 0xE9
// sorts after 'z' rather than before it.
Comparison CompareBytesOf(unsigned char a, unsigned char b)
{
  return a < b ? LessThan : (a > b ? GreaterThan : EqualTo);
}

// Maps each of the length bytes of the text through the ASCII case function.
void ConvertCase(char * text, PINDEX length, int (*convert)(int))
{
  // Each byte is widened through unsigned char, so bytes above 0x7F reach the case function as 128
  // to 255 and not as negative ints.
  for (PINDEX i = 0; i < length; ++i)
    text[i] = static_cast<char>(convert(static_cast<unsigned char>(text[i])));
}

// Control bytes with a one-letter C escape, and their letters.
const char ControlBytes[] = "\a\b\f\n\r\t\v";
// Kept in step with ControlBytes by position: '\n' is at index 3 there and 'n' at index 3 here,
// and both literal conversions map between the tables through that shared offset.
const char ControlLetters[] = "abfnrtv";

} // namespace

// ---------------------------------------------------------------- construction

PString::PString()
  : PCharArray(1), knownLength(0)
{
}

namespace {

// The buffer size for a copy of count bytes and its NUL (1 for none).
PINDEX CopySize(const char * bytes, PINDEX count)
{
  // Examples: ("abc", 3) gives 4; (nullptr, 5) gives 1; a count of 0 gives 1; a count of PMaxIndex
  // gives 1, so count + 1 cannot overflow.
  return bytes != nullptr && count > 0 && count < PMaxIndex ? count + 1 : 1;
}

// A null pointer counts as length 0, so PString(nullptr) is empty.
PINDEX CStringLength(const char * cstr)
{
  return cstr != nullptr ? static_cast<PINDEX>(std::strlen(cstr)) : 0;
}

} // namespace

PString::PString(const char * cstr)
  : PString(cstr, CStringLength(cstr))
{
}

// The buffer is made at its final size at once: one allocation.
PString::PString(const char * cstr, PINDEX len)
  : PCharArray(CopySize(cstr, len)), knownLength(0)
{
  // A size of 1 means CopySize found nothing to copy; theArray may also be null.
  if (GetSize() <= 1 || theArray == nullptr)
    return;
  // All len bytes are copied, even those after an embedded NUL, but knownLength stops at the first
  // NUL: ("ab\0cd", 5) copies five bytes and gives length 2.
  std::memcpy(theArray, cstr, static_cast<size_t>(len));
  const void * nul = std::memchr(cstr, '\0', static_cast<size_t>(len));
  knownLength = nul != nullptr ? static_cast<PINDEX>(static_cast<const char *>(nul) - cstr) : len;
}

PString::PString(char c)
  : PCharArray(2), knownLength(0)
{
  if (theArray != nullptr) {
    theArray[0] = c;
    // A NUL character still makes a two-byte buffer, but the text it holds is empty.
    knownLength = c != '\0' ? 1 : 0;
  }
}

// The cached length is carried over because the contents are the same.
PString::PString(const PString & str)
  : PCharArray(str), knownLength(str.knownLength)
{
}

PString::PString(Conversion type, const char * str, ...)
  : PCharArray(1), knownLength(0)
{
  if (str == nullptr)
    return;

  // LengthByteText reads its count from the first byte ("\x03abc" gives "abc"); LengthWordText
  // reads a little-endian two-byte count, so bytes 0x05, 0x01 give 5 + 256 = 261.
  switch (type) {
    case LengthByteText:
      AppendBytes(str + 1, static_cast<BYTE>(str[0]));
      break;

    case LengthWordText:
      AppendBytes(str + 2, static_cast<BYTE>(str[0]) + 256 * static_cast<BYTE>(str[1]));
      break;

    case Literal:
      InitFromLiteral(str);
      break;

    // Printf reads its arguments from the ones that follow str.
    case Printf: {
      va_list args;
      va_start(args, str);
      AppendFormatV(str, args);
      va_end(args);
      break;
    }

    default: // numbers take the other constructor; anything else is empty
      break;
  }
}

PString::PString(Conversion type, int value, unsigned base)
  : PCharArray(1), knownLength(0)
{
  // Unsigned keeps the bit pattern of value, so -1 prints as the largest unsigned int; any other
  // conversion type leaves the string empty.
  if (type == Signed)
    InitFromSigned(value, base);
  else if (type == Unsigned)
    InitFromNumber(static_cast<unsigned>(value), false, base);
}

PString::PString(int n)
  : PCharArray(1), knownLength(0)
{
  InitFromSigned(n, 10);
}

PString::PString(unsigned n)
  : PCharArray(1), knownLength(0)
{
  InitFromNumber(n, false, 10);
}

PString::PString(long n)
  : PCharArray(1), knownLength(0)
{
  InitFromSigned(n, 10);
}

PString::PString(unsigned long n)
  : PCharArray(1), knownLength(0)
{
  InitFromNumber(static_cast<unsigned>(n), false, 10);
}

PString::PString(unsigned short n)
  : PCharArray(1), knownLength(0)
{
  InitFromNumber(n, false, 10);
}

PString::PString(PInt64 n)
  : PCharArray(1), knownLength(0)
{
  InitFromSigned(n, 10);
}

PString::PString(PUInt64 n)
  : PCharArray(1), knownLength(0)
{
  InitFromNumber(n, false, 10);
}

void PString::InitFromSigned(PInt64 value, unsigned base)
{
  const bool negative = value < 0;
  // The negation is done in unsigned arithmetic, so the most negative PInt64 gets its true
  // magnitude, 9223372036854775808, where -value would overflow.
  const PUInt64 magnitude = negative ? 0 - static_cast<PUInt64>(value) : static_cast<PUInt64>(value);
  InitFromNumber(magnitude, negative, base);
}

// Digits are written backwards from the end of a stack buffer, least significant first. Example:
// 255 in base 16 gives 15 ('F') and then 15 ('F'), so "FF"; -10 in base 10 gives "-10". Digits
// above 9 are upper-case letters.
void PString::InitFromNumber(PUInt64 magnitude, bool negative, unsigned base)
{
  if (base < 2 || base > 36)
    base = 10; // base 0 or 1 would never end

  char digits[66]; // sign, 64 binary digits, NUL
  char * p = digits + sizeof(digits);
  *--p = '\0';
  do {
    const unsigned d = static_cast<unsigned>(magnitude % base);
    *--p = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    magnitude /= base;
  } while (magnitude != 0);
  if (negative)
    *--p = '-';

  // Emptied first so the number replaces earlier content instead of being appended to it.
  MakeEmpty();
  // Length is the distance from p to the NUL at the buffer's end.
  AppendBytes(p, static_cast<PINDEX>(digits + sizeof(digits) - 1 - p));
}

void PString::InitFromLiteral(const char * cstr)
{
  std::string text;
  const char * p = cstr;
  if (*p == '"')
    ++p;

  while (*p != '\0') {
    if (*p == '"' && p[1] == '\0')
      break; // closing quote

    if (*p != '\\') {
      text += *p++;
      continue;
    }

    const char c = *++p;
    if (c == '\0')
      break; // a lone backslash at the end stands for nothing
    ++p;

    const char * control = std::strchr(ControlLetters, c);
    if (control != nullptr) {
      text += ControlBytes[control - ControlLetters];
    }
    else if (c == 'x' && PAsciiHexValue(*p) >= 0) {
      int value = PAsciiHexValue(*p++);
      if (PAsciiHexValue(*p) >= 0)
        value = value * 16 + PAsciiHexValue(*p++);
      text += static_cast<char>(value);
    }
    else if (c >= '0' && c <= '7') {
      int value = c - '0';
      // A first digit of 0 to 3 allows three digits and 4 to 7 allows two, so the value never
      // exceeds 255: \101 gives 'A', and \477 gives 39 followed by '7'.
      const int maxDigits = c <= '3' ? 3 : 2;
      for (int count = 1; count < maxDigits && *p >= '0' && *p <= '7'; ++count)
        value = value * 8 + (*p++ - '0');
      text += static_cast<char>(value);
    }
    else {
      text += c;
    }
  }

  // The constructor left the string empty, so this append is the whole text.
  AppendBytes(text.data(), static_cast<PINDEX>(text.size()));
  MakeMinimumSize(); // an embedded NUL ends the text
}

PString & PString::operator=(const PString & str)
{
  AssignContents(str);
  return *this;
}

PString & PString::operator=(const char * cstr)
{
  // The text goes into a temporary PString, and its contents are then assigned to this one.
  AssignContents(PString(cstr));
  return *this;
}

PString & PString::operator=(int n)
{
  AssignContents(PString(n));
  return *this;
}

// ---------------------------------------------------------------- object operations

Comparison PString::Compare(const PObject & obj) const
{
  // A non-PString falls back to the array comparison; a PString compares as C text up to the first
  // NUL, because PMaxIndex is passed as the length.
  const PString * other = dynamic_cast<const PString *>(&obj);
  if (other == nullptr)
    return PCharArray::Compare(obj);
  return CompareRange(0, PMaxIndex, *other);
}

void PString::PrintOn(std::ostream & strm) const
{
  PrintPadded(strm, *this, GetLength());
}

// Reads one line, growing the buffer 100 bytes at a time, and drops the newline and one trailing
// CR: "abc\r\n" gives "abc".
void PString::ReadFrom(std::istream & strm)
{
  if (!SetMinSize(100))
    return;

  PINDEX len = 0;
  for (int c; (c = strm.get()) != std::char_traits<char>::eof() && c != '\n'; ) {
    theArray[len++] = static_cast<char>(c);
    // Growing whenever len reaches the size keeps len below the size, so theArray[len] always has
    // room for the terminator.
    if (len >= GetSize() && !SetSize(len + 100)) {
      --len; // no room for more: keep what fits with its NUL
      break;
    }
  }

  theArray[len] = '\0';
  if (len > 0 && theArray[len - 1] == '\r')
    theArray[--len] = '\0';
  // Shrinks the buffer to the text plus its NUL.
  MakeMinimumSize();
}

PObject * PString::Clone() const
{
  return new PString(*this);
}

PINDEX PString::HashValue() const
{
  unsigned hash = 0;
  // Only the first eight bytes are hashed, lower-cased, so "Hello" and "HELLO" hash alike, as
  // caseless strings need.
  for (PINDEX i = 0; i < 8 && i < GetSize() && theArray[i] != '\0'; ++i)
    hash = (hash << 5) ^ PAsciiToLower(static_cast<unsigned char>(theArray[i])) ^ hash;
  return static_cast<PINDEX>(hash);
}

bool PString::SetSize(PINDEX newSize)
{
  // The caller may shorten the buffer under the text or write into it.
  ForgetLength();
  return InternalSetSize(newSize, true);
}

void PString::AssignContents(const PContainer & cont)
{
  PCharArray::AssignContents(cont);
  const PString * other = dynamic_cast<const PString *>(&cont);
  // The cached length can be kept only when the buffer is now the source's own; otherwise
  // UnknownLength forces GetLength to rescan.
  knownLength = other != nullptr && theArray == other->theArray ? other->knownLength : UnknownLength;
}

char * PString::GetPointer(PINDEX minSize)
{
  // Any caller holding the pointer may move the NUL, so the cache cannot be trusted afterwards.
  ForgetLength();
  return PCharArray::GetPointer(minSize);
}

bool PString::SetAt(PINDEX index, char c)
{
  ForgetLength();
  return PCharArray::SetAt(index, c);
}

bool PString::IsEmpty() const
{
  // Only the first byte is checked, so the length never needs computing.
  return theArray == nullptr || theArray[0] == '\0';
}

bool PString::MakeUnique()
{
  // Returns true when no private copy was needed and false after InternalSetSize was asked for the
  // same size.
  if (IsUnique())
    return true;
  InternalSetSize(GetSize(), true);
  return false;
}

PString & PString::MakeEmpty()
{
  // If SetSize fails, the string keeps its old text.
  if (SetSize(1)) {
    theArray[0] = '\0';
    knownLength = 0;
  }
  return *this;
}

// Negative arguments give LessThan. A null cstr equals only an empty string. Bytes past the buffer
// read as 0, so the buffer's end acts like a NUL. Example: "abc" at offset 1 over 2 bytes equals
// "bc" and is LessThan "bd", since 'c' < 'd'.
Comparison PString::CompareRange(PINDEX offset, PINDEX length, const char * cstr) const
{
  if (offset < 0 || length < 0)
    return LessThan;
  // The same buffer at offset 0 is equal without a scan.
  if (offset == 0 && cstr == theArray)
    return EqualTo;
  if (cstr == nullptr)
    return IsEmpty() ? EqualTo : LessThan;

  // strcmp/strncmp semantics, bounded by the buffer.
  const PINDEX available = offset < GetSize() ? GetSize() - offset : 0;
  const unsigned char * text = reinterpret_cast<const unsigned char *>(theArray + (available > 0 ? offset : 0));
  const unsigned char * other = reinterpret_cast<const unsigned char *>(cstr);
  for (PINDEX i = 0; i < length; ++i) {
    const unsigned char a = i < available ? text[i] : 0;
    if (a != other[i])
      return CompareBytesOf(a, other[i]);
    // Both sides hit NUL together, so the rest of length is irrelevant.
    if (a == 0)
      break;
  }
  return EqualTo;
}

Comparison PString::CompareChar(PINDEX offset, char c) const
{
  if (offset < 0)
    return LessThan;
  return CompareBytesOf(static_cast<unsigned char>(GetAt(offset)), static_cast<unsigned char>(c));
}

// ---------------------------------------------------------------- queries

PINDEX PString::GetLength() const
{
  // Writers call ForgetLength, because a NUL written before the cached index would leave the cache
  // stale while its own byte still reads as NUL.
  if (theArray == nullptr)
    return 0;
  const PINDEX size = GetSize();
  if (knownLength >= 0 && knownLength < size && theArray[knownLength] == '\0')
    return knownLength;
  const void * nul = std::memchr(theArray, '\0', size);
  // With no NUL anywhere, the whole buffer size is taken as the length.
  knownLength = nul != nullptr ? static_cast<PINDEX>(static_cast<const char *>(nul) - theArray) : size;
  return knownLength;
}

bool PString::EqualsIgnoringCase(const char * cstr) const
{
  if (cstr == nullptr)
    return IsEmpty();

  const PINDEX len = GetLength();
  PINDEX i = 0;
  // Stops at the first caseless mismatch; afterwards cstr must end exactly at our length, so "abc"
  // against "ABCD" fails on the 'D'.
  for (; i < len; ++i) {
    if (PAsciiToUpper(static_cast<unsigned char>(theArray[i])) != PAsciiToUpper(static_cast<unsigned char>(cstr[i])))
      return false;
  }
  return cstr[i] == '\0';
}

bool PString::EqualsIgnoringCase(const PString & str) const
{
  return EqualsIgnoringCase(static_cast<const char *>(str));
}

Comparison PString::CompareN(const PString & str, PINDEX count, PINDEX offset) const
{
  return CompareN(static_cast<const char *>(str), count, offset);
}

// count is clamped to cstr's length, so this tests whether cstr is a prefix of the text at offset:
// "hello" with "hel", count 10 and offset 0 compares 3 bytes and gives EqualTo.
Comparison PString::CompareN(const char * cstr, PINDEX count, PINDEX offset) const
{
  if (offset < 0 || count < 0)
    return LessThan;
  const PINDEX otherLength = cstr != nullptr ? static_cast<PINDEX>(std::strlen(cstr)) : 0;
  if (count > otherLength)
    count = otherLength;
  return CompareRange(offset, count, cstr);
}

char & PString::operator[](PINDEX index)
{
  // Capping the index below PMaxIndex - 1 keeps index + 2 from overflowing; out-of-range indexes
  // get Scratch().
  if (index < 0 || index >= PMaxIndex - 1)
    return Scratch();
  ForgetLength(); // the caller may write a NUL or past the end
  if (!IsUnique() || index + 2 > GetSize()) {
    MakeUnique();
    // Size index + 2 keeps a NUL slot after the index: index 9 on a 4-byte buffer asks for 11.
    if (!SetMinSize(index + 2)) // keeps room for the terminating NUL
      return Scratch();
  }
  return theArray[index];
}

// ---------------------------------------------------------------- concatenation

void PString::AppendBytes(const char * data, PINDEX count)
{
  if (data == nullptr || count <= 0)
    return;

  // Growing may move the buffer and leave data pointing at freed memory, so the bytes are copied
  // first.
  if (theArray != nullptr && data >= theArray && data < theArray + GetSize()) {
    const PString copy(data, count); // our buffer may move while growing
    AppendBytes(copy, count);
    return;
  }

  const PINDEX len = GetLength();
  // Keeps len + count + 1 within PMaxIndex before it is computed.
  if (count > PMaxIndex - 1 - len || !SetSize(len + count + 1))
    return;
  std::memcpy(theArray + len, data, count);
  theArray[len + count] = '\0';
  const void * nul = std::memchr(data, '\0', count);
  // The length stops at the first NUL in the appended data: appending "x\0y" to "ab" stores
  // "abx\0y" with length 3.
  knownLength = len + (nul != nullptr ? static_cast<PINDEX>(static_cast<const char *>(nul) - data) : count);
}

PString PString::operator+(const char * cstr) const
{
  if (cstr == nullptr)
    return *this;
  // result starts as its own copy of the text only, and the append then grows it.
  PString result(*this, GetLength());
  result.AppendBytes(cstr, static_cast<PINDEX>(std::strlen(cstr)));
  return result;
}

PString PString::operator+(const PString & str) const
{
  PString result(*this, GetLength());
  result.AppendBytes(str, str.GetLength());
  return result;
}

PString PString::operator+(char c) const
{
  PString result(*this, GetLength());
  result.AppendBytes(&c, 1);
  return result;
}

PString operator+(const char * cstr, const PString & str)
{
  return PString(cstr) + str;
}

PString operator+(char c, const PString & str)
{
  return PString(c) + str;
}

PString & PString::operator+=(const char * cstr)
{
  if (cstr != nullptr)
    AppendBytes(cstr, static_cast<PINDEX>(std::strlen(cstr)));
  return *this;
}

PString & PString::operator+=(const PString & str)
{
  AppendBytes(str, str.GetLength());
  return *this;
}

PString & PString::operator+=(char c)
{
  AppendBytes(&c, 1);
  return *this;
}

PString PString::ConcatWithSpace(const char * cstr) const
{
  PString result(*this);
  result.AppendWithSpace(cstr);
  return result;
}

PString PString::ConcatWithSpace(const PString & str) const
{
  return ConcatWithSpace(static_cast<const char *>(str));
}

PString & PString::AppendWithSpace(const char * cstr)
{
  if (cstr == nullptr || *cstr == '\0')
    return *this;

  const PINDEX len = GetLength();
  // A space goes in only when neither side has one at the join: "a" with "b" gives "a b", while "a
  // " with "b" and "a" with " b" add none. An empty string gets no leading space.
  if (len > 0 && theArray[len - 1] != ' ' && *cstr != ' ')
    *this += ' ';
  return *this += cstr;
}

PString & PString::AppendWithSpace(const PString & str)
{
  return AppendWithSpace(static_cast<const char *>(str));
}

// ---------------------------------------------------------------- slicing

PString PString::Substring(PINDEX start, PINDEX end) const
{
  // end is inclusive: "hello" with (1, 3) gives "ell". With start equal to the length, end clamps
  // below start and the copy is empty.
  if (start < 0 || end < 0 || end < start)
    return PString();

  const PINDEX len = GetLength();
  if (start > len)
    return PString();
  if (end >= len) {
    if (start == 0)
      return *this;
    end = len - 1;
  }
  return PString(theArray + start, end - start + 1);
}

PString PString::Left(PINDEX count) const
{
  if (count <= 0)
    return PString();
  if (count >= GetLength())
    return *this;
  return PString(theArray, count);
}

PString PString::Right(PINDEX count) const
{
  if (count <= 0)
    return PString();
  const PINDEX len = GetLength();
  if (count >= len)
    return *this;
  // Copies the last count bytes: Right(2) on "hello" gives "lo".
  return PString(theArray + len - count, count);
}

PString PString::Mid(PINDEX start, PINDEX count) const
{
  if (count <= 0 || start < 0)
    return PString();
  // Converts a count to an inclusive end, clamping to PMaxIndex when start + count would overflow:
  // Mid(1, 3) becomes Substring(1, 3).
  const PINDEX end = count > PMaxIndex - start ? PMaxIndex : start + count - 1;
  return Substring(start, end);
}

// ---------------------------------------------------------------- searching

PINDEX PString::Find(char c, PINDEX offset) const
{
  // PMaxIndex is the not-found result for every search here.
  if (offset < 0)
    return PMaxIndex;
  const PINDEX len = GetLength();
  for (PINDEX i = offset; i < len; ++i) {
    if (CompareChar(i, c) == EqualTo)
      return i;
  }
  return PMaxIndex;
}

PINDEX PString::Find(const PString & str, PINDEX offset) const
{
  return Find(static_cast<const char *>(str), offset);
}

PINDEX PString::Find(const char * cstr, PINDEX offset) const
{
  if (cstr == nullptr || *cstr == '\0' || offset < 0)
    return PMaxIndex;

  const PINDEX len = GetLength();
  const PINDEX n = static_cast<PINDEX>(std::strlen(cstr));
  // Also rejects an offset where the target no longer fits.
  if (n > len || offset > len - n)
    return PMaxIndex;

  // With fewer than eleven start positions, direct comparison is used.
  if (len - n < 10) {
    for (PINDEX p = offset; p <= len - n; ++p) {
      if (CompareRange(p, n, cstr) == EqualTo)
        return p;
    }
    return PMaxIndex;
  }

  // Rolling sum of upper-cased bytes: a cheap filter that never rejects a
  // match, caseless or not.
  const unsigned char * text = reinterpret_cast<const unsigned char *>(theArray);
  unsigned textSum = 0, targetSum = 0; // wraps harmlessly over long texts
  for (PINDEX i = 0; i < n; ++i) {
    textSum += PAsciiToUpper(text[offset + i]);
    targetSum += PAsciiToUpper(static_cast<unsigned char>(cstr[i]));
  }
  for (PINDEX p = offset; p <= len - n; ++p) {
    if (textSum == targetSum && CompareRange(p, n, cstr) == EqualTo)
      return p;
    const unsigned char next = p + n < len ? text[p + n] : 0;
    // Slides the window one byte: adds the byte entering and removes the byte leaving, so a window
    // over "ab" becomes one over "bc" by adding 'C' and subtracting 'A'.
    textSum += PAsciiToUpper(next) - PAsciiToUpper(text[p]);
  }
  return PMaxIndex;
}

PINDEX PString::FindLast(char c, PINDEX offset) const
{
  const PINDEX len = GetLength();
  if (len == 0 || offset < 0)
    return PMaxIndex;
  if (offset >= len)
    offset = len - 1;
  for (PINDEX i = offset; i >= 0; --i) {
    if (CompareChar(i, c) == EqualTo)
      return i;
  }
  return PMaxIndex;
}

PINDEX PString::FindLast(const PString & str, PINDEX offset) const
{
  return FindLast(static_cast<const char *>(str), offset);
}

PINDEX PString::FindLast(const char * cstr, PINDEX offset) const
{
  if (cstr == nullptr || *cstr == '\0' || offset < 0)
    return PMaxIndex;

  const PINDEX len = GetLength();
  const PINDEX n = static_cast<PINDEX>(std::strlen(cstr));
  if (n > len)
    return PMaxIndex;
  // The search starts no later than the last position where the target still fits: "abcab" with
  // "ab" and offset 99 starts at 3 and matches there.
  if (offset > len - n)
    offset = len - n;

  const unsigned char * text = reinterpret_cast<const unsigned char *>(theArray);
  unsigned textSum = 0, targetSum = 0; // wraps harmlessly over long texts
  for (PINDEX i = 0; i < n; ++i) {
    textSum += PAsciiToUpper(text[offset + i]);
    targetSum += PAsciiToUpper(static_cast<unsigned char>(cstr[i]));
  }
  // The cheap sum test runs first; CompareRange runs only when the sums agree.
  while (textSum != targetSum || CompareRange(offset, n, cstr) != EqualTo) {
    if (offset == 0)
      return PMaxIndex;
    --offset;
    // Moving left adds the byte now at offset and drops the one at offset + n.
    textSum += PAsciiToUpper(text[offset]) - PAsciiToUpper(text[offset + n]);
  }
  return offset;
}

// First index whose byte is any byte of the set: "hello" with "lo" gives 2.
PINDEX PString::FindOneOf(const char * set, PINDEX offset) const
{
  if (set == nullptr || *set == '\0' || offset < 0)
    return PMaxIndex;
  const PINDEX len = GetLength();
  for (PINDEX i = offset; i < len; ++i) {
    for (const char * s = set; *s != '\0'; ++s) {
      if (CompareChar(i, *s) == EqualTo)
        return i;
    }
  }
  return PMaxIndex;
}

// First index whose byte is in none of the set, which ends the leading run of set bytes: "  x"
// with " " gives 2.
PINDEX PString::FindSpan(const char * set, PINDEX offset) const
{
  if (set == nullptr || *set == '\0' || offset < 0)
    return PMaxIndex;
  const PINDEX len = GetLength();
  for (PINDEX i = offset; i < len; ++i) {
    const char * s = set;
    while (*s != '\0' && CompareChar(i, *s) != EqualTo)
      ++s;
    if (*s == '\0')
      return i;
  }
  return PMaxIndex;
}

// ---------------------------------------------------------------- editing

void PString::Delete(PINDEX start, PINDEX count)
{
  if (start < 0 || count < 0)
    return;
  const PINDEX len = GetLength();
  // start equal to the length is accepted and deletes nothing.
  if (start > len)
    return;

  MakeUnique();
  if (theArray == nullptr)
    return;
  if (count < len - start) {
    // The + 1 moves the NUL too: "hello" with Delete(1, 2) gives "hlo" and length 3.
    std::memmove(theArray + start, theArray + start + count, len - start - count + 1);
    knownLength = len - count;
  }
  else {
    theArray[start] = '\0';
    knownLength = start;
  }
  MakeMinimumSize();
}

void PString::Splice(const char * cstr, PINDEX pos, PINDEX len)
{
  if (pos < 0 || len < 0)
    return;
  if (cstr == nullptr)
    cstr = "";

  const PINDEX textLength = GetLength();
  // A position at or past the end appends instead.
  if (pos >= textLength) {
    *this += cstr;
    return;
  }

  PString copy;
  // Text taken from our own buffer is copied, since growing may move it.
  if (cstr >= theArray && cstr < theArray + GetSize()) {
    copy = PString(cstr); // our buffer may move while growing
    cstr = copy;
  }

  if (len > textLength - pos)
    len = textLength - pos;
  const PINDEX insertLength = static_cast<PINDEX>(std::strlen(cstr));
  if (insertLength > len) {
    // Growth is checked against PMaxIndex first; shrinking or equal-size edits only need a private
    // buffer.
    if (insertLength - len > PMaxIndex - 1 - textLength ||
        !SetSize(textLength - len + insertLength + 1))
      return;
  }
  else
    MakeUnique();

  // The tail, with its NUL, is moved to its new place before the insert is copied in; memmove
  // allows the overlap. Example: "hello" with Splice("XY", 1, 3) gives "hXYo" and length 4.
  std::memmove(theArray + pos + insertLength, theArray + pos + len, textLength - pos - len + 1);
  std::memcpy(theArray + pos, cstr, insertLength);
  knownLength = textLength - len + insertLength;
}

void PString::Splice(const PString & str, PINDEX pos, PINDEX len)
{
  Splice(static_cast<const char *>(str), pos, len);
}

void PString::Replace(const PString & target, const PString & subs, bool all, PINDEX offset)
{
  if (offset < 0 || target.IsEmpty())
    return;

  // Copies keep the texts whatever happens to this string.
  const PString targetText(target);
  const PString replacement(subs);
  const PINDEX targetLength = targetText.GetLength();
  const PINDEX replacementLength = replacement.GetLength();

  while ((offset = Find(targetText, offset)) != PMaxIndex) {
    Splice(replacement, offset, targetLength);
    // Resuming after the replacement keeps it from being matched again: replacing "a" with "aa" in
    // "aa" gives "aaaa" and then stops.
    if (!all || offset > PMaxIndex - replacementLength)
      break;
    offset += replacementLength;
  }
}

bool PString::MakeMinimumSize()
{
  // Bytes after the first NUL are dropped along with the spare room.
  return SetSize(GetLength() + 1);
}

PString & PString::AppendFormat(const char * fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  AppendFormatV(fmt, args);
  va_end(args);
  return *this;
}

PString & PString::AppendFormatV(const char * fmt, va_list args)
{
  if (fmt == nullptr)
    return *this;

  // Formatted into a separate buffer: the arguments may point into this string.
  std::string text(1000, '\0');
  // vsnprintf returns the full length it needed, so a too-small buffer is resized to that plus one
  // and the call repeats, with a fresh va_copy each time since a va_list is used up by one call. A
  // 1500-byte result takes two tries; a negative result appends nothing.
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    const int written = std::vsnprintf(&text[0], text.size(), fmt, copy);
    va_end(copy);
    if (written < 0) {
      text.clear();
      break;
    }
    if (static_cast<size_t>(written) < text.size()) {
      text.resize(written);
      break;
    }
    text.assign(static_cast<size_t>(written) + 1, '\0');
  }

  AppendBytes(text.data(), static_cast<PINDEX>(text.size()));
  return *this;
}

// ---------------------------------------------------------------- conversions

PString PString::Trim() const
{
  const PINDEX len = GetLength();
  const unsigned char * text = reinterpret_cast<const unsigned char *>(theArray);

  PINDEX first = 0;
  while (first < len && PAsciiIsSpace(text[first]))
    ++first;
  // All-space text trims to empty.
  if (first == len)
    return PString();

  if (PAsciiIsSpace(text[len - 1])) {
    PINDEX last = len - 1;
    // text[first] is not a space, so last cannot pass below first.
    while (PAsciiIsSpace(text[last]))
      --last;
    return PString(theArray + first, last - first + 1);
  }
  if (first == 0)
    return *this;
  return PString(theArray + first, len - first);
}

PString PString::ToLower() const
{
  const PINDEX len = GetLength();
  PString result(*this, len);
  // The copy's bytes are converted in place; the source is not touched.
  ConvertCase(result.theArray, len, PAsciiToLower);
  return result;
}

PString PString::ToUpper() const
{
  const PINDEX len = GetLength();
  PString result(*this, len);
  ConvertCase(result.theArray, len, PAsciiToUpper);
  return result;
}

// Builds the form the Literal conversion reads back. Quotes and backslashes are escaped, printable
// bytes kept, and control bytes use letters; all other bytes use three octal digits, so "\x01"
// becomes \001 and a following digit cannot join the escape.
PString PString::ToLiteral() const
{
  std::string text(1, '"');
  const PINDEX len = GetLength();
  for (PINDEX i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(theArray[i]);
    // NUL is excluded because strchr would match the table's own terminator.
    const char * control = c != '\0' ? std::strchr(ControlBytes, c) : nullptr;
    // A backslash is escaped too, so the Literal conversion gives the text back.
    if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    }
    else if (PAsciiIsPrint(c))
      text += static_cast<char>(c);
    else if (control != nullptr) {
      text += '\\';
      text += ControlLetters[control - ControlBytes];
    }
    else {
      char octal[5];
      std::snprintf(octal, sizeof(octal), "\\%03o", c);
      text += octal;
    }
  }
  text += '"';
  return PString(text.data(), static_cast<PINDEX>(text.size()));
}

long PString::AsInteger(unsigned base) const
{
  return std::strtol(*this, nullptr, static_cast<int>(base));
}

DWORD PString::AsUnsigned(unsigned base) const
{
  return std::strtoul(*this, nullptr, static_cast<int>(base));
}

PInt64 PString::AsInt64(unsigned base) const
{
  // Other bases are parsed by hand below.
  if (base == 10)
    return std::strtoll(*this, nullptr, 10);

  const unsigned char * p = reinterpret_cast<const unsigned char *>(static_cast<const char *>(*this));
  while (PAsciiIsSpace(*p))
    ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+')
    ++p;

  PUInt64 total = 0;
  for (; *p >= '0'; ++p) {
    // Letters map through their upper case, 'A' being 65 - 55 = 10, so "ff" in base 16 gives 255
    // and "-7f" gives -127.
    const unsigned value = *p <= '9' ? *p - '0' : PAsciiToUpper(*p) - 55u;
    if (value >= base)
      break;
    total = total * base + value;
  }
  return static_cast<PInt64>(negative ? 0 - total : total);
}

double PString::AsReal() const
{
  return std::strtod(*this, nullptr);
}

// ---------------------------------------------------------------- PCaselessString

PObject * PCaselessString::Clone() const
{
  return new PCaselessString(*this);
}

Comparison PCaselessString::CompareRange(PINDEX offset, PINDEX length, const char * cstr) const
{
  if (offset < 0 || length < 0)
    return LessThan;
  if (cstr == nullptr)
    return IsEmpty() ? EqualTo : LessThan;

  // The bound on i keeps offset + i from overflowing.
  for (PINDEX i = 0; i < length && i <= PMaxIndex - offset; ++i) {
    const char c = GetAt(offset + i);
    // Both texts ended together, so they are equal.
    if (c == '\0' && cstr[i] == '\0')
      break;
    const Comparison result = CompareChar(offset + i, cstr[i]);
    if (result != EqualTo)
      return result;
  }
  return EqualTo;
}

Comparison PCaselessString::CompareChar(PINDEX offset, char c) const
{
  if (offset < 0)
    return LessThan;
  // Both bytes are upper-cased, so 'a' against 'B' compares 'A' with 'B' and gives LessThan.
  return CompareBytesOf(PAsciiToUpper(static_cast<unsigned char>(GetAt(offset))),
                        PAsciiToUpper(static_cast<unsigned char>(c)));
}

// ---------------------------------------------------------------- psprintf

PString psprintf(const char * fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  // All the formatting work is done in pvsprintf.
  PString str = pvsprintf(fmt, args);
  va_end(args);
  return str;
}

PString pvsprintf(const char * fmt, va_list args)
{
  // Starts empty; a null format leaves it empty.
  PString str;
  str.AppendFormatV(fmt, args);
  return str;
}
