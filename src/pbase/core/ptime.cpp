/*
 * Converts between instants, held as seconds since 1970 plus microseconds, and text on Windows.
 * The current time comes from the system clock, and arithmetic saturates the seconds while
 * Normalise keeps the microseconds within 0..999999. AsString turns the predefined kinds into
 * letter patterns, building the locale kinds in LocaleFormat. It then shifts the instant by the
 * zone, breaks it into UTC calendar fields and lets PatternWriter write each field. The locale
 * helpers read the user's default locale on every call, and reading text is handed to ParseDate
 * with the local date as defaults.
 */
#include "pbase/core/ptime.h"

#include "pbase/core/string/sstream.h"

#include "pbase/core/platform.h"

#include <cstring>
#include <iomanip>

namespace {

// 3000-12-31 23:59:59 UTC, the last instant the C runtime's 64-bit
// conversions accept on Windows.
constexpr PInt64 LastCalendarSecond = 32535215999LL;

// Seconds from 1601-01-01 (the system clock's origin) to 1970-01-01.
constexpr PInt64 FileTimeEpochOffset = 11644473600LL;

// Used by "MMME" and "wwwe" whatever the locale, indexed by tm_mon 0..11 and tm_wday 0..6.
const char * const EnglishMonthNames[12] = {
  "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"
};

const char * const EnglishDayNames[7] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };

// Shared by the LongISO8601 kind and the text for an unknown kind.
const char * const LongISO8601Format = "yyyy-MM-dd T hh:mm:ss Z";

// One item of the user's default locale as text (empty when it cannot be had).
PString GetLocaleText(LCTYPE item)
{
  char buffer[100] = "";
  // The size passed is one less than the buffer, so its last byte keeps the terminator from the
  // initialiser. A zero return means failure, and the buffer is then reset to empty.
  if (GetLocaleInfoA(GetUserDefaultLCID(), item, buffer, 99) <= 0)
    buffer[0] = '\0';
  return PString(buffer);
}

// Microseconds brought into 0..999999, the seconds carrying the difference.
void Normalise(PInt64 & seconds, PInt64 microseconds, long & result)
{
  // Division truncates toward zero. For seconds 10 and -1500000 microseconds, the carry is -1 and
  // the remainder -500000, which the fix-up turns into 500000 and -2, giving 8 seconds and 500000.
  PInt64 carry = microseconds / 1000000;
  microseconds %= 1000000;
  if (microseconds < 0) {
    microseconds += 1000000;
    --carry;
  }
  seconds = PSaturatingAdd(seconds, carry);
  result = static_cast<long>(microseconds);
}

// Locale format text for predefined kinds 3 to 10.
PString LocaleFormat(int kind, bool withZone)
{
  PString format;

  bool hasTime = kind == PTime::LongDateTime || kind == PTime::LongTime || kind == PTime::MediumDateTime ||
                 kind == PTime::ShortDateTime || kind == PTime::ShortTime;
  if (hasTime) {
    bool twelveHour = PTime::LocaleUses12Hour();
    PString separator = PTime::LocaleTimeSeparator();
    // With a 24-hour clock the hour becomes "hh" and with a 12-hour clock "h"; a ":" separator
    // gives "hh:mm:ss" or "h:mm:ssa" for the long kinds.
    if (!twelveHour)
      format += "h";
    format += "h" + separator + "mm";
    if (kind == PTime::LongDateTime || kind == PTime::LongTime)
      format += separator + "ss";
    if (twelveHour)
      format += "a";
  }

  if (kind == PTime::LongDateTime || kind == PTime::MediumDateTime || kind == PTime::ShortDateTime)
    format += " ";

  int order = PTime::LocaleDateOrder();
  bool knownOrder = order >= PTime::MonthDayYear && order <= PTime::YearMonthDay;
  // A date order outside 0..2 matches no case, so no date part is added. The time-only kinds 5 and
  // 10 also match none.
  switch (knownOrder ? kind : -1) {
    case PTime::LongDateTime:
    case PTime::LongDate: {
      static const char * const forms[3] = { "MMMM d, yyyy", "d MMMM yyyy", "yyyy MMMM d" };
      format += PString("wwww ") + forms[order];
      break;
    }
    case PTime::MediumDateTime:
    case PTime::MediumDate: {
      static const char * const forms[3] = { "MMM d, yy", "d MMM yy", "yy MMM d" };
      format += PString("www ") + forms[order];
      break;
    }
    case PTime::ShortDateTime:
    case PTime::ShortDate: {
      PString separator = PTime::LocaleDateSeparator();
      static const char * const fields[3][3] = {
        { "MM", "dd", "yy" }, { "dd", "MM", "yy" }, { "yy", "MM", "dd" }
      };
      // Order 1 with a "/" separator gives "dd/MM/yy".
      format += fields[order][0] + separator + fields[order][1] + separator + fields[order][2];
      break;
    }
  }

  // AsString asks for the zone exactly when it was given a zone other than Local.
  if (withZone)
    format += " z";
  return format;
}

// Writes the fields of a letter pattern for one set of calendar fields.
class PatternWriter
{
  public:
    PatternWriter(std::ostream & strm, const struct tm & fields, long microseconds, int zone, bool twelveHour)
      : strm(strm), fields(fields), microseconds(microseconds), zone(zone), twelveHour(twelveHour) { }

    // Writes the field starting at pos: the letter with all the same letters
    // after it (a run of z and Z together for the zone). Answers how many
    // format characters it took, 0 for a character that starts no field.
    size_t WriteField(const char * pos)
    {
      char c = *pos;
      if (c == 'z' || c == 'Z') {
        WriteZone(c == 'Z');
        // Any mix of z and Z right after this one is taken with it, so "zZ" writes the zone once.
        return std::strspn(pos, "zZ");
      }

      int count = 1;
      while (pos[count] == c)
        ++count;
      char next = pos[count];

      switch (c) {
        case 'y':
          if (count <= 2)
            Number(2, (fields.tm_year + 1900) % 100);
          else
            Number(4, fields.tm_year + 1900);
          break;
        case 'M':
          if (count <= 2)
            Number(count, fields.tm_mon + 1);
          else if (count == 3 && next == 'E') {
            strm << EnglishMonthNames[fields.tm_mon];
            return count + 1;
          }
          else
            Text(PTime::LocaleMonthName(fields.tm_mon + 1, count == 3));
          break;
        case 'd':
          Number(count, fields.tm_mday);
          break;
        case 'h':
          // The 12-hour mapping sends hour 0 to 12, 12 to 12 and 13 to 1.
          Number(count, twelveHour ? (fields.tm_hour + 11) % 12 + 1 : fields.tm_hour);
          break;
        case 'm':
          Number(count, fields.tm_min);
          break;
        case 's':
          Number(count, fields.tm_sec);
          break;
        case 'u':
          WriteFraction(count);
          break;
        case 'w':
          if (count == 3 && next == 'e') {
            strm << EnglishDayNames[fields.tm_wday];
            return count + 1;
          }
          // "w" to "www" give the abbreviated day name and "wwww" or longer the full one.
          Text(PTime::LocaleDayName(fields.tm_wday, count <= 3));
          break;
        case 'a':
          Text(fields.tm_hour >= 12 ? PTime::LocalePmText() : PTime::LocaleAmText());
          break;
        default:
          return 0;
      }
      return count;
    }

  private:
    // The zone once: +hhmm or -hhmm, or for UTC "Z" or "GMT".
    void WriteZone(bool startsWithCapital)
    {
      if (zone == 0) {
        strm << (startsWithCapital ? "Z" : "GMT");
        return;
      }
      // Widening before negating keeps the magnitude exact for any int. For zone -330 the output
      // is "-0530".
      PInt64 magnitude = zone < 0 ? -static_cast<PInt64>(zone) : zone;
      strm << (zone < 0 ? '-' : '+');
      Number(2, magnitude / 60);
      Number(2, magnitude % 60);
    }

    // Zero padding comes from the fill character that AsString sets on the stream.
    void Number(int width, PInt64 value) { strm << std::setw(width) << value; }
    void Text(const PString & text) { strm << static_cast<const char *>(text); }

    void WriteFraction(int count)
    {
      switch (count) {
        case 1:
          // For 123456 microseconds, "u" writes 1, "uu" 12, "uuu" 123 and four or more writes
          // 123456.
          strm << microseconds / 100000;
          break;
        case 2:
          Number(2, microseconds / 10000);
          break;
        case 3:
          Number(3, microseconds / 1000);
          break;
        default:
          Number(6, microseconds);
      }
    }

    std::ostream & strm;
    const struct tm & fields;
    long microseconds;
    int zone;
    bool twelveHour;
};

bool ConvertCalendar(PInt64 seconds, struct tm & fields, errno_t (*convert)(struct tm *, const __time64_t *))
{
  __time64_t value = seconds;
  // The range is checked before the runtime is called, so instants before 1970 or after
  // LastCalendarSecond fail without it.
  if (seconds >= 0 && seconds <= LastCalendarSecond && convert(&fields, &value) == 0)
    return true;
  std::memset(&fields, 0, sizeof(fields));
  return false;
}

}


bool PTimeToUtcCalendar(PInt64 seconds, struct tm & fields)
{
  return ConvertCalendar(seconds, fields, _gmtime64_s);
}

bool PTimeToLocalCalendar(PInt64 seconds, struct tm & fields)
{
  return ConvertCalendar(seconds, fields, _localtime64_s);
}


PTime::PTime()
{
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  PUInt64 count = (static_cast<PUInt64>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // FILETIME counts 100-nanosecond units since 1601. Dividing by 10^7 gives seconds and the
  // remainder divided by 10 gives microseconds, so a remainder of 1234567 becomes 123456.
  seconds = static_cast<PInt64>(count / 10000000) - FileTimeEpochOffset;
  microseconds = static_cast<long>((count % 10000000) / 10);
}

PTime::PTime(const PString & text)
  : seconds(-1)
  , microseconds(0)
{
  PStringStream strm(text);
  ReadFrom(strm);
}

PTime & PTime::operator=(const PTime & other)
{
  seconds = other.seconds;
  microseconds = other.microseconds;
  return *this;
}

Comparison PTime::Compare(const PObject & obj) const
{
  const PTime * other = dynamic_cast<const PTime *>(&obj);
  // An object that is not a PTime is ordered by the base class.
  if (other == nullptr)
    return PObject::Compare(obj);
  if (seconds != other->seconds)
    return seconds < other->seconds ? LessThan : GreaterThan;
  // Comparing the microseconds second only orders correctly while they stay within 0..999999.
  if (microseconds != other->microseconds)
    return microseconds < other->microseconds ? LessThan : GreaterThan;
  return EqualTo;
}

void PTime::PrintOn(std::ostream & strm) const
{
  strm << static_cast<const char *>(AsString("yyyy-MM-dd T hh:mm:ss.uuu Z", Local));
}

void PTime::ReadFrom(std::istream & strm)
{
  strm >> std::ws;
  microseconds = 0;

  struct tm defaults;
  // Out-of-range instants leave defaults zeroed, since the conversion clears the fields on
  // failure.
  PTimeToLocalCalendar(PTime().seconds, defaults);

  // The standard offset: the parser adds the daylight hour itself for the
  // instants that fall in daylight time.
  seconds = ParseDate(strm, defaults, LocalZoneOffset(false));
  if (seconds == -1)
    strm.setstate(std::ios::failbit);
}

PObject * PTime::Clone() const
{
  return new PTime(seconds, microseconds);
}

int PTime::GetDayOfYear() const
{
  struct tm fields;
  PTimeToLocalCalendar(seconds, fields);
  // A conversion that fails leaves zeroed fields, which makes this 0.
  return fields.tm_yday;
}

PTime PTime::operator+(const PTimeInterval & interval) const
{
  PTime result(*this);
  result += interval;
  return result;
}

PTime & PTime::operator+=(const PTimeInterval & interval)
{
  PInt64 milliseconds = interval.GetMilliSeconds();
  seconds = PSaturatingAdd(seconds, milliseconds / 1000);
  // With 700000 microseconds and 1500 ms, the seconds gain 1 and Normalise turns 1200000 into one
  // more second plus 200000.
  Normalise(seconds, microseconds + (milliseconds % 1000) * 1000, microseconds);
  return *this;
}

PTime PTime::operator-(const PTimeInterval & interval) const
{
  PTime result(*this);
  PInt64 milliseconds = interval.GetMilliSeconds();
  result.seconds = PSaturatingSubtract(seconds, milliseconds / 1000);
  Normalise(result.seconds, microseconds - (milliseconds % 1000) * 1000, result.microseconds);
  return result;
}

PTimeInterval PTime::operator-(const PTime & other) const
{
  PInt64 wholeSeconds = PSaturatingSubtract(seconds, other.seconds);
  long fraction;
  // From 5.2 s subtract 3.7 s: the whole seconds are 2 and the microsecond difference is -500000,
  // which normalises to 1 s and 500000. The result is 1500 ms, and anything under a millisecond is
  // dropped.
  Normalise(wholeSeconds, static_cast<PInt64>(microseconds) - other.microseconds, fraction);
  return PTimeInterval(PSaturatingAdd(PSaturatingMultiply(wholeSeconds, 1000), fraction / 1000));
}

PString PTime::AsString(int formatKind, int zone) const
{
  switch (formatKind) {
    case RFC1123:
      return AsString("wwwe, dd MMME yyyy hh:mm:ss z", zone);
    case ShortISO8601:
      // Both ISO kinds ignore the zone argument.
      return AsString("yyyyMMddThhmmssZ", Local);
    case LongISO8601:
      return AsString(LongISO8601Format, Local);
  }
  // Only kinds 3 to 10 reach LocaleFormat.
  if (formatKind > LongISO8601 && formatKind < NumTimeStrings)
    return AsString(LocaleFormat(formatKind, zone != Local), zone);
  return "Invalid format : " + AsString(LongISO8601Format, Local);
}

PString PTime::AsString(const PString & format, int zone) const
{
  return AsString(static_cast<const char *>(format), zone);
}

PString PTime::AsString(const char * format, int zone) const
{
  if (format == nullptr)
    format = "";
  if (zone == Local)
    zone = LocalZoneOffset();

  struct tm fields;
  PInt64 shifted;
  // Adding the zone and reading UTC fields gives the wall clock of that zone; with zone 60,
  // instant 0 reads 01:00. On overflow or out of range the fields stay zero and print as
  // 1900-01-00 00:00:00.
  if (__builtin_add_overflow(seconds, static_cast<PInt64>(zone) * 60, &shifted) ||
      !PTimeToUtcCalendar(shifted, fields))
    std::memset(&fields, 0, sizeof(fields));

  PStringStream str;
  str.fill('0');
  // The 12-hour clock is chosen by any 'a' in the format text, wherever it stands.
  PatternWriter writer(str, fields, microseconds, zone, std::strchr(format, 'a') != nullptr);

  const char * pos = format;
  while (*pos != '\0') {
    char c = *pos;
    if (c == '\\') {
      // A lone backslash at the end writes nothing.
      if (pos[1] != '\0')
        str << pos[1];
      pos += pos[1] != '\0' ? 2 : 1;
      continue;
    }

    size_t taken = writer.WriteField(pos);
    if (taken > 0)
      pos += taken;
    else {
      // Characters that start no field, such as "T", "-", ":" and spaces, are copied unchanged.
      str << c;
      ++pos;
    }
  }
  return str;
}

PString PTime::LocaleTimeSeparator()
{
  return GetLocaleText(LOCALE_STIME);
}

bool PTime::LocaleUses12Hour()
{
  // The platform reports "0" for a 12-hour clock and "1" for a 24-hour one.
  return GetLocaleText(LOCALE_ITIME)[0] == '0';
}

PString PTime::LocaleAmText()
{
  return GetLocaleText(LOCALE_S1159);
}

PString PTime::LocalePmText()
{
  return GetLocaleText(LOCALE_S2359);
}

PString PTime::LocaleDayName(int dayOfWeek, bool abbreviated)
{
  if (dayOfWeek < 0 || dayOfWeek > 6)
    return PString();
  // The platform's lists start on Monday.
  LCTYPE first = abbreviated ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1;
  // Sunday 0 maps to the seventh entry and Monday 1 to the first.
  return GetLocaleText(first + (dayOfWeek + 6) % 7);
}

PString PTime::LocaleMonthName(int month, bool abbreviated)
{
  if (month < 1 || month > 12)
    return PString();
  LCTYPE first = abbreviated ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1;
  return GetLocaleText(first + month - 1);
}

PString PTime::LocaleDateSeparator()
{
  return GetLocaleText(LOCALE_SDATE);
}

int PTime::LocaleDateOrder()
{
  // The digit 0, 1 or 2 matches the DateOrder values; any other text gives a number outside them.
  return GetLocaleText(LOCALE_IDATE)[0] - '0';
}

bool PTime::IsDaylightSavingNow()
{
  TIME_ZONE_INFORMATION info = {};
  return GetTimeZoneInformation(&info) == TIME_ZONE_ID_DAYLIGHT;
}

int PTime::LocalZoneOffset(bool inDaylightSaving)
{
  TIME_ZONE_INFORMATION info = {};
  GetTimeZoneInformation(&info);
  // Bias is the number of minutes that added to local time gives UTC, so it is negated. With Bias
  // -60 and DaylightBias -60, standard time gives 60 and daylight time 120.
  return inDaylightSaving ? -(info.Bias + info.DaylightBias) : -info.Bias;
}

int PTime::LocalZoneOffset()
{
  TIME_ZONE_INFORMATION info = {};
  bool daylight = GetTimeZoneInformation(&info) == TIME_ZONE_ID_DAYLIGHT;
  return daylight ? -(info.Bias + info.DaylightBias) : -info.Bias;
}
