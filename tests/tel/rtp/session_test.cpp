/*
 * Drives an RTP_Session through the queue-backed double and checks its counters and the bytes it
 * writes. Data frames go straight into OnReceiveData and control frames into OnReceiveControl. The
 * fixture owns a MediaClock that the session runs on, so time moves only when a test calls
 * Forward. Reports come from SendReport, or from the receive path, once enough simulated time has
 * passed, and their bytes collect in sentControl. RecordingSession overrides the control-packet
 * handlers to keep what they were given, so parsing is judged from the outside by what reached
 * them.
 */
#include "tel/rtp/RTP_Session.h"

#include "pbase/runtime/trace_capture.h"
#include "tel/rtp/ByteOrder.h"
#include "tel/rtp/media_clock.h"
#include "tel/rtp/session_double.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps what the receive handlers were given.
class RecordingSession : public QueueSession
{
  public:
    using QueueSession::QueueSession;

    // Both report handlers add their block counts to blocks, so it totals the blocks of every
    // report parsed so far.
    void OnRxSenderReport(const SenderReport & sender, const ReceiverReportArray & reports) override
    {
      senders.push_back(sender);
      blocks += reports.GetSize();
    }
    // Keeps the source of each receiver report in arrival order; the compound tests expect source
    // 9 here from the leading empty report.
    void OnRxReceiverReport(DWORD source, const ReceiverReportArray & reports) override
    {
      receiverSources.push_back(source);
      for (PINDEX i = 0; i < reports.GetSize(); ++i)
        received.push_back(reports[i]);
      blocks += reports.GetSize();
    }
    // Flattens the text of every item of every chunk into one list, so chunk boundaries and item
    // types are lost.
    void OnRxSourceDescription(const SourceDescriptionArray & descriptions) override
    {
      for (PINDEX i = 0; i < descriptions.GetSize(); ++i)
        for (PINDEX j = 0; j < descriptions[i].items.GetSize(); ++j)
          items.push_back(std::string(descriptions[i].items.GetDataAt(j)));
    }
    // Each goodbye overwrites goodbyeSources, so it holds the source count of the last goodbye
    // only.
    void OnRxGoodbye(const PDWORDArray & sources, const PString & reason) override
    {
      goodbyes.push_back(std::string(reason));
      goodbyeSources = sources.GetSize();
    }

    std::vector<SenderReport> senders;
    std::vector<DWORD> receiverSources;
    std::vector<ReceiverReport> received;
    std::vector<std::string> items;
    std::vector<std::string> goodbyes;
    PINDEX goodbyeSources = 0;
    PINDEX blocks = 0;
};

class SessionTest : public testing::Test
{
  protected:
    // clock is declared before session, so it is built first and outlives the session, whose
    // destructor closes it and waits for the jitter buffer thread.
    SessionTest() : session(new RecordingSession(clock)) { }

    // Bypasses ReadData and the queue. Every frame has the same timestamp unless one is given, so
    // in ReceiveEvery each arrival gap shows up wholly as a change in transit time.
    RTP_Session::SendReceiveStatus Receive(WORD sequence, bool marker = false, DWORD timestamp = 0)
    {
      return session->OnReceiveData(MakeDataFrame(sequence, timestamp, marker));
    }

    // Receives packets of consecutive numbers, gap milliseconds apart.
    void ReceiveEvery(WORD & sequence, int count, PInt64 gap)
    {
      // A failed ASSERT_EQ here returns only from this helper; the calling test goes on.
      for (int i = 0; i < count; ++i) {
        clock.Forward(gap);
        ASSERT_EQ(RTP_Session::e_ProcessPacket, Receive(sequence++));
      }
    }

    // The report the session sends once the timer runs out.
    RTP_ControlFrame NextReport()
    {
      // 16000 ms is past the 8 to 16 second window shown in
      // NoReportBeforeTwelveSecondsNorWithoutTraffic, so SendReport must write exactly one
      // compound.
      clock.Forward(16000);
      const size_t before = session->sentControl.size();
      EXPECT_TRUE(session->SendReport());
      EXPECT_EQ(before + 1, session->sentControl.size());
      const std::vector<BYTE> & bytes = session->sentControl.back();
      // Copies the latest written bytes into a fresh frame, so the test can walk its packets with
      // ReadNextCompound.
      RTP_ControlFrame frame(static_cast<PINDEX>(bytes.size()));
      memcpy(frame.GetPointer(), bytes.data(), bytes.size());
      return frame;
    }

    MediaClock clock;
    std::unique_ptr<RecordingSession> session;
};

} // namespace

TEST_F(SessionTest, SequenceNumbersCountLossAndDisorder)
{
  // lost and disorder are the session's running totals after the step, not per-step counts.
  struct Step { WORD sequence; RTP_Session::SendReceiveStatus status; DWORD lost; DWORD disorder; };
  const RTP_Session::SendReceiveStatus ok = RTP_Session::e_ProcessPacket;
  const RTP_Session::SendReceiveStatus ignored = RTP_Session::e_IgnorePacket;
  const Step steps[] = {
    { 65533, ok, 0, 0 },       // the first only sets the expected number
    { 65534, ok, 0, 0 },
    { 65535, ok, 0, 0 },
    { 0, ok, 0, 0 },           // wraps in order
    { 3, ok, 2, 0 },           // 1 and 2 lost
    { 2, ignored, 2, 1 },      // late: ignored without a jitter buffer
    { 104, ok, 102, 1 },       // a gap of exactly 100
    { 206, ignored, 102, 1 },  // 101: far ahead, ignored and not counted
  };
  // Trace: 65533 sets the expected number to 65534; 0 follows 65535 in order; 3 arrives when 1 is
  // expected, so 2 are lost; 2 is then late; 104 comes when 4 is expected, a gap of 100, which
  // adds 100 lost; 206 comes when 105 is expected, a gap of 101, which is ignored.
  for (const Step & step : steps) {
    EXPECT_EQ(step.status, Receive(step.sequence)) << step.sequence;
    EXPECT_EQ(step.lost, session->GetPacketsLost()) << step.sequence;
    EXPECT_EQ(step.disorder, session->GetPacketsOutOfOrder()) << step.sequence;
  }
  // 206 was ignored, so the expected number is still the one after 104.
  EXPECT_EQ(105, session->GetExpectedSequenceNumber());
  // The incoming source is taken from the frames, whose default source in MakeDataFrame is 0x1234.
  EXPECT_EQ(0x1234u, session->GetSyncSourceIn());
}

TEST_F(SessionTest, ElevenPacketsFarAheadResynchronise)
{
  // Sets the expected number to 11, so 500 and up are far ahead.
  Receive(10);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(RTP_Session::e_IgnorePacket, Receive(static_cast<WORD>(500 + i)));
  // Trace capture starts only now, so the message must come from the eleventh far-ahead packet.
  TraceCapture trace(1);
  EXPECT_EQ(RTP_Session::e_ProcessPacket, Receive(510));
  EXPECT_EQ(511, session->GetExpectedSequenceNumber());
  // The resynchronising jump over about 500 numbers is not counted as loss.
  EXPECT_EQ(0u, session->GetPacketsLost());
  EXPECT_NE(std::string::npos, trace.Text().find("Abnormal change of sequence numbers, adjusting to expect 511"));
}

TEST_F(SessionTest, LossAcrossTheWrapIsDisorderUntilTheEleventh)
{
  // Expects 65534 next, so 1 to 10 after the wrap are judged as disorder rather than as a short
  // gap.
  Receive(65533);
  for (WORD sequence = 1; sequence <= 10; ++sequence)
    EXPECT_EQ(RTP_Session::e_IgnorePacket, Receive(sequence)) << sequence;
  EXPECT_EQ(RTP_Session::e_ProcessPacket, Receive(11));
  EXPECT_EQ(12, session->GetExpectedSequenceNumber());
  // All eleven count as out of order, including the one that resynchronises.
  EXPECT_EQ(11u, session->GetPacketsOutOfOrder());
  EXPECT_EQ(0u, session->GetPacketsLost());
}

TEST_F(SessionTest, OutOfOrderPassesOnWithAJitterBuffer)
{
  // With out-of-order packets no longer ignored, the late 9 is passed on, yet it is still counted
  // as out of order.
  session->SetIgnoreOutOfOrder(false);
  Receive(10);
  Receive(11);
  EXPECT_EQ(RTP_Session::e_ProcessPacket, Receive(9));
  EXPECT_EQ(1u, session->GetPacketsOutOfOrder());
  EXPECT_EQ(3u, session->GetPacketsReceived());
}

TEST_F(SessionTest, OtherVersionsAreIgnoredAsInvalid)
{
  RTP_DataFrame frame = MakeDataFrame(1, 0);
  // Byte 0 holds the version in its top two bits; 0x40 clears the frame's version 2 and leaves
  // version 1.
  frame[0] = 0x40;  // version 1
  EXPECT_EQ(RTP_Session::e_IgnorePacket, session->OnReceiveData(frame));
  EXPECT_EQ(0u, session->GetPacketsReceived());
  EXPECT_EQ(1u, session->GetInvalidDataPackets());
}

TEST_F(SessionTest, JitterLevelFollowsInterarrivalGaps)
{
  WORD sequence = 1;
  ReceiveEvery(sequence, 1, 20);
  // The first packet only sets the transit. The second one's 20 ms is 160 timestamp units at 8000
  // per second, and from a level of 0 the decay term (0 + 8) >> 4 is 0, so the level becomes 160.
  ReceiveEvery(sequence, 1, 20);  // the first gap counts against a transit of 0
  const DWORD start = session->GetJitterLevel();
  EXPECT_EQ(160u, start);
  // With equal gaps each step only subtracts (level + 8) >> 4; that term is 0 once the level is 7,
  // so the level settles below 8.
  ReceiveEvery(sequence, 200, 20);
  EXPECT_LT(session->GetJitterLevel(), 8u);
  EXPECT_LT(session->GetJitterLevel(), start);

  const DWORD steady = session->GetJitterLevel();
  ReceiveEvery(sequence, 1, 40);
  // A 40 ms gap among 20 ms gaps changes transit by 20 ms, which is 160 units, added less the
  // decay of the old level.
  const DWORD afterLong = steady + 160 - ((steady + 8) >> 4);
  EXPECT_EQ(afterLong, session->GetJitterLevel());
  // Returning to 20 ms changes transit by 160 units again, so a second increase follows.
  ReceiveEvery(sequence, 1, 20);
  EXPECT_EQ(afterLong + 160 - ((afterLong + 8) >> 4), session->GetJitterLevel());

  // A talk-burst start changes neither jitter nor times.
  const DWORD level = session->GetJitterLevel();
  // A 500 ms silence followed by a marker frame would otherwise add a large jitter step.
  clock.Forward(500);
  EXPECT_EQ(RTP_Session::e_ProcessPacket, Receive(sequence++, true));
  EXPECT_EQ(level, session->GetJitterLevel());
  // The maximum is still the level after the 20 ms gap, so neither the silence nor the marker
  // frame raised it.
  EXPECT_EQ(afterLong + 160 - ((afterLong + 8) >> 4), session->GetMaximumJitterLevel());
}

TEST_F(SessionTest, ReceiveStatisticsCloseAfterAThousandPackets)
{
  WORD sequence = 1;
  // The first packet starts timing; the 999 that follow give 999 intervals of 20 ms, too few to
  // close the first block, so the average still reads 0.
  ReceiveEvery(sequence, 1, 20);
  ReceiveEvery(sequence, 999, 20);
  EXPECT_EQ(0u, session->GetAverageReceiveTime());
  ReceiveEvery(sequence, 1, 30);
  // The thousandth interval closes it: (999 * 20 + 30) / 1000 = 20010 / 1000 = 20 in integer
  // arithmetic.
  EXPECT_EQ((999u * 20 + 30) / 1000, session->GetAverageReceiveTime());
  EXPECT_EQ(30u, session->GetMaximumReceiveTime());
  EXPECT_EQ(20u, session->GetMinimumReceiveTime());
}

TEST_F(SessionTest, NoReportBeforeTwelveSecondsNorWithoutTraffic)
{
  // No data has been received or sent yet.
  clock.Forward(13000);
  EXPECT_TRUE(session->SendReport());  // nothing moved yet: the timer restarts
  EXPECT_TRUE(session->sentControl.empty());

  Receive(1);
  // 11999 ms after the restart is just short of the 12 second minimum.
  clock.Forward(11999);
  EXPECT_TRUE(session->SendReport());
  EXPECT_TRUE(session->sentControl.empty());
  clock.Forward(1);
  // The report goes out from within the receive call once 12000 ms have passed, without SendReport
  // being called.
  Receive(2);
  EXPECT_EQ(1u, session->sentControl.size());

  // The next one between 8 and 16 seconds on.
  clock.Forward(7999);
  // 7999 ms is just under the lower bound of the next interval, so nothing is sent; 16000 ms is
  // always enough.
  EXPECT_TRUE(session->SendReport());
  EXPECT_EQ(1u, session->sentControl.size());
  clock.Forward(8001);
  EXPECT_TRUE(session->SendReport());
  EXPECT_EQ(2u, session->sentControl.size());
}

TEST_F(SessionTest, ReceiverReportWithBlockAndSourceDescription)
{
  // 100 sets the expected number. Of 101 to 149, three are skipped: 47 are received and 3 are
  // lost.
  Receive(100);
  for (WORD sequence = 101; sequence < 150; ++sequence) {
    if (sequence != 110 && sequence != 120 && sequence != 130)
      Receive(sequence);
  }
  RTP_ControlFrame report = NextReport();

  EXPECT_EQ(unsigned(RTP_ControlFrame::e_ReceiverReport), report.GetPayloadType());
  EXPECT_EQ(1u, report.GetCount());
  // 28 bytes are the sender's own source (4 bytes) and one 24-byte block about source 0x1234.
  ASSERT_EQ(28, report.GetPayloadSize());
  const BYTE * block = report.GetPayloadPtr() + 4;
  EXPECT_EQ(session->GetSyncSourceOut(), ReadBigEndian32(report.GetPayloadPtr()));
  EXPECT_EQ(0x1234u, ReadBigEndian32(block));
  // The fraction lost is 3 * 256 / 150 = 768 / 150 = 5 in integer arithmetic.
  EXPECT_EQ(3u * 256 / 150, block[4]);  // 3 lost while expected went 0 -> 150
  // The cumulative loss count is the low 24 bits of the block's second word; the top byte is the
  // fraction.
  EXPECT_EQ(3u, ReadBigEndian32(block + 4) & 0xFFFFFF);
  EXPECT_EQ(0u, ReadBigEndian32(block + 8));  // the previous report's expected number
  // Offsets 16 and 20 stay 0 here, as nothing was received from 0x1234 but data frames.
  EXPECT_EQ(0u, ReadBigEndian32(block + 16));
  EXPECT_EQ(0u, ReadBigEndian32(block + 20));

  // The compound goes on with a source description after the receiver report.
  ASSERT_TRUE(report.ReadNextCompound());
  EXPECT_EQ(unsigned(RTP_ControlFrame::e_SourceDescription), report.GetPayloadType());

  // The second report: 3 lost of the 50 expected since the first.
  for (WORD sequence = 150; sequence < 200; ++sequence) {
    if (sequence != 160 && sequence != 170 && sequence != 180)
      Receive(sequence);
  }
  report = NextReport();
  block = report.GetPayloadPtr() + 4;
  // Three lost of 50 expected: 3 * 256 / 50 = 768 / 50 = 15.
  EXPECT_EQ(15, block[4]);
  EXPECT_EQ(6u, ReadBigEndian32(block + 4) & 0xFFFFFF);
  // 150 is where the previous report left the expected number.
  EXPECT_EQ(150u, ReadBigEndian32(block + 8));
}

TEST_F(SessionTest, SenderReportRoundTripsThroughTheParser)
{
  // The frame's own sequence number 0 does not survive: the session stamps its own sequence and
  // source on each write.
  RTP_DataFrame frame = MakeDataFrame(0, 8000);
  ASSERT_TRUE(session->WriteData(frame));
  const WORD first = session->GetLastSentSequenceNumber();
  frame.SetTimestamp(8160);
  ASSERT_TRUE(session->WriteData(frame));
  // The second write is one past the first, whatever number the frame carried.
  EXPECT_EQ(static_cast<WORD>(first + 1), session->sentData.back().GetSequenceNumber());
  EXPECT_EQ(session->GetSyncSourceOut(), session->sentData.back().GetSyncSource());

  RTP_ControlFrame report = NextReport();
  EXPECT_EQ(unsigned(RTP_ControlFrame::e_SenderReport), report.GetPayloadType());
  EXPECT_EQ(0u, report.GetCount());
  // Count 0 and 24 bytes: the sender's source plus 20 bytes of sender information, with no blocks,
  // since nothing has been received yet.
  EXPECT_EQ(24, report.GetPayloadSize());

  MediaClock otherClock;
  // A second session on its own clock parses the bytes as a peer would receive them.
  RecordingSession peer(otherClock);
  peer.OnReceiveControl(report);
  ASSERT_EQ(1u, peer.senders.size());
  EXPECT_EQ(session->GetSyncSourceOut(), peer.senders[0].sourceIdentifier);
  EXPECT_EQ(8160u, peer.senders[0].rtpTimestamp);
  EXPECT_EQ(2u, peer.senders[0].packetsSent);
  // 320 octets are the two 160-byte payloads; the 12-byte headers are not counted.
  EXPECT_EQ(320u, peer.senders[0].octetsSent);
  // Compared only to the second, since the sender information carries the sending session's clock
  // time.
  EXPECT_EQ(clock.Now().GetTimeInSeconds(), peer.senders[0].realTimestamp.GetTimeInSeconds());
  // Two items: the canonical name, then, as the length check in
  // ReportPacketLengthsAddUpToTheDatagram shows, the tool name.
  ASSERT_EQ(2u, peer.items.size());
  EXPECT_EQ(std::string(session->GetCanonicalName()), peer.items[0]);

  // Once a source is heard, the sender report carries its block.
  Receive(7);
  report = NextReport();
  EXPECT_EQ(1u, report.GetCount());
  // 48 = 24 + one 24-byte block for the source just heard.
  EXPECT_EQ(48, report.GetPayloadSize());
}

TEST_F(SessionTest, GoodbyeOnlyAfterSendingAndAfterAnEmptyReport)
{
  // SendBYE succeeds but writes nothing until something has been sent.
  EXPECT_TRUE(session->SendBYE());
  EXPECT_TRUE(session->sentControl.empty());

  RTP_DataFrame frame = MakeDataFrame(0, 0);
  session->WriteData(frame);
  EXPECT_TRUE(session->SendBYE());
  ASSERT_EQ(1u, session->sentControl.size());
  // An empty receiver report opens the compound, then the 24-byte goodbye.
  const std::vector<BYTE> & sent = session->sentControl[0];
  // 8 bytes of receiver report plus 24 of goodbye.
  ASSERT_EQ(32u, sent.size());
  EXPECT_EQ((std::vector<BYTE>{ 0x80, 0xC9, 0x00, 0x01 }), std::vector<BYTE>(sent.begin(), sent.begin() + 4));
  EXPECT_EQ(session->GetSyncSourceOut(), ReadBigEndian32(sent.data() + 4));
  const std::vector<BYTE> bye(sent.begin() + 8, sent.end());
  EXPECT_EQ((std::vector<BYTE>{ 0x81, 0xCB, 0x00, 0x05 }), std::vector<BYTE>(bye.begin(), bye.begin() + 4));
  EXPECT_EQ(session->GetSyncSourceOut(), ReadBigEndian32(bye.data() + 4));
  // The goodbye is 4 header bytes, a 4-byte source, a length byte, 14 reason bytes, and one zero
  // byte to fill the word: 24.
  EXPECT_EQ(14, bye[8]);
  EXPECT_EQ("session ending", std::string(bye.begin() + 9, bye.begin() + 23));
  EXPECT_EQ(0, bye[23]);

  RTP_ControlFrame parsed(32);
  memcpy(parsed.GetPointer(), sent.data(), sent.size());
  // Fed its own goodbye, the session reports the empty receiver report from its own source and the
  // reason.
  EXPECT_EQ(RTP_Session::e_ProcessPacket, session->OnReceiveControl(parsed));
  EXPECT_EQ((std::vector<std::string>{ "session ending" }), session->goodbyes);
  EXPECT_EQ((std::vector<DWORD>{ session->GetSyncSourceOut() }), session->receiverSources);
}

// A control frame holding exactly the bytes, as a datagram is read into one.
RTP_ControlFrame ControlFrameOf(const std::vector<BYTE> & bytes)
{
  RTP_ControlFrame frame(static_cast<PINDEX>(bytes.size()));
  memcpy(frame.GetPointer(), bytes.data(), bytes.size());
  // Fixes the frame length at the byte count, so the length checks see exactly the datagram and
  // nothing after it.
  frame.SetSize(static_cast<PINDEX>(bytes.size()));
  return frame;
}

// The packets after an empty receiver report from source 9, which opens a
// compound receivers take.
std::vector<BYTE> AfterReport(const std::vector<BYTE> & packets)
{
  // Version 2, count 0, type 201 (receiver report), length 1 word: an 8-byte packet whose only
  // content is source 9.
  std::vector<BYTE> bytes = { 0x80, 0xC9, 0x00, 0x01, 0, 0, 0, 9 };
  bytes.insert(bytes.end(), packets.begin(), packets.end());
  return bytes;
}

// After the valid opening report, a bad later packet stops parsing with a trace. The compound is
// still accepted, the opening report still reaches its handler, and no invalid-control count is
// added.
TEST_F(SessionTest, MalformedPacketsOfAValidCompoundAreTracedNotFatal)
{
  struct Case { std::vector<BYTE> packets; const char * trace; size_t goodbyes; };
  const Case cases[] = {
    // A goodbye with count 0.
    { { 0x80, 0xCB, 0x00, 0x01, 1, 2, 3, 4 }, "RTCP\tGoodbye packet truncated", 0 },
    // A goodbye whose reason runs past the payload.
    { { 0x81, 0xCB, 0x00, 0x02, 1, 2, 3, 4, 9, 'a', 'b', 'c' }, "RTCP\tGoodbye packet invalid", 1 },
    // SDES items that fill the payload without an END item.
    { { 0x81, 0xCA, 0x00, 0x02, 1, 2, 3, 4, 1, 2, 'a', 'b' }, "RTCP\tSourceDescription end of items", 0 },
    // A sender report too short for its sender information.
    { { 0x80, 0xC8, 0x00, 0x01, 1, 2, 3, 4 }, "RTCP\tSenderReport packet truncated", 0 },
    { { 0x80, 0xCC, 0x00, 0x01, 1, 2, 3, 4 }, "RTCP\tApplDefined packet truncated", 0 },
    { { 0x80, 0xD0, 0x00, 0x01, 1, 2, 3, 4 }, "RTCP\tUnknown control payload type: 208", 0 },
    { { 0x80, 0xCB, 0x00, 0x00 }, "RTCP\tOnReceiveControl invalid frame", 0 },
  };
  for (const Case & c : cases) {
    // A fresh receiver per case, so the records and counters start empty.
    RecordingSession receiver(clock);
    TraceCapture trace(3);
    RTP_ControlFrame frame = ControlFrameOf(AfterReport(c.packets));
    // Even a 4-byte goodbye with length 0 after the report is traced, not rejected.
    EXPECT_EQ(RTP_Session::e_ProcessPacket, receiver.OnReceiveControl(frame));
    EXPECT_NE(std::string::npos, trace.Text().find(c.trace)) << c.trace << "\n" << trace.Text();
    // Only the goodbye whose reason overruns is still delivered, once.
    EXPECT_EQ(c.goodbyes, receiver.goodbyes.size()) << c.trace;
    EXPECT_EQ((std::vector<DWORD>{ 9 }), receiver.receiverSources) << c.trace;
    EXPECT_EQ(0u, receiver.GetInvalidControlPackets()) << c.trace;
  }
}

// Any rule broken at the compound level drops the whole datagram before any handler runs, counts
// it once and traces it.
TEST_F(SessionTest, InvalidCompoundsAreDroppedWholeAndCounted)
{
  // A 28-byte sender report; version0 and version1 change only the top bits of byte 0.
  std::vector<BYTE> senderReport = { 0x80, 0xC8, 0x00, 0x06 };
  senderReport.resize(28, 0x11);
  std::vector<BYTE> version0 = senderReport;
  version0[0] = 0x00;
  std::vector<BYTE> version1 = senderReport;
  version1[0] = 0x40;
  const std::vector<BYTE> goodbye = { 0x81, 0xCB, 0x00, 0x01, 1, 2, 3, 4 };
  std::vector<BYTE> paddedFirst = AfterReport(goodbye);
  // 0xA0 sets the padding bit on the opening report, and byte 7, the last byte of that packet,
  // becomes a padding count of 4.
  paddedFirst[0] = 0xA0;
  paddedFirst[7] = 4;
  // Padding on the middle packet (an SDES of one chunk, its last word
  // padding) of three.
  const std::vector<BYTE> paddedSdes = { 0xA1, 0xCA, 0x00, 0x02, 0, 0, 0, 9, 0, 0, 0, 4 };
  // Padding is followed here by a goodbye, so the padded SDES is not last.
  std::vector<BYTE> paddedMiddle = AfterReport(paddedSdes);
  paddedMiddle.insert(paddedMiddle.end(), goodbye.begin(), goodbye.end());
  std::vector<BYTE> zeroPadding = AfterReport(paddedSdes);
  // Makes the padding count of the otherwise valid last packet 0.
  zeroPadding.back() = 0;
  std::vector<BYTE> paddingBeyond = AfterReport(paddedSdes);
  // 9 is more than the 8 bytes after this packet's header.
  paddingBeyond.back() = 9;
  std::vector<BYTE> secondVersion1 = AfterReport(goodbye);
  // Byte 8 starts the goodbye; 0x41 keeps count 1 but sets version 1.
  secondVersion1[8] = 0x41;

  const std::pair<std::vector<BYTE>, const char *> cases[] = {
    { version0, "version 0" },
    { version1, "version 1" },
    { { 0x83, 0xCC, 0x00, 0x03, 0x00, 0x00, 0x26, 0x07, 0x3E, 0x41, 0x4D, 0x45, 0xDE, 0xAD, 0xBE, 0xEF },
      "an application packet first" },
    { goodbye, "a goodbye first" },
    { { 0x80, 0xC9, 0x00, 0x01, 0x00, 0x00, 0xCA, 0x00, 0x0B }, "a byte after the last packet" },
    { AfterReport({ 0x81, 0xCB, 0x00, 0x08, 1, 2, 3, 4 }), "the last packet past the end" },
    { secondVersion1, "a later packet of version 1" },
    { paddedFirst, "padding on the first packet" },
    { paddedMiddle, "padding on a packet that is not last" },
    { zeroPadding, "a padding count of 0" },
    { paddingBeyond, "a padding count beyond the payload" },
    { { 0x80, 0xC9 }, "shorter than a header" },
  };
  // The invalid-control counter is checked after each case, so each must add exactly one.
  DWORD dropped = 0;
  for (const auto & c : cases) {
    TraceCapture trace(2);
    RTP_ControlFrame frame = ControlFrameOf(c.first);
    EXPECT_EQ(RTP_Session::e_IgnorePacket, session->OnReceiveControl(frame)) << c.second;
    EXPECT_EQ(++dropped, session->GetInvalidControlPackets()) << c.second;
    EXPECT_NE(std::string::npos, trace.Text().find("invalid compound packet")) << c.second;
  }
  EXPECT_TRUE(session->senders.empty());
  // Not even the valid opening report of the AfterReport cases reached a handler, so the compounds
  // were dropped whole.
  EXPECT_TRUE(session->receiverSources.empty());
  EXPECT_TRUE(session->goodbyes.empty());

  // Padding on the last packet is not read as its content (here its first
  // bytes would read as another item).
  std::vector<BYTE> paddedLast = AfterReport({ 0xA1, 0xCA, 0x00, 0x03, 0, 0, 0, 9, 1, 1, 'x', 6, 1, 'z', 0, 5 });
  // The 16-byte SDES ends with a count of 5, which leaves source 9 and the item 1, 1, 'x'; the 6,
  // 1, 'z' that would follow is padding.
  RTP_ControlFrame frame = ControlFrameOf(paddedLast);
  EXPECT_EQ(RTP_Session::e_ProcessPacket, session->OnReceiveControl(frame));
  EXPECT_EQ((std::vector<std::string>{ "x" }), session->items);
  // An accepted compound leaves the invalid count unchanged.
  EXPECT_EQ(dropped, session->GetInvalidControlPackets());
}

TEST_F(SessionTest, ReportPacketLengthsAddUpToTheDatagram)
{
  // Name lengths 1, 4, 7 and 25 give different remainders mod 4, so each amount of padding is
  // tried.
  const char * const names[] = { "a", "root", "root@vm", "someone@some.host.example" };
  for (const char * name : names) {
    // The session is reused, so sentControl grows and back() is this round's compound.
    session->SetCanonicalName(name);
    RTP_DataFrame frame = MakeDataFrame(0, 8000);
    ASSERT_TRUE(session->WriteData(frame));
    NextReport();
    const std::vector<BYTE> & bytes = session->sentControl.back();
    size_t offset = 0;
    int packets = 0;
    // Each header's length field, at offset + 2, gives the packet's size in 32-bit words minus
    // one.
    while (offset + 4 <= bytes.size()) {
      offset += 4 * (ReadBigEndian16(bytes.data() + offset + 2) + 1);
      ++packets;
    }
    EXPECT_EQ(bytes.size(), offset) << name;
    // Two packets: the sender report, then the source description.
    EXPECT_EQ(2, packets) << name;
    // Nothing after the end item but the padding to the next word.
    const size_t sdes = 4 * (ReadBigEndian16(bytes.data() + 2) + 1);
    // Header and source (8), CNAME type and length (2) plus the name, tool type and length (2)
    // plus the tool name, and one end byte; for "a" that is 14 plus the tool name.
    const size_t items = 8 + 2 + strlen(name) + 2 + session->GetToolName().GetLength() + 1;
    EXPECT_EQ((items + 3) / 4 * 4, bytes.size() - sdes) << name;
  }
}
