// Scanning over raw character ranges [begin, end), for the readers of
// received messages. Nothing allocates; "none" is a null position.
#pragma once

#include "pbase/core/object.h"

// The first byte c in [begin, end), or end when there is none. memchr's
// work, a machine word at a time: the C run time under Wine goes one byte
// at a time through a call into its library.
const char * FindByte(const char * begin, const char * end, char c);

// Bytes before the first NUL (0 for a null text).
PINDEX TextLength(const char * text);

// At most n bytes compared with ASCII letters folded to upper case; a text
// that reaches its NUL matches only when the other does too.
bool EqualsIgnoringCaseN(const char * a, const char * b, PINDEX n);

// The position just after the first occurrence of the word, ignoring ASCII
// case; none for an empty word or when the word is not in the range.
const char * FindWordIgnoringCase(const char * word, const char * begin, const char * end);

// First byte that is not tab, LF, CR or space; none when the range ends or a
// NUL comes first.
const char * SkipWhiteSpace(const char * text, const char * end);

// First NUL, LF or CR; end when there is none.
const char * FindLineEnd(const char * text, const char * end);

// UTF-8 check of length bytes: ASCII controls other than NUL, BEL, BS, tab,
// LF, FF, CR and ESC are refused, as are truncated sequences; overlong forms
// are accepted. A null text is valid.
bool IsValidUtf8(const char * text, PINDEX length);
