/*
 * Tests the sending and receiving sides of the RTP media stream against a queue-backed session and
 * a hand-moved clock. A sink stream is opened for each test, and WriteNext feeds it one packet per
 * 20 ms of clock time, reading back from the session's sent list whether the packet went out and
 * with what timestamp. The tests check timestamp adjustment when packets run ahead of or behind
 * the clock, data size limits, pausing, reading through the session, and when a jitter buffer is
 * created.
 */
#include "tel/streams/RTPMediaStream.h"

#include "pbase/runtime/trace_capture.h"
#include "tel/StandardFormats.h"
#include "tel/rtp/RTP_JitterBuffer.h"
#include "tel/rtp/media_clock.h"
#include "tel/rtp/session_double.h"

#include <gtest/gtest.h>

namespace {

// The members are declared clock, session, sink, so each is built after the object it is handed.
class RTPStreamTest : public testing::Test
{
  protected:
    RTPStreamTest()
      : session(clock),
        sink(new TelRTPMediaStream(GetTelG711uLaw(), false, session, 50, 250))
    {
      sink->Open();
    }

    // The sink is closed before it is deleted and before the session and clock it uses are
    // destroyed.
    ~RTPStreamTest() override
    {
      sink->Close();
      delete sink;
    }

    // Writes packet n of a 20 ms stream, its timestamp moved by skew units,
    // 20 ms after the previous one; answers the timestamp sent, or -1.
    long long WriteNext(int skew = 0, int payloadType = 0)
    {
      // The first packet sets the starting point, so the clock only moves before later packets,
      // which keeps packet n at n times 20 ms.
      if (written > 0)
        clock.Forward(20);
      RTP_DataFrame packet = MakeDataFrame(0, 1000 + 160 * written + skew);
      packet.SetPayloadType(payloadType);
      ++written;
      const size_t before = session.sentData.size();
      EXPECT_TRUE(sink->WritePacket(packet));
      // A session list that did not grow means the stream dropped the packet instead of sending
      // it.
      if (session.sentData.size() == before)
        return -1;
      return session.sentData.back().GetTimestamp();
    }

    MediaClock clock;
    QueueSession session;
    TelRTPMediaStream * sink;
    int written = 0;
};

} // namespace

TEST_F(RTPStreamTest, DataSizesAreCappedAndSourcesAskForTheMost)
{
  EXPECT_TRUE(sink->SetDataSize(100));
  EXPECT_EQ(100, sink->GetDataSize());
  EXPECT_TRUE(sink->SetDataSize(2000));
  // A sink is capped at 1444 bytes, while a source reports 1444 whatever size is asked for.
  EXPECT_EQ(1444, sink->GetDataSize());
  EXPECT_FALSE(sink->SetDataSize(0));

  TelRTPMediaStream source(GetTelG711uLaw(), true, session, 50, 250);
  EXPECT_TRUE(source.SetDataSize(100));
  EXPECT_EQ(1444, source.GetDataSize());
  EXPECT_FALSE(source.IsSynchronous());
}

TEST_F(RTPStreamTest, SteadyStreamIsNeverAdjusted)
{
  for (int i = 0; i < 120; ++i)
    ASSERT_EQ(1000 + 160 * i, WriteNext()) << i;
}

TEST_F(RTPStreamTest, RunningAheadDropsOnePacketAndShiftsTheRest)
{
  for (int i = 0; i < 50; ++i)
    WriteNext();
  TraceCapture trace(5);
  // At 8 units per millisecond, a skew of 480 units is 60 ms; this packet is dropped, and each
  // later one is sent 80 units earlier, so packet 51 goes out at 1000 + 8160 + 400 = 9560.
  EXPECT_EQ(-1, WriteNext(480));  // 60 ms ahead
  EXPECT_NE(std::string::npos, trace.Text().find("Adjusting rtp timestamp for -80 time units."));
  EXPECT_NE(std::string::npos, trace.Text().find("TelRTPMediaStream\tDiscarding RTP packet for sending: "));
  EXPECT_EQ(1000 + 160 * 51 + 480 - 80, WriteNext(480));
  EXPECT_EQ(1000 + 160 * 52 + 480 - 80, WriteNext(480));
}

TEST_F(RTPStreamTest, FallingBehindMovesTimestampsOn)
{
  for (int i = 0; i < 50; ++i)
    WriteNext();
  EXPECT_EQ(1000 + 160 * 50 - 480 + 80, WriteNext(-480));
  // 40 ms behind now: within the tolerance.
  EXPECT_EQ(1000 + 160 * 51 - 480 + 80, WriteNext(-480));
}

TEST_F(RTPStreamTest, EarlyInAReferencePeriodNothingMoves)
{
  // A new reference period, then packets within the tolerance: the
  // expected position is still small, which must not read as far behind.
  for (int i = 0; i < 50; ++i)
    WriteNext();
  // 24000 units is 3 s, which the stream takes as the start of a new reference period and sends
  // unchanged.
  EXPECT_EQ(1000 + 160 * 50 + 24000, WriteNext(24000));  // 3 s jump: new period
  for (int i = 51; i < 60; ++i)
    EXPECT_EQ(1000 + 160 * i + 24000 - 160, WriteNext(24000 - 160)) << i;
}

TEST_F(RTPStreamTest, TelephoneEventsCarryTheOffsetAndAreNeverDropped)
{
  for (int i = 0; i < 50; ++i)
    WriteNext();
  EXPECT_EQ(-1, WriteNext(480));
  const int events = GetTelRFC2833().GetPayloadType();
  // The event packet goes out with the same -80 offset as the audio, even though its skew is far
  // larger.
  EXPECT_EQ(1000 + 160 * 51 + 4000 - 80, WriteNext(4000, events));
}

TEST_F(RTPStreamTest, PausedOrEmptyPacketsAreNotSent)
{
  sink->SetPaused(true);
  EXPECT_EQ(-1, WriteNext());
  sink->SetPaused(false);
  RTP_DataFrame empty(0);
  EXPECT_TRUE(sink->WritePacket(empty));
  EXPECT_TRUE(session.sentData.empty());
}

TEST_F(RTPStreamTest, SourceReadsThroughTheSessionAndClosingWakesIt)
{
  TelRTPMediaStream source(GetTelG711uLaw(), true, session, 50, 250);
  ASSERT_TRUE(source.Open());
  session.Deliver(MakeDataFrame(5, 4000));
  RTP_DataFrame frame(0);
  ASSERT_TRUE(source.ReadPacket(frame));
  EXPECT_EQ(4000u, source.GetTimestamp());
  // A sink stream reads nothing back from the session.
  EXPECT_FALSE(sink->ReadPacket(frame));

  TraceCapture trace(3);
  EXPECT_TRUE(source.Close());
  EXPECT_FALSE(source.ReadPacket(frame));
  // Closing a second time returns false.
  EXPECT_FALSE(source.Close());
  EXPECT_NE(std::string::npos, trace.Text().find("Media\tClosing RTP for TelRTPMediaStream-Source-G.711-uLaw-64k"));
}

TEST_F(RTPStreamTest, JitterBufferOnlyForFormatsThatNeedIt)
{
  static const TelMediaFormat unbuffered("Test-Unbuffered", 1, TelMediaFormat::InternalPayloadType, "",
                                         false, 0, 16, 8, 8000);
  TelRTPMediaStream linear(unbuffered, true, session, 50, 250);
  linear.EnableJitterBuffer();
  EXPECT_FALSE(session.HasJitterBuffer());

  TelRTPMediaStream source(GetTelG711uLaw(), true, session, 50, 250);
  source.EnableJitterBuffer();
  ASSERT_TRUE(session.HasJitterBuffer());
  // The 400 units are the 50 ms minimum delay given to the stream at 8 units per millisecond.
  EXPECT_EQ(400u, session.GetJitterBuffer()->GetCurrentJitterTime());
  EXPECT_EQ(0u, source.GetJitterBufferDiscards());
}
