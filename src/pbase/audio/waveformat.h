// One wave format description in the platform's WAVEFORMATEX layout, as both
// sound drivers keep their format.
#pragma once

#include "pbase/core/object.h"

#include "pbase/audio/winmm.h"

class PWaveFormat : public PObject
{
  PCLASSINFO(PWaveFormat, PObject)

  public:
    // Empty: no description.
    PWaveFormat();
    PWaveFormat(const PWaveFormat & format);
    PWaveFormat & operator=(const PWaveFormat & format);
    ~PWaveFormat() override;

    // "<null>" when empty; else tag, channels, samples per second, bytes per
    // second, block alignment and bits, then each extra byte in hexadecimal,
    // all separated by ','.
    void PrintOn(std::ostream & strm) const override;

    // An 18-byte PCM description.
    void SetFormat(unsigned numChannels, unsigned sampleRate, unsigned bitsPerSample);

    // A copy of a description of size bytes, as read from a file or a sound.
    // Its extra size is kept within the bytes given, so that nobody reading
    // the description runs past them.
    void SetFormat(const void * data, PINDEX size);

    // Frees the description; for a size above 0 allocates max(size, 18)
    // zeroed bytes, the extra size covering what lies beyond 18. False when
    // no description is left.
    bool SetSize(PINDEX size);

    // The size asked for (may be below 18).
    PINDEX GetSize() const { return size; }

    // The description, or null when empty.
    const WAVEFORMATEX * GetPointer() const { return format; }
    WAVEFORMATEX * GetPointer() { return format; }

    // 0 when empty.
    unsigned GetChannels() const { return format != nullptr ? format->nChannels : 0; }
    unsigned GetSampleRate() const { return format != nullptr ? format->nSamplesPerSec : 0; }
    unsigned GetSampleSize() const { return format != nullptr ? format->wBitsPerSample : 0; }
    unsigned GetBytesPerSecond() const { return format != nullptr ? format->nAvgBytesPerSec : 0; }
    unsigned GetBlockAlign() const { return format != nullptr ? format->nBlockAlign : 0; }

  private:
    PINDEX size;
    WAVEFORMATEX * format;
};
