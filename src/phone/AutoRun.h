// Start with Windows: one string value under the current user's
// "Software\Microsoft\Windows\CurrentVersion\Run" key, named after the
// executable's title and holding its full path in quotes (the path may hold
// blanks). The setting "AutoStart" says whether the user wants it.
#pragma once

#include "pbase/core/string/pstring.h"

// The three operations on a value of the Run key. None creates the key:
// each answers false when it cannot be opened.
class CAutoRun
{
  public:
    // Writes the string value; true when it was written.
    bool SetAutoRunValue(const PString & name, const PString & data) const;
    // True when the value was deleted (false also when there was none).
    bool DeleteAutoRunValue(const PString & name) const;
    // True when the value exists and is not empty; its data is not read.
    bool IsAutoRunValueSet(const PString & name) const;
};

// At start-up: with "AutoStart" on, writes this executable's value when it
// is missing. An existing value is neither rewritten nor removed.
void ApplyAutoStartAtStartUp();

// After the setting was changed: adds the missing value when "AutoStart" is
// on, removes an existing one when it is off.
void ApplyAutoStartSetting();
