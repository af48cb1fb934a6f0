/*
 * Maps a NAT type to its RTP support class and to a display name. It also sets and reads the two
 * port ranges that subclasses bind from. Each range is written and read under its own mutex, so a
 * snapshot from GetSinglePortRange or GetPairPortRange never mixes old and new values of one
 * range.
 */
#include "pbase/network/stun/natmethod.h"

namespace {

const char * const NatTypeNames[PNatMethod::NumNatTypes] = {
  "Unknown NAT",
  "Open NAT",
  "Cone NAT",
  "Restricted NAT",
  "Port Restricted NAT",
  "Symmetric NAT",
  "Symmetric Firewall",
  "Blocked",
  "Partially Blocked"
};

// A default range spans 100 ports.
constexpr WORD DefaultRangeSpan = 99;

} // namespace


// UnknownNat and PartiallyBlocked fall to the default and give RTPUnknown. The force flag is
// passed on, so a subclass may rerun its tests.
PNatMethod::RTPSupportTypes PNatMethod::GetRTPSupport(bool force)
{
  switch (GetNatType(force)) {
    case OpenNat:
    case ConeNat:
      return RTPSupported;

    case RestrictedNat:
    case PortRestrictedNat:
    case SymmetricFirewall:
      return RTPIfSendMedia;

    case SymmetricNat:
    case BlockedNat:
      return RTPUnsupported;

    default:
      return RTPUnknown;
  }
}

bool PNatMethod::IsAvailable()
{
  return false;
}

void PNatMethod::SetPortRanges(WORD portBase, WORD portMax, WORD portPairBase, WORD portPairMax)
{
  // Sums wrap in 16 bits like the ports themselves.
  {
    PScopedLock lock(singlePortInfo.mutex);
    singlePortInfo.basePort = portBase;
    // Example: base 5000 with max 0 gives 5000-5099. Base 5000 with max 4000 gives the single port
    // 5000. Base 0 empties the range whatever the max.
    if (portBase == 0)
      singlePortInfo.maxPort = 0;
    else if (portMax == 0)
      singlePortInfo.maxPort = static_cast<WORD>(portBase + DefaultRangeSpan);
    else if (portMax < portBase)
      singlePortInfo.maxPort = portBase;
    else
      singlePortInfo.maxPort = portMax;
    // Restarting the next port at the base means the following bind tries the base first.
    singlePortInfo.currentPort = singlePortInfo.basePort;
  }

  {
    PScopedLock lock(pairedPortInfo.mutex);
    // RTP takes the even port of a pair.
    pairedPortInfo.basePort = static_cast<WORD>((portPairBase + 1) & 0xfffe);
    if (portPairBase == 0) {
      pairedPortInfo.basePort = 0;
      pairedPortInfo.maxPort = 0;
    }
    else if (portPairMax == 0)
      pairedPortInfo.maxPort = static_cast<WORD>(pairedPortInfo.basePort + DefaultRangeSpan);
    else if (portPairMax < portPairBase)
      pairedPortInfo.maxPort = portPairBase;
    else
      pairedPortInfo.maxPort = portPairMax;
    pairedPortInfo.currentPort = pairedPortInfo.basePort;
  }
}

PString PNatMethod::GetName() const
{
  return PString();
}

PString PNatMethod::GetNatTypeName(int natType)
{
  const unsigned type = static_cast<unsigned>(natType);
  // The unsigned cast sends negative values to the fallback text as well, where they print as
  // large unsigned numbers.
  if (type < NumNatTypes)
    return NatTypeNames[type];
  return psprintf("<NATType %u>", type);
}

void PNatMethod::GetSinglePortRange(WORD & base, WORD & max) const
{
  PScopedLock lock(singlePortInfo.mutex);
  base = singlePortInfo.basePort;
  max = singlePortInfo.maxPort;
}

void PNatMethod::GetPairPortRange(WORD & base, WORD & max) const
{
  PScopedLock lock(pairedPortInfo.mutex);
  base = pairedPortInfo.basePort;
  max = pairedPortInfo.maxPort;
}
