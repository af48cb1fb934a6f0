// RIFF WAVE files through the Windows multimedia file functions, for playing
// and recording whole files.
#pragma once

#include "pbase/audio/waveformat.h"
#include "pbase/core/string/pstring.h"

class PMmioFile
{
  public:
    PMmioFile();
    PMmioFile(const PMmioFile &) = delete;
    PMmioFile & operator=(const PMmioFile &) = delete;
    ~PMmioFile();

    // Open, Ascend, Descend and CreateChunk store the platform's result as
    // the last error; Read and Write leave it.
    bool Open(const PString & path, DWORD flags);
    void Close();
    bool Ascend(MMCKINFO & chunk);
    bool Descend(UINT flags, MMCKINFO & chunk, const MMCKINFO * parent = nullptr);
    bool CreateChunk(MMCKINFO & chunk, UINT flags);
    // True when all count bytes moved.
    bool Read(void * data, PINDEX count);
    bool Write(const void * data, PINDEX count);

    // Opens a WAVE file for reading and leaves it at the first sample. An
    // empty data chunk fails with last error 11; a format chunk larger than
    // the file fails without allocating it.
    bool OpenWaveFile(const PString & path, PWaveFormat & format, DWORD & dataSize);

    // Creates a WAVE file whose chunk sizes are written at once: the caller
    // must then write exactly dataSize bytes.
    bool CreateWaveFile(const PString & path, const PWaveFormat & format, DWORD dataSize);

    DWORD GetLastError() const { return lastError; }

  private:
    // Bytes from the current position to the end of the file; the position
    // stays. 0 when it cannot be told.
    LONG BytesLeft() const;

    HMMIO file;
    DWORD lastError;
};
