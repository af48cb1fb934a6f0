/*
 * Tests the interval and time classes together. An interval is a signed millisecond count. It is
 * built from parts, saturates at the ends of its range in arithmetic and whole-unit getters, and
 * is written and read through streams in forms chosen by decimals, format and width. A time is
 * seconds plus microseconds. It moves by intervals, subtracts to an interval, compares field by
 * field, and formats from letter patterns or numbered kinds in a given zone. Date text is parsed
 * back into a time. Cases that print locale names are skipped unless the English US locale is
 * active, and zone-dependent cases set the runtime zone through a scoped helper for one block.
 */
#include "pbase/core/ptime.h"
#include "pbase/core/string/sstream.h"

#include "time_test_support.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <memory>
#include <sstream>

namespace {

// 2009-02-13 23:31:30 UTC, a Friday.
constexpr PInt64 FridaySeconds = 1234567890;

// Converts a PString to std::string so EXPECT_EQ compares contents rather than pointers and prints
// readable text on failure.
std::string Text(const PString & str)
{
  return static_cast<const char *>(str);
}

// ---------------------------------------------------------------- intervals

struct IntervalParts
{
  // Field order matches the constructor's argument order, so each row below reads as the call it
  // makes.
  long ms, s, m, h;
  int d;
  PInt64 expected;
};

TEST(TimeIntervalTest, SetIntervalCombinesAllParts)
{
  // The third row sums to 432000000 + 14400000 + 180000 + 2000 + 1 = 432194001 ms. Negative parts
  // subtract, so -500 ms plus 1 s gives 500. The largest int day count multiplied in 64 bits gives
  // its exact product.
  const IntervalParts cases[] = {
    { 0, 0, 0, 0, 1, 86400000 },
    { 500, 1, 0, 0, 0, 1500 },
    { 1, 2, 3, 4, 5, 5 * 86400000LL + 4 * 3600000 + 3 * 60000 + 2000 + 1 },
    { -500, 1, 0, 0, 0, 500 },
    { 0, 0, 0, -1, 0, -3600000 },
    { 0, 0, 0, 0, 2147483647, 2147483647LL * 86400000 },
  };
  for (const IntervalParts & c : cases) {
    PTimeInterval interval(c.ms, c.s, c.m, c.h, c.d);
    EXPECT_EQ(c.expected, interval.GetMilliSeconds()) << c.ms << " " << c.s << " " << c.m << " " << c.h << " " << c.d;
  }
}

// Records the calls that reach the virtual setter, as a timer would.
class RecordingInterval : public PTimeInterval
{
  PCLASSINFO(RecordingInterval, PTimeInterval)

  public:
    // Counts each call, then delegates, so a test can see whether stream input goes through this
    // virtual setter rather than storing the value directly.
    void SetInterval(PInt64 millisecs, long seconds, long minutes, long hours, int days) override
    {
      ++calls;
      PTimeInterval::SetInterval(millisecs, seconds, minutes, hours, days);
    }

    int calls = 0;
};

TEST(TimeIntervalTest, ReadingGoesThroughTheVirtualSetter)
{
  RecordingInterval interval;
  std::istringstream strm("1:30");
  // "1:30" is one minute thirty seconds, 90000 ms, set in a single setter call.
  strm >> interval;
  EXPECT_EQ(1, interval.calls);
  EXPECT_EQ(90000, interval.GetMilliSeconds());

  // A clone is a plain interval with the value.
  std::unique_ptr<PObject> clone(interval.Clone());
  // Cloning the derived object yields the base class, yet it compares equal by value to the
  // original.
  EXPECT_STREQ("PTimeInterval", clone->GetClassName());
  EXPECT_EQ(EqualTo, clone->Compare(interval));
}

TEST(TimeIntervalTest, WholeUnitsTruncateTowardZeroAndSaturate)
{
  // 7199999 ms is 7199.999 s, so truncation gives 7199 s, 119 min (7199.999 / 60 is 119.99) and 1
  // h. The negative value mirrors these instead of rounding down to -7200, -120 and -2.
  PTimeInterval positive(7199999), negative(-7199999);
  EXPECT_EQ(7199, positive.GetSeconds());
  EXPECT_EQ(119, positive.GetMinutes());
  EXPECT_EQ(1, positive.GetHours());
  EXPECT_EQ(-7199, negative.GetSeconds());
  EXPECT_EQ(-119, negative.GetMinutes());
  EXPECT_EQ(-1, negative.GetHours());

  // Beyond the 32-bit range the answer stops at its ends instead of wrapping.
  EXPECT_EQ(2147483647L, PTimeInterval(PMaxTimeInterval).GetSeconds());
  // The lower limit is written as -2147483647 - 1 so the constant stays a plain long.
  EXPECT_EQ(-2147483647L - 1, PTimeInterval(-PMaxTimeInterval).GetSeconds());
}

TEST(TimeIntervalTest, WaitTime)
{
  // Negative and zero values give 0. Values up to 4294967294 pass through unchanged, and anything
  // from 4294967295 upward clamps to the all-ones DWORD.
  const struct { PInt64 value; DWORD expected; } cases[] = {
    { -5, 0 }, { 0, 0 }, { 1, 1 }, { 4294967294LL, 4294967294UL },
    { 4294967295LL, 0xFFFFFFFF }, { 4294967296LL, 0xFFFFFFFF }, { PMaxTimeInterval, 0xFFFFFFFF },
  };
  for (const auto & c : cases)
    EXPECT_EQ(c.expected, PTimeInterval(c.value).GetWaitTime()) << c.value;
}

TEST(TimeIntervalTest, Arithmetic)
{
  PTimeInterval a(5000), b(1500);
  EXPECT_EQ(6500, (a + b).GetMilliSeconds());
  EXPECT_EQ(3500, (a - b).GetMilliSeconds());
  EXPECT_EQ(-3500, (b - a).GetMilliSeconds());
  EXPECT_EQ(-15000, (a * -3).GetMilliSeconds());
  // -7 / 2 truncates toward zero, giving -3, not -4.
  EXPECT_EQ(-3, (PTimeInterval(-7) / 2).GetMilliSeconds());
  EXPECT_EQ(2500, (a / 2).GetMilliSeconds());

  PTimeInterval c(1000);
  // 1000 + 1500 gives 2500, and subtracting 5000 then gives -2500.
  c += b;
  EXPECT_EQ(2500, c.GetMilliSeconds());
  c -= a;
  EXPECT_EQ(-2500, c.GetMilliSeconds());
}

TEST(TimeIntervalTest, ArithmeticStopsAtTheEndsOfTheRange)
{
  PTimeInterval largest(PMaxTimeInterval);
  // Doubling or adding to the largest interval leaves it unchanged instead of wrapping negative.
  EXPECT_EQ(PMaxTimeInterval, (largest * 2).GetMilliSeconds());
  EXPECT_EQ(PMaxTimeInterval, (largest + PTimeInterval(1)).GetMilliSeconds());
  EXPECT_EQ(INT64_MIN, (PTimeInterval(INT64_MIN) - PTimeInterval(1)).GetMilliSeconds());
  // The true quotient, 2 to the 63rd, exceeds the signed 64-bit range, so the result stops at
  // PMaxTimeInterval.
  EXPECT_EQ(PMaxTimeInterval, (PTimeInterval(INT64_MIN) / -1).GetMilliSeconds());

  // Dividing by zero does not crash: the largest interval of the sign.
  EXPECT_EQ(PMaxTimeInterval, (PTimeInterval(10) / 0).GetMilliSeconds());
  EXPECT_EQ(INT64_MIN, (PTimeInterval(-10) / 0).GetMilliSeconds());
  // Zero divided by zero gives zero rather than either end of the range.
  EXPECT_EQ(0, (PTimeInterval(0) / 0).GetMilliSeconds());
}

TEST(TimeIntervalTest, Comparisons)
{
  // 4294967396 is 2 to the 32nd plus 100, so its low 32 bits equal small's value; only a full
  // 64-bit comparison orders them.
  PTimeInterval small(100), large(4294967396LL);
  EXPECT_TRUE(small < large);
  EXPECT_TRUE(large > small);
  EXPECT_TRUE(small <= PTimeInterval(100));
  EXPECT_TRUE(large >= small);
  EXPECT_TRUE(small != large);
  EXPECT_EQ(LessThan, small.Compare(large));
  EXPECT_EQ(GreaterThan, large.Compare(small));
  EXPECT_EQ(EqualTo, small.Compare(PTimeInterval(100)));

  // Plain counts compare with the whole value, not only its low 32 bits.
  EXPECT_TRUE(PTimeInterval(0) == 0);
  EXPECT_TRUE(small != 0);
  EXPECT_TRUE(large != 100);
  // 4294967296 has all-zero low 32 bits, so a truncated comparison would wrongly report it equal
  // to 0.
  EXPECT_FALSE(PTimeInterval(4294967296LL) == 0);
  EXPECT_TRUE(PTimeInterval(1001) > 1000);
  // The comparison is signed, so -1 is not greater than 1000.
  EXPECT_FALSE(PTimeInterval(-1) > 1000);
}

struct IntervalText
{
  PInt64 value;
  int decimals;
  PTimeInterval::Formats format;
  int width;
  const char * expected;
};

TEST(TimeIntervalTest, AsString)
{
  // 90061001 ms is one day (86400000) plus 3661001, giving 1d01:01:01.001, or 25 hours without the
  // day field. SecondsOnly rounds half away from zero: 1960 at one decimal is 19.6 tenths,
  // rounding to 20 for "2.0", and 1005 at two decimals is 100.5 hundredths, rounding to 101 for
  // "1.01". A width of 8 or 11 adds minute or hour fields to reach that length.
  const IntervalText cases[] = {
    { 5000, 3, PTimeInterval::NormalFormat, 0, "5.000" },
    { 65000, 3, PTimeInterval::NormalFormat, 0, "1:05.000" },
    { 3600000, 3, PTimeInterval::NormalFormat, 0, "1:00:00.000" },
    { -1500, 3, PTimeInterval::NormalFormat, 0, "-1.500" },
    { 90061001, 3, PTimeInterval::IncludeDays, 0, "1d01:01:01.001" },
    { 90061001, 3, PTimeInterval::NormalFormat, 0, "25:01:01.001" },
    { 3723456, 0, PTimeInterval::NormalFormat, 1, "1:02:03" },
    { 3723456, 1, PTimeInterval::NormalFormat, 1, "1:02:03.4" },
    { 3723456, 2, PTimeInterval::NormalFormat, 1, "1:02:03.45" },
    { 1999, 1, PTimeInterval::NormalFormat, 0, "1.9" },        // other forms truncate
    { 5123, 3, PTimeInterval::NormalFormat, 8, "0:05.123" },    // width asks for minutes
    { 5123, 3, PTimeInterval::NormalFormat, 11, "0:00:05.123" },
    { 5123, 0, PTimeInterval::IncludeDays, 11, "0d00:00:05" },
    { 5123, 9, PTimeInterval::NormalFormat, 0, "5.123" },       // decimals clamp to 3
    { 5123, -2, PTimeInterval::NormalFormat, 0, "5" },
    { 1500, 0, PTimeInterval::SecondsOnly, 0, "2" },            // halves up
    { 1499, 0, PTimeInterval::SecondsOnly, 0, "1" },
    { 1960, 1, PTimeInterval::SecondsOnly, 0, "2.0" },          // carries into the seconds
    { 1949, 1, PTimeInterval::SecondsOnly, 0, "1.9" },
    { 1005, 2, PTimeInterval::SecondsOnly, 0, "1.01" },
    { 90061001, 3, PTimeInterval::SecondsOnly, 20, "90061.001" },
    { -2500, 0, PTimeInterval::SecondsOnly, 0, "-3" },
    { INT64_MIN, 3, PTimeInterval::SecondsOnly, 0, "-9223372036854775.808" },
    { INT64_MIN, 3, PTimeInterval::IncludeDays, 0, "-106751991167d07:12:55.808" },
  };
  // Failure output names every parameter, since several rows share the same value.
  for (const IntervalText & c : cases)
    EXPECT_EQ(c.expected, Text(PTimeInterval(c.value).AsString(c.decimals, c.format, c.width)))
        << c.value << " decimals " << c.decimals << " format " << c.format << " width " << c.width;
}

TEST(TimeIntervalTest, PrintOnFollowsTheStream)
{
  PTimeInterval interval(90061001);

  std::ostringstream normal;
  // The stream precision becomes the decimal count, so 25:01:01.001 shows two decimals.
  normal << std::setprecision(2) << interval;
  EXPECT_EQ("25:01:01.00", normal.str());

  std::ostringstream days;
  // A negative precision selects the day form, written here with one decimal.
  days << std::setprecision(-1) << interval;
  EXPECT_EQ("1d01:01:01.0", days.str());

  std::ostringstream seconds;
  // Scientific notation selects the seconds-only form: 90061.001 rounded to one decimal.
  seconds << std::scientific << std::setprecision(1) << interval;
  EXPECT_EQ("90061.0", seconds.str());

  // The width both forces fields and pads the text, as for the trace's
  // elapsed-time column.
  std::ostringstream padded;
  // "0:05.123" is eight characters, so the width of 10 adds two leading spaces.
  padded << std::setprecision(3) << std::setw(10) << PTimeInterval(5123) << '|';
  EXPECT_EQ("  0:05.123|", padded.str());
}

TEST(TimeIntervalTest, ReadFrom)
{
  // Fields read right to left as seconds, minutes, hours and days. "1:02:03:04.5" is 86400000 +
  // 7200000 + 180000 + 4500 = 93784500 ms.
  const struct { const char * text; PInt64 expected; } cases[] = {
    { "1:30", 90000 },
    { "2.5", 2500 },
    { "1:02:03:04.5", 93784500 },
    { "-1.5", -1500 },
    { "0.009", 9 },                   // decimal fractions are exact
    { "1.001", 1001 },
    { "1.0009", 1000 },               // finer fractions truncate
    { "5:1:02:03:04", 93784000 },     // leading fields fall away
    { "1:", 60000 },                  // the missing seconds count as 0
  };
  for (const auto & c : cases) {
    std::istringstream strm(c.text);
    // Starts from a nonzero value so a read that leaves the old value in place fails the check.
    PTimeInterval interval(12345);
    strm >> interval;
    EXPECT_EQ(c.expected, interval.GetMilliSeconds()) << c.text;
  }
}

TEST(TimeIntervalTest, ReadFromLeavesTheRestAndReportsMissingNumbers)
{
  // A successful read stops before the space, leaving the following word for the next extraction.
  std::istringstream strm("1:30 rest");
  PTimeInterval interval;
  strm >> interval;
  EXPECT_FALSE(strm.fail());
  std::string rest;
  strm >> rest;
  EXPECT_EQ("rest", rest);

  std::istringstream bad("abc");
  PTimeInterval unread(777);
  bad >> unread;
  // A text with no number sets failbit and clears the interval to 0 rather than keeping 777.
  EXPECT_TRUE(bad.fail());
  EXPECT_EQ(0, unread.GetMilliSeconds());
}

// -------------------------------------------------------------------- times

TEST(TimeTest, NowComesFromTheSystemClock)
{
  // The constructed time must fall between two whole-second clock readings taken around it.
  __time64_t before = _time64(nullptr);
  PTime now;
  __time64_t after = _time64(nullptr);
  EXPECT_GE(now.GetTimeInSeconds(), before);
  EXPECT_LE(now.GetTimeInSeconds(), after);
  EXPECT_GE(now.GetMicrosecond(), 0);
  EXPECT_LE(now.GetMicrosecond(), 999999);
}

TEST(TimeTest, MovingByAnInterval)
{
  // 10.6 s plus 1.5 s is 12.1 s, carrying the microseconds into the seconds.
  PTime base(10, 600000);
  PTime later = base + PTimeInterval(1500);
  EXPECT_EQ(12, later.GetTimeInSeconds());
  EXPECT_EQ(100000, later.GetMicrosecond());

  // 10.2 s minus 1.5 s borrows a second, giving 8.7 s. Adding -1.5 s below gives the same result.
  PTime earlier = PTime(10, 200000) - PTimeInterval(1500);
  EXPECT_EQ(8, earlier.GetTimeInSeconds());
  EXPECT_EQ(700000, earlier.GetMicrosecond());

  PTime back = PTime(10, 200000) + PTimeInterval(-1500);
  EXPECT_EQ(8, back.GetTimeInSeconds());
  EXPECT_EQ(700000, back.GetMicrosecond());

  PTime moved(10, 600000);
  // 600000 µs plus 400 ms is exactly one second, so the microseconds return to 0.
  moved += PTimeInterval(400);
  EXPECT_EQ(11, moved.GetTimeInSeconds());
  EXPECT_EQ(0, moved.GetMicrosecond());

  // Beyond 68 years the seconds are not cut to 32 bits.
  PTime distant = PTime(0) + PTimeInterval(0, 0, 0, 0, 36500);
  // 36500 days is 3153600000 s, which is beyond the signed 32-bit range.
  EXPECT_EQ(36500LL * 86400, distant.GetTimeInSeconds());
}

TEST(TimeTest, DifferenceOfTwoTimes)
{
  EXPECT_EQ(1500, (PTime(12, 100000) - PTime(10, 600000)).GetMilliSeconds());
  EXPECT_EQ(-1500, (PTime(10, 600000) - PTime(12, 100000)).GetMilliSeconds());
  // 999 µs is under a millisecond, so the difference truncates to 0.
  EXPECT_EQ(0, (PTime(5, 999) - PTime(5, 0)).GetMilliSeconds());
  EXPECT_EQ(5000000000000LL, (PTime(5000000000LL) - PTime(0)).GetMilliSeconds());
}

TEST(TimeTest, CompareBySecondsThenMicroseconds)
{
  EXPECT_EQ(LessThan, PTime(10, 999999).Compare(PTime(11, 0)));
  EXPECT_EQ(GreaterThan, PTime(11, 1).Compare(PTime(11, 0)));
  EXPECT_EQ(EqualTo, PTime(11, 5).Compare(PTime(11, 5)));
  EXPECT_EQ(LessThan, PTime(-1).Compare(PTime(0)));
  EXPECT_TRUE(PTime(1) < PTime(2));

  PTime copy(7, 8);
  copy = PTime(9, 10);
  std::unique_ptr<PObject> clone(copy.Clone());
  EXPECT_EQ(EqualTo, clone->Compare(PTime(9, 10)));
  EXPECT_STREQ("PTime", clone->GetClassName());
}

struct PatternCase
{
  const char * format;
  int zone;
  const char * expected;
};

TEST(TimeTest, LetterPatterns)
{
  // 23:31:30 UTC with 123456 µs. A run of u letters gives that many leading microsecond digits, up
  // to all six. "ddd" zero-pads the day to three digits, and a zone of 60 minutes moves the clock
  // past midnight.
  PTime time(FridaySeconds, 123456);
  const PatternCase cases[] = {
    { "yyyy-MM-dd hh:mm:ss", 0, "2009-02-13 23:31:30" },
    { "yy/M/d", 0, "09/2/13" },
    { "y", 0, "09" },
    { "yyyyy", 0, "2009" },
    { "ddd", 0, "013" },
    { "u|uu|uuu|uuuu|uuuuu", 0, "1|12|123|123456|123456" },
    { "MMME wwwe", 0, "Feb Fri" },
    { "hh:mm", 60, "00:31" },               // next day in UTC+1
    { "h\\h", 0, "23h" },                   // a backslash copies the next character
    { "\\a h", 0, "a 11" },                 // an escaped a still selects the 12-hour clock
    { "T x,;", 0, "T x,;" },
    { "ss\\", 0, "30" },                    // a lone final backslash writes nothing
    { "\\\\", 0, "\\" },
    { "z", 0, "GMT" },
    { "Z", 0, "Z" },
    { "zZzZ", 0, "GMT" },
    { "Zz", 0, "Z" },
    { "z", 60, "+0100" },
    { "Z", -330, "-0530" },
    { "z", 754, "+1234" },
    { "yyyyMMddThhmmssZ", 60, "20090214T003130+0100" },
  };
  for (const PatternCase & c : cases)
    EXPECT_EQ(c.expected, Text(time.AsString(c.format, c.zone))) << c.format << " zone " << c.zone;

  // The epoch seen at UTC+1 is 01:00 on the first day.
  EXPECT_EQ("19700101T010000+0100", Text(PTime(0).AsString("yyyyMMddThhmmssZ", 60)));
  EXPECT_EQ("2009-02-13", Text(time.AsString(PString("yyyy-MM-dd"), 0)));
}

TEST(TimeTest, TwelveHourClockShowsMidnightAndNoonAsTwelve)
{
  // Skipped unless the English US locale is active, since the AM and PM markers come from the
  // locale.
  SKIP_UNLESS_ENGLISH_US_LOCALE();
  const struct { PInt64 seconds; const char * expected; } cases[] = {
    { 0, "12:00 AM" }, { 3600, "1:00 AM" }, { 12 * 3600, "12:00 PM" }, { 13 * 3600, "1:00 PM" },
  };
  for (const auto & c : cases)
    EXPECT_EQ(c.expected, Text(PTime(c.seconds).AsString("h:mm a", 0))) << c.seconds;
  // Doubled h keeps the 24-hour clock, so 13:00 prints as 13.
  EXPECT_EQ("13", Text(PTime(13 * 3600).AsString("hh", 0)));
}

TEST(TimeTest, LocaleNamesInPatterns)
{
  SKIP_UNLESS_ENGLISH_US_LOCALE();
  PTime time(FridaySeconds);
  EXPECT_EQ("Feb February Fri Friday Fri", Text(time.AsString("MMM MMMM www wwww w", 0)));
  // The English form is only MMM followed by E.
  EXPECT_EQ("FebruaryE", Text(time.AsString("MMMME", 0)));
  // 23:31 on the 12-hour clock is 11:31 PM.
  EXPECT_EQ("13 11:31 PM", Text(time.AsString("d h:mm a", 0)));
}

TEST(TimeTest, UnrepresentableInstantsPrintZeroFields)
{
  const char * format = "yyyy-MM-dd hh:mm:ss wwwe z";
  // Before 1970, after 3000-12-31 23:59:59, and an overflowing zone shift.
  EXPECT_EQ("1900-01-00 00:00:00 Sun -0500", Text(PTime(0).AsString(format, -300)));
  EXPECT_EQ("1900-01-00 00:00:00 Sun GMT", Text(PTime(32535216000LL).AsString(format, 0)));
  EXPECT_EQ("3000-12-31 23:59:59 Wed GMT", Text(PTime(32535215999LL).AsString(format, 0)));
  EXPECT_EQ("1900-01-00 00:00:00 Sun +0100", Text(PTime(INT64_MAX).AsString(format, 60)));
  EXPECT_EQ("Sun, 00 Jan 1900 00:00:00 GMT", Text(PTime(-1).AsString(PTime::RFC1123, 0)));
}

TEST(TimeTest, PredefinedFormats)
{
  EXPECT_EQ("Thu, 01 Jan 1970 00:00:00 GMT", Text(PTime(0).AsString(PTime::RFC1123, PTime::UTC)));
  // At -300 minutes, 23:31:30 UTC becomes 18:31:30 with offset -0500.
  EXPECT_EQ("Fri, 13 Feb 2009 18:31:30 -0500", Text(PTime(FridaySeconds).AsString(PTime::RFC1123, -300)));

  // Kinds 1 and 2 always use the local zone; others use the given one.
  int local = PTime::LocalZoneOffset();
  PTime time(FridaySeconds, 987000);
  EXPECT_EQ(Text(time.AsString("yyyyMMddThhmmssZ", local)), Text(time.AsString(PTime::ShortISO8601, 0)));
  EXPECT_EQ(Text(time.AsString("yyyy-MM-dd T hh:mm:ss Z", local)), Text(time.AsString(PTime::LongISO8601, 600)));
  EXPECT_EQ(Text(time.AsString(PTime::RFC1123, local)), Text(time.AsString(PTime::RFC1123, PTime::Local)));

  // PrintOn writes milliseconds in the local zone.
  std::ostringstream printed;
  printed << time;
  EXPECT_EQ(Text(time.AsString("yyyy-MM-dd T hh:mm:ss.uuu Z", local)), printed.str());

  // Kinds outside the table, including NumTimeStrings, 99 and -1, give this prefix followed by the
  // long ISO form.
  std::string invalid = "Invalid format : " + Text(time.AsString(PTime::LongISO8601));
  EXPECT_EQ(invalid, Text(time.AsString(PTime::NumTimeStrings, 0)));
  EXPECT_EQ(invalid, Text(time.AsString(99, 0)));
  EXPECT_EQ(invalid, Text(time.AsString(-1, 0)));
}

TEST(TimeTest, LocaleFormatsForEnglishUS)
{
  SKIP_UNLESS_ENGLISH_US_LOCALE();
  PTime time(FridaySeconds);
  const struct { int kind; const char * expected; } cases[] = {
    { PTime::LongDateTime, "11:31:30PM Friday February 13, 2009 GMT" },
    { PTime::LongDate, "Friday February 13, 2009 GMT" },
    { PTime::LongTime, "11:31:30PM GMT" },
    { PTime::MediumDateTime, "11:31PM Fri Feb 13, 09 GMT" },
    { PTime::MediumDate, "Fri Feb 13, 09 GMT" },
    { PTime::ShortDateTime, "11:31PM 02/13/09 GMT" },
    { PTime::ShortDate, "02/13/09 GMT" },
    { PTime::ShortTime, "11:31PM GMT" },
  };
  for (const auto & c : cases)
    EXPECT_EQ(c.expected, Text(time.AsString(c.kind, 0))) << c.kind;

  // In the local zone no zone is written.
  int local = PTime::LocalZoneOffset();
  // Asking for the Local zone drops the zone suffix that the table rows carry.
  EXPECT_EQ(Text(time.AsString("wwww MMMM d, yyyy", local)), Text(time.AsString(PTime::LongDate, PTime::Local)));
}

TEST(TimeTest, LocaleQueriesForEnglishUS)
{
  SKIP_UNLESS_ENGLISH_US_LOCALE();
  // Day indexes start at 0 for Sunday, and the short names are the first three letters. Months
  // start at 1.
  const char * days[7] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
  for (int day = 0; day < 7; ++day) {
    EXPECT_EQ(days[day], Text(PTime::LocaleDayName(day, false)));
    EXPECT_EQ(std::string(days[day], 3), Text(PTime::LocaleDayName(day, true)));
  }
  EXPECT_EQ("December", Text(PTime::LocaleMonthName(12, false)));
  EXPECT_EQ("Sep", Text(PTime::LocaleMonthName(9, true)));

  // Out of range gives no text rather than another locale item.
  EXPECT_EQ("", Text(PTime::LocaleMonthName(0, false)));
  EXPECT_EQ("", Text(PTime::LocaleMonthName(13, true)));
  EXPECT_EQ("", Text(PTime::LocaleDayName(7, true)));
  EXPECT_EQ("", Text(PTime::LocaleDayName(-1, false)));
}

TEST(TimeTest, LocalZoneOffsetMatchesTheDaylightState)
{
  // The offset for the current daylight flag equals the offset chosen automatically.
  EXPECT_EQ(PTime::LocalZoneOffset(PTime::IsDaylightSavingNow()), PTime::LocalZoneOffset());
}

TEST(TimeTest, DayOfYearInTheLocalZone)
{
  {
    // The helper sets the runtime zone for this block only. Days of the year count from 0, so 13
    // February is 31 + 12 = 43, and the last day of leap-year 2024 is 365.
    ScopedRuntimeZone zone("UTC0");
    EXPECT_EQ(0, PTime(1704067200).GetDayOfYear());        // 2024-01-01 00:00
    EXPECT_EQ(365, PTime(1735689599).GetDayOfYear());      // 2024-12-31 23:59:59, a leap year
    EXPECT_EQ(43, PTime(1707782400).GetDayOfYear());       // 2024-02-13
  }
  {
    ScopedRuntimeZone zone("EST5EDT");
    // Midnight UTC is 19:00 on the previous day five hours west, and 2023 has 365 days, so the day
    // is 364.
    EXPECT_EQ(364, PTime(1704067200).GetDayOfYear());      // still 2023-12-31 in New York
  }
}

TEST(TimeTest, TextConstructorReadsDateText)
{
  PTime epoch(PString("Thu, 01 Jan 1970 00:00:00 GMT"));
  EXPECT_EQ(0, epoch.GetTimeInSeconds());
  EXPECT_EQ(0, epoch.GetMicrosecond());

  PTime rejected(PString("no date here"));
  // Text that cannot be parsed gives -1 seconds and 0 microseconds.
  EXPECT_EQ(-1, rejected.GetTimeInSeconds());
  EXPECT_EQ(0, rejected.GetMicrosecond());
}

TEST(TimeTest, ReadFromStopsAtTheEndOfTheLine)
{
  // Each read skips leading spaces and consumes one line. 820454400 is the first second of 1996 in
  // UTC, and the second line is one day (86400 s) later.
  std::istringstream strm("  1 Jan 1996 GMT\n2 Jan 1996 GMT\nnonsense");
  PTime first, second, third;
  strm >> first;
  EXPECT_FALSE(strm.fail());
  strm >> second;
  EXPECT_EQ(820454400, first.GetTimeInSeconds());
  EXPECT_EQ(820540800, second.GetTimeInSeconds());

  strm >> third;
  // An unparsable line gives -1 seconds and sets failbit on the stream.
  EXPECT_EQ(-1, third.GetTimeInSeconds());
  EXPECT_TRUE(strm.fail());
}

TEST(TimeTest, RFC1123TextReadsBackInEveryZone)
{
  PTime time(FridaySeconds);
  // The RFC 1123 text carries its zone, so parsing it recovers the same second whatever zone was
  // printed.
  for (int zone : { 0, 60, -300, 330, -720, 840, int(PTime::Local) }) {
    PTime back(time.AsString(PTime::RFC1123, zone));
    EXPECT_EQ(FridaySeconds, back.GetTimeInSeconds()) << zone;
  }
}

// Local texts: these rely on the C runtime (local calendar) and the system
// (GetTimeZoneInformation) agreeing on the local zone. They do on Windows and
// under Wine with TZ unset (plain ctest) or a POSIX text with three-letter
// names such as EST5EDT; Wine's C runtime misreads other TZ texts and inverts
// the daylight rules of southern-hemisphere zones.
TEST(TimeTest, LocalTextReadsAsLocalTime)
{
  // Text without a zone is read as local time, so local calendar fields return 2024 (tm_year 124),
  // July (tm_mon 6 counts from 0) and 10:00.
  PTime time(PString("1 Jul 2024 10:00"));
  struct tm fields;
  ASSERT_TRUE(PTimeToLocalCalendar(time.GetTimeInSeconds(), fields));
  EXPECT_EQ(124, fields.tm_year);
  EXPECT_EQ(6, fields.tm_mon);
  EXPECT_EQ(1, fields.tm_mday);
  EXPECT_EQ(10, fields.tm_hour);
  EXPECT_EQ(0, fields.tm_min);
}

TEST(TimeTest, PrintedTimeReadsBackToTheSecond)
{
  PTime now;
  // Cut to whole seconds so the printed text, whose milliseconds are zero, reads back to an equal
  // second.
  PTime whole(now.GetTimeInSeconds());
  PStringStream printed;
  printed << whole;
  PTime back(printed);
  EXPECT_EQ(whole.GetTimeInSeconds(), back.GetTimeInSeconds()) << static_cast<const char *>(printed);
}

} // namespace
