// One block of audio bytes with the wave header that queues it on a wave
// output or input device.
#pragma once

#include "pbase/audio/wavefunctions.h"
#include "pbase/core/array.h"

class PWaveBuffer : public PBYTEArray
{
  PCLASSINFO(PWaveBuffer, PBYTEArray)

  public:
    // A free block (done, prepared for no device) of size bytes.
    PWaveBuffer(const WaveFunctions & functions, PINDEX size);
    PWaveBuffer(const PWaveBuffer &) = delete;
    PWaveBuffer & operator=(const PWaveBuffer &) = delete;
    ~PWaveBuffer() override;

    // Shares the bytes of the array (a sound played in one block).
    void ShareBytes(const PBYTEArray & bytes);

    // Prepares the header for count bytes (cut to the block's size, which
    // count then gives back) on the output device.
    MMRESULT PrepareForPlaying(HWAVEOUT device, PINDEX & count);

    // Prepares the header for the whole block on the input device.
    MMRESULT PrepareForRecording(HWAVEIN device);

    // Unprepares the header from its device. A block still playing answers
    // WAVERR_STILLPLAYING and stays prepared; otherwise the block is free
    // again (done) and the last result is answered.
    MMRESULT Release();

    bool IsDone() const { return (header.dwFlags & WHDR_DONE) != 0; }
    DWORD GetBytesRecorded() const { return header.dwBytesRecorded; }
    WAVEHDR & GetHeader() { return header; }

  private:
    // Releases the block and points a zeroed header at its first count bytes.
    void PrepareCommon(PINDEX count);

    const WaveFunctions & functions;
    HWAVEOUT outputDevice;
    HWAVEIN inputDevice;
    WAVEHDR header;
};
