/*
 * Builds and reads string arrays and lists, and gives PString its Split and Lines, which return
 * PStringArrays. Both ReadFrom methods share ReadLines. Split counts separators first to size its
 * result once, while Lines grows its array through the writable operator[].
 */
#include "pbase/core/string/strlists.h"

#include "pbase/core/thread/threadowned.h"

#include <istream>

namespace {

// Appends one line per read until the stream ends; the read that meets the
// end is appended too.
void ReadLines(std::istream & strm, PCollection & strings)
{
  while (strm.good()) {
    PString line;
    line.ReadFrom(strm);
    strings.AppendString(line);
  }
}

} // namespace

// ---------------------------------------------------------------- PStringArray

PStringArray::PStringArray(PINDEX count, char const * const * strarr, bool caseless)
{
  if (count <= 0 || strarr == nullptr)
    return;
  for (PINDEX i = 0; i < count; ++i) {
    // Only with the PMaxIndex count does a null text end the input.
    if (count == PMaxIndex && strarr[i] == nullptr)
      break;
    Append(caseless ? new PCaselessString(strarr[i]) : new PString(strarr[i]));
  }
}

PStringArray::PStringArray(const PString & str)
{
  Append(new PString(str));
}

PStringArray::PStringArray(const PStringList & list)
{
  for (const PListElement * element = list.GetHeadElement(); element != nullptr; element = element->next) {
    const PString * str = static_cast<const PString *>(element->data);
    // A null list entry becomes an empty string, so indexes still match list positions.
    Append(str != nullptr ? new PString(*str) : new PString);
  }
}

void PStringArray::ReadFrom(std::istream & strm)
{
  ReadLines(strm, *this);
}

PObject * PStringArray::Clone() const
{
  return new PStringArray(0, this);
}

PString PStringArray::operator[](PINDEX index) const
{
  const PString * str = index >= 0 && index < GetSize() ? GetElementAt(index) : nullptr;
  return str != nullptr ? *str : PString();
}

PString & PStringArray::operator[](PINDEX index)
{
  PObject * obj = GetAt(index);
  if (obj == nullptr && index >= 0 && index < GetSize()) {
    obj = new PString;
    SetAt(index, obj);
  }
  if (obj != nullptr)
    return *static_cast<PString *>(obj);

  // Nowhere in the array to write: hand out a fresh string that nobody keeps.
  static PThreadOwned<PString> scratch;
  PString & fresh = scratch.Get();
  // Reset on each call, so text written through an earlier scratch result does not show through.
  fresh = PString();
  return fresh;
}

// ---------------------------------------------------------------- PStringList

PStringList::PStringList(const PStringArray & array)
{
  for (PINDEX i = 0; i < array.GetSize(); ++i) {
    const PString * str = array.GetElementAt(i);
    // Null entries are dropped here, unlike in the array-from-list constructor, which puts an
    // empty string in their place.
    if (str != nullptr)
      AppendString(*str);
  }
}

PStringList & PStringList::operator+=(const PString & str)
{
  AppendString(str);
  return *this;
}

void PStringList::ReadFrom(std::istream & strm)
{
  ReadLines(strm, *this);
}

PObject * PStringList::Clone() const
{
  return new PStringList(0, this);
}

// ---------------------------------------------------------------- PString

PStringArray PString::Split(const char * separators, bool keepEmpty) const
{
  PStringArray tokens;
  // An empty string gives no tokens at all, not one empty token.
  if (separators == nullptr || IsEmpty())
    return tokens;

  // Sized once for as many tokens as there can be and cut to what was
  // found: growing by one entry a token costs more than the tokens.
  PINDEX most = 1;
  // Each separator adds at most one token: "a,,b" with "," finds separators at 1 and 2, so most is
  // 3.
  for (PINDEX at = FindOneOf(separators, 0); at != PMaxIndex; at = FindOneOf(separators, at + 1))
    ++most;
  tokens.SetSize(most);
  PINDEX token = 0;
  auto addToken = [&](PINDEX from, PINDEX to) { tokens.SetAt(token++, new PString(theArray + from, to - from)); };

  PINDEX last = 0;
  PINDEX next = FindOneOf(separators, 0);

  // Advances past the separator at next; without keepEmpty past the whole run.
  auto skipSeparators = [&](bool collapse) {
    do {
      last = next + 1;
      next = FindOneOf(separators, last);
    } while (collapse && next == last);
  };

  // A leading separator is handled apart so that, without keepEmpty, no empty first token is made.
  if (next == 0) {
    if (keepEmpty)
      addToken(0, 0);
    skipSeparators(!keepEmpty);
  }

  while (next != PMaxIndex) {
    addToken(last, next);
    skipSeparators(!keepEmpty);
  }

  // The rest after the last separator, empty when the text ends in one. For "a,,b", keepEmpty
  // gives "a", "", "b"; without it the run at 1 and 2 collapses into "a", "b", and SetSize cuts
  // the array from 3 to 2.
  addToken(last, GetLength());
  tokens.SetSize(token);
  return tokens;
}

PStringArray PString::Split(const PString & separators, bool keepEmpty) const
{
  return Split(static_cast<const char *>(separators), keepEmpty);
}

PStringArray PString::Lines() const
{
  PStringArray lines;
  const PINDEX length = GetLength();
  PINDEX line = 0;
  PINDEX start = 0;
  while (start < length) {
    const PINDEX end = FindOneOf("\r\n", start);
    if (end == PMaxIndex)
      break;
    // end - 1 because Substring's end is inclusive.
    lines[line++] = start < end ? Substring(start, end - 1) : PString();
    start = end + 1;
    // When start equals the length this reads the terminating NUL, not a newline. "a\r\nb\n" gives
    // "a" and "b" with no remainder; "a\r\r\nb" gives "a", "", "b".
    if (theArray[end] == '\r' && theArray[start] == '\n')
      ++start;
  }
  if (start < length)
    lines[line] = Substring(start, PMaxIndex);
  return lines;
}
