/*
 * Tests SIPAuthentication: reading a Digest challenge with Parse, the validity that follows from
 * it, and the header that Authorise writes into a REGISTER request. Expected values are rebuilt
 * independently with MD5Hex: HA1 over user, realm and password, and HA2 over method and URI, plus
 * the body hash for auth-int. The response is taken over HA1, nonce and HA2, with the count,
 * client nonce and qop when qop is in use. A true second argument to Parse leads to
 * Proxy-Authorization instead of Authorization.
 */
#include "tel/sip/pdu/SIPAuthentication.h"

#include "tel/sip/pdu/SIP_PDU.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// Lowercase hex of the MD5 of text, so expected digests do not come from SIPAuthentication itself.
PString MD5Hex(const PString & text)
{
  PMessageDigest5 digest;
  digest.Process(text);
  PMessageDigest5::Code code;
  digest.Complete(code);
  return DigestToHex(code);
}

// A new request each time, because Authorise adds its header to it; the digest URI written is
// sip:registrar, without the transport parameter.
std::unique_ptr<SIP_PDU> Register()
{
  return std::unique_ptr<SIP_PDU>(new SIP_PDU(SIP_PDU::Method_REGISTER, SIPURL("sip:registrar;transport=udp"),
                                               "<sip:alice@registrar>", "<sip:alice@registrar>;tag=1", "c1", 1,
                                               TelTransportAddress("udp$10.0.0.5:5060")));
}

TEST(DigestTest, HexOfADigest)
{
  // RFC 1321 test suite: MD5("abc").
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", MD5Hex("abc"));
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", MD5Hex(""));
}

TEST(DigestTest, ChallengesAreRefusedOrAccepted)
{
  // Together the cases show that the scheme is matched as a whole word in any case and that MD5 is
  // accepted quoted or not while other algorithms are refused. Realm and a non-empty nonce are
  // both required, an unclosed quote is refused, and stray separators and junk are tolerated.
  const struct { const char * challenge; bool ok; } cases[] = {
    {"Digest realm=\"r\", nonce=\"n\"", true},
    {"digest realm=x,nonce=n,algorithm=MD5", true},
    {"DIGEST realm=x, nonce=n, algorithm=\"md5\"", true},
    {"Basic realm=\"r\"", false},
    {"Digestive realm=\"r\", nonce=\"n\"", false},
    {"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256", false},
    {"Digest nonce=\"n\"", false},
    {"Digest realm=\"r\"", false},
    {"Digest realm=\"r\", nonce=\"\"", false},
    {"Digest realm=\"unclosed, nonce=\"n", false},
    {"Digest", false},
    {"", false},
    {"Digest ,,, = =, realm=\"r\" junk, nonce=n", true},
  };
  for (const auto & c : cases) {
    SIPAuthentication auth("alice", "secret");
    // Parse's result and IsValid must agree for every case.
    EXPECT_EQ(c.ok, auth.Parse(c.challenge, false)) << c.challenge;
    EXPECT_EQ(c.ok, auth.IsValid()) << c.challenge;
  }
}

TEST(DigestTest, ParametersAreFoundByNameNotByText)
{
  SIPAuthentication auth("alice", "secret");
  // Opaque holds realm= and nonce= text and xnonce ends in nonce, so a plain text search would
  // pick wrong values; the realm also has escaped quotes, commas and spaces around '=', and NONCE
  // is upper case.
  ASSERT_TRUE(auth.Parse("Digest opaque=\"realm=evil, nonce=evil\", xnonce=\"no\", "
                         "realm = \"a \\\"quoted\\\" realm, with commas\" , NONCE=\"n\\\\1\", qop=\"auth\"",
                         false));
  EXPECT_EQ("a \"quoted\" realm, with commas", auth.GetRealm());
  EXPECT_EQ("n\\1", auth.GetNonce());
  EXPECT_EQ("realm=evil, nonce=evil", auth.GetOpaque());
  EXPECT_TRUE(auth.HasQopAuth());

  std::unique_ptr<SIP_PDU> request = Register();
  ASSERT_TRUE(auth.Authorise(*request));
  const PString header = request->GetMIME().GetValueOr("Authorization");
  // Written back, quotes and backslashes are escaped again, giving the same quoted text as the
  // challenge.
  EXPECT_NE(PMaxIndex, header.Find("realm=\"a \\\"quoted\\\" realm, with commas\""));
  EXPECT_NE(PMaxIndex, header.Find("nonce=\"n\\\\1\""));
  EXPECT_NE(PMaxIndex, header.Find("opaque=\"realm=evil, nonce=evil\""));

  // The written credentials read back to the same values.
  const SIPAuthParams written(header.Mid(6));
  // Parsing the header after its first six characters, the word Digest, must give back the
  // unescaped values.
  EXPECT_EQ(auth.GetRealm(), written.Get("realm"));
  EXPECT_EQ(auth.GetNonce(), written.Get("nonce"));
}

TEST(DigestTest, ResponseWithoutQop)
{
  SIPAuthentication auth("alice", "secret");
  ASSERT_TRUE(auth.Parse("Digest realm=\"example.com\", nonce=\"abc123\"", false));
  std::unique_ptr<SIP_PDU> request = Register();
  ASSERT_TRUE(auth.Authorise(*request));

  // Without qop the response is MD5(HA1:nonce:HA2), and no cnonce, nc or qop is written.
  const PString ha1 = MD5Hex("alice:example.com:secret");
  const PString ha2 = MD5Hex("REGISTER:sip:registrar");
  EXPECT_EQ("Digest username=\"alice\", realm=\"example.com\", nonce=\"abc123\", uri=\"sip:registrar\", "
            "algorithm=MD5, response=\"" + MD5Hex(ha1 + ":abc123:" + ha2) + "\"",
            request->GetMIME().GetValueOr("Authorization"));
  // With false, only Authorization is written.
  EXPECT_FALSE(request->GetMIME().Contains("Proxy-Authorization"));
}

TEST(DigestTest, QopCountsInHexWithOneClientNonce)
{
  SIPAuthentication auth("alice", "secret");
  // With true the header is Proxy-Authorization, and when both qop values are offered auth-int is
  // the one used.
  ASSERT_TRUE(auth.Parse("Digest realm=\"r\", nonce=\"n\", qop=\"auth,auth-int\", opaque=\"o\"", true));
  EXPECT_TRUE(auth.HasQopAuth());
  EXPECT_TRUE(auth.HasQopAuthInt());
  const PString cnonce = auth.GetClientNonce();
  // The client nonce, 32 characters long, stays the same across all the requests below.
  EXPECT_EQ(32, cnonce.GetLength());

  // nc is eight lowercase hex digits that rise by one per Authorise; going past 9 shows that 10 is
  // written as 0000000a, not 00000010.
  const char * const counts[] = {"00000001", "00000002", "00000003", "00000004", "00000005", "00000006",
                                 "00000007", "00000008", "00000009", "0000000a", "0000000b"};
  for (const char * nc : counts) {
    std::unique_ptr<SIP_PDU> request = Register();
    request->SetEntityBody("body");
    ASSERT_TRUE(auth.Authorise(*request));
    const PString header = request->GetMIME().GetValueOr("Proxy-Authorization");
    const PString ha1 = MD5Hex("alice:r:secret");
    // With auth-int, HA2 also covers the body: MD5(REGISTER:sip:registrar:MD5(body)).
    const PString ha2 = MD5Hex("REGISTER:sip:registrar:" + MD5Hex("body"));
    const PString response = MD5Hex(ha1 + ":n:" + nc + ":" + cnonce + ":auth-int:" + ha2);
    EXPECT_EQ(PString("Digest username=\"alice\", realm=\"r\", nonce=\"n\", uri=\"sip:registrar\", algorithm=MD5, "
                      "response=\"") + response + "\", cnonce=\"" + cnonce + "\", nc=" + nc +
                  ", qop=auth-int, opaque=\"o\"",
              header);
  }

  // A new challenge: "auth, auth-int" with a space gives auth only, a new client nonce, and a
  // count that starts again at 00000001.
  ASSERT_TRUE(auth.Parse("Digest realm=\"r\", nonce=\"n2\", qop=\"auth, auth-int\"", false));
  EXPECT_TRUE(auth.HasQopAuth());
  EXPECT_FALSE(auth.HasQopAuthInt());
  EXPECT_NE(cnonce, auth.GetClientNonce());
  std::unique_ptr<SIP_PDU> request = Register();
  ASSERT_TRUE(auth.Authorise(*request));
  EXPECT_NE(PMaxIndex, request->GetMIME().GetValueOr("Authorization").Find(", nc=00000001, qop=auth"));
}

TEST(DigestTest, ClientNoncesDoNotRepeat)
{
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    SIPAuthentication auth("alice", "secret");
    ASSERT_TRUE(auth.Parse("Digest realm=\"r\", nonce=\"n\", qop=auth", false));
    EXPECT_TRUE(seen.insert(static_cast<const char *>(auth.GetClientNonce())).second);
  }
}

TEST(DigestTest, InvalidStatesAddNothing)
{
  SIPAuthentication fresh("alice", "secret");
  std::unique_ptr<SIP_PDU> request = Register();
  // Authorise before any Parse fails and adds no header.
  EXPECT_FALSE(fresh.Authorise(*request));
  EXPECT_FALSE(request->GetMIME().Contains("Authorization"));

  SIPAuthentication noUser("", "secret");
  ASSERT_TRUE(noUser.Parse("Digest realm=\"r\", nonce=\"n\"", false));
  // An empty user name leaves the state invalid even after an accepted challenge.
  EXPECT_FALSE(noUser.IsValid());

  SIPAuthentication reset("alice", "secret");
  ASSERT_TRUE(reset.Parse("Digest realm=\"r\", nonce=\"n\"", false));
  reset.Reset();
  EXPECT_FALSE(reset.Authorise(*request));

  SIPAuthentication refused("alice", "secret");
  ASSERT_TRUE(refused.Parse("Digest realm=\"r\", nonce=\"n\"", false));
  // A refused second challenge also takes away the validity the first one gave.
  EXPECT_FALSE(refused.Parse("Digest realm=\"r\"", false));
  EXPECT_FALSE(refused.Authorise(*request));
}

} // namespace
