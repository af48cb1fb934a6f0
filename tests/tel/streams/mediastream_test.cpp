/*
 * Checks the media stream layer against the doubles in stream_doubles.h. It covers the base
 * stream's data sizes and timestamp arithmetic, the null stream, and raw streams reading from and
 * writing to a MemorySoundChannel. It also covers the audio stream's sound buffers and how closing
 * a stream detaches it from a TelMediaPatch. The raw sink tests use a fixture that opens a PCM-16
 * sink on construction and closes it on destruction. The fixture keeps each written packet, so the
 * rewritten payload and timestamp can be checked. Trace expectations read text gathered by a
 * TraceCapture at a chosen level.
 */
#include "tel/streams/AudioMediaStream.h"
#include "tel/streams/MediaPatch.h"

#include "pbase/runtime/trace_capture.h"
#include "tel/StandardFormats.h"
#include "tel/streams/stream_doubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// A stream whose packets hold 160 payload bytes.
class FixedPacketStream : public TelMediaStream
{
  public:
    // Constructed as a source, as a true third argument marks one in these tests. ReadPacket
    // always hands out 160 bytes of 0x5A stamped 4321, more than the 100-byte buffer
    // ReadDataCutsToTheBuffer offers.
    FixedPacketStream() : TelMediaStream(GetTelPCM16(), 1, true) { }

    bool ReadPacket(RTP_DataFrame & packet) override
    {
      packet.SetPayloadSize(160);
      memset(packet.GetPayloadPtr(), 0x5A, 160);
      packet.SetTimestamp(4321);
      return true;
    }
    bool IsSynchronous() const override { return false; }
};

// Every payload byte is set to fill, so a test can tell payload from concealment by content or by
// the number of writes.
RTP_DataFrame MakePacket(DWORD timestamp, PINDEX size, int payloadType, BYTE fill = 0x11)
{
  RTP_DataFrame packet(size);
  memset(packet.GetPayloadPtr(), fill, size);
  packet.SetTimestamp(timestamp);
  packet.SetPayloadType(payloadType);
  return packet;
}

// A raw sink of "PCM-16" over a memory channel, open.
class RawSinkTest : public testing::Test
{
  protected:
    // The fixture keeps the channel pointer only to inspect reads and writes and never deletes it.
    RawSinkTest()
      : channel(new MemorySoundChannel),
        sink(Shared(new PlainRawStream(GetTelPCM16(), 1, false, channel)))
    {
      sink->Open();
    }

    ~RawSinkTest() override { sink->Close(); }

    // Keeps the packet in a member because WritePacket may rewrite it, advancing its timestamp or
    // emptying it when paused, and tests check it afterwards.
    bool Write(DWORD timestamp, PINDEX size, int payloadType = TelMediaFormat::InternalPayloadType)
    {
      packet = MakePacket(timestamp, size, payloadType);
      return sink->WritePacket(packet);
    }

    MemorySoundChannel * channel;
    PSafePtr<PlainRawStream> sink;
    RTP_DataFrame packet;
};

} // namespace

TEST(MediaStreamTest, DefaultDataSizeCoversFiftyMilliseconds)
{
  // Each size is a whole number of frames reaching at least 50 ms at 8 kHz: 400 two-byte PCM-16
  // samples and 400 one-byte G.711 samples. G.729 takes five 10-byte frames, and G.723.1 two
  // 24-byte frames, since one 30 ms frame falls short.
  const struct { const TelMediaFormat & format; PINDEX size; } cases[] = {
    { GetTelPCM16(), 800 }, { GetTelG711uLaw(), 400 }, { GetTelG729(), 50 }, { GetTelG7231(), 48 },
  };
  for (const auto & c : cases) {
    TelNullMediaStream stream(c.format, 1, true);
    EXPECT_EQ(c.size, stream.GetDataSize()) << c.format;
  }

  // No frame time, or another clock rate: one frame.
  static const TelMediaFormat untimed("Test-Untimed", 1, TelMediaFormat::InternalPayloadType, "",
                                      false, 0, 33, 0, 8000);
  // With no frame time the data size is just the format's 33-byte frame.
  EXPECT_EQ(33, TelNullMediaStream(untimed, 1, true).GetDataSize());
  const TelMediaFormat & wideband = GetTelLinear16Mono16kHz();
  EXPECT_EQ(wideband.GetFrameSize(), TelNullMediaStream(wideband, 1, true).GetDataSize());
}

TEST(MediaStreamTest, TimestampUnitsOfByteCounts)
{
  // PCM-16 takes two bytes per unit (160 bytes, 80 units) and G.711 one, yet a single PCM-16 byte
  // still counts as 8 units, so the result is not a plain division.
  EXPECT_EQ(80u, TelMediaStream::CalculateTimestampUnits(160, GetTelPCM16()));
  EXPECT_EQ(8u, TelMediaStream::CalculateTimestampUnits(1, GetTelPCM16()));
  EXPECT_EQ(160u, TelMediaStream::CalculateTimestampUnits(160, GetTelG711uLaw()));
  // Ten bytes of G.729 are 80 units, 10 ms at 8000 units per second.
  EXPECT_EQ(80u, TelMediaStream::CalculateTimestampUnits(10, GetTelG729()));
  // Frames longer than 10 ms count in 10 ms steps: 24 bytes of G.723.1 are 30 ms.
  EXPECT_EQ(240u, TelMediaStream::CalculateTimestampUnits(24, GetTelG7231()));
  // Even one byte of G.723.1 counts as a full 10 ms step of 80 units.
  EXPECT_EQ(80u, TelMediaStream::CalculateTimestampUnits(1, GetTelG7231()));
}

TEST(MediaStreamTest, SetDataSizeRefusesSizesBelowOne)
{
  TelNullMediaStream stream(GetTelPCM16(), 1, true);
  // Zero and negative sizes fail and leave the default 800 in place, while a positive size is
  // taken as given.
  EXPECT_FALSE(stream.SetDataSize(0));
  EXPECT_FALSE(stream.SetDataSize(-5));
  EXPECT_EQ(800, stream.GetDataSize());
  EXPECT_TRUE(stream.SetDataSize(320));
  EXPECT_EQ(320, stream.GetDataSize());
}

TEST(MediaStreamTest, NullStreamMovesNothing)
{
  // Constructed with false, so it is a sink, which the printed name shows together with the format
  // name.
  TelNullMediaStream stream(GetTelG711uLaw(), 1, false);
  BYTE buffer[10] = {};
  PINDEX count = 7;
  // Both directions fail, and the stream neither counts as synchronous nor asks for a patch
  // thread.
  EXPECT_FALSE(stream.ReadData(buffer, sizeof(buffer), count));
  EXPECT_FALSE(stream.WriteData(buffer, sizeof(buffer), count));
  EXPECT_FALSE(stream.IsSynchronous());
  EXPECT_FALSE(stream.RequiresPatchThread());
  std::ostringstream printed;
  printed << stream;
  EXPECT_EQ("TelNullMediaStream-Sink-G.711-uLaw-64k", printed.str());
}

TEST(MediaStreamTest, ReadDataCutsToTheBuffer)
{
  TraceCapture trace(1);
  FixedPacketStream stream;
  BYTE buffer[100];
  PINDEX length = 0;
  // ReadData gets the 160-byte packet and copies only the first 100 bytes. It reports length 100,
  // takes the packet's timestamp and traces the shortfall at level 1.
  ASSERT_TRUE(stream.ReadData(buffer, sizeof(buffer), length));
  EXPECT_EQ(100, length);
  EXPECT_EQ(0x5A, buffer[99]);
  EXPECT_EQ(4321u, stream.GetTimestamp());
  EXPECT_NE(std::string::npos, trace.Text().find("buffer size is too small to hold data. (100 < 160)."));
}

TEST(MediaStreamTest, RawSourceFillsWholeBuffersAndStampsPackets)
{
  MemorySoundChannel * channel = new MemorySoundChannel;
  // Each channel read gives at most 70 bytes, so a 320-byte packet takes five reads (70, 70, 70,
  // 70, 40). The raw source keeps reading until its buffer is full.
  channel->readPiece = 70;
  PSafePtr<PlainRawStream> source(Shared(new PlainRawStream(GetTelPCM16(), 1, true, channel)));
  source->SetDataSize(320);
  source->Open();

  RTP_DataFrame first(0), second(0);
  ASSERT_TRUE(source->ReadPacket(first));
  ASSERT_TRUE(source->ReadPacket(second));
  EXPECT_EQ(320, first.GetPayloadSize());
  EXPECT_EQ(10, channel->reads);  // five pieces per packet
  // Timestamps advance by the data read, 320 PCM-16 bytes being 160 units. Only the first packet
  // carries the marker, and packets get the internal payload type.
  EXPECT_EQ(0u, first.GetTimestamp());
  EXPECT_EQ(160u, second.GetTimestamp());
  EXPECT_TRUE(first.GetMarker());
  EXPECT_FALSE(second.GetMarker());
  EXPECT_EQ(TelMediaFormat::InternalPayloadType, first.GetPayloadType());
  EXPECT_EQ(64, second.GetPayloadPtr()[0]);  // 320 bytes on from 0, modulo 256

  PINDEX written = 0;
  TraceCapture trace(1);
  // A source refuses writes with a level-1 trace, and after Close it refuses reads too.
  EXPECT_FALSE(source->WriteData(first.GetPayloadPtr(), 160, written));
  EXPECT_NE(std::string::npos, trace.Text().find("Media\tTried to write to source media stream"));
  source->Close();
  EXPECT_FALSE(source->ReadPacket(first));
}

TEST_F(RawSinkTest, RefusesReads)
{
  TraceCapture trace(1);
  BYTE buffer[16];
  PINDEX length = 3;
  // A sink refuses reads and resets the caller's length from 3 to 0.
  EXPECT_FALSE(sink->ReadData(buffer, sizeof(buffer), length));
  EXPECT_EQ(0, length);
  EXPECT_NE(std::string::npos, trace.Text().find("Media\tTried to read from sink media stream"));
}

TEST_F(RawSinkTest, GapIsFilledWithConcealmentBeforeThePayload)
{
  // 160 bytes of PCM-16 are 80 units, so the sink expects the next packet at 1080.
  ASSERT_TRUE(Write(1000, 160));
  EXPECT_EQ(1080u, sink->GetTimestamp());

  TraceCapture trace(6);
  // 1320 is 240 units past 1080, so three 80-unit blocks of 160 concealment bytes go out before
  // the payload, five writes in all. The packet's timestamp is moved past its payload to 1400. The
  // gap is exact, so no warning is traced.
  ASSERT_TRUE(Write(1320, 160));
  EXPECT_EQ(1400u, packet.GetTimestamp());
  EXPECT_EQ((std::vector<PINDEX>{ 160, 160, 160, 160, 160 }), channel->writeSizes);
  EXPECT_EQ(std::string::npos, trace.Text().find("Warning!"));
  EXPECT_NE(std::string::npos, trace.Text().find("RTP timestamp (1320) is bigger than expected (1080)"));
}

TEST_F(RawSinkTest, GapNotAWholeBlockOvershootsWithAWarning)
{
  ASSERT_TRUE(Write(1000, 160));
  TraceCapture trace(6);
  // 1120 is 40 units past 1080, not a whole 80-unit block. One concealment block is still written,
  // overshooting by 40 with a warning, and the sink's timestamp follows the packet to 1120 plus
  // 80.
  ASSERT_TRUE(Write(1120, 160));
  EXPECT_EQ(1200u, sink->GetTimestamp());
  EXPECT_EQ(3u, channel->writeSizes.size());
  EXPECT_NE(std::string::npos, trace.Text().find("Media\tWarning! RTP timestamp exceeded for 40"));
}

TEST_F(RawSinkTest, GapsThatAreNotFilled)
{
  // The first packet, a gap of 8000 or more, and a step backwards.
  const DWORD timestamps[] = { 5000, 5080 + 8000, 100 };
  // The first packet has nothing to compare with, 13080 lies exactly 8000 units past the expected
  // 5080, and 100 lies behind it. None gets concealment, so only the three payloads are written
  // and the timestamp ends at 100 plus 80.
  for (DWORD timestamp : timestamps)
    ASSERT_TRUE(Write(timestamp, 160));
  EXPECT_EQ(3u, channel->writeSizes.size());
  EXPECT_EQ(180u, sink->GetTimestamp());
}

TEST_F(RawSinkTest, SourceDiscardsExcuseOnePacketOfGapEach)
{
  // The patch's source reports jitter buffer discards. Once the sink is in the patch, each new
  // discard excuses one packet of gap.
  PSafePtr<CountingSourceStream> source(Shared(new CountingSourceStream(GetTelPCM16())));
  PSafePtr<TelMediaPatch> patch(Shared(new TelMediaPatch(*source)));
  ASSERT_TRUE(patch->AddSink(sink));

  ASSERT_TRUE(Write(1000, 160));
  // A discard appears between the first and second writes, so the 80-unit gap at 1160 is taken as
  // the skipped packet.
  source->discards = 1;
  ASSERT_TRUE(Write(1160, 160));  // one packet skipped: no silence
  EXPECT_EQ(2u, channel->writeSizes.size());
  ASSERT_TRUE(Write(1320, 160));  // no new discard: silence
  // The second 80-unit gap has no new discard behind it, so one concealment block precedes the
  // payload, adding two writes.
  EXPECT_EQ(4u, channel->writeSizes.size());

  // The patch is closed here, before the fixture's destructor closes the sink.
  patch->Close();
}

TEST_F(RawSinkTest, PausedSinkWritesSilence)
{
  sink->SetPaused(true);
  // A paused sink writes one 160-byte silence block instead of the 320-byte payload and empties
  // the packet. The sink's timestamp ends at 80, one block on.
  ASSERT_TRUE(Write(0, 320));
  EXPECT_EQ(0, packet.GetPayloadSize());
  EXPECT_EQ((std::vector<PINDEX>{ 160 }), channel->writeSizes);
  EXPECT_EQ(80u, sink->GetTimestamp());
}

TEST(MediaStreamTest, MismatchedPayloadTypesAreIgnoredNineTimes)
{
  MemorySoundChannel * channel = new MemorySoundChannel;
  // A G.711 uLaw sink treats payload type 0 as its own, so packets of type 8 do not match it.
  PSafePtr<PlainRawStream> sink(Shared(new PlainRawStream(GetTelG711uLaw(), 1, false, channel)));
  sink->Open();
  TraceCapture trace(2);

  DWORD timestamp = 0;
  // Each packet carries 320 bytes, which are 320 units of G.711, so packets leave no gap. The
  // written buffer is cleared per call to show this call alone, while writeSizes gathers every
  // call.
  auto write = [&](int payloadType) {
    // A payload is written whole, a silence write is one 160-byte block.
    RTP_DataFrame packet = MakePacket(timestamp, 320, payloadType);
    timestamp += 320;
    channel->written.clear();
    EXPECT_TRUE(sink->WritePacket(packet));
    return channel->written.size() == 320;
  };

  // The first nine mismatches each become one silence block instead of the payload.
  for (int i = 0; i < 9; ++i)
    EXPECT_FALSE(write(8)) << i;
  EXPECT_EQ(9u, std::count_if(channel->writeSizes.begin(), channel->writeSizes.end(),
                              [](PINDEX size) { return size == 160; }));
  // At the tenth mismatch the sink traces that it now ignores the payload type and writes the
  // payload whole. Later mismatches pass with nothing traced.
  EXPECT_TRUE(write(8));
  EXPECT_NE(std::string::npos, trace.Text().find("ignoring payload type from now on."));
  trace.Clear();
  EXPECT_TRUE(write(8));
  EXPECT_EQ("", trace.Text());
  // A matching type is traced at level 2 and resets the count, so the next mismatch is silenced
  // again.
  EXPECT_TRUE(write(0));
  EXPECT_NE(std::string::npos, trace.Text().find("Media\tPayload type matched again PCMU"));
  EXPECT_FALSE(write(8));  // counting starts again
  sink->Close();
}

TEST(MediaStreamTest, SignalLevelAveragesAndCarriesOver)
{
  MemorySoundChannel * channel = new MemorySoundChannel;
  channel->readPattern = { 0x64, 0x00, 0x9C, 0xFF };  // 100 and -100
  PSafePtr<PlainRawStream> source = Shared(new PlainRawStream(GetTelPCM16(), 1, true, channel));
  source->Open();
  // Before any read the stream reports 0xFFFFFFFF.
  EXPECT_EQ(0xFFFFFFFFu, source->GetAverageSignalLevel());

  BYTE buffer[160];
  PINDEX length = 0;
  // 80 samples alternating 100 and -100 average 100 in magnitude. Asking twice gives the same
  // value, so asking does not reset it.
  ASSERT_TRUE(source->ReadData(buffer, sizeof(buffer), length));
  EXPECT_EQ(100u, source->GetAverageSignalLevel());
  EXPECT_EQ(100u, source->GetAverageSignalLevel());

  // The last average enters the next as one sample: (100 + 0) / 2.
  channel->readPattern = { 0, 0 };
  ASSERT_TRUE(source->ReadData(buffer, 2, length));
  EXPECT_EQ(50u, source->GetAverageSignalLevel());
  source->Close();
}

TEST(MediaStreamTest, RawCloseClosesTheChannelOnce)
{
  MemorySoundChannel * channel = new MemorySoundChannel;
  PSafePtr<PlainRawStream> sink(Shared(new PlainRawStream(GetTelPCM16(), 1, false, channel)));
  sink->Open();
  // The first Close succeeds, and the second fails with a level-1 trace without closing the
  // channel again.
  EXPECT_TRUE(sink->Close());
  TraceCapture trace(1);
  EXPECT_FALSE(sink->Close());
  EXPECT_EQ(1, channel->closes);
  EXPECT_NE(std::string::npos, trace.Text().find("Media\tFailed to close raw media stream"));
}

TEST(MediaStreamTest, AudioStreamSetsTheSoundBuffers)
{
  MemorySoundChannel * channel = new MemorySoundChannel;
  // Constructed as a source, with 4 passed on as the sound channel's buffer count.
  PSafePtr<TelAudioMediaStream> stream(Shared(new TelAudioMediaStream(GetTelPCM16(), 1, true, 4, channel)));
  EXPECT_TRUE(stream->IsSynchronous());
  // SetDataSize hands the new size and that count to the channel's SetBuffers.
  EXPECT_TRUE(stream->SetDataSize(320));
  EXPECT_EQ(320, channel->bufferSize);
  EXPECT_EQ(4, channel->bufferCount);

  channel->acceptBuffers = false;
  // When the channel refuses, SetDataSize returns false yet keeps 480 as the data size. A size of
  // 0 fails before reaching the channel, which still holds 480.
  EXPECT_FALSE(stream->SetDataSize(480));
  EXPECT_EQ(480, stream->GetDataSize());
  EXPECT_FALSE(stream->SetDataSize(0));
  EXPECT_EQ(480, channel->bufferSize);
}

TEST(MediaStreamTest, ClosingASinkLeavesThePatchClosingASourceClosesIt)
{
  PSafePtr<CountingSourceStream> source(Shared(new CountingSourceStream(GetTelPCM16())));
  PSafePtr<CollectingSinkStream> first(Shared(new CollectingSinkStream(GetTelPCM16())));
  PSafePtr<CollectingSinkStream> second(Shared(new CollectingSinkStream(GetTelPCM16())));
  PSafePtr<TelMediaPatch> patch(Shared(new TelMediaPatch(*source)));
  source->Open();
  first->Open();
  second->Open();
  // The sinks take the source's data size before joining the patch.
  first->SetDataSize(source->GetDataSize());
  second->SetDataSize(source->GetDataSize());
  ASSERT_TRUE(patch->AddSink(first));
  ASSERT_TRUE(patch->AddSink(second));

  // Closing one sink removes only it from the patch and clears its patch pointer, while the other
  // sink stays.
  EXPECT_TRUE(first->Close());
  EXPECT_EQ(1, patch->GetSinkCount());
  EXPECT_TRUE(first->GetPatch() == nullptr);
  EXPECT_TRUE(second->GetPatch() == patch);

  // Closing the source empties the patch and clears the patch pointers of the source and the
  // remaining sink.
  EXPECT_TRUE(source->Close());
  EXPECT_EQ(0, patch->GetSinkCount());
  EXPECT_TRUE(second->GetPatch() == nullptr);
  EXPECT_TRUE(source->GetPatch() == nullptr);
}
