// One entry of the machine's IPv4 interface table
// (PIPSocket::GetInterfaceTable).
#pragma once

#include "pbase/network/sockets/ipsock.h"

class PIPSocket::InterfaceEntry : public PObject
{
  PCLASSINFO(InterfaceEntry, PObject)

  public:
    // The name loses its leading and trailing white space.
    InterfaceEntry(const PString & name, const Address & address, const Address & netMask,
                   const PString & macAddress);

    // The address, then " <hardware address>" and " (name)" when present.
    void PrintOn(std::ostream & strm) const override;

    const PString & GetName() const { return name; }
    Address GetAddress() const { return address; }
    const Address & GetNetMask() const { return netMask; }
    // "%02X-%02X-%02X-%02X-%02X-%02X", or empty.
    const PString & GetMACAddress() const { return macAddress; }

  private:
    PString name;
    Address address;
    Address netMask;
    PString macAddress;
};
