/*
 * Maps the refresh threads' string keys onto the settings store's accessors. GetStored sends four
 * pattern and format keys to their own accessors with the caller's default and reads every other
 * key as a URL template, while GetInteger and GetBoolean know a fixed set of keys and return the
 * caller's default for any other.
 */
#include "gui/SettingsRefreshSource.h"

#include <cstring>

#include "phone/Settings.h"

PString SettingsRefreshSource::GetStored(const char * key, const PString & dflt)
{
  // Keys are compared by content, so callers may pass any string equal to a known name.
  const auto is = [key](const char * name) { return std::strcmp(key, name) == 0; };
  if (is("BalanceFormat"))
    return settings.GetBalanceFormat(dflt);
  if (is("BalancePattern"))
    return settings.GetBalancePattern(dflt);
  if (is("RatePattern"))
    return settings.GetRatePattern(dflt);
  if (is("NoncePattern"))
    return settings.GetNoncePattern(dflt);
  // An empty template means the key is not set.
  PString stored = settings.GetUrlTemplate(key);
  // Without balance servers of its own the provider's registrar serves it.
  if (stored.IsEmpty() && is("BalanceServer"))
    stored = settings.GetSipRegistrarAddress();
  // Example: an unset "RateUrl" with an empty default returns empty, so Start launches no rate
  // thread.
  return stored.IsEmpty() ? dflt : stored;
}


PString SettingsRefreshSource::ExpandUrlTemplate(const PString & urlTemplate)
{
  return settings.ExpandUrlTemplate(urlTemplate);
}


int SettingsRefreshSource::GetInteger(const char * key, int dflt)
{
  if (std::strcmp(key, "BalanceRefreshTimeShort") == 0)
    return settings.GetBalanceRefreshTimeShort(dflt);
  if (std::strcmp(key, "BalanceRefreshTimeLong") == 0)
    return settings.GetBalanceRefreshTimeLong(dflt);
  if (std::strcmp(key, "BalanceRefreshTimeShortRepeat") == 0)
    return settings.GetBalanceRefreshTimeShortRepeat(dflt);
  if (std::strcmp(key, "NonceRefreshTime") == 0)
    return settings.GetNonceRefreshTime(dflt);
  // Unknown keys return the caller's default unchanged.
  return dflt;
}


bool SettingsRefreshSource::GetBoolean(const char * key, bool dflt)
{
  // Only "BalanceBasicAuthorization" is stored; any other key gives dflt.
  return std::strcmp(key, "BalanceBasicAuthorization") == 0 ? settings.GetBalanceBasicAuthorization(dflt) : dflt;
}


PString SettingsRefreshSource::GetAccount()
{
  return settings.GetAccount();
}


PString SettingsRefreshSource::GetAccountPassword()
{
  return settings.GetAccountPassword();
}
