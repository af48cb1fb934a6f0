/*
 * Tests the UDP transport and the UDP listener using loopback addresses only. A transport bound to
 * one address writes to its remote and filters what it reads by its accept mode. An unbound
 * transport connects by opening one socket per listed interface, writing on each and keeping the
 * one that answers. A listener hands each incoming datagram to a recorder as a new transport. Each
 * fixture makes a fresh manager and a peer socket; scoped helpers set the interface table and
 * restore it. Results are checked through datagrams read on the peer and lines captured from the
 * trace.
 */
#include "tel/transports/udp/ListenerUDP.h"
#include "tel/transports/udp/TransportUDP.h"

#include "tel/transports/transport_test_support.h"

#include "common/wait_until.h"

#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace transport_test;

namespace {

// Short name for transport addresses, used in most expectations below.
typedef TelTransportAddress TA;

// A UDP transport whose connect sockets the tests can look at.
class ConnectingUDP : public TelTransportUDP
{
  public:
    using TelTransportUDP::TelTransportUDP;
    using TelTransportUDP::SocketList;
    // Exposes the connect sockets; the tests index them so that sockets[0] belongs to the first
    // listed interface and sockets[1] to the second.
    SocketList Sockets() const { return GetConnectSockets(); }
};

// A NAT method that makes its sockets on the loopback address.
class LoopbackNat : public PNatMethod
{
  public:
    // Always reports a cone NAT, whatever the argument.
    NatTypes GetNatType(bool) override { return ConeNat; }
    bool GetExternalAddress(Address & external, const PTimeInterval &) override
    {
      external = Loopback();
      return true;
    }
    bool CreateSocket(PUDPSocket * & socket, const Address &, WORD) override
    {
      socket = new PUDPSocket;
      if (socket->Listen(Loopback(), 0, 0))
        return true;
      delete socket;
      socket = nullptr;
      return false;
    }
    // Socket pairs are never made by this method.
    bool CreateSocketPair(PUDPSocket * &, PUDPSocket * &, const Address &) override { return false; }
};

// The void pointer must point at a std::string, whose text goes out as one PDU through the given
// transport.
bool WriteText(TelTransport & transport, void * text)
{
  return transport.WritePDU(Pdu(*static_cast<const std::string *>(text)));
}

// Returns the SO_BROADCAST value, where nonzero means broadcast is allowed; it stays -1 when the
// query fails, which also records a test failure with the socket's error text.
int BroadcastOption(PUDPSocket & socket)
{
  int value = -1;
  EXPECT_TRUE(socket.GetOption(SO_BROADCAST, value, SOL_SOCKET)) << socket.GetErrorText();
  return value;
}

// Builds a UDP transport address with the udp$ prefix the transport's own addresses carry.
TA Udp(const Address & ip, WORD port)
{
  return TA(ip, port, "udp$");
}

// The port of an address. Wine binds a UDP socket on any address but
// 127.0.0.1 to every address, so what such a socket sends on loopback comes
// from 127.0.0.1: the tests tell the sockets apart by port.
WORD PortOf(const TA & address)
{
  Address ip;
  WORD port = 0;
  // Gives 0, with a recorded failure, when the address holds no IP and port.
  EXPECT_TRUE(address.GetIpAndPort(ip, port)) << address;
  return port;
}

// Reads one PDU; a failed read records a test failure with the transport's error text and still
// returns the buffer's text.
std::string ReadText(TelTransport & transport)
{
  PBYTEArray pdu;
  EXPECT_TRUE(transport.ReadPDU(pdu)) << transport.GetErrorText();
  return Text(pdu);
}

class UDPTransportTest : public ::testing::Test
{
  protected:
    TestManager manager;
    std::unique_ptr<PUDPSocket> peer = BoundUdpSocket();
};

TEST_F(UDPTransportTest, BoundTransportSendsWhereItWasToldAndAnswersMatchTheMode)
{
  // Binding at construction opens the socket at once; the test then walks through the three accept
  // modes and checks what each does to reads and to the remote address.
  TelTransportUDP transport(manager, Loopback());
  transport.SetReadTimeout(WaitLimitMs);
  EXPECT_FALSE(transport.IsReliable());
  EXPECT_EQ(TelTransportUDP::ReceiveFromRemoteOnly, transport.GetAcceptMode());
  EXPECT_EQ(0, transport.GetConnectSocketCount());
  // The peer becomes the remote, so the write lands on it.
  ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
  ASSERT_TRUE(transport.WritePDU(Pdu("request")));
  EXPECT_EQ("request", ReceiveDatagram(*peer));

  Address ip;
  WORD port = 0;
  // The transport's own port is where the later datagrams are sent.
  ASSERT_TRUE(transport.GetLocalAddress().GetIpAndPort(ip, port));
  EXPECT_EQ(Loopback(), ip);

  // Only the remote host is heard: while that is 127.0.0.2, a datagram from
  // 127.0.0.1 is dropped and the read goes on (here until its time-out).
  std::unique_ptr<PUDPSocket> other = BoundUdpSocket();
  ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(2), peer->GetPort())));
  {
    // Captures level-1 trace to find the line about the dropped datagram.
    TraceCapture trace(1);
    SendDatagram(*other, Loopback(), port, "stray");
    // A short read time-out makes the read fail quickly once the stray datagram is dropped,
    // instead of waiting the whole limit.
    transport.SetReadTimeout(200);
    PBYTEArray pdu;
    EXPECT_FALSE(transport.ReadPDU(pdu));
    EXPECT_NE(std::string::npos, trace.Text().find(
      psprintf("UDP\tReceived PDU from incorrect host: 127.0.0.1:%u", other->GetPort()).operator const char *()));
    transport.SetReadTimeout(WaitLimitMs);
  }

  // The remote host's port does not matter.
  ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
  // The datagram comes from the other socket's port, not the peer's, yet it is accepted because
  // the host matches.
  SendDatagram(*other, Loopback(), port, "answer");
  EXPECT_EQ("answer", ReadText(transport));
  // The last received address shows the real sender, while the remote stays the peer.
  EXPECT_EQ(Udp(Loopback(), other->GetPort()), transport.GetLastReceivedAddress());
  EXPECT_EQ(Udp(Loopback(), peer->GetPort()), transport.GetRemoteAddress());

  // Anyone, changing nothing.
  transport.SetAcceptMode(TelTransportUDP::ReceiveFromAny);
  ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(2), peer->GetPort())));
  SendDatagram(*other, Loopback(), port, "from anyone");
  EXPECT_EQ("from anyone", ReadText(transport));
  EXPECT_EQ(Udp(Loopback(), other->GetPort()), transport.GetLastReceivedAddress());
  EXPECT_EQ(Udp(Loopback(2), peer->GetPort()), transport.GetRemoteAddress());

  // Anyone, who becomes the remote party.
  transport.SetAcceptMode(TelTransportUDP::ReceiveFromAnyAndAdopt);
  // In adopt mode the sender replaces the remote, so the next write goes to the other socket.
  SendDatagram(*other, Loopback(), port, "adopt me");
  EXPECT_EQ("adopt me", ReadText(transport));
  EXPECT_EQ(Udp(Loopback(), other->GetPort()), transport.GetRemoteAddress());
  ASSERT_TRUE(transport.WritePDU(Pdu("adopted")));
  EXPECT_EQ("adopted", ReceiveDatagram(*other));
}

TEST_F(UDPTransportTest, PrintingDoesNotWaitForTheTransportLock)
{
  // A thread printing the transport into a trace line holds the trace's
  // lock; one tracing while it holds the transport lock waits for that. The
  // printer must therefore never wait for the transport lock.
  TelTransportUDP transport(manager, Loopback());
  ASSERT_TRUE(transport.SetRemoteAddress("udp$127.0.0.1:5999"));
  std::atomic<bool> printed{false};
  std::string text;
  std::thread printer;
  bool printedWhileHeld = false;
  {
    // This thread holds the transport lock while the printer runs; if printing waited for the
    // lock, the wait below would end with printedWhileHeld still false.
    PScopedLock held(transport.GetLock());
    printer = std::thread([&] {
      std::ostringstream strm;
      strm << transport;
      text = strm.str();
      printed = true;
    });
    // This is true only if the printer finished while the lock was still held.
    printedWhileHeld = WaitUntil([&] { return printed.load(); });
  }
  // Joins after the scope, so a printer stuck on the lock can finish once the lock is released
  // rather than hang the test.
  printer.join();
  EXPECT_TRUE(printedWhileHeld);
  // rfind at position 0 checks that the text starts with the remote address followed by the
  // interface part.
  EXPECT_EQ(text.rfind("udp$127.0.0.1:5999<if-read=", 0), 0u) << text;
}

TEST_F(UDPTransportTest, LastReceivedIsTheRemoteBeforeAnyRead)
{
  TelTransportUDP transport(manager, Loopback());
  // With no remote and no read yet, the last received address is the zero address without a port.
  EXPECT_EQ("udp$0.0.0.0", transport.GetLastReceivedAddress());
  ASSERT_TRUE(transport.SetRemoteAddress("udp$127.0.0.1:5999"));
  EXPECT_EQ("udp$127.0.0.1:5999", transport.GetLastReceivedAddress());
  // The udp$ prefix matches regardless of case, and the generic ip$ prefix is accepted too; tcp$
  // is refused for both the check and SetRemoteAddress.
  EXPECT_TRUE(transport.IsCompatibleTransport("UDP$127.0.0.1:5999"));
  EXPECT_TRUE(transport.IsCompatibleTransport("ip$127.0.0.1:5999"));
  EXPECT_FALSE(transport.IsCompatibleTransport("tcp$127.0.0.1:5999"));
  EXPECT_FALSE(transport.SetRemoteAddress("tcp$127.0.0.1:5999"));
}

// ReadPDU takes datagrams of up to 10000 bytes; a reader that asks for
// more room gets any datagram up to that size whole.
TEST_F(UDPTransportTest, ReadPDUKeepsItsBoundAndReadPDUUpToTakesLargerDatagrams)
{
  TelTransportUDP transport(manager, Loopback());
  transport.SetReadTimeout(WaitLimitMs);
  // No remote is set, so ReceiveFromAny is needed to accept the peer's datagrams.
  transport.SetAcceptMode(TelTransportUDP::ReceiveFromAny);
  Address ip;
  WORD port = 0;
  ASSERT_TRUE(transport.GetLocalAddress().GetIpAndPort(ip, port));

  // A datagram of exactly MaxDatagramSize bytes arrives whole.
  SendDatagram(*peer, Loopback(), port, std::string(TelTransportUDP::MaxDatagramSize, 'a'));
  EXPECT_EQ(std::string(TelTransportUDP::MaxDatagramSize, 'a'), ReadText(transport));
  // One byte more makes ReadPDU fail with ErrBufferTooSmall and leaves the PDU empty.
  SendDatagram(*peer, Loopback(), port, std::string(TelTransportUDP::MaxDatagramSize + 1, 'b'));
  PBYTEArray pdu;
  EXPECT_FALSE(transport.ReadPDU(pdu));
  EXPECT_EQ(PChannel::ErrBufferTooSmall, transport.GetErrorCode(PChannel::ReadGroup));
  EXPECT_EQ(0, pdu.GetSize());

  // 65507 is the largest UDP payload over IPv4 (65535 less 20 bytes of IP header and 8 of UDP
  // header).
  for (const size_t size : {size_t(30000), size_t(65507)}) {
    SendDatagram(*peer, Loopback(), port, std::string(size, 'c'));
    // With 65535 bytes of room, both sizes are read whole.
    ASSERT_TRUE(transport.ReadPDUUpTo(pdu, 65535)) << size << ": " << transport.GetErrorText();
    EXPECT_EQ(std::string(size, 'c'), Text(pdu));
  }
}

TEST_F(UDPTransportTest, ConnectWritesOnEveryInterfaceAndEndConnectKeepsTheAnsweringOne)
{
  // Two listed loopback addresses give an unbound transport two connect sockets.
  InterfacesScope interfaces({ Loopback(1), Loopback(2) });
  ConnectingUDP transport(manager);
  transport.SetReadTimeout(WaitLimitMs);
  ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
  ASSERT_TRUE(transport.Connect());
  EXPECT_EQ(2, transport.GetConnectSocketCount());
  // Connecting an unbound transport switches it to ReceiveFromAnyAndAdopt.
  EXPECT_EQ(TelTransportUDP::ReceiveFromAnyAndAdopt, transport.GetAcceptMode());

  std::vector<TA> writeSides;
  const std::string request = "INVITE";
  // Only one void pointer reaches the callback, so the text and the list of write sides travel
  // together in a local struct; the lambda captures nothing. The const_cast suits WriteText's void
  // pointer.
  struct Context { const std::string * text; std::vector<TA> * sides; } context{ &request, &writeSides };
  ASSERT_TRUE(transport.WriteOnEachInterface([](TelTransport & t, void * data) {
    Context & c = *static_cast<Context *>(data);
    // Records the write side in effect while each interface's socket writes.
    c.sides->push_back(t.GetLocalWriteAddress());
    return WriteText(t, const_cast<std::string *>(c.text));
  }, &context));
  ASSERT_EQ(2u, writeSides.size());

  // The peer hears the request from both sockets.
  EXPECT_EQ(0, writeSides[0].Find("udp$127.0.0.1:"));
  EXPECT_EQ(0, writeSides[1].Find("udp$127.0.0.2:"));
  std::set<WORD> senderPorts;
  // The two datagrams may arrive in either order, so their sender ports are collected into a set.
  for (int i = 0; i < 2; ++i) {
    const Datagram datagram = ReceiveFrom(*peer);
    EXPECT_EQ(request, datagram.text);
    senderPorts.insert(datagram.fromPort);
  }
  // Each socket has its own port, so the set of ports shows that both sockets sent.
  EXPECT_EQ((std::set<WORD>{ PortOf(writeSides[0]), PortOf(writeSides[1]) }), senderPorts);

  // The answer comes in on the second interface.
  Address answering;
  WORD answeringPort = 0;
  ASSERT_TRUE(writeSides[1].GetIpAndPort(answering, answeringPort));
  // Answering the second socket makes the read pick that socket, and the local address becomes its
  // address.
  SendDatagram(*peer, answering, answeringPort, "200 OK");
  EXPECT_EQ("200 OK", ReadText(transport));
  EXPECT_EQ(writeSides[1], transport.GetLocalAddress());
  EXPECT_EQ(Udp(Loopback(), peer->GetPort()), transport.GetLastReceivedAddress());

  // EndConnect with the answering socket's address keeps that socket as the transport's own and
  // drops the others, so no connect sockets remain.
  transport.EndConnect(transport.GetLocalAddress());
  EXPECT_EQ(0, transport.GetConnectSocketCount());
  EXPECT_EQ(writeSides[1], transport.GetLocalAddress());
  EXPECT_EQ(writeSides[1], transport.GetLocalWriteAddress());
  ASSERT_TRUE(transport.WritePDU(Pdu("ACK")));
  // The ACK leaves from the kept socket's port.
  EXPECT_EQ(answeringPort, ReceiveFrom(*peer).fromPort);

  // Reads go on on the kept socket.
  SendDatagram(*peer, answering, answeringPort, "BYE");
  EXPECT_EQ("BYE", ReadText(transport));
}

TEST_F(UDPTransportTest, EndConnectWithAnUnknownAddressDropsEverySocket)
{
  InterfacesScope interfaces({ Loopback(1), Loopback(2) });
  TelTransportUDP transport(manager);
  ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
  ASSERT_TRUE(transport.Connect());
  // A host name that does not parse as an IP address leaves all sockets as they were.
  transport.EndConnect("udp$nowhere.test:5999");
  EXPECT_EQ(2, transport.GetConnectSocketCount()) << "an address that does not parse changes nothing";
  // An address that matches no socket drops every socket.
  transport.EndConnect("udp$127.0.0.3:5999");
  EXPECT_EQ(0, transport.GetConnectSocketCount());
}

TEST_F(UDPTransportTest, SetLocalAddressWhileConnectingChoosesTheSocketByAddress)
{
  InterfacesScope interfaces({ Loopback(1), Loopback(2) });
  ConnectingUDP transport(manager);
  ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
  ASSERT_TRUE(transport.Connect());

  EXPECT_TRUE(transport.SetLocalAddress("udp$127.0.0.2:1"));
  Address ip;
  WORD port = 0;
  ASSERT_TRUE(transport.GetLocalWriteAddress().GetIpAndPort(ip, port));
  EXPECT_EQ(Loopback(2), ip);
  EXPECT_NE(1, port);
  ASSERT_TRUE(transport.WritePDU(Pdu("from two")));
  EXPECT_EQ(port, ReceiveFrom(*peer).fromPort);

  // An unlisted address, a non-UDP address and an unparseable one are all refused.
  EXPECT_FALSE(transport.SetLocalAddress("udp$127.0.0.3:1"));
  EXPECT_FALSE(transport.SetLocalAddress("tcp$127.0.0.1:1"));
  EXPECT_FALSE(transport.SetLocalAddress("udp$nowhere.test:1"));

  // Once connected, only the present write side is accepted.
  transport.EndConnect(transport.GetLocalWriteAddress());
  EXPECT_TRUE(transport.SetLocalAddress(transport.GetLocalWriteAddress()));
  EXPECT_FALSE(transport.SetLocalAddress("udp$127.0.0.1:1"));
}

TEST_F(UDPTransportTest, InterfacesAreUsedOnce)
{
  struct Case { std::vector<Address> table; Address binding; int sockets; const char * local; };
  const Case cases[] = {
    { { Loopback(1), Loopback(1) }, Address(), 1, "udp$127.0.0.1:" },
    { { Address(), Loopback(2) }, Address(), 1, "udp$127.0.0.2:" },
    // A transport on one interface connects on that one alone.
    { { Loopback(1), Loopback(2) }, Loopback(2), 1, "udp$127.0.0.2:" },
    // 127.0.0.1 counts as "any".
    { { Loopback(1), Loopback(2) }, Loopback(1), 2, "udp$127.0.0.2:" },
  };
  for (const Case & c : cases) {
    InterfacesScope interfaces(c.table);
    ConnectingUDP transport(manager, c.binding);
    ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
    ASSERT_TRUE(transport.Connect()) << c.binding;
    EXPECT_EQ(c.sockets, transport.GetConnectSocketCount()) << c.binding;
    EXPECT_EQ(0, transport.GetLocalAddress().Find(c.local)) << transport.GetLocalAddress();
  }
}

TEST_F(UDPTransportTest, ConnectNeedsARemotePortAndAnInterface)
{
  TelTransportUDP transport(manager);
  // Connect fails here because no remote is set yet.
  EXPECT_FALSE(transport.Connect());

  ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
  // An unreadable table leaves an unbound transport nowhere to connect.
  InterfacesScope interfaces({}, false);
  TraceCapture trace(1);
  EXPECT_FALSE(transport.Connect());
  EXPECT_NE(std::string::npos, trace.Text().find("TelUDP\tNo interfaces on system!"));

  // Without a table a transport on an interface still connects there.
  TelTransportUDP onLoopback(manager, Loopback());
  ASSERT_TRUE(onLoopback.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
  EXPECT_TRUE(onLoopback.Connect());
  // A bound transport needs no table: its own address gives the one connect socket.
  EXPECT_EQ(1, onLoopback.GetConnectSocketCount());
}

TEST_F(UDPTransportTest, ConnectingReadTimesOut)
{
  TelTransportUDP transport(manager);
  ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
  ASSERT_TRUE(transport.Connect());
  transport.SetReadTimeout(50);
  // The PDU starts with 10 bytes, to show that a timed-out read shrinks it to 0.
  PBYTEArray pdu(10);
  EXPECT_FALSE(transport.ReadPDU(pdu));
  EXPECT_EQ(0, pdu.GetSize());
  EXPECT_EQ(PChannel::ErrTimeout, transport.GetErrorCode(PChannel::ReadGroup));
}

TEST_F(UDPTransportTest, CloseEndsEveryState)
{
  InterfacesScope interfaces({ Loopback(1), Loopback(2) });
  ConnectingUDP transport(manager);
  ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
  ASSERT_TRUE(transport.Connect());
  // The list is copied before Close, so the closed sockets can still be checked.
  const ConnectingUDP::SocketList sockets = transport.Sockets();
  ASSERT_TRUE(transport.Close());
  EXPECT_EQ(0, transport.GetConnectSocketCount());
  EXPECT_FALSE(transport.IsOpen());
  for (const auto & socket : sockets)
    EXPECT_FALSE(socket->IsOpen());

  // A transport bound at construction is already open before any connect.
  TelTransportUDP bound(manager, Loopback());
  EXPECT_TRUE(bound.IsOpen());
  bound.Close();
  EXPECT_FALSE(bound.IsOpen());
}

TEST_F(UDPTransportTest, BroadcastConnectAllowsBroadcastUntilTheConnectEnds)
{
  InterfacesScope interfaces({ Loopback(1), Loopback(2) });
  ConnectingUDP transport(manager);
  ASSERT_TRUE(transport.SetRemoteAddress(TA("udp$0.0.0.0:5999")));
  TraceCapture trace(2);
  ASSERT_TRUE(transport.Connect());
  EXPECT_NE(std::string::npos, trace.Text().find("TelUDP\tBroadcast connect to port 5999"));
  // The remote becomes the broadcast address, with port 5999 kept.
  EXPECT_EQ("udp$255.255.255.255:5999", transport.GetRemoteAddress());

  const ConnectingUDP::SocketList sockets = transport.Sockets();
  ASSERT_EQ(2u, sockets.size());
  for (const PSafePtr<PUDPSocket> & socket : sockets) {
    EXPECT_NE(0, BroadcastOption(*socket));
    Address sendTo;
    WORD sendPort = 0;
    socket->GetSendAddress(sendTo, sendPort);
    EXPECT_EQ(Address::GetBroadcast(), sendTo);
    EXPECT_EQ(5999, sendPort);
  }

  Address ip;
  WORD port = 0;
  ASSERT_TRUE(sockets[1]->GetLocalAddress(ip, port));
  // Ending the connect on the second socket clears its broadcast option and makes it the read
  // channel.
  transport.EndConnect(Udp(ip, port));
  EXPECT_EQ(0, BroadcastOption(*sockets[1]));
  EXPECT_EQ(sockets[1].GetObject(), transport.GetReadChannel());
}

TEST_F(UDPTransportTest, ConnectSocketsTakeTheirPortsFromTheRange)
{
  InterfacesScope interfaces({ Loopback(1), Loopback(2) });
  // Finds three consecutive free ports and releases them, so the range is likely to be free.
  PortBlock block(PortBlock::Udp, 3);
  block.Release();
  // A range from First to First+3 hands out First and First+1 (base to max - 2), one port for each
  // of the two interfaces.
  manager.SetUDPRange(block.First(), block.First() + 3);

  ConnectingUDP transport(manager);
  ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
  ASSERT_TRUE(transport.Connect());
  const ConnectingUDP::SocketList sockets = transport.Sockets();
  ASSERT_EQ(2u, sockets.size());
  // The first interface takes the first port and the second interface takes the next.
  EXPECT_EQ(block.First(), sockets[0]->GetPort());
  EXPECT_EQ(block.First() + 1, sockets[1]->GetPort());
}

TEST_F(UDPTransportTest, RangeExhaustedOnOneInterfaceFailsTheConnect)
{
  InterfacesScope interfaces({ Loopback(1), Loopback(2) });
  PortBlock block(PortBlock::Udp, 2);
  // The range is set while the block still holds its ports, and the ports are released just after.
  manager.SetUDPRange(block.First(), block.First() + 3);
  block.Release();
  // The range hands out its first two ports. The first interface takes the
  // first; the second is occupied here, and the second interface's socket,
  // which Wine binds to every address, cannot have the first either.
  std::unique_ptr<PUDPSocket> taken(new PUDPSocket);
  ASSERT_TRUE(taken->Listen(PIPSocket::GetDefaultIpAny(), 0, static_cast<WORD>(block.First() + 1)));

  ConnectingUDP transport(manager);
  ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
  TraceCapture trace(1);
  EXPECT_FALSE(transport.Connect());
  // The trace gives the range as its base and max, here First and First+3.
  EXPECT_NE(std::string::npos, trace.Text().find(psprintf("TelUDP\tCould not bind to any port in range %u to %u",
                                                          block.First(), block.First() + 3).operator const char *()));
  // The first interface's socket stays until the transport closes.
  ASSERT_EQ(1, transport.GetConnectSocketCount());
  EXPECT_EQ(block.First(), transport.Sockets()[0]->GetPort());
  transport.Close();
  EXPECT_EQ(0, transport.GetConnectSocketCount());

  // With the whole range taken even the first interface fails.
  PortBlock all(PortBlock::Udp, 2);
  manager.SetUDPRange(all.First(), all.First() + 3);
  TelTransportUDP again(manager);
  ASSERT_TRUE(again.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
  EXPECT_FALSE(again.Connect());
  EXPECT_EQ(0, again.GetConnectSocketCount());
}

TEST_F(UDPTransportTest, NatMethodMakesTheOneConnectSocket)
{
  InterfacesScope interfaces({ Loopback(1), Loopback(2) });
  // Marking it auto-delete lets the safe pointers that hold it, such as the manager's, govern its
  // lifetime.
  LoopbackNat * nat = new LoopbackNat;
  nat->SetAutoDelete();
  manager.natMethod = nat;

  TelTransportUDP transport(manager);
  ASSERT_TRUE(transport.SetRemoteAddress(Udp(Loopback(), peer->GetPort())));
  ASSERT_TRUE(transport.Connect());
  // With a NAT method, Connect makes its one socket through the method, even though two interfaces
  // are listed, and keeps ReceiveFromRemoteOnly.
  EXPECT_EQ(1, transport.GetConnectSocketCount());
  EXPECT_EQ(TelTransportUDP::ReceiveFromRemoteOnly, transport.GetAcceptMode());
  EXPECT_EQ(0, transport.GetLocalAddress().Find("udp$127.0.0.1:"));

  ASSERT_TRUE(transport.WritePDU(Pdu("through the NAT")));
  const Datagram datagram = ReceiveFrom(*peer);
  // The datagram comes from exactly the address the transport reports as local.
  EXPECT_EQ(transport.GetLocalAddress(), Udp(datagram.from, datagram.fromPort));
  // Clears the manager's reference before the method goes out of scope.
  manager.natMethod = nullptr;
}


// Answers each datagram with "echo: " and the datagram.
std::string Echo(const std::string & request)
{
  return "echo: " + request;
}

class UDPListenerTest : public ::testing::Test
{
  protected:
    TestManager manager;
    // Each accepted transport is answered with its request prefixed by "echo: ".
    Answerer recorder{&Echo};
    std::unique_ptr<PUDPSocket> peer = BoundUdpSocket();
};

TEST_F(UDPListenerTest, EveryInterfaceListensOnTheFirstSocketsPort)
{
  // The table lists 127.0.0.1 twice: the second socket asks for the first
  // one's port, which is taken, and is skipped.
  InterfacesScope interfaces({ Loopback(1), Address(), Loopback(1) });
  OpenUDPListener listener(manager);
  TraceCapture trace(1);
  ASSERT_TRUE(listener.Open(recorder.GetNotifier(), TelListener::ThreadPerTransport));
  EXPECT_NE(std::string::npos, trace.Text().find("Listen\tError in UDP listen: "));
  EXPECT_EQ(1, listener.GetSocketCount());
  const WORD port = listener.GetSocket(0)->GetPort();
  EXPECT_NE(0, port);
  // A listener on every interface reports * as its host.
  EXPECT_EQ(psprintf("udp$*:%u", port), listener.GetLocalAddress());

  // Each datagram is answered through the socket it came in on, on the
  // listening thread.
  SendDatagram(*peer, Loopback(), port, "one");
  EXPECT_EQ("echo: one", ReceiveDatagram(*peer));
  // The test owns the handed-over transport and frees it through the unique_ptr.
  std::unique_ptr<TelTransport> transport(recorder.WaitForTransport());
  ASSERT_NE(nullptr, transport);
  EXPECT_EQ(Udp(Loopback(), port), transport->GetLocalAddress());
  EXPECT_EQ(Udp(Loopback(), peer->GetPort()), transport->GetRemoteAddress());
  ASSERT_EQ(1u, recorder.GetThreadNames().size());
  EXPECT_EQ(0u, recorder.GetThreadNames()[0].find("TelListener:"));

  // A port in use on the only interface leaves nothing to listen on.
  OpenUDPListener taken(manager, Address(), port);
  EXPECT_FALSE(taken.Open(recorder.GetNotifier()));
  EXPECT_NE(std::string::npos, trace.Text().find("Listen\tCould not start any UDP listeners"));
}

TEST_F(UDPListenerTest, DatagramsWaitingOnSeveralSocketsAreTakenOneAfterTheOther)
{
  OpenUDPListener listener(manager);
  ASSERT_TRUE(listener.OpenOneSocket(Loopback()));
  std::unique_ptr<PUDPSocket> second = BoundUdpSocket(Loopback(2));
  // release gives up the unique_ptr's ownership as the socket joins the listener's list.
  listener.AddSocket(second.release());
  const WORD firstPort = listener.GetSocket(0)->GetPort();
  const WORD secondPort = listener.GetSocket(1)->GetPort();

  // Both datagrams are sent before the thread starts, so they wait on the two sockets at once.
  SendDatagram(*peer, Loopback(1), firstPort, "one");
  SendDatagram(*peer, Loopback(2), secondPort, "two");
  ASSERT_TRUE(listener.StartThread(recorder.GetNotifier(), TelListener::ListenerThreadOnly));

  std::set<std::string> echoes;
  echoes.insert(ReceiveDatagram(*peer));
  echoes.insert(ReceiveDatagram(*peer));
  EXPECT_EQ((std::set<std::string>{ "echo: one", "echo: two" }), echoes);
  // The caller owns each recorded transport and deletes it.
  delete recorder.WaitForTransport();
  delete recorder.WaitForTransport();

  std::vector<Answerer::Exchange> exchanges = recorder.GetExchanges();
  // The order in which the two sockets are served is not fixed, so the exchanges are sorted before
  // comparing.
  std::sort(exchanges.begin(), exchanges.end());
  EXPECT_EQ((std::vector<Answerer::Exchange>{
              { "one", psprintf("udp$127.0.0.1:%u", firstPort).operator const char *() },
              { "two", psprintf("udp$127.0.0.2:%u", secondPort).operator const char *() } }),
            exchanges);

  // The transports let go of the listener's sockets, which keep listening.
  SendDatagram(*peer, Loopback(2), secondPort, "three");
  EXPECT_EQ("echo: three", ReceiveDatagram(*peer));
  delete recorder.WaitForTransport();
}

TEST_F(UDPListenerTest, CleaningUpAPreBoundTransportOnTheListeningThreadLeavesTheListener)
{
  // The action reads the datagram and then asks the transport to clean itself up on the listening
  // thread.
  AcceptRecorder cleaning([](TelTransport & transport) {
    PBYTEArray pdu;
    transport.ReadPDU(pdu);
    transport.CleanUpOnTermination();
  });
  OpenUDPListener listener(manager, Loopback());
  ASSERT_TRUE(listener.Open(cleaning.GetNotifier(), TelListener::ListenerThreadOnly));
  const WORD port = static_cast<WORD>(listener.GetLocalAddress().Mid(14).AsUnsigned());
  for (const char * text : { "first", "second" }) {
    SendDatagram(*peer, Loopback(), port, text);
    std::unique_ptr<TelTransport> transport(cleaning.WaitForTransport());
    ASSERT_NE(nullptr, transport) << text;
    // The cleaned-up transport is closed and no longer running.
    EXPECT_FALSE(transport->IsOpen());
    EXPECT_FALSE(transport->IsRunning());
  }
  // The listener, its socket and its thread survive both clean-ups.
  EXPECT_TRUE(listener.IsOpen());
  EXPECT_TRUE(listener.GetSocket(0)->IsOpen());
  EXPECT_FALSE(listener.GetThread()->IsTerminated());
}

TEST_F(UDPListenerTest, ListenerOnOneAddressUsesThatInterfaceOnly)
{
  InterfacesScope interfaces({ Loopback(1), Loopback(2) });
  OpenUDPListener listener(manager, Loopback(2));
  ASSERT_TRUE(listener.Open(recorder.GetNotifier()));
  EXPECT_EQ(1, listener.GetSocketCount());
  EXPECT_EQ(0, listener.GetLocalAddress().Find("udp$127.0.0.2:"));

  OpenUDPListener elsewhere(manager, Loopback(3));
  TraceCapture trace(1);
  EXPECT_FALSE(elsewhere.Open(recorder.GetNotifier()));
  EXPECT_NE(std::string::npos, trace.Text().find("Listen\tCould not start any UDP listeners"));
}

TEST_F(UDPListenerTest, OneClosedSocketEndsTheListeningThread)
{
  OpenUDPListener listener(manager);
  // A socket added before Open joins the one Open makes, giving two.
  listener.AddSocket(BoundUdpSocket(Loopback(2)).release());
  ASSERT_TRUE(listener.Open(recorder.GetNotifier()));
  ASSERT_EQ(2, listener.GetSocketCount());
  ASSERT_TRUE(listener.IsOpen());
  // Closing one socket closes the listener and ends its thread.
  listener.GetSocket(0)->Close();
  EXPECT_FALSE(listener.IsOpen());
  EXPECT_TRUE(listener.GetThread()->WaitForTermination(WaitLimitMs));
}

TEST_F(UDPListenerTest, WithoutInterfaceTableListensOnItsOwnAddress)
{
  // With no readable table, the listener opens one socket on its own address.
  InterfacesScope interfaces({}, false);
  OpenUDPListener listener(manager, Loopback());
  ASSERT_TRUE(listener.Open(recorder.GetNotifier()));
  EXPECT_EQ(1, listener.GetSocketCount());
  const WORD port = static_cast<WORD>(listener.GetLocalAddress().Mid(14).AsUnsigned());
  SendDatagram(*peer, Loopback(), port, "accepted");
  EXPECT_EQ("echo: accepted", ReceiveDatagram(*peer));
  delete recorder.WaitForTransport();
}

TEST_F(UDPListenerTest, AcceptWithoutSocketsOrDatagramGivesNone)
{
  OpenUDPListener listener(manager, Loopback());
  // Without sockets, Accept gives null at once.
  EXPECT_EQ(nullptr, listener.Accept(10));
  ASSERT_TRUE(listener.OpenOneSocket(Loopback()));
  TraceCapture trace(1);
  // With a socket but no datagram, Accept gives null after 10 milliseconds and traces a select
  // error.
  EXPECT_EQ(nullptr, listener.Accept(10));
  EXPECT_NE(std::string::npos, trace.Text().find("Listen\tUDP select error: "));
}

} // namespace
