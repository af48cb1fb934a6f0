/*
 * Reads and writes blocks of MIME header lines held in a caseless dictionary of text values. Each
 * reader (stream, text buffer or protocol channel) first clears the fields and then feeds "name:
 * value" lines to a FieldCollector. The collector merges repeated names and adds each field once
 * through AddMIME. PrintOn splits joined values again, giving each part its own line.
 */
#include "pbase/network/mime.h"

#include "pbase/network/inetprot.h"

#include <istream>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

bool IsWhiteSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsLineEnd(char c)
{
  return c == '\0' || c == '\r' || c == '\n';
}

// The trimmed name and value of a "name: value" line; false without ':'.
bool SplitField(const PString & line, PString & name, PString & value)
{
  const PINDEX colon = line.Find(':');
  if (colon == PMaxIndex)
    return false;
  name = line.Left(colon).Trim();
  value = line.Mid(colon + 1).Trim();
  return true;
}

// Gathers header lines and stores them as fields, the values of a repeated
// name joined by LF. Joining each value as it arrives would copy the value
// so far every time: time growing with the square of the repeats.
class FieldCollector
{
  public:
    // False for a line without ':'.
    bool Add(const PString & line)
    {
      PString name, value;
      if (!SplitField(line, name, value))
        return false;

      // The key is lower-cased so that "To" and "to" merge, and the spelling seen first is kept:
      // "To: a" then "to: b" give one field To holding "a\nb".
      const std::string key(static_cast<const char *>(name.ToLower()));
      const auto known = positions.find(key);
      if (known == positions.end()) {
        positions.emplace(key, fields.size());
        fields.emplace_back(name, std::string(static_cast<const char *>(value)));
      }
      else {
        std::string & joined = fields[known->second].second;
        joined += '\n';
        joined += static_cast<const char *>(value);
      }
      return true;
    }

    void StoreIn(PMIMEInfo & info) const
    {
      for (const auto & field : fields)
        info.AddMIME(field.first, PString(field.second.c_str()));
    }

  private:
    std::vector<std::pair<PString, std::string>> fields;  // in arrival order
    std::unordered_map<std::string, size_t> positions;     // lower-case name -> field
};

} // namespace


void PMIMEInfo::PrintOn(std::ostream & strm) const
{
  // The stream's fill character carries the choice of line end; it is then reset so later padding
  // on the stream uses spaces.
  const char * lineEnd = strm.fill() == '\r' ? "\r\n" : "\n";
  strm.fill(' ');

  for (PINDEX i = 0; i < GetSize(); ++i) {
    const PString name = GetKeyAt(i) + ": ";
    const PString value = GetDataAt(i);
    // One line per LF-separated part, empty parts too: reading the block
    // back joins them to the same value.
    const char * part = value;
    const char * const end = part + value.GetLength();
    for (;;) {
      const char * partEnd = part;
      while (partEnd < end && *partEnd != '\r' && *partEnd != '\n')
        ++partEnd;
      strm << static_cast<const char *>(name);
      strm.write(part, partEnd - part);
      strm << lineEnd;
      if (partEnd == end)
        break;
      // CR LF counts as one break, and so does a lone CR or LF: "a\r\nb" prints two lines, "a\n"
      // prints "a" and an empty line, and an empty value prints one line.
      part = partEnd + (partEnd[0] == '\r' && partEnd + 1 < end && partEnd[1] == '\n' ? 2 : 1);
    }
  }
  strm << lineEnd;
}

void PMIMEInfo::ReadFrom(std::istream & strm)
{
  RemoveAll();

  FieldCollector fields;
  PString collected;
  while (!strm.bad()) {
    PString line;
    line.ReadFrom(strm);
    if (line.IsEmpty())
      break;
    // Only a leading space marks a continuation; the line is appended as it stands, space
    // included, with no separator.
    if (line[0] == ' ')
      collected += line;
    else {
      if (!collected.IsEmpty())
        fields.Add(collected);
      collected = line;
    }
    // A line that ran into end of input or an error is still kept, and then reading stops.
    if (!strm.good())
      break;
  }
  // The last pending field has no following line to flush it, so it is added here.
  if (!collected.IsEmpty())
    fields.Add(collected);
  fields.StoreIn(*this);
}

void PMIMEInfo::Read(const char * text, PINDEX length)
{
  RemoveAll();
  if (text == nullptr || length <= 0)
    return;

  FieldCollector fields;
  const char * end = text + length;
  const char * p = text;
  for (;;) {
    // Skipping whitespace drops empty lines and any indentation, so no line is treated as a
    // continuation.
    while (p < end && IsWhiteSpace(*p))
      ++p;
    if (p >= end || *p == '\0')
      break;

    const char * lineEnd = p;
    while (lineEnd < end && !IsLineEnd(*lineEnd))
      ++lineEnd;
    // Add drops a line that has no ':'.
    fields.Add(PString(p, static_cast<PINDEX>(lineEnd - p)));
    if (lineEnd >= end || *lineEnd == '\0')
      break;
    p = lineEnd + 1;
  }
  fields.StoreIn(*this);
}

bool PMIMEInfo::SetAt(const PString & key, const PString & value)
{
  // Wrapping the key in PCaselessString makes stores and lookups ignore case.
  return PStringDictionary<PCaselessString>::SetAt(PCaselessString(key), value);
}

bool PMIMEInfo::Contains(const PString & key) const
{
  return ContainsKey(PCaselessString(key));
}

long PMIMEInfo::GetInteger(const PString & key, long dflt) const
{
  const PString * value = GetAt(PCaselessString(key));
  return value != nullptr ? value->AsInteger(10) : dflt;
}

bool PMIMEInfo::SetInteger(const PString & key, DWORD value)
{
  return SetAt(key, PString(value));
}

bool PMIMEInfo::AddMIME(const PString & line)
{
  PString name, value;
  return SplitField(line, name, value) && AddMIME(name, value);
}

bool PMIMEInfo::AddMIME(const PString & name, const PString & value)
{
  const PCaselessString key(name);
  const PString * existing = GetAt(key);
  // An existing value gets the new one after LF: "a" plus "b" gives "a\nb".
  if (existing != nullptr)
    return SetAt(key, *existing + "\n" + value);
  return SetAt(key, value);
}

bool PMIMEInfo::ReadFromChannel(PInternetProtocol & protocol)
{
  RemoveAll();

  FieldCollector fields;
  PINDEX size = 0;
  bool complete = false;
  PString line;
  // Continuation joins folded lines; an empty line cannot be folded onto, so it ends the block.
  for (PINDEX lines = 0; protocol.ReadLine(line, true); ++lines) {
    if (line.IsEmpty()) {
      complete = true;
      break;
    }
    size += line.GetLength();
    // size counts characters without line ends, and lines counts the lines before this one, so the
    // 201st line fails; the line that passes a limit is not stored.
    if (lines >= MaxBlockLines || size > MaxBlockSize) {
      protocol.SetErrorValues(PChannel::ErrBufferTooSmall, 0, PChannel::ReadGroup);
      break;
    }
    fields.Add(line);
  }
  // What arrived before a failure is kept.
  fields.StoreIn(*this);
  return complete;
}
