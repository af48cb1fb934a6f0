/*
 * Keeps the endpoint's local port ranges. Each TelPortRange clamps its bounds once in Set and then
 * hands out ports in turn under its mutex, starting again at the base after the top. The manager
 * holds one range for TCP and one for UDP, a default port of 0 and no NAT method.
 */
#include "tel/transports/TransportManager.h"

namespace {

constexpr unsigned LowestBase = 1024;
constexpr unsigned HighestBase = 65500;
constexpr unsigned HighestPort = 65535;

} // namespace

void TelPortRange::Set(unsigned newBase, unsigned newMax, unsigned rangeSize, unsigned defaultBase)
{
  // Examples: Set(500, 0, 999, 3000) clamps the base to 1024 and makes max 2023; Set(0, x, 999, 0)
  // leaves base and max at 0.
  if (newBase == 0) {
    newBase = defaultBase;
    newMax = defaultBase > 0 ? defaultBase + rangeSize : 0;
  }
  else {
    if (newBase < LowestBase)
      newBase = LowestBase;
    else if (newBase > HighestBase)
      newBase = HighestBase;
    if (newMax <= newBase)
      newMax = newBase + rangeSize;
  }
  // Without this clamp, base 65500 with rangeSize 999 would give a max of 66499, which does not
  // fit a WORD.
  if (newMax > HighestPort)
    newMax = HighestPort;

  PScopedLock lock(mutex);
  base = static_cast<WORD>(newBase);
  current = base;
  max = static_cast<WORD>(newMax);
}

WORD TelPortRange::GetNext(unsigned increment)
{
  PScopedLock lock(mutex);
  // Signed arithmetic keeps max - increment from wrapping when the increment is larger than max.
  // With base 3000, max 9999 and step 1 the ports run 3000 to 9997, then start again at 3000.
  if (current < base || static_cast<long>(current) >= static_cast<long>(max) - static_cast<long>(increment))
    current = base;
  if (current == 0)
    return 0;
  const WORD port = current;
  current = static_cast<WORD>(current + increment);
  return port;
}


TelTransportManager::TelTransportManager()
{
  tcpPorts.Set(3000, 9999, 999, 3000);
  udpPorts.Set(3000, 9999, 999, 3000);
}

WORD TelTransportManager::GetDefaultPort() const
{
  return defaultPort;
}

WORD TelTransportManager::GetTCPPortBase() const
{
  return tcpPorts.GetBase();
}

WORD TelTransportManager::GetTCPPortMax() const
{
  return tcpPorts.GetMax();
}

WORD TelTransportManager::GetNextTCPPort()
{
  return tcpPorts.GetNext(1);
}

WORD TelTransportManager::GetUDPPortBase() const
{
  return udpPorts.GetBase();
}

WORD TelTransportManager::GetUDPPortMax() const
{
  return udpPorts.GetMax();
}

WORD TelTransportManager::GetNextUDPPort()
{
  return udpPorts.GetNext(1);
}

PSafePtr<PNatMethod> TelTransportManager::GetNatMethod(const PIPSocket::Address &) const
{
  return PSafePtr<PNatMethod>();
}
