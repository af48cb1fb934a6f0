/*
 * Builds and parses STUN messages: a header of type, length and transaction id, followed by
 * type-length-value attribute records, all fields big-endian. PSTUNMessage is a byte array, and
 * attributes are read in place by overlaying PSTUNAttribute on its bytes. Each record access goes
 * through RecordAt, which checks that the record lies inside the array. WalkAttributes drives
 * lookup, validation and printing by following the length field. Poll combines writing, reading,
 * validating and transaction-id matching into one request-reply exchange.
 */
#include "pbase/network/stun/stunmessage.h"

#include "pbase/core/random.h"

#include <cstring>
#include <ostream>
#include <vector>

// The structs are overlaid directly on message bytes, so any padding would shift every value that
// follows the header.
static_assert(sizeof(PSTUNAttribute) == PSTUNAttribute::HeaderSize, "attribute header is 4 bytes");
static_assert(sizeof(PSTUNChangeRequest) == PSTUNAttribute::HeaderSize + 4, "CHANGE-REQUEST is 8 bytes");

namespace {

constexpr PINDEX TypeOffset = 0;
constexpr PINDEX LengthOffset = 2;
constexpr PINDEX TransactionIdOffset = 4;

WORD ReadWord(const BYTE * bytes)
{
  // Big-endian: bytes 0x0D 0x96 read as 0x0D96, which is 3478.
  return static_cast<WORD>((bytes[0] << 8) | bytes[1]);
}

void WriteWord(BYTE * bytes, WORD value)
{
  bytes[0] = static_cast<BYTE>(value >> 8);
  bytes[1] = static_cast<BYTE>(value);
}

const char * MessageTypeName(WORD type)
{
  switch (type) {
    case PSTUNMessage::BindingRequest:       return "BindingRequest";
    case PSTUNMessage::BindingResponse:      return "BindingResponse";
    case PSTUNMessage::BindingError:         return "BindingError";
    case PSTUNMessage::SharedSecretRequest:  return "SharedSecretRequest";
    case PSTUNMessage::SharedSecretResponse: return "SharedSecretResponse";
    case PSTUNMessage::SharedSecretError:    return "SharedSecretError";
    default:                                 return "UNKNOWN";
  }
}

// Indexed by attribute code. AttributeText checks the code against MaxValidCode before indexing.
const char * const AttributeNames[PSTUNAttribute::MaxValidCode] = {
  "UNKNOWN",
  "MAPPED_ADDRESS",
  "RESPONSE_ADDRESS",
  "CHANGE_REQUEST",
  "SOURCE_ADDRESS",
  "CHANGED_ADDRESS",
  "USERNAME",
  "PASSWORD",
  "MESSAGE_INTEGRITY",
  "ERROR_CODE",
  "UNKNOWN_ATTRIBUTES",
  "REFLECTED_FROM"
};

PString HexText(const BYTE * bytes, PINDEX count)
{
  PString text;
  for (PINDEX i = 0; i < count; ++i)
    text += psprintf("%02X", bytes[i]);
  return text;
}

PString AttributeValueText(const PSTUNAttribute & attribute)
{
  const WORD length = attribute.GetLength();
  const BYTE * value = attribute.GetValue();

  switch (attribute.GetType()) {
    case PSTUNAttribute::MAPPED_ADDRESS:
    case PSTUNAttribute::RESPONSE_ADDRESS:
    case PSTUNAttribute::SOURCE_ADDRESS:
    case PSTUNAttribute::CHANGED_ADDRESS:
    case PSTUNAttribute::REFLECTED_FROM: {
      PIPSocket::Address address;
      WORD port;
      // Only a value of exactly AddressValueSize bytes is printed, even though GetAddress accepts
      // longer ones.
      if (length != PSTUNAttribute::AddressValueSize || !attribute.GetAddress(address, port))
        return PString();
      return address.AsString() + psprintf(":%u", port);
    }

    case PSTUNAttribute::CHANGE_REQUEST:
      // The flags sit in the last of the four value bytes.
      if (length != 4)
        return PString();
      return psprintf("Change Ip: %s, Change Port: %s",
                      (value[3] & PSTUNChangeRequest::ChangeIPFlag) != 0 ? "YES" : "NO",
                      (value[3] & PSTUNChangeRequest::ChangePortFlag) != 0 ? "YES" : "NO");

    case PSTUNAttribute::MESSAGE_INTEGRITY:
      // Any other length prints an empty value.
      return length == 20 ? HexText(value, length) : PString();

    case PSTUNAttribute::USERNAME:
    case PSTUNAttribute::PASSWORD:
    case PSTUNAttribute::ERROR_CODE:
    case PSTUNAttribute::UNKNOWN_ATTRIBUTES:
      return HexText(value, length);

    default:
      return PString();
  }
}

// Visits the records from the first while the length field has bytes left
// for them; visit answers true to stop. Answers the bytes left over.
template <class Visit>
int WalkAttributes(const PSTUNMessage & message, Visit visit)
{
  // The walk is bounded twice: by the length field, and by RecordAt returning null for a record
  // that would run past the array. A nonzero result means the records did not fill the length
  // exactly.
  int remaining = message.GetLength();
  for (const PSTUNAttribute * attribute = message.GetFirstAttribute();
       attribute != nullptr && remaining > 0;
       attribute = message.GetNextAttribute(*attribute)) {
    if (visit(*attribute))
      break;
    // A record is visited before its size is subtracted, so a visitor that stops leaves that
    // record counted. This is why Validate's visitor never stops.
    remaining -= attribute->GetTotalSize();
  }
  return remaining;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// PSTUNAttribute

PSTUNAttribute::PSTUNAttribute(WORD newType, WORD newLength)
{
  WriteWord(type, newType);
  WriteWord(length, newLength);
}

WORD PSTUNAttribute::GetType() const
{
  return ReadWord(type);
}

WORD PSTUNAttribute::GetLength() const
{
  return ReadWord(length);
}

bool PSTUNAttribute::GetAddress(PIPSocket::Address & address, WORD & port) const
{
  if (GetLength() < AddressValueSize)
    return false;

  // reserved, family, port, IPv4 address
  const BYTE * value = GetValue();
  // Value bytes 2-3 hold the port and bytes 4-7 the IPv4 address.
  port = ReadWord(value + 2);
  address = PIPSocket::Address(4, value + 4);
  return true;
}


/////////////////////////////////////////////////////////////////////////////
// PSTUNChangeRequest

PSTUNChangeRequest::PSTUNChangeRequest(bool changeIP, bool changePort)
  : PSTUNAttribute(CHANGE_REQUEST, sizeof(flags))
  , flags()
{
  // The flags were zeroed in the initializer list, so each setter only sets or clears its own bit.
  SetChangeIP(changeIP);
  SetChangePort(changePort);
}

void PSTUNChangeRequest::SetFlag(BYTE flag, bool on)
{
  if (on)
    flags[3] |= flag;
  else
    flags[3] &= static_cast<BYTE>(~flag);
}


/////////////////////////////////////////////////////////////////////////////
// PSTUNMessage

WORD PSTUNMessage::GetType() const
{
  return static_cast<WORD>((GetAt(TypeOffset) << 8) | GetAt(TypeOffset + 1));
}

WORD PSTUNMessage::GetLength() const
{
  return static_cast<WORD>((GetAt(LengthOffset) << 8) | GetAt(LengthOffset + 1));
}

void PSTUNMessage::SetType(WORD type, const BYTE * transactionId)
{
  // Grows the array to at least a header while keeping the length field and attributes. MakeUnique
  // detaches a buffer shared with another message before it is written.
  SetMinSize(HeaderSize);
  MakeUnique();
  BYTE * header = GetPointer();
  WriteWord(header + TypeOffset, type);
  // With no transactionId given, each byte is random. Poll relies on this id to match the reply.
  for (PINDEX i = 0; i < TransactionIdSize; ++i)
    header[TransactionIdOffset + i] =
        transactionId != nullptr ? transactionId[i] : static_cast<BYTE>(PRandom::Number());
}

void PSTUNMessage::AddAttribute(const PSTUNAttribute & attribute)
{
  // Example: an empty message gets an 8-byte CHANGE-REQUEST, so old length is 0 and new length is
  // 8, and the record lands right after the header.
  const PINDEX oldLength = GetLength();
  const PINDEX attributeSize = attribute.GetTotalSize();
  const PINDEX newLength = oldLength + attributeSize;
  // The attribute is silently dropped and the message stays unchanged.
  if (newLength > 0xffff)
    return;  // the length field cannot count it

  // A copy first: the record may lie in this very array, which may move.
  const BYTE * source = reinterpret_cast<const BYTE *>(&attribute);
  const std::vector<BYTE> record(source, source + attributeSize);

  SetMinSize(HeaderSize + newLength);
  MakeUnique();
  BYTE * bytes = GetPointer();
  WriteWord(bytes + LengthOffset, static_cast<WORD>(newLength));
  std::memcpy(bytes + HeaderSize + oldLength, record.data(), record.size());
}

void PSTUNMessage::SetAttribute(const PSTUNAttribute & attribute)
{
  const PSTUNAttribute * existing = FindAttribute(attribute.GetType());
  if (existing == nullptr) {
    AddAttribute(attribute);
    return;
  }

  // Replacement is only in place. A different length would require moving the records after it, so
  // the message is left as it was.
  if (existing->GetLength() != attribute.GetLength())
    return;

  // The offset is taken before MakeUnique, since MakeUnique may move the bytes and leave existing
  // dangling.
  const PINDEX offset = reinterpret_cast<const BYTE *>(existing) - static_cast<const BYTE *>(*this);
  const BYTE * source = reinterpret_cast<const BYTE *>(&attribute);
  const std::vector<BYTE> record(source, source + attribute.GetTotalSize());
  MakeUnique();
  std::memcpy(GetPointer() + offset, record.data(), record.size());
}

const PSTUNAttribute * PSTUNMessage::RecordAt(PINDEX offset) const
{
  const PINDEX size = GetSize();
  // The header must fit before its length is read, so GetTotalSize never reads past the array.
  if (offset < 0 || offset + PSTUNAttribute::HeaderSize > size)
    return nullptr;
  const BYTE * bytes = static_cast<const BYTE *>(*this) + offset;
  const PSTUNAttribute * record = reinterpret_cast<const PSTUNAttribute *>(bytes);
  if (offset + record->GetTotalSize() > size)
    return nullptr;
  return record;
}

const PSTUNAttribute * PSTUNMessage::GetFirstAttribute() const
{
  int remaining = GetLength();
  // A first record is only returned when the records fill the length field exactly. Otherwise a
  // malformed message looks attribute-less to FindAttribute, and Validate sees the whole length
  // left over.
  if (GetSize() < HeaderSize || remaining < PSTUNAttribute::HeaderSize)
    return nullptr;

  const PSTUNAttribute * first = RecordAt(HeaderSize);
  if (first == nullptr)
    return nullptr;

  for (const PSTUNAttribute * attribute = first;
       attribute != nullptr && remaining >= attribute->GetTotalSize();
       attribute = GetNextAttribute(*attribute))
    remaining -= attribute->GetTotalSize();

  // Length 16 with two 8-byte records leaves 0, so the first record is returned. Length 10 with
  // one 8-byte record leaves 2, so the result is null.
  return remaining == 0 ? first : nullptr;
}

const PSTUNAttribute * PSTUNMessage::GetNextAttribute(const PSTUNAttribute & attribute) const
{
  const BYTE * record = reinterpret_cast<const BYTE *>(&attribute);
  const BYTE * start = static_cast<const BYTE *>(*this);
  // The next record starts right after this one's total size. RecordAt gives null past the end of
  // the array.
  return RecordAt(static_cast<PINDEX>(record - start) + attribute.GetTotalSize());
}

const PSTUNAttribute * PSTUNMessage::FindAttribute(WORD type) const
{
  const PSTUNAttribute * found = nullptr;
  // The first record of the type wins.
  WalkAttributes(*this, [&](const PSTUNAttribute & attribute) {
    if (attribute.GetType() != type)
      return false;
    found = &attribute;
    return true;
  });
  return found;
}

bool PSTUNMessage::FindAddress(WORD type, PIPSocket::Address & address, WORD & port) const
{
  const PSTUNAttribute * attribute = FindAttribute(type);
  // Also false when the attribute is too short to hold an address.
  return attribute != nullptr && attribute->GetAddress(address, port);
}

bool PSTUNMessage::Validate() const
{
  if (GetSize() < HeaderSize)
    return false;
  return WalkAttributes(*this, [](const PSTUNAttribute &) { return false; }) == 0;
}

bool PSTUNMessage::Write(PUDPSocket & socket) const
{
  // Only the header plus the counted attribute bytes are sent, so spare bytes in the array never
  // go on the wire.
  const PINDEX size = HeaderSize + GetLength();
  if (GetSize() < size)
    return false;  // the header claims bytes the message does not hold
  return socket.Write(static_cast<const BYTE *>(*this), size);
}

bool PSTUNMessage::Read(PUDPSocket & socket)
{
  // The buffer is sized to the maximum for the read and then trimmed to the bytes received. A
  // failed read leaves the message empty.
  SetSize(MaxMessageSize);
  MakeUnique();
  if (!socket.Read(GetPointer(), MaxMessageSize)) {
    SetSize(0);
    return false;
  }
  SetSize(socket.GetLastReadCount());
  return true;
}

bool PSTUNMessage::HasTransactionId(const PSTUNMessage & other) const
{
  // A stray or late reply to an earlier request fails this check, and Poll then sends again.
  return GetSize() >= HeaderSize && other.GetSize() >= HeaderSize &&
         std::memcmp(static_cast<const BYTE *>(*this) + TransactionIdOffset,
                     static_cast<const BYTE *>(other) + TransactionIdOffset,
                     TransactionIdSize) == 0;
}

bool PSTUNMessage::Poll(PUDPSocket & socket, const PSTUNMessage & request, int retries)
{
  // Each attempt writes once and reads once, so a poll can take retries times the socket's read
  // timeout: with the client defaults, 5 × 1000 ms. Retries of 0 or less return false without
  // sending anything.
  for (int attempt = 0; attempt < retries; ++attempt) {
    if (!request.Write(socket))
      return false;
    // A datagram that does not match uses up a whole attempt, including a resend.
    if (Read(socket) && Validate() && HasTransactionId(request))
      return true;
  }
  return false;
}

PString PSTUNMessage::MessageTypeText() const
{
  const WORD type = GetType();
  // A message shorter than a header shows no transaction id.
  const BYTE * id = GetSize() >= HeaderSize ? static_cast<const BYTE *>(*this) + TransactionIdOffset : nullptr;
  return psprintf("MessageType: %s (0x%04X), Transaction ID: %s", MessageTypeName(type), type,
                  id != nullptr ? static_cast<const char *>(HexText(id, TransactionIdSize)) : "");
}

PString PSTUNMessage::AttributeText(const PSTUNAttribute & attribute)
{
  const WORD type = attribute.GetType();
  // Codes at or past MaxValidCode show as UNKNOWN.
  const char * name = type < PSTUNAttribute::MaxValidCode ? AttributeNames[type] : "UNKNOWN";
  return psprintf("Attribute: %s (0x%04X),\tValue: %s", name, type,
                  static_cast<const char *>(AttributeValueText(attribute)));
}

void PSTUNMessage::PrintOn(std::ostream & strm) const
{
  if (GetSize() < HeaderSize) {
    strm << "<< EMPTY >>";
    return;
  }

  strm << "\tSTUN " << MessageTypeText() << "\n";
  bool first = true;
  WalkAttributes(*this, [&](const PSTUNAttribute & attribute) {
    // The heading is printed only when at least one attribute is walked.
    if (first)
      strm << "\tAttributes:\n";
    first = false;
    strm << "\t\t" << AttributeText(attribute) << "\n";
    return false;
  });
}
