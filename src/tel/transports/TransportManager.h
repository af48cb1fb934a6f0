// What transports and listeners need from the endpoint that owns them: a
// default port, local port ranges for outgoing TCP connections and UDP
// sockets, and the NAT traversal method towards a remote address.
#pragma once

#include "pbase/core/thread/sync.h"
#include "pbase/network/stun/natmethod.h"

// A range of ports handed out in turn, starting again at the base after the
// top. A base of 0 leaves the range unset: it then hands out 0 (any port).
class TelPortRange
{
  public:
    TelPortRange() = default;
    TelPortRange(const TelPortRange &) = delete;
    TelPortRange & operator=(const TelPortRange &) = delete;

    // A base of 0 takes the default as base (and leaves the range unset when
    // that is 0 too); other bases are clamped to 1024..65500. A max at or
    // below the base becomes base + rangeSize. Restarts at the base.
    void Set(unsigned base, unsigned max, unsigned rangeSize, unsigned defaultBase);

    // The next port, advancing by the increment; the last port handed out
    // before wrapping is max - increment - 1.
    WORD GetNext(unsigned increment);

    // Read without the lock.
    WORD GetBase() const { return base; }
    WORD GetMax() const { return max; }

  private:
    PCriticalSection mutex;
    WORD base = 0;
    WORD max = 0;
    WORD current = 0;
};


class TelTransportManager
{
  public:
    // TCP and UDP ranges of 3000 to 9999, no default port.
    TelTransportManager();
    virtual ~TelTransportManager() = default;

    TelTransportManager(const TelTransportManager &) = delete;
    TelTransportManager & operator=(const TelTransportManager &) = delete;

    virtual WORD GetDefaultPort() const;

    virtual WORD GetTCPPortBase() const;
    virtual WORD GetTCPPortMax() const;
    virtual WORD GetNextTCPPort();

    virtual WORD GetUDPPortBase() const;
    virtual WORD GetUDPPortMax() const;
    virtual WORD GetNextUDPPort();

    // The NAT method to use towards the remote address; none here.
    virtual PSafePtr<PNatMethod> GetNatMethod(const PIPSocket::Address & remoteAddress) const;

  protected:
    TelPortRange tcpPorts;
    TelPortRange udpPorts;
    WORD defaultPort = 0;
};
