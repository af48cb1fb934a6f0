// Test helper: a fresh settings store for each test, either the INI file
// named after the test executable or, without it, the registry keys under
// HKEY_CURRENT_USER\Software\Quorbell, both removed before and after.
#ifndef TESTS_PHONE_SETTINGS_STORE_H
#define TESTS_PHONE_SETTINGS_STORE_H

#include "phone/Settings.h"

#include "pbase/services/registry_scratch.h"

#include "pbase/core/thread/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

enum class StoreKind
{
  IniFile,
  Registry
};

inline std::string StoreKindName(const ::testing::TestParamInfo<StoreKind> & info)
{
  return info.param == StoreKind::IniFile ? "IniFile" : "Registry";
}

// The INI file named after the test executable, beside it.
inline PString SettingsIniPath()
{
  const PFilePath & exe = PProcess::Current().GetFile();
  return exe.GetDirectory() + exe.GetTitle() + ".INI";
}

// The key of a section as the store creates it in the registry.
inline std::string SettingsRegistrySection(const char * section)
{
  return std::string("Software\\Quorbell\\Varnel\\CurrentVersion\\") + section;
}

// The store itself, as the program opens it.
inline PConfig OpenSettingsStore()
{
  return PConfig(PConfig::Application, "Varnel", "Quorbell");
}

class SettingsStoreTest : public ::testing::TestWithParam<StoreKind>
{
  protected:
    SettingsStoreTest() : registry("Quorbell") { }

    void SetUp() override
    {
      std::remove(SettingsIniPath());
      if (GetParam() == StoreKind::IniFile) {
        FILE * file = std::fopen(SettingsIniPath(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
      }
    }

    void TearDown() override
    {
      delete Settings::Instance();
      std::remove(SettingsIniPath());
    }

    Settings & CurrentSettings() { return *Settings::Instance(); }

    // A new start of the program: the settings are read afresh.
    Settings & Restart()
    {
      delete Settings::Instance();
      return *Settings::Instance();
    }

  private:
    ScratchRegistryTree registry;
};

#endif // TESTS_PHONE_SETTINGS_STORE_H
