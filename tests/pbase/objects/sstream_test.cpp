/*
 * Tests PStringStream, a PString that is also an iostream. Writes go into the string's own text,
 * reads start at the beginning of that text, and seek positions are clamped to its length. The
 * tests cover buffer growth, formatting, construction and assignment from strings, and that
 * PString copies never see later writes. They also cover get, unget and putback, both seek
 * positions, flush, and writing the stream's own text. The last tests check that string operations
 * and Clone keep the stream and its copies apart.
 */
#include "pbase/core/string/sstream.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringStream, ClassNames)
{
  PStringStream strm;
  const char * const names[] = { "PStringStream", "PString", "PCharArray", "PBaseArray",
                                 "PAbstractArray", "PContainer", "PObject" };
  for (unsigned level = 0; level < 7; ++level)
    EXPECT_STREQ(names[level], strm.GetClassName(level));
  EXPECT_TRUE(strm.IsDescendantOf("PString"));
}

TEST(StringStream, WritesLandInTheStringAndGrowInSteps)
{
  PStringStream strm;
  // A new stream already has a buffer of size 256 but no text.
  EXPECT_EQ(256, strm.GetSize());
  EXPECT_TRUE(strm.IsEmpty());

  const std::string text(300, 'x');
  for (char c : text)
    strm << c;
  EXPECT_EQ(300, strm.GetLength());
  EXPECT_EQ(text, static_cast<const char *>(strm));
  EXPECT_GT(strm.GetSize(), 300);
  // After 300 single-character writes the buffer is larger than 300 and has grown from 256 in
  // steps of 32.
  EXPECT_EQ(0, (strm.GetSize() - 256) % 32);
}

TEST(StringStream, FormatsNumbersAndStrings)
{
  PStringStream strm;
  strm << 42 << ' ' << -7 << ' ' << 3.5 << ' ' << PString("str") << " text";
  EXPECT_EQ("42 -7 3.5 str text", strm);
}

TEST(StringStream, FromAStringReadsItAndAppendsAfterIt)
{
  const PString source("abc");
  PStringStream strm(source);
  std::string word;
  strm >> word;
  EXPECT_EQ("abc", word);

  // Writing appends after the source text, and source itself stays "abc".
  strm.clear(); // the read reached the end of the text
  strm << 'x';
  EXPECT_EQ("abcx", strm);
  EXPECT_EQ("abc", source);
}

TEST(StringStream, WritesNeverShowInCopiesOfTheText)
{
  PStringStream strm;
  strm << "abc";
  // The copy taken before "def" keeps "abc", and MakeEmpty later leaves second untouched.
  const PString copy = strm;
  strm << "def";
  EXPECT_EQ("abc", copy);
  EXPECT_EQ("abcdef", strm);

  const PString second = strm;
  strm.MakeEmpty();
  EXPECT_EQ("abcdef", second);
  EXPECT_TRUE(strm.IsEmpty());
}

TEST(StringStream, MakeEmptyRestartsWriting)
{
  PStringStream strm;
  strm << "long earlier text";
  strm.MakeEmpty();
  strm << 'z';
  EXPECT_EQ("z", strm);
  EXPECT_EQ(1, strm.GetLength());
}

TEST(StringStream, AssignmentShowsTheOtherTextAndRestarts)
{
  const PString source("hello");
  PStringStream strm;
  strm << "old";
  // Assignment replaces the text and restarts reading at 'h', while writing appends after the new
  // text.
  strm = source;
  EXPECT_EQ("hello", strm);

  std::string word;
  strm >> word;
  EXPECT_EQ("hello", word);
  strm.clear();
  strm << '!';
  EXPECT_EQ("hello!", strm);
  EXPECT_EQ("hello", source);

  strm = "again";
  strm << '?';
  EXPECT_EQ("again?", strm);
}

TEST(StringStream, ReadsEveryByteUpToTheEnd)
{
  PStringStream strm(PString("a\xff" "b"));
  EXPECT_EQ('a', strm.get());
  // The 0xff byte comes back as 255, not a negative value, because get returns the stream's
  // int_type. The read after 'b' gives eof and sets the eof flag.
  EXPECT_EQ(255, strm.get());
  EXPECT_EQ('b', strm.get());
  EXPECT_EQ(std::char_traits<char>::eof(), strm.get());
  EXPECT_TRUE(strm.eof());
}

TEST(StringStream, ReadsLinesAndBlocks)
{
  PStringStream strm("first\nsecond line\nrest");
  std::string line;
  ASSERT_TRUE(std::getline(strm, line));
  EXPECT_EQ("first", line);
  ASSERT_TRUE(std::getline(strm, line));
  EXPECT_EQ("second line", line);

  char block[8] = {};
  strm.read(block, sizeof(block));
  // Only 4 bytes remain, so read stops there and gcount reports 4.
  EXPECT_EQ(4, strm.gcount());
  EXPECT_EQ("rest", std::string(block, 4));
}

TEST(StringStream, PutBackStepsBackOverTheLastByte)
{
  PStringStream strm("ab");
  EXPECT_EQ('a', strm.get());
  // unget moves back over 'a'. putback succeeds only with the byte just before the read position.
  EXPECT_TRUE(strm.unget());
  EXPECT_EQ('a', strm.get());
  EXPECT_TRUE(strm.putback('a'));
  EXPECT_FALSE(strm.putback('q')); // not the byte before the read position
}

TEST(StringStream, TextWrittenAfterReadingStartedIsReadable)
{
  PStringStream strm;
  strm << "ab";
  EXPECT_EQ('a', strm.get());
  // Text written after reading began extends what can still be read.
  strm << "c";
  std::string rest;
  strm >> rest;
  EXPECT_EQ("bc", rest);
}

TEST(StringStream, SeekingThePutPositionOverwrites)
{
  PStringStream strm;
  strm << "abc";
  // Moving the put position back overwrites in place and leaves tellp after the written bytes.
  strm.seekp(0);
  strm << "xy";
  EXPECT_EQ("xyc", strm);
  EXPECT_EQ(2, strm.tellp());
}

struct SeekCase
{
  std::ios_base::seekdir dir;
  int offset;
  int expected;
};

class StringStreamSeek : public ::testing::TestWithParam<SeekCase> { };

TEST_P(StringStreamSeek, PositionsAreClampedToTheText)
{
  // Both positions start at 2, and each row seeks get and then put with the same arguments.
  // Results are clamped to 0 to 6: cur -5 gives -3, which becomes 0, and end +3 gives 9, which
  // becomes 6. When the result is below 6, peek must see the character there.
  const SeekCase & c = GetParam();
  PStringStream strm("abcdef");
  strm.seekg(2);
  strm.seekp(2);
  ASSERT_EQ(2, strm.tellg());

  strm.seekg(c.offset, c.dir);
  EXPECT_EQ(c.expected, strm.tellg());
  if (c.expected < 6) {
    EXPECT_EQ("abcdef"[c.expected], strm.peek());
  }

  strm.seekp(c.offset, c.dir);
  EXPECT_EQ(c.expected, strm.tellp());
}

INSTANTIATE_TEST_SUITE_P(Table, StringStreamSeek, ::testing::Values(
  SeekCase{ std::ios_base::beg, -1, 0 },
  SeekCase{ std::ios_base::beg, 3, 3 },
  SeekCase{ std::ios_base::beg, 6, 6 },
  SeekCase{ std::ios_base::beg, 10, 6 },
  SeekCase{ std::ios_base::cur, -5, 0 },
  SeekCase{ std::ios_base::cur, -2, 0 },
  SeekCase{ std::ios_base::cur, 1, 3 },
  SeekCase{ std::ios_base::cur, 10, 6 },
  SeekCase{ std::ios_base::end, -10, 0 },
  SeekCase{ std::ios_base::end, -2, 4 },
  SeekCase{ std::ios_base::end, 0, 6 },
  SeekCase{ std::ios_base::end, 3, 6 }
));

TEST(StringStream, FlushRestartsReadingAndAppendsAfterTheText)
{
  PStringStream strm;
  strm << "abc";
  strm.seekp(1);
  // Flush moves reading back to 0 and writing to the end of the text, 3, even after seekp(1).
  strm << std::flush;
  EXPECT_EQ(0, strm.tellg());
  EXPECT_EQ(3, strm.tellp());
  strm << 'd';
  EXPECT_EQ("abcd", strm);
}

TEST(StringStream, WritingItsOwnTextWhileGrowing)
{
  PStringStream strm;
  const std::string half(200, 'q');
  strm << half.c_str();
  // The source is the stream's own text while 200 more characters push the buffer past 256. The
  // doubled text must still come out whole.
  strm << static_cast<const char *>(strm);
  EXPECT_EQ(half + half, static_cast<const char *>(strm));
}

TEST(StringStream, StringOperationsOnTheStreamKeepItUsable)
{
  PStringStream strm;
  strm << "hello";
  // The text becomes "lo" while the put position was 5, and the next write appends right after
  // "lo".
  strm.Delete(0, 3); // shrinks the buffer below the write position
  strm << "xyz";
  EXPECT_EQ("loxyz", strm);
}

TEST(StringStream, CloneIsAPlainStringSharingTheText)
{
  PStringStream strm;
  strm << "text";
  // The clone is a plain PString holding the text, later writes do not reach it, and the caller
  // must delete it.
  PObject * clone = strm.Clone();
  EXPECT_STREQ("PString", clone->GetClassName());
  EXPECT_EQ("text", *static_cast<PString *>(clone));
  strm << "more";
  EXPECT_EQ("text", *static_cast<PString *>(clone));
  delete clone;
}
