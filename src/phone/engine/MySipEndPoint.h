// The phone's SIP endpoint and call leg: registration results go to the
// engine, and the balance, credit time and rate that the provider puts into
// SIP answers go to the window through it. A tunnel address from the
// settings is kept (nothing travels through it).
#pragma once

#include "tel/sip/SIPEndPoint.h"
#include "tel/transports/TransportAddress.h"

#include <atomic>

class MyTelManager;

// Posts the balance, credit time and rate headers of the message that the
// settings name to the engine.
void ReadBillingHeaders(MyTelManager & engine, const SIP_PDU & message);

// The provider's "PortaBilling" value: the number after "available-funds:"
// and everything after "currency:" (empty without it). False without funds.
bool ParsePortaBilling(const PString & value, double & balance, PString & currency);

class MySipEndPoint : public SIPEndPoint
{
  PCLASSINFO(MySipEndPoint, SIPEndPoint)

  public:
    MySipEndPoint(MyTelManager & engine, ServiceClock & clock);
    ~MySipEndPoint() override;

    // Keeps "tcp$host:port" as the tunnel address; an empty host or port 0
    // clears the flag. Always true.
    bool OpenTunnel(const PString & host, WORD port);
    bool HasTunnel() const { return tunnelFlag != 0; }
    TelTransportAddress GetTunnelAddress() const;

    SIPConnection * CreateConnection(TelCall & call, const PString & token, void * userData,
                                     const SIPURL & destination, TelTransport * transport,
                                     SIP_PDU * invite) override;
    // The open transport of a live registration with the same IP address
    // and port is reused whatever the protocol prefix; otherwise as the SIP
    // endpoint does.
    PSafePtr<TelTransport> CreateTransport(const TelTransportAddress & address, bool local = false) override;
    // Balance values of a registration's 200 OK first.
    void OnReceivedOK(SIPTransaction & transaction, SIP_PDU & response) override;
    // Two trace lines of the session's receive and transmit counters.
    void OnRTPStatistics(const SIPConnection & connection, const RTP_Session & session) override;
    void OnRegistered(const PString & host, const PString & userName, bool registering) override;
    void OnRegistrationFailed(const PString & host, const PString & userName, int code,
                              bool registering) override;

    MyTelManager & GetEngine() const { return engine; }

  private:
    MyTelManager & engine;
    std::atomic<int> tunnelFlag;
    mutable PCriticalSection tunnelLock;
    TelTransportAddress tunnelAddress;
};

class MySipConnection : public SIPConnection
{
  PCLASSINFO(MySipConnection, SIPConnection)

  public:
    MySipConnection(TelCall & call, SIPEndPoint & endpoint, const PString & token, const SIPURL & destination,
                    TelTransport * transport);

    // Billing headers of every 200 OK to an INVITE (re-INVITEs included).
    void OnReceivedOK(SIPTransaction & transaction, SIP_PDU & response) override;

  private:
    MySipEndPoint * endpoint;
};
