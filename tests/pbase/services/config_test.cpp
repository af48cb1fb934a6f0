/*
 * Exercises PConfig against three stores: the registry under a scratch key tree, the process
 * environment, and an INI file beside the test executable, which the config uses instead of the
 * registry while it exists. ConfigRegistryTest builds an application config for the Maker and
 * Product names inside a ScratchRegistryTree and checks what it stores with raw registry reads and
 * writes. ConfigIniTest creates the INI file before the tree and the config, so its config uses
 * the file. Other tests check that typed getters and setters go through the string operations, and
 * that the INI reader returns long values and long section lists whole.
 */
#include "pbase/core/config.h"
#include "pbase/core/thread/process.h"
#include "pbase/services/registry_scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

const char Maker[] = "PBaseConfigTestMaker";
const char Product[] = "Phone";

// Copies a PStringList in its own order, so whole lists can be compared with gtest.
std::vector<std::string> ToVector(const PStringList & list)
{
  std::vector<std::string> result;
  for (PINDEX i = 0; i < list.GetSize(); ++i)
    result.push_back((const char *)list[i]);
  return result;
}


// The configuration file the process finds beside its executable, present
// only for the extent of a scope.
class IniBesideExecutable
{
  public:
    // The executable's directory and title plus .INI, which the process takes as its configuration
    // file. Binary mode keeps the \r\n line ends exactly as given.
    explicit IniBesideExecutable(const std::string & contents)
    {
      const PFilePath & exe = PProcess::Current().GetFile();
      m_path = (const char *)(exe.GetDirectory() + exe.GetTitle() + ".INI");
      std::ofstream(m_path, std::ios::binary) << contents;
    }

    ~IniBesideExecutable() { std::remove(m_path.c_str()); }

    IniBesideExecutable(const IniBesideExecutable &) = delete;
    IniBesideExecutable & operator=(const IniBesideExecutable &) = delete;

    const std::string & Path() const { return m_path; }

    // Reads through the Windows profile API rather than PConfig, as an independent check.
    // "<missing>" marks an absent key, and the buffer limits what is read to 255 characters.
    std::string Read(const char * section, const char * key) const
    {
      char buffer[256];
      GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof(buffer), m_path.c_str());
      return buffer;
    }

  private:
    std::string m_path;
};


class ConfigRegistryTest : public ::testing::Test
{
  protected:
    // The tree is declared before the config, so it exists by the time the config is built.
    ConfigRegistryTest() : tree(Maker), config(PConfig::Application, Product, Maker) { }

    // The rootless path of a section as new keys are created.
    std::string SectionKey(const std::string & section) const
    {
      // The path under which PConfig creates new keys: the tree, the product, CurrentVersion, then
      // the section.
      return tree.Path() + "\\" + Product + "\\CurrentVersion\\" + section;
    }

    ScratchRegistryTree tree;
    PConfig config;
};


TEST_F(ConfigRegistryTest, ApplicationConfigLivesUnderTheProductKey)
{
  // Reading a missing value gives the default and creates no section key.
  EXPECT_EQ(config.GetString("SIP", "Port", "5060"), "5060");
  EXPECT_FALSE(ScratchRegistryTree::Exists(SectionKey("SIP")));

  config.SetString("SIP", "Port", "5070");
  DWORD type;
  std::string data;
  ASSERT_TRUE(ScratchRegistryTree::ReadRaw(SectionKey("SIP"), "Port", type, data));
  EXPECT_EQ(type, DWORD(REG_SZ));
  // The REG_SZ data includes the terminating zero, hence five bytes for "5070".
  EXPECT_EQ(data, std::string("5070", 5));
  EXPECT_EQ(config.GetString("SIP", "Port", "5060"), "5070");

  // A key for the running version, once present, is preferred.
  const std::string versioned = tree.Path() + "\\" + Product + "\\" +
                                (const char *)PProcess::Current().GetVersion(false) + "\\SIP";
  // Length 5 includes the terminating zero, as in data PConfig writes itself.
  ASSERT_TRUE(ScratchRegistryTree::WriteRaw(versioned, "Port", REG_SZ, "6000", 5));
  EXPECT_EQ(config.GetString("SIP", "Port", "5060"), "6000");
}


TEST_F(ConfigRegistryTest, BooleansAndIntegersAreNumbersInTheRegistry)
{
  config.SetBoolean("Audio", "Mute", true);
  config.SetInteger("Audio", "Gain", -5);

  DWORD type;
  std::string data;
  ASSERT_TRUE(ScratchRegistryTree::ReadRaw(SectionKey("Audio"), "Mute", type, data));
  // Booleans and integers are stored as REG_DWORD; true is a four-byte little-endian 1.
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(data, std::string("\1\0\0\0", 4));
  ASSERT_TRUE(ScratchRegistryTree::ReadRaw(SectionKey("Audio"), "Gain", type, data));
  EXPECT_EQ(type, DWORD(REG_DWORD));

  EXPECT_TRUE(config.GetBoolean("Audio", "Mute", false));
  EXPECT_EQ(config.GetInteger("Audio", "Gain", 0), -5);
  EXPECT_EQ(config.GetString("Audio", "Gain", ""), "-5");
  EXPECT_EQ(config.GetInt64("Audio", "Gain", 0), -5);

  // Texts written by hand still read as booleans and numbers.
  ASSERT_TRUE(ScratchRegistryTree::WriteRaw(SectionKey("Audio"), "Hand", REG_SZ, "yes", 4));
  // Hand-written "yes" reads as true, but as the integer 0 rather than the default 9, because the
  // value is present.
  EXPECT_TRUE(config.GetBoolean("Audio", "Hand", false));
  EXPECT_EQ(config.GetInteger("Audio", "Hand", 9), 0);

  // Missing values give whatever default is passed.
  EXPECT_TRUE(config.GetBoolean("Audio", "Missing", true));
  EXPECT_EQ(config.GetInteger("Audio", "Missing", 42), 42);
}


TEST_F(ConfigRegistryTest, KeysValuesAndDeletion)
{
  config.SetDefaultSection("Web");
  config.SetString("Url", "http://example.invalid/");
  config.SetInt64("Bytes", 1234567890123LL);
  config.SetReal("Ratio", 0.25);
  const PTime when(820454400);
  config.SetTime("When", when);

  std::vector<std::string> keys = ToVector(config.GetKeys());
  std::sort(keys.begin(), keys.end());   // the registry chooses the order
  EXPECT_EQ(keys, (std::vector<std::string>{ "Bytes", "Ratio", "Url", "When" }));
  // Every value comes back as text, including the 64-bit integer.
  PStringToString all = config.GetAllKeyValues();
  EXPECT_EQ(all.GetSize(), 4);
  EXPECT_EQ(all.GetValueOr("Url", "<absent>"), "http://example.invalid/");
  EXPECT_EQ(all.GetValueOr("Bytes", "<absent>"), "1234567890123");

  EXPECT_EQ(config.GetInt64("Bytes", 0), 1234567890123LL);
  EXPECT_DOUBLE_EQ(config.GetReal("Ratio", 0), 0.25);
  // Times round-trip to the second.
  EXPECT_EQ(config.GetTime("When").GetTimeInSeconds(), when.GetTimeInSeconds());

  EXPECT_TRUE(config.HasKey("Url"));
  config.DeleteKey("Url");
  EXPECT_FALSE(config.HasKey("Url"));
  // With the key gone, GetString falls back to its empty default.
  EXPECT_EQ(config.GetString("Url"), "");
}


TEST_F(ConfigRegistryTest, SectionsListSubSectionsFirstAndDeleteOnlyLeaves)
{
  config.SetString("A", "k", "1");
  config.SetString("B", "k", "2");
  config.SetString("A\\C", "k", "3");

  // A sub-section is listed by its full backslash path, ahead of its parent.
  EXPECT_EQ(ToVector(config.GetSections()), (std::vector<std::string>{ "A\\C", "A", "B" }));
  EXPECT_EQ(config.GetString("A\\C", "k", ""), "3");

  config.DeleteSection("A");   // refused: it has a sub-section
  config.DeleteSection("B");
  // Only B was deleted; A remains because it still holds A\\C.
  EXPECT_EQ(ToVector(config.GetSections()), (std::vector<std::string>{ "A\\C", "A" }));
}


TEST_F(ConfigRegistryTest, RegistryPathsNameTheirKeysExactly)
{
  // A full registry path is used as the key itself, with no product or CurrentVersion inserted.
  PConfig full((tree.FullPath() + "\\Full").c_str(), PConfig::Application);
  full.SetString("Key", "value");
  DWORD type;
  std::string data;
  EXPECT_TRUE(ScratchRegistryTree::ReadRaw(tree.Path() + "\\Full", "Key", type, data));
  EXPECT_EQ(full.GetString("Key"), "value");

  // A System config given a full path stores each section directly beneath it.
  PConfig system(PConfig::System, (tree.FullPath() + "\\System\\").c_str(), "");
  system.SetInteger("Section", "Number", 7);
  EXPECT_TRUE(ScratchRegistryTree::ReadRaw(tree.Path() + "\\System\\Section", "Number", type, data));
  EXPECT_EQ(system.GetInteger("Section", "Number", 0), 7);
  system.SetInteger("Section\\Inner", "Number", 8);
  EXPECT_EQ(ToVector(system.GetSections()), (std::vector<std::string>{ "Section\\Inner", "Section" }));
  // The inner section has no sub-sections of its own, so deleting it succeeds.
  system.DeleteSection("Section\\Inner");
  EXPECT_EQ(ToVector(system.GetSections()), (std::vector<std::string>{ "Section" }));
}


TEST(ConfigTest, SystemConfigWithoutRegistryPathReadsTheWindowsIniFile)
{
  // With no registry path the System config reads the Windows INI file, where this section cannot
  // exist: it gives the default and no key.
  PConfig system(PConfig::System);
  EXPECT_EQ(system.GetString("PBaseConfigTestNoSuchSection", "Key", "fallback"), "fallback");
  EXPECT_FALSE(system.HasKey("PBaseConfigTestNoSuchSection", "Key"));
}


TEST(ConfigTest, DefaultSectionIsOptionsUnlessNamed)
{
  EXPECT_EQ(PConfig(PConfig::Environment).GetDefaultSection(), "Options");
  EXPECT_EQ(PConfig("Main", PConfig::Environment).GetDefaultSection(), "Main");
  EXPECT_STREQ(PConfig(PConfig::Environment).GetClassName(), "PConfig");
}


TEST(ConfigTest, EnvironmentConfigReadsAndWritesVariables)
{
  PConfig env(PConfig::Environment);
  const char name[] = "PBASE_CONFIG_TEST_VARIABLE";

  EXPECT_FALSE(env.HasKey(name));
  EXPECT_EQ(env.GetString(name, "none"), "none");

  env.SetString(name, "value");
  // The environment store ignores sections, so a lookup under any section finds the variable.
  EXPECT_TRUE(env.HasKey("Anything", name));
  EXPECT_EQ(env.GetString(name), "value");
  // Setting a value writes the real process environment, visible to getenv.
  EXPECT_STREQ(std::getenv(name), "value");

  std::vector<std::string> keys = ToVector(env.GetKeys());
  EXPECT_EQ(std::count(keys.begin(), keys.end(), name), 1);
  EXPECT_TRUE(env.GetSections().IsEmpty());

  // The section has no meaning here, so deleting it leaves the variable in place.
  env.DeleteSection();
  EXPECT_TRUE(env.HasKey(name));

  env.SetInteger(name, -12);
  EXPECT_EQ(env.GetInteger(name, 0), -12);

  // DeleteKey removes the variable from the process environment.
  env.DeleteKey(name);
  EXPECT_FALSE(env.HasKey(name));
  EXPECT_EQ(std::getenv(name), nullptr);
}


TEST(ConfigTest, TypedValuesGoThroughTheStringOperations)
{
  // Overrides only the string getter and setter. The typed calls then return values parsed from
  // "42" and write formatted text through SetString, which shows they go through these two.
  class FixedConfig : public PConfig
  {
    public:
      FixedConfig() : PConfig(PConfig::Environment) { }
      PString GetString(const PString &, const PString &, const PString &) const override { return "42"; }
      void SetString(const PString &, const PString & key, const PString & value) override { written = key + "=" + value; }
      using PConfig::GetString;
      using PConfig::SetString;
      PString written;
  };

  FixedConfig config;
  EXPECT_EQ(config.GetInteger("k", 0), 42);
  EXPECT_TRUE(config.GetBoolean("k", false));
  EXPECT_EQ(config.GetInt64("k", 0), 42);
  EXPECT_DOUBLE_EQ(config.GetReal("k", 0), 42);
  EXPECT_EQ(config.GetString("k"), "42");
  config.SetBoolean("flag", true);
  // Booleans are written as the text True.
  EXPECT_EQ(config.written, "flag=True");
  config.SetReal("ratio", 1.5);
  EXPECT_EQ(config.written, "ratio=1.5");
}


class ConfigIniTest : public ::testing::Test
{
  protected:
    ConfigIniTest()
      : ini("[Main]\r\nYes=yes\r\nNo=NO\r\nTwo=2\r\nZero=0\r\nEmpty=\r\n[Other]\r\nKey=value\r\n")
      , tree(Maker)
      , config(PConfig::Application, Product, Maker)
    { }

    // Declared first, so the file exists before the config is built and is removed only after the
    // config is destroyed.
    IniBesideExecutable ini;
    ScratchRegistryTree tree;
    PConfig config;
};


TEST_F(ConfigIniTest, IniFileBesideTheExecutableIsTheStore)
{
  // The process reports the file beside the executable as its configuration file. Writes go there,
  // and the registry tree is never created.
  EXPECT_EQ(PProcess::Current().GetConfigurationFile(), PFilePath(ini.Path().c_str()));

  config.SetString("SIP", "Port", "5070");
  EXPECT_EQ(ini.Read("SIP", "Port"), "5070");
  EXPECT_FALSE(ScratchRegistryTree::Exists(tree.Path()));
  EXPECT_EQ(config.GetString("Other", "Key", ""), "value");
}


TEST_F(ConfigIniTest, BooleansReadFromText)
{
  // "yes" and 2 read as true, while "NO", 0 and an empty value read as false even against a true
  // default; only a missing key gives the default.
  const struct { const char * key; bool dflt; bool expected; } cases[] = {
    { "Yes", false, true },
    { "No", true, false },
    { "Two", false, true },
    { "Zero", true, false },
    { "Empty", true, false },
    { "Missing", true, true },
    { "Missing", false, false }
  };
  for (const auto & c : cases)
    EXPECT_EQ(config.GetBoolean("Main", c.key, c.dflt), c.expected) << c.key;

  config.SetBoolean("Main", "Set", true);
  // SetBoolean writes the text True to the file.
  EXPECT_EQ(ini.Read("Main", "Set"), "True");
}


TEST_F(ConfigIniTest, HasKeyTellsAnEmptyValueFromAMissingOne)
{
  // An empty value counts as present; a missing key or section does not.
  EXPECT_TRUE(config.HasKey("Main", "Empty"));
  EXPECT_FALSE(config.HasKey("Main", "Missing"));
  EXPECT_FALSE(config.HasKey("Nowhere", "Key"));
}


TEST_F(ConfigIniTest, SectionsKeysAndDeletion)
{
  EXPECT_EQ(ToVector(config.GetSections()), (std::vector<std::string>{ "Main", "Other" }));
  // Keys come back in file order.
  EXPECT_EQ(ToVector(config.GetKeys("Main")),
            (std::vector<std::string>{ "Yes", "No", "Two", "Zero", "Empty" }));
  PStringToString all = config.GetAllKeyValues("Main");
  EXPECT_EQ(all.GetSize(), 5);
  EXPECT_EQ(all.GetValueOr("No", "<absent>"), "NO");
  // An empty value is listed with empty text.
  EXPECT_EQ(all.GetValueOr("Empty", "<absent>"), "");

  config.DeleteKey("Main", "Two");
  // The key is gone from the file itself, not only from PConfig's view.
  EXPECT_EQ(ini.Read("Main", "Two"), "<missing>");
  config.DeleteSection("Other");
  EXPECT_EQ(ToVector(config.GetSections()), (std::vector<std::string>{ "Main" }));

  // Lists longer than the first buffer are read whole.
  std::vector<std::string> expected{ "Main" };
  // Each new section is appended to the file, so the expected list keeps creation order after
  // Main.
  for (int i = 0; i < 40; ++i) {
    std::string section = "Section" + std::to_string(100 + i);
    config.SetString(section.c_str(), "k", "v");
    expected.push_back(section);
  }
  EXPECT_EQ(ToVector(config.GetSections()), expected);
}


TEST(ConfigIniLongTest, LongValuesGrowTheBufferUpToItsLimit)
{
  // Lengths around 100 and past 100000 test where the buffer grows and where its limit cuts the
  // value.
  const PINDEX lengths[] = { 99, 100, 101, 250, 5000, 100000, 100050 };
  std::string contents = "[Long]\r\n";
  for (PINDEX length : lengths)
    contents += "L" + std::to_string(length) + "=" + std::string(size_t(length), 'v') + "\r\n";
  IniBesideExecutable ini(contents);
  PConfig config(PConfig::Application, Product, Maker);

  for (PINDEX length : lengths) {
    PString value = config.GetString("Long", ("L" + std::to_string(length)).c_str(), "");
    const PINDEX expected = std::min(length, PINDEX(100000));   // longer values are cut
    EXPECT_EQ(value.GetLength(), expected) << length;
    EXPECT_EQ(value.GetSize(), expected + 1) << length;  // shrunk to its text
  }
}


TEST_F(ConfigIniTest, TimesAndNumbersAsText)
{
  struct tm fields = { };
  // A missing time reads as local midnight at the start of 1996.
  const PTime missing = config.GetTime("Main", "Missing");
  ASSERT_TRUE(PTimeToLocalCalendar(missing.GetTimeInSeconds(), fields));
  EXPECT_EQ(fields.tm_year, 96);
  EXPECT_EQ(fields.tm_mon, 0);
  EXPECT_EQ(fields.tm_mday, 1);
  EXPECT_EQ(fields.tm_hour, 0);
  EXPECT_EQ(fields.tm_min, 0);

  const PTime dflt(1000000000);
  EXPECT_EQ(config.GetTime("Main", "Missing", dflt).GetTimeInSeconds(), dflt.GetTimeInSeconds());
  config.SetTime("Main", "When", dflt);
  // Times are written as RFC1123 text in local time and read back to the same second.
  EXPECT_EQ(ini.Read("Main", "When"), (const char *)dflt.AsString(PTime::RFC1123, PTime::Local));
  EXPECT_EQ(config.GetTime("Main", "When").GetTimeInSeconds(), dflt.GetTimeInSeconds());

  config.SetInteger("Main", "Int", -7);
  config.SetInt64("Main", "Big", -9000000000LL);
  config.SetReal("Main", "Real", 2.5);
  // Numbers are written as plain decimal text, 64-bit values included.
  EXPECT_EQ(ini.Read("Main", "Int"), "-7");
  EXPECT_EQ(ini.Read("Main", "Big"), "-9000000000");
  EXPECT_EQ(ini.Read("Main", "Real"), "2.5");
  EXPECT_EQ(config.GetInteger("Main", "Int", 0), -7);
  EXPECT_EQ(config.GetInt64("Main", "Big", 0), -9000000000LL);
  EXPECT_DOUBLE_EQ(config.GetReal("Main", "Real", 0), 2.5);
  // Missing numeric values give the default passed in.
  EXPECT_EQ(config.GetInteger("Main", "Missing", 17), 17);
  EXPECT_EQ(config.GetInt64("Main", "Missing", 5), 5);
  EXPECT_DOUBLE_EQ(config.GetReal("Main", "Missing", 0.5), 0.5);
}

} // namespace
