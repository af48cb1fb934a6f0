// STUN messages of RFC 3489, held exactly as they travel on the wire: a
// 20-byte header (type, attribute byte count, transaction id) followed by
// type-length-value attribute records, every field big-endian.
#pragma once

#include "pbase/core/array.h"
#include "pbase/network/sockets/udpsock.h"

// One attribute record: type and value length, then the value. Records are
// read in place in a message's bytes; a message only hands out records whose
// whole value it holds.
class PSTUNAttribute
{
  public:
    enum Types
    {
      MAPPED_ADDRESS = 0x0001,
      RESPONSE_ADDRESS = 0x0002,
      CHANGE_REQUEST = 0x0003,
      SOURCE_ADDRESS = 0x0004,
      CHANGED_ADDRESS = 0x0005,
      USERNAME = 0x0006,
      PASSWORD = 0x0007,
      MESSAGE_INTEGRITY = 0x0008,
      ERROR_CODE = 0x0009,
      UNKNOWN_ATTRIBUTES = 0x000A,
      REFLECTED_FROM = 0x000B,
      MaxValidCode = 0x000C  // this and above have no name
    };

    enum
    {
      HeaderSize = 4,
      AddressValueSize = 8
    };

    PSTUNAttribute(const PSTUNAttribute &) = delete;
    PSTUNAttribute & operator=(const PSTUNAttribute &) = delete;

    WORD GetType() const;
    // The value length.
    WORD GetLength() const;
    PINDEX GetTotalSize() const { return HeaderSize + GetLength(); }
    const BYTE * GetValue() const { return reinterpret_cast<const BYTE *>(this) + HeaderSize; }

    // The IPv4 address and port of an address value (the family byte is not
    // looked at). False, reading nothing, when the value is shorter than the
    // 8 bytes of an address.
    bool GetAddress(PIPSocket::Address & address, WORD & port) const;

  protected:
    PSTUNAttribute(WORD type, WORD length);

  private:
    BYTE type[2];
    BYTE length[2];
};


// CHANGE-REQUEST: asks the server to answer from its other address, its
// other port, or both.
class PSTUNChangeRequest : public PSTUNAttribute
{
  public:
    enum
    {
      ChangePortFlag = 0x02,
      ChangeIPFlag = 0x04
    };

    explicit PSTUNChangeRequest(bool changeIP = false, bool changePort = false);

    bool GetChangeIP() const { return (flags[3] & ChangeIPFlag) != 0; }
    void SetChangeIP(bool on) { SetFlag(ChangeIPFlag, on); }
    bool GetChangePort() const { return (flags[3] & ChangePortFlag) != 0; }
    void SetChangePort(bool on) { SetFlag(ChangePortFlag, on); }

  private:
    void SetFlag(BYTE flag, bool on);

    BYTE flags[4];
};


class PSTUNMessage : public PBYTEArray
{
  public:
    enum MsgType
    {
      BindingRequest = 0x0001,
      BindingResponse = 0x0101,
      BindingError = 0x0111,
      SharedSecretRequest = 0x0002,
      SharedSecretResponse = 0x0102,
      SharedSecretError = 0x0112
    };

    enum
    {
      HeaderSize = 20,
      TransactionIdSize = 16,
      MaxMessageSize = 1000  // the largest datagram Read takes
    };

    // 20 bytes for a request to be built, 0 for a response to be read.
    explicit PSTUNMessage(PINDEX size = 0) : PBYTEArray(size) { }

    // Header fields; 0 where the message is too short to hold them.
    WORD GetType() const;
    // The attribute byte count of the header.
    WORD GetLength() const;

    // Writes the type (growing the array to a whole header) and the
    // transaction id: the 16 bytes given, or random ones.
    void SetType(WORD type, const BYTE * transactionId = nullptr);

    // Appends a copy of the record and counts it in the length field.
    void AddAttribute(const PSTUNAttribute & attribute);
    // Overwrites the first record of the same type when its length matches,
    // leaves the message alone when it differs, appends when there is none.
    void SetAttribute(const PSTUNAttribute & attribute);

    // The first record, when the records fill the length field exactly and
    // lie inside the array; else null.
    const PSTUNAttribute * GetFirstAttribute() const;
    // The record after the given one, when it lies inside the array.
    const PSTUNAttribute * GetNextAttribute(const PSTUNAttribute & attribute) const;
    const PSTUNAttribute * FindAttribute(WORD type) const;
    // The address of the first record of the type; false when there is none
    // or its value is too short for an address.
    bool FindAddress(WORD type, PIPSocket::Address & address, WORD & port) const;

    // Whether the records account for the length field exactly.
    bool Validate() const;

    // Header and attributes as one datagram to the socket's send address.
    bool Write(PUDPSocket & socket) const;
    // One datagram of at most 1000 bytes, within the socket's read time-out.
    bool Read(PUDPSocket & socket);
    // Up to retries times: sends the request and reads a reply into this
    // message; true at the first valid reply with the request's transaction
    // id. Other datagrams cost an attempt.
    bool Poll(PUDPSocket & socket, const PSTUNMessage & request, int retries);

    // "MessageType: name (0xTYPE), Transaction ID: hex".
    PString MessageTypeText() const;
    // "Attribute: name (0xTYPE),\tValue: text".
    static PString AttributeText(const PSTUNAttribute & attribute);

    // The header line and one line per attribute; "<< EMPTY >>" for a
    // message shorter than its header.
    void PrintOn(std::ostream & strm) const override;

  private:
    // The record at the offset, when its header and value lie inside the array.
    const PSTUNAttribute * RecordAt(PINDEX offset) const;
    bool HasTransactionId(const PSTUNMessage & other) const;
};
