// The loopback interface as the only network: every listener and transport
// binds 127.0.0.1 and no name goes to a resolver. For a phone whose
// provider runs on the same machine (the demonstration set-up); installed
// for the object's lifetime.
#pragma once

#include "tel/transports/Interfaces.h"

#include "pbase/network/sockets/ipsock.h"

class LoopbackNetwork : public TelInterfaces, public PIPCacheServices
{
  public:
    LoopbackNetwork();
    ~LoopbackNetwork() override;

    LoopbackNetwork(const LoopbackNetwork &) = delete;
    LoopbackNetwork & operator=(const LoopbackNetwork &) = delete;

    bool Read(PIPSocket::InterfaceTable & table) const override;
    const hostent * GetHostByName(const char * name, int & error) const override;
    const hostent * GetHostByAddr(const PIPSocket::Address & address, int & error) const override;

  private:
    TelInterfaces * previousInterfaces;
    PIPCacheServices * previousServices;
};
