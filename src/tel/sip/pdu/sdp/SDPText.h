// Reading SDP values in place: fields and numbers are taken from the received
// text over pointers, so a line costs no string objects until a value is kept.
#pragma once

#include "pbase/core/string/ascii.h"
#include "pbase/core/string/pstring.h"
#include "pbase/core/string/textscan.h"

#include <string_view>

namespace SDPText {

inline PString ToString(std::string_view text)
{
  return PString(text.data(), static_cast<PINDEX>(text.size()));
}

// Fields are separated by single spaces (or the separator given): two in a
// row hold an empty field between them, and an empty value has none.
inline PINDEX FieldCount(std::string_view text, char separator = ' ')
{
  if (text.empty())
    return 0;
  PINDEX count = 1;
  for (char c : text)
    count += c == separator;
  return count;
}

// The fields of a value one after the other, as FieldCount counts them.
class Fields
{
  public:
    explicit Fields(std::string_view text, char separator = ' ')
      : rest(text), separator(separator), more(!text.empty()) { }

    bool More() const { return more; }
    // What Next has not yet taken.
    std::string_view Rest() const { return rest; }

    // The next field; empty once there are no more.
    std::string_view Next()
    {
      const size_t at = rest.find(separator);
      const std::string_view field = rest.substr(0, at);
      if (at == std::string_view::npos) {
        rest = std::string_view();
        more = false;
      }
      else
        rest = rest.substr(at + 1);
      return field;
    }

  private:
    std::string_view rest;
    char separator;
    bool more;
};

inline bool EqualsWord(std::string_view text, const char * word)
{
  return text.size() == static_cast<size_t>(TextLength(word)) &&
         EqualsIgnoringCaseN(text.data(), word, static_cast<PINDEX>(text.size()));
}

// True when every byte of the text is one of the set.
inline bool AllOf(std::string_view text, const char * set)
{
  return text.find_first_not_of(set) == std::string_view::npos;
}

// The decimal digits of the value written at p; the position after them.
inline char * AppendDecimal(char * p, unsigned value)
{
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0)
    *p++ = digits[--count];
  return p;
}

inline std::string_view Trimmed(std::string_view text)
{
  while (!text.empty() && PAsciiIsSpace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && PAsciiIsSpace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// The 32-bit unsigned value as the Windows C library reads it: leading white
// space and a sign allowed, digits up to the first other byte, a magnitude
// too large taken as the largest value, and a negative one wrapped.
inline DWORD UnsignedOf(std::string_view text)
{
  size_t i = 0;
  while (i < text.size() && PAsciiIsSpace(static_cast<unsigned char>(text[i])))
    ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    ++i;
  PUInt64 value = 0;
  for (; i < text.size() && PAsciiIsDigit(text[i]); ++i) {
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
    if (value > 0xffffffffu)
      value = PUInt64(0xffffffffu) + 1;
  }
  const DWORD magnitude = value > 0xffffffffu ? 0xffffffffu : static_cast<DWORD>(value);
  return negative ? 0u - magnitude : magnitude;
}

} // namespace SDPText
