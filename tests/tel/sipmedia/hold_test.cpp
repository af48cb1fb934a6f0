// Hold and retrieve by re-INVITE, transfer by REFER, forward, and DTMF by
// RFC 2833 or INFO, seen by a raw UDP peer of the SIP leg.
#include "tel/sipendpoint/endpoint_support.h"
#include "tel/sipmedia/media_fixture.h"

#include <gtest/gtest.h>

#include <future>

namespace media_test {
namespace {

using endpoint_test::Header;
using endpoint_test::Response;
using endpoint_test::UdpPeer;

// The requests of the method among what the peer receives, that many
// expected. The clock does not move, so nothing is sent again.
std::vector<std::string> Requests(UdpPeer & peer, const std::string & method, size_t expected)
{
  // Only messages beginning with the method name and a space are kept, so responses, which begin
  // with SIP/2.0, and other methods are dropped.
  std::vector<std::string> requests;
  for (const std::string & message : peer.ReceiveAll(expected)) {
    if (message.compare(0, method.size() + 1, method + " ") == 0)
      requests.push_back(message);
  }
  return requests;
}

std::string Body(const std::string & message)
{
  // The body starts after the first empty line, CR LF CR LF, hence the +4; a message without one
  // gives an empty body.
  const size_t blank = message.find("\r\n\r\n");
  return blank == std::string::npos ? std::string() : message.substr(blank + 4);
}

TEST(SIPHold, EachHoldAndRetrieveSendsOneReInviteDeclaringTheDirection)
{
  UdpPeer peer;
  MediaCall test(peer.Port());

  // Retrieving a call that is not held must send nothing: with 0 expected, no INVITE may be among
  // what arrived.
  test.sip->RetrieveConnection();
  EXPECT_TRUE(Requests(peer, "INVITE", 0).empty());

  test.sip->HoldConnection();
  test.sip->HoldConnection();
  // The second hold finds the call already held, so exactly one re-INVITE, with a=sendonly, must
  // reach the peer.
  std::vector<std::string> invites = Requests(peer, "INVITE", 1);
  ASSERT_EQ(invites.size(), 1u);
  EXPECT_NE(Body(invites[0]).find("a=sendonly"), std::string::npos) << invites[0];
  EXPECT_TRUE(test.sip->IsConnectionOnHold());

  test.sip->RetrieveConnection();
  invites = Requests(peer, "INVITE", 1);
  ASSERT_EQ(invites.size(), 1u);
  // Retrieving declares neither one-way direction.
  EXPECT_EQ(Body(invites[0]).find("a=sendonly"), std::string::npos) << invites[0];
  EXPECT_EQ(Body(invites[0]).find("a=recvonly"), std::string::npos) << invites[0];
  EXPECT_FALSE(test.sip->IsConnectionOnHold());
}

TEST(SIPHold, RemoteHoldComesFirstInTheDeclaredDirection)
{
  UdpPeer peer;
  MediaCall test(peer.Port());
  // Held by the far end only, the connection already counts as on hold, and a local hold then
  // offers a=recvonly rather than a=sendonly.
  test.sip->remoteHold = 1;
  EXPECT_TRUE(test.sip->IsConnectionOnHold());
  test.sip->HoldConnection();
  const std::vector<std::string> invites = Requests(peer, "INVITE", 1);
  ASSERT_EQ(invites.size(), 1u);
  EXPECT_NE(Body(invites[0]).find("a=recvonly"), std::string::npos) << invites[0];
}

TEST(SIPTransfer, OneReferAtATime)
{
  UdpPeer peer;
  MediaCall test(peer.Port());
  EXPECT_TRUE(test.sip->TransferConnection("sip:third@127.0.0.1"));
  // The first REFER is never answered, so a second transfer is refused while it is outstanding and
  // only one REFER goes out.
  EXPECT_FALSE(test.sip->TransferConnection("sip:fourth@127.0.0.1"));
  const std::vector<std::string> refers = Requests(peer, "REFER", 1);
  ASSERT_EQ(refers.size(), 1u);
  EXPECT_NE(Header(refers[0], "Refer-To").find("sip:third@127.0.0.1"), std::string::npos) << refers[0];
}

TEST(SIPForward, EndsTheCallTowardsTheParty)
{
  MediaCall test;
  // An empty party is refused and leaves the call running; NumCallEndReasons is what
  // GetCallEndReason gives while no reason is set.
  EXPECT_FALSE(test.sip->ForwardCall(PString()));
  EXPECT_EQ(test.sip->GetCallEndReason(), TelConnection::NumCallEndReasons);
  EXPECT_TRUE(test.sip->ForwardCall("sip:elsewhere@127.0.0.1"));
  EXPECT_EQ(test.sip->GetCallEndReason(), TelConnection::EndedByCallForwarded);
}

TEST(SIPUserInput, ModesOtherThanStringAndToneGoAsTelephoneEvents)
{
  MediaCall test;
  // Each pair is a mode set and the mode really used: Q.931, separate RFC 2833 and the protocol
  // default all become RFC 2833.
  struct { TelConnection::SendUserInputModes mode; TelConnection::SendUserInputModes real; } cases[] = {
    { TelConnection::SendUserInputAsQ931, TelConnection::SendUserInputAsRFC2833 },
    { TelConnection::SendUserInputAsString, TelConnection::SendUserInputAsString },
    { TelConnection::SendUserInputAsTone, TelConnection::SendUserInputAsTone },
    { TelConnection::SendUserInputAsRFC2833, TelConnection::SendUserInputAsRFC2833 },
    { TelConnection::SendUserInputAsSeparateRFC2833, TelConnection::SendUserInputAsRFC2833 },
    { TelConnection::SendUserInputAsProtocolDefault, TelConnection::SendUserInputAsRFC2833 },
  };
  for (const auto & c : cases) {
    test.sip->SetSendUserInputMode(c.mode);
    EXPECT_EQ(test.sip->GetRealSendUserInputMode(), c.real) << c.mode;
  }
}

TEST(SIPUserInput, InfoCarriesTheToneAsDtmfRelayOrAsTheCharacter)
{
  struct { TelConnection::SendUserInputModes mode; char tone; unsigned duration; const char * type; const char * body; }
  cases[] = {
    { TelConnection::SendUserInputAsTone, '5', 160, "application/dtmf-relay", "Signal=5\r\nDuration=160\r\n" },
    { TelConnection::SendUserInputAsString, '#', 100, "application/dtmf", "#" },
  };
  for (const auto & c : cases) {
    UdpPeer peer;
    MediaCall test(peer.Port());
    test.sip->SetSendUserInputMode(c.mode);
    // SendUserInputTone waits for the answer to its INFO, so it runs on its own thread while this
    // one reads and answers the INFO; the std::async future waits in its destructor, so test and c
    // outlive the sender even when an assertion returns early.
    std::future<bool> sent = std::async(std::launch::async, [&] { return test.sip->SendUserInputTone(c.tone, c.duration); });
    const std::vector<std::string> infos = Requests(peer, "INFO", 1);
    if (infos.size() != 1)
      test.clock.RunOnItsOwn();   // the request times out and the sender returns
    ASSERT_EQ(infos.size(), 1u) << c.type;
    EXPECT_EQ(Header(infos[0], "Content-Type"), c.type);
    EXPECT_EQ(Body(infos[0]), c.body);
    // A 200 sent to the port in the INFO's Via lets the sender return true.
    peer.Send(Response(infos[0], 200), endpoint_test::ViaPort(infos[0]));
    ASSERT_EQ(sent.wait_for(WaitLimit), std::future_status::ready) << c.type;
    EXPECT_TRUE(sent.get()) << c.type;
  }
}

}  // namespace
}  // namespace media_test
