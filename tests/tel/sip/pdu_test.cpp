#include "tel/sip/pdu/SIP_PDU.h"

#include "pbase/core/trace.h"

#include "tel/sip/SIPConnection.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/fake_transport.h"
#include "tel/sip/own_manager.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Short(const SIP_PDU & pdu)
{
  std::ostringstream strm;
  strm << pdu;
  return strm.str();
}

// The header names of a message text, in printed order.
std::vector<std::string> HeaderNames(const PString & text)
{
  std::vector<std::string> names;
  std::istringstream strm(static_cast<const char *>(text));
  std::string line;
  std::getline(strm, line);
  while (std::getline(strm, line) && line != "\r")
    names.push_back(line.substr(0, line.find(':')));
  return names;
}

SIP_PDU * NewRequest(SIP_PDU::Methods method, const char * uri = "sip:bob@host;tag=x;transport=udp")
{
  return new SIP_PDU(method, SIPURL(uri), "<sip:bob@host>", "<sip:alice@host>;tag=1", "call-1@host", 1,
                     TelTransportAddress("udp$10.0.0.5:5060"));
}

class SIPMessageTest : public testing::Test
{
  protected:
    WithOwnManager<SIPEndPoint> endpoint;
    FakeTransport transport{endpoint};
};

TEST_F(SIPMessageTest, RequestsFromParts)
{
  std::unique_ptr<SIP_PDU> first(NewRequest(SIP_PDU::Method_INVITE));
  std::unique_ptr<SIP_PDU> second(NewRequest(SIP_PDU::Method_INVITE));
  const SIPMIMEInfo & mime = first->GetMIME();

  EXPECT_EQ("sip:bob@host;transport=udp", first->GetURI().AsString());
  EXPECT_EQ("1 INVITE", mime.GetCSeq());
  EXPECT_EQ("70", mime.GetValueOr("Max-Forwards"));
  EXPECT_EQ("INVITE,ACK,OPTIONS,BYE,CANCEL,NOTIFY,REFER,MESSAGE,INFO,PING", mime.GetValueOr("Allow"));
  EXPECT_TRUE(std::regex_match(static_cast<const char *>(mime.GetVia()),
                               std::regex("SIP/2\\.0/UDP 10\\.0\\.0\\.5:5060;branch=z9hG4bK"
                                          "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12};rport")))
      << mime.GetVia();
  EXPECT_NE(mime.GetVia(), second->GetMIME().GetVia());
  EXPECT_EQ("1 INVITE sip:bob@host;transport=udp", Short(*first));

  SIP_PDU unreadable(SIP_PDU::Method_OPTIONS, SIPURL("sip:h"), "<sip:h>", "<sip:a@h>", "c", 2,
                     TelTransportAddress("sctp$10.0.0.5:5060"));
  EXPECT_EQ(0, unreadable.GetMIME().GetVia().Find("SIP/2.0/SCTP 10.0.0.5:5060;branch="));
}

TEST_F(SIPMessageTest, HeadersPrintInBucketOrder)
{
  std::unique_ptr<SIP_PDU> reg(NewRequest(SIP_PDU::Method_REGISTER, "sip:registrar"));
  SIPMIMEInfo & mime = reg->GetMIME();
  mime.SetContact(SIPURL("sip:alice@10.0.0.5:5060"));
  mime.SetUserAgent(endpoint.GetUserAgent());
  mime.SetExpires(3600);
  mime.SetAt("Authorization", "Digest username=\"alice\"");
  EXPECT_EQ((std::vector<std::string>{"Max-Forwards", "Allow", "Contact", "User-Agent", "From", "To", "CSeq",
                                      "Call-ID", "Via", "Authorization", "Content-Length", "Expires"}),
            HeaderNames(reg->Build()));

  std::unique_ptr<SIP_PDU> invite(NewRequest(SIP_PDU::Method_INVITE));
  invite->GetMIME().SetContact(SIPURL("sip:alice@10.0.0.5:5060"));
  SDPSessionDescription * sdp = new SDPSessionDescription(TelTransportAddress("udp$10.0.0.5"));
  SDPMediaDescription * audio = new SDPMediaDescription(TelTransportAddress("udp$10.0.0.5:5004"),
                                                        SDPMediaDescription::Audio);
  audio->AddMediaFormat(new SDPMediaFormat(0, "PCMU"));
  sdp->AddMediaDescription(audio);
  invite->SetSDP(sdp);
  const PString text = invite->Build();
  EXPECT_EQ((std::vector<std::string>{"Max-Forwards", "Allow", "Contact", "From", "To", "CSeq", "Call-ID",
                                      "Via", "Content-Type", "Content-Length"}),
            HeaderNames(text));
  const PINDEX body = text.Find("\r\n\r\n") + 4;
  EXPECT_EQ(PString(text.GetLength() - body), invite->GetMIME().GetValueOr("Content-Length"));
  EXPECT_EQ("application/sdp", invite->GetMIME().GetContentType());
}

TEST_F(SIPMessageTest, Responses)
{
  SIP_PDU request;
  const char received[] = "INVITE sip:bob@host SIP/2.0\r\n"
                          "Via: SIP/2.0/UDP a;branch=z9hG4bK1\r\nv: SIP/2.0/UDP b;branch=z9hG4bK2\r\n"
                          "f: <sip:alice@a>;tag=1\r\nt: <sip:bob@host>\r\ni: c1\r\nCSeq: 4 INVITE\r\n"
                          "Record-Route: <sip:p1;lr>, <sip:p2;lr>\r\n\r\n";
  ASSERT_TRUE(request.Parse(received, sizeof(received) - 1));

  SIP_PDU ok(request, 200);
  const PString text = ok.Build();
  EXPECT_EQ(0, text.Find("SIP/2.0 200 OK\r\n"));
  EXPECT_NE(PMaxIndex, text.Find("Via: SIP/2.0/UDP a;branch=z9hG4bK1\r\nVia: SIP/2.0/UDP b;branch=z9hG4bK2\r\n"));
  EXPECT_NE(PMaxIndex, text.Find("Record-Route: <sip:p1;lr>,<sip:p2;lr>\r\n"));
  EXPECT_NE(PMaxIndex, text.Find("From: <sip:alice@a>;tag=1\r\n"));
  EXPECT_NE(PMaxIndex, text.Find("Content-Length: 0\r\n"));
  EXPECT_EQ(PMaxIndex, text.Find("Content-Type"));
  EXPECT_EQ("4 INVITE <200>", Short(ok));

  SIP_PDU moved(request, 302, nullptr, "sip:new@host");
  EXPECT_EQ("<sip:new@host>", moved.GetMIME().GetContact());
  EXPECT_EQ("Moved Temporarily", moved.GetInfo());
  EXPECT_EQ("UNKNOWN", SIP_PDU(request, 299).GetInfo());
  EXPECT_EQ("Busy", SIP_PDU(request, 486, "<sip:me@h>", "Busy").GetInfo());
  EXPECT_EQ("Call Leg/Transaction Does Not Exist", SIP_PDU(request, 481).GetInfo());
  EXPECT_EQ("4 INVITE  <<Uninitialised>>", Short(SIP_PDU(request, 0)));
}

TEST_F(SIPMessageTest, ConnectionRequestsFollowTheRouteSet)
{
  SIPConnection & connection = NewConnection(endpoint, "call-7@10.0.0.5", "sip:bob@target.example");
  connection.SetRemotePartyAddress("<sip:bob@target.example>;tag=r");
  connection.SetLocalPartyAddress("\"Alice\" <sip:alice@10.0.0.5>;tag=l");
  connection.SetLocalPartyName("alice");

  SIP_PDU plain(SIP_PDU::Method_INVITE, connection, transport);
  SIP_PDU next(SIP_PDU::Method_BYE, connection, transport);
  EXPECT_EQ(plain.GetMIME().GetCSeqNumber() + 1, next.GetMIME().GetCSeqNumber());
  EXPECT_EQ("<sip:alice@10.0.0.5:5060;transport=udp>", plain.GetMIME().GetContact());
  EXPECT_EQ("call-7@10.0.0.5", plain.GetMIME().GetCallID());
  EXPECT_FALSE(plain.GetMIME().Contains("Route"));
  EXPECT_EQ("udp$target.example:5060", plain.GetSendAddress(connection));

  endpoint.SetProxy("proxy.example", "", "");
  EXPECT_EQ("udp$proxy.example:5060", plain.GetSendAddress(connection));

  PStringList strict;
  strict += PString("sip:strict.example");
  strict += PString("sip:p2.example;lr");
  connection.SetRouteSet(strict);
  SIP_PDU routedStrict(SIP_PDU::Method_BYE, connection, transport);
  EXPECT_EQ("sip:strict.example", routedStrict.GetURI().AsString());
  EXPECT_EQ("<sip:p2.example;lr>,<sip:bob@target.example>", routedStrict.GetMIME().GetValueOr("Route"));

  PStringList loose;
  loose += PString("sip:loose.example;lr");
  connection.SetRouteSet(loose);
  SIP_PDU routedLoose(SIP_PDU::Method_BYE, connection, transport);
  EXPECT_EQ("sip:bob@target.example", routedLoose.GetURI().AsString());
  EXPECT_EQ("<sip:loose.example;lr>", routedLoose.GetMIME().GetValueOr("Route"));
  EXPECT_EQ("udp$loose.example:5060", routedLoose.GetSendAddress(connection));
}

TEST_F(SIPMessageTest, Writing)
{
  std::unique_ptr<SIP_PDU> request(NewRequest(SIP_PDU::Method_OPTIONS));

  const char * const unused[] = {"udp$0.0.0.0:5060", "udp$127.0.0.1:5060"};
  for (const char * local : unused) {
    EXPECT_TRUE(request->Write(transport, TelTransportAddress(local)));
    EXPECT_TRUE(transport.localAddressSet.empty()) << local;
  }
  EXPECT_TRUE(request->Write(transport, TelTransportAddress("udp$10.0.0.6:5060")));
  ASSERT_EQ(1u, transport.localAddressSet.size());
  ASSERT_EQ(3u, transport.written.size());
  EXPECT_EQ(0u, transport.written[0].find("OPTIONS sip:bob@host;transport=udp SIP/2.0\r\n"));
  EXPECT_NE(std::string::npos, transport.written[0].find("Content-Length: 0\r\n\r\n"));

  transport.refuseLocalAddress = true;
  EXPECT_FALSE(request->Write(transport, TelTransportAddress("udp$10.0.0.7:5060")));
  transport.refuseLocalAddress = false;
  transport.failWrites = true;
  EXPECT_FALSE(request->Write(transport, TelTransportAddress()));
  transport.open = false;
  EXPECT_FALSE(request->Write(transport, TelTransportAddress()));
  EXPECT_EQ(3u, transport.written.size());
}

// Writing traces the message and its failures, never while holding the
// transport's lock.
TEST_F(SIPMessageTest, WritingTracesOutsideTheTransportsLock)
{
  std::unique_ptr<SIP_PDU> request(NewRequest(SIP_PDU::Method_OPTIONS));
  auto * text = new std::ostringstream;
  const unsigned oldLevel = PTrace::GetLevel();
  PTrace::SetStream(text);
  PTrace::SetLevel(4);
  EXPECT_TRUE(request->Write(transport, TelTransportAddress("udp$10.0.0.6:5060")));
  transport.refuseLocalAddress = true;
  EXPECT_FALSE(request->Write(transport, TelTransportAddress("udp$10.0.0.7:5060")));
  transport.refuseLocalAddress = false;
  transport.failWrites = true;
  EXPECT_FALSE(request->Write(transport, TelTransportAddress()));
  const std::string traced = text->str();
  PTrace::SetLevel(oldLevel);
  PTrace::SetStream(nullptr);

  EXPECT_FALSE(transport.printedWhileLocked);
  EXPECT_NE(std::string::npos, traced.find("Sending PDU on udp$192.0.2.9:5060"));
  EXPECT_NE(std::string::npos, traced.find("PDU Write failed: Cannot set local address 'udp$10.0.0.7:5060'"));
  EXPECT_NE(std::string::npos, traced.find("PDU Write failed: "));
}

TEST_F(SIPMessageTest, CredentialsAreMaskedInTraces)
{
  const PString masked = SIP_PDU::MaskCredentials(
      "REGISTER sip:r SIP/2.0\r\nauthorization: Digest response=\"secret\"\r\n"
      "Proxy-Authorization: Digest response=\"secret2\"\r\nX-Authorization-Hint: keep\r\n\r\nbody");
  EXPECT_EQ(PMaxIndex, masked.Find("secret"));
  EXPECT_NE(PMaxIndex, masked.Find("authorization: ********\r\n"));
  EXPECT_NE(PMaxIndex, masked.Find("X-Authorization-Hint: keep\r\n\r\nbody"));
}

TEST_F(SIPMessageTest, ReadingFromTheTransport)
{
  transport.incoming.push_back("OPTIONS sip:bob@host SIP/2.0\r\nCall-ID: x\r\nCSeq: 1 OPTIONS\r\n\r\n");
  transport.incoming.push_back("garbage");
  SIP_PDU pdu;
  ASSERT_TRUE(pdu.Read(transport));
  EXPECT_EQ(SIP_PDU::Method_OPTIONS, pdu.GetMethod());
  EXPECT_EQ("udp$10.0.0.5:5060", pdu.GetInterfaceAddress());
  EXPECT_EQ(&transport, pdu.GetTransport());

  SIP_PDU bad;
  EXPECT_FALSE(bad.Read(transport));
  SIP_PDU none;
  EXPECT_FALSE(none.Read(transport));
  transport.open = false;
  EXPECT_FALSE(none.Read(transport));
}

// A datagram that gives no message (an empty one, one too large for a read)
// says nothing about the socket: the read loop goes on and the next request
// is answered. On a stream an empty read is the peer's end.
TEST_F(SIPMessageTest, ADatagramWithoutAMessageEndsNoReadLoop)
{
  transport.incoming.push_back("");
  EXPECT_TRUE(endpoint.WaitForPDU(transport));
  transport.readErrors.push_back(PChannel::ErrBufferTooSmall);
  EXPECT_TRUE(endpoint.WaitForPDU(transport));
  transport.incoming.push_back(std::string(SIP_PDU::MaxSize + 1, 'x'));
  EXPECT_TRUE(endpoint.WaitForPDU(transport));
  EXPECT_EQ(PChannel::ErrBufferTooSmall, transport.GetErrorCode(PChannel::ReadGroup));
  transport.readErrors.push_back(PChannel::ErrNotOpen);
  EXPECT_FALSE(endpoint.WaitForPDU(transport));
  transport.incoming.push_back("OPTIONS sip:bob@host SIP/2.0\r\nVia: SIP/2.0/UDP 192.0.2.1;branch=z9hG4bK1\r\n"
                               "From: <sip:a@h>;tag=1\r\nTo: <sip:bob@host>\r\nCall-ID: x\r\nCSeq: 1 OPTIONS\r\n\r\n");
  EXPECT_TRUE(endpoint.WaitForPDU(transport));
  ASSERT_EQ(1u, transport.written.size());
  EXPECT_EQ(0u, transport.written[0].rfind("SIP/2.0 200 ", 0));
}

TEST_F(SIPMessageTest, ViaOfReceivedRequests)
{
  const struct { const char * via; const char * sender; const char * adjusted; } cases[] = {
    {"SIP/2.0/UDP 10.0.0.7:5060;branch=z9hG4bKx;rport", "udp$192.0.2.1:4711",
     "SIP/2.0/UDP 10.0.0.7:5060;branch=z9hG4bKx;rport=4711;received=192.0.2.1"},
    {"SIP/2.0/UDP 10.0.0.7:5060;branch=z9hG4bKx", "udp$10.0.0.7:5060",
     "SIP/2.0/UDP 10.0.0.7:5060;branch=z9hG4bKx"},
    {"SIP/2.0/UDP 10.0.0.7:5060;branch=z9hG4bKx;rport=5060", "udp$10.0.0.7:5060",
     "SIP/2.0/UDP 10.0.0.7:5060;branch=z9hG4bKx;rport=5060"},
    {"SIP/2.0/UDP 10.0.0.7:5060;branch=z9hG4bKx", "udp$192.0.2.1:5060",
     "SIP/2.0/UDP 10.0.0.7:5060;branch=z9hG4bKx;received=192.0.2.1"},
    // A name is never looked up: it always gets "received".
    {"SIP/2.0/UDP localhost:5060;branch=z9hG4bKx", "udp$127.0.0.1:5060",
     "SIP/2.0/UDP localhost:5060;branch=z9hG4bKx;received=127.0.0.1"},
    {"SIP/2.0/UDP %lo:5060;branch=z9hG4bKx", "udp$127.0.0.1:5060",
     "SIP/2.0/UDP %lo:5060;branch=z9hG4bKx;received=127.0.0.1"},
    // Without a blank the whole text is the sent-by.
    {"10.0.0.7:5060;branch=z9hG4bKx", "udp$10.0.0.7:5060", "10.0.0.7:5060;branch=z9hG4bKx"},
  };
  for (const auto & c : cases) {
    SIP_PDU pdu;
    PStringList vias;
    vias += PString(c.via);
    vias += PString("SIP/2.0/UDP second:5060;branch=z9hG4bKy");
    pdu.GetMIME().SetViaList(vias);
    transport.lastReceived = TelTransportAddress(c.sender);
    pdu.AdjustVia(transport);
    EXPECT_EQ(PString(c.adjusted) + "\nSIP/2.0/UDP second:5060;branch=z9hG4bKy", pdu.GetMIME().GetVia()) << c.via;
  }
}

TEST_F(SIPMessageTest, ResponseAddressFromTheTopVia)
{
  const struct { const char * via; const char * address; } cases[] = {
    {"SIP/2.0/UDP h:5070;received=192.0.2.1;rport=4711", "udp$192.0.2.1:4711"},
    {"SIP/2.0/TCP h;maddr=239.1.1.1", "tcp$239.1.1.1:5060"},
    {"SIP/2.0/UDP h:5070;received=192.0.2.1", "udp$192.0.2.1:5070"},
    {"SIP/2.0/UDP h:5070;received=192.0.2.1;rport", "udp$192.0.2.1:5070"},
    {"SIP/2.0/udp 10.0.0.9", "udp$10.0.0.9:5060"},
    {"", "udp$:5060"},
    // Without a blank the whole text is the sent-by; a protocol without
    // "/" is the transport itself.
    {"10.0.0.9:5070;branch=z9hG4bK1", "udp$10.0.0.9:5070"},
    {"TCP 10.0.0.9:5070", "tcp$10.0.0.9:5070"},
  };
  for (const auto & c : cases) {
    SIP_PDU pdu;
    pdu.GetMIME().SetVia(c.via);
    EXPECT_EQ(c.address, pdu.GetViaAddress(endpoint)) << c.via;
  }
}

// A quote or "<" that the sender never closes must not hide what the
// endpoint adds: the answer goes to whoever sent the request, not to the
// host the Via names.
TEST_F(SIPMessageTest, AnUnclosedQuoteOrBracketInTheViaHidesNotTheSender)
{
  const struct { const char * via; const char * address; } cases[] = {
    {"SIP/2.0/UDP 127.0.0.2:5997;branch=\"z9hG4bKvia2;rport", "udp$127.0.0.1:5999"},
    {"SIP/2.0/UDP 127.0.0.2:5997;branch=<z9hG4bKvia3;rport", "udp$127.0.0.1:5999"},
    {"SIP/2.0/UDP 127.0.0.2:5997;rport;branch=\"z9hG4bKvia4", "udp$127.0.0.1:5999"},
    {"SIP/2.0/UDP 127.0.0.2:5997;branch=\"z9hG4bKvia5", "udp$127.0.0.1:5997"},
  };
  for (const auto & c : cases) {
    SIP_PDU pdu;
    pdu.GetMIME().SetVia(c.via);
    pdu.AdjustVia(TelTransportAddress("udp$127.0.0.1:5999"));
    EXPECT_EQ(PString(c.address), pdu.GetViaAddress(endpoint)) << c.via << "\n" << pdu.GetMIME().GetVia();
  }
}

// An rport that names no port is filled in as an empty one is: the answer
// goes to whoever sent the request, not nowhere.
TEST_F(SIPMessageTest, AnRportWithoutAPortNumberIsAnsweredAtTheSender)
{
  for (const char * rport : {"abc", "12ab", "0", "70000", "\"5060\"", "-1", ""}) {
    SIP_PDU pdu;
    pdu.GetMIME().SetVia(PString("SIP/2.0/UDP 127.0.0.2:5997;rport=") + rport + ";branch=z9hG4bK1");
    pdu.AdjustVia(TelTransportAddress("udp$127.0.0.1:5999"));
    EXPECT_EQ("udp$127.0.0.1:5999", pdu.GetViaAddress(endpoint)) << rport << "\n" << pdu.GetMIME().GetVia();
  }
}

TEST_F(SIPMessageTest, TransactionKeys)
{
  std::unique_ptr<SIP_PDU> invite(NewRequest(SIP_PDU::Method_INVITE));
  const PString branch = SIPMIMEInfo::GetFieldParameter("branch", invite->GetMIME().GetVia());
  EXPECT_EQ(branch + " INVITE", invite->GetTransactionKey());

  SIP_PDU ok(*invite, 200);
  EXPECT_EQ(invite->GetTransactionKey(), ok.GetTransactionKey());

  SIP_PDU cancelled(*invite, 200);
  cancelled.GetMIME().SetCSeq("1 CANCEL");
  EXPECT_EQ(invite->GetTransactionKey(), cancelled.GetTransactionKey());

  SIP_PDU otherMethod(*invite, 200);
  otherMethod.GetMIME().SetCSeq("1 BYE");
  EXPECT_NE(invite->GetTransactionKey(), otherMethod.GetTransactionKey());

  // Two requests from one host with one CSeq are two transactions.
  std::unique_ptr<SIP_PDU> again(NewRequest(SIP_PDU::Method_INVITE));
  EXPECT_NE(invite->GetTransactionKey(), again->GetTransactionKey());
}

TEST_F(SIPMessageTest, CopiesShareHeadersAndOwnTheirSDP)
{
  std::unique_ptr<SIP_PDU> invite(NewRequest(SIP_PDU::Method_INVITE));
  invite->SetSDP(new SDPSessionDescription(TelTransportAddress("udp$10.0.0.5")));
  SIP_PDU copy(*invite);
  ASSERT_NE(nullptr, copy.GetSDP());
  EXPECT_NE(invite->GetSDP(), copy.GetSDP());
  copy.GetMIME().SetAt("X-Shared", "1");
  EXPECT_TRUE(invite->GetMIME().Contains("X-Shared"));

  SIP_PDU assigned;
  assigned = copy;
  EXPECT_NE(copy.GetSDP(), assigned.GetSDP());
  EXPECT_EQ(SIP_PDU::Method_INVITE, assigned.GetMethod());
}

} // namespace

namespace {

TEST(SIPEndPointTest, ProxyAndContact)
{
  WithOwnManager<SIPEndPoint> endpoint;
  EXPECT_EQ("OstrikSip", endpoint.GetUserAgent());
  // The proxy URL never carries the credentials: they stay beside it.
  endpoint.SetProxy("proxy.example:5080", "alice", "pw");
  EXPECT_EQ("sip:proxy.example:5080", endpoint.GetProxy().AsString());
  EXPECT_EQ("alice", endpoint.GetProxyUserName());
  EXPECT_EQ("pw", endpoint.GetProxyPassword());
  endpoint.SetProxy("proxy.example", "alice", "");
  EXPECT_EQ("sip:proxy.example", endpoint.GetProxy().AsString());
  EXPECT_TRUE(endpoint.GetProxyPassword().IsEmpty());
  endpoint.SetProxy("", "alice", "pw");
  EXPECT_TRUE(endpoint.GetProxy().AsString().IsEmpty());
  EXPECT_TRUE(endpoint.GetProxyUserName().IsEmpty());

  FakeTransport transport(endpoint);
  transport.interfaceAddress = TelTransportAddress("udp$10.0.0.5:5070");
  transport.writeAddress = TelTransportAddress("udp$10.0.0.6:5080");
  // Not yet read by a thread: the default port.
  EXPECT_EQ("sip:bob@10.0.0.5:5060;transport=udp", endpoint.GetLocalURL(transport, true, "bob").AsString());
  EXPECT_EQ("sip:bob@10.0.0.6:5060;transport=udp", endpoint.GetLocalURL(transport, false, "bob").AsString());
  const unsigned first = endpoint.GetNextCSeq();
  EXPECT_EQ(first + 1, endpoint.GetNextCSeq());
}

} // namespace
