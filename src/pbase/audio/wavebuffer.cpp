/*
 * Holds one audio block together with the WAVEHDR that points at its bytes, so that the block can
 * be prepared on an output or input device through the WaveFunctions table. Preparing always
 * releases first. Release clears the remembered device only once the device gives the header back,
 * so a block that is still playing stays tied to that device.
 */
#include "pbase/audio/wavebuffer.h"

#include <cstring>

PWaveBuffer::PWaveBuffer(const WaveFunctions & waveFunctions, PINDEX size)
  : PBYTEArray(size)
  , functions(waveFunctions)
  , outputDevice(nullptr)
  , inputDevice(nullptr)
  , header()
{
  // A fresh block counts as done, so IsDone reports it free before any use.
  header.dwFlags = WHDR_DONE;
}


PWaveBuffer::~PWaveBuffer()
{
  Release();
}


void PWaveBuffer::ShareBytes(const PBYTEArray & bytes)
{
  Release();
  AssignContents(bytes);
}


void PWaveBuffer::PrepareCommon(PINDEX count)
{
  Release();
  std::memset(&header, 0, sizeof(header));
  header.lpData = theArray;
  header.dwBufferLength = static_cast<DWORD>(count);
  // Zeroing the header also clears WHDR_DONE until the device marks the block finished. dwUser
  // lets a header lead back to its block.
  header.dwUser = reinterpret_cast<DWORD_PTR>(this);
}


MMRESULT PWaveBuffer::PrepareForPlaying(HWAVEOUT device, PINDEX & count)
{
  if (count > GetSize())
    count = GetSize();
  PrepareCommon(count);
  outputDevice = device;
  return functions.OutPrepareHeader(outputDevice, header);
}


MMRESULT PWaveBuffer::PrepareForRecording(HWAVEIN device)
{
  MakeUnique();  // a recorded sound may still share these bytes
  PrepareCommon(GetSize());
  inputDevice = device;
  return functions.InPrepareHeader(inputDevice, header);
}


MMRESULT PWaveBuffer::Release()
{
  MMRESULT result = MMSYSERR_NOERROR;
  if (outputDevice != nullptr) {
    result = functions.OutUnprepareHeader(outputDevice, header);
    if (result == WAVERR_STILLPLAYING)
      return result;
    outputDevice = nullptr;
  }
  if (inputDevice != nullptr) {
    result = functions.InUnprepareHeader(inputDevice, header);
    if (result == WAVERR_STILLPLAYING)
      return result;
    inputDevice = nullptr;
  }
  header.dwFlags |= WHDR_DONE;
  return result;
}
