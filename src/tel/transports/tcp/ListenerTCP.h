// Accepts incoming TCP connections, each becoming a TPKT transport.
#pragma once

#include "pbase/network/sockets/tcpsock.h"
#include "tel/transports/Listener.h"

class TelListenerTCP : public TelListenerIP
{
  PCLASSINFO(TelListenerTCP, TelListenerIP)

  public:
    TelListenerTCP(TelTransportManager & manager,
                   const PIPSocket::Address & binding = PIPSocket::GetDefaultIpAny(),
                   WORD port = 0, bool exclusive = false);
    ~TelListenerTCP() override;

    // Without a port: the first free port of the manager's TCP range (any
    // port when that is unset). With a port in use: unless exclusive, a
    // warning and a second try with address reuse.
    bool Open(const PNotifier & acceptHandler, ThreadMode mode = ThreadPerTransport) override;
    bool IsOpen() const override { return listener.IsOpen(); }
    void Close() override { listener.Close(); }

    // An accept error other than an interruption closes the listener.
    TelTransport * Accept(const PTimeInterval & timeout) override;

    const char * GetProtoPrefix() const override { return "tcp$"; }

  protected:
    PTCPSocket listener;
};
