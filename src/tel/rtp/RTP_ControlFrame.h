// An RTCP compound packet (RFC 3550) in one byte array: built packet by packet
// for sending, or walked packet by packet when received. Every header field
// is read from and written into the bytes when it is used.
#pragma once

#include "pbase/core/array.h"
#include "pbase/core/string/pstring.h"

class RTP_ControlFrame : public PBYTEArray
{
  PCLASSINFO(RTP_ControlFrame, PBYTEArray)

  public:
    // Packet types.
    enum PayloadTypes
    {
      e_SenderReport = 200,
      e_ReceiverReport = 201,
      e_SourceDescription = 202,
      e_Goodbye = 203,
      e_ApplDefined = 204
    };

    // Source description item types.
    enum DescriptionTypes
    {
      e_END,
      e_CNAME,
      e_NAME,
      e_EMAIL,
      e_PHONE,
      e_LOC,
      e_TOOL,
      e_NOTE,
      e_PRIV,
      NumDescriptionTypes
    };

    // Sizes of the blocks inside the packets.
    enum
    {
      HeaderSize = 4,
      SenderInfoSize = 24,
      ReportBlockSize = 24,
      MaxItemLength = 255
    };

    // A zeroed array whose first packet header says version 2.
    explicit RTP_ControlFrame(PINDEX size = 2048);

    // Fields of the current packet.
    unsigned GetVersion() const;
    unsigned GetCount() const;
    void SetCount(unsigned count);
    unsigned GetPayloadType() const;
    void SetPayloadType(unsigned type);

    // Bytes after the packet's header, by its length field.
    PINDEX GetPayloadSize() const;

    // The padding that ends the current packet (counted by its last octet
    // when the padding flag is set), at most its payload; 0 without the flag.
    PINDEX GetPaddingSize() const;

    // Whether the whole array is one compound that receivers may take
    // (RFC 3550 A.2): every packet of version 2, the first a sender or
    // receiver report, padding only on the last packet with a count from 1
    // to that packet's payload, and the length fields adding up to the
    // array's size exactly.
    bool IsValidCompound() const;

    // Sets the length field to the size in whole words and ends the compound
    // after this packet, growing the array as needed.
    void SetPayloadSize(PINDEX bytes);

    // The current packet's payload; null (with a trace) when the packet has
    // no payload or its start lies past the array.
    BYTE * GetPayloadPtr() const;

    // Steps to the next packet of a received compound; false when there is
    // none or it runs past the array.
    bool ReadNextCompound();

    // Starts an empty packet after the current one; false when the array
    // cannot grow.
    bool WriteNextCompound();

    // The bytes of the compound built so far: what is sent.
    PINDEX GetCompoundSize() const { return m_compoundSize; }
    void SetCompoundSize(PINDEX size) { m_compoundSize = size; }

    // Makes the current packet a source description and appends a chunk for
    // the source; answers the chunk's address, which stays valid until the
    // array grows (an item that no longer fits grows it).
    BYTE * AddSourceDescription(DWORD source);

    // Appends an item to the chunk at that address; text beyond 255 bytes is
    // cut off. False when the address is not a chunk of this frame.
    bool AddSourceDescriptionItem(BYTE * chunk, unsigned type, const PString & text);

  private:
    PINDEX m_compoundOffset;  // start of the current packet
    PINDEX m_compoundSize;
};
