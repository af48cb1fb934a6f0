/*
 * Tests a TCP transport that frames each PDU in a four-byte TPKT header, along with its connect
 * logic and its listener. The TPKTTest fixture connects the transport to a plain socket that the
 * fixture accepts itself, so each test can write or read raw bytes on the other end and check the
 * framing byte by byte. TCPConnectTest and TCPListenerTest use PortBlock to reserve free loopback
 * ports and then release some of them, so a chosen port is known to be closed, taken or free when
 * the code under test runs. Trace text captured by TraceCapture is searched for the messages
 * logged on failure.
 */
#include "tel/transports/tcp/ListenerTCP.h"
#include "tel/transports/tcp/TransportTCP.h"

#include "tel/transports/transport_test_support.h"

#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace transport_test;

namespace {

typedef TelTransportAddress TA;
typedef std::vector<BYTE> Bytes;

// Every expected address in these tests is built here, so it has the same tcp$ form the transport
// reports.
TA Tcp(const Address & ip, WORD port)
{
  return TA(ip, port, "tcp$");
}

// A transport connected to a TCP peer of the test's own, which writes and
// reads raw bytes.
class TPKTTest : public ::testing::Test
{
  protected:
    // Order matters: the listener must listen before the transport connects, and Accept runs after
    // Connect so it takes the queued connection at once. Each read timeout is set to WaitLimitMs,
    // so a broken test fails instead of blocking forever.
    void SetUp() override
    {
      ASSERT_TRUE(listening.Listen(Loopback(), 5, 0)) << listening.GetErrorText();
      ASSERT_TRUE(transport.SetRemoteAddress(Tcp(Loopback(), listening.GetPort())));
      ASSERT_TRUE(transport.Connect()) << transport.GetErrorText();
      listening.SetReadTimeout(WaitLimitMs);
      ASSERT_TRUE(peer.Accept(listening)) << peer.GetErrorText();
      peer.SetReadTimeout(WaitLimitMs);
      transport.SetReadTimeout(WaitLimitMs);
    }

    // An ASSERT inside a void helper only returns from the helper. The calling test carries on but
    // is marked failed.
    void PeerWrites(const Bytes & bytes)
    {
      ASSERT_TRUE(peer.Write(bytes.data(), static_cast<PINDEX>(bytes.size()))) << peer.GetErrorText();
    }

    // ReadBlock waits until all count bytes have come or the read timeout ends. On failure, the
    // buffer is still returned, with any unread part left zero.
    Bytes PeerReads(size_t count)
    {
      Bytes bytes(count);
      EXPECT_TRUE(peer.ReadBlock(bytes.data(), static_cast<PINDEX>(count))) << peer.GetErrorText();
      return bytes;
    }

    // Version byte 3, a reserved byte left 0, then the total length including the four header
    // bytes, high byte first. For "next" the length is 4 + 4 = 8, giving 3, 0, 0, 8 followed by
    // the four letters.
    static Bytes Frame(const std::string & text)
    {
      const size_t length = text.size() + 4;
      Bytes frame(length);
      frame[0] = 3;
      frame[2] = static_cast<BYTE>(length >> 8);
      frame[3] = static_cast<BYTE>(length & 0xff);
      std::copy(text.begin(), text.end(), frame.begin() + 4);
      return frame;
    }

    // A failed read is recorded as a test failure, and the text of whatever pdu then holds is
    // returned.
    std::string Read()
    {
      PBYTEArray pdu;
      EXPECT_TRUE(transport.ReadPDU(pdu)) << transport.GetErrorText();
      return Text(pdu);
    }

    TestManager manager;
    PTCPSocket listening;
    PTCPSocket peer;
    // Declared after manager, so manager is constructed before and destroyed after the transport
    // that is given it.
    TelTransportTCP transport{manager};
};

TEST_F(TPKTTest, WritesOneFrameWithTheLengthOfTheWhole)
{
  const std::string hundred(100, 'x');
  ASSERT_TRUE(transport.WritePDU(Pdu(hundred)));
  const Bytes header = PeerReads(4);
  EXPECT_EQ((Bytes{ 3, 0, 0, 104 }), header);
  const Bytes body = PeerReads(100);
  EXPECT_EQ(hundred, std::string(body.begin(), body.end()));

  ASSERT_TRUE(transport.WritePDU(PBYTEArray()));
  EXPECT_EQ((Bytes{ 3, 0, 0, 4 }), PeerReads(4));

  // The largest PDU fits; one byte more is refused and nothing is written.
  const std::string largest(TelTransportTCP::MaxPDUSize, 'y');
  ASSERT_TRUE(transport.WritePDU(Pdu(largest)));
  // MaxPDUSize plus the four header bytes is 0xffff, the most a 16-bit length can hold.
  EXPECT_EQ((Bytes{ 3, 0, 0xff, 0xff }), PeerReads(4));
  EXPECT_EQ(largest.size(), PeerReads(largest.size()).size());

  // Level-1 trace output is collected from here on, so the refusal message can be looked for.
  TraceCapture trace(1);
  EXPECT_FALSE(transport.WritePDU(Pdu(std::string(TelTransportTCP::MaxPDUSize + 1, 'z'))));
  EXPECT_EQ(PChannel::ErrBufferTooSmall, transport.GetErrorCode(PChannel::WriteGroup));
  EXPECT_NE(std::string::npos, trace.Text().find("is too long for a TPKT frame"));
  // The refused write put nothing on the stream, so this frame is the very next eight bytes the
  // peer reads.
  ASSERT_TRUE(transport.WritePDU(Pdu("next")));
  EXPECT_EQ(Frame("next"), PeerReads(8));
}

TEST_F(TPKTTest, ReadsFramesHoweverTheyArriveInWrites)
{
  // Split across writes, even inside the header.
  const Bytes frame = Frame("INVITE sip:1001@127.0.0.1 SIP/2.0");
  // The first write ends inside the header and the second ends inside the text. The reader must
  // keep reading until the header and then the whole body have come.
  PeerWrites(Bytes(frame.begin(), frame.begin() + 2));
  PeerWrites(Bytes(frame.begin() + 2, frame.begin() + 9));
  PeerWrites(Bytes(frame.begin() + 9, frame.end()));
  EXPECT_EQ("INVITE sip:1001@127.0.0.1 SIP/2.0", Read());

  // Several frames in one write, an empty one among them; the reserved
  // byte may hold anything.
  Bytes third = Frame("third");
  third[1] = 0x55;
  Bytes several = Frame("first");
  // The empty frame is a header of length 4 only. It must come back as an empty PDU without
  // disturbing the frame after it.
  for (const Bytes & frame : { Bytes{ 3, 0, 0, 4 }, third })
    several.insert(several.end(), frame.begin(), frame.end());
  PeerWrites(several);
  EXPECT_EQ("first", Read());
  EXPECT_EQ("", Read());
  EXPECT_EQ("third", Read());
}

TEST_F(TPKTTest, RefusesAWrongFirstByteAtOnce)
{
  // Version byte 2 instead of 3, followed by an otherwise well-formed frame.
  PeerWrites({ 2, 0, 0, 9, 'h', 'e', 'l', 'l', 'o' });
  PBYTEArray pdu;
  EXPECT_FALSE(transport.ReadPDU(pdu));
  EXPECT_EQ(PChannel::ErrProtocolFailure, transport.GetErrorCode(PChannel::GeneralGroup));
  EXPECT_EQ(static_cast<int>(0x80000000u), transport.GetErrorNumber(PChannel::GeneralGroup));
  EXPECT_EQ(0, pdu.GetSize());

  // Only that byte was taken: the next read starts at the one after it.
  PBYTEArray next;
  // The next read begins at the 0 that followed the 2, which is not 3 either, so it fails the same
  // way.
  EXPECT_FALSE(transport.ReadPDU(next));
  EXPECT_EQ(PChannel::ErrProtocolFailure, transport.GetErrorCode(PChannel::GeneralGroup));
}

TEST_F(TPKTTest, RefusesDwarfFrames)
{
  // Lengths 0 to 3 are shorter than the header itself. Each four-byte header is refused and named
  // with its length in the trace. The frame written afterwards still reads, so a refused dwarf
  // header leaves the stream in step.
  for (BYTE length : { 0, 1, 2, 3 }) {
    PeerWrites({ 3, 0, 0, length });
    TraceCapture trace(1);
    PBYTEArray pdu;
    EXPECT_FALSE(transport.ReadPDU(pdu)) << int(length);
    EXPECT_NE(std::string::npos,
              trace.Text().find(psprintf("H323TCP\tDwarf PDU received (length %u)", length).operator const char *()));
  }
  PeerWrites(Frame("after"));
  EXPECT_EQ("after", Read());
}

TEST_F(TPKTTest, FrameThatStallsHalfWayTimesOutAndTheReadTimeoutComesBack)
{
  // With ShortWaits(200) in scope, the test expects a read of a partly arrived frame to end after
  // at least 150 ms and under WaitLimitMs, even though the read timeout is set to its maximum.
  ShortWaits waits(200);
  const Bytes frame = Frame("never finished");
  // Only the header and four text bytes arrive, while the header promises 14 + 4 = 18 bytes.
  PeerWrites(Bytes(frame.begin(), frame.begin() + 8));

  transport.SetReadTimeout(PTimeInterval(PMaxTimeInterval));
  const auto start = std::chrono::steady_clock::now();
  PBYTEArray pdu;
  EXPECT_FALSE(transport.ReadPDU(pdu));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(PChannel::ErrTimeout, transport.GetErrorCode(PChannel::ReadGroup));
  EXPECT_GE(elapsed.count(), 150);
  EXPECT_LT(elapsed.count(), WaitLimitMs);
  // The read timeout in force before the read must be the same after it.
  EXPECT_EQ(PMaxTimeInterval, transport.GetReadTimeout().GetMilliSeconds());

  // Also a header that stops after its first byte.
  transport.SetReadTimeout(5000);
  PeerWrites(Bytes(frame.begin() + 8, frame.end()));
  // Only two header bytes follow, so no further frame can complete.
  PeerWrites({ 3, 0 });
  EXPECT_FALSE(transport.ReadPDU(pdu)) << "the rest of the first frame starts with a wrong byte";
  EXPECT_FALSE(transport.ReadPDU(pdu));
  EXPECT_EQ(5000, transport.GetReadTimeout().GetMilliSeconds());
}

TEST_F(TPKTTest, EndOfStreamFailsTheRead)
{
  // Closing the peer ends the stream, which must fail the read rather than yield a PDU.
  peer.Close();
  PBYTEArray pdu;
  EXPECT_FALSE(transport.ReadPDU(pdu));
}

TEST_F(TPKTTest, ConnectedTransportKnowsBothEnds)
{
  EXPECT_TRUE(transport.IsReliable());
  EXPECT_TRUE(transport.IsOpen());
  EXPECT_TRUE(transport.Connect()) << "an open transport is connected already";
  EXPECT_EQ(Tcp(Loopback(), listening.GetPort()), transport.GetRemoteAddress());
  // For a transport that connected itself, the last received address is the address it connected
  // to.
  EXPECT_EQ(transport.GetRemoteAddress(), transport.GetLastReceivedAddress());
  Address peerSide;
  WORD peerSidePort = 0;
  ASSERT_TRUE(peer.GetPeerAddress(peerSide, peerSidePort));
  // The transport's local end is the remote end that the accepted socket sees.
  EXPECT_EQ(Tcp(peerSide, peerSidePort), transport.GetLocalAddress());
  EXPECT_EQ(transport.GetLocalAddress(), transport.GetLocalWriteAddress());

  int noDelay = 0;
  // The read channel is expected to be the TCP socket itself. A nonzero TCP_NODELAY means small
  // frames are not held back to be merged.
  PTCPSocket * socket = dynamic_cast<PTCPSocket *>(transport.GetReadChannel());
  ASSERT_NE(nullptr, socket);
  ASSERT_TRUE(socket->GetOption(TCP_NODELAY, noDelay, IPPROTO_TCP));
  EXPECT_NE(0, noDelay);

  // The prefix check ignores case and also accepts the generic ip$ prefix.
  EXPECT_TRUE(transport.IsCompatibleTransport("TCP$127.0.0.1:1"));
  EXPECT_TRUE(transport.IsCompatibleTransport("ip$127.0.0.1:1"));
  EXPECT_FALSE(transport.IsCompatibleTransport("udp$127.0.0.1:1"));
}


class TCPConnectTest : public ::testing::Test
{
  protected:
    TestManager manager;
};

TEST_F(TCPConnectTest, RefusedConnectCopiesTheSocketError)
{
  // Reserving one port and releasing it gives a port that was free a moment ago and now has no
  // listener, so a connect to it is refused.
  PortBlock nobody(PortBlock::Tcp, 1);
  const WORD closedPort = nobody.First();
  nobody.Release();

  TelTransportTCP transport(manager);
  ASSERT_TRUE(transport.SetRemoteAddress(Tcp(Loopback(), closedPort)));
  TraceCapture trace(1);
  EXPECT_FALSE(transport.Connect());
  EXPECT_NE(PChannel::ErrNone, transport.GetErrorCode(PChannel::GeneralGroup));
  EXPECT_NE(0, transport.GetErrorNumber(PChannel::GeneralGroup));
  EXPECT_NE(std::string::npos,
            trace.Text().find(psprintf("TelTCP\tCould not connect to 127.0.0.1:%u (local port=0) - ", closedPort)
                                .operator const char *()));
  EXPECT_FALSE(transport.IsOpen());
}

TEST_F(TCPConnectTest, LocalPortComesFromTheRangeSkippingPortsInUse)
{
  // The transport connects here. The port range set below governs only the transport's own local
  // port.
  std::unique_ptr<PTCPSocket> listening(new PTCPSocket);
  ASSERT_TRUE(listening->Listen(Loopback(), 5, 0));

  // The range's first port is taken; its second is free.
  PortBlock ports(PortBlock::Tcp, 2);
  // The range runs from First to First + 3.
  manager.SetTCPRange(ports.First(), ports.First() + 3);
  std::unique_ptr<PTCPSocket> taken(new PTCPSocket);
  // The block is released before taken listens on First, so that port can be bound again.
  ports.Release();
  ASSERT_TRUE(taken->Listen(Loopback(), 5, ports.First()));

  TelTransportTCP transport(manager);
  ASSERT_TRUE(transport.SetRemoteAddress(Tcp(Loopback(), listening->GetPort())));
  ASSERT_TRUE(transport.Connect()) << transport.GetErrorText();
  // First is held by taken, so the local port is expected to be the next one in the range.
  EXPECT_EQ(Tcp(Loopback(), static_cast<WORD>(ports.First() + 1)), transport.GetLocalAddress());
}

TEST_F(TCPConnectTest, WholeRangeInUseFailsTheConnect)
{
  std::unique_ptr<PTCPSocket> listening(new PTCPSocket);
  ASSERT_TRUE(listening->Listen(Loopback(), 5, 0));
  // The block is kept, so its sockets still hold its ports while Connect runs.
  PortBlock taken(PortBlock::Tcp, 2);
  manager.SetTCPRange(taken.First(), taken.First() + 3);

  TelTransportTCP transport(manager);
  ASSERT_TRUE(transport.SetRemoteAddress(Tcp(Loopback(), listening->GetPort())));
  TraceCapture trace(1);
  EXPECT_FALSE(transport.Connect());
  EXPECT_NE(std::string::npos,
            trace.Text().find(psprintf("TelTCP\tCould not bind to any port in range %u to %u",
                                       taken.First(), taken.First() + 3).operator const char *()));
  EXPECT_NE(PChannel::ErrNone, transport.GetErrorCode(PChannel::GeneralGroup));
}


class TCPListenerTest : public ::testing::Test
{
  protected:
    TestManager manager;
    AcceptRecorder recorder;
};

TEST_F(TCPListenerTest, AcceptsConnectionsAsFramedTransports)
{
  TelListenerTCP listener(manager, Loopback());
  // With ThreadPerTransport, each accepted connection reaches the recorder on a thread of its own.
  // Its name is checked below.
  ASSERT_TRUE(listener.Open(recorder.GetNotifier(), TelListener::ThreadPerTransport));
  Address ip;
  WORD port = 0;
  ASSERT_TRUE(listener.GetLocalAddress().GetIpAndPort(ip, port));
  // The listener was given no port, so it reports the one it was given by the system.
  EXPECT_NE(0, port);
  EXPECT_EQ(Tcp(Loopback(), port), listener.GetLocalAddress());

  TelTransportTCP client(manager);
  ASSERT_TRUE(client.SetRemoteAddress(listener.GetLocalAddress()));
  ASSERT_TRUE(client.Connect());
  std::unique_ptr<TelTransport> accepted(recorder.WaitForTransport());
  ASSERT_NE(nullptr, accepted);
  // The two transports see each other's ends crosswise.
  EXPECT_EQ(client.GetLocalAddress(), accepted->GetRemoteAddress());
  EXPECT_EQ(client.GetRemoteAddress(), accepted->GetLocalAddress());

  accepted->SetReadTimeout(WaitLimitMs);
  ASSERT_TRUE(client.WritePDU(Pdu("OPTIONS")));
  PBYTEArray pdu;
  ASSERT_TRUE(accepted->ReadPDU(pdu));
  EXPECT_EQ("OPTIONS", Text(pdu));
  EXPECT_EQ(0u, recorder.GetThreadNames()[0].find("Tel Answer:"));
  // Called before the unique_ptr deletes the accepted transport.
  accepted->CleanUpOnTermination();
}

TEST_F(TCPListenerTest, ListenerWithoutPortTakesOneFromTheRange)
{
  // Three ports are reserved and released. taken then holds First on the any address, so the
  // listener on loopback is expected to skip it and use First + 1.
  PortBlock block(PortBlock::Tcp, 3);
  block.Release();
  manager.SetTCPRange(block.First(), block.First() + 4);
  std::unique_ptr<PTCPSocket> taken(new PTCPSocket);
  ASSERT_TRUE(taken->Listen(PIPSocket::GetDefaultIpAny(), 5, block.First()));

  TelListenerTCP listener(manager, Loopback());
  ASSERT_TRUE(listener.Open(recorder.GetNotifier()));
  EXPECT_EQ(Tcp(Loopback(), static_cast<WORD>(block.First() + 1)), listener.GetLocalAddress());
}

TEST_F(TCPListenerTest, PortInUse)
{
  // A socket bound with address reuse but not listening.
  PTCPSocket occupant;
  // The socket is bound by hand with bind() so that it holds the port without calling Listen.
  ASSERT_TRUE(occupant.OpenSocket());
  ASSERT_TRUE(occupant.SetOption(SO_REUSEADDR, 1));
  PortBlock block(PortBlock::Tcp, 1);
  block.Release();
  // sockaddr_in() value-initialises the struct, so every field not set here is zero.
  sockaddr_in local = sockaddr_in();
  local.sin_family = AF_INET;
  local.sin_addr = Loopback();
  // htons puts the port in network byte order, as bind expects.
  local.sin_port = htons(block.First());
  ASSERT_EQ(0, bind(occupant.GetSocket(), reinterpret_cast<sockaddr *>(&local), sizeof(local)));

  // Exclusive: no second try.
  TraceCapture trace(1);
  TelListenerTCP exclusive(manager, Loopback(), block.First(), true);
  EXPECT_FALSE(exclusive.Open(recorder.GetNotifier()));
  EXPECT_NE(std::string::npos, trace.Text().find(psprintf("Listen\tOpen on 127.0.0.1:%u failed: ", block.First())
                                                   .operator const char *()));

  // Not exclusive: a warning and a second try with address reuse.
  TelListenerTCP shared(manager, Loopback(), block.First(), false);
  // Expected to succeed on its retry with address reuse, which the occupant also set.
  EXPECT_TRUE(shared.Open(recorder.GetNotifier()));
  EXPECT_NE(std::string::npos,
            trace.Text().find(psprintf("Listen\tSocket for 127.0.0.1:%u already in use, incoming connections "
                                       "may not all be serviced!", block.First()).operator const char *()));
}

TEST_F(TCPListenerTest, CloseWaitEndsAThreadWaitingInAccept)
{
  // Closing ends the wait in Accept: the thread ends long before the limit.
  ShortWaits waits(2 * WaitLimitMs);
  TelListenerTCP listener(manager, Loopback());
  // A listener that was never opened returns null from Accept without waiting.
  EXPECT_EQ(nullptr, listener.Accept(10)) << "not open";

  ASSERT_TRUE(listener.Open(recorder.GetNotifier()));
  const auto start = std::chrono::steady_clock::now();
  listener.CloseWait();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_LT(elapsed.count(), WaitLimitMs);
  EXPECT_FALSE(listener.IsOpen());
}

} // namespace
