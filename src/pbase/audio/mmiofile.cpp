/*
 * Wraps a multimedia file handle for navigating and creating RIFF chunks, and builds the reading
 * and writing of WAVE files on top of it. OpenWaveFile descends into the WAVE form, reads the
 * format chunk into a PWaveFormat and stops inside the data chunk. CreateWaveFile writes the RIFF,
 * format and data headers with their sizes fixed up front. The object owns its handle: Open and
 * the destructor both close any earlier one first.
 */
#include "pbase/audio/mmiofile.h"

#include "pbase/core/array.h"

PMmioFile::PMmioFile()
  : file(nullptr)
  , lastError(0)
{
}


PMmioFile::~PMmioFile()
{
  Close();
}


bool PMmioFile::Open(const PString & path, DWORD flags)
{
  Close();
  MMIOINFO info = {};
  PString name = path;  // mmioOpenA takes a writable name
  file = mmioOpenA(name.GetPointer(), &info, flags);
  // The error code comes from the info record, which is where the platform reports why an open
  // failed.
  lastError = info.wErrorRet;
  return file != nullptr;
}


void PMmioFile::Close()
{
  if (file != nullptr) {
    mmioClose(file, 0);
    file = nullptr;
  }
}


bool PMmioFile::Ascend(MMCKINFO & chunk)
{
  lastError = mmioAscend(file, &chunk, 0);
  return lastError == MMSYSERR_NOERROR;
}


bool PMmioFile::Descend(UINT flags, MMCKINFO & chunk, const MMCKINFO * parent)
{
  lastError = mmioDescend(file, &chunk, parent, flags);
  return lastError == MMSYSERR_NOERROR;
}


bool PMmioFile::CreateChunk(MMCKINFO & chunk, UINT flags)
{
  lastError = mmioCreateChunk(file, &chunk, flags);
  return lastError == MMSYSERR_NOERROR;
}


bool PMmioFile::Read(void * data, PINDEX count)
{
  // A short read, such as one at the end of the file, counts as a failure.
  return mmioRead(file, static_cast<HPSTR>(data), count) == count;
}


bool PMmioFile::Write(const void * data, PINDEX count)
{
  return mmioWrite(file, static_cast<const char *>(data), count) == count;
}


LONG PMmioFile::BytesLeft() const
{
  // Seeking to the end and back gives the length without moving the reader; a negative position
  // means the seek failed.
  const LONG position = mmioSeek(file, 0, SEEK_CUR);
  const LONG end = mmioSeek(file, 0, SEEK_END);
  mmioSeek(file, position, SEEK_SET);
  return position < 0 || end < position ? 0 : end - position;
}


bool PMmioFile::OpenWaveFile(const PString & path, PWaveFormat & format, DWORD & dataSize)
{
  if (!Open(path, MMIO_READ | MMIO_ALLOCBUF))
    return false;

  MMCKINFO riff = {};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (!Descend(MMIO_FINDRIFF, riff))
    return false;

  MMCKINFO chunk = {};
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (!Descend(MMIO_FINDCHUNK, chunk, &riff))
    return false;

  // The size comes from the file: never allocate more than the file holds.
  if (chunk.cksize > static_cast<DWORD>(BytesLeft())) {
    lastError = MMIOERR_CHUNKNOTFOUND;
    return false;
  }
  PBYTEArray description(static_cast<PINDEX>(chunk.cksize));
  if (!Read(description.GetPointer(), description.GetSize()))
    return false;
  format.SetFormat(static_cast<const BYTE *>(description), description.GetSize());
  // Ascending out of the format chunk skips any of its bytes that were not read, so the search for
  // the data chunk starts inside the same RIFF form.
  if (!Ascend(chunk))
    return false;

  chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (!Descend(MMIO_FINDCHUNK, chunk, &riff))
    return false;
  if (chunk.cksize == 0) {
    lastError = MMSYSERR_INVALPARAM;  // 11: nothing to play
    return false;
  }
  dataSize = chunk.cksize;
  return true;
}


bool PMmioFile::CreateWaveFile(const PString & path, const PWaveFormat & format, DWORD dataSize)
{
  if (!Open(path, MMIO_CREATE | MMIO_WRITE))
    return false;

  MMCKINFO riff = {};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  // The RIFF size counts everything after its own header: 4 bytes of WAVE, 8 of format header, the
  // format, 8 of data header and the data. An 18-byte format with 1000 bytes of data gives 18 +
  // 1000 + 20 = 1038.
  riff.cksize = format.GetSize() + dataSize + 20;
  if (!CreateChunk(riff, MMIO_CREATERIFF))
    return false;

  MMCKINFO chunk = {};
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  chunk.cksize = format.GetSize();
  if (!CreateChunk(chunk, 0))
    return false;
  if (!Write(format.GetPointer(), format.GetSize()))
    return false;

  chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
  chunk.cksize = dataSize;
  // The data chunk is left open, so the file position is where the first sample goes.
  return CreateChunk(chunk, 0);
}
