// RTP over a pair of UDP sockets: data on an even port, RTCP on the next.
// Opens the pair plainly or through a NAT method, runs the read loop that
// waits on both sockets and sends reports when the report timer runs out,
// and learns the remote address and ports from the first datagrams when
// signalling has not given them.
#pragma once

#include "pbase/network/stun/natmethod.h"
#include "tel/rtp/RTP_Session.h"

class RTP_UDP : public RTP_Session
{
  PCLASSINFO(RTP_UDP, RTP_Session)

  public:
    RTP_UDP(unsigned sessionID, bool remoteIsNAT = false, ServiceClock & clock = ServiceClock::System());
    // Shuts reading and writing down and waits for the jitter buffer.
    ~RTP_UDP() override;

    // Binds a port pair from the base (lowered to even) up to the maximum,
    // or takes one from the NAT method. False when none could be had.
    bool Open(const PIPSocket::Address & localAddress, WORD portBase, WORD portMax, BYTE ipTypeOfService,
              PNatMethod * natMethod = nullptr, RTP_QOS * qos = nullptr);

    // From signalling; false for an invalid address or port 0. Changes
    // nothing for a remote behind NAT.
    bool SetRemoteSocketInfo(const PIPSocket::Address & address, WORD port, bool isDataPort);

    // The sockets send toward the address (applying their quality of service).
    void ApplyQOS(const PIPSocket::Address & address);

    bool ModifyQOS(RTP_QOS * qos) override;
    bool ReadData(RTP_DataFrame & frame) override;
    bool WriteData(RTP_DataFrame & frame) override;
    bool WriteControl(RTP_ControlFrame & frame) override;
    // Shutting reading down wakes a blocked read with a byte sent to the
    // control socket's own bound address.
    void Close(bool reading) override;
    void Reopen(bool reading) override;
    PString GetLocalHostName() override;

    PIPSocket::Address GetLocalAddress() const { return m_localAddress; }
    void SetLocalAddress(const PIPSocket::Address & address) { m_localAddress = address; }
    WORD GetLocalDataPort() const { return m_localDataPort; }
    WORD GetLocalControlPort() const { return m_localControlPort; }
    PIPSocket::Address GetRemoteAddress() const { return m_remoteAddress; }
    WORD GetRemoteDataPort() const { return m_remoteDataPort; }
    WORD GetRemoteControlPort() const { return m_remoteControlPort; }

  protected:
    // Resends after a remote refusal before a datagram is given up.
    enum { MaxRefusedResends = 3 };

    // One datagram of either socket: learns the remote and answers whether
    // to process it. One too large for the buffer is dropped and counted;
    // only a failure of the socket itself aborts.
    SendReceiveStatus ReadDatagram(PUDPSocket & socket, bool isData, BYTE * buffer, PINDEX size, PINDEX & length);
    SendReceiveStatus ReadDataPDU(RTP_DataFrame & frame);
    SendReceiveStatus ReadControlPDU();
    bool SendDatagram(PUDPSocket & socket, bool isData, const void * data, PINDEX length, WORD port);
    // Sends a frame as its send hook judged it: an ignored frame counts as
    // sent; an aborted one, or one whose socket has gone, fails the write.
    bool SendJudged(SendReceiveStatus verdict, PSafePtr<PUDPSocket> socket, bool isData, const void * data,
                    PINDEX length, WORD port);
    // Plain sockets bound from the base port up; false when none could be.
    bool BindPlainSockets(WORD portMax, RTP_QOS * qos);
    bool OpenThroughNat(PNatMethod & natMethod);
    void SetSocketOptions();

    PIPSocket::Address m_localAddress;
    WORD m_localDataPort;
    WORD m_localControlPort;
    PIPSocket::Address m_remoteAddress;
    WORD m_remoteDataPort;
    WORD m_remoteControlPort;
    volatile bool m_shutdownRead;
    volatile bool m_shutdownWrite;
    PSafePtr<PUDPSocket> m_dataSocket;
    PSafePtr<PUDPSocket> m_controlSocket;
    bool m_appliedQOS;
    bool m_remoteIsNAT;
    BYTE m_ipTypeOfService;
};
