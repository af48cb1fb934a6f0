/*
 * Reads numbers and nonces out of web service answers. Each public function first finds the text
 * after a caseless pattern with TextAfter, which also trims and drops leading tags, and then reads
 * from its start. TakeBalance strips a currency prefix and commas before ReadNumber, TakeRate
 * calls ReadNumber directly, and TakeNonce keeps the first run of hexadecimal characters.
 */
#include "gui/WebAnswer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const char blanks[] = " \t\r\n\f\v";

void Trim(std::string & text)
{
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

size_t FindCaseless(const std::string & text, const std::string & pattern)
{
  if (pattern.size() > text.size())
    return std::string::npos;
  // A plain scan from each position; the first occurrence of the pattern is the one used.
  for (size_t i = 0; i + pattern.size() <= text.size(); ++i)
    if (_strnicmp(text.c_str() + i, pattern.c_str(), pattern.size()) == 0)
      return i;
  return std::string::npos;
}

// The text after the pattern (all of it when the pattern is empty), trimmed,
// with leading tags removed; false when the pattern is missing.
bool TextAfter(const std::string & answer, const std::string & pattern, std::string & text)
{
  text = answer;
  if (!pattern.empty()) {
    const size_t at = FindCaseless(answer, pattern);
    if (at == std::string::npos)
      return false;
    text.erase(0, at + pattern.size());
  }
  Trim(text);
  // Example: "<b><i> 12.5</i>" loses "<b>" and "<i>" and leaves "12.5</i>"; an unclosed '<' ends
  // the stripping.
  while (!text.empty() && text[0] == '<') {
    const size_t close = text.find('>', 1);
    if (close == std::string::npos)
      break;
    text.erase(0, close + 1);
    Trim(text);
  }
  return true;
}

// The decimal number at the start of the text: sign, digits with at most
// one point, an exponent. False unless digits were read and the value is
// finite: "nan", "inf", hexadecimal forms and 1e999 are no number here.
bool ReadNumber(std::string text, double & value)
{
  Trim(text);
  // end starts past an optional sign; digits counts those before and after the point, so ".5" is a
  // number but a lone "." or sign is not.
  size_t end = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  size_t digits = 0;
  auto isDigit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  for (; isDigit(end); ++end)
    ++digits;
  if (end < text.size() && text[end] == '.')
    for (++end; isDigit(end); ++end)
      ++digits;
  if (digits == 0)
    return false;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+'))
      ++exponent;
    // An 'e' without digits after it is left out, so "3e" reads as 3.
    if (isDigit(exponent)) {
      for (end = exponent; isDigit(end); ++end) {
      }
    }
  }
  // Only the checked prefix reaches strtod; example: "1e999" passes the scan, overflows to
  // infinity and is refused.
  value = std::strtod(text.substr(0, end).c_str(), nullptr);
  return std::isfinite(value);
}

} // namespace


BalanceAnswer TakeBalance(const std::string & answer, const std::string & pattern)
{
  BalanceAnswer result;
  std::string text;
  if (answer.empty() || !TextAfter(answer, pattern, text))
    return result;
  const size_t number = text.find_first_of("-0123456789");
  // The text before the first digit or '-' becomes the currency only after a pattern; without a
  // pattern, an answer that does not start with the number fails.
  if (!pattern.empty() && number != 0 && number != std::string::npos) {
    result.prefix = text.substr(0, number);
    Trim(result.prefix);
    text.erase(0, number);
  }
  std::string digits;
  // Example: "1,234.50" becomes "1234.50"; commas are dropped everywhere, not only between
  // thousands.
  for (const char c : text)
    if (c != ',')
      digits += c;
  result.found = ReadNumber(digits, result.value);
  // A failed read leaves nothing behind, prefix included.
  if (!result.found) {
    result.value = 0.0;
    result.prefix.clear();
  }
  return result;
}


RateAnswer TakeRate(const std::string & answer, const std::string & pattern)
{
  RateAnswer result;
  std::string text;
  if (answer.empty() || !TextAfter(answer, pattern, text))
    return result;
  result.found = ReadNumber(text, result.value);
  if (!result.found)
    result.value = 0.0;
  return result;
}


bool TakeNonce(const std::string & answer, const std::string & pattern, std::string & nonce)
{
  if (answer.empty() || !TextAfter(answer, pattern, nonce))
    return false;
  static const char hex[] = "1234567890abcdefABCDEF";
  // Letters of the text itself can count as hexadecimal: after "= 3fA9;" the nonce is "3fA9", but
  // a leading word such as "code" would start the run at its 'c'.
  const size_t first = nonce.find_first_of(hex);
  if (first != std::string::npos)
    nonce.erase(0, first);
  const size_t end = nonce.find_first_not_of(hex);
  if (end != std::string::npos)
    nonce.erase(end);
  Trim(nonce);
  return true;
}
