// The messages the SIP layer prints, each read back by our own reader and
// written to a folder where libosip2 reads them too (the native
// tel_sip_reference_check test, after this suite).
#include "tel/sip/SIPConnection.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/fake_transport.h"
#include "tel/sip/own_manager.h"
#include "tel/sip/pdu/SIPAuthentication.h"
#include "tel/sip/pdu/SIP_PDU.h"

#include "common/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Returns the directory that the build configures for printed messages. When that path starts with
// '/', it gets the "Z:" prefix, so "/tmp/printed" becomes "Z:/tmp/printed", and Save then joins
// file names to it with a backslash.
std::string PrintedDirectory()
{
  const std::string dir = TEL_SIP_PRINTED_DIR;
  return dir[0] == '/' ? "Z:" + dir : dir;
}

// Builds an SDP description whose session address and single audio stream address are given as
// transport address strings. The stream lists four formats, is send-receive, and has a 20 ms
// packet time. The caller hands the returned raw pointer straight to SetSDP.
SDPSessionDescription * Offer(const char * address, const char * mediaAddress)
{
  SDPSessionDescription * sdp = new SDPSessionDescription(TelTransportAddress(address));
  SDPMediaDescription * audio = new SDPMediaDescription(TelTransportAddress(mediaAddress), SDPMediaDescription::Audio);
  audio->AddMediaFormat(new SDPMediaFormat(0, "PCMU"));
  audio->AddMediaFormat(new SDPMediaFormat(8, "PCMA"));
  audio->AddMediaFormat(new SDPMediaFormat(3, "GSM"));
  audio->AddMediaFormat(new SDPMediaFormat("0-15", 101));
  audio->SetDirection(SDPMediaDescription::SendRecv);
  audio->SetPacketTime(20);
  sdp->AddMediaDescription(audio);
  return sdp;
}

class PrintedMessagesTest : public testing::Test
{
  protected:
    void SetUp() override
    {
      // The result is ignored, so a directory left over from an earlier run is not an error.
      CreateDirectoryA(PrintedDirectory().c_str(), nullptr);
      connection.SetRemotePartyAddress("<sip:bob@192.0.2.20>");
      // The display name holds escaped quotes, so every printed From header also tests how the
      // quoting is written and read back. The tag is appended after quoting.
      connection.SetLocalPartyAddress(SIPURL("\"Alice \\\"A\\\" Smith\" <sip:alice@10.0.0.5>").AsQuotedString() +
                                      ";tag=5c1b8e2a");
      connection.SetLocalPartyName("alice");
    }

    // Written to the folder and read back whole by our reader.
    void Save(const char * name, SIP_PDU & pdu)
    {
      // Build runs once, and the same text is both parsed and written, so the saved file is
      // exactly what was checked.
      const PString text = pdu.Build();
      SIP_PDU back;
      // A fatal assertion in this helper only returns from Save. The test keeps going, and no file
      // is written for that message.
      ASSERT_TRUE(back.Parse(text, text.GetLength())) << name << "\n" << text;
      EXPECT_EQ(pdu.GetMethod(), back.GetMethod()) << name;
      EXPECT_EQ(pdu.GetEntityBody(), back.GetEntityBody()) << name;
      EXPECT_EQ(pdu.GetMIME().GetVia(), back.GetMIME().GetVia()) << name;
      EXPECT_EQ(pdu.GetSDP() != nullptr, back.GetSDP() != nullptr) << name;

      const std::string path = PrintedDirectory() + "\\" + name + ".sip";
      // Binary mode writes the built line endings without newline translation.
      FILE * file = fopen(path.c_str(), "wb");
      ASSERT_NE(nullptr, file) << path;
      fwrite(static_cast<const char *>(text), 1, static_cast<size_t>(text.GetLength()), file);
      fclose(file);
    }

    // Members are initialised in declaration order: the transport and the connection both take the
    // endpoint, so the endpoint must stay declared first.
    WithOwnManager<SIPEndPoint> endpoint;
    FakeTransport transport{endpoint};
    SIPConnection & connection = NewConnection(endpoint, "7b9e3a11-93b1-11e5@10.0.0.5", "sip:bob@192.0.2.20");
};

TEST_F(PrintedMessagesTest, ReadBackAndSavedForTheReference)
{
  // REGISTER answered with credentials.
  SIP_PDU reg(SIP_PDU::Method_REGISTER, SIPURL("sip:sip.example.com;transport=udp"), "<sip:alice@sip.example.com>",
              "<sip:alice@sip.example.com>;tag=1", "6a8d2f00@10.0.0.5", 1, TelTransportAddress("udp$10.0.0.5:5060"));
  reg.GetMIME().SetContact(endpoint.GetLocalURL(transport, false, "alice"));
  reg.GetMIME().SetUserAgent(endpoint.GetUserAgent());
  reg.GetMIME().SetExpires(3600);
  // The 401 is built from the REGISTER, and reg is saved again after Authorise adds credentials to
  // it.
  SIP_PDU challenge(reg, 401);
  // The nonce holds a backslash-escaped quote inside the quoted string, so the parse below must
  // handle escapes.
  challenge.GetMIME().SetAt("WWW-Authenticate",
                            "Digest realm=\"sip.example.com\", nonce=\"4b9c\\\"2e\", qop=\"auth\", opaque=\"x\"");
  Save("401-challenge", challenge);
  SIPAuthentication auth("alice", "secret");
  // The flag is false for this WWW-Authenticate challenge and true for the Proxy-Authenticate one
  // below.
  ASSERT_TRUE(auth.Parse(challenge.GetMIME().GetValueOr("WWW-Authenticate"), false));
  ASSERT_TRUE(auth.Authorise(reg));
  Save("register-credentials", reg);

  // INVITE with an SDP offer, through a loose router.
  PStringList route;
  route += PString("sip:192.0.2.1;lr");
  // The route set is given to the connection before the INVITE is built from it.
  connection.SetRouteSet(route);
  SIP_PDU invite(SIP_PDU::Method_INVITE, connection, transport);
  invite.SetSDP(Offer("udp$10.0.0.5", "udp$10.0.0.5:6000"));
  Save("invite-sdp", invite);

  SIP_PDU proxyChallenge(invite, 407);
  proxyChallenge.GetMIME().SetAt("Proxy-Authenticate", "Digest realm=\"proxy\", nonce=\"n1\", algorithm=MD5");
  SIPAuthentication proxyAuth("alice", "secret");
  ASSERT_TRUE(proxyAuth.Parse(proxyChallenge.GetMIME().GetValueOr("Proxy-Authenticate"), true));
  ASSERT_TRUE(proxyAuth.Authorise(invite));
  // The same INVITE object is saved a second time, now carrying proxy credentials; the earlier
  // file has none.
  Save("invite-proxy-credentials", invite);

  // Responses.
  SIP_PDU trying(invite, 100);
  Save("100-trying", trying);
  SIP_PDU ringing(invite, 180, "<sip:bob@192.0.2.20>");
  // The responses copy the INVITE's To and add a remote tag, as a dialog-forming answer would.
  ringing.GetMIME().SetTo(invite.GetMIME().GetTo() + ";tag=as58f4");
  Save("180-ringing", ringing);
  SIP_PDU ok(invite, 200, "<sip:bob@192.0.2.20:5060>");
  ok.GetMIME().SetTo(invite.GetMIME().GetTo() + ";tag=as58f4");
  ok.SetSDP(Offer("udp$192.0.2.20", "udp$192.0.2.20:7000"));
  Save("200-ok-sdp", ok);
  SIP_PDU moved(invite, 302, nullptr, "sip:bob@192.0.2.30");
  Save("302-moved", moved);
  SIP_PDU busy(invite, 486);
  Save("486-busy", busy);

  // CANCEL and ACK carry the INVITE's branch and CSeq number.
  SIP_PDU cancel(SIP_PDU::Method_CANCEL, invite.GetURI(), invite.GetMIME().GetTo(), invite.GetMIME().GetFrom(),
                 invite.GetMIME().GetCallID(), invite.GetMIME().GetCSeqNumber(), TelTransportAddress("udp$10.0.0.5:5060"));
  cancel.GetMIME().SetVia(invite.GetMIME().GetVia());
  Save("cancel", cancel);
  // The test expects a 200 built from the CANCEL to have the same transaction key as the INVITE.
  EXPECT_EQ(invite.GetTransactionKey(), SIP_PDU(cancel, 200).GetTransactionKey());
  SIP_PDU ack(SIP_PDU::Method_ACK, connection, transport);
  Save("ack", ack);

  // Requests within the call.
  SIP_PDU bye(SIP_PDU::Method_BYE, connection, transport);
  Save("bye", bye);
  SIP_PDU info(SIP_PDU::Method_INFO, connection, transport);
  info.GetMIME().SetContentType("application/dtmf-relay");
  info.SetEntityBody("Signal=5\r\nDuration=160\r\n");
  Save("info-dtmf", info);
  // This request takes its CSeq from the endpoint's counter instead of a fixed number.
  SIP_PDU options(SIP_PDU::Method_OPTIONS, SIPURL("sip:sip.example.com"), "<sip:sip.example.com>",
                  "<sip:alice@sip.example.com>;tag=9", "opt-1@10.0.0.5", endpoint.GetNextCSeq(),
                  TelTransportAddress("udp$10.0.0.5:5060"));
  Save("options", options);
}

} // namespace
