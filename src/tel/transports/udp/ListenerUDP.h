// Receives signalling over UDP on one port of every interface (or of one):
// a socket per interface, all waited on at once, and for each socket with a
// datagram waiting a pre-bound transport that reads it and answers through
// the same socket. The accept notifier always runs on the listening thread.
#pragma once

#include "pbase/core/collections/safecoll.h"
#include "pbase/network/sockets/udpsock.h"
#include "tel/transports/Listener.h"

class TelListenerUDP : public TelListenerIP
{
  PCLASSINFO(TelListenerUDP, TelListenerIP)

  public:
    TelListenerUDP(TelTransportManager & manager,
                   const PIPSocket::Address & binding = PIPSocket::GetDefaultIpAny(),
                   WORD port = 0, bool exclusive = false);
    ~TelListenerUDP() override;

    // One socket per interface of the table that matches the listener's
    // address (all of them for the any address), on one port: the first
    // socket's when none was given. Without an interface table, one socket
    // on the listener's own address. The mode is always ListenerThreadOnly.
    bool Open(const PNotifier & acceptHandler, ThreadMode mode = ListenerThreadOnly) override;

    // Every socket is open (so one closed socket ends the listening thread).
    bool IsOpen() const override;
    void Close() override;

    // A pre-bound transport on the first socket with a datagram waiting; the
    // datagram is left for the transport to read.
    TelTransport * Accept(const PTimeInterval & timeout) override;

    const char * GetProtoPrefix() const override { return "udp$"; }

    // Opens one socket of the listener on the interface.
    bool OpenOneSocket(const PIPSocket::Address & binding);

  protected:
    PSafeList<PSocket> listeners;
};
