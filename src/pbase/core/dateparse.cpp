/*
 * Parses free-form date and time text from a stream into seconds since 1970, or -1 on failure.
 * DateLexer reads characters straight from the stream buffer and turns them into tokens. Numbers
 * are classed by digit count, words are looked up in the month, weekday, zone, unit and relative
 * tables and then in the locale's names, and other characters pass through as single-character
 * tokens. DateGrammar matches items against its current token, look: times, dates, zones, weekdays
 * and relative amounts. It stores each item in its fields and keeps a count per kind. Result
 * rejects repeated or absent items, converts the absolute part, then adds relative seconds, months
 * and the weekday offset in that order.
 */
#include "pbase/core/dateparse.h"

#include "pbase/core/string/ascii.h"

#include <climits>
#include <cstring>

typedef PTime::DateLexer Lexer;
typedef PTime::DateGrammar Grammar;

namespace {

// sbumpc and sputbackc both report end or failure with this value.
const int EndOfText = std::char_traits<char>::eof();

// The meaning of value depends on the table: month 1-12, weekday with Sunday as 0, minutes west of
// UTC for zones, a unit's size, or a count.
struct DateWord
{
  const char * name;
  Lexer::TokenKind kind;
  PInt64 value;
};

// Months first, then weekdays; searched in this order.
const DateWord MonthAndDayWords[] = {
  { "january", Lexer::TokMonthName, 1 },   { "february", Lexer::TokMonthName, 2 },
  { "march", Lexer::TokMonthName, 3 },     { "april", Lexer::TokMonthName, 4 },
  { "may", Lexer::TokMonthName, 5 },       { "june", Lexer::TokMonthName, 6 },
  { "july", Lexer::TokMonthName, 7 },      { "august", Lexer::TokMonthName, 8 },
  { "september", Lexer::TokMonthName, 9 }, { "sept", Lexer::TokMonthName, 9 },
  { "october", Lexer::TokMonthName, 10 },  { "november", Lexer::TokMonthName, 11 },
  { "december", Lexer::TokMonthName, 12 },
  { "sunday", Lexer::TokDayName, 0 },      { "monday", Lexer::TokDayName, 1 },
  { "tuesday", Lexer::TokDayName, 2 },     { "tues", Lexer::TokDayName, 2 },
  { "wednesday", Lexer::TokDayName, 3 },   { "wednes", Lexer::TokDayName, 3 },
  { "thursday", Lexer::TokDayName, 4 },    { "thur", Lexer::TokDayName, 4 },
  { "thurs", Lexer::TokDayName, 4 },       { "friday", Lexer::TokDayName, 5 },
  { "saturday", Lexer::TokDayName, 6 },
};

// Standard-time zones, then daylight zones; minutes west of UTC.
const DateWord ZoneWords[] = {
  { "gmt", Lexer::TokZone, 0 },      { "ut", Lexer::TokZone, 0 },       { "utc", Lexer::TokZone, 0 },
  { "wet", Lexer::TokZone, 0 },      { "wat", Lexer::TokZone, 60 },     { "at", Lexer::TokZone, 120 },
  { "ast", Lexer::TokZone, 240 },    { "est", Lexer::TokZone, 300 },    { "cst", Lexer::TokZone, 360 },
  { "mst", Lexer::TokZone, 420 },    { "pst", Lexer::TokZone, 480 },    { "yst", Lexer::TokZone, 540 },
  { "hst", Lexer::TokZone, 600 },    { "cat", Lexer::TokZone, 600 },    { "ahst", Lexer::TokZone, 600 },
  { "nt", Lexer::TokZone, 660 },     { "idlw", Lexer::TokZone, 720 },   { "cet", Lexer::TokZone, -60 },
  { "met", Lexer::TokZone, -60 },    { "mewt", Lexer::TokZone, -60 },   { "swt", Lexer::TokZone, -60 },
  { "fwt", Lexer::TokZone, -60 },    { "eet", Lexer::TokZone, -120 },   { "bt", Lexer::TokZone, -180 },
  { "zp4", Lexer::TokZone, -240 },   { "zp5", Lexer::TokZone, -300 },   { "zp6", Lexer::TokZone, -360 },
  { "wast", Lexer::TokZone, -420 },  { "cct", Lexer::TokZone, -480 },   { "jst", Lexer::TokZone, -540 },
  { "east", Lexer::TokZone, -600 },  { "gst", Lexer::TokZone, -600 },   { "nzt", Lexer::TokZone, -720 },
  { "nzst", Lexer::TokZone, -720 },  { "idle", Lexer::TokZone, -720 },
  { "bst", Lexer::TokDaylightZone, 0 },     { "adt", Lexer::TokDaylightZone, 240 },
  { "edt", Lexer::TokDaylightZone, 300 },   { "cdt", Lexer::TokDaylightZone, 360 },
  { "mdt", Lexer::TokDaylightZone, 420 },   { "pdt", Lexer::TokDaylightZone, 480 },
  { "ydt", Lexer::TokDaylightZone, 540 },   { "hdt", Lexer::TokDaylightZone, 600 },
  { "mest", Lexer::TokDaylightZone, -60 },  { "sst", Lexer::TokDaylightZone, -60 },
  { "fst", Lexer::TokDaylightZone, -60 },   { "wadt", Lexer::TokDaylightZone, -420 },
  { "eadt", Lexer::TokDaylightZone, -600 }, { "nzdt", Lexer::TokDaylightZone, -720 },
};

// value is the unit's size in months, minutes or seconds, according to its kind; for example,
// fortnight is 14 × 1440 minutes.
const DateWord UnitWords[] = {
  { "year", Lexer::TokMonthUnit, 12 },         { "month", Lexer::TokMonthUnit, 1 },
  { "fortnight", Lexer::TokMinuteUnit, 20160 }, { "week", Lexer::TokMinuteUnit, 10080 },
  { "day", Lexer::TokMinuteUnit, 1440 },       { "hour", Lexer::TokMinuteUnit, 60 },
  { "minute", Lexer::TokMinuteUnit, 1 },       { "min", Lexer::TokMinuteUnit, 1 },
  { "second", Lexer::TokSecondUnit, 1 },       { "sec", Lexer::TokSecondUnit, 1 },
};

// Number words become counts for a following unit or weekday. "last friday" gives ordinal -1 and
// "next friday" gives ordinal 2, which RelativeDay turns into -1 and +1 weeks. "ago" negates the
// relative totals.
const DateWord RelativeWords[] = {
  { "tomorrow", Lexer::TokMinuteUnit, 1440 }, { "yesterday", Lexer::TokMinuteUnit, -1440 },
  { "today", Lexer::TokMinuteUnit, 0 },       { "now", Lexer::TokMinuteUnit, 0 },
  { "this", Lexer::TokMinuteUnit, 0 },        { "last", Lexer::TokNumber, -1 },
  { "next", Lexer::TokNumber, 2 },            { "first", Lexer::TokNumber, 1 },
  { "third", Lexer::TokNumber, 3 },           { "fourth", Lexer::TokNumber, 4 },
  { "fifth", Lexer::TokNumber, 5 },           { "sixth", Lexer::TokNumber, 6 },
  { "seventh", Lexer::TokNumber, 7 },         { "eighth", Lexer::TokNumber, 8 },
  { "ninth", Lexer::TokNumber, 9 },           { "tenth", Lexer::TokNumber, 10 },
  { "eleventh", Lexer::TokNumber, 11 },       { "twelfth", Lexer::TokNumber, 12 },
  { "ago", Lexer::TokAgo, 1 },
};

// Military zone letters: a..m (no j) are 1..12 hours west, n..y 1..12 east.
const char MilitaryLetters[] = "abcdefghiklmnopqrstuvwxy";

// Exact match on a lowercase word. The first matching entry wins, so table order decides
// duplicates.
template <size_t N>
bool FindWord(const DateWord (&table)[N], const char * word, Lexer::Token & token)
{
  for (const DateWord & entry : table) {
    if (std::strcmp(entry.name, word) == 0) {
      token = { entry.kind, entry.value };
      return true;
    }
  }
  return false;
}

bool FindZone(const char * word, Lexer::Token & token)
{
  return FindWord(ZoneWords, word, token);
}

// Letters and dots of a word are at most this many characters long.
constexpr size_t MaxWordLength = 19;

// The locale's order is read on the first call only; later calls return the same value.
int CachedDateOrder()
{
  static const int order = PTime::LocaleDateOrder();
  return order;
}

// Example: 2000 is a leap year, 1900 is not.
bool IsLeapYear(PInt64 year)
{
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12; ConvertDate checks the range before calling.
PInt64 MonthLength(PInt64 month, PInt64 year)
{
  static const int lengths[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
  return month == 2 && IsLeapYear(year) ? 29 : lengths[month - 1];
}

}


PTime::DateLexer::DateLexer(std::istream & strm)
  : strm(strm)
{
}

// Reads through the stream buffer, bypassing formatted input. A missing buffer counts as end of
// text, and either way the stream gets eofbit.
int PTime::DateLexer::Get()
{
  std::streambuf * buffer = strm.rdbuf();
  int c = buffer != nullptr ? buffer->sbumpc() : EndOfText;
  if (c == EndOfText)
    strm.setstate(std::ios::eofbit);
  return c;
}

// The end marker is never put back. If the buffer refuses a put-back, the stream is marked bad.
void PTime::DateLexer::PutBack(int c)
{
  if (c != EndOfText && strm.rdbuf()->sputbackc(static_cast<char>(c)) == EndOfText)
    strm.setstate(std::ios::badbit);
}

PTime::DateLexer::Token PTime::DateLexer::Next()
{
  int c = Get();
  for (;;) {
    // End of input, a NUL or a newline met here, before any spaces have been skipped, ends the
    // token stream.
    if (c == EndOfText || c == '\0' || c == '\n')
      return { TokEnd, 0 };

    // A newline after other white space does not end the text.
    while (PAsciiIsSpace(c))
      c = Get();
    if (c == EndOfText)
      return { TokEnd, 0 };

    if (PAsciiIsDigit(c))
      return ReadNumber(c, 0);

    if (c == '+' || c == '-') {
      int sign = c == '-' ? -1 : 1;
      // The character after the sign is examined again from the top of the loop, so "- 5" drops
      // the sign and yields an unsigned 5.
      c = Get();
      if (PAsciiIsDigit(c))
        return ReadNumber(c, sign);
      continue;   // a lone sign is dropped
    }

    if (PAsciiIsLetter(c))
      return ReadWord(c);

    // Parenthesised comments are skipped, including nested ones; one left open ends the text.
    if (c == '(') {
      if (!SkipComment())
        return { TokEnd, 0 };
      c = Get();
      continue;
    }

    // Any other character is returned as itself, so the grammar can match ':', '/' or ','.
    return { TokCharacter, c };
  }
}

// Only exactly 4 or 6 digits matter, so the digit count stops at 7. Leading zeros count: "0930" is
// TokNumber4 with value 930, and "-0500" is TokSignedNumber -500.
PTime::DateLexer::Token PTime::DateLexer::ReadNumber(int c, int sign)
{
  // Absurdly long numbers stop at the largest value instead of overflowing.
  PInt64 value = 0;
  int digits = 0;
  while (PAsciiIsDigit(c)) {
    int digit = c - '0';
    value = value > (INT64_MAX - digit) / 10 ? INT64_MAX : value * 10 + digit;
    if (digits < 7)
      ++digits;
    c = Get();
  }
  // The first non-digit goes back to the stream for the next token.
  PutBack(c);

  if (sign != 0)
    return { TokSignedNumber, sign * value };
  return { digits == 4 ? TokNumber4 : digits == 6 ? TokNumber6 : TokNumber, value };
}

// Letters and dots form the word. Beyond 19 characters, the rest are still read but dropped.
PTime::DateLexer::Token PTime::DateLexer::ReadWord(int c)
{
  char word[MaxWordLength + 1];
  size_t length = 0;
  while (PAsciiIsLetter(c) || c == '.') {
    if (length < MaxWordLength)
      word[length++] = static_cast<char>(c);
    c = Get();
  }
  PutBack(c);
  word[length] = '\0';
  return LookupDateWord(word);
}

// Called after the opening '('. depth counts open parentheses, so "(a (b) c)" is skipped whole.
// Returns false if the text ends inside.
bool PTime::DateLexer::SkipComment()
{
  PInt64 depth = 1;
  while (depth > 0) {
    int c = Get();
    if (c == EndOfText)
      return false;
    if (c == '(')
      ++depth;
    else if (c == ')')
      --depth;
  }
  return true;
}

// Lookup order: meridians, month and weekday names, zones, "dst", units (also tried with a
// trailing s dropped), relative words, single military letters, dotted zones, and finally the
// locale's names.
PTime::DateLexer::Token PTime::DateLexer::LookupDateWord(const char * text)
{
  char original[MaxWordLength + 1];
  size_t length = 0;
  for (; text[length] != '\0' && length < MaxWordLength; ++length) {
    char c = text[length];
    original[length] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  original[length] = '\0';

  if (std::strcmp(original, "am") == 0 || std::strcmp(original, "a.m.") == 0)
    return { TokMeridian, 0 };
  if (std::strcmp(original, "pm") == 0 || std::strcmp(original, "p.m.") == 0)
    return { TokMeridian, 1 };

  char word[MaxWordLength + 1];
  std::strcpy(word, original);

  // Three letters, or three and a dot, may abbreviate a month or weekday.
  bool abbreviation = length == 3 || (length == 4 && word[3] == '.');
  if (abbreviation)
    word[3] = '\0';

  // An abbreviation matches the first entry whose name starts with the same three letters: "sep"
  // finds september, "thu" finds thursday.
  for (const DateWord & entry : MonthAndDayWords) {
    if (abbreviation ? std::strncmp(word, entry.name, 3) == 0 : std::strcmp(word, entry.name) == 0)
      return { entry.kind, entry.value };
  }

  Token token;
  if (FindZone(word, token))
    return token;

  if (std::strcmp(word, "dst") == 0)
    return { TokDst, 0 };

  if (FindWord(UnitWords, word, token))
    return token;
  size_t wordLength = std::strlen(word);
  // A plural loses its s only for this lookup, so "hours" finds hour and "secs" finds sec. The s
  // is restored for the later tables; a one-letter "s" is left alone.
  if (wordLength > 1 && word[wordLength - 1] == 's') {
    word[wordLength - 1] = '\0';
    if (FindWord(UnitWords, word, token))
      return token;
    word[wordLength - 1] = 's';
  }

  if (FindWord(RelativeWords, word, token))
    return token;

  if (wordLength == 1) {
    if (word[0] == 'z')
      return { TokZone, 0 };
    const char * letter = std::strchr(MilitaryLetters, word[0]);
    if (letter != nullptr) {
      PInt64 index = letter - MilitaryLetters;
      // Example: 'a' is 60 minutes west and 'm' 720 west; 'n' gives -60 (east) and 'y' -720.
      return { TokMilitaryZone, index < 12 ? (index + 1) * 60 : -(index - 11) * 60 };
    }
  }

  // Dotted zone names such as g.m.t.
  char undotted[MaxWordLength + 1];
  size_t undottedLength = 0;
  for (const char * p = word; *p != '\0'; ++p) {
    if (*p != '.')
      undotted[undottedLength++] = *p;
  }
  undotted[undottedLength] = '\0';
  // Tried only when at least one dot was removed, e.g. "e.s.t." becomes "est".
  if (undottedLength != wordLength && FindZone(undotted, token))
    return token;

  // The locale's names, compared with the word as it was read.
  for (int month = 1; month <= 12; ++month) {
    if (LocaleMonthName(month, false).EqualsIgnoringCase(original) ||
        LocaleMonthName(month, true).EqualsIgnoringCase(original))
      return { TokMonthName, month };
  }
  for (int day = 1; day <= 7; ++day) {
    // day % 7 turns 7 into 0 for the locale lookup, while the token keeps 7; RelativeDay's modulo
    // 7 treats 7 and 0 alike.
    if (LocaleDayName(day % 7, false).EqualsIgnoringCase(original) ||
        LocaleDayName(day % 7, true).EqualsIgnoringCase(original))
      return { TokDayName, day };
  }

  // An unknown word makes ParseItem stop the parse.
  return { TokOtherWord, 0 };
}


// The date fields start from defaults (tm_mon counts from 0, tm_year from 1900), while the time
// starts at midnight. zoneEast is stored negated, as minutes west, the unit the zone tables use.
PTime::DateGrammar::DateGrammar(DateLexer & lexer, const struct tm & defaults, int zoneEast)
  : lexer(lexer)
  , look{ DateLexer::TokEnd, 0 }
  , defaultTimeOfDay(defaults.tm_hour * 3600LL + defaults.tm_min * 60LL + defaults.tm_sec)
  , overflowed(false)
  , dstMode(DstMaybe)
  , dayOrdinal(0)
  , dayNumber(0)
  , dateCount(0)
  , dayCount(0)
  , relativeCount(0)
  , timeCount(0)
  , zoneCount(0)
  , zone(-static_cast<PInt64>(zoneEast))
  , day(defaults.tm_mday)
  , month(defaults.tm_mon + 1LL)
  , year(defaults.tm_year + 1900LL)
  , hour(0)
  , minute(0)
  , second(0)
  , meridian(Meridian24)
  , relativeMonths(0)
  , relativeSeconds(0)
{
}

// Reads items until end of text, a token that starts no item, or an item that breaks. Any text
// after that is ignored, and Result judges what was collected.
void PTime::DateGrammar::Run()
{
  Advance();
  while (!LookIs(DateLexer::TokEnd) && ParseItem() == ItemDone)
    ;
}

bool PTime::DateGrammar::LookIsUnsigned() const
{
  return LookIs(DateLexer::TokNumber) || LookIs(DateLexer::TokNumber4) || LookIs(DateLexer::TokNumber6);
}

bool PTime::DateGrammar::LookIsUnit() const
{
  return LookIs(DateLexer::TokMinuteUnit) || LookIs(DateLexer::TokSecondUnit) || LookIs(DateLexer::TokMonthUnit);
}

// A signed number starts an item only before a unit: "-2 days" adds -2 × 1440 × 60 seconds.
PTime::DateGrammar::ItemResult PTime::DateGrammar::ParseItem()
{
  switch (look.kind) {
    case DateLexer::TokNumber:
    case DateLexer::TokNumber4:
    case DateLexer::TokNumber6:
      return ParseNumberItem();

    case DateLexer::TokSignedNumber: {
      Token number = look;
      Advance();
      return LookIsUnit() ? ParseUnit(number.value) : ItemBroken;
    }

    case DateLexer::TokMinuteUnit:
    case DateLexer::TokSecondUnit:
    case DateLexer::TokMonthUnit:
      return ParseUnit(1);

    case DateLexer::TokMonthName:
      return ParseMonthFirstDate();

    case DateLexer::TokDayName:
      ParseDayName();
      return ItemDone;

    case DateLexer::TokZone:
    case DateLexer::TokDaylightZone:
    case DateLexer::TokMilitaryZone:
      ParseZone();
      return ItemDone;

    default:
      return NoItem;
  }
}

// The number is consumed first; the token after it decides which form this is.
PTime::DateGrammar::ItemResult PTime::DateGrammar::ParseNumberItem()
{
  Token number = look;
  Advance();

  // Only a plain number takes a meridian: "7 pm" sets 7:00 pm.
  if (number.kind == DateLexer::TokNumber && LookIs(DateLexer::TokMeridian)) {
    SetTime(number.value, 0, 0, static_cast<Meridian>(look.value));
    Advance();
    ++timeCount;
    return ItemDone;
  }

  if (LookIs(DateLexer::TokSignedNumber)) {
    PInt64 offset = look.value;
    Advance();

    // yyyy-mm-dd, yy-mm-dd and dd-mm-yy; a four-digit year is read as a
    // year here rather than as hhmm with a zone offset.
    if (LookIs(DateLexer::TokSignedNumber)) {
      PInt64 third = -look.value;
      Advance();
      // Examples: in "2024-03-15", 2024 is at least 32 and gives day 15, month 3, year 2024.
      // "15-03-24" goes through ResolveDateOrder. Negation undoes the lexer's signs.
      if (number.value < 32)
        ResolveDateOrder(number.value, -offset, third);
      else
        SetDate(third, -offset, number.value);
      ++dateCount;
      return ItemDone;
    }

    // Example: "1230-0500" is 12:30 in a zone 300 minutes west. Other digit counts with a single
    // offset, like "12-5", break the item.
    PInt64 n = number.value;
    if (number.kind == DateLexer::TokNumber4)
      SetTime(n / 100, n % 100, 0, Meridian24);
    else if (number.kind == DateLexer::TokNumber6)
      SetTime(n / 10000, (n / 100) % 100, n % 100, Meridian24);
    else
      return ItemBroken;
    SetZoneFromOffset(offset);
    ++timeCount;
    return ItemDone;
  }

  if (look.IsCharacter(':')) {
    Advance();
    return ParseTimeAfterColon(number.value);
  }

  if (look.IsCharacter('/')) {
    Advance();
    return ParseSlashDate(number.value);
  }

  // "2 friday" stores ordinal 2 for RelativeDay.
  if (LookIs(DateLexer::TokDayName)) {
    dayOrdinal = number.value;
    dayNumber = look.value;
    Advance();
    ++dayCount;
    return ItemDone;
  }

  if (LookIs(DateLexer::TokMonthName)) {
    PInt64 monthValue = look.value;
    Advance();
    // In "15-mar-2024", the lexer drops the '-' before "mar", and "-2024" arrives signed, so its
    // negation is the year. With no year, only day and month change.
    if (LookIs(DateLexer::TokSignedNumber)) {
      SetDate(number.value, monthValue, -look.value);
      Advance();
    }
    else if (LookIsUnsigned()) {
      SetDate(number.value, monthValue, look.value);
      Advance();
    }
    else {
      day = number.value;
      month = monthValue;
    }
    ++dateCount;
    return ItemDone;
  }

  if (LookIsUnit())
    return ParseUnit(number.value);

  ParseLoneNumber(number);
  return ItemDone;
}

// Reads the minutes, optional seconds after a second colon, then an optional meridian or numeric
// offset, as in "10:30:15 pm" or "10:30-0500".
PTime::DateGrammar::ItemResult PTime::DateGrammar::ParseTimeAfterColon(PInt64 hourValue)
{
  if (!LookIsUnsigned())
    return ItemBroken;
  PInt64 minuteValue = look.value;
  Advance();

  bool withSeconds = look.IsCharacter(':');
  PInt64 secondValue = 0;
  if (withSeconds) {
    Advance();
    if (!LookIsUnsigned())
      return ItemBroken;
    secondValue = look.value;
    Advance();
  }

  if (LookIs(DateLexer::TokMeridian)) {
    SetTime(hourValue, minuteValue, secondValue, static_cast<Meridian>(look.value));
    Advance();
  }
  else if (LookIs(DateLexer::TokSignedNumber)) {
    // hh:mm with an offset keeps the seconds as they were.
    SetTime(hourValue, minuteValue, withSeconds ? secondValue : second, Meridian24);
    SetZoneFromOffset(look.value);
    Advance();
  }
  else
    SetTime(hourValue, minuteValue, secondValue, Meridian24);

  ++timeCount;
  return ItemDone;
}

// "3/15/24" calls ResolveDateOrder(3, 15, 24), which picks day 15 and month 3 because 15 ≥ 13.
// "3/15" keeps the current year field.
PTime::DateGrammar::ItemResult PTime::DateGrammar::ParseSlashDate(PInt64 first)
{
  if (!LookIsUnsigned())
    return ItemBroken;
  PInt64 secondValue = look.value;
  Advance();

  if (look.IsCharacter('/')) {
    Advance();
    if (!LookIsUnsigned())
      return ItemBroken;
    PInt64 third = look.value;
    Advance();
    ResolveDateOrder(first, secondValue, third);
  }
  else
    ResolveDateOrder(first, secondValue, year);

  ++dateCount;
  return ItemDone;
}

// Minute units are converted to seconds, while months are kept apart in relativeMonths. Add and
// Multiply set the overflow flag instead of wrapping.
PTime::DateGrammar::ItemResult PTime::DateGrammar::ParseUnit(PInt64 count)
{
  Token unit = look;
  Advance();

  switch (unit.kind) {
    case DateLexer::TokMinuteUnit:
      relativeSeconds = Add(relativeSeconds, Multiply(Multiply(count, unit.value), 60));
      break;
    case DateLexer::TokSecondUnit:
      relativeSeconds = Add(relativeSeconds, count);
      break;
    default:
      relativeMonths = Add(relativeMonths, Multiply(count, unit.value));
  }

  // "ago" negates the totals so far, not just this unit: "1 day 2 hours ago" gives -(86400 + 7200)
  // seconds.
  if (LookIs(DateLexer::TokAgo)) {
    Advance();
    relativeSeconds = Multiply(relativeSeconds, -1);
    relativeMonths = Multiply(relativeMonths, -1);
  }

  ++relativeCount;
  return ItemDone;
}

void PTime::DateGrammar::ParseZone()
{
  Token zoneToken = look;
  Advance();

  switch (zoneToken.kind) {
    // A standard zone turns daylight time off unless "dst" follows; a daylight zone turns it on.
    // Either way, ConvertDate does not consult the local calendar.
    case DateLexer::TokZone:
      dstMode = DstOff;
      if (LookIs(DateLexer::TokDst)) {
        Advance();
        dstMode = DstOn;
      }
      break;
    case DateLexer::TokDaylightZone:
      dstMode = DstOn;
      break;
    default:
      // A military letter counts only after a time (the "t" of 19961231t235959 does not).
      if (timeCount < 1)
        return;
      dstMode = DstOff;
  }
  zone = zoneToken.value;
  ++zoneCount;
}

// Consumes an optional comma, as in "Friday,". Ordinal 1 means the next such weekday counting
// today, because RelativeDay adds no whole weeks for it.
void PTime::DateGrammar::ParseDayName()
{
  dayNumber = look.value;
  Advance();
  if (look.IsCharacter(','))
    Advance();
  dayOrdinal = 1;
  ++dayCount;
}

// "March 15, 2024" sets all three fields; "March 15" keeps the year field.
PTime::DateGrammar::ItemResult PTime::DateGrammar::ParseMonthFirstDate()
{
  PInt64 monthValue = look.value;
  Advance();
  if (!LookIsUnsigned())
    return ItemBroken;
  PInt64 dayValue = look.value;
  Advance();

  if (look.IsCharacter(',')) {
    Advance();
    if (!LookIsUnsigned())
      return ItemBroken;
    SetDate(dayValue, monthValue, look.value);
    Advance();
  }
  else {
    day = dayValue;
    month = monthValue;
  }

  ++dateCount;
  return ItemDone;
}

// A lone number becomes a year, a date or a time by its digit count and what came before.
// "20240315" (TokNumber) is 15 March 2024, "930" is 9:30, "93015" is 9:30:15, "1230" is 12:30, and
// "2024" after both a date and a time is the year.
void PTime::DateGrammar::ParseLoneNumber(const Token & number)
{
  PInt64 n = number.value;
  bool yearAfterDateAndTime = timeCount > 0 && dateCount > 0 && relativeCount == 0;

  switch (number.kind) {
    case DateLexer::TokNumber:
      if (yearAfterDateAndTime)
        year = n;
      else if (n > 240000) {
        ++dateCount;
        SetDateFromNumber(n);
      }
      else {
        ++timeCount;
        if (n >= 10000)
          SetTime(n / 10000, (n / 100) % 100, n % 100, Meridian24);
        else
          SetTime(n / 100, n % 100, 0, Meridian24);
      }
      break;

    case DateLexer::TokNumber4:
      if (yearAfterDateAndTime)
        year = n;
      else {
        ++timeCount;
        SetTime(n / 100, n % 100, 0, Meridian24);
      }
      break;

    default:   // six digits
      // With six digits, "240315" is a date (above 240000) if no date came yet, and "235959" is a
      // time if no time came yet; otherwise the number is ignored.
      if (dateCount == 0 && n > 240000) {
        ++dateCount;
        SetDateFromNumber(n);
      }
      else if (timeCount == 0) {
        ++timeCount;
        SetTime(n / 10000, (n / 100) % 100, n % 100, Meridian24);
      }
  }
}

void PTime::DateGrammar::SetTime(PInt64 hr, PInt64 min, PInt64 sec, Meridian mer)
{
  hour = hr;
  minute = min;
  second = sec;
  meridian = mer;
}

void PTime::DateGrammar::SetZoneFromOffset(PInt64 offset)
{
  // -0500 is 300 minutes west, +0130 is 90 minutes east.
  zone = -(offset % 100 + (offset / 100) * 60);
  // A numeric offset already fixes the UTC difference, so ConvertDate subtracts no daylight hour.
  dstMode = DstOff;
}

void PTime::DateGrammar::SetDate(PInt64 d, PInt64 m, PInt64 y)
{
  day = d;
  month = m;
  year = y;
}

// Splits yyyymmdd or yymmdd: 20240315 gives day 15, month 3, year 2024.
void PTime::DateGrammar::SetDateFromNumber(PInt64 n)
{
  SetDate(n % 100, (n / 100) % 100, n / 10000);
}

// A first value of 32 or more is the year, 13 to 31 is the day, and a second value of 13 or more
// is the day. Only when every value fits a month does the locale decide. Example: "3/4/24" in the
// default order is 4 March.
void PTime::DateGrammar::ResolveDateOrder(PInt64 first, PInt64 secondValue, PInt64 third)
{
  if (first >= 32)
    SetDate(third, secondValue, first);
  else if (first >= 13)
    SetDate(first, secondValue, third);
  else if (secondValue >= 13)
    SetDate(secondValue, first, third);
  else {
    switch (CachedDateOrder()) {
      case DayMonthYear:
        SetDate(first, secondValue, third);
        break;
      case YearMonthDay:
        SetDate(third, secondValue, first);
        break;
      default:
        SetDate(secondValue, first, third);
    }
  }
}

// On overflow, returns 0 and sets overflowed, which makes Result fail.
PInt64 PTime::DateGrammar::Add(PInt64 a, PInt64 b)
{
  PInt64 result;
  if (__builtin_add_overflow(a, b, &result)) {
    overflowed = true;
    return 0;
  }
  return result;
}

PInt64 PTime::DateGrammar::Multiply(PInt64 a, PInt64 b)
{
  PInt64 result;
  if (__builtin_mul_overflow(a, b, &result)) {
    overflowed = true;
    return 0;
  }
  return result;
}

// Fails if any kind of item appeared twice, or if nothing was recognised.
PInt64 PTime::DateGrammar::Result() const
{
  if (overflowed || timeCount > 1 || zoneCount > 1 || dateCount > 1 || dayCount > 1)
    return -1;
  if (timeCount == 0 && zoneCount == 0 && dateCount == 0 && dayCount == 0 && relativeCount == 0)
    return -1;

  PInt64 start;
  // Without an absolute part, counting starts from now. When there is no relative part either
  // (only a zone), defaultTimeOfDay is subtracted.
  if (dateCount > 0 || timeCount > 0 || dayCount > 0) {
    start = ConvertDate(month, day, year, hour, minute, second, meridian, dstMode, zone);
    if (start < 0)
      return -1;
  }
  else {
    start = PTime().GetTimeInSeconds();
    if (relativeCount == 0)
      start -= defaultTimeOfDay;
  }

  if (__builtin_add_overflow(start, relativeSeconds, &start))
    return -1;

  PInt64 delta;
  if (!RelativeMonth(start, relativeMonths, zone, delta) || __builtin_add_overflow(start, delta, &start))
    return -1;

  // A weekday moves the time only when no explicit date was given.
  if (dayCount > 0 && dateCount == 0) {
    if (!RelativeDay(start, dayOrdinal, dayNumber, delta) || __builtin_add_overflow(start, delta, &start))
      return -1;
  }

  // -1 signals failure, so a real result of -1 is returned as 0.
  return start == -1 ? 0 : start;
}

PInt64 PTime::DateGrammar::ConvertDate(PInt64 month, PInt64 day, PInt64 year, PInt64 hour, PInt64 minute,
                                       PInt64 second, Meridian meridian, DstMode dst, PInt64 zone)
{
  // A year read through a signed token may arrive negative. INT64_MIN cannot be negated, so it
  // becomes the largest value and fails the range check.
  if (year < 0)
    year = year == INT64_MIN ? INT64_MAX : -year;
  // Two-digit years map 0-69 to 2000-2069 and 70-99 to 1970-1999; for example, 24 becomes 2024.
  if (year < 70)
    year += 2000;
  else if (year < 100)
    year += 1900;

  if (year < 1970 || year > 2038 || month < 1 || month > 12 || day < 1 || day > MonthLength(month, year))
    return -1;

  PInt64 days = day - 1;
  for (PInt64 m = 1; m < month; ++m)
    days += MonthLength(m, year);
  // Within 1970-2038, every fourth year, 2000 included, is a leap year, so y % 4 is enough.
  // Example: 1 March 1972 is 31 + 29 + 365 + 365 = 790 days.
  for (PInt64 y = 1970; y < year; ++y)
    days += y % 4 == 0 ? 366 : 365;

  PInt64 timeOfDay = ConvertTime(hour, minute, second, meridian);
  if (timeOfDay < 0)
    return -1;

  PInt64 zoneSeconds, result;
  // zone is in minutes west, so it is added: 12:00 at 300 minutes west is 17:00 UTC, 18000 seconds
  // later.
  if (__builtin_mul_overflow(zone, 60, &zoneSeconds) ||
      __builtin_add_overflow(days * 86400 + timeOfDay, zoneSeconds, &result))
    return -1;

  struct tm local;
  // With DstMaybe, the local calendar decides whether the result falls in daylight time.
  if (dst == DstOn || (dst == DstMaybe && PTimeToLocalCalendar(result, local) && local.tm_isdst > 0))
    result -= 3600;
  return result;
}

// Returns seconds since midnight, or -1. 12 am is hour 0, 12 pm is hour 12, and 1 pm is hour 13.
PInt64 PTime::DateGrammar::ConvertTime(PInt64 hour, PInt64 minute, PInt64 second, Meridian meridian)
{
  if (minute < 0 || minute > 59 || second < 0 || second > 59)
    return -1;

  switch (meridian) {
    case Meridian24:
      if (hour < 0 || hour > 23)
        return -1;
      break;
    case MeridianAM:
    case MeridianPM:
      if (hour < 1 || hour > 12)
        return -1;
      if (hour == 12)
        hour = 0;
      if (meridian == MeridianPM)
        hour += 12;
      break;
    default:
      return -1;
  }
  return (hour * 60 + minute) * 60 + second;
}

bool PTime::DateGrammar::RelativeDay(PInt64 start, PInt64 ordinal, PInt64 dayNumber, PInt64 & result)
{
  struct tm local;
  PTimeToLocalCalendar(start, local);

  // daysAhead is 0-6: from a Wednesday (3), Friday (5) is 2 days ahead. Positive ordinals give
  // ordinal - 1 weeks, so "last friday" from a Wednesday is 2 - 7 = -5 days.
  PInt64 daysAhead = (dayNumber - local.tm_wday + 7) % 7;
  PInt64 weeks = ordinal > 0 ? ordinal - 1 : ordinal;
  PInt64 weekSeconds, future;
  if (__builtin_mul_overflow(weeks, 604800, &weekSeconds) ||
      __builtin_add_overflow(start, daysAhead * 86400, &future) ||
      __builtin_add_overflow(future, weekSeconds, &future))
    return false;

  result = DaylightCorrection(start, future);
  return true;
}

// Corrects the raw difference by how far the local hour of day moved, so the wall-clock hour
// survives a daylight change. Example: a start at 10:00 and a future at 11:00 local give hourShift
// -1, which takes off 3600 seconds.
PInt64 PTime::DateGrammar::DaylightCorrection(PInt64 start, PInt64 future)
{
  struct tm startFields, futureFields;
  PTimeToLocalCalendar(start, startFields);
  PTimeToLocalCalendar(future, futureFields);
  PInt64 hourShift = (startFields.tm_hour + 1) % 24 - (futureFields.tm_hour + 1) % 24;
  return PSaturatingAdd(PSaturatingSubtract(future, start), hourShift * 3600);
}

bool PTime::DateGrammar::RelativeMonth(PInt64 start, PInt64 months, PInt64 zone, PInt64 & result)
{
  // result stays 0 on every exit that returns false, and when no months are asked for.
  result = 0;
  if (months == 0)
    return true;

  struct tm local;
  if (!PTimeToLocalCalendar(start, local))
    return false;

  PInt64 monthIndex;
  // Months are counted from 1900: January 2024 (tm_year 124, tm_mon 0) plus 13 gives 1501, which
  // is February 2025.
  if (__builtin_add_overflow(12LL * local.tm_year + local.tm_mon, months, &monthIndex))
    return false;

  // Keeps the day and the time of day. A day the target month lacks, such as the 31st in February,
  // makes ConvertDate fail, and with it the whole parse.
  PInt64 converted = ConvertDate(monthIndex % 12 + 1, local.tm_mday, monthIndex / 12 + 1900,
                                 local.tm_hour, local.tm_min, local.tm_sec, Meridian24, DstMaybe, zone);
  if (converted < 0)
    return false;

  result = DaylightCorrection(start, converted);
  return true;
}


PInt64 PTime::ParseDate(std::istream & strm, const struct tm & defaults, int zone)
{
  // A stream that has already failed yields -1 without any reading.
  if (strm.fail())
    return -1;

  DateLexer lexer(strm);
  // zone is given in minutes east of UTC.
  DateGrammar grammar(lexer, defaults, zone);
  grammar.Run();
  return grammar.Result();
}
