#include "pbase/network/sockets/tcpsock.h"

#include "pbase/network/socket_test_support.h"

#include "pbase/core/thread/thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace socket_test;

namespace {

constexpr int Marked = PChannel::Win32ErrorMark;

TEST(TCPSocket, EchoesOverLoopback)
{
  std::unique_ptr<PTCPSocket> listener = MakeListener();
  PTCPSocket client("127.0.0.1", listener->GetPort());
  ASSERT_TRUE(client.IsOpen()) << client.GetErrorText();
  PTCPSocket server(*listener);
  ASSERT_TRUE(server.IsOpen()) << server.GetErrorText();
  EXPECT_EQ(listener->GetPort(), server.GetPort());

  client.SetReadTimeout(5000);
  server.SetReadTimeout(5000);
  for (const char * message : { "hello", "a somewhat longer second message" }) {
    const PINDEX length = static_cast<PINDEX>(strlen(message));
    ASSERT_TRUE(client.Write(message, length));
    EXPECT_EQ(length, client.GetLastWriteCount());

    char buffer[64];
    ASSERT_TRUE(server.ReadBlock(buffer, length));
    ASSERT_TRUE(server.Write(buffer, length));
    ASSERT_TRUE(client.ReadBlock(buffer, length));
    EXPECT_EQ(std::string(message), std::string(buffer, length));
  }
}

TEST(TCPSocket, PrintsLocalAndPeerAddresses)
{
  TcpPair pair;
  WORD clientPort = 0;
  PIPSocket::Address addr;
  ASSERT_TRUE(pair.client.GetLocalAddress(addr, clientPort));

  std::ostringstream text;
  text << pair.client;
  EXPECT_EQ(std::string(psprintf("PTCPSocket[127.0.0.1:%u => 127.0.0.1:%u]", clientPort, pair.client.GetPort())),
            text.str());

  std::ostringstream closed;
  closed << PTCPSocket(80);
  EXPECT_EQ("PTCPSocket[ => ]", closed.str());
}

TEST(TCPSocket, ConnectsToANamedServicePort)
{
  std::unique_ptr<PTCPSocket> listener = MakeListener();
  PTCPSocket client("127.0.0.1", PString(static_cast<unsigned>(listener->GetPort())));
  EXPECT_TRUE(client.IsOpen()) << client.GetErrorText();
  EXPECT_EQ(listener->GetPort(), client.GetPort());
}

// A refused connect, with and without a time-out (blocking and non-blocking
// paths): the socket is closed and Winsock's reason is in GeneralGroup.
TEST(TCPSocket, RefusedConnectIsMappedAndClosesTheSocket)
{
  for (PInt64 timeout : { PChannel::MaxTimeout, PInt64(5000) }) {
    PTCPSocket client(UnusedTcpPort());
    client.SetReadTimeout(timeout);
    EXPECT_FALSE(client.Connect(Loopback())) << timeout;
    EXPECT_FALSE(client.IsOpen());
    EXPECT_EQ(PChannel::ErrMiscellaneous, client.GetErrorCode(PChannel::GeneralGroup)) << timeout;
    EXPECT_EQ(WSAECONNREFUSED | Marked, client.GetErrorNumber(PChannel::GeneralGroup)) << timeout;
    EXPECT_EQ("Connection refused", client.GetErrorText(PChannel::GeneralGroup));
  }

  PTCPSocket constructed("127.0.0.1", UnusedTcpPort());
  EXPECT_FALSE(constructed.IsOpen());
  EXPECT_EQ(PChannel::ErrMiscellaneous, constructed.GetErrorCode(PChannel::GeneralGroup));
}

TEST(TCPSocket, TimedConnectLeavesTheSocketBlocking)
{
  std::unique_ptr<PTCPSocket> listener = MakeListener();
  PTCPSocket client(listener->GetPort());
  client.SetReadTimeout(5000);
  ASSERT_TRUE(client.Connect(Loopback()));

  // Left non-blocking, a read with nothing waiting would fail at once.
  PTCPSocket server(*listener);
  std::thread writer([&] {
    PThread::Sleep(100);
    server.Write("x", 1);
  });
  client.SetReadTimeout(PChannel::MaxTimeout);
  char byte = 0;
  EXPECT_TRUE(client.Read(&byte, 1)) << client.GetErrorText();
  writer.join();
  EXPECT_EQ('x', byte);
}

TEST(TCPSocket, ConnectTimesOutWhenTheListenerQueueIsFull)
{
  // With the backlog full the stack drops further connection requests.
  PTCPSocket listener;
  ASSERT_TRUE(listener.Listen(Loopback(), 1, 0));

  std::vector<std::unique_ptr<PTCPSocket>> clients;
  bool timedOut = false;
  for (int i = 0; i < 16 && !timedOut; ++i) {
    clients.emplace_back(new PTCPSocket(listener.GetPort()));
    clients.back()->SetReadTimeout(200);
    timedOut = !clients.back()->Connect(Loopback());
  }
  ASSERT_TRUE(timedOut);
  EXPECT_EQ(PChannel::ErrTimeout, clients.back()->GetErrorCode(PChannel::GeneralGroup));
  EXPECT_EQ(WSAETIMEDOUT | Marked, clients.back()->GetErrorNumber(PChannel::GeneralGroup));
  EXPECT_FALSE(clients.back()->IsOpen());
}

TEST(TCPSocket, AcceptTimesOutWithoutAClient)
{
  std::unique_ptr<PTCPSocket> listener = MakeListener();
  listener->SetReadTimeout(100);
  PTCPSocket server;
  EXPECT_FALSE(server.Accept(*listener));
  EXPECT_FALSE(server.IsOpen());
  EXPECT_EQ(PChannel::ErrTimeout, server.GetErrorCode(PChannel::GeneralGroup));
  EXPECT_EQ(WSAETIMEDOUT | Marked, server.GetErrorNumber(PChannel::GeneralGroup));
}

TEST(TCPSocket, LargeWriteIsSentInFull)
{
  TcpPair pair;
  ASSERT_TRUE(pair.client.SetOption(SO_SNDBUF, 8192));
  pair.client.SetWriteTimeout(10000);

  std::vector<char> data(1 << 20);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 7 + i / 251);

  std::vector<char> received(data.size());
  bool readOk = false;
  std::thread reader([&] {
    pair.server.SetReadTimeout(10000);
    readOk = pair.server.ReadBlock(received.data(), static_cast<PINDEX>(received.size()));
  });
  const bool written = pair.client.Write(data.data(), static_cast<PINDEX>(data.size()));
  reader.join();

  EXPECT_TRUE(written) << pair.client.GetErrorText();
  EXPECT_EQ(static_cast<PINDEX>(data.size()), pair.client.GetLastWriteCount());
  EXPECT_TRUE(readOk);
  EXPECT_TRUE(data == received);
}

TEST(TCPSocket, OutOfBandByteIsSentAtOnce)
{
  TcpPair pair;
  EXPECT_TRUE(pair.client.WriteOutOfBand("!", 1));
  EXPECT_EQ(1, pair.client.GetLastWriteCount());

  PTCPSocket closed;
  EXPECT_FALSE(closed.WriteOutOfBand("!", 1));
  EXPECT_EQ(0, closed.GetLastWriteCount());
  EXPECT_EQ(PChannel::ErrNotOpen, closed.GetErrorCode(PChannel::WriteGroup));
}

TEST(TCPSocket, ListenOnAPortInUseFailsAndCloses)
{
  std::unique_ptr<PTCPSocket> listener = MakeListener();
  PTCPSocket second;
  EXPECT_FALSE(second.Listen(Loopback(), 5, listener->GetPort()));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(WSAEADDRINUSE | Marked, second.GetErrorNumber(PChannel::GeneralGroup));
}

TEST(TCPSocket, CloneIsAnUnopenedSocketWithTheSamePort)
{
  TcpPair pair;
  std::unique_ptr<PObject> clone(pair.client.Clone());
  PTCPSocket * socket = dynamic_cast<PTCPSocket *>(clone.get());
  ASSERT_NE(nullptr, socket);
  EXPECT_FALSE(socket->IsOpen());
  EXPECT_EQ(pair.client.GetPort(), socket->GetPort());
}

TEST(TCPSocket, ClassChain)
{
  PTCPSocket socket;
  const char * const chain[] = { "PTCPSocket", "PIPSocket", "PSocket", "PChannel", "PSafeObject", "PObject" };
  for (unsigned i = 0; i < 6; ++i)
    EXPECT_STREQ(chain[i], socket.GetClassName(i));
  EXPECT_TRUE(socket.IsDescendantOf("PSocket"));
  EXPECT_STREQ("tcp", socket.GetProtocolName());
}

} // namespace
