/*
 * Checks EngineSetupLink over a real MyTelManager built on a fresh message queue, with no end
 * points added. One test confirms that queries answer empty or zero and that setters return when
 * there is nothing to reach; the other applies codec order and echo-canceller values on this
 * thread while another thread reads them, counting any read that mixes two writes.
 */
#include "setup/setup_test_support.h"

#include "gui/EngineSetupLink.h"
#include "phone/Settings.h"
#include "phone/engine/MyTelManager.h"

#include "pbaseex/MsgQueue/msgqueue.h"

#include <atomic>
#include <thread>

namespace {

using EngineSetupLinkTest = SettingsTest;

} // namespace

TEST_F(EngineSetupLinkTest, AnEngineWithoutEndPointsIsAskedNothing)
{
  PMsgQueue gui;
  MyTelManager engine(gui);
  EngineSetupLink link(engine);
  EXPECT_FALSE(link.HasSipEndPoint());
  EXPECT_FALSE(link.HasSoundEndPoint());
  EXPECT_EQ(0u, link.CountRegistrations());
  EXPECT_EQ("", std::string(link.GetCurrentDevice(true)));
  EXPECT_EQ("", std::string(link.GetTraceFilePath()));
  // With no SIP end point these setters must return without reaching anything.
  link.SetProxy("127.0.0.1", "a", "b");
  link.OpenTunnel("127.0.0.1", 443);
  link.SetSendUserInputMode(2);
}

TEST_F(EngineSetupLinkTest, CodecOrderAndEchoCancellerChangeWhileCallsReadThem)
{
  // The GUI thread applies pages while call set-up on other threads reads
  // the same settings.
  PMsgQueue gui;
  MyTelManager engine(gui);
  EngineSetupLink link(engine);
  Settings & store = *Settings::Instance();
  link.SetCodecOrder();
  link.SetEchoCancelParams(0, 0, 60);
  std::atomic<bool> stop{ false };
  std::atomic<unsigned> oddReads{ 0 };
  std::thread calls([&] {
    while (!stop) {
      const PStringArray order = engine.GetMediaFormatOrder();
      const TelEchoCanceler::Params echo = engine.GetEchoCancelParams();
      // Each write below keeps six codec names and a maximum exactly 60 above the minimum, so any
      // other read means the reader saw a half-applied change.
      if (order.GetSize() != 6 || echo.m_maxBufferTime != echo.m_minBufferTime + 60)
        ++oddReads;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    store.SetUseLowBandwidthCodec(i % 2 == 0);
    link.SetCodecOrder();
    link.SetEchoCancelParams(i % 2, i, i + 60);
  }
  stop = true;
  calls.join();
  EXPECT_EQ(0u, oddReads.load());
  // The last pass, i = 1999, turns low bandwidth off, so the high-bandwidth order starts with
  // G.711* and the minimum is 1999.
  EXPECT_EQ("G.711*", std::string(engine.GetMediaFormatOrder()[0]));
  EXPECT_EQ(1999, engine.GetEchoCancelParams().m_minBufferTime);
}
