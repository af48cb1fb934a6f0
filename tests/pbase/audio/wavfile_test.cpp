/*
 * Tests PWAVFile by writing files and checking their header bytes, by reading files built by hand,
 * including damaged ones, and by exchanging files with sox run on the host. A format handler,
 * chosen by tag or by name before opening or found from the file's tag, decides the header layout
 * and how data is read and written; positions and lengths count bytes from the first data byte.
 * Closing a written file updates its lengths, so blocks that must see finished files close them
 * first.
 */
#include "pbase/audio/pwavfile.h"

#include "pbase/audio/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

// Reads a 32-bit value stored at offset, copying its bytes in the host's order.
std::uint32_t Number32(const std::string & bytes, size_t offset)
{
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

std::uint16_t Number16(const std::string & bytes, size_t offset)
{
  std::uint16_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 2);
  return value;
}

// The value's bytes as they lie in memory, for building headers by hand.
std::string Le32(std::uint32_t value)
{
  return std::string(reinterpret_cast<const char *>(&value), 4);
}

std::string Le16(std::uint16_t value)
{
  return std::string(reinterpret_cast<const char *>(&value), 2);
}

// A mono 8000 Hz 16-bit file with the chunks given between "fmt " and "data".
std::string PcmFile(const std::string & chunksBeforeData, const std::string & data,
                    std::uint32_t dataLength, const std::string & after = std::string())
{
  // A 16-byte PCM "fmt " chunk: tag 1, one channel, 8000 Hz, 16000 bytes per second, 2-byte
  // blocks, 16 bits.
  std::string fmt = "fmt " + Le32(16) + Le16(1) + Le16(1) + Le32(8000) + Le32(16000) + Le16(2) + Le16(16);
  // The data length is passed apart from the data so that tests can write a length that does not
  // match the bytes.
  std::string body = "WAVE" + fmt + chunksBeforeData + "data" + Le32(dataLength) + data + after;
  // The RIFF length counts everything after its own 8 bytes.
  return "RIFF" + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::vector<short> Samples(size_t count, int seed)
{
  std::vector<short> samples(count);
  for (size_t i = 0; i < count; ++i)
    samples[i] = static_cast<short>((i * 7919 + seed * 104729) % 65536 - 32768);
  return samples;
}

std::vector<short> ReadAll(PWAVFile & file)
{
  std::vector<short> samples;
  short buffer[500];
  // Reads 1000 bytes at a time until Read fails, keeping only the bytes each read actually
  // returned.
  while (file.Read(buffer, sizeof(buffer)))
    samples.insert(samples.end(), buffer, buffer + file.GetLastReadCount() / 2);
  return samples;
}

std::vector<short> AsSamples(const std::string & raw)
{
  // An odd trailing byte is dropped.
  std::vector<short> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}


class WavFileTest : public ::testing::Test
{
  protected:
    ScratchDirectory directory;
};


TEST_F(WavFileTest, NewPcmFileGetsA44ByteHeader)
{
  {
    PWAVFile file(PWAVFile::fmt_PCM);
    ASSERT_TRUE(file.Open(directory.File("new.wav"), PFile::WriteOnly));
    EXPECT_EQ(file.GetPosition(), 0);
    const std::vector<BYTE> audio(16000, 0x21);
    ASSERT_TRUE(file.Write(audio.data(), 16000));
    ASSERT_TRUE(file.Close());
  }
  const std::string bytes = directory.Contents("new.wav");
  ASSERT_EQ(bytes.size(), 44 + 16000u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The RIFF length is 16000 data bytes plus the 36 header bytes after the first 8.
  EXPECT_EQ(Number32(bytes, 4), 16036u);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Number32(bytes, 16), 16u);
  EXPECT_EQ(Number16(bytes, 20), 1);
  EXPECT_EQ(Number16(bytes, 22), 1);
  EXPECT_EQ(Number32(bytes, 24), 8000u);
  EXPECT_EQ(Number32(bytes, 28), 16000u);
  EXPECT_EQ(Number16(bytes, 32), 2);
  EXPECT_EQ(Number16(bytes, 34), 16);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(Number32(bytes, 40), 16000u);
}

TEST_F(WavFileTest, FileLeftWithoutItsHeaderUpdateStillReads)
{
  // Written, but never closed: the header keeps its placeholder lengths.
  PWAVFile writer(PWAVFile::fmt_PCM);
  ASSERT_TRUE(writer.Open(directory.File("unfinished.wav"), PFile::WriteOnly));
  const std::vector<short> samples = Samples(400, 1);
  ASSERT_TRUE(writer.Write(samples.data(), 800));
  // PFile::Close closes the file without the header update that PWAVFile::Close makes.
  writer.PFile::Close();
  const std::string bytes = directory.Contents("unfinished.wav");
  EXPECT_EQ(Number32(bytes, 4), 2147483623u);
  EXPECT_EQ(Number32(bytes, 40), 2147483631u);

  PWAVFile reader;
  ASSERT_TRUE(reader.Open(directory.File("unfinished.wav"), PFile::ReadOnly));
  EXPECT_EQ(reader.GetChannels(), 1u);
  // The reader still gets exactly the 400 samples written, despite the lengths left in the header.
  EXPECT_EQ(ReadAll(reader), samples);
}

TEST_F(WavFileTest, NewG7231FileHasItsFactChunk)
{
  {
    PWAVFile file(PWAVFile::fmt_VivoG7231);
    ASSERT_TRUE(file.Open(directory.File("g7231.wav"), PFile::WriteOnly));
  }
  const std::string bytes = directory.Contents("g7231.wav");
  ASSERT_EQ(bytes.size(), 60u);
  // The file is 60 bytes with no data: a 20-byte format chunk and a 4-byte FACT chunk, and 52 = 60
  // − 8.
  EXPECT_EQ(Number32(bytes, 4), 52u);
  EXPECT_EQ(Number32(bytes, 16), 20u);
  EXPECT_EQ(Number16(bytes, 20), 0x111);
  EXPECT_EQ(Number32(bytes, 28), 800u);
  EXPECT_EQ(Number16(bytes, 32), 24);
  EXPECT_EQ(Number16(bytes, 34), 0);
  EXPECT_EQ(Number16(bytes, 36), 1);
  EXPECT_EQ(Number16(bytes, 38), 480);
  EXPECT_EQ(bytes.substr(40, 4), "FACT");
  EXPECT_EQ(Number32(bytes, 44), 4u);
  EXPECT_EQ(Number32(bytes, 48), 0u);
  EXPECT_EQ(bytes.substr(52, 4), "data");
  EXPECT_EQ(Number32(bytes, 56), 0u);
}

TEST_F(WavFileTest, G7231FramesTravelInSlots)
{
  BYTE frames[24 + 20 + 4 + 1];
  for (size_t i = 0; i < sizeof(frames); ++i)
    frames[i] = static_cast<BYTE>(0x40 + i);
  frames[0] = 0x00;       // 6.3 kbit/s: 24 bytes
  frames[24] = 0x01;      // 5.3 kbit/s: 20 bytes
  frames[44] = 0x02;      // silence description: 4 bytes
  frames[48] = 0x03;      // not transmitted: 1 byte
  {
    PWAVFile file(PWAVFile::fmt_MSG7231);
    ASSERT_TRUE(file.Open(directory.File("frames.wav"), PFile::WriteOnly));
    ASSERT_TRUE(file.Write(frames, sizeof(frames)));
    // Each frame taken counts as one 24-byte slot, whether or not it is written.
    EXPECT_EQ(file.GetLastWriteCount(), 4 * 24);  // the handler counts a slot per frame taken
  }
  const std::string bytes = directory.Contents("frames.wav");
  // The 24-byte and 20-byte frames each fill a 24-byte slot, and the second slot starts at 60 +
  // 24.
  ASSERT_EQ(bytes.size(), 60 + 48u);  // two slots; silence frames are dropped
  EXPECT_EQ(Number16(bytes, 20), 0x42);
  EXPECT_EQ(bytes.substr(60 + 24, 20), std::string(reinterpret_cast<char *>(frames) + 24, 20));

  // A 20-byte frame, a 4-byte frame and a 24-byte frame, read 40 bytes at once.
  std::string slots(72, '\0');
  slots[0] = 0x01;
  slots[20] = 0x7A;
  slots[24] = 0x02;
  slots[48] = 0x00;
  for (int i = 1; i < 24; ++i)
    slots[48 + i] = static_cast<char>(i);
  // The written header up to the data tag is reused, followed by a new 72-byte length for three
  // slots.
  std::string header = bytes.substr(0, 56);
  directory.Write("read.wav", header + Le32(72) + slots);
  PWAVFile reader;
  ASSERT_TRUE(reader.Open(directory.File("read.wav"), PFile::ReadOnly));
  EXPECT_EQ(reader.GetFormatTag(), 0x42u);
  char buffer[40];
  ASSERT_TRUE(reader.Read(buffer, 40));
  EXPECT_EQ(reader.GetLastReadCount(), 40);
  EXPECT_EQ(std::string(buffer, 20), slots.substr(0, 20));
  // The 4-byte frame in the second slot adds nothing to the buffer, so the second 20 bytes come
  // from the third slot.
  EXPECT_EQ(std::string(buffer + 20, 20), slots.substr(48, 20));
}

TEST_F(WavFileTest, ChunksBeforeTheDataAreSkippedWithTheirPadByte)
{
  const std::vector<short> samples = Samples(100, 2);
  const std::string data(reinterpret_cast<const char *>(samples.data()), 200);
  directory.Write("list.wav", PcmFile("LIST" + Le32(6) + "abcdef", data, 200));
  // The "note" chunk has an odd length of 3 and is followed by a pad byte that must be skipped to
  // reach "data".
  directory.Write("odd.wav", PcmFile("note" + Le32(3) + "abc" + std::string(1, '\0'), data, 200));

  for (const char * name : { "list.wav", "odd.wav" }) {
    PWAVFile file;
    ASSERT_TRUE(file.Open(directory.File(name), PFile::ReadOnly)) << name;
    EXPECT_EQ(file.GetSampleRate(), 8000u) << name;
    EXPECT_EQ(file.GetPosition(), 0) << name;
    EXPECT_EQ(ReadAll(file), samples) << name;
  }
}

TEST_F(WavFileTest, ReadingStopsAtTheEndOfTheDataChunk)
{
  const std::vector<short> samples = Samples(50, 3);
  directory.Write("trailing.wav",
                  PcmFile("", std::string(reinterpret_cast<const char *>(samples.data()), 100), 100, "LIST1234tail"));
  PWAVFile file;
  ASSERT_TRUE(file.Open(directory.File("trailing.wav"), PFile::ReadOnly));
  EXPECT_EQ(ReadAll(file), samples);
  char more[4];
  // The LIST chunk after the data is not read as samples.
  EXPECT_FALSE(file.Read(more, 4));

  // Positions count from the first sample.
  ASSERT_TRUE(file.SetPosition(20));
  EXPECT_EQ(file.GetPosition(), 20);
  short sample;
  ASSERT_TRUE(file.Read(&sample, 2));
  EXPECT_EQ(sample, samples[10]);
}

TEST_F(WavFileTest, DamagedHeadersOpenButAreNotValid)
{
  const std::string pcm = PcmFile("", std::string(8, '\x10'), 8);
  struct Case
  {
    const char * what;
    std::string bytes;
  };
  const Case cases[] = {
    { "not RIFF", "JUNK" + pcm.substr(4) },
    { "not WAVE", pcm.substr(0, 8) + "AVI " + pcm.substr(12) },
    { "not fmt", pcm.substr(0, 12) + "fnt " + pcm.substr(16) },
    { "cut short", pcm.substr(0, 30) },
    { "fmt beyond the file", pcm.substr(0, 16) + Le32(0xFFFFFFF0) + pcm.substr(20) },
    { "fmt too short", pcm.substr(0, 16) + Le32(12) + pcm.substr(20) },
    { "chunk beyond the file", PcmFile("big " + Le32(0x7FFFFFF0), "", 0) },
    { "no data chunk", pcm.substr(0, 36) },
  };
  for (const Case & c : cases) {
    directory.Write("damaged.wav", c.bytes);
    PWAVFile file(PWAVFile::fmt_PCM);
    // With the PCM handler chosen, a damaged file still opens but reports no channels, no data and
    // no format text.
    ASSERT_TRUE(file.Open(directory.File("damaged.wav"), PFile::ReadOnly)) << c.what;
    EXPECT_EQ(file.GetChannels(), 0u) << c.what;
    EXPECT_EQ(file.GetDataLength(), 0) << c.what;
    EXPECT_TRUE(file.GetFormatText().IsEmpty()) << c.what;
  }

  // Without a handler chosen first, such a file does not open.
  directory.Write("damaged.wav", cases[0].bytes);
  PWAVFile file;
  EXPECT_FALSE(file.Open(directory.File("damaged.wav"), PFile::ReadOnly));
}

TEST_F(WavFileTest, DataLengthBeyondTheFileMeansTheRestOfIt)
{
  const std::vector<short> samples = Samples(30, 4);
  directory.Write("long.wav", PcmFile("", std::string(reinterpret_cast<const char *>(samples.data()), 60), 0xFFFFFFFF));
  PWAVFile file;
  ASSERT_TRUE(file.Open(directory.File("long.wav"), PFile::ReadOnly));
  // A data length larger than the file is cut to the 60 bytes actually present.
  EXPECT_EQ(ReadAll(file), samples);
  EXPECT_EQ(file.GetDataLength(), 60);
}

TEST_F(WavFileTest, HandlersByTagAndByName)
{
  const struct { unsigned tag; const char * text; } byTag[] = {
    { PWAVFile::fmt_PCM, "1" }, { PWAVFile::fmt_PCMStereo, "1" },
    { PWAVFile::fmt_VivoG7231, "273" }, { PWAVFile::fmt_MSG7231, "66" },
  };
  for (const auto & c : byTag) {
    PWAVFile file(c.tag);
    ASSERT_TRUE(file.Open(directory.File("tagged.wav"), PFile::WriteOnly)) << c.tag;
    // The format text is the tag in decimal, so both PCM handlers give "1".
    EXPECT_EQ(file.GetFormatText(), c.text);
  }

  std::unique_ptr<PWAVFileFormat> pcm(PWAVFileFormatByFormatFactory::CreateInstance("pcm-16"));
  ASSERT_NE(pcm, nullptr);
  EXPECT_EQ(pcm->Description(), "PCM");
  std::unique_ptr<PWAVFileFormat> vivo(PWAVFileFormatByFormatFactory::CreateInstance("G.723.1"));
  ASSERT_NE(vivo, nullptr);
  EXPECT_EQ(vivo->Description(), "G.723.1 Vivo");
  std::unique_ptr<PWAVFileFormat> ms(PWAVFileFormatByIDFactory::CreateInstance(0x42));
  EXPECT_EQ(ms->Description(), "G.723.1 MS");
  EXPECT_EQ(PWAVFileFormatByIDFactory::CreateInstance(7), nullptr);

  // A name chooses the stereo handler, which writes PCM with two channels.
  PWAVFile file;
  ASSERT_TRUE(file.SetFormatName("PCM-16-Stereo"));
  ASSERT_TRUE(file.Open(directory.File("named.wav"), PFile::WriteOnly));
  EXPECT_EQ(file.GetFormatTag(), 1u);
  EXPECT_EQ(file.GetChannels(), 2u);
  // The handler cannot be changed while the file is open.
  EXPECT_FALSE(file.SetFormatTag(PWAVFile::fmt_PCM));  // not while open
  EXPECT_FALSE(file.SetFormatName("PCM-16"));
}

TEST_F(WavFileTest, SettersKeepFullWidthValues)
{
  {
    PWAVFile file(PWAVFile::fmt_PCMStereo);
    ASSERT_TRUE(file.Open(directory.File("wide.wav"), PFile::WriteOnly));
    file.SetSampleRate(96000);
    // Values above 65535 are kept whole in the 32-bit header fields.
    file.SetBytesPerSecond(384000);
    EXPECT_EQ(file.GetSampleRate(), 96000u);
    EXPECT_EQ(file.GetBytesPerSecond(), 384000u);
  }
  {
    PWAVFile file(PWAVFile::fmt_PCM);
    ASSERT_TRUE(file.Open(directory.File("mono.wav"), PFile::WriteOnly));
    file.SetChannels(2);
    file.SetSampleRate(44100);
  }
  const std::string wide = directory.Contents("wide.wav");
  EXPECT_EQ(Number32(wide, 24), 96000u);
  EXPECT_EQ(Number32(wide, 28), 384000u);
  const std::string mono = directory.Contents("mono.wav");
  EXPECT_EQ(Number16(mono, 22), 2);
  EXPECT_EQ(Number32(mono, 24), 44100u);
  // With the PCM handler, bytes per second and block alignment follow from 44100 × 2 channels × 2
  // bytes.
  EXPECT_EQ(Number32(mono, 28), 176400u);  // the PCM handler derives it
  EXPECT_EQ(Number16(mono, 32), 4);
}


// sox, the host's sound tool, as the other side.

class SoxExchangeTest : public WavFileTest
{
  protected:
    // Runs a sox command line in the test's directory.
    void Sox(const std::string & command)
    {
      // RunOnHost returns 0 when the command line succeeds.
      ASSERT_EQ(directory.RunOnHost(command), 0) << command;
    }

    // What sox says of a file: channels, rate, bits and samples per channel.
    std::vector<long> SoxInfo(const std::string & name)
    {
      // The four sox queries each print one number; they are collected in order as channels, rate,
      // bits and samples per channel.
      Sox("(sox --i -c " + name + "; sox --i -r " + name + "; sox --i -b " + name + "; sox --i -s " + name +
          ") > info.txt");
      std::istringstream text(directory.Contents("info.txt"));
      std::vector<long> values;
      long value;
      while (text >> value)
        values.push_back(value);
      return values;
    }

    // The samples of a file as sox decodes them.
    std::vector<short> SoxSamples(const std::string & name)
    {
      // Converts the file to raw signed 16-bit little-endian samples for comparison.
      Sox("sox " + name + " -t raw -e signed-integer -b 16 -L " + name + ".raw");
      return AsSamples(directory.Contents(name + ".raw"));
    }
};

TEST_F(SoxExchangeTest, ReadsWhatSoxWrites)
{
  Sox("sox -n -r 8000 -c 1 -b 16 -e signed-integer mono.wav synth 2 sine 1000 && "
      "sox -n -r 8000 -c 2 -b 16 -e signed-integer stereo.wav synth 2 sine 1000 && "
      "sox mono.wav -e u-law ulaw.wav");

  const struct { const char * name; unsigned channels; } files[] = { { "mono.wav", 1 }, { "stereo.wav", 2 } };
  for (const auto & f : files) {
    const std::vector<short> expected = SoxSamples(f.name);
    // Two seconds at 8000 Hz give 16000 samples per channel, interleaved for stereo.
    ASSERT_EQ(expected.size(), 16000u * f.channels);
    PWAVFile file;
    ASSERT_TRUE(file.Open(directory.File(f.name), PFile::ReadOnly)) << f.name;
    EXPECT_EQ(file.GetChannels(), f.channels);
    EXPECT_EQ(file.GetSampleRate(), 8000u);
    EXPECT_EQ(file.GetSampleSize(), 16u);
    EXPECT_EQ(file.GetDataLength(), static_cast<long>(expected.size() * 2));
    EXPECT_EQ(ReadAll(file), expected) << f.name;
  }

  // µ-law: no handler for its tag, unless one was chosen before opening;
  // its "fact" chunk lies before the data.
  PWAVFile unhandled;
  EXPECT_FALSE(unhandled.Open(directory.File("ulaw.wav"), PFile::ReadOnly));
  PWAVFile ulaw(PWAVFile::fmt_PCM);
  // With the PCM handler chosen first, the µ-law file opens and reports its own tag, its 8-bit
  // size and 16000 data bytes.
  ASSERT_TRUE(ulaw.Open(directory.File("ulaw.wav"), PFile::ReadOnly));
  EXPECT_EQ(ulaw.GetFormatTag(), 7u);
  EXPECT_EQ(ulaw.GetSampleSize(), 8u);
  EXPECT_EQ(ulaw.GetDataLength(), 16000);
}

TEST_F(SoxExchangeTest, SoxReadsWhatWeWrite)
{
  const std::vector<short> mono = Samples(8000, 5);
  const std::vector<short> stereo = Samples(4000, 6);
  {
    PWAVFile file(PWAVFile::fmt_PCM);
    ASSERT_TRUE(file.Open(directory.File("ours.wav"), PFile::WriteOnly));
    ASSERT_TRUE(file.Write(mono.data(), 16000));
    PWAVFile both(PWAVFile::fmt_PCMStereo);
    ASSERT_TRUE(both.Open(directory.File("ours2.wav"), PFile::WriteOnly));
    ASSERT_TRUE(both.Write(stereo.data(), 8000));
  }
  EXPECT_EQ(SoxInfo("ours.wav"), (std::vector<long>{ 1, 8000, 16, 8000 }));
  EXPECT_EQ(SoxSamples("ours.wav"), mono);
  // The 4000 interleaved stereo samples are 2000 per channel.
  EXPECT_EQ(SoxInfo("ours2.wav"), (std::vector<long>{ 2, 8000, 16, 2000 }));
  EXPECT_EQ(SoxSamples("ours2.wav"), stereo);

  // Appended at the end and overwritten in the middle.
  std::vector<short> expected = mono;
  const std::vector<short> more = Samples(1000, 7);
  const std::vector<short> patch = Samples(50, 8);
  {
    PWAVFile file;
    ASSERT_TRUE(file.Open(directory.File("ours.wav"), PFile::ReadWrite));
    // The write goes to the end of the data, adding 1000 samples.
    ASSERT_TRUE(file.SetPosition(0, PFile::End));
    ASSERT_TRUE(file.Write(more.data(), 2000));
    ASSERT_TRUE(file.SetPosition(200));
    ASSERT_TRUE(file.Write(patch.data(), 100));
    // The patch starts at byte 200, sample 100, and 50 samples leave the position at byte 300.
    EXPECT_EQ(file.GetPosition(), 300);
  }
  expected.insert(expected.end(), more.begin(), more.end());
  std::copy(patch.begin(), patch.end(), expected.begin() + 100);
  // The closed file's header now counts 9000 samples.
  EXPECT_EQ(SoxInfo("ours.wav"), (std::vector<long>{ 1, 8000, 16, 9000 }));
  EXPECT_EQ(SoxSamples("ours.wav"), expected);
}

} // namespace
