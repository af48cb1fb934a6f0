/*
 * Searches the endpoint's list of SIP handlers. Each search builds a predicate and hands it to
 * FindFirst, which walks the list under a locked iterator and returns the first handler the
 * predicate accepts, or an empty pointer. The searches share one liveness rule: the handler is
 * registered and its expiry is non-zero. They also share one method-and-state test.
 * CountRegistrations walks the list itself, applying the same rule plus a check that the handler's
 * transport is usable.
 */
#include "tel/sip/RegistrationList.h"

#include "tel/transports/Transport.h"

namespace {

// A registered handler whose expiry is 0 is not live.
bool LiveRegistration(const SIPInfo & info)
{
  return info.IsRegistered() && info.GetExpire() != 0;
}

// The method must match exactly. With registeredOnly false, the registration state is not checked
// at all.
bool MethodAndState(const SIPInfo & info, int method, bool registeredOnly)
{
  return info.GetMethod() == method && (!registeredOnly || LiveRegistration(info));
}

}  // namespace


PSafePtr<SIPInfo> RegistrationList::FindSIPInfoByCallID(const PString & callID) const
{
  return FindFirst([&](SIPInfo & info) { return info.GetCallID() == callID; });
}

PSafePtr<SIPInfo> RegistrationList::FindSIPInfoByUrl(const PString & url, int method, bool registeredOnly) const
{
  // Parsed once, outside the walk, so each handler's target is compared with it as a SIPURL rather
  // than as raw text.
  const SIPURL wanted(url);
  return FindFirst([&](SIPInfo & info) {
    return info.GetTargetURL() == wanted && MethodAndState(info, method, registeredOnly);
  });
}

PSafePtr<SIPInfo> RegistrationList::FindSIPInfoByDomain(const PString & domain, int method,
                                                        bool registeredOnly) const
{
  // Only a literal domain is compared with a transport's address: nothing
  // is looked up.
  const PIPSocket::Address domainIp(domain);
  return FindFirst([&](SIPInfo & info) {
    bool matches = info.GetTargetURL().GetHostName() == domain;
    // The address comparison runs only when the host name failed and the domain text parsed as an
    // IP address. A handler with no transport, or a transport whose remote address gives no IP,
    // does not match.
    if (!matches && domainIp.IsValid()) {
      PSafePtr<TelTransport> transport = info.GetTransport();
      PIPSocket::Address remoteIp;
      matches = transport != nullptr && transport->GetRemoteAddress().GetIpAddress(remoteIp) && remoteIp == domainIp;
    }
    return matches && MethodAndState(info, method, registeredOnly);
  });
}

PSafePtr<SIPInfo> RegistrationList::FindSIPInfoByAddress(const TelTransportAddress & address, int method,
                                                         bool registeredOnly, bool ignoreProtocol) const
{
  PIPSocket::Address ip;
  WORD port = 0;
  // An address without an IP and port matches nothing, so the list is not walked.
  if (!address.GetIpAndPort(ip, port))
    return PSafePtr<SIPInfo>();
  PString prefix;
  address.GetProtoPrefix(prefix);
  return FindFirst([&](SIPInfo & info) {
    PIPSocket::Address targetIp;
    WORD targetPort = 0;
    const TelTransportAddress & target = info.GetTargetAddress();
    // The IP and port must both be equal before the protocol prefix is compared.
    if (!target.GetIpAndPort(targetIp, targetPort) || !(targetIp == ip) || targetPort != port)
      return false;
    PString targetPrefix;
    target.GetProtoPrefix(targetPrefix);
    return (ignoreProtocol || targetPrefix == prefix) && MethodAndState(info, method, registeredOnly);
  });
}

PSafePtr<SIPInfo> RegistrationList::FindSIPInfoByAuthRealm(const PString & realm, const PString & userName,
                                                           bool registeredOnly) const
{
  const auto userAndState = [&](SIPInfo & info) {
    return (userName.IsEmpty() || info.GetAuthentication().GetUserName() == userName) &&
           (!registeredOnly || LiveRegistration(info));
  };

  PSafePtr<SIPInfo> found = FindFirst([&](SIPInfo & info) {
    // With an empty realm, the first non-null handler is returned, whatever its user name or
    // registration state.
    return realm.IsEmpty() || (info.GetAuthentication().GetRealm() == realm && userAndState(info));
  });
  if (found != nullptr || realm.IsEmpty())
    return found;

  // Realms that name the same address.
  const PIPSocket::Address wanted(realm);
  // The second pass runs only when the wanted realm is itself an IP address. Each handler's realm
  // text is resolved with PIPSocket::GetHostAddress, so a handler whose realm is a host name
  // resolving to that address is found.
  if (!wanted.IsValid())
    return found;
  return FindFirst([&](SIPInfo & info) {
    PIPSocket::Address address;
    return PIPSocket::GetHostAddress(info.GetAuthentication().GetRealm(), address) && address == wanted &&
           userAndState(info);
  });
}

unsigned RegistrationList::CountRegistrations() const
{
  unsigned count = 0;
  // Walks the list the same way as FindFirst but counts every match instead of stopping at the
  // first one.
  for (LockedIterator it(*this); it != End(); ++it) {
    PSafePtr<SIPInfo> info = *it;
    if (info == nullptr || !info->IsRegistered() || info->GetExpire() == 0 ||
        info->GetMethod() != SIP_PDU::Method_REGISTER)
      continue;
    PSafePtr<TelTransport> transport = info->GetTransport();
    // A live REGISTER handler counts only while its transport exists, is open and reports no
    // failure.
    if (transport != nullptr && transport->IsOpen() && !transport->fail())
      ++count;
  }
  return count;
}
