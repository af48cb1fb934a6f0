/*
 * Exercises the wave-format description, the wave blocks, the RIFF file reader and writer, and the
 * sound channel, with the channel driven over FakeWaveDevices instead of the platform's audio. The
 * fake records the blocks written or queued, the volumes set and the position queries, and its
 * result fields make the next device call fail. Tests that block run Write, Read, PlaySound or
 * RecordSound on another thread through std::async, while the main thread waits for the fake to
 * see the blocks and then finishes or fills them. Every channel closes its device when destroyed,
 * which the open counts check.
 */
#include "pbase/audio/PSoundChannelWin32.h"
#include "pbase/audio/mmiofile.h"

#include "pbase/audio/fake_wave.h"
#include "pbase/audio/scratch_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <sstream>
#include <vector>

namespace {

using namespace std::chrono_literals;

// PWaveFormat

TEST(WaveFormatTest, PcmDescriptionsDeriveTheirRates)
{
  // Block alignment is channels × bits / 8 and bytes per second is rate × alignment: 2 × 16 / 8 =
  // 4 and 8000 × 4 = 32000; a PCM description is the 18-byte WAVEFORMATEX with no extra bytes.
  const struct { unsigned channels, rate, bits, align, bytesPerSecond; } cases[] = {
    { 2, 8000, 16, 4, 32000 },
    { 1, 8000, 8, 1, 8000 },
    { 1, 44100, 16, 2, 88200 },
  };
  for (const auto & c : cases) {
    PWaveFormat format;
    format.SetFormat(c.channels, c.rate, c.bits);
    ASSERT_NE(format.GetPointer(), nullptr);
    EXPECT_EQ(format.GetPointer()->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.GetBlockAlign(), c.align);
    EXPECT_EQ(format.GetBytesPerSecond(), c.bytesPerSecond);
    EXPECT_EQ(format.GetPointer()->cbSize, 0);
    EXPECT_EQ(format.GetSize(), 18);
  }
}

// A size below 18 is accepted with cbSize 0; at 20, cbSize counts the 2 bytes past the fixed part.
// A size of 0 fails and drops the description.
TEST(WaveFormatTest, SizeKeepsAtLeastTheFixedPart)
{
  PWaveFormat format;
  EXPECT_TRUE(format.SetSize(10));
  EXPECT_EQ(format.GetSize(), 10);
  EXPECT_EQ(format.GetPointer()->cbSize, 0);

  EXPECT_TRUE(format.SetSize(20));
  EXPECT_EQ(format.GetPointer()->cbSize, 2);

  EXPECT_FALSE(format.SetSize(0));
  EXPECT_EQ(format.GetPointer(), nullptr);
}

// A missing description prints "<null>"; otherwise the fields print in order, comma-separated,
// followed by each extra byte in two-digit hex.
TEST(WaveFormatTest, PrintsItsFieldsAndExtraBytes)
{
  PWaveFormat format;
  std::ostringstream empty;
  empty << format;
  EXPECT_EQ(empty.str(), "<null>");

  format.SetFormat(1, 8000, 16);
  std::ostringstream pcm;
  pcm << format << ' ' << 10;
  EXPECT_EQ(pcm.str(), "1,1,8000,16000,2,16 10");

  BYTE withExtra[20] = { 0x42, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x20, 3, 0, 0, 24, 0, 0, 0, 2, 0, 0x0A, 0xE0 };
  format.SetFormat(withExtra, sizeof(withExtra));
  std::ostringstream g7231;
  g7231 << format << ' ' << 255;
  // The trailing 255 shows that the stream is left in decimal after the hex bytes.
  EXPECT_EQ(g7231.str(), "66,1,8000,800,24,0,0a,e0 255");  // decimal again afterwards
}

// cbSize is cut to the bytes actually present after the fixed 18, 20 − 18 = 2, and a copy keeps
// those 20 bytes.
TEST(WaveFormatTest, ExtraSizeNeverReachesBeyondTheCopiedBytes)
{
  // A description from a file claiming 200 extra bytes while holding 2.
  BYTE claim[20] = { 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 200, 0, 7, 7 };
  PWaveFormat format;
  format.SetFormat(claim, sizeof(claim));
  EXPECT_EQ(format.GetPointer()->cbSize, 2);

  PWaveFormat copy(format);
  EXPECT_EQ(copy.GetSize(), 20);
  EXPECT_EQ(copy.GetPointer()->cbSize, 2);
  EXPECT_EQ(reinterpret_cast<const BYTE *>(copy.GetPointer())[19], 7);
}


// PWaveBuffer and PMmioFile

TEST(WaveBufferTest, NewBlockIsFreeAndPreparationCutsToItsSize)
{
  FakeWaveDevices devices;
  PWaveBuffer block(devices, 320);
  // A fresh block counts as done, so the first write can use it at once.
  EXPECT_TRUE(block.IsDone());

  PINDEX count = 1000;
  // Asked for 1000 bytes, the block takes only its own 320, lowers the count to match and stores
  // its own address in the header's user field.
  EXPECT_EQ(block.PrepareForPlaying(reinterpret_cast<HWAVEOUT>(1), count), MMSYSERR_NOERROR);
  EXPECT_EQ(count, 320);
  EXPECT_EQ(block.GetHeader().dwBufferLength, 320u);
  EXPECT_EQ(block.GetHeader().dwUser, reinterpret_cast<DWORD_PTR>(&block));
}

TEST(MmioFileTest, WaveFileWrittenAndReadBack)
{
  ScratchDirectory directory;
  const PString path = directory.File("tone.wav");
  PWaveFormat format;
  format.SetFormat(1, 8000, 16);
  std::vector<BYTE> samples(1000);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<BYTE>(i * 7);

  {
    PMmioFile file;
    ASSERT_TRUE(file.CreateWaveFile(path, format, static_cast<DWORD>(samples.size())));
    ASSERT_TRUE(file.Write(samples.data(), static_cast<PINDEX>(samples.size())));
  }
  const std::string bytes = directory.Contents("tone.wav");
  // 1046 bytes: 8 for "RIFF" and its length, 4 for "WAVE", 8 each for the "fmt " and "data" chunk
  // headers, the 18-byte description and the 1000 data bytes; the RIFF length excludes its own
  // first 8.
  ASSERT_EQ(bytes.size(), 8 + 18 + 1000 + 20u);
  std::uint32_t riffLength;
  std::memcpy(&riffLength, bytes.data() + 4, 4);
  EXPECT_EQ(riffLength, 18 + 1000 + 20u);

  PMmioFile file;
  PWaveFormat read;
  DWORD dataSize = 0;
  ASSERT_TRUE(file.OpenWaveFile(path, read, dataSize));
  EXPECT_EQ(dataSize, 1000u);
  EXPECT_EQ(read.GetSampleRate(), 8000u);
  std::vector<BYTE> back(1000);
  ASSERT_TRUE(file.Read(back.data(), 1000));
  EXPECT_EQ(back, samples);
}

TEST(MmioFileTest, EmptyDataAndOversizedFormatAreRefused)
{
  ScratchDirectory directory;
  PWaveFormat format;
  format.SetFormat(1, 8000, 16);
  {
    PMmioFile file;
    ASSERT_TRUE(file.CreateWaveFile(directory.File("empty.wav"), format, 0));
  }
  PMmioFile file;
  PWaveFormat read;
  DWORD dataSize;
  // A wave file whose data chunk is empty can be created but does not open.
  EXPECT_FALSE(file.OpenWaveFile(directory.File("empty.wav"), read, dataSize));
  EXPECT_EQ(file.GetLastError(), 11u);

  // A "fmt " chunk claiming nearly 4 GB.
  const char huge[] = "RIFF\x24\0\0\0WAVEfmt \xF0\xFF\xFF\xFF"
                      "\1\0\1\0\x40\x1F\0\0\x80\x3E\0\0\2\0\x10\0data\0\0\0\0";
  directory.Write("huge.wav", std::string(huge, sizeof(huge) - 1));
  EXPECT_FALSE(file.OpenWaveFile(directory.File("huge.wav"), read, dataSize));
}


// PSoundChannelWin32 over fake devices

class WaveChannelTest : public ::testing::Test
{
  protected:
    WaveChannelTest()
    {
      // The second output's name is longer than the 31 characters the device list keeps, and only
      // the first output has separate left and right volume.
      devices.outputs = { { "Speakers", WAVECAPS_VOLUME | WAVECAPS_LRVOLUME },
                          { "A Headset Name Longer Than Thirty", WAVECAPS_VOLUME } };
      devices.inputs = { { "Microphone", 0 }, { "Line In", 0 } };
    }

    // Blocks of 320 bytes, three of them.
    void OpenSmallRing(PSoundChannel::Direction direction)
    {
      ASSERT_TRUE(channel.Open(direction == PSoundChannel::Playing ? "Speakers" : "Microphone", direction));
      // Three blocks of 320 bytes keep the tests' writes and reads to a few blocks.
      ASSERT_TRUE(channel.SetBuffers(320, 3));
    }

    FakeWaveDevices devices;
    PSoundChannelWin32 channel{ devices };
};

TEST_F(WaveChannelTest, ListsTheDevicesOfEachDirection)
{
  EXPECT_EQ(PSoundChannelWin32::GetDeviceNames(PSoundChannel::Playing, devices).GetSize(), 2);
  EXPECT_EQ(PSoundChannelWin32::GetDeviceNames(PSoundChannel::Playing, devices)[1], "A Headset Name Longer Than Thir");
  EXPECT_EQ(PSoundChannelWin32::GetDeviceNames(PSoundChannel::Recording, devices)[0], "Microphone");
  // A value that is no known direction gives an empty list.
  EXPECT_TRUE(PSoundChannelWin32::GetDeviceNames(static_cast<PSoundChannel::Direction>(7), devices).IsEmpty());
}

TEST_F(WaveChannelTest, OpensDevicesByNumberOrName)
{
  // "#n" opens by device number, and names match regardless of case; a failed open leaves the
  // channel closed with ErrNotFound.
  const struct { const char * given; bool opens; unsigned id; const char * name; } cases[] = {
    { "#1", true, 1, "A Headset Name Longer Than Thir" },
    { "#0", true, 0, "Speakers" },
    { "speakers", true, 0, "Speakers" },
    // The platform cuts names to 31 characters; the DirectSound name is whole.
    { "A Headset Name Longer Than Thirty-one Characters", true, 1, "A Headset Name Longer Than Thir" },
    { "#9", false, 0, "" },
    { "Speakers 2", false, 0, "" },
  };
  for (const auto & c : cases) {
    PSoundChannelWin32 fresh(devices);
    EXPECT_EQ(fresh.Open(c.given, PSoundChannel::Playing), c.opens) << c.given;
    if (c.opens) {
      EXPECT_EQ(fresh.PChannel::GetHandle(), static_cast<int>(c.id)) << c.given;
      EXPECT_EQ(fresh.GetName(), c.name);
      EXPECT_EQ(devices.Current()->id, c.id);
      EXPECT_TRUE(devices.Current()->output);
    }
    else {
      EXPECT_EQ(fresh.GetErrorCode(PChannel::GeneralGroup), PChannel::ErrNotFound) << c.given;
      EXPECT_FALSE(fresh.IsOpen());
    }
  }
  // Each fresh channel closed its device when it went out of scope.
  EXPECT_EQ(devices.OpenCount(), 0u);
}

TEST_F(WaveChannelTest, OpensInTheGivenFormat)
{
  ASSERT_TRUE(channel.Open("Line In", PSoundChannel::Recording, 2, 16000, 16));
  const WAVEFORMATEX & format = devices.Current()->format;
  EXPECT_FALSE(devices.Current()->output);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.nSamplesPerSec, 16000u);
  // Bytes per second follow from the format: 16000 × 2 channels × 2 bytes = 64000.
  EXPECT_EQ(format.nAvgBytesPerSec, 64000u);
  EXPECT_EQ(channel.GetSampleRate(), 16000u);

  devices.openResult = MMSYSERR_ALLOCATED;
  EXPECT_FALSE(channel.SetFormat(1, 8000, 16));
  EXPECT_EQ(channel.GetErrorCode(), PChannel::ErrNotFound);
  // A failed platform call keeps its result number marked with Win32ErrorMark, and the error text
  // comes from the driver for that number.
  EXPECT_EQ(channel.GetErrorNumber(), MMSYSERR_ALLOCATED | PChannel::Win32ErrorMark);
  // The driver's own text for a marked number.
  EXPECT_EQ(channel.GetErrorText(), psprintf("fake wave-in error %u", MMSYSERR_ALLOCATED));
}

TEST_F(WaveChannelTest, WriterWaitsForAFreeBlock)
{
  OpenSmallRing(PSoundChannel::Playing);
  const std::vector<BYTE> data(1000, 0x11);

  auto writer = std::async(std::launch::async, [&] { return channel.Write(data.data(), 1000); });
  ASSERT_TRUE(devices.WaitForWritten(3));
  // 960 of the 1000 bytes fill the three blocks, and the writer waits for one of them to finish.
  EXPECT_EQ(writer.wait_for(50ms), std::future_status::timeout);  // all three blocks are queued
  EXPECT_EQ(devices.written, (std::vector<DWORD>{ 320, 320, 320 }));

  devices.FinishBlock();
  ASSERT_TRUE(writer.get());
  // The freed block takes the last 1000 − 960 = 40 bytes; it is still queued, so playing has not
  // completed.
  EXPECT_EQ(devices.written, (std::vector<DWORD>{ 320, 320, 320, 40 }));
  EXPECT_EQ(channel.GetLastWriteCount(), 1000);
  EXPECT_FALSE(channel.HasPlayCompleted());
}

TEST_F(WaveChannelTest, AbortWakesABlockedWriter)
{
  OpenSmallRing(PSoundChannel::Playing);
  const std::vector<BYTE> data(1600, 0x22);

  // 1600 bytes need five blocks while only three exist, so the writer blocks after queueing three.
  auto writer = std::async(std::launch::async, [&] { return channel.Write(data.data(), 1600); });
  ASSERT_TRUE(devices.WaitForWritten(3));
  ASSERT_TRUE(channel.Abort());

  // Every block is done after the reset: the writer queues the rest.
  ASSERT_TRUE(writer.get());
  EXPECT_EQ(devices.written, (std::vector<DWORD>{ 320, 320, 320, 320, 320 }));
}

TEST_F(WaveChannelTest, WritesToAClosedDeviceFail)
{
  const BYTE data[4] = {};
  // On a closed channel, Write fails with ErrNotOpen and the errno value EBADF, and Close also
  // fails.
  EXPECT_FALSE(channel.Write(data, 4));
  EXPECT_EQ(channel.GetErrorCode(PChannel::WriteGroup), PChannel::ErrNotOpen);
  EXPECT_EQ(channel.GetErrorNumber(PChannel::WriteGroup), EBADF);

  EXPECT_FALSE(channel.Close());
  EXPECT_EQ(channel.GetErrorCode(PChannel::GeneralGroup), PChannel::ErrNotOpen);

  OpenSmallRing(PSoundChannel::Playing);
  devices.writeResult = MMSYSERR_NOMEM;
  // The device's failure while writing is reported as ErrMiscellaneous with the marked platform
  // number.
  EXPECT_FALSE(channel.Write(data, 4));
  EXPECT_EQ(channel.GetErrorCode(PChannel::WriteGroup), PChannel::ErrMiscellaneous);
  EXPECT_EQ(channel.GetErrorNumber(PChannel::WriteGroup), MMSYSERR_NOMEM | PChannel::Win32ErrorMark);
}

TEST_F(WaveChannelTest, DeviceThatStopsAnsweringClosesTheChannel)
{
  OpenSmallRing(PSoundChannel::Playing);
  const std::vector<BYTE> data(1000);
  devices.positionResult = MMSYSERR_NODRIVER;

  // The writer waits one check interval for a block, then asks the device.
  EXPECT_FALSE(channel.Write(data.data(), 1000));
  EXPECT_EQ(channel.GetErrorCode(PChannel::WriteGroup), PChannel::ErrNotFound);
  EXPECT_EQ(devices.positionQueries, 1);
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_EQ(devices.OpenCount(), 0u);
  EXPECT_FALSE(channel.Write(data.data(), 10));
  EXPECT_EQ(channel.GetErrorCode(PChannel::WriteGroup), PChannel::ErrNotOpen);
}

TEST_F(WaveChannelTest, ReadHandsOutAtMostOneBlock)
{
  OpenSmallRing(PSoundChannel::Recording);
  std::vector<BYTE> recorded(320);
  for (size_t i = 0; i < recorded.size(); ++i)
    recorded[i] = static_cast<BYTE>(i);

  auto reader = std::async(std::launch::async, [&] {
    std::vector<BYTE> buffer(1000);
    // Asked for 1000 bytes, Read returns as soon as one 320-byte block is recorded, and
    // GetLastReadCount gives the bytes actually handed out.
    const bool read = channel.Read(buffer.data(), 1000);
    buffer.resize(channel.GetLastReadCount());
    return read ? buffer : std::vector<BYTE>();
  });
  // The first read starts recording with every block queued.
  ASSERT_TRUE(devices.WaitForQueued(3));
  EXPECT_TRUE(devices.WaitForStarted());
  devices.Record(recorded.data(), 320);
  EXPECT_EQ(reader.get(), recorded);

  // The block handed out is queued again.
  EXPECT_EQ(devices.QueuedCount(), 3u);

  // Smaller reads take the next block piece by piece.
  std::vector<BYTE> half(100, 0x33);
  devices.Record(half.data(), 100);
  BYTE piece[60];
  // A 100-byte recorded block is handed out as 60 bytes, then the remaining 40.
  ASSERT_TRUE(channel.Read(piece, 60));
  EXPECT_EQ(channel.GetLastReadCount(), 60);
  ASSERT_TRUE(channel.Read(piece, 60));
  EXPECT_EQ(channel.GetLastReadCount(), 40);
}

TEST_F(WaveChannelTest, AbortEndsAWaitingReader)
{
  OpenSmallRing(PSoundChannel::Recording);
  auto reader = std::async(std::launch::async, [&] {
    BYTE buffer[320];
    return channel.Read(buffer, 320);
  });
  ASSERT_TRUE(devices.WaitForQueued(3));
  ASSERT_TRUE(channel.Abort());
  // Abort wakes the reader, which then fails because no block was recorded.
  EXPECT_FALSE(reader.get());
}

TEST_F(WaveChannelTest, VolumeKeepsTheBalance)
{
  // The volume word holds left in the low 16 bits and right in the high 16 bits. In the last case,
  // the two channels 0x3333 and 0x6665 keep their 1:2 ratio, and their average of 19660 is 30% of
  // 65536.
  const struct { DWORD current; unsigned volume; DWORD set; } cases[] = {
    { 0xFFFFFFFF, 50, 0x80008000 },  // equal channels both get the level
    { 0x0000FFFF, 50, 0x00008000 },  // only the left one sounds
    { 0xFFFF0000, 100, 0xFFFF0000 }, // only the right one, at most 65535
    { 0x40002000, 30, 0x66653333 },  // right twice the left, keeping the level as their average
  };
  ASSERT_TRUE(channel.Open("Speakers", PSoundChannel::Playing));
  for (const auto & c : cases) {
    devices.volume = c.current;
    ASSERT_TRUE(channel.SetVolume(c.volume));
    EXPECT_EQ(devices.volumesSet.back(), c.set) << std::hex << c.current;
  }

  devices.volume = 0x40002000;
  unsigned volume;
  ASSERT_TRUE(channel.GetVolume(volume));
  // The average of 0x2000 and 0x4000 is 12288, and 12288 × 100 / 65536 truncates to 18.
  EXPECT_EQ(volume, 18u);  // (0x2000 + 0x4000) / 2 of 65536

  // A device without separate channels gets one value.
  ASSERT_TRUE(channel.Open("#1", PSoundChannel::Playing));
  ASSERT_TRUE(channel.SetVolume(50));
  EXPECT_EQ(devices.volumesSet.back(), 0x8000u);

  // Recording changes nothing.
  const size_t setBefore = devices.volumesSet.size();
  ASSERT_TRUE(channel.Open("Microphone", PSoundChannel::Recording));
  // SetVolume on a recording device reports success without calling the device.
  EXPECT_TRUE(channel.SetVolume(50));
  EXPECT_EQ(devices.volumesSet.size(), setBefore);

  ASSERT_TRUE(channel.Close());
  EXPECT_FALSE(channel.SetVolume(50));
  EXPECT_EQ(channel.GetErrorCode(PChannel::GeneralGroup), PChannel::ErrNotOpen);
}

TEST_F(WaveChannelTest, FormatSetOnAClosedChannelUsesTheMapperAndCanBeClosed)
{
  // SetFormat on a closed channel opens WAVE_MAPPER, and the channel can then be closed normally.
  ASSERT_TRUE(channel.SetFormat(1, 16000, 16));
  EXPECT_EQ(devices.Current()->id, WAVE_MAPPER);
  EXPECT_TRUE(channel.Close());
  EXPECT_EQ(devices.OpenCount(), 0u);
}

TEST_F(WaveChannelTest, BuffersNeedABlockOfBytes)
{
  PINDEX size;
  PINDEX count;
  ASSERT_TRUE(channel.GetBuffers(size, count));
  EXPECT_EQ(size, 32768);
  EXPECT_EQ(count, 3);

  // A zero block size or a zero block count is refused, and the previous settings remain.
  EXPECT_FALSE(channel.SetBuffers(0, 3));
  EXPECT_FALSE(channel.SetBuffers(320, 0));
  ASSERT_TRUE(channel.SetBuffers(640, 5));
  ASSERT_TRUE(channel.GetBuffers(size, count));
  EXPECT_EQ(size, 640);
  EXPECT_EQ(count, 5);
}

TEST_F(WaveChannelTest, PlaysAWholeSoundThenRestoresItsSettings)
{
  OpenSmallRing(PSoundChannel::Playing);
  PSoundData sound;
  sound.SetFormat(1, 16000, 16);
  sound.SetSize(2000);

  auto player = std::async(std::launch::async, [&] { return channel.PlaySound(sound); });
  ASSERT_TRUE(devices.WaitForWritten(1));
  // The whole 2000-byte sound goes out as one block in the sound's own 16000 Hz format.
  EXPECT_EQ(devices.written, std::vector<DWORD>{ 2000 });
  EXPECT_EQ(devices.Current()->format.nSamplesPerSec, 16000u);
  devices.FinishBlock();
  ASSERT_TRUE(player.get());

  // After playing, the channel's 8000 Hz format and its 320 × 3 blocks are back.
  EXPECT_EQ(channel.GetSampleRate(), 8000u);
  PINDEX size;
  PINDEX count;
  channel.GetBuffers(size, count);
  EXPECT_EQ(size, 320);
  EXPECT_EQ(count, 3);

  // Writing afterwards never touches the sound's own bytes.
  const std::vector<BYTE> data(2000, 0x5A);
  ASSERT_TRUE(channel.Write(data.data(), 320));
  EXPECT_EQ(sound[0], 0);
}

TEST_F(WaveChannelTest, SoundOfAnotherEncodingNeedsItsDescription)
{
  OpenSmallRing(PSoundChannel::Playing);
  PSoundData sound;
  sound.SetEncoding(7, PBYTEArray());  // mu-law
  sound.SetSize(160);
  // An encoding other than PCM with an empty description cannot be played: nothing is written and
  // ErrNotFound is reported.
  EXPECT_FALSE(channel.PlaySound(sound));
  EXPECT_EQ(channel.GetErrorCode(PChannel::GeneralGroup), PChannel::ErrNotFound);
  EXPECT_TRUE(devices.written.empty());
  EXPECT_EQ(channel.GetSampleRate(), 8000u);  // the channel's own format is back
}

TEST_F(WaveChannelTest, PlaysAFileInItsOwnFormat)
{
  ScratchDirectory directory;
  PWaveFormat format;
  format.SetFormat(1, 11025, 16);
  {
    PMmioFile file;
    const std::vector<BYTE> samples(700, 0x10);
    ASSERT_TRUE(file.CreateWaveFile(directory.File("play.wav"), format, 700));
    ASSERT_TRUE(file.Write(samples.data(), 700));
  }
  OpenSmallRing(PSoundChannel::Playing);

  auto player = std::async(std::launch::async, [&] { return channel.PlayFile(directory.File("play.wav")); });
  ASSERT_TRUE(devices.WaitForWritten(3));
  EXPECT_EQ(devices.Current()->format.nSamplesPerSec, 11025u);
  for (int block = 0; block < 3; ++block)
    devices.FinishBlock();
  ASSERT_TRUE(player.get());
  // The 700-byte file goes out as 320 + 320 + 60 in blocks of the channel's size, at the file's
  // own rate of 11025 Hz.
  EXPECT_EQ(devices.written, (std::vector<DWORD>{ 320, 320, 60 }));
  EXPECT_EQ(channel.GetSampleRate(), 8000u);

  // A file that cannot be opened gives ErrNotOpen in the write group.
  EXPECT_FALSE(channel.PlayFile(directory.File("missing.wav")));
  EXPECT_EQ(channel.GetErrorCode(PChannel::WriteGroup), PChannel::ErrNotOpen);
}

TEST_F(WaveChannelTest, RecordsWholeSoundsAndFiles)
{
  OpenSmallRing(PSoundChannel::Recording);
  auto recorder = std::async(std::launch::async, [&] {
    PSoundData sound;
    return channel.RecordSound(sound) ? sound.GetSize() : -1;
  });
  ASSERT_TRUE(devices.WaitForQueued(3));
  const std::vector<BYTE> audio(320, 0x44);
  for (int block = 0; block < 3; ++block)
    devices.Record(audio.data(), block == 2 ? 100 : 320);
  // RecordSound stops after the short block: 320 + 320 + 100 = 740 bytes.
  EXPECT_EQ(recorder.get(), 740);

  // The blocks are still full: a file of the same audio.
  ScratchDirectory directory;
  // The file is recorded from the blocks already filled, with the same 740 bytes of data at 8000
  // Hz.
  ASSERT_TRUE(channel.RecordFile(directory.File("recorded.wav")));
  PMmioFile file;
  PWaveFormat format;
  DWORD dataSize;
  ASSERT_TRUE(file.OpenWaveFile(directory.File("recorded.wav"), format, dataSize));
  EXPECT_EQ(dataSize, 740u);
  EXPECT_EQ(format.GetSampleRate(), 8000u);
}

} // namespace
