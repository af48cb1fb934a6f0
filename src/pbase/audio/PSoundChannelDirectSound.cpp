/*
 * Plays and records PCM through DirectSound, reached via a DirectSoundLibrary that either resolves
 * five functions from dsound.dll or takes them as given. Open finds a device by its enumerated
 * description, and OpenDevice creates a looping 160 ms playback buffer or 100 ms capture buffer.
 * Write and Read move 20 ms chunks between the caller and that buffer, polling the cursors until a
 * chunk is free or captured. The first Write silences and starts the buffer and a watchdog thread;
 * woken at each chunk end, the watchdog silences the chunks ahead once writes stop. channelMutex
 * guards this state and is released during waits.
 */
#include "pbase/audio/PSoundChannelDirectSound.h"

#include "pbase/audio/PSoundChannelWin32.h"
#include "pbase/core/trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The buffers hold eight and five 20 ms chunks respectively.
constexpr unsigned PlaybackBufferMilliseconds = 160;
constexpr unsigned CaptureBufferMilliseconds = 100;
constexpr unsigned ChunkMilliseconds = 20;
// The interval between cursor checks while Write or Read waits with channelMutex released.
constexpr unsigned RoomPollMilliseconds = 10;
// A notification wait longer than this is only traced; the watchdog then keeps waiting.
constexpr DWORD WatchdogWait = 2000;
// After this long, CloseDevice traces and then waits for the watchdog without limit.
constexpr DWORD WatchdogStopWait = 3000;
// Notifications without new audio before the watchdog silences a chunk.
constexpr unsigned QuietNotificationsBeforeSilence = 3;

// CTRLPOSITIONNOTIFY is needed for the notification positions set in StartPlayback. GLOBALFOCUS
// keeps the buffer audible when another application has the focus. GETCURRENTPOSITION2 gives the
// more accurate play cursor that ChunkIsFree relies on.
constexpr DWORD PlaybackBufferFlags =
    DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;

// Error codes and addresses in trace lines.
PString Hex(HRESULT result)
{
  return psprintf("%08lX", static_cast<unsigned long>(result));
}

PString Address(const void * object)
{
  // Two hex digits per byte of a pointer, so the width is 16 in a 64-bit process.
  return psprintf("%0*llX", static_cast<int>(2 * sizeof(void *)),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(object)));
}

template <class Interface>
void ReleaseInterface(Interface *& object)
{
  // The pointer is nulled too, so a second release, as in repeated CloseDevice calls, does
  // nothing.
  if (object != nullptr) {
    object->Release();
    object = nullptr;
  }
}

// The chunk [W, W + n) of a looping buffer of B bytes may be overwritten
// when neither the play cursor P nor the write cursor C lies in it.
bool ChunkIsFree(DWORD W, DWORD n, DWORD B, DWORD P, DWORD C)
{
  // Unwrapped, with B 2560, W 320 and n 320, the play cursor must lie outside 320 to 639 and the
  // write cursor outside 321 to 640. Wrapped, with W 2400, E is 160: the play cursor must be in
  // 160 to 2399 and the write cursor in 161 to 2400.
  if (W + n <= B)
    return !((W <= P && P < W + n) || (W < C && C <= W + n));
  const DWORD E = W + n - B;
  return E <= P && P < W && E < C && C <= W;
}

// The chunk [R, R + n) of a looping capture buffer of B bytes holds new
// audio once the read cursor P has passed it.
bool ChunkIsCaptured(DWORD R, DWORD n, DWORD B, DWORD P)
{
  // Unwrapped, with R 320 and n 320 in 1600 bytes, the chunk is captured once the read cursor is
  // below 320 or at least 640. Wrapped, with R 1440, the cursor must be in 160 to 1439.
  if (R + n <= B)
    return P < R || P >= R + n;
  return P < R && P >= R + n - B;
}

BOOL CALLBACK CollectDevice(LPGUID identifier, LPCSTR description, LPCSTR, LPVOID context)
{
  // Entries without a GUID are dropped, so the primary device is never offered by name.
  if (identifier != nullptr)  // the primary device has none
    static_cast<std::vector<DirectSoundDevice> *>(context)->emplace_back(*identifier, description);
  return TRUE;
}

std::vector<DirectSoundDevice> EnumerateDevices(PSoundChannel::Direction direction,
                                                const DirectSoundEntryPoints * entryPoints)
{
  // Each call binds afresh and enumerates in the requested direction; the binding is released on
  // return.
  const std::shared_ptr<DirectSoundLibrary> library = DirectSoundLibrary::Bind(entryPoints);
  std::vector<DirectSoundDevice> devices;
  if (direction == PSoundChannel::Recording)
    library->EnumerateCapture(CollectDevice, &devices);
  else
    library->Enumerate(CollectDevice, &devices);
  return devices;
}

} // namespace


// DirectSoundLibrary

DirectSoundLibrary::DirectSoundLibrary()
  : PDynaLink("dsound.dll")
  , loaded(false)
  , entries()
{
  // && stops at the first name that does not resolve. loaded is true only when all five resolve;
  // otherwise every wrapper returns DSERR_NODRIVER.
  loaded = GetFunction("DirectSoundEnumerateA", entries.enumerate) &&
           GetFunction("DirectSoundCaptureEnumerateA", entries.enumerateCapture) &&
           GetFunction("DirectSoundCreate8", entries.create) &&
           GetFunction("DirectSoundCaptureCreate8", entries.createCapture) &&
           GetFunction("DirectSoundFullDuplexCreate", entries.createFullDuplex);
}


// Given entry points count as loaded only if all five are non-null; this constructor names no DLL.
DirectSoundLibrary::DirectSoundLibrary(const DirectSoundEntryPoints & entryPoints)
  : loaded(entryPoints.enumerate != nullptr && entryPoints.enumerateCapture != nullptr &&
           entryPoints.create != nullptr && entryPoints.createCapture != nullptr &&
           entryPoints.createFullDuplex != nullptr)
  , entries(entryPoints)
{
}


HRESULT DirectSoundLibrary::Enumerate(LPDSENUMCALLBACKA callback, LPVOID context) const
{
  return loaded ? entries.enumerate(callback, context) : DSERR_NODRIVER;
}


HRESULT DirectSoundLibrary::EnumerateCapture(LPDSENUMCALLBACKA callback, LPVOID context) const
{
  return loaded ? entries.enumerateCapture(callback, context) : DSERR_NODRIVER;
}


HRESULT DirectSoundLibrary::Create(LPCGUID device, LPDIRECTSOUND8 * object, LPUNKNOWN outer) const
{
  return loaded ? entries.create(device, object, outer) : DSERR_NODRIVER;
}


HRESULT DirectSoundLibrary::CreateCapture(LPCGUID device, LPDIRECTSOUNDCAPTURE8 * object, LPUNKNOWN outer) const
{
  return loaded ? entries.createCapture(device, object, outer) : DSERR_NODRIVER;
}


std::shared_ptr<DirectSoundLibrary> DirectSoundLibrary::Bind(const DirectSoundEntryPoints * entryPoints)
{
  // Given entry points take precedence over dsound.dll. Each call makes a new binding object.
  if (entryPoints != nullptr)
    return std::make_shared<DirectSoundLibrary>(*entryPoints);
  return std::make_shared<DirectSoundLibrary>();
}


// DirectSoundClock

PTime DirectSoundClock::Now() const
{
  return PTime();
}


void DirectSoundClock::Sleep(const PTimeInterval & delay)
{
  PThread::Sleep(delay);
}


DirectSoundClock & DirectSoundClock::System()
{
  static DirectSoundClock clock;
  return clock;
}


// PSoundChannelDirectSound

PSoundChannelDirectSound::PSoundChannelDirectSound()
  : PSoundChannelDirectSound(nullptr, DirectSoundClock::System())
{
}


// The clock given here paces the sleeps and the drops while the buffer is lost. The DirectSound
// buffer sizes come from the millisecond constants, not from bufferSize and bufferCount, which
// SetBuffers and GetBuffers store and report. The format starts at 8000 Hz mono 16-bit.
PSoundChannelDirectSound::PSoundChannelDirectSound(const DirectSoundEntryPoints * directSound, DirectSoundClock & time)
  : entryPoints(directSound)
  , clock(time)
  , deviceIdentifier()
  , deviceIdentified(false)
  , direction(Playing)
  , lostBufferPacing(time, 500, 10)
  , bufferSize(320)
  , bufferCount(3)
  , playbackDevice(nullptr)
  , playbackBuffer(nullptr)
  , events()
  , bufferLost(false)
  , writePosition(0)
  , playbackBufferBytes(0)
  , playbackChunkBytes(0)
  , chunksWritten(0)
  , captureDevice(nullptr)
  , captureBuffer(nullptr)
  , readPosition(0)
  , captureBufferBytes(0)
  , captureChunkBytes(0)
  , chunksRead(0)
  , notify(nullptr)
{
  waveFormat.SetFormat(1, 8000, 16);
}


PSoundChannelDirectSound::~PSoundChannelDirectSound()
{
  CloseDevice();
}


void PSoundChannelDirectSound::PrintOn(std::ostream & strm) const
{
  strm << '\'' << deviceName << "' (0x" << Address(this) << ')';
}


// Names are the devices' descriptions, enumerated anew on each call.
PStringArray PSoundChannelDirectSound::GetDeviceNames(Direction direction, const DirectSoundEntryPoints * entryPoints)
{
  PStringArray names;
  for (const DirectSoundDevice & device : EnumerateDevices(direction, entryPoints))
    names.AppendString(device.name);
  return names;
}


bool PSoundChannelDirectSound::GetDeviceGUID(const PString & name, Direction direction, GUID & identifier,
                                             const DirectSoundEntryPoints * entryPoints)
{
  // The first device whose description equals name wins, so of two devices with the same
  // description only the first can be opened.
  for (const DirectSoundDevice & device : EnumerateDevices(direction, entryPoints)) {
    if (device.name == name) {
      identifier = device.identifier;
      return true;
    }
  }
  return false;
}


bool PSoundChannelDirectSound::WithdrawWaveDriverWhenDevicesFound(const DirectSoundEntryPoints * entryPoints)
{
  // The Win32 wave driver is withdrawn only when DirectSound lists at least one playback device
  // besides the primary one.
  if (GetDeviceNames(Playing, entryPoints).IsEmpty())
    return false;
  PSoundChannel::WithdrawDriver(PSoundChannelWin32::DriverName);
  return true;
}


bool PSoundChannelDirectSound::Open(const PString & device, Direction dir,
                                    unsigned numChannels, unsigned sampleRate, unsigned bitsPerSample)
{
  // Reopening with the same device, direction and format is skipped, leaving any running playback
  // or capture as it is.
  if (IsOpen() && device == deviceName && dir == direction && numChannels == GetChannels() &&
      sampleRate == GetSampleRate() && bitsPerSample == GetSampleSize()) {
    PTRACE(4, "dsound\tDevice '" << device << "' with such parameters is opened already.");
    return true;
  }

  // Because the channel is closed first, a name that no longer enumerates leaves it closed rather
  // than still on the old device.
  CloseDevice();
  GUID identifier;
  if (!GetDeviceGUID(device, dir, identifier, entryPoints))
    return false;

  // The format is stored before OpenDevice, which sizes the buffers from it.
  waveFormat.SetFormat(numChannels, sampleRate, bitsPerSample);
  deviceName = device;
  direction = dir;
  return OpenDevice(identifier);
}


bool PSoundChannelDirectSound::OpenFailed(const char * what, HRESULT result, unsigned level)
{
  PTRACE(level, "dsound\t" << *this << ' ' << what << " Error: 0x" << Hex(result));
  // Traces at the given level and stores the HRESULT under ErrNotFound in the general group; every
  // open failure returns through here.
  return ChannelError(ErrNotFound, result, GeneralGroup);
}


bool PSoundChannelDirectSound::ChannelError(ErrorCode code, HRESULT result, ErrorGroup group)
{
  // The HRESULT is tagged with Win32ErrorMark before being stored as the error number.
  return SetErrorValues(code, static_cast<int>(result) | Win32ErrorMark, group);
}


bool PSoundChannelDirectSound::OpenDevice(const GUID & identifier)
{
  CloseDevice();
  // Binding, which may load dsound.dll, happens before channelMutex is taken.
  const std::shared_ptr<DirectSoundLibrary> binding = DirectSoundLibrary::Bind(entryPoints);

  PScopedLock lock(channelMutex);
  library = binding;
  // os_handle stays -1 until every step has succeeded, so an early return leaves IsOpen false.
  // Interfaces created before a failure are released by the next CloseDevice.
  os_handle = -1;
  const DWORD bytesPerSecond = waveFormat.GetBytesPerSecond();

  if (direction == Playing) {
    HRESULT result = library->Create(&identifier, &playbackDevice, nullptr);
    if (FAILED(result) || playbackDevice == nullptr)
      return OpenFailed("Could not create playback device.", result);

    // SetCooperativeLevel needs a window; without a foreground window, as in a headless process,
    // the desktop window is used.
    HWND window = GetForegroundWindow();
    if (window == nullptr)
      window = GetDesktopWindow();
    result = playbackDevice->SetCooperativeLevel(window, DSSCL_PRIORITY);
    if (FAILED(result))
      return OpenFailed("Could not set cooperative level.", result);

    // At 16000 bytes a second (8000 Hz mono 16-bit), the buffer is 2560 bytes and a chunk is 320
    // bytes.
    playbackBufferBytes = bytesPerSecond * PlaybackBufferMilliseconds / 1000;
    playbackChunkBytes = bytesPerSecond * ChunkMilliseconds / 1000;
    writePosition = 0;
    // Below 50 bytes a second, a 20 ms chunk rounds down to zero bytes.
    if (playbackChunkBytes == 0)  // a format too thin to write chunks of
      return OpenFailed("Could not create secondary buffer.", DSERR_INVALIDPARAM);

    DSBUFFERDESC description = {};
    description.dwSize = sizeof(description);
    description.dwFlags = PlaybackBufferFlags;
    description.dwBufferBytes = playbackBufferBytes;
    description.lpwfxFormat = waveFormat.GetPointer();
    IDirectSoundBuffer * buffer = nullptr;
    result = playbackDevice->CreateSoundBuffer(&description, &buffer, nullptr);
    if (FAILED(result))
      return OpenFailed("Could not create secondary buffer.", result);

    // The secondary buffer is kept through its IDirectSoundBuffer8 interface; the first reference
    // is dropped at once, whether or not the query succeeded.
    result = buffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void **>(&playbackBuffer));
    buffer->Release();
    if (FAILED(result))
      return OpenFailed("Could not get IDirectSoundBuffer8 interface on secondary buffer.", result);

    // Zero chunks written makes the next Write start playback.
    chunksWritten = 0;
  }
  else {
    HRESULT result = library->CreateCapture(&identifier, &captureDevice, nullptr);
    if (FAILED(result) || captureDevice == nullptr)
      return OpenFailed("Could not create Capture device.", result, 4);

    // At 16000 bytes a second the capture buffer is 1600 bytes: five 320-byte chunks.
    captureBufferBytes = bytesPerSecond * CaptureBufferMilliseconds / 1000;
    captureChunkBytes = bytesPerSecond * ChunkMilliseconds / 1000;
    readPosition = 0;
    if (captureChunkBytes == 0)
      return OpenFailed("Could create capture buffer buffer.", DSERR_INVALIDPARAM);

    DSCBUFFERDESC description = {};
    description.dwSize = sizeof(description);
    description.dwFlags = DSCBCAPS_WAVEMAPPED;
    description.dwBufferBytes = captureBufferBytes;
    description.lpwfxFormat = waveFormat.GetPointer();
    IDirectSoundCaptureBuffer * buffer = nullptr;
    result = captureDevice->CreateCaptureBuffer(&description, &buffer, nullptr);
    if (FAILED(result))
      return OpenFailed("Could create capture buffer buffer.", result);

    result = buffer->QueryInterface(IID_IDirectSoundCaptureBuffer8, reinterpret_cast<void **>(&captureBuffer));
    buffer->Release();
    if (FAILED(result))
      return OpenFailed("Could not get IID_IDirectSoundCaptureBuffer8 interface on buffer.", result);

    // Zero chunks read makes the next Read start capture.
    chunksRead = 0;
  }

  os_handle = 0;
  deviceIdentifier = identifier;
  // CloseDevice never clears deviceIdentified, so SetFormat can reopen the last device even after
  // a Close.
  deviceIdentified = true;
  PTRACE(3, "dsound\tOpened '" << deviceName << "' for " << (direction == Playing ? "play" : "record")
                               << "ing: " << GetSampleRate() << "Hz " << (GetChannels() == 1 ? "mono" : "stereo"));
  return true;
}


bool PSoundChannelDirectSound::IsOpen() const
{
  // Openness is defined by os_handle alone, which OpenDevice sets to 0 on success and CloseDevice
  // sets to -1.
  return os_handle >= 0;
}


PString PSoundChannelDirectSound::GetName() const
{
  return deviceName;
}


bool PSoundChannelDirectSound::SetFormat(unsigned numChannels, unsigned sampleRate, unsigned bitsPerSample)
{
  // Needs a device opened at least once. The new format is stored and that device reopened, so
  // running audio restarts.
  if (!deviceIdentified)
    return SetErrorValues(ErrNotOpen, EBADF, GeneralGroup);
  waveFormat.SetFormat(numChannels, sampleRate, bitsPerSample);
  return OpenDevice(deviceIdentifier);
}


unsigned PSoundChannelDirectSound::GetChannels() const
{
  return waveFormat.GetChannels();
}


unsigned PSoundChannelDirectSound::GetSampleRate() const
{
  return waveFormat.GetSampleRate();
}


unsigned PSoundChannelDirectSound::GetSampleSize() const
{
  return waveFormat.GetSampleSize();
}


bool PSoundChannelDirectSound::SetBuffers(PINDEX size, PINDEX count)
{
  // Negative values are refused; anything else is stored as given.
  if (size < 0 || count < 0)
    return false;
  PScopedLock lock(channelMutex);
  bufferSize = size;
  bufferCount = count;
  return true;
}


bool PSoundChannelDirectSound::GetBuffers(PINDEX & size, PINDEX & count)
{
  PScopedLock lock(channelMutex);
  size = bufferSize;
  count = bufferCount;
  return true;
}


// Abort and the completion and buffer-full queries that follow return true at once without
// consulting the device.
bool PSoundChannelDirectSound::Abort()
{
  return true;
}


bool PSoundChannelDirectSound::HasPlayCompleted()
{
  return true;
}


bool PSoundChannelDirectSound::WaitForPlayCompletion()
{
  return true;
}


bool PSoundChannelDirectSound::IsRecordBufferFull()
{
  return true;
}


bool PSoundChannelDirectSound::AreAllRecordBuffersFull()
{
  return true;
}


bool PSoundChannelDirectSound::WaitForRecordBufferFull()
{
  return true;
}


bool PSoundChannelDirectSound::WaitForAllRecordBuffersFull()
{
  return true;
}


// Capture is started by the first Read, not here.
bool PSoundChannelDirectSound::StartRecording()
{
  return false;
}


bool PSoundChannelDirectSound::SetVolume(unsigned)
{
  PTRACE(2, "dsound\t" << *this << " SetVolume is not implemented.");
  return false;
}


bool PSoundChannelDirectSound::GetVolume(unsigned &)
{
  return false;
}


bool PSoundChannelDirectSound::PlaySound(const PSoundData &, bool)
{
  PTRACE(2, "dsound\t" << *this << " PlaySound is not implemented.");
  return false;
}


bool PSoundChannelDirectSound::PlayFile(const PFilePath &, bool)
{
  PTRACE(2, "dsound\t" << *this << " PlayFile is not implemented.");
  return false;
}


bool PSoundChannelDirectSound::RecordSound(PSoundData &)
{
  PTRACE(2, "dsound\t" << *this << " RecordSound is not implemented.");
  return false;
}


bool PSoundChannelDirectSound::RecordFile(const PFilePath &)
{
  PTRACE(2, "dsound\t" << *this << " RecordFile is not implemented.");
  return false;
}


// Callers hold channelMutex. It is released for the sleep so Close and the watchdog can proceed,
// so the buffers may be gone on return, and callers check for that.
void PSoundChannelDirectSound::SleepUnlocked(unsigned milliseconds)
{
  channelMutex.Signal();
  clock.Sleep(PTimeInterval(static_cast<PInt64>(milliseconds)));
  channelMutex.Wait();
}


HRESULT PSoundChannelDirectSound::FillWithSilence(DWORD offset, DWORD bytes, DWORD & filled)
{
  filled = 0;
  void * first = nullptr;
  void * second = nullptr;
  DWORD firstLength = 0;
  DWORD secondLength = 0;
  // A region running past the buffer end comes back as two pieces, and both are filled.
  const HRESULT result = playbackBuffer->Lock(offset, bytes, &first, &firstLength, &second, &secondLength, 0);
  if (FAILED(result))
    return result;

  // 8-bit PCM is unsigned and centred on 128; 16-bit PCM is signed and centred on 0.
  const int silence = GetSampleSize() == 8 ? 128 : 0;
  std::memset(first, silence, firstLength);
  if (second != nullptr)
    std::memset(second, silence, secondLength);
  playbackBuffer->Unlock(first, firstLength, second, secondLength);
  filled = firstLength + secondLength;
  return result;
}


void PSoundChannelDirectSound::CloseEvents()
{
  // Each closed handle is nulled, so a second call closes nothing.
  for (HANDLE & event : events) {
    if (event != nullptr) {
      CloseHandle(event);
      event = nullptr;
    }
  }
}


bool PSoundChannelDirectSound::StartPlayback()
{
  HRESULT result;
  // Notification set-up happens once per open. CloseDevice releases notify, so the first Write
  // after the next open repeats the set-up.
  if (notify == nullptr) {
    result = playbackBuffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void **>(&notify));
    if (FAILED(result)) {
      PTRACE(1, "dsound\t" << *this << " Could not get IDirectSoundNotify interface on secondary buffer. Error: 0x"
                           << Hex(result));
      return ChannelError(ErrNotFound, result, WriteGroup);
    }

    // The stop event is manual-reset: the watchdog sees it even when it was
    // not waiting at the moment it was set.
    events[StopEvent] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DSBPOSITIONNOTIFY positions[NotificationCount];
    const DWORD bytesPerSecond = waveFormat.GetBytesPerSecond();
    for (DWORD i = 0; i < NotificationCount; ++i) {
      events[i + 1] = CreateEventA(nullptr, FALSE, FALSE, nullptr);
      // Fires as the play cursor reaches the end of each chunk.
      positions[i].dwOffset = (i + 1) * ChunkMilliseconds * bytesPerSecond / 1000 - waveFormat.GetBlockAlign();
      positions[i].hEventNotify = events[i + 1];
    }
    // On failure the events and notify are released, so the next Write attempts the whole set-up
    // again.
    result = notify->SetNotificationPositions(NotificationCount, positions);
    if (FAILED(result)) {
      CloseEvents();
      ReleaseInterface(notify);
      PTRACE(1, "dsound\t" << *this << " Failed to SetNotificationPositions. Error: 0x" << Hex(result));
      return ChannelError(ErrNotFound, result, WriteGroup);
    }
  }

  DWORD filled;
  // The whole buffer is silenced and played from 0, matching writePosition 0, so the loop holds
  // only silence until the first chunk is copied.
  result = FillWithSilence(0, playbackBufferBytes, filled);
  if (FAILED(result)) {
    PTRACE(1, "dsound\t" << *this << " Buffer Lock() Error: 0x" << Hex(result));
    return ChannelError(ErrNotFound, result, WriteGroup);
  }
  playbackBuffer->SetCurrentPosition(0);
  result = playbackBuffer->Play(0, 0, DSBPLAY_LOOPING);
  if (FAILED(result)) {
    PTRACE(1, "dsound\t" << *this << " Failed to Play buffer. Error: 0x" << Hex(result));
    return ChannelError(ErrNotOpen, result, WriteGroup);
  }

  // One watchdog is made per open. It is not auto-deleted, so CloseDevice can wait for it and then
  // delete it through watchdog.
  if (watchdog == nullptr)
    watchdog.reset(PThread::Create(PCREATE_NOTIFIER(PlayWatchdogThread), 0, PThread::NoAutoDeleteThread,
                                   PThread::HighPriority, "DSoundWatchDog:%x", 65536, true));
  return true;
}


bool PSoundChannelDirectSound::Write(const void * data, PINDEX length)
{
  // lastWriteCount counts the bytes consumed, including any dropped while the buffer is lost.
  lastWriteCount = 0;
  if (!IsOpen())
    return SetErrorValues(ErrNotOpen, EBADF, WriteGroup);

  // The lock is held for the whole write except while sleeping.
  channelMutex.Wait();
  const bool written = WriteChunks(static_cast<const BYTE *>(data), length);
  channelMutex.Signal();
  return written;
}


bool PSoundChannelDirectSound::WriteChunks(const BYTE * data, PINDEX length)
{
  // chunksWritten is 0 only before the first chunk of an open. A failed start leaves it at 0, so
  // the next Write tries again.
  if (chunksWritten == 0 && playbackBuffer != nullptr && !StartPlayback())
    return false;

  const DWORD bytesPerSecond = waveFormat.GetBytesPerSecond();
  auto bufferGone = [this]() {
    PTRACE(1, "dsound\t" << *this << " Write failed: Playback buffer is NULL");
    return SetErrorValues(ErrNotOpen, EBADF, WriteGroup);
  };
  auto writeFailed = [this](const char * what, HRESULT result) {
    PTRACE(1, "dsound\t" << *this << " Write failed: " << what << " Error: 0x" << Hex(result));
    return ChannelError(ErrNotOpen, result, WriteGroup);
  };

  while (lastWriteCount < length) {
    if (playbackBuffer == nullptr)
      return bufferGone();

    DWORD status;
    HRESULT result = playbackBuffer->GetStatus(&status);
    if (FAILED(result))
      return writeFailed("Buffer GetStatus()", result);
    // A 500-byte write with 320-byte chunks goes out as 320 bytes and then 180.
    const DWORD chunk = std::min<DWORD>(playbackChunkBytes, length - lastWriteCount);

    if ((status & DSBSTATUS_BUFFERLOST) != 0) {
      result = playbackBuffer->Restore();
      // DSERR_BUFFERLOST from Restore means the buffer cannot be restored yet.
      if (result == DSERR_BUFFERLOST) {
        // Another application holds the device: drop the audio in real time.
        if (!bufferLost) {
          lostBufferPacing.Restart();
          bufferLost = true;
        }
        channelMutex.Signal();
        // The pacing is asked for the dropped chunk's duration: 320 bytes at 16000 bytes a second
        // is 20 ms.
        lostBufferPacing.Delay(static_cast<int>(chunk * 1000 / bytesPerSecond));
        channelMutex.Wait();
        lastWriteCount += chunk;
        continue;
      }
      if (FAILED(result))
        return writeFailed("Buffer Restore()", result);

      // A restored buffer has lost its audio and stopped: start it over.
      bufferLost = false;
      DWORD filled;
      result = FillWithSilence(0, playbackBufferBytes, filled);
      if (FAILED(result))
        return writeFailed("Buffer Lock()", result);
      // writePosition returns to 0 together with the play cursor, as after StartPlayback.
      writePosition = 0;
      playbackBuffer->SetCurrentPosition(0);
      result = playbackBuffer->Play(0, 0, DSBPLAY_LOOPING);
      if (FAILED(result))
        return writeFailed("Buffer Play()", result);
    }

    // Wait until both cursors have left the chunk.
    for (;;) {
      result = playbackBuffer->GetStatus(&status);
      if (FAILED(result))
        return writeFailed("Buffer GetStatus()", result);
      // A stopped buffer would never free the chunk, so the write fails rather than polling
      // forever.
      if ((status & DSBSTATUS_PLAYING) == 0) {
        PTRACE(1, "dsound\t" << *this << " Write failed: Buffer Status is not PLAYING");
        return false;
      }
      DWORD playCursor;
      DWORD writeCursor;
      result = playbackBuffer->GetCurrentPosition(&playCursor, &writeCursor);
      if (FAILED(result))
        return writeFailed("GetCurrentPosition()", result);
      if (ChunkIsFree(writePosition, chunk, playbackBufferBytes, playCursor, writeCursor))
        break;
      SleepUnlocked(RoomPollMilliseconds);
      // Close may have released the buffer while the lock was free.
      if (playbackBuffer == nullptr)
        return bufferGone();
    }

    void * first = nullptr;
    void * second = nullptr;
    DWORD firstLength = 0;
    DWORD secondLength = 0;
    result = playbackBuffer->Lock(writePosition, chunk, &first, &firstLength, &second, &secondLength, 0);
    // A loss found at Lock drops this chunk and waits for its duration; the next pass restores the
    // buffer.
    if (result == DSERR_BUFFERLOST) {
      lastWriteCount += chunk;
      SleepUnlocked(chunk * 1000 / bytesPerSecond);
      continue;
    }
    if (FAILED(result))
      return writeFailed("Buffer Lock()", result);

    // first and second together cover chunk bytes, taken consecutively from data.
    std::memcpy(first, data + lastWriteCount, firstLength);
    if (second != nullptr)
      std::memcpy(second, data + lastWriteCount + firstLength, secondLength);
    playbackBuffer->Unlock(first, firstLength, second, secondLength);

    const DWORD copied = firstLength + (second != nullptr ? secondLength : 0);
    // Wraps around the loop: at 2560 bytes, 2240 + 320 comes back to 0.
    writePosition = (writePosition + copied) % playbackBufferBytes;
    lastWriteCount += copied;
    // The watchdog compares chunksWritten and writePosition to tell whether new audio has arrived.
    ++chunksWritten;
  }
  return true;
}


void PSoundChannelDirectSound::PlayWatchdogThread(PThread &, int)
{
  PTRACE(6, "dsound\t" << *this << " PlayWatchdog Thread started: 0x" << Address(this));

  // The events live until Close has seen this thread end.
  HANDLE handles[EventCount];
  {
    PScopedLock lock(channelMutex);
    std::copy(std::begin(events), std::end(events), handles);
  }

  PlayWatch watch;
  for (;;) {
    const DWORD result = WaitForMultipleObjects(EventCount, handles, FALSE, WatchdogWait);
    if (result == WAIT_OBJECT_0 + StopEvent) {
      PTRACE(6, "dsound\tPlayWatchdog Thread is initiated to close from outside: 0x" << Address(this));
      break;
    }
    // Any other event is a chunk-end notification.
    if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + EventCount)
      OnPlayNotification(watch);
    else if (result == WAIT_TIMEOUT)
      PTRACE(1, "dsound\tWaitForMultipleObjects() returned because of timeout expire. Seems the sound card is closed: 0x"
                    << Address(this));
    else {
      // Any other result, such as WAIT_FAILED, ends the thread without a retry.
      PTRACE(1, "dsound\tWaitForMultipleObjects() returned with error. Seems the sound card is closed: 0x"
                    << Address(this));
      break;
    }
  }

  PTRACE(6, "dsound\tPlayWatchdog Thread stopped: 0x" << Address(this));
}


void PSoundChannelDirectSound::OnPlayNotification(PlayWatch & watch)
{
  PScopedLock lock(channelMutex);
  // New audio since the last notification starts a fresh watch at the current count and position.
  if (chunksWritten != watch.seenChunks || writePosition != watch.seenPosition) {
    watch = PlayWatch();
    watch.seenChunks = chunksWritten;
    watch.seenPosition = writePosition;
    return;
  }

  // Nothing is silenced until the third quiet notification in a row. After that, each further
  // notification silences the next chunk beyond writePosition until the whole buffer is covered:
  // at 20 ms per chunk and 2560 bytes, about 60 ms of grace, then eight chunks.
  if (watch.filledBytes >= playbackBufferBytes || ++watch.quietCount < QuietNotificationsBeforeSilence ||
      playbackBuffer == nullptr)
    return;

  DWORD filled;
  // Offsets count from writePosition, so when writes resume they overwrite the silence from where
  // it began.
  if (SUCCEEDED(FillWithSilence((writePosition + watch.filledBytes) % playbackBufferBytes, playbackChunkBytes, filled)))
    watch.filledBytes += filled;
}


bool PSoundChannelDirectSound::Read(void * data, PINDEX length)
{
  lastReadCount = 0;
  if (!IsOpen())
    return SetErrorValues(ErrNotOpen, EBADF, ReadGroup);

  channelMutex.Wait();
  const bool read = ReadChunks(static_cast<BYTE *>(data), length);
  channelMutex.Signal();
  return read;
}


bool PSoundChannelDirectSound::ReadChunks(BYTE * data, PINDEX length)
{
  // Capture starts looping on the first Read after an open.
  if (chunksRead == 0 && captureBuffer != nullptr)
    captureBuffer->Start(DSCBSTART_LOOPING);

  auto readFailed = [this](const char * what, HRESULT result) {
    PTRACE(1, "dsound\t" << *this << " Read failed: " << what << " Error: 0x" << Hex(result));
    return ChannelError(ErrNotOpen, result, ReadGroup);
  };

  while (lastReadCount < length) {
    // Chunking is the same as in Write: 20 ms pieces, with a shorter last one.
    const DWORD chunk = std::min<DWORD>(captureChunkBytes, length - lastReadCount);

    // Wait until the read cursor has passed the chunk.
    while (captureBuffer != nullptr) {
      DWORD captureCursor;
      DWORD readCursor;
      const HRESULT result = captureBuffer->GetCurrentPosition(&captureCursor, &readCursor);
      if (FAILED(result))
        return readFailed("GetCurrentPosition()", result);
      // Polls every 10 ms, with the lock released, until the read cursor has passed the chunk.
      if (ChunkIsCaptured(readPosition, chunk, captureBufferBytes, readCursor))
        break;
      SleepUnlocked(RoomPollMilliseconds);
    }
    // Close may release the capture buffer during a sleep.
    if (captureBuffer == nullptr) {
      PTRACE(1, "dsound\t" << *this << " Read failed: Capture buffer is NULL");
      return SetErrorValues(ErrNotOpen, EBADF, ReadGroup);
    }

    void * first = nullptr;
    void * second = nullptr;
    DWORD firstLength = 0;
    DWORD secondLength = 0;
    const HRESULT result = captureBuffer->Lock(readPosition, chunk, &first, &firstLength, &second, &secondLength, 0);
    if (FAILED(result))
      return readFailed("Buffer Lock()", result);

    std::memcpy(data + lastReadCount, first, firstLength);
    if (second != nullptr)
      std::memcpy(data + lastReadCount + firstLength, second, secondLength);
    captureBuffer->Unlock(first, firstLength, second, secondLength);

    const DWORD copied = firstLength + (second != nullptr ? secondLength : 0);
    // Wraps at 1600 bytes: 1280 + 320 gives 0.
    readPosition = (readPosition + copied) % captureBufferBytes;
    lastReadCount += copied;
    ++chunksRead;
  }
  return true;
}


bool PSoundChannelDirectSound::Close()
{
  // Closing a channel that is already closed records ErrNotOpen and returns its result.
  if (!IsOpen())
    return SetErrorValues(ErrNotOpen, EBADF, GeneralGroup);
  CloseDevice();
  return true;
}


void PSoundChannelDirectSound::CloseDevice()
{
  Abort();
  channelMutex.Wait();
  ReleaseInterface(notify);
  if (playbackBuffer != nullptr)
    playbackBuffer->Stop();
  ReleaseInterface(playbackBuffer);
  ReleaseInterface(playbackDevice);
  if (captureBuffer != nullptr)
    captureBuffer->Stop();
  ReleaseInterface(captureBuffer);
  ReleaseInterface(captureDevice);

  // The watchdog reads the events: it ends before any of them is closed.
  if (watchdog != nullptr) {
    // The mutex is released during the wait because OnPlayNotification takes it; holding it here
    // could leave the watchdog blocked and the wait unending.
    SetEvent(events[StopEvent]);
    channelMutex.Signal();
    if (!watchdog->WaitForTermination(PTimeInterval(static_cast<PInt64>(WatchdogStopWait)))) {
      PTRACE(1, "dsound\t" << *this << " Background thread didn't terminate gracefully.");
      // After 3 s the wait continues without limit, because the events must not be closed under a
      // running watchdog.
      watchdog->WaitForTermination();
    }
    channelMutex.Wait();
    // Clearing watchdog makes the next StartPlayback create a new one.
    watchdog.reset();
  }
  CloseEvents();

  os_handle = -1;
  // The channel drops its reference to the binding; OpenDevice binds again on the next open.
  library.reset();
  channelMutex.Signal();
}
