#include "tel/rtp/RTP_JitterBuffer.h"

#include "common/wait_until.h"
#include "pbase/runtime/trace_capture.h"
#include "tel/rtp/media_clock.h"
#include "tel/rtp/session_double.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A session with a jitter buffer of 40 to 200 ms at 8 units per millisecond.
class JitterTest : public testing::Test
{
  protected:
    JitterTest() : session(clock) { }

    void SetUp() override { Make(320, 1600); }

    void Make(unsigned minimum, unsigned maximum)
    {
      session.SetJitterBufferSize(minimum, maximum, 8);
      buffer = session.GetJitterBuffer();
    }

    // Hands the frames to the buffer's thread and waits until it holds all
    // those not taken (a depth of -2: only until the thread has read them).
    void Deliver(const std::vector<RTP_DataFrame> & frames, int depth = -1)
    {
      for (const RTP_DataFrame & frame : frames)
        session.Deliver(frame);
      sent += frames.size();
      ASSERT_TRUE(session.WaitDelivered(sent));
      if (depth == -2)
        return;
      if (depth < 0)
        depth = static_cast<int>(sent - taken);
      ASSERT_TRUE(WaitUntil([&] { return buffer->GetCurrentDepth() == depth; }));
    }

    // The next frame handed out: its timestamp, or -1 for an empty frame.
    long long Next(DWORD timestamp = 0)
    {
      RTP_DataFrame frame(0);
      EXPECT_TRUE(session.ReadBufferedData(timestamp, frame));
      if (frame.GetPayloadSize() == 0)
        return -1;
      ++taken;
      lastSequence = frame.GetSequenceNumber();
      lastMarker = frame.GetMarker();
      return frame.GetTimestamp();
    }

    MediaClock clock;
    QueueSession session;
    RTP_JitterBuffer * buffer = nullptr;
    size_t sent = 0;
    size_t taken = 0;
    WORD lastSequence = 0;
    bool lastMarker = false;
};

} // namespace

TEST_F(JitterTest, PoolAndDelaysFromTheSettings)
{
  EXPECT_EQ(41, buffer->GetBufferSize());
  EXPECT_EQ(320u, buffer->GetCurrentJitterTime());
  EXPECT_EQ(320u, buffer->GetTargetJitterTime());
  EXPECT_EQ(-1, Next());  // empty
}

TEST_F(JitterTest, PreBuffersHalfTheDelayThenHandsOutInTimestampOrder)
{
  Deliver({ MakeDataFrame(3, 480), MakeDataFrame(1, 160), MakeDataFrame(2, 320) });
  EXPECT_EQ(-1, Next(160));
  clock.Forward(19);
  EXPECT_EQ(-1, Next(160));
  clock.Forward(1);  // 20 ms: half of 40
  EXPECT_EQ(160, Next(160));
  EXPECT_EQ(320, Next(320));
  EXPECT_EQ(480, Next(480));
  EXPECT_EQ(-1, Next(640));
}

TEST_F(JitterTest, EqualTimestampsComeOutInSequenceOrder)
{
  Deliver({ MakeDataFrame(8, 160), MakeDataFrame(7, 160), MakeDataFrame(6, 0) });
  clock.Forward(20);
  const WORD expected[] = { 6, 7, 8 };
  for (WORD sequence : expected) {
    ASSERT_NE(-1, Next(160));
    EXPECT_EQ(sequence, lastSequence);
  }
}

TEST_F(JitterTest, TenMarkerBitsInARowSwitchMarkersOff)
{
  std::vector<RTP_DataFrame> frames;
  for (WORD i = 0; i < 12; ++i)
    frames.push_back(MakeDataFrame(i, 10 * (i + 1), true));  // all within the delay
  Deliver(frames);
  clock.Forward(40);
  for (int i = 0; i < 12; ++i) {
    ASSERT_NE(-1, Next(10 * (i + 1))) << i;
    EXPECT_EQ(i < 10, lastMarker) << i;
  }
}

// Two entries beyond the first: room for three frames.
class SmallJitterTest : public JitterTest
{
  protected:
    void SetUp() override { Make(40, 40); }
};

TEST_F(SmallJitterTest, FullBufferSacrificesTheOldestAndDropsAllAfterTwentyOverruns)
{
  EXPECT_EQ(2, buffer->GetBufferSize());

  // Once full, the thread frees an entry before each read: the oldest.
  std::vector<RTP_DataFrame> frames;
  for (WORD i = 0; i < 5; ++i)
    frames.push_back(MakeDataFrame(i, 160 * (i + 1)));
  Deliver(frames, -2);
  EXPECT_TRUE(WaitUntil([&] { return session.GetJitterBufferDiscards() == 3; }));
  EXPECT_EQ(2, buffer->GetCurrentDepth());

  // 18 more make 21 overruns in a row: the whole buffer goes.
  frames.clear();
  for (WORD i = 5; i < 23; ++i)
    frames.push_back(MakeDataFrame(i, 160 * (i + 1)));
  Deliver(frames, -2);
  EXPECT_TRUE(WaitUntil([&] { return session.GetJitterBufferDiscards() == 21; }));
  EXPECT_EQ(0, buffer->GetCurrentDepth());
}

TEST_F(JitterTest, LateFramesBeyondTheMaximumAreThrownAway)
{
  Deliver({ MakeDataFrame(1, 160) });
  clock.Forward(20);
  EXPECT_EQ(160, Next(160));
  // The newest is 2000 units ahead of the oldest: more than the maximum.
  Deliver({ MakeDataFrame(2, 320), MakeDataFrame(3, 480), MakeDataFrame(4, 2480) });
  EXPECT_EQ(2480, Next(320));
  EXPECT_EQ(2u, session.GetJitterBufferDiscards());
  EXPECT_EQ(1600u, buffer->GetCurrentJitterTime());
}

TEST_F(JitterTest, ReaderGetsFalseOnceTheThreadEnded)
{
  session.Close(true);
  ASSERT_TRUE(buffer->WaitForTermination(PTimeInterval(10000)));
  RTP_DataFrame frame(0);
  EXPECT_FALSE(session.ReadBufferedData(0, frame));

  // New delays restart it.
  session.Reopen(true);
  Make(320, 800);
  Deliver({ MakeDataFrame(1, 160) });
  clock.Forward(20);
  EXPECT_EQ(160, Next(160));
}

// A buffer of 20 to 200 ms.
class AdaptingJitterTest : public JitterTest
{
  protected:
    void SetUp() override { Make(160, 1600); }
};

TEST_F(AdaptingJitterTest, DelayGrowsWithABacklogAndTheTargetShrinksAfterACalmPeriod)
{
  Deliver({ MakeDataFrame(0, 160) });
  clock.Forward(10);
  ASSERT_EQ(160, Next(160));

  // A backlog of 800 units behind the newest frame: the delay follows it.
  std::vector<RTP_DataFrame> backlog;
  for (WORD i = 1; i <= 6; ++i)
    backlog.push_back(MakeDataFrame(i, 160 * (i + 1)));
  Deliver(backlog);
  TraceCapture trace(3);
  ASSERT_EQ(320, Next(320));
  EXPECT_EQ(800u, buffer->GetCurrentJitterTime());
  EXPECT_EQ(800u, buffer->GetTargetJitterTime());
  EXPECT_NE(std::string::npos, trace.Text().find("RTP\tJitter buffer size increased to 800 (100ms)"));

  // Then a steady stream for more than five seconds: the largest doubled
  // jitter seen was 320, so the target drops to 400 (half of 800).
  DWORD timestamp = 1120;
  for (WORD i = 7; i < 7 + 260; ++i) {
    clock.Forward(20);
    timestamp += 160;
    Deliver({ MakeDataFrame(i, timestamp) });
    ASSERT_NE(-1, Next(timestamp - 640)) << i;
  }
  EXPECT_EQ(400u, buffer->GetTargetJitterTime());
  EXPECT_NE(std::string::npos, trace.Text().find("RTP\tJitter buffer target size decreased to 400 (50ms)"));
  // The delay follows the target down at the next hand-out, no lower than
  // the spread of the frames buffered then.
  EXPECT_EQ(800u, buffer->GetCurrentJitterTime());
  clock.Forward(20);
  const unsigned spread = 160 * (buffer->GetCurrentDepth() - 1);
  ASSERT_LT(spread, 800u);
  ASSERT_NE(-1, Next(timestamp));
  EXPECT_EQ(std::max(400u, spread), buffer->GetCurrentJitterTime());
}

TEST_F(JitterTest, TelephoneEventsComeOutOnArrivalAndOutliveLateAudio)
{
  const int eventType = 101;
  session.SetEventPayloadType(eventType);
  Deliver({ MakeDataFrame(1, 160) });
  clock.Forward(20);
  EXPECT_EQ(160, Next(160));

  // Every packet of an event carries its start timestamp; the audio after it
  // runs beyond the maximum delay, so that audio of the event's time is late.
  std::vector<RTP_DataFrame> frames;
  for (WORD sequence = 2; sequence <= 4; ++sequence) {
    frames.push_back(MakeDataFrame(sequence, 320, sequence == 2, 4));
    frames.back().SetPayloadType(eventType);
  }
  frames.push_back(MakeDataFrame(5, 480));
  frames.push_back(MakeDataFrame(6, 2480));
  Deliver(frames);
  for (WORD sequence = 2; sequence <= 4; ++sequence) {
    EXPECT_EQ(320, Next(480));
    EXPECT_EQ(sequence, lastSequence);
  }
  EXPECT_EQ(0u, session.GetJitterBufferDiscards());
  EXPECT_EQ(2480, Next(480));
  EXPECT_EQ(1u, session.GetJitterBufferDiscards());
}
