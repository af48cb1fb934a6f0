/*
 * Checks the MD5 digest against the RFC 1321 test suite and a fixed long input, shows that feeding
 * data in pieces or through different Process overloads gives the same digest, and covers the ways
 * a digest is completed and restarted. The Base64 tests check the RFC 4648 vectors, line breaking
 * after 76 output characters, byte-at-a-time encoding, and how CompleteEncoding and StartEncoding
 * behave when an encoder is reused. ToHex renders bytes for comparison, and DigestHex completes a
 * digest into a byte array and renders it.
 */
#include "pbase/core/cypher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes each byte as two lowercase hex digits, high nibble first, so 0x9f becomes "9f".
std::string ToHex(const BYTE * data, PINDEX length)
{
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (PINDEX i = 0; i < length; i++) {
    hex += digits[data[i] >> 4];
    hex += digits[data[i] & 15];
  }
  return hex;
}

// Ends the digest by writing its bytes into a byte array, checks there are 16, and renders them as
// 32 hex digits.
std::string DigestHex(PMessageDigest5 & digest)
{
  PBYTEArray result;
  digest.CompleteDigest(result);
  EXPECT_EQ(16, result.GetSize());
  return ToHex(result, result.GetSize());
}

// Gives count bytes of a fixed pattern, i*7+3 truncated to a byte, so pieces and lines can be
// compared without relying on any particular text.
std::vector<BYTE> Bytes(PINDEX count)
{
  std::vector<BYTE> data(count);
  for (PINDEX i = 0; i < count; i++)
    data[i] = BYTE(i * 7 + 3);
  return data;
}

struct DigestVector
{
  const char * input;
  const char * md5;
};

// The test suite of RFC 1321, appendix A.5.
const DigestVector Rfc1321Suite[] = {
  { "", "d41d8cd98f00b204e9800998ecf8427e" },
  { "a", "0cc175b9c0f1b6a831c399e269772661" },
  { "abc", "900150983cd24fb0d6963f7d28e17f72" },
  { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
  { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
  { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
    "d174ab98d277d9f5a5611c2c9f419d9f" },
  { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
    "57edf4a22be3c955ac49da2e2107b67a" },
};

} // namespace


TEST(MessageDigest5Test, Rfc1321Suite)
{
  for (const DigestVector & vector : Rfc1321Suite) {
    PMessageDigest5 digest;
    digest.Process(vector.input);
    EXPECT_EQ(vector.md5, DigestHex(digest)) << '"' << vector.input << '"';
  }
}


TEST(MessageDigest5Test, PiecesGiveTheSameDigestAsOneCall)
{
  // Lengths around the 64-byte block and the 56-byte padding boundary.
  const std::vector<BYTE> data = Bytes(1280);
  for (PINDEX total : { 55, 56, 57, 63, 64, 65, 119, 120, 128, 1280 }) {
    PMessageDigest5 whole;
    whole.Process(data.data(), total);
    const std::string expected = DigestHex(whole);

    for (PINDEX piece : { 1, 3, 63, 64, 65 }) {
      PMessageDigest5 pieces;
      for (PINDEX offset = 0; offset < total; offset += piece)
        pieces.Process(data.data() + offset, std::min(piece, total - offset));
      EXPECT_EQ(expected, DigestHex(pieces)) << "total " << total << " piece " << piece;
    }
  }

  PMessageDigest5 split;
  // Process accepts plain text and PString alike, and the pieces "a" and "bc" give the digest of
  // "abc".
  split.Process("a");
  split.Process(PString("bc"));
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", DigestHex(split));
}


TEST(MessageDigest5Test, LongInput)
{
  std::vector<BYTE> data;
  // Five runs of the bytes 0 to 255, 1280 bytes in all, passed in as a single PBYTEArray.
  for (int i = 0; i < 5; i++)
    for (int b = 0; b < 256; b++)
      data.push_back(BYTE(b));

  PMessageDigest5 digest;
  digest.Process(PBYTEArray(data.data(), PINDEX(data.size())));
  EXPECT_EQ("82829f1f3f2bb0f18b25f278e5bba8bd", DigestHex(digest));
}


TEST(MessageDigest5Test, CompletionForms)
{
  PMessageDigest5 asText;
  asText.Process("abc");
  // Complete() with no argument and CompleteAsBase64() return the same text; Complete(code) fills
  // a Code whose value bytes read as the hex digest of "abc".
  EXPECT_EQ("kAFQmDzST7DWlj99KOF/cg==", asText.Complete());

  PMessageDigest5 asBase64;
  asBase64.Process("abc");
  EXPECT_EQ("kAFQmDzST7DWlj99KOF/cg==", asBase64.CompleteAsBase64());

  PMessageDigest5 asCode;
  asCode.Process("abc");
  PMessageDigest5::Code code;
  asCode.Complete(code);
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72",
            ToHex(reinterpret_cast<const BYTE *>(code.value), sizeof(code.value)));
}


TEST(MessageDigest5Test, InitialiseStartsAgainAfterCompletion)
{
  PMessageDigest5 digest;
  digest.Process("something else");
  DigestHex(digest);

  // InternalInitialise after a completed digest starts a fresh one, so "abc" alone gives its RFC
  // 1321 digest.
  digest.InternalInitialise();
  digest.Process("abc");
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", DigestHex(digest));
}


TEST(MessageDigest5Test, CompletingIntoASharedArrayLeavesTheOtherHolderAlone)
{
  PBYTEArray original(4);
  // result starts out sharing original's four bytes; completing into it gives result 16 bytes of
  // its own, while original keeps its size and content.
  PBYTEArray result(original);

  PMessageDigest5 digest;
  digest.CompleteDigest(result);
  EXPECT_EQ(16, result.GetSize());
  EXPECT_EQ(4, original.GetSize());
  EXPECT_EQ(0, original[0]);
}


TEST(MessageDigest5Test, ClassNames)
{
  PMessageDigest5 digest;
  EXPECT_STREQ("PMessageDigest5", digest.GetClassName());
  EXPECT_STREQ("PMessageDigest", digest.GetClassName(1));
  EXPECT_STREQ("PObject", digest.GetClassName(2));
  EXPECT_STREQ("PBase64", PBase64().GetClassName());
}


TEST(Base64Test, Rfc4648Vectors)
{
  const struct { const char * input; const char * output; } vectors[] = {
    { "", "" },
    { "f", "Zg==" },
    { "fo", "Zm8=" },
    { "foo", "Zm9v" },
    { "foob", "Zm9vYg==" },
    { "fooba", "Zm9vYmE=" },
    { "foobar", "Zm9vYmFy" },
  };
  for (const auto & vector : vectors)
    EXPECT_EQ(vector.output, PBase64::Encode(vector.input, PINDEX(std::strlen(vector.input))))
      << '"' << vector.input << '"';
}


TEST(Base64Test, HighBitsAndAllAlphabet)
{
  const BYTE high[] = { 0xfb, 0xff, 0xbf };
  // These bytes exercise the last two symbols of the alphabet.
  EXPECT_EQ("+/+/", PBase64::Encode(high, sizeof(high)));

  std::vector<BYTE> data(100);
  for (int i = 0; i < 100; i++)
    data[i] = BYTE(i);
  // 100 bytes make 136 characters: a first line of 76, a CRLF, then 60 more ending in "==" for the
  // one byte left over.
  EXPECT_EQ("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\r\n"
            "OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiYw==",
            PBase64::Encode(data.data(), PINDEX(data.size())));
}


TEST(Base64Test, LinesOf76Characters)
{
  const std::vector<BYTE> data = Bytes(58);

  // 57 bytes fill exactly one 76-character line, which is still followed by CRLF, making 78.
  const PString oneLine = PBase64::Encode(data.data(), 57);
  ASSERT_EQ(78, oneLine.GetLength());
  EXPECT_EQ("\r\n", oneLine.Right(2));
  EXPECT_EQ(PMaxIndex, oneLine.Left(76).Find('\r'));

  // One more byte adds a four-character group with "==" padding and no line break after it, 82 in
  // all.
  const PString longer = PBase64::Encode(data.data(), 58);
  ASSERT_EQ(82, longer.GetLength());
  EXPECT_EQ(oneLine, longer.Left(78));
  EXPECT_EQ("==", longer.Right(2));

  PBase64 lfOnly;
  // StartEncoding(false) breaks lines with a lone LF, so the same 58 bytes give 76 + 1 + 4 = 81
  // characters.
  lfOnly.StartEncoding(false);
  lfOnly.ProcessEncoding(data.data(), 58);
  const PString text = lfOnly.CompleteEncoding();
  EXPECT_EQ(PMaxIndex, text.Find('\r'));
  EXPECT_EQ(76, text.Find('\n'));
  EXPECT_EQ(81, text.GetLength());
}


TEST(Base64Test, ByteAtATimeEqualsOneCall)
{
  const std::vector<BYTE> data = Bytes(1000);
  // Feeding one byte per call must match the one-call encoding, including across the 57-byte line
  // boundary.
  for (PINDEX total : { 1, 2, 3, 4, 56, 57, 58, 1000 }) {
    PBase64 encoder;
    for (PINDEX i = 0; i < total; i++)
      encoder.ProcessEncoding(&data[i], 1);
    EXPECT_EQ(PBase64::Encode(data.data(), total), encoder.CompleteEncoding()) << total;
  }
}


TEST(Base64Test, TextHandedOutIsNotChangedByFurtherEncoding)
{
  PBase64 encoder;
  encoder.ProcessEncoding("foo", 3);
  // CompleteEncoding hands back the text so far without resetting; more input continues the same
  // stream, giving the encoding of "foobar", while first keeps its own text. Only StartEncoding
  // begins anew.
  const PString first = encoder.CompleteEncoding();

  encoder.ProcessEncoding("bar", 3);
  EXPECT_EQ("Zm9v", first);
  EXPECT_EQ("Zm9vYmFy", encoder.CompleteEncoding());

  encoder.StartEncoding();
  encoder.ProcessEncoding("f", 1);
  EXPECT_EQ("Zg==", encoder.CompleteEncoding());
  EXPECT_EQ("Zm9v", first);
}


TEST(Base64Test, NothingToEncode)
{
  // A null pointer or a negative length yields empty text.
  EXPECT_EQ("", PBase64::Encode(nullptr, 10));
  EXPECT_EQ("", PBase64::Encode("abc", -1));
}
