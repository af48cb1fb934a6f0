// The refresh threads' settings read from the program's settings store.
#pragma once

#include "gui/RefreshShared.h"

class Settings;

class SettingsRefreshSource : public RefreshSettings
{
  public:
    explicit SettingsRefreshSource(Settings & settings) : settings(settings) { }

    PString GetStored(const char * key, const PString & dflt) override;
    PString ExpandUrlTemplate(const PString & urlTemplate) override;
    int GetInteger(const char * key, int dflt) override;
    bool GetBoolean(const char * key, bool dflt) override;
    PString GetAccount() override;
    PString GetAccountPassword() override;

  private:
    // Only a reference is held, so the settings store must outlive this object.
    Settings & settings;
};
