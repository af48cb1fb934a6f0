/*
 * Tests SIPMIMEInfo, the SIP header map. Names are looked up without case and accept compact
 * aliases. Setters refuse values holding CR or LF, Via, Route and Record-Route are read and
 * written as lists, and numeric getters take defaults. Static helpers read and rewrite
 * ";name=value" parameters inside one header field. Printed renders the header block so that
 * order, key spelling and line ends can be compared exactly.
 */
#include "tel/sip/pdu/SIPMIMEInfo.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The header block as the message printer writes it (CR LF line ends).
std::string Printed(const SIPMIMEInfo & info)
{
  std::ostringstream strm;
  // The fill character is set to CR before printing; every expected block below ends its lines in
  // CR LF.
  strm.fill('\r');
  info.PrintOn(strm);
  return strm.str();
}

TEST(SIPMIMEInfoTest, HeaderNamesFallIntoTheirBuckets)
{
  // Buckets are the caseless hash modulo 97. Several names share one, such as Content-Type,
  // Content-Length and Subscription-State at 79, so lookups must not rely on a bucket holding one
  // name.
  const struct { const char * name; PINDEX bucket; } table[] = {
    {"Max-Forwards", 2}, {"Allow", 9}, {"Contact", 14}, {"Record-Route", 15},
    {"Accept", 22}, {"Refer-To", 36}, {"User-Agent", 38}, {"From", 39},
    {"Proxy-Authorization", 40}, {"To", 53}, {"CSeq", 54}, {"Call-ID", 56},
    {"Date", 69}, {"Via", 72}, {"Authorization", 78}, {"Content-Type", 79},
    {"Content-Length", 79}, {"Subscription-State", 79}, {"Event", 81},
    {"Route", 83}, {"Referred-By", 83}, {"Expires", 84},
  };
  for (const auto & entry : table) {
    const PCaselessString key(entry.name);
    // The hash is cast to unsigned before the modulo so a negative hash still gives a bucket in
    // 0..96.
    EXPECT_EQ(entry.bucket, static_cast<PINDEX>(static_cast<unsigned>(key.HashValue()) % 97)) << entry.name;
    // Upper-casing the key must not change its hash, so lookup stays caseless.
    EXPECT_EQ(key.HashValue(), PCaselessString(key.ToUpper()).HashValue()) << entry.name;
  }
}

TEST(SIPMIMEInfoTest, CompactNamesAreReadAndOptionallyWritten)
{
  SIPMIMEInfo received;
  // Compact "l", "t" and "i" are read as Content-Length, To and Call-ID; where both "t" and "To"
  // are present, GetTo returns the full-name value.
  received.SetAt("l", "120");
  received.SetAt("t", "<sip:compact@h>");
  received.SetAt("To", "<sip:full@h>");
  received.SetAt("i", "abc");
  EXPECT_EQ(120, received.GetContentLength());
  EXPECT_EQ("<sip:full@h>", received.GetTo());
  EXPECT_EQ("abc", received.GetCallID());

  SIPMIMEInfo emptyLength;
  // An empty Content-Length reads as 0 but does not count as present.
  emptyLength.SetAt("Content-Length", "");
  EXPECT_EQ(0, emptyLength.GetContentLength());
  EXPECT_FALSE(emptyLength.HasContentLength());

  // Built with true, the setters write compact names where one exists: From becomes "f", while
  // CSeq keeps its full name.
  SIPMIMEInfo compact(true);
  compact.SetFrom("<sip:a@h>");
  compact.SetCSeq("1 INVITE");
  EXPECT_TRUE(compact.Contains("f"));
  EXPECT_FALSE(compact.Contains("From"));
  EXPECT_TRUE(compact.Contains("CSeq"));
  EXPECT_EQ("<sip:a@h>", compact.GetFrom());
}

TEST(SIPMIMEInfoTest, ValuesWithLineEndsAreRefused)
{
  SIPMIMEInfo info;
  info.SetTo("<sip:ok@h>");
  // A rejected value returns false and leaves the earlier To untouched.
  EXPECT_FALSE(info.SetTo("<sip:b@h>\r\nX-Injected: 1"));
  EXPECT_FALSE(info.SetCallID("a\nb"));
  EXPECT_FALSE(info.SetCallID("a\rb"));
  EXPECT_EQ("<sip:ok@h>", info.GetTo());
  EXPECT_FALSE(info.Contains("Call-ID"));

  PStringList vias;
  vias += PString("SIP/2.0/UDP a");
  vias += PString("SIP/2.0/UDP b\r\nX: y");
  // One bad entry makes the whole list fail, and no Via is set.
  EXPECT_FALSE(info.SetViaList(vias));
  EXPECT_FALSE(info.Contains("Via"));
}

TEST(SIPMIMEInfoTest, ViaListsSplitOnLinesOnly)
{
  SIPMIMEInfo none;
  // With no Via header at all, the list still has one entry.
  EXPECT_EQ(1, none.GetViaList().GetSize());

  SIPMIMEInfo two;
  two.AddMIME("Via", "SIP/2.0/UDP a;branch=1");
  two.AddMIME("Via", "SIP/2.0/UDP b;branch=2");
  ASSERT_EQ(2, two.GetViaList().GetSize());
  EXPECT_EQ("SIP/2.0/UDP b;branch=2", two.GetViaList()[1]);

  SIPMIMEInfo commas;
  // Commas inside a single Via value do not split it.
  commas.SetVia("SIP/2.0/UDP a;branch=1, SIP/2.0/UDP b;branch=2");
  EXPECT_EQ(1, commas.GetViaList().GetSize());

  PStringList list;
  list += PString("x");
  list += PString("y");
  SIPMIMEInfo set;
  set.SetViaList(list);
  // The list is stored joined by LF, and each entry is printed as its own Via line, with a blank
  // line closing the block.
  EXPECT_EQ("x\ny", set.GetVia());
  EXPECT_EQ("Via: x\r\nVia: y\r\n\r\n", Printed(set));
}

TEST(SIPMIMEInfoTest, RouteLists)
{
  SIPMIMEInfo info;
  // Entries split at commas; display names and parameters outside the angle brackets are dropped,
  // leaving the bare URIs.
  info.SetAt("Record-Route", "<sip:p1;lr>, \"Proxy\" <sip:p2;lr>;x=1");
  PStringList rr = info.GetRecordRoute();
  ASSERT_EQ(2, rr.GetSize());
  EXPECT_EQ("sip:p1;lr", rr[0]);
  EXPECT_EQ("sip:p2;lr", rr[1]);

  info.SetAt("Route", "<a>,<sip:p;lr>");
  // One entry that is not a sip: URI makes the whole Route list empty.
  EXPECT_EQ(0, info.GetRoute().GetSize());
  info.SetAt("Route", "<sip:p;lr>,<sip:q");
  // An unclosed last entry is dropped and the entries before it are kept.
  EXPECT_EQ(1, info.GetRoute().GetSize());

  info.SetRoute(rr);
  // Written back bracketed and joined by commas without blanks.
  EXPECT_EQ("<sip:p1;lr>,<sip:p2;lr>", info.GetValueOr("Route"));

  SIPMIMEInfo empty;
  empty.SetRecordRoute(PStringList());
  // An empty list adds no header.
  EXPECT_EQ(0, empty.GetSize());
}

TEST(SIPMIMEInfoTest, NumericHeaders)
{
  SIPMIMEInfo info;
  // An absent Min-Expires reads as 2147483647; Expires takes the caller's default instead.
  EXPECT_EQ(2147483647L, info.GetMinExpires());
  EXPECT_EQ(3600u, info.GetExpires(3600));
  // A leading blank and trailing text are ignored, so " 60abc" gives 60.
  info.SetAt("Expires", " 60abc");
  EXPECT_EQ(60u, info.GetExpires(3600));
  info.SetAt("Content-Length", "-5");
  // Content-Length keeps its sign, so "-5" gives -5.
  EXPECT_EQ(-5, info.GetContentLength());
  info.SetAt("CSeq", "7 INVITE");
  EXPECT_EQ(7u, info.GetCSeqNumber());
  info.SetMaxForwards(70);
  EXPECT_EQ("70", info.GetValueOr("Max-Forwards"));
}

TEST(SIPMIMEInfoTest, FieldParameters)
{
  EXPECT_EQ("9f", SIPMIMEInfo::GetFieldParameter("tag", "<sip:b@h>;tag=9f;x=1"));
  EXPECT_EQ("9f", SIPMIMEInfo::GetFieldParameter("TAG", "<sip:b@h>;Tag=9f"));
  // A parameter without "=" gives an empty value, as does one that is absent; names match without
  // case.
  EXPECT_EQ("", SIPMIMEInfo::GetFieldParameter("rport", "SIP/2.0/UDP h:5060;rport;branch=z9hG4bK1"));
  EXPECT_EQ("", SIPMIMEInfo::GetFieldParameter("maddr", "SIP/2.0/UDP h"));
  // Names are whole tokens between ";" and "=": never part of a host, a
  // longer name, a value or a URI in angle brackets.
  EXPECT_FALSE(SIPMIMEInfo::HasFieldParameter("received", "SIP/2.0/UDP received.example"));
  EXPECT_FALSE(SIPMIMEInfo::HasFieldParameter("rport", "SIP/2.0/UDP h;rport5;branch=rport"));
  EXPECT_FALSE(SIPMIMEInfo::HasFieldParameter("tag", "<sip:b@h;tag=1>;x=tag"));
  EXPECT_EQ("", SIPMIMEInfo::GetFieldParameter("tag", "\"a;tag=2\" <sip:b@h;tag=1>"));
  EXPECT_TRUE(SIPMIMEInfo::HasFieldParameter("rport", "SIP/2.0/UDP h; rport ;branch=z9hG4bK1"));
  // With two maddr entries the later one is returned, and blanks around "=" are allowed.
  EXPECT_EQ("7", SIPMIMEInfo::GetFieldParameter("maddr", "SIP/2.0/UDP h;maddr=1;x;maddr = 7"));

  PString longer = "SIP/2.0/UDP h;rport5;branch=z9hG4bK1";
  // "rport5" is not rport, so a new ";rport=7777" is appended at the end.
  SIPMIMEInfo::SetFieldParameter("rport", longer, "7777");
  EXPECT_EQ("SIP/2.0/UDP h;rport5;branch=z9hG4bK1;rport=7777", longer);
  PString shared = "SIP/2.0/UDP h:5;received=5;rport=5";
  // The ";rport=5" value is replaced; "received=5" and the ":5" port are left alone.
  SIPMIMEInfo::SetFieldParameter("rport", shared, "77");
  EXPECT_EQ("SIP/2.0/UDP h:5;received=5;rport=77", shared);

  PString via = "SIP/2.0/UDP h:5060;rport;branch=z9hG4bK1";
  SIPMIMEInfo::SetFieldParameter("rport", via, "5062");
  // A bare flag is given its value in place; an absent name is appended at the end.
  EXPECT_EQ("SIP/2.0/UDP h:5060;rport=5062;branch=z9hG4bK1", via);
  SIPMIMEInfo::SetFieldParameter("received", via, "192.0.2.1");
  EXPECT_EQ("SIP/2.0/UDP h:5060;rport=5062;branch=z9hG4bK1;received=192.0.2.1", via);
  SIPMIMEInfo::SetFieldParameter("rport", via, "4711");
  EXPECT_EQ("SIP/2.0/UDP h:5060;rport=4711;branch=z9hG4bK1;received=192.0.2.1", via);
}

// A quoted string ends at its first quote not escaped by a backslash; a
// quote or "<" that never closes hides nothing after it.
TEST(SIPMIMEInfoTest, QuotesAndBracketsHideOnlyWhatTheyEnclose)
{
  // Cases cover escaped quotes and backslashes, tags inside quoted display names or URI brackets
  // that must be skipped, and unclosed quotes or "<" after which later tags are still found. In
  // the last case the whole field is inside the display name, so no tag is found.
  const struct { const char * field; const char * tag; } cases[] = {
    {R"("J Rosenberg \\\"" <sip:jdrosen@example.com>;tag=98asjd8)", "98asjd8"},
    {R"("A \"B" <sip:a@h>;tag=1)", "1"},
    {R"("\\" <sip:a@h>;tag=2)", "2"},
    {R"("a;tag=x\";tag=y" <sip:a@h;tag=z>;tag=3)", "3"},
    {R"("a <b" <sip:a@h>;tag=4)", "4"},
    {R"(<sip:a"b@h>;tag=5)", "5"},
    {R"("A <sip:a@h>;tag=6)", "6"},
    {R"(<sip:a@h;tag=7)", "7"},
    {R"("a;tag=x" <sip:a@h>;tag=8;p="open)", "8"},
    {R"("a \";tag=x" <sip:a@h>)", ""},
  };
  for (const auto & c : cases)
    EXPECT_EQ(PString(c.tag), SIPMIMEInfo::GetFieldParameter("tag", c.field)) << c.field;
}

// A value may be a quoted string (RFC 3261): it runs to its closing quote and
// is read with its quotes, blanks, ";" and "," included.
TEST(SIPMIMEInfoTest, QuotedParameterValuesAreReadWhole)
{
  // Blanks around "=" are skipped before a quoted value; the value is returned with its quotes.
  const struct { const char * field; const char * name; const char * value; } cases[] = {
    {R"(<sip:a@h>;x="a;b";y=1)", "x", R"("a;b")"},
    {R"(<sip:a@h>;x="a;b";y=1)", "y", "1"},
    {R"(<sip:a@h>;x="a b, c" ;y=1)", "x", R"("a b, c")"},
    {R"(<sip:a@h>;x="a;y=2";y=1)", "y", "1"},
    {R"(<sip:a@h>;x="a\";y=2")", "x", R"("a\";y=2")"},
    {R"(<sip:a@h>;x="a\";y=2")", "y", ""},
    {R"(<sip:a@h>;x = "<b>;c")", "x", R"("<b>;c")"},
    // A quote that never closes hides nothing.
    {R"(<sip:a@h>;x="open;y=2)", "x", R"("open)"},
    {R"(<sip:a@h>;x="open;y=2)", "y", "2"},
  };
  for (const auto & c : cases)
    EXPECT_EQ(PString(c.value), SIPMIMEInfo::GetFieldParameter(c.name, c.field)) << c.field << " " << c.name;

  PString quoted = R"(<sip:a@h>;x="a;b";y=1)";
  // The whole quoted value, with the ";" inside it, is replaced by the bare value.
  SIPMIMEInfo::SetFieldParameter("x", quoted, "c");
  EXPECT_EQ("<sip:a@h>;x=c;y=1", quoted);
}

// What is set reads back, also where the old value held the "<" or quote
// that left the rest of the field open: it is then written anew at the end.
TEST(SIPMIMEInfoTest, ASetParameterReadsBack)
{
  const struct { const char * field; const char * set; } cases[] = {
    {"<;maddr=<;>", "<;>;maddr=192.0.2.200"},
    {"SIP/2.0/UDP h;maddr=\"x;y=\"", "SIP/2.0/UDP h;maddr=192.0.2.200"},
    {"SIP/2.0/UDP h;maddr=<a;b=>", "SIP/2.0/UDP h;maddr=192.0.2.200"},
    {"SIP/2.0/UDP h;maddr=1;x", "SIP/2.0/UDP h;maddr=192.0.2.200;x"},
    {"SIP/2.0/UDP h;maddr", "SIP/2.0/UDP h;maddr=192.0.2.200"},
  };
  // Each case is checked twice: the value reads back, and the field has the exact expected text.
  for (const auto & c : cases) {
    PString field = c.field;
    SIPMIMEInfo::SetFieldParameter("maddr", field, "192.0.2.200");
    EXPECT_EQ("192.0.2.200", SIPMIMEInfo::GetFieldParameter("maddr", field)) << c.field << " -> " << field;
    EXPECT_EQ(PString(c.set), field) << c.field;
  }
}

TEST(SIPMIMEInfoTest, SettingKeepsTheFirstKeyAndPlace)
{
  SIPMIMEInfo info;
  // The key is added in lower case, and the setter after it keeps that spelling and place.
  info.SetAt("content-type", "text/plain");
  info.SetContentType("application/sdp");
  // A header not yet present is appended after the existing ones.
  info.SetContentLength(3);
  EXPECT_EQ("content-type: application/sdp\r\nContent-Length: 3\r\n\r\n", Printed(info));
}

} // namespace

namespace {

TEST(SIPMIMEInfoTest, DatesAndCompactSetters)
{
  SIPMIMEInfo info;
  // The expected text shows the format SetDate writes: a day name and GMT.
  info.SetDate(PTime(1769949000));
  EXPECT_EQ("Sun, 01 Feb 2026 12:30:00 GMT", info.GetValueOr("Date"));

  SIPMIMEInfo compact(true);
  // Referred-By is written under its compact name "b"; Expires has no compact form and keeps its
  // full name.
  compact.SetReferredBy("<sip:a@h>");
  compact.SetContentLength(4);
  compact.SetExpires(60);
  EXPECT_TRUE(compact.Contains("b"));
  EXPECT_EQ(4, compact.GetContentLength());
  EXPECT_TRUE(compact.Contains("Expires"));
}

} // namespace
