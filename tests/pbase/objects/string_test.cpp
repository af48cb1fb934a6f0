/*
 * Tests the PString text type and its caseless variant through construction, buffer sharing,
 * comparison, slicing, search, editing, conversion and stream input and output. Buffer returns the
 * raw character pointer, and comparing two such pointers with EXPECT_EQ or EXPECT_NE compares
 * addresses, so those checks show whether two strings share one buffer. Std copies exactly
 * GetLength characters into a std::string, so a result is checked without relying on the
 * terminating NUL. Many tables also check that GetSize equals GetLength plus one, meaning the
 * buffer holds the text and one NUL and nothing more.
 */
#include "pbase/core/string/pstring.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <sstream>

namespace {

// Uses PString's conversion to const char *; the pointer is only meaningful while the string keeps
// that buffer.
const char * Buffer(const PString & str)
{
  return str;
}

// Takes GetLength characters from the buffer, so any stray byte inside the known length shows up
// in the result.
std::string Std(const PString & str)
{
  return std::string(str, str.GetLength());
}

} // namespace

// ---------------------------------------------------------------- construction

TEST(StringConstruction, FromTextsBytesAndCharacters)
{
  EXPECT_TRUE(PString().IsEmpty());
  // An empty string still holds one byte, its terminating NUL.
  EXPECT_EQ(1, PString().GetSize());
  // A null text pointer gives an empty string.
  EXPECT_TRUE(PString(static_cast<const char *>(nullptr)).IsEmpty());

  const PString text("hello");
  EXPECT_EQ(5, text.GetLength());
  EXPECT_EQ(6, text.GetSize());

  // With an explicit count the buffer gets count plus one bytes, but the length stops at the first
  // embedded NUL: 6 bytes give size 7 and length 3.
  const PString bytes("hel\0lo", 6);
  EXPECT_EQ(7, bytes.GetSize());
  EXPECT_EQ(3, bytes.GetLength());
  // A negative count yields an empty string.
  EXPECT_TRUE(PString("abc", -2).IsEmpty());

  const PString c('x');
  EXPECT_EQ(2, c.GetSize());
  EXPECT_EQ("x", c);
}

TEST(StringConstruction, LengthPrefixedTexts)
{
  // The first byte gives the length: 3 takes abc and ignores the rest, and 0 gives empty.
  EXPECT_EQ("abc", PString(PString::LengthByteText, "\3abcdef"));
  EXPECT_TRUE(PString(PString::LengthByteText, "\0abc").IsEmpty());

  // A length word is two bytes, low byte first: 4 then 0 gives four characters.
  std::string word(2, '\0');
  word[0] = 4;
  word += "wxyz!";
  EXPECT_EQ("wxyz", PString(PString::LengthWordText, word.c_str()));

  // Two length bytes that give 300 show the high byte is used, matching the 300 q characters that
  // follow.
  std::string longWord = std::string("\x2c\x01", 2) + std::string(300, 'q');
  EXPECT_EQ(300, PString(PString::LengthWordText, longWord.c_str()).GetLength());

  // Codes without a text meaning give the empty string.
  EXPECT_TRUE(PString(PString::Signed, "12").IsEmpty());
  EXPECT_TRUE(PString(static_cast<PString::Conversion>(5), "12").IsEmpty());
}

TEST(StringConstruction, Numbers)
{
  // Each case pairs a string built by a numeric constructor with the text it must hold.
  struct Case
  {
    PString str;
    const char * expected;
  } cases[] = {
    { PString(0), "0" },
    { PString(-42), "-42" },
    { PString(INT_MIN), "-2147483648" },
    { PString(4294967295u), "4294967295" },
    { PString(static_cast<unsigned short>(65535)), "65535" },
    { PString(123456L), "123456" },
    { PString(3000000000UL), "3000000000" },
    { PString(-9223372036854775807LL - 1), "-9223372036854775808" },
    { PString(18446744073709551615ULL), "18446744073709551615" },
    { PString(static_cast<size_t>(12)), "12" },
    { PString(PString::Signed, -255, 16), "-FF" },
    { PString(PString::Unsigned, -1, 16), "FFFFFFFF" },
    { PString(PString::Unsigned, -1, 8), "37777777777" },
    { PString(PString::Unsigned, 35, 36), "Z" },
    { PString(PString::Unsigned, -1, 2), "11111111111111111111111111111111" },
    { PString(PString::Signed, INT_MIN, 2), "-10000000000000000000000000000000" },
    { PString(PString::Signed, 7, 0), "7" },   // unusable bases fall back to decimal
    { PString(PString::Signed, 7, 1), "7" },
    { PString(PString::Signed, 99, 37), "99" },
    { PString(PString::Literal, 5), "" },      // not a number conversion
  };
  // Unsigned conversions of -1 take the value as 32 bits: FFFFFFFF in base 16, 37777777777 in base
  // 8 and 32 ones in base 2. INT_MIN in base 2 is a sign and 32 digits. Bases below 2 or above 36
  // fall back to decimal, and Literal with a number gives an empty string.
  for (const Case & c : cases) {
    EXPECT_EQ(c.expected, Std(c.str));
    // Number text must leave the buffer trimmed to the digits plus their NUL.
    EXPECT_EQ(c.str.GetLength() + 1, c.str.GetSize()) << c.expected;
  }

  PString assigned("old");
  // Assigning an int goes through the same decimal conversion.
  assigned = -7;
  EXPECT_EQ("-7", assigned);
}

TEST(StringConstruction, LiteralTranslation)
{
  struct Case
  {
    const char * literal;
    std::string expected;
  } cases[] = {
    { "\"plain\"", "plain" },
    { "no quotes", "no quotes" },
    { "\\x41", "A" },
    { "\\x4a!", "J!" },
    { "\\x4G", "\x04G" },
    { "\\xg", "xg" },
    { "\\101", "A" },
    { "\\477", "\x27" "7" },
    { "\\0777", std::string("\x3f") + "7" },
    { "\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v" },
    { "\"say \\\"hi\\\"\"", "say \"hi\"" },
    { "back\\\\slash", "back\\slash" },
    { "\\q", "q" },
    { "inner\"quote\"", "inner\"quote" },
    { "\"", "" },
    { "trailing\\", "trailing" },        // a lone backslash never reads past the end
    { "cut\\0here", "cut" },
  };
  // The cases expect surrounding quotes to be dropped, and a trailing quote to be dropped even
  // without a leading one. \x takes at most two hex digits, and with none it leaves the x. An
  // octal escape takes digits only while the value fits a byte, so 477 stops after 47 (39) and
  // 0777 after 077 (63). An unknown escape gives the character itself, and an escaped NUL ends the
  // text.
  for (const Case & c : cases) {
    const PString str(PString::Literal, c.literal);
    EXPECT_EQ(c.expected, Std(str)) << c.literal;
    EXPECT_EQ(str.GetLength() + 1, str.GetSize()) << c.literal;
  }
}

TEST(StringConstruction, PrintfFormatting)
{
  // The Printf code makes the constructor format the remaining arguments like printf; psprintf
  // returns the same kind of result as a new string.
  EXPECT_EQ("port:5060 x", PString(PString::Printf, "port:%u %s", 5060u, "x"));
  EXPECT_EQ("3.50", psprintf("%.2f", 3.5));
  EXPECT_EQ("12345678901", psprintf("%lld", 12345678901LL));

  PString text("a=");
  // AppendFormat returns the string itself, so calls chain and each appends to the previous
  // result.
  text.AppendFormat("%d", 1).AppendFormat(",%s", "b");
  EXPECT_EQ("a=1,b", text);

  // 5000 characters plus two brackets give length 5002 and size 5003, so a long result is neither
  // cut short nor left in an oversized buffer.
  const std::string big(5000, 'z');
  const PString formatted = psprintf("<%s>", big.c_str());
  EXPECT_EQ(5002, formatted.GetLength());
  EXPECT_EQ(5003, formatted.GetSize());

  // An argument that is the string itself stays valid while it grows.
  PString self(big.c_str());
  // The expected 10000 is the original 5000 characters twice, so the argument was read as it stood
  // before the append.
  self.AppendFormat("%s", static_cast<const char *>(self));
  EXPECT_EQ(10000, self.GetLength());
}

// ---------------------------------------------------------------- sharing

TEST(StringSharing, CopiesShareUntilWritten)
{
  PString source("shared text");
  PString copy(source);
  // Pointer comparison: the copy constructor shares the source's buffer instead of copying the
  // text.
  EXPECT_EQ(Buffer(source), Buffer(copy));

  // A write through the index operator separates the copy first, so the source is unchanged.
  copy[0] = 'S';
  EXPECT_EQ("shared text", source);
  EXPECT_EQ("Shared text", copy);

  PString appended(source);
  // Appending to a copy likewise separates it before changing the text.
  appended += "!";
  EXPECT_EQ("shared text", source);

  PString assigned;
  assigned = source;
  EXPECT_EQ(Buffer(source), Buffer(assigned));
  // Assigning new text to one holder leaves the other holders of the old buffer as they were.
  assigned = "fresh";
  EXPECT_EQ("shared text", source);

  std::unique_ptr<PObject> clone(source.Clone());
  // Clone also shares the buffer rather than copying the text.
  EXPECT_EQ(Buffer(source), Buffer(*static_cast<PString *>(clone.get())));
}

TEST(StringSharing, EveryEditLeavesOtherHoldersAlone)
{
  // Each edit runs on a fresh copy that shares source's buffer; afterwards the copy must own a
  // different buffer and source must still read abcdef. SetSize to the current size must still
  // separate the copy, which the write through GetPointer then checks.
  const PString source("abcdef");
  struct Edit
  {
    const char * name;
    void (*apply)(PString &);
  } edits[] = {
    { "Delete", [](PString & s) { s.Delete(1, 2); } },
    { "Splice", [](PString & s) { s.Splice("XY", 1, 1); } },
    { "Replace", [](PString & s) { s.Replace("c", "Z"); } },
    { "AppendFormat", [](PString & s) { s.AppendFormat("%d", 1); } },
    { "MakeEmpty", [](PString & s) { s.MakeEmpty(); } },
    { "SetSize", [](PString & s) { s.SetSize(s.GetSize()); s.GetPointer()[0] = 'q'; } },
    { "ReadFrom", [](PString & s) { std::istringstream in("line"); in >> s; } },
    { "AppendWithSpace", [](PString & s) { s.AppendWithSpace("z"); } },
  };
  for (const Edit & edit : edits) {
    PString copy(source);
    edit.apply(copy);
    EXPECT_EQ("abcdef", source) << edit.name;
    EXPECT_NE(Buffer(source), Buffer(copy)) << edit.name;
  }
}

TEST(StringSharing, WritingPastTheEndKeepsTheTextTerminated)
{
  PString str("ab");
  // Writing at 4 grows the buffer to at least six bytes with index 5 reading NUL; the length stays
  // 2 because index 2 still holds the NUL.
  str[4] = 'e';
  EXPECT_EQ(2, str.GetLength());
  EXPECT_GE(str.GetSize(), 6);
  EXPECT_EQ('\0', str[5]);
  // A write at a negative index lands outside the text.
  str[-1] = 'x';
  EXPECT_EQ("ab", str);
  // Read-only indexing past the end returns NUL and does not grow the string.
  EXPECT_EQ('\0', static_cast<const PString &>(str)[100]);
}

// ---------------------------------------------------------------- queries

TEST(StringQueries, HashValue)
{
  // Empty text hashes to 0 and a single character to its own code.
  EXPECT_EQ(0, PString().HashValue());
  EXPECT_EQ('a', PString("a").HashValue());
  // A and a hash alike, and so do texts that differ only from the ninth character on.
  EXPECT_EQ(PString("a").HashValue(), PString("A").HashValue());
  EXPECT_EQ(PString("abcdefgh-one").HashValue(), PString("abcdefgh-two").HashValue());
  EXPECT_NE(PString("abcdefg1").HashValue(), PString("abcdefg2").HashValue());
  EXPECT_EQ(PString("Content-Length").HashValue(), PCaselessString("content-length").HashValue());

  // h = (h << 5) ^ c ^ h over 32 bits, signed result.
  unsigned expected = 0;
  // Ten upper-case Z's must hash like eight lower-case z's, showing both the case folding and the
  // eight-character limit in the formula.
  for (char c : std::string("zzzzzzzz"))
    expected = (expected << 5) ^ static_cast<unsigned>(c) ^ expected;
  EXPECT_EQ(static_cast<PINDEX>(expected), PString("ZZZZZZZZZZ").HashValue());
}

TEST(StringQueries, Comparisons)
{
  const PString abc("abc");
  // Compare returns the ordering enum; a shorter prefix sorts first, and any text sorts after the
  // empty string.
  EXPECT_EQ(EqualTo, abc.Compare(PString("abc")));
  EXPECT_EQ(LessThan, abc.Compare(PString("abd")));
  EXPECT_EQ(GreaterThan, abc.Compare(PString("ab")));
  EXPECT_EQ(GreaterThan, abc.Compare(PString()));
  EXPECT_EQ(LessThan, PString("a").Compare(PString("\xe9")));  // bytes are unsigned
  EXPECT_TRUE(abc == "abc");
  EXPECT_TRUE("abc" == abc);
  EXPECT_TRUE(abc != "ABC");
  EXPECT_TRUE(abc < "abd" && abc > "abb");
  EXPECT_TRUE(abc == PString("abc"));
  // A null pointer compares equal to the empty string and unequal to any text.
  EXPECT_TRUE(PString() == static_cast<const char *>(nullptr));
  EXPECT_FALSE(abc == static_cast<const char *>(nullptr));

  // A negative offset or count makes CompareRange report LessThan instead of reading.
  EXPECT_EQ(LessThan, abc.CompareRange(-1, 2, "ab"));
  EXPECT_EQ(LessThan, abc.CompareRange(0, -1, "ab"));
  // Only count characters are compared, so the argument's extra x is ignored: bc against bc.
  EXPECT_EQ(EqualTo, abc.CompareRange(1, 2, "bcx"));
  EXPECT_EQ(EqualTo, abc.CompareRange(50, PMaxIndex, ""));  // past the end reads as empty
  EXPECT_EQ(LessThan, abc.CompareRange(50, PMaxIndex, "a"));
  // CompareChar with a negative index also gives LessThan; at index 0, a is above A.
  EXPECT_EQ(LessThan, abc.CompareChar(-1, 'a'));
  EXPECT_EQ(GreaterThan, abc.CompareChar(0, 'A'));
}

TEST(StringQueries, CaselessComparisons)
{
  const PCaselessString header("Content-Length");
  // Caseless equality still needs equal length, so a text one character shorter or longer is
  // unequal.
  EXPECT_TRUE(header == "content-length");
  EXPECT_TRUE(header == PString("CONTENT-LENGTH"));
  EXPECT_FALSE(header == "content-lengt");
  EXPECT_FALSE(header == "content-lengthx");
  // Ordering ignores case too: abc is below ABD, and a shorter matching prefix sorts first.
  EXPECT_EQ(LessThan, PCaselessString("abc").Compare(PString("ABD")));
  EXPECT_EQ(LessThan, PCaselessString("ab").Compare(PString("ABC")));
  EXPECT_EQ(GreaterThan, PCaselessString("abc").Compare(PString("AB")));
  EXPECT_EQ(EqualTo, PCaselessString("xAbC").CompareRange(1, 2, "aBz"));
  EXPECT_EQ(EqualTo, PCaselessString().CompareRange(0, PMaxIndex, nullptr));
  EXPECT_EQ(LessThan, PCaselessString("a").CompareRange(0, PMaxIndex, nullptr));

  // The clone keeps the caseless type.
  std::unique_ptr<PObject> clone(header.Clone());
  EXPECT_NE(nullptr, dynamic_cast<PCaselessString *>(clone.get()));

  EXPECT_TRUE(PString("MiXeD").EqualsIgnoringCase("mixed"));
  EXPECT_FALSE(PString("MiXeD").EqualsIgnoringCase("mixe"));
  EXPECT_FALSE(PString("MiXe").EqualsIgnoringCase("mixed"));
  // A null pointer counts as equal to the empty string.
  EXPECT_TRUE(PString().EqualsIgnoringCase(static_cast<const char *>(nullptr)));
  EXPECT_TRUE(PString("abc").EqualsIgnoringCase(PString("ABC")));
}

TEST(StringQueries, CompareN)
{
  const PString text("INVITE sip:x");
  // With no count, CompareN compares as many characters as the argument has, so a longer text with
  // that prefix is equal.
  EXPECT_EQ(EqualTo, text.CompareN("INVITE"));
  // The third argument is the offset into this string: position 7 starts sip:x.
  EXPECT_EQ(EqualTo, text.CompareN("sip:", PMaxIndex, 7));
  EXPECT_EQ(EqualTo, text.CompareN("INVxxx", 3));
  // A negative count or offset gives LessThan.
  EXPECT_EQ(LessThan, text.CompareN("INVITE", -1));
  EXPECT_EQ(LessThan, text.CompareN("INVITE", 3, -1));
  EXPECT_EQ(GreaterThan, text.CompareN(PString("ACK")));
  EXPECT_EQ(EqualTo, PCaselessString("invite").CompareN("INV"));
}

// ---------------------------------------------------------------- concatenation and slicing

TEST(StringConcatenation, OperatorsBuildNewStrings)
{
  const PString left("ab");
  // Each operator returns a new string, and left is unchanged, as the last check in the group
  // shows.
  EXPECT_EQ("abcd", left + "cd");
  EXPECT_EQ("abab", left + left);
  EXPECT_EQ("abz", left + 'z');
  EXPECT_EQ("xyab", "xy" + left);
  EXPECT_EQ("zab", 'z' + left);
  EXPECT_EQ("ab", left);

  // Adding a null pointer returns a string that shares left's buffer.
  const PString same = left + static_cast<const char *>(nullptr);
  EXPECT_EQ(Buffer(left), Buffer(same));

  PString grow("1");
  grow += "2";
  grow += PString("3");
  grow += '4';
  grow += static_cast<const char *>(nullptr);
  // Appending the string to itself doubles it: 1234 becomes 12341234.
  grow += grow;
  EXPECT_EQ("12341234", grow);
}

TEST(StringConcatenation, WithSpace)
{
  struct Case
  {
    const char * left;
    const char * right;
    const char * expected;
  } cases[] = {
    { "a", "b", "a b" },
    { "", "b", "b" },
    { "a ", "b", "a b" },
    { "a", " b", "a b" },
    { "a", "", "a" },
    { "a", nullptr, "a" },
  };
  // The space is added only when both sides are non-empty and neither already has a space at the
  // join; an empty or null right side leaves the left text as it is.
  for (const Case & c : cases) {
    EXPECT_EQ(c.expected, PString(c.left).ConcatWithSpace(c.right));
    PString inPlace(c.left);
    inPlace.AppendWithSpace(PString(c.right));
    EXPECT_EQ(c.expected, inPlace);
  }

  const PString left("alone");
  // With nothing to add, the result shares the original buffer.
  EXPECT_EQ(Buffer(left), Buffer(left.ConcatWithSpace("")));
}

TEST(StringSlicing, Table)
{
  const PString text("0123456789");
  struct Case
  {
    PString result;
    const char * expected;
  } cases[] = {
    { text.Substring(2, 4), "234" },
    { text.Substring(8, 100), "89" },
    { text.Substring(10, 12), "" },
    { text.Substring(11, 12), "" },
    { text.Substring(-1, 3), "" },
    { text.Substring(5, 4), "" },
    { text.Left(3), "012" },
    { text.Left(0), "" },
    { text.Left(-2), "" },
    { text.Right(2), "89" },
    { text.Right(-1), "" },
    { text.Mid(2, 3), "234" },
    { text.Mid(2, PMaxIndex), "23456789" },
    { text.Mid(PMaxIndex, PMaxIndex), "" },
    { text.Mid(-1, 2), "" },
    { text.Mid(3, 0), "" },
  };
  // Substring takes inclusive start and end indexes clipped to the text; a start past the end, a
  // negative start or an end before the start gives empty. Left and Right take counts, with
  // negatives giving empty. Mid takes a start and a count, so Mid(2, 3) and Substring(2, 4) both
  // give 234.
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    EXPECT_EQ(cases[i].expected, cases[i].result) << i;

  // Whole-text slices share the source.
  EXPECT_EQ(Buffer(text), Buffer(text.Substring(0, PMaxIndex)));
  EXPECT_EQ(Buffer(text), Buffer(text.Left(10)));
  EXPECT_EQ(Buffer(text), Buffer(text.Right(99)));
  // Mid(2) covers only part of the text, so it gets its own buffer.
  EXPECT_NE(Buffer(text), Buffer(text.Mid(2)));
}

// ---------------------------------------------------------------- searching

TEST(StringSearch, AgreesWithPlainSearchOnBothPaths)
{
  // Length 11 tries each position; length 12 and more use the rolling filter.
  const char * texts[] = { "abcabcabcab", "abcabcabcabc", "xxxxxxxxxxxxxxxxxxxxab", "aaaaaaaaaaaaaaaaaaaaaaaaa", "a" };
  const char * targets[] = { "ab", "bca", "cab", "abc", "x", "xab", "aaa", "zz", "abcabcabcabc", "a" };
  for (const char * text : texts) {
    const PString str(text);
    const std::string plain(text);
    for (const char * target : targets) {
      // Every text is checked against each target at each offset from 0 to one past the length,
      // with std::string find and rfind as the reference and their npos mapped to PMaxIndex.
      for (PINDEX offset = 0; offset <= str.GetLength() + 1; ++offset) {
        const size_t found = plain.find(target, offset);
        const PINDEX expected = found == std::string::npos ? PMaxIndex : static_cast<PINDEX>(found);
        EXPECT_EQ(expected, str.Find(target, offset)) << text << " / " << target << " @" << offset;

        // FindLast treats the offset like rfind: the last match starting at or before it.
        const size_t last = plain.rfind(target, offset);
        const PINDEX expectedLast = last == std::string::npos ? PMaxIndex : static_cast<PINDEX>(last);
        EXPECT_EQ(expectedLast, str.FindLast(target, offset)) << text << " / " << target << " @" << offset;
      }
    }
  }
}

TEST(StringSearch, EdgeCases)
{
  const PString text("hello world");
  // An empty or null target, or a negative offset, is never found, unlike std::string find with an
  // empty target.
  EXPECT_EQ(PMaxIndex, text.Find(""));
  EXPECT_EQ(PMaxIndex, text.Find(static_cast<const char *>(nullptr)));
  EXPECT_EQ(PMaxIndex, text.Find("o", -1));
  EXPECT_EQ(4, text.Find('o'));
  EXPECT_EQ(7, text.Find('o', 5));
  EXPECT_EQ(PMaxIndex, text.Find('o', -1));
  EXPECT_EQ(PMaxIndex, text.Find('z'));
  EXPECT_EQ(6, text.Find(PString("world")));

  EXPECT_EQ(7, text.FindLast('o'));
  // The offset bounds FindLast from above: searching back from 6, the o at 4 is the last match.
  EXPECT_EQ(4, text.FindLast('o', 6));
  EXPECT_EQ(PMaxIndex, text.FindLast('h', -1));
  EXPECT_EQ(PMaxIndex, PString().FindLast('h'));
  EXPECT_EQ(PMaxIndex, text.FindLast(""));
  // A target longer than the text is not found.
  EXPECT_EQ(PMaxIndex, PString("ab").FindLast("abc"));

  EXPECT_EQ(2, text.FindOneOf("lw"));
  EXPECT_EQ(6, text.FindOneOf("wd", 3));
  EXPECT_EQ(PMaxIndex, text.FindOneOf(""));
  EXPECT_EQ(PMaxIndex, text.FindOneOf(nullptr));
  EXPECT_EQ(PMaxIndex, text.FindOneOf("h", -1));
  // FindSpan returns the first index whose character is not in the set: h, e, l, l are in it and
  // the o at 4 is not. A text made only of set characters, or an empty set, gives PMaxIndex.
  EXPECT_EQ(4, text.FindSpan("hel"));
  EXPECT_EQ(PMaxIndex, PString("aaa").FindSpan("a"));
  EXPECT_EQ(PMaxIndex, text.FindSpan(""));
}

TEST(StringSearch, CaselessOnBothPaths)
{
  // Lengths 3 and 14 go through the per-position and rolling-filter searches, and both must fold
  // case; the plain string in the last check does not.
  EXPECT_EQ(1, PCaselessString("xAB").Find("ab"));
  EXPECT_EQ(12, PCaselessString("xxxxxxxxxxxxAB").Find("ab"));
  EXPECT_EQ(12, PCaselessString("xxxxxxxxxxxxAB").FindLast("ab"));
  EXPECT_EQ(2, PCaselessString("abCD").Find('c'));
  EXPECT_EQ(2, PCaselessString("abCD").FindLast('c'));
  EXPECT_EQ(1, PCaselessString("xY").FindOneOf("y"));
  // FindSpan on a caseless string treats A as a, so the span covers aA and stops at b.
  EXPECT_EQ(2, PCaselessString("aAb").FindSpan("a"));
  EXPECT_EQ(PMaxIndex, PString("xAB").Find("ab"));
}

// ---------------------------------------------------------------- editing

TEST(StringEditing, Delete)
{
  struct Case
  {
    PINDEX start;
    PINDEX count;
    const char * expected;
  } cases[] = {
    { 1, 2, "adef" },
    { 0, 6, "" },
    { 3, 100, "abc" },
    { 6, 1, "abcdef" },
    { 7, 1, "abcdef" },
    { -1, 1, "abcdef" },
    { 1, -1, "abcdef" },
    { 2, PMaxIndex, "ab" },
  };
  // Delete removes count characters from start, clipped at the end; a start at or past the end, or
  // a negative start or count, changes nothing.
  for (const Case & c : cases) {
    PString str("abcdef");
    str.Delete(c.start, c.count);
    EXPECT_EQ(c.expected, str) << c.start << "," << c.count;
    // The size must shrink with the text, to length plus one.
    EXPECT_EQ(str.GetLength() + 1, str.GetSize());
  }
}

TEST(StringEditing, Splice)
{
  struct Case
  {
    const char * text;
    PINDEX pos;
    PINDEX len;
    const char * expected;
  } cases[] = {
    { "XY", 1, 1, "aXYcdef" },
    { "XY", 0, 0, "XYabcdef" },
    { "X", 2, 3, "abXf" },
    { "XY", 4, 100, "abcdXY" },
    { "XY", 6, 0, "abcdefXY" },
    { "XY", 60, 2, "abcdefXY" },
    { "", 1, 2, "adef" },
    { "XY", -1, 1, "abcdef" },
    { "XY", 1, -1, "abcdef" },
  };
  // Splice replaces len characters at pos with the text. A position past the end appends, an empty
  // text only deletes, and a negative position or length changes nothing.
  for (const Case & c : cases) {
    PString str("abcdef");
    str.Splice(c.text, c.pos, c.len);
    EXPECT_EQ(c.expected, str) << c.text << " " << c.pos << "," << c.len;
  }

  PString self("abc");
  // Splicing a string into itself uses its text as it stood before: a, then abc, then c.
  self.Splice(self, 1, 1);
  EXPECT_EQ("aabcc", self);
}

TEST(StringEditing, Replace)
{
  struct Case
  {
    const char * target;
    const char * subs;
    bool all;
    PINDEX offset;
    const char * expected;
  } cases[] = {
    { "a", "xa", true, 0, "xabxabxa" },
    { "a", "xa", false, 0, "xababa" },
    { "a", "", true, 0, "bb" },
    { "a", "A", true, 1, "abAbA" },
    { "ab", "", true, 0, "a" },
    { "", "Z", true, 0, "ababa" },
    { "a", "Z", true, -1, "ababa" },
    { "q", "Z", true, 0, "ababa" },
  };
  // With all set, Replace changes every target from offset on and resumes after the inserted text,
  // so xa, which contains a, does not repeat forever. An empty target, a negative offset or an
  // absent target changes nothing, and offset 1 skips the first a.
  for (const Case & c : cases) {
    PString str("ababa");
    str.Replace(c.target, c.subs, c.all, c.offset);
    EXPECT_EQ(c.expected, str) << c.target << " -> " << c.subs;
  }

  PCaselessString caseless("One one ONE");
  // A caseless string matches the target in any case.
  caseless.Replace("one", "1", true);
  EXPECT_EQ("1 1 1", caseless);

  PString self("ab");
  // Using the string itself as the target replaces its whole text.
  self.Replace(self, "x");
  EXPECT_EQ("x", self);
}

// The length is kept with the string: every change, and writes straight
// into the buffer, leave it right, including edits that leave a NUL of the
// old text standing further on.
TEST(StringEditing, KnownLengthFollowsEveryChange)
{
  PString deleted("abcdefghij");
  ASSERT_EQ(10, deleted.GetLength());
  // Deleting 3 of 10 characters leaves length 7, with the tail moved up.
  deleted.Delete(2, 3);
  EXPECT_EQ(7, deleted.GetLength());
  EXPECT_EQ("abfghij", Std(deleted));

  PString spliced("abcdefghij");
  spliced.Splice("", 2, 3);
  EXPECT_EQ("abfghij", Std(spliced));
  // Splicing 4 characters over 1 grows the text by 3.
  spliced.Splice("XYZW", 0, 1);
  EXPECT_EQ("XYZWbfghij", Std(spliced));

  PString written("abc");
  ASSERT_EQ(3, written.GetLength());
  // GetPointer(10) gives a writable buffer of at least 10 bytes, and the length reported
  // afterwards follows the copied text, 7.
  char * buffer = written.GetPointer(10);
  strcpy(buffer, "abcdefg");
  EXPECT_EQ(7, written.GetLength());
  // A NUL written through GetPointer shortens the length to 2.
  written.GetPointer()[2] = '\0';
  EXPECT_EQ(2, written.GetLength());
  // Writing past the NUL does not extend the text, while writing a NUL at 1 shortens it to 1.
  written[5] = 'x';
  EXPECT_EQ(2, written.GetLength());
  written[1] = '\0';
  EXPECT_EQ(1, written.GetLength());

  // Appending a string with an embedded NUL takes only its text up to the NUL.
  PString withNul(PString("ab\0cd", 5));
  EXPECT_EQ(2, withNul.GetLength());
  withNul += PString("x\0y", 3);
  EXPECT_EQ("abx", Std(withNul));

  PString shared("shared text");
  PString copy = shared;
  // Deleting from a copy leaves the shared source's length unchanged, and reassigning brings the
  // full length back.
  copy.Delete(0, 7);
  EXPECT_EQ(11, shared.GetLength());
  EXPECT_EQ(4, copy.GetLength());
  copy = shared;
  EXPECT_EQ(11, copy.GetLength());
}

TEST(StringEditing, MakeEmptyAndMinimumSize)
{
  PString str("text");
  // SetSize grows the buffer without changing the text; MakeMinimumSize shrinks it back to length
  // plus one, 5.
  ASSERT_TRUE(str.SetSize(50));
  EXPECT_EQ("text", str);
  EXPECT_TRUE(str.MakeMinimumSize());
  EXPECT_EQ(5, str.GetSize());

  str.MakeEmpty();
  EXPECT_TRUE(str.IsEmpty());
  EXPECT_FALSE(str.IsNotEmpty());
  // MakeEmpty keeps a one-byte buffer holding just the NUL.
  EXPECT_EQ(1, str.GetSize());

  // A string without any buffer still behaves as empty.
  str.SetSize(0);
  // With size 0, reading, comparing, searching and appending are each checked.
  EXPECT_TRUE(str.IsEmpty());
  EXPECT_EQ(0, str.GetLength());
  EXPECT_EQ("", str);
  EXPECT_EQ(PMaxIndex, str.Find("a"));
  str += "back";
  EXPECT_EQ("back", str);
}

// ---------------------------------------------------------------- conversions

TEST(StringConversions, TrimAndCase)
{
  struct Case
  {
    const char * text;
    const char * trimmed;
  } cases[] = {
    { "  a b  ", "a b" },
    { "\t\r\nx", "x" },
    { "x \v\f", "x" },
    { "   ", "" },
    { "", "" },
    { "plain", "plain" },
  };
  // Trim removes spaces, tabs, CR, LF, VT and FF from both ends, and all-space text becomes empty.
  for (const Case & c : cases)
    EXPECT_EQ(c.trimmed, PString(c.text).Trim()) << c.text;

  const PString untouched("no-space");
  // When there is nothing to trim, the result shares the original buffer.
  EXPECT_EQ(Buffer(untouched), Buffer(untouched.Trim()));

  // Case mapping changes only ASCII letters; the bytes above 127 stay as they are.
  EXPECT_EQ("mixed 1\xc9", PString("MiXeD 1\xc9").ToLower());
  EXPECT_EQ("MIXED 1\xe9", PString("MiXeD 1\xe9").ToUpper());
}

TEST(StringConversions, ToLiteral)
{
  // ToLiteral wraps the text in quotes and escapes quote and backslash. Control characters get
  // letter escapes, and other bytes that are not printable get three octal digits, such as \310
  // for C8, \001 and \177.
  EXPECT_EQ("\"\\\"\\t\\310\"", PString("\"\t\xc8").ToLiteral());
  EXPECT_EQ("\"\\a\\b\\f\\n\\r\\v\\001\\177\"", PString("\a\b\f\n\r\v\x01\x7f").ToLiteral());
  EXPECT_EQ("\"\"", PString().ToLiteral());
  EXPECT_EQ("\"C:\\\\temp\"", PString("C:\\temp").ToLiteral());

  // Every byte survives a round trip through the literal form.
  std::string all;
  // Bytes 1 to 255 only, because a NUL would end the C text.
  for (int c = 1; c < 256; ++c)
    all += static_cast<char>(c);
  const PString original(all.c_str());
  EXPECT_EQ(original, PString(PString::Literal, original.ToLiteral()));
}

TEST(StringConversions, Numbers)
{
  // The conversions skip leading spaces, take a sign, stop at the first character that is not a
  // digit in the base, and give 0 when nothing is read.
  EXPECT_EQ(-42, PString("  -42xyz").AsInteger());
  EXPECT_EQ(255, PString("ff").AsInteger(16));
  EXPECT_EQ(0, PString("nothing").AsInteger());
  EXPECT_EQ(4294967295UL, PString("4294967295").AsUnsigned());
  EXPECT_EQ(0x1aUL, PString("1a:").AsUnsigned(16));
  EXPECT_EQ(0UL, PString("x").AsUnsigned());
  EXPECT_DOUBLE_EQ(2.5, PString("2.5e0s").AsReal());
  EXPECT_DOUBLE_EQ(0.0, PString("abc").AsReal());

  EXPECT_EQ(-255, PString("-ff").AsInt64(16));
  // A leading + is accepted, and the largest 64-bit value is reached exactly.
  EXPECT_EQ(LLONG_MAX, PString("  +7fffffffffffffff").AsInt64(16));
  EXPECT_EQ(9223372036854775807LL, PString("9223372036854775807").AsInt64());
  EXPECT_EQ(-12, PString("-12").AsInt64());
  EXPECT_EQ(35, PString("z").AsInt64(36));
  EXPECT_EQ(5, PString("101").AsInt64(2));
  // 12 in base 2 stops at the 2, giving 1, and base 0 gives 0 for z.
  EXPECT_EQ(1, PString("12").AsInt64(2));
  EXPECT_EQ(0, PString("z").AsInt64(0));
}

// ---------------------------------------------------------------- streams

TEST(StringStreams, ReadFromTakesOneLine)
{
  // Extraction reads up to the next LF and drops one CR before it; the buffer is trimmed to the
  // text, so the size is 4.
  std::istringstream in("abc\r\ndef");
  PString line;
  in >> line;
  EXPECT_EQ("abc", line);
  EXPECT_EQ(4, line.GetSize());
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ("def", rest);

  const std::string longLine(250, 'L');
  std::istringstream longIn(longLine + "\nnext");
  // A 250-character line is read whole.
  longIn >> line;
  EXPECT_EQ(longLine, Std(line));

  std::istringstream lastIn("tail");
  lastIn >> line;
  EXPECT_EQ("tail", line);
  // At the end of the input the string becomes empty.
  lastIn >> line;
  EXPECT_TRUE(line.IsEmpty());

  std::istringstream blank("\n\rx\r\r\n");
  // The first line is empty; in the second only the CR just before LF is dropped, leaving the
  // leading CR, x and the other CR.
  blank >> line;
  EXPECT_TRUE(line.IsEmpty());
  blank >> line;
  EXPECT_EQ("\rx\r", Std(line));
}

TEST(StringStreams, PrintOnWritesTheTextPadded)
{
  std::ostringstream out;
  PString text("ab");
  text.SetSize(10); // room after the text is not printed
  // Output is the text only, padded to the stream width and following left adjustment.
  out << text << '|';
  out.width(4);
  out << text << '|';
  out.width(4);
  out << std::left << text << '|';
  EXPECT_EQ("ab|  ab|ab  |", out.str());
}
