// Test helper: free UDP ports on the loopback address for sessions and peers.
#ifndef TESTS_TEL_RTP_FREE_PORTS_H
#define TESTS_TEL_RTP_FREE_PORTS_H

#include "pbase/network/sockets/udpsock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

const PIPSocket::Address Loopback(127, 0, 0, 1);

// The first of count free UDP ports on the loopback address, even.
inline WORD FreeEvenPorts(int count)
{
  for (int attempt = 0; attempt < 50; ++attempt) {
    PUDPSocket probe;
    if (!probe.Listen(Loopback, 0, 0))
      continue;
    const WORD first = static_cast<WORD>((probe.GetPort() + 2) & 0xFFFE);
    probe.Close();
    if (first > 65000)
      continue;
    std::vector<std::unique_ptr<PUDPSocket>> held;
    for (int i = 0; i < count; ++i) {
      held.emplace_back(new PUDPSocket);
      if (!held.back()->Listen(Loopback, 0, static_cast<WORD>(first + i)))
        break;
    }
    if (static_cast<int>(held.size()) == count && held.back()->IsOpen())
      return first;
  }
  ADD_FAILURE() << "no free ports";
  return 0;
}

#endif // TESTS_TEL_RTP_FREE_PORTS_H
