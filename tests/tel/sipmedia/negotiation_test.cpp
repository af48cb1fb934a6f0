// Offers built from the call's formats, remote offers answered, answers
// applied, stream directions, media bypass and the RTP sessions made.
#include "tel/sipmedia/media_fixture.h"

#include "tel/StandardFormats.h"
#include "tel/rtp/RTP_UDP.h"
#include "tel/sip/SIP_RTP_Session.h"
#include "tel/sip/pdu/SIP_PDU.h"
#include "tel/streams/RTPMediaStream.h"

#include <gtest/gtest.h>

#include <memory>

namespace media_test {
namespace {

// A far-end offer of one audio line on port 40000 with PCMU (0), PCMA (8) and telephone-event on
// payload type 97 for events 0 to 15; its LF line ends become CR LF in MediaCall::Sdp.
const char * const AudioOffer =
    "v=0\n"
    "o=far 1 1 IN IP4 127.0.0.1\n"
    "s=call\n"
    "c=IN IP4 127.0.0.1\n"
    "t=0 0\n"
    "m=audio 40000 RTP/AVP 0 8 97\n"
    "a=rtpmap:0 PCMU/8000\n"
    "a=rtpmap:8 PCMA/8000\n"
    "a=rtpmap:97 telephone-event/8000\n"
    "a=fmtp:97 0-15\n";

std::string OfferWith(const std::string & mediaLines)
{
  return "v=0\no=far 1 1 IN IP4 127.0.0.1\ns=call\nc=IN IP4 127.0.0.1\nt=0 0\n" + mediaLines;
}

WORD LocalPort(const PString & sdp)
{
  // The port is read after the eight characters of "m=audio "; atoi stops at the next space, so
  // "m=audio 5004 RTP/AVP 0" gives 5004, and several lines joined by '|' give the first line's
  // port.
  const std::string media = MediaCall::Lines(sdp, "m=audio ");
  return static_cast<WORD>(std::atoi(media.c_str() + 8));
}

TEST(SIPMediaOffer, ListsTheCallsFormatsThenTelephoneEventOverANewRTPSession)
{
  MediaCall test;
  SDPSessionDescription * offer = nullptr;
  // BuildSDP allocates the offer and hands it back through the pointer, owned below by the
  // unique_ptr. Session 1 must then exist with a SIP_RTP_Session as user data, G.711 listed first
  // and telephone-event on payload type 101, the type the RFC 2833 handler then uses.
  ASSERT_TRUE(test.sip->BuildSDP(offer, test.sip->Sessions(), 1));
  std::unique_ptr<SDPSessionDescription> owned(offer);
  const PString text = offer->Encode();

  PSafePtr<RTP_UDP> session = test.sip->Sessions().GetAt(POrdinalKey(1), ModeReference);
  ASSERT_NE(session, nullptr);
  EXPECT_NE(dynamic_cast<SIP_RTP_Session *>(session->GetUserData()), nullptr);
  EXPECT_EQ(LocalPort(text), session->GetLocalDataPort());
  EXPECT_EQ(MediaCall::Lines(text, "m="), "m=audio " + std::to_string(session->GetLocalDataPort()) + " RTP/AVP 0 8 101");
  EXPECT_EQ(MediaCall::Lines(text, "c="), "c=IN IP4 127.0.0.1");
  EXPECT_EQ(MediaCall::Lines(text, "a="),
            "a=rtpmap:0 PCMU/8000|a=rtpmap:8 PCMA/8000|a=rtpmap:101 telephone-event/8000|a=fmtp:101 0-15");
  EXPECT_EQ(test.sip->GetRFC2833Handler()->GetPayloadType(), 101);

  // A second offer reuses the session.
  SDPSessionDescription * again = nullptr;
  ASSERT_TRUE(test.sip->BuildSDP(again, test.sip->Sessions(), 1));
  std::unique_ptr<SDPSessionDescription> ownedAgain(again);
  EXPECT_EQ(LocalPort(again->Encode()), session->GetLocalDataPort());
}

TEST(SIPMediaOffer, DeclaresTheDirectionOfAHold)
{
  // Any remote hold gives a=recvonly, local hold alone a=sendonly, neither gives no direction
  // line; the four searches are concatenated, so an extra direction line also fails the case.
  struct { int localHold; int remoteHold; const char * direction; } cases[] = {
    { 0, 0, "" }, { 1, 0, "a=sendonly" }, { 0, 1, "a=recvonly" }, { 1, 1, "a=recvonly" },
  };
  for (const auto & c : cases) {
    MediaCall test;
    test.sip->localHold = c.localHold;
    test.sip->remoteHold = c.remoteHold;
    SDPSessionDescription * offer = nullptr;
    ASSERT_TRUE(test.sip->BuildSDP(offer, test.sip->Sessions(), 1));
    std::unique_ptr<SDPSessionDescription> owned(offer);
    const PString text = offer->Encode();
    const std::string directions = MediaCall::Lines(text, "a=sendonly") + MediaCall::Lines(text, "a=recvonly") +
                                   MediaCall::Lines(text, "a=sendrecv") + MediaCall::Lines(text, "a=inactive");
    EXPECT_EQ(directions, c.direction) << c.localHold << c.remoteHold;
  }
}

TEST(SIPMediaAnswer, AnswersOpenedFormatsWithTheOfferedTelephoneEventAndSendsToTheOffer)
{
  MediaCall test;
  const SDPSessionDescription remote = MediaCall::Sdp(AudioOffer);
  test.sip->remoteSDP = remote;
  SDPSessionDescription answer;
  // Answering applies the offer to session 1, whose remote port becomes 40000; the answer lists
  // PCMU and the telephone-event on the far end's 97 rather than this side's 101, and leaves PCMA
  // out.
  ASSERT_TRUE(test.sip->OnSendSDPMediaDescription(remote, SDPMediaDescription::Audio, 1, answer));
  const PString text = answer.Encode();

  PSafePtr<RTP_UDP> session = test.sip->Sessions().GetAt(POrdinalKey(1), ModeReference);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->GetRemoteDataPort(), 40000);
  EXPECT_EQ(MediaCall::Lines(text, "m="), "m=audio " + std::to_string(session->GetLocalDataPort()) + " RTP/AVP 0 97");
  EXPECT_EQ(MediaCall::Lines(text, "a=fmtp"), "a=fmtp:97 0-15");
  EXPECT_EQ(test.sip->GetRFC2833Handler()->GetPayloadType(), 97);
  // Both directions of audio run over the RTP session.
  EXPECT_NE(PSafePtr<TelRTPMediaStream>(test.sip->GetMediaStream(1, true)), nullptr);
  EXPECT_NE(PSafePtr<TelRTPMediaStream>(test.sip->GetMediaStream(1, false)), nullptr);
  // A successful answer does not end the call.
  EXPECT_EQ(test.sip->GetCallEndReason(), TelConnection::NumCallEndReasons);
}

TEST(SIPMediaAnswer, OfferWithoutUsableFormatsEndsTheCall)
{
  struct { const char * media; bool masked; } cases[] = {
    { "m=audio 40000 RTP/AVP 0 8\na=rtpmap:0 PCMU/8000\na=rtpmap:8 PCMA/8000\n", true },
    { "m=audio 40000 RTP/AVP 99\na=rtpmap:99 NOSUCH/8000\n", false },
  };
  for (const auto & c : cases) {
    MediaCall test;
    // Two ways to have nothing usable: the order list is cleared and the mask removes G.711, the
    // only formats offered; or the one codec name offered is unknown. Both fail with
    // EndedByCapabilityExchange.
    if (c.masked) {
      test.endpoint.GetManager().SetMediaFormatOrder(PStringArray());
      test.endpoint.GetManager().SetMediaFormatMask(PStringArray(PString("G.711*")));
    }
    const SDPSessionDescription remote = MediaCall::Sdp(OfferWith(c.media));
    SDPSessionDescription answer;
    EXPECT_FALSE(test.sip->OnSendSDPMediaDescription(remote, SDPMediaDescription::Audio, 1, answer)) << c.media;
    EXPECT_EQ(test.sip->GetCallEndReason(), TelConnection::EndedByCapabilityExchange) << c.media;
  }
}

// An INVITE of the far end with the SDP body.
SIP_PDU * Invite(const std::string & sdp, int cseq)
{
  // Via branch and CSeq carry the number, so a first INVITE (1) and a re-INVITE (2) differ;
  // Content-Length is the byte size of the body.
  const std::string text = "INVITE sip:near@127.0.0.1 SIP/2.0\r\n"
                           "Via: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bK-" + std::to_string(cseq) + "\r\n"
                           "From: <sip:far@127.0.0.1>;tag=far\r\nTo: <sip:near@127.0.0.1>\r\n"
                           "Call-ID: offer-order\r\nCSeq: " + std::to_string(cseq) + " INVITE\r\n"
                           "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
                           "\r\n\r\n" + sdp;
  SIP_PDU * invite = new SIP_PDU;
  invite->SetAutoDelete();
  // The PDU is returned even if parsing fails; the EXPECT only records the failure.
  EXPECT_TRUE(invite->Parse(text.data(), static_cast<PINDEX>(text.size())));
  return invite;
}

// The offer answered: in the call's first INVITE, or in a re-INVITE of an
// established call. What SetConnected answered for a first INVITE, else true.
bool Answer(MediaCall & test, const std::string & offer, bool reinvite)
{
  // First INVITE: SetConnected answers the stored offer into okSDP. Re-INVITE: the first INVITE
  // carries no media line, the phase is set to established by hand, and the offer arrives in a
  // second INVITE through OnReceivedINVITE, whose result shows only in okSDP and the sessions.
  if (!reinvite) {
    test.sip->receivedInvite = Invite(offer, 1);
    return test.sip->SetConnected();
  }
  test.sip->receivedInvite = Invite(OfferWith(""), 1);
  test.sip->SetPhase(TelConnection::EstablishedPhase);
  PSafePtr<SIP_PDU> again(Invite(offer, 2));
  test.sip->OnReceivedINVITE(*again);
  return true;
}

TEST(SIPMediaAnswer, EveryOfferedLineIsAnsweredInTheOffersOrder)
{
  // Video first, audio with a format nobody knows before G.711, then media
  // of no known type and a second audio line: only the first audio line
  // is taken, the others are refused on port 0 with their formats.
  const std::string offer = OfferWith("m=video 40002 RTP/AVP 31\n"
                                      "m=audio 40000 RTP/AVP 99 0\na=rtpmap:99 NOSUCH/8000\n"
                                      "m=application 40004 RTP/AVP 100\n"
                                      "m=audio 40006 RTP/AVP 8 204\n");
  for (bool reinvite : {false, true}) {
    MediaCall test;
    ASSERT_TRUE(Answer(test, offer, reinvite));

    PSafePtr<RTP_UDP> session = test.sip->Sessions().GetAt(POrdinalKey(1), ModeReference);
    ASSERT_NE(session, nullptr) << reinvite;
    // Video 40002 is refused as "m=video 0 RTP/AVP 31"; the first audio line drops the unknown 99
    // and keeps 0 on the local port; the application and second audio lines keep their formats on
    // port 0, four lines in the offer's order.
    EXPECT_EQ(MediaCall::Lines(test.sip->okSDP.Encode(), "m="),
              "m=video 0 RTP/AVP 31|m=audio " + std::to_string(session->GetLocalDataPort()) +
                  " RTP/AVP 0|m=application 0 RTP/AVP 100|m=audio 0 RTP/AVP 8 204")
        << reinvite;
  }
}

// Audio goes to the first line this side can take: not to a line offered
// on port 0, nor to one of another transport; those are refused.
TEST(SIPMediaAnswer, TheFirstUsableAudioLineIsAnsweredAndTheMediaGoesThere)
{
  // Each offer puts an unusable audio line before a usable one on 40000; the expected refused
  // line, '|' included, comes before the answered line.
  const struct { const char * offer; const char * refused; } cases[] = {
    { "m=audio 0 RTP/AVP 0\na=inactive\nm=audio 40000 RTP/AVP 0\n", "m=audio 0 RTP/AVP 0|" },
    { "m=audio 40002 udptl 0\nm=audio 40000 RTP/AVP 0\n", "m=audio 0 udptl 0|" },
  };
  for (const auto & c : cases) {
    MediaCall test;
    test.sip->receivedInvite = Invite(OfferWith(c.offer), 1);
    ASSERT_TRUE(test.sip->SetConnected()) << c.offer;

    PSafePtr<RTP_UDP> session = test.sip->Sessions().GetAt(POrdinalKey(1), ModeReference);
    ASSERT_NE(session, nullptr) << c.offer;
    // Port 40000 shows the media goes to the second line, and both streams open there.
    EXPECT_EQ(session->GetRemoteDataPort(), 40000) << c.offer;
    EXPECT_EQ(MediaCall::Lines(test.sip->okSDP.Encode(), "m="),
              c.refused + ("m=audio " + std::to_string(session->GetLocalDataPort()) + " RTP/AVP 0"))
        << c.offer;
    EXPECT_NE(test.sip->GetMediaStream(1, true), nullptr) << c.offer;
    EXPECT_NE(test.sip->GetMediaStream(1, false), nullptr) << c.offer;
  }
}

// An offer that ends the call is answered by the release alone: no offer of
// this side's takes its place while the release takes the transport down.
TEST(SIPMediaAnswer, AnOfferThatEndsTheCallGetsNoOfferInItsPlace)
{
  const std::string offer = OfferWith("m=audio 40000 RTP/AVP 99\na=rtpmap:99 NOSUCH/8000\n");
  for (bool reinvite : {false, true}) {
    MediaCall test;
    // Only the first-INVITE path reports the failure through SetConnected, since Answer returns
    // true for a re-INVITE; so the end reason, no RTP session and an empty okSDP are checked on
    // both paths.
    const bool connected = Answer(test, offer, reinvite);
    if (!reinvite) {
      EXPECT_FALSE(connected);
    }
    EXPECT_EQ(test.sip->GetCallEndReason(), TelConnection::EndedByCapabilityExchange) << reinvite;
    EXPECT_EQ(test.sip->Sessions().GetSize(), 0) << reinvite;
    EXPECT_TRUE(test.sip->okSDP.GetMediaDescriptions().IsEmpty()) << reinvite;
  }
}

TEST(SIPMediaAnswer, RemoteDirectionDecidesWhichStreamsOpen)
{
  // Directions are the far end's: its recvonly means this side only sends, its sendonly that this
  // side only receives; GetMediaStream with true is checked against receives, with false against
  // sends.
  struct { const char * attribute; bool receives; bool sends; } cases[] = {
    { "a=sendrecv\n", true, true },
    { "a=recvonly\n", false, true },
    { "a=sendonly\n", true, false },
    { "a=inactive\n", false, false },
  };
  for (const auto & c : cases) {
    MediaCall test;
    const SDPSessionDescription remote =
        MediaCall::Sdp(OfferWith(std::string("m=audio 40000 RTP/AVP 0\na=rtpmap:0 PCMU/8000\n") + c.attribute));
    test.sip->remoteSDP = remote;
    SDPSessionDescription answer;
    // The result is not checked: only which streams opened matters, inactive included.
    test.sip->OnSendSDPMediaDescription(remote, SDPMediaDescription::Audio, 1, answer);
    EXPECT_EQ(test.sip->GetMediaStream(1, true) != nullptr, c.receives) << c.attribute;
    EXPECT_EQ(test.sip->GetMediaStream(1, false) != nullptr, c.sends) << c.attribute;
  }
}

TEST(SIPMediaAnswer, AppliedAnswerPointsTheSessionAtTheRemoteSideAndSkipsAbsentMedia)
{
  MediaCall test;
  SDPSessionDescription * offer = nullptr;
  // The offer is built first so that session 1 exists for the answer to be applied to.
  ASSERT_TRUE(test.sip->BuildSDP(offer, test.sip->Sessions(), 1));
  std::unique_ptr<SDPSessionDescription> owned(offer);

  const SDPSessionDescription answer = MediaCall::Sdp(OfferWith("m=audio 41000 RTP/AVP 8\na=rtpmap:8 PCMA/8000\n"));
  test.sip->remoteSDP = answer;
  EXPECT_TRUE(test.sip->OnReceivedAnswerSDP(answer, SDPMediaDescription::Audio, 1));
  // The answer has no video line, so applying it to video returns false without ending the call;
  // audio points session 1 at port 41000, adds PCMA to the formats and opens the sending stream.
  EXPECT_FALSE(test.sip->OnReceivedAnswerSDP(answer, SDPMediaDescription::Video, 2));

  PSafePtr<RTP_UDP> session = test.sip->Sessions().GetAt(POrdinalKey(1), ModeReference);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->GetRemoteDataPort(), 41000);
  EXPECT_NE(test.sip->GetMediaFormats().FindFormat("G.711-ALaw*"), PMaxIndex);
  EXPECT_NE(test.sip->GetMediaStream(1, false), nullptr);
  EXPECT_EQ(test.sip->GetCallEndReason(), TelConnection::NumCallEndReasons);
}

TEST(SIPMediaBypass, OfferCarriesTheOtherLegsAddressAndNoSessionIsMade)
{
  MediaCall test;
  test.other->bypass = true;
  test.other->SetMediaTransportAddress(1, TelTransportAddress("udp$127.0.0.1:7000"));
  test.other->GetRFC2833Handler()->SetPayloadType(96);

  SDPSessionDescription * offer = nullptr;
  ASSERT_TRUE(test.sip->BuildSDP(offer, test.sip->Sessions(), 1));
  std::unique_ptr<SDPSessionDescription> owned(offer);
  const PString text = offer->Encode();
  EXPECT_EQ(MediaCall::Lines(text, "m="), "m=audio 7000 RTP/AVP 0 8 96");
  EXPECT_EQ(MediaCall::Lines(text, "a=fmtp"), "a=fmtp:96 0-15");
  EXPECT_EQ(test.sip->Sessions().GetSize(), 0);

  // Under bypass the SIP leg's stream is a null stream, not an RTP one.
  std::unique_ptr<TelMediaStream> stream(test.sip->CreateMediaStream(GetTelG711uLaw(), 1, true));
  EXPECT_NE(dynamic_cast<TelNullMediaStream *>(stream.get()), nullptr);
}

TEST(SIPMediaAddress, NeedsAnIPTransport)
{
  MediaCall test;
  // The local address takes the transport's IP with the given port; a connection made with no
  // transport gives an empty address.
  EXPECT_EQ(test.sip->GetLocalAddress(5004), TelTransportAddress("udp$127.0.0.1:5004"));

  TestSIPConnection * without = new TestSIPConnection(*test.call, test.endpoint, "no-transport",
                                                      SIPURL("sip:far@127.0.0.1:9"), nullptr);
  EXPECT_TRUE(without->GetLocalAddress(5004).IsEmpty());
}

}  // namespace
}  // namespace media_test
