/*
 * Owns one heap copy of a WAVEFORMATEX of at least 18 bytes. Its extra size never exceeds what was
 * allocated past the fixed part, so PrintOn and other readers of the extra bytes stay inside the
 * copy. Every setter goes through SetSize, which frees the old copy before allocating the new one.
 */
#include "pbase/audio/waveformat.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <ostream>

namespace {

// The fixed part of WAVEFORMATEX up to and including the extra size.
constexpr PINDEX BaseSize = 18;

} // namespace


PWaveFormat::PWaveFormat()
  : size(0)
  , format(nullptr)
{
}


PWaveFormat::PWaveFormat(const PWaveFormat & other)
  : size(0)
  , format(nullptr)
{
  *this = other;
}


PWaveFormat & PWaveFormat::operator=(const PWaveFormat & other)
{
  if (this != &other) {
    if (other.format == nullptr)
      SetSize(0);
    else
      SetFormat(other.format, other.size);
  }
  return *this;
}


PWaveFormat::~PWaveFormat()
{
  SetSize(0);
}


void PWaveFormat::PrintOn(std::ostream & strm) const
{
  if (format == nullptr) {
    strm << "<null>";
    return;
  }

  strm << format->wFormatTag << ',' << format->nChannels << ',' << format->nSamplesPerSec << ','
       << format->nAvgBytesPerSec << ',' << format->nBlockAlign << ',' << format->wBitsPerSample;
  if (format->cbSize != 0) {
    const BYTE * extra = reinterpret_cast<const BYTE *>(format) + BaseSize;
    strm << std::hex << std::setfill('0');
    for (unsigned i = 0; i < format->cbSize; ++i)
      strm << ',' << std::setw(2) << static_cast<unsigned>(extra[i]);
    strm << std::dec << std::setfill(' ');
  }
}


void PWaveFormat::SetFormat(unsigned numChannels, unsigned sampleRate, unsigned bitsPerSample)
{
  SetSize(BaseSize);
  format->wFormatTag = WAVE_FORMAT_PCM;
  format->nChannels = static_cast<WORD>(numChannels);
  format->nSamplesPerSec = sampleRate;
  format->wBitsPerSample = static_cast<WORD>(bitsPerSample);
  // Block alignment is bytes per frame: 2 channels of 16 bits give 4, and at 44100 samples per
  // second that makes 176400 bytes per second.
  format->nBlockAlign = static_cast<WORD>(bitsPerSample * numChannels / 8);
  format->nAvgBytesPerSec = format->nBlockAlign * sampleRate;
  format->cbSize = 0;
}


void PWaveFormat::SetFormat(const void * data, PINDEX dataSize)
{
  if (!SetSize(dataSize))
    return;
  // The copy may overwrite the extra size that SetSize stored; the next line holds it to the bytes
  // allocated past 18.
  std::memcpy(format, data, dataSize);
  const PINDEX allocated = std::max(dataSize, BaseSize);
  // Example: 20 bytes that claim 22 extra bytes keep only 2.
  format->cbSize = static_cast<WORD>(std::min<PINDEX>(format->cbSize, allocated - BaseSize));
}


bool PWaveFormat::SetSize(PINDEX newSize)
{
  // Any previous description is freed first, even when the new size is 0.
  delete[] reinterpret_cast<BYTE *>(format);
  format = nullptr;
  size = newSize;
  if (newSize <= 0)
    return false;

  const PINDEX allocated = std::max(newSize, BaseSize);
  format = reinterpret_cast<WAVEFORMATEX *>(new BYTE[allocated]());
  format->cbSize = static_cast<WORD>(allocated - BaseSize);
  return true;
}
