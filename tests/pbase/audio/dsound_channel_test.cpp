/*
 * Drives PSoundChannelDirectSound against FakeDirectSound, a simulated DirectSound with device
 * lists, queued failure results, looping buffers whose cursors move with FakeSoundClock, and
 * records of locks, references and notification positions. Each test opens the channel by device
 * name, writes or reads, then checks buffer sizes, lock regions, buffer contents, error codes and
 * traced text. At the default 8000 Hz mono 16-bit a second is 16000 bytes, so a 20 ms chunk is 320
 * bytes and the 160 ms playback loop holds eight of them. WatchedChannel exposes the watchdog step
 * so tests can call it without its thread.
 */
#include "pbase/audio/PSoundChannelDirectSound.h"

#include "common/wait_until.h"
#include "pbase/audio/fake_dsound.h"
#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <thread>

namespace {

// The channel with its watchdog's step reachable.
class WatchedChannel : public PSoundChannelDirectSound
{
  public:
    using PSoundChannelDirectSound::PSoundChannelDirectSound;
    using PSoundChannelDirectSound::OnPlayNotification;
    using PSoundChannelDirectSound::PlayWatch;
};

const char Speakers[] = "Speakers (Fake Card)";
const char Microphone[] = "Microphone (Fake Card)";

class DirectSoundChannelTest : public ::testing::Test
{
  protected:
    DirectSoundChannelTest()
    {
      // GetDeviceNames is expected to list playback devices in this order.
      world.playbackDevices = { { FakeDirectSound::Identifier(1), Speakers },
                                { FakeDirectSound::Identifier(2), "Headset" } };
      world.captureDevices = { { FakeDirectSound::Identifier(3), Microphone } };
      world.playbackBuffer.loop.lead = 160;  // the write cursor runs 10 ms ahead
      world.captureBuffer.loop.lead = 160;
    }

    std::vector<BYTE> PlaybackBytes(DWORD offset, DWORD count)
    {
      // Reads under world.mutex, since the channel's watchdog thread may touch the buffer
      // meanwhile.
      std::lock_guard<std::mutex> lock(world.mutex);
      return world.playbackBuffer.loop.Read(offset, count);
    }

    size_t PlaybackLocks()
    {
      std::lock_guard<std::mutex> lock(world.mutex);
      return world.playbackBuffer.loop.locks.size();
    }

    // Writes count bytes of one value; true when they all went.
    bool WriteBytes(PINDEX count, BYTE value)
    {
      const std::vector<BYTE> data(count, value);
      // Write can succeed with fewer bytes, so the count is checked too.
      return channel.Write(data.data(), count) && channel.GetLastWriteCount() == count;
    }

    FakeDirectSound world;
    FakeSoundClock clock{ world };
    // Declared after world and clock, so both exist when the channel is built and outlive it.
    WatchedChannel channel{ &world.entryPoints, clock };
};

std::vector<std::string> Texts(const PStringArray & names)
{
  std::vector<std::string> texts;
  for (PINDEX i = 0; i < names.GetSize(); ++i)
    texts.push_back(static_cast<const char *>(names[i]));
  return texts;
}


TEST_F(DirectSoundChannelTest, ListsDevicesWithoutThePrimary)
{
  EXPECT_EQ(Texts(PSoundChannelDirectSound::GetDeviceNames(PSoundChannel::Playing, &world.entryPoints)),
            (std::vector<std::string>{ Speakers, "Headset" }));
  EXPECT_EQ(Texts(PSoundChannelDirectSound::GetDeviceNames(PSoundChannel::Recording, &world.entryPoints)),
            std::vector<std::string>{ Microphone });

  GUID identifier;
  ASSERT_TRUE(PSoundChannelDirectSound::GetDeviceGUID("Headset", PSoundChannel::Playing, identifier, &world.entryPoints));
  EXPECT_TRUE(IsEqualGUID(identifier, FakeDirectSound::Identifier(2)));
  // Name lookup is case-sensitive, and a recording device is not found among playback ones.
  EXPECT_FALSE(PSoundChannelDirectSound::GetDeviceGUID("headset", PSoundChannel::Playing, identifier, &world.entryPoints));
  EXPECT_FALSE(PSoundChannelDirectSound::GetDeviceGUID(Microphone, PSoundChannel::Playing, identifier, &world.entryPoints));
}

TEST_F(DirectSoundChannelTest, IncompleteLibraryListsNothingAndOpensNothing)
{
  DirectSoundEntryPoints incomplete = world.entryPoints;
  incomplete.createFullDuplex = nullptr;  // required, though never called
  // One missing entry point makes the whole library count as not loaded.
  EXPECT_FALSE(DirectSoundLibrary(incomplete).IsLoaded());
  EXPECT_TRUE(PSoundChannelDirectSound::GetDeviceNames(PSoundChannel::Playing, &incomplete).IsEmpty());

  PSoundChannelDirectSound unbound(&incomplete, clock);
  EXPECT_FALSE(unbound.OpenDevice(FakeDirectSound::Identifier(1)));
  EXPECT_EQ(unbound.GetErrorCode(), PChannel::ErrNotFound);
  // The DirectSound code comes back with PChannel::Win32ErrorMark set.
  EXPECT_EQ(static_cast<unsigned>(unbound.GetErrorNumber()), unsigned(DSERR_NODRIVER) | PChannel::Win32ErrorMark);
}

TEST_F(DirectSoundChannelTest, OpensLoopingBuffersForEachDirection)
{
  TraceCapture trace(3);
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  EXPECT_TRUE(channel.IsOpen());
  // PChannel's own handle is 0, while the sound channel's GetHandle gives -1.
  EXPECT_EQ(channel.PChannel::GetHandle(), 0);
  EXPECT_EQ(channel.GetName(), Speakers);
  ASSERT_EQ(world.created.size(), 1u);
  EXPECT_TRUE(IsEqualGUID(world.created[0], FakeDirectSound::Identifier(1)));
  EXPECT_EQ(world.playbackDevice.level, static_cast<DWORD>(DSSCL_PRIORITY));
  EXPECT_NE(world.playbackDevice.window, nullptr);
  EXPECT_EQ(world.playbackBuffer.flags, 0x18108u);
  EXPECT_EQ(world.playbackBuffer.loop.Size(), 2560u);  // 160 ms
  // 16000 bytes a second over 160 ms is the 2560 bytes above.
  EXPECT_EQ(world.playbackBuffer.format.nAvgBytesPerSec, 16000u);
  EXPECT_EQ(world.playbackBuffer.References(), 1u);   // only the IDirectSoundBuffer8 is kept
  EXPECT_NE(trace.Text().find("dsound\tOpened 'Speakers (Fake Card)' for playing: 8000Hz mono"), std::string::npos);

  // 16000 Hz stereo 16-bit is 64000 bytes a second, so 100 ms is 6400 bytes.
  ASSERT_TRUE(channel.Open(Microphone, PSoundChannel::Recording, 2, 16000, 16));
  EXPECT_EQ(world.captureBuffer.flags, 0x80000000u);
  EXPECT_EQ(world.captureBuffer.loop.Size(), 6400u);  // 100 ms
  EXPECT_EQ(world.playbackBuffer.References(), 0u);   // reopening closed the player
  EXPECT_NE(trace.Text().find("for recording: 16000Hz stereo"), std::string::npos);

  ASSERT_TRUE(channel.Close());
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_TRUE(world.AllReleased());
  // A second Close fails as not open, with EBADF.
  EXPECT_FALSE(channel.Close());
  EXPECT_EQ(channel.GetErrorCode(PChannel::GeneralGroup), PChannel::ErrNotOpen);
  EXPECT_EQ(channel.GetErrorNumber(PChannel::GeneralGroup), EBADF);
}

TEST_F(DirectSoundChannelTest, ReopeningWithTheSameParametersKeepsTheDevice)
{
  TraceCapture trace(4);
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  EXPECT_EQ(world.created.size(), 1u);
  EXPECT_NE(trace.Text().find("dsound\tDevice 'Speakers (Fake Card)' with such parameters is opened already."),
            std::string::npos);

  // Doubling the rate makes a new device and a 5120-byte loop, still 160 ms long.
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing, 1, 16000, 16));
  EXPECT_EQ(world.created.size(), 2u);
  EXPECT_EQ(world.playbackBuffer.loop.Size(), 5120u);

  // SetFormat back to 8000 Hz recreates the device once more.
  ASSERT_TRUE(channel.SetFormat(1, 8000, 16));
  EXPECT_EQ(world.created.size(), 3u);
  EXPECT_EQ(world.playbackBuffer.loop.Size(), 2560u);
}

TEST_F(DirectSoundChannelTest, FailedOpeningsReportTheirCodeAndReleaseWhatWasMade)
{
  // Each case queues one DSERR_ALLOCATED at a different step of opening.
  const struct { const char * what; std::function<void()> arrange; } cases[] = {
    { "create device", [&] { world.createResults.Queue(DSERR_ALLOCATED); } },
    { "cooperative level", [&] { world.playbackDevice.cooperativeResults.Queue(DSERR_ALLOCATED); } },
    { "secondary buffer", [&] { world.playbackDevice.createResults.Queue(DSERR_ALLOCATED); } },
  };
  for (const auto & c : cases) {
    {
      PSoundChannelDirectSound failing(&world.entryPoints, clock);
      c.arrange();
      EXPECT_FALSE(failing.Open(Speakers, PSoundChannel::Playing)) << c.what;
      EXPECT_FALSE(failing.IsOpen());
      EXPECT_EQ(failing.GetErrorCode(PChannel::GeneralGroup), PChannel::ErrNotFound) << c.what;
      EXPECT_EQ(static_cast<unsigned>(failing.GetErrorNumber(PChannel::GeneralGroup)),
                unsigned(DSERR_ALLOCATED) | PChannel::Win32ErrorMark);
    }
    EXPECT_TRUE(world.AllReleased()) << c.what;
  }

  // A name nobody lists fails without error values.
  EXPECT_FALSE(channel.Open("Nowhere", PSoundChannel::Playing));
  EXPECT_EQ(channel.GetErrorCode(), PChannel::ErrNone);
}

TEST_F(DirectSoundChannelTest, FirstWriteStartsLoopingPlaybackBehindThePlayCursor)
{
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  ASSERT_TRUE(WriteBytes(320, 0x31));

  // One notification at the end of each 20 ms chunk.
  const std::vector<DSBPOSITIONNOTIFY> & positions = world.playbackBuffer.notify.positions;
  // Eight positions, one per 320-byte chunk, at 318, 638 and so on: two bytes before each chunk's
  // end.
  ASSERT_EQ(positions.size(), 8u);
  for (size_t i = 0; i < positions.size(); ++i) {
    EXPECT_EQ(positions[i].dwOffset, (i + 1) * 320 - 2);
    EXPECT_NE(positions[i].hEventNotify, nullptr);
  }
  EXPECT_TRUE(world.playbackBuffer.loop.running);
  EXPECT_EQ(world.playbackBuffer.flags, static_cast<DWORD>(DSBPLAY_LOOPING));

  // The whole buffer was silenced, then the chunk waited until neither
  // cursor lay in bytes 0 to 319: 20 ms with a write cursor 10 ms ahead.
  EXPECT_EQ(world.playbackBuffer.loop.locks.front(), std::make_pair(DWORD(0), DWORD(2560)));
  EXPECT_EQ(world.playbackBuffer.loop.locks.back(), std::make_pair(DWORD(0), DWORD(320)));
  EXPECT_EQ(clock.Slept(), 20);
  EXPECT_EQ(PlaybackBytes(0, 320), std::vector<BYTE>(320, 0x31));
  EXPECT_EQ(PlaybackBytes(320, 2240), std::vector<BYTE>(2240, 0));
}

TEST_F(DirectSoundChannelTest, WritesInChunksOf20Milliseconds)
{
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  ASSERT_TRUE(WriteBytes(1000, 0x42));
  const std::vector<std::pair<DWORD, DWORD>> chunks(world.playbackBuffer.loop.locks.begin() + 1,
                                                    world.playbackBuffer.loop.locks.end());
  // 1000 bytes go as three full chunks and a 40-byte rest; the first lock, which silenced the
  // whole buffer, is skipped.
  EXPECT_EQ(chunks, (std::vector<std::pair<DWORD, DWORD>>{ { 0, 320 }, { 320, 320 }, { 640, 320 }, { 960, 40 } }));
}

TEST_F(DirectSoundChannelTest, ChunkAcrossTheEndIsWrittenInTwoRegions)
{
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  ASSERT_TRUE(WriteBytes(2400, 0x11));
  // This chunk starts at 2400 and crosses the 2560 end, so one 320-byte lock covers 160 bytes at
  // the end and 160 at the start.
  ASSERT_TRUE(WriteBytes(320, 0xAB));
  EXPECT_EQ(world.playbackBuffer.loop.locks.back(), std::make_pair(DWORD(2400), DWORD(320)));
  EXPECT_EQ(PlaybackBytes(2400, 320), std::vector<BYTE>(320, 0xAB));
  // Bytes 160 to 2399 keep the first write, while bytes 0 to 159 were overwritten by the wrapped
  // chunk.
  EXPECT_EQ(PlaybackBytes(160, 2240), std::vector<BYTE>(2240, 0x11));
}

TEST_F(DirectSoundChannelTest, LostBufferDiscardsAudioInRealTimeUntilRestored)
{
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  ASSERT_TRUE(WriteBytes(320, 0x11));
  const PInt64 sleptBefore = clock.Slept();
  const size_t locksBefore = PlaybackLocks();

  // Another application holds the device for five chunks.
  world.playbackBuffer.lost = true;
  // Restore answers DSERR_BUFFERLOST five times, once per chunk of the 1600-byte write.
  world.playbackBuffer.restoreResults.Queue(DSERR_BUFFERLOST, 5);
  ASSERT_TRUE(WriteBytes(1600, 0x22));
  // No chunk is locked while the buffer is lost.
  EXPECT_EQ(PlaybackLocks(), locksBefore);
  EXPECT_EQ(clock.Slept() - sleptBefore, 80);  // paced from the first lost chunk on

  // Restored: silence from the start, playing again, writing at the start.
  ASSERT_TRUE(WriteBytes(320, 0x33));
  // Restoring starts the buffer playing a second time.
  EXPECT_EQ(world.playbackBuffer.plays, 2);
  EXPECT_EQ(PlaybackBytes(0, 320), std::vector<BYTE>(320, 0x33));
  EXPECT_EQ(PlaybackBytes(320, 320), std::vector<BYTE>(320, 0));

  world.playbackBuffer.lost = true;
  world.playbackBuffer.restoreResults.Queue(DSERR_GENERIC);
  // A restore failing with another code fails the write.
  EXPECT_FALSE(WriteBytes(320, 0x44));
  EXPECT_EQ(channel.GetErrorCode(PChannel::WriteGroup), PChannel::ErrNotOpen);
  EXPECT_EQ(static_cast<unsigned>(channel.GetErrorNumber(PChannel::WriteGroup)),
            unsigned(DSERR_GENERIC) | PChannel::Win32ErrorMark);
}

TEST_F(DirectSoundChannelTest, ChunkWhoseLockIsLostCountsAsPlayed)
{
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  ASSERT_TRUE(WriteBytes(320, 0x11));
  const size_t locksBefore = PlaybackLocks();
  // One lock fails as lost, yet the write still reports all 320 bytes.
  world.playbackBuffer.loop.lockResults.Queue(DSERR_BUFFERLOST);
  ASSERT_TRUE(WriteBytes(320, 0x22));
  EXPECT_EQ(PlaybackLocks(), locksBefore);
  ASSERT_TRUE(WriteBytes(320, 0x33));
  // The following chunk lands at 320.
  EXPECT_EQ(world.playbackBuffer.loop.locks.back(), std::make_pair(DWORD(320), DWORD(320)));
}

TEST_F(DirectSoundChannelTest, FailuresWhileWriting)
{
  TraceCapture trace(1);
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  ASSERT_TRUE(WriteBytes(320, 0x11));

  // Each failing call leaves the write errors as not open, and the trace names the failing call
  // with its code.
  world.playbackBuffer.statusResults.Queue(DSERR_GENERIC);
  EXPECT_FALSE(WriteBytes(320, 0x22));
  EXPECT_EQ(channel.GetErrorCode(PChannel::WriteGroup), PChannel::ErrNotOpen);
  EXPECT_NE(trace.Text().find("Write failed: Buffer GetStatus() Error: 0x80004005"), std::string::npos);

  world.playbackBuffer.positionResults.Queue(DSERR_GENERIC);
  EXPECT_FALSE(WriteBytes(320, 0x22));
  EXPECT_NE(trace.Text().find("Write failed: GetCurrentPosition() Error: 0x80004005"), std::string::npos);

  // A buffer that stopped playing fails without error values.
  channel.SetErrorValues(PChannel::ErrNone, 0, PChannel::WriteGroup);
  world.playbackBuffer.Stop();
  EXPECT_FALSE(WriteBytes(320, 0x22));
  EXPECT_EQ(channel.GetErrorCode(PChannel::WriteGroup), PChannel::ErrNone);
  EXPECT_NE(trace.Text().find("Write failed: Buffer Status is not PLAYING"), std::string::npos);

  ASSERT_TRUE(channel.Close());
  EXPECT_FALSE(WriteBytes(320, 0x22));
  // After Close, writing fails with EBADF.
  EXPECT_EQ(channel.GetErrorNumber(PChannel::WriteGroup), EBADF);
}

TEST_F(DirectSoundChannelTest, FailedNotificationSetUpFailsTheFirstWrite)
{
  TraceCapture trace(1);
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  world.playbackBuffer.notify.results.Queue(DSERR_INVALIDPARAM);
  EXPECT_FALSE(WriteBytes(320, 0x11));
  // A failed notification set-up is reported as not found.
  EXPECT_EQ(channel.GetErrorCode(PChannel::WriteGroup), PChannel::ErrNotFound);
  EXPECT_NE(trace.Text().find("Failed to SetNotificationPositions. Error: 0x80070057"), std::string::npos);

  // The next write sets it up again.
  ASSERT_TRUE(WriteBytes(320, 0x11));
  EXPECT_EQ(world.playbackBuffer.notify.positions.size(), 8u);
}

TEST_F(DirectSoundChannelTest, WatchdogSilencesAheadOfAStoppedWriter)
{
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  ASSERT_TRUE(WriteBytes(2560, 0x77));  // the whole buffer; the write position is back at 0

  WatchedChannel::PlayWatch watch;
  channel.OnPlayNotification(watch);  // takes note of the writer's progress
  channel.OnPlayNotification(watch);
  channel.OnPlayNotification(watch);
  // The note-taking call and two quiet ones leave the audio in place.
  EXPECT_EQ(PlaybackBytes(0, 2560), std::vector<BYTE>(2560, 0x77));

  // From the third quiet notification on, one chunk per notification.
  for (DWORD chunk = 1; chunk <= 8; ++chunk) {
    channel.OnPlayNotification(watch);
    // Each later call silences the next 320 bytes from the write position, here 0.
    EXPECT_EQ(PlaybackBytes(0, chunk * 320), std::vector<BYTE>(chunk * 320, 0)) << chunk;
    if (chunk < 8) {
      EXPECT_EQ(PlaybackBytes(chunk * 320, 320), std::vector<BYTE>(320, 0x77)) << chunk;
    }
  }
  const size_t locks = PlaybackLocks();
  channel.OnPlayNotification(watch);  // one buffer is the most
  EXPECT_EQ(PlaybackLocks(), locks);

  // New audio starts the count over.
  ASSERT_TRUE(WriteBytes(320, 0x55));
  channel.OnPlayNotification(watch);
  channel.OnPlayNotification(watch);
  channel.OnPlayNotification(watch);
  // Three notifications again pass without silencing the new chunk.
  EXPECT_EQ(PlaybackBytes(0, 320), std::vector<BYTE>(320, 0x55));
  channel.OnPlayNotification(watch);
  // The fourth silences the chunk after it, at the new write position 320.
  EXPECT_EQ(PlaybackBytes(320, 320), std::vector<BYTE>(320, 0));
}

TEST_F(DirectSoundChannelTest, EightBitSilenceIsTheMiddleValue)
{
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing, 1, 8000, 8));
  // 8-bit mono at 8000 Hz is 8000 bytes a second, so the loop is 1280 bytes and a chunk is 160.
  EXPECT_EQ(world.playbackBuffer.loop.Size(), 1280u);
  world.Advance(PTimeInterval(20));  // nothing plays yet
  ASSERT_TRUE(WriteBytes(160, 0x11));
  // Unsigned 8-bit silence is 128, filling the 1120 bytes after the first chunk.
  EXPECT_EQ(PlaybackBytes(160, 1120), std::vector<BYTE>(1120, 128));
}

TEST_F(DirectSoundChannelTest, WatchdogThreadRunsWhilePlaying)
{
  TraceCapture trace(6);
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  ASSERT_TRUE(WriteBytes(2560, 0x77));

  // Four notifications: one to take note, two quiet ones, one that silences.
  for (size_t position = 1; position <= 4; ++position)
    world.Notify(position);
  // Notify signals each position's event in turn for the watchdog thread, which runs on its own
  // time, so the test waits for the first chunk to go silent.
  WaitUntil([&] { return PlaybackBytes(0, 320) == std::vector<BYTE>(320, 0); });
  EXPECT_EQ(PlaybackBytes(0, 320), std::vector<BYTE>(320, 0));
  EXPECT_EQ(PlaybackBytes(320, 2240), std::vector<BYTE>(2240, 0x77));

  const HANDLE notification = world.playbackBuffer.notify.positions[0].hEventNotify;
  ASSERT_TRUE(channel.Close());
  const std::string text = trace.Text();
  EXPECT_NE(text.find("PlayWatchdog Thread started: 0x"), std::string::npos);
  EXPECT_NE(text.find("dsound\tPlayWatchdog Thread is initiated to close from outside: 0x"), std::string::npos);
  EXPECT_NE(text.find("dsound\tPlayWatchdog Thread stopped: 0x"), std::string::npos);
  // The notification handle was closed, so waiting on it fails.
  EXPECT_EQ(WaitForSingleObject(notification, 0), WAIT_FAILED);  // the events are gone
  EXPECT_TRUE(world.AllReleased());
}

TEST_F(DirectSoundChannelTest, CloseRightAfterTheFirstWriteStopsTheWatchdog)
{
  // The watchdog may not be waiting yet when the channel closes: the stop
  // must still reach it, and it must end before its events are closed.
  TraceCapture trace(1);
  // Ten rounds give the race between a starting watchdog and Close several chances to show.
  for (int round = 0; round < 10; ++round) {
    ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
    ASSERT_TRUE(WriteBytes(320, 0x11));
    ASSERT_TRUE(channel.Close());
  }
  // No round traced an ungraceful watchdog end.
  EXPECT_EQ(trace.Text().find("didn't terminate gracefully"), std::string::npos);
}

TEST_F(DirectSoundChannelTest, ReadsCapturedChunksOnceTheReadCursorPassed)
{
  ASSERT_TRUE(channel.Open(Microphone, PSoundChannel::Recording));
  std::vector<BYTE> data(1000);
  // The default capture loop is 1600 bytes, 100 ms at 16000 bytes a second, and 1000 bytes come in
  // chunks of 320, 320, 320 and 40.
  ASSERT_TRUE(channel.Read(data.data(), 1000));
  EXPECT_EQ(channel.GetLastReadCount(), 1000);
  EXPECT_EQ(world.captureBuffer.startFlags, static_cast<DWORD>(DSCBSTART_LOOPING));
  EXPECT_EQ(world.captureBuffer.loop.locks,
            (std::vector<std::pair<DWORD, DWORD>>{ { 0, 320 }, { 320, 320 }, { 640, 320 }, { 960, 40 } }));
  EXPECT_EQ(data, world.captureBuffer.loop.Read(0, 1000));

  // Round the end of the 1600-byte buffer.
  ASSERT_TRUE(channel.Read(data.data(), 1000));
  EXPECT_EQ(data, world.captureBuffer.loop.Read(1000, 1000));
  // Lock 4 is (1000, 320), and lock 5 starts at 1320, running 280 bytes to the end and 40 past the
  // start.
  EXPECT_EQ(world.captureBuffer.loop.locks[5], std::make_pair(DWORD(1320), DWORD(320)));

  world.captureBuffer.positionResults.Queue(DSERR_GENERIC);
  // A failed position query fails the read as not open.
  EXPECT_FALSE(channel.Read(data.data(), 320));
  EXPECT_EQ(channel.GetErrorCode(PChannel::ReadGroup), PChannel::ErrNotOpen);

  ASSERT_TRUE(channel.Close());
  EXPECT_FALSE(channel.Read(data.data(), 320));
  EXPECT_EQ(channel.GetErrorNumber(PChannel::ReadGroup), EBADF);
  EXPECT_TRUE(world.AllReleased());
}

TEST_F(DirectSoundChannelTest, BuffersAreOnlyReported)
{
  // A negative size is refused.
  EXPECT_FALSE(channel.SetBuffers(-1, 3));
  ASSERT_TRUE(channel.SetBuffers(640, 4));
  PINDEX size;
  PINDEX count;
  ASSERT_TRUE(channel.GetBuffers(size, count));
  EXPECT_EQ(size, 640);
  EXPECT_EQ(count, 4);
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  // The stored values leave the loop at 2560 bytes.
  EXPECT_EQ(world.playbackBuffer.loop.Size(), 2560u);
}

TEST_F(DirectSoundChannelTest, SetFormatBeforeAnyOpeningFails)
{
  EXPECT_FALSE(channel.SetFormat(1, 16000, 16));
  // There is no device yet to take the new format.
  EXPECT_EQ(channel.GetErrorCode(PChannel::GeneralGroup), PChannel::ErrNotOpen);
  EXPECT_TRUE(world.created.empty());
}

TEST_F(DirectSoundChannelTest, WholeSoundOperationsAreNotAvailable)
{
  TraceCapture trace(2);
  ASSERT_TRUE(channel.Open(Speakers, PSoundChannel::Playing));
  PSoundData sound;
  unsigned volume;
  EXPECT_FALSE(channel.PlaySound(sound));
  EXPECT_FALSE(channel.PlayFile("tone.wav"));
  EXPECT_FALSE(channel.RecordSound(sound));
  EXPECT_FALSE(channel.RecordFile("tone.wav"));
  EXPECT_FALSE(channel.SetVolume(50));
  EXPECT_FALSE(channel.GetVolume(volume));
  EXPECT_FALSE(channel.StartRecording());
  // Abort and the two waits succeed.
  EXPECT_TRUE(channel.Abort());
  EXPECT_TRUE(channel.WaitForPlayCompletion());
  EXPECT_TRUE(channel.WaitForAllRecordBuffersFull());
  EXPECT_EQ(channel.GetHandle(), -1);  // drivers answer only through the wrapper

  std::ostringstream printed;
  printed << channel;
  const std::string name = printed.str();
  // The printed form is the quoted name, a space and the address in brackets. That is 1 + 20 + 1 +
  // 1 + 3 = 26 characters before the hex digits, then two digits per pointer byte and the closing
  // bracket: 43 on a 64-bit build.
  EXPECT_EQ(name.substr(0, 26), "'Speakers (Fake Card)' (0x");
  EXPECT_EQ(name.size(), 26 + 2 * sizeof(void *) + 1);
  // Each unsupported call traces its name after the printed channel.
  for (const char * operation : { "PlaySound", "PlayFile", "RecordSound", "RecordFile", "SetVolume" })
    EXPECT_NE(trace.Text().find("dsound\t" + name + " " + operation + " is not implemented."), std::string::npos)
        << operation;
}

} // namespace
