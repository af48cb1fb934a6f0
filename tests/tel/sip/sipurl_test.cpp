/*
 * Checks how SIPURL reads name-addr and bare SIP URIs, prints them back, refuses malformed or
 * non-SIP text, quotes display names and derives user, host and transport addresses. One test also
 * reads a request URI through SIP_PDU. Each test builds URLs from literal text and compares what
 * the accessors return with expected strings, so a failing row shows its own input.
 */
#include "tel/sip/pdu/SIPURL.h"
#include "tel/sip/pdu/SIP_PDU.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the name-addr table: the input, whether Parse must return true, the expected AsString
// and the expected display name.
struct NameAddrCase
{
  const char * text;
  bool parses;
  const char * url;
  const char * displayName;
};

TEST(SIPURLTest, ReadsNameAddrAndBareURLs)
{
  // A bracketed URL with no name gives user@host as its name. An unclosed quote leaves the name
  // empty while the URL still parses. In "a\b" the backslash is dropped and the b kept. A comma
  // and angle brackets inside quotes stay part of the name.
  const NameAddrCase cases[] = {
    {"Bob <sip:bob@host>", true, "sip:bob@host", "Bob"},
    {"\"Alice Smith\" <sip:alice@host:5070>;tag=abc", true, "sip:alice@host:5070", "Alice Smith"},
    {"<sip:bob@host;transport=tcp>", true, "sip:bob@host;transport=tcp", "bob@host"},
    {"sip:bob@host", true, "sip:bob@host", ""},
    {"  \"Quoted \\\"Q\\\" \\\\ back\" <sip:q@host>", true, "sip:q@host", "Quoted \"Q\" \\ back"},
    {"\"a\\b\" <sip:q@host>", true, "sip:q@host", "ab"},
    {"\"no close <sip:q@host>", true, "sip:q@host", ""},
    {"\"Comma, inside <x>\" <sip:q@host>", true, "sip:q@host", "Comma, inside <x>"},
  };
  for (const NameAddrCase & c : cases) {
    SIPURL url;
    EXPECT_EQ(c.parses, url.Parse(c.text)) << c.text;
    EXPECT_EQ(c.url, url.AsString()) << c.text;
    EXPECT_EQ(c.displayName, url.GetDisplayName()) << c.text;
  }
}

// AsString of a parsed URL must equal what Recalculate builds from its parts. It must also survive
// a second parse unchanged. The first text shows that the display name is left out of AsString
// while the escape in the parameter value stays.
TEST(SIPURLTest, AURLReadWithEscapesIsTheTextItsPartsRebuild)
{
  // A text read is not rebuilt a second time: what it shows must be what
  // its parts make, escapes and upper-case scheme included.
  const char * const texts[] = {
    "Bob <sip:b%6Fb@host;x=a%3Bb>", "<SIP:a%20b:pw@host:5070;transport=tcp>", "sip:%61@[::1];lr",
  };
  for (const char * text : texts) {
    SIPURL url(text);
    SIPURL rebuilt(url);
    rebuilt.Recalculate();
    EXPECT_EQ(rebuilt.AsString(), url.AsString()) << text;
    EXPECT_EQ(url.AsString(), SIPURL(url.AsString()).AsString()) << text;
  }
  EXPECT_EQ("sip:bob@host;x=a%3Bb", SIPURL(texts[0]).AsString());
}

// The user part holds %3b and %40. It decodes to a user containing ';' and '@', while the host
// stays example.net. Reading the printed form back must give the same user and no parameters, so
// the decoded ';' must not start a parameter there.
TEST(SIPURLTest, AnEscapedRequestURIPrintsAsTheSameURI)
{
  const std::string text = "OPTIONS sip:sips%3buser%40example.com@example.net SIP/2.0\r\n"
                           "Via: SIP/2.0/UDP 192.0.2.2;branch=z9hG4bK1\r\nCall-ID: c\r\nCSeq: 1 OPTIONS\r\n\r\n";
  SIP_PDU pdu;
  ASSERT_TRUE(pdu.Parse(text.data(), static_cast<PINDEX>(text.size())));
  const SIPURL & uri = pdu.GetURI();
  EXPECT_EQ("sips;user@example.com", uri.GetUserName());
  EXPECT_EQ("example.net", uri.GetHostName());

  const SIPURL back(uri.AsString());
  EXPECT_EQ(uri.AsString(), back.AsString());
  EXPECT_EQ(uri.GetUserName(), back.GetUserName());
  EXPECT_EQ(uri.GetHostName(), back.GetHostName());
  EXPECT_EQ(0, back.GetParamVars().GetSize());
}

// The texts are an unclosed bracket, a '<' nested in brackets, a blank in the host, text after '>'
// and braces in the host. Each must make Parse fail and leave both the printed form and the host
// empty.
TEST(SIPURLTest, MalformedAddressesAreRefused)
{
  const char * const texts[] = {"sip:<", "<sip:<>", "Bob <sip:bob@ho st>", "sip:bob@host>x", "sip:bob@{host}"};
  for (const char * text : texts) {
    SIPURL url;
    EXPECT_FALSE(url.Parse(text)) << text;
    EXPECT_TRUE(url.AsString().IsEmpty()) << text;
    EXPECT_TRUE(url.GetHostName().IsEmpty()) << text;
  }
}

// The '<' sits inside a parameter value and has no closing '>'. It does not open a name-addr, so
// the name stays empty and the user is still read. Parse's result is not checked here.
TEST(SIPURLTest, LessThanWithoutGreaterThanIsAWholeURL)
{
  SIPURL url;
  url.Parse("sip:bob@host;x=<y");
  EXPECT_TRUE(url.GetDisplayName().IsEmpty());
  EXPECT_EQ("bob", url.GetUserName());
}

// A tel: URI is refused and leaves user and host empty. The scheme check ignores case, so SIP: is
// taken.
TEST(SIPURLTest, OtherSchemesAreDropped)
{
  SIPURL url;
  EXPECT_FALSE(url.Parse("tel:+123"));
  EXPECT_TRUE(url.GetUserName().IsEmpty());
  EXPECT_TRUE(url.GetHostName().IsEmpty());
  EXPECT_TRUE(url.Parse("SIP:carol@h"));
}

// AsQuotedString puts the name in quotes and escapes each '"' and '\'. The result must read back
// to the same name and URL. With no name, only the bracketed URL is printed.
TEST(SIPURLTest, QuotedFormEscapesTheDisplayNameAndReadsBack)
{
  SIPURL url("Bob <sip:bob@host>");
  EXPECT_EQ("\"Bob\" <sip:bob@host>", url.AsQuotedString());

  url.SetDisplayName("Evil\" <sip:x@y>\\");
  const PString quoted = url.AsQuotedString();
  EXPECT_EQ("\"Evil\\\" <sip:x@y>\\\\\" <sip:bob@host>", quoted);
  SIPURL back(quoted);
  EXPECT_EQ("Evil\" <sip:x@y>\\", back.GetDisplayName());
  EXPECT_EQ("sip:bob@host", back.AsString());

  EXPECT_EQ("<sip:bob@host>", SIPURL("sip:bob@host").AsQuotedString());
}

// A display name is printed into a header line, where a line break would end
// the header: each break, with the blanks around it, becomes one blank (as a
// folded header line reads), so the name still reads back as it is held.
TEST(SIPURLTest, LineBreaksInADisplayNameBecomeBlanks)
{
  // A break can be a bare LF, CR LF or CR CR LF with a tab; each run becomes one blank. A
  // backslash before a break inside quotes still gives a blank. Breaks at the ends become single
  // blanks and are kept. Percent-escaped CR LF in a user part is not a break and stays escaped in
  // the derived name.
  const struct { const char * text; const char * name; } cases[] = {
    {"{\nb<1>", "{ b"},
    {"\"Bob\r\n Smith\" <sip:bob@host>", "Bob Smith"},
    {"Bob \r\r\n\tSmith <sip:bob@host>", "Bob Smith"},
    {"\"a\\\nb\" <sip:bob@host>", "a b"},
    {"\"\nAlice\n\" <sip:bob@host>", " Alice "},
    {"<sip:a%0D%0Ab@host>", "a%0D%0Ab@host"},
  };
  for (const auto & c : cases) {
    const SIPURL url(c.text);
    EXPECT_EQ(c.name, url.GetDisplayName()) << c.text;
    const PString quoted = url.AsQuotedString();
    // PMaxIndex from FindOneOf means neither CR nor LF appears in the quoted form.
    EXPECT_EQ(PMaxIndex, quoted.FindOneOf("\r\n")) << c.text;
    EXPECT_EQ(c.name, SIPURL(quoted).GetDisplayName()) << c.text;
  }

  // Names set directly are folded the same way, so the text after the break stays inside the
  // quotes and cannot start a header of its own.
  SIPURL set("sip:bob@host");
  set.SetDisplayName("Bob\r\nTo: <sip:evil@host>");
  EXPECT_EQ("\"Bob To: <sip:evil@host>\" <sip:bob@host>", set.AsQuotedString());
}

// GetUserHost gives user@host, with the port when one is written and without parameters. For a URL
// with a display name it returns that name.
TEST(SIPURLTest, UserHostAndHostAddress)
{
  EXPECT_EQ("bob@host", SIPURL("sip:bob@host").GetUserHost());
  EXPECT_EQ("bob@host:5070", SIPURL("sip:bob@host:5070;transport=udp").GetUserHost());
  EXPECT_EQ("Bob", SIPURL("Bob <sip:bob@host>").GetUserHost());

  // GetHostAddress has the form transport$host:port. The defaults are udp and 5060, a transport
  // parameter picks the transport, and maddr replaces the host. For maddr only the prefix is
  // checked, not the port.
  EXPECT_EQ("udp$host:5060", SIPURL("sip:bob@host").GetHostAddress());
  EXPECT_EQ("tcp$host:5060", SIPURL("<sip:bob@host;transport=tcp>").GetHostAddress());
  EXPECT_EQ(0, SIPURL("sip:bob@host;maddr=239.1.1.1;transport=udp").GetHostAddress()
                 .Find("udp$239.1.1.1:"));
}

// A port of 0 keeps the address's own port, and a nonzero port replaces it. A name that is already
// a sip: URL ignores the address. An empty address gives an empty URL.
TEST(SIPURLTest, BuildsFromNameAndAddress)
{
  EXPECT_EQ("sip:bob@10.0.0.5:5060;transport=udp",
            SIPURL("bob", TelTransportAddress("udp$10.0.0.5:5060"), 0).AsString());
  EXPECT_EQ("sip:carol@10.1.1.1:5080;transport=tcp",
            SIPURL("carol", TelTransportAddress("tcp$10.1.1.1:5060"), 5080).AsString());
  EXPECT_EQ("sip:carol@h", SIPURL("sip:carol@h", TelTransportAddress("udp$10.1.1.1:5060"), 0).AsString());
  EXPECT_TRUE(SIPURL("bob", TelTransportAddress(), 0).AsString().IsEmpty());
}

// AdjustForRequestURI removes the tag parameter and keeps transport.
TEST(SIPURLTest, RequestURIFormDropsTagAndQuery)
{
  SIPURL url("sip:bob@host;tag=7;transport=udp");
  url.AdjustForRequestURI();
  EXPECT_EQ("sip:bob@host;transport=udp", url.AsString());
}

} // namespace
