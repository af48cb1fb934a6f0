// A signed duration in milliseconds: every time-out, period, wait and sleep.
#pragma once

#include "pbase/core/string/pstring.h"

#include <cstdint>

// The largest interval, used to wait without limit.
constexpr PInt64 PMaxTimeInterval = INT64_MAX;

// 64-bit arithmetic that stops at the ends of the range instead of overflowing.
inline PInt64 PSaturatingAdd(PInt64 a, PInt64 b)
{
  PInt64 result;
  return __builtin_add_overflow(a, b, &result) ? (b < 0 ? INT64_MIN : INT64_MAX) : result;
}

inline PInt64 PSaturatingSubtract(PInt64 a, PInt64 b)
{
  PInt64 result;
  return __builtin_sub_overflow(a, b, &result) ? (b > 0 ? INT64_MIN : INT64_MAX) : result;
}

inline PInt64 PSaturatingMultiply(PInt64 a, PInt64 b)
{
  PInt64 result;
  return __builtin_mul_overflow(a, b, &result) ? ((a < 0) != (b < 0) ? INT64_MIN : INT64_MAX) : result;
}

class PTimeInterval : public PObject
{
  PCLASSINFO(PTimeInterval, PObject)

  public:
    // Text forms of AsString.
    enum Formats
    {
      NormalFormat = 0,  // hours, minutes, seconds (hours may exceed 23)
      IncludeDays = 1,   // days, then hours below 24
      SecondsOnly = 2    // seconds with an optional fraction, nothing else
    };

    PTimeInterval(PInt64 milliseconds = 0) : milliseconds(milliseconds) { }
    PTimeInterval(long millisecs, long seconds, long minutes = 0, long hours = 0, int days = 0);
    PTimeInterval(const PTimeInterval & other) : PObject(other), milliseconds(other.milliseconds) { }
    PTimeInterval & operator=(const PTimeInterval & other);

    // Object operations
    Comparison Compare(const PObject & obj) const override;

    // The AsString text: decimals from the stream's precision, width from its
    // width; the scientific flag selects SecondsOnly, a negative precision
    // IncludeDays (its absolute value giving the decimals). The text is padded
    // to the stream's width like any other string.
    void PrintOn(std::ostream & strm) const override;

    // Reads [[[days:]hours:]minutes:]seconds[.fraction].
    void ReadFrom(std::istream & strm) override;

    // A plain interval, even when cloned from a derived class.
    PObject * Clone() const override;

    // Sets ((((days*24 + hours)*60 + minutes)*60 + seconds)*1000 + milliseconds.
    virtual void SetInterval(PInt64 milliseconds = 0, long seconds = 0, long minutes = 0,
                             long hours = 0, int days = 0);

    // Text with 0..3 decimals. Hours and minutes appear when non-zero, after
    // an earlier field, or when width asks for them; days likewise in the
    // IncludeDays form.
    PString AsString(int decimals = 0, Formats format = NormalFormat, int width = 1) const;

    PInt64 GetMilliSeconds() const { return milliseconds; }

    // Whole units, truncated toward zero; saturated to the 32-bit range.
    long GetSeconds() const;
    long GetMinutes() const;
    long GetHours() const;

    // Milliseconds for the platform's wait calls: 0 for zero or negative
    // intervals, 0xFFFFFFFF (wait forever) for those that do not fit.
    DWORD GetWaitTime() const;

    // Arithmetic saturates at the ends of the 64-bit range. Dividing by zero
    // gives the largest interval of the value's sign (0 stays 0).
    PTimeInterval operator+(const PTimeInterval & other) const;
    PTimeInterval & operator+=(const PTimeInterval & other);
    PTimeInterval operator-(const PTimeInterval & other) const;
    PTimeInterval & operator-=(const PTimeInterval & other);
    PTimeInterval operator*(int factor) const;
    PTimeInterval operator/(int factor) const;

    bool operator==(const PTimeInterval & other) const { return milliseconds == other.milliseconds; }
    bool operator!=(const PTimeInterval & other) const { return milliseconds != other.milliseconds; }
    bool operator<(const PTimeInterval & other) const { return milliseconds < other.milliseconds; }
    bool operator>(const PTimeInterval & other) const { return milliseconds > other.milliseconds; }
    bool operator<=(const PTimeInterval & other) const { return milliseconds <= other.milliseconds; }
    bool operator>=(const PTimeInterval & other) const { return milliseconds >= other.milliseconds; }

    // Comparisons with a plain millisecond count (the whole 64-bit value).
    bool operator==(PInt64 msecs) const { return milliseconds == msecs; }
    bool operator!=(PInt64 msecs) const { return milliseconds != msecs; }
    bool operator>(PInt64 msecs) const { return milliseconds > msecs; }

  protected:
    PInt64 milliseconds;
};
