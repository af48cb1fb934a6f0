// The transport workers of IP addresses: parsing of "prefix$host:port"
// texts into an IPv4 address and port, and the TCP and UDP workers that make
// listeners and transports for them.
#pragma once

#include "tel/transports/TransportAddress.h"

class TelInternalIPTransport : public TelInternalTransport
{
  PCLASSINFO(TelInternalIPTransport, TelInternalTransport)

  public:
    // The host's dotted address when it resolves, else the host as written;
    // the whole text when it cannot be split.
    PString GetHostName(const TelTransportAddress & address) const override;

    // Host "*" or "0.0.0.0" is the any address; port "*" is 0, a service
    // name is looked up for the prefix's protocol ("ip" as "tcp"); without
    // a port the incoming default stays. False (and traced) for an empty
    // host, a port or service giving 0 or a host that does not resolve.
    bool GetIpAndPort(const TelTransportAddress & address, PIPSocket::Address & ip, WORD & port) const override;

    // Host and service of a text: after the first "$", split at the first
    // ":" after the last "]", a trailing "+" left out. Without a port the
    // service is left as it is. False when the text has no "$".
    static bool SplitHostAndService(const PString & address, PString & host, PString & service);

    // The interface and port a new listener or transport binds for the
    // option, and whether the text ends in the reuse mark "+".
    bool GetAdjustedIpAndPort(const TelTransportAddress & address, TelTransportManager & manager,
                              TelTransportAddress::BindingOption option,
                              PIPSocket::Address & ip, WORD & port, bool & reuse) const;

    // Registers the workers of "tcp$", "ip$" and "udp$" once; every look-up
    // of a worker calls it first, so an address built at any time, even
    // during static initialisation, finds its worker.
    static void RegisterWorkers();
};


// An IP worker that makes listeners of one class and transports of one
// class, or of the alternative class for the alternative binding option.
template <class ListenerClass, class TransportClass,
          TelTransportAddress::BindingOption AlternativeOption, class AlternativeTransportClass>
class TelInternalIPTransportTemplate : public TelInternalIPTransport
{
  PCLASSINFO_TEMPLATE(TelInternalIPTransportTemplate, TelInternalIPTransport)

  public:
    // The address's reuse mark becomes the listener's exclusive flag.
    TelListener * CreateListener(const TelTransportAddress & address, TelTransportManager & manager,
                                 TelTransportAddress::BindingOption option) const override
    {
      PIPSocket::Address ip;
      WORD port;
      bool reuse;
      if (!GetAdjustedIpAndPort(address, manager, option, ip, port, reuse))
        return nullptr;
      return new ListenerClass(manager, ip, port, reuse);
    }

    // The transport picks its local port when it connects: the text's port
    // is never its local port.
    TelTransport * CreateTransport(const TelTransportAddress & address, TelTransportManager & manager,
                                   TelTransportAddress::BindingOption option) const override
    {
      PIPSocket::Address ip;
      WORD port;
      bool reuse;
      if (!GetAdjustedIpAndPort(address, manager, option, ip, port, reuse))
        return nullptr;
      if (option == AlternativeOption)
        return new AlternativeTransportClass(manager, ip, 0, reuse);
      return new TransportClass(manager, ip, 0, reuse);
    }
};
