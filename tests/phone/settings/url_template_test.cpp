/*
 * Checks the helpers behind URL templates and Settings::ExpandUrlTemplate, which fills brace
 * placeholders with account and server data from the settings. Md5Hex, PercentEncode and
 * SubstitutePlaceholders are tested on their own. UrlTemplateTest runs on the INI store only and
 * sets an account through WithAccount before expanding. The tests fix which placeholders exist and
 * which are encoded: credentials are percent-encoded, while server addresses and the program
 * folder are not. They also check how the nonce digest is built from two MD5 parts, and that the
 * address getters expand their stored patterns.
 */
#include "settings_store.h"

#include "phone/UrlTemplate.h"

#include "pbase/core/ptime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Md5OfP is expected where the password is "p", and Md5OfEmpty is checked against Md5Hex("").
const char Md5OfP[] = "83878c91171338902e0fe0fb97a8c47a";
const char Md5OfEmpty[] = "d41d8cd98f00b204e9800998ecf8427e";

class UrlTemplateTest : public SettingsStoreTest
{
  protected:
    // Stores login and password through the Settings setters before any expansion reads them.
    Settings & WithAccount(const char * login, const char * password)
    {
      Settings & settings = CurrentSettings();
      settings.SetAccount(login);
      settings.SetAccountPassword(password);
      return settings;
    }
};

} // namespace


// Only the INI store kind is instantiated for these tests.
INSTANTIATE_TEST_SUITE_P(IniStore, UrlTemplateTest, ::testing::Values(StoreKind::IniFile), StoreKindName);


TEST(Md5HexTest, MatchesTheDigestsOfRfc1321)
{
  EXPECT_EQ(Md5Hex(""), Md5OfEmpty);
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}


TEST(PercentEncodeTest, KeepsOnlyUnreservedCharacters)
{
  EXPECT_EQ(PercentEncode(""), "");
  EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
  // Everything outside letters, digits and - . _ ~ becomes %XX in upper-case hex, including %, +
  // and the braces.
  EXPECT_EQ(PercentEncode("a b&c=d?e/f#g%h+i{j}"), "a%20b%26c%3Dd%3Fe%2Ff%23g%25h%2Bi%7Bj%7D");
  // ANSI text goes out as UTF-8.
  EXPECT_EQ(PercentEncode("caf\xE9"), "caf%C3%A9");
}


TEST(SubstitutePlaceholdersTest, OnePassLeavesInsertedValuesAlone)
{
  // {A} maps to {B}, but the output is not rescanned, so "{A}{B}" gives "{B}b" rather than "bb".
  // Matching is exact and case-sensitive, so {a}, {C} and a lone brace stay as they are.
  const UrlPlaceholder table[] = {{"{A}", "{B}"}, {"{B}", "b"}, {"{AB}", "ab"}};
  EXPECT_EQ(SubstitutePlaceholders("", table, 3), "");
  EXPECT_EQ(SubstitutePlaceholders("{A}{B}", table, 3), "{B}b");
  EXPECT_EQ(SubstitutePlaceholders("x{AB}{a}{C}{", table, 3), "xab{a}{C}{");
  // In "{{A}}" the first brace starts no known placeholder, so the scan moves on and replaces only
  // the inner {A}.
  EXPECT_EQ(SubstitutePlaceholders("{{A}}", table, 3), "{{B}}");
}


TEST_P(UrlTemplateTest, PlainTextAndUnknownPlaceholdersStay)
{
  Settings & settings = WithAccount("a", "p");
  EXPECT_EQ(settings.ExpandUrlTemplate(""), "");
  EXPECT_EQ(settings.ExpandUrlTemplate("https://127.0.0.1/balance"), "https://127.0.0.1/balance");
  // Lower-case names, unknown names and a lone brace all pass through unchanged.
  EXPECT_EQ(settings.ExpandUrlTemplate("{login}{WEB_ACCOUNT}{NUMBER}{"), "{login}{WEB_ACCOUNT}{NUMBER}{");
}


TEST_P(UrlTemplateTest, EveryPlaceholderIsFilled)
{
  Settings & settings = WithAccount("a", "p");
  settings.SetSipProxyLogin("pl");
  settings.SetSipProxyPassword("pp");
  settings.SetWebLogin("wl");
  settings.SetWebPassword("wp");

  struct Case { const char * text; std::string expected; };
  // {ACCOUNT} and {LOGIN} both give the account, and {PROXY_ACCOUNT} and {PROXY_LOGIN} both give
  // the proxy login. The web placeholder is spelled {WEB_ACOUNT} and gives the web login.
  const Case cases[] = {
    {"{ACCOUNT}:{PASSWORD_MD5}", std::string("a:") + Md5OfP},
    {"{LOGIN}/{LOGIN}", "a/a"},
    {"{PASSWORD}", "p"},
    {"{PROXY_ACCOUNT}{PROXY_LOGIN}{PROXY_PASSWORD}", "plplpp"},
    {"{PROXY_PASSWORD_MD5}", std::string(Md5Hex("pp"))},
    {"{WEB_ACOUNT}{WEB_LOGIN}{WEB_PASSWORD}", "wlwlwp"},
    {"{SERVER}|{PROXY}", "sip.varnel.invalid|sip.varnel.invalid"},
    {"{PROG_DIR}", std::string(PProcess::Current().GetFile().GetDirectory())},
  };
  for (const Case & c : cases)
    EXPECT_EQ(settings.ExpandUrlTemplate(c.text), c.expected.c_str()) << c.text;

  std::string directory = std::string(settings.ExpandUrlTemplate("{PROG_DIR}"));
  ASSERT_FALSE(directory.empty());
  // The program folder is given with its trailing backslash.
  EXPECT_EQ(directory.back(), '\\');
}


TEST_P(UrlTemplateTest, CredentialsAreEncodedAndNeverTakenForPlaceholders)
{
  Settings & settings = WithAccount("{PASSWORD}&x", "a b&c");
  settings.SetWebLogin("caf\xE9");
  // The login holds a placeholder name, but encoding turns its braces into %7B and %7D, so the
  // inserted value is never expanded again.
  EXPECT_EQ(settings.ExpandUrlTemplate("u={LOGIN}&p={PASSWORD}"), "u=%7BPASSWORD%7D%26x&p=a%20b%26c");
  EXPECT_EQ(settings.ExpandUrlTemplate("{WEB_LOGIN}"), "caf%C3%A9");
  // Digests are of the password as typed.
  EXPECT_EQ(settings.ExpandUrlTemplate("{PASSWORD_MD5}"), Md5Hex("a b&c"));

  // Server addresses and the program folder go in as they are.
  OpenSettingsStore().SetString("SIP", "SipRegistrarAddress", "127.0.0.1:15070;127.0.0.2");
  EXPECT_EQ(settings.ExpandUrlTemplate("{SERVER}"), "127.0.0.1:15070;127.0.0.2");
}


TEST_P(UrlTemplateTest, EmptyCredentialsGiveEmptyTextsAndTheDigestOfNothing)
{
  Settings & settings = CurrentSettings();
  // No account was set in this fresh store, so login and password expand to nothing and the digest
  // is that of the empty text.
  EXPECT_EQ(settings.ExpandUrlTemplate("[{LOGIN}][{PASSWORD}][{PASSWORD_MD5}]"),
            (std::string("[][][") + Md5OfEmpty + "]").c_str());
}


TEST_P(UrlTemplateTest, NonceDigestJoinsPasswordNonceAndTime)
{
  Settings & settings = WithAccount("a", "secret");
  settings.SetNonce("n0nce");
  const std::string passwordPart = "096191a600874b48e6b5e2970ce9218f";   // MD5 of "secret~q~n0nce"

  // Retried when the clock's second changes in between.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // The second part is the MD5 of the local time in RFC 1123 form, to the second. Reading the
    // clock before and after the expansion shows which second was used.
    PString before = PTime().AsString(PTime::RFC1123, PTime::Local);
    std::string value(settings.ExpandUrlTemplate("{PASSWORD_MD5_NONCE}"));
    PString after = PTime().AsString(PTime::RFC1123, PTime::Local);
    if (before != after)
      continue;
    // 64 hex digits: the 32-digit password digest followed by the 32-digit time digest.
    ASSERT_EQ(value.size(), 64u);
    EXPECT_EQ(value.substr(0, 32), passwordPart);
    EXPECT_EQ(value.substr(32), std::string(Md5Hex(before)));
    return;
  }
  FAIL() << "the clock never stood still for a second";
}


TEST_P(UrlTemplateTest, AddressGettersExpandTheirKeys)
{
  Settings & settings = WithAccount("a", "p");
  PConfig store = OpenSettingsStore();
  const char * const keys[] = {"BalancePage", "RateUrl", "NonceUrl", "InfoUrl", "Info2Url", "Info3Url",
                               "Info4Url", "Info5Url", "Info6Url", "Info7Url", "Info8Url", "Info9Url",
                               "HelpUrl", "HistoryUrl", "EmbeddedFlashUrl"};
  // Each key's value starts with the key's own name, so a getter that reads another key shows the
  // wrong prefix.
  for (const char * key : keys)
    store.SetString("Main", key, PString(key) + "?u={LOGIN}");

  EXPECT_EQ(settings.GetBalancePage(), "BalancePage?u=a");
  EXPECT_EQ(settings.GetRateUrl(), "RateUrl?u=a");
  EXPECT_EQ(settings.GetNonceUrl(), "NonceUrl?u=a");
  EXPECT_EQ(settings.GetInfoUrl(), "InfoUrl?u=a");
  EXPECT_EQ(settings.GetInfo2Url(), "Info2Url?u=a");
  EXPECT_EQ(settings.GetInfo9Url(), "Info9Url?u=a");
  EXPECT_EQ(settings.GetHelpUrl(), "HelpUrl?u=a");
  EXPECT_EQ(settings.GetHistoryUrl(), "HistoryUrl?u=a");
  EXPECT_EQ(settings.GetEmbeddedFlashUrl(), "EmbeddedFlashUrl?u=a");

  // A missing key expands the caller's default; patterns come as stored.
  EXPECT_EQ(settings.GetHelpUrl(), "HelpUrl?u=a");
  store.DeleteKey("Main", "HelpUrl");
  // Once the key is deleted, the getter's argument is expanded in its place.
  EXPECT_EQ(settings.GetHelpUrl("help/{LOGIN}"), "help/a");
  store.SetString("Main", "BalancePattern", "{LOGIN}");
  // Patterns are returned as stored, without expansion.
  EXPECT_EQ(settings.GetBalancePattern(), "{LOGIN}");
}


TEST_P(UrlTemplateTest, BalanceServerFallsBackToTheRegistrarAddress)
{
  Settings & settings = WithAccount("a", "p");
  PConfig store = OpenSettingsStore();
  // With no value stored, or an empty one, the balance server is the built-in registrar address.
  EXPECT_EQ(settings.GetBalanceServer(), "sip.varnel.invalid");
  store.SetString("Main", "BalanceServer", "");
  EXPECT_EQ(settings.GetBalanceServer(), "sip.varnel.invalid");
  store.SetString("Main", "BalanceServer", "{SERVER}");
  // {SERVER} expands to that same registrar address.
  EXPECT_EQ(settings.GetBalanceServer(), "sip.varnel.invalid");
  store.SetString("Main", "BalanceServer", "127.0.0.1;127.0.0.2/{LOGIN}");
  // Stored values are expanded, here {LOGIN} to the account "a", while the addresses pass through
  // unencoded.
  EXPECT_EQ(settings.GetBalanceServer(), "127.0.0.1;127.0.0.2/a");
}
