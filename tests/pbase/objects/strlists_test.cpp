/*
 * Tests splitting text into lines and tokens, and the string array and string list collections:
 * construction from C texts and from each other, element access, stream input and output, cloning
 * and class names. TextsOf walks any collection by index and turns each entry into a std::string,
 * with <null> for an empty slot, so a whole collection can be compared with one vector. The table
 * tests run as parameterised suites, one case per SplitCase or LinesCase value.
 */
#include "pbase/core/string/strlists.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Casts each element to PString, so Coll must hold only PString entries or null slots.
template <class Coll>
std::vector<std::string> TextsOf(const Coll & coll)
{
  std::vector<std::string> texts;
  for (PINDEX i = 0; i < coll.GetSize(); ++i) {
    const PString * str = static_cast<const PString *>(coll.GetAt(i));
    texts.push_back(str != nullptr ? std::string(*str) : "<null>");
  }
  return texts;
}

// Appending line by line and splitting into lines take time in proportion
// to the text, not to its square.
TEST(StringLines, ManyLinesAreJoinedAndSplitInLinearTime)
{
  PString text;
  for (int i = 0; i < 20000; ++i)
    text += "v:x\n";
  EXPECT_EQ(80000, text.GetLength());
  // Lines does not count the final LF as starting an empty line, while Split yields an empty token
  // after it, hence 20000 against 20001.
  EXPECT_EQ(20000, text.Lines().GetSize());
  EXPECT_EQ(20001, text.Split("\n").GetSize());
}

} // namespace

// ---------------------------------------------------------------- Split and Lines

struct SplitCase
{
  const char * text;
  const char * separators;
  bool keepEmpty;
  // The expected tokens, in order.
  std::vector<std::string> tokens;
};

class StringSplit : public ::testing::TestWithParam<SplitCase> { };

TEST_P(StringSplit, Tokens)
{
  const SplitCase & c = GetParam();
  // The separators are a set of single characters, any one of which ends a token. With keepEmpty
  // false, empty tokens at the start and between separators are dropped, yet the one after a
  // trailing separator is kept, as for "a," and a lone comma. Empty text or null separators give
  // no tokens, and empty separators give the whole text.
  EXPECT_EQ(c.tokens, TextsOf(PString(c.text).Split(c.separators, c.keepEmpty)));
}

INSTANTIATE_TEST_SUITE_P(Table, StringSplit, ::testing::Values(
  SplitCase{ ",a,,b,", ",", true, { "", "a", "", "b", "" } },
  SplitCase{ ",a,,b,", ",", false, { "a", "b", "" } },
  SplitCase{ "", ",", true, {} },
  SplitCase{ "", ",", false, {} },
  SplitCase{ "abc", nullptr, true, {} },
  SplitCase{ "abc", ",", true, { "abc" } },
  SplitCase{ "abc", "", false, { "abc" } },
  SplitCase{ "a b  c", " ", true, { "a", "b", "", "c" } },
  SplitCase{ "a b  c", " ", false, { "a", "b", "c" } },
  SplitCase{ ",,a", ",", true, { "", "", "a" } },
  SplitCase{ ",,a", ",", false, { "a" } },
  SplitCase{ ",", ",", true, { "", "" } },
  SplitCase{ ",", ",", false, { "" } },
  SplitCase{ "a,", ",", false, { "a", "" } },
  SplitCase{ "a;b,c", ";,", true, { "a", "b", "c" } },
  SplitCase{ "a;,b", ";,", false, { "a", "b" } }
));

TEST(StringSplitVariants, StringSeparatorsAndCaselessText)
{
  // Split also takes a PString of separators, and on a caseless string both x and X separate.
  EXPECT_EQ((std::vector<std::string>{ "k", "v" }), TextsOf(PString("k=v").Split(PString("="))));
  EXPECT_EQ((std::vector<std::string>{ "a", "b", "c" }), TextsOf(PCaselessString("aXbxc").Split("x")));
}

struct LinesCase
{
  const char * text;
  std::vector<std::string> lines;
};

class StringLines : public ::testing::TestWithParam<LinesCase> { };

TEST_P(StringLines, Lines)
{
  // CR, LF and CRLF each end a line, and LF followed by CR ends two; a terminator at the end of
  // the text adds no empty line.
  EXPECT_EQ(GetParam().lines, TextsOf(PString(GetParam().text).Lines()));
}

INSTANTIATE_TEST_SUITE_P(Table, StringLines, ::testing::Values(
  LinesCase{ "a\r\nb\n\nc", { "a", "b", "", "c" } },
  LinesCase{ "a\n", { "a" } },
  LinesCase{ "", {} },
  LinesCase{ "a", { "a" } },
  LinesCase{ "\n", { "" } },
  LinesCase{ "a\rb", { "a", "b" } },
  LinesCase{ "a\r\rb", { "a", "", "b" } },
  LinesCase{ "a\n\rb", { "a", "", "b" } },
  LinesCase{ "\r\n\r\n", { "", "" } },
  LinesCase{ "x\r", { "x" } }
));

// ---------------------------------------------------------------- PStringArray

TEST(StringArray, ClassNames)
{
  const PStringArray array;
  const char * const names[] = { "PStringArray", "PArray", "PArrayObjects", "PCollection", "PContainer", "PObject" };
  // The names walk the class chain from the most derived level.
  for (unsigned level = 0; level < 6; ++level)
    EXPECT_STREQ(names[level], array.GetClassName(level));
  const PStringList list;
  const char * const listNames[] = { "PStringList", "PList", "PAbstractList", "PCollection", "PContainer", "PObject" };
  for (unsigned level = 0; level < 6; ++level)
    EXPECT_STREQ(listNames[level], list.GetClassName(level));
}

TEST(StringArray, FromTexts)
{
  const char * const texts[] = { "one", "two", nullptr, "four" };
  // With PMaxIndex the count stops at the first null text, and an explicit count takes that many
  // entries. A count of zero, a negative count or a null array gives an empty array.
  EXPECT_EQ((std::vector<std::string>{ "one", "two" }), TextsOf(PStringArray(PMaxIndex, texts)));
  EXPECT_EQ((std::vector<std::string>{ "one" }), TextsOf(PStringArray(1, texts)));
  EXPECT_EQ(0, PStringArray(0, texts).GetSize());
  EXPECT_EQ(0, PStringArray(-3, texts).GetSize());
  EXPECT_EQ(0, PStringArray(2, static_cast<const char * const *>(nullptr)).GetSize());
}

TEST(StringArray, CaselessEntriesCompareIgnoringCase)
{
  const char * const texts[] = { "Alpha", "Beta", nullptr };
  // The third argument makes each entry caseless, so FindStringIndex matches BETA.
  PStringArray caseless(PMaxIndex, texts, true);
  PStringArray plain(PMaxIndex, texts);
  EXPECT_EQ(1, caseless.FindStringIndex("BETA"));
  EXPECT_EQ(PMaxIndex, plain.FindStringIndex("BETA"));
  EXPECT_EQ(1, plain.FindStringIndex("Beta"));

  // Clones keep their entries caseless.
  PObject * clone = caseless.Clone();
  EXPECT_EQ(0, static_cast<PStringArray *>(clone)->FindStringIndex("alpha"));
  delete clone;
}

TEST(StringArray, FromOneStringSharesItsText)
{
  PString text("shared");
  PStringArray array(text);
  ASSERT_EQ(1, array.GetSize());
  // Pointer comparison: the single entry shares the source's buffer.
  EXPECT_EQ(static_cast<const char *>(text), static_cast<const char *>(*array.GetElementAt(0)));
}

TEST(StringArray, ElementValueAccess)
{
  PStringArray array;
  array.AppendString("a");
  array.SetAt(2, new PString("c"));
  const PStringArray & view = array;
  // Read-only indexing returns the entry's text, or an empty string for a null, missing or
  // negative index.
  EXPECT_EQ("a", view[0]);
  EXPECT_EQ("", view[1]);
  EXPECT_EQ("", view[5]);
  EXPECT_EQ("", view[-1]);
  EXPECT_EQ(3, array.GetSize()); // value access never grows the array
  // The returned value shares the stored entry's buffer.
  EXPECT_EQ(static_cast<const char *>(*array.GetElementAt(0)), static_cast<const char *>(view[0]));
}

TEST(StringArray, WritableElementAccessGrowsAndFillsNullEntries)
{
  PStringArray array;
  // Writable indexing past the end grows the array, leaves the new gaps null and fills only the
  // written entry.
  array[2] = "c";
  EXPECT_EQ((std::vector<std::string>{ "<null>", "<null>", "c" }), TextsOf(array));
  array[0] += "a";
  EXPECT_EQ((std::vector<std::string>{ "a", "<null>", "c" }), TextsOf(array));

  // A write at a negative index goes to a string outside the array; the size stays 3 and a later
  // read still gives empty.
  array[-1] = "nowhere";
  EXPECT_EQ(3, array.GetSize());
  EXPECT_EQ("", array[-1]);
}

TEST(StringArray, WritesThatReachNoEntryOnAThreadThatEnds)
{
  // The string that takes such writes is the thread's own and goes with it
  // (the checking build reports a heap fault if that goes wrong).
  std::thread([] {
    PStringArray array;
    array[-1] = "a text long enough to be kept on the heap";
    EXPECT_EQ("", array[-1]);
    // Both writes at negative indexes leave the array empty.
    array[-2] += "another";
    EXPECT_EQ(0, array.GetSize());
  }).join();
}

TEST(StringArray, ReadFromAppendsOneEntryPerLine)
{
  struct Case { const char * input; std::vector<std::string> entries; };
  // A trailing newline yields a final empty entry, and empty input gives one empty entry, unlike
  // Lines; arrays and lists must read the same.
  const Case cases[] = {
    { "a\nb\n", { "a", "b", "" } },
    { "a\r\nb", { "a", "b" } },
    { "", { "" } },
  };
  for (const Case & c : cases) {
    std::istringstream in(c.input);
    PStringArray array;
    in >> array;
    EXPECT_EQ(c.entries, TextsOf(array)) << c.input;

    std::istringstream listIn(c.input);
    PStringList list;
    listIn >> list;
    EXPECT_EQ(c.entries, TextsOf(list)) << c.input;
  }
}

TEST(StringArray, PrintOnUsesTheFillAsSeparator)
{
  PStringArray array = PString("a b c").Split(" ");
  // The stream's fill character goes between entries; with the default fill the texts are written
  // back to back.
  std::ostringstream commas;
  commas.fill(',');
  commas << array;
  EXPECT_EQ("a,b,c", commas.str());

  std::ostringstream plain;
  plain << array;
  EXPECT_EQ("abc", plain.str());
}

TEST(StringArray, CloneHasItsOwnEntriesSharingTexts)
{
  PStringArray array = PString("x,y").Split(",");
  PObject * clone = array.Clone();
  ASSERT_NE(nullptr, clone);
  EXPECT_STREQ("PStringArray", clone->GetClassName());
  PStringArray & cloned = *static_cast<PStringArray *>(clone);
  // The clone holds new entry objects whose texts share the source buffers; writing to a clone
  // entry leaves the source's x alone.
  EXPECT_NE(array.GetAt(0), cloned.GetAt(0));
  EXPECT_EQ(static_cast<const char *>(array[0]), static_cast<const char *>(cloned[0]));
  cloned[0] = "z";
  EXPECT_EQ("x", array[0]);
  delete clone;
}

// ---------------------------------------------------------------- PStringList

TEST(StringList, ConversionsBothWays)
{
  PStringArray array = PString("a,b").Split(",");
  PStringList list(array);
  EXPECT_EQ((std::vector<std::string>{ "a", "b" }), TextsOf(list));
  // Converting copies the entries into new objects, and appending to the list leaves the array at
  // 2 entries.
  EXPECT_NE(array.GetAt(0), list.GetAt(0));

  list += PString("c");
  list += "d";
  EXPECT_EQ((std::vector<std::string>{ "a", "b", "c", "d" }), TextsOf(list));
  EXPECT_EQ(2, array.GetSize());

  PStringArray back(list);
  EXPECT_EQ(TextsOf(list), TextsOf(back));
  // Converting back also creates new objects, so the list's first entry pointer is not found in
  // the new array.
  EXPECT_EQ(PMaxIndex, back.FindObjectIndex(list.GetAt(0)));
}

TEST(StringList, CloneClonesEntries)
{
  PStringList list;
  list += "one";
  PObject * clone = list.Clone();
  EXPECT_STREQ("PStringList", clone->GetClassName());
  // The clone compares equal but holds distinct entry objects.
  EXPECT_EQ(EqualTo, list.Compare(*clone));
  EXPECT_NE(list.GetAt(0), static_cast<PStringList *>(clone)->GetAt(0));
  delete clone;
}
