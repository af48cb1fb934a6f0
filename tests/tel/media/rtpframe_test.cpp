/*
 * Exercises the RTP data and control frame classes through their raw byte arrays. Each test builds
 * or patches a frame, then checks both the big-endian bytes and the accessors that read them.
 * Data-frame tests cover the 12-byte fixed header, bit fields that share a byte, a header
 * lengthened by contributing sources and an extension, sizing, cloning and printing. Control-frame
 * tests build a compound packet with BuildCompound and walk a copy of it with ReadNextCompound,
 * checking how lengths counted in 32-bit words bound each packet.
 */
#include "tel/rtp/RTP_ControlFrame.h"
#include "tel/rtp/RTP_DataFrame.h"

#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Copies count bytes starting at from into ints, so they compare against brace lists of numbers
// and print as numbers when a check fails; the caller must keep from + count within the array.
std::vector<int> Bytes(const PBYTEArray & array, PINDEX from, PINDEX count)
{
  std::vector<int> bytes;
  for (PINDEX i = from; i < from + count; ++i)
    bytes.push_back(array[i]);
  return bytes;
}

// ------------------------------------------------------------ data frames

TEST(RTPDataFrameTest, ANewFrameIsAVersionTwoHeaderAndAZeroPayload)
{
  // 160 payload bytes plus the 12-byte fixed header give 172, and only byte 0 is nonzero: 0x80
  // puts version 2 in its top two bits.
  const RTP_DataFrame frame(160);
  ASSERT_EQ(172, frame.GetSize());
  EXPECT_EQ(0x80, frame[0]);
  for (PINDEX i = 1; i < 172; ++i)
    ASSERT_EQ(0, frame[i]) << i;
  EXPECT_EQ(2u, frame.GetVersion());
  EXPECT_FALSE(frame.GetExtension());
  EXPECT_EQ(0, frame.GetContribSrcCount());
  EXPECT_EQ(12, frame.GetHeaderSize());
  EXPECT_EQ(160, frame.GetPayloadSize());
  EXPECT_EQ(static_cast<const BYTE *>(frame) + 12, frame.GetPayloadPtr());
}

TEST(RTPDataFrameTest, HeaderFieldsAreBigEndianInTheBytes)
{
  // A zero-payload frame is only the 12-byte header, so the setters write into bytes 2 to 11, most
  // significant byte first.
  RTP_DataFrame frame(0);
  frame.SetSequenceNumber(0x1234);
  frame.SetTimestamp(0x89ABCDEF);
  frame.SetSyncSource(0x01020304);
  EXPECT_EQ((std::vector<int>{ 0x80, 0x00, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x02, 0x03, 0x04 }),
            Bytes(frame, 0, 12));
  EXPECT_EQ(0x1234, frame.GetSequenceNumber());
  EXPECT_EQ(0x89ABCDEFu, frame.GetTimestamp());
  EXPECT_EQ(0x01020304u, frame.GetSyncSource());
}

TEST(RTPDataFrameTest, MarkerAndPayloadTypeShareOneByte)
{
  struct Case
  {
    BYTE before;
    bool setMarker;  // else set the payload type
    int value;
    BYTE after;
  };
  // Byte 1 holds the marker in bit 7 and the payload type in bits 0 to 6, and each setter must
  // change only its own bits; for example, 0x8D with payload type 0 keeps the marker, giving 0x80.
  const Case cases[] = {
    { 0x80, false, 8, 0x88 },
    { 0x00, false, 8, 0x08 },
    { 0x8D, false, 0, 0x80 },
    { 0x12, true, 1, 0x92 },
    { 0x92, true, 0, 0x12 },
    { 0x7F, true, 0, 0x7F },
  };
  for (const Case & c : cases) {
    RTP_DataFrame frame(0);
    frame.SetAt(1, c.before);
    if (c.setMarker)
      frame.SetMarker(c.value != 0);
    else
      frame.SetPayloadType(c.value);
    EXPECT_EQ(c.after, frame[1]) << int(c.before) << " " << c.setMarker << " " << c.value;
    EXPECT_EQ(c.after & 0x7F, frame.GetPayloadType());
    EXPECT_EQ((c.after & 0x80) != 0, frame.GetMarker());
  }
}

TEST(RTPDataFrameTest, ContributingSourcesAndExtensionLengthenTheHeader)
{
  // With X set and two contributing sources, the header is 12 + 2*4 + 4 (profile and length word)
  // + 3*4 extension words = 36, so the payload starts at byte 36.
  RTP_DataFrame frame(40);
  BYTE * bytes = frame.GetPointer();
  bytes[0] = 0x80 | 0x10 | 2;                 // X set, two contributing sources
  bytes[12] = 0xDE; bytes[15] = 0x01;         // first source
  bytes[19] = 0x02;                           // second source
  bytes[20] = 0xBE; bytes[21] = 0xDE;         // profile word
  bytes[23] = 3;                              // three words of extension
  bytes[36] = 0x5A;                           // first payload byte
  EXPECT_TRUE(frame.GetExtension());
  EXPECT_EQ(2, frame.GetContribSrcCount());
  EXPECT_EQ(0xDE000001u, frame.GetContribSource(0));
  EXPECT_EQ(2u, frame.GetContribSource(1));
  // The extension size counts only the three data words, 3*4 = 12, and leaves out the profile and
  // length word.
  EXPECT_EQ(12, frame.GetExtensionSize());
  EXPECT_EQ(36, frame.GetHeaderSize());
  EXPECT_EQ(0x5A, *frame.GetPayloadPtr());
}

TEST(RTPDataFrameTest, PayloadSizeGrowsTheArrayButNeverShrinksIt)
{
  // The array starts at 12 + 100 = 112 bytes and stays 112 when the payload shrinks to 20. Growing
  // the payload to 500 resizes it to 512, and a negative size is taken as 0.
  RTP_DataFrame frame(100);
  EXPECT_TRUE(frame.SetPayloadSize(20));
  EXPECT_EQ(20, frame.GetPayloadSize());
  EXPECT_EQ(112, frame.GetSize());
  EXPECT_TRUE(frame.SetPayloadSize(500));
  EXPECT_EQ(512, frame.GetSize());
  EXPECT_TRUE(frame.SetPayloadSize(-4));
  EXPECT_EQ(0, frame.GetPayloadSize());
}

TEST(RTPDataFrameTest, ATruncatedPacketReadsAsZerosAndGrowsWhenWritten)
{
  // A 3-byte array lacks the timestamp and source words, so the getters return 0 instead of
  // reading past the end; setting the source grows the array back to the 12-byte header.
  RTP_DataFrame frame(0);
  frame.SetSize(3);
  EXPECT_EQ(0u, frame.GetTimestamp());
  EXPECT_EQ(0u, frame.GetSyncSource());
  frame.SetSyncSource(7);
  EXPECT_EQ(12, frame.GetSize());
  EXPECT_EQ(7u, frame.GetSyncSource());
}

TEST(RTPDataFrameTest, ACloneHasBytesOfItsOwn)
{
  RTP_DataFrame frame(4);
  frame.SetTimestamp(5);
  // Clone returns a new object that the caller owns and must delete; the differing timestamps
  // after the write show the copy does not share the original's bytes.
  PObject * clone = frame.Clone();
  RTP_DataFrame & copy = *static_cast<RTP_DataFrame *>(clone);
  copy.SetTimestamp(6);
  EXPECT_EQ(5u, frame.GetTimestamp());
  EXPECT_EQ(6u, copy.GetTimestamp());
  EXPECT_EQ(4, copy.GetPayloadSize());
  delete clone;
}

TEST(RTPDataFrameTest, PrintsItsFieldsAndPayloadTypeNames)
{
  // A fresh frame has payload type 0, printed by name, and size= shows the 160-byte payload, not
  // the 172-byte array.
  RTP_DataFrame frame(160);
  frame.SetTimestamp(320);
  frame.SetSequenceNumber(7);
  std::ostringstream printed;
  printed << frame;
  EXPECT_EQ("RTP_DataFrame(timestamp=320, seqnum=7, pt=PCMU, size=160)", printed.str());

  // Known payload type numbers print by name; any other number, negatives included, prints as
  // [pt=N].
  const std::pair<int, const char *> names[] = {
    { 0, "PCMU" }, { 3, "GSM" }, { 8, "PCMA" }, { 13, "CN" }, { 18, "G729" }, { 19, "CiscoCN" },
    { 20, "[pt=20]" }, { 25, "CelB" }, { 30, "[pt=30]" }, { 34, "H263" }, { 35, "[pt=35]" },
    { 96, "[pt=96]" }, { 127, "[pt=127]" }, { -1, "[pt=-1]" },
  };
  for (const auto & name : names) {
    std::ostringstream strm;
    RTP_DataFrame::PrintPayloadType(strm, name.first);
    EXPECT_EQ(name.second, strm.str());
  }
}

// ------------------------------------------------------------ control frames

TEST(RTPControlFrameTest, PayloadSizeCountsWholeWordsAndEndsTheCompound)
{
  // A default control frame reserves 2048 bytes with only the version byte set, so its compound
  // size stays 0 until a length is written.
  RTP_ControlFrame frame;
  EXPECT_EQ(2048, frame.GetSize());
  EXPECT_EQ(0x80, frame[0]);
  EXPECT_EQ(2u, frame.GetVersion());
  EXPECT_EQ(0, frame.GetCompoundSize());

  // Byte 3 holds the packet length in 32-bit words minus one: a 4-byte header plus 24 payload
  // bytes is 28 bytes, or 7 words, stored as 6.
  frame.SetPayloadSize(24);
  EXPECT_EQ(6, frame[3]);
  EXPECT_EQ(24, frame.GetPayloadSize());
  EXPECT_EQ(28, frame.GetCompoundSize());

  // 7 payload bytes are padded up to 8, making 12 bytes or 3 words, stored as 2.
  frame.SetPayloadSize(7);
  EXPECT_EQ(2, frame[3]);
  EXPECT_EQ(12, frame.GetCompoundSize());

  // A payload larger than the array grows it, here beyond the 8 bytes the frame was made with.
  RTP_ControlFrame small(8);
  small.SetPayloadSize(20);
  EXPECT_EQ(25, small.GetSize());
}

TEST(RTPControlFrameTest, CountAndTypeKeepTheVersionBits)
{
  RTP_ControlFrame frame;
  // The count sits in the low 5 bits of byte 0 beside the version: 0x80 | 31 = 0x9F. Setting 33
  // keeps only 33 & 31 = 1 and leaves version 2 intact.
  frame.SetCount(31);
  frame.SetPayloadType(RTP_ControlFrame::e_ReceiverReport);
  EXPECT_EQ(0x9F, frame[0]);
  EXPECT_EQ(201, frame[1]);
  frame.SetCount(33);
  EXPECT_EQ(1u, frame.GetCount());
  EXPECT_EQ(2u, frame.GetVersion());
}

// Builds a sender report followed by a source description of two items.
RTP_ControlFrame BuildCompound()
{
  // A sender report whose payload is the sender info plus one report block; its first payload byte
  // is marked 0x11 so a reader can find it again.
  RTP_ControlFrame frame;
  frame.SetPayloadType(RTP_ControlFrame::e_SenderReport);
  frame.SetCount(1);
  frame.SetPayloadSize(RTP_ControlFrame::SenderInfoSize + RTP_ControlFrame::ReportBlockSize);
  frame.GetPayloadPtr()[0] = 0x11;

  // WriteNextCompound starts a new packet after the current one, so the source description begins
  // at byte 52 (a 4-byte header plus 48 payload bytes).
  EXPECT_TRUE(frame.WriteNextCompound());
  BYTE * chunk = frame.AddSourceDescription(0xCAFEBABE);
  // Both items go into the chunk returned for source 0xCAFEBABE, each written as a type octet, a
  // length octet and the text.
  EXPECT_TRUE(frame.AddSourceDescriptionItem(chunk, RTP_ControlFrame::e_CNAME, "ab"));
  EXPECT_TRUE(frame.AddSourceDescriptionItem(chunk, RTP_ControlFrame::e_TOOL, "xyz"));
  return frame;
}

TEST(RTPControlFrameTest, ASourceDescriptionIsBuiltItemByItem)
{
  // 0x81 is version 2 with one chunk, 202 is the packet type, and length 5 means 6 words or 24
  // bytes, followed by the source, both items and the 0 end item.
  const RTP_ControlFrame frame = BuildCompound();
  // Each item sizes the packet from the whole-word payload, so the packet
  // carries zero bytes after the end item.
  EXPECT_EQ((std::vector<int>{ 0x81, 202, 0, 5,
                               0xCA, 0xFE, 0xBA, 0xBE,
                               1, 2, 'a', 'b',
                               6, 3, 'x', 'y', 'z', 0,
                               0, 0, 0, 0, 0, 0 }),
            Bytes(frame, 52, 24));
  // 76 = the 52-byte sender report plus the 24-byte source description.
  EXPECT_EQ(76, frame.GetCompoundSize());
}

TEST(RTPControlFrameTest, AReceivedCompoundIsWalkedPacketByPacket)
{
  const RTP_ControlFrame built = BuildCompound();
  // Copying exactly the compound size makes the array end where the last packet ends.
  RTP_ControlFrame received(built.GetCompoundSize());
  std::memcpy(received.GetPointer(), static_cast<const BYTE *>(built), built.GetCompoundSize());

  // Trace output is captured so the walk can be shown to produce none.
  TraceCapture trace(2);
  EXPECT_EQ(200u, received.GetPayloadType());
  EXPECT_EQ(1u, received.GetCount());
  EXPECT_EQ(48, received.GetPayloadSize());
  EXPECT_EQ(0x11, received.GetPayloadPtr()[0]);
  ASSERT_TRUE(received.ReadNextCompound());
  EXPECT_EQ(202u, received.GetPayloadType());
  // 20 = the description's 24 bytes less its 4-byte header.
  EXPECT_EQ(20, received.GetPayloadSize());
  EXPECT_EQ(0xCA, received.GetPayloadPtr()[0]);
  EXPECT_FALSE(received.ReadNextCompound());  // the last packet ended at the array's end
  EXPECT_EQ("", trace.Text());
}

TEST(RTPControlFrameTest, APacketRunningPastTheArrayEndsTheWalk)
{
  RTP_ControlFrame frame(16);
  BYTE * bytes = frame.GetPointer();
  bytes[1] = 200; bytes[3] = 1;                  // 8 bytes
  bytes[8] = 0x80; bytes[9] = 201; bytes[11] = 9;  // claims 40 bytes
  // The walk reaches the second packet at byte 8, and its claimed 40 bytes run past the 16-byte
  // array, so the walk reports failure.
  EXPECT_FALSE(frame.ReadNextCompound());
}

TEST(RTPControlFrameTest, AnEmptyPacketHasNoPayloadPointer)
{
  TraceCapture trace(2);
  RTP_ControlFrame frame;
  // No length has been set, so there is no payload: the getter returns null and traces it.
  EXPECT_EQ(nullptr, frame.GetPayloadPtr());
  EXPECT_NE(std::string::npos, trace.Text().find("RTCP\tGetPayloadPtr null"));
}

TEST(RTPControlFrameTest, ALongItemIsCutToWhatItsLengthOctetSays)
{
  RTP_ControlFrame frame;
  BYTE * chunk = frame.AddSourceDescription(1);
  // The 300-byte note is cut to 255, the most a length octet holds. After the 4-byte source, the
  // type sits at 4, the length at 5 and the text at 6 to 260, with a 0 at 261.
  ASSERT_TRUE(frame.AddSourceDescriptionItem(chunk, RTP_ControlFrame::e_NOTE, PString(std::string(300, 'n').c_str())));
  EXPECT_EQ(RTP_ControlFrame::e_NOTE, chunk[4]);
  EXPECT_EQ(255, chunk[5]);
  EXPECT_EQ('n', chunk[6 + 254]);
  EXPECT_EQ(0, chunk[6 + 255]);
  EXPECT_EQ(268, frame.GetPayloadSize());
}

TEST(RTPControlFrameTest, ItemsStayInTheirChunkWhenTheFrameGrows)
{
  // The 12-byte frame must grow to take a 200-byte item; the item still lands right after the
  // chunk's source, at offset 8 and onward.
  RTP_ControlFrame frame(12);
  BYTE * chunk = frame.AddSourceDescription(0x01020304);
  ASSERT_TRUE(frame.AddSourceDescriptionItem(chunk, RTP_ControlFrame::e_NAME, PString(std::string(200, 'q').c_str())));
  EXPECT_GT(frame.GetSize(), 200);
  EXPECT_EQ(0x01020304u, (DWORD(frame[4]) << 24) | (frame[5] << 16) | (frame[6] << 8) | frame[7]);
  EXPECT_EQ(RTP_ControlFrame::e_NAME, frame[8]);
  EXPECT_EQ(200, frame[9]);
  EXPECT_EQ('q', frame[10 + 199]);

  BYTE elsewhere[8] = {};
  // A chunk pointer that lies outside the frame, and a null pointer, are both refused.
  EXPECT_FALSE(frame.AddSourceDescriptionItem(elsewhere, RTP_ControlFrame::e_NAME, "x"));
  EXPECT_FALSE(frame.AddSourceDescriptionItem(nullptr, RTP_ControlFrame::e_NAME, "x"));
}

TEST(RTPControlFrameTest, SecondChunksFollowTheFirst)
{
  RTP_ControlFrame frame;
  BYTE * first = frame.AddSourceDescription(1);
  frame.AddSourceDescriptionItem(first, RTP_ControlFrame::e_CNAME, "a");
  BYTE * second = frame.AddSourceDescription(2);
  EXPECT_EQ(2u, frame.GetCount());
  // 4 source bytes, the CNAME item's 3 bytes and an end byte fill 8 bytes; with the spare word,
  // the second chunk starts 12 bytes into the payload.
  EXPECT_EQ(frame.GetPayloadPtr() + 12, second);  // after the first chunk's spare word
  // The second chunk opens with its big-endian source, so source 2 puts 2 in byte 3.
  EXPECT_EQ(2, second[3]);
  EXPECT_EQ(20, frame.GetPayloadSize());
}

} // namespace
