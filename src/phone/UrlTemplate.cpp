/*
 * Three independent helpers for building web-service addresses. SubstitutePlaceholders fills brace
 * names from a table in one left-to-right pass. PercentEncode converts the ANSI text to UTF-16 and
 * then to UTF-8 before escaping it. Md5Hex digests the text's own bytes without any conversion.
 */
#include "phone/UrlTemplate.h"

#include "pbase/core/cypher.h"

#include <cstring>
#include <string>

namespace {

bool IsUnreserved(unsigned char c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The ANSI text in UTF-8; the bytes as they are when they do not convert.
std::string ToUtf8(const PString & text)
{
  const int length = int(text.GetLength());
  std::string utf8(static_cast<const char *>(text), size_t(length));
  // Empty text skips the conversion and comes back empty.
  int wideLength = length > 0 ? MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0) : 0;
  // If the text does not convert from ANSI, the raw bytes already copied into utf8 are returned.
  if (wideLength <= 0)
    return utf8;

  std::wstring wide(size_t(wideLength), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, length, &wide[0], wideLength);
  int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  // If the UTF-8 step fails, utf8 still holds the original ANSI bytes.
  if (utf8Length > 0) {
    utf8.assign(size_t(utf8Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], utf8Length, nullptr, nullptr);
  }
  return utf8;
}

} // namespace


PString SubstitutePlaceholders(const PString & text, const UrlPlaceholder * placeholders, size_t count)
{
  PString result;
  const char * start = text;
  const char * end = start + text.GetLength();
  const char * copied = start;   // text before this is in the result
  for (const char * at = start; at < end; ++at) {
    if (*at != '{')
      continue;
    // Entries are tried in table order and the first match wins, so when one name is a prefix of
    // another, the entry listed earlier decides.
    for (size_t i = 0; i < count; ++i) {
      size_t nameLength = std::strlen(placeholders[i].name);
      // The length check keeps memcmp from reading past the end of the text when a "{" sits near
      // the end.
      if (size_t(end - at) >= nameLength && std::memcmp(at, placeholders[i].name, nameLength) == 0) {
        result += PString(copied, PINDEX(at - copied));
        result += placeholders[i].value;
        // Skips the rest of the name, and the loop's ++ then moves past it. Example: "{X}" found
        // at offset 5 sets at to 7, copied to 8, and the next character looked at is offset 8.
        at += nameLength - 1;
        copied = at + 1;
        break;
      }
    }
  }
  // Appends the text after the last placeholder, or the whole text when nothing matched.
  result += PString(copied, PINDEX(end - copied));
  return result;
}


PString PercentEncode(const PString & text)
{
  static const char HexDigits[] = "0123456789ABCDEF";
  std::string utf8 = ToUtf8(text);
  PString encoded;
  for (char c : utf8) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte))
      encoded += c;
    else {
      // Every byte becomes "%" plus two upper-case digits: a space (0x20) becomes "%20", and the
      // UTF-8 byte 0xC3 becomes "%C3".
      const char escape[] = {'%', HexDigits[byte >> 4], HexDigits[byte & 0x0F], '\0'};
      encoded += escape;
    }
  }
  return encoded;
}


PString Md5Hex(const PString & text)
{
  PMessageDigest5 digest;
  digest.Process(text);
  PBYTEArray bytes;
  digest.CompleteDigest(bytes);

  PString hex;
  for (PINDEX i = 0; i < bytes.GetSize(); ++i)
    hex.AppendFormat("%02x", unsigned(bytes[i]));
  return hex;
}
