/*
 * Plays and records through the platform's wave-out and wave-in functions, reached through a
 * WaveFunctions table, using a ring of PWaveBuffer blocks. A writer waits until the block at
 * bufferIndex is done, fills it and queues it to the device. A reader starts recording by queuing
 * every block, then copies from the block at bufferIndex from bufferByteOffset on, requeuing the
 * block once it is drained. The device signals one auto-reset event, bufferEvent, for each
 * finished block. bufferMutex guards the ring and both indices and is released before any wait;
 * bufferByteOffset at PMaxIndex means recording is stopped or not yet started.
 */
#include "pbase/audio/PSoundChannelWin32.h"

#include "pbase/audio/mmiofile.h"
#include "pbase/core/trace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Device names longer than this are cut by the platform.
constexpr PINDEX DeviceNameLength = 31;

// How long a wait lasts before the device is asked whether it still answers.
constexpr DWORD DeviceCheckInterval = 2000;

// The constructor builds the ring with these: three blocks of 32768 bytes each.
constexpr PINDEX DefaultBufferSize = 32768;
constexpr PINDEX DefaultBufferCount = 3;

} // namespace


PSoundChannelWin32::PSoundChannelWin32()
  : PSoundChannelWin32(WaveFunctions::System())
{
}


// bufferEvent is auto-reset and starts unsignalled, so each signal wakes one waiter once;
// bufferByteOffset at PMaxIndex marks recording as not started.
PSoundChannelWin32::PSoundChannelWin32(const WaveFunctions & waveFunctions)
  : functions(waveFunctions)
  , direction(Playing)
  , inputDevice(nullptr)
  , outputDevice(nullptr)
  , bufferEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr))
  , bufferIndex(0)
  , bufferByteOffset(PMaxIndex)
  , bytesWritten(0)
  , nextWriteReport(0)
  , bytesRead(0)
  , nextReadReport(0)
{
  // SetBuffers calls Abort, which finds no device here, so it only resets the indices and signals
  // the event before the blocks are made.
  waveFormat.SetFormat(1, 8000, 16);
  SetBuffers(DefaultBufferSize, DefaultBufferCount);
}


PSoundChannelWin32::~PSoundChannelWin32()
{
  // The event is closed last because Close's two Abort calls still signal it.
  if (outputDevice != nullptr || inputDevice != nullptr)
    Close();
  CloseHandle(bufferEvent);
}


PStringArray PSoundChannelWin32::GetDeviceNames(Direction direction)
{
  return GetDeviceNames(direction, WaveFunctions::System());
}


// Names come in device-number order, but a device whose capabilities cannot be read is skipped, so
// a name's index in the array need not equal its number. A direction that is neither Playing nor
// Recording gives an empty array.
PStringArray PSoundChannelWin32::GetDeviceNames(Direction direction, const WaveFunctions & functions)
{
  PStringArray names;
  if (direction == Playing) {
    const UINT count = functions.OutGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
      WAVEOUTCAPSA caps;
      if (functions.OutGetDevCaps(id, caps) == MMSYSERR_NOERROR)
        names.AppendString(caps.szPname);
    }
  }
  else if (direction == Recording) {
    const UINT count = functions.InGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
      WAVEINCAPSA caps;
      if (functions.InGetDevCaps(id, caps) == MMSYSERR_NOERROR)
        names.AppendString(caps.szPname);
    }
  }
  return names;
}


// "#n" picks device n by number when n is below the device count and the device reports a name;
// otherwise the whole string, "#" included, is matched as a name. For example, "#2" with three
// devices gives id 2, while "#7" is then looked up as a name. On success deviceName takes the name
// the device reports.
bool PSoundChannelWin32::GetDeviceID(const PString & device, Direction dir, unsigned & id)
{
  // The reported name of a device, or false when it cannot be asked.
  auto reportedName = [&](UINT number, PString & name) {
    if (dir == Playing) {
      WAVEOUTCAPSA caps;
      if (functions.OutGetDevCaps(number, caps) != MMSYSERR_NOERROR)
        return false;
      name = caps.szPname;
    }
    else {
      WAVEINCAPSA caps;
      if (functions.InGetDevCaps(number, caps) != MMSYSERR_NOERROR)
        return false;
      name = caps.szPname;
    }
    return true;
  };
  auto deviceCount = [&]() { return dir == Playing ? functions.OutGetNumDevs() : functions.InGetNumDevs(); };

  PString name;
  if (device[0] == '#') {
    id = device.Mid(1).AsUnsigned(10);
    if (id < deviceCount() && reportedName(id, name)) {
      deviceName = name;
      return true;
    }
  }

  // Devices may come and go while we look: ask for the count every time.
  const PString wanted = device.Left(DeviceNameLength);
  for (UINT number = 0; number < deviceCount(); ++number) {
    if (reportedName(number, name) && name.EqualsIgnoringCase(wanted)) {
      deviceName = name;
      id = number;
      return true;
    }
  }

  // Only reached when neither the number nor any name matched.
  return SetErrorValues(ErrNotFound, ERROR_FILE_NOT_FOUND | Win32ErrorMark, GeneralGroup);
}


// Any open device is closed before the lookup, so a failed lookup leaves the channel closed with
// its old format and direction.
bool PSoundChannelWin32::Open(const PString & device, Direction dir,
                              unsigned numChannels, unsigned sampleRate, unsigned bitsPerSample)
{
  if (outputDevice != nullptr || inputDevice != nullptr)
    Close();

  unsigned id;
  if (!GetDeviceID(device, dir, id))
    return false;

  waveFormat.SetFormat(numChannels, sampleRate, bitsPerSample);
  direction = dir;
  return OpenDevice(id);
}


// The ring indices are reset under the lock before the open. bufferEvent is handed to the device
// so that every finished block wakes WaitForBufferEvent and the other waits.
bool PSoundChannelWin32::OpenDevice(unsigned id)
{
  if (outputDevice != nullptr || inputDevice != nullptr)
    Close();

  PScopedLock lock(bufferMutex);
  bufferByteOffset = PMaxIndex;
  bufferIndex = 0;
  if (waveFormat.GetPointer() == nullptr)  // a sound without a format description
    return SetPlatformError(ErrNotFound, MMSYSERR_INVALPARAM, GeneralGroup);

  const MMRESULT result = direction == Recording
                            ? functions.InOpen(inputDevice, id, waveFormat.GetPointer(), bufferEvent)
                            : functions.OutOpen(outputDevice, id, waveFormat.GetPointer(), bufferEvent);
  // Both handles are cleared so Close and the destructor see nothing to close.
  if (result != MMSYSERR_NOERROR) {
    inputDevice = nullptr;
    outputDevice = nullptr;
    return SetPlatformError(ErrNotFound, result, GeneralGroup);
  }

  // os_handle keeps the device number, so SetFormat and the play methods can reopen the same
  // device in a new format.
  os_handle = static_cast<int>(id);
  bytesWritten = nextWriteReport = 0;
  bytesRead = nextReadReport = 0;
  return true;
}


bool PSoundChannelWin32::IsOpen() const
{
  return os_handle >= 0;
}


PString PSoundChannelWin32::GetName() const
{
  return deviceName;
}


// Abort stops every queued block first; OpenDevice then closes and reopens the device number in
// the kept direction with the new format.
bool PSoundChannelWin32::SetFormat(unsigned numChannels, unsigned sampleRate, unsigned bitsPerSample)
{
  Abort();
  waveFormat.SetFormat(numChannels, sampleRate, bitsPerSample);
  return OpenDevice(static_cast<unsigned>(os_handle));
}


unsigned PSoundChannelWin32::GetChannels() const
{
  return waveFormat.GetChannels();
}


unsigned PSoundChannelWin32::GetSampleRate() const
{
  return waveFormat.GetSampleRate();
}


unsigned PSoundChannelWin32::GetSampleSize() const
{
  return waveFormat.GetSampleSize();
}


// Abort runs first so that no block is queued while the ring changes size.
bool PSoundChannelWin32::SetBuffers(PINDEX size, PINDEX count)
{
  Abort();

  // Every operation on the ring needs at least one block of at least one byte.
  if (size <= 0 || count <= 0)
    return false;

  PScopedLock lock(bufferMutex);
  bufferIndex = 0;
  bufferByteOffset = PMaxIndex;
  // Existing blocks are resized in place and new slots get fresh blocks, so every block ends up
  // size bytes long.
  if (!bufferRing.SetSize(count))
    return false;
  for (PINDEX i = 0; i < count; ++i) {
    if (bufferRing.GetAt(i) == nullptr)
      bufferRing.SetAt(i, new PWaveBuffer(functions, size));
    // A block that played a sound may still share the sound's bytes.
    else if (!Block(i).SetSize(size) || !Block(i).MakeUnique())
      return false;
  }
  return true;
}


// Only block 0 is measured, since SetBuffers gives every block the same size; after PlaySound
// without waiting the ring holds one block sized to the sound.
bool PSoundChannelWin32::GetBuffers(PINDEX & size, PINDEX & count)
{
  PScopedLock lock(bufferMutex);
  count = bufferRing.GetSize();
  size = count > 0 ? Block(0).GetSize() : 0;
  return true;
}


// Waits up to DeviceCheckInterval. When the event fires, that is reported; a failed wait reports
// the last error. On a timeout the device is asked for its position: an answer gives DeviceSilent
// so the caller waits again, and no answer closes the channel and fails with ErrNotFound. Callers
// must not hold bufferMutex, because both the position query and Close take it.
PSoundChannelWin32::WaitResult PSoundChannelWin32::WaitForBufferEvent(ErrorGroup group)
{
  const DWORD waited = WaitForSingleObject(bufferEvent, DeviceCheckInterval);
  if (waited == WAIT_OBJECT_0)
    return BufferEvent;

  if (waited != WAIT_TIMEOUT) {
    SetErrorValues(ErrMiscellaneous, static_cast<int>(::GetLastError()) | Win32ErrorMark, group);
    return Failed;
  }

  // A device that still tells its position is only slow.
  MMRESULT result;
  {
    PScopedLock lock(bufferMutex);
    result = direction == Playing ? functions.OutGetPosition(outputDevice) : functions.InGetPosition(inputDevice);
  }
  if (result == MMSYSERR_NOERROR)
    return DeviceSilent;

  Close();
  SetPlatformError(ErrNotFound, result, group);
  return Failed;
}


// Splits the data over as many blocks as it needs. PrepareForPlaying sets count to the bytes this
// block takes, so 80000 bytes with 32768-byte blocks go out as 32768, 32768 and 14464.
// lastWriteCount counts only the bytes queued, also when a later block fails.
bool PSoundChannelWin32::Write(const void * data, PINDEX length)
{
  lastWriteCount = 0;
  if (outputDevice == nullptr)
    return SetErrorValues(ErrNotOpen, EBADF, WriteGroup);

  const BYTE * bytes = static_cast<const BYTE *>(data);
  MMRESULT result = MMSYSERR_NOERROR;

  bufferMutex.Wait();
  while (length > 0) {
    // Wait for a free block; the lock is never held while waiting.
    while (outputDevice != nullptr && !Block(bufferIndex).IsDone()) {
      bufferMutex.Signal();
      // The lock is already released here, so returning leaves it free.
      if (WaitForBufferEvent(WriteGroup) == Failed)
        return false;
      bufferMutex.Wait();
    }
    if (outputDevice == nullptr) {  // closed meanwhile
      bufferMutex.Signal();
      return SetErrorValues(ErrNotOpen, EBADF, WriteGroup);
    }

    PWaveBuffer & block = Block(bufferIndex);
    block.MakeUnique();  // never write into the bytes of a sound played before
    PINDEX count = length;
    result = block.PrepareForPlaying(outputDevice, count);
    if (result != MMSYSERR_NOERROR)
      break;
    std::memcpy(block.GetHeader().lpData, bytes, count);
    result = functions.OutWrite(outputDevice, block.GetHeader());
    if (result != MMSYSERR_NOERROR)
      break;

    bufferIndex = (bufferIndex + 1) % bufferRing.GetSize();
    lastWriteCount += count;
    bytes += count;
    length -= count;
  }
  bufferMutex.Signal();

  // The trace bookkeeping runs after the lock is released.
  CountBytes(lastWriteCount, bytesWritten, nextWriteReport, "Written");

  // length is left over only after a break, and result then holds the failing code.
  if (length != 0)
    return SetPlatformError(ErrMiscellaneous, result, WriteGroup);
  return true;
}


// Returns after one block's worth at most, so lastReadCount can be less than length. A block
// holding 4000 recorded bytes read 1500 at a time yields 1500, 1500 and 1000, and then it is
// requeued.
bool PSoundChannelWin32::Read(void * data, PINDEX length)
{
  lastReadCount = 0;
  if (inputDevice == nullptr)
    return SetErrorValues(ErrNotOpen, EBADF, ReadGroup);

  if (!WaitForRecordBufferFull())
    return false;

  {
    PScopedLock lock(bufferMutex);
    // Abort resets the offset to PMaxIndex, and the block's bytes no longer belong to this
    // recording.
    if (bufferByteOffset == PMaxIndex)  // stopped meanwhile
      return false;

    PWaveBuffer & block = Block(bufferIndex);
    const PINDEX recorded = static_cast<PINDEX>(block.GetBytesRecorded());
    lastReadCount = std::min(recorded - bufferByteOffset, length);
    std::memcpy(data, block.GetHeader().lpData + bufferByteOffset, lastReadCount);
    bufferByteOffset += lastReadCount;

    // The drained block is queued again at once so the device always has the rest of the ring to
    // fill.
    if (bufferByteOffset >= recorded) {
      MMRESULT result = block.PrepareForRecording(inputDevice);
      if (result == MMSYSERR_NOERROR)
        result = functions.InAddBuffer(inputDevice, block.GetHeader());
      if (result != MMSYSERR_NOERROR)
        return SetPlatformError(ErrMiscellaneous, result, ReadGroup);
      bufferIndex = (bufferIndex + 1) % bufferRing.GetSize();
      bufferByteOffset = 0;
    }
  }

  CountBytes(lastReadCount, bytesRead, nextReadReport, "Read");
  return true;
}


// Traces at level 6 about once per second of audio: each time the total reaches nextReport, the
// mark moves on by one second of bytes. At 16000 bytes per second the first trace comes with the
// first count, since nextReport starts at 0, then at 16000, 32000 and so on; one count spanning
// several seconds still moves the mark only once.
void PSoundChannelWin32::CountBytes(PINDEX count, PINDEX & total, PINDEX & nextReport, const char * verb)
{
  total += count;
  if (total >= nextReport) {
    PTRACE(6, "Sound\t" << verb << ' ' << total << " bytes in total.");
    nextReport += BytesPerSecond();
  }
}


PINDEX PSoundChannelWin32::BytesPerSecond() const
{
  // Mono 8000 Hz 16-bit gives 8000 * 1 * 16 / 8 = 16000 bytes.
  return static_cast<PINDEX>(GetSampleRate() * GetChannels() * GetSampleSize() / 8);
}


MMRESULT PSoundChannelWin32::QueueAllRecordBuffers()
{
  // Stops at the first failure; blocks before it stay queued.
  for (PINDEX i = 0; i < bufferRing.GetSize(); ++i) {
    MMRESULT result = Block(i).PrepareForRecording(inputDevice);
    if (result == MMSYSERR_NOERROR)
      result = functions.InAddBuffer(inputDevice, Block(i).GetHeader());
    if (result != MMSYSERR_NOERROR)
      return result;
  }
  return MMSYSERR_NOERROR;
}


bool PSoundChannelWin32::StartRecording()
{
  PScopedLock lock(bufferMutex);
  // An offset other than PMaxIndex means capture is already running, so a second call does
  // nothing.
  if (bufferByteOffset != PMaxIndex)
    return true;

  MMRESULT result = QueueAllRecordBuffers();
  if (result == MMSYSERR_NOERROR) {
    // The offset is set before InStart, and put back to PMaxIndex on any failure so the next call
    // tries again.
    bufferByteOffset = 0;
    result = functions.InStart(inputDevice);
  }
  if (result != MMSYSERR_NOERROR) {
    bufferByteOffset = PMaxIndex;
    return SetPlatformError(ErrMiscellaneous, result, ReadGroup);
  }
  return true;
}


bool PSoundChannelWin32::IsRecordBufferFull()
{
  PScopedLock lock(bufferMutex);
  const PWaveBuffer & block = Block(bufferIndex);
  // A block counts as full only when it is done and holds at least one recorded byte.
  return block.IsDone() && block.GetBytesRecorded() > 0;
}


bool PSoundChannelWin32::AreAllRecordBuffersFull()
{
  PScopedLock lock(bufferMutex);
  for (PINDEX i = 0; i < bufferRing.GetSize(); ++i) {
    if (!Block(i).IsDone() || Block(i).GetBytesRecorded() == 0)
      return false;
  }
  return true;
}


// Starts recording if needed, then waits until the given test holds. Only a real buffer event is
// checked for an abort; a DeviceSilent timeout simply tests again.
bool PSoundChannelWin32::WaitForRecordBuffers(bool (PSoundChannelWin32::*isFull)())
{
  if (!StartRecording())
    return false;

  while (!(this->*isFull)()) {
    const WaitResult waited = WaitForBufferEvent(ReadGroup);
    if (waited == Failed)
      return false;
    if (waited == BufferEvent) {
      PScopedLock lock(bufferMutex);
      if (bufferByteOffset == PMaxIndex)  // aborted
        return false;
    }
  }
  return true;
}


bool PSoundChannelWin32::WaitForRecordBufferFull()
{
  return WaitForRecordBuffers(&PSoundChannelWin32::IsRecordBufferFull);
}


bool PSoundChannelWin32::WaitForAllRecordBuffersFull()
{
  return WaitForRecordBuffers(&PSoundChannelWin32::AreAllRecordBuffersFull);
}


bool PSoundChannelWin32::HasPlayCompleted()
{
  PScopedLock lock(bufferMutex);
  // An empty ring counts as completed.
  for (PINDEX i = 0; i < bufferRing.GetSize(); ++i) {
    if (!Block(i).IsDone())
      return false;
  }
  return true;
}


bool PSoundChannelWin32::WaitForPlayCompletion()
{
  while (!HasPlayCompleted()) {
    // Unlike Write, this waits with no timeout; Abort's signal wakes it to test again.
    if (WaitForSingleObject(bufferEvent, INFINITE) != WAIT_OBJECT_0)
      return false;
  }
  return true;
}


// When both handles are open, the input reset's result replaces the output's.
MMRESULT PSoundChannelWin32::ResetDevices()
{
  MMRESULT result = MMSYSERR_NOERROR;
  if (outputDevice != nullptr)
    result = functions.OutReset(outputDevice);
  if (inputDevice != nullptr)
    result = functions.InReset(inputDevice);
  return result;
}


// Resets the devices, then releases every block, resetting again for as long as a block reports it
// is still playing. It marks recording as stopped and signals the event after the lock is
// released.
bool PSoundChannelWin32::Abort()
{
  MMRESULT result = ResetDevices();

  {
    PScopedLock lock(bufferMutex);
    if (outputDevice != nullptr || inputDevice != nullptr) {
      for (PINDEX i = 0; i < bufferRing.GetSize(); ++i) {
        while (Block(i).Release() == WAVERR_STILLPLAYING)
          result = ResetDevices();
      }
    }
    bufferByteOffset = PMaxIndex;
    bufferIndex = 0;
  }

  // Wakes every waiter: writers find their blocks done, readers the
  // recording stopped.
  SetEvent(bufferEvent);

  if (result != MMSYSERR_NOERROR)
    return SetPlatformError(ErrMiscellaneous, result, GeneralGroup);
  return true;
}


bool PSoundChannelWin32::Close()
{
  // A channel on the wave mapper has the handle -1 but a device to close.
  if (outputDevice == nullptr && inputDevice == nullptr)
    return SetErrorValues(ErrNotOpen, EBADF, GeneralGroup);

  // The first Abort releases every block so that the closes can succeed.
  Abort();
  {
    // Nobody queues a block between the attempts to close.
    PScopedLock lock(bufferMutex);
    if (outputDevice != nullptr) {
      // Closing is retried after a reset for as long as the device still reports playing.
      while (functions.OutClose(outputDevice) == WAVERR_STILLPLAYING)
        functions.OutReset(outputDevice);
      outputDevice = nullptr;
    }
    if (inputDevice != nullptr) {
      while (functions.InClose(inputDevice) == WAVERR_STILLPLAYING)
        functions.InReset(inputDevice);
      inputDevice = nullptr;
    }
  }
  // The second Abort finds both handles null, so it only resets the indices and signals the event,
  // waking any waiter to find the channel closed.
  Abort();
  os_handle = -1;
  return true;
}


bool PSoundChannelWin32::SetVolume(unsigned volume)
{
  if (!IsOpen())
    return SetErrorValues(ErrNotOpen, EBADF, GeneralGroup);

  // A percentage becomes a 16-bit level, capped at 65535: 50 gives 32768, and 100 gives 65536 and
  // so is capped to 65535.
  const DWORD level = std::min<DWORD>(volume * 65536 / 100, 65535);
  const DWORD both = level | (level << 16);
  DWORD value = level;

  WAVEOUTCAPSA caps;
  // Without readable capabilities the level goes to both words; with capabilities but no separate
  // left and right control, only the low word is set.
  if (functions.OutGetDevCaps(reinterpret_cast<UINT_PTR>(outputDevice), caps) != MMSYSERR_NOERROR)
    value = both;
  else if ((caps.dwSupport & WAVECAPS_LRVOLUME) != 0) {
    DWORD current;
    if (functions.OutGetVolume(outputDevice, current) != MMSYSERR_NOERROR)
      value = both;
    else {
      // Keep the balance, with the new level as the average of the two.
      const int left = current & 0xFFFF;
      const int right = current >> 16;
      int newLeft = level;
      int newRight = level;
      if (left != right) {
        if (left == 0)
          newLeft = 0;
        else if (right == 0)
          newRight = 0;
        else {
          // For left 16384 and right 32768 with level 32768, right becomes about 43691 and left
          // about 21845, keeping the ratio of one to two with their average near the new level.
          newRight = MulDiv(2 * level, right, left + right);
          newLeft = MulDiv(newRight, left, right);
        }
      }
      value = std::min(newLeft, 0xFFFF) | (std::min(newRight, 0xFFFF) << 16);
    }
  }

  // A recording channel reports success without setting any volume.
  if (direction == Recording)
    return true;

  const MMRESULT result = functions.OutSetVolume(outputDevice, value);
  if (result != MMSYSERR_NOERROR)
    return SetPlatformError(ErrMiscellaneous, result, GeneralGroup);
  return true;
}


bool PSoundChannelWin32::GetVolume(unsigned & volume)
{
  if (!IsOpen())
    return SetErrorValues(ErrNotOpen, EBADF, GeneralGroup);

  DWORD value = 0;
  // A recording channel leaves value at 0 and so reads back 0.
  if (direction == Playing) {
    const MMRESULT result = functions.OutGetVolume(outputDevice, value);
    if (result != MMSYSERR_NOERROR)
      return SetPlatformError(ErrMiscellaneous, result, GeneralGroup);
  }

  WAVEOUTCAPSA caps;
  if (functions.OutGetDevCaps(reinterpret_cast<UINT_PTR>(outputDevice), caps) == MMSYSERR_NOERROR &&
      (caps.dwSupport & WAVECAPS_LRVOLUME) != 0)
    value = ((value & 0xFFFF) + (value >> 16)) / 2;
  else
    value &= 0xFFFF;  // a mono level lives in the low word

  // Integer division rounds down, so 32768 reads as 50 and 65535 as 99.
  volume = value * 100 / 65536;
  return true;
}


// Numbers carrying Win32ErrorMark hold a platform result, whose text comes from the function of
// the channel's direction; any other number, or a text that cannot be had, falls back to
// PChannel's text.
PString PSoundChannelWin32::GetErrorText(ErrorGroup group) const
{
  const int number = GetErrorNumber(group);
  if ((number & Win32ErrorMark) != 0) {
    char text[256];
    const MMRESULT error = static_cast<MMRESULT>(number & ~Win32ErrorMark);
    const MMRESULT result = direction == Playing ? functions.OutGetErrorText(error, text, sizeof(text))
                                                 : functions.InGetErrorText(error, text, sizeof(text));
    if (result == MMSYSERR_NOERROR)
      return text;
  }
  return PChannel::GetErrorText(group);
}


bool PSoundChannelWin32::SetPlatformError(ErrorCode code, MMRESULT result, ErrorGroup group)
{
  // The mark bit tells GetErrorText a platform result from an errno value.
  return SetErrorValues(code, static_cast<int>(result) | Win32ErrorMark, group);
}


// Saves the format and buffers, reopens the device in the sound's format, and plays the sound from
// one block that shares the sound's bytes. An encoding of 0 goes through SetFormat; any other
// copies the sound's raw format bytes. After waiting, or after a failure, the saved format and
// buffers come back.
bool PSoundChannelWin32::PlaySound(const PSoundData & sound, bool wait)
{
  Abort();
  PINDEX keptSize, keptCount;
  GetBuffers(keptSize, keptCount);
  const unsigned keptChannels = GetChannels();
  const unsigned keptRate = GetSampleRate();
  const unsigned keptBits = GetSampleSize();

  bool ok;
  if (sound.GetEncoding() == 0)
    ok = SetFormat(sound.GetChannels(), sound.GetSampleRate(), sound.GetSampleSize());
  else {
    waveFormat.SetFormat(static_cast<const BYTE *>(sound.GetFormatInfo()), sound.GetFormatInfo().GetSize());
    ok = OpenDevice(static_cast<unsigned>(os_handle));
  }

  if (ok) {
    MMRESULT result;
    {
      PScopedLock lock(bufferMutex);
      bufferRing.SetSize(1);
      if (bufferRing.GetAt(0) == nullptr)
        bufferRing.SetAt(0, new PWaveBuffer(functions, 0));
      PWaveBuffer & block = Block(0);
      block.ShareBytes(sound);
      PINDEX count = sound.GetSize();
      result = block.PrepareForPlaying(outputDevice, count);
      if (result == MMSYSERR_NOERROR)
        result = functions.OutWrite(outputDevice, block.GetHeader());
    }
    if (result != MMSYSERR_NOERROR)
      ok = SetPlatformError(ErrMiscellaneous, result, WriteGroup);
    else if (!wait)
      return true;  // the sound plays on in its own format; SetFormat or SetBuffers ends it
    else
      ok = WaitForPlayCompletion();
  }

  // Restoring reopens the device, which also happens after a failure.
  SetFormat(keptChannels, keptRate, keptBits);
  SetBuffers(keptSize, keptCount);
  return ok;
}


// Reads the format and data size from a wave file, reopens the device in that format, and streams
// the file through the ring, reading straight into each block.
bool PSoundChannelWin32::PlayFile(const PFilePath & file, bool wait)
{
  Abort();

  PMmioFile mmio;
  PWaveFormat fileFormat;
  DWORD dataSize;
  if (!mmio.OpenWaveFile(file, fileFormat, dataSize))
    return SetErrorValues(ErrNotOpen, static_cast<int>(mmio.GetLastError()) | Win32ErrorMark, WriteGroup);

  const PWaveFormat keptFormat = waveFormat;
  waveFormat = fileFormat;
  if (!OpenDevice(static_cast<unsigned>(os_handle))) {
    waveFormat = keptFormat;
    return false;
  }

  MMRESULT result = MMSYSERR_NOERROR;
  DWORD remaining = dataSize;
  bufferMutex.Wait();
  while (remaining > 0) {
    // Unlike Write, this waits with no timeout and does not check the device.
    while (!Block(bufferIndex).IsDone()) {
      bufferMutex.Signal();
      if (WaitForSingleObject(bufferEvent, INFINITE) != WAIT_OBJECT_0) {
        waveFormat = keptFormat;
        return SetErrorValues(ErrMiscellaneous, static_cast<int>(::GetLastError()) | Win32ErrorMark, WriteGroup);
      }
      bufferMutex.Wait();
    }

    PWaveBuffer & block = Block(bufferIndex);
    // count is capped at INT_MAX to fit a PINDEX; PrepareForPlaying then sets it to what the block
    // takes.
    PINDEX count = static_cast<PINDEX>(std::min<DWORD>(remaining, INT_MAX));
    result = block.PrepareForPlaying(outputDevice, count);
    if (result != MMSYSERR_NOERROR)
      break;
    // A file shorter than its data chunk plays what it holds.
    if (!mmio.Read(block.GetHeader().lpData, count)) {
      result = mmio.GetLastError();
      break;
    }
    result = functions.OutWrite(outputDevice, block.GetHeader());
    if (result != MMSYSERR_NOERROR)
      break;
    bufferIndex = (bufferIndex + 1) % bufferRing.GetSize();
    remaining -= count;
  }
  bufferMutex.Signal();

  if (result != MMSYSERR_NOERROR) {
    waveFormat = keptFormat;
    return SetPlatformError(ErrMiscellaneous, result, WriteGroup);
  }

  // Without waiting, the channel keeps the file's format while it plays.
  if (remaining == 0 && wait) {
    WaitForPlayCompletion();
    SetFormat(keptFormat.GetChannels(), keptFormat.GetSampleRate(), keptFormat.GetSampleSize());
  }
  return true;
}


// Waits until every block is full, then hands over the blocks in index order from block 0. A ring
// of one completely filled block is assigned as a whole instead of being copied.
bool PSoundChannelWin32::RecordSound(PSoundData & sound)
{
  if (!WaitForAllRecordBuffersFull())
    return false;

  sound.SetFormat(waveFormat.GetChannels(), waveFormat.GetSampleRate(), waveFormat.GetSampleSize());

  PScopedLock lock(bufferMutex);
  if (bufferRing.GetSize() == 1 && static_cast<DWORD>(Block(0).GetSize()) == Block(0).GetBytesRecorded()) {
    static_cast<PBYTEArray &>(sound) = Block(0);
    return true;
  }

  // Each block contributes only the bytes it recorded, so the sound's size is their sum.
  PINDEX total = 0;
  for (PINDEX i = 0; i < bufferRing.GetSize(); ++i)
    total += Block(i).GetBytesRecorded();
  if (!sound.SetSize(total))
    return SetErrorValues(ErrNoMemory, ENOMEM, ReadGroup);

  BYTE * out = sound.GetPointer();
  for (PINDEX i = 0; i < bufferRing.GetSize(); ++i) {
    std::memcpy(out, Block(i).GetHeader().lpData, Block(i).GetBytesRecorded());
    out += Block(i).GetBytesRecorded();
  }
  return true;
}


// Waits until every block is full, then writes them in index order from block 0 into a new wave
// file whose data size is their total. The lock stays held while the file is written.
bool PSoundChannelWin32::RecordFile(const PFilePath & file)
{
  if (!WaitForAllRecordBuffersFull())
    return false;

  PScopedLock lock(bufferMutex);
  DWORD total = 0;
  for (PINDEX i = 0; i < bufferRing.GetSize(); ++i)
    total += Block(i).GetBytesRecorded();

  PMmioFile mmio;
  auto fail = [&]() {
    return SetErrorValues(ErrMiscellaneous, static_cast<int>(mmio.GetLastError()) | Win32ErrorMark, ReadGroup);
  };
  if (!mmio.CreateWaveFile(file, waveFormat, total))
    return fail();
  for (PINDEX i = 0; i < bufferRing.GetSize(); ++i) {
    if (!mmio.Write(Block(i).GetHeader().lpData, Block(i).GetBytesRecorded()))
      return fail();
  }
  mmio.Close();
  return true;
}
