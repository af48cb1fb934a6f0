// A call through the devices Wine makes of the test run's PulseAudio server:
// one local leg plays into the null sink and records its monitor, so what the
// other leg's microphone says goes out through the real loudspeaker, comes
// back in through the real microphone and reaches the other leg's speaker.
#include "tel/call/call_doubles.h"

#include "common/wait_until.h"
#include "tel/rtp/tone_analysis.h"

#include <gtest/gtest.h>

namespace {

const char Sink[] = "Null Output";
const char Monitor[] = "Monitor of Null Output";

TEST(RealSoundDevices, CarryALocalCallAroundTheNullSink)
{
  TestSound::SetMicSilent(false);
  TestSound::ClearPlayed();
  TestManager manager;
  // No echo cancelling: here the echo is the signal.
  manager.SetEchoCancelParams(TelEchoCanceler::Params(TelEchoCanceler::NoCancelation));
  TestPCSSEndPoint * real = new TestPCSSEndPoint(manager, "pc");
  TestPCSSEndPoint * test = new TestPCSSEndPoint(manager, "pc2");
  ASSERT_TRUE(real->SetSoundChannelPlayDevice(Sink));
  ASSERT_TRUE(real->SetSoundChannelRecordDevice(Monitor));

  PString token;
  TelConnection::CallEndReason reason;
  ASSERT_TRUE(manager.SetUpCall("pc:*", PString("pc2:") + TestSound::SpeakerB + "\t" + TestSound::MicB,
                                token, reason));
  std::string incoming;
  {
    std::lock_guard<std::mutex> lock(test->mutex);
    incoming = test->lastIncomingToken;
  }
  test->AcceptIncomingConnection(incoming.c_str());
  ASSERT_TRUE(manager.IsCallEstablished(token));

  const double tone = TestSound::MicFrequency(TestSound::MicB);
  const std::vector<short> around = WaitForSecondOfTone([] { return TestSound::Played(TestSound::SpeakerB); }, tone, 0);
  EXPECT_GT(ToneShare(around, tone), 0.5);

  EXPECT_TRUE(manager.ClearCallSynchronous(token, TelConnection::EndedByLocalUser));
  EXPECT_EQ(manager.GetActiveCallCount(), 0);
}

}  // namespace
