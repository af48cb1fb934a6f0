/*
 * Time-based 16-byte identifiers and the hardware addresses that fill their node bytes. One
 * process-wide IdentifierClock, guarded by a mutex, gives each identifier its timestamp, clock
 * sequence and node. The node is found once, on the first identifier, from the addresses a
 * registered lister supplies or else at random, so SetHardwareAddressLister only matters before
 * the first identifier is made. PEthernetAddress parses and prints dash-separated hex addresses;
 * PGloballyUniqueID prints and reads the 8-4-4-4-12 hex form and hashes its bytes.
 */
#include "pbase/core/guid.h"

#include "pbase/core/random.h"
#include "pbase/core/string/sstream.h"
#include "pbase/core/thread/sync.h"

#include <cctype>
#include <istream>
#include <ostream>

namespace {

const char HexDigits[] = "0123456789abcdef";

// The value of one hex digit in either case; -1 for any other character.
int HexValue(int c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The address text of the dial-up (RAS) adapter, the same on every machine.
const char DialUpAdapterAddress[] = "44-45-53-54-00-00";

// The identifiers' timestamp: the system time in 10-microsecond units, moved
// to the identifiers' epoch.
const PInt64 TimestampOffset = 5746464000000000LL;
const PInt64 FileTimeUnitsPerTick = 100;

PInt64 CurrentTimestamp()
{
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // The two 32-bit halves joined into one count of file-time units.
  const PInt64 fileTime = PInt64((PUInt64(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  return fileTime / FileTimeUnitsPerTick + TimestampOffset;
}

// What every identifier of the process shares.
class IdentifierClock
{
  public:
    static IdentifierClock & Instance()
    {
      static IdentifierClock clock;
      return clock;
    }

    void SetLister(PGloballyUniqueID::HardwareAddressLister newLister)
    {
      PScopedLock lock(mutex);
      lister = newLister;
    }

    // Fills the identifier's sixteen bytes.
    void Stamp(BYTE * id)
    {
      PInt64 timestamp = CurrentTimestamp();

      PScopedLock lock(mutex);
      if (!sequenceStarted) {
        clockSequence = WORD(PRandom::Number());
        sequenceStarted = true;
      }
      // A timestamp not after the last one (same tick, or the clock went
      // back) is told apart by the next clock sequence.
      if (lastTimestamp >= timestamp)
        ++clockSequence;
      else
        lastTimestamp = timestamp;

      // Bytes 0 to 6 take the low 56 bits of the timestamp, lowest byte first; byte 7 holds bits
      // 56 to 59 under a high nibble of 1.
      for (int i = 0; i < 7; ++i)
        id[i] = BYTE(timestamp >> (8 * i));
      id[7] = BYTE(((timestamp >> 56) & 0x0F) | 0x10);
      // Only the low 13 bits of the sequence reach the identifier: five in byte 8 beneath its set
      // top bit, eight in byte 9.
      id[8] = BYTE(((clockSequence >> 8) & 0x1F) | 0x80);
      id[9] = BYTE(clockSequence);

      // Found under the lock and only once, so the lister's answer stays fixed for the rest of the
      // process.
      if (!nodeFound) {
        node = FindNode();
        nodeFound = true;
      }
      for (int i = 0; i < PEthernetAddress::Size; ++i)
        id[10 + i] = node[i];
    }

  private:
    IdentifierClock() : lister(nullptr), sequenceStarted(false), clockSequence(0), lastTimestamp(0), nodeFound(false) { }

    PEthernetAddress FindNode() const
    {
      PStringList addresses;
      PEthernetAddress found;
      // A failing lister or a list with no usable address falls back to a random node.
      if (lister != nullptr && lister(addresses) && PGloballyUniqueID::NodeFromHardwareAddresses(addresses, found))
        return found;
      return PGloballyUniqueID::MakeRandomNode();
    }

    PCriticalSection mutex;
    PGloballyUniqueID::HardwareAddressLister lister;
    bool sequenceStarted;
    WORD clockSequence;
    PInt64 lastTimestamp;
    bool nodeFound;
    PEthernetAddress node;
};

} // namespace


// PEthernetAddress

PEthernetAddress::PEthernetAddress()
{
  std::memset(bytes, 0xFF, sizeof(bytes));
}


PEthernetAddress::PEthernetAddress(const BYTE * source)
{
  std::memcpy(bytes, source, sizeof(bytes));
}


PEthernetAddress::PEthernetAddress(const PString & text)
{
  FromString(text);
}


PEthernetAddress & PEthernetAddress::FromString(const PString & text)
{
  // Cleared first so a short text fills only the trailing bytes: "A-BC" gives a last byte of 0xBC
  // and 0x0A before it.
  std::memset(bytes, 0, sizeof(bytes));

  int nibble = 0;   // counted from the last byte's low nibble
  for (PINDEX i = text.GetLength(); i-- > 0; ) {
    const char c = text[i];
    if (c == '-')
      continue;
    const int value = HexValue(static_cast<unsigned char>(c));
    // Any non-hex character other than "-", or more digits than the bytes hold, leaves the whole
    // address zero.
    if (value < 0 || nibble >= 2 * Size) {
      std::memset(bytes, 0, sizeof(bytes));
      break;
    }
    bytes[Size - 1 - nibble / 2] |= BYTE(value << (4 * (nibble % 2)));
    ++nibble;
  }
  return *this;
}


bool PEthernetAddress::IsNonZero() const
{
  for (BYTE b : bytes) {
    if (b != 0)
      return true;
  }
  return false;
}


bool PEthernetAddress::operator==(const PEthernetAddress & other) const
{
  return std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0;
}


PString PEthernetAddress::AsString() const
{
  return psprintf("%02X-%02X-%02X-%02X-%02X-%02X", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
}


std::ostream & operator<<(std::ostream & strm, const PEthernetAddress & address)
{
  return strm << address.AsString();
}


// PGloballyUniqueID

PGloballyUniqueID::PGloballyUniqueID()
  : PBYTEArray(Size)
{
  IdentifierClock::Instance().Stamp(GetPointer(Size));
}


void PGloballyUniqueID::PrintOn(std::ostream & strm) const
{
  for (PINDEX i = 0; i < Size; ++i) {
    const BYTE b = GetAt(i);
    strm << HexDigits[b >> 4] << HexDigits[b & 0x0F];
    // Dashes after bytes 3, 5, 7 and 9 give the 8-4-4-4-12 digit groups.
    if (i == 3 || i == 5 || i == 7 || i == 9)
      strm << '-';
  }
  strm << std::dec;
}


void PGloballyUniqueID::ReadFrom(std::istream & strm)
{
  BYTE id[Size] = { };
  int digits = 0;

  strm >> std::ws;
  while (digits < 2 * Size) {
    const int c = strm.peek();
    if (c == std::char_traits<char>::eof())
      break;
    const int value = HexValue(c);
    if (value >= 0) {
      // The first digit of each pair becomes the high nibble.
      id[digits / 2] = BYTE((id[digits / 2] << 4) | value);
      ++digits;
    }
    else if (c == '-') {
      // A dash is accepted only between groups, after 8, 12, 16 or 20 digits; spaces are skipped
      // anywhere, and any other character ends the read without being taken.
      if (digits != 8 && digits != 12 && digits != 16 && digits != 20)
        break;
    }
    else if (c != ' ')
      break;
    strm.get();
  }

  // Fewer than 32 digits leaves every byte zero and sets failbit.
  if (digits < 2 * Size) {
    std::memset(id, 0, sizeof(id));
    strm.setstate(std::ios::failbit);
  }

  // A fresh buffer: the identifier may share its bytes with a copy.
  AssignContents(PBYTEArray(id, Size));
}


PINDEX PGloballyUniqueID::HashValue() const
{
  DWORD sum = 0;
  // Sums the four 32-bit words read low byte first, wrapping on overflow, then folds high bits
  // down by adding the sum shifted by 25 and by 15.
  for (PINDEX word = 0; word < Size / 4; ++word) {
    DWORD value = 0;
    for (int i = 3; i >= 0; --i)
      value = (value << 8) | GetAt(word * 4 + i);
    sum += value;
  }
  return PINDEX(sum + (sum >> 25) + (sum >> 15));
}


PString PGloballyUniqueID::AsString() const
{
  PStringStream strm;
  PrintOn(strm);
  return strm;
}


void PGloballyUniqueID::SetHardwareAddressLister(HardwareAddressLister lister)
{
  IdentifierClock::Instance().SetLister(lister);
}


bool PGloballyUniqueID::NodeFromHardwareAddresses(const PStringList & addresses, PEthernetAddress & node)
{
  for (const PString & text : addresses) {
    // A text that does not parse comes out zero and is skipped like the dial-up address; the first
    // nonzero one wins.
    if (text.IsEmpty() || text == DialUpAdapterAddress)
      continue;
    const PEthernetAddress address(text);
    if (address.IsNonZero()) {
      node = address;
      return true;
    }
  }
  return false;
}


PEthernetAddress PGloballyUniqueID::MakeRandomNode()
{
  PRandom random;
  const DWORD first = random.Generate();
  const DWORD second = random.Generate();
  BYTE bytes[PEthernetAddress::Size];
  for (int i = 0; i < 4; ++i)
    bytes[i] = BYTE(first >> (8 * i));
  bytes[4] = BYTE(second);
  bytes[5] = BYTE(second >> 8);
  // With the top bit of the first byte set, a random node is never all zero.
  bytes[0] |= 0x80;
  return PEthernetAddress(bytes);
}
