#include "gui/WebAnswer.h"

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
  while (!text.empty() && text[0] == '<') {
    const size_t close = text.find('>', 1);
    if (close == std::string::npos)
      break;
    text.erase(0, close + 1);
    Trim(text);
  }
  return true;
}

double ReadNumber(std::string text)
{
  Trim(text);
  return std::strtod(text.c_str(), nullptr);
}

} // namespace


BalanceAnswer TakeBalance(const std::string & answer, const std::string & pattern)
{
  BalanceAnswer result;
  std::string text;
  if (answer.empty() || !TextAfter(answer, pattern, text))
    return result;
  const size_t number = text.find_first_of("-0123456789");
  if (!pattern.empty() && number != 0 && number != std::string::npos) {
    result.prefix = text.substr(0, number);
    Trim(result.prefix);
    text.erase(0, number);
  }
  std::string digits;
  for (const char c : text)
    if (c != ',')
      digits += c;
  result.value = ReadNumber(digits);
  result.found = true;
  return result;
}


RateAnswer TakeRate(const std::string & answer, const std::string & pattern)
{
  RateAnswer result;
  std::string text;
  if (answer.empty() || !TextAfter(answer, pattern, text))
    return result;
  result.value = ReadNumber(text);
  result.found = true;
  return result;
}


bool TakeNonce(const std::string & answer, const std::string & pattern, std::string & nonce)
{
  if (answer.empty() || !TextAfter(answer, pattern, nonce))
    return false;
  static const char hex[] = "1234567890abcdefABCDEF";
  const size_t first = nonce.find_first_of(hex);
  if (first != std::string::npos)
    nonce.erase(0, first);
  const size_t end = nonce.find_first_not_of(hex);
  if (end != std::string::npos)
    nonce.erase(end);
  Trim(nonce);
  return true;
}
