// Helpers shared by the time and date-parser tests.
#pragma once

#include "pbase/core/ptime.h"

#include <cstdlib>
#include <ctime>
#include <string>

// Pins the local zone of the C runtime (read from TZ by _tzset) for the
// lifetime of the object, and restores the previous setting afterwards.
//
// Only the C runtime's calendar (_localtime64_s: daylight-time checks, local
// weekday, day of year) follows it. The system zone that
// GetTimeZoneInformation reports (PTime::LocalZoneOffset) cannot be changed
// from inside the process, under Wine it follows the TZ of the wine process
// at start-up, so checks that involve it compare against it instead of
// expecting fixed values.
//
// Zones used: "UTC0", and "EST5EDT" only at instants that lie on the same
// side of the daylight-time switch under both the pre-2007 and the current
// US rules (old C runtimes apply the former).
class ScopedRuntimeZone
{
  public:
    explicit ScopedRuntimeZone(const char * zone)
    {
      const char * previous = std::getenv("TZ");
      hadPrevious = previous != nullptr;
      if (hadPrevious)
        previousZone = previous;
      _putenv_s("TZ", zone);
      _tzset();
    }

    ~ScopedRuntimeZone()
    {
      // An empty value removes the variable.
      _putenv_s("TZ", hadPrevious ? previousZone.c_str() : "");
      _tzset();
    }

    ScopedRuntimeZone(const ScopedRuntimeZone &) = delete;
    ScopedRuntimeZone & operator=(const ScopedRuntimeZone &) = delete;

  private:
    bool hadPrevious;
    std::string previousZone;
};

// Expectations on locale texts are written for the en-US locale, which Wine
// always reports; elsewhere those checks are skipped.
inline bool IsEnglishUSLocale()
{
  return PTime::LocaleMonthName(1, false) == "January" && PTime::LocaleDayName(0, true) == "Sun" &&
         PTime::LocaleUses12Hour() && PTime::LocaleTimeSeparator() == ":" &&
         PTime::LocaleDateSeparator() == "/" && PTime::LocaleDateOrder() == PTime::MonthDayYear &&
         PTime::LocaleAmText() == "AM" && PTime::LocalePmText() == "PM";
}

#define SKIP_UNLESS_ENGLISH_US_LOCALE() \
  do { if (!IsEnglishUSLocale()) GTEST_SKIP() << "expectations are for the en-US locale"; } while (0)
