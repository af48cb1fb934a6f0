/*
 * Reads and writes WAVE files through PFile, using per-format handlers that factories create by
 * format tag or by name. On Open, PWAVFile parses or generates the RIFF header and records where
 * the samples start (lenHeader) and how many bytes they span (lenData). It maps positions so that
 * callers see offsets within the data. Read and Write go through the handler's ReadAudio and
 * WriteAudio, which reach the file through the raw calls; the G.723.1 handler stores each frame in
 * a fixed-size slot and hands back only the frame's own bytes. A header written with an unknown
 * length is marked for rewriting, which Close does through UpdateHeader.
 */
#include "pbase/audio/pwavfile.h"

#include "pbase/core/trace.h"

#include <algorithm>
#include <cstring>

namespace {

// A chunk header: four characters and a little-endian length.
struct ChunkHeader
{
  char tag[4];
  std::uint32_t length;
};

// Compares exactly four characters, since tags in the file are not null-terminated.
bool IsTag(const char * tag, const char * expected)
{
  return std::memcmp(tag, expected, 4) == 0;
}

// Static registration: PCM, stereo PCM and the vivo G.723.1 handler can be found both by tag and
// by name, while the other G.723.1 handler can be found only by tag.
PWAVFileFormatByIDFactory::Worker<PWAVFileFormatPCM> pcmByTag(PWAVFile::fmt_PCM);
PWAVFileFormatByFormatFactory::Worker<PWAVFileFormatPCM> pcmByName("PCM-16");
PWAVFileFormatByIDFactory::Worker<PWAVFileFormatPCMStereo> stereoByTag(PWAVFile::fmt_PCMStereo);
PWAVFileFormatByFormatFactory::Worker<PWAVFileFormatPCMStereo> stereoByName("PCM-16-Stereo");
PWAVFileFormatByIDFactory::Worker<PWAVFileFormatG7231_vivo> vivoByTag(PWAVFile::fmt_VivoG7231);
PWAVFileFormatByFormatFactory::Worker<PWAVFileFormatG7231_vivo> vivoByName("G.723.1");
PWAVFileFormatByIDFactory::Worker<PWAVFileFormatG7231_ms> msByTag(PWAVFile::fmt_MSG7231);

// The placeholder data length of a file whose header was never corrected.
constexpr long UnknownDataLength = 0x7FFFFFFF;

} // namespace


// PWAVFileFormat

void PWAVFileFormat::RefreshHeader(PWAVFileFmtChunk &, PBYTEArray &)
{
}


bool PWAVFileFormat::WriteChunksBeforeData(PWAVFile &)
{
  return true;
}


bool PWAVFileFormat::ReadChunksBeforeData(PWAVFile &)
{
  return true;
}


void PWAVFileFormat::StartAudio()
{
}


void PWAVFileFormat::StopAudio()
{
}


bool PWAVFileFormat::ReadAudio(PWAVFile & file, void * buffer, PINDEX & length)
{
  // The qualified call reads from the file itself rather than through PWAVFile::Read, which would
  // come back into the handler.
  const bool read = file.PFile::Read(buffer, length);
  // length becomes the number of bytes actually read.
  length = file.GetLastReadCount();
  return read;
}


bool PWAVFileFormat::WriteAudio(PWAVFile & file, const void * buffer, PINDEX & length)
{
  const bool written = file.PFile::Write(buffer, length);
  length = file.GetLastWriteCount();
  return written;
}


// PCM

unsigned PWAVFileFormatPCM::FormatTag() const
{
  return PWAVFile::fmt_PCM;
}


PString PWAVFileFormatPCM::FormatName() const
{
  return "PCM-16";
}


PString PWAVFileFormatPCM::Description() const
{
  return "PCM";
}


void PWAVFileFormatPCM::FillNewHeader(PWAVFileFmtChunk & fmt, PBYTEArray &)
{
  FillHeader(fmt, 1);
}


void PWAVFileFormatPCM::FillHeader(PWAVFileFmtChunk & fmt, unsigned channels)
{
  fmt.format = PWAVFile::fmt_PCM;
  fmt.numChannels = static_cast<std::uint16_t>(channels);
  fmt.sampleRate = 8000;
  fmt.bitsPerSample = 16;
  fmt.bytesPerSample = static_cast<std::uint16_t>(2 * channels);
  // 8000 Hz × 2 bytes per mono sample gives 16000 bytes a second; stereo gives 32000.
  fmt.bytesPerSec = fmt.sampleRate * fmt.bytesPerSample;
}


void PWAVFileFormatPCM::RefreshHeader(PWAVFileFmtChunk & fmt, PBYTEArray &)
{
  // Rebuilt from the header's own fields, so a file read with other settings keeps them: 16 bits ×
  // 1 channel / 8 = 2 bytes, and × 8000 Hz = 16000 bytes a second.
  fmt.bytesPerSample = static_cast<std::uint16_t>(fmt.bitsPerSample * fmt.numChannels / 8);
  fmt.bytesPerSec = fmt.sampleRate * fmt.bytesPerSample;
}


void PWAVFileFormatPCMStereo::FillNewHeader(PWAVFileFmtChunk & fmt, PBYTEArray &)
{
  FillHeader(fmt, 2);
}


// Stereo headers are written back exactly as they are.
void PWAVFileFormatPCMStereo::RefreshHeader(PWAVFileFmtChunk &, PBYTEArray &)
{
}


// G.723.1

unsigned PWAVFileFormatG7231::FormatTag() const
{
  return tag;
}


PString PWAVFileFormatG7231::FormatName() const
{
  return "G.723.1";
}


PString PWAVFileFormatG7231::Description() const
{
  // The format name, then a space and the handler's variant text.
  return FormatName().ConcatWithSpace(variant);
}


void PWAVFileFormatG7231::FillNewHeader(PWAVFileFmtChunk & fmt, PBYTEArray & extension)
{
  // 16 bytes of fields plus the 4-byte extension below.
  fmt.length = 20;
  fmt.format = static_cast<std::uint16_t>(tag);
  fmt.numChannels = 1;
  fmt.sampleRate = 8000;
  // 800 bytes a second is one 24-byte frame every 30 ms.
  fmt.bytesPerSec = 800;
  fmt.bytesPerSample = SlotSize;
  fmt.bitsPerSample = 0;
  // The value 480 goes into the last two bytes, low byte first.
  static const BYTE frameExtension[4] = { 1, 0, 480 & 0xFF, 480 >> 8 };
  extension = PBYTEArray(frameExtension, sizeof(frameExtension));
}


bool PWAVFileFormatG7231::WriteChunksBeforeData(PWAVFile & file)
{
  // A four-byte chunk holding a sample count of 0, written between the format chunk and the data
  // chunk.
  const ChunkHeader fact = { { 'F', 'A', 'C', 'T' }, 4 };
  const std::uint32_t samples = 0;
  return file.WriteRaw(&fact, sizeof(fact)) && file.WriteRaw(&samples, sizeof(samples));
}


void PWAVFileFormatG7231::StartAudio()
{
  // Discards any partly delivered frame from an earlier stream.
  cacheLength = 0;
  cachePosition = 0;
}


PINDEX PWAVFileFormatG7231::FrameLength(BYTE first)
{
  // The two low bits of a frame's first byte select its length in bytes.
  static const PINDEX lengths[4] = { 24, 20, 4, 1 };
  return lengths[first & 3];
}


bool PWAVFileFormatG7231::ReadAudio(PWAVFile & file, void * buffer, PINDEX & length)
{
  BYTE * out = static_cast<BYTE *>(buffer);
  PINDEX delivered = 0;
  while (delivered < length) {
    // A new slot is read only when the cached frame is used up; a partial frame carries over to
    // the next call.
    if (cachePosition >= cacheLength) {
      if (!file.ReadRaw(cache, SlotSize))
        break;
      const PINDEX frameLength = FrameLength(cache[0]);
      if (frameLength < 20)  // silence descriptions and untransmitted frames carry no audio
        continue;
      // Only the frame's own bytes are delivered; the rest of the slot is padding.
      cacheLength = frameLength;
      cachePosition = 0;
    }
    // With a 24-byte frame and 30 bytes asked for, the first slot gives 24 bytes and the next
    // gives 6, leaving 18 cached.
    const PINDEX count = std::min(cacheLength - cachePosition, length - delivered);
    std::memcpy(out + delivered, cache + cachePosition, count);
    cachePosition += count;
    delivered += count;
  }
  length = delivered;
  // True when at least one byte came back, so a partial read still succeeds.
  return delivered > 0;
}


bool PWAVFileFormatG7231::WriteAudio(PWAVFile & file, const void * buffer, PINDEX & length)
{
  const BYTE * in = static_cast<const BYTE *>(buffer);
  PINDEX remaining = length;
  length = 0;
  // The input is packed frames, each as long as its first byte says.
  while (remaining > 0) {
    const PINDEX frameLength = FrameLength(in[0]);
    // A frame cut off at the end of the buffer fails the write; length then holds what was counted
    // before it.
    if (remaining < frameLength)
      return false;
    // Audio frames are padded with zeros to a whole slot; shorter frames are not stored at all.
    if (frameLength >= 20) {
      BYTE slot[SlotSize] = {};
      std::memcpy(slot, in, frameLength);
      if (!file.WriteRaw(slot, SlotSize))
        return false;
    }
    in += frameLength;
    remaining -= frameLength;
    // The count grows by one slot for each frame taken from the input.
    length += SlotSize;
  }
  return true;
}


// PWAVFile

PWAVFile::PWAVFile(unsigned formatTag)
  : wavFmtChunk()
  , isValidWAV(false)
  , chosenFormat(formatTag)
  , lenHeader(0)
  , lenData(0)
  , headerNeedsUpdating(false)
{
  // The plain PCM field size, kept until a header is read or a handler fills one.
  wavFmtChunk.length = 16;
  ChooseHandler(formatTag);
}


PWAVFile::~PWAVFile()
{
  Close();
}


void PWAVFile::ChooseHandler(unsigned tag)
{
  // Any old handler is dropped first, so an unknown tag leaves none.
  formatHandler.reset();
  if (tag == fmt_NoHandler)
    return;
  // The factory gives null for a tag with no registered handler; the tag is stored in the header
  // anyway.
  formatHandler.reset(PWAVFileFormatByIDFactory::CreateInstance(tag));
  wavFmtChunk.format = static_cast<std::uint16_t>(tag);
}


void PWAVFile::ChooseHandler(const PString & name)
{
  formatHandler.reset();
  if (name.IsEmpty())
    return;
  formatHandler.reset(PWAVFileFormatByFormatFactory::CreateInstance(name));
  if (formatHandler != nullptr) {
    wavFmtChunk.format = static_cast<std::uint16_t>(formatHandler->FormatTag());
    // Remembered so that Close can build a fresh handler of this format.
    if (chosenFormat == fmt_NotChosen)
      chosenFormat = formatHandler->FormatTag();
  }
}


bool PWAVFile::SetFormatTag(unsigned tag)
{
  // The format is fixed once the file is open or a valid header has been seen.
  if (IsOpen() || isValidWAV)
    return false;
  ChooseHandler(tag);
  return true;
}


bool PWAVFile::SetFormatName(const PString & name)
{
  if (IsOpen() || isValidWAV)
    return false;
  ChooseHandler(name);
  return true;
}


bool PWAVFile::Open(OpenMode mode, int options)
{
  if (!PFile::Open(mode, options))
    return false;

  isValidWAV = false;
  lenHeader = 0;
  // There are four cases. An empty file opened for writing gets a new header of unknown length. An
  // empty read-only file stays without a valid header. A non-empty file opened for reading is
  // parsed. A non-empty write-only file has its header written over.
  if (PFile::GetLength() <= 0) {
    if (mode != ReadOnly) {
      // -1 tells GenerateHeader that the length is unknown.
      lenData = -1;
      GenerateHeader();
    }
  }
  else if (mode != WriteOnly)
    isValidWAV = ProcessHeader();
  else {
    lenData = -1;
    GenerateHeader();
  }

  // The open fails whenever no handler has been chosen, and the file is closed again.
  if (formatHandler != nullptr)
    return true;
  Close();
  return false;
}


bool PWAVFile::Close()
{
  if (!IsOpen())
    return true;

  // The final lengths are written before the handler is stopped and the file closes.
  if (headerNeedsUpdating)
    UpdateHeader();
  if (formatHandler != nullptr)
    formatHandler->StopAudio();
  formatHandler.reset();
  // A fresh handler of the chosen format replaces the used one, so its state does not carry into
  // the next open.
  if (chosenFormat != fmt_NotChosen)
    ChooseHandler(chosenFormat);
  return PFile::Close();
}


bool PWAVFile::ReadRaw(void * buffer, PINDEX count)
{
  // A short read counts as failure, so header parsing never works on a partial record.
  return PFile::Read(buffer, count) && GetLastReadCount() == count;
}


bool PWAVFile::WriteRaw(const void * buffer, PINDEX count)
{
  return PFile::Write(buffer, count);
}


long PWAVFile::BytesLeft() const
{
  const long length = PFile::GetLength();
  const long position = PFile::GetPosition();
  // 0 when the length or position is unknown, or when the position is past the end.
  return length < 0 || position < 0 || position > length ? 0 : length - position;
}


bool PWAVFile::ProcessHeader()
{
  if (!IsOpen()) {
    PTRACE(1, "WAV\tProcessHeader: Not Open");
    return false;
  }
  if (!PFile::SetPosition(0)) {
    PTRACE(1, "WAV\tProcessHeader: Cannot Set Pos");
    return false;
  }

  // Twelve bytes: the RIFF tag, the form length and the WAVE tag.
  char riff[12];
  if (!ReadRaw(riff, sizeof(riff)))
    return false;
  if (!IsTag(riff, "RIFF")) {
    PTRACE(1, "WAV\tProcessHeader: Not RIFF");
    return false;
  }
  if (!IsTag(riff + 8, "WAVE")) {
    PTRACE(1, "WAV\tProcessHeader: Not WAVE");
    return false;
  }

  if (!ReadRaw(&wavFmtChunk, sizeof(wavFmtChunk)))
    return false;
  if (!IsTag(wavFmtChunk.tag, "fmt ")) {
    PTRACE(1, "WAV\tProcessHeader: Not FMT");
    return false;
  }
  // The fields read must all lie inside the chunk, and the rest of it inside the file.
  const long fieldBytes = sizeof(wavFmtChunk) - sizeof(ChunkHeader);
  if (wavFmtChunk.length < fieldBytes || wavFmtChunk.length - fieldBytes > static_cast<std::uint32_t>(BytesLeft())) {
    PTRACE(1, "WAV\tProcessHeader: Bad FMT length " << wavFmtChunk.length);
    return false;
  }

  // A handler already chosen by tag or name takes precedence over the file's own tag.
  if (formatHandler == nullptr) {
    ChooseHandler(wavFmtChunk.format);
    if (formatHandler == nullptr) {
      // The file is closed here, and Open then finds no handler and fails as well.
      Close();
      return false;
    }
  }

  extendedHeader.SetSize(0);
  // The chunk bytes past the fields are kept as the extension: a chunk length of 20 with 16 field
  // bytes leaves 4.
  const PINDEX extensionLength = static_cast<PINDEX>(wavFmtChunk.length - fieldBytes);
  if (extensionLength > 0) {
    if (!extendedHeader.SetSize(extensionLength) || !ReadRaw(extendedHeader.GetPointer(), extensionLength))
      return false;
  }
  // An odd chunk is followed by a pad byte.
  if ((wavFmtChunk.length & 1) != 0 && !PFile::SetPosition(1, Current))
    return false;

  // The handler may consume chunks of its own here, before the search for the data chunk starts.
  if (!formatHandler->ReadChunksBeforeData(*this))
    return false;

  for (;;) {
    ChunkHeader chunk;
    if (!ReadRaw(&chunk, sizeof(chunk)))
      return false;

    if (IsTag(chunk.tag, "data")) {
      // lenHeader is the file offset of the first sample, just after the data header.
      lenHeader = PFile::GetPosition();
      // A writer that never corrected its header leaves a length beyond the file.
      lenData = static_cast<long>(std::min<std::uint32_t>(chunk.length, static_cast<std::uint32_t>(BytesLeft())));
      // StartAudio runs only once the data chunk is found, just before the first sample.
      formatHandler->StartAudio();
      return true;
    }

    // A chunk body of odd length is followed by a pad byte, so a 7-byte chunk skips 8.
    const std::uint32_t skip = chunk.length + (chunk.length & 1);
    // The first test catches a length of 0xFFFFFFFF, which wraps to 0 when the pad byte is added.
    if (skip < chunk.length || skip > static_cast<std::uint32_t>(BytesLeft()) ||
        !PFile::SetPosition(static_cast<long>(skip), Current)) {
      PTRACE(1, "WAV\tProcessHeader: Cannot set new position");
      return false;
    }
  }
}


bool PWAVFile::GenerateHeader()
{
  if (!IsOpen()) {
    PTRACE(1, "WAV\tGenerateHeader: Not Open");
    return false;
  }

  long dataLength = lenData;
  if (dataLength < 0) {
    // The placeholder is reduced by the format chunk length; headerNeedsUpdating makes Close write
    // the real lengths later.
    dataLength = UnknownDataLength - static_cast<long>(wavFmtChunk.length);
    headerNeedsUpdating = true;
  }

  if (!PFile::SetPosition(0)) {
    PTRACE(1, "WAV\tGenerateHeader: Cannot Set Pos");
    return false;
  }

  // The RIFF length counts everything after its own 8-byte header.
  const ChunkHeader riff = { { 'R', 'I', 'F', 'F' }, static_cast<std::uint32_t>(lenHeader + dataLength - 8) };
  if (!WriteRaw(&riff, sizeof(riff)) || !WriteRaw("WAVE", 4))
    return false;

  if (formatHandler == nullptr) {
    PTRACE(1, "WAV\tGenerateHeader: format handler is null!");
    return false;
  }

  std::memcpy(wavFmtChunk.tag, "fmt ", 4);
  // Reset to the plain field size; a handler with an extension sets its own length, as the G.723.1
  // handler sets 20.
  wavFmtChunk.length = 16;
  formatHandler->FillNewHeader(wavFmtChunk, extendedHeader);
  if (!WriteRaw(&wavFmtChunk, sizeof(wavFmtChunk)))
    return false;
  if (!extendedHeader.IsEmpty() && !WriteRaw(extendedHeader, extendedHeader.GetSize()))
    return false;
  if (!formatHandler->WriteChunksBeforeData(*this))
    return false;

  const ChunkHeader data = { { 'd', 'a', 't', 'a' }, static_cast<std::uint32_t>(dataLength) };
  if (!WriteRaw(&data, sizeof(data)))
    return false;

  // From here on, positions are measured from lenHeader, the first sample.
  isValidWAV = true;
  lenHeader = PFile::GetPosition();
  return true;
}


bool PWAVFile::UpdateHeader()
{
  if (!IsOpen()) {
    PTRACE(1, "WAV\tUpdateHeader: Not Open");
    return false;
  }
  if (!isValidWAV) {
    PTRACE(1, "WAV\tUpdateHeader: File not valid");
    return false;
  }

  // Everything from the first sample to the end of the file is taken as data.
  lenData = PFile::GetLength() - lenHeader;
  // This is the data-relative position; it is restored at the end through SetPosition, which adds
  // lenHeader back.
  const long position = GetPosition();

  const std::uint32_t riffLength = static_cast<std::uint32_t>(lenHeader + lenData - 8);
  // The RIFF length sits 4 bytes into the file.
  if (!PFile::SetPosition(4) || !WriteRaw(&riffLength, sizeof(riffLength)))
    return false;

  if (formatHandler == nullptr)
    return false;
  formatHandler->RefreshHeader(wavFmtChunk, extendedHeader);
  // The format chunk starts at offset 12, after the RIFF header and the WAVE tag, and its
  // extension follows it.
  if (!PFile::SetPosition(12) || !WriteRaw(&wavFmtChunk, sizeof(wavFmtChunk)))
    return false;
  if (!extendedHeader.IsEmpty() && !WriteRaw(extendedHeader, extendedHeader.GetSize()))
    return false;

  const std::uint32_t dataLength = static_cast<std::uint32_t>(lenData);
  // The data length is the last field of the data header, 4 bytes before the first sample.
  if (!PFile::SetPosition(lenHeader - 4) || !WriteRaw(&dataLength, sizeof(dataLength)))
    return false;

  SetPosition(position, Start);
  headerNeedsUpdating = false;
  return true;
}


bool PWAVFile::Read(void * buffer, PINDEX length)
{
  if (!IsOpen())
    return false;
  return ReadData(buffer, length);
}


bool PWAVFile::Write(const void * buffer, PINDEX length)
{
  if (!IsOpen())
    return false;
  headerNeedsUpdating = true;
  return WriteData(buffer, length);
}


bool PWAVFile::ReadData(void * buffer, PINDEX length)
{
  const long position = PFile::GetPosition();
  // end is the file offset just past the data; reads stop there, so chunks after the data are
  // never returned as audio.
  const long end = lenHeader + lenData;
  if (position >= end)
    return false;
  // With 1000 data bytes left and 4096 asked for, 1000 are requested.
  length = static_cast<PINDEX>(std::min<long>(length, end - position));
  if (formatHandler == nullptr)
    return PFile::Read(buffer, length);
  // The caller's count is what the handler delivered, not what the file gave.
  const bool read = formatHandler->ReadAudio(*this, buffer, length);
  lastReadCount = length;
  return read;
}


bool PWAVFile::WriteData(const void * buffer, PINDEX length)
{
  headerNeedsUpdating = true;
  if (formatHandler == nullptr)
    return PFile::Write(buffer, length);
  const bool written = formatHandler->WriteAudio(*this, buffer, length);
  lastWriteCount = length;
  return written;
}


bool PWAVFile::SetPosition(long position, FilePositionOrigin origin)
{
  // Only a position from the start lies behind the header; one from the
  // current position or the end is already a file position.
  if (isValidWAV && origin == Start)
    position += lenHeader;
  return PFile::SetPosition(position, origin);
}


long PWAVFile::GetPosition() const
{
  const long position = PFile::GetPosition();
  if (!isValidWAV)
    return position;
  // A position inside the header reads as 0.
  return position < lenHeader ? 0 : position - lenHeader;
}


long PWAVFile::GetDataLength()
{
  if (!isValidWAV)
    return 0;
  // Recomputed from the file length, so audio written since the open is counted.
  lenData = PFile::GetLength() - lenHeader;
  return lenData;
}


unsigned PWAVFile::GetFormatTag() const
{
  return isValidWAV ? wavFmtChunk.format : 0;
}


PString PWAVFile::GetFormatText() const
{
  if (!isValidWAV || formatHandler == nullptr)
    return PString();
  return PString(formatHandler->FormatTag());
}


unsigned PWAVFile::GetChannels() const
{
  return isValidWAV ? wavFmtChunk.numChannels : 0;
}


void PWAVFile::SetChannels(unsigned channels)
{
  wavFmtChunk.numChannels = static_cast<std::uint16_t>(channels);
  // The byte fields follow from the channel count and sample size: 2 channels of 16 bits give 4
  // bytes, and × 8000 Hz give 32000 bytes a second.
  wavFmtChunk.bytesPerSample = static_cast<std::uint16_t>(channels * (wavFmtChunk.bitsPerSample / 8));
  wavFmtChunk.bytesPerSec = wavFmtChunk.sampleRate * wavFmtChunk.bytesPerSample;
  headerNeedsUpdating = true;
}


unsigned PWAVFile::GetSampleRate() const
{
  return isValidWAV ? wavFmtChunk.sampleRate : 0;
}


void PWAVFile::SetSampleRate(unsigned rate)
{
  wavFmtChunk.sampleRate = rate;
  // Uses the current bytesPerSample, so the byte rate matches only if the channels and sample size
  // are set first.
  wavFmtChunk.bytesPerSec = rate * wavFmtChunk.bytesPerSample;
  headerNeedsUpdating = true;
}


unsigned PWAVFile::GetSampleSize() const
{
  return isValidWAV ? wavFmtChunk.bitsPerSample : 0;
}


void PWAVFile::SetSampleSize(unsigned bits)
{
  // The byte fields are not recomputed here; a later SetChannels or a PCM header refresh derives
  // them.
  wavFmtChunk.bitsPerSample = static_cast<std::uint16_t>(bits);
  headerNeedsUpdating = true;
}


unsigned PWAVFile::GetBytesPerSecond() const
{
  return isValidWAV ? wavFmtChunk.bytesPerSec : 0;
}


void PWAVFile::SetBytesPerSecond(unsigned bytes)
{
  wavFmtChunk.bytesPerSec = bytes;
  headerNeedsUpdating = true;
}
