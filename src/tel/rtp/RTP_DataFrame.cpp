/*
 * Reads and writes the RTP header fields in place at their fixed offsets. The contributing sources
 * and an optional extension size the variable header, and the payload follows it. The payload size
 * is kept in m_payloadSize rather than in the array's size, so the array may be longer than the
 * packet. Payload types are printed by the profile's names where the table has one.
 */
#include "tel/rtp/RTP_DataFrame.h"

#include "tel/rtp/ByteOrder.h"

namespace {

// Header bytes and bits.
enum
{
  VersionShift = 6,
  PaddingBit = 0x20,
  ExtensionBit = 0x10,
  ContribSrcCountMask = 0x0F,
  MarkerBit = 0x80,
  PayloadTypeMask = 0x7F,
  SequenceNumberOffset = 2,
  TimestampOffset = 4,
  SyncSourceOffset = 8
};

// The audio/video profile's names, indexed by payload type.
const char * const PayloadTypeNames[] = {
  "PCMU", "FS1016", "G721", "GSM", "G7231", "DVI4_8k", "DVI4_16k", "LPC", "PCMA", "G722",
  "L16_Stereo", "L16_Mono", "G723", "CN", "MPA", "G728", "DVI4_11k", "DVI4_22k", "G729", "CiscoCN",
  nullptr, nullptr, nullptr, nullptr, nullptr, "CelB", "JPEG", nullptr, nullptr, nullptr,
  nullptr, "H261", "MPV", "MP2T", "H263"
};

} // namespace

// A negative size counts as 0. Only byte 0 is set, which gives version 2 and clears padding,
// extension and count.
RTP_DataFrame::RTP_DataFrame(PINDEX payloadSize)
  : PBYTEArray(MinHeaderSize + (payloadSize > 0 ? payloadSize : 0))
  , m_payloadSize(payloadSize > 0 ? payloadSize : 0)
{
  theArray[0] = static_cast<char>(ProtocolVersion << VersionShift);
}

PObject * RTP_DataFrame::Clone() const
{
  RTP_DataFrame * copy = new RTP_DataFrame(*this);
  // Gives the copy its own bytes, so writing one frame does not change the other.
  copy->MakeUnique();
  return copy;
}

unsigned RTP_DataFrame::GetVersion() const
{
  return GetAt(0) >> VersionShift;
}

bool RTP_DataFrame::GetPadding() const
{
  return (GetAt(0) & PaddingBit) != 0;
}

bool RTP_DataFrame::GetExtension() const
{
  return (GetAt(0) & ExtensionBit) != 0;
}

PINDEX RTP_DataFrame::GetContribSrcCount() const
{
  return GetAt(0) & ContribSrcCountMask;
}

DWORD RTP_DataFrame::GetContribSource(PINDEX index) const
{
  // Contributing sources follow the fixed 12 bytes, four bytes each: index 2 is read at offset 20.
  return ReadBigEndian32(*this, MinHeaderSize + 4 * index);
}

bool RTP_DataFrame::GetMarker() const
{
  return (GetAt(1) & MarkerBit) != 0;
}

void RTP_DataFrame::SetMarker(bool marker)
{
  const BYTE old = GetAt(1);
  SetAt(1, static_cast<BYTE>(marker ? (old | MarkerBit) : (old & ~MarkerBit)));
}

int RTP_DataFrame::GetPayloadType() const
{
  return GetAt(1) & PayloadTypeMask;
}

void RTP_DataFrame::SetPayloadType(int payloadType)
{
  // Keeps the marker and masks the type to 7 bits: 200 is stored as 72.
  SetAt(1, static_cast<BYTE>((GetAt(1) & MarkerBit) | (payloadType & PayloadTypeMask)));
}

WORD RTP_DataFrame::GetSequenceNumber() const
{
  return ReadBigEndian16(*this, SequenceNumberOffset);
}

void RTP_DataFrame::SetSequenceNumber(WORD sequenceNumber)
{
  WriteBigEndian16(*this, SequenceNumberOffset, sequenceNumber);
}

DWORD RTP_DataFrame::GetTimestamp() const
{
  return ReadBigEndian32(*this, TimestampOffset);
}

void RTP_DataFrame::SetTimestamp(DWORD timestamp)
{
  WriteBigEndian32(*this, TimestampOffset, timestamp);
}

DWORD RTP_DataFrame::GetSyncSource() const
{
  return ReadBigEndian32(*this, SyncSourceOffset);
}

void RTP_DataFrame::SetSyncSource(DWORD source)
{
  WriteBigEndian32(*this, SyncSourceOffset, source);
}

PINDEX RTP_DataFrame::GetHeaderSize() const
{
  const PINDEX size = MinHeaderSize + 4 * GetContribSrcCount();
  // Two contributing sources and an extension length field of 3 give 12 + 8 + 4 + 12 = 36.
  return GetExtension() ? size + 4 + GetExtensionSize() : size;
}

PINDEX RTP_DataFrame::GetExtensionSize() const
{
  if (!GetExtension())
    return 0;
  // The extension's length is the second 16-bit word of its header and counts 32-bit words.
  return 4 * ReadBigEndian16(*this, MinHeaderSize + 4 * GetContribSrcCount() + 2);
}

BYTE * RTP_DataFrame::GetPayloadPtr() const
{
  return reinterpret_cast<BYTE *>(theArray + GetHeaderSize());
}

bool RTP_DataFrame::SetPayloadSize(PINDEX payloadSize)
{
  // The header size comes from the current header bytes, so set the count and extension first. The
  // size is stored even when growth fails.
  m_payloadSize = payloadSize > 0 ? payloadSize : 0;
  return SetMinSize(GetHeaderSize() + m_payloadSize);
}

void RTP_DataFrame::PrintOn(std::ostream & strm) const
{
  strm << "RTP_DataFrame(timestamp=" << GetTimestamp()
       << ", seqnum=" << GetSequenceNumber()
       << ", pt=";
  PrintPayloadType(strm, GetPayloadType());
  strm << ", size=" << GetPayloadSize() << ')';
}

void RTP_DataFrame::PrintPayloadType(std::ostream & strm, int payloadType)
{
  // The table has 35 entries. Any other type, or a null entry such as 20, prints as [pt=20].
  const int known = sizeof(PayloadTypeNames) / sizeof(PayloadTypeNames[0]);
  if (payloadType >= 0 && payloadType < known && PayloadTypeNames[payloadType] != nullptr)
    strm << PayloadTypeNames[payloadType];
  else
    strm << "[pt=" << payloadType << ']';
}

std::ostream & operator<<(std::ostream & strm, const RTP_PayloadTypeName & name)
{
  RTP_DataFrame::PrintPayloadType(strm, name.type);
  return strm;
}
