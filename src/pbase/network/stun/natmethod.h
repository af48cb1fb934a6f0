// A NAT traversal method: knows the kind of NAT in front of this machine and
// its external address, and opens UDP sockets (single ones for signalling,
// adjacent pairs for RTP and RTCP) that work through it, bound from two port
// ranges of its own.
#pragma once

#include "pbase/core/collections/safeobject.h"
#include "pbase/core/string/pstring.h"
#include "pbase/core/timeinterval.h"
#include "pbase/network/sockets/udpsock.h"

class PNatMethod : public PSafeObject
{
  PCLASSINFO(PNatMethod, PSafeObject)

  public:
    // The kinds of NAT the RFC 3489 tests tell apart.
    enum NatTypes
    {
      UnknownNat = 0,
      OpenNat = 1,
      ConeNat = 2,
      RestrictedNat = 3,
      PortRestrictedNat = 4,
      SymmetricNat = 5,
      SymmetricFirewall = 6,
      BlockedNat = 7,
      PartiallyBlocked = 8,
      NumNatTypes = 9
    };

    // How well RTP gets through a NAT type.
    enum RTPSupportTypes
    {
      RTPSupported = 0,
      RTPUnknown = 1,
      RTPUnsupported = 2,
      RTPIfSendMedia = 3   // once media has gone out first
    };

    // A range of local ports to bind from. The next port moves on with every
    // bind and wraps to the base past the maximum; a base of 0 lets the
    // system choose. All three ports are guarded by the mutex.
    struct PortInfo
    {
      explicit PortInfo(WORD port = 0) : basePort(port), maxPort(port), currentPort(port) { }

      PCriticalSection mutex;
      WORD basePort;
      WORD maxPort;
      WORD currentPort;
    };

    PNatMethod() = default;

    virtual NatTypes GetNatType(bool force = false) = 0;
    // The RTP support class of the NAT type.
    virtual RTPSupportTypes GetRTPSupport(bool force = false);
    // The external address, answered from a cache younger than maxAge.
    virtual bool GetExternalAddress(PIPSocket::Address & externalAddress,
                                    const PTimeInterval & maxAge) = 0;
    // New sockets belong to the caller. Port 0 takes one from the
    // single-port range.
    virtual bool CreateSocket(PUDPSocket * & socket,
                              const PIPSocket::Address & binding = PIPSocket::GetDefaultIpAny(),
                              WORD port = 0) = 0;
    virtual bool CreateSocketPair(PUDPSocket * & socket1, PUDPSocket * & socket2,
                                  const PIPSocket::Address & binding = PIPSocket::GetDefaultIpAny()) = 0;
    // Whether the method can be used; a method that cannot tell never is.
    virtual bool IsAvailable();
    // Port base 0 clears a range; a maximum of 0 gives a range of 100 ports;
    // pair ranges start on an even port.
    virtual void SetPortRanges(WORD portBase, WORD portMax = 0, WORD portPairBase = 0,
                               WORD portPairMax = 0);
    virtual PString GetName() const;

    // The text of a NAT type; "<NATType n>" for values outside the table.
    static PString GetNatTypeName(int natType);

    // Snapshots of the two ranges.
    void GetSinglePortRange(WORD & base, WORD & max) const;
    void GetPairPortRange(WORD & base, WORD & max) const;

  protected:
    mutable PortInfo singlePortInfo;
    mutable PortInfo pairedPortInfo;
};
