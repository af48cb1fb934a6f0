// An absolute time with microsecond resolution, its text forms through a
// letter-pattern formatter, and the locale and time-zone queries they use.
#pragma once

#include "pbase/core/timeinterval.h"

#include <ctime>

class PTime : public PObject
{
  PCLASSINFO(PTime, PObject)

  public:
    // Zones are signed minutes east of UTC; Local stands for the local zone
    // in force at the moment of use.
    enum TimeZone
    {
      UTC = 0,
      GMT = UTC,
      Local = 9999
    };

    // Predefined format kinds of AsString.
    enum TimeFormat
    {
      RFC1123 = 0,        // "wwwe, dd MMME yyyy hh:mm:ss z", given zone
      ShortISO8601 = 1,   // "yyyyMMddThhmmssZ", always local
      LongISO8601 = 2,    // "yyyy-MM-dd T hh:mm:ss Z", always local
      LongDateTime = 3,   // kinds 3 to 10 follow the user's locale
      LongDate = 4,
      LongTime = 5,
      MediumDateTime = 6,
      MediumDate = 7,
      ShortDateTime = 8,
      ShortDate = 9,
      ShortTime = 10,
      NumTimeStrings = 11
    };

    // Date orders of the locale.
    enum DateOrder
    {
      MonthDayYear = 0,
      DayMonthYear = 1,
      YearMonthDay = 2
    };

    // The current time.
    PTime();

    // Stored unchanged; PTime(0) is the zero time (1970-01-01 00:00:00 UTC).
    PTime(PInt64 seconds, long microseconds = 0) : seconds(seconds), microseconds(microseconds) { }

    // Free date text read with ReadFrom; seconds -1 when it is rejected.
    explicit PTime(const PString & text);

    PTime(const PTime & other) : PObject(other), seconds(other.seconds), microseconds(other.microseconds) { }
    PTime & operator=(const PTime & other);

    // Object operations
    Comparison Compare(const PObject & obj) const override;

    // "yyyy-MM-dd T hh:mm:ss.uuu Z" in the local zone.
    void PrintOn(std::ostream & strm) const override;

    // Skips white space and parses date text with the current local date as
    // default and the local standard zone; seconds -1 when rejected, and
    // the stream's fail state is then set.
    void ReadFrom(std::istream & strm) override;

    PObject * Clone() const override;

    PInt64 GetTimeInSeconds() const { return seconds; }
    long GetMicrosecond() const { return microseconds; }

    // Day of the year in the local zone, 0 for 1 January.
    int GetDayOfYear() const;

    // Moving by an interval keeps the microseconds within 0..999999.
    PTime operator+(const PTimeInterval & interval) const;
    PTime & operator+=(const PTimeInterval & interval);
    PTime operator-(const PTimeInterval & interval) const;
    PTimeInterval operator-(const PTime & other) const;

    // Text of a predefined format kind; kinds outside 0..10 give
    // "Invalid format : " and the LongISO8601 text.
    PString AsString(int formatKind = RFC1123, int zone = Local) const;

    // Text of a letter pattern, in the zone (minutes east of UTC, or Local).
    PString AsString(const char * format, int zone = Local) const;
    PString AsString(const PString & format, int zone = Local) const;

    // Locale and zone queries; each asks the platform anew.
    static PString LocaleTimeSeparator();
    static bool LocaleUses12Hour();
    static PString LocaleAmText();
    static PString LocalePmText();
    static PString LocaleDayName(int dayOfWeek, bool abbreviated);   // 0 Sunday .. 6 Saturday
    static PString LocaleMonthName(int month, bool abbreviated);     // 1 .. 12
    static PString LocaleDateSeparator();
    static int LocaleDateOrder();
    static bool IsDaylightSavingNow();

    // Minutes east of UTC of the local zone in daylight or standard time,
    // and of whichever of the two is in force now.
    static int LocalZoneOffset(bool inDaylightSaving);
    static int LocalZoneOffset();

    // Parses free date text from the stream (see dateparse.h). The defaults
    // give the date (day, month 0..11, years since 1900) and the time of day
    // used when the text leaves them out; zone in minutes east of UTC.
    // Answers seconds since 1970, or -1 when the text is rejected.
    static PInt64 ParseDate(std::istream & strm, const struct tm & defaults, int zone);

    class DateLexer;
    class DateGrammar;

  protected:
    PInt64 seconds;      // since 1970-01-01 00:00:00 UTC
    long microseconds;   // 0..999999
};


// Calendar conversions over the 64-bit C runtime. They cover the instants
// from 1970-01-01 00:00:00 to 3000-12-31 23:59:59 UTC on every platform; an
// instant outside that range, or a conversion the runtime refuses, gives
// false and a zeroed calendar.
bool PTimeToUtcCalendar(PInt64 seconds, struct tm & fields);
bool PTimeToLocalCalendar(PInt64 seconds, struct tm & fields);
