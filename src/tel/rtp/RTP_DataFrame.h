// The media packet of the call layer: one RTP packet (RFC 3550), header and
// payload, held in one byte array exactly as it travels on the wire. Every
// header field is read from and written into the bytes when it is used.
#pragma once

#include "pbase/core/array.h"
#include "pbase/core/string/objlist.h"

#include <map>
#include <ostream>

class RTP_DataFrame : public PBYTEArray
{
  PCLASSINFO(RTP_DataFrame, PBYTEArray)

  public:
    enum
    {
      MinHeaderSize = 12,
      ProtocolVersion = 2,
      MaxPayloadType = 127
    };

    // Translation of payload types between two sides of a media path.
    typedef std::map<int, int> PayloadMapType;

    // A version-2 header without contributing sources or extension, and a
    // zeroed payload of the given size.
    explicit RTP_DataFrame(PINDEX payloadSize = 2048);

    // A private copy of the bytes.
    PObject * Clone() const override;

    unsigned GetVersion() const;
    // Set when the packet ends in padding whose last octet counts it; the
    // reader takes it off the payload.
    bool GetPadding() const;
    bool GetExtension() const;
    PINDEX GetContribSrcCount() const;
    DWORD GetContribSource(PINDEX index) const;

    bool GetMarker() const;
    void SetMarker(bool marker);

    // 0 to 127; setting keeps the marker bit.
    int GetPayloadType() const;
    void SetPayloadType(int payloadType);

    WORD GetSequenceNumber() const;
    void SetSequenceNumber(WORD sequenceNumber);

    DWORD GetTimestamp() const;
    void SetTimestamp(DWORD timestamp);

    DWORD GetSyncSource() const;
    void SetSyncSource(DWORD source);

    // 12 bytes, the contributing sources, and the extension when present.
    PINDEX GetHeaderSize() const;

    // Bytes of extension data after its 4-byte header; 0 without extension.
    PINDEX GetExtensionSize() const;

    // The first payload byte (just after the header).
    BYTE * GetPayloadPtr() const;

    PINDEX GetPayloadSize() const { return m_payloadSize; }

    // Stores the size and grows the array to hold header and payload (never
    // shrinks it); false when it cannot grow.
    bool SetPayloadSize(PINDEX payloadSize);

    // "RTP_DataFrame(timestamp=..., seqnum=..., pt=..., size=...)"
    void PrintOn(std::ostream & strm) const override;

    // The profile's name of the payload type, or "[pt=N]".
    static void PrintPayloadType(std::ostream & strm, int payloadType);

  private:
    PINDEX m_payloadSize;
};

// A payload type printed by its profile's name: strm << RTP_PayloadTypeName{type}.
struct RTP_PayloadTypeName
{
  int type;
};

std::ostream & operator<<(std::ostream & strm, const RTP_PayloadTypeName & name);

// An owning list of frames: the output of a transcoder.
typedef PList<RTP_DataFrame> RTP_DataFrameList;
