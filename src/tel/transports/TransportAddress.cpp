/*
 * Completes the caller's text with a prefix and a default port, then ties the address to the
 * worker registered for its prefix. Host lookup, IP parsing and the making of listeners and
 * transports are all passed to that worker, and give empty, false or null when no worker was
 * found. SetInternalTransport sets the worker pointer on each construction; the pointer is never
 * owned.
 */
#include "tel/transports/TransportAddress.h"

#include "pbase/core/factory.h"
#include "tel/transports/ip/InternalIPTransport.h"

namespace {

// The port used to parse an address that may have none.
constexpr WORD AnyTextPort = 65535;

} // namespace


TelTransportAddress::TelTransportAddress()
  : transport(nullptr)
{
}

TelTransportAddress::TelTransportAddress(const char * text, WORD defaultPort, const char * defaultPrefix)
  : PString(text)
  , transport(nullptr)
{
  SetInternalTransport(defaultPort, defaultPrefix);
}

TelTransportAddress::TelTransportAddress(const PString & text, WORD defaultPort, const char * defaultPrefix)
  : PString(text)
  , transport(nullptr)
{
  SetInternalTransport(defaultPort, defaultPrefix);
}

TelTransportAddress::TelTransportAddress(const PIPSocket::Address & ip, WORD defaultPort,
                                         const char * defaultPrefix)
  : PString(ip.AsString())
  , transport(nullptr)
{
  SetInternalTransport(defaultPort, defaultPrefix);
}

void TelTransportAddress::SetInternalTransport(WORD defaultPort, const char * defaultPrefix)
{
  transport = nullptr;

  // An empty text means every interface over TCP; the caller's prefix does
  // not apply to it.
  if (IsEmpty())
    PString::operator=("tcp$*");

  PINDEX dollar = Find('$');
  if (dollar == PMaxIndex) {
    PString prefix = defaultPrefix != nullptr ? defaultPrefix : "tcp$";
    if (prefix.Find('$') == PMaxIndex)
      prefix += '$';
    Splice(prefix, 0);
    dollar = prefix.GetLength() - 1;
  }

  // Workers are registered under lower-case keys; prefixes match in any case.
  TelInternalIPTransport::RegisterWorkers();
  transport = PFactory<TelInternalTransport, PString>::CreateInstance(Left(dollar + 1).ToLower());
  // With an unknown prefix the text keeps its prefix but gets no default port.
  if (transport == nullptr)
    return;

  if (defaultPort != 0 && Find(':', dollar) == PMaxIndex)
    AppendFormat(":%u", static_cast<unsigned>(defaultPort));
}

PString TelTransportAddress::GetHostName() const
{
  return transport != nullptr ? transport->GetHostName(*this) : PString();
}

TelTransport * TelTransportAddress::CreateTransport(TelTransportManager & manager, BindingOption option) const
{
  return transport != nullptr ? transport->CreateTransport(*this, manager, option) : nullptr;
}

TelListener * TelTransportAddress::CreateListener(TelTransportManager & manager, BindingOption option) const
{
  return transport != nullptr ? transport->CreateListener(*this, manager, option) : nullptr;
}

bool TelTransportAddress::GetIpAndPort(PIPSocket::Address & ip, WORD & port) const
{
  return transport != nullptr && transport->GetIpAndPort(*this, ip, port);
}

bool TelTransportAddress::GetIpAddress(PIPSocket::Address & ip) const
{
  // A nonzero incoming port lets a text without a port pass the worker's check that the port is
  // not 0; the port that comes back is thrown away.
  WORD port = AnyTextPort;
  return GetIpAndPort(ip, port);
}

bool TelTransportAddress::GetProtoPrefix(PString & prefix) const
{
  if (IsEmpty())
    return true;

  const PINDEX dollar = Find('$');
  if (dollar != PMaxIndex) {
    prefix = Left(dollar + 1);
    return true;
  }

  // The caller's prefix is only brought into shape here; it is never checked against the text.
  if (prefix.IsEmpty())
    prefix = "tcp$";
  else if (prefix.Find('$') == PMaxIndex)
    prefix += '$';
  return true;
}


PString TelInternalTransport::GetHostName(const TelTransportAddress & address) const
{
  const PINDEX dollar = address.Find('$');
  // For "udp$host:5060" this is "host:5060": the port is not split off here.
  return dollar != PMaxIndex ? address.Mid(dollar + 1) : PString();
}

bool TelInternalTransport::GetIpAndPort(const TelTransportAddress &, PIPSocket::Address &, WORD &) const
{
  return false;
}
