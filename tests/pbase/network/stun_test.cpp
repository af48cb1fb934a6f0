/*
 * Tests the STUN message codec and the STUN client against in-process responders on loopback.
 * Messages are built with SetType and AddAttribute, or parsed from raw bytes made by Header,
 * AddressRecord and Bytes, then checked for their wire layout, Validate, attribute lookup and text
 * dumps. Client tests start a Responder whose handler decides, request by request, what to send
 * back; NatHandler and PairHandler play the NAT behaviours that GetNatType, GetExternalAddress,
 * CreateSocket and CreateSocketPair must tell apart, while TraceCapture collects the trace lines
 * each test expects. A last group runs only when PBASE_TEST_STUN names a real server.
 */
#include "pbase/network/stun/stunclient.h"
#include "pbase/network/stun/stunmessage.h"
#include "pbase/runtime/trace_capture.h"
#include "stun_test_responder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

using namespace stun_test;

namespace {

typedef PIPSocket::Address Address;

const Address & Loopback()
{
  return Address::GetLoopback();
}

bool Contains(const std::string & text, const std::string & part)
{
  return text.find(part) != std::string::npos;
}

// A trace text with the port filled in.
std::string WithPort(const char * format, unsigned port)
{
  // The psprintf result is taken as C text so it converts to std::string.
  return static_cast<const char *>(psprintf(format, port));
}

// A 20-byte header: type and attribute length big-endian, then a transaction ID of bytes 0 to 15,
// the same bytes as TestId.
std::vector<BYTE> Header(WORD type, WORD length)
{
  std::vector<BYTE> bytes = { BYTE(type >> 8), BYTE(type), BYTE(length >> 8), BYTE(length) };
  for (BYTE i = 0; i < 16; ++i)
    bytes.push_back(i);
  return bytes;
}

void Append(std::vector<BYTE> & bytes, std::vector<BYTE> more)
{
  bytes.insert(bytes.end(), more.begin(), more.end());
}

// A raw address record: type, length 8, then family 1, port and address.
std::vector<BYTE> AddressRecord(WORD type, BYTE a, BYTE b, BYTE c, BYTE d, WORD port)
{
  // 12 bytes in all: a 4-byte record header with value length 8, then family, port big-endian and
  // the four address bytes.
  return { BYTE(type >> 8), BYTE(type), 0, 8, 0, 1, BYTE(port >> 8), BYTE(port), a, b, c, d };
}

// A fixed transaction ID, so built messages have known bytes to compare with.
const BYTE TestId[16] = { 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                          0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F };


/////////////////////////////////////////////////////////////////////////////
// Messages

TEST(STUNMessage, BindingRequestOnTheWire)
{
  // The message starts with room for the header only; AppendAttribute raises the length, so the
  // whole is 20 + 8 = 28 bytes.
  PSTUNMessage request(PSTUNMessage::HeaderSize);
  request.SetType(PSTUNMessage::BindingRequest, TestId);
  request.AddAttribute(PSTUNChangeRequest(true, false));

  const std::vector<BYTE> expected = {
    0x00, 0x01, 0x00, 0x08,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04
  };
  ASSERT_EQ(PINDEX(expected.size()), request.GetSize());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(expected[i], request[PINDEX(i)]) << i;
}

TEST(STUNMessage, ChangeRequestFlags)
{
  // Change IP is bit 0x04 and change port bit 0x02 of the last value byte; the three bytes before
  // it stay zero.
  PSTUNChangeRequest request;
  EXPECT_FALSE(request.GetChangeIP());
  EXPECT_FALSE(request.GetChangePort());
  request.SetChangePort(true);
  request.SetChangeIP(true);
  EXPECT_EQ(0x06, request.GetValue()[3]);
  request.SetChangeIP(false);
  EXPECT_EQ(0x02, request.GetValue()[3]);
  EXPECT_EQ(0, request.GetValue()[0] | request.GetValue()[1] | request.GetValue()[2]);
}

TEST(STUNMessage, RandomTransactionIdsLeaveTheLengthAlone)
{
  // Without an ID SetType draws a random one, so the two messages almost surely differ somewhere
  // in bytes 4 to 19.
  PSTUNMessage first, second;
  first.SetType(PSTUNMessage::BindingRequest);
  second.SetType(PSTUNMessage::BindingRequest);
  ASSERT_EQ(PSTUNMessage::HeaderSize, first.GetSize());
  EXPECT_EQ(0, first.GetLength());

  bool differ = false;
  for (PINDEX i = 4; i < PSTUNMessage::HeaderSize; ++i)
    differ = differ || first[i] != second[i];
  EXPECT_TRUE(differ);
}

TEST(STUNMessage, CopiesDoNotShareChanges)
{
  PSTUNMessage original(PSTUNMessage::HeaderSize);
  original.SetType(PSTUNMessage::BindingRequest, TestId);
  // The copy's new type and added record must leave the original at its old type, zero length and
  // header size.
  PSTUNMessage copy(original);
  copy.SetType(PSTUNMessage::BindingResponse, TestId);
  copy.AddAttribute(PSTUNChangeRequest());
  EXPECT_EQ(PSTUNMessage::BindingRequest, original.GetType());
  EXPECT_EQ(0, original.GetLength());
  EXPECT_EQ(PSTUNMessage::HeaderSize, original.GetSize());
}

// A message of three records.
PSTUNMessage MessageWithRecords()
{
  // The lengths add up to 32: two 12-byte address records and an 8-byte change request.
  PSTUNMessage message(PSTUNMessage::HeaderSize);
  message.SetType(PSTUNMessage::BindingResponse, TestId);
  message.AddAttribute(AddressAttribute(PSTUNAttribute::MAPPED_ADDRESS, Address(192, 0, 2, 1), 7002));
  message.AddAttribute(PSTUNChangeRequest(false, false));
  message.AddAttribute(AddressAttribute(PSTUNAttribute::CHANGED_ADDRESS, Address(127, 0, 0, 2), 3479));
  return message;
}

TEST(STUNMessage, SetAttributeOverwritesKeepsOrAppends)
{
  PSTUNMessage message = MessageWithRecords();
  ASSERT_EQ(32, message.GetLength());

  // A record of the same type and length is overwritten in place, so the length stays 32.
  message.SetAttribute(PSTUNChangeRequest(true, true));
  EXPECT_EQ(32, message.GetLength());
  const PSTUNAttribute * change = message.FindAttribute(PSTUNAttribute::CHANGE_REQUEST);
  ASSERT_NE(nullptr, change);
  EXPECT_EQ(0x06, change->GetValue()[3]);

  // Another length: the message stays as it was.
  message.SetAttribute(RawAttribute(PSTUNAttribute::CHANGE_REQUEST, { 1, 2 }));
  EXPECT_EQ(32, message.GetLength());
  EXPECT_EQ(0x06, message.FindAttribute(PSTUNAttribute::CHANGE_REQUEST)->GetValue()[3]);

  // None of the type yet: appended.
  message.SetAttribute(RawAttribute(PSTUNAttribute::USERNAME, { 'a', 'b', 'c', 'd' }));
  // The 4-byte username and its 4-byte header make the length 40 and the size 20 + 40 = 60.
  EXPECT_EQ(40, message.GetLength());
  EXPECT_EQ(60, message.GetSize());
  EXPECT_TRUE(message.Validate());

  // A fresh message has no records to find, so the record is appended.
  PSTUNMessage fresh(PSTUNMessage::HeaderSize);
  fresh.SetAttribute(PSTUNChangeRequest(false, true));
  EXPECT_EQ(8, fresh.GetLength());
}

TEST(STUNMessage, FindsAddressRecords)
{
  const PSTUNMessage message = MessageWithRecords();
  Address address;
  WORD port = 0;
  // FindAddress reads address and port out of the record's value; a type not present gives false.
  ASSERT_TRUE(message.FindAddress(PSTUNAttribute::MAPPED_ADDRESS, address, port));
  EXPECT_EQ(Address(192, 0, 2, 1), address);
  EXPECT_EQ(7002, port);
  ASSERT_TRUE(message.FindAddress(PSTUNAttribute::CHANGED_ADDRESS, address, port));
  EXPECT_EQ(Address(127, 0, 0, 2), address);
  EXPECT_EQ(3479, port);
  EXPECT_FALSE(message.FindAddress(PSTUNAttribute::SOURCE_ADDRESS, address, port));
}

TEST(STUNMessage, ShortAddressRecordIsNotRead)
{
  // A MAPPED-ADDRESS of 4 bytes at the very end of the datagram: reading an
  // address from it would run 4 bytes past the message.
  std::vector<BYTE> bytes = Header(PSTUNMessage::BindingResponse, 20);
  // Length 20 covers the 12-byte source record and the 8-byte short mapped record, so the message
  // itself validates.
  Append(bytes, AddressRecord(PSTUNAttribute::SOURCE_ADDRESS, 127, 0, 0, 1, 3478));
  Append(bytes, { 0x00, 0x01, 0x00, 0x04, 127, 0, 0, 1 });
  const PSTUNMessage message = MessageOfBytes(bytes);

  ASSERT_TRUE(message.Validate());
  ASSERT_NE(nullptr, message.FindAttribute(PSTUNAttribute::MAPPED_ADDRESS));
  Address address;
  WORD port = 0;
  // The 4-byte value is too short, so FindAddress fails and the outputs stay an invalid address
  // and port 0.
  EXPECT_FALSE(message.FindAddress(PSTUNAttribute::MAPPED_ADDRESS, address, port));
  EXPECT_FALSE(address.IsValid());
  EXPECT_EQ(0, port);
}

// One parsed datagram: whether Validate accepts it, and whether a first attribute is found.
struct ValidationCase
{
  const char * name;
  std::vector<BYTE> bytes;
  bool valid;
  bool hasFirst;
};

std::vector<ValidationCase> ValidationCases()
{
  std::vector<ValidationCase> cases;

  cases.push_back({ "no attributes", Header(0x0101, 0), true, false });

  std::vector<BYTE> lone = Header(0x0101, 12);
  Append(lone, AddressRecord(1, 192, 0, 2, 1, 7000));
  cases.push_back({ "lone mapped address", lone, true, true });

  std::vector<BYTE> loneChange = Header(0x0001, 8);
  Append(loneChange, { 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x06 });
  cases.push_back({ "lone change request", loneChange, true, true });

  std::vector<BYTE> emptyRecord = Header(0x0101, 4);
  Append(emptyRecord, { 0x00, 0x06, 0x00, 0x00 });
  // A record with a zero-length value is accepted and still counts as a first attribute.
  cases.push_back({ "one record without a value", emptyRecord, true, true });

  std::vector<BYTE> partHeader = Header(0x0101, 3);
  Append(partHeader, { 0x00, 0x06, 0x00 });
  // Three attribute bytes cannot hold a 4-byte record header, so the message is rejected and no
  // attribute is found.
  cases.push_back({ "less than a record header", partHeader, false, false });

  std::vector<BYTE> two = Header(0x0101, 24);
  Append(two, AddressRecord(1, 192, 0, 2, 1, 7000));
  Append(two, AddressRecord(5, 127, 0, 0, 2, 3479));
  cases.push_back({ "two records", two, true, true });

  std::vector<BYTE> trailing = two;
  Append(trailing, { 0xEE, 0xEE, 0xEE });
  // Bytes past the counted length are ignored: the datagram may be longer than the message.
  cases.push_back({ "bytes after the length", trailing, true, true });

  // Length 36 claims 12 bytes more than the 24 that follow the header.
  std::vector<BYTE> claimsMore = Header(0x0101, 36);
  Append(claimsMore, AddressRecord(1, 192, 0, 2, 1, 7000));
  Append(claimsMore, AddressRecord(5, 127, 0, 0, 2, 3479));
  cases.push_back({ "length beyond the datagram", claimsMore, false, false });

  // The length field and the record agree, but the datagram ends early.
  std::vector<BYTE> cut = Header(0x0101, 24);
  // The record declares 20 value bytes, and 4 + 20 matches the length of 24, yet only 12 bytes
  // follow.
  Append(cut, { 0x00, 0x01, 0x00, 0x14 });
  Append(cut, std::vector<BYTE>(12, 0x55));
  cases.push_back({ "record beyond the datagram", cut, false, false });

  // 26 is the two 12-byte records plus 2 bytes, too few for another record header.
  std::vector<BYTE> leftover = Header(0x0101, 26);
  Append(leftover, AddressRecord(1, 192, 0, 2, 1, 7000));
  Append(leftover, AddressRecord(5, 127, 0, 0, 2, 3479));
  Append(leftover, { 0, 0 });
  cases.push_back({ "length not filled by records", leftover, false, false });

  // An unnamed type first, and a named one after it, are accepted: Validate does not reject record
  // types it has no name for.
  std::vector<BYTE> unnamedFirst = Header(0x0101, 24);
  Append(unnamedFirst, AddressRecord(0x8022, 192, 0, 2, 1, 7000));
  Append(unnamedFirst, AddressRecord(1, 127, 0, 0, 2, 3479));
  cases.push_back({ "first type 0x8022", unnamedFirst, true, true });

  std::vector<BYTE> laterUnknown = Header(0x0101, 24);
  Append(laterUnknown, AddressRecord(1, 192, 0, 2, 1, 7000));
  Append(laterUnknown, AddressRecord(0x8020, 127, 0, 0, 2, 3479));
  cases.push_back({ "later type 0x8020", laterUnknown, true, true });

  // Five bytes, and then none at all, cannot hold a 20-byte header.
  cases.push_back({ "shorter than a header", { 0x01, 0x01, 0x00, 0x00, 0x01 }, false, false });
  cases.push_back({ "empty", {}, false, false });
  return cases;
}

class STUNMessageValidation : public ::testing::TestWithParam<ValidationCase> { };

// With no first attribute FindAttribute must find nothing either, so a rejected message exposes
// none of its records.
TEST_P(STUNMessageValidation, RecordsMustFillTheLengthInsideTheDatagram)
{
  const ValidationCase & c = GetParam();
  const PSTUNMessage message = MessageOfBytes(c.bytes);
  EXPECT_EQ(c.valid, message.Validate()) << c.name;
  EXPECT_EQ(c.hasFirst, message.GetFirstAttribute() != nullptr) << c.name;
  if (!c.hasFirst) {
    EXPECT_EQ(nullptr, message.FindAttribute(PSTUNAttribute::MAPPED_ADDRESS)) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, STUNMessageValidation, ::testing::ValuesIn(ValidationCases()));

// Hex text as bytes.
std::vector<BYTE> Bytes(const std::string & hex)
{
  std::vector<BYTE> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

TEST(STUNMessage, EveryMessageBuiltValidates)
{
  // An empty request, then a change request set on it.
  PSTUNMessage request = MessageOfBytes(Bytes("000100000badf00d303132333435363738396162"));
  ASSERT_TRUE(request.Validate());
  request.SetAttribute(PSTUNChangeRequest(false, true));
  EXPECT_TRUE(request.Validate());
  // Appending one change request makes the length 8, and setting it again with other flags keeps
  // 8.
  EXPECT_EQ(8, request.GetLength());
  request.SetAttribute(PSTUNChangeRequest(true, true));   // overwritten in place
  EXPECT_EQ(8, request.GetLength());
  ASSERT_NE(nullptr, request.FindAttribute(PSTUNAttribute::CHANGE_REQUEST));
  EXPECT_EQ(0x06, request.FindAttribute(PSTUNAttribute::CHANGE_REQUEST)->GetValue()[3]);

  // The same bytes as received are accepted.
  const PSTUNMessage received = MessageOfBytes(Bytes("000100080badf00d3031323334353637383961620003000400000006"));
  EXPECT_TRUE(received.Validate());
  ASSERT_NE(nullptr, received.FindAttribute(PSTUNAttribute::CHANGE_REQUEST));
  EXPECT_EQ(0x06, received.FindAttribute(PSTUNAttribute::CHANGE_REQUEST)->GetValue()[3]);

  // Records of every size and type, one by one: each step validates and
  // finds what it added.
  PSTUNMessage built(PSTUNMessage::HeaderSize);
  built.SetType(PSTUNMessage::BindingResponse, TestId);
  EXPECT_TRUE(built.Validate());
  // Values of 0, 4, 8 and 5 bytes, including an odd length that is not a multiple of 4.
  const RawAttribute empty(PSTUNAttribute::USERNAME, {});
  const RawAttribute unnamed(0x8022, { 'v', '1', '.', '0' });
  const AddressAttribute mapped(PSTUNAttribute::MAPPED_ADDRESS, Address(192, 0, 2, 1), 7000);
  const RawAttribute odd(PSTUNAttribute::ERROR_CODE, { 0, 0, 4, 20, 'x' });
  for (const PSTUNAttribute * attribute : std::vector<const PSTUNAttribute *>{ &unnamed, &empty, &mapped, &odd }) {
    built.AddAttribute(*attribute);
    EXPECT_TRUE(built.Validate()) << attribute->GetType();
    EXPECT_NE(nullptr, built.FindAttribute(attribute->GetType())) << attribute->GetType();
  }
  // Four 4-byte record headers plus values of 4, 0, 8 and 5 bytes make 33; no padding is added
  // after the odd one.
  EXPECT_EQ(4 * 4 + 4 + 0 + 8 + 5, built.GetLength());
}

TEST(STUNMessage, TextDump)
{
  PSTUNMessage message(PSTUNMessage::HeaderSize);
  message.SetType(PSTUNMessage::BindingResponse, TestId);
  message.AddAttribute(AddressAttribute(PSTUNAttribute::MAPPED_ADDRESS, Address(192, 0, 2, 1), 7002));
  message.AddAttribute(PSTUNChangeRequest(true, false));
  message.AddAttribute(RawAttribute(PSTUNAttribute::USERNAME, { 'a', 'b' }));
  message.AddAttribute(RawAttribute(0x8020, { 1, 2, 3, 4 }));

  std::ostringstream strm;
  strm << message;
  // Type name and hex code and the ID in hex come first, then one line per record: an address as
  // address:port, change flags as YES/NO, USERNAME bytes in hex, and an unnamed type with an empty
  // value.
  EXPECT_EQ("\tSTUN MessageType: BindingResponse (0x0101), Transaction ID: 000102030405060708090A0B0C0D0E0F\n"
            "\tAttributes:\n"
            "\t\tAttribute: MAPPED_ADDRESS (0x0001),\tValue: 192.0.2.1:7002\n"
            "\t\tAttribute: CHANGE_REQUEST (0x0003),\tValue: Change Ip: YES, Change Port: NO\n"
            "\t\tAttribute: USERNAME (0x0006),\tValue: 6162\n"
            "\t\tAttribute: UNKNOWN (0x8020),\tValue: \n",
            strm.str());
}

TEST(STUNMessage, DumpOfShortAndUnknownMessages)
{
  std::ostringstream empty;
  // A message of no bytes dumps as the EMPTY marker.
  empty << PSTUNMessage();
  EXPECT_EQ("<< EMPTY >>", empty.str());

  // A request of an unknown type with its change request.
  PSTUNMessage request(PSTUNMessage::HeaderSize);
  request.SetType(0x0999, TestId);
  request.AddAttribute(PSTUNChangeRequest());
  std::ostringstream strm;
  strm << request;
  EXPECT_EQ("\tSTUN MessageType: UNKNOWN (0x0999), Transaction ID: 000102030405060708090A0B0C0D0E0F\n"
            "\tAttributes:\n"
            "\t\tAttribute: CHANGE_REQUEST (0x0003),\tValue: Change Ip: NO, Change Port: NO\n",
            strm.str());

  // Records that do not fill the length are not shown.
  request.SetSize(request.GetSize() + 1);
  // One byte is added and the length raised from 8 to 9, so the single change record no longer
  // fills it and only the header line is printed.
  request[3] = 9;
  std::ostringstream unfilled;
  unfilled << request;
  EXPECT_EQ("\tSTUN MessageType: UNKNOWN (0x0999), Transaction ID: 000102030405060708090A0B0C0D0E0F\n",
            unfilled.str());
}

struct AttributeTextCase
{
  WORD type;
  std::vector<BYTE> value;
  const char * text;
};

class STUNAttributeText : public ::testing::TestWithParam<AttributeTextCase> { };

TEST_P(STUNAttributeText, ValueTextByType)
{
  const AttributeTextCase & c = GetParam();
  // AttributeText formats one record as the message dump does, without the leading tabs.
  EXPECT_EQ(PString(c.text), PSTUNMessage::AttributeText(RawAttribute(c.type, c.value)));
}

// A value is printed only at its expected length: 9- or 4-byte address values, a 2-byte change
// request and a 1-byte MESSAGE_INTEGRITY print empty, while 20 bytes print in hex. ERROR_CODE
// prints raw hex, and types 0x0000 and 0x000C have no name.
INSTANTIATE_TEST_SUITE_P(Table, STUNAttributeText, ::testing::Values(
  AttributeTextCase{ 0x0004, { 0, 1, 0x0D, 0x96, 127, 0, 0, 1 },
                     "Attribute: SOURCE_ADDRESS (0x0004),\tValue: 127.0.0.1:3478" },
  AttributeTextCase{ 0x000B, { 0, 1, 0x0D, 0x96, 127, 0, 0, 1, 0 },
                     "Attribute: REFLECTED_FROM (0x000B),\tValue: " },
  AttributeTextCase{ 0x0001, { 0, 1, 0x0D, 0x96 }, "Attribute: MAPPED_ADDRESS (0x0001),\tValue: " },
  AttributeTextCase{ 0x0003, { 0, 0, 0, 2 },
                     "Attribute: CHANGE_REQUEST (0x0003),\tValue: Change Ip: NO, Change Port: YES" },
  AttributeTextCase{ 0x0003, { 0, 2 }, "Attribute: CHANGE_REQUEST (0x0003),\tValue: " },
  AttributeTextCase{ 0x0008, std::vector<BYTE>(20, 0xAB),
                     "Attribute: MESSAGE_INTEGRITY (0x0008),\tValue: "
                     "ABABABABABABABABABABABABABABABABABABABAB" },
  AttributeTextCase{ 0x0008, { 0xAB }, "Attribute: MESSAGE_INTEGRITY (0x0008),\tValue: " },
  AttributeTextCase{ 0x0009, { 0, 0, 4, 0x14 }, "Attribute: ERROR_CODE (0x0009),\tValue: 00000414" },
  AttributeTextCase{ 0x0007, {}, "Attribute: PASSWORD (0x0007),\tValue: " },
  AttributeTextCase{ 0x0000, { 1 }, "Attribute: UNKNOWN (0x0000),\tValue: " },
  AttributeTextCase{ 0x000C, { 1 }, "Attribute: UNKNOWN (0x000C),\tValue: " }
));

TEST(STUNMessage, WriteSendsHeaderAndCountedBytesOnly)
{
  // The responder returns each request unchanged, so what comes back shows what Write put on the
  // wire.
  Responder echo([](const Request & r) { return std::vector<PSTUNMessage>{ r.message }; });
  PUDPSocket socket;
  ASSERT_TRUE(socket.Listen(Loopback(), 1, 0));
  socket.SetSendAddress(Loopback(), echo.GetPort());
  socket.SetReadTimeout(2000);

  PSTUNMessage claimsMore(PSTUNMessage::HeaderSize);
  claimsMore.SetType(PSTUNMessage::BindingRequest, TestId);
  // Length 8 with only the 20 header bytes present: Write refuses to send.
  claimsMore[3] = 8;  // a length without the bytes
  EXPECT_FALSE(claimsMore.Write(socket));

  // The buffer has 40 bytes, but only the header and the 8-byte record go out, so the echo is 28
  // bytes.
  PSTUNMessage request(40);  // room beyond the counted bytes
  request.SetType(PSTUNMessage::BindingRequest, TestId);
  request.AddAttribute(PSTUNChangeRequest());
  ASSERT_TRUE(request.Write(socket));

  PSTUNMessage echoed;
  ASSERT_TRUE(echoed.Read(socket));
  EXPECT_EQ(28, echoed.GetSize());
  // Only the second message reached the responder.
  EXPECT_EQ(1u, echo.GetRequestCount());
}


/////////////////////////////////////////////////////////////////////////////
// Polling for a reply

class STUNPoll : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      ASSERT_TRUE(socket.Listen(Loopback(), 1, 0));
      socket.SetSendAddress(Loopback(), responder.GetPort());
      // Every request of these tests is answered: a late answer would send
      // the request again and change the count.
      socket.SetReadTimeout(WaitLimitMs);
      // SetType draws a random transaction ID, which a reply must carry back to be accepted.
      request.SetType(PSTUNMessage::BindingRequest);
      request.AddAttribute(PSTUNChangeRequest());
    }

    // Answers each request with the next reply of the list (the last one
    // repeated).
    void Answer(std::vector<std::function<PSTUNMessage(const Request &)>> replies)
    {
      // Every copy of the handler shares the count, so it advances across requests although the
      // lambda is copied into the responder.
      auto count = std::make_shared<size_t>(0);
      responder.SetHandler([replies, count](const Request & r) {
        // Request n gets reply n, and each request past the end gets the last one: with {
        // ForeignId, Good } the first request is answered by ForeignId and all later ones by Good.
        // The list must not be empty.
        const size_t index = std::min((*count)++, replies.size() - 1);
        return std::vector<PSTUNMessage>{ replies[index](r) };
      });
    }

    Responder responder;
    PUDPSocket socket;
    PSTUNMessage request{PSTUNMessage::HeaderSize};
    PSTUNMessage response;
};

PSTUNMessage Good(const Request & r)
{
  return MappedResponse(r, Address(192, 0, 2, 1), 7000, Loopback(), 3479);
}

PSTUNMessage ForeignId(const Request & r)
{
  PSTUNMessage reply = Good(r);
  // Flipping byte 4, the first transaction ID byte, makes the reply match no request.
  reply[4] ^= 0xFF;
  return reply;
}

// Two more attribute bytes counted than the records fill.
PSTUNMessage Unfilled(const Request & r)
{
  // Two zero bytes are appended and the low length byte raised by 2, so the counted bytes end in
  // two that no record fills and Validate rejects the reply.
  PSTUNMessage reply = Good(r);
  const PINDEX size = reply.GetSize();
  reply.SetSize(size + 2);
  reply[size] = reply[size + 1] = 0;
  reply[3] = static_cast<BYTE>(reply[3] + 2);
  return reply;
}

TEST_F(STUNPoll, SkipsAReplyWithAForeignTransactionId)
{
  // Poll passes over the mismatched reply, times out and sends again; the second answer is
  // accepted, so two requests arrive.
  Answer({ ForeignId, Good });
  ASSERT_TRUE(response.Poll(socket, request, 3));
  EXPECT_EQ(2u, responder.GetRequestCount());
  Address address;
  WORD port;
  EXPECT_TRUE(response.FindAddress(PSTUNAttribute::MAPPED_ADDRESS, address, port));
}

TEST_F(STUNPoll, SkipsAReplyThatDoesNotValidate)
{
  Answer({ Unfilled, Good });
  ASSERT_TRUE(response.Poll(socket, request, 3));
  EXPECT_EQ(2u, responder.GetRequestCount());
}

TEST_F(STUNPoll, GivesUpAfterTheRetries)
{
  Answer({ ForeignId });
  // Every reply is foreign, so each of the 3 tries ends after the short 50 ms timeout and Poll
  // gives up.
  socket.SetReadTimeout(50);
  EXPECT_FALSE(response.Poll(socket, request, 3));
  EXPECT_EQ(3u, responder.WaitForRequestCount(3));
}

TEST_F(STUNPoll, AFailedWriteEndsThePoll)
{
  socket.SetSendAddress(Loopback(), 0);   // no destination at all
  // The write error ends Poll and stays in the write group; nothing reaches the responder.
  EXPECT_FALSE(response.Poll(socket, request, 3));
  EXPECT_NE(PChannel::ErrNone, socket.GetErrorCode(PChannel::WriteGroup));
  EXPECT_EQ(0u, responder.GetRequestCount());
}


/////////////////////////////////////////////////////////////////////////////
// The client's server and sockets

// A resolver that knows no name, installed for the extent of a scope.
class NoNamesResolved : public PIPCacheServices
{
  public:
    // Installs itself as the resolver and keeps the one it replaced; the destructor puts that one
    // back, so lookups fail only within the object's scope.
    NoNamesResolved() : previous(PIPCacheServices::Install(this)) { }
    ~NoNamesResolved() override { PIPCacheServices::Install(previous); }

    // Every name lookup fails with WSAHOST_NOT_FOUND.
    const hostent * GetHostByName(const char *, int & error) const override
    {
      error = WSAHOST_NOT_FOUND;
      return nullptr;
    }

  private:
    PIPCacheServices * previous;
};

TEST(STUNClient, ServerTexts)
{
  // A server text without a port takes 3478.
  PSTUNClient client("127.0.0.1");
  Address address;
  WORD port;
  client.GetServer(address, port);
  EXPECT_EQ(Loopback(), address);
  EXPECT_EQ(3478, port);

  EXPECT_TRUE(client.SetServer("127.0.0.2:5000"));
  client.GetServer(address, port);
  EXPECT_EQ(Address(127, 0, 0, 2), address);
  EXPECT_EQ(5000, port);

  EXPECT_TRUE(client.SetServer("127.0.0.3"));
  client.GetServer(address, port);
  EXPECT_EQ(Address(127, 0, 0, 3), address);
  EXPECT_EQ(5000, port);   // kept

  // Port 0 is refused.
  EXPECT_FALSE(client.SetServer("127.0.0.1:0"));

  EXPECT_TRUE(client.SetServer("127.0.0.1:6000"));
  {
    // Lookups fail inside this block, so both named servers are refused, with and without a port,
    // and the server set with port 6000 stays.
    NoNamesResolved resolver;
    EXPECT_FALSE(client.SetServer("stun-test-nowhere:7000"));
    EXPECT_FALSE(client.SetServer("stun-test-nowhere"));
  }
  client.GetServer(address, port);
  EXPECT_EQ(6000, port);
}

TEST(STUNClient, NameAndDestructorTrace)
{
  std::unique_ptr<PSTUNClient> client(new PSTUNClient("127.0.0.1"));
  EXPECT_EQ(PString("STUN"), client->GetName());
  EXPECT_EQ(PString("PSTUNClient"), PString(client->GetClassName()));
  EXPECT_TRUE(client->IsDescendantOf("PNatMethod"));

  // Trace output is captured while the client is destroyed, to catch the destructor's message.
  TraceCapture trace(3);
  client.reset();
  EXPECT_TRUE(Contains(trace.Text(), "PSTUNClient object deleted. this = "));
}

// Holds count consecutive UDP ports on 127.0.0.1, the first even when asked.
class HeldPorts
{
  public:
    // Up to 50 tries: bind one socket exclusively on a system-chosen port and drop it if an even
    // first port was asked for and it is odd, or if the following count - 1 ports would pass
    // 65535; then bind each following port. Any port already taken clears everything and the next
    // try starts over. For count 4 and first port 40000, ports 40000 to 40003 are held.
    HeldPorts(int count, bool evenFirst = false)
    {
      for (int attempt = 0; attempt < 50 && sockets.empty(); ++attempt) {
        std::unique_ptr<PUDPSocket> first(new PUDPSocket);
        if (!first->Listen(PIPSocket::GetDefaultIpAny(), 1, 0, PSocket::AddressIsExclusive))
          continue;
        if ((evenFirst && first->GetPort() % 2 != 0) || first->GetPort() > 65535 - count)
          continue;
        sockets.push_back(std::move(first));
        for (int i = 1; i < count; ++i) {
          std::unique_ptr<PUDPSocket> next(new PUDPSocket);
          const WORD port = static_cast<WORD>(sockets.front()->GetPort() + i);
          if (!next->Listen(PIPSocket::GetDefaultIpAny(), 1, port, PSocket::AddressIsExclusive)) {
            sockets.clear();
            break;
          }
          sockets.push_back(std::move(next));
        }
      }
    }

    // False when all 50 tries failed.
    bool IsHeld() const { return !sockets.empty(); }
    // Computed from the first socket, so it may be called only while the ports are held.
    WORD Port(int index = 0) const { return static_cast<WORD>(sockets.front()->GetPort() + index); }
    // Frees the ports so the code under test can bind them.
    void Release() { sockets.clear(); }

  private:
    std::vector<std::unique_ptr<PUDPSocket>> sockets;
};

TEST(STUNClientOpenSocket, SystemChosenPortWithoutARange)
{
  PSTUNClient client("127.0.0.1:5000");
  PSTUNClient::PortInfo noRange;
  PUDPSocket socket;
  // An empty PortInfo lets the system pick the port; the socket gets the client's reply timeout
  // and the server as its send address.
  ASSERT_TRUE(client.OpenSocket(socket, noRange, Loopback()));
  EXPECT_NE(0, socket.GetPort());
  EXPECT_EQ(client.GetReplyTimeout(), socket.GetReadTimeout());
  Address address;
  WORD port;
  socket.GetSendAddress(address, port);
  EXPECT_EQ(Loopback(), address);
  EXPECT_EQ(5000, port);
}

TEST(STUNClientOpenSocket, RangeMovesOnWrapsAndSkipsTakenPorts)
{
  // Two adjacent free ports are found, then released for the client's range.
  HeldPorts ports(2);
  ASSERT_TRUE(ports.IsHeld());
  const WORD base = ports.Port();
  ports.Release();

  PSTUNClient client("127.0.0.1");
  PSTUNClient::PortInfo range(base);
  range.maxPort = static_cast<WORD>(base + 1);
  PUDPSocket first, second, third, fourth;
  // The client moves through the range: base first, then base + 1, and once base is closed it
  // wraps back to base.
  ASSERT_TRUE(client.OpenSocket(first, range, Loopback()));
  EXPECT_EQ(base, first.GetPort());
  ASSERT_TRUE(client.OpenSocket(second, range, Loopback()));
  EXPECT_EQ(base + 1, second.GetPort());

  first.Close();
  ASSERT_TRUE(client.OpenSocket(third, range, Loopback()));
  EXPECT_EQ(base, third.GetPort());     // wrapped to the base

  TraceCapture trace(1);
  // With both ports bound, OpenSocket fails and traces the range it tried.
  EXPECT_FALSE(client.OpenSocket(fourth, range, Loopback()));   // both taken
  EXPECT_TRUE(Contains(trace.Text(), WithPort("STUN\tFailed to bind to local UDP port in range %u-", base + 1) +
                                     std::to_string(base + 1)));
}


/////////////////////////////////////////////////////////////////////////////
// NAT types, played by responders of the tests' own

// Which requests a responder answers.
enum Answers { Never, PlainOnly, PlainAndChangePort, Everything };
// What the replies say about the requester.
enum Mapping { AsSeen, Elsewhere, OtherPort, OtherAddress, NoMapped };

// The public address that every mapping except AsSeen reports for the requester.
const Address MappedAddress(192, 0, 2, 7);

// PlainOnly answers only requests with neither change flag, PlainAndChangePort also answers a
// change of port but never a change of IP, and Everything answers all.
bool Answered(Answers answers, const Request & r)
{
  switch (answers) {
    case Never:              return false;
    case PlainOnly:          return !r.ChangeIP() && !r.ChangePort();
    case PlainAndChangePort: return !r.ChangeIP();
    default:                 return true;
  }
}

// Builds a handler that plays one NAT. withChanged picks a CHANGED_ADDRESS record on changedPort,
// which the tests point at the secondary responder, or a REFLECTED_FROM record in its place;
// NoMapped drops the MAPPED_ADDRESS record altogether.
Responder::Handler NatHandler(Answers answers, Mapping mapping, bool withChanged, WORD changedPort)
{
  return [=](const Request & r) {
    std::vector<PSTUNMessage> replies;
    if (!Answered(answers, r))
      return replies;

    // The NAT's port differs from the socket's in every mapping but AsSeen.
    const WORD elsewherePort = static_cast<WORD>(r.fromPort ^ 1);
    Address mapped = mapping == AsSeen ? r.from : MappedAddress;
    WORD mappedPort = mapping == AsSeen ? r.fromPort : elsewherePort;
    if (mapping == OtherPort)
      mappedPort = static_cast<WORD>(r.fromPort ^ 2);
    if (mapping == OtherAddress)
      mapped = Address(192, 0, 2, 8);

    const AddressAttribute mappedRecord(PSTUNAttribute::MAPPED_ADDRESS, mapped, mappedPort);
    const AddressAttribute source(PSTUNAttribute::SOURCE_ADDRESS, Loopback(), 3478);
    const AddressAttribute changed(PSTUNAttribute::CHANGED_ADDRESS, Loopback(), changedPort);
    const AddressAttribute reflected(PSTUNAttribute::REFLECTED_FROM, Loopback(), 3478);
    if (mapping == NoMapped)
      replies.push_back(Response(r, { &source, &changed }));
    else if (withChanged)
      replies.push_back(Response(r, { &mappedRecord, &source, &changed }));
    else
      replies.push_back(Response(r, { &mappedRecord, &source, &reflected }));
    return replies;
  };
}

std::unique_ptr<PSTUNClient> FastClient(const PString & server)
{
  // Two tries of a second each: room for a responder thread on a loaded
  // machine, and not too long for the cases where no answer comes. A late
  // answer still makes the client ask again: counts of what the server was
  // asked are counts of transactions.
  std::unique_ptr<PSTUNClient> client(new PSTUNClient(server));
  client->SetReplyTimeout(1000);
  client->SetPollRetries(2);
  return client;
}

// One NAT scenario: how the primary and secondary responders answer and map, the type GetNatType
// must give, and a trace line to find, whose %u is filled with the secondary's port when
// secondaryInTrace is set and with the primary's otherwise.
struct NatCase
{
  const char * name;
  Answers primaryAnswers;
  Mapping primaryMapping;
  bool withChanged;
  Answers secondaryAnswers;
  Mapping secondaryMapping;
  PNatMethod::NatTypes expected;
  const char * trace;
  bool secondaryInTrace;
};

class STUNClientNatType : public ::testing::TestWithParam<NatCase> { };

TEST_P(STUNClientNatType, TestsTellTheNatApart)
{
  const NatCase & c = GetParam();
  // The secondary is built first so that its port can go into the primary's CHANGED_ADDRESS
  // record.
  Responder secondary(NatHandler(c.secondaryAnswers, c.secondaryMapping, true, 1));
  Responder primary(NatHandler(c.primaryAnswers, c.primaryMapping, c.withChanged, secondary.GetPort()));
  std::unique_ptr<PSTUNClient> client = FastClient(primary.GetServer());

  TraceCapture trace(3);
  EXPECT_EQ(c.expected, client->GetNatType(false)) << c.name;
  const WORD tracedPort = c.secondaryInTrace ? secondary.GetPort() : primary.GetPort();
  EXPECT_TRUE(Contains(trace.Text(), WithPort(c.trace, tracedPort)))
      << c.name << "\n" << trace.Text();
}

// An empty trace text is contained in any output, so those rows check only the type. Answering all
// and mapping as seen gives open, plain requests only as seen gives a symmetric firewall, and a
// foreign mapping with change requests answered gives a cone. A secondary mapping that differs by
// port or address gives symmetric, and answering a change of port tells restricted from port
// restricted.
INSTANTIATE_TEST_SUITE_P(Table, STUNClientNatType, ::testing::Values(
  NatCase{ "open", Everything, AsSeen, true, Never, AsSeen, PNatMethod::OpenNat, "", false },
  NatCase{ "symmetric firewall", PlainOnly, AsSeen, true, Never, AsSeen,
           PNatMethod::SymmetricFirewall, "", false },
  NatCase{ "cone", Everything, Elsewhere, true, Never, AsSeen, PNatMethod::ConeNat, "", false },
  NatCase{ "blocked", Never, AsSeen, true, Never, AsSeen, PNatMethod::BlockedNat,
           "STUN\tNo response to server 127.0.0.1:%u - ", false },
  NatCase{ "no mapped address", Everything, NoMapped, true, Never, AsSeen, PNatMethod::UnknownNat,
           "STUN\tExpected mapped address attribute from server 127.0.0.1:%u", false },
  NatCase{ "no changed address", PlainOnly, Elsewhere, false, Never, AsSeen, PNatMethod::UnknownNat, "", false },
  NatCase{ "partially blocked", PlainOnly, Elsewhere, true, Never, Elsewhere,
           PNatMethod::PartiallyBlocked,
           "STUN\tPoll of secondary server 127.0.0.1:%u failed, NAT partially blocked by firwall rules.", true },
  NatCase{ "symmetric by port", PlainOnly, Elsewhere, true, PlainOnly, OtherPort, PNatMethod::SymmetricNat, "", false },
  NatCase{ "symmetric by address", PlainOnly, Elsewhere, true, PlainOnly, OtherAddress,
           PNatMethod::SymmetricNat, "", false },
  NatCase{ "restricted", PlainAndChangePort, Elsewhere, true, PlainOnly, Elsewhere,
           PNatMethod::RestrictedNat, "", false },
  NatCase{ "port restricted", PlainOnly, Elsewhere, true, PlainOnly, Elsewhere,
           PNatMethod::PortRestrictedNat, "", false }
));

// BlockedNat is cached: the second call sends nothing, the count stays at the first call's two
// polls, and IsAvailable reports the client as unusable.
TEST(STUNClientNatTypeCache, BlockedIsKeptWithoutFurtherTraffic)
{
  Responder silent;
  std::unique_ptr<PSTUNClient> client = FastClient(silent.GetServer());
  EXPECT_EQ(PNatMethod::BlockedNat, client->GetNatType(false));
  EXPECT_EQ(2u, silent.WaitForRequestCount(2));   // one per retry
  EXPECT_EQ(PNatMethod::BlockedNat, client->GetNatType(false));
  EXPECT_EQ(PString("Blocked"), client->GetNatTypeName(false));
  EXPECT_EQ(2u, silent.GetRequestCount());
  EXPECT_FALSE(client->IsAvailable());
}

// UnknownNat is not cached: once mapped addresses are sent, the next call tests again and finds a
// cone.
TEST(STUNClientNatTypeCache, UnknownIsTestedAgain)
{
  Responder responder(NatHandler(Everything, NoMapped, true, 1));
  std::unique_ptr<PSTUNClient> client = FastClient(responder.GetServer());
  EXPECT_EQ(PNatMethod::UnknownNat, client->GetNatType(false));
  // The missing mapped address ends the test after its first transaction.
  EXPECT_EQ(1u, responder.GetTransactionCount());

  responder.SetHandler(NatHandler(Everything, Elsewhere, true, 1));
  EXPECT_EQ(PNatMethod::ConeNat, client->GetNatType(false));
}

TEST(STUNClientNatTypeCache, ForcedRetestWithoutSecondaryMappingKeepsTheType)
{
  Responder secondary(NatHandler(PlainOnly, Elsewhere, true, 1));
  Responder primary(NatHandler(PlainAndChangePort, Elsewhere, true, secondary.GetPort()));
  std::unique_ptr<PSTUNClient> client = FastClient(primary.GetServer());
  ASSERT_EQ(PNatMethod::RestrictedNat, client->GetNatType(false));

  secondary.SetHandler(NatHandler(PlainOnly, NoMapped, true, 1));
  TraceCapture trace(2);
  // A forced test whose secondary reply lacks a mapped address answers UnknownNat, but keeps the
  // cached RestrictedNat.
  EXPECT_EQ(PNatMethod::UnknownNat, client->GetNatType(true));
  // The trace names the primary server.
  EXPECT_TRUE(Contains(trace.Text(), WithPort("STUN\tExpected mapped address attribute from server 127.0.0.1:%u", primary.GetPort())));

  // The later unforced call answers from that cache, so no new transaction reaches the primary.
  const size_t transactions = primary.GetTransactionCount();
  EXPECT_EQ(PNatMethod::RestrictedNat, client->GetNatType(false));
  EXPECT_EQ(transactions, primary.GetTransactionCount());
}

TEST(STUNClientNatTypeCache, WriteErrorLeavesTheTypeUnknown)
{
  // Port 0: the test socket has nowhere to send.
  std::unique_ptr<PSTUNClient> client = FastClient("127.0.0.1:0");
  TraceCapture trace(1);
  EXPECT_EQ(PNatMethod::UnknownNat, client->GetNatType(false));
  EXPECT_TRUE(Contains(trace.Text(), "STUN\tError writing to server 127.0.0.1:0 - "));
}

TEST(STUNClientNatTypeCache, PortPreservingNatIsStillANat)
{
  // The mapped port equals the socket's but the address is not this host's.
  NoNamesResolved resolver;

  // Every name lookup fails while the resolver above is in place. The reply maps the requester to
  // MappedAddress at its own port and gives port 1 as the changed address.
  Responder responder([](const Request & r) {
    const AddressAttribute mapped(PSTUNAttribute::MAPPED_ADDRESS, MappedAddress, r.fromPort);
    const AddressAttribute source(PSTUNAttribute::SOURCE_ADDRESS, Loopback(), 3478);
    const AddressAttribute changed(PSTUNAttribute::CHANGED_ADDRESS, Loopback(), 1);
    return std::vector<PSTUNMessage>{ Response(r, { &mapped, &source, &changed }) };
  });
  std::unique_ptr<PSTUNClient> client = FastClient(responder.GetServer());
  // A matching port alone does not make the path open: the foreign address makes it a cone.
  EXPECT_EQ(PNatMethod::ConeNat, client->GetNatType(false));
}


/////////////////////////////////////////////////////////////////////////////
// External address

TEST(STUNClientExternalAddress, LearntThenAnsweredFromTheCache)
{
  Responder responder(NatHandler(Everything, Elsewhere, true, 1));
  std::unique_ptr<PSTUNClient> client = FastClient(responder.GetServer());

  Address external;
  // 60000 ms is the largest age a cached address may have; nothing is cached yet, so the server is
  // asked once.
  ASSERT_TRUE(client->GetExternalAddress(external, 60000));
  EXPECT_EQ(MappedAddress, external);
  EXPECT_EQ(1u, responder.GetTransactionCount());

  Address cached;
  ASSERT_TRUE(client->GetExternalAddress(cached, 60000));
  EXPECT_EQ(MappedAddress, cached);
  EXPECT_EQ(1u, responder.GetTransactionCount());

  // No age is young enough: asked again.
  ASSERT_TRUE(client->GetExternalAddress(cached, 0));
  EXPECT_EQ(2u, responder.GetTransactionCount());
}

TEST(STUNClientExternalAddress, FailureKeepsTheEarlierAnswer)
{
  Responder responder(NatHandler(Everything, Elsewhere, true, 1));
  std::unique_ptr<PSTUNClient> client = FastClient(responder.GetServer());
  Address external;
  ASSERT_TRUE(client->GetExternalAddress(external, 0));

  // From here on no request is answered.
  responder.SetHandler(NatHandler(Never, Elsewhere, true, 1));
  TraceCapture trace(1);
  EXPECT_FALSE(client->GetExternalAddress(external, 0));
  // The failed call leaves the output invalid, yet the earlier address stays cached and the next
  // call that accepts a 60000 ms age returns it.
  EXPECT_FALSE(external.IsValid());
  EXPECT_TRUE(Contains(trace.Text(), WithPort("STUN\tServer 127.0.0.1:%u unexpectedly went offline.", responder.GetPort())));

  EXPECT_TRUE(client->GetExternalAddress(external, 60000));
  EXPECT_EQ(MappedAddress, external);
}

TEST(STUNClientExternalAddress, ReplyWithoutAUsableMappedAddress)
{
  // Once without the record, once with one too short to hold an address.
  const std::vector<Responder::Handler> handlers = {
    NatHandler(Everything, NoMapped, true, 1),
    [](const Request & r) {
      // A 4-byte MAPPED_ADDRESS value, too short for an address, placed last in the reply.
      const RawAttribute shortMapped(PSTUNAttribute::MAPPED_ADDRESS, { 0, 1, 0x1B, 0x58 });
      const AddressAttribute source(PSTUNAttribute::SOURCE_ADDRESS, Loopback(), 3478);
      const AddressAttribute changed(PSTUNAttribute::CHANGED_ADDRESS, Loopback(), 1);
      return std::vector<PSTUNMessage>{ Response(r, { &source, &changed, &shortMapped }) };
    }
  };
  // Each handler gets its own responder and client, so nothing cached carries over.
  for (const Responder::Handler & handler : handlers) {
    Responder responder(handler);
    std::unique_ptr<PSTUNClient> client = FastClient(responder.GetServer());
    TraceCapture trace(2);
    Address external;
    EXPECT_FALSE(client->GetExternalAddress(external, 0));
    EXPECT_TRUE(Contains(trace.Text(), WithPort("STUN\tExpected mapped address attribute from server 127.0.0.1:%u", responder.GetPort())));
  }
}


/////////////////////////////////////////////////////////////////////////////
// Sockets through a cone NAT

TEST(STUNClientCreateSocket, ReportsTheMappedAddressAndPort)
{
  Responder responder(NatHandler(Everything, Elsewhere, true, 1));
  std::unique_ptr<PSTUNClient> client = FastClient(responder.GetServer());

  TraceCapture trace(3);
  PUDPSocket * socket = nullptr;
  // The returned socket is a PSTUNUDPSocket that the caller owns.
  ASSERT_TRUE(client->CreateSocket(socket, Loopback()));
  std::unique_ptr<PUDPSocket> owned(socket);
  ASSERT_TRUE(PIsDescendant(socket, PSTUNUDPSocket));

  // The last request came from the new socket, so under Elsewhere its mapped port is its source
  // port XOR 1.
  const Request last = responder.GetRequests().back();
  const WORD mappedPort = static_cast<WORD>(last.fromPort ^ 1);
  Address address;
  WORD port;
  ASSERT_TRUE(socket->GetLocalAddress(address, port));
  EXPECT_EQ(MappedAddress, address);
  EXPECT_EQ(mappedPort, port);
  EXPECT_EQ(mappedPort, socket->GetPort());
  ASSERT_TRUE(socket->GetLocalAddress(address));
  EXPECT_EQ(MappedAddress, address);

  // The socket comes back without a send address and with an unlimited read timeout, unlike one
  // from OpenSocket.
  socket->GetSendAddress(address, port);
  EXPECT_FALSE(address.IsValid());
  EXPECT_EQ(0, port);
  EXPECT_EQ(PTimeInterval(PMaxTimeInterval), socket->GetReadTimeout());

  const std::string text = trace.Text();
  // The trace holds the request sent and the response received, each followed by its dump.
  const std::string server = WithPort("127.0.0.1:%u", responder.GetPort());
  EXPECT_TRUE(Contains(text, "STUN\tSending request to server " + server +
                             "\n\tSTUN MessageType: BindingRequest (0x0001)"));
  EXPECT_TRUE(Contains(text, "STUN\tReceived response from server " + server +
                             "\n\tSTUN MessageType: BindingResponse (0x0101)"));
  EXPECT_TRUE(Contains(text, "\t\tAttribute: MAPPED_ADDRESS (0x0001),\tValue: 192.0.2.7:"));
}

TEST(STUNClientCreateSocket, GivenPortIsTriedAlone)
{
  Responder responder(NatHandler(Everything, Elsewhere, true, 1));
  std::unique_ptr<PSTUNClient> client = FastClient(responder.GetServer());
  ASSERT_TRUE(client->IsAvailable());

  // This test holds one port, so the client cannot bind it.
  HeldPorts held(1);
  ASSERT_TRUE(held.IsHeld());
  const WORD port = held.Port();

  PUDPSocket * socket = nullptr;
  TraceCapture trace(1);
  // Given an explicit port, the client tries that port alone, the range port-port, leaves the
  // output null and traces the failure.
  EXPECT_FALSE(client->CreateSocket(socket, PIPSocket::GetDefaultIpAny(), port));
  EXPECT_EQ(nullptr, socket);
  EXPECT_TRUE(Contains(trace.Text(), WithPort("STUN\tFailed to bind to local UDP port in range %u-", port) +
                                     std::to_string(port)));

  held.Release();
  ASSERT_TRUE(client->CreateSocket(socket, PIPSocket::GetDefaultIpAny(), port));
  std::unique_ptr<PUDPSocket> owned(socket);
  // Once the port is released it is bound, and the server sees requests from it.
  EXPECT_EQ(port, responder.GetRequests().back().fromPort);
}

TEST(STUNClientCreateSocket, ServerGoneOffline)
{
  Responder responder(NatHandler(Everything, Elsewhere, true, 1));
  std::unique_ptr<PSTUNClient> client = FastClient(responder.GetServer());
  ASSERT_TRUE(client->IsAvailable());

  responder.SetHandler(NatHandler(Never, Elsewhere, true, 1));
  TraceCapture trace(1);
  PUDPSocket stale;
  PUDPSocket * socket = &stale;   // must be cleared
  // The server no longer answers, so CreateSocket fails, sets the pointer to null and traces that
  // the server went offline.
  EXPECT_FALSE(client->CreateSocket(socket));
  EXPECT_EQ(nullptr, socket);
  EXPECT_TRUE(Contains(trace.Text(), WithPort("STUN\tServer 127.0.0.1:%u unexpectedly went offline.", responder.GetPort())));
}

TEST(STUNClientCreateSocket, RefusedWithoutAUsableNat)
{
  // Mapping as seen makes the NAT type Open NAT, for which neither a socket nor a pair is created.
  Responder responder(NatHandler(Everything, AsSeen, true, 1));
  std::unique_ptr<PSTUNClient> client = FastClient(responder.GetServer());

  TraceCapture trace(1);
  PUDPSocket * socket = nullptr;
  PUDPSocket * other = nullptr;
  EXPECT_FALSE(client->CreateSocket(socket));
  EXPECT_FALSE(client->CreateSocketPair(socket, other));
  EXPECT_EQ(nullptr, socket);
  EXPECT_EQ(nullptr, other);
  EXPECT_TRUE(Contains(trace.Text(), "STUN\tCannot create socket using NAT type Open NAT"));
  EXPECT_TRUE(Contains(trace.Text(), "STUN\tCannot create socket pair using NAT type Open NAT"));
}

TEST(STUNUDPSocket, WithoutAMappedAddressAnswersTheSystemsOwn)
{
  // Without a mapped address, the socket reports the address and port it is bound to.
  PSTUNUDPSocket socket;
  ASSERT_TRUE(socket.Listen(Loopback(), 1, 0));
  Address address;
  WORD port = 0;
  ASSERT_TRUE(socket.GetLocalAddress(address, port));
  EXPECT_EQ(Loopback(), address);
  EXPECT_EQ(socket.GetPort(), port);
  ASSERT_TRUE(socket.GetLocalAddress(address));
  EXPECT_EQ(Loopback(), address);
}

// Maps the ports of the sockets in the order they first speak: the NAT
// test's socket first, then the pair's.
Responder::Handler PairHandler(std::vector<WORD> mappedPorts)
{
  // Shared by every copy of the handler, so each source port keeps the index of its first request.
  auto seen = std::make_shared<std::vector<WORD>>();
  return [mappedPorts, seen](const Request & r) {
    // A port seen before keeps its index and a new one takes the next: sources 50000, 50001, 50000
    // give indexes 0, 1, 0. Indexes past the list get port 1.
    size_t index = std::find(seen->begin(), seen->end(), r.fromPort) - seen->begin();
    if (index == seen->size())
      seen->push_back(r.fromPort);
    const WORD mappedPort = index < mappedPorts.size() ? mappedPorts[index] : 1;
    return std::vector<PSTUNMessage>{ MappedResponse(r, MappedAddress, mappedPort, Loopback(), 1) };
  };
}

struct PairCase
{
  std::vector<WORD> mappedPorts;   // of the four pair sockets
  WORD first, second;
  bool adjacent;
};

class STUNClientCreateSocketPair : public ::testing::TestWithParam<PairCase> { };

TEST_P(STUNClientCreateSocketPair, FindsAnAdjacentPairOrUsesTheFirstTwo)
{
  const PairCase & c = GetParam();
  // Index 0 belongs to the NAT test's socket, which speaks before any pair socket.
  std::vector<WORD> mappedPorts = { 9000 };   // the NAT test's socket
  mappedPorts.insert(mappedPorts.end(), c.mappedPorts.begin(), c.mappedPorts.end());
  Responder responder(PairHandler(mappedPorts));
  std::unique_ptr<PSTUNClient> client = FastClient(responder.GetServer());
  ASSERT_EQ(PNatMethod::ConeNat, client->GetNatType(false));

  TraceCapture trace(2);
  PUDPSocket * first = nullptr;
  PUDPSocket * second = nullptr;
  ASSERT_TRUE(client->CreateSocketPair(first, second, Loopback()));
  std::unique_ptr<PUDPSocket> ownedFirst(first), ownedSecond(second);

  Address address;
  WORD port;
  ASSERT_TRUE(first->GetLocalAddress(address, port));
  EXPECT_EQ(MappedAddress, address);
  EXPECT_EQ(c.first, port);
  ASSERT_TRUE(second->GetLocalAddress(address, port));
  EXPECT_EQ(c.second, port);
  EXPECT_EQ(PTimeInterval(PMaxTimeInterval), first->GetReadTimeout());
  EXPECT_EQ(PTimeInterval(PMaxTimeInterval), second->GetReadTimeout());
  second->GetSendAddress(address, port);
  EXPECT_EQ(0, port);

  EXPECT_EQ(!c.adjacent, Contains(trace.Text(), "No good pair of adjacent port numbers"));
}

// Ports are listed in the order the four pair sockets first speak. The expected pair is an even
// port and the one above it, whichever sockets hold them, as 7002 and 7003 from 7005, 7000, 7003,
// 7002. With no such pair the first two are used in their order, and the trace says so.
INSTANTIATE_TEST_SUITE_P(Table, STUNClientCreateSocketPair, ::testing::Values(
  PairCase{ { 7001, 7002, 7003, 7004 }, 7002, 7003, true },
  PairCase{ { 7005, 7000, 7003, 7002 }, 7002, 7003, true },
  PairCase{ { 7000, 7002, 7004, 7006 }, 7000, 7002, false },
  PairCase{ { 7001, 7000, 7003, 7005 }, 7000, 7001, true },
  PairCase{ { 7001, 7005, 7003, 7009 }, 7001, 7005, false }
));

TEST(STUNClientCreateSocketPairRange, SocketsComeFromThePairRange)
{
  // Four free ports starting at an even one, released so they become the client's pair range, base
  // to base + 3.
  HeldPorts held(4, true);
  ASSERT_TRUE(held.IsHeld());
  const WORD base = held.Port();
  held.Release();

  // 9000 maps the NAT test's socket; 7000 to 7003 go to the pair sockets in the order they speak.
  Responder responder(PairHandler({ 9000, 7000, 7001, 7002, 7003 }));
  std::unique_ptr<PSTUNClient> client(new PSTUNClient(responder.GetServer(), 0, 0, base,
                                                      static_cast<WORD>(base + 3)));
  client->SetReplyTimeout(1000);
  client->SetPollRetries(2);

  PUDPSocket * first = nullptr;
  PUDPSocket * second = nullptr;
  ASSERT_TRUE(client->CreateSocketPair(first, second, Loopback()));
  std::unique_ptr<PUDPSocket> ownedFirst(first), ownedSecond(second);

  const std::vector<Request> requests = responder.GetRequests();
  std::vector<WORD> sources;
  // Source ports inside the range, each counted once in order of first use, must be base to base +
  // 3: the pair sockets take the range in order.
  for (const Request & r : requests) {
    if (r.fromPort >= base && r.fromPort <= base + 3 &&
        std::find(sources.begin(), sources.end(), r.fromPort) == sources.end())
      sources.push_back(r.fromPort);
  }
  EXPECT_EQ((std::vector<WORD>{ base, WORD(base + 1), WORD(base + 2), WORD(base + 3) }), sources);

  // The range is spent: the next pair finds no port.
  TraceCapture trace(1);
  PUDPSocket * third = nullptr;
  PUDPSocket * fourth = nullptr;
  EXPECT_FALSE(client->CreateSocketPair(third, fourth, Loopback()));
  EXPECT_TRUE(Contains(trace.Text(), "STUN\tUnable to open socket to server 127.0.0.1"));
}


/////////////////////////////////////////////////////////////////////////////
// Against a real STUN server on loopback (stund)

class STUNServerPeer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      // Runs only when PBASE_TEST_STUN names a host:port; otherwise every test here is skipped.
      const char * server = std::getenv("PBASE_TEST_STUN");
      if (server == nullptr || *server == '\0')
        GTEST_SKIP() << "PBASE_TEST_STUN is not set: start stund on loopback and set it to host:port";
      client.reset(new PSTUNClient(server));
    }

    std::unique_ptr<PSTUNClient> client;
};

TEST_F(STUNServerPeer, OpenPathIsOpenNat)
{
  // A forced test on loopback sees its own address mapped back, so the type is Open NAT, RTP is
  // supported and IsAvailable is false.
  EXPECT_EQ(PNatMethod::OpenNat, client->GetNatType(true));
  EXPECT_EQ(PString("Open NAT"), client->GetNatTypeName(false));
  EXPECT_EQ(PNatMethod::RTPSupported, client->GetRTPSupport(false));
  EXPECT_FALSE(client->IsAvailable());
}

TEST_F(STUNServerPeer, MappedAddressIsLoopback)
{
  Address external;
  ASSERT_TRUE(client->GetExternalAddress(external, 0));
  EXPECT_EQ(Loopback(), external);
}

TEST_F(STUNServerPeer, SocketsAreRefusedOnAnOpenPath)
{
  TraceCapture trace(1);
  PUDPSocket * socket = nullptr;
  EXPECT_FALSE(client->CreateSocket(socket));
  EXPECT_EQ(nullptr, socket);
  EXPECT_TRUE(Contains(trace.Text(), "STUN\tCannot create socket using NAT type Open NAT"));
}

TEST_F(STUNServerPeer, ReplyCarriesTheServersAddresses)
{
  PUDPSocket socket;
  PSTUNClient::PortInfo noRange;
  ASSERT_TRUE(client->OpenSocket(socket, noRange, PIPSocket::GetDefaultIpAny()));

  PSTUNMessage request(PSTUNMessage::HeaderSize);
  request.SetType(PSTUNMessage::BindingRequest);
  request.AddAttribute(PSTUNChangeRequest());
  PSTUNMessage response;
  // Up to 5 tries; the mapped address must be the socket's own loopback address and port, and the
  // changed address a valid one with a non-zero port.
  ASSERT_TRUE(response.Poll(socket, request, 5));

  Address address;
  WORD port;
  ASSERT_TRUE(response.FindAddress(PSTUNAttribute::MAPPED_ADDRESS, address, port));
  EXPECT_EQ(Loopback(), address);
  EXPECT_EQ(socket.GetPort(), port);
  ASSERT_TRUE(response.FindAddress(PSTUNAttribute::CHANGED_ADDRESS, address, port));
  EXPECT_TRUE(address.IsValid());
  EXPECT_NE(0, port);
}

} // namespace
