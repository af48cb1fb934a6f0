// The STUN client: the NAT traversal method that asks one STUN server
// (RFC 3489) for the kind of NAT in front of this machine, its external
// address, and the mapped addresses of the sockets it opens.
#pragma once

#include "pbase/core/ptime.h"
#include "pbase/network/stun/natmethod.h"
#include "pbase/network/stun/stunsocket.h"

class PSTUNMessage;

class PSTUNClient : public PNatMethod
{
  PCLASSINFO(PSTUNClient, PNatMethod)

  public:
    enum
    {
      DefaultPort = 3478,
      DefaultPollRetries = 5,
      DefaultSocketsForPairing = 4
    };

    // The server is "host" or "host:port"; the ports go to SetPortRanges.
    PSTUNClient(const PString & server, WORD portBase = 0, WORD portMax = 0, WORD portPairBase = 0,
                WORD portPairMax = 0);
    ~PSTUNClient() override;

    // "host" keeps the port, "host:port" takes the port (a number or a UDP
    // service name). True when the address resolved and the port is not 0.
    bool SetServer(const PString & server);
    void GetServer(PIPSocket::Address & address, WORD & port) const;

    // Binds the socket to a port of the range (each port tried once, from
    // where the previous bind left off) and points it at the server.
    bool OpenSocket(PUDPSocket & socket, PortInfo & portInfo, const PIPSocket::Address & binding);

    // The RFC 3489 tests; a known type is kept until a forced call.
    NatTypes GetNatType(bool force = false) override;
    PString GetNatTypeName(bool force = false);

    bool GetExternalAddress(PIPSocket::Address & externalAddress, const PTimeInterval & maxAge) override;

    bool CreateSocket(PUDPSocket * & socket,
                      const PIPSocket::Address & binding = PIPSocket::GetDefaultIpAny(),
                      WORD port = 0) override;
    bool CreateSocketPair(PUDPSocket * & socket1, PUDPSocket * & socket2,
                          const PIPSocket::Address & binding = PIPSocket::GetDefaultIpAny()) override;

    // Behind a cone, restricted or port-restricted NAT.
    bool IsAvailable() override;

    PString GetName() const override;

    // How long each request waits for its reply, and how many requests a
    // poll sends (1000 ms and 5 unless changed).
    void SetReplyTimeout(const PTimeInterval & timeout) { replyTimeout = timeout; }
    const PTimeInterval & GetReplyTimeout() const { return replyTimeout; }
    void SetPollRetries(int retries) { pollRetries = retries; }
    int GetPollRetries() const { return pollRetries; }

  private:
    // The RFC 3489 tests on an open test socket; stores what they find.
    NatTypes RunNatTests(PUDPSocket & socket);
    NatTypes StoreNatType(NatTypes type);
    // Sends the request and waits for its reply; false, with the offline
    // trace, when none came. With dumps, both messages are traced at level 3.
    bool Exchange(PUDPSocket & socket, const PSTUNMessage & request, PSTUNMessage & response,
                  bool dumps);
    // The mapped address of a reply; false, with a level-2 trace, without it.
    bool GetMappedAddress(const PSTUNMessage & response, PIPSocket::Address & mappedAddress,
                          WORD & mappedPort);
    // Readies a socket for its new owner: no default destination, no read
    // time-out.
    static void HandOver(PUDPSocket & socket);
    // "address:port" of the server, as the trace lines show it.
    PString ServerText() const;

    PIPSocket::Address serverAddress;
    WORD serverPort;
    PTimeInterval replyTimeout;
    int pollRetries;
    int numSocketsForPairing;
    NatTypes natType;
    PIPSocket::Address cachedExternalAddress;
    PTime timeAddressObtained;
    // Guards the server, the NAT type and the cached address; never held
    // while traffic is under way.
    mutable PCriticalSection stateMutex;
};
