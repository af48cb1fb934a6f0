#include "pbase/core/string/textscan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Offset of a found position within the text, or -1 for none.
long OffsetIn(const std::string & text, const char * found)
{
  return found != nullptr ? static_cast<long>(found - text.data()) : -1;
}

} // namespace

TEST(TextScan, TextLength)
{
  EXPECT_EQ(0, TextLength(nullptr));
  EXPECT_EQ(0, TextLength(""));
  EXPECT_EQ(3, TextLength("abc"));
  EXPECT_EQ(2, TextLength("ab\0cd"));
}

TEST(TextScan, EqualsIgnoringCaseN)
{
  struct Case { const char * a; const char * b; PINDEX n; bool expected; };
  const Case cases[] = {
    { "Content-Length", "CONTENT-length", 14, true },
    { "abc", "abd", 2, true },
    { "abc", "abd", 3, false },
    { "ab", "abc", 3, false },
    { "abc", "ab", 3, false },
    { "ab", "AB", 10, true },      // both end together within n
    { "", "", 5, true },
    { "x", "y", 0, true },
    { "\xe9", "\xc9", 1, false },  // only ASCII letters fold
    { "[", "{", 1, false },
  };
  for (const Case & c : cases)
    EXPECT_EQ(c.expected, EqualsIgnoringCaseN(c.a, c.b, c.n)) << c.a << " / " << c.b << " / " << c.n;
}

TEST(TextScan, FindWordIgnoringCase)
{
  struct Case { std::string text; const char * word; long expectedEnd; };
  const Case cases[] = {
    { "Content-Length: 12", "content-length", 14 },
    { "x: 1\r\nCONTENT-LENGTH: 2", "content-length", 20 },
    { "a cOnTeNt-LeNgTh", "content-length", 16 },
    { "content-lengt", "content-length", -1 },         // range shorter than the word
    { "cxontent content", "content", 16 },            // first candidate fails
    { "abc", "", -1 },
    { "head\r\n\r\nbody", "\r\n\r\n", 8 },
    { "head\n\nbody", "\r\n\r\n", -1 },
    { "xyz", "Z", 3 },
  };
  for (const Case & c : cases) {
    const char * found = FindWordIgnoringCase(c.word, c.text.data(), c.text.data() + c.text.size());
    EXPECT_EQ(c.expectedEnd, OffsetIn(c.text, found)) << c.text;
  }
}

TEST(TextScan, FindWordStaysWithinTheRange)
{
  const std::string text = "abcWORD";
  // The word lies just past the end of the range given.
  EXPECT_EQ(nullptr, FindWordIgnoringCase("word", text.data(), text.data() + 6));
  EXPECT_EQ(text.data() + 7, FindWordIgnoringCase("word", text.data(), text.data() + 7));
}

TEST(TextScan, SkipWhiteSpace)
{
  struct Case { std::string text; long expected; };
  const Case cases[] = {
    { " \t\r\nx", 4 },
    { "x", 0 },
    { "  \t ", -1 },
    { "", -1 },
    { std::string(" \0x", 3), -1 },  // a NUL ends the scan
    { "\vx", 0 },                    // only tab, LF, CR and space are skipped
  };
  for (const Case & c : cases)
    EXPECT_EQ(c.expected, OffsetIn(c.text, SkipWhiteSpace(c.text.data(), c.text.data() + c.text.size())))
      << c.text;
}

TEST(TextScan, FindLineEnd)
{
  struct Case { std::string text; long expected; };
  const Case cases[] = {
    { "abc\r\ndef", 3 },
    { "abc\ndef", 3 },
    { std::string("ab\0c", 4), 2 },
    { "abc", 3 },
    { "", 0 },
    { "\n", 0 },
  };
  for (const Case & c : cases)
    EXPECT_EQ(c.expected, OffsetIn(c.text, FindLineEnd(c.text.data(), c.text.data() + c.text.size())))
      << c.text;
}

TEST(TextScan, FindByteAtEveryOffsetAndAlignment)
{
  const std::string base(70, 'a');
  for (size_t start = 0; start < 9; ++start) {
    for (size_t at = start; at < base.size(); ++at) {
      std::string text = base;
      text[at] = ':';
      text[base.size() - 1] = ':';  // a later one is not the first
      const char * begin = text.data() + start;
      EXPECT_EQ(static_cast<long>(at), OffsetIn(text, FindByte(begin, text.data() + text.size(), ':')));
      // A range that ends before the byte finds nothing: its end.
      EXPECT_EQ(static_cast<long>(at), OffsetIn(text, FindByte(begin, text.data() + at, ':')));
    }
  }
  const std::string nul("ab\0c\xff", 5);
  EXPECT_EQ(2, OffsetIn(nul, FindByte(nul.data(), nul.data() + nul.size(), '\0')));
  EXPECT_EQ(4, OffsetIn(nul, FindByte(nul.data(), nul.data() + nul.size(), '\xff')));
}

TEST(TextScan, Utf8FindsOneBadByteAnywhereInALongText)
{
  const std::string text = "Via: SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bK1\r\nTo: <sip:bob@host>\r\n\r\n";
  EXPECT_TRUE(IsValidUtf8(text.data(), static_cast<PINDEX>(text.size())));
  for (const char bad : { '\x01', '\x0b', '\x1f', '\x7f', '\x80', '\xff' }) {
    for (size_t at = 0; at < text.size(); ++at) {
      std::string damaged = text;
      damaged[at] = bad;
      EXPECT_FALSE(IsValidUtf8(damaged.data(), static_cast<PINDEX>(damaged.size()))) << int(bad) << " at " << at;
    }
  }
  // A sequence that straddles the words read at once.
  for (size_t at = 0; at < 12; ++at) {
    std::string accented = std::string(at, 'x') + "\xe2\x82\xac" + std::string(12, 'y');
    EXPECT_TRUE(IsValidUtf8(accented.data(), static_cast<PINDEX>(accented.size()))) << at;
  }
}

struct Utf8Case
{
  std::string bytes;
  bool valid;
};

class TextScanUtf8 : public ::testing::TestWithParam<Utf8Case> { };

TEST_P(TextScanUtf8, Validation)
{
  const Utf8Case & c = GetParam();
  EXPECT_EQ(c.valid, IsValidUtf8(c.bytes.data(), static_cast<PINDEX>(c.bytes.size())));
}

INSTANTIATE_TEST_SUITE_P(Table, TextScanUtf8, ::testing::Values(
  Utf8Case{ "", true },
  Utf8Case{ "INVITE sip:a@b SIP/2.0\r\n\tx", true },
  Utf8Case{ std::string("\0\a\b\f\x1b", 5), true },
  Utf8Case{ "\xc3\xa9", true },                  // e acute
  Utf8Case{ "\xe2\x82\xac", true },              // euro sign
  Utf8Case{ "\xf0\x9f\x98\x80", true },          // four bytes
  Utf8Case{ "\xf8\x88\x80\x80\x80", true },      // five-byte form
  Utf8Case{ "\xfc\x84\x80\x80\x80\x80", true },  // six-byte form
  Utf8Case{ "\xc0\x80", true },                  // overlong forms pass
  Utf8Case{ "\v", false },
  Utf8Case{ "\x01", false },
  Utf8Case{ "\x0e", false },
  Utf8Case{ "\x1f", false },
  Utf8Case{ "\x7f", false },
  Utf8Case{ "\x80", false },                     // continuation without a lead
  Utf8Case{ "\xfe", false },
  Utf8Case{ "\xff", false },
  Utf8Case{ "ab\xc3", false },                   // cut off at the end
  Utf8Case{ "\xe2\x82", false },
  Utf8Case{ "\xc3" "a", false },                 // not a continuation byte
  Utf8Case{ std::string("\xc3\0", 2), false }
));

TEST(TextScan, Utf8NullTextAndLengthLimit)
{
  EXPECT_TRUE(IsValidUtf8(nullptr, 10));
  EXPECT_TRUE(IsValidUtf8("ab\x01", 2)); // the bad byte lies past the length
  EXPECT_TRUE(IsValidUtf8("\x01", -1));
}
