/*
 * Checks the Settings singleton against both kinds of store that SettingsStoreTest prepares. A
 * table, built by macros from each accessor name, gives every plain key its section, its value in
 * a fresh store, a getter returning text and an optional setter. The parameterised tests use that
 * table to check defaults, to check that each getter reads its own section and key, and to check
 * that setter values survive a restart. Further tests fix where the store lives, the built-in
 * server addresses, case-insensitive section names and the single-instance rule under concurrent
 * first use.
 */
#include "settings_store.h"
#include "singleton_threads.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Chooses how OtherValue forms a row's other value and which PConfig setter StoreOtherValue calls.
enum class Kind
{
  Text,
  Boolean,
  Integer
};

// One configuration key: where it lives, what a fresh store gives, and its
// accessors as texts ("true"/"false" for booleans, decimal for integers).
struct KeyRow
{
  Kind kind;
  const char * section;
  const char * key;
  std::string fresh;
  // Wraps the getter's result in AsText, so every kind is compared as a std::string.
  std::function<std::string(Settings &)> get;
  std::function<bool(Settings &)> setOther;   // writes OtherValue(); null without a setter
};

// These overloads are picked by the getter's return type. Booleans become "true"/"false", matching
// the fresh column, which KEY_BOOL also builds through AsText.
std::string AsText(bool value) { return value ? "true" : "false"; }
std::string AsText(int value) { return std::to_string(value); }
std::string AsText(const PString & value) { return std::string(value); }

// Every integer test writes this value. It differs from every fresh integer in the table and from
// the 777 caller default, so an integer getter that falls back to its default instead of reading
// the store cannot pass by chance.
const int OtherInteger = 424242;

// The value the tests store in place of the fresh one.
std::string OtherValue(const KeyRow & row)
{
  // Text keys get "v:" plus the key name, so no two text rows share a value. Booleans flip their
  // fresh value, and integers all get OtherInteger. For example, AutoStart is fresh "false" and
  // gets "true".
  switch (row.kind) {
    case Kind::Text:
      return std::string("v:") + row.key;
    case Kind::Boolean:
      return row.fresh == "true" ? "false" : "true";
    default:
      return std::to_string(OtherInteger);
  }
}

// Token pasting turns a key name into its accessor, so GETTER(Skin) calls s.GetSkin(). #key gives
// the row's store key, so each accessor must be named exactly like the key it reads.
#define GETTER(key) [](Settings & s) { return AsText(s.Get##key()); }
#define KEY_TEXT(section, key, fresh) {Kind::Text, section, #key, fresh, GETTER(key), nullptr}
#define KEY_TEXT_RW(section, key, fresh) \
  {Kind::Text, section, #key, fresh, GETTER(key), [](Settings & s) { return s.Set##key("v:" #key); }}
#define KEY_BOOL(section, key, fresh) {Kind::Boolean, section, #key, AsText(fresh), GETTER(key), nullptr}
#define KEY_BOOL_RW(section, key, fresh) \
  {Kind::Boolean, section, #key, AsText(fresh), GETTER(key), [](Settings & s) { return s.Set##key(!(fresh)); }}
#define KEY_INT(section, key, fresh) {Kind::Integer, section, #key, AsText(fresh), GETTER(key), nullptr}
#define KEY_INT_RW(section, key, fresh) \
  {Kind::Integer, section, #key, AsText(fresh), GETTER(key), [](Settings & s) { return s.Set##key(OtherInteger); }}
// Keys whose default the caller holds: the test passes 777.
#define KEY_INT_CALLER(section, key) \
  {Kind::Integer, section, #key, "777", [](Settings & s) { return AsText(s.Get##key(777)); }, nullptr}

const char Main[] = "Main";
const char Sip[] = "SIP";
const char Audio[] = "Audio";
const char Codecs[] = "Codecs";
const char Trace[] = "Trace";

const std::vector<KeyRow> & PlainKeys()
{
  // The rows are built once, on the first call, as a function-local static and are then shared by
  // every test. Note that PasswordKey's fresh value is DefaultLegacyPasswordKey.
  static const std::vector<KeyRow> rows = {
    KEY_TEXT(Main, AppName, "Varnel Phone"),
    KEY_TEXT(Main, CompanyName, "Ostrik"),
    KEY_TEXT(Main, ContactDetails, "Visit our web-site for details."),
    KEY_TEXT(Main, ContactUrl, "www.varnel.invalid"),
    KEY_BOOL(Main, ShowAppName, true),
    KEY_TEXT(Main, PhoneApiWindow, ""),
    KEY_BOOL_RW(Main, AutoStart, false),
    KEY_TEXT(Main, InfoButtonTitle, "Info"),
    KEY_TEXT_RW(Main, Skin, "skin"),
    KEY_BOOL_RW(Main, MinimizeDuringStart, false),
    KEY_TEXT(Main, CheckForUpdateUrl, ""),
    KEY_BOOL_RW(Main, CheckForUpdate, true),
    KEY_TEXT(Main, CreditTimeFormat, "Credit Time: {CREDIT-TIME}"),
    KEY_TEXT(Main, CallTimeFormat, "Call time: {CALL-TIME}"),
    KEY_TEXT_RW(Main, Language, "English"),
    KEY_INT_RW(Main, WindowTop, 2147483647),
    KEY_INT_RW(Main, WindowLeft, 2147483647),
    KEY_INT(Main, MaxRecentCalls, 15),
    KEY_BOOL_RW(Main, MinimizeInsteadClosing, true),
    KEY_BOOL_RW(Main, WarnAboutMinimize, true),
    KEY_BOOL(Main, BalanceBasicAuthorization, false),
    KEY_TEXT(Main, BalanceFormat, "Balance: {BALANCE}"),
    KEY_INT(Main, BalanceRefreshTimeShort, 30),
    KEY_INT(Main, BalanceRefreshTimeShortRepeat, 3),
    KEY_INT(Main, BalanceRefreshTimeLong, 3600),
    KEY_TEXT(Main, NoncePattern, ""),
    KEY_INT(Main, NonceRefreshTime, 3600000),
    KEY_INT(Main, BalancePrecision, 2),
    KEY_TEXT(Main, BalanceThousandDelimiter, " "),
    KEY_TEXT(Main, BalanceDecimalPoint, "."),
    KEY_BOOL(Main, BalanceShowZero, false),
    KEY_BOOL(Main, DisplayRegisteredAccount, true),
    KEY_INT(Main, CallStateTimeout, 15),
    KEY_BOOL(Main, ShowDurationOnDisconnect, false),
    KEY_INT_RW(Main, NatSupport, 0),
    KEY_BOOL(Main, ShowSipPassword, true),
    KEY_BOOL(Main, AutoAnswer, false),
    KEY_TEXT_RW(Main, STUNServer,
            "stun1.varnel.invalid;stun2.varnel.invalid;stun3.varnel.invalid;stun4.varnel.invalid"),
    KEY_INT_CALLER(Main, TCPPortBase),
    KEY_INT_CALLER(Main, TCPPortMax),
    KEY_INT_CALLER(Main, UDPPortBase),
    KEY_INT_CALLER(Main, UDPPortMax),
    KEY_INT_CALLER(Main, RtpIpPortBase),
    KEY_INT_CALLER(Main, RtpIpPortMax),
    KEY_INT_CALLER(Main, IpTos),
    KEY_TEXT(Main, BalanceServer, "sip.varnel.invalid"),
    KEY_TEXT(Main, BalancePage, ""),
    KEY_TEXT(Main, BalancePattern, ""),
    KEY_TEXT(Main, BalanceSipHeader, ""),
    KEY_TEXT(Main, RateSipHeader, ""),
    KEY_TEXT(Main, CreditTimeSipHeader, ""),
    KEY_TEXT(Main, RateUrl, ""),
    KEY_TEXT(Main, RatePattern, ""),
    KEY_TEXT(Main, NonceUrl, ""),
    KEY_TEXT(Main, InfoUrl, ""),
    KEY_TEXT(Main, Info2Url, ""),
    KEY_TEXT(Main, Info3Url, ""),
    KEY_TEXT(Main, Info4Url, ""),
    KEY_TEXT(Main, Info5Url, ""),
    KEY_TEXT(Main, Info6Url, ""),
    KEY_TEXT(Main, Info7Url, ""),
    KEY_TEXT(Main, Info8Url, ""),
    KEY_TEXT(Main, Info9Url, ""),
    KEY_TEXT(Main, HelpUrl, ""),
    KEY_TEXT(Main, HistoryUrl, ""),
    KEY_TEXT(Main, EmbeddedFlashUrl, ""),
    KEY_TEXT(Main, PasswordKey, DefaultLegacyPasswordKey),

    KEY_BOOL_RW(Sip, UseTunnel, false),
    KEY_TEXT(Sip, TunnelHost, "tunnel.varnel.invalid"),
    KEY_INT(Sip, TunnelPort, 443),
    KEY_INT(Sip, SipProxyPort, 0),
    KEY_INT(Sip, SipRegistrarPort, 0),
    KEY_TEXT(Sip, SipRegistrarAddress, "sip.varnel.invalid"),
    KEY_TEXT(Sip, SipProxyAddress, "sip.varnel.invalid"),
    KEY_INT(Sip, RetryTimeoutMin, 3000),
    KEY_INT(Sip, RetryTimeoutMax, 8000),
    KEY_INT(Sip, NonInviteTimeout, 16000),
    KEY_INT(Sip, InviteTimeout, 32000),
    KEY_INT(Sip, AckTimeout, 16000),
    KEY_INT(Sip, PduCleanUpTimeout, 5000),
    KEY_INT(Sip, MaxRetries, 3),
    KEY_INT(Sip, RegistrarTimeToLive, 360000),
    KEY_INT(Sip, NotifierTimeToLive, 360000),
    KEY_INT(Sip, NATBindingTimeout, 60000),
    KEY_INT(Sip, NATBindingMethod, 1),
    KEY_INT(Sip, ReregisterPeriod, 5000),
    KEY_TEXT(Sip, UserAgent, "OstrikSip"),
    KEY_INT_RW(Sip, DTMFInputType, 3),

    KEY_TEXT_RW(Audio, SoundPlayDevice, ""),
    KEY_TEXT_RW(Audio, SoundRecordDevice, ""),
    KEY_BOOL_RW(Audio, EchoCancelation, true),
    KEY_INT_RW(Audio, MinEchoBuffer, 0),
    KEY_INT_RW(Audio, MaxEchoBuffer, 0),
    KEY_INT(Audio, SoundBuffersDepth, 3),
    KEY_BOOL(Audio, SilenceDetect, false),
    KEY_INT(Audio, MinJitter, 0),
    KEY_INT(Audio, MaxJitter, 200),
    KEY_TEXT(Audio, CallStartTone, "callstart.wav"),
    KEY_TEXT(Audio, CallDropTone, "calldrop.wav"),
    KEY_TEXT(Audio, CallRingTone, "ringin.wav"),
    KEY_BOOL(Audio, SimulateRingBackTone, true),

    KEY_BOOL_RW(Codecs, UseLowBandwidthCodec, true),
    KEY_TEXT(Codecs, CodecsOrderLowBandwidth, "G.729*|G.723*|GSM*|iLBC*|G.726-32*|G.711*"),
    KEY_TEXT(Codecs, CodecsOrderHighBandwidth, "G.711*|G.726-32*|G.723*|G.729*|GSM*|iLBC*"),
    KEY_TEXT(Codecs, CodecsDisabled, "*"),

    KEY_BOOL_RW(Trace, TraceEnable, true),
    KEY_TEXT_RW(Trace, TraceFile, "trace.txt"),
    KEY_INT_RW(Trace, TraceLevel, 6),
    KEY_BOOL_RW(Trace, TraceBlocks, false),
    KEY_BOOL_RW(Trace, TraceDateAndTime, true),
    KEY_BOOL_RW(Trace, TraceTimestamp, false),
    KEY_BOOL_RW(Trace, TraceThreads, true),
    KEY_BOOL_RW(Trace, TraceLevelDisplay, true),
    KEY_BOOL_RW(Trace, TraceFileAndLine, true),
    KEY_BOOL_RW(Trace, TraceThreadAddresss, true),
    KEY_BOOL_RW(Trace, TraceAppendToFile, false),
  };
  return rows;
}

// Writes OtherValue straight into the store, bypassing Settings, so a later getter call shows
// which section and key it actually reads.
void StoreOtherValue(PConfig & store, const KeyRow & row)
{
  switch (row.kind) {
    case Kind::Text:
      store.SetString(row.section, row.key, OtherValue(row).c_str());
      break;
    case Kind::Boolean:
      store.SetBoolean(row.section, row.key, OtherValue(row) == "true");
      break;
    case Kind::Integer:
      store.SetInteger(row.section, row.key, OtherInteger);
      break;
  }
}

} // namespace


// Each TEST_P below runs twice, once with the INI file and once with the registry, and is named
// through StoreKindName.
INSTANTIATE_TEST_SUITE_P(Stores, SettingsStoreTest,
                         ::testing::Values(StoreKind::IniFile, StoreKind::Registry), StoreKindName);


TEST_P(SettingsStoreTest, FreshStoreGivesEveryKeysDefault)
{
  Settings & settings = CurrentSettings();
  for (const KeyRow & row : PlainKeys())
    EXPECT_EQ(row.get(settings), row.fresh) << row.section << '/' << row.key;
  // RememberAccount has no row in the table, so its true default is checked separately.
  EXPECT_TRUE(settings.GetRememberAccount());
}


TEST_P(SettingsStoreTest, EveryGetterReadsItsOwnSectionAndKey)
{
  // All keys are written before any getter runs. Text rows all get distinct values, so a text
  // getter that reads another row's key fails.
  PConfig store = OpenSettingsStore();
  for (const KeyRow & row : PlainKeys())
    StoreOtherValue(store, row);

  Settings & settings = CurrentSettings();
  for (const KeyRow & row : PlainKeys())
    EXPECT_EQ(row.get(settings), OtherValue(row)) << row.section << '/' << row.key;
}


TEST_P(SettingsStoreTest, SettersWriteTheirKeyAndAlwaysAnswerTrue)
{
  Settings & settings = CurrentSettings();
  for (const KeyRow & row : PlainKeys()) {
    // Rows without a setter are skipped here and again after the restart.
    if (!row.setOther)
      continue;
    // Every setter is expected to answer true.
    EXPECT_TRUE(row.setOther(settings)) << row.key;
    EXPECT_EQ(row.get(settings), OtherValue(row)) << row.section << '/' << row.key;
  }
  // Nothing is cached: the next start reads the same.
  Settings & restarted = Restart();
  // Only rows that were set are compared after the restart.
  for (const KeyRow & row : PlainKeys()) {
    if (row.setOther) {
      EXPECT_EQ(row.get(restarted), OtherValue(row)) << row.section << '/' << row.key;
    }
  }
}


TEST_P(SettingsStoreTest, SectionsMatchWithoutRegardToCase)
{
  PConfig store = OpenSettingsStore();
  // The sections are written in lower case, yet the getters, which use "Main" and "SIP", must
  // still find them.
  store.SetInteger("main", "CallStateTimeout", 40);
  store.SetString("sip", "UserAgent", "lower");
  EXPECT_EQ(CurrentSettings().GetCallStateTimeout(), 40);
  EXPECT_EQ(CurrentSettings().GetUserAgent(), "lower");
}


TEST_P(SettingsStoreTest, AddressesFallBackToTheBuiltInOneAndIgnoreTheArgument)
{
  Settings & settings = CurrentSettings();
  // The argument to the address getters is not used as a fallback; with nothing stored, the
  // built-in address comes back.
  EXPECT_EQ(settings.GetSipRegistrarAddress("ignored"), "sip.varnel.invalid");
  EXPECT_EQ(settings.GetSipProxyAddress("ignored"), "sip.varnel.invalid");

  PConfig store = OpenSettingsStore();
  // An empty stored address counts as missing and also falls back to the built-in one.
  store.SetString("SIP", "SipRegistrarAddress", "");
  EXPECT_EQ(settings.GetSipRegistrarAddress(), "sip.varnel.invalid");

  store.SetString("SIP", "SipRegistrarAddress", "127.0.0.1:15070;127.0.0.2");
  store.SetString("SIP", "SipProxyAddress", "127.0.0.1:15070");
  EXPECT_EQ(settings.GetSipRegistrarAddress("ignored"), "127.0.0.1:15070;127.0.0.2");
  EXPECT_EQ(settings.GetSipProxyAddress(), "127.0.0.1:15070");

  // The setup pages cannot change them.
  EXPECT_TRUE(settings.SetSipRegistrarAddress("10.1.1.1"));
  // The setters still answer true, yet the stored address stays. GetUseSipRegistrar and
  // GetUseSipProxy answer true even when the caller's default is false.
  EXPECT_TRUE(settings.SetSipProxyAddress("10.1.1.1"));
  EXPECT_EQ(settings.GetSipProxyAddress(), "127.0.0.1:15070");
  EXPECT_TRUE(settings.GetUseSipRegistrar(false));
  EXPECT_TRUE(settings.GetUseSipProxy(false));
}


TEST(SettingsLocationTest, IniFileBesideTheExecutableIsTheStoreWhenItExists)
{
  // The scratch registry tree keeps the branch empty, so the final Exists check shows that nothing
  // was written there.
  ScratchRegistryTree registry("Quorbell");
  PString ini = SettingsIniPath();
  FILE * file = std::fopen(ini, "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);

  Settings & settings = *Settings::Instance();
  settings.SetSkin("blue");
  settings.SetAutoStart(true);
  settings.SetTraceLevel(4);
  // The instance is deleted before the file is read directly.
  delete Settings::Instance();

  char text[64];
  // Reads the file with the Windows profile API, independently of PConfig; booleans appear as
  // "True" in the file.
  GetPrivateProfileStringA("Main", "Skin", "", text, sizeof(text), ini);
  EXPECT_STREQ(text, "blue");
  GetPrivateProfileStringA("Main", "AutoStart", "", text, sizeof(text), ini);
  EXPECT_STREQ(text, "True");
  GetPrivateProfileStringA("Trace", "TraceLevel", "", text, sizeof(text), ini);
  EXPECT_STREQ(text, "4");
  EXPECT_FALSE(ScratchRegistryTree::Exists("Software\\Quorbell"));
  std::remove(ini);
}


TEST(SettingsLocationTest, WithoutTheIniFileTheRegistryIsTheStore)
{
  ScratchRegistryTree registry("Quorbell");
  // Without the INI file beside the executable, the registry becomes the store.
  std::remove(SettingsIniPath());

  Settings & settings = *Settings::Instance();
  settings.SetSkin("green");
  settings.SetAutoStart(true);

  DWORD type = 0;
  std::string data;
  // ReadRaw returns the value's type as well as its data: text is stored as REG_SZ and booleans as
  // REG_DWORD.
  ASSERT_TRUE(ScratchRegistryTree::ReadRaw(SettingsRegistrySection("Main"), "Skin", type, data));
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_STREQ(data.c_str(), "green");
  ASSERT_TRUE(ScratchRegistryTree::ReadRaw(SettingsRegistrySection("Main"), "AutoStart", type, data));
  EXPECT_EQ(type, DWORD(REG_DWORD));

  // A key named with the program's version comes before the plain one.
  const std::string versioned = "Software\\Quorbell\\Varnel\\" + std::string(PProcess::Current().GetVersion(false)) +
                                "\\Main";
  // The size of 10 bytes covers the nine characters of "versioned" plus the terminating zero. The
  // instance is still live, so GetSkin must read the store at call time.
  ASSERT_TRUE(ScratchRegistryTree::WriteRaw(versioned, "Skin", REG_SZ, "versioned", 10));
  EXPECT_EQ(settings.GetSkin(), "versioned");
  delete Settings::Instance();
}


TEST(SettingsSingletonTest, OneInstanceForEveryThreadAndNoSecond)
{
  // Eight threads ask for the instance at the same moment on first use, and all must get the same
  // pointer.
  std::vector<Settings *> seen = InstancesSeenByThreads<Settings>(8);
  for (Settings * instance : seen)
    EXPECT_EQ(instance, seen[0]);

  // Constructing another Settings while one exists must throw with the message checked below;
  // reaching ADD_FAILURE means it did not throw.
  try {
    Settings second;
    ADD_FAILURE() << "a second instance was made";
  }
  catch (const std::runtime_error & error) {
    EXPECT_STREQ(error.what(), "Duplicate instances");
  }
  // A failed second construction leaves the first instance in place.
  EXPECT_EQ(Settings::Instance(), seen[0]);

  delete Settings::Instance();
  // After a delete, Instance returns a new object rather than null; the final delete removes it
  // again.
  EXPECT_NE(Settings::Instance(), nullptr);
  delete Settings::Instance();
}
