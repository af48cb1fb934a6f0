// Signalling over one TCP connection, every message framed by a TPKT header
// (RFC 1006): version 3, a reserved byte and the 16-bit big-endian length of
// the whole frame, header included.
#pragma once

#include "pbase/network/sockets/tcpsock.h"
#include "tel/transports/Transport.h"

class TelTransportTCP : public TelTransportIP
{
  PCLASSINFO(TelTransportTCP, TelTransportIP)

  public:
    // Not connected: Connect makes the socket, or a listener hands one over.
    TelTransportTCP(TelTransportManager & manager,
                    const PIPSocket::Address & binding = PIPSocket::GetDefaultIpAny(),
                    WORD port = 0, bool reuseAddress = false);
    ~TelTransportTCP() override;

    // Takes the connected socket's addresses and sets its options; false
    // when the addresses cannot be had or lingering is refused.
    bool OnOpen() override;

    bool IsReliable() const override { return true; }

    // Connects to the remote address from a port of the manager's TCP
    // range, trying the next port while the local address is in use.
    bool Connect() override;

    // "tcp$" and "ip$" addresses, in any case.
    bool IsCompatibleTransport(const TelTransportAddress & address) const override;

    // One frame. A first byte other than 3 fails at once with
    // ErrProtocolFailure; the rest of the frame must come within
    // TelTransportWaits::GetFrameRest.
    bool ReadPDU(PBYTEArray & pdu) override;

    // One frame in one write; a PDU too long for the length field is refused
    // (ErrBufferTooSmall in the write group).
    bool WritePDU(const PBYTEArray & pdu) override;

    const char * GetProtoPrefix() const override { return "tcp$"; }

    // The largest PDU a frame carries.
    static constexpr PINDEX MaxPDUSize = 65535 - 4;

    // Whether the socket's last general error is the Winsock error.
    static bool HasSocketError(const PChannel & socket, int winsockError);

  protected:
    // Connects the socket to the remote party from a local port of the
    // manager's TCP range (any port when the range is unset).
    bool ConnectFromRange(PTCPSocket & socket, const PIPSocket::Address & remote, WORD remotePortNumber);
};
