#include "pbase/core/string/textscan.h"

#include "pbase/core/string/ascii.h"

#include <cstdint>
#include <cstring>

namespace {

typedef uintptr_t Word;

constexpr Word EveryByte(unsigned char value)
{
  return static_cast<Word>(~static_cast<Word>(0)) / 0xFF * value;
}

// The word of bytes at p, wherever it is aligned.
Word LoadWord(const char * p)
{
  Word word;
  std::memcpy(&word, p, sizeof(word));
  return word;
}

// True when one of the word's bytes is zero.
bool HasZeroByte(Word word)
{
  return ((word - EveryByte(0x01)) & ~word & EveryByte(0x80)) != 0;
}

// True when every byte of the word is printable ASCII (32 to 126); false
// may also mean only that the bytes need a closer look.
bool AllPrintable(Word word)
{
  const Word below = (word - EveryByte(0x20)) & ~word;
  const Word above = (word + EveryByte(0x01)) | word;
  return ((below | above) & EveryByte(0x80)) == 0;
}

// Single bytes below 128 that may stand in text: printable ASCII and the
// controls NUL, BEL, BS, tab, LF, FF, CR and ESC.
bool IsAllowedAscii(unsigned char c)
{
  if (c >= 32 && c <= 126)
    return true;
  switch (c) {
    case 0: case 7: case 8: case 9: case 10: case 12: case 13: case 27:
      return true;
    default:
      return false;
  }
}

// Continuation bytes announced by a lead byte of 128 or more; -1 when the
// byte cannot lead a sequence.
int ContinuationCount(unsigned char lead)
{
  if ((lead & 0xE0) == 0xC0)
    return 1;
  if ((lead & 0xF0) == 0xE0)
    return 2;
  if ((lead & 0xF8) == 0xF0)
    return 3;
  if ((lead & 0xFC) == 0xF8)
    return 4;
  if ((lead & 0xFE) == 0xFC)
    return 5;
  return -1; // 10xxxxxx, 254 and 255
}

} // namespace

const char * FindByte(const char * begin, const char * end, char c)
{
  const char * p = begin;
  if (end - p >= static_cast<ptrdiff_t>(sizeof(Word))) {
    const Word pattern = EveryByte(static_cast<unsigned char>(c));
    for (; end - p >= static_cast<ptrdiff_t>(sizeof(Word)); p += sizeof(Word)) {
      if (HasZeroByte(LoadWord(p) ^ pattern))
        break;
    }
  }
  for (; p < end; ++p) {
    if (*p == c)
      return p;
  }
  return end;
}

PINDEX TextLength(const char * text)
{
  return text != nullptr ? static_cast<PINDEX>(std::strlen(text)) : 0;
}

bool EqualsIgnoringCaseN(const char * a, const char * b, PINDEX n)
{
  if (a == nullptr || b == nullptr)
    return a == b;
  for (PINDEX i = 0; i < n; ++i) {
    if (a[i] == '\0' || b[i] == '\0')
      return a[i] == b[i];
    if (PAsciiToUpper(a[i]) != PAsciiToUpper(b[i]))
      return false;
  }
  return true;
}

const char * FindWordIgnoringCase(const char * word, const char * begin, const char * end)
{
  const PINDEX length = TextLength(word);
  if (length == 0 || begin == nullptr || end == nullptr || end - begin < length)
    return nullptr;

  const char * lastStart = end - length;
  const char upper = static_cast<char>(PAsciiToUpper(word[0]));
  const char lower = static_cast<char>(PAsciiToLower(word[0]));
  for (const char * from = begin; from <= lastStart; ) {
    const size_t span = static_cast<size_t>(lastStart - from) + 1;
    const char * upperHit = static_cast<const char *>(std::memchr(from, upper, span));
    const char * lowerHit = static_cast<const char *>(std::memchr(from, lower, span));
    if (upperHit == nullptr && lowerHit == nullptr)
      return nullptr;

    const char * candidate = upperHit == nullptr ? lowerHit
                           : lowerHit == nullptr ? upperHit
                           : (upperHit < lowerHit ? upperHit : lowerHit);
    if (EqualsIgnoringCaseN(candidate, word, length))
      return candidate + length;
    from = candidate + 1;
  }
  return nullptr;
}

const char * SkipWhiteSpace(const char * text, const char * end)
{
  if (text == nullptr)
    return nullptr;
  for (; text < end && *text != '\0'; ++text) {
    if (*text != '\t' && *text != '\n' && *text != '\r' && *text != ' ')
      return text;
  }
  return nullptr;
}

const char * FindLineEnd(const char * text, const char * end)
{
  if (text == nullptr)
    return end;
  for (; text < end; ++text) {
    if (*text == '\0' || *text == '\n' || *text == '\r')
      return text;
  }
  return end;
}

bool IsValidUtf8(const char * text, PINDEX length)
{
  if (text == nullptr)
    return true;

  const unsigned char * p = reinterpret_cast<const unsigned char *>(text);
  const unsigned char * end = p + (length > 0 ? length : 0);
  while (p < end) {
    // Runs of printable ASCII, the bulk of any message, a word at a time.
    while (end - p >= static_cast<ptrdiff_t>(sizeof(Word)) && AllPrintable(LoadWord(reinterpret_cast<const char *>(p))))
      p += sizeof(Word);
    if (p == end)
      break;
    const unsigned char lead = *p++;
    if (lead < 128) {
      if (!IsAllowedAscii(lead))
        return false;
      continue;
    }

    const int continuations = ContinuationCount(lead);
    if (continuations < 0 || end - p < continuations)
      return false;
    for (int i = 0; i < continuations; ++i, ++p) {
      if ((*p & 0xC0) != 0x80)
        return false;
    }
  }
  return true;
}
