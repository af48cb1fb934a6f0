/*
 * Supplies the interface table from the TelInterfaces held in a process-wide atomic pointer. When
 * that pointer is null, it uses a function-local default object whose Read asks PIPSocket for the
 * system table.
 */
#include "tel/transports/Interfaces.h"

#include <atomic>

namespace {

TelInterfaces & SystemInterfaces()
{
  static TelInterfaces system;
  return system;
}

std::atomic<TelInterfaces *> installed{nullptr};

} // namespace

bool TelInterfaces::Read(PIPSocket::InterfaceTable & table) const
{
  return PIPSocket::GetInterfaceTable(table);
}

bool TelInterfaces::GetTable(PIPSocket::InterfaceTable & table)
{
  TelInterfaces * source = installed.load();
  return (source != nullptr ? *source : SystemInterfaces()).Read(table);
}

TelInterfaces * TelInterfaces::Install(TelInterfaces * source)
{
  return installed.exchange(source);
}
