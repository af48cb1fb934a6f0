/*
 * Tests PRegularExpression: compiling patterns with the POSIX-style REG_ flags, the error code and
 * text it keeps, the level-2 trace it writes when compiling fails, and Execute reporting where the
 * first match starts and how long it is. After a failed compile, every search fails with
 * NotCompiled until a compile succeeds. A search error such as the step limit stays in the error
 * code until the next compile. A parameterised table runs malformed or costly patterns. Each row
 * must either fail to compile with a given code or search to a given result and code. Other tests
 * cover the pattern-length cap and backtracking over long text.
 */
#include "pbase/core/string/regex.h"

#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// This is the code Execute leaves in GetErrorCode when the object holds no compiled pattern. Tests
// expect it after any failed compile, in place of the compile's own code.
const int NotCompiled = PRegularExpression::NotCompiled;

// An empty PString and a null pointer both give REG_BADPAT. The search then fails without writing
// start, which stays -1, and its error text is still not empty.
TEST(RegularExpression, EmptyPatternIsBadAndSearchesReportNotCompiled)
{
  PRegularExpression re("", REG_EXTENDED);
  EXPECT_EQ(REG_BADPAT, re.GetErrorCode());
  EXPECT_FALSE(re.Compile(PString(), REG_EXTENDED));
  EXPECT_FALSE(re.Compile(static_cast<const char *>(nullptr), REG_EXTENDED));
  EXPECT_EQ(REG_BADPAT, re.GetErrorCode());

  PINDEX start = -1;
  PINDEX length = -1;
  EXPECT_FALSE(re.Execute("abc", start, length));
  EXPECT_EQ(NotCompiled, re.GetErrorCode());
  EXPECT_EQ(-1, start);
  EXPECT_FALSE(re.GetErrorText().IsEmpty());
}

TEST(RegularExpression, CompileFailureIsTracedAtLevelTwoWithTheLibraryText)
{
  {
    // TraceCapture collects trace output up to the given level. The failure line, which carries
    // the library's own error text, appears at level 2 but not at level 1, and a good compile
    // writes nothing.
    TraceCapture trace(2);
    PRegularExpression re("(abc", REG_EXTENDED);
    EXPECT_EQ(REG_EPAREN, re.GetErrorCode());
    const PString errorText = re.GetErrorText();
    EXPECT_FALSE(errorText.IsEmpty());
    EXPECT_NE(std::string::npos,
              trace.Text().find("regular expression compile failed : " + std::string(errorText)));

    PINDEX start;
    // The code is now NotCompiled, no longer REG_EPAREN from the compile.
    EXPECT_FALSE(re.Execute(PString("abc"), start));
    EXPECT_EQ(NotCompiled, re.GetErrorCode());
  }
  {
    TraceCapture trace(1);
    PRegularExpression re("(abc", REG_EXTENDED);
    EXPECT_EQ("", trace.Text());
  }
  {
    TraceCapture trace(2);
    PRegularExpression re("abc", REG_EXTENDED);
    EXPECT_EQ(0, re.GetErrorCode());
    EXPECT_EQ("", trace.Text());
  }
}

TEST(RegularExpression, SearchReportsStartAndLengthOfFirstMatch)
{
  PRegularExpression re(PString("abc"), REG_EXTENDED);
  ASSERT_EQ(0, re.GetErrorCode());
  EXPECT_EQ("abc", re.GetPattern());
  EXPECT_EQ(REG_EXTENDED, re.GetFlags());

  PINDEX start = -1;
  PINDEX length = -1;
  // Only the first occurrence counts: "abc" starts at offset 2 with length 3, and the second copy
  // at 7 is ignored.
  EXPECT_TRUE(re.Execute("xxabcxxabc", start, length));
  EXPECT_EQ(2, start);
  EXPECT_EQ(3, length);

  EXPECT_FALSE(re.Execute("xyz", start, length));
  EXPECT_EQ(REG_NOMATCH, re.GetErrorCode());

  // No match is not an error that stops later searches.
  start = -1;
  // This overload reports only the start.
  EXPECT_TRUE(re.Execute(PString("abcd"), start));
  EXPECT_EQ(0, start);
  EXPECT_EQ(0, re.GetErrorCode());
}

TEST(RegularExpression, FlagsAndExecutionFlagsReachTheLibrary)
{
  // REG_ICASE is given at compile time, while REG_NOTBOL below is given per search through the
  // third argument of Execute.
  PRegularExpression caseless("^abc$", REG_EXTENDED | REG_ICASE);
  PRegularExpression exact("^abc$", REG_EXTENDED);
  PINDEX start;
  EXPECT_TRUE(caseless.Execute(PString("ABC"), start));
  EXPECT_FALSE(exact.Execute(PString("ABC"), start));

  // The text does not start a line: "^" cannot match at its start.
  EXPECT_FALSE(exact.Execute(PString("abc"), start, REG_NOTBOL));
}

TEST(RegularExpression, PatternsOfTheApplication)
{
  // The star-separated address typed into the main window.
  PRegularExpression starAddress("^[0-9]{1,3}\\*[0-9]{1,3}\\*[0-9]{1,3}\\*[0-9]{1,3}$", REG_EXTENDED);
  ASSERT_EQ(0, starAddress.GetErrorCode());

  struct Case { const char * text; bool matches; };
  const Case cases[] = {
    { "192*168*1*20", true },
    { "1*2*3*4", true },
    { "1*2*3", false },
    { "1234*1*1*1", false },
    { "1.2.3.4", false },
    { "", false },
  };
  for (const Case & c : cases) {
    PINDEX start;
    EXPECT_EQ(c.matches, starAddress.Execute(PString(c.text), start)) << c.text;
  }

  // A route-table entry: the whole destination must match.
  PRegularExpression route("^" + PString("00[1-9].*") + "$", REG_EXTENDED);
  PINDEX start;
  EXPECT_TRUE(route.Execute(PString("0049301234"), start));
  EXPECT_FALSE(route.Execute(PString("1000"), start));
}

TEST(RegularExpression, RecompilingAfterAFailureMakesSearchesWork)
{
  PRegularExpression re("a[", REG_EXTENDED);
  EXPECT_NE(0, re.GetErrorCode());

  PINDEX start;
  // The object is still uncompiled, so even text equal to the pattern finds nothing.
  EXPECT_FALSE(re.Execute(PString("a["), start));

  EXPECT_TRUE(re.Compile("b+", REG_EXTENDED));
  EXPECT_EQ(0, re.GetErrorCode());
  PINDEX length = 0;
  // The first run of b in "aabbbc" starts at 2 and is 3 long.
  EXPECT_TRUE(re.Execute("aabbbc", start, length));
  EXPECT_EQ(2, start);
  EXPECT_EQ(3, length);

  // Recompiling a working object with its own pattern keeps it working.
  EXPECT_TRUE(re.Compile(re.GetPattern(), re.GetFlags()));
  EXPECT_TRUE(re.Execute("b", start, length));
}


/////////////////////////////////////////////////////////////////////////////
// Hostile patterns: user-written text never crashes, over-reads or hangs

struct HostileCase
{
  // Names the instantiated test, so each name must be a unique identifier.
  const char * name;
  const char * pattern;
  int flags;
  int compileError;   // 0 when the pattern compiles
  const char * text;  // searched when it compiled
  bool matches;
  // Expected error code after a search of a compiled pattern. For rows whose compile fails it is
  // unused, since NotCompiled is expected instead.
  int searchError;
};

class HostilePatterns : public ::testing::TestWithParam<HostileCase> { };

// Every row searches even when compiling failed. The error text must be non-empty in every case,
// including code 0.
TEST_P(HostilePatterns, FailCleanlyOrSearchInBoundedTime)
{
  const HostileCase & c = GetParam();
  PRegularExpression re(c.pattern, c.flags);
  EXPECT_EQ(c.compileError, re.GetErrorCode());
  EXPECT_FALSE(re.GetErrorText().IsEmpty());

  PINDEX start = -1;
  PINDEX length = -1;
  EXPECT_EQ(c.matches, re.Execute(c.text, start, length));
  EXPECT_EQ(c.compileError != 0 ? NotCompiled : c.searchError, re.GetErrorCode());
}

// Concatenates the given number of copies; zero or a negative count gives an empty string.
std::string Repeat(const char * text, int times)
{
  std::string result;
  for (int i = 0; i < times; ++i)
    result += text;
  return result;
}

// Thirty characters is enough for the ExponentialBackReference row to reach REG_ESTEPS.
const std::string ThirtyCharacters = Repeat("ab.", 10);

INSTANTIATE_TEST_SUITE_P(Table, HostilePatterns, ::testing::Values(
  // Approximate-matching settings are not regular-expression syntax here.
  HostileCase{ "ApproximateBound", "{+}{2}", REG_EXTENDED, REG_BADBR, "", false, 0 },
  HostileCase{ "UnterminatedClassName", "[[:alpha:", REG_EXTENDED, REG_ECTYPE, "", false, 0 },
  HostileCase{ "UnterminatedBracket", "[[:alpha:]", REG_EXTENDED, REG_EBRACK, "", false, 0 },
  HostileCase{ "NestedBoundsMultiply", "(b{142}){224}", REG_EXTENDED | REG_ICASE, REG_ESIZE, "", false, 0 },
  HostileCase{ "BasicSyntaxBackReferences", "(((\\1b?)+.*(1}(\\()b)|\\*())])", 0, REG_EPAREN, "bb", false, 0 },
  HostileCase{ "BoundWithManyDigits", "a{99999999999}", REG_EXTENDED, REG_BADBR, "", false, 0 },
  HostileCase{ "OpenBoundPastLimit", "a{256,}", REG_EXTENDED, REG_BADBR, "", false, 0 },
  HostileCase{ "ExponentialBackReference", "\\1{,2}(.+)*", REG_EXTENDED, 0, ThirtyCharacters.c_str(), false,
               REG_ESTEPS },
  HostileCase{ "BoundedWordsAndEmptyAlternative", "\\w{1,233}()|", REG_EXTENDED, 0, "abc", true, 0 },
  HostileCase{ "EscapedBackslashBeforeParenthesis", "x{0}(.+)*\\\\)", REG_EXTENDED, 0, "a\\)", true, 0 },
  HostileCase{ "BasicEscapedBackslashBeforeParenthesis", "a\\\\)", 0, 0, "xa\\)", true, 0 }),
  [](const ::testing::TestParamInfo<HostileCase> & info) { return info.param.name; });

TEST(RegularExpression, PatternLengthIsCapped)
{
  // A pattern of exactly MaxPatternLength characters compiles. One more character fails with
  // REG_ESIZE and this fixed text, which leaves the object uncompiled, so the later search fails.
  const std::string longest(PRegularExpression::MaxPatternLength, 'a');
  PRegularExpression re(longest.c_str(), REG_EXTENDED);
  EXPECT_EQ(0, re.GetErrorCode());

  EXPECT_FALSE(re.Compile((longest + "a").c_str(), REG_EXTENDED));
  EXPECT_EQ(REG_ESIZE, re.GetErrorCode());
  EXPECT_EQ("Regular expression too big", re.GetErrorText());
  PINDEX start;
  EXPECT_FALSE(re.Execute(PString(longest.c_str()), start));
}

TEST(RegularExpression, SearchThatExceedsItsStepsGivesUpWithAClearError)
{
  PRegularExpression re("\\1{,2}(.+)*", REG_EXTENDED);
  ASSERT_EQ(0, re.GetErrorCode());

  PINDEX start;
  // Ninety characters of "ab." run this pattern out of steps. The failure is reported as
  // REG_ESTEPS, not REG_NOMATCH.
  EXPECT_FALSE(re.Execute(PString(Repeat("ab.", 30).c_str()), start));
  EXPECT_EQ(REG_ESTEPS, re.GetErrorCode());
  EXPECT_EQ("Match step limit exceeded", re.GetErrorText());

  // Like any search error it stays until the expression is compiled again.
  EXPECT_FALSE(re.Execute(PString("ab"), start));
  EXPECT_EQ(REG_ESTEPS, re.GetErrorCode());
  EXPECT_TRUE(re.Compile(re.GetPattern(), re.GetFlags()));
  EXPECT_TRUE(re.Execute(PString("ab"), start));
}

TEST(RegularExpression, DeepBacktrackingDoesNotExhaustTheStack)
{
  // Every character leaves a state to return to: the matcher's stack grows
  // with the text, and lives on the heap.
  PRegularExpression re("^(.)(a|b)*c\\1", REG_EXTENDED);
  ASSERT_EQ(0, re.GetErrorCode());
  PINDEX start;
  // With no 'c' in the 100000 characters the search fails as REG_NOMATCH. With "ca" appended it
  // matches: (.) takes 'a', the star covers the rest, then 'c', and \1 matches the final 'a'.
  EXPECT_FALSE(re.Execute(PString(Repeat("ab", 50000).c_str()), start));
  EXPECT_EQ(REG_NOMATCH, re.GetErrorCode());
  EXPECT_TRUE(re.Execute(PString((Repeat("ab", 50000) + "ca").c_str()), start));
}

} // namespace
