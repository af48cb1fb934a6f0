#include "pbase/network/sockets/udpsock.h"

#include "pbase/network/socket_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include <ws2tcpip.h>

using namespace socket_test;

namespace {

typedef PIPSocket::Address Address;

// Two UDP sockets bound on the loopback address, reads bounded in time.
class UDPSocketTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      BindLoopback(a);
      BindLoopback(b);
      a.SetReadTimeout(5000);
      b.SetReadTimeout(5000);
    }

    static int TypeOfService(PUDPSocket & socket)
    {
      int value = -1;
      EXPECT_TRUE(socket.GetOption(IP_TOS, value, IPPROTO_IP)) << socket.GetErrorText();
      return value;
    }

    PUDPSocket a;
    PUDPSocket b;
};

TEST_F(UDPSocketTest, DefaultDestinationAndLastSender)
{
  ASSERT_TRUE(a.SetSendAddress(Loopback(), b.GetPort()));
  ASSERT_TRUE(a.Write("request", 7));
  EXPECT_EQ(7, a.GetLastWriteCount());

  char buffer[32];
  ASSERT_TRUE(b.Read(buffer, sizeof(buffer)));
  EXPECT_EQ("request", std::string(buffer, b.GetLastReadCount()));
  Address sender;
  WORD senderPort = 0;
  b.GetLastReceiveAddress(sender, senderPort);
  EXPECT_EQ(Loopback(), sender);
  EXPECT_EQ(a.GetPort(), senderPort);

  // Answer where the request came from.
  ASSERT_TRUE(b.WriteTo("reply", 5, sender, senderPort));
  Address from;
  WORD fromPort = 0;
  ASSERT_TRUE(a.ReadFrom(buffer, sizeof(buffer), from, fromPort));
  EXPECT_EQ("reply", std::string(buffer, a.GetLastReadCount()));
  EXPECT_EQ(b.GetPort(), fromPort);

  // ReadFrom with other out values leaves the last sender alone.
  Address last;
  WORD lastPort = 0;
  a.GetLastReceiveAddress(last, lastPort);
  EXPECT_FALSE(last.IsValid());
  EXPECT_EQ(0, lastPort);
}

TEST(UDPSocket, IsOpenBeforeAnyBindAndPrintsEmptyAddresses)
{
  PUDPSocket socket(5060);
  EXPECT_TRUE(socket.IsOpen());
  EXPECT_EQ(5060, socket.GetPort());
  std::ostringstream text;
  text << socket;
  EXPECT_EQ("PUDPSocket[ => ]", text.str());
  EXPECT_EQ("", socket.GetName());
}

TEST(UDPSocket, PrintsItsBoundAddress)
{
  PUDPSocket socket;
  BindLoopback(socket);
  std::ostringstream text;
  text << socket;
  EXPECT_EQ(std::string(psprintf("PUDPSocket[127.0.0.1:%u => ]", socket.GetPort())), text.str());
}

TEST(UDPSocket, WriteWithoutDestinationOrPeerFails)
{
  PUDPSocket socket;
  BindLoopback(socket);
  EXPECT_FALSE(socket.Write("x", 1));
  EXPECT_NE(PChannel::ErrNone, socket.GetErrorCode(PChannel::WriteGroup));
  EXPECT_TRUE(socket.IsOpen());
}

TEST_F(UDPSocketTest, ConnectClearsTheDefaultDestination)
{
  PUDPSocket c;
  BindLoopback(c);
  c.SetReadTimeout(5000);

  a.SetSendAddress(Loopback(), c.GetPort());
  a.SetPort(b.GetPort());
  ASSERT_TRUE(a.Connect(PString("127.0.0.1")));
  Address addr;
  WORD port = 1;
  a.GetSendAddress(addr, port);
  EXPECT_EQ(0, port);

  ASSERT_TRUE(a.Write("peer", 4));
  char buffer[8];
  ASSERT_TRUE(b.Read(buffer, sizeof(buffer)));
  EXPECT_EQ("peer", std::string(buffer, b.GetLastReadCount()));
}

TEST_F(UDPSocketTest, EmptyDatagramAnswersFalseButRecordsItsSender)
{
  // Sending nothing answers false, though the empty datagram goes out.
  EXPECT_FALSE(a.WriteTo("", 0, Loopback(), b.GetPort()));
  EXPECT_EQ(PChannel::ErrNone, a.GetErrorCode(PChannel::WriteGroup));
  char buffer[8];
  EXPECT_FALSE(b.Read(buffer, sizeof(buffer)));
  EXPECT_EQ(PChannel::ErrNone, b.GetErrorCode(PChannel::ReadGroup));
  EXPECT_EQ(0, b.GetLastReadCount());
  Address sender;
  WORD senderPort = 0;
  b.GetLastReceiveAddress(sender, senderPort);
  EXPECT_EQ(Loopback(), sender);
  EXPECT_EQ(a.GetPort(), senderPort);
}

TEST_F(UDPSocketTest, DatagramLongerThanTheBufferIsTooBig)
{
  ASSERT_TRUE(a.WriteTo("0123456789", 10, Loopback(), b.GetPort()));
  char buffer[4];
  Address from(10, 0, 0, 1);
  WORD fromPort = 99;
  EXPECT_FALSE(b.ReadFrom(buffer, sizeof(buffer), from, fromPort));
  EXPECT_EQ(PChannel::ErrBufferTooSmall, b.GetErrorCode(PChannel::ReadGroup));
  EXPECT_EQ(WSAEMSGSIZE | PChannel::Win32ErrorMark, b.GetErrorNumber(PChannel::ReadGroup));
  EXPECT_EQ(Address(10, 0, 0, 1), from);
  EXPECT_EQ(99, fromPort);
}

TEST_F(UDPSocketTest, QualityOfServiceSetsTheTypeOfServiceByte)
{
  const struct { int dscp, serviceType, typeOfService; } cases[] = {
    { 46, -1, 184 },
    { -1, 3, 184 },
    { 64, 2, 104 },
    { 0, 3, 0 },
    { -1, 1, 0 },
    { 63, -1, 252 },
  };
  for (const auto & c : cases) {
    ASSERT_TRUE(a.SetOption(IP_TOS, 32, IPPROTO_IP));
    PQoS qos;
    qos.SetDSCP(c.dscp);
    qos.SetServiceType(c.serviceType);
    ASSERT_TRUE(a.ModifyQoSSpec(&qos));
    EXPECT_EQ(32, TypeOfService(a)) << "not applied before the destination is set";
    EXPECT_TRUE(a.SetSendAddress(Loopback(), b.GetPort()));
    EXPECT_EQ(c.typeOfService, TypeOfService(a)) << c.dscp << '/' << c.serviceType;
    EXPECT_TRUE(a.ApplyQoS());
    EXPECT_EQ(c.typeOfService, TypeOfService(a));
  }
}

TEST_F(UDPSocketTest, NoQualityOfServiceLeavesTheSocketAlone)
{
  ASSERT_TRUE(a.SetOption(IP_TOS, 32, IPPROTO_IP));
  EXPECT_TRUE(a.ApplyQoS());
  EXPECT_TRUE(a.SetSendAddress(Loopback(), b.GetPort()));
  EXPECT_EQ(32, TypeOfService(a));
}

TEST(UDPSocket, ConstructorCopiesTheQualityOfService)
{
  PQoS qos;
  qos.SetDSCP(10);
  qos.SetTrafficParameters(1, 2, 3);
  qos.SetServiceType(2);
  PUDPSocket socket(&qos, 7000);
  EXPECT_EQ(10, socket.GetQoS().GetDSCP());
  EXPECT_EQ(3, socket.GetQoS().GetTrafficParameter3());
  EXPECT_EQ(2, socket.GetQoS().GetServiceType());
  EXPECT_EQ(7000, socket.GetPort());

  PUDPSocket plain(nullptr, 7001);
  EXPECT_EQ(-1, plain.GetQoS().GetDSCP());
  EXPECT_EQ(-1, plain.GetQoS().GetTrafficParameter1());
  EXPECT_EQ(-1, plain.GetQoS().GetServiceType());
}

TEST(UDPSocket, ModifyWithoutSettingsChangesNothing)
{
  PQoS qos;
  qos.SetDSCP(12);
  PUDPSocket socket(&qos);
  EXPECT_FALSE(socket.ModifyQoSSpec(nullptr));
  EXPECT_EQ(12, socket.GetQoS().GetDSCP());
}

TEST(UDPSocket, ClassChain)
{
  PUDPSocket socket;
  const char * const chain[] = { "PUDPSocket", "PIPDatagramSocket", "PIPSocket", "PSocket", "PChannel" };
  for (unsigned i = 0; i < 5; ++i)
    EXPECT_STREQ(chain[i], socket.GetClassName(i));
  EXPECT_STREQ("PQoS", PQoS().GetClassName());
}

} // namespace
