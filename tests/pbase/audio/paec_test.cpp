/*
 * Tests the echo canceller front end PAec against a recording engine double, with a clock that the
 * tests move by hand so the age of far-end audio is exact to the millisecond. Send queues
 * loudspeaker audio with the time it arrived, and Receive cancels microphone audio in place, frame
 * by frame, against queued far-end frames whose age lies between the buffer-time limits. The
 * double cancels by subtracting far from near, so Cancelled computes each expected output. Each
 * test starts with the double bound and reset and the clock at 1000, and the tests check the
 * engine's set-up, freeing after failures (liveBlocks), framing, the age limits, rate changes and
 * use from two threads.
 */
#include "pbase/audio/paec.h"

#include "pbase/audio/aec_engine_double.h"
#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The clock of the tests' cancellers, moved by hand.
std::atomic<PInt64> clockNow(0);

// The tick function each PAec is given; adding n to clockNow makes queued audio n ms older, as the
// traced ages show. The clock is atomic because the loudspeaker thread in the last test advances
// it while the microphone thread reads it.
PTimeInterval TestTick()
{
  return PTimeInterval(clockNow.load());
}

// count samples value, value + step, ...
std::vector<short> Ramp(int count, short value, short step = 1)
{
  // Consecutive values step apart, e.g. Ramp(3, 10, -2) gives 10, 8, 6; the cast wraps the value
  // if a long ramp leaves the range of short.
  std::vector<short> samples(static_cast<size_t>(count));
  for (short & sample : samples) {
    sample = value;
    value = static_cast<short>(value + step);
  }
  return samples;
}

class PAecTest : public ::testing::Test
{
  protected:
    // The double is one shared instance, so Reset clears the calls, failures and allocation counts
    // a previous test left behind; the clock starts at 1000 so the first Send is stamped 1000, as
    // the age test's notes assume.
    PAecTest() : engine(AecEngineDouble::Instance())
    {
      AecEngineDouble::Bind();
      engine.Reset();
      clockNow = 1000;
    }

    // Binds the double again after the test, so a test that unbinds the engine with
    // PAecBindEngine(nullptr) does not leave it unbound.
    ~PAecTest() override { AecEngineDouble::Bind(); }

    static void Send(PAec & aec, const std::vector<short> & samples)
    {
      // Sizes are in bytes, two per 16-bit sample: 80 samples are sent as 160 bytes, one 10 ms
      // frame at 8000 Hz.
      aec.Send(reinterpret_cast<const BYTE *>(samples.data()), static_cast<PINDEX>(samples.size() * 2));
    }

    // The vector is taken by value: Receive works in place on the copy, which is returned, so the
    // caller's input stays available for comparison.
    static std::vector<short> Receive(PAec & aec, std::vector<short> samples)
    {
      aec.Receive(reinterpret_cast<BYTE *>(samples.data()), static_cast<PINDEX>(samples.size() * 2));
      return samples;
    }

    // Sets the canceller up: one Receive that passes unchanged.
    void Initialise(PAec & aec)
    {
      // The first Receive sets the engine up; with nothing queued from the far end it passes
      // unchanged, and clearing the log leaves later checks seeing only the calls the test itself
      // causes.
      Receive(aec, Ramp(80, 0));
      engine.calls.clear();
    }

    // What the double's cancelling makes of near and far audio.
    static std::vector<short> Cancelled(const std::vector<short> & nearEnd, const std::vector<short> & farEnd)
    {
      // Sample i becomes nearEnd[i] - farEnd[i], truncated to short; farEnd must be at least as
      // long as nearEnd.
      std::vector<short> out(nearEnd);
      for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<short>(nearEnd[i] - farEnd[i]);
      return out;
    }

    // Tests set failures and failingAllocations on it to make engine calls fail, and read calls
    // and liveBlocks to see what PAec did.
    AecEngineDouble & engine;
};

TEST_F(PAecTest, ConstructionSelectsTheProcessorCopiesOnceAndTheFirstReceiveSetsTheEngineUp)
{
  TraceCapture trace(3);
  PAec first(TestTick);
  PAec second(TestTick);
  // Two cancellers are built but the processor is selected only once.
  EXPECT_EQ(1, engine.selectCalls);
  EXPECT_TRUE(engine.calls.empty()) << "the engine waits for audio";
  EXPECT_NE(std::string::npos, trace.Text().find("PAec\tCanceller created"));

  const std::vector<short> microphone = Ramp(80, 100);
  // Nothing has been sent, so this Receive sets the engine up but finds no far-end frame and
  // leaves the audio as it was.
  EXPECT_EQ(microphone, Receive(first, microphone)) << "no far-end audio yet";
  // Set-up order: info asked without a handle, then the bank count and sizes, EcInit, and info
  // again with the new handle.
  EXPECT_EQ((std::vector<std::string>{ "EcGetInfo", "EcGetBankCount", "EcGetBankSizes", "EcInit", "EcGetInfo" }),
            engine.Operations());
  EXPECT_FALSE(engine.calls[0].withHandle);
  EXPECT_TRUE(engine.calls[4].withHandle);

  const EcConfig config = engine.CallsOf("EcInit")[0].config;
  EXPECT_EQ(0, config.mode);
  EXPECT_EQ(8000, config.rate);
  EXPECT_EQ(16, config.bits);
  EXPECT_EQ(200, config.tail);
  const int32_t set[] = { config.adaptation, config.clearFilters, config.residualLevel,
                          config.residualEnable, config.toneCheck, config.subMode };
  EXPECT_EQ((std::vector<int32_t>{ 1, 1, 0, 1, 0, 1 }), std::vector<int32_t>(set, set + 6));
  // Words the front end does not set keep the engine's defaults.
  EXPECT_EQ(1, config.channels);
  EXPECT_EQ(160, config.frameBytes);
  EXPECT_EQ(7, config.modeArgument);
  EXPECT_EQ(9, config.spare);
  EXPECT_NE(std::string::npos,
            trace.Text().find("PAec\tAEC is initialized: sample rate = 8000 Hz, echo tail length = 200 ms."));
  // 4 + 1 + 3 = 8 blocks, the same numbering failingAllocations uses: 1 for descriptors, 2-5 for
  // banks, 6-8 for frame buffers.
  EXPECT_EQ(4 + 1 + 3, engine.liveBlocks) << "banks, their descriptors and three frame buffers";

  // A second Receive leaves the log at its five set-up calls.
  Receive(first, microphone);
  EXPECT_EQ(5u, engine.calls.size()) << "set up once";
}

TEST_F(PAecTest, WithoutAnEngineBoundAudioPassesUnchanged)
{
  // With no engine bound, Receive copies the microphone audio through and no call reaches the
  // double.
  PAecBindEngine(nullptr);
  PAec aec(TestTick);
  Send(aec, Ramp(160, 7));
  clockNow += 100;
  const std::vector<short> microphone = Ramp(160, 1000);
  EXPECT_EQ(microphone, Receive(aec, microphone));
  EXPECT_TRUE(engine.calls.empty());
}

// A failed set-up is traced with the status's name, frees what it took,
// passes the audio and is tried again by the next Receive.
TEST_F(PAecTest, FailedSetUpsAreTracedFreedAndRetried)
{
  struct Case
  {
    const char * operation;
    int status;
    std::set<int> failingAllocations;   // 1: descriptors, 2-5: banks, 6-8: frame buffers
    const char * trace;
    int traces;
  };
  // The { 3, 5 } case fails two bank allocations and expects the memory message traced twice.
  const Case cases[] = {
    { "EcGetInfo", -1, {}, "DSP AEC Initialize error: BadDataPointer", 1 },
    { "EcGetBankCount", -5, {}, "DSP AEC Initialize error: UnsupportedPCMType", 1 },
    { "EcGetBankSizes", -9, {}, "DSP AEC Initialize error: UnsupportedEchoTail", 1 },
    { "EcInit", -6, {}, "DSP AEC Initialize error: NoOperation", 1 },
    { "EcInit", -10, {}, "DSP AEC Initialize error: UnknownError", 1 },
    { "", 0, { 1 }, "DSP AEC Initialize error: No available memory", 1 },
    { "", 0, { 3, 5 }, "DSP AEC Initialize error: No available memory", 2 },
    { "", 0, { 7 }, "DSP AEC Initialize error: No available memory", 1 },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.trace);
    engine.Reset();
    if (*c.operation != '\0')
      engine.failures[c.operation] = c.status;
    engine.failingAllocations = c.failingAllocations;
    PAec aec(TestTick);
    // 160 samples (two frames) are queued at 1000 and aged 100 ms, inside the default 80-160 ms
    // window, so only the set-up failure can stop cancelling.
    Send(aec, Ramp(160, 5));
    clockNow += 100;
    const std::vector<short> microphone = Ramp(160, 300);
    {
      TraceCapture trace(1);
      EXPECT_EQ(microphone, Receive(aec, microphone));
      std::string text = trace.Text();
      int found = 0;
      // Counts every occurrence of the message, searching again from one past each match.
      for (size_t at = text.find(c.trace); at != std::string::npos; at = text.find(c.trace, at + 1))
        ++found;
      EXPECT_EQ(c.traces, found) << text;
    }
    // Whatever the failed set-up had allocated is released before Receive returns.
    EXPECT_EQ(0, engine.liveBlocks);
    EXPECT_TRUE(engine.CallsOf("EcProcessFrame").empty());

    engine.failures.clear();
    engine.failingAllocations.clear();
    engine.calls.clear();
    // The far-end frames queued before the failure are still there: the retried set-up starts
    // again at EcGetInfo and both frames are cancelled.
    EXPECT_EQ(Cancelled(microphone, Ramp(160, 5)), Receive(aec, microphone)) << "the retry succeeds";
    EXPECT_EQ("EcGetInfo", engine.calls.front().operation);
  }
  EXPECT_EQ(0, engine.liveBlocks) << "the destructor frees the engine";
}

// Far-end audio meets near-end audio in order, 10 ms at a time, whatever
// the sizes of the buffers on either side.
TEST_F(PAecTest, FarEndAudioIsCutIntoFramesInOrder)
{
  PAec aec(TestTick);
  Initialise(aec);
  // Six 50-sample buffers are queued, so the 80-sample frames cut across buffer boundaries: the
  // first frame takes all of the first buffer and 30 samples of the second.
  const std::vector<short> farEnd = Ramp(300, 1, 3);
  for (int start = 0; start < 300; start += 50)
    Send(aec, std::vector<short>(farEnd.begin() + start, farEnd.begin() + start + 50));
  clockNow += 100;

  // 200 samples: two frames processed, the 40-sample tail unchanged.
  const std::vector<short> first = Ramp(200, 10000, -7);
  std::vector<short> expected = Cancelled(first, farEnd);
  std::copy(first.begin() + 160, first.end(), expected.begin() + 160);
  EXPECT_EQ(expected, Receive(aec, first));
  ASSERT_EQ(2u, engine.CallsOf("EcProcessFrame").size());
  EXPECT_EQ(std::vector<short>(farEnd.begin() + 80, farEnd.begin() + 160),
            engine.CallsOf("EcProcessFrame")[1].farEnd);

  // 140 samples of far audio remain: one frame, then the queue runs dry
  // and the rest of the buffer stays as it was.
  const std::vector<short> second = Ramp(240, -500, 2);
  expected = second;
  const std::vector<short> farRest(farEnd.begin() + 160, farEnd.begin() + 240);
  const std::vector<short> cancelled = Cancelled(std::vector<short>(second.begin(), second.begin() + 80), farRest);
  std::copy(cancelled.begin(), cancelled.end(), expected.begin());
  EXPECT_EQ(expected, Receive(aec, second));
  EXPECT_EQ(3u, engine.CallsOf("EcProcessFrame").size());

  // The 60 samples taken for the incomplete frame are lost: new far audio
  // starts the next frame.
  Send(aec, Ramp(80, 7));
  clockNow += 100;
  const std::vector<short> third = Ramp(80, 0);
  EXPECT_EQ(Cancelled(third, Ramp(80, 7)), Receive(aec, third));
}

// The defaults are 80 ms minimum and 160 ms maximum, as BufferTimesAndClockRatesAreChecked shows.
TEST_F(PAecTest, FarEndAudioIsUsedOnlyBetweenTheMinimumAndMaximumAge)
{
  PAec aec(TestTick);
  Initialise(aec);
  const std::vector<short> microphone = Ramp(80, 40);

  TraceCapture trace(6);
  Send(aec, Ramp(80, 1));          // A at 1000
  clockNow += 50;
  EXPECT_EQ(microphone, Receive(aec, microphone)) << "A is 50 ms old";
  EXPECT_NE(std::string::npos, trace.Text().find("AEC\tBuffer Time too short: 50 ms  Min:80 Ignoring Packet!"));

  clockNow += 100;
  Send(aec, Ramp(80, 500));        // B at 1150
  clockNow += 20;                  // A 170 ms old, B 20 ms
  EXPECT_EQ(microphone, Receive(aec, microphone));
  // A, now 170 ms old, is past the 160 ms maximum and is traced as dropped; B at 20 ms is still
  // too young, so nothing reaches the engine.
  EXPECT_NE(std::string::npos, trace.Text().find("AEC\tBuffer Time too large 170 ms  Max:160 Ignoring Packet!"));
  EXPECT_TRUE(engine.CallsOf("EcProcessFrame").empty());

  clockNow += 60;                  // B 80 ms old: old enough
  // At exactly the 80 ms minimum B is used.
  EXPECT_EQ(Cancelled(microphone, Ramp(80, 500)), Receive(aec, microphone));

  // Other limits.
  ASSERT_TRUE(aec.SetBufferTime(10, 30));
  Send(aec, Ramp(80, 900));
  clockNow += 10;
  EXPECT_EQ(Cancelled(microphone, Ramp(80, 900)), Receive(aec, microphone));
}

TEST_F(PAecTest, BufferTimesAndClockRatesAreChecked)
{
  PAec aec(TestTick);
  // A pair is accepted only when both limits are positive and the minimum is below the maximum; a
  // rejected pair keeps the earlier values, and 0, 0 is accepted and puts back the 80/160
  // defaults.
  struct Case { int minimum; int maximum; bool accepted; PInt64 minAfter; PInt64 maxAfter; };
  const Case cases[] = {
    { 100, 100, false, 80, 160 }, { 0, 50, false, 80, 160 }, { 50, 0, false, 80, 160 },
    { -5, 40, false, 80, 160 }, { 30, 20, false, 80, 160 }, { 1, 2, true, 1, 2 },
    { 40, 400, true, 40, 400 }, { 0, 0, true, 80, 160 },
  };
  for (const Case & c : cases) {
    EXPECT_EQ(c.accepted, aec.SetBufferTime(c.minimum, c.maximum)) << c.minimum << " " << c.maximum;
    EXPECT_EQ(c.minAfter, aec.GetMinBufferTime());
    EXPECT_EQ(c.maxAfter, aec.GetMaxBufferTime());
  }

  Initialise(aec);
  // 11025 Hz is refused and the rate stays 8000; setting the rate it already has keeps all 8
  // blocks of the engine.
  EXPECT_FALSE(aec.SetClockRate(11025));
  EXPECT_EQ(8000u, aec.GetClockRate());
  EXPECT_TRUE(aec.SetClockRate(8000));
  EXPECT_EQ(8, engine.liveBlocks) << "the same rate keeps the engine";
}

// At 16000 Hz a 10 ms frame of 160 samples goes to the engine in two
// halves of 80.
TEST_F(PAecTest, ARateChangeSetsTheEngineUpAgainAndWideFramesGoInHalves)
{
  PAec aec(TestTick);
  Initialise(aec);
  ASSERT_TRUE(aec.SetClockRate(16000));
  // Changing the rate frees the engine at once; the next Receive sets it up again at the new rate.
  EXPECT_EQ(0, engine.liveBlocks) << "released at once";

  const std::vector<short> farEnd = Ramp(160, 3, 5);
  Send(aec, farEnd);
  clockNow += 90;
  // At 16000 Hz a frame is 160 samples (320 bytes): the first 160 go to the engine as two halves
  // of 80 with matching halves of farEnd, and the 40-sample tail stays unchanged.
  const std::vector<short> microphone = Ramp(200, 7000, -11);
  std::vector<short> expected = Cancelled(microphone, farEnd);
  std::copy(microphone.begin() + 160, microphone.end(), expected.begin() + 160);
  EXPECT_EQ(expected, Receive(aec, microphone));
  EXPECT_EQ(16000, engine.CallsOf("EcInit")[0].config.rate);
  const std::vector<EcCall> frames = engine.CallsOf("EcProcessFrame");
  ASSERT_EQ(2u, frames.size());
  EXPECT_EQ(std::vector<short>(microphone.begin(), microphone.begin() + 80), frames[0].nearEnd);
  EXPECT_EQ(std::vector<short>(farEnd.begin() + 80, farEnd.end()), frames[1].farEnd);
  EXPECT_EQ(std::vector<short>(microphone.begin() + 80, microphone.begin() + 160), frames[1].nearEnd);

  // 150 samples are 300 bytes, fewer than one 320-byte frame, so nothing is processed.
  const std::vector<short> shortBuffer = Ramp(150, 1);
  EXPECT_EQ(shortBuffer, Receive(aec, shortBuffer)) << "shorter than one 320-byte frame";
}

TEST_F(PAecTest, AnEngineErrorLeavesItsFrameUnchanged)
{
  PAec aec(TestTick);
  Initialise(aec);
  Send(aec, Ramp(160, 2));
  clockNow += 100;
  // Every EcProcessFrame answers -9: each frame keeps its input, the error is traced by the
  // status's name, and processing goes on to the next frame.
  engine.failures["EcProcessFrame"] = -9;
  TraceCapture trace(3);
  const std::vector<short> microphone = Ramp(160, 50);
  EXPECT_EQ(microphone, Receive(aec, microphone));
  EXPECT_NE(std::string::npos, trace.Text().find("PAec\tEcho canceller error: UnsupportedEchoTail"));
  EXPECT_EQ(2u, engine.CallsOf("EcProcessFrame").size()) << "the second frame is tried too";
}

TEST(EcStatusNameTest, NamesEveryStatus)
{
  // Status 2, outside the known set, is named like -10.
  const std::pair<int, const char *> names[] = {
    { 0, "NoError" }, { 1, "StateNotChanged" }, { -1, "BadDataPointer" }, { -2, "UnsupportedVADType" },
    { -3, "UnsupportedFrameType" }, { -4, "UnsupportedBitRate" }, { -5, "UnsupportedPCMType" },
    { -6, "NoOperation" }, { -7, "InvalidHandler" }, { -8, "NotInitialized" },
    { -9, "UnsupportedEchoTail" }, { -10, "UnknownError" }, { 2, "UnknownError" },
  };
  for (const auto & name : names)
    EXPECT_STREQ(name.second, EcStatusName(name.first)) << name.first;
}

// The loudspeaker and microphone threads at once, with the clock rate
// changed between: every 80 samples come out either cancelled against
// whole far-end buffers or unchanged, and everything is freed at the end.
TEST_F(PAecTest, SendAndReceiveRunOnTwoThreadsAcrossRateChanges)
{
  const std::vector<short> farEnd = Ramp(80, 1);
  const std::vector<short> nearEnd = Ramp(160, 20);
  std::atomic<int> cancelled(0);
  // Plain int: only the microphone thread changes it, and it is read after that thread is joined.
  int mangled = 0;
  {
    PAec aec(TestTick);
    // A window of 1 ms to 100000 ms accepts almost any age, so far-end frames are used as soon as
    // they are queued.
    ASSERT_TRUE(aec.SetBufferTime(1, 100000));
    std::atomic<bool> stop(false);
    std::thread loudspeaker([&] {
      while (!stop) {
        Send(aec, farEnd);
        clockNow += 5;
        std::this_thread::yield();
      }
    });
    std::thread microphone([&] {
      while (!stop) {
        const std::vector<short> out = Receive(aec, nearEnd);
        // Each 80-sample half must equal the near half minus the one far buffer, or the near half
        // itself; any other result would mean a frame was split or misaligned across a rate
        // change.
        for (size_t half = 0; half < 160; half += 80) {
          const std::vector<short> part(out.begin() + half, out.begin() + half + 80);
          const std::vector<short> nearHalf(nearEnd.begin() + half, nearEnd.begin() + half + 80);
          if (part == Cancelled(nearHalf, farEnd))
            ++cancelled;
          else if (part != nearHalf)
            ++mangled;
        }
        std::this_thread::yield();
      }
    });
    // Bounded waits: each for some audio cancelled since the last step.
    auto awaitCancelling = [&] {
      const int before = cancelled;
      for (int spin = 0; spin < 10000000 && cancelled == before; ++spin)
        std::this_thread::yield();
    };
    awaitCancelling();
    for (int i = 0; i < 20; ++i) {
      // Alternates 16000 and 8000 Hz twenty times, each change followed by a wait for more
      // cancelled audio.
      aec.SetClockRate(i % 2 == 0 ? 16000 : 8000);
      awaitCancelling();
    }
    stop = true;
    microphone.join();
    loudspeaker.join();
  }
  EXPECT_EQ(0, mangled);
  EXPECT_GT(cancelled, 20);
  // Leaving the inner scope destroyed the canceller, which freed every engine block.
  EXPECT_EQ(0, engine.liveBlocks);
}

} // namespace
