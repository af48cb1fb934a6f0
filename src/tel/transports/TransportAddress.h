// Transport addresses: the texts that name a signalling or media endpoint on
// the network, "prefix$host:port" ("udp$*:5060", "tcp$10.0.0.7:5070"), and the
// transport workers that parse them and make listeners and transports for
// them, found by prefix in a process-wide factory.
#pragma once

#include "pbase/core/string/pstring.h"
#include "pbase/network/sockets/ipsock.h"

class TelInternalTransport;
class TelListener;
class TelTransport;
class TelTransportManager;

class TelTransportAddress : public PString
{
  PCLASSINFO(TelTransportAddress, PString)

  public:
    // Which local address and port a new listener or transport binds.
    enum BindingOption
    {
      BindInterfaceAny = 0,      // 0.0.0.0 and port 0, whatever the text says
      BindInterfaceOnly = 1,     // the text's host, port 0
      BindInterfaceAndPort = 2,  // the text's host and port (default: the manager's)
      BindAsStream = 3,          // as 2; a UDP address makes a TCP transport
      BindAsDatagram = 4         // as 2; a TCP address makes a UDP transport
    };

    // Empty, without worker and not completed.
    TelTransportAddress();

    // The text completed with the default prefix ("tcp$" when null) when it
    // has none, and ":" with the default port (when not 0) when it has no
    // port; an empty text stands for tcp$*.
    TelTransportAddress(const char * text, WORD defaultPort = 0, const char * defaultPrefix = nullptr);
    TelTransportAddress(const PString & text, WORD defaultPort = 0, const char * defaultPrefix = nullptr);
    TelTransportAddress(const PIPSocket::Address & ip, WORD defaultPort = 0,
                        const char * defaultPrefix = nullptr);

    // The worker's host name: the host's dotted address when it resolves,
    // else the host as written; empty without a worker.
    virtual PString GetHostName() const;

    // A new transport (owned by the caller), or null.
    virtual TelTransport * CreateTransport(TelTransportManager & manager, BindingOption option) const;

    // A new listener (owned by the caller), or null.
    TelListener * CreateListener(TelTransportManager & manager, BindingOption option) const;

    // The port carries the default in and the parsed port out.
    bool GetIpAndPort(PIPSocket::Address & ip, WORD & port) const;

    // As GetIpAndPort, for a text with or without a port.
    bool GetIpAddress(PIPSocket::Address & ip) const;

    // The text up to and including the first "$"; for a text without one,
    // the caller's prefix ("tcp$" when empty) ending in "$". An empty
    // address leaves the prefix as it is. Always true.
    bool GetProtoPrefix(PString & prefix) const;

    // The worker of this address's prefix; null when none is registered.
    TelInternalTransport * GetInternalTransport() const { return transport; }

  protected:
    // Completes the text and finds its worker.
    void SetInternalTransport(WORD defaultPort, const char * defaultPrefix);

    TelInternalTransport * transport;  // shared, never owned
};


// A transport worker: knows how to read the addresses of one protocol prefix
// and make listeners and transports for them. Workers hold no state.
class TelInternalTransport : public PObject
{
  PCLASSINFO(TelInternalTransport, PObject)

  public:
    // The text after the first "$" (empty without one).
    virtual PString GetHostName(const TelTransportAddress & address) const;

    // None here.
    virtual bool GetIpAndPort(const TelTransportAddress & address, PIPSocket::Address & ip, WORD & port) const;

    virtual TelListener * CreateListener(const TelTransportAddress & address, TelTransportManager & manager,
                                         TelTransportAddress::BindingOption option) const = 0;
    virtual TelTransport * CreateTransport(const TelTransportAddress & address, TelTransportManager & manager,
                                           TelTransportAddress::BindingOption option) const = 0;
};
