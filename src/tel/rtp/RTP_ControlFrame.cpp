/*
 * Builds outgoing RTCP compounds and walks received ones inside the inherited byte array. The
 * cursor m_compoundOffset marks the current packet's header, and every field accessor works there,
 * so ReadNextCompound and WriteNextCompound move them all to the next packet at once.
 * SetPayloadSize writes the length field and records where the compound ends. AddSourceDescription
 * appends a chunk, then AddSourceDescriptionItem fills that chunk.
 */
#include "tel/rtp/RTP_ControlFrame.h"

#include "pbase/core/trace.h"
#include "tel/rtp/ByteOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Packet header bytes and bits.
enum
{
  VersionShift = 6,
  Version = 2,
  VersionByte = Version << VersionShift,
  PaddingBit = 0x20,
  CountMask = 0x1F,
  LengthOffset = 2
};

} // namespace

// At least one header is allocated, so the write to byte 0 below is in range.
RTP_ControlFrame::RTP_ControlFrame(PINDEX size)
  : PBYTEArray(std::max<PINDEX>(size, HeaderSize))
  , m_compoundOffset(0)
  , m_compoundSize(0)
{
  theArray[0] = static_cast<char>(VersionByte);
}

unsigned RTP_ControlFrame::GetVersion() const
{
  return GetAt(m_compoundOffset) >> VersionShift;
}

unsigned RTP_ControlFrame::GetCount() const
{
  return GetAt(m_compoundOffset) & CountMask;
}

void RTP_ControlFrame::SetCount(unsigned count)
{
  // Keeps the version and padding bits; a count of 33 is stored as 1.
  SetAt(m_compoundOffset, static_cast<BYTE>((GetAt(m_compoundOffset) & ~CountMask) | (count & CountMask)));
}

unsigned RTP_ControlFrame::GetPayloadType() const
{
  return GetAt(m_compoundOffset + 1);
}

void RTP_ControlFrame::SetPayloadType(unsigned type)
{
  SetAt(m_compoundOffset + 1, static_cast<BYTE>(type));
}

PINDEX RTP_ControlFrame::GetPayloadSize() const
{
  return 4 * ReadBigEndian16(*this, m_compoundOffset + LengthOffset);
}

PINDEX RTP_ControlFrame::GetPaddingSize() const
{
  const PINDEX payload = GetPayloadSize();
  if ((GetAt(m_compoundOffset) & PaddingBit) == 0 || payload == 0)
    return 0;
  // Clamped to the payload: payload 8 with a last octet of 12 gives 8.
  return std::min<PINDEX>(GetAt(m_compoundOffset + HeaderSize + payload - 1), payload);
}

bool RTP_ControlFrame::IsValidCompound() const
{
  const PINDEX size = GetSize();
  // Works from byte 0 of the array, whatever the cursor.
  if (size < HeaderSize || (GetAt(0) & PaddingBit) != 0)
    return false;
  if (GetAt(1) != e_SenderReport && GetAt(1) != e_ReceiverReport)
    return false;

  PINDEX offset = 0;
  while (offset < size) {
    if (offset + HeaderSize > size || (GetAt(offset) >> VersionShift) != Version)
      return false;
    // Reading the length is in range because the header was just checked to fit. In a 32-byte
    // array whose first length field is 1, that packet ends at 8; a second packet with length 5
    // ends at 32, the size, and the walk succeeds.
    const PINDEX payload = 4 * ReadBigEndian16(*this, offset + LengthOffset);
    const PINDEX end = offset + HeaderSize + payload;
    if (end > size)
      return false;
    if ((GetAt(offset) & PaddingBit) != 0) {
      const PINDEX padding = GetAt(end - 1);
      if (end != size || payload == 0 || padding == 0 || padding > payload)
        return false;
    }
    offset = end;
  }
  return true;
}

void RTP_ControlFrame::SetPayloadSize(PINDEX bytes)
{
  // Rounds up, taking a negative size as 0: 7 bytes gives 2 words, and at cursor 0 a compound size
  // of 12.
  const PINDEX words = (std::max<PINDEX>(bytes, 0) + 3) / 4;
  m_compoundSize = m_compoundOffset + 4 * words + HeaderSize;
  SetMinSize(m_compoundSize + 1);
  WriteBigEndian16(*this, m_compoundOffset + LengthOffset, static_cast<WORD>(words));
}

BYTE * RTP_ControlFrame::GetPayloadPtr() const
{
  if (GetPayloadSize() == 0 || m_compoundOffset + HeaderSize >= GetSize()) {
    PTRACE(2, "RTCP\tGetPayloadPtr null");
    return nullptr;
  }
  return reinterpret_cast<BYTE *>(theArray + m_compoundOffset + HeaderSize);
}

bool RTP_ControlFrame::ReadNextCompound()
{
  // The cursor moves before any check, so on false it already stands at the packet that failed.
  m_compoundOffset += GetPayloadSize() + HeaderSize;
  if (GetSize() < m_compoundOffset + HeaderSize)
    return false;
  return m_compoundOffset + GetPayloadSize() + HeaderSize <= GetSize();
}

bool RTP_ControlFrame::WriteNextCompound()
{
  m_compoundOffset += GetPayloadSize() + HeaderSize;
  BYTE * header = GetPointer(m_compoundOffset + HeaderSize);
  if (header == nullptr)
    return false;
  header += m_compoundOffset;
  header[0] = VersionByte;
  header[1] = header[2] = header[3] = 0;
  return true;
}

BYTE * RTP_ControlFrame::AddSourceDescription(DWORD source)
{
  SetPayloadType(e_SourceDescription);
  const unsigned count = GetCount();
  SetCount(count + 1);

  // A first chunk ignores the old length field. From empty, 7 rounds up to 8 bytes: the source,
  // the end item and three zero bytes.
  const PINDEX previous = count != 0 ? GetPayloadSize() : 0;
  SetPayloadSize(previous + 7);  // a whole word more: the source and an end item

  const PINDEX chunkOffset = m_compoundOffset + HeaderSize + previous;
  BYTE * chunk = GetPointer(chunkOffset + 5);
  if (chunk == nullptr)
    return nullptr;
  chunk += chunkOffset;
  WriteBigEndian32(chunk, source);
  chunk[4] = e_END;
  return chunk;
}

bool RTP_ControlFrame::AddSourceDescriptionItem(BYTE * chunk, unsigned type, const PString & text)
{
  // Work on offsets: the array may move when it grows.
  const std::intptr_t distance = reinterpret_cast<std::intptr_t>(chunk) - reinterpret_cast<std::intptr_t>(theArray);
  // Rejects an address outside the array, or one with no byte left after its 4-byte source.
  if (chunk == nullptr || theArray == nullptr || distance < 0 || distance + 4 >= GetSize())
    return false;
  const PINDEX chunkOffset = static_cast<PINDEX>(distance);

  // The length octet cannot say more.
  const PINDEX length = std::min<PINDEX>(text.GetLength(), MaxItemLength);
  // Payload 8 with 5 text bytes becomes 15, rounded up to 16; the source, the new item and the
  // moved end item use 12 of them.
  SetPayloadSize(GetPayloadSize() + length + 2);

  PINDEX itemOffset = chunkOffset + 4;
  // Skips items by their length octets until the end item, which the new item overwrites.
  while (itemOffset + 1 < GetSize() && GetAt(itemOffset) != e_END)
    itemOffset += GetAt(itemOffset + 1) + 2;

  BYTE * item = GetPointer(itemOffset + length + 3);
  if (item == nullptr)
    return false;
  item += itemOffset;
  item[0] = static_cast<BYTE>(type);
  item[1] = static_cast<BYTE>(length);
  std::memcpy(item + 2, static_cast<const char *>(text), length);
  item[length + 2] = e_END;
  return true;
}
