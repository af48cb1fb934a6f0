// Globally unique identifiers in the time-based layout, and the hardware
// (Ethernet) address that gives them their node.
#pragma once

#include "pbase/core/array.h"
#include "pbase/core/string/pstring.h"
#include "pbase/core/string/strlists.h"

#include <iosfwd>

// Six bytes of a network adapter's hardware address.
class PEthernetAddress
{
  public:
    enum { Size = 6 };

    // All bytes 0xFF.
    PEthernetAddress();
    explicit PEthernetAddress(const BYTE * bytes);
    explicit PEthernetAddress(const PString & text);

    // Reads hexadecimal digits from the end of the text backwards, filling
    // the last byte first and skipping "-", so "00-0C-29-AB-CD-EF" and
    // "000C29ABCDEF" are the same address and fewer digits fill the low
    // bytes. Any other character, or more than twelve digits, gives all zero.
    PEthernetAddress & FromString(const PString & text);

    // Whether any byte is non-zero.
    bool IsNonZero() const;

    bool operator==(const PEthernetAddress & other) const;
    bool operator!=(const PEthernetAddress & other) const { return !operator==(other); }

    BYTE operator[](PINDEX index) const { return bytes[index]; }
    const BYTE * GetBytes() const { return bytes; }

    // "%02X-%02X-%02X-%02X-%02X-%02X".
    PString AsString() const;

  private:
    BYTE bytes[Size];
};

std::ostream & operator<<(std::ostream & strm, const PEthernetAddress & address);


// A 16-byte identifier: a 60-bit timestamp, a clock sequence and a node (a
// hardware address of this machine, or random bytes with the top bit set),
// made fresh by the default constructor. Safe to make from any thread: the
// shared clock state is updated under a lock, so identifiers never repeat.
class PGloballyUniqueID : public PBYTEArray
{
  PCLASSINFO(PGloballyUniqueID, PBYTEArray)

  public:
    enum { Size = 16 };

    PGloballyUniqueID();
    // Shares the bytes; no new identifier is made.
    PGloballyUniqueID(const PGloballyUniqueID & id) : PBYTEArray(id) { }
    PGloballyUniqueID & operator=(const PGloballyUniqueID & id) { AssignContents(id); return *this; }

    // The 8-4-4-4-12 lower-case hexadecimal form; the stream's fill is kept
    // and its base left decimal.
    void PrintOn(std::ostream & strm) const override;

    // Reads that form: digits of either case, blanks anywhere and the dashes
    // only in their places. Fewer than 32 digits leave the identifier all
    // zero and set the stream's fail state.
    void ReadFrom(std::istream & strm) override;

    PObject * Clone() const override { return new PGloballyUniqueID(*this); }

    // From the sum of the four 32-bit words.
    PINDEX HashValue() const override;

    PString AsString() const;

    // Lists the hardware-address texts of the machine's interfaces in table
    // order; false when they cannot be read. The network layer installs it;
    // without one, or when it finds nothing usable, the node is random.
    typedef bool (*HardwareAddressLister)(PStringList & addresses);
    static void SetHardwareAddressLister(HardwareAddressLister lister);

    // The node from the first text that is neither empty nor the dial-up
    // adapter's "44-45-53-54-00-00" and parses to a non-zero address.
    static bool NodeFromHardwareAddresses(const PStringList & addresses, PEthernetAddress & node);

    // Random bytes, marked by the top bit of the first byte.
    static PEthernetAddress MakeRandomNode();
};
