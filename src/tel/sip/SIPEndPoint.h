// The SIP endpoint: what the SIP messages need of it so far (default
// signalling port, contact URLs, outbound proxy, user-agent text and the
// shared CSeq sequence). Transports, threads and dispatch join it later.
#pragma once

#include "tel/sip/pdu/SIPURL.h"
#include "tel/transports/TransportManager.h"

#include <atomic>

class TelTransport;

class SIPEndPoint : public PObject, public TelTransportManager
{
  PCLASSINFO(SIPEndPoint, PObject)

  public:
    enum { DefaultSignalPort = 5060 };

    SIPEndPoint();

    WORD GetDefaultPort() const override { return DefaultSignalPort; }
    WORD GetDefaultSignalPort() const { return GetDefaultPort(); }

    // The contact URL for the user on that transport: its interface address
    // (useInterface) or its current local address, with the port of that
    // address while the transport is read, else the default port.
    virtual SIPURL GetLocalURL(TelTransport & transport, bool useInterface, const PString & userName);

    // Empty host: no proxy. Else "sip:[user[:password]@]host".
    void SetProxy(const PString & hostName, const PString & userName, const PString & password);
    const SIPURL & GetProxy() const { return proxy; }

    PString GetUserAgent() const { return userAgent; }
    void SetUserAgent(const PString & text) { userAgent = text; }

    // The next number of the one CSeq sequence of the endpoint.
    unsigned GetNextCSeq() { return ++lastCSeq; }

  private:
    SIPURL proxy;
    PString userAgent;
    std::atomic<unsigned> lastCSeq;
};
