#include "pbase/core/string/textscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Offset of a found position within the text, or -1 for none.
long OffsetIn(const std::string & text, const char * found)
{
  return found != nullptr ? static_cast<long>(found - text.data()) : -1;
}

// A byte at a time, as plainly as it can be said: allowed controls and
// printable ASCII alone; a lead byte with n high ones followed by n - 1
// continuation bytes (n from 2 to 6).
bool PlainUtf8Check(const std::string & bytes)
{
  const std::string allowedControls("\0\a\b\t\n\f\r\x1b", 8);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      if ((c < 0x20 || c == 0x7f) && allowedControls.find(static_cast<char>(c)) == std::string::npos)
        return false;
      continue;
    }
    int ones = 0;
    while (ones < 8 && (c & (0x80 >> ones)) != 0)
      ++ones;
    if (ones < 2 || ones > 6)
      return false;
    for (int k = 1; k < ones; ++k) {
      if (++i >= bytes.size() || (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
        return false;
    }
  }
  return true;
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

TEST(TextScan, WordAtATimeScansAgreeWithAPlainScanOnEverySlice)
{
  // Bytes at the edges of what a word test takes in one step: the limits
  // of printable ASCII, high bytes, a sought byte beside one differing from
  // it in the lowest bit (a borrow into the next byte), sequences
  // straddling word boundaries.
  const std::string texts[] = {
    "INVITE sip:bob@example.com SIP/2.0\r\nVia: SIP/2.0/UDP host:5060",
    "\x1f\x20\x7e\x7f\x80\xff ~~~~~~~ \x20\x20\x20\x20\x20\x20\x20\x1f",
    std::string(";;;;;;;:;;;;;;;;\x3b\x3a\x01\x00:\xba\xbb\xff\xfe\x80\x81:", 28),
    "aaaaaaa\xc3\xa9" "bbbbbb\xe2\x82\xac" "cccccc\xf0\x9f\x98\x80" "dddddd\xfc\x84\x80\x80\x80\x80" "e",
    "abcdefg\xe2\x82" "abcdefgh\xc3" "ab\x80\xbf\xf8\x88\x80\x80\x80\x0b\x1b\x0c\x09",
    std::string("\0\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0:", 17),
  };
  const char sought[] = { ':', ';', '\0', '\x80', '\xff', ' ', '~' };

  for (const std::string & text : texts) {
    for (size_t start = 0; start < 9 && start <= text.size(); ++start) {
      for (size_t end = start; end <= text.size(); ++end) {
        const char * begin = text.data() + start;
        const char * finish = text.data() + end;
        for (const char c : sought)
          ASSERT_EQ(std::find(begin, finish, c), FindByte(begin, finish, c))
            << "byte " << int(static_cast<unsigned char>(c)) << " in [" << start << ", " << end << ") of " << text.size();
        const std::string slice = text.substr(start, end - start);
        ASSERT_EQ(PlainUtf8Check(slice), IsValidUtf8(begin, static_cast<PINDEX>(end - start)))
          << "[" << start << ", " << end << ") of " << text.size();
      }
    }
  }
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
