// The text holder of the public skin functions: wide text as given, and its
// narrow form in the ANSI code page made on demand. Lengths are 16-bit.
#pragma once

#include "pbase/core/platform.h"

#include <cstdint>

class CUnicodeString
{
  public:
    CUnicodeString() = default;
    explicit CUnicodeString(const wchar_t * text) { SetWide(text); }
    ~CUnicodeString();

    CUnicodeString(const CUnicodeString &) = delete;
    CUnicodeString & operator=(const CUnicodeString &) = delete;

    // A missing text empties the holder; false when the text does not fit
    // (65,536 characters or more) or memory runs out, leaving it empty.
    bool SetWide(const wchar_t * text);
    bool SetNarrow(const char * text, uint16_t length);

    const wchar_t * GetWide() const { return wide; }
    // The narrow form; lives until the next call or the holder's end. Null
    // for an empty holder.
    const char * GetNarrow();
    uint16_t GetLength() const { return length; }

  private:
    bool Reserve(size_t characters);
    void Clear();

    uint16_t length = 0;
    uint16_t capacity = 0;
    wchar_t * wide = nullptr;
    char * narrow = nullptr;
};
