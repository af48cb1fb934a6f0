#include "pbase/network/url.h"

#include "pbase/core/string/ascii.h"
#include "pbase/network/sockets/ipsock.h"
#include "pbase/network/urlschemes.h"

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

bool IsSchemeCharacter(char c)
{
  return PAsciiIsLetter(c) || PAsciiIsDigit(c) || c == '+' || c == '-' || c == '.';
}

// The decimal number at the start of the text (digits up to the first
// non-digit, 0 when none). False for a number past the largest port, which
// would otherwise wrap round to another port.
bool ParsePortNumber(const char * text, WORD & port)
{
  unsigned value = 0;
  for (; PAsciiIsDigit(*text); ++text) {
    value = value * 10 + static_cast<unsigned>(*text - '0');
    if (value > 65535)
      return false;
  }
  port = static_cast<WORD>(value);
  return true;
}

// A bracketed IPv6 literal is held without its brackets.
PString WithoutBrackets(const PString & host)
{
  const PINDEX length = host.GetLength();
  if (length >= 2 && host[0] == '[' && host[length - 1] == ']')
    return host.Mid(1, length - 2);
  return host;
}

// The scheme registered under the name, letter case counting.
const PURLScheme * FindScheme(const char * name)
{
  PURLLegacyScheme::RegisterBuiltIns();
  return PURLSchemeFactory::CreateInstance(PString(name));
}

} // namespace


PURL::PURL()
  : scheme("http")
  , port(0)
  , portSupplied(false)
  , relativePath(false)
{
}

PURL::PURL(const PString & text, const char * defaultScheme)
  : port(0)
  , portSupplied(false)
  , relativePath(false)
{
  Parse(text, defaultScheme);
}

PURL::PURL(const PURL & other)
  : PObject(other)
  , port(0)
  , portSupplied(false)
  , relativePath(false)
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
  pathStr = other.pathStr;
  path = other.path;
  fragment = other.fragment;
  paramVars = other.paramVars;
  queryVars = other.queryVars;
  // Changing one URL's variables must never change the other's.
  paramVars.MakeUnique();
  queryVars.MakeUnique();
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
  pathStr.MakeEmpty();
  fragment.MakeEmpty();
  // Fresh containers: the old ones may be shared with other holders.
  path = PStringArray();
  paramVars = PStringToString();
  queryVars = PStringToString();
}

bool PURL::Parse(const char * text, const char * defaultScheme)
{
  urlString = text != nullptr ? text : "";
  ClearParts();

  PINDEX start = 0;
  while (PAsciiIsSpace(urlString[start]))
    ++start;
  PString work = urlString.Mid(start);

  PINDEX schemeLength = 0;
  while (IsSchemeCharacter(work[schemeLength]))
    ++schemeLength;

  const PURLScheme * schemeInfo = nullptr;
  if (work[schemeLength] == ':') {
    schemeInfo = FindScheme(work.Left(schemeLength));
    if (schemeInfo == nullptr && defaultScheme == nullptr) {
      const PURLSchemeFactory::KeyList_T keys = PURLSchemeFactory::GetKeyList();
      if (!keys.empty())
        schemeInfo = FindScheme(keys.front());
    }
    if (schemeInfo != nullptr)
      work.Delete(0, schemeLength + 1);
  }

  if (schemeInfo == nullptr && defaultScheme != nullptr)
    schemeInfo = FindScheme(defaultScheme);
  if (schemeInfo == nullptr)
    schemeInfo = FindScheme("http");
  if (schemeInfo == nullptr)
    return false;  // only once the schemes are gone at process exit

  scheme = schemeInfo->GetName();
  if (!schemeInfo->Parse(work, *this)) {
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

  PString text = url;

  if (schemeInfo.hasHostPort && schemeInfo.hasPath) {
    if (text.GetLength() < 3 || text.Left(2) != "//")
      relativePath = true;
    else
      text.Delete(0, 2);
  }

  if (!relativePath && schemeInfo.hasHostPort && !ParseHostPart(text, schemeInfo))
    return false;

  if (schemeInfo.hasQuery) {
    const PINDEX pos = text.Find('?');
    if (pos != PMaxIndex) {
      SplitVars(text.Mid(pos + 1), queryVars, '&', '=');
      text = text.Left(pos);
    }
  }

  if (schemeInfo.hasParameters) {
    const PINDEX pos = text.Find(';');
    if (pos != PMaxIndex) {
      SplitVars(text.Mid(pos + 1), paramVars, ';', '=');
      text = text.Left(pos);
    }
  }

  if (schemeInfo.hasFragment) {
    const PINDEX pos = text.Find('#');
    if (pos != PMaxIndex) {
      fragment = UntranslateString(text.Mid(pos + 1), PathTranslation);
      text = text.Left(pos);
    }
  }

  if (schemeInfo.hasPath)
    SetPathStr(text);
  else {
    pathStr = UntranslateString(text, PathTranslation);
    Recalculate();
  }

  if (port == 0 && schemeInfo.defaultPort != 0 && !relativePath) {
    // An H.323 gatekeeper URL goes to the gatekeeper's port.
    if (scheme == "h323" && paramVars.GetValueOr("type") == "gk")
      port = 1719;
    else
      port = schemeInfo.defaultPort;
    Recalculate();
  }

  return true;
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

  if (!SplitHostAndPort(hostname))
    return false;
  password = paramVars.GetValueOr("password");
  return true;
}

bool PURL::ParseHostPart(PString & text, const PURLLegacyScheme & schemeInfo)
{
  PString endCharacters;
  if (schemeInfo.hasPath)
    endCharacters += '/';
  if (schemeInfo.hasQuery)
    endCharacters += '?';
  if (schemeInfo.hasParameters)
    endCharacters += ';';
  if (schemeInfo.hasFragment)
    endCharacters += '#';

  const PINDEX end = endCharacters.IsEmpty() ? PMaxIndex : text.FindOneOf(endCharacters);
  PString hostPart;
  if (end == PMaxIndex) {
    hostPart = text;
    text.MakeEmpty();
  }
  else {
    hostPart = text.Left(end);
    text.Delete(0, end);
  }

  // A user name has no unescaped "@": with a second one, where the host
  // starts would be a guess.
  const PINDEX at = hostPart.Find('@');
  if (at != PMaxIndex && hostPart.Find('@', at + 1) != PMaxIndex)
    return false;

  if (schemeInfo.hasUsername)
    ParseUserPassword(hostPart, schemeInfo);

  if (schemeInfo.defaultPort == 0) {
    hostname = WithoutBrackets(UntranslateString(hostPart, LoginTranslation));
    return true;
  }

  if (!SplitHostAndPort(hostPart))
    return false;
  if (hostname.IsEmpty() && schemeInfo.defaultToLocalHost)
    hostname = PIPSocket::GetHostName();
  return true;
}

void PURL::ParseUserPassword(PString & hostPart, const PURLLegacyScheme & schemeInfo)
{
  const PINDEX at = hostPart.Find('@');
  const PINDEX colon = schemeInfo.hasPassword ? hostPart.Find(':') : PMaxIndex;

  if (at == 0) {
    hostPart.Delete(0, 1);
    return;
  }

  if (at == PMaxIndex) {
    if (!schemeInfo.userWhenNoAt)
      return;
    if (colon == PMaxIndex)
      username = UntranslateString(hostPart, LoginTranslation);
    else {
      username = UntranslateString(hostPart.Left(colon), LoginTranslation);
      password = UntranslateString(hostPart.Mid(colon + 1), LoginTranslation);
    }
    hostPart.MakeEmpty();
    return;
  }

  if (colon == PMaxIndex || colon > at)
    username = UntranslateString(hostPart.Left(at), LoginTranslation);
  else {
    username = UntranslateString(hostPart.Left(colon), LoginTranslation);
    password = UntranslateString(hostPart.Mid(colon + 1, at - colon - 1), LoginTranslation);
  }
  hostPart.Delete(0, at + 1);
}

bool PURL::SplitHostAndPort(const PString & hostAndPort)
{
  // A copy: the argument may be the host name field itself.
  const PString text = hostAndPort;

  // The colons of an IPv6 literal are inside its brackets.
  const PINDEX bracket = text.Find(']');
  const PINDEX colon = text.Find(':', bracket == PMaxIndex ? 0 : bracket);
  if (colon == PMaxIndex) {
    hostname = WithoutBrackets(text);
    return true;
  }

  hostname = WithoutBrackets(text.Left(colon));
  portSupplied = true;
  return ParsePortNumber(text.Mid(colon + 1), port);
}

void PURL::SetPathStr(const PString & pathText)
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

  Recalculate();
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
  urlString = AsString(HostPortOnly) + AsString(URIOnly);
}

PString PURL::AsString(UrlFormat format) const
{
  if (format == FullURL)
    return urlString;
  if (scheme.IsEmpty())
    return PString();

  const PURLScheme * schemeInfo = FindScheme(scheme);
  if (schemeInfo == nullptr)
    schemeInfo = FindScheme("http");
  return schemeInfo != nullptr ? schemeInfo->AsString(format, *this) : PString();
}

PString PURL::LegacyAsString(UrlFormat format, const PURLLegacyScheme & schemeInfo) const
{
  if (format == FullURL)
    return urlString;

  PString str;

  if (format == HostPortOnly) {
    if (schemeInfo.hasHostPort && hostname.IsEmpty())
      return str;

    str = scheme + ":";
    if (relativePath)
      return schemeInfo.relativeImpliesScheme ? PString() : str;

    if (schemeInfo.hasPath && schemeInfo.hasHostPort)
      str += "//";

    if (schemeInfo.hasUsername && !username.IsEmpty()) {
      str += TranslateString(username, LoginTranslation);
      if (schemeInfo.hasPassword && !password.IsEmpty())
        str += ":" + TranslateString(password, LoginTranslation);
      str += "@";
    }

    if (schemeInfo.hasHostPort) {
      if (hostname.Find(':') != PMaxIndex)
        str += "[" + hostname + "]";
      else
        str += hostname;
    }

    if (schemeInfo.defaultPort != 0 && (port != schemeInfo.defaultPort || portSupplied))
      str.AppendFormat(":%u", static_cast<unsigned>(port));

    return str;
  }

  if (schemeInfo.hasPath) {
    for (PINDEX i = 0; i < path.GetSize(); ++i) {
      if (i > 0 || !relativePath)
        str += '/';
      str += TranslateString(path[i], PathTranslation);
    }
  }
  else
    str = TranslateString(pathStr, PathTranslation);

  if (format == URIOnly) {
    if (!fragment.IsEmpty())
      str += "#" + TranslateString(fragment, PathTranslation);

    for (PINDEX i = 0; i < paramVars.GetSize(); ++i) {
      str += ";" + TranslateString(paramVars.GetKeyAt(i), QueryTranslation);
      const PString value = paramVars.GetDataAt(i);
      if (!value.IsEmpty())
        str += "=" + TranslateString(value, QueryTranslation);
    }

    if (queryVars.GetSize() > 0)
      str += "?" + OutputVars();
  }

  return str;
}

PString PURL::TranslateString(const PString & text, TranslationType type)
{
  PString safe = SafeCharacters;
  safe += ExtraSafeCharacters[type];

  PString result;
  const PINDEX length = text.GetLength();
  for (PINDEX i = 0; i < length; ++i) {
    const char c = text[i];
    if (type == QueryTranslation && c == ' ')
      result += '+';
    else if (safe.Find(c) != PMaxIndex)
      result += c;
    else
      result.AppendFormat("%%%02X", static_cast<unsigned>(static_cast<BYTE>(c)));
  }
  return result;
}

PString PURL::UntranslateString(const PString & text, TranslationType type)
{
  const PINDEX length = text.GetLength();
  std::string result;
  result.reserve(static_cast<size_t>(length));

  for (PINDEX i = 0; i < length; ) {
    const char c = text[i];
    if (c == '%' && i + 2 < length) {
      const int high = PAsciiHexValue(text[i + 1]);
      const int low = PAsciiHexValue(text[i + 2]);
      const int value = high * 16 + low;
      // "%00" stays as it is: a text cannot hold a NUL character.
      if (high >= 0 && low >= 0 && value != 0) {
        result += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    result += type == QueryTranslation && c == '+' ? ' ' : c;
    ++i;
  }

  return PString(result.data(), static_cast<PINDEX>(result.size()));
}

void PURL::SplitVars(const PString & text, PStringToString & vars, char sep, char assign)
{
  const PINDEX length = text.GetLength();
  PINDEX start = 0;
  while (start < length) {
    PINDEX end = text.Find(sep, start);
    if (end == PMaxIndex)
      end = length;

    PString key;
    PString value;
    const PINDEX equals = text.Find(assign, start);
    if (equals < end) {
      key = text.Mid(start, equals - start);
      value = text.Mid(equals + 1, end - equals - 1);
    }
    else
      key = text.Mid(start, end - start);

    const PCaselessString caselessKey = UntranslateString(key, QueryTranslation);
    value = UntranslateString(value, QueryTranslation);
    if (!caselessKey.IsEmpty()) {
      const PString * previous = vars.GetAt(caselessKey);
      if (previous != nullptr)
        vars.SetAt(caselessKey, *previous + "," + value);
      else
        vars.SetAt(caselessKey, value);
    }

    start = end + 1;
  }
}

PString PURL::OutputVars() const
{
  PString str;
  for (PINDEX i = 0; i < queryVars.GetSize(); ++i) {
    if (i > 0)
      str += '&';
    str += TranslateString(queryVars.GetKeyAt(i), QueryTranslation);
    str += '=';
    str += TranslateString(queryVars.GetDataAt(i), QueryTranslation);
  }
  return str;
}
