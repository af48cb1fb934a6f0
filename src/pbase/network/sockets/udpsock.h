// Datagram sockets: explicit-address reads and writes, and the UDP socket
// with a default destination, the source of its last datagram and the
// quality-of-service marking of its packets.
#pragma once

#include "pbase/network/sockets/ipsock.h"

// Quality-of-service settings of a UDP socket; every value -1 when unset.
class PQoS : public PObject
{
  PCLASSINFO(PQoS, PObject)

  public:
    // Traffic classes of the service type.
    enum ServiceType
    {
      ServiceTypeNone = -1,
      ServiceTypeControlledLoad = 2,  // code point 26 (AF31)
      ServiceTypeGuaranteed = 3       // code point 46 (EF)
    };

    PQoS() { }

    // The differentiated-services code point; used when in 0..63.
    int GetDSCP() const { return dscp; }
    void SetDSCP(int value) { dscp = value; }
    // Carried and copied; nothing reads them.
    int GetTrafficParameter1() const { return trafficParameter1; }
    int GetTrafficParameter2() const { return trafficParameter2; }
    int GetTrafficParameter3() const { return trafficParameter3; }
    void SetTrafficParameters(int p1, int p2, int p3)
      { trafficParameter1 = p1; trafficParameter2 = p2; trafficParameter3 = p3; }
    // The traffic class when no code point is set.
    int GetServiceType() const { return serviceType; }
    void SetServiceType(int value) { serviceType = value; }

    // The code point the settings ask for, or -1 for none.
    int GetCodePoint() const;

  private:
    int dscp = -1;
    int trafficParameter1 = -1;
    int trafficParameter2 = -1;
    int trafficParameter3 = -1;
    int serviceType = ServiceTypeNone;
};


class PIPDatagramSocket : public PIPSocket
{
  PCLASSINFO(PIPDatagramSocket, PIPSocket)

  public:
    PIPDatagramSocket() { }

    // One datagram and its source. True only when it held bytes: an empty
    // datagram answers false with ErrNone (its source is still filled in).
    virtual bool ReadFrom(void * buffer, PINDEX length, Address & addr, WORD & port);
    // One datagram to the address and port.
    virtual bool WriteTo(const void * buffer, PINDEX length, const Address & addr, WORD port);
};


class PUDPSocket : public PIPDatagramSocket
{
  PCLASSINFO(PUDPSocket, PIPDatagramSocket)

  public:
    // Open (not yet bound) from construction.
    explicit PUDPSocket(WORD port = 0);
    // With the quality-of-service settings copied first (none for null).
    explicit PUDPSocket(PQoS * qos, WORD port = 0);

    // "PUDPSocket[local => peer]".
    void PrintOn(std::ostream & strm) const override;

    // Reads one datagram, remembering its source.
    bool Read(void * buffer, PINDEX length) override;
    // To the default destination when one is set, else to the connected peer.
    bool Write(const void * buffer, PINDEX length) override;
    // Clears the default destination, then connects.
    bool Connect(const PString & host) override;
    using PIPSocket::Connect;

    bool OpenSocket() override;
    bool OpenSocket(int family) override;
    const char * GetProtocolName() const override;

    // Copies the settings (false for null); they take effect with the next
    // SetSendAddress or ApplyQoS.
    virtual bool ModifyQoSSpec(PQoS * qos);
    virtual bool OpenSocketGQOS(int family, int type, int protocol);
    // Marks outgoing packets with the type-of-service byte of the settings;
    // true without a system call when they ask for nothing.
    virtual bool ApplyQoS();

    // The default destination (port 0: none); the settings are applied.
    bool SetSendAddress(const Address & addr, WORD port);
    void GetSendAddress(Address & addr, WORD & port) const { addr = sendAddress; port = sendPort; }
    void GetLastReceiveAddress(Address & addr, WORD & port) const
      { addr = lastReceiveAddress; port = lastReceivePort; }

    const PQoS & GetQoS() const { return qos; }

  private:
    Address sendAddress;
    WORD sendPort = 0;
    Address lastReceiveAddress;
    WORD lastReceivePort = 0;
    PQoS qos;
};
