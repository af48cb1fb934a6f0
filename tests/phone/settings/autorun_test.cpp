#include "settings_store.h"

#include "phone/AutoRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char RunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The Run key (which a fresh Wine prefix may lack: created here, never by
// the operations), settings in a scratch registry store, and no value of
// the test program before or after.
class AutoRunTest : public ::testing::Test
{
  protected:
    AutoRunTest() : registry("Quorbell") { }

    void SetUp() override
    {
      std::remove(SettingsIniPath());
      delete Settings::Instance();
      HKEY key = nullptr;
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, RunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                               &key, nullptr));
      RegCloseKey(key);
      RemoveOwnValue();
    }

    void TearDown() override
    {
      RemoveOwnValue();
      delete Settings::Instance();
    }

    void RemoveOwnValue() { RegDeleteKeyValueA(HKEY_CURRENT_USER, RunKey, OwnName().c_str()); }

    static std::string OwnName() { return std::string(PProcess::Current().GetFile().GetTitle()); }
    static std::string OwnData() { return "\"" + std::string(PProcess::Current().GetFile()) + "\""; }

    // The value's data as stored, with its terminating zero; empty when it
    // is missing.
    static std::string Stored(const std::string & name)
    {
      DWORD type = 0;
      std::string data;
      return ScratchRegistryTree::ReadRaw(RunKey, name.c_str(), type, data) && type == REG_SZ ? data : "";
    }

    static void Store(const std::string & name, const std::string & data)
    {
      ASSERT_TRUE(ScratchRegistryTree::WriteRaw(RunKey, name.c_str(), REG_SZ, data.c_str(), DWORD(data.size())));
    }

    void SetAutoStart(bool on) { Settings::Instance()->SetAutoStart(on); }

    CAutoRun autoRun;

  private:
    ScratchRegistryTree registry;
};

TEST_F(AutoRunTest, ValueIsSetReadAndDeleted)
{
  const PString name = "Varnel Test Value";
  RegDeleteKeyValueA(HKEY_CURRENT_USER, RunKey, name);
  EXPECT_FALSE(autoRun.IsAutoRunValueSet(name));
  EXPECT_FALSE(autoRun.DeleteAutoRunValue(name));

  EXPECT_TRUE(autoRun.SetAutoRunValue(name, "\"C:\\Program Files\\Varnel\\Varnel.exe\""));
  EXPECT_TRUE(autoRun.IsAutoRunValueSet(name));
  // The terminating zero is stored too.
  EXPECT_EQ(std::string("\"C:\\Program Files\\Varnel\\Varnel.exe\"") + '\0', Stored(std::string(name)));

  EXPECT_TRUE(autoRun.DeleteAutoRunValue(name));
  EXPECT_FALSE(autoRun.IsAutoRunValueSet(name));
  EXPECT_FALSE(autoRun.DeleteAutoRunValue(name));
}

TEST_F(AutoRunTest, AnEmptyValueCountsAsNotSet)
{
  Store(OwnName(), "");
  EXPECT_FALSE(autoRun.IsAutoRunValueSet(OwnName().c_str()));
  // So the next start writes the path over it.
  SetAutoStart(true);
  ApplyAutoStartAtStartUp();
  EXPECT_EQ(OwnData() + '\0', Stored(OwnName()));
}

TEST_F(AutoRunTest, WithoutTheRunKeyEveryOperationFailsAndCreatesNothing)
{
  // Only an empty key is taken away: the prefix's own start-up values stay.
  HKEY key = nullptr;
  DWORD values = 1;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, RunKey, 0, KEY_READ, &key));
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  if (values != 0)
    GTEST_SKIP() << "the Run key holds values of its own";
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CURRENT_USER, RunKey));

  EXPECT_FALSE(autoRun.SetAutoRunValue("Varnel", "\"C:\\Varnel.exe\""));
  EXPECT_FALSE(autoRun.IsAutoRunValueSet("Varnel"));
  EXPECT_FALSE(autoRun.DeleteAutoRunValue("Varnel"));
  SetAutoStart(true);
  ApplyAutoStartAtStartUp();
  ApplyAutoStartSetting();
  EXPECT_FALSE(ScratchRegistryTree::Exists(RunKey));
}

TEST_F(AutoRunTest, StartUpWritesTheMissingValueOnlyWhenWanted)
{
  ApplyAutoStartAtStartUp(); // "AutoStart" is off by default
  EXPECT_EQ("", Stored(OwnName()));

  SetAutoStart(true);
  ApplyAutoStartAtStartUp();
  // Named after the executable's title, the full path in quotes.
  EXPECT_EQ(OwnData() + '\0', Stored(OwnName()));
}

TEST_F(AutoRunTest, StartUpKeepsAnExistingValue)
{
  const std::string elsewhere = std::string("\"D:\\Elsewhere\\Varnel.exe\"") + '\0';
  Store(OwnName(), elsewhere);
  SetAutoStart(true);
  ApplyAutoStartAtStartUp();
  EXPECT_EQ(elsewhere, Stored(OwnName()));

  SetAutoStart(false);
  ApplyAutoStartAtStartUp();
  EXPECT_EQ(elsewhere, Stored(OwnName()));
}

TEST_F(AutoRunTest, ApplyingTheSettingAddsOrRemovesTheValue)
{
  const std::string elsewhere = std::string("\"D:\\Elsewhere\\Varnel.exe\"") + '\0';
  SetAutoStart(true);
  ApplyAutoStartSetting();
  EXPECT_EQ(OwnData() + '\0', Stored(OwnName()));

  // A value that exists is not rewritten.
  Store(OwnName(), elsewhere);
  ApplyAutoStartSetting();
  EXPECT_EQ(elsewhere, Stored(OwnName()));

  SetAutoStart(false);
  ApplyAutoStartSetting();
  EXPECT_FALSE(autoRun.IsAutoRunValueSet(OwnName().c_str()));
  ApplyAutoStartSetting();
  EXPECT_FALSE(autoRun.IsAutoRunValueSet(OwnName().c_str()));
}

} // namespace
