#include "pbase/core/dateparse.h"

#include "time_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

typedef PTime::DateLexer Lexer;

struct tm MakeDefaults(int year, int month, int day, int hour, int minute, int second)
{
  struct tm fields = {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return fields;
}

// Defaults of the table tests: Friday 2024-03-15 13:45:10.
const struct tm FridayDefaults = MakeDefaults(2024, 3, 15, 13, 45, 10);
constexpr PInt64 Friday = 1710460800;   // 2024-03-15 00:00:00 UTC
constexpr PInt64 Jan1996 = 820454400;   // 1996-01-01 00:00:00 UTC
constexpr PInt64 Minute = 60;
constexpr PInt64 Hour = 3600;
constexpr PInt64 Day = 86400;

PInt64 Parse(const char * text, int zone = 0, const struct tm & defaults = FridayDefaults)
{
  std::istringstream strm(text);
  return PTime::ParseDate(strm, defaults, zone);
}

struct DateCase
{
  const char * text;
  int zone;         // minutes east of UTC given to the parser
  PInt64 expected;  // seconds since 1970; -1 for a rejected text
};

// The C runtime's calendar is pinned to UTC, so that daylight-time checks and
// local weekdays do not depend on the machine's zone.
class DateParseTest : public ::testing::Test
{
  protected:
    ScopedRuntimeZone runtimeZone{ "UTC0" };

    template <size_t N>
    void Check(const DateCase (&cases)[N])
    {
      for (const DateCase & c : cases)
        EXPECT_EQ(c.expected, Parse(c.text, c.zone)) << '"' << c.text << "\" zone " << c.zone;
    }
};

TEST_F(DateParseTest, Dates)
{
  const DateCase cases[] = {
    { "Thu, 01 Jan 1970 00:00:00 GMT", 0, 0 },
    { "1 Jan 1996", 0, Jan1996 },
    { "1 Jan 1996", 60, Jan1996 - Hour },
    { "1 Jan 1996", -300, Jan1996 + 5 * Hour },
    { "31-dec-1996", 0, 851990400 },             // the signs before dec are dropped
    { "96-12-31", 0, 851990400 },
    { "1996-12-31", 0, 851990400 },              // a four-digit year before -mm-dd is a year
    { "12/25/2024", 0, 1735084800 },
    { "25/12/2024", 0, 1735084800 },
    { "2024/12/25", 0, 1735084800 },
    { "13/2", 0, 1707782400 },                   // year from the defaults
    { "Feb 29, 2024", 0, 1709164800 },
    { "29 Feb 2024", 0, 1709164800 },
    { "Jan 5", 0, 1704412800 },
    { "5 Jan", 0, 1704412800 },
    { "JAN 5, 1996", 0, 820800000 },
    { "5 jan -1996", 0, 820800000 },
    { "5 jan 96", 0, 820800000 },
    { "5 jan 05", 0, 1104883200 },
    { "1 jan 70", 0, 0 },
    { "sep. 5 2024", 0, 1725567840 },            // 2024 without a time reads as 20:24
    { "19961231", 0, 851990400 },                // eight digits are yyyymmdd
    { "31 Dec 2038 23:59:59 GMT", 0, 2177452799 },  // beyond the 32-bit time range
  };
  Check(cases);
}

TEST_F(DateParseTest, Times)
{
  const DateCase cases[] = {
    { "5pm", 0, Friday + 17 * Hour },
    { "12am", 0, Friday },
    { "12pm", 0, Friday + 12 * Hour },
    { "12:30 a.m.", 0, Friday + 30 * Minute },
    { "10:30:15 PM", 0, Friday + 22 * Hour + 30 * Minute + 15 },
    { "10:00 -0500", 0, Friday + 15 * Hour },
    { "10:00:30 +0130", 0, Friday + 8 * Hour + 30 * Minute + 30 },
    { "1030 -0500", 0, Friday + 15 * Hour + 30 * Minute },
    { "103015 +0100", 0, Friday + 9 * Hour + 30 * Minute + 15 },
    { "1030", 0, Friday + 10 * Hour + 30 * Minute },
    { "103015", 0, Friday + 10 * Hour + 30 * Minute + 15 },
    { "930", 0, Friday + 9 * Hour + 30 * Minute },
    { "10:00", 60, Friday + 9 * Hour },
    { "Mon Jan 1 10:00:00 1996", 0, Jan1996 + 10 * Hour },   // the year after a date and a time
    { "19961231 t 235959 z", 60, 852076799 },
    { "2009-02-13 23:31:30 +0100", 0, 1234567890 - Hour },
    { "2009-02-13 T 23:31:30.123 +0100", 0, 1234567890 },  // parsing stops at the '.'
    { "10:00 xyz 5", 0, Friday + 10 * Hour },                // and at an unknown word
  };
  Check(cases);
}

TEST_F(DateParseTest, Zones)
{
  const PInt64 ten = Jan1996 + 10 * Hour;
  const DateCase cases[] = {
    { "1 Jan 1996 10:00 est", 0, ten + 5 * Hour },
    { "1 Jan 1996 10:00 EST.", 0, ten + 5 * Hour },
    { "1 Jan 1996 10:00 edt", 0, ten + 4 * Hour },
    { "1 Jan 1996 10:00 est dst", 0, ten + 4 * Hour },
    { "1 Jan 1996 10:00 g.m.t.", 60, ten },
    { "1 Jan 1996 10:00 jst", 0, ten - 9 * Hour },
    { "1 Jan 1996 10:00 nzdt", 0, ten - 13 * Hour },
    { "1 Jan 1996 10:00 z", 60, ten },
    { "1 Jan 1996 10:00 a", 0, ten + Hour },     // military letters count minutes west
    { "1 Jan 1996 10:00 y", 0, ten - 12 * Hour },
    { "1 Jan 1996 a 10:00", 60, ten - Hour },    // a letter before any time is ignored
    { "Thu, 01 Jan 1970 00:00:00 +0000", 60, 0 },
  };
  Check(cases);
}

TEST_F(DateParseTest, Weekdays)
{
  const DateCase cases[] = {
    { "friday", 0, Friday },                      // today is the coming Friday
    { "sunday", 0, Friday + 2 * Day },
    { "monday", 0, Friday + 3 * Day },
    { "Monday,", 0, Friday + 3 * Day },
    { "next monday", 0, Friday + 10 * Day },
    { "last monday", 0, Friday - 4 * Day },
    { "third monday", 0, Friday + 17 * Day },
    { "monday 10:00", 0, Friday + 3 * Day + 10 * Hour },
    { "Thu, 1 Jan 1996", 0, Jan1996 },           // with a date the weekday is not applied
  };
  Check(cases);
}

TEST_F(DateParseTest, RelativeItemsAfterADate)
{
  const DateCase cases[] = {
    { "1 Jan 1996 2 days", 0, Jan1996 + 2 * Day },
    { "1 Jan 1996 3 days ago", 0, Jan1996 - 3 * Day },
    { "1 Jan 1996 2 hours 3 minutes ago", 0, Jan1996 - 2 * Hour - 3 * Minute },
    { "1 Jan 1996 +2 hours", 0, Jan1996 + 2 * Hour },
    { "1 Jan 1996 -2 hours", 0, Jan1996 - 2 * Hour },
    { "1 Jan 1996 10 secs", 0, Jan1996 + 10 },
    { "1 Jan 1996 sec", 0, Jan1996 + 1 },
    { "1 Jan 1996 2 weeks", 0, Jan1996 + 14 * Day },
    { "1 Jan 1996 fortnight ago", 0, Jan1996 - 14 * Day },
    { "1 Jan 1996 tomorrow", 0, Jan1996 + Day },
    { "1 Jan 1996 yesterday", 0, Jan1996 - Day },
    { "1 Jan 1996 1 month", 0, 823132800 },
    { "1 Jan 1996 2 months ago", 0, 815184000 },
    { "1 Jan 1996 1 year", 0, 852076800 },
    { "31 Jan 1996 1 month", 0, -1 },            // there is no 31 February
    { "1 jan 1970 00:00:00 GMT 1 sec ago", 0, 0 },  // a genuine -1 is answered as 0
  };
  Check(cases);
}

TEST_F(DateParseTest, Rejections)
{
  const DateCase cases[] = {
    { "", 0, -1 },
    { "   ", 0, -1 },
    { "nonsense", 0, -1 },
    { "Jan 1 1996", 0, -1 },                     // 1996 without a time is 19:96
    { "12:00 12:00", 0, -1 },
    { "gmt est", 0, -1 },
    { "Mon Tue", 0, -1 },
    { "1 jan 1996 2 jan 1996", 0, -1 },
    { "13pm", 0, -1 },
    { "0am", 0, -1 },
    { "10:61", 0, -1 },
    { "24:00", 0, -1 },
    { "10:00:60", 0, -1 },
    { "last", 0, -1 },                           // a time of 00:-1
    { "1 January 2039", 0, -1 },
    { "31 December 1969", 0, -1 },
    { "5 jan 1969", 0, -1 },
    { "29 Feb 2023", 0, -1 },
    { "31 Apr 2024", 0, -1 },
    { "0 Jan 2024", 0, -1 },
    { "1 jan 1970 00:00:00 +0100", 0, -1 },      // before 1970 in UTC
    { "10:00:", 0, -1 },                         // an unfinished item counts for nothing
    { "Jan 5,", 0, -1 },
  };
  Check(cases);
}

TEST_F(DateParseTest, BadInputIsRejectedWithoutHarm)
{
  const DateCase cases[] = {
    { "99999999999999999999999 days", 0, -1 },
    { "99999999999999999999999 years ago", 0, -1 },
    { "1 jan 1996 9223372036854775807 sec", 0, -1 },
    { "10:00 -99999999999999999999", 0, -1 },
    { "99999999999999999999 monday", 0, -1 },
    { "\xff\xfe", 0, -1 },
    { "(unclosed 1 Jan 1996", 0, -1 },
    { "januaryxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx 1996", 0, -1 },
  };
  Check(cases);

  std::string many;
  for (int i = 0; i < 2000; ++i)
    many += "1 jan 1996 ";
  EXPECT_EQ(-1, Parse(many.c_str()));

  std::string nested(100000, '(');
  nested += std::string(100000, ')') + " 1 Jan 1996";
  EXPECT_EQ(Jan1996, Parse(nested.c_str()));
}

TEST_F(DateParseTest, Comments)
{
  const DateCase cases[] = {
    { "(comment) 1 Jan 1996", 0, Jan1996 },
    { "((a)b) 1 Jan 1996", 0, Jan1996 },
    { "1 Jan (between) 1996", 0, Jan1996 },
  };
  Check(cases);
}

TEST_F(DateParseTest, NumericDatesFollowTheLocaleOrder)
{
  SKIP_UNLESS_ENGLISH_US_LOCALE();   // month, day, year
  const DateCase cases[] = {
    { "05/06/2024", 0, 1714953600 },
    { "1/2", 0, 1704153600 },
  };
  Check(cases);
}

TEST_F(DateParseTest, TextsWithoutDateOrTimeCountFromNow)
{
  const struct { const char * text; PInt64 offset; } cases[] = {
    { "tomorrow", Day },
    { "3 days ago", -3 * Day },
    { "2 hours", 2 * Hour },
    { "now", 0 },
    { "gmt", -(13 * Hour + 45 * Minute + 10) },   // the defaults' time of day is taken off
  };
  for (const auto & c : cases) {
    PInt64 before = PTime().GetTimeInSeconds();
    PInt64 result = Parse(c.text);
    PInt64 after = PTime().GetTimeInSeconds();
    EXPECT_GE(result, before + c.offset) << c.text;
    EXPECT_LE(result, after + c.offset) << c.text;
  }
}

TEST_F(DateParseTest, ReadsOnlyWhatItNeeds)
{
  std::istringstream strm("1 Jan 1996 GMT\nnext line");
  EXPECT_EQ(Jan1996, PTime::ParseDate(strm, FridayDefaults, 0));
  std::string rest;
  std::getline(strm, rest);
  EXPECT_EQ("next line", rest);

  // One token past the last item is read; the character ending it is put back.
  std::istringstream stopped("10:00 ;rest");
  EXPECT_EQ(Friday + 10 * Hour, PTime::ParseDate(stopped, FridayDefaults, 0));
  std::getline(stopped, rest);
  EXPECT_EQ("rest", rest);

  std::istringstream failed("1 Jan 1996");
  failed.setstate(std::ios::failbit);
  EXPECT_EQ(-1, PTime::ParseDate(failed, FridayDefaults, 0));
}

// Daylight time: the parser is given the local standard offset and adds the
// daylight hour itself for instants on daylight time, so texts without a zone
// read as local clock times all year round. These run in the machine's own
// zone (the daylight rules of a zone pinned through TZ inside the process are
// not reliable under Wine) and hold in any zone where the C runtime and the
// system agree on it (see time_test.cpp, LocalTextReadsAsLocalTime). They exercise the
// daylight corrections when the zone switches between March and May, e.g.
// under Wine with TZ=EST5EDT or TZ=CET-1CEST,M3.5.0,M10.5.0/3.
void ExpectLocalClock(PInt64 seconds, int year, int month, int day, int hour, int minute, const char * text)
{
  struct tm fields;
  ASSERT_TRUE(PTimeToLocalCalendar(seconds, fields)) << text;
  EXPECT_EQ(year, fields.tm_year + 1900) << text;
  EXPECT_EQ(month, fields.tm_mon + 1) << text;
  EXPECT_EQ(day, fields.tm_mday) << text;
  EXPECT_EQ(hour, fields.tm_hour) << text;
  EXPECT_EQ(minute, fields.tm_min) << text;
}

TEST(DateParseLocalZoneTest, UnzonedTextsReadAsLocalClockTimes)
{
  const int standard = PTime::LocalZoneOffset(false);
  ExpectLocalClock(Parse("1 Jul 2024 10:00", standard), 2024, 7, 1, 10, 0, "July");
  ExpectLocalClock(Parse("1 Jan 2024 10:00", standard), 2024, 1, 1, 10, 0, "January");
}

TEST(DateParseLocalZoneTest, RelativeDaysAndMonthsKeepTheLocalClockTime)
{
  const int standard = PTime::LocalZoneOffset(false);

  // From Friday 8 March to the sixth Sunday, 14 April, at local midnight.
  struct tm march8 = MakeDefaults(2024, 3, 8, 12, 0, 0);
  ExpectLocalClock(Parse("sixth sunday", standard, march8), 2024, 4, 14, 0, 0, "sixth sunday");

  ExpectLocalClock(Parse("1 Mar 2024 2 months", standard), 2024, 5, 1, 0, 0, "2 months");
}

// ------------------------------------------------------------------ tokens

std::string Describe(const Lexer::Token & token)
{
  static const char * const names[] = {
    "End", "Number", "Number4", "Number6", "Signed", "Month", "Day", "Meridian", "Zone", "DaylightZone",
    "Military", "Dst", "MinuteUnit", "MonthUnit", "SecondUnit", "Ago", "Other", "Char"
  };
  return std::string(names[token.kind]) + "(" + std::to_string(token.value) + ")";
}

std::string Tokens(const std::string & text)
{
  std::istringstream strm(text);
  Lexer lexer(strm);
  std::string result;
  for (int i = 0; i < 50; ++i) {
    Lexer::Token token = lexer.Next();
    result += Describe(token) + " ";
    if (token.kind == Lexer::TokEnd)
      break;
  }
  return result;
}

TEST(DateLexerTest, Tokens)
{
  const struct { const char * text; const char * expected; } cases[] = {
    { "+5 - 7 --8 -x", "Signed(5) Number(7) Signed(-8) Military(-660) End(0) " },
    { "1234 123456 12 0012 1234567", "Number4(1234) Number6(123456) Number(12) Number4(12) Number(1234567) End(0) " },
    { "(x (y)) ,/:;", "Char(44) Char(47) Char(58) Char(59) End(0) " },
    { "5\n6", "Number(5) End(0) " },                  // a newline ends the text
    { "5 \n6", "Number(5) Number(6) End(0) " },       // unless white space comes before it
    { "10:30pm", "Number(10) Char(58) Number(30) Meridian(1) End(0) " },
    { "99999999999999999999999", "Number(9223372036854775807) End(0) " },
  };
  for (const auto & c : cases)
    EXPECT_EQ(c.expected, Tokens(c.text)) << c.text;
  EXPECT_EQ("Number(5) End(0) ", Tokens(std::string("5\0" "6", 3)));   // so does a NUL
}

TEST(DateLexerTest, WordLookup)
{
  const struct { const char * word; Lexer::TokenKind kind; PInt64 value; } cases[] = {
    { "am", Lexer::TokMeridian, 0 },        { "A.M.", Lexer::TokMeridian, 0 },
    { "PM", Lexer::TokMeridian, 1 },        { "p.m.", Lexer::TokMeridian, 1 },
    { "jan", Lexer::TokMonthName, 1 },      { "Jan.", Lexer::TokMonthName, 1 },
    { "january", Lexer::TokMonthName, 1 },  { "sept", Lexer::TokMonthName, 9 },
    { "sep", Lexer::TokMonthName, 9 },      { "MAY", Lexer::TokMonthName, 5 },
    { "thurs", Lexer::TokDayName, 4 },      { "tue", Lexer::TokDayName, 2 },
    { "wednes", Lexer::TokDayName, 3 },     { "sun", Lexer::TokDayName, 0 },
    { "est", Lexer::TokZone, 300 },         { "cet", Lexer::TokZone, -60 },
    { "idle", Lexer::TokZone, -720 },       { "edt", Lexer::TokDaylightZone, 300 },
    { "bst", Lexer::TokDaylightZone, 0 },   { "g.m.t.", Lexer::TokZone, 0 },
    { "n.z.d.t.", Lexer::TokDaylightZone, -720 },
    { "dst", Lexer::TokDst, 0 },            { "hours", Lexer::TokMinuteUnit, 60 },
    { "days", Lexer::TokMinuteUnit, 1440 }, { "mins", Lexer::TokMinuteUnit, 1 },
    { "years", Lexer::TokMonthUnit, 12 },   { "sec", Lexer::TokSecondUnit, 1 },
    { "tomorrow", Lexer::TokMinuteUnit, 1440 }, { "yesterday", Lexer::TokMinuteUnit, -1440 },
    { "last", Lexer::TokNumber, -1 },       { "next", Lexer::TokNumber, 2 },
    { "twelfth", Lexer::TokNumber, 12 },    { "ago", Lexer::TokAgo, 1 },
    { "a", Lexer::TokMilitaryZone, 60 },    { "m", Lexer::TokMilitaryZone, 720 },
    { "n", Lexer::TokMilitaryZone, -60 },   { "y", Lexer::TokMilitaryZone, -720 },
    { "z", Lexer::TokZone, 0 },             { "j", Lexer::TokOtherWord, 0 },
    { "ss", Lexer::TokOtherWord, 0 },       { "xyz", Lexer::TokOtherWord, 0 },
  };
  for (const auto & c : cases) {
    Lexer::Token token = Lexer::LookupDateWord(c.word);
    EXPECT_EQ(c.kind, token.kind) << c.word;
    EXPECT_EQ(c.value, token.value) << c.word;
  }
}

TEST(DateLexerTest, LongWordsAreCutButReadWhole)
{
  EXPECT_EQ("Other(0) Number(5) End(0) ", Tokens("abcdefghijklmnopqrstuvwxyz.abc 5"));
  // The first 19 characters decide.
  EXPECT_EQ("Other(0) End(0) ", Tokens("januaryxxxxxxxxxxxxxxxxxxxxx"));
}

} // namespace
