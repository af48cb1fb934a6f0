#include "tel/sip/pdu/SIP_PDU.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

bool Parse(SIP_PDU & pdu, const std::string & text)
{
  return pdu.Parse(text.data(), static_cast<PINDEX>(text.size()));
}

const char Headers[] = "Via: SIP/2.0/UDP h;branch=z9hG4bK1\r\nCall-ID: c\r\nCSeq: 1 INFO\r\n";

TEST(SIPParseTest, StartLines)
{
  const struct { const char * line; bool ok; int method; int code; const char * reason; unsigned major; } cases[] = {
    {"sip/2.0 200 OK", true, SIP_PDU::NumMethods, 200, "OK", 2},
    {"SIP/2.0 180", true, SIP_PDU::NumMethods, 180, "", 2},
    {"SIP/2.0 486  Busy Here ", true, SIP_PDU::NumMethods, 486, "Busy Here", 2},
    {"SIP/2.0", false, 0, 0, "", 0},
    {"invite sip:bob@host SIP/2.0", true, SIP_PDU::Method_INVITE, 0, "", 2},
    {"INVITE   sip:bob@host   SIP/2.0 extra", true, SIP_PDU::Method_INVITE, 0, "", 2},
    {"INVITE sip:bob@host", false, 0, 0, "", 0},
    {"FOO sip:bob@host SIP/2.0", false, 0, 0, "", 0},
    {"INVITE sip:bob@host SIP/1.0", false, 0, 0, "", 0},
    {"SIP/1.1 200 OK", false, 0, 0, "", 0},
    {"SIP/3.0 200 OK", true, SIP_PDU::NumMethods, 200, "OK", 3},
  };
  for (const auto & c : cases) {
    SIP_PDU pdu;
    EXPECT_EQ(c.ok, Parse(pdu, std::string(c.line) + "\r\n" + Headers + "\r\n")) << c.line;
    if (!c.ok)
      continue;
    EXPECT_EQ(c.method, pdu.GetMethod()) << c.line;
    EXPECT_EQ(c.code, pdu.GetStatusCode()) << c.line;
    EXPECT_EQ(c.reason, pdu.GetInfo()) << c.line;
    EXPECT_EQ(c.major, pdu.GetVersionMajor()) << c.line;
    EXPECT_EQ(c.line, pdu.GetStartLine()) << c.line;
  }
}

TEST(SIPParseTest, RefusedMessages)
{
  const std::string refused[] = {
    "",
    "OPTIONS sip:h SIP/2.0",
    "\r\nOPTIONS sip:h SIP/2.0\r\n\r\n",
    "OPTIONS sip:h SIP/2.0\r\n\r\n",
    "OPTIONS sip:h SIP/2.0\r\n   \r\n\t",
    "OPTIONS sip:h SIP/2.0\r\nCall-ID: c\r\n",
    std::string("OPTIONS sip:h SIP/2.0\r\nCall-ID: c\x0b\r\n\r\n"),
    std::string("OPTIONS sip:h SIP/2.0\r\nCall-ID: c\r\n\r\nbody\xc3"),
    std::string("OPTIONS sip:h SIP/2.0\r\nCall-ID: c\xff\r\n\r\n"),
    std::string("OPTIONS sip:h SIP/2.0\r\nCall-ID: c\0d\r\n\r\n", 38),
    std::string("OPTIONS sip:h SIP/2.0\0\r\nCall-ID: c\r\n\r\n", 39),
  };
  for (const std::string & text : refused) {
    SIP_PDU pdu;
    EXPECT_FALSE(Parse(pdu, text)) << testing::PrintToString(text);
  }
}

TEST(SIPParseTest, HeaderBlock)
{
  SIP_PDU pdu;
  ASSERT_TRUE(Parse(pdu, "OPTIONS sip:h SIP/2.0\n"
                         "Via: SIP/2.0/UDP a;branch=z9hG4bK1\n"
                         "v: SIP/2.0/UDP b;branch=z9hG4bK2\n"
                         "VIA  :   SIP/2.0/UDP c;branch=z9hG4bK3  \n"
                         "Subject: one\n two\n\tthree\n"
                         "No colon here\n"
                         "X-Empty:\n"
                         " continues nothing?\n"
                         "i: compact-call\n\n"));
  const PStringList vias = pdu.GetMIME().GetViaList();
  ASSERT_EQ(3, vias.GetSize());
  EXPECT_EQ("SIP/2.0/UDP b;branch=z9hG4bK2", vias[1]);
  EXPECT_EQ("SIP/2.0/UDP c;branch=z9hG4bK3", vias[2]);
  EXPECT_EQ("one two three", pdu.GetMIME().GetValueOr("Subject"));
  EXPECT_EQ("continues nothing?", pdu.GetMIME().GetValueOr("X-Empty"));
  EXPECT_EQ("compact-call", pdu.GetMIME().GetCallID());
  EXPECT_FALSE(pdu.GetMIME().Contains("No colon here"));
}

TEST(SIPParseTest, NamesKeepTheirSpellingAndAReusedMessageHoldsOnlyTheLastOne)
{
  SIP_PDU pdu;
  ASSERT_TRUE(Parse(pdu, "OPTIONS sip:bob@h;transport=tcp SIP/2.0\r\n"
                         "via: SIP/2.0/UDP a;branch=z9hG4bK1\r\nCSEQ: 1 OPTIONS\r\nCall-ID: c\r\nl: 0\r\n\r\n"));
  std::set<std::string> names;
  pdu.GetMIME().VisitValues([&](const PString & name, const PString &) { names.insert(std::string(name)); });
  EXPECT_EQ((std::set<std::string>{ "via", "CSEQ", "Call-ID", "Content-Length" }), names);
  EXPECT_EQ("sip:bob@h;transport=tcp", pdu.GetURI().AsString());
  EXPECT_EQ("tcp", pdu.GetURI().GetParamVars().GetValueOr("transport"));

  ASSERT_TRUE(Parse(pdu, "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP a;branch=z9hG4bK1\r\nCSeq: 1 OPTIONS\r\n\r\n"));
  EXPECT_EQ("", pdu.GetURI().AsString());
  EXPECT_EQ(0, pdu.GetURI().GetParamVars().GetSize());
  EXPECT_EQ(2, pdu.GetMIME().GetSize());
  EXPECT_EQ("1 OPTIONS", pdu.GetMIME().GetCSeq());
  EXPECT_EQ("", pdu.GetMIME().GetCallID());
}

TEST(SIPParseTest, BodyBounds)
{
  const struct { const char * headers; const char * body; const char * expected; } cases[] = {
    {"Content-Length: 5\r\n", "hello world", "hello"},
    {"Content-Length: 50\r\n", "hello world", "hello world"},
    {"l: 3\r\n", "\r\n  abcdef", "abc"},
    {"", "no length\r\n", "no length\r\n"},
    {"Content-Length: 0\r\n", "ignored", ""},
    {"Content-Length: -4\r\n", "ignored", ""},
    {"Content-Length: junk\r\n", "ignored", ""},
    {"Content-Length: 5\r\n", "", ""},
    {"Content-Length: 99999999999999999999\r\n", "all", "all"},
  };
  for (const auto & c : cases) {
    SIP_PDU pdu;
    ASSERT_TRUE(Parse(pdu, std::string("INFO sip:h SIP/2.0\r\n") + Headers + c.headers + "\r\n" + c.body))
        << c.headers;
    EXPECT_EQ(c.expected, pdu.GetEntityBody()) << c.headers;
  }
}

// What the reader keeps of a message prints as a copy that it reads again
// with the same body: a Content-Length that cuts the body inside a
// character refuses the message.
TEST(SIPParseTest, WhatIsKeptPrintsACopyThatReadsBack)
{
  const struct { const char * text; bool ok; const char * body; } cases[] = {
    {"MESSAGE 1 SIP/2.0\nContent-Length:5\n\nell\xe2\x82\xac", false, ""},
    {"MESSAGE 1 SIP/2.0\nContent-Length:4\n\nell\xe2\x82\xac", false, ""},
    {"MESSAGE 1 SIP/2.0\nContent-Length:4\n\nabc\xf0\x9f\x98\x80", false, ""},
    {"MESSAGE 1 SIP/2.0\nContent-Length:6\n\nell\xe2\x82\xac", true, "ell\xe2\x82\xac"},
    {"MESSAGE 1 SIP/2.0\nContent-Length:3\n\nell\xe2\x82\xac", true, "ell"},
    {"MESSAGE 1 SIP/2.0\nContent-Length:9\n\nell\xe2\x82\xac", true, "ell\xe2\x82\xac"},
    {"MESSAGE 1 SIP/2.0\nCall-ID: c\n\nell\xe2\x82\xac", true, "ell\xe2\x82\xac"},
    {"MESSAGE 1 SIP/2.0\nl:5\n\nhello world", true, "hello"},
  };
  for (const auto & c : cases) {
    SIP_PDU pdu;
    ASSERT_EQ(c.ok, Parse(pdu, c.text)) << testing::PrintToString(c.text);
    if (!c.ok) {
      EXPECT_EQ(400, pdu.GetRefusalCode()) << testing::PrintToString(c.text);
      continue;
    }
    EXPECT_EQ(c.body, pdu.GetEntityBody()) << testing::PrintToString(c.text);
    const PString printed = pdu.Build();
    SIP_PDU copy;
    ASSERT_TRUE(copy.Parse(printed, printed.GetLength())) << testing::PrintToString(std::string(printed));
    EXPECT_EQ(pdu.GetEntityBody(), copy.GetEntityBody()) << testing::PrintToString(c.text);
  }
}

TEST(SIPParseTest, HeaderEndSearchRunsOverAllData)
{
  SIP_PDU pdu;
  ASSERT_TRUE(Parse(pdu, "INFO sip:h SIP/2.0\nCall-ID: c\n\nbody\r\n\r\nrest"));
  EXPECT_EQ("rest", pdu.GetEntityBody());
}

TEST(SIPParseTest, SDPBodies)
{
  const char sdp[] = "v=0\r\no=- 1 1 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n"
                     "m=audio 5004 RTP/AVP 0\r\n";
  const struct { const char * type; bool decoded; } cases[] = {
    {"application/sdp", true},
    {"application/SDP", true},
    {"Application/sdp", false},
    {"application/sdp;charset=utf-8", false},
    {"application/dtmf-relay", false},
  };
  for (const auto & c : cases) {
    SIP_PDU pdu;
    ASSERT_TRUE(Parse(pdu, std::string("INVITE sip:h SIP/2.0\r\n") + Headers + "c: " + c.type + "\r\n\r\n" + sdp));
    EXPECT_EQ(c.decoded, pdu.GetSDP() != nullptr) << c.type;
    EXPECT_EQ(sdp, pdu.GetEntityBody()) << c.type;
    if (pdu.GetSDP() != nullptr) {
      EXPECT_EQ("udp$10.0.0.9:5004", pdu.GetSDP()->GetMediaDescriptions()[0].GetTransportAddress());
    }
  }
}

} // namespace
