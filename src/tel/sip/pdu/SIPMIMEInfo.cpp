/*
 * Reads and writes the header fields of a SIP message's MIME block. Keys come from a shared table
 * of known names, and a field may also be stored under its one-letter compact name. Several Via
 * headers live as one value whose lines are separated by line ends. Parameters inside a header
 * value are located by FindParameter, which uses SIPValueNesting to skip text inside angle
 * brackets and quotes. Writers refuse values holding a CR or LF, so a value cannot split the
 * header block.
 */
#include "tel/sip/pdu/SIPMIMEInfo.h"

#include "pbase/core/string/textscan.h"
#include "pbase/core/trace.h"

#include <algorithm>
#include <cstring>

namespace {

// Every header name this layer reads or writes, as it spells them, with the
// compact letters.
const char * const KnownHeaderNames[] = {
  "Accept", "Allow", "Authorization", "Call-ID", "Contact", "Content-Length", "Content-Type", "CSeq", "Date",
  "Event", "Expires", "From", "Max-Forwards", "Min-Expires", "Proxy-Authenticate", "Proxy-Authorization",
  "Record-Route", "Refer-To", "Referred-By", "Route", "Subscription-State", "To", "User-Agent", "Via",
  "WWW-Authenticate", "b", "c", "f", "i", "l", "m", "o", "r", "t", "v"
};

constexpr size_t KnownHeaderCount = sizeof(KnownHeaderNames) / sizeof(KnownHeaderNames[0]);

// The keys of the known names, made once and shared (read-only) by every
// thread.
class KnownHeaderKeys
{
  public:
    KnownHeaderKeys()
    {
      for (size_t i = 0; i < KnownHeaderCount; ++i) {
        keys[i] = KnownHeaderNames[i];
        lengths[i] = keys[i].GetLength();
      }
    }

    // The key spelled exactly so, or null.
    const PCaselessString * Find(const char * name, PINDEX length) const
    {
      for (size_t i = 0; i < KnownHeaderCount; ++i) {
        // The match is exact and case-sensitive: "via" does not match "Via" and gets its own key
        // built by MakeKey.
        if (lengths[i] == length && std::memcmp(KnownHeaderNames[i], name, static_cast<size_t>(length)) == 0)
          return &keys[i];
      }
      return nullptr;
    }

  private:
    PCaselessString keys[KnownHeaderCount];
    PINDEX lengths[KnownHeaderCount];
};

const KnownHeaderKeys & KnownKeys()
{
  // Built once, on first use; after that it is only read.
  static const KnownHeaderKeys keys;
  return keys;
}

bool IsSafeValue(const PString & value)
{
  return value.FindOneOf("\r\n") == PMaxIndex;
}

// Leading white space and sign, then decimal digits; 0 when there are none.
long LeadingNumber(const PString & text)
{
  return text.Trim().AsInteger();
}

} // namespace

const char * SIPMIMEInfo::GetFullName(char compactName)
{
  static const char * const names[26] = {
    nullptr, "Referred-By", "Content-Type", nullptr, nullptr, "From", nullptr, nullptr, "Call-ID",
    nullptr, nullptr, "Content-Length", "Contact", nullptr, "Event", nullptr, nullptr, "Refer-To",
    nullptr, "To", nullptr, "Via", nullptr, nullptr, nullptr, nullptr
  };
  // OR-ing 0x20 lower-cases an ASCII letter, so 'F' and 'f' both give "From". Letters with no
  // entry give null.
  const char c = static_cast<char>(compactName | 0x20);
  return c >= 'a' && c <= 'z' ? names[c - 'a'] : nullptr;
}

PCaselessString SIPMIMEInfo::MakeKey(const char * name, PINDEX length)
{
  const PCaselessString * known = KnownKeys().Find(name, length);
  return known != nullptr ? *known : PCaselessString(PString(name, length));
}

PCaselessString SIPMIMEInfo::MakeKey(const char * name)
{
  return MakeKey(name, TextLength(name));
}

PString SIPMIMEInfo::GetFullOrCompact(const char * fullName, char compactName) const
{
  const PString * value = GetAt(MakeKey(fullName));
  if (value != nullptr)
    return *value;
  // The compact key is tried only when the full name is absent.
  value = GetAt(MakeKey(&compactName, 1));
  return value != nullptr ? *value : PString();
}

bool SIPMIMEInfo::SetField(const char * fullName, const PString & value, char compactName)
{
  if (!IsSafeValue(value)) {
    PTRACE(2, "SIP\tRefused header value of " << fullName << " holding a line end");
    return false;
  }
  // With compact names on, a field that has a compact letter is written under that letter only.
  if (compactNames && compactName != '\0')
    return SetAt(MakeKey(&compactName, 1), value);
  return SetAt(MakeKey(fullName), value);
}

long SIPMIMEInfo::GetContentLength() const
{
  // An absent header reads as 0, and "  42" reads as 42.
  return LeadingNumber(GetFullOrCompact("Content-Length", 'l'));
}

bool SIPMIMEInfo::HasContentLength() const
{
  return !GetFullOrCompact("Content-Length", 'l').IsEmpty();
}

bool SIPMIMEInfo::SetContentLength(PINDEX length)
{
  return SetField("Content-Length", PString(static_cast<unsigned>(length)), 'l');
}

PStringList SIPMIMEInfo::GetViaList() const
{
  // Splits on CR, LF or CRLF: "a\r\nb\n" gives ["a","b"], and an empty value gives [""].
  const PString via = GetVia();
  PStringList list;
  const char * p = via;
  const char * const end = p + via.GetLength();
  for (;;) {
    const char * lineEnd = p;
    while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
      ++lineEnd;
    if (lineEnd == end) {
      // A value ended by its last line end has no further element.
      if (p < end || list.IsEmpty())
        list += PString(p, static_cast<PINDEX>(end - p));
      break;
    }
    list += PString(p, static_cast<PINDEX>(lineEnd - p));
    // A CRLF pair counts as one line end.
    p = lineEnd + (lineEnd[0] == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n' ? 2 : 1);
  }
  return list;
}

bool SIPMIMEInfo::SetViaList(const PStringList & vias)
{
  PString joined;
  bool first = true;
  for (const PString & via : vias) {
    // One element holding a line end refuses the whole list, and nothing is written.
    if (!IsSafeValue(via))
      return false;
    if (!first)
      joined += '\n';
    joined += via;
    first = false;
  }
  return SetViaLines(joined);
}

bool SIPMIMEInfo::SetViaLines(const PString & lines)
{
  // Lines must be joined by LF alone.
  if (lines.Find('\r') != PMaxIndex)
    return false;
  if (compactNames)
    return SetAt("v", lines);
  return SetAt("Via", lines);
}

PString SIPMIMEInfo::GetTopVia() const
{
  const PString via = GetVia();
  // With no line end, Find gives PMaxIndex and the whole value is the top Via.
  return via.Left(via.FindOneOf("\r\n"));
}

bool SIPMIMEInfo::SetTopVia(const PString & top)
{
  if (!IsSafeValue(top))
    return false;
  const PString via = GetVia();
  const PINDEX lineEnd = via.Find('\n');
  // The rest is kept from the first LF on: via "a\nb" with top "x" becomes "x\nb".
  return SetViaLines(lineEnd != PMaxIndex ? top + via.Mid(lineEnd) : top);
}

PStringList SIPMIMEInfo::GetRouteList(const char * name) const
{
  const PString value = GetValueOr(name);
  PStringList list;
  PINDEX position = 0;
  for (;;) {
    const PINDEX lt = value.Find('<', position);
    if (lt == PMaxIndex)
      break;
    const PINDEX gt = value.Find('>', lt);
    // Scanning stops at the first bracket pair holding fewer than five characters. "<sip:c>" (gt -
    // lt = 6) is kept, "<ab>" ends the list.
    if (gt == PMaxIndex || gt - lt < 6)
      break;
    list += value.Mid(lt + 1, gt - lt - 1);
    position = gt;
  }
  return list;
}

bool SIPMIMEInfo::SetRouteList(const char * name, const PStringList & route)
{
  PString value;
  for (PINDEX i = 0; i < route.GetSize(); ++i) {
    if (i > 0)
      value += ',';
    value += "<" + route[i] + ">";
  }
  return SetField(name, value);
}

bool SIPMIMEInfo::SetRecordRoute(const PStringList & route)
{
  // An empty list writes nothing and counts as success.
  return route.IsEmpty() || SetRouteList("Record-Route", route);
}

bool SIPMIMEInfo::SetDate(const PTime & time)
{
  return SetDate(time.AsString(PTime::RFC1123, PTime::GMT));
}

DWORD SIPMIMEInfo::GetExpires(DWORD defaultValue) const
{
  const PString value = GetValueOr("Expires");
  // An absent header gives the caller's default, while a present but non-numeric one gives 0.
  return value.IsEmpty() ? defaultValue : static_cast<DWORD>(LeadingNumber(value));
}

long SIPMIMEInfo::GetMinExpires() const
{
  const PString value = GetValueOr("Min-Expires");
  // A missing header gives 2147483647 rather than 0.
  return value.IsEmpty() ? 2147483647L : LeadingNumber(value);
}

SIPValueNesting::SIPValueNesting(const char * value, PINDEX valueLength)
  : text(value)
  , length(valueLength)
  , plainFrom(valueLength)
{
  // A first pass finds where a quote or '<' opens and is never closed. From that index on,
  // IsOutside answers true, so in a;x="b;y=1 the ";y" still counts as a parameter.
  Restart();
  PINDEX openedAt = 0;
  for (PINDEX i = 0; i < length; ++i) {
    const bool wasOutside = IsOutsideNow();
    Step(text[i]);
    if (wasOutside && !IsOutsideNow())
      openedAt = i;
  }
  if (!IsOutsideNow())
    plainFrom = openedAt;
  Restart();
}

// Steps forward from the last index asked and never rewinds. Callers must ask in non-decreasing
// order, because an earlier index reports the state of the furthest one reached.
bool SIPValueNesting::IsOutside(PINDEX index)
{
  if (index >= plainFrom)
    return true;
  while (position <= index)
    Step(text[position++]);
  return IsOutsideNow();
}

void SIPValueNesting::Restart()
{
  position = 0;
  quoted = false;
  escaped = false;
  angles = 0;
}

// Escapes count only inside quotes, and quotes only outside angle brackets. A '>' with no open '<'
// is ignored.
void SIPValueNesting::Step(char c)
{
  if (escaped)
    escaped = false;
  else if (quoted) {
    if (c == '\\')
      escaped = true;
    else if (c == '"')
      quoted = false;
  }
  else if (c == '<')
    ++angles;
  else if (c == '>' && angles > 0)
    --angles;
  else if (c == '"' && angles == 0)
    quoted = true;
}

namespace {

// Where one parameter of a header value lies.
struct ParameterPlace
{
  PINDEX begin = 0;        // the ";" that starts it
  PINDEX nameBegin = PMaxIndex;
  PINDEX nameEnd = 0;
  PINDEX valueBegin = 0;   // where the value is or would go (after "=")
  PINDEX valueEnd = 0;
  bool hasEquals = false;
};

bool IsParameterBlank(char c)
{
  return c == ' ' || c == '\t';
}

bool IsParameterDelimiter(char c)
{
  return c == ';' || c == ',' || IsParameterBlank(c);
}

// The last parameter of that name in the field, outside angle brackets and
// quotes; nameBegin is PMaxIndex when there is none. A value ends where the
// next parameter could start, so a quoted string runs to its closing quote.
ParameterPlace FindParameter(const PString & name, const PString & field)
{
  // Each ';' outside nesting starts a parameter. Its name runs to '=', a blank, ';' or ',', and
  // its value runs to the next such delimiter outside nesting, so ;p="a;b" has the value "a;b"
  // with its quotes.
  ParameterPlace found;
  const char * const text = field;
  const PINDEX length = field.GetLength();
  const PINDEX nameLength = name.GetLength();
  SIPValueNesting nesting(text, length);
  PINDEX i = 0;
  while (i < length) {
    if (!nesting.IsOutside(i) || text[i] != ';') {
      ++i;
      continue;
    }

    ParameterPlace place;
    place.begin = i;
    PINDEX p = i + 1;
    while (p < length && IsParameterBlank(text[p]))
      ++p;
    place.nameBegin = p;
    while (p < length && text[p] != '=' && !IsParameterDelimiter(text[p]))
      ++p;
    place.nameEnd = p;
    while (p < length && IsParameterBlank(text[p]))
      ++p;
    place.hasEquals = p < length && text[p] == '=';
    if (place.hasEquals) {
      ++p;
      while (p < length && IsParameterBlank(text[p]))
        ++p;
    }
    else
      p = place.nameEnd;
    place.valueBegin = p;
    if (place.hasEquals) {
      while (p < length && !(IsParameterDelimiter(text[p]) && nesting.IsOutside(p)))
        ++p;
    }
    place.valueEnd = p;

    // A later match overwrites an earlier one. For "<sip:a;tag=x>;tag=ab;TAG=cd", "tag" gives
    // "cd": the first is inside brackets, and case is ignored.
    if (place.nameEnd - place.nameBegin == nameLength && nameLength > 0 &&
        EqualsIgnoringCaseN(text + place.nameBegin, name, nameLength))
      found = place;
    // Nothing before the value's end starts another parameter.
    i = std::max(p, i + 1);
  }
  return found;
}

} // namespace

PString SIPMIMEInfo::GetFieldParameter(const PString & name, const PString & field)
{
  const ParameterPlace place = FindParameter(name, field);
  if (place.nameBegin == PMaxIndex)
    return PString();
  return field.Mid(place.valueBegin, place.valueEnd - place.valueBegin);
}

bool SIPMIMEInfo::HasFieldParameter(const PString & name, const PString & field)
{
  return FindParameter(name, field).nameBegin != PMaxIndex;
}

void SIPMIMEInfo::SetFieldParameter(const PString & name, PString & field, const PString & value)
{
  const PString appended = ";" + name + "=" + value;
  const ParameterPlace place = FindParameter(name, field);
  // An absent parameter is appended as ";name=value".
  if (place.nameBegin == PMaxIndex) {
    field += appended;
    return;
  }

  PString edited = field;
  if (place.hasEquals)
    edited.Splice(value, place.valueBegin, place.valueEnd - place.valueBegin);
  else
    edited.Splice("=" + value, place.nameEnd, 0);
  // The old value may have held the "<" or quote that left the rest of the
  // field open; without it an earlier one may now close over the parameter.
  // Then the parameter goes and is written anew at the end, where nothing
  // encloses it.
  if (GetFieldParameter(name, edited) != value) {
    edited = field;
    edited.Delete(place.begin, place.valueEnd - place.begin);
    edited += appended;
  }
  field = edited;
}

const char * SIPMIMEInfo::FindRepeatedSingleHeader() const
{
  static const struct { const char * name; char compact; } singles[] = {
    {"Call-ID", 'i'}, {"CSeq", '\0'}, {"From", 'f'}, {"To", 't'}, {"Content-Length", 'l'}
  };
  for (const auto & single : singles) {
    const PString value = single.compact != '\0' ? GetFullOrCompact(single.name, single.compact)
                                                 : GetValueOr(single.name);
    // A line end inside one of these values means the header came more than once. The full name is
    // returned even when it was stored under the compact letter.
    if (value.Find('\n') != PMaxIndex)
      return single.name;
  }
  return nullptr;
}
