// Initialisation from the settings: codec order, re-register period, the
// outbound proxy, the SIP listener's port, shut-down without a registrar,
// and the trace file.
#include "phone/engine/engine_support.h"

#include "phone/Settings.h"
#include "phone/engine/MyPCSSEndPoint.h"
#include "phone/engine/MySipEndPoint.h"
#include "phone/engine/PhoneApiMessages.h"
#include "tel/call/call_doubles.h"

#include "pbase/core/thread/process.h"
#include "pbase/core/trace.h"
#include "pbase/network/sockets/udpsock.h"

#include <fstream>
#include <memory>
#include <sstream>

using namespace engine_test;

namespace {

// Fixture for start-up from the settings. Each test starts from the empty store that EngineTest
// prepared.
class InitializeTest : public EngineTest
{
  protected:
    // Initialises without an account (nothing is registered).
    void Initialize()
    {
      // Gives initialisation a registrar address while the credentials stay blank, as EngineTest
      // left them.
      SetSetting("SIP", "SipRegistrarAddress", "127.0.0.1:9");
      Run(new InitializeMsg);
      // Run only proves the request was processed. The completion report comes through the GUI
      // queue and is awaited separately.
      ASSERT_TRUE(gui.WaitFor([](const GuiLog & log) { return !log.All<InitializeCompletedMessage>().empty(); }));
    }
};

TEST_F(InitializeTest, CodecOrderFollowsTheBandwidthChoice)
{
  // In a fresh store the low-bandwidth choice is in force: compressed codecs come first and the
  // mask is the single entry "*".
  engine->SetCodecOrder();
  EXPECT_EQ(engine->GetMediaFormatOrder(),
            PString("G.729*|G.723*|GSM*|iLBC*|G.726-32*|G.711*").Split("|"));
  EXPECT_EQ(engine->GetMediaFormatMask(), PString("*").Split("|"));
  SetSetting("Codecs", "UseLowBandwidthCodec", "0");
  // The empty entry between the two bars is dropped, leaving only G.723* and GSM* in the expected
  // mask. Turning the low-bandwidth choice off moves G.711* to the front.
  SetSetting("Codecs", "CodecsDisabled", "G.723*||GSM*");
  engine->SetCodecOrder();
  EXPECT_EQ(engine->GetMediaFormatOrder(),
            PString("G.711*|G.726-32*|G.723*|G.729*|GSM*|iLBC*").Split("|"));
  EXPECT_EQ(engine->GetMediaFormatMask(), PString("G.723*|GSM*").Split("|"));
}

// One case: the text written to the store, and the period in seconds the engine must then report.
struct PeriodCase
{
  const char * setting;
  int seconds;
};

class ReregisterPeriodTest : public InitializeTest, public ::testing::WithParamInterface<PeriodCase>
{
};

TEST_P(ReregisterPeriodTest, IsClampedToFiveToSixMinutes)
{
  SetSetting("SIP", "ReregisterPeriod", GetParam().setting);
  Initialize();
  EXPECT_EQ(engine->GetReregisterPeriod(), GetParam().seconds);
}

// The expected values are consistent with dividing by 1000 and clamping to 5..360. For example,
// 1000 gives 1 and is raised to 5, 7999 gives 7 by truncation, 999999 is capped at 360, and -3000
// is raised to 5.
INSTANTIATE_TEST_SUITE_P(Periods, ReregisterPeriodTest,
                         ::testing::Values(PeriodCase{ "1000", 5 }, PeriodCase{ "999999", 360 },
                                           PeriodCase{ "7999", 7 }, PeriodCase{ "-3000", 5 }));

TEST_F(InitializeTest, BuildsBothEndpointsAndTheRoutes)
{
  SetSetting("Audio", "SoundBuffersDepth", "5");
  SetSetting("SIP", "UserAgent", "TestAgent");
  SetSetting("SIP", "SipProxyAddress", "127.0.0.1");
  SetSetting("SIP", "SipProxyPort", "5080");
  Initialize();
  ASSERT_NE(engine->GetSipEndPoint(), nullptr);
  ASSERT_NE(engine->GetPCSSEndPoint(), nullptr);
  EXPECT_EQ(engine->GetPCSSEndPoint()->GetSoundChannelBufferDepth(), 5u);
  EXPECT_EQ(engine->GetPCSSEndPoint()->GetSoundChannelPlayDevice(), TestSound::SpeakerA);
  EXPECT_EQ(engine->GetSipEndPoint()->GetUserAgent(), "TestAgent");
  // One registrar: the proxy is the settings' with the proxy port.
  EXPECT_EQ(engine->GetSipEndPoint()->GetProxy().GetHostAddress(), "udp$127.0.0.1:5080");
  // The routes send each endpoint's traffic to the other one and keep the dialled part, so pc:1001
  // goes to sip:1001.
  EXPECT_EQ(engine->SearchRouteTable("pc", "1001"), "sip:1001");
  EXPECT_EQ(engine->SearchRouteTable("sip", "1000"), "pc:1000");
  EXPECT_EQ(engine->listenerErrors.load(), 0);
  EXPECT_TRUE(engine->GetSipEndPoint()->HasListener());
  // No account: the window is told to log on.
  gui.Drain();
  EXPECT_EQ(gui.RegistrationStates(), (std::vector<std::string>{ "0/701" }));
}

TEST_F(InitializeTest, ListenerMovesPastTakenPorts)
{
  // Holds 5060 to 5062 on loopback exclusively for the whole test, so the listener has to settle
  // on 5063 or higher.
  std::vector<std::unique_ptr<PUDPSocket>> taken;
  for (WORD port = 5060; port <= 5062; ++port) {
    taken.emplace_back(new PUDPSocket);
    taken.back()->Listen(PIPSocket::Address("127.0.0.1"), 5, port, PSocket::AddressIsExclusive);
  }
  Initialize();
  const std::vector<TelTransportAddress> listeners = engine->GetSipEndPoint()->GetListenerAddresses();
  ASSERT_FALSE(listeners.empty());
  PIPSocket::Address ip;
  WORD port = 0;
  ASSERT_TRUE(listeners[0].GetIpAndPort(ip, port));
  EXPECT_GE(port, 5063);
}

TEST_F(InitializeTest, ShutDownEndsTheRequestThread)
{
  Initialize();
  ASSERT_TRUE(ShutDownEngine());
  gui.Drain();
  // Shut-down leaves exactly one call-state report, which is idle, and releases both endpoints.
  EXPECT_EQ(gui.CallStates(), (std::vector<int>{ MyTelManager::CallIdle }));
  EXPECT_EQ(engine->GetSipEndPoint(), nullptr);
  EXPECT_EQ(engine->GetPCSSEndPoint(), nullptr);
}

TEST_F(InitializeTest, TraceFileIsEmptiedOrAppended)
{
  // Saves the process-wide trace level, which ApplyTraceSettings changes, so that it can be
  // restored at the end.
  const unsigned level = PTrace::GetLevel();
  const PString path = PProcess::Current().GetFile().GetDirectory() + "engine-trace-file.txt";
  {
    // Seeds the file so the two passes can tell appending (old text still at offset 0) from
    // truncating (old text gone).
    std::ofstream old(static_cast<const char *>(path));
    old << "earlier run\n";
  }
  auto contents = [&] {
    std::ifstream file(static_cast<const char *>(path));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  };

  SetSetting("Trace", "TraceFile", path);
  SetSetting("Trace", "TraceAppendToFile", "1");
  // Tracing starts with appending on, and is then switched off before the file is read. The header
  // containing " Version " must follow the seeded line.
  ASSERT_TRUE(engine->ApplyTraceSettings());
  SetSetting("Trace", "TraceEnable", "0");
  engine->ApplyTraceSettings();
  EXPECT_EQ(contents().find("earlier run"), 0u);
  EXPECT_NE(contents().find(" Version "), std::string::npos);

  SetSetting("Trace", "TraceEnable", "1");
  // The second pass turns appending off, so the seeded line must be gone while a new header is
  // present.
  SetSetting("Trace", "TraceAppendToFile", "0");
  engine->ApplyTraceSettings();
  SetSetting("Trace", "TraceEnable", "0");
  engine->ApplyTraceSettings();
  EXPECT_EQ(contents().find("earlier run"), std::string::npos);
  EXPECT_NE(contents().find(" Version "), std::string::npos);
  PTrace::SetLevel(level);
}

} // namespace
