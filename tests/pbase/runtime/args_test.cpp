/*
 * Checks how PArgList splits a command line into arguments, and how Parse, driven by a
 * specification string, moves recognised options out of the parameter list. Each test builds a
 * list from a string, an array or a stream, then parses it. It reads back the remaining parameters
 * through Parameters, and the option results through OptionCount and OptionString. ErrorCapture
 * redirects std::cerr while it lives, so the reports about unknown options, missing arguments and
 * bad indexes can be compared as exact text. The specifications use letters, long names after '-',
 * ':' and ';' for option text, and '.' to end a long name.
 */
#include "pbase/core/args.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Copies the parameters left after the last Parse, in order, into std::string values, so a whole
// list can be compared in one EXPECT_EQ. GetCount counts only these parameters, not the options
// that were removed.
std::vector<std::string> Parameters(const PArgList & args)
{
  std::vector<std::string> params;
  for (int i = 0; i < args.GetCount(); ++i)
    params.push_back(static_cast<const char *>(args.GetParameter(i)));
  return params;
}

// Collects what the argument list reports on the process error stream.
class ErrorCapture
{
  public:
    // Swaps std::cerr's stream buffer for that of m_text and keeps the previous one. The
    // destructor puts it back, so only reports made while the object lives are collected.
    ErrorCapture() : m_saved(std::cerr.rdbuf(m_text.rdbuf())) { }
    ~ErrorCapture() { std::cerr.rdbuf(m_saved); }
    std::string Text() const { return m_text.str(); }

  private:
    // Declared before m_saved, so it is constructed before m_saved's initializer takes its buffer.
    std::ostringstream m_text;
    std::streambuf * m_saved;
};

} // namespace

TEST(PArgListSplit, QuotesAndEscapes)
{
  // Rows show that quotes of either kind group words and may open or close inside a word, as in
  // x"y z"w becoming xy zw. A quote of the other kind inside a quoted run is literal, and empty
  // quotes give an empty argument. A backslash makes the next character literal, but a trailing
  // one is kept, and an unterminated quote runs to the end.
  struct Case
  {
    const char * commandLine;
    std::vector<std::string> arguments;
  } const cases[] = {
    { "a 'b c' \"d e\" f\\ g", { "a", "b c", "d e", "f g" } },
    { "   ", { } },
    { "", { } },
    { "\t one\ttwo  three \n", { "one", "two", "three" } },
    { "x\"y z\"w", { "xy zw" } },
    { "\"\" ''", { "", "" } },
    { "\\\"quoted\\\" \\'", { "\"quoted\"", "'" } },
    { "back\\\\slash end\\", { "back\\slash", "end\\" } },
    { "\"unterminated run", { "unterminated run" } },
    { "a'b\"c'd", { "ab\"cd" } },
  };

  for (const Case & c : cases) {
    SCOPED_TRACE(c.commandLine);
    PArgList args(c.commandLine);
    EXPECT_EQ(Parameters(args), c.arguments);
  }
}

TEST(PArgListSplit, ArrayAndVectorForms)
{
  // SetArgs with an array takes each element as one argument without splitting it, so "file name"
  // stays whole, and it returns the count.
  const char * argv[] = { "-v", "file name", "x" };
  PArgList args;
  EXPECT_EQ(args.SetArgs(3, argv), 3);
  EXPECT_EQ(Parameters(args), (std::vector<std::string>{ "-v", "file name", "x" }));

  EXPECT_TRUE(args.Parse("v"));
  EXPECT_EQ(args.OptionCount('v'), 1);
  EXPECT_EQ(Parameters(args), (std::vector<std::string>{ "file name", "x" }));
}

// One command line parsed with one specification, and what it must give.
struct ParseCase
{
  const char * commandLine;
  const char * spec;
  // When true, Parse stops at the first parameter, so in "x -v" the -v is neither counted nor
  // listed and is left for a later Parse. When false, options after parameters are still
  // recognised.
  bool optionsBeforeParams;
  // Expected return of Parse. In every row it is true exactly when some parameter remains.
  bool result;
  std::vector<std::string> parameters;
  struct Option
  {
    const char * name;     // a one-character name is looked up as a letter
    int count;
    // Expected OptionString text. The texts of repeated occurrences are joined with newlines, for
    // example a and b become "a\nb".
    const char * text;
  };
  std::vector<Option> options;
  const char * errors;
};

TEST(PArgListParse, CommandLineTable)
{
  // With "f;" the text must be attached, so "-f name" leaves name a parameter. A letter and its
  // long name share one count. "--file=x" is not split at '=' and is reported as unknown. "--"
  // ends the options, and a lone "-" is a parameter. In "-fh" the h is f's text, not the option h.
  // An unknown letter in "-qv" reports the whole argument.
  const ParseCase cases[] = {
    { "-vv x", "v", true, true, { "x" }, { { "v", 2, "" } }, "" },
    { "-fname", "f:", true, false, { }, { { "f", 1, "name" } }, "" },
    { "-f name", "f:", true, false, { }, { { "f", 1, "name" } }, "" },
    { "-f", "f:", true, false, { }, { { "f", 1, "" } }, "" },
    { "-f name", "f;", true, true, { "name" }, { { "f", 1, "" } }, "" },
    { "-fname", "f;", true, false, { }, { { "f", 1, "name" } }, "" },
    { "--file a --file b", "f-file:", true, false, { }, { { "file", 2, "a\nb" }, { "f", 2, "a\nb" } }, "" },
    { "-f a --file b", "f-file:", true, false, { }, { { "file", 2, "a\nb" } }, "" },
    { "--file=x", "f-file:", true, false, { }, { { "file", 0, "" } }, "unknown option \"--file=x\"\n" },
    { "-- -v", "v", true, true, { "-v" }, { { "v", 0, "" } }, "" },
    { "a -- -v", "v", false, true, { "a", "-v" }, { { "v", 0, "" } }, "" },
    { "- x", "v", true, true, { "-", "x" }, { }, "" },
    { "x -v", "v", true, true, { "x" }, { { "v", 0, "" } }, "" },
    { "x -v", "v", false, true, { "x" }, { { "v", 1, "" } }, "" },
    { "x -- -v", "v", true, true, { "x" }, { { "v", 0, "" } }, "" },
    { "-qv", "v", true, false, { }, { { "v", 1, "" } }, "unknown option \"-qv\"\n" },
    { "--verbose --help", "h-help.v-verbose.", true, false, { }, { { "help", 1, "" }, { "h", 1, "" }, { "verbose", 1, "" } }, "" },
    { "--only y", "-only:x", true, false, { }, { { "only", 1, "y" }, { "x", 0, "" } }, "" },
    { "-x1 -x2", "x;", true, false, { }, { { "x", 2, "1\n2" } }, "" },
    { "-hfout.txt in", "h-help.f-file:x;", true, true, { "in" }, { { "h", 1, "" }, { "file", 1, "out.txt" } }, "" },
    { "-fh in", "h-help.f-file:", true, true, { "in" }, { { "h", 0, "" }, { "f", 1, "h" } }, "" },
    { "-vf", "vf:", true, false, { }, { { "v", 1, "" }, { "f", 1, "" } }, "" },
    { "--long", "-long.", true, false, { }, { { "long", 1, "" } }, "" },
    { "- ", "-long", true, true, { "-" }, { }, "" },
    { "\"- \"", "-long", true, false, { }, { }, "unknown option \"- \"\n" },
    { "a b", "", true, true, { "a", "b" }, { }, "" },
  };

  for (const ParseCase & c : cases) {
    SCOPED_TRACE(std::string(c.commandLine) + " with " + c.spec);
    // A fresh capture for each row, so each row's reports are compared alone.
    ErrorCapture errors;
    PArgList args(c.commandLine);
    EXPECT_EQ(args.Parse(c.spec, c.optionsBeforeParams), c.result);
    EXPECT_EQ(Parameters(args), c.parameters);
    for (const ParseCase::Option & option : c.options) {
      SCOPED_TRACE(option.name);
      // A one-character name uses the char overloads; longer names use the long-name lookups.
      if (option.name[1] == '\0') {
        EXPECT_EQ(args.OptionCount(option.name[0]), option.count);
        EXPECT_EQ(std::string(args.OptionString(option.name[0])), option.text);
      }
      else {
        EXPECT_EQ(args.OptionCount(option.name), option.count);
        EXPECT_EQ(std::string(args.OptionString(PString(option.name))), option.text);
      }
    }
    EXPECT_EQ(errors.Text(), c.errors);
  }
}

TEST(PArgListParse, OptionStringDefaults)
{
  // The default comes back when the option takes no text, did not occur, or is not in the
  // specification. Without a default the result is empty.
  PArgList args("-a -b x", "ab:c:-cee:");
  EXPECT_EQ(std::string(args.OptionString('a', "dflt")), "dflt");   // takes no text
  EXPECT_EQ(std::string(args.OptionString('b', "dflt")), "x");
  EXPECT_EQ(std::string(args.OptionString('c', "dflt")), "dflt");   // did not occur
  EXPECT_EQ(std::string(args.OptionString("cee", "dflt")), "dflt");
  EXPECT_EQ(std::string(args.OptionString('z', "dflt")), "dflt");   // not specified
  EXPECT_EQ(std::string(args.OptionString('c')), "");
  EXPECT_EQ(args.OptionCount("nosuch"), 0);
  EXPECT_EQ(args.OptionCount('z'), 0);
}

TEST(PArgListParse, LaterParseContinuesAfterParameters)
{
  // With optionsBeforeParams true, each Parse consumes options only up to the next parameter and
  // forgets the earlier results. The arguments are therefore handled in stages: -a with cmd, then
  // -b with sub, then -c with nothing left. The last stage returns false without reporting
  // anything.
  PArgList args("-a cmd -b sub -c");
  EXPECT_TRUE(args.Parse("a", true));
  EXPECT_EQ(args.OptionCount('a'), 1);
  EXPECT_EQ(Parameters(args), (std::vector<std::string>{ "cmd" }));

  EXPECT_TRUE(args.Parse("b", true));
  EXPECT_EQ(args.OptionCount('b'), 1);
  EXPECT_EQ(args.OptionCount('a'), 0);
  EXPECT_EQ(Parameters(args), (std::vector<std::string>{ "sub" }));

  ErrorCapture errors;
  EXPECT_FALSE(args.Parse("c", true));
  EXPECT_EQ(args.OptionCount('c'), 1);
  EXPECT_EQ(args.GetCount(), 0);
  EXPECT_EQ(errors.Text(), "");
}

TEST(PArgListParse, NullSpecificationChangesNothing)
{
  PArgList args("-v x", "v");
  // A null specification makes Parse return false and keeps the results of the previous parse.
  EXPECT_FALSE(args.Parse(static_cast<const char *>(nullptr)));
  EXPECT_EQ(args.OptionCount('v'), 1);
  EXPECT_EQ(Parameters(args), (std::vector<std::string>{ "x" }));
}

TEST(PArgListParse, SetArgsMakesEverythingAParameter)
{
  PArgList args("-v x", "v");
  PStringArray fresh;
  fresh.AppendString("-v");
  fresh.AppendString("y");
  // SetArgs with a string array replaces the arguments, makes them all parameters again and clears
  // the option counts.
  EXPECT_EQ(args.SetArgs(fresh), 2);
  EXPECT_EQ(Parameters(args), (std::vector<std::string>{ "-v", "y" }));
  EXPECT_EQ(args.OptionCount('v'), 0);

  // No option table any more: the next Parse starts from the first argument.
  EXPECT_TRUE(args.Parse("v"));
  EXPECT_EQ(args.OptionCount('v'), 1);
  EXPECT_EQ(Parameters(args), (std::vector<std::string>{ "y" }));
}

TEST(PArgListReports, Texts)
{
  ErrorCapture errors;
  PArgList args("a");
  // An out-of-range index, through GetParameter or operator[], gives an empty string and reports
  // the index, even when the index is negative.
  EXPECT_EQ(std::string(args.GetParameter(1)), "");
  EXPECT_EQ(std::string(args[-1]), "");
  args.ReportUnknownOption("-q");
  args.ReportMissingArgument("-f");
  EXPECT_EQ(errors.Text(),
            "attempt to access undefined argument at index 1\n"
            "attempt to access undefined argument at index -1\n"
            "unknown option \"-q\"\n"
            "option \"-f\" requires argument\n");
}

TEST(PArgListStreams, PrintAndRead)
{
  PArgList args("one 'two words' three");
  std::ostringstream plain;
  // Printing separates arguments with the stream's fill character, a space by default, and writes
  // no quotes.
  plain << args;
  EXPECT_EQ(plain.str(), "one two words three");

  std::ostringstream commas;
  commas.fill(',');
  commas << args;
  EXPECT_EQ(commas.str(), "one,two words,three");

  std::istringstream input("-v \"a b\"\nnext line");
  PArgList read;
  // Reading takes only the first line as the command line, so "next line" does not become
  // arguments.
  input >> read;
  read.Parse("v");
  EXPECT_EQ(read.OptionCount('v'), 1);
  EXPECT_EQ(Parameters(read), (std::vector<std::string>{ "a b" }));
}
