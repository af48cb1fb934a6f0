// The stream socket: connect, listen, accept, read and write over TCP.
#pragma once

#include "pbase/network/sockets/ipsock.h"

class PTCPSocket : public PIPSocket
{
  PCLASSINFO(PTCPSocket, PIPSocket)

  public:
    // A closed socket with that port.
    explicit PTCPSocket(WORD port = 0);
    // Connected to the host at the port (or the service's port). A failed
    // connect leaves a closed socket with the error values set.
    PTCPSocket(const PString & host, WORD port);
    PTCPSocket(const PString & host, const PString & service);
    // Accepted from the listening socket; closed when that fails.
    explicit PTCPSocket(PSocket & listener);
    // (A TCP listener is a listener, not a socket to copy.)
    explicit PTCPSocket(PTCPSocket & listener) : PTCPSocket(static_cast<PSocket &>(listener)) { }
    PTCPSocket(const PTCPSocket &) = delete;
    PTCPSocket & operator=(const PTCPSocket &) = delete;

    // A new, unopened socket with the same port.
    PObject * Clone() const override;
    // "PTCPSocket[local => peer]".
    void PrintOn(std::ostream & strm) const override;

    bool OpenSocket() override;
    bool OpenSocket(int family) override;
    const char * GetProtocolName() const override;

    // Sends until every byte is taken, each piece waiting for writability
    // with the write time-out.
    bool Write(const void * buffer, PINDEX length) override;

    // Waits for a connection with the listener's read time-out; this
    // socket's port becomes the listener's.
    bool Accept(PSocket & listener) override;

    using PIPSocket::Listen;
    // Binds, then listens with the queue size; failure closes the socket.
    bool Listen(const Address & bind, unsigned queueSize = 5, WORD port = 0,
                Reusability reuse = AddressIsExclusive) override;

    // One urgent send, without waiting.
    virtual bool WriteOutOfBand(const void * buffer, PINDEX length);
    // Called for urgent data received; nothing calls it yet.
    virtual void OnOutOfBand(const void * buffer, PINDEX length);
};
