/*
 * Checks the Blowfish cipher class and the hex and block helpers declared with it against fixed
 * tables of hex-encoded keys, plain blocks and cipher blocks. FromHex and ToHex turn the table
 * strings into bytes and back. CheckVector keys a fresh cipher and round-trips one eight-byte
 * block in codebook mode. The tests feed it the codebook rows, keys cut from one long key, and the
 * chained modes with an initial vector. Further tests pin refusals on bad lengths or a missing
 * key, key truncation at 56 bytes, and how the hex parser treats case and stray characters.
 */
#include "phone/BlowfishCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Two digits make one byte, so an odd trailing digit is dropped. A 16-digit table entry gives
// eight bytes, and the 48-digit variable key gives 24.
std::vector<BYTE> FromHex(const std::string & hex)
{
  std::vector<BYTE> bytes(hex.size() / 2);
  HexToBytes(hex.c_str(), PINDEX(bytes.size()), bytes.data());
  return bytes;
}

// The output uses upper-case digits, as the last test pins, so results compare directly with the
// upper-case table strings.
std::string ToHex(const BYTE * bytes, size_t count)
{
  PString text;
  BytesToHex(bytes, PINDEX(count), text);
  return std::string(text);
}

// One codebook row. Each field is a hex string of eight bytes (16 digits), turned into bytes only
// when it is checked.
struct Vector
{
  const char * key;
  const char * plain;
  const char * cipher;
};

// The published codebook vectors with eight-byte keys.
const Vector CodebookVectors[] = {
  {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
  {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
  {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
  {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
  {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
  {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
  {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
  {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
  {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
  {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
  {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
  {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
  {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
  {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
  {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
  {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
  {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
  {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
  {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
  {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
  {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
  {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
  {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
  {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
  {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
  {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
  {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
  {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
  {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
  {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
  {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
  {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
  {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// The published vectors of keys of 1 to 24 bytes: the first n bytes of this
// key, one plain block.
const char VariableKey[] = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
// Every variable-length entry encrypts this same block; only the key prefix changes.
const char VariableKeyPlain[] = "FEDCBA9876543210";
// Entry n-1 is the expected block for a key made of the first n bytes, so the 24 entries cover
// lengths 1 to 24.
const char * const VariableKeyCiphers[] = {
  "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
  "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
  "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
  "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
  "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
  "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

// The published chained-mode vectors: this key and initial vector, the text
// "7654321 Now is the time for " with its terminating zero, zero-padded.
const char ChainKey[] = "0123456789ABCDEFF0E1D2C3B4A59687";
// The two halves of the initial vector, passed to Initialize as separate left and right 32-bit
// words.
const uint32_t ChainIvLeft = 0xFEDCBA98;
const uint32_t ChainIvRight = 0x76543210;
const char ChainPlain[] = "7654321 Now is the time for ";
const char ChainCbc[] = "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC";
const char ChainCfb[] = "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3";

// sizeof counts the terminating zero, so 28 characters plus one zero are copied. The last three
// bytes stay zero, which gives four whole 8-byte blocks.
std::vector<BYTE> ChainPlainBlocks()
{
  std::vector<BYTE> plain(32, 0);
  std::memcpy(plain.data(), ChainPlain, sizeof(ChainPlain));
  return plain;
}

// An ASSERT failure here returns only from this helper, so the caller's loop goes on with the next
// row, and the caller's SCOPED_TRACE names the row that failed.
void CheckVector(const std::vector<BYTE> & key, const char * plainHex, const char * cipherHex)
{
  BlowfishCipher cipher;
  cipher.Initialize(key.data(), PINDEX(key.size()));
  ASSERT_TRUE(cipher.IsReady());

  std::vector<BYTE> plain = FromHex(plainHex);
  std::vector<BYTE> out(8);
  ASSERT_TRUE(cipher.Encrypt(plain.data(), out.data(), 8, BlowfishCipher::ElectronicCodebook));
  EXPECT_EQ(ToHex(out.data(), 8), cipherHex);

  std::vector<BYTE> back(8);
  // Decrypting the produced block must give the plain bytes back, so each row checks both
  // directions with the same key schedule.
  ASSERT_TRUE(cipher.Decrypt(out.data(), back.data(), 8, BlowfishCipher::ElectronicCodebook));
  EXPECT_EQ(back, plain);
}

} // namespace


TEST(BlowfishCipherTest, CodebookMatchesPublishedVectors)
{
  for (const Vector & v : CodebookVectors) {
    SCOPED_TRACE(v.key);
    CheckVector(FromHex(v.key), v.plain, v.cipher);
  }
}


TEST(BlowfishCipherTest, KeysOfEveryLengthUpTo24BytesMatchPublishedVectors)
{
  std::vector<BYTE> fullKey = FromHex(VariableKey);
  // fullKey holds 24 bytes, so each length from 1 through 24 indexes one expected cipher.
  for (size_t length = 1; length <= fullKey.size(); ++length) {
    SCOPED_TRACE(length);
    // long(length) converts the length for iterator arithmetic. The copy holds just the first
    // length bytes of the key.
    CheckVector(std::vector<BYTE>(fullKey.begin(), fullKey.begin() + long(length)), VariableKeyPlain,
                VariableKeyCiphers[length - 1]);
  }
}


TEST(BlowfishCipherTest, ChainedModesMatchPublishedVectorsAndRestartFromTheInitialVector)
{
  std::vector<BYTE> key = FromHex(ChainKey);
  BlowfishCipher cipher;
  // This overload takes the initial vector as two words; the codebook tests use the shorter
  // overload, which takes none.
  cipher.Initialize(key.data(), PINDEX(key.size()), ChainIvLeft, ChainIvRight);
  std::vector<BYTE> plain = ChainPlainBlocks();
  std::vector<BYTE> out(plain.size());

  ASSERT_TRUE(cipher.Encrypt(plain.data(), out.data(), 32, BlowfishCipher::CipherBlockChaining));
  EXPECT_EQ(ToHex(out.data(), 32), ChainCbc);
  // A second call starts from the initial vector again.
  ASSERT_TRUE(cipher.Encrypt(plain.data(), out.data(), 32, BlowfishCipher::CipherBlockChaining));
  EXPECT_EQ(ToHex(out.data(), 32), ChainCbc);
  std::vector<BYTE> back(32);
  // Decrypt also starts from the initial vector, so it inverts the encryption just done.
  ASSERT_TRUE(cipher.Decrypt(out.data(), back.data(), 32, BlowfishCipher::CipherBlockChaining));
  EXPECT_EQ(back, plain);

  // Feedback mode is whole blocks here: the vector's first 24 bytes.
  ASSERT_TRUE(cipher.Encrypt(plain.data(), out.data(), 24, BlowfishCipher::CipherFeedback));
  // ToHex gives two digits per byte, so 48 digits are 24 bytes, or three blocks. The rest of the
  // table string is not compared.
  EXPECT_EQ(ToHex(out.data(), 24), std::string(ChainCfb, 48));
  ASSERT_TRUE(cipher.Decrypt(out.data(), back.data(), 24, BlowfishCipher::CipherFeedback));
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 24, plain.begin()));

  // In place.
  std::vector<BYTE> buffer = plain;
  // Input and output may be the same buffer, and the in-place result must equal the out-of-place
  // CBC result.
  ASSERT_TRUE(cipher.Encrypt(buffer.data(), buffer.data(), 32, BlowfishCipher::CipherBlockChaining));
  EXPECT_EQ(ToHex(buffer.data(), 32), ChainCbc);
}


TEST(BlowfishCipherTest, RefusesPartialBlocksEmptyInputAndMissingKeyWithoutWriting)
{
  // out is filled with 0xAA and compared at the end, so any byte written by a refused call would
  // show. Lengths 12 and 15 contain one whole block, so writing that block before rejecting the
  // remainder would also fail.
  std::vector<BYTE> in(16, 0x11);
  std::vector<BYTE> out(16, 0xAA);
  const std::vector<BYTE> untouched = out;

  BlowfishCipher keyless;
  EXPECT_FALSE(keyless.Encrypt(in.data(), out.data(), 8, BlowfishCipher::ElectronicCodebook));
  // A zero-length key leaves the cipher unready, the same as never calling Initialize.
  keyless.Initialize(in.data(), 0);
  EXPECT_FALSE(keyless.IsReady());
  EXPECT_FALSE(keyless.Decrypt(in.data(), out.data(), 8, BlowfishCipher::ElectronicCodebook));

  BlowfishCipher cipher;
  cipher.Initialize(in.data(), 8);
  // Zero, and any length that is not a multiple of 8, is refused in both modes.
  for (PINDEX length : {0, 1, 7, 12, 15}) {
    EXPECT_FALSE(cipher.Encrypt(in.data(), out.data(), length, BlowfishCipher::ElectronicCodebook)) << length;
    EXPECT_FALSE(cipher.Decrypt(in.data(), out.data(), length, BlowfishCipher::CipherBlockChaining)) << length;
  }
  EXPECT_EQ(out, untouched);
}


TEST(BlowfishCipherTest, KeysBeyond56BytesAreCut)
{
  std::vector<BYTE> longKey(72);
  // BYTE(i * 7 + 1) wraps modulo 256. For example, i = 40 gives 281, which is stored as 25, so the
  // bytes past 56 are varied and not all zero.
  for (size_t i = 0; i < longKey.size(); ++i)
    longKey[i] = BYTE(i * 7 + 1);
  std::vector<BYTE> block(8, 0x42);

  BlowfishCipher full;
  full.Initialize(longKey.data(), PINDEX(longKey.size()));
  BlowfishCipher cut;
  cut.Initialize(longKey.data(), 56);
  BlowfishCipher shorter;
  shorter.Initialize(longKey.data(), 55);

  std::vector<BYTE> a(8), b(8), c(8);
  full.Encrypt(block.data(), a.data(), 8, BlowfishCipher::ElectronicCodebook);
  cut.Encrypt(block.data(), b.data(), 8, BlowfishCipher::ElectronicCodebook);
  shorter.Encrypt(block.data(), c.data(), 8, BlowfishCipher::ElectronicCodebook);
  // Equal outputs for 72 and 56 bytes show the bytes past 56 are ignored. A different output for
  // 55 shows the 56th byte still counts.
  EXPECT_EQ(a, b);
  EXPECT_NE(b, c);
}


TEST(BlowfishCipherTest, HexDigitsAreUpperCaseAndOtherCharactersEndTheByte)
{
  const BYTE bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(ToHex(bytes, 4), "000FA5FF");

  // A character that is not an upper-case hex digit stops parsing of that byte and keeps what the
  // earlier digits gave. A stop on the first character leaves zero.
  struct Case { const char * digits; BYTE value; };
  const Case cases[] = {
    {"00", 0x00}, {"9F", 0x9F}, {"FF", 0xFF}, {"A0", 0xA0},
    {"ff", 0x00},   // lower case is no digit
    {"Ag", 0x0A},   // the byte keeps what came before
    {"g1", 0x00},
    {"7 ", 0x07},
  };
  for (const Case & c : cases)
    EXPECT_EQ(HexToByte(c.digits), c.value) << c.digits;

  uint32_t block[2];
  const BYTE eight[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  // BytesToBlock reads big-endian: the first four bytes become block[0], with the first byte most
  // significant. BlockToBytes reverses this.
  BytesToBlock(eight, block);
  EXPECT_EQ(block[0], 0x01234567u);
  EXPECT_EQ(block[1], 0x89ABCDEFu);
  BYTE back[8];
  BlockToBytes(block, back);
  EXPECT_EQ(0, std::memcmp(back, eight, 8));
}
