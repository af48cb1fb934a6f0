// Test helper: DirectSound of the test's own, reached through the driver's
// entry-point seam. Devices, buffers and notifications are plain objects
// whose cursors, statuses and results the test sets; a clock moved by the
// channel's own sleeps moves the cursors as a sound card would.
#ifndef TESTS_PBASE_AUDIO_FAKE_DSOUND_H
#define TESTS_PBASE_AUDIO_FAKE_DSOUND_H

#include "pbase/audio/PSoundChannelDirectSound.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Reference counting shared by the fake objects, which the world owns: a
// count back at zero shows that the driver released what it took.
class FakeReferences
{
  public:
    // Returns the count after the increment. The counter is atomic, so adds and releases made on
    // different threads are not lost.
    ULONG AddReference() { return ++references; }
    // Nothing is deleted when the count reaches zero, because the world owns every fake. An extra
    // release wraps the unsigned count to a large value, so AllReleased then reports false.
    ULONG ReleaseReference() { return --references; }
    ULONG References() const { return references; }

  private:
    // Starts at zero, so any value left after a test counts references the driver still holds.
    std::atomic<ULONG> references{ 0 };
};

// Something a fake method answers: the next queued result, else the default.
class FakeResults
{
  public:
    // Appends the result that many times, and calls use them in first-in, first-out order. For
    // example, Queue(DSERR_BUFFERLOST, 2) makes the next two calls fail and later calls return
    // DS_OK.
    void Queue(HRESULT result, int times = 1) { results.insert(results.end(), times, result); }
    HRESULT Next()
    {
      // Once the queue is empty, every call succeeds with DS_OK.
      if (results.empty())
        return DS_OK;
      const HRESULT result = results.front();
      results.pop_front();
      return result;
    }

  private:
    std::deque<HRESULT> results;
};

// A looping buffer of bytes with a play (or capture) cursor and a cursor
// ahead of it, locked in one or two regions as DirectSound locks.
class FakeLoop
{
  public:
    std::vector<BYTE> bytes;
    DWORD cursor = 0;  // play or capture cursor
    // Zero by default, which makes both cursors report the same position.
    DWORD lead = 0;    // how far the second cursor runs ahead of it
    bool running = false;
    std::vector<std::pair<DWORD, DWORD>> locks;  // offset and size of each lock
    FakeResults lockResults;

    DWORD Size() const { return static_cast<DWORD>(bytes.size()); }
    // Returns zero for an empty buffer instead of dividing by zero. Example: size 1600, cursor
    // 1500, lead 200 gives (1500 + 200) % 1600 = 100.
    DWORD SecondCursor() const { return Size() == 0 ? 0 : (cursor + lead) % Size(); }

    // Moves only while running and non-empty, and wraps at the end. Example: size 1600, cursor
    // 1500, Advance(320) leaves the cursor at 220.
    void Advance(DWORD count)
    {
      if (running && Size() > 0)
        cursor = (cursor + count) % Size();
    }

    HRESULT Lock(DWORD offset, DWORD count, LPVOID * first, LPDWORD firstLength, LPVOID * second,
                 LPDWORD secondLength)
    {
      // The queued result is used up before the arguments are checked, so a queued failure is
      // returned whatever the offset and size.
      const HRESULT result = lockResults.Next();
      if (FAILED(result))
        return result;
      // Any offset on an empty buffer is rejected, and so is a request for more than the whole
      // loop.
      if (offset >= Size() || count > Size())
        return DSERR_INVALIDPARAM;
      // Only successful locks are recorded.
      locks.emplace_back(offset, count);
      *first = bytes.data() + offset;
      *firstLength = std::min(count, Size() - offset);
      // A lock that runs past the end is split in two. Example: size 1600, Lock(1500, 300) gives
      // 100 bytes at offset 1500 and 200 at the start. A lock that fits sets the second pointer to
      // null and its length to 0. When no second pointer is passed, the wrapped part is not
      // reported at all.
      if (second != nullptr) {
        *second = count > *firstLength ? bytes.data() : nullptr;
        *secondLength = count - *firstLength;
      }
      return DS_OK;
    }

    // The bytes from the offset, wrapping round.
    std::vector<BYTE> Read(DWORD offset, DWORD count) const
    {
      // Example: Read(1500, 300) on a 1600-byte loop returns bytes 1500 to 1599 and then 0 to 199.
      std::vector<BYTE> out;
      for (DWORD i = 0; i < count; ++i)
        out.push_back(bytes[(offset + i) % Size()]);
      return out;
    }
};


// The notification interface of the playback buffer. It records the positions the driver sets so
// that FakeDirectSound::Notify can signal their events.
class FakeNotify : public IDirectSoundNotify, public FakeReferences
{
  public:
    std::vector<DSBPOSITIONNOTIFY> positions;
    FakeResults results;

    // Gives out no interface at all, not even IUnknown.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void ** object) override
    {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseReference(); }

    // Each call uses one queued result. A successful call replaces all earlier positions, and a
    // failed call keeps them.
    HRESULT STDMETHODCALLTYPE SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY given) override
    {
      const HRESULT result = results.Next();
      if (SUCCEEDED(result))
        positions.assign(given, given + count);
      return result;
    }
};


// The secondary buffer, as IDirectSoundBuffer when created and as
// IDirectSoundBuffer8 when asked for.
class FakePlaybackBuffer : public IDirectSoundBuffer, public IDirectSoundBuffer8, public FakeReferences
{
  public:
    // The mutex belongs to the world. World::Advance, Notify and every call from the driver
    // therefore see the cursors and status in the same order.
    explicit FakePlaybackBuffer(std::mutex & mutex) : mutex(mutex) { }

    FakeLoop loop;
    // Handed out through QueryInterface and counted separately by AllReleased.
    FakeNotify notify;
    // CreateSoundBuffer sets this from the description and every Play overwrites it. GetStatus
    // tests it for DSBPLAY_LOOPING.
    DWORD flags = 0;
    WAVEFORMATEX format = {};
    // Set by the test. While true, Lock and Play fail with DSERR_BUFFERLOST and GetStatus reports
    // the buffer as lost, until Restore succeeds.
    bool lost = false;
    int plays = 0;
    int stops = 0;
    FakeResults statusResults;
    FakeResults positionResults;
    FakeResults restoreResults;   // DS_OK restores the buffer
    FakeResults notifyQueryResults;
    // Called after the mutex is released. The callback may therefore call back into the fake or
    // the world, which take the same non-recursive mutex.
    std::function<void()> onStop;

    // The cast picks the IDirectSoundBuffer base. Both bases derive from IUnknown, so a plain
    // conversion of this would be ambiguous.
    IDirectSoundBuffer * AsCreated() { return static_cast<IDirectSoundBuffer *>(this); }

    // Asking for IDirectSoundBuffer8 adds a reference to this buffer. Asking for the notify
    // interface adds a reference to the notify object instead. Any other identifier, including
    // IDirectSoundBuffer and IUnknown, is refused.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void ** object) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      *object = nullptr;
      if (IsEqualIID(id, IID_IDirectSoundBuffer8))
        *object = static_cast<IDirectSoundBuffer8 *>(this);
      else if (IsEqualIID(id, IID_IDirectSoundNotify)) {
        // Only notify requests use this queue, so a queued failure here does not affect other
        // requests.
        const HRESULT result = notifyQueryResults.Next();
        if (FAILED(result))
          return result;
        notify.AddRef();
        *object = &notify;
        return DS_OK;
      }
      else
        return E_NOINTERFACE;
      AddReference();
      return DS_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseReference(); }

    HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD play, LPDWORD write) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      // A failed call leaves both outputs unwritten.
      const HRESULT result = positionResults.Next();
      if (SUCCEEDED(result)) {
        *play = loop.cursor;
        *write = loop.SecondCursor();
      }
      return result;
    }

    HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX, DWORD, LPDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolume(LPLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPan(LPLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      const HRESULT result = statusResults.Next();
      // Example: running, not lost and last played with DSBPLAY_LOOPING gives PLAYING | LOOPING. A
      // lost, stopped buffer gives BUFFERLOST only.
      if (SUCCEEDED(result)) {
        *status = (loop.running ? DSBSTATUS_PLAYING : 0) | (lost ? DSBSTATUS_BUFFERLOST : 0);
        if (loop.running && (flags & DSBPLAY_LOOPING) != 0)
          *status |= DSBSTATUS_LOOPING;
      }
      return result;
    }

    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD count, LPVOID * first, LPDWORD firstLength,
                                   LPVOID * second, LPDWORD secondLength, DWORD) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      // The lost check comes before the loop's lock queue, so a lost buffer does not use up a
      // queued lock result.
      if (lost)
        return DSERR_BUFFERLOST;
      return loop.Lock(offset, count, first, firstLength, second, secondLength);
    }

    // Leaves the cursor alone, so playing resumes where the buffer stopped. The reserved and
    // priority arguments are ignored.
    HRESULT STDMETHODCALLTYPE Play(DWORD, DWORD, DWORD playFlags) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (lost)
        return DSERR_BUFFERLOST;
      flags = playFlags;
      loop.running = true;
      ++plays;
      return DS_OK;
    }

    HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Takes the position as given. Nothing wraps it or checks it against the buffer size.
      loop.cursor = position;
      return DS_OK;
    }

    HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVolume(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPan(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFrequency(DWORD) override { return E_NOTIMPL; }

    // Always succeeds and counts every call, including calls on a buffer that has already stopped.
    HRESULT STDMETHODCALLTYPE Stop() override
    {
      {
        std::lock_guard<std::mutex> lock(mutex);
        loop.running = false;
        ++stops;
      }
      if (onStop)
        onStop();
      return DS_OK;
    }

    // Nothing needs copying, because Lock hands out pointers into loop.bytes and the driver writes
    // there directly.
    HRESULT STDMETHODCALLTYPE Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DS_OK; }

    HRESULT STDMETHODCALLTYPE Restore() override
    {
      std::lock_guard<std::mutex> lock(mutex);
      // A buffer that is not lost succeeds without using up a queued restore result.
      if (!lost)
        return DS_OK;
      const HRESULT result = restoreResults.Next();
      // Only exactly DS_OK restores the buffer. Any other success code is returned but leaves it
      // lost.
      if (result == DS_OK) {
        lost = false;
        loop.running = false;  // a restored buffer stands still
      }
      return result;
    }

    HRESULT STDMETHODCALLTYPE SetFX(DWORD, LPDSEFFECTDESC, LPDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AcquireResources(DWORD, DWORD, LPDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetObjectInPath(REFGUID, DWORD, REFGUID, LPVOID *) override { return E_NOTIMPL; }

  private:
    // The owner's mutex must outlive the buffer. FakeDirectSound declares its mutex before its
    // buffers to guarantee this.
    std::mutex & mutex;
};


class FakePlaybackDevice : public IDirectSound8, public FakeReferences
{
  public:
    // Every CreateSoundBuffer hands out this one buffer.
    explicit FakePlaybackDevice(FakePlaybackBuffer & buffer) : buffer(buffer) { }

    HWND window = nullptr;
    DWORD level = 0;
    FakeResults cooperativeResults;
    FakeResults createResults;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void ** object) override
    {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseReference(); }

    HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER created,
                                                IUnknown *) override
    {
      // A queued failure returns before the buffer is touched or referenced.
      const HRESULT result = createResults.Next();
      if (FAILED(result))
        return result;
      // Creating resets the shared buffer. It takes its flags, format and size from the
      // description, every byte becomes 0xEE, and the loop sits stopped at zero. Lead, lost, the
      // counters and notify are kept.
      buffer.flags = description->dwFlags;
      buffer.format = *description->lpwfxFormat;
      buffer.loop.bytes.assign(description->dwBufferBytes, 0xEE);
      buffer.loop.cursor = 0;
      buffer.loop.running = false;
      buffer.AddRef();
      *created = buffer.AsCreated();
      return DS_OK;
    }

    HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER, LPLPDIRECTSOUNDBUFFER) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hwnd, DWORD newLevel) override
    {
      // The window and level are recorded even when the queued result fails.
      window = hwnd;
      level = newLevel;
      return cooperativeResults.Next();
    }

    HRESULT STDMETHODCALLTYPE Compact() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Initialize(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VerifyCertification(LPDWORD) override { return E_NOTIMPL; }

  private:
    FakePlaybackBuffer & buffer;
};


class FakeCaptureBuffer : public IDirectSoundCaptureBuffer8, public FakeReferences
{
  public:
    explicit FakeCaptureBuffer(std::mutex & mutex) : mutex(mutex) { }

    FakeLoop loop;
    DWORD flags = 0;
    // Records the flags from the last Start.
    DWORD startFlags = 0;
    FakeResults positionResults;

    // Hands out only IDirectSoundCaptureBuffer8, adding a reference to this buffer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void ** object) override
    {
      *object = nullptr;
      if (!IsEqualIID(id, IID_IDirectSoundCaptureBuffer8))
        return E_NOINTERFACE;
      AddReference();
      *object = static_cast<IDirectSoundCaptureBuffer8 *>(this);
      return DS_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseReference(); }

    HRESULT STDMETHODCALLTYPE GetCaps(LPDSCBCAPS) override { return E_NOTIMPL; }

    // The second cursor is the read cursor: captured audio ends there.
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD capture, LPDWORD read) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      const HRESULT result = positionResults.Next();
      if (SUCCEEDED(result)) {
        *capture = loop.SecondCursor();
        *read = loop.cursor;
      }
      return result;
    }

    HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX, DWORD, LPDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTSOUNDCAPTURE, LPCDSCBUFFERDESC) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD count, LPVOID * first, LPDWORD firstLength,
                                   LPVOID * second, LPDWORD secondLength, DWORD) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      // There is no lost state here, but queued lock results in the loop still apply.
      return loop.Lock(offset, count, first, firstLength, second, secondLength);
    }

    // Leaves the cursor where it was, so a restarted capture continues from it.
    HRESULT STDMETHODCALLTYPE Start(DWORD startWith) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      startFlags = startWith;
      loop.running = true;
      return DS_OK;
    }

    HRESULT STDMETHODCALLTYPE Stop() override
    {
      std::lock_guard<std::mutex> lock(mutex);
      loop.running = false;
      return DS_OK;
    }

    HRESULT STDMETHODCALLTYPE Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DS_OK; }
    HRESULT STDMETHODCALLTYPE GetObjectInPath(REFGUID, DWORD, REFGUID, LPVOID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFXStatus(DWORD, LPDWORD) override { return E_NOTIMPL; }

  private:
    std::mutex & mutex;
};


class FakeCaptureDevice : public IDirectSoundCapture, public FakeReferences
{
  public:
    explicit FakeCaptureDevice(FakeCaptureBuffer & buffer) : buffer(buffer) { }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void ** object) override
    {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseReference(); }

    // The captured bytes count up from 0, so every position is recognisable.
    HRESULT STDMETHODCALLTYPE CreateCaptureBuffer(LPCDSCBUFFERDESC description, LPDIRECTSOUNDCAPTUREBUFFER * created,
                                                  LPUNKNOWN) override
    {
      // Takes no queued results and always succeeds. Each call resets the shared capture buffer's
      // flags, size and contents, and adds one reference.
      buffer.flags = description->dwFlags;
      buffer.loop.bytes.resize(description->dwBufferBytes);
      for (size_t i = 0; i < buffer.loop.bytes.size(); ++i)
        buffer.loop.bytes[i] = static_cast<BYTE>(i);
      buffer.AddRef();
      *created = static_cast<IDirectSoundCaptureBuffer *>(&buffer);
      return DS_OK;
    }

    HRESULT STDMETHODCALLTYPE GetCaps(LPDSCCAPS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Initialize(LPCGUID) override { return E_NOTIMPL; }

  private:
    FakeCaptureBuffer & buffer;
};


// The devices and objects of one test. One world at a time answers the
// entry points.
class FakeDirectSound
{
  public:
    struct Device
    {
      GUID identifier;
      std::string name;
    };

    // The entry points are static functions that reach the world through current. While this world
    // exists, every call to them therefore goes to it.
    FakeDirectSound()
    {
      current = this;
      entryPoints = { &Enumerate, &EnumerateCapture, &Create, &CreateCapture, &FullDuplex };
    }
    // Clears current even if a later world has replaced this one.
    ~FakeDirectSound() { current = nullptr; }

    FakeDirectSound(const FakeDirectSound &) = delete;
    FakeDirectSound & operator=(const FakeDirectSound &) = delete;

    std::mutex mutex;
    std::vector<Device> playbackDevices;
    std::vector<Device> captureDevices;
    // The member order matters. Each buffer takes the mutex declared above it, and each device
    // takes the buffer declared just before it.
    FakePlaybackBuffer playbackBuffer{ mutex };
    FakePlaybackDevice playbackDevice{ playbackBuffer };
    FakeCaptureBuffer captureBuffer{ mutex };
    FakeCaptureDevice captureDevice{ captureBuffer };
    // Shared by Create and CreateCapture, and used in the order of calls to either.
    FakeResults createResults;
    // Filled before the queued result is checked, so failed attempts appear too.
    std::vector<GUID> created;  // the device identifiers asked for
    DirectSoundEntryPoints entryPoints;

    // Only Data1 varies, so each n gives a different identifier. For example, Identifier(2) has
    // Data1 0xFA4E0002 and all other fields zero.
    static GUID Identifier(int n)
    {
      GUID identifier = {};
      identifier.Data1 = 0xFA4E0000u + static_cast<unsigned>(n);
      return identifier;
    }

    // Every object the driver took was given back.
    bool AllReleased() const
    {
      // The notify object counts separately from its buffer, because QueryInterface references it
      // on its own.
      return playbackBuffer.References() == 0 && playbackDevice.References() == 0 &&
             playbackBuffer.notify.References() == 0 && captureBuffer.References() == 0 &&
             captureDevice.References() == 0;
    }

    // The sound card runs on: both loops move on by that much time.
    void Advance(const PTimeInterval & time)
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Each loop moves only if it is running.
      for (FakeLoop * loop : { &playbackBuffer.loop, &captureBuffer.loop }) {
        const DWORD bytesPerSecond = 16000;  // the tests' 8000 Hz mono 16-bit
        // Example: 20 ms gives 20 * 16000 / 1000 = 320 bytes. The integer arithmetic drops parts
        // of a millisecond.
        loop->Advance(static_cast<DWORD>(time.GetMilliSeconds() * bytesPerSecond / 1000));
      }
    }

    // The notification at that position fires.
    void Notify(size_t position)
    {
      std::lock_guard<std::mutex> lock(mutex);
      // The argument is an index into the positions the driver set, not a byte offset. An index
      // past them throws std::out_of_range.
      SetEvent(playbackBuffer.notify.positions.at(position).hEventNotify);
    }

  private:
    static HRESULT WINAPI List(const std::vector<Device> & devices, LPDSENUMCALLBACKA callback, LPVOID context)
    {
      // The primary entry comes first, with a null GUID. If the callback declines it, the devices
      // are not listed.
      if (!callback(nullptr, "Primary Sound Driver", "", context))
        return DS_OK;
      for (const Device & device : devices) {
        // Copied into a local because the callback takes a non-const GUID pointer, while the
        // device is const.
        GUID identifier = device.identifier;
        if (!callback(&identifier, device.name.c_str(), "fake.vxd", context))
          break;
      }
      return DS_OK;
    }

    static HRESULT WINAPI Enumerate(LPDSENUMCALLBACKA callback, LPVOID context)
    {
      return List(current->playbackDevices, callback, context);
    }

    static HRESULT WINAPI EnumerateCapture(LPDSENUMCALLBACKA callback, LPVOID context)
    {
      return List(current->captureDevices, callback, context);
    }

    static HRESULT WINAPI Create(LPCGUID device, LPDIRECTSOUND8 * object, LPUNKNOWN)
    {
      // There is only one playback device, so every successful call hands out the same object with
      // one more reference.
      current->created.push_back(*device);
      const HRESULT result = current->createResults.Next();
      if (FAILED(result))
        return result;
      current->playbackDevice.AddRef();
      *object = &current->playbackDevice;
      return DS_OK;
    }

    static HRESULT WINAPI CreateCapture(LPCGUID device, LPDIRECTSOUNDCAPTURE8 * object, LPUNKNOWN)
    {
      current->created.push_back(*device);
      const HRESULT result = current->createResults.Next();
      if (FAILED(result))
        return result;
      current->captureDevice.AddRef();
      *object = &current->captureDevice;
      return DS_OK;
    }

    static HRESULT WINAPI FullDuplex(LPCGUID, LPCGUID, LPCDSCBUFFERDESC, LPCDSBUFFERDESC, HWND, DWORD,
                                     LPDIRECTSOUNDFULLDUPLEX *, LPDIRECTSOUNDCAPTUREBUFFER8 *,
                                     LPDIRECTSOUNDBUFFER8 *, LPUNKNOWN)
    {
      // The full-duplex path always fails, so tests cover only separate playback and capture.
      return E_NOTIMPL;
    }

    // A single pointer, so only the newest world receives the entry-point calls.
    inline static FakeDirectSound * current = nullptr;
};


// A clock that moves only when the channel sleeps, and moves the fake sound
// card with it.
class FakeSoundClock : public DirectSoundClock
{
  public:
    // Starts at a fixed time, and Now changes only through Sleep.
    explicit FakeSoundClock(FakeDirectSound & world) : world(world), now(PInt64(1700000000)) { }

    PTime Now() const override
    {
      std::lock_guard<std::mutex> lock(mutex);
      return now;
    }

    // Example: two Sleep(20 ms) calls make Slept 40 and move each running loop 640 bytes.
    void Sleep(const PTimeInterval & delay) override
    {
      {
        std::lock_guard<std::mutex> lock(mutex);
        now += delay;
        slept += delay.GetMilliSeconds();
      }
      // Called after the clock's own mutex is released, so the clock's mutex and the world's mutex
      // are never held together.
      world.Advance(delay);
    }

    PInt64 Slept() const
    {
      std::lock_guard<std::mutex> lock(mutex);
      return slept;
    }

  private:
    FakeDirectSound & world;
    mutable std::mutex mutex;
    PTime now;
    PInt64 slept = 0;
};

#endif // TESTS_PBASE_AUDIO_FAKE_DSOUND_H
