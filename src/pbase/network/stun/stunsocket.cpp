/*
 * Reports the NAT-mapped address as the local address once one is set; until then, the system's
 * own local address.
 */
#include "pbase/network/stun/stunsocket.h"

bool PSTUNUDPSocket::GetLocalAddress(Address & addr, WORD & portNum)
{
  if (!mappedAddress.IsValid())
    return PUDPSocket::GetLocalAddress(addr, portNum);

  addr = mappedAddress;
  // The port comes from GetPort, not from the mapped address.
  portNum = GetPort();
  return true;
}

bool PSTUNUDPSocket::GetLocalAddress(Address & addr)
{
  if (!mappedAddress.IsValid())
    return PUDPSocket::GetLocalAddress(addr);

  addr = mappedAddress;
  return true;
}
