/*
 * Runs RTP_UDP over real loopback sockets: port pairs, learning the remote from signalling and
 * from datagrams, and how reads treat runts, oversized datagrams, padding, closing and a lossy
 * relay. Sessions open on even port pairs from FreeEvenPorts. Sessions in one test share a
 * MediaClock, so report timers move only on Forward while the sockets run in real time. A plain
 * PUDPSocket plays the far end, or sits between two sessions as a relay, and writes raw bytes, so
 * a test controls exactly what arrives. Blocking waits are bounded by socket time-outs, WaitUntil,
 * or futures with WaitLimit.
 */
#include "tel/rtp/RTP_UDP.h"

#include "common/wait_until.h"
#include "pbase/runtime/trace_capture.h"
#include "tel/rtp/RTP_JitterBuffer.h"
#include "tel/rtp/free_ports.h"
#include "tel/rtp/media_clock.h"
#include "tel/rtp/session_double.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

std::unique_ptr<RTP_UDP> OpenSession(ServiceClock & clock, bool remoteIsNAT = false)
{
  std::unique_ptr<RTP_UDP> session(new RTP_UDP(1, remoteIsNAT, clock));
  const WORD base = FreeEvenPorts(2);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros need a void function; a failed open
  // still returns the session.
  EXPECT_TRUE(session->Open(Loopback, base, base, 0xB8));
  return session;
}

// A plain socket on loopback that reads with a time-out.
std::unique_ptr<PUDPSocket> Relay()
{
  std::unique_ptr<PUDPSocket> socket(new PUDPSocket);
  // Port 0 lets the system pick; callers use GetPort to learn it.
  EXPECT_TRUE(socket->Listen(Loopback, 0, 0));
  // A five-second time-out turns a datagram that never comes into a failed read instead of a hang.
  socket->SetReadTimeout(PTimeInterval(5000));
  return socket;
}

RTP_DataFrame Audio(DWORD timestamp)
{
  // 160 payload bytes plus the 12-byte header make the 172-byte datagrams written throughout.
  RTP_DataFrame frame(160);
  frame.SetPayloadType(0);
  frame.SetTimestamp(timestamp);
  return frame;
}

} // namespace

TEST(RTP_UDPTest, PortPairsStepByTwoWithinTheRange)
{
  const WORD base = FreeEvenPorts(6);
  PUDPSocket taken;
  // The first even port of the range is held, so the first session must move on to the next pair.
  ASSERT_TRUE(taken.Listen(Loopback, 0, base));

  RTP_UDP first(1);
  ASSERT_TRUE(first.Open(Loopback, static_cast<WORD>(base + 1), base, 0));  // odd base lowered
  EXPECT_EQ(base + 2, first.GetLocalDataPort());
  EXPECT_EQ(base + 3, first.GetLocalControlPort());

  // Both pairs of the range taken: no pair left.
  RTP_UDP second(1);
  // The pair at base+2 is now held by first, and the one at base by taken.
  EXPECT_FALSE(second.Open(Loopback, base, base, 0));
  EXPECT_TRUE(first.GetCanonicalName().Find('@') != PMaxIndex);
}

TEST(RTP_UDPTest, RemoteInformationFromSignalling)
{
  RTP_UDP session(1);
  ASSERT_TRUE(session.Open(Loopback, FreeEvenPorts(2), 0, 0));
  const PIPSocket::Address remote(127, 0, 0, 2);

  // false marks 7000 as the control port, so the data port is taken as one below it; true marks a
  // data port, and control is one above.
  EXPECT_TRUE(session.SetRemoteSocketInfo(remote, 7000, false));
  EXPECT_EQ(7000, session.GetRemoteControlPort());
  EXPECT_EQ(6999, session.GetRemoteDataPort());
  EXPECT_TRUE(session.SetRemoteSocketInfo(remote, 6000, true));
  EXPECT_EQ(6000, session.GetRemoteDataPort());
  EXPECT_EQ(6001, session.GetRemoteControlPort());
  // A control port given once the data port is known leaves the data port alone.
  EXPECT_TRUE(session.SetRemoteSocketInfo(remote, 8001, false));
  EXPECT_EQ(6000, session.GetRemoteDataPort());  // kept: it was known
  // A null address or port 0 is refused.
  EXPECT_FALSE(session.SetRemoteSocketInfo(PIPSocket::Address(), 6000, true));
  EXPECT_FALSE(session.SetRemoteSocketInfo(remote, 0, true));

  RTP_UDP behindNat(1, true);
  // When the remote is behind NAT, a signalled port is accepted but not used; the port stays 0
  // until a datagram teaches it.
  EXPECT_TRUE(behindNat.SetRemoteSocketInfo(remote, 6000, true));
  EXPECT_EQ(0, behindNat.GetRemoteDataPort());
}

TEST(RTP_UDPTest, RemoteLearnedFromFirstDatagramsAndReportsExchanged)
{
  MediaClock clock;
  std::unique_ptr<RTP_UDP> sender = OpenSession(clock);
  std::unique_ptr<RTP_UDP> receiver = OpenSession(clock, true);

  // Before the remote is known, writes succeed without sending.
  RTP_DataFrame frame = Audio(0);
  // The receiver knows no remote yet, so WriteData reports success but counts nothing sent.
  EXPECT_TRUE(receiver->WriteData(frame));
  EXPECT_EQ(0u, receiver->GetPacketsSent());

  ASSERT_TRUE(sender->SetRemoteSocketInfo(Loopback, receiver->GetLocalDataPort(), true));
  ASSERT_TRUE(sender->WriteData(frame));
  RTP_DataFrame received;
  ASSERT_TRUE(receiver->ReadData(received));
  EXPECT_EQ(160, received.GetPayloadSize());
  EXPECT_EQ(sender->GetSyncSourceOut(), received.GetSyncSource());
  EXPECT_EQ(Loopback, receiver->GetRemoteAddress());
  // The receiver takes the address and data port from the datagram's source.
  EXPECT_EQ(sender->GetLocalDataPort(), receiver->GetRemoteDataPort());
  EXPECT_EQ(0, receiver->GetRemoteControlPort());

  // The sender's report teaches the control port; the read goes on to the
  // next data packet.
  clock.Forward(16000);
  frame = Audio(160);
  ASSERT_TRUE(sender->WriteData(frame));
  // Sending data past the report time also sends a report from within WriteData.
  EXPECT_EQ(1u, sender->GetRtcpPacketsSent());
  // The read meets the report on the control port first, learns that port from its source, and
  // returns only with the data packet.
  ASSERT_TRUE(receiver->ReadData(received));
  EXPECT_EQ(160u, received.GetTimestamp());
  EXPECT_EQ(sender->GetLocalControlPort(), receiver->GetRemoteControlPort());
}

TEST(RTP_UDPTest, SmallDatagramsAreIgnored)
{
  MediaClock clock;
  std::unique_ptr<RTP_UDP> session = OpenSession(clock);
  std::unique_ptr<PUDPSocket> peer = Relay();

  TraceCapture trace(2);
  // 0x80 with zeros after it is a version 2 header with no contributing sources, but 11 bytes are
  // one short of its 12.
  BYTE bytes[40] = { 0x80 };
  ASSERT_TRUE(peer->WriteTo(bytes, 11, Loopback, session->GetLocalDataPort()));
  bytes[0] = 0x82;  // two contributing sources: a 20-byte header
  ASSERT_TRUE(peer->WriteTo(bytes, 12, Loopback, session->GetLocalDataPort()));
  ASSERT_TRUE(peer->WriteTo(bytes, 1, Loopback, session->GetLocalControlPort()));
  RTP_DataFrame good = Audio(480);
  good.SetSequenceNumber(1);
  ASSERT_TRUE(peer->WriteTo(static_cast<const BYTE *>(good), 172, Loopback, session->GetLocalDataPort()));

  RTP_DataFrame received;
  // The three runts are consumed inside this one read; it returns the good frame.
  ASSERT_TRUE(session->ReadData(received));
  EXPECT_EQ(480u, received.GetTimestamp());
  EXPECT_NE(std::string::npos, trace.Text().find("Received data packet too small: 11 bytes"));
  EXPECT_NE(std::string::npos, trace.Text().find("Received data packet too small: 12 bytes"));
  EXPECT_NE(std::string::npos, trace.Text().find("Received control packet too small: 1 bytes"));
  // The data port's runts are malformed packets; the control port's byte
  // may be the read loop's own wake-up.
  EXPECT_EQ(2u, session->GetInvalidDataPackets());
  EXPECT_EQ(0u, session->GetInvalidControlPackets());
}

TEST(RTP_UDPTest, OversizedDatagramsAreDroppedAndTheJitterBufferReadsOn)
{
  MediaClock clock;
  std::unique_ptr<RTP_UDP> session = OpenSession(clock);
  // With a jitter buffer, its thread does the reading, so the test waits on the counters instead
  // of calling ReadData.
  session->SetJitterBufferSize(400, 800, 8);
  std::unique_ptr<PUDPSocket> peer = Relay();

  // Just beyond what each port's read buffer holds; the largest data
  // datagram that fits is still read.
  const std::vector<BYTE> big(60000, 0x80);
  // 2061 is one byte over the largest data datagram that is still read: 12 + 2048 = 2060.
  ASSERT_TRUE(peer->WriteTo(big.data(), 2061, Loopback, session->GetLocalDataPort()));
  ASSERT_TRUE(peer->WriteTo(big.data(), 2049, Loopback, session->GetLocalControlPort()));
  ASSERT_TRUE(peer->WriteTo(big.data(), 60000, Loopback, session->GetLocalDataPort()));
  RTP_DataFrame largest = Audio(0);
  largest.SetPayloadSize(2048);
  ASSERT_TRUE(peer->WriteTo(static_cast<const BYTE *>(largest), 2060, Loopback, session->GetLocalDataPort()));
  for (WORD sequence = 1; sequence <= 3; ++sequence) {
    RTP_DataFrame packet = Audio(160 * sequence);
    packet.SetSequenceNumber(sequence);
    ASSERT_TRUE(peer->WriteTo(static_cast<const BYTE *>(packet), 172, Loopback, session->GetLocalDataPort()));
  }

  EXPECT_TRUE(WaitUntil([&] { return session->GetPacketsReceived() == 4; })) << session->GetPacketsReceived();
  EXPECT_EQ(3u, session->GetOversizedDatagrams());
  // Counts only the payloads read: 2048 + 3 * 160 = 2528.
  EXPECT_EQ(2048u + 3 * 160, session->GetOctetsReceived());
  EXPECT_EQ(0u, session->GetInvalidDataPackets());
}

TEST(RTP_UDPTest, PaddingIsTakenOffAndAnImpossibleCountDropsThePacket)
{
  MediaClock clock;
  std::unique_ptr<RTP_UDP> session = OpenSession(clock);
  std::unique_ptr<PUDPSocket> peer = Relay();

  struct Case { std::vector<BYTE> bytes; const char * what; };
  RTP_DataFrame zeroCount = Audio(160);
  // 0xA0 sets the padding bit; the last payload byte, a zero, is then the count.
  zeroCount[0] = 0xA0;
  RTP_DataFrame beyondPayload = Audio(160);
  beyondPayload[0] = 0xA0;
  // Byte 171 is the last of 172; a count of 161 exceeds the 160 bytes after the header.
  beyondPayload[171] = 161;
  const Case refused[] = {
    { { 0xa0, 0x80, 0x12, 0x00, 0x0b, 0x00, 0x80, 0x30, 0x55, 0x24, 0x9f, 0xc4 }, "no payload for the count" },
    { std::vector<BYTE>(zeroCount.GetPointer(), zeroCount.GetPointer() + 172), "count 0" },
    { std::vector<BYTE>(beyondPayload.GetPointer(), beyondPayload.GetPointer() + 172), "count beyond the payload" },
  };
  // All three refused datagrams go first; the reads below must skip them.
  for (const Case & c : refused)
    ASSERT_TRUE(peer->WriteTo(c.bytes.data(), static_cast<PINDEX>(c.bytes.size()), Loopback,
                              session->GetLocalDataPort())) << c.what;

  // 164 bytes after the header, the last 4 of them padding.
  RTP_DataFrame padded = Audio(800);
  padded.SetPayloadSize(164);
  padded[0] = 0xA0;
  // Byte 175 is the last of 176; a count of 4 leaves 160 payload bytes.
  padded[175] = 4;
  ASSERT_TRUE(peer->WriteTo(static_cast<const BYTE *>(padded), 176, Loopback, session->GetLocalDataPort()));
  // Padding only.
  RTP_DataFrame allPadding = Audio(960);
  allPadding[0] = 0xA0;
  // A count of 160 makes the whole payload padding, which is accepted and leaves an empty payload.
  allPadding[171] = 160;
  allPadding.SetSequenceNumber(1);
  ASSERT_TRUE(peer->WriteTo(static_cast<const BYTE *>(allPadding), 172, Loopback, session->GetLocalDataPort()));

  RTP_DataFrame frame;
  ASSERT_TRUE(session->ReadData(frame));
  EXPECT_EQ(800u, frame.GetTimestamp());
  EXPECT_EQ(160, frame.GetPayloadSize());
  ASSERT_TRUE(session->ReadData(frame));
  EXPECT_EQ(960u, frame.GetTimestamp());
  EXPECT_EQ(0, frame.GetPayloadSize());
  // Each refused padding case adds one invalid packet; neither of the two good ones does.
  EXPECT_EQ(3u, session->GetInvalidDataPackets());
  EXPECT_EQ(2u, session->GetPacketsReceived());
}

TEST(RTP_UDPTest, ClosingReadingWakesTheReaderOnce)
{
  MediaClock clock;
  std::unique_ptr<RTP_UDP> session = OpenSession(clock);
  std::unique_ptr<PUDPSocket> peer = Relay();

  RTP_DataFrame frame;
  auto blocked = std::async(std::launch::async, [&] { return session->ReadData(frame); });
  // After 50 ms the read is still blocked, so Close, and not a packet, must be what ends it.
  EXPECT_EQ(std::future_status::timeout, blocked.wait_for(std::chrono::milliseconds(50)));
  session->Close(true);
  ASSERT_EQ(std::future_status::ready, blocked.wait_for(WaitLimit));
  EXPECT_FALSE(blocked.get());

  // The next read blocks as usual and takes the next packet.
  auto next = std::async(std::launch::async, [&] { return session->ReadData(frame); });
  RTP_DataFrame packet = Audio(800);
  ASSERT_TRUE(peer->WriteTo(static_cast<const BYTE *>(packet), 172, Loopback, session->GetLocalDataPort()));
  ASSERT_EQ(std::future_status::ready, next.wait_for(WaitLimit));
  EXPECT_TRUE(next.get());
  EXPECT_EQ(800u, frame.GetTimestamp());
}

TEST(RTP_UDPTest, WritingShutDownFailsOnce)
{
  MediaClock clock;
  std::unique_ptr<RTP_UDP> session = OpenSession(clock);
  // A remote is set, so the writes would really send.
  session->SetRemoteSocketInfo(Loopback, 9, true);
  session->Close(false);
  RTP_DataFrame frame = Audio(0);
  // Shutting down writing fails exactly one write; the next one succeeds.
  EXPECT_FALSE(session->WriteData(frame));
  EXPECT_TRUE(session->WriteData(frame));
}

// Loss, reordering and duplicates come from a relay following a fixed plan:
// what the sender sent, by position, in the order it is passed on.
class RelayPlanTest : public testing::Test
{
  protected:
    void Relay(bool withJitterBuffer)
    {
      sender = OpenSession(clock);
      // The receiver is behind NAT, so it learns the relay's address from the first datagram.
      receiver = OpenSession(clock, true);
      if (withJitterBuffer)
        receiver->SetJitterBufferSize(4000, 8000, 8);  // holds the whole plan
      std::unique_ptr<PUDPSocket> relay = ::Relay();
      // Every datagram from the sender goes to the relay, never straight to the receiver.
      ASSERT_TRUE(sender->SetRemoteSocketInfo(Loopback, relay->GetPort(), true));

      std::vector<std::vector<BYTE>> sent;
      // Each frame is read off the relay just after it is written, so sent[i] is the i-th datagram
      // exactly as it was on the wire.
      for (DWORD i = 0; i < 20; ++i) {
        RTP_DataFrame frame = Audio(160 * i);
        ASSERT_TRUE(sender->WriteData(frame));
        BYTE buffer[2048];
        PIPSocket::Address from;
        WORD port;
        ASSERT_TRUE(relay->ReadFrom(buffer, sizeof(buffer), from, port));
        sent.emplace_back(buffer, buffer + relay->GetLastReadCount());
      }

      // 8 lost, 4 and 5 swapped, 7 twice.
      const int plan[] = { 0, 1, 2, 3, 5, 4, 6, 7, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 };
      // Twenty datagrams go on to the receiver in the order of the plan.
      for (int index : plan)
        ASSERT_TRUE(relay->WriteTo(sent[index].data(), static_cast<PINDEX>(sent[index].size()), Loopback,
                                   receiver->GetLocalDataPort()));
    }

    MediaClock clock;
    std::unique_ptr<RTP_UDP> sender;
    std::unique_ptr<RTP_UDP> receiver;
};

TEST_F(RelayPlanTest, CountsWithoutAJitterBuffer)
{
  Relay(false);
  std::vector<DWORD> timestamps;
  RTP_DataFrame frame;
  // Eighteen of the twenty come out of ReadData: the late 4 and the second 7 are ignored.
  for (int i = 0; i < 18; ++i) {
    ASSERT_TRUE(receiver->ReadData(frame));
    timestamps.push_back(frame.GetTimestamp() / 160);
  }
  EXPECT_EQ((std::vector<DWORD>{ 0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 }), timestamps);
  EXPECT_EQ(18u, receiver->GetPacketsReceived());
  // Trace: 5 arrives when 4 is expected, so 1 is lost; 4 is then late; the second 7 comes when 8
  // is expected, also late; 9 in place of 8 adds a second loss. So 4 counts as lost although it
  // came.
  EXPECT_EQ(2u, receiver->GetPacketsLost());
  EXPECT_EQ(2u, receiver->GetPacketsOutOfOrder());
}

TEST_F(RelayPlanTest, JitterBufferPutsThemBackInOrder)
{
  Relay(true);
  // All twenty datagrams, including the late and the duplicate one, are counted by the buffer's
  // reading thread.
  WaitUntil([&] { return receiver->GetPacketsReceived() >= 20; });
  ASSERT_EQ(20u, receiver->GetPacketsReceived());
  EXPECT_EQ(2u, receiver->GetPacketsLost());
  EXPECT_EQ(2u, receiver->GetPacketsOutOfOrder());

  clock.Forward(300);
  std::vector<DWORD> timestamps;
  RTP_DataFrame frame;
  for (int i = 0; i < 20; ++i) {
    // Twenty reads give twenty entries: 4 comes back before 5, and the read for timestamp 8 * 160,
    // whose packet was lost, returns the duplicate 7.
    ASSERT_TRUE(receiver->ReadBufferedData(160 * i, frame));
    if (frame.GetPayloadSize() > 0)
      timestamps.push_back(frame.GetTimestamp() / 160);
  }
  EXPECT_EQ((std::vector<DWORD>{ 0, 1, 2, 3, 4, 5, 6, 7, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 }),
            timestamps);
}
