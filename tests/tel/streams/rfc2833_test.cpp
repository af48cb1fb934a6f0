/*
 * Tests TelRFC2833Proto in both directions, using a MediaClock that the tests move by hand.
 * Incoming frames go through a TelMediaPatch filter built from the receive handler, and EventLog
 * records each start and end it reports. Outgoing frames are 160-byte audio frames passed to the
 * transmit handler. The handler may rewrite them into event packets while a tone requested by
 * SendTone is due.
 */
#include "tel/filters/rfc2833.h"

#include "pbase/runtime/trace_capture.h"
#include "tel/StandardFormats.h"
#include "tel/rtp/ByteOrder.h"
#include "tel/rtp/media_clock.h"
#include "tel/streams/MediaPatch.h"
#include "tel/streams/stream_doubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The payload type given to the protocol and carried by every event packet the tests build or
// check.
const int EventType = 101;

// Keeps the reports of received events: "5+" for a start, "5-400@1234" for
// an end with its duration and timestamp.
class EventLog : public PObject
{
  public:
    PDECLARE_NOTIFIER(TelRFC2833Info, EventLog, OnEvent)
    {
      // A start is reported with duration and timestamp both 0, and any other report is taken as
      // an end.
      if (notifier.GetDuration() == 0 && notifier.GetTimestamp() == 0)
        reports.push_back(std::string(1, notifier.GetTone()) + "+");
      else
        reports.push_back(std::string(1, notifier.GetTone()) + "-" + std::to_string(notifier.GetDuration()) +
                          "@" + std::to_string(notifier.GetTimestamp()));
    }

    std::vector<std::string> reports;
};

// The payload holds the code byte, then the end flag in bit 0x80 of the second byte with a fixed
// 10 in the rest, then a big-endian duration. A size below 4 leaves the later fields out, giving a
// short packet.
RTP_DataFrame EventPacket(BYTE code, bool end, WORD duration, DWORD timestamp, PINDEX size = 4)
{
  RTP_DataFrame frame(size);
  frame.SetPayloadType(EventType);
  frame.SetTimestamp(timestamp);
  BYTE * payload = frame.GetPayloadPtr();
  if (size >= 1)
    payload[0] = code;
  if (size >= 2)
    payload[1] = static_cast<BYTE>((end ? 0x80 : 0) | 10);
  if (size >= 4)
    WriteBigEndian16(payload + 2, duration);
  return frame;
}

class RFC2833Test : public testing::Test
{
  protected:
    // Members are built in declaration order, so clock and events exist before proto takes the
    // notifier and the clock.
    RFC2833Test()
      : events(new EventLog),
        proto(PNotifier(new EventLog::OnEvent_PNotifier(events.get())), clock)
    {
      proto.SetPayloadType(EventType);
      source = Shared(new CountingSourceStream(GetTelG711uLaw()));
      patch = Shared(new TelMediaPatch(*source));
      // G.711 uLaw frames filtered through the patch pass the receive handler.
      patch->AddFilter(proto.GetReceiveHandler(), GetTelG711uLaw());
    }

    // The patch is closed before the members are destroyed.
    ~RFC2833Test() override { patch->Close(); }

    // True when the frame went on to the audio path.
    bool Receive(RTP_DataFrame frame) { return patch->FilterFrame(frame, GetTelG711uLaw()); }

    // One outgoing encoded frame through the transmit handler.
    RTP_DataFrame Transmit(DWORD timestamp)
    {
      RTP_DataFrame frame(160);
      frame.SetPayloadType(0);
      frame.SetTimestamp(timestamp);
      proto.GetTransmitHandler()(frame, 0);
      return frame;
    }

    static bool IsEvent(const RTP_DataFrame & frame) { return frame.GetPayloadType() == EventType; }
    static BYTE Code(const RTP_DataFrame & frame) { return frame.GetPayloadPtr()[0]; }
    static bool End(const RTP_DataFrame & frame) { return (frame.GetPayloadPtr()[1] & 0x80) != 0; }
    static WORD Duration(const RTP_DataFrame & frame) { return ReadBigEndian16(frame.GetPayloadPtr() + 2); }

    MediaClock clock;
    std::unique_ptr<EventLog> events;
    TelRFC2833Proto proto;
    PSafePtr<CountingSourceStream> source;
    PSafePtr<TelMediaPatch> patch;
};

} // namespace

TEST_F(RFC2833Test, EventPacketsAreReportedAndKeptFromTheAudio)
{
  const WORD durations[] = { 0, 160, 320, 480 };
  for (WORD duration : durations)
    EXPECT_FALSE(Receive(EventPacket(5, false, duration, 8000)));
  EXPECT_FALSE(Receive(EventPacket(5, true, 640, 8000)));
  EXPECT_EQ((std::vector<std::string>{ "5+", "5-640@8000" }), events->reports);

  // The end repeated: a duplicate, no second report.
  TraceCapture trace(3);
  // The same end packet again is traced at level 3 as a duplicate and is not reported.
  EXPECT_FALSE(Receive(EventPacket(5, true, 640, 8000)));
  EXPECT_EQ(2u, events->reports.size());
  EXPECT_NE(std::string::npos, trace.Text().find("RFC2833\tIgnoring duplicate packet."));

  // Audio, short packets and unknown events go on.
  RTP_DataFrame audio(160);
  audio.SetPayloadType(0);
  EXPECT_TRUE(Receive(audio));
  // A 3-byte event packet is too short and code 17 is not a known event, so both pass on like
  // audio.
  EXPECT_TRUE(Receive(EventPacket(5, false, 0, 9000, 3)));
  EXPECT_TRUE(Receive(EventPacket(17, false, 0, 9000)));
  EXPECT_EQ(2u, events->reports.size());
}

TEST_F(RFC2833Test, LostEndPacketEndsTheEventAfterTheTimeOut)
{
  // Code 11 is reported as '#'. The end comes when the clock reaches 250 ms, 150 ms after the last
  // packet, and carries that packet's duration and timestamp. At 249 ms nothing has ended yet.
  EXPECT_FALSE(Receive(EventPacket(11, false, 0, 16000)));
  clock.Forward(100);
  EXPECT_FALSE(Receive(EventPacket(11, false, 800, 16000)));
  clock.Forward(149);
  EXPECT_EQ((std::vector<std::string>{ "#+" }), events->reports);
  clock.Forward(1);
  EXPECT_EQ((std::vector<std::string>{ "#+", "#-800@16000" }), events->reports);
}

TEST_F(RFC2833Test, ANewEventReplacesOneStillOpen)
{
  EXPECT_FALSE(Receive(EventPacket(1, false, 0, 100)));
  // The new code at another timestamp starts at once, and the first event never gets an end
  // report, even after the clock moves on.
  EXPECT_FALSE(Receive(EventPacket(2, false, 0, 900)));
  EXPECT_FALSE(Receive(EventPacket(2, true, 400, 900)));
  EXPECT_EQ((std::vector<std::string>{ "1+", "2+", "2-400@900" }), events->reports);
  clock.Forward(500);  // the first never ends
  EXPECT_EQ(3u, events->reports.size());
}

TEST_F(RFC2833Test, SendingADigitRewritesFramesUntilTheEndPacket)
{
  // The first outgoing frame after SendTone becomes a 4-byte event with the marker and duration 0.
  // Its timestamp 3200 is kept for the whole event.
  ASSERT_TRUE(proto.SendTone('5', 120));
  RTP_DataFrame first = Transmit(3200);
  ASSERT_TRUE(IsEvent(first));
  EXPECT_EQ(4, first.GetPayloadSize());
  EXPECT_EQ(5, Code(first));
  EXPECT_TRUE(first.GetMarker());
  EXPECT_EQ(0, Duration(first));

  for (DWORD step = 1; step <= 5; ++step) {
    // Every 20 ms the duration grows by 160 units (20 ms at 8 units per ms), while frames keep the
    // event's timestamp.
    clock.Forward(20);
    RTP_DataFrame next = Transmit(3200 + 160 * step);
    EXPECT_EQ(3200u, next.GetTimestamp());
    EXPECT_EQ(160 * step, Duration(next));
    EXPECT_FALSE(End(next));
  }
  clock.Forward(20);  // 120 ms
  // At 120 ms, the tone's length, the frame carries the end flag and duration 960. The next frame
  // is audio again, and the state moves from StateEnded to StateIdle 120 ms later.
  RTP_DataFrame end = Transmit(4160);
  EXPECT_TRUE(End(end));
  EXPECT_EQ(960, Duration(end));
  EXPECT_FALSE(IsEvent(Transmit(4320)));  // audio again
  EXPECT_EQ(TelRFC2833Proto::StateEnded, proto.GetTransmitState());
  clock.Forward(120);
  EXPECT_EQ(TelRFC2833Proto::StateIdle, proto.GetTransmitState());
}

TEST_F(RFC2833Test, QueuedDigitFollowsWithTheFirstDuration)
{
  TraceCapture trace(3);
  ASSERT_TRUE(proto.SendTone('1', 200));
  // A tone requested while one is sending is queued with a trace, and a character that names no
  // tone is refused.
  ASSERT_TRUE(proto.SendTone('2', 500));
  EXPECT_NE(std::string::npos, trace.Text().find("Added DTMF char to pending list for trasmitting '2'"));
  EXPECT_FALSE(proto.SendTone('x', 100));
  EXPECT_NE(std::string::npos, trace.Text().find("RFC2833\tInvalid tone character."));

  EXPECT_EQ(1, Code(Transmit(160)));
  clock.Forward(200);
  EXPECT_TRUE(End(Transmit(320)));
  // Digit '2' starts only 120 ms after '1' ended, and it lasts 200 ms, the first digit's duration,
  // not its own 500.
  clock.Forward(119);
  EXPECT_FALSE(IsEvent(Transmit(480)));
  clock.Forward(1);
  RTP_DataFrame second = Transmit(640);
  ASSERT_TRUE(IsEvent(second));
  EXPECT_EQ(2, Code(second));
  clock.Forward(199);
  EXPECT_FALSE(End(Transmit(800)));
  clock.Forward(1);
  EXPECT_TRUE(End(Transmit(960)));
}

TEST_F(RFC2833Test, ToneWithoutFramesEndsWithABareEndPacket)
{
  ASSERT_TRUE(proto.SendTone('9', 100));
  TraceCapture trace(1);
  // The tone's time runs out before any frame was sent, which is traced. The next frame then
  // becomes a bare end packet with no marker and duration 0.
  clock.Forward(100);
  EXPECT_NE(std::string::npos, trace.Text().find("RFC2833\tAttempt to stop send tone while not sending."));
  RTP_DataFrame end = Transmit(5000);
  EXPECT_TRUE(End(end));
  EXPECT_FALSE(end.GetMarker());
  EXPECT_EQ(0, Duration(end));
}

TEST_F(RFC2833Test, FirstFrameAtTimestampZeroLeavesTheEventTimestampOpen)
{
  ASSERT_TRUE(proto.SendTone('A', 200));
  // 'A' is sent as code 12. A first frame at timestamp 0 leaves the event timestamp unset, so
  // later frames keep their own timestamps.
  EXPECT_EQ(12, Code(Transmit(0)));
  RTP_DataFrame next = Transmit(160);
  EXPECT_EQ(160u, next.GetTimestamp());
  EXPECT_EQ(0, Duration(next));
  EXPECT_EQ(160u, Transmit(320).GetTimestamp());
}
