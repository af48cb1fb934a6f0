/*
 * Turns settings text into host, port, security flag and path for web requests, and prepares parts
 * of a request: the dialled number, Base64 text and wide text. SplitServerList breaks a list into
 * entries for ParseServerEntry; ParseUrl reads a full address. Both parsers apply Trim, CutScheme
 * and CutPort in that order, so the scheme is gone before the first ':' is taken as the start of
 * the port.
 */
#include "gui/WebAddress.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool StartsWithCaseless(const std::string & text, const char * prefix)
{
  // Only the prefix's length is compared; a shorter text stops at its terminator and fails the
  // match.
  return _strnicmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

std::string Trim(const std::string & text)
{
  const char * blanks = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos)
    return std::string();
  // Example: "  a b " gives first 2 and last 4, so substr(2, 3) is "a b".
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Cuts the scheme ("xyz://") off and tells whether it was https.
bool CutScheme(std::string & text)
{
  // Only an https prefix at the very start counts as secure; the cut then removes any scheme up to
  // the first "://".
  const bool secure = StartsWithCaseless(text, "https://");
  const size_t scheme = text.find("://");
  if (scheme != std::string::npos)
    text.erase(0, scheme + 3);
  return secure;
}

// Cuts ":port" off the host; digits as far as they go, low 16 bits kept.
INTERNET_PORT CutPort(std::string & host)
{
  const size_t colon = host.find(':');
  if (colon == std::string::npos)
    return 0;
  // strtoul stops at the first non-digit, so "host:8080" gives 8080; no digits give 0, which the
  // callers treat as no port. Example: 65616 & 0xFFFF is 80.
  const unsigned long port = std::strtoul(host.c_str() + colon + 1, nullptr, 10);
  host.erase(colon);
  return static_cast<INTERNET_PORT>(port & 0xFFFF);
}

} // namespace


std::vector<std::string> SplitServerList(const std::string & list)
{
  std::vector<std::string> entries;
  if (list.empty())
    return entries;
  // A list of separators alone yields one empty entry, and a trailing separator adds an empty
  // entry at the end.
  size_t start = list.find_first_not_of(';');
  if (start == std::string::npos)
    return {std::string()};
  for (;;) {
    const size_t end = list.find(';', start);
    // When end is npos, end - start wraps around and substr takes the rest of the list.
    entries.push_back(list.substr(start, end - start));
    if (end == std::string::npos)
      break;
    start = list.find_first_not_of(';', end);
    if (start == std::string::npos) {
      entries.emplace_back();
      break;
    }
  }
  return entries;
}


WebAddress ParseServerEntry(const std::string & entry)
{
  WebAddress address;
  address.host = Trim(entry);
  address.secure = CutScheme(address.host);
  const INTERNET_PORT port = CutPort(address.host);
  address.port = port != 0 ? port : (address.secure ? 443 : 80);
  if (address.port == 443)
    address.secure = true;
  return address;
}


WebAddress ParseUrl(const std::string & url)
{
  WebAddress address;
  std::string rest = Trim(url);
  address.secure = CutScheme(rest);
  // The host ends at the first '/', and the path keeps that '/' with everything after it, query
  // included.
  const size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    address.host = rest.substr(0, slash);
    address.path = rest.substr(slash);
  }
  const INTERNET_PORT port = CutPort(address.host);
  address.port = port != 0 ? port : (address.secure ? 443 : 80);
  return address;
}


bool HasPasswordPlaceholder(const std::string & urlTemplate)
{
  for (const char * placeholder : {"{PASSWORD}", "{PASSWORD_MD5}", "{PROXY_PASSWORD}", "{PROXY_PASSWORD_MD5}",
                                   "{WEB_PASSWORD}"})
    if (urlTemplate.find(placeholder) != std::string::npos)
      return true;
  return false;
}


std::string EncodeDialNumber(const std::string & number)
{
  std::string encoded;
  for (const char c : number) {
    // Any other character, spaces and dashes included, empties the whole result.
    if (c >= '0' && c <= '9')
      encoded += c;
    else if (c == '*')
      encoded += "%2A";
    else if (c == '#')
      encoded += "%23";
    else if (c == '+')
      encoded += "%2B";
    else
      return std::string();
  }
  return encoded;
}


std::wstring Base64Encode(const std::wstring & text)
{
  static const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::wstring encoded;
  for (size_t i = 0; i < text.size(); i += 3) {
    const size_t count = std::min<size_t>(3, text.size() - i);
    unsigned group = 0;
    for (size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < count ? (static_cast<unsigned>(text[i + k]) & 0xFF) : 0);
    for (size_t k = 0; k < 4; ++k)
      encoded += k <= count ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : L'=';
  }
  return encoded;
}


std::wstring Widen(const std::string & text)
{
  if (text.empty())
    return std::wstring();
  // The first call measures the wide length and the second fills a buffer of exactly that size; no
  // terminator is counted, so none is written.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), &wide[0], length);
  return wide;
}
