/*
 * Runs each credentials test twice, once against an INI-file settings store and once against the
 * registry, using the SettingsStoreTest fixture's CurrentSettings, Restart and OpenSettingsStore.
 * Stored and Store read and write the raw store directly, beside the Settings object, so a test
 * can compare what the object returns with what it persisted. The tests pin several behaviours:
 * in-process caching of logins and passwords, how the remember-account flag decides whether
 * credentials are written, the protected "dpapi:" form of stored passwords, migration of the older
 * password form, the in-memory nonce, and that traces leak no secret.
 */
#include "settings_store.h"

#include "legacy_password.h"

#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// rfind with start position 0 can only match at the beginning, so this is a starts-with test for
// the protected-password prefix.
bool IsProtectedForm(const PString & stored)
{
  return std::string(stored).rfind("dpapi:", 0) == 0;
}

class CredentialsTest : public SettingsStoreTest
{
  protected:
    // The "<missing>" default tells an absent key apart from one stored empty, which the
    // legacy-default test relies on.
    PString Stored(const char * section, const char * key)
    {
      return OpenSettingsStore().GetString(section, key, "<missing>");
    }

    void Store(const char * section, const char * key, const PString & value)
    {
      // Writes straight to the store, bypassing Settings, so a test can set up values as if an
      // earlier run had left them.
      OpenSettingsStore().SetString(section, key, value);
    }

    // The six credentials set while the account is not remembered.
    void EnterAllSix(Settings & settings)
    {
      settings.SetSipRegistrarLogin("reg-login");
      settings.SetSipRegistrarPassword("reg-pass");
      settings.SetSipProxyLogin("proxy-login");
      settings.SetSipProxyPassword("proxy-pass");
      settings.SetWebLogin("web-login");
      settings.SetWebPassword("web-pass");
    }
};

} // namespace


// StoreKindName gives each instantiation a readable suffix, so a failure shows which store it ran
// against.
INSTANTIATE_TEST_SUITE_P(Stores, CredentialsTest,
                         ::testing::Values(StoreKind::IniFile, StoreKind::Registry), StoreKindName);


// A getter returns its default while nothing is known. Once a value is non-empty, it becomes the
// value for the rest of the process: the empty default is not kept, "x" is, and the later "y" is
// ignored.
TEST_P(CredentialsTest, FirstNonEmptyValueIsKeptForTheProcess)
{
  Settings & settings = CurrentSettings();
  EXPECT_EQ(settings.GetSipRegistrarLogin(""), "");
  EXPECT_EQ(settings.GetSipRegistrarLogin("x"), "x");
  EXPECT_EQ(settings.GetSipRegistrarLogin("y"), "x");

  // Loaded from the store once; later changes to the store go unseen.
  Store("Web", "Login", "stored");
  // The first read loads "stored" from the store and keeps it, so the default is not used.
  EXPECT_EQ(settings.GetWebLogin("default"), "stored");
  Store("Web", "Login", "changed");
  EXPECT_EQ(settings.GetWebLogin(), "stored");
}


TEST_P(CredentialsTest, NotRememberedCredentialsLiveOnlyInMemory)
{
  Settings & settings = CurrentSettings();
  EXPECT_TRUE(settings.SetRememberAccount(false));
  EXPECT_FALSE(settings.GetRememberAccount());
  EnterAllSix(settings);

  // Each key reads "" rather than "<missing>", so not remembering writes empty values instead of
  // deleting the keys.
  for (const char * key : {"SipRegistrarLogin", "SipRegistrarPassword", "SipProxyLogin", "SipProxyPassword"})
    EXPECT_EQ(Stored("SIP", key), "") << key;
  EXPECT_EQ(Stored("Web", "Login"), "");
  EXPECT_EQ(Stored("Web", "Password"), "");

  EXPECT_EQ(settings.GetSipRegistrarLogin(), "reg-login");
  EXPECT_EQ(settings.GetSipRegistrarPassword(), "reg-pass");
  EXPECT_EQ(settings.GetWebPassword(), "web-pass");

  // The next start knows no account.
  Settings & restarted = Restart();
  EXPECT_EQ(restarted.GetAccount(), "");
  EXPECT_EQ(restarted.GetAccountPassword(), "");
}


TEST_P(CredentialsTest, RememberingWritesAllSixWithPasswordsProtected)
{
  Settings & settings = CurrentSettings();
  settings.SetRememberAccount(false);
  EnterAllSix(settings);
  // Turning the flag back on writes the six values already held in memory, not only those set
  // afterward.
  EXPECT_TRUE(settings.SetRememberAccount(true));

  EXPECT_EQ(Stored("SIP", "SipRegistrarLogin"), "reg-login");
  EXPECT_EQ(Stored("SIP", "SipProxyLogin"), "proxy-login");
  EXPECT_EQ(Stored("Web", "Login"), "web-login");
  struct { const char * section; const char * key; const char * plain; } passwords[] = {
    {"SIP", "SipRegistrarPassword", "reg-pass"},
    {"SIP", "SipProxyPassword", "proxy-pass"},
    {"Web", "Password", "web-pass"},
  };
  for (const auto & p : passwords) {
    PString stored = Stored(p.section, p.key);
    EXPECT_TRUE(IsProtectedForm(stored)) << p.key << ": " << stored;
    // The plain password must not appear anywhere in the stored text, and DecryptPassword with an
    // empty key must restore it.
    EXPECT_EQ(std::string(stored).find(p.plain), std::string::npos);
    EXPECT_EQ(DecryptPassword(stored, ""), p.plain);
  }

  // A fresh Settings reads the protected passwords back as their plain values.
  Settings & restarted = Restart();
  EXPECT_EQ(restarted.GetSipRegistrarLogin(), "reg-login");
  EXPECT_EQ(restarted.GetSipRegistrarPassword(), "reg-pass");
  EXPECT_EQ(restarted.GetSipProxyLogin(), "proxy-login");
  EXPECT_EQ(restarted.GetSipProxyPassword(), "proxy-pass");
  EXPECT_EQ(restarted.GetWebLogin(), "web-login");
  EXPECT_EQ(restarted.GetWebPassword(), "web-pass");
}


TEST_P(CredentialsTest, ForgettingEmptiesTheStoreButNotTheProcess)
{
  Settings & settings = CurrentSettings();
  EnterAllSix(settings);   // remembered: the flag reads true when never set
  EXPECT_EQ(Stored("SIP", "SipProxyLogin"), "proxy-login");

  // Forgetting writes empty values for the stored credentials, while the getters keep returning
  // the values already held.
  settings.SetRememberAccount(false);
  for (const char * key : {"SipRegistrarLogin", "SipRegistrarPassword", "SipProxyLogin", "SipProxyPassword"})
    EXPECT_EQ(Stored("SIP", key), "") << key;
  EXPECT_EQ(Stored("Web", "Password"), "");
  EXPECT_EQ(settings.GetSipProxyLogin(), "proxy-login");
  EXPECT_EQ(settings.GetWebPassword(), "web-pass");

  // A password set to empty is kept empty and written empty.
  settings.SetRememberAccount(true);
  settings.SetWebPassword("");
  EXPECT_EQ(Stored("Web", "Password"), "");
}


TEST_P(CredentialsTest, AccountShortcutsSetRegistrarAndProxyTogether)
{
  // SetAccount and SetAccountPassword fill both registrar and proxy. After that, GetAccount and
  // GetAccountPassword follow the registrar alone, and the proxy password keeps "wonder" even
  // after a restart.
  Settings & settings = CurrentSettings();
  EXPECT_TRUE(settings.SetAccount("alice"));
  EXPECT_TRUE(settings.SetAccountPassword("wonder"));
  EXPECT_EQ(settings.GetSipRegistrarLogin(), "alice");
  EXPECT_EQ(settings.GetSipProxyLogin(), "alice");
  EXPECT_EQ(settings.GetSipProxyPassword(), "wonder");

  settings.SetSipRegistrarLogin("bob");
  EXPECT_EQ(settings.GetAccount(), "bob");
  settings.SetSipRegistrarPassword("builder");
  EXPECT_EQ(settings.GetAccountPassword(), "builder");
  EXPECT_EQ(Restart().GetSipProxyPassword(), "wonder");
}


TEST_P(CredentialsTest, UnreadableStoredPasswordIsEmptyAndTheStoreIsReadAgain)
{
  // Each unreadable value yields an empty password. An empty result is not kept, so the next call
  // reads the store again, which is how the final protected value is picked up.
  Settings & settings = CurrentSettings();
  Store("SIP", "SipRegistrarPassword", "ABC");
  EXPECT_EQ(settings.GetSipRegistrarPassword(), "");
  Store("SIP", "SipRegistrarPassword", "0011223344");
  EXPECT_EQ(settings.GetSipRegistrarPassword(), "");
  Store("SIP", "SipRegistrarPassword", "dpapi:garbage");
  EXPECT_EQ(settings.GetSipRegistrarPassword(), "");

  Store("SIP", "SipRegistrarPassword", EncryptPassword("finally"));
  EXPECT_EQ(settings.GetSipRegistrarPassword(), "finally");
}


TEST_P(CredentialsTest, OlderFormIsReadAndStoredAgainProtected)
{
  // When the account is remembered, reading a password in the older form rewrites it in the
  // protected form.
  Store("SIP", "SipRegistrarPassword", LegacyPasswordForm("old secret", DefaultLegacyPasswordKey));

  Settings & settings = CurrentSettings();
  // A caller's default in the older form is read but never stored.
  EXPECT_EQ(settings.GetSipProxyPassword(LegacyPasswordForm("dflt", DefaultLegacyPasswordKey)), "dflt");
  EXPECT_EQ(Stored("SIP", "SipProxyPassword"), "<missing>");

  EXPECT_EQ(settings.GetSipRegistrarPassword(), "old secret");
  PString stored = Stored("SIP", "SipRegistrarPassword");
  EXPECT_TRUE(IsProtectedForm(stored)) << stored;
  EXPECT_EQ(DecryptPassword(stored, ""), "old secret");

  // Not remembered: read, but the store is left as it was.
  settings.SetRememberAccount(false);
  Store("Web", "Password", LegacyPasswordForm("web secret", DefaultLegacyPasswordKey));
  EXPECT_EQ(settings.GetWebPassword(), "web secret");
  EXPECT_EQ(Stored("Web", "Password"), LegacyPasswordForm("web secret", DefaultLegacyPasswordKey));
}


TEST_P(CredentialsTest, OlderFormKeyIsASetting)
{
  // The older form is decoded with the key stored under Main/PasswordKey, so a value made with the
  // built-in key no longer comes back as its plain text.
  const std::string key = "0123456789abcdefghijklmnopqrstuv";
  Store("Main", "PasswordKey", key.c_str());
  Store("SIP", "SipProxyPassword", LegacyPasswordForm("keyed", key));
  EXPECT_EQ(CurrentSettings().GetSipProxyPassword(), "keyed");

  // Under another key the older form gives no usable password.
  Store("SIP", "SipRegistrarPassword", LegacyPasswordForm("built-in key", DefaultLegacyPasswordKey));
  EXPECT_NE(CurrentSettings().GetSipRegistrarPassword(), "built-in key");
}


TEST_P(CredentialsTest, NonceIsKeptButNeverStored)
{
  Settings & settings = CurrentSettings();
  EXPECT_EQ(settings.GetNonce(), "");
  settings.SetNonce("n-1");
  EXPECT_EQ(settings.GetNonce(), "n-1");

  // Readers see whole values while another thread replaces them.
  std::thread writer([&settings] {
    for (int i = 0; i < 2000; ++i)
      settings.SetNonce(i % 2 == 0 ? "even-nonce-value" : "odd");
  });
  for (int i = 0; i < 2000; ++i) {
    PString nonce = settings.GetNonce();
    ASSERT_TRUE(nonce == "even-nonce-value" || nonce == "odd" || nonce == "n-1") << nonce;
  }
  writer.join();
  // A restart shows the nonce was never persisted.
  EXPECT_EQ(Restart().GetNonce(), "");
}


TEST_P(CredentialsTest, NoTraceShowsAPasswordOrItsStoredForm)
{
  const char Secret[] = "Zq9#Pw!secret";
  std::string text;
  std::vector<std::string> storedForms;
  {
    // Everything done inside this scope is captured, and the text is taken before the capture
    // ends.
    TraceCapture trace(1000, ~0u);
    Store("SIP", "SipProxyPassword", LegacyPasswordForm(Secret, DefaultLegacyPasswordKey));
    storedForms.push_back(std::string(Stored("SIP", "SipProxyPassword")));

    Settings & settings = CurrentSettings();
    EXPECT_EQ(settings.GetSipProxyPassword(), Secret);   // moved to the protected form
    storedForms.push_back(std::string(Stored("SIP", "SipProxyPassword")));
    settings.SetAccountPassword(Secret);
    settings.SetWebPassword(Secret);
    settings.SetRememberAccount(false);
    settings.SetRememberAccount(true);
    storedForms.push_back(std::string(Stored("Web", "Password")));
    settings.SetNonce("nonce");
    // Expanding the template sends the password, web-password and MD5 placeholders through the
    // expansion code as well.
    settings.ExpandUrlTemplate("https://127.0.0.1/?p={PASSWORD}&w={WEB_PASSWORD}&m={PASSWORD_MD5}");
    Restart().GetWebPassword();
    text = trace.Text();
  }
  // Confirms the capture recorded something at all, so the absence checks below cannot pass on an
  // empty text.
  EXPECT_NE(text.find("Create instance: Settings"), std::string::npos) << "the capture saw nothing";
  EXPECT_EQ(text.find(Secret), std::string::npos) << text;
  EXPECT_EQ(text.find("Zq9"), std::string::npos) << text;
  EXPECT_EQ(text.find("dpapi:"), std::string::npos) << text;
  // None of the stored forms collected above, whether legacy or protected, may appear in the
  // trace, even as just their last 16 characters.
  for (const std::string & form : storedForms) {
    ASSERT_FALSE(form.empty());
    EXPECT_EQ(text.find(form.substr(form.size() - 16)), std::string::npos) << text;
  }
}
