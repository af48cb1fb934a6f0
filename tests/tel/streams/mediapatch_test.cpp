/*
 * Tests TelMediaPatch, which reads frames from one source stream and writes them to each added
 * sink, going through transcoders when the sink's format or size needs them. PatchTest builds a
 * patch over a CountingSourceStream and opens the source; AddSink opens a CollectingSinkStream
 * before adding it; TearDown closes whatever patch is left. The tests cover the data sizes chosen,
 * direct versus transcoded sinks, when the patch thread ends, failing reads and writes, and
 * filters that run at each format stage and can stop a frame.
 */
#include "tel/streams/MediaPatch.h"

#include "common/wait_until.h"
#include "pbase/runtime/trace_capture.h"
#include "tel/StandardFormats.h"
#include "tel/streams/stream_doubles.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Counts the frames it sees per format and stops those it is told to.
class FrameFilter : public PObject
{
  public:
    explicit FrameFilter(bool stop = false) : stop(stop) { }

    PNotifier Notifier() { return PCREATE_NOTIFIER(OnFrame); }

    // Runs on the patch thread with the frame as notifier and an extra value, which StopFrame
    // takes to stop that frame; the counters are atomic because the test thread reads them
    // meanwhile.
    PDECLARE_NOTIFIER(RTP_DataFrame, FrameFilter, OnFrame)
    {
      ++frames;
      lastPayloadType = notifier.GetPayloadType();
      if (stop)
        TelMediaPatch::StopFrame(extra);
    }

    bool stop;
    std::atomic<int> frames{0};
    std::atomic<int> lastPayloadType{-1};
};

// A patch from a counting source of the format.
class PatchTest : public testing::Test
{
  protected:
    void MakePatch(const TelMediaFormat & sourceFormat)
    {
      source = Shared(new CountingSourceStream(sourceFormat));
      patch = Shared(new TelMediaPatch(*source));
      source->Open();
    }

    PSafePtr<CollectingSinkStream> AddSink(const TelMediaFormat & format)
    {
      PSafePtr<CollectingSinkStream> sink = Shared(new CollectingSinkStream(format));
      sink->Open();
      EXPECT_TRUE(patch->AddSink(sink));
      return sink;
    }

    void TearDown() override
    {
      if (patch != nullptr)
        patch->Close();
    }

    PSafePtr<CountingSourceStream> source;
    PSafePtr<TelMediaPatch> patch;
};

} // namespace

TEST_F(PatchTest, SinkDataSizesFollowTheTranscoders)
{
  struct Case { const TelMediaFormat & sink; PINDEX sinkSize; PINDEX sourceSize; };
  // Each sink size and its source size cover the same time at 8 kHz: 160 bytes of G.711 and 320 of
  // PCM16 are 20 ms, 40 bytes of G.729 and 640 of PCM16 are 40 ms, 48 bytes of G.723.1 and 960 of
  // PCM16 are 60 ms.
  const Case cases[] = {
    { GetTelG711uLaw(), 160, 320 },
    { GetTelG729(), 40, 640 },
    { GetTelG7231(), 48, 960 },
  };
  for (const Case & c : cases) {
    // A codec with no transcoder from PCM16 is skipped; the probe exists only to find that out and
    // is deleted at once.
    if (TelTranscoder * probe = TelTranscoder::Create(GetTelPCM16(), c.sink))
      delete probe;
    else
      continue;  // a codec this build does not register
    MakePatch(GetTelPCM16());
    PSafePtr<CollectingSinkStream> sink = AddSink(c.sink);
    EXPECT_EQ(c.sinkSize, sink->GetDataSize()) << c.sink;
    EXPECT_EQ(c.sourceSize, source->GetDataSize()) << c.sink;
    EXPECT_EQ(c.sink, patch->GetSinkFormat(0));
    // Closed here because the next MakePatch replaces patch and source.
    patch->Close();
  }
}

TEST_F(PatchTest, DirectSinkOnlyWhenItTakesTheWholeSourceSize)
{
  TraceCapture trace(3);
  MakePatch(GetTelPCM16());
  // A PCM16 sink that takes the source's whole size is added directly, with no transcoder, so no
  // sink format is recorded at index 0.
  PSafePtr<CollectingSinkStream> direct = AddSink(GetTelPCM16());
  EXPECT_EQ(800, direct->GetDataSize());
  EXPECT_NE(std::string::npos, trace.Text().find(" Added direct media stream sink "));
  EXPECT_TRUE(patch->GetSinkFormat(0).IsEmpty());
  EXPECT_TRUE(patch->GetSinkFormat(1).IsEmpty());

  // Same format, smaller sink: the path goes through two transcoders.
  PSafePtr<CollectingSinkStream> small = Shared(new CollectingSinkStream(GetTelPCM16()));
  small->SetDataSize(160);
  trace.Clear();
  // Cleared so that only the trace of this AddSink is searched.
  EXPECT_TRUE(patch->AddSink(small));
  EXPECT_NE(std::string::npos, trace.Text().find(" using transcoders "));
  EXPECT_EQ(GetTelPCM16(), patch->GetSinkFormat(1));
  // A null sink is refused.
  EXPECT_FALSE(patch->AddSink(nullptr));
}

TEST_F(PatchTest, MovesFramesThroughTheTranscoderToEverySink)
{
  MakePatch(GetTelPCM16());
  PSafePtr<CollectingSinkStream> direct = AddSink(GetTelPCM16());
  PSafePtr<CollectingSinkStream> coded = AddSink(GetTelG711uLaw());
  ASSERT_TRUE(source->Start());
  ASSERT_TRUE(coded->WaitFor(3));
  ASSERT_TRUE(direct->WaitFor(3));

  const std::vector<RTP_DataFrame> packets = coded->Packets();
  EXPECT_EQ(0, packets[0].GetPayloadType());
  EXPECT_EQ(160, packets[0].GetPayloadSize());
  EXPECT_EQ(packets[0].GetTimestamp() + 160, packets[1].GetTimestamp());
  EXPECT_EQ(320, direct->Packets()[0].GetPayloadSize());

  source->Close();
  EXPECT_FALSE(patch->IsThreadRunning());
  EXPECT_EQ(0, patch->GetSinkCount());
}

TEST_F(PatchTest, ThreadEndsWithoutSinksOrWhenTheLastGoes)
{
  TraceCapture trace(3);
  MakePatch(GetTelPCM16());
  // With no sink the thread ends on its own; a second Start only logs, and a second Close has
  // nothing left to do.
  patch->Start();
  ASSERT_TRUE(WaitUntil([&] { return !patch->IsThreadRunning(); }));
  EXPECT_NE(std::string::npos, trace.Text().find(" Thread ended"));
  patch->Start();
  EXPECT_NE(std::string::npos, trace.Text().find(" Thead already started"));
  patch->Close();
  patch->Close();  // nothing left to do

  MakePatch(GetTelPCM16());
  PSafePtr<CollectingSinkStream> sink = AddSink(GetTelPCM16());
  patch->Start();
  ASSERT_TRUE(sink->WaitFor(1));
  // Closing the only sink also ends the thread.
  sink->Close();
  EXPECT_TRUE(WaitUntil([&] { return !patch->IsThreadRunning(); }));
}

TEST_F(PatchTest, FailedReadEndsTheThreadFailedWriteSkipsThatSink)
{
  MakePatch(GetTelPCM16());
  PSafePtr<CollectingSinkStream> failing = AddSink(GetTelPCM16());
  PSafePtr<CollectingSinkStream> working = AddSink(GetTelPCM16());
  // The failing sink gets its first packet and is then skipped, while the working sink keeps
  // receiving.
  failing->failWrites = true;
  patch->Start();
  ASSERT_TRUE(working->WaitFor(4));
  EXPECT_EQ(1u, failing->Packets().size());

  {
    // The patch thread reads failReads under source->mutex, so it is set under that lock; a failed
    // read ends the thread.
    std::lock_guard<std::mutex> lock(source->mutex);
    source->failReads = true;
  }
  EXPECT_TRUE(WaitUntil([&] { return !patch->IsThreadRunning(); }));
}

TEST_F(PatchTest, FiltersRunPerStageAndCanStopAFrame)
{
  // The loudspeaker direction: G.711 from the network to linear PCM.
  MakePatch(GetTelG711uLaw());
  PSafePtr<CollectingSinkStream> speaker = AddSink(GetTelPCM16());

  FrameFilter onAll, onLinear(true), onLinearAgain;
  const PNotifier all = onAll.Notifier();
  // A filter with no format runs at each stage a frame passes, here the G.711 source frame and the
  // decoded linear frame, so with its G.711-stage copy onAll runs three times per frame: 4 frames
  // give 12 calls.
  patch->AddFilter(all);
  patch->AddFilter(all);  // the same filter once
  patch->AddFilter(all, GetTelG711uLaw());  // another stage: a second filter
  patch->AddFilter(onLinear.Notifier(), GetTelPCM16());
  patch->AddFilter(onLinearAgain.Notifier(), GetTelPCM16());

  patch->Start();
  ASSERT_TRUE(speaker->WaitFor(3));
  source->Close();
  // Counted once the frame in flight has gone through.
  ASSERT_TRUE(WaitUntil([&] { return !patch->IsThreadRunning(); }));

  // The linear filter ran on the decoded frames only, and its stop
  // neither kept the frame from the sink nor reached the source frames;
  // it did keep the later filter of the pass from running.
  EXPECT_EQ(speaker->Packets().size() * 3, static_cast<size_t>(onAll.frames));
  EXPECT_EQ(static_cast<int>(speaker->Packets().size()), onLinear.frames.load());
  // Decoded frames carry the internal payload type.
  EXPECT_EQ(TelMediaFormat::InternalPayloadType, onLinear.lastPayloadType.load());
  EXPECT_EQ(0, onLinearAgain.frames.load());
}

TEST_F(PatchTest, FilterStoppingASourceFrameKeepsItFromEverySink)
{
  MakePatch(GetTelPCM16());
  PSafePtr<CollectingSinkStream> sink = AddSink(GetTelPCM16());
  FrameFilter stopper(true);
  patch->AddFilter(stopper.Notifier(), GetTelPCM16());
  patch->Start();
  // On a PCM16 source the PCM16 stage is the source frame itself, so a stop there keeps the frame
  // from the sink even after five frames have been seen.
  ASSERT_TRUE(WaitUntil([&] { return stopper.frames >= 5; }));
  EXPECT_TRUE(sink->Packets().empty());
}

TEST_F(PatchTest, EmptyFramesBypassTheTranscoders)
{
  MakePatch(GetTelPCM16());
  PSafePtr<CollectingSinkStream> sink = AddSink(GetTelG711uLaw());
  RTP_DataFrame empty(0);
  empty.SetPayloadType(TelMediaFormat::InternalPayloadType);
  // A Sink built by hand with a PCM16-to-G.711 transcoder as its primary codec: the empty frame
  // reaches the sink uncoded, zero bytes with the internal payload type.
  TelMediaPatch::Sink direct(*patch, sink);
  TelTranscoder * codec = TelTranscoder::Create(GetTelPCM16(), GetTelG711uLaw());
  codec->SetAutoDelete();
  direct.primaryCodec = codec;
  ASSERT_TRUE(direct.WriteFrame(empty));
  ASSERT_EQ(1u, sink->Packets().size());
  EXPECT_EQ(0, sink->Packets()[0].GetPayloadSize());
  EXPECT_EQ(TelMediaFormat::InternalPayloadType, sink->Packets()[0].GetPayloadType());
}

TEST_F(PatchTest, SourceDataSizeGrowingWhileRunningIsReadWhole)
{
  MakePatch(GetTelPCM16());
  PSafePtr<CollectingSinkStream> sink = AddSink(GetTelPCM16());
  // The sink takes up to 4000 bytes, so a source size raised to 3200 while running still fits
  // whole.
  sink->SetDataSize(4000);
  patch->Start();
  ASSERT_TRUE(sink->WaitFor(1));
  source->SetDataSize(3200);
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<PINDEX> sizes = source->SizesRead();
    return !sizes.empty() && sizes.back() == 3200;
  }));
  const size_t before = sink->Packets().size();
  // Waiting for two more packets, not one, makes the last packet come from a 3200-byte read.
  ASSERT_TRUE(sink->WaitFor(before + 2));
  EXPECT_EQ(3200, sink->Packets().back().GetPayloadSize());
}

TEST(PatchWrittenFilterTest, SeesExactlyWhatTheDeviceTook)
{
  PSafePtr<CountingSourceStream> source = Shared(new CountingSourceStream(GetTelPCM16()));
  PSafePtr<TelMediaPatch> patch = Shared(new TelMediaPatch(*source));
  MemorySoundChannel * channel = new MemorySoundChannel;
  // The device takes at most 100 bytes per write, so the 320-byte packet goes as 100, 100, 100 and
  // 20, and the written filter sees each piece.
  channel->writePiece = 100;
  PSafePtr<PlainRawStream> speaker = Shared(new PlainRawStream(GetTelPCM16(), 1, false, channel));
  speaker->Open();
  ASSERT_TRUE(patch->AddSink(speaker));

  struct Sizes : PObject
  {
    PDECLARE_NOTIFIER(RTP_DataFrame, Sizes, OnWritten) { sizes.push_back(notifier.GetPayloadSize()); }
    std::vector<PINDEX> sizes;
  } seen;
  // The notifier is built straight from the class PDECLARE_NOTIFIER made, bound to seen.
  patch->AddWrittenFilter(PNotifier(new Sizes::OnWritten_PNotifier(&seen)));

  RTP_DataFrame packet(320);
  packet.SetPayloadType(TelMediaFormat::InternalPayloadType);
  ASSERT_TRUE(speaker->WritePacket(packet));
  EXPECT_EQ((std::vector<PINDEX>{ 100, 100, 100, 20 }), seen.sizes);
  patch->Close();
  speaker->Close();
}
