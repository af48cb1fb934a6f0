/*
 * Converts text between wide characters and the ANSI code page, keeping one wide buffer and one
 * narrow copy, both freed by the destructor.
 */
#include "skin/lib/unicode_string.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

CUnicodeString::~CUnicodeString()
{
  free(wide);
  free(narrow);
}

void CUnicodeString::Clear()
{
  length = 0;
  if (wide != nullptr)
    wide[0] = L'\0';
}

bool CUnicodeString::Reserve(size_t characters)
{
  // Lengths are kept in 16 bits, so more than 65535 characters are refused and the string is
  // emptied.
  if (characters > 0xFFFF) {
    Clear();
    return false;
  }
  if (wide != nullptr && characters <= capacity)
    return true;
  // One extra slot holds the terminator; the old contents are not copied into the new buffer.
  auto * grown = static_cast<wchar_t *>(malloc((characters + 1) * sizeof(wchar_t)));
  if (grown == nullptr) {
    Clear();
    return false;
  }
  free(wide);
  wide = grown;
  capacity = uint16_t(characters);
  return true;
}

bool CUnicodeString::SetWide(const wchar_t * text)
{
  if (text == nullptr) {
    Clear();
    return true;
  }
  size_t size = wcslen(text);
  if (!Reserve(size))
    return false;
  memcpy(wide, text, (size + 1) * sizeof(wchar_t));
  length = uint16_t(size);
  return true;
}

bool CUnicodeString::SetNarrow(const char * text, uint16_t count)
{
  if (text == nullptr) {
    Clear();
    return true;
  }
  // A count of 0 gives an empty string without calling the converter.
  int size = count == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, text, count, nullptr, 0);
  if (!Reserve(size_t(size)))
    return false;
  if (size > 0)
    MultiByteToWideChar(CP_ACP, 0, text, count, wide, size);
  wide[size] = L'\0';
  length = uint16_t(size);
  return true;
}

const char * CUnicodeString::GetNarrow()
{
  if (wide == nullptr)
    return nullptr;
  int size = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
  // The zeroed extra byte from calloc terminates the text, since the length-limited conversion
  // writes none. Each call frees the copy that the previous call returned.
  auto * converted = static_cast<char *>(calloc(size_t(size) + 1, 1));
  if (converted == nullptr)
    return nullptr;
  if (size > 0)
    WideCharToMultiByte(CP_ACP, 0, wide, length, converted, size, nullptr, nullptr);
  free(narrow);
  narrow = converted;
  return narrow;
}
