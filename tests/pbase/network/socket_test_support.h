// Loopback socket fixtures shared by the socket tests. All traffic stays on
// 127.0.0.1.
#pragma once

#include "pbase/network/sockets/tcpsock.h"
#include "pbase/network/sockets/udpsock.h"

#include <gtest/gtest.h>

#include <memory>

namespace socket_test {

inline const PIPSocket::Address & Loopback()
{
  return PIPSocket::Address::GetLoopback();
}

// A listening TCP socket on a port the system chose.
inline std::unique_ptr<PTCPSocket> MakeListener()
{
  std::unique_ptr<PTCPSocket> listener(new PTCPSocket);
  EXPECT_TRUE(listener->Listen(Loopback(), 5, 0)) << listener->GetErrorText();
  return listener;
}

// Both ends of one loopback TCP connection.
struct TcpPair
{
  TcpPair()
  {
    std::unique_ptr<PTCPSocket> listener = MakeListener();
    client.SetPort(listener->GetPort());
    EXPECT_TRUE(client.Connect(Loopback())) << client.GetErrorText();
    EXPECT_TRUE(server.Accept(*listener)) << server.GetErrorText();
  }

  PTCPSocket client;
  PTCPSocket server;
};

// A UDP socket bound to a port on the loopback address.
inline void BindLoopback(PUDPSocket & socket)
{
  ASSERT_TRUE(socket.Listen(Loopback(), 0, 0)) << socket.GetErrorText();
}

// A port on which nothing listens (bound once, then released).
inline WORD UnusedTcpPort()
{
  return MakeListener()->GetPort();
}

} // namespace socket_test
