// Free date text (RFC 1123 dates, ctime-like texts, numeric dates in the
// locale's order, zone names and offsets, weekdays, relative phrases such as
// "3 days ago") read into seconds since 1970: a tokenizer with its word
// tables, a grammar whose items fill a parse record, and the final conversion.
#pragma once

#include "pbase/core/ptime.h"

#include <istream>

// Splits the text into tokens, reading one character at a time and putting
// back at most the one that ends a number or a word.
class PTime::DateLexer
{
  public:
    enum TokenKind
    {
      TokEnd,             // end of the text
      TokNumber,          // unsigned digits, a count other than 4 and 6
      TokNumber4,         // exactly four digits
      TokNumber6,         // exactly six digits
      TokSignedNumber,    // '+' or '-' directly followed by digits
      TokMonthName,       // 1..12
      TokDayName,         // English 0..6 from Sunday, locale names 1..7 from Monday
      TokMeridian,        // 0 a.m., 1 p.m.
      TokZone,            // standard-time zone, minutes west of UTC
      TokDaylightZone,    // daylight zone, minutes west of UTC of its standard time
      TokMilitaryZone,    // single letter, minutes west of UTC
      TokDst,
      TokMinuteUnit,      // minutes
      TokMonthUnit,       // months
      TokSecondUnit,
      TokAgo,
      TokOtherWord,
      TokCharacter        // any other character, the value holding it
    };

    struct Token
    {
      TokenKind kind;
      PInt64 value;

      bool IsCharacter(char c) const { return kind == TokCharacter && value == static_cast<unsigned char>(c); }
    };

    explicit DateLexer(std::istream & strm);

    Token Next();

    // The token of a word of letters and '.' (English tables first, then the
    // locale's month and weekday names).
    static Token LookupDateWord(const char * word);

  private:
    int Get();
    void PutBack(int c);
    Token ReadNumber(int c, int sign);
    Token ReadWord(int c);

    // Skips a comment whose '(' was read; false when the text ends inside it.
    bool SkipComment();

    std::istream & strm;
};


// The grammar over the tokens and the parse record it fills. Each item is
// taken as the longest form its tokens allow; parsing stops at the end of the
// text or at the first token that no form admits, keeping every item
// recognised before it.
class PTime::DateGrammar
{
  public:
    enum DstMode { DstOn = 0, DstOff = 1, DstMaybe = 2 };
    enum Meridian { MeridianAM = 0, MeridianPM = 1, Meridian24 = 2 };

    // Defaults give the day of month, month 0..11 and years since 1900 of the
    // record, and the time of day used for texts naming neither date nor
    // time; zone in minutes east of UTC.
    DateGrammar(DateLexer & lexer, const struct tm & defaults, int zone);

    void Run();

    // Seconds since 1970, or -1 when the text is rejected (a genuine -1 is
    // answered as 0).
    PInt64 Result() const;

    // Seconds since 1970 of the calendar date and time in the zone (minutes
    // west of UTC), or -1 for a year outside 1970..2038, a date that does not
    // exist or a time out of range. Two-digit years below 70 are 20xx.
    static PInt64 ConvertDate(PInt64 month, PInt64 day, PInt64 year, PInt64 hour, PInt64 minute,
                              PInt64 second, Meridian meridian, DstMode dst, PInt64 zone);

    // Seconds into the day, or -1 for a time out of range.
    static PInt64 ConvertTime(PInt64 hour, PInt64 minute, PInt64 second, Meridian meridian);

    // Seconds from start to the ordinal-th coming weekday (0 or 7 Sunday;
    // ordinal 1 is the coming one, today included); false on overflow.
    static bool RelativeDay(PInt64 start, PInt64 ordinal, PInt64 dayNumber, PInt64 & result);

    // future - start, corrected by the change of the local hour between them.
    static PInt64 DaylightCorrection(PInt64 start, PInt64 future);

    // Seconds from start to the same local day and time months later, or
    // false when that date does not exist or lies out of range.
    static bool RelativeMonth(PInt64 start, PInt64 months, PInt64 zone, PInt64 & result);

  private:
    typedef DateLexer::Token Token;
    typedef DateLexer::TokenKind TokenKind;

    enum ItemResult { ItemDone, NoItem, ItemBroken };

    void Advance() { look = lexer.Next(); }
    bool LookIs(TokenKind kind) const { return look.kind == kind; }
    bool LookIsUnsigned() const;
    bool LookIsUnit() const;

    ItemResult ParseItem();
    ItemResult ParseNumberItem();
    ItemResult ParseTimeAfterColon(PInt64 hour);
    ItemResult ParseSlashDate(PInt64 first);
    ItemResult ParseUnit(PInt64 count);   // a unit without a number counts once
    void ParseZone();
    void ParseDayName();
    ItemResult ParseMonthFirstDate();
    void ParseLoneNumber(const Token & number);

    void SetTime(PInt64 hr, PInt64 min, PInt64 sec, Meridian mer);
    void SetZoneFromOffset(PInt64 offset);
    void SetDate(PInt64 d, PInt64 m, PInt64 y);
    void SetDateFromNumber(PInt64 n);
    void ResolveDateOrder(PInt64 first, PInt64 second, PInt64 third);

    // Overflow-checked arithmetic; an overflow rejects the text.
    PInt64 Add(PInt64 a, PInt64 b);
    PInt64 Multiply(PInt64 a, PInt64 b);

    DateLexer & lexer;
    Token look;
    PInt64 defaultTimeOfDay;
    bool overflowed;

    // The parse record
    DstMode dstMode;
    PInt64 dayOrdinal;
    PInt64 dayNumber;
    int dateCount;
    int dayCount;
    int relativeCount;
    int timeCount;
    int zoneCount;
    PInt64 zone;          // minutes west of UTC
    PInt64 day;
    PInt64 month;
    PInt64 year;
    PInt64 hour;
    PInt64 minute;
    PInt64 second;
    Meridian meridian;
    PInt64 relativeMonths;
    PInt64 relativeSeconds;
};
