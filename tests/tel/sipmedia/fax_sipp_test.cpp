// Fax offered by a real peer: sipp answers the call the SIP leg makes, then
// offers T.38 over UDP beside the audio in a re-INVITE. This side has no fax
// format, so the image line is refused on port 0 and the audio goes on over
// a live RTP/AVP line.
#include "tel/sipmedia/media_fixture.h"
#include "tel/sipendpoint/endpoint_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace media_test {
namespace {

using endpoint_test::FreeUdpPort;
using endpoint_test::Sipp;

// The text after "<label>: " on its line of the sipp log, or empty.
std::string Logged(const std::string & log, const std::string & label)
{
  const size_t at = log.find(label + ": ");
  if (at == std::string::npos)
    return std::string();
  const size_t begin = at + label.size() + 2;
  return log.substr(begin, log.find_first_of("\r\n", begin) - begin);
}

TEST(SIPFaxOffer, AReInviteOfferingFaxBesideAudioKeepsTheAudioAndRefusesTheImageLine)
{
  const WORD sippPort = FreeUdpPort();
  Sipp sipp("-sf " + Sipp::Scenario("call_reinvite_fax.xml") + " -p " + std::to_string(sippPort) +
            " -m 1 -timeout 20 -timeout_error -trace_logs -log_file answer.log -key audio_port " +
            std::to_string(FreeUdpPort()) + " -key fax_port " + std::to_string(FreeUdpPort()));
  ASSERT_TRUE(endpoint_test::WaitForUdpPort(sippPort)) << sipp.Output();

  MediaCall test(sippPort);
  ASSERT_TRUE(test.sip->SetUpConnection());
  ASSERT_EQ(sipp.Wait(), 0) << sipp.Output();
  EXPECT_TRUE(WaitUntil([&] { return test.sip->GetPhase() == TelConnection::ReleasedPhase; }));
  EXPECT_EQ(test.sip->GetCallEndReason(), TelConnection::EndedByRemoteUser);

  // The answer as it went on the wire.
  const std::string log = sipp.File("answer.log");
  const std::string audio = Logged(log, "audio");
  const std::string image = Logged(log, "image");
  ASSERT_EQ(audio.rfind("m=audio ", 0), 0u) << log;
  EXPECT_GT(std::atoi(audio.c_str() + 8), 0) << audio;
  EXPECT_EQ(audio.substr(audio.find(' ', 8)), " RTP/AVP 0") << audio;
  EXPECT_EQ(image, "m=image 0 udptl t38") << log;
}

}  // namespace
}  // namespace media_test
