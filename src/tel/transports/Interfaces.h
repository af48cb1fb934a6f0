// The network interfaces that transports and listeners bind and send on: the
// system's interface table without its loopback row. Another source can be
// installed in its place (tests run on loopback addresses only).
#pragma once

#include "pbase/network/sockets/win32/interfacetable.h"

class TelInterfaces
{
  public:
    virtual ~TelInterfaces() = default;

    // Fills the table; false when it cannot be read.
    virtual bool Read(PIPSocket::InterfaceTable & table) const;

    // The table of the installed source.
    static bool GetTable(PIPSocket::InterfaceTable & table);

    // Null restores the system's table; answers the previous source. The
    // caller keeps ownership and keeps the source alive while installed.
    static TelInterfaces * Install(TelInterfaces * source);
};
