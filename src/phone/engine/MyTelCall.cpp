#include "phone/engine/MyTelCall.h"

#include "tel/sip/SIPConnection.h"
#include "tel/transports/Transport.h"

namespace {

// Without a leading "sip:" and from the first "@" on.
PString UserPart(PString text)
{
  if (text.Find("sip:") == 0)
    text = text.Mid(4);
  const PINDEX at = text.Find('@');
  return at == PMaxIndex ? text : text.Left(at);
}

// Where the leg's remote party is: its SIP address (any other leg's remote
// address), else the transport address it last heard from ("ip$" addresses
// shown by their IP address alone).
PString RemoteAddress(const TelConnection & connection)
{
  const SIPConnection * sip = dynamic_cast<const SIPConnection *>(&connection);
  PString address = sip != nullptr ? sip->GetRemotePartyURL() : connection.GetRemotePartyAddress();
  if (!address.IsEmpty())
    return address;

  PSafePtr<TelTransport> transport = connection.GetTransport();
  if (transport == nullptr)
    return PString();
  address = transport->GetLastReceivedAddress();
  if (address.Find("ip$") == 0) {
    address = address.Mid(3);
    const PINDEX colon = address.Find(':');
    if (colon != PMaxIndex)
      address = address.Left(colon);
  }
  return address;
}

} // namespace


MyTelCall::MyTelCall(TelManager & manager)
  : TelCall(manager)
  , incoming(false)
{
}


PString MyTelCall::GetRemotePartyText() const
{
  PString name = GetPartyB();
  if (name.IsEmpty() && incoming) {
    if (PSafePtr<TelConnection> remote = GetConnection(1, ModeReference))
      name = remote->GetRemotePartyName();
  }
  name = UserPart(name);

  PString address;
  if (PSafePtr<TelConnection> leg = GetConnection(incoming ? 0 : 1, ModeReference))
    address = UserPart(RemoteAddress(*leg));

  // A leg already gone from the call (its end is being reported) leaves no
  // address: the name stands alone rather than beside empty brackets.
  if (address.IsEmpty())
    return name;
  if (name.IsEmpty() || name == address)
    return address;
  return name + " (" + address + ")";
}
