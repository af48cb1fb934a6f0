// Access to the packet-capture driver of the network adapters: the "Packet"
// kernel service on Windows NT, the "VPacket.VXD" virtual device on Windows
// 9x. The interface table uses it only to name interfaces: enumerate the
// adapters, open one, read its IPv4 address.
#pragma once

#include "pbase/core/string/strlists.h"
#include "pbase/network/sockets/ipsock.h"

#include "pbase/core/platform.h"

// An overlapped-I/O record with its own manual-reset event.
class PWin32Overlapped : public OVERLAPPED
{
  public:
    PWin32Overlapped();
    PWin32Overlapped(const PWin32Overlapped &) = delete;
    PWin32Overlapped & operator=(const PWin32Overlapped &) = delete;
    ~PWin32Overlapped();

    // Zeroes the offsets and resets the event.
    void Reset();
};


// The driver of one adapter at a time. Every failing operation keeps the
// Windows error of its failing step as the last error and answers false.
class PWin32PacketDriver
{
  public:
    // The variant for the running system, owned by the caller.
    static PWin32PacketDriver * Create();

    virtual ~PWin32PacketDriver();

    // The name of the adapter at the index (from 0); false past the last.
    virtual bool GetAdapterName(PINDEX index, PString & name) = 0;

    // Opens the driver for the named adapter.
    virtual bool OpenAdapter(const PString & name) = 0;

    // The index-th IPv4 address of the open adapter and its net mask.
    virtual bool GetAdapterAddress(PINDEX index, PIPSocket::Address & address,
                                   PIPSocket::Address & netMask) = 0;

    // Overlapped receive and send of one packet; true when the operation
    // completed or is pending.
    virtual bool StartRead(void * buffer, DWORD size, DWORD & received, PWin32Overlapped & overlapped) = 0;
    virtual bool StartWrite(const void * buffer, DWORD size, PWin32Overlapped & overlapped) = 0;

    // The device-control code that queries the NDIS object identifier.
    virtual DWORD QueryCommandFor(DWORD oid) const = 0;

    bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }
    DWORD GetLastError() const { return lastError; }

    // The name of the first adapter (enumerated from index 0) that opens and
    // whose first address is the wanted one; empty when none.
    static PString FindAdapterName(PWin32PacketDriver & driver, const PIPSocket::Address & address);

  protected:
    PWin32PacketDriver();
    PWin32PacketDriver(const PWin32PacketDriver &) = delete;
    PWin32PacketDriver & operator=(const PWin32PacketDriver &) = delete;

    void CloseDevice();

    // An overlapped device control that waits for its completion.
    bool IoControl(DWORD code, const void * input, DWORD inputSize, void * output, DWORD outputSize,
                   DWORD & returned);

    // True when an overlapped operation completed at once or is pending.
    bool StartedOverlapped(BOOL result);

    DWORD lastError;
    HANDLE handle;
};


// Windows NT: the "Packet" service, its "\\.\Packet_" devices and registry
// linkage.
class PWin32PacketSYS : public PWin32PacketDriver
{
  public:
    // Starts the "Packet" service when it is installed.
    PWin32PacketSYS();

    bool GetAdapterName(PINDEX index, PString & name) override;
    bool OpenAdapter(const PString & name) override;
    bool GetAdapterAddress(PINDEX index, PIPSocket::Address & address, PIPSocket::Address & netMask) override;
    bool StartRead(void * buffer, DWORD size, DWORD & received, PWin32Overlapped & overlapped) override;
    bool StartWrite(const void * buffer, DWORD size, PWin32Overlapped & overlapped) override;
    DWORD QueryCommandFor(DWORD oid) const override;

    // An "Export" entry of the linkage without its "\Device\Packet_" prefix
    // (any case); an entry without the prefix is kept whole.
    static PString AdapterNameFromExport(const PString & entry);

  private:
    PString tcpipKey;   // registry path of the bound adapter's TCP/IP parameters
};


// Windows 9x: the "VPacket.VXD" virtual device and the 9x network registry.
class PWin32PacketVxD : public PWin32PacketDriver
{
  public:
    bool GetAdapterName(PINDEX index, PString & name) override;
    bool OpenAdapter(const PString & name) override;
    bool GetAdapterAddress(PINDEX index, PIPSocket::Address & address, PIPSocket::Address & netMask) override;
    bool StartRead(void * buffer, DWORD size, DWORD & received, PWin32Overlapped & overlapped) override;
    bool StartWrite(const void * buffer, DWORD size, PWin32Overlapped & overlapped) override;
    DWORD QueryCommandFor(DWORD oid) const override;

    // The mask of the address's class by its first byte: A 255.0.0.0,
    // B 255.255.0.0, C 255.255.255.0, none above.
    static PIPSocket::Address ClassMask(const PIPSocket::Address & address);

  private:
    // Reads the NDIS object into data (size bytes at most); true when the
    // driver answered with data.
    bool QueryOid(DWORD oid, void * data, DWORD size);

    // The enumeration key whose "Driver" value is the adapter's, searched
    // depth first below the path; empty when none.
    static PString FindEnumKey(const PString & path, const PString & driver);

    // The address and mask of the DHCP lease held for the hardware address.
    static bool FindDhcpLease(const BYTE * hardwareAddress, PIPSocket::Address & address,
                              PIPSocket::Address & netMask);

    PStringArray tcpipKeys;   // TCP/IP settings keys of the bound adapter
    // Receives the driver's answer to a send, which may complete after
    // StartWrite has returned.
    BYTE writeResult[2] = { };
};
