// Signalling over UDP. A transport works in one of three ways:
// - bound: it owns one socket on a local interface and port;
// - connecting: Connect replaces that socket by one socket per local
//   interface (or one made through the NAT method), each sending to the
//   remote party, so that a request can go out on every interface and the
//   answer be read from whichever socket receives it; EndConnect then keeps
//   the socket that answered;
// - pre-bound: made by a UDP listener around the listener's own socket,
//   which it reads and writes without owning it.
#pragma once

#include "pbase/core/collections/safecoll.h"
#include "pbase/network/sockets/udpsock.h"
#include "tel/transports/Transport.h"

#include <atomic>
#include <vector>

class TelTransportUDP : public TelTransportIP
{
  PCLASSINFO(TelTransportUDP, TelTransportIP)

  public:
    // Which senders a read accepts.
    enum AcceptModes
    {
      ReceiveFromRemoteOnly = 0,   // the remote address only (any port)
      ReceiveFromAnyAndAdopt = 1,  // anyone, who becomes the remote party
      ReceiveFromAny = 2           // anyone (so does every other value)
    };

    // Bound: a socket on the interface and port (0: any), with address
    // reuse or exclusive. A failed bind leaves a socket that reads and
    // writes fail on.
    TelTransportUDP(TelTransportManager & manager,
                    const PIPSocket::Address & binding = PIPSocket::GetDefaultIpAny(),
                    WORD port = 0, bool reuseAddress = false);

    // Pre-bound on a listener's socket, accepting from anyone and adopting.
    TelTransportUDP(TelTransportManager & manager, PUDPSocket & listenerSocket);

    ~TelTransportUDP() override;

    // A pre-bound transport only lets go of the listener's socket.
    bool Close() override;

    // One datagram, from the first connect socket that has one while
    // connecting; the read side becomes the receiving socket's address.
    bool Read(void * buffer, PINDEX length) override;

    bool IsReliable() const override { return false; }

    // While connecting: the connect socket on that interface becomes the
    // write side. Otherwise: true only for the present write side.
    bool SetLocalAddress(const TelTransportAddress & address) override;

    // Also where the sockets send.
    bool SetRemoteAddress(const TelTransportAddress & address) override;

    // Starts connecting on every interface (see above); a remote address of
    // 0.0.0.0 broadcasts. False for a remote port of 0, for an interface on
    // which no port of the manager's UDP range can be bound, and for a
    // refused broadcast permission.
    bool Connect() override;

    // Keeps the connect socket whose local address and port are the given
    // ones (if any) and drops the others.
    void EndConnect(const TelTransportAddress & localAddress) override;

    // "udp$" and "ip$" addresses, in any case.
    bool IsCompatibleTransport(const TelTransportAddress & address) const override;

    void SetAcceptMode(int mode) override { acceptMode = mode; }
    int GetAcceptMode() const { return acceptMode; }

    // The sender of the last datagram read; the remote address before any.
    TelTransportAddress GetLastReceivedAddress() const override;

    // One datagram of at most MaxDatagramSize bytes.
    bool ReadPDU(PBYTEArray & pdu) override;
    bool ReadPDUUpTo(PBYTEArray & pdu, PINDEX maxSize) override;
    bool WritePDU(const PBYTEArray & pdu) override;
    // From the socket that writes, to the destination's IP and port.
    bool WritePDUTo(const PBYTEArray & pdu, const TelTransportAddress & destination) override;

    // While connecting: once per connect socket, each in turn the write
    // side (the last one stays).
    bool WriteOnEachInterface(WriteCallback callback, void * userData) override;

    const char * GetProtoPrefix() const override { return "udp$"; }

    // The sockets of a connect in progress (0 otherwise).
    virtual PINDEX GetConnectSocketCount() const;

    static constexpr PINDEX MaxDatagramSize = 10000;

  protected:
    typedef std::vector<PSafePtr<PUDPSocket>> SocketList;

    // The connect sockets in order, each held by a reference.
    SocketList GetConnectSockets() const;

    // Binds with address reuse or exclusive, as constructed.
    bool BindSocket(PUDPSocket & socket, const PIPSocket::Address & binding, WORD port) const;

    // A socket for each interface (skipping repeated and invalid ones),
    // sending to the remote party; false when one cannot be made.
    bool OpenInterfaceSockets(const PIPSocket::InterfaceTable & interfaces);

    // Drops the read and write channels without closing them.
    void ReleaseChannels();

    // Lets go of the bound socket before connecting: closes an own one,
    // only drops a listener's.
    void ReleaseBoundSocket();

    // Under the channel-pointer lock.
    void SetReadChannel(PChannel * channel);
    void SetWriteChannel(PChannel * channel);

    std::atomic<int> acceptMode;
    TelTransportAddress lastReceivedAddress;  // guarded by the transport lock
    bool preBound;
    PSafeList<PSocket> connectSockets;
    bool reuseAddress;
};
