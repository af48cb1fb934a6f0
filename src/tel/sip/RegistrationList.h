// The endpoint's registrations, subscriptions, messages and pings, with the
// searches the endpoint finds them by. Every search walks the list under its
// read lock from the head and answers the first match (null when none); the
// caller then chooses the lock mode of the pointer.
#pragma once

#include "tel/sip/handlers/SIPInfo.h"

class RegistrationList : public PSafeList<SIPInfo>
{
  public:
    PSafePtr<SIPInfo> FindSIPInfoByCallID(const PString & callID) const;
    // The target compared as SIP URLs; registeredOnly: registered with a
    // non-zero expiry.
    PSafePtr<SIPInfo> FindSIPInfoByUrl(const PString & url, int method, bool registeredOnly) const;
    // The target's host, else the host of the handler's transport's remote
    // address.
    PSafePtr<SIPInfo> FindSIPInfoByDomain(const PString & domain, int method, bool registeredOnly) const;
    // Same IP and port (and protocol prefix unless ignoreProtocol).
    PSafePtr<SIPInfo> FindSIPInfoByAddress(const TelTransportAddress & address, int method, bool registeredOnly,
                                           bool ignoreProtocol) const;
    // An empty realm finds the first handler. Otherwise the realm (and the
    // user name when given) of the handler's authentication; failing that,
    // the realms compared as IP addresses.
    PSafePtr<SIPInfo> FindSIPInfoByAuthRealm(const PString & realm, const PString & userName,
                                             bool registeredOnly) const;

    // Registered REGISTER handlers with a non-zero expiry whose transport
    // is open and sound.
    unsigned CountRegistrations() const;

  private:
    template <class Match>
    PSafePtr<SIPInfo> FindFirst(Match match) const
    {
      for (LockedIterator it(*this); it != End(); ++it) {
        PSafePtr<SIPInfo> info = *it;
        if (info != nullptr && match(*info))
          return info;
      }
      return PSafePtr<SIPInfo>();
    }
};
