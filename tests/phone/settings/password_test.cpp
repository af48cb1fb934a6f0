/*
 * Checks how passwords are stored and read back. EncryptPassword turns a password into a protected
 * text that starts with a marker. DecryptPassword reads that form and also the older hexadecimal
 * Blowfish form that LegacyPasswordForm builds. IsLegacyPasswordForm tells the two forms apart.
 * The tests run round trips through both forms and feed damaged, truncated or wrongly keyed texts,
 * expecting the empty text or a result that is not the password. The empty password is stored as
 * the empty text and is not taken for the older form.
 */
#include "phone/PasswordProtection.h"

#include "legacy_password.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The prefix that every protected form starts with; the tests only look for it and never at what
// follows it.
const char Marker[] = "dpapi:";

bool StartsWithMarker(const PString & text)
{
  // rfind from position 0 can only match at the very start, so this is a prefix test: "dpapi:xyz"
  // gives 0, while "x dpapi:" gives npos.
  return std::string(text).rfind(Marker, 0) == 0;
}

} // namespace


TEST(PasswordProtectionTest, EmptyPasswordIsStoredAsTheEmptyText)
{
  EXPECT_EQ(EncryptPassword(""), "");
  EXPECT_EQ(DecryptPassword("", DefaultLegacyPasswordKey), "");
  EXPECT_FALSE(IsLegacyPasswordForm(""));
}


TEST(PasswordProtectionTest, ProtectedFormIsMarkedSealedAndReadsBack)
{
  // The lengths straddle the 8-byte block edge (1, 8 and 9 characters). The list also has a blank,
  // an ampersand, a byte above 0x7F and control bytes, so the protected form must carry arbitrary
  // bytes and not just printable text.
  const char * const passwords[] = {"p", "12345678", "123456789", "with blank & amp", "caf\xE9 \x01\x7F",
                                     "a rather long password that spans many cipher blocks 0123456789"};
  for (const char * password : passwords) {
    SCOPED_TRACE(password);
    PString stored = EncryptPassword(password);
    EXPECT_TRUE(StartsWithMarker(stored)) << stored;
    // Passwords of three characters or fewer are skipped here, since such short text could turn up
    // in the encoded form by chance.
    if (std::strlen(password) > 3) {
      EXPECT_EQ(std::string(stored).find(password), std::string::npos);
    }
    // The stored text must be a single line.
    EXPECT_EQ(std::string(stored).find_first_of("\r\n"), std::string::npos);
    EXPECT_FALSE(IsLegacyPasswordForm(stored));
    EXPECT_EQ(DecryptPassword(stored, DefaultLegacyPasswordKey), password);
    // The legacy key plays no part in the protected form.
    EXPECT_EQ(DecryptPassword(stored, "another key"), password);
  }
}


TEST(PasswordProtectionTest, DamagedProtectedFormReadsAsEmpty)
{
  std::string good(EncryptPassword("secret"));
  // The damaged texts are: the marker alone, the marker with characters outside the encoding, the
  // marker with well-formed but meaningless data, the first half of a good form, and the reversed
  // payload of a good form behind a fresh marker. In the last case, rend() - 6 leaves out the six
  // marker characters.
  const std::string damaged[] = {
    Marker,
    std::string(Marker) + "!!!!",
    std::string(Marker) + "AAAAAAAAAAAA",            // Base64 of no sealed data
    good.substr(0, good.size() / 2),                  // cut
    std::string(Marker) + std::string(good.rbegin(), good.rend() - 6),
  };
  for (const std::string & text : damaged)
    EXPECT_EQ(DecryptPassword(text.c_str(), DefaultLegacyPasswordKey), "") << text;
}


TEST(PasswordProtectionTest, OlderFormIsStillRead)
{
  // The default legacy key must be 32 characters of lower-case letters and digits.
  EXPECT_EQ(std::string(DefaultLegacyPasswordKey).size(), 32u);
  for (char c : std::string(DefaultLegacyPasswordKey))
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)));

  struct Case { std::string password; size_t digits; };
  // Each started 8-byte block gives 16 hex digits. So 1 to 8 characters give 16 digits, 9 give 32
  // and 17 give 48, while "sixteen chars ok" fills exactly two blocks and gets 32.
  const Case cases[] = {{"p", 16}, {"1234567", 16}, {"12345678", 16}, {"123456789", 32},
                        {"sixteen chars ok", 32}, {"seventeen chars!!", 48}};
  for (const Case & c : cases) {
    PString legacy = LegacyPasswordForm(c.password, DefaultLegacyPasswordKey);
    EXPECT_EQ(size_t(legacy.GetLength()), c.digits) << c.password;
    EXPECT_TRUE(IsLegacyPasswordForm(legacy));
    EXPECT_EQ(DecryptPassword(legacy, DefaultLegacyPasswordKey), c.password.c_str());
    // Neither a wrong key nor lower-case hex digits may read back to the password.
    EXPECT_NE(DecryptPassword(legacy, "a different key"), c.password.c_str());
    EXPECT_NE(DecryptPassword(legacy.ToLower(), DefaultLegacyPasswordKey), c.password.c_str());
  }

  // Text after an early zero byte is dropped with the padding.
  EXPECT_EQ(DecryptPassword(LegacyPasswordForm(std::string("ab\0cd", 5), DefaultLegacyPasswordKey),
                            DefaultLegacyPasswordKey), "ab");
}


TEST(PasswordProtectionTest, OlderFormOfOddLengthOrPartialBlockReadsAsEmpty)
{
  PString full = LegacyPasswordForm("password", DefaultLegacyPasswordKey);
  // "password" fills one block, so full has 16 digits. Fifteen digits is an odd count, 2 to 14
  // digits fall short of a block, and 18 digits leave a partial second block; each of these must
  // read as empty.
  EXPECT_EQ(DecryptPassword(full.Left(15), DefaultLegacyPasswordKey), "");
  for (PINDEX digits = 2; digits <= 14; digits += 2)
    EXPECT_EQ(DecryptPassword(full.Left(digits), DefaultLegacyPasswordKey), "") << digits;
  EXPECT_EQ(DecryptPassword(full + "00", DefaultLegacyPasswordKey), "");
  // Without a key nothing deciphers.
  EXPECT_EQ(DecryptPassword(full, ""), "");
}
