// A UDP socket opened through a STUN server, which reports the address and
// port the NAT maps it to as its local address.
#pragma once

#include "pbase/network/sockets/udpsock.h"

class PSTUNUDPSocket : public PUDPSocket
{
  PCLASSINFO(PSTUNUDPSocket, PUDPSocket)

  public:
    PSTUNUDPSocket() = default;

    // The mapped address with the port field (the mapped port once the
    // client has set it) when a mapped address is known; otherwise the
    // system's own local address.
    bool GetLocalAddress(Address & addr, WORD & portNum) override;
    bool GetLocalAddress(Address & addr) override;
    using PIPSocket::GetLocalAddress;

    const Address & GetMappedAddress() const { return mappedAddress; }
    void SetMappedAddress(const Address & addr) { mappedAddress = addr; }

  private:
    Address mappedAddress;
};
