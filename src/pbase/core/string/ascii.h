// ASCII character classes and case folding, independent of the C run time's
// locale: texts on the wire and in files are classified the same everywhere,
// and hashing, searching and caseless comparison of strings always agree.
#pragma once

constexpr bool PAsciiIsDigit(int c)
{
  return c >= '0' && c <= '9';
}

constexpr bool PAsciiIsLetter(int c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Space, tab, LF, VT, FF and CR; a byte with the top bit set never is.
constexpr bool PAsciiIsSpace(int c)
{
  return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool PAsciiIsPrint(int c)
{
  return c >= 0x20 && c < 0x7f;
}

// Give bytes as unsigned values: other values come back unchanged.
constexpr int PAsciiToUpper(int c)
{
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

constexpr int PAsciiToLower(int c)
{
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// The value of a hexadecimal digit of either case, or -1.
constexpr int PAsciiHexValue(int c)
{
  return PAsciiIsDigit(c) ? c - '0'
       : c >= 'a' && c <= 'f' ? c - 'a' + 10
       : c >= 'A' && c <= 'F' ? c - 'A' + 10
       : -1;
}
