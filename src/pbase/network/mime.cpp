#include "pbase/network/mime.h"

#include "pbase/network/inetprot.h"

#include <istream>
#include <ostream>

namespace {

bool IsWhiteSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsLineEnd(char c)
{
  return c == '\0' || c == '\r' || c == '\n';
}

} // namespace


void PMIMEInfo::PrintOn(std::ostream & strm) const
{
  const char * lineEnd = strm.fill() == '\r' ? "\r\n" : "\n";
  strm.fill(' ');

  for (PINDEX i = 0; i < GetSize(); ++i) {
    const PString name = GetKeyAt(i) + ": ";
    const PString value = GetDataAt(i);
    if (value.FindOneOf("\r\n") == PMaxIndex)
      strm << static_cast<const char *>(name) << static_cast<const char *>(value) << lineEnd;
    else {
      const PStringArray lines = value.Lines();
      for (PINDEX j = 0; j < lines.GetSize(); ++j)
        strm << static_cast<const char *>(name) << static_cast<const char *>(lines[j]) << lineEnd;
    }
  }
  strm << lineEnd;
}

void PMIMEInfo::ReadFrom(std::istream & strm)
{
  RemoveAll();

  PString collected;
  while (!strm.bad()) {
    PString line;
    line.ReadFrom(strm);
    if (line.IsEmpty())
      break;
    if (line[0] == ' ')
      collected += line;
    else {
      if (!collected.IsEmpty())
        AddMIME(collected);
      collected = line;
    }
    if (!strm.good())
      break;
  }
  if (!collected.IsEmpty())
    AddMIME(collected);
}

void PMIMEInfo::Read(const char * text, PINDEX length)
{
  RemoveAll();
  if (text == nullptr || length <= 0)
    return;

  const char * end = text + length;
  const char * p = text;
  for (;;) {
    while (p < end && IsWhiteSpace(*p))
      ++p;
    if (p >= end || *p == '\0')
      return;

    const char * lineEnd = p;
    while (lineEnd < end && !IsLineEnd(*lineEnd))
      ++lineEnd;
    AddMIME(PString(p, static_cast<PINDEX>(lineEnd - p)));
    if (lineEnd >= end || *lineEnd == '\0')
      return;
    p = lineEnd + 1;
  }
}

bool PMIMEInfo::SetAt(const PString & key, const PString & value)
{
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
  const PINDEX colon = line.Find(':');
  if (colon == PMaxIndex)
    return false;
  return AddMIME(line.Left(colon).Trim(), line.Mid(colon + 1).Trim());
}

bool PMIMEInfo::AddMIME(const PString & name, const PString & value)
{
  const PCaselessString key(name);
  const PString * existing = GetAt(key);
  if (existing != nullptr)
    return SetAt(key, *existing + "\n" + value);
  return SetAt(key, value);
}

bool PMIMEInfo::ReadFromChannel(PInternetProtocol & protocol)
{
  RemoveAll();

  PString line;
  for (;;) {
    if (!protocol.ReadLine(line, true))
      return false;
    if (line.IsEmpty())
      return true;
    AddMIME(line);
  }
}
