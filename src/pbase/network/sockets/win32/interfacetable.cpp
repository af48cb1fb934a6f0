/*
 * Reads the IPv4 interface table through the SNMP library. It also hands the table's hardware
 * addresses to the identifier generator, through a lister registered once by a static object built
 * at program start-up.
 */
#include "pbase/network/sockets/win32/interfacetable.h"

#include "pbase/core/guid.h"
#include "pbase/network/sockets/win32/snmplibrary.h"

#include <ostream>

namespace {

// The identifiers take their node from the hardware addresses of this table.
bool ListHardwareAddresses(PStringList & addresses)
{
  PIPSocket::InterfaceTable table;
  if (!PIPSocket::GetInterfaceTable(table))
    return false;
  // Entries are taken in table order, each adding its hardware address text.
  for (PINDEX i = 0; i < table.GetSize(); ++i)
    addresses += table[i].GetMACAddress();
  return true;
}

struct HardwareAddressListerInstaller
{
  HardwareAddressListerInstaller() { PGloballyUniqueID::SetHardwareAddressLister(&ListHardwareAddresses); }
} hardwareAddressListerInstaller;

} // namespace


// PIPSocket::InterfaceEntry

PIPSocket::InterfaceEntry::InterfaceEntry(const PString & name, const Address & address, const Address & netMask,
                                          const PString & macAddress)
  : name(name.Trim())
  , address(address)
  , netMask(netMask)
  , macAddress(macAddress)
{
}


void PIPSocket::InterfaceEntry::PrintOn(std::ostream & strm) const
{
  strm << address;
  if (!macAddress.IsEmpty())
    strm << " <" << macAddress << '>';
  if (!name.IsEmpty())
    strm << " (" << name << ')';
}


// PIPSocket

bool PIPSocket::GetInterfaceTable(InterfaceTable & table, bool includeDown, bool includeLoopback)
{
  // The loader's lock keeps the library alive until the table is read.
  PScopedLock lifetime(PWin32SnmpLibrary::GetLoader().GetMutex());
  // Current is fetched only while the loader's mutex is held, and the library's own mutex is taken
  // inside it, so the loader's lock always comes first.
  PWin32SnmpLibrary & library = PWin32SnmpLibrary::Current();
  PScopedLock lock(library.GetMutex());
  return library.ReadInterfaceTable(table, includeDown, includeLoopback);
}
