#include "pbase/network/url.h"

#include "pbase/core/string/ascii.h"
#include "pbase/core/string/textscan.h"
#include "pbase/network/sockets/ipsock.h"
#include "pbase/network/urlschemes.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace {

const char SafeCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$-_.!*'(),";

// Characters that each translation kind leaves alone besides the common set.
const char * const ExtraSafeCharacters[] = {
  "+;?&=",  // login
  "+:@&=",  // path
  ":@"      // query
};

// Per translation kind, the characters it leaves alone.
struct SafeTable
{
  bool safe[3][256];
};

constexpr SafeTable MakeSafeTable()
{
  SafeTable table{};
  for (int type = 0; type < 3; ++type) {
    for (const char * c = SafeCharacters; *c != '\0'; ++c)
      table.safe[type][static_cast<unsigned char>(*c)] = true;
    for (const char * c = ExtraSafeCharacters[type]; *c != '\0'; ++c)
      table.safe[type][static_cast<unsigned char>(*c)] = true;
  }
  return table;
}

constexpr SafeTable Safe = MakeSafeTable();

bool IsSafe(char c, PURL::TranslationType type)
{
  return Safe.safe[type][static_cast<unsigned char>(c)];
}

bool IsSchemeCharacter(char c)
{
  return PAsciiIsLetter(c) || PAsciiIsDigit(c) || c == '+' || c == '-' || c == '.';
}

// Whether [begin, end) is free of the characters that no URL carries as
// they are (RFC 3986): controls, blank, '"', '<', '>', '\', '^', '`', '{',
// '|' and '}'.
bool HoldsOnlyURLCharacters(const char * begin, const char * end)
{
  for (const char * p = begin; p < end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c <= ' ' || c == 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr)
      return false;
  }
  return true;
}

// The decimal number at the start of [text, end) (digits up to the first
// non-digit, 0 when none). False for a number past the largest port, which
// would otherwise wrap round to another port.
bool ParsePortNumber(const char * text, const char * end, WORD & port)
{
  unsigned value = 0;
  for (; text < end && PAsciiIsDigit(*text); ++text) {
    value = value * 10 + static_cast<unsigned>(*text - '0');
    if (value > 65535)
      return false;
  }
  port = static_cast<WORD>(value);
  return true;
}

// A bracketed IPv6 literal is held without its brackets.
void DropBrackets(const char *& begin, const char *& end)
{
  if (end - begin >= 2 && *begin == '[' && end[-1] == ']') {
    ++begin;
    --end;
  }
}

PString WithoutBrackets(const PString & host)
{
  const char * begin = host;
  const char * end = begin + host.GetLength();
  DropBrackets(begin, end);
  return end - begin == host.GetLength() ? host : PString(begin, static_cast<PINDEX>(end - begin));
}

// The scheme registered under the name, letter case counting.
const PURLScheme * FindScheme(const PString & name)
{
  PURLLegacyScheme::RegisterBuiltIns();
  return PURLSchemeFactory::CreateInstance(name);
}

// The unescaped text of [begin, end): "%XX" (but "%00") stands for its
// byte, and a query's "+" for a space.
PString Untranslate(const char * begin, const char * end, PURL::TranslationType type)
{
  const char * first = begin;
  while (first < end && *first != '%' && !(type == PURL::QueryTranslation && *first == '+'))
    ++first;
  if (first == end)
    return PString(begin, static_cast<PINDEX>(end - begin));

  std::string result(begin, first);
  for (const char * p = first; p < end; ) {
    const char c = *p;
    if (c == '%' && end - p > 2) {
      const int high = PAsciiHexValue(static_cast<unsigned char>(p[1]));
      const int low = PAsciiHexValue(static_cast<unsigned char>(p[2]));
      const int value = high * 16 + low;
      // "%00" stays as it is: a text cannot hold a NUL character.
      if (high >= 0 && low >= 0 && value != 0) {
        result += static_cast<char>(value);
        p += 3;
        continue;
      }
    }
    result += type == PURL::QueryTranslation && c == '+' ? ' ' : c;
    ++p;
  }
  return PString(result.data(), static_cast<PINDEX>(result.size()));
}

// A URL text put together piece by piece in a buffer of its own, made a
// string once at the end.
class UrlText
{
  public:
    void Append(const char * text, size_t length)
    {
      if (spilled || used + length > sizeof(buffer)) {
        if (!spilled)
          overflow.assign(buffer, used);
        spilled = true;
        overflow.append(text, length);
        return;
      }
      std::memcpy(buffer + used, text, length);
      used += length;
    }
    void Append(const char * text) { Append(text, std::strlen(text)); }
    void Append(char c) { Append(&c, 1); }
    void Append(const PString & text) { Append(text, static_cast<size_t>(text.GetLength())); }

    void AppendDecimal(unsigned value)
    {
      char digits[10];
      char * p = digits + sizeof(digits);
      do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
      } while (value != 0);
      Append(p, static_cast<size_t>(digits + sizeof(digits) - p));
    }

    // The text escaped as the kind asks for. Text that goes into the host
    // part of the scheme has the characters that would end that part
    // escaped as well.
    void AppendTranslated(const PString & text, PURL::TranslationType type,
                          const PURLLegacyScheme * inHostPartOf = nullptr)
    {
      static const char Hex[] = "0123456789ABCDEF";
      const char * p = text;
      const char * const end = p + text.GetLength();
      while (p < end) {
        const char * run = p;
        while (p < end && IsSafe(*p, type) && (inHostPartOf == nullptr || !inHostPartOf->EndsHostPart(*p)))
          ++p;
        Append(run, static_cast<size_t>(p - run));
        if (p == end)
          break;
        const unsigned char c = static_cast<unsigned char>(*p++);
        if (type == PURL::QueryTranslation && c == ' ')
          Append('+');
        else {
          const char escape[3] = { '%', Hex[c >> 4], Hex[c & 15] };
          Append(escape, 3);
        }
      }
    }

    // The query variables as "key=value" items joined by "&".
    void AppendVars(const PStringToString & vars)
    {
      bool first = true;
      vars.VisitValues([&](const PString & key, const PString & value) {
        if (!first)
          Append('&');
        first = false;
        AppendTranslated(key, PURL::QueryTranslation);
        Append('=');
        AppendTranslated(value, PURL::QueryTranslation);
      });
    }

    PString Text() const
    {
      return spilled ? PString(overflow.data(), static_cast<PINDEX>(overflow.size()))
                     : PString(buffer, static_cast<PINDEX>(used));
    }

  private:
    char buffer[256];
    size_t used = 0;
    bool spilled = false;
    std::string overflow;
};

} // namespace


PURL::PURL()
  : scheme("http")
  , port(0)
  , portSupplied(false)
  , relativePath(false)
  , schemeNamed(false)
  , textRebuilt(false)
{
}

PURL::PURL(const PString & text, const char * defaultScheme)
  : port(0)
  , portSupplied(false)
  , relativePath(false)
  , schemeNamed(false)
  , textRebuilt(false)
{
  Parse(text, defaultScheme);
}

PURL::PURL(const PURL & other)
  : PObject(other)
  , port(0)
  , portSupplied(false)
  , relativePath(false)
  , schemeNamed(false)
  , textRebuilt(false)
{
  CopyFrom(other);
}

PURL & PURL::operator=(const PURL & other)
{
  if (this != &other)
    CopyFrom(other);
  return *this;
}

void PURL::CopyFrom(const PURL & other)
{
  urlString = other.urlString;
  scheme = other.scheme;
  username = other.username;
  password = other.password;
  hostname = other.hostname;
  port = other.port;
  portSupplied = other.portSupplied;
  relativePath = other.relativePath;
  schemeNamed = other.schemeNamed;
  pathStr = other.pathStr;
  path = other.path;
  fragment = other.fragment;
  textRebuilt = other.textRebuilt;
  // Changing one URL's variables must never change the other's.
  CopyVars(paramVars, other.paramVars);
  CopyVars(queryVars, other.queryVars);
}

void PURL::CopyVars(PStringToString & vars, const PStringToString & source)
{
  if (!source.IsEmpty()) {
    vars = source;
    vars.MakeUnique();
  }
  else
    ClearVars(vars);
}

void PURL::ClearVars(PStringToString & vars)
{
  if (!vars.IsEmpty() || !vars.IsUnique())
    vars = PStringToString();
}

Comparison PURL::Compare(const PObject & obj) const
{
  const PURL * other = dynamic_cast<const PURL *>(&obj);
  if (other == nullptr)
    return PObject::Compare(obj);
  return urlString.Compare(other->urlString);
}

void PURL::PrintOn(std::ostream & strm) const
{
  strm << urlString;
}

void PURL::ReadFrom(std::istream & strm)
{
  PString text;
  text.ReadFrom(strm);
  Parse(text);
}

PObject * PURL::Clone() const
{
  return new PURL(*this);
}

PINDEX PURL::HashValue() const
{
  return urlString.HashValue();
}

void PURL::ClearParts()
{
  scheme.MakeEmpty();
  username.MakeEmpty();
  password.MakeEmpty();
  hostname.MakeEmpty();
  port = 0;
  portSupplied = false;
  relativePath = false;
  schemeNamed = false;
  pathStr.MakeEmpty();
  fragment.MakeEmpty();
  // Fresh containers where the old ones hold something or are shared with
  // other holders; an empty one of our own is as good as new.
  if (!path.IsEmpty() || !path.IsUnique())
    path = PStringArray();
  ClearVars(paramVars);
  ClearVars(queryVars);
}

bool PURL::Parse(const char * text, const char * defaultScheme)
{
  urlString = text != nullptr ? text : "";
  ClearParts();
  textRebuilt = false;

  const char * begin = urlString;
  const char * const end = begin + urlString.GetLength();
  while (begin < end && PAsciiIsSpace(static_cast<unsigned char>(*begin)))
    ++begin;

  const char * schemeEnd = begin;
  while (schemeEnd < end && IsSchemeCharacter(*schemeEnd))
    ++schemeEnd;

  const PURLScheme * schemeInfo = nullptr;
  bool named = false;
  if (schemeEnd < end && *schemeEnd == ':') {
    schemeInfo = FindScheme(PString(begin, static_cast<PINDEX>(schemeEnd - begin)));
    named = schemeInfo != nullptr;
    if (schemeInfo == nullptr && defaultScheme == nullptr) {
      const PURLSchemeFactory::KeyList_T keys = PURLSchemeFactory::GetKeyList();
      if (!keys.empty())
        schemeInfo = FindScheme(keys.front());
    }
    if (schemeInfo != nullptr)
      begin = schemeEnd + 1;
  }

  if (schemeInfo == nullptr && defaultScheme != nullptr)
    schemeInfo = FindScheme(defaultScheme);
  if (schemeInfo == nullptr)
    schemeInfo = FindScheme("http");
  if (schemeInfo == nullptr)
    return false;  // only once the schemes are gone at process exit

  scheme = schemeInfo->GetName();
  schemeNamed = named;
  if (!schemeInfo->Parse(PString(begin, static_cast<PINDEX>(end - begin)), *this)) {
    // A refused text leaves an empty URL, never a part of what it named.
    urlString.MakeEmpty();
    ClearParts();
    return false;
  }
  return !urlString.IsEmpty();
}

bool PURL::LegacyParse(const PString & url, const PURLLegacyScheme & schemeInfo)
{
  if (scheme == "callto")
    return ParseCallto(url);

  // The text is taken apart from its end: query, then parameters, then
  // fragment; what is left is the path.
  const char * text = url;
  const char * end = text + url.GetLength();

  if (schemeInfo.hasHostPort && schemeInfo.hasPath) {
    // A "//" that nothing follows announces a host and names none.
    if (end - text == 2 && text[0] == '/' && text[1] == '/')
      return false;
    if (end - text < 3 || text[0] != '/' || text[1] != '/')
      relativePath = true;
    else
      text += 2;
  }

  if (!relativePath && schemeInfo.hasHostPort && !ParseHostPart(text, end, schemeInfo))
    return false;

  if (schemeInfo.hasQuery) {
    const char * question = FindByte(text, end, '?');
    if (question < end) {
      SplitVars(question + 1, end, queryVars, '&', '=');
      end = question;
    }
  }

  if (schemeInfo.hasParameters) {
    const char * semicolon = FindByte(text, end, ';');
    if (semicolon < end) {
      SplitVars(semicolon + 1, end, paramVars, ';', '=');
      end = semicolon;
    }
  }

  if (schemeInfo.hasFragment) {
    const char * hash = FindByte(text, end, '#');
    if (hash < end) {
      fragment = Untranslate(hash + 1, end, PathTranslation);
      end = hash;
    }
  }

  if (schemeInfo.hasPath)
    SplitPath(PString(text, static_cast<PINDEX>(end - text)));
  else
    pathStr = Untranslate(text, end, PathTranslation);

  // The URL is relative exactly when it has no host name (as the rebuilt
  // text has it); only then does it go without the default port.
  relativePath = hostname.IsEmpty();
  if (port == 0 && schemeInfo.defaultPort != 0 && !relativePath) {
    // An H.323 gatekeeper URL goes to the gatekeeper's port.
    if (scheme == "h323" && paramVars.GetValueOr("type") == "gk")
      port = 1719;
    else
      port = schemeInfo.defaultPort;
  }

  Recalculate();
  // Without a host, a scheme that has no path prints neither its name nor
  // its user: only the parameters, which would read back as another URL.
  return !(schemeInfo.hasHostPort && !schemeInfo.hasPath && relativePath && !urlString.IsEmpty());
}

bool PURL::ParseCallto(PString text)
{
  if (text.GetLength() > 2 && text.Left(2) == "//")
    text.Delete(0, 2);

  // A "+" before a digit belongs to a phone number; the first other "+"
  // starts the parameters.
  PINDEX plus = text.Find('+');
  while (plus != PMaxIndex && PAsciiIsDigit(text[plus + 1]))
    plus = text.Find('+', plus + 1);
  if (plus != PMaxIndex) {
    SplitVars(text.Mid(plus + 1), paramVars, '+', '=');
    text = text.Left(plus);
  }

  hostname = paramVars.GetValueOr("gateway");
  if (!hostname.IsEmpty())
    username = UntranslateString(text, LoginTranslation);
  else {
    const PCaselessString type = paramVars.GetValueOr("type");
    const PINDEX split = text.Find(type == "directory" ? '/' : '@');
    if (type == "directory") {
      if (split != PMaxIndex) {
        hostname = UntranslateString(text.Left(split), LoginTranslation);
        username = UntranslateString(text.Mid(split + 1), LoginTranslation);
      }
      else
        username = UntranslateString(text, LoginTranslation);
    }
    else if (split != PMaxIndex) {
      username = UntranslateString(text.Left(split), LoginTranslation);
      hostname = UntranslateString(text.Mid(split + 1), LoginTranslation);
    }
    else if (type == "ip" || type == "host")
      hostname = UntranslateString(text, LoginTranslation);
    else
      username = UntranslateString(text, LoginTranslation);
  }

  // A copy: the host and port are taken out of the host name itself.
  const PString hostAndPort = hostname;
  const char * const begin = hostAndPort;
  if (!SplitHostAndPort(begin, begin + hostAndPort.GetLength()))
    return false;
  password = paramVars.GetValueOr("password");
  return true;
}

bool PURL::ParseHostPart(const char *& text, const char * end, const PURLLegacyScheme & schemeInfo)
{
  // The host part ends at the first character that starts what follows it.
  const char * hostEnd = text;
  while (hostEnd < end && !schemeInfo.EndsHostPart(*hostEnd))
    ++hostEnd;
  const char * hostBegin = text;
  text = hostEnd;

  // A user name has no unescaped "@": with a second one, where the host
  // starts would be a guess.
  const char * at = FindByte(hostBegin, hostEnd, '@');
  if (at < hostEnd && FindByte(at + 1, hostEnd, '@') < hostEnd)
    return false;

  if (schemeInfo.hasUsername)
    ParseUserPassword(hostBegin, hostEnd, schemeInfo);

  // The host is printed as it is written, so it may hold only what a URL
  // can carry.
  if (!HoldsOnlyURLCharacters(hostBegin, hostEnd))
    return false;

  if (schemeInfo.defaultPort == 0) {
    const PString host = Untranslate(hostBegin, hostEnd, LoginTranslation);
    hostname = WithoutBrackets(host);
    return true;
  }

  if (!SplitHostAndPort(hostBegin, hostEnd))
    return false;
  if (hostname.IsEmpty() && schemeInfo.defaultToLocalHost)
    hostname = PIPSocket::GetHostName();
  return true;
}

void PURL::ParseUserPassword(const char *& hostBegin, const char * hostEnd, const PURLLegacyScheme & schemeInfo)
{
  const char * at = FindByte(hostBegin, hostEnd, '@');
  const char * colon = schemeInfo.hasPassword ? FindByte(hostBegin, hostEnd, ':') : hostEnd;

  if (at < hostEnd && at == hostBegin) {
    ++hostBegin;
    return;
  }

  if (at == hostEnd) {
    if (!schemeInfo.userWhenNoAt)
      return;
    username = Untranslate(hostBegin, colon, LoginTranslation);
    if (colon < hostEnd)
      password = Untranslate(colon + 1, hostEnd, LoginTranslation);
    hostBegin = hostEnd;
    return;
  }

  if (colon > at)
    username = Untranslate(hostBegin, at, LoginTranslation);
  else {
    username = Untranslate(hostBegin, colon, LoginTranslation);
    password = Untranslate(colon + 1, at, LoginTranslation);
  }
  hostBegin = at + 1;
}

bool PURL::SplitHostAndPort(const char * begin, const char * end)
{
  // The colons of an IPv6 literal are inside its brackets.
  const char * bracket = FindByte(begin, end, ']');
  const char * colon = FindByte(bracket < end ? bracket : begin, end, ':');
  const char * hostEnd = colon;
  DropBrackets(begin, hostEnd);
  hostname = PString(begin, static_cast<PINDEX>(hostEnd - begin));
  if (colon == end)
    return true;

  portSupplied = true;
  return ParsePortNumber(colon + 1, end, port);
}

void PURL::SetPathStr(const PString & pathText)
{
  SplitPath(pathText);
  Recalculate();
}

void PURL::SplitPath(const PString & pathText)
{
  pathStr = pathText;

  const PStringArray raw = pathText.Split("/", true);
  std::vector<PString> segments;
  for (PINDEX i = 0; i < raw.GetSize(); ++i) {
    if (i == 0 && raw[0].IsEmpty())
      continue;  // the leading "/"
    const PString segment = UntranslateString(raw[i], PathTranslation);
    if (!segments.empty() && segment == ".." && segments.back() != "..")
      segments.pop_back();
    else
      segments.push_back(segment);
  }

  PStringArray newPath(static_cast<PINDEX>(segments.size()));
  for (size_t i = 0; i < segments.size(); ++i)
    newPath[static_cast<PINDEX>(i)] = segments[i];
  path = newPath;
}

void PURL::SetParamVar(const PString & key, const PString & value)
{
  if (value.IsEmpty())
    paramVars.RemoveAt(key);
  else
    paramVars.SetAt(PCaselessString(key), value);
  Recalculate();
}

void PURL::SetQueryVars(const PStringToString & vars)
{
  queryVars = vars;
  Recalculate();
}

void PURL::Recalculate()
{
  if (scheme.IsEmpty())
    scheme = "http";
  relativePath = hostname.IsEmpty();
  const PURLScheme * schemeInfo = FindSchemeObject();
  urlString = schemeInfo != nullptr ? schemeInfo->AsString(HostPortOnly, *this) + schemeInfo->AsString(URIOnly, *this)
                                    : PString();
  textRebuilt = true;
}

const PURLScheme * PURL::FindSchemeObject() const
{
  const PURLScheme * schemeInfo = FindScheme(scheme);
  return schemeInfo != nullptr ? schemeInfo : FindScheme("http");
}

PString PURL::AsString(UrlFormat format) const
{
  if (format == FullURL)
    return urlString;
  if (scheme.IsEmpty())
    return PString();

  const PURLScheme * schemeInfo = FindSchemeObject();
  return schemeInfo != nullptr ? schemeInfo->AsString(format, *this) : PString();
}

PString PURL::LegacyAsString(UrlFormat format, const PURLLegacyScheme & schemeInfo) const
{
  if (format == FullURL)
    return urlString;

  UrlText text;

  if (format == HostPortOnly) {
    // A path without a host keeps the scheme its text named: it reads back
    // as that scheme under any default one.
    if (schemeInfo.hasHostPort && hostname.IsEmpty())
      return schemeNamed && schemeInfo.hasPath && !path.IsEmpty() ? scheme + ":" : PString();

    text.Append(scheme);
    text.Append(':');
    if (relativePath)
      return schemeInfo.relativeImpliesScheme ? PString() : text.Text();

    if (schemeInfo.hasPath && schemeInfo.hasHostPort)
      text.Append("//", 2);

    if (schemeInfo.hasUsername && !username.IsEmpty()) {
      text.AppendTranslated(username, LoginTranslation, &schemeInfo);
      if (schemeInfo.hasPassword && !password.IsEmpty()) {
        text.Append(':');
        text.AppendTranslated(password, LoginTranslation, &schemeInfo);
      }
      text.Append('@');
    }

    if (schemeInfo.hasHostPort) {
      if (hostname.Find(':') != PMaxIndex) {
        text.Append('[');
        text.Append(hostname);
        text.Append(']');
      }
      else
        text.Append(hostname);
    }

    if (schemeInfo.defaultPort != 0 && (port != schemeInfo.defaultPort || portSupplied)) {
      text.Append(':');
      text.AppendDecimal(port);
    }

    return text.Text();
  }

  if (schemeInfo.hasPath) {
    // A relative path keeps the "/" it began with: "/sip:" is no "sip:".
    const bool rooted = !relativePath || pathStr[0] == '/';
    for (PINDEX i = 0; i < path.GetSize(); ++i) {
      if (i > 0 || rooted)
        text.Append('/');
      text.AppendTranslated(path[i], PathTranslation);
    }
  }
  else
    text.AppendTranslated(pathStr, PathTranslation);

  if (format == URIOnly) {
    if (!fragment.IsEmpty()) {
      text.Append('#');
      text.AppendTranslated(fragment, PathTranslation);
    }

    paramVars.VisitValues([&](const PString & key, const PString & value) {
      text.Append(';');
      text.AppendTranslated(key, QueryTranslation);
      if (!value.IsEmpty()) {
        text.Append('=');
        text.AppendTranslated(value, QueryTranslation);
      }
    });

    if (queryVars.GetSize() > 0) {
      text.Append('?');
      text.AppendVars(queryVars);
    }
  }

  return text.Text();
}

PString PURL::TranslateString(const PString & text, TranslationType type)
{
  UrlText translated;
  translated.AppendTranslated(text, type);
  return translated.Text();
}

PString PURL::UntranslateString(const PString & text, TranslationType type)
{
  const char * const begin = text;
  return Untranslate(begin, begin + text.GetLength(), type);
}

void PURL::SplitVars(const PString & text, PStringToString & vars, char sep, char assign)
{
  const char * const begin = text;
  SplitVars(begin, begin + text.GetLength(), vars, sep, assign);
}

void PURL::SplitVars(const char * text, const char * end, PStringToString & vars, char sep, char assign)
{
  while (text < end) {
    const char * itemEnd = FindByte(text, end, sep);
    const char * equals = FindByte(text, itemEnd, assign);

    const PCaselessString key = Untranslate(text, equals, QueryTranslation);
    const PString value = equals < itemEnd ? Untranslate(equals + 1, itemEnd, QueryTranslation) : PString();
    if (!key.IsEmpty()) {
      const PString * previous = vars.GetAt(key);
      if (previous != nullptr)
        vars.SetAt(key, *previous + "," + value);
      else
        vars.SetAt(key, value);
    }

    if (itemEnd == end)
      break;
    text = itemEnd + 1;
  }
}

PString PURL::OutputVars() const
{
  UrlText text;
  text.AppendVars(queryVars);
  return text.Text();
}
