/*
 * Exercises the SDP reader and writer with GoogleTest. Single media sections are decoded from m=
 * text, given attributes through SetAttribute, and checked through their getters and printed text.
 * Whole bodies go through SDPSessionDescription::Decode, are re-encoded with Encode and decoded
 * again, so text must read back to the same encoding. Answer tests add the answer's own sections
 * first, then call AnswerInOfferOrder with a decoded offer before encoding. Most cases are tables
 * run in one loop that streams the failing input into the assertion message; the small helpers
 * build sections (Decoded, AudioAt), a session body (SessionWith) and pick printed lines
 * (LinesOf).
 */
#include "tel/sip/pdu/sdp/SDPSessionDescription.h"

#include "tel/StandardFormats.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Uses the stream operator, which for a media section prints it with its own c= line, as the image
// test's expected text shows.
std::string Printed(const PObject & object)
{
  std::ostringstream strm;
  strm << object;
  return strm.str();
}

// Prints a section as a session would when the given address is the session-wide one; in the
// Attributes test the section shares that IP and the expected text has no c= line.
std::string PrintedAgainst(const SDPMediaDescription & media, const char * common)
{
  std::ostringstream strm;
  media.PrintOn(TelTransportAddress(common), strm);
  return strm.str();
}

SDPMediaDescription Decoded(const char * mLine)
{
  SDPMediaDescription media(TelTransportAddress("udp$10.0.0.1"), SDPMediaDescription::Unknown);
  // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a void function; a
  // failed decode is still reported and the section is returned as it stands.
  EXPECT_TRUE(media.Decode(mLine)) << mLine;
  return media;
}

TEST(SDPMediaTest, MediaLines)
{
  // A line needs a format field, a port no higher than 65535, and RTP/AVP or UDPTL as its
  // transport, matched without case. Fields are split at single blanks, so "audio  5004" makes an
  // empty second field and pushes "5004" into the transport place, which fails; a tab does not
  // split at all. A trailing blank or a doubled blank between formats is accepted, and an unknown
  // media name such as application still decodes, as Unknown.
  const struct { const char * line; bool ok; int type; PINDEX formats; } cases[] = {
    {"audio 5004 RTP/AVP", false, 0, 0},
    {"audio 5004 RTP/AVP 0", true, SDPMediaDescription::Audio, 1},
    {"AUDIO 5004 rtp/avp 0 8", true, SDPMediaDescription::Audio, 2},
    {"audio 5004 RTP/SAVP 0", false, 0, 0},
    {"application 5004 RTP/AVP 0", true, SDPMediaDescription::Unknown, 1},
    {"video 5006 RTP/AVP 31", true, SDPMediaDescription::Video, 1},
    {"audio 99999 RTP/AVP 0", false, 0, 0},
    {"audio  5004 RTP/AVP 0", false, 0, 0},
    {"audio\t5004 RTP/AVP 0", false, 0, 0},
    {"audio 65535 RTP/AVP 0", true, SDPMediaDescription::Audio, 1},
    {"audio 65536 RTP/AVP 0", false, 0, 0},
    {"audio 4294967301 RTP/AVP 0", false, 0, 0},
    {"audio 5004 RTP/AVP 0 ", true, SDPMediaDescription::Audio, 1},
    {"audio 5004 RTP/AVP 0  8", true, SDPMediaDescription::Audio, 2},
    {"", false, 0, 0},
  };
  // Each case decodes into a fresh section so nothing carries over; type and format count are
  // compared only when the decode should succeed.
  for (const auto & c : cases) {
    SDPMediaDescription media(TelTransportAddress("udp$10.0.0.1"), SDPMediaDescription::Unknown);
    EXPECT_EQ(c.ok, media.Decode(c.line)) << c.line;
    if (c.ok) {
      EXPECT_EQ(c.type, media.GetMediaType()) << c.line;
      EXPECT_EQ(c.formats, media.GetSDPMediaFormats().GetSize()) << c.line;
    }
  }

  // Only decimal types 0 to 127 are formats; the rest are dropped, never
  // read as some other type.
  const struct { const char * line; std::vector<int> types; } typed[] = {
    {"audio 4000 RTP/AVP 204", {}},
    {"audio 4000 RTP/AVP 4294967295 x -1 8", {8}},
    {"audio 4000 RTP/AVP 0 127 128 1000 +3 0x1 08", {0, 127, 8}},
  };
  // Formats keep the order of the m= line; a leading zero is accepted ("08" gives 8), while a
  // sign, a hex prefix, text, or a value over 127 drops the entry. A line whose only format is
  // dropped, like "204", still decodes with no formats.
  for (const auto & c : typed) {
    SDPMediaDescription media = Decoded(c.line);
    std::vector<int> types;
    for (const SDPMediaFormat & format : media.GetSDPMediaFormats())
      types.push_back(format.GetPayloadType());
    EXPECT_EQ(c.types, types) << c.line;
  }

  // "5004/2" splits at the slash into port 5004 and a count of 2; the port is appended to the
  // default IP. PCMU, static type 0, gets its 8000 Hz clock rate without any rtpmap.
  SDPMediaDescription counted = Decoded("audio 5004/2 RTP/AVP 0");
  EXPECT_EQ(2u, counted.GetPortCount());
  EXPECT_EQ("udp$10.0.0.1:5004", counted.GetTransportAddress());
  EXPECT_EQ(8000u, counted.GetSDPMediaFormats()[0].GetClockRate());

  // Numbers read as the C library reads them: a sign and leading white
  // space allowed, text after the digits ignored, a negative one wrapped.
  const struct { const char * line; const char * address; unsigned portCount; } numbers[] = {
    {"audio +5004 RTP/AVP 0", "udp$10.0.0.1:5004", 1},
    {"audio \t5004x/\t3y RTP/AVP 0", "udp$10.0.0.1:5004", 3},
    {"audio -4294967295 RTP/AVP 0", "udp$10.0.0.1:1", 1},
    {"audio 5004/99999999999 RTP/AVP 0", "udp$10.0.0.1:5004", 4294967295u},
    {"audio 5004/-1 RTP/AVP 0", "udp$10.0.0.1:5004", 4294967295u},
    {"audio 5004/ RTP/AVP 0", "udp$10.0.0.1:5004", 0},
    {"Audio x UDPTL 0", "udp$10.0.0.1:0", 1},
  };
  // Worked case: "-4294967295" wraps as an unsigned 32-bit value to port 1. A count too large
  // saturates at 4294967295, "5004/" gives a count of 0, and a port of "x" reads as 0 with the
  // count left at its default of 1.
  for (const auto & c : numbers) {
    SDPMediaDescription media = Decoded(c.line);
    EXPECT_EQ(c.address, media.GetTransportAddress()) << c.line;
    EXPECT_EQ(c.portCount, media.GetPortCount()) << c.line;
  }
  // Name and transport are kept as written, case included, even though their matching ignores
  // case.
  EXPECT_EQ("Audio", Decoded("Audio x UDPTL 0").GetMediaName());
  EXPECT_EQ("UDPTL", Decoded("Audio x UDPTL 0").GetTransport());
}

TEST(SDPMediaTest, ImageSectionsUseEncodingNames)
{
  // On a udptl line the formats are encoding names, not numbers: "t38" gets payload type 96 and
  // clock rate 0, and prints back as its name.
  SDPMediaDescription image = Decoded("image 6000 udptl t38");
  ASSERT_EQ(1, image.GetSDPMediaFormats().GetSize());
  EXPECT_EQ(96, image.GetSDPMediaFormats()[0].GetPayloadType());
  EXPECT_EQ("t38", image.GetSDPMediaFormats()[0].GetEncodingName());
  EXPECT_EQ(0u, image.GetSDPMediaFormats()[0].GetClockRate());
  EXPECT_EQ("m=image 6000 udptl t38\r\nc=IN IP4 10.0.0.1\r\n", Printed(image));
}

TEST(SDPMediaTest, Attributes)
{
  // Payload 101 is on the m= line with no rtpmap yet, so its name and rate come only from the
  // attributes set below.
  SDPMediaDescription media = Decoded("audio 5004 RTP/AVP 0 101");
  media.SetAttribute("rtpmap:101 telephone-event/8000");
  media.SetAttribute("fmtp:101 0-11,16");
  // The rtpmap for 99 names a type absent from the m= line and adds no format, so the count stays
  // at 2.
  media.SetAttribute("rtpmap:99 foo/8000");
  // An rtpmap without "/rate" leaves type 0 with an empty encoding name, as the check below and
  // the edge table show.
  media.SetAttribute("rtpmap:0 PCMU");
  media.SetAttribute("rtpmap:0");
  media.SetAttribute("ptime:30");
  // Attribute names match without case; this sets SendOnly and prints back as "a=sendonly".
  media.SetAttribute("SendOnly");
  media.SetAttribute("rtcp-mux");
  media.SetAttribute("X-custom:1");
  // The direction attribute gives both a setup role and a connection address, read the same way as
  // a c= value.
  media.SetAttribute("direction:active IN IP4 192.0.2.1");

  EXPECT_EQ(2, media.GetSDPMediaFormats().GetSize());
  EXPECT_TRUE(media.GetSDPMediaFormats()[0].GetEncodingName().IsEmpty());
  EXPECT_EQ("0-11,16", media.GetSDPMediaFormats()[1].GetFMTP());
  EXPECT_EQ(SDPMediaDescription::SendOnly, media.GetDirection());
  EXPECT_EQ(SDPMediaDescription::SetupActive, media.GetSetupDirection());
  EXPECT_EQ("udp$192.0.2.1", media.GetSetupAddress());
  EXPECT_EQ(30u, media.GetPacketTime());

  // Printed order: rtpmap and fmtp for each format, then ptime, direction and setup, and unknown
  // attributes last. PCMU gets no rtpmap line here because its name was emptied, and the expected
  // text has no a=rtcp-mux line.
  EXPECT_EQ("m=audio 5004 RTP/AVP 0 101\r\n"
            "a=rtpmap:101 telephone-event/8000\r\n"
            "a=fmtp:101 0-11,16\r\n"
            "a=ptime:30\r\n"
            "a=sendonly\r\n"
            "a=direction:active IN IP4 192.0.2.1\r\n"
            "a=X-custom:1\r\n",
            PrintedAgainst(media, "udp$10.0.0.1:7000"));
}

TEST(SDPMediaTest, FormatAttributesAtTheirEdges)
{
  // Worked row: "RTPMAP:0  \tPCMU/8000/1/x " skips blanks and tabs after the type and takes name
  // PCMU, rate 8000 and parameters "1", dropping "/x". A type of "000" still reads as 0, but
  // "0000", a blank after the colon, or "rtpmapx" leave the format untouched. "PCMU/ 16000" reads
  // past the blank, a too-large rate saturates, and "/" alone gives an empty name with rate 0.
  const struct { const char * attribute; const char * name; unsigned rate; const char * parameters; } cases[] = {
    {"rtpmap:0 PCMU/8000", "PCMU", 8000, ""},
    {"RTPMAP:0  \tPCMU/8000/1/x ", "PCMU", 8000, "1"},
    {"rtpmap:0 PCMU/99999999999", "PCMU", 4294967295u, ""},
    {"rtpmap:0 /", "", 0, ""},
    {"rtpmap:0 PCMU/ 16000", "PCMU", 16000, ""},
    {"rtpmap:0 PCMU", "", 8000, ""},
    {"rtpmap:0 ", "", 8000, ""},
    {"rtpmap:0", "", 8000, ""},
    {"rtpmap:000 PCMU/8000", "PCMU", 8000, ""},
    {"rtpmap:0000 PCMU/8000", "", 8000, ""},
    {"rtpmap: 0 PCMU/8000", "", 8000, ""},
    {"rtpmapx:0 PCMU/8000", "", 8000, ""},
    // Parameters end the printed line, whose trailing blanks a reader drops.
    {"rtpmap:0 tele /le /le /x", "tele ", 0, "le"},
  };
  // Each case starts from an unmodified PCMU section, so a rejected attribute leaves the defaults:
  // an empty name and rate 8000.
  for (const auto & c : cases) {
    SDPMediaDescription media = Decoded("audio 5004 RTP/AVP 0");
    media.SetAttribute(c.attribute);
    const SDPMediaFormat & format = media.GetSDPMediaFormats()[0];
    EXPECT_EQ(c.name, format.GetEncodingName()) << c.attribute;
    EXPECT_EQ(c.rate, format.GetClockRate()) << c.attribute;
    EXPECT_EQ(c.parameters, format.GetParameters()) << c.attribute;
  }

  // What is printed of a format reads back to the same text.
  SDPSessionDescription first;
  // The odd name "tele " and parameters "le" are encoded, decoded and encoded again; both
  // encodings must be equal.
  ASSERT_TRUE(first.Decode("v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nc=IN IP4 10.0.0.1\r\nt=0 0\r\n"
                           "m=audio 5004 RTP/AVP 101\r\na=rtpmap:101 tele /le /le /x\r\n"));
  SDPSessionDescription second;
  ASSERT_TRUE(second.Decode(first.Encode()));
  EXPECT_EQ(first.Encode(), second.Encode());

  SDPMediaDescription media = Decoded("audio 5004 RTP/AVP 0");
  // The fmtp value loses its outer blanks; checked below as "annexb=no".
  media.SetAttribute("fmtp:0  annexb=no ");
  // "PTime" matches without case, and -1 wraps to 4294967295.
  media.SetAttribute("PTime:-1");
  // An unknown attribute is stored under its name in lower case, and its value keeps everything
  // after the first colon, trailing blank included.
  media.SetAttribute("x-Unknown:a:b ");
  // With nothing before the colon, the value is stored under an empty name.
  media.SetAttribute(":empty");
  // An unknown setup word leaves SetupNone, but the address after it is still read.
  media.SetAttribute("direction:sideways IN IP4 192.0.2.9");
  EXPECT_EQ("annexb=no", media.GetSDPMediaFormats()[0].GetFMTP());
  EXPECT_EQ(4294967295u, media.GetPacketTime());
  EXPECT_EQ("a:b ", media.GetAttributes().GetValueOr("x-unknown"));
  EXPECT_EQ("empty", media.GetAttributes().GetValueOr(""));
  EXPECT_EQ(SDPMediaDescription::SetupNone, media.GetSetupDirection());
  EXPECT_EQ("udp$192.0.2.9", media.GetSetupAddress());
}

TEST(SDPMediaTest, TelephoneEventsStayWithinTheirRange)
{
  // Events are read as a sorted set within 0 to 255 and printed as merged ranges. Blanks and empty
  // items are skipped (" 3 , 1,,2 " gives "1-3"), a reversed range gives nothing, an upper end
  // past 255 is cut at 255, and an entry wholly above 255 is dropped. "-5" reads as 0 to 5, "x" as
  // event 0, and overlapping entries merge into one range.
  const struct { const char * text; const char * events; } cases[] = {
    {"0-15", "0-15"},
    {"0-11,16", "0-11,16"},
    {" 3 , 1,,2 ", "1-3"},
    {"5-1", ""},
    {"250-4000000000", "250-255"},
    {"-5", "0-5"},
    {"4294967295", ""},
    {"x", "0"},
    {"300", ""},
    {"255", "255"},
    {"0,2,4,254-255", "0,2,4,254-255"},
    {"255,0-255,7", "0-255"},
  };
  for (const auto & c : cases) {
    // The format is built from fmtp text and payload type 101; it counts as a telephone event even
    // with an empty fmtp.
    SDPMediaFormat format("", 101);
    EXPECT_TRUE(format.IsTelephoneEvent());
    format.SetFMTP(c.text);
    EXPECT_EQ(c.events, format.GetNTEString()) << c.text;
  }
  // Built from a name instead of fmtp text, a telephone-event format falls back to events 0-15.
  EXPECT_EQ("0-15", SDPMediaFormat(101, "telephone-event").GetNTEString());
}

TEST(SDPMediaTest, RemoteFormatsMatchRegisteredOnes)
{
  // Dynamic type 97 has no rtpmap and matches no registered format, so only 18, 8 and 3 come back,
  // in m= order; the rtpmap supplies the name for 3.
  SDPMediaDescription media = Decoded("audio 5004 RTP/AVP 18 97 8 3");
  media.SetAttribute("rtpmap:3 GSM/8000");
  const TelMediaFormatList list = media.GetMediaFormats(1);
  ASSERT_EQ(3, list.GetSize());
  EXPECT_EQ(GetTelG729(), list[0]);
  EXPECT_EQ(GetTelG711ALaw(), list[1]);
  EXPECT_EQ(GetTelGSM0610(), list[2]);
  // Asked with 2 instead of 1, the same section gives no formats.
  EXPECT_EQ(0, media.GetMediaFormats(2).GetSize());
}

TEST(SDPMediaTest, LocalFormatsAreOfferedOnce)
{
  SDPMediaDescription media(TelTransportAddress("udp$10.0.0.1:5004"), SDPMediaDescription::Audio);
  RTP_DataFrame::PayloadMapType map;
  TelMediaFormatList list;
  list.Add(GetTelG711uLaw());
  list.Add(GetTelG711ALaw());
  // The same list added a second time, now with 2, adds no second copy; neither does uLaw added
  // alone.
  media.AddTelMediaFormats(list, 1, map);
  media.AddTelMediaFormats(list, 2, map);
  media.AddTelMediaFormat(GetTelG711uLaw(), map);
  ASSERT_EQ(2, media.GetSDPMediaFormats().GetSize());

  // A telephone-event format built from fmtp text "0-15" on payload 101, added directly.
  media.AddMediaFormat(new SDPMediaFormat("0-15", 101));
  // Even with map entries for GSM (127) and uLaw (96), the count stays at 3: the expected text
  // shows uLaw still on type 0 and no GSM.
  map[GetTelGSM0610().GetPayloadType()] = 127;
  map[GetTelG711uLaw().GetPayloadType()] = 96;
  media.AddTelMediaFormat(GetTelGSM0610(), map);
  media.AddTelMediaFormat(GetTelG711uLaw(), map);
  EXPECT_EQ(3, media.GetSDPMediaFormats().GetSize());

  EXPECT_EQ("m=audio 5004 RTP/AVP 0 8 101\r\n"
            "c=IN IP4 10.0.0.1\r\n"
            "a=rtpmap:0 PCMU/8000\r\n"
            "a=rtpmap:8 PCMA/8000\r\n"
            "a=rtpmap:101 telephone-event/8000\r\n"
            "a=fmtp:101 0-15\r\n",
            Printed(media));

  SDPMediaDescription empty(TelTransportAddress("udp$10.0.0.1:5004"), SDPMediaDescription::Audio);
  // A section without formats prints nothing at all, not even its m= line.
  EXPECT_EQ("", Printed(empty));
}

TEST(SDPMediaTest, ConnectAddresses)
{
  // Only "IN IP4 address" with single blanks parses, without regard to case; IP6, a doubled blank,
  // a tab, a wrong network type or a missing address give an empty result.
  EXPECT_EQ("udp$192.0.2.1", ParseConnectAddress("IN IP4 192.0.2.1"));
  EXPECT_EQ("udp$192.0.2.1", ParseConnectAddress("in ip4 192.0.2.1"));
  EXPECT_TRUE(ParseConnectAddress("IN IP6 ::1").IsEmpty());
  EXPECT_TRUE(ParseConnectAddress("IN IP4  192.0.2.1").IsEmpty());
  EXPECT_TRUE(ParseConnectAddress("XX IP4 192.0.2.1").IsEmpty());
  EXPECT_TRUE(ParseConnectAddress("IN IP4").IsEmpty());
  EXPECT_TRUE(ParseConnectAddress("IN\tIP4 192.0.2.1").IsEmpty());
  EXPECT_TRUE(ParseConnectAddress("").IsEmpty());
  // With nothing after the final blank, the result is the bare prefix "udp$".
  EXPECT_EQ("udp$", ParseConnectAddress("IN IP4 "));

  // Only "prefix$literal[:port]" gives an IP and port; the port is 0 without one.
  const struct { const char * address; bool ok; const char * ip; WORD port; } addresses[] = {
    {"udp$192.0.2.1:5060", true, "192.0.2.1", 5060},
    {"tcp$192.0.2.1", true, "192.0.2.1", 0},
    {"udp$192.0.2.1:65535", true, "192.0.2.1", 65535},
    {"udp$192.0.2.1:65536", false, "", 0},
    {"udp$192.0.2.1:", false, "", 0},
    {"udp$192.0.2.1:+5", false, "", 0},
    {"udp$192.0.2.1:5:6", false, "", 0},
    {"udp$host.example:5060", false, "", 0},
    {"udp$:5060", false, "", 0},
    {"", false, "", 0},
  };
  // A host name, an empty host, a port over 65535, an empty or signed port, or a second colon
  // fails the split.
  for (const auto & c : addresses) {
    PIPSocket::Address ip;
    WORD port = 0;
    EXPECT_EQ(c.ok, GetSDPAddressIpAndPort(TelTransportAddress(c.address), ip, port)) << c.address;
    if (c.ok) {
      EXPECT_EQ(c.ip, ip.AsString()) << c.address;
      EXPECT_EQ(c.port, port) << c.address;
    }
  }
  // The highest address and port print in full, and a default address prints as all zeros.
  EXPECT_EQ("udp$255.255.255.254:65535", MakeSDPAddress(PIPSocket::Address(255, 255, 255, 254), 65535));
  EXPECT_EQ("udp$0.0.0.0:0", MakeSDPAddress(PIPSocket::Address(), 0));
  EXPECT_EQ("IN IP4 192.0.2.1", GetConnectAddressString(TelTransportAddress("udp$192.0.2.1:5060")));
  EXPECT_EQ("IN IP4 0.0.0.0", GetConnectAddressString(TelTransportAddress()));
  EXPECT_EQ("IN IP4 0.0.0.0", GetConnectAddressString(TelTransportAddress("udp$some.host.example:5060")));
}

TEST(SDPSessionTest, DecodesWhateverTheLineEnds)
{
  const char * const bodies[] = {
    "v=0\r\no=- 1 2 IN IP4 10.0.0.2\r\ns=x\r\nc=IN IP4 10.0.0.3\r\nt=0 0\r\nm=audio 5004 RTP/AVP 0\r\n",
    "v=0\no=- 1 2 IN IP4 10.0.0.2\ns=x\nc=IN IP4 10.0.0.3\nt=0 0\nm=audio 5004 RTP/AVP 0\n",
    "v=0\ro=- 1 2 IN IP4 10.0.0.2\rs=x\rc=IN IP4 10.0.0.3\rt=0 0\rm=audio 5004 RTP/AVP 0",
    " v = 0 \n o = - 1 2 IN IP4 10.0.0.2\ns=x\nab=1\nc=IN IP4 10.0.0.3\nt=0 0\nm=audio 5004 RTP/AVP 0\n",
  };
  // Bodies end lines in CR LF, LF only or CR only; the last also has blanks around "=" and an
  // unknown "ab=" line. The section takes the session c= address and its own port.
  for (const char * body : bodies) {
    SDPSessionDescription sdp;
    EXPECT_TRUE(sdp.Decode(body));
    ASSERT_EQ(1, sdp.GetMediaDescriptions().GetSize()) << body;
    EXPECT_EQ("udp$10.0.0.3:5004", sdp.GetMediaDescriptions()[0].GetTransportAddress()) << body;
    EXPECT_EQ(1u, sdp.GetOwnerSessionId());
    EXPECT_EQ(2u, sdp.GetOwnerVersion());
  }
}

TEST(SDPSessionTest, SessionLevelLines)
{
  SDPSessionDescription sdp;
  sdp.Decode("o=- 1 2 IN IP4 10.0.0.2\r\n"
             "o=-  5 6 IN IP4 10.0.0.9\r\n"
             "a=SendOnly\r\na=foo\r\na=tool:x:y\r\nM=audio 1 RTP/AVP 0\r\nb=AS:64\r\n"
             "m=audio 5004 RTP/SAVP 0\r\na=rtpmap:0 PCMU/8000\r\n"
             "m=audio 5006 RTP/AVP 0\r\nc=IN IP4 10.0.0.7\r\nc=garbage\r\nQ=1\r\n");
  EXPECT_EQ(1u, sdp.GetOwnerSessionId());
  EXPECT_EQ(SDPMediaDescription::SendOnly, sdp.GetSessionDirection());
  EXPECT_EQ("x:y", sdp.GetAttributes().GetValueOr("tool"));
  EXPECT_EQ("0 PCMU/8000", sdp.GetAttributes().GetValueOr("rtpmap"));
  EXPECT_EQ("AS", sdp.GetBandwidthModifier());
  EXPECT_EQ(64, sdp.GetBandwidthValue());
  ASSERT_EQ(1, sdp.GetMediaDescriptions().GetSize());
  EXPECT_EQ("udp$0.0.0.0:5006", sdp.GetMediaDescriptions()[0].GetTransportAddress());
  // The media line sets no direction, so GetDirection(1) gives the session-level SendOnly.
  EXPECT_EQ(SDPMediaDescription::SendOnly, sdp.GetDirection(1));

  // Origins: exactly six fields, numbers as the C library reads them.
  const struct { const char * line; const char * user; DWORD id; DWORD version; const char * address; } origins[] = {
    {"o=bob 4294967296 -1 in ip4 10.0.0.2", "bob", 4294967295u, 4294967295u, "udp$10.0.0.2"},
    {"o=- +7 -4294967295 IN IP4 10.0.0.2", "-", 7, 1, "udp$10.0.0.2"},
    {"o=- x 2y IN IP6 ::1", "-", 0, 2, ""},
    {"o=- 1 2 IN IP4", "", 0, 0, "udp$10.0.0.1"},
    {"o=- 1 2 IN IP4 10.0.0.2 x", "", 0, 0, "udp$10.0.0.1"},
    {"o=- 1 2 IN\tIP4 10.0.0.2", "", 0, 0, "udp$10.0.0.1"},
  };
  // Exactly six single-blank fields are needed, and numbers saturate or wrap as unsigned 32-bit
  // values: "-4294967295" gives 1. An IP6 origin still sets the user and numbers but leaves both
  // addresses empty. A rejected line changes nothing.
  for (const auto & c : origins) {
    SDPSessionDescription session(TelTransportAddress("udp$10.0.0.1"));
    // Taken before decoding, because a rejected origin leaves both the session id and the version
    // at this starting value.
    const DWORD id = session.GetOwnerSessionId();
    session.Decode(c.line);
    // An empty user in the table marks a rejected origin line.
    const bool read = *c.user != '\0';
    EXPECT_EQ(read ? c.user : "-", session.GetOwnerUsername()) << c.line;
    EXPECT_EQ(read ? c.id : id, session.GetOwnerSessionId()) << c.line;
    EXPECT_EQ(read ? c.version : id, session.GetOwnerVersion()) << c.line;
    EXPECT_EQ(c.address, session.GetDefaultConnectAddress()) << c.line;
    EXPECT_EQ(c.address, session.GetOwnerAddress()) << c.line;
  }
}

// Builds a heap section with PCMU on type 0; callers pass it straight to AddMediaDescription and
// never delete it.
SDPMediaDescription * AudioAt(const char * address)
{
  SDPMediaDescription * media = new SDPMediaDescription(TelTransportAddress(address), SDPMediaDescription::Audio);
  media->AddMediaFormat(new SDPMediaFormat(0, "PCMU"));
  return media;
}

TEST(SDPSessionTest, CommonConnectionAddress)
{
  {
    SDPSessionDescription sdp(TelTransportAddress("udp$10.0.0.1"));
    sdp.AddMediaDescription(AudioAt("udp$10.0.0.5:5004"));
    sdp.AddMediaDescription(AudioAt("udp$10.0.0.5:5004"));
    const PString text = sdp.Encode();
    EXPECT_NE(PMaxIndex, text.Find("s=Tel SIP Session\r\nc=IN IP4 10.0.0.5\r\nt=0 0\r\n"));
    EXPECT_EQ(text.Find("c="), text.FindLast("c="));
  }
  {
    // The sections differ, so the session c= takes the first section's IP and only the second
    // writes its own.
    SDPSessionDescription sdp(TelTransportAddress("udp$10.0.0.1"));
    sdp.AddMediaDescription(AudioAt("udp$10.0.0.5:5004"));
    sdp.AddMediaDescription(AudioAt("udp$10.0.0.6:5006"));
    const PString text = sdp.Encode();
    EXPECT_NE(PMaxIndex, text.Find("\r\nc=IN IP4 10.0.0.5\r\nt=0 0\r\n"));
    EXPECT_NE(PMaxIndex, text.Find("m=audio 5006 RTP/AVP 0\r\nc=IN IP4 10.0.0.6\r\n"));
  }
  {
    // Constructed on an address with a port, the session writes no c= line after s=, and each
    // section carries its own.
    SDPSessionDescription sdp(TelTransportAddress("udp$10.0.0.6:5006"));
    sdp.AddMediaDescription(AudioAt("udp$10.0.0.5:5004"));
    sdp.AddMediaDescription(AudioAt("udp$10.0.0.6:5006"));
    const PString text = sdp.Encode();
    EXPECT_EQ(PMaxIndex, text.Find("s=Tel SIP Session\r\nc="));
    EXPECT_NE(PMaxIndex, text.Find("m=audio 5004 RTP/AVP 0\r\nc=IN IP4 10.0.0.5\r\n"));
    EXPECT_NE(PMaxIndex, text.Find("m=audio 5006 RTP/AVP 0\r\nc=IN IP4 10.0.0.6\r\n"));
  }
  {
    SDPSessionDescription sdp;
    sdp.SetBandwidth("AS", 0);
    const PString text = sdp.Encode();
    EXPECT_NE(PMaxIndex, text.Find("c=IN IP4 0.0.0.0\r\nt=0 0\r\n"));
    EXPECT_EQ(PMaxIndex, text.Find("b="));
  }
}

TEST(SDPSessionTest, ASessionWithoutMediaKeepsItsConnectionLine)
{
  // With a real or an empty address and no media, the encoded session keeps a c= line and reads
  // back to the same text.
  for (const char * address : {"udp$192.0.2.7", ""}) {
    SDPSessionDescription session{TelTransportAddress(address)};
    const PString first = session.Encode();
    EXPECT_NE(PMaxIndex, first.Find("\r\nc=IN IP4 ")) << first;
    SDPSessionDescription decoded;
    ASSERT_TRUE(decoded.Decode(first));
    EXPECT_EQ(first, decoded.Encode());
  }
}

// The lines of an SDP text that start with the prefix, in order, joined by
// '|'.
std::string LinesOf(const PString & text, const std::string & prefix = "m=")
{
  std::string lines;
  // The explicit conversion gives the PString's characters to the string stream.
  std::istringstream strm(static_cast<const char *>(text));
  // getline splits at LF only, so each CRLF-ended line keeps its CR until the next check removes
  // it.
  for (std::string line; std::getline(strm, line);) {
    if (line.compare(0, prefix.size(), prefix) != 0)
      continue;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    // Joined with "|" so one EXPECT_EQ compares every matching line and their order.
    lines += (lines.empty() ? "" : "|") + line;
  }
  return lines;
}

std::string SessionWith(const std::vector<std::string> & mediaLines)
{
  std::string body = "v=0\r\no=far 1 1 IN IP4 10.0.0.1\r\ns=x\r\nc=IN IP4 10.0.0.1\r\nt=0 0\r\n";
  for (const std::string & line : mediaLines)
    body += line + "\r\n";
  return body;
}

// The doubled blank in "m=e  udptl 0" leaves an empty port field, which prints as 0; formats that
// cannot be used, such as 204 and "x", are written back as they came.
TEST(SDPSessionTest, EveryMediaLineReadsBackWithItsPortTransportAndFormats)
{
  // Formats this side cannot use are written back as they came; blanks
  // between fields are single ones.
  const struct { const char * read; const char * printed; } cases[] = {
    {"m=audio 4000 RTP/AVP 204", "m=audio 4000 RTP/AVP 204"},
    {"m=e  udptl 0", "m=e 0 udptl 0"},
    {"m=audio 5004 RTP/AVP 0 204 x 8", "m=audio 5004 RTP/AVP 0 204 x 8"},
    {"m=audio 5006 RTP/AVP 0  8", "m=audio 5006 RTP/AVP 0 8"},
    {"m=image 6000 udptl t38", "m=image 6000 udptl t38"},
    {"m=application 9 RTP/AVP 100", "m=application 9 RTP/AVP 100"},
    {"m=video 0 RTP/AVP 31", "m=video 0 RTP/AVP 31"},
    {"m=Audio 7000 UDPTL 0 8", "m=Audio 7000 UDPTL 0 8"},
  };
  std::vector<std::string> read;
  std::string printed;
  for (const auto & c : cases) {
    read.push_back(c.read);
    printed += (printed.empty() ? "" : "|") + std::string(c.printed);
  }

  SDPSessionDescription first;
  first.Decode(SessionWith(read).c_str());
  const PString text = first.Encode();
  EXPECT_EQ(printed, LinesOf(text));

  SDPSessionDescription second;
  second.Decode(text);
  ASSERT_EQ(first.GetMediaDescriptions().GetSize(), second.GetMediaDescriptions().GetSize());
  // Sections are compared pairwise after a second decode: type, name, transport, address, format
  // text and format count must all survive.
  for (PINDEX i = 0; i < first.GetMediaDescriptions().GetSize(); ++i) {
    const SDPMediaDescription & before = first.GetMediaDescriptions()[i];
    const SDPMediaDescription & after = second.GetMediaDescriptions()[i];
    EXPECT_EQ(before.GetMediaType(), after.GetMediaType()) << cases[i].read;
    EXPECT_EQ(before.GetMediaName(), after.GetMediaName()) << cases[i].read;
    EXPECT_EQ(before.GetTransport(), after.GetTransport()) << cases[i].read;
    EXPECT_EQ(before.GetTransportAddress(), after.GetTransportAddress()) << cases[i].read;
    EXPECT_EQ(before.GetFormatText(), after.GetFormatText()) << cases[i].read;
    EXPECT_EQ(before.GetSDPMediaFormats().GetSize(), after.GetSDPMediaFormats().GetSize()) << cases[i].read;
  }
  EXPECT_EQ(text, second.Encode());

  // A format given to a read section is named on its line with the others.
  SDPMediaDescription media = Decoded("audio 4000 RTP/AVP 0 204");
  // Adding a format rebuilds the format text from the format list, so the dropped 204 no longer
  // appears: "0 204" becomes "0 8".
  media.AddMediaFormat(new SDPMediaFormat(8, "PCMA"));
  EXPECT_EQ("0 8", media.GetFormatText());
}

// Formats are names on a udptl line only: on an RTP/AVP line they are payload
// types whatever the media, so each is written once and reads back alike.
TEST(SDPSessionTest, ImageLinesOverRTPReadTheirFormatsAsPayloadTypes)
{
  SDPSessionDescription first;
  // "u t" on an RTP/AVP line are not numbers, so that section has no formats but prints its text
  // back; 96 takes its name and rate from the rtpmap.
  first.Decode(SessionWith({"m=image 4000 RTP/AVP u t", "m=image 4002 RTP/AVP 96", "a=rtpmap:96 t38/8000",
                            "m=image 4004 udptl t38"}).c_str());
  const PString text = first.Encode();
  EXPECT_EQ("m=image 4000 RTP/AVP u t|m=image 4002 RTP/AVP 96|m=image 4004 udptl t38", LinesOf(text));
  EXPECT_EQ("a=rtpmap:96 t38/8000", LinesOf(text, "a="));

  SDPSessionDescription second;
  second.Decode(text);
  EXPECT_EQ(text, second.Encode());
  const SDPMediaDescriptionList & media = second.GetMediaDescriptions();
  ASSERT_EQ(3, media.GetSize());
  EXPECT_EQ(0, media[0].GetSDPMediaFormats().GetSize());
  ASSERT_EQ(1, media[1].GetSDPMediaFormats().GetSize());
  EXPECT_EQ("t38", media[1].GetSDPMediaFormats()[0].GetEncodingName());
  EXPECT_EQ(8000u, media[1].GetSDPMediaFormats()[0].GetClockRate());
  ASSERT_EQ(1, media[2].GetSDPMediaFormats().GetSize());
  EXPECT_EQ("t38", media[2].GetSDPMediaFormats()[0].GetEncodingName());
}

TEST(SDPSessionTest, AnAnswerHasALineForEveryOfferedOneInItsOrder)
{
  SDPSessionDescription offer;
  // The offer has five sections; the rtpmap and sendonly lines belong to the "audio 5008" section.
  offer.Decode(SessionWith({"m=video 5006 RTP/AVP 31", "m=audio 5004 RTP/AVP 99 0", "m=e 0 udptl 0",
                            "m=audio 5008 RTP/AVP 8 204", "a=rtpmap:8 PCMA/8000", "a=sendonly",
                            "m=image 6000 udptl t38"}).c_str());

  // What was answered, in the order it was made: audio, a video section
  // left without formats, and an image section the offer did not ask for
  // twice.
  SDPSessionDescription answer(TelTransportAddress("udp$10.0.0.9"));
  answer.AddMediaDescription(AudioAt("udp$10.0.0.9:7000"));
  answer.AddMediaDescription(new SDPMediaDescription(TelTransportAddress("udp$10.0.0.9:7002"), SDPMediaDescription::Video));
  // Must come after the answer's own sections are added: it lays them out in the offer's order and
  // fills every offered line the answer does not take.
  answer.AnswerInOfferOrder(offer);

  const PString text = answer.Encode();
  // Only the first audio line is answered, on 7000. The video section has no formats and so gets
  // port 0, and the rest get port 0 with the offered formats echoed.
  EXPECT_EQ("m=video 0 RTP/AVP 31|m=audio 7000 RTP/AVP 0|m=e 0 udptl 0|m=audio 0 RTP/AVP 8 204|m=image 0 udptl t38",
            LinesOf(text));
  // Refused lines carry nothing but their m= line, on the answer's address.
  EXPECT_EQ("c=IN IP4 10.0.0.9", LinesOf(text, "c="));
  EXPECT_EQ("a=rtpmap:0 PCMU/8000", LinesOf(text, "a="));

  SDPSessionDescription read;
  read.Decode(text);
  ASSERT_EQ(5, read.GetMediaDescriptions().GetSize());
  EXPECT_EQ("udp$10.0.0.9:0", read.GetMediaDescriptions()[0].GetTransportAddress());
  EXPECT_EQ("udp$10.0.0.9:7000", read.GetMediaDescriptions()[1].GetTransportAddress());

  // A section that answers no offered one stays, after them.
  SDPSessionDescription audioOnly;
  // The offer holds only audio, so the image section follows the answered audio line.
  audioOnly.Decode(SessionWith({"m=audio 5004 RTP/AVP 0"}).c_str());
  SDPSessionDescription extra(TelTransportAddress("udp$10.0.0.9"));
  SDPMediaDescription * image = new SDPMediaDescription(TelTransportAddress("udp$10.0.0.9:7004"), SDPMediaDescription::Image);
  image->AddMediaFormat(new SDPMediaFormat(96, "t38", 0));
  extra.AddMediaDescription(image);
  extra.AddMediaDescription(AudioAt("udp$10.0.0.9:7000"));
  extra.AnswerInOfferOrder(audioOnly);
  EXPECT_EQ("m=audio 7000 RTP/AVP 0|m=image 7004 udptl t38", LinesOf(extra.Encode()));
}

// Only a line this side can take is answered (RFC 3264 8.2): one on a port
// (a line offered on port 0 is refused on port 0 again) and on the
// transport this side speaks for its media, RTP/AVP for audio and video,
// udptl for fax. The first such line of a type gets the answer.
TEST(SDPSessionTest, TheFirstUsableLineOfATypeIsTheAnsweredOne)
{
  SDPSessionDescription offer;
  offer.Decode(SessionWith({"m=audio 0 RTP/AVP 0", "a=inactive", "m=audio 4002 udptl 0", "m=audio 4000 RTP/AVP 0",
                            "a=sendonly", "m=image 0 udptl t38", "m=image 6002 RTP/AVP 96", "m=image 6000 udptl t38",
                            "m=audio 4004 RTP/AVP 8"}).c_str());

  // The audio line on port 0 and the one over udptl are skipped, giving 4000; for image, the
  // port-0 line and the RTP/AVP one are skipped, giving 6000. No video line is offered.
  const struct { SDPMediaDescription::MediaType type; const char * address; } usable[] = {
    {SDPMediaDescription::Audio, "udp$10.0.0.1:4000"},
    {SDPMediaDescription::Image, "udp$10.0.0.1:6000"},
    {SDPMediaDescription::Video, nullptr},
  };
  for (const auto & c : usable) {
    const SDPMediaDescription * media = offer.GetUsableMediaDescription(c.type);
    if (c.address == nullptr)
      EXPECT_EQ(nullptr, media);
    else {
      ASSERT_NE(nullptr, media) << c.address;
      EXPECT_EQ(c.address, media->GetTransportAddress());
    }
  }
  // The direction of a session is that of the line that is answered.
  EXPECT_EQ(SDPMediaDescription::SendOnly, offer.GetDirection(1));

  SDPSessionDescription answer(TelTransportAddress("udp$10.0.0.9"));
  answer.AddMediaDescription(AudioAt("udp$10.0.0.9:7000"));
  SDPMediaDescription * image = new SDPMediaDescription(TelTransportAddress("udp$10.0.0.9:7004"), SDPMediaDescription::Image);
  image->AddMediaFormat(new SDPMediaFormat(96, "t38", 0));
  answer.AddMediaDescription(image);
  // Each offered line gets one back, and only 4000 and 6000 are taken; the rest keep their port-0
  // form or are refused on port 0.
  answer.AnswerInOfferOrder(offer);
  EXPECT_EQ("m=audio 0 RTP/AVP 0|m=audio 0 udptl 0|m=audio 7000 RTP/AVP 0|m=image 0 udptl t38|"
            "m=image 0 RTP/AVP 96|m=image 7004 udptl t38|m=audio 0 RTP/AVP 8",
            LinesOf(answer.Encode()));

  // Without a usable line the direction is still that of the first line.
  SDPSessionDescription refused;
  // The only line is on port 0, so nothing is usable, yet its recvonly is still the session's
  // direction.
  refused.Decode(SessionWith({"m=audio 0 RTP/AVP 0", "a=recvonly"}).c_str());
  EXPECT_EQ(nullptr, refused.GetUsableMediaDescription(SDPMediaDescription::Audio));
  EXPECT_EQ(SDPMediaDescription::RecvOnly, refused.GetDirection(1));
}

TEST(SDPSessionTest, PrintedOfferReadsBack)
{
  SDPSessionDescription offer(TelTransportAddress("udp$10.0.0.5"));
  SDPMediaDescription * audio = AudioAt("udp$10.0.0.5:5004");
  // Telephone events on 101 beside PCMU; the direction is set explicitly so that it is written
  // out.
  audio->AddMediaFormat(new SDPMediaFormat("0-15", 101));
  audio->SetDirection(SDPMediaDescription::SendRecv);
  offer.AddMediaDescription(audio);
  offer.SetBandwidth("AS", 64);

  SDPSessionDescription answer;
  answer.Decode(offer.Encode());
  // The decoded copy must carry the same origin version and encode to the same text.
  EXPECT_TRUE(answer.IsSameVersion(offer));
  EXPECT_EQ(offer.Encode(), answer.Encode());
}

} // namespace

namespace {

TEST(SDPMediaTest, TranslationsOfRemotePayloadTypes)
{
  // 97 and 98 are dynamic types named only by their rtpmaps.
  SDPMediaDescription media = Decoded("audio 5004 RTP/AVP 97 0 98");
  media.SetAttribute("rtpmap:97 GSM/8000");
  media.SetAttribute("rtpmap:98 telephone-event/8000");
  RTP_DataFrame::PayloadMapType map;
  map[GetTelRFC2833().GetPayloadType()] = 120;
  // GSM is mapped to the remote 97, and no entry is keyed 0; the RFC 2833 entry made beforehand
  // keeps 120 rather than taking the remote 98.
  media.AddRTPTranslation(1, map);
  EXPECT_EQ(97, map[GetTelGSM0610().GetPayloadType()]);
  EXPECT_EQ(0u, map.count(0));
  EXPECT_EQ(120, map[GetTelRFC2833().GetPayloadType()]);
}

TEST(SDPMediaTest, MediaTypeNames)
{
  // A value outside the named types prints as "MediaTypes<n>", including a negative one.
  const struct { int type; const char * name; } cases[] = {
    {SDPMediaDescription::Audio, "Audio"}, {SDPMediaDescription::Image, "Image"},
    {SDPMediaDescription::Unknown, "Unknown"}, {7, "MediaTypes<7>"}, {-1, "MediaTypes<-1>"},
  };
  for (const auto & c : cases) {
    std::ostringstream strm;
    PrintMediaType(strm, c.type);
    EXPECT_EQ(c.name, strm.str());
  }
}

TEST(SDPSessionTest, DirectionOfASession)
{
  SDPSessionDescription sdp;
  // The session is inactive, the first section is recvonly and the second sets nothing.
  // GetDirection(2) falls back to the session value, and so does 3, past the last section.
  sdp.Decode("a=inactive\r\nm=audio 5004 RTP/AVP 0\r\na=recvonly\r\nm=video 5006 RTP/AVP 31\r\n");
  EXPECT_EQ(SDPMediaDescription::RecvOnly, sdp.GetDirection(1));
  EXPECT_EQ(SDPMediaDescription::Inactive, sdp.GetDirection(2));
  EXPECT_EQ(SDPMediaDescription::Inactive, sdp.GetDirection(3));
  // GetMediaDescription finds a section by type alone, with no port or transport test.
  EXPECT_NE(nullptr, sdp.GetMediaDescription(SDPMediaDescription::Video));
  EXPECT_EQ(nullptr, sdp.GetMediaDescription(SDPMediaDescription::Image));
}

} // namespace
