/*
 * Implements the millisecond duration: building it from unit fields, comparing, saturating
 * arithmetic, text output and parsing. The value is held in the one signed 64-bit milliseconds
 * field. The unit-field constructor and ReadFrom pass their fields through SetInterval, and
 * PrintOn maps the stream's precision, width and flags onto AsString. Conversions to narrower
 * types (long, int, DWORD) clamp rather than wrap, and the operators saturate at the 64-bit ends
 * instead of overflowing.
 */
#include "pbase/core/timeinterval.h"

#include "pbase/core/string/sstream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iomanip>

namespace {

constexpr PInt64 MillisecondsPerDay = 86400000;
constexpr PInt64 MillisecondsPerHour = 3600000;
constexpr PInt64 MillisecondsPerMinute = 60000;

long SaturateToLong(PInt64 value)
{
  return value > LONG_MAX ? LONG_MAX : value < LONG_MIN ? LONG_MIN : static_cast<long>(value);
}

// A stream value (precision, width) brought into int range.
int StreamValueToInt(std::streamsize value)
{
  // The lower bound is -INT_MAX, not INT_MIN, so PrintOn can negate a negative precision without
  // overflow.
  return value > INT_MAX ? INT_MAX : value < -INT_MAX ? -INT_MAX : static_cast<int>(value);
}

// Whole part of a value read from text, within the 32-bit range.
long WholePart(double value)
{
  // Clamped before the cast, because converting a double outside long's range is undefined.
  if (value >= LONG_MAX)
    return LONG_MAX;
  if (value <= LONG_MIN)
    return LONG_MIN;
  return static_cast<long>(value);
}

}


// Called from a constructor, SetInterval resolves to this class's version even when a derived
// class overrides it.
PTimeInterval::PTimeInterval(long millisecs, long seconds, long minutes, long hours, int days)
  : milliseconds(0)
{
  SetInterval(millisecs, seconds, minutes, hours, days);
}

PTimeInterval & PTimeInterval::operator=(const PTimeInterval & other)
{
  milliseconds = other.milliseconds;
  return *this;
}

Comparison PTimeInterval::Compare(const PObject & obj) const
{
  const PTimeInterval * other = dynamic_cast<const PTimeInterval *>(&obj);
  if (other == nullptr)
    return PObject::Compare(obj);
  if (milliseconds < other->milliseconds)
    return LessThan;
  return milliseconds > other->milliseconds ? GreaterThan : EqualTo;
}

void PTimeInterval::PrintOn(std::ostream & strm) const
{
  int precision = StreamValueToInt(strm.precision());
  Formats format = NormalFormat;
  // The scientific flag takes precedence: a negative precision then reaches AsString unchanged and
  // is clamped to 0 decimals. Without the flag, precision -2 gives IncludeDays with 2 decimals.
  if ((strm.flags() & std::ios::scientific) != 0)
    format = SecondsOnly;
  else if (precision < 0) {
    format = IncludeDays;
    precision = -precision;
  }
  PString text = AsString(precision, format, StreamValueToInt(strm.width()));
  strm << static_cast<const char *>(text);
}

void PTimeInterval::ReadFrom(std::istream & strm)
{
  long days = 0, hours = 0, minutes = 0;
  double number = 0;
  strm >> number;
  // Each colon shifts the fields up one place. For "1:02:03.5", minutes first takes 1, then hours
  // takes 1 and minutes 2, leaving 3.5 as the seconds. With more than four fields, the leading
  // ones are shifted out.
  while (strm.good() && strm.rdbuf()->sgetc() == ':') {
    strm.rdbuf()->sbumpc();
    days = hours;
    hours = minutes;
    minutes = WholePart(number);
    number = 0;
    strm >> number;
  }

  // Counted in microseconds first so that decimal fractions such as 0.009
  // or 1.001 are not cut short by binary rounding; longer fractions truncate.
  number = std::max(std::min(number, static_cast<double>(LONG_MAX)), static_cast<double>(LONG_MIN));
  // For 3.5 this gives 3500000/1000 = 3500, split into 500 ms and 3 s. For -1.5 it gives -500 ms
  // and -1 s, since both operations truncate toward zero and so keep the same sign.
  PInt64 totalMilliseconds = std::llround(number * 1000000.0) / 1000;
  SetInterval(totalMilliseconds % 1000, static_cast<long>(totalMilliseconds / 1000),
              minutes, hours, static_cast<int>(days));
}

PObject * PTimeInterval::Clone() const
{
  return new PTimeInterval(milliseconds);
}

void PTimeInterval::SetInterval(PInt64 millisecs, long seconds, long minutes, long hours, int days)
{
  // Within 32-bit inputs the sum of the whole units cannot overflow.
  PInt64 whole = ((static_cast<PInt64>(days) * 24 + hours) * 60 + minutes) * 60 + seconds;
  milliseconds = PSaturatingAdd(whole * 1000, millisecs);
}

PString PTimeInterval::AsString(int decimals, Formats format, int width) const
{
  if (decimals < 0)
    decimals = 0;
  else if (decimals > 3)
    decimals = 3;

  PStringStream str;
  // Negated as unsigned, so INT64_MIN, whose magnitude has no signed form, still prints correctly.
  PUInt64 value = static_cast<PUInt64>(milliseconds);
  if (milliseconds < 0) {
    str << '-';
    value = 0 - value;
  }

  if (format == SecondsOnly) {
    // Rounded to the last decimal shown, halves up, carrying into the seconds.
    static const PUInt64 units[4] = { 1000, 100, 10, 1 };
    static const PUInt64 scales[4] = { 1, 10, 100, 1000 };
    // For 1234 ms with 2 decimals, count is (1234+5)/10 = 123, printed as 1.23. For 1999 ms with 0
    // decimals, the result is 2.
    PUInt64 count = (value + units[decimals] / 2) / units[decimals];
    str << count / scales[decimals];
    if (decimals > 0)
      str << '.' << std::setfill('0') << std::setw(decimals) << count % scales[decimals];
    return str;
  }

  // The '0' fill persists, but each setw pads only the next field. Once a higher field is written,
  // lower fields get two digits: 61000 ms gives 1:01.
  str.fill('0');
  bool written = false;
  PUInt64 hours = value / MillisecondsPerHour;
  if (format == IncludeDays) {
    PUInt64 days = value / MillisecondsPerDay;
    // Width forces leading zero fields: with 0 decimals, a width above 10 shows days, above 7
    // hours, and above 4 minutes.
    if (days > 0 || width > decimals + 10) {
      str << days << 'd';
      written = true;
    }
    hours = (value % MillisecondsPerDay) / MillisecondsPerHour;
  }

  if (written || hours > 0 || width > decimals + 7) {
    if (written)
      str << std::setw(2);
    str << hours << ':';
    written = true;
  }

  PUInt64 minutes = (value % MillisecondsPerHour) / MillisecondsPerMinute;
  if (written || minutes > 0 || width > decimals + 4) {
    if (written)
      str << std::setw(2);
    str << minutes << ':';
    written = true;
  }

  if (written)
    str << std::setw(2);
  str << (value % MillisecondsPerMinute) / 1000;

  PUInt64 fraction = value % 1000;
  // The fraction is truncated, not rounded, unlike in the SecondsOnly form.
  switch (decimals) {
    case 1:
      str << '.' << fraction / 100;
      break;
    case 2:
      str << '.' << std::setw(2) << fraction / 10;
      break;
    case 3:
      str << '.' << std::setw(3) << fraction;
      break;
  }
  return str;
}

long PTimeInterval::GetSeconds() const
{
  return SaturateToLong(milliseconds / 1000);
}

long PTimeInterval::GetMinutes() const
{
  return SaturateToLong(milliseconds / MillisecondsPerMinute);
}

long PTimeInterval::GetHours() const
{
  return SaturateToLong(milliseconds / MillisecondsPerHour);
}

DWORD PTimeInterval::GetWaitTime() const
{
  if (milliseconds <= 0)
    return 0;
  if (milliseconds < 0xFFFFFFFFLL)
    return static_cast<DWORD>(milliseconds);
  return 0xFFFFFFFF;
}

PTimeInterval PTimeInterval::operator+(const PTimeInterval & other) const
{
  return PTimeInterval(PSaturatingAdd(milliseconds, other.milliseconds));
}

PTimeInterval & PTimeInterval::operator+=(const PTimeInterval & other)
{
  milliseconds = PSaturatingAdd(milliseconds, other.milliseconds);
  return *this;
}

PTimeInterval PTimeInterval::operator-(const PTimeInterval & other) const
{
  return PTimeInterval(PSaturatingSubtract(milliseconds, other.milliseconds));
}

PTimeInterval & PTimeInterval::operator-=(const PTimeInterval & other)
{
  milliseconds = PSaturatingSubtract(milliseconds, other.milliseconds);
  return *this;
}

PTimeInterval PTimeInterval::operator*(int factor) const
{
  return PTimeInterval(PSaturatingMultiply(milliseconds, factor));
}

PTimeInterval PTimeInterval::operator/(int factor) const
{
  if (factor == 0) {
    if (milliseconds == 0)
      return PTimeInterval(0);
    return PTimeInterval(milliseconds < 0 ? INT64_MIN : INT64_MAX);
  }
  // INT64_MIN / -1 would overflow, so the negation goes through the saturating subtract and yields
  // INT64_MAX.
  if (factor == -1)
    return PTimeInterval(PSaturatingSubtract(0, milliseconds));
  return PTimeInterval(milliseconds / factor);
}
