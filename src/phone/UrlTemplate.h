// Pieces of the web-service address templates: placeholders in braces
// replaced by values in one pass, the percent-encoding of values that a user
// typed, and the MD5 digest in the hexadecimal form the provider expects.
#pragma once

#include "pbase/core/string/pstring.h"

#include <cstddef>

struct UrlPlaceholder
{
  const char * name;   // braces included, matched exactly
  PString value;
};

// The text with every placeholder of the table replaced by its value. One
// pass from left to right: inserted values are never searched again, so a
// value that itself looks like a placeholder stays as it is. Anything else in
// braces stays in place.
PString SubstitutePlaceholders(const PString & text, const UrlPlaceholder * placeholders, size_t count);

// Every byte of the text's UTF-8 form except the unreserved characters of
// RFC 3986 (letters, digits, "-", ".", "_", "~") written as "%" and two
// upper-case hexadecimal digits. The text is in the system's ANSI code page.
PString PercentEncode(const PString & text);

// The MD5 digest (RFC 1321) of the text's bytes as 32 lower-case hexadecimal
// digits.
PString Md5Hex(const PString & text);
