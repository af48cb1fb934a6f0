// RIFF/WAVE sound files: a file whose header is read and checked on opening
// for reading, written on opening for writing and corrected on closing; its
// reads, writes and positions deal only with the audio data. A format handler
// chosen by the format tag or by name lays the audio bytes out.
#pragma once

#include "pbase/core/factory.h"
#include "pbase/core/file.h"

#include <cstdint>
#include <memory>

// File bytes 12 to 35: the "fmt " chunk's header and its fixed fields.
struct PWAVFileFmtChunk
{
  char tag[4];              // "fmt "
  std::uint32_t length;     // 16, or 20 with an extension
  std::uint16_t format;
  std::uint16_t numChannels;
  std::uint32_t sampleRate;
  std::uint32_t bytesPerSec;
  std::uint16_t bytesPerSample;  // block alignment
  std::uint16_t bitsPerSample;
};
static_assert(sizeof(PWAVFileFmtChunk) == 24, "the fmt image is 24 file bytes");

class PWAVFile;

// How the audio bytes of one format are laid out in a file.
class PWAVFileFormat
{
  public:
    virtual ~PWAVFileFormat() = default;

    // The tag written into new headers.
    virtual unsigned FormatTag() const = 0;
    virtual PString FormatName() const = 0;
    virtual PString Description() const = 0;

    // Sets the fields of a new header.
    virtual void FillNewHeader(PWAVFileFmtChunk & fmt, PBYTEArray & extension) = 0;
    // Recomputes fields before the header is rewritten.
    virtual void RefreshHeader(PWAVFileFmtChunk & fmt, PBYTEArray & extension);
    // Chunks between "fmt " and "data".
    virtual bool WriteChunksBeforeData(PWAVFile & file);
    virtual bool ReadChunksBeforeData(PWAVFile & file);
    // The data chunk of a file being read was reached; an open file closes.
    virtual void StartAudio();
    virtual void StopAudio();
    // The file's own bytes; length gives back what moved.
    virtual bool ReadAudio(PWAVFile & file, void * buffer, PINDEX & length);
    virtual bool WriteAudio(PWAVFile & file, const void * buffer, PINDEX & length);
};

// Handlers by format tag and by name (the name ignoring case). Every request
// makes a new handler, owned by the requester.
typedef PFactory<PWAVFileFormat, unsigned> PWAVFileFormatByIDFactory;
typedef PFactory<PWAVFileFormat, PCaselessString> PWAVFileFormatByFormatFactory;


// 16-bit PCM, mono in new files.
class PWAVFileFormatPCM : public PWAVFileFormat
{
  public:
    unsigned FormatTag() const override;
    PString FormatName() const override;
    PString Description() const override;
    void FillNewHeader(PWAVFileFmtChunk & fmt, PBYTEArray & extension) override;
    // Block alignment and bytes per second follow channels, rate and bits.
    void RefreshHeader(PWAVFileFmtChunk & fmt, PBYTEArray & extension) override;

  protected:
    // 16-bit samples at 8000 Hz.
    static void FillHeader(PWAVFileFmtChunk & fmt, unsigned channels);
};

// 16-bit PCM, stereo in new files; the header keeps the fields it is given.
class PWAVFileFormatPCMStereo : public PWAVFileFormatPCM
{
  public:
    void FillNewHeader(PWAVFileFmtChunk & fmt, PBYTEArray & extension) override;
    void RefreshHeader(PWAVFileFmtChunk & fmt, PBYTEArray & extension) override;
};

// G.723.1 frames, each in a 24-byte slot.
class PWAVFileFormatG7231 : public PWAVFileFormat
{
  public:
    unsigned FormatTag() const override;
    PString FormatName() const override;
    PString Description() const override;
    void FillNewHeader(PWAVFileFmtChunk & fmt, PBYTEArray & extension) override;
    // "FACT", length 4, value 0.
    bool WriteChunksBeforeData(PWAVFile & file) override;
    void StartAudio() override;
    // Only the real bytes of 6.3 and 5.3 kbit/s frames reach the caller.
    bool ReadAudio(PWAVFile & file, void * buffer, PINDEX & length) override;
    // 20-byte frames are padded to a slot, silence frames dropped; length
    // gives back 24 per frame taken.
    bool WriteAudio(PWAVFile & file, const void * buffer, PINDEX & length) override;

    // The real length of a frame from the low two bits of its first byte.
    static PINDEX FrameLength(BYTE first);

  protected:
    PWAVFileFormatG7231(unsigned tag, const char * variant) : tag(tag), variant(variant) { }

  private:
    enum { SlotSize = 24 };
    unsigned tag;
    const char * variant;
    BYTE cache[SlotSize];
    PINDEX cacheLength = 0;
    PINDEX cachePosition = 0;
};

class PWAVFileFormatG7231_vivo : public PWAVFileFormatG7231
{
  public:
    PWAVFileFormatG7231_vivo() : PWAVFileFormatG7231(0x111, "Vivo") { }
};

class PWAVFileFormatG7231_ms : public PWAVFileFormatG7231
{
  public:
    PWAVFileFormatG7231_ms() : PWAVFileFormatG7231(0x42, "MS") { }
};


class PWAVFile : public PFile
{
  PCLASSINFO(PWAVFile, PFile)

  public:
    enum : unsigned
    {
      fmt_PCM = 1,
      fmt_MSG7231 = 0x42,
      fmt_VivoG7231 = 0x111,
      fmt_PCMStereo = 0xFFFF,        // selects the stereo handler; files say PCM
      fmt_NoHandler = 0x10000,       // a file without a handler
      fmt_NotChosen = 0xFFFFFFFF     // the file's own tag chooses the handler
    };

    // A closed file with a handler for the tag.
    explicit PWAVFile(unsigned formatTag = fmt_NotChosen);
    ~PWAVFile() override;

    // Read-only reads the header; write-only, and read-write on an empty
    // file, write a new one. True when there is a handler, even for a header
    // that could not be read (the file is then not valid).
    bool Open(OpenMode mode = ReadWrite, int options = OptDefault) override;
    using PFile::Open;
    // Rewrites the header when it changed.
    bool Close() override;
    // Audio bytes; never beyond the data chunk.
    bool Read(void * buffer, PINDEX length) override;
    bool Write(const void * buffer, PINDEX length) override;
    // Positions count from the start of the audio data.
    bool SetPosition(long position, FilePositionOrigin origin = Start) override;
    long GetPosition() const override;

    // Only while the file is closed and was never valid.
    virtual bool SetFormatName(const PString & name);
    virtual bool SetFormatTag(unsigned tag);

    // 0 (or empty) while the file is not valid.
    virtual unsigned GetFormatTag() const;
    virtual PString GetFormatText() const;
    virtual unsigned GetChannels() const;
    virtual void SetChannels(unsigned channels);
    virtual unsigned GetSampleRate() const;
    virtual void SetSampleRate(unsigned rate);
    virtual unsigned GetSampleSize() const;
    virtual void SetSampleSize(unsigned bits);
    virtual unsigned GetBytesPerSecond() const;
    virtual void SetBytesPerSecond(unsigned bytes);
    virtual long GetDataLength();

    // The file's own bytes, for handlers: true when all count bytes moved.
    bool ReadRaw(void * buffer, PINDEX count);
    bool WriteRaw(const void * buffer, PINDEX count);

  protected:
    void ChooseHandler(unsigned tag);
    void ChooseHandler(const PString & name);
    bool ProcessHeader();
    bool GenerateHeader();
    bool UpdateHeader();
    bool ReadData(void * buffer, PINDEX length);
    bool WriteData(const void * buffer, PINDEX length);

  private:
    // Bytes from the current position to the end of the file.
    long BytesLeft() const;

    PWAVFileFmtChunk wavFmtChunk;
    PBYTEArray extendedHeader;
    bool isValidWAV;
    unsigned chosenFormat;
    std::unique_ptr<PWAVFileFormat> formatHandler;
    long lenHeader;
    long lenData;  // -1 while a new file is written
    bool headerNeedsUpdating;
};
