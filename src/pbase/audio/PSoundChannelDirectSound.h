// The sound driver "DirectSound": plays into a looping secondary buffer of
// 160 ms, 20 ms at a time just behind the play cursor, with a watchdog thread
// that silences the buffer when the writer stops, and records from a looping
// capture buffer of 100 ms. dsound.dll is bound at run time.
#pragma once

#include "pbase/audio/sound.h"
#include "pbase/audio/waveformat.h"
#include "pbase/core/dynalink.h"
#include "pbase/core/notifier.h"
#include "pbase/core/random.h"
#include "pbase/core/thread/sync.h"
#include "pbase/core/thread/thread.h"

#include <dsound.h>

#include <memory>

// The five entry points the driver binds from dsound.dll. Tests give their
// own, which make devices and buffers whose cursors and states they move.
struct DirectSoundEntryPoints
{
  HRESULT (WINAPI * enumerate)(LPDSENUMCALLBACKA callback, LPVOID context);
  HRESULT (WINAPI * enumerateCapture)(LPDSENUMCALLBACKA callback, LPVOID context);
  HRESULT (WINAPI * create)(LPCGUID device, LPDIRECTSOUND8 * object, LPUNKNOWN outer);
  HRESULT (WINAPI * createCapture)(LPCGUID device, LPDIRECTSOUNDCAPTURE8 * object, LPUNKNOWN outer);
  HRESULT (WINAPI * createFullDuplex)(LPCGUID captureDevice, LPCGUID renderDevice,
                                      LPCDSCBUFFERDESC captureDescription, LPCDSBUFFERDESC renderDescription,
                                      HWND window, DWORD level, LPDIRECTSOUNDFULLDUPLEX * object,
                                      LPDIRECTSOUNDCAPTUREBUFFER8 * captureBuffer,
                                      LPDIRECTSOUNDBUFFER8 * renderBuffer, LPUNKNOWN outer);
};


// A binding of dsound.dll, shared by everything made through it so that the
// library stays loaded while any such object lives.
class DirectSoundLibrary : public PDynaLink
{
  PCLASSINFO(DirectSoundLibrary, PDynaLink)

  public:
    // Loads dsound.dll from the system directory.
    DirectSoundLibrary();
    // Uses the given entry points; nothing is loaded.
    explicit DirectSoundLibrary(const DirectSoundEntryPoints & entryPoints);

    // True only when all five entry points were found.
    bool IsLoaded() const override { return loaded; }

    // Each answers the entry point's result, or DSERR_NODRIVER when the
    // binding is not loaded.
    HRESULT Enumerate(LPDSENUMCALLBACKA callback, LPVOID context) const;
    HRESULT EnumerateCapture(LPDSENUMCALLBACKA callback, LPVOID context) const;
    HRESULT Create(LPCGUID device, LPDIRECTSOUND8 * object, LPUNKNOWN outer) const;
    HRESULT CreateCapture(LPCGUID device, LPDIRECTSOUNDCAPTURE8 * object, LPUNKNOWN outer) const;

    // A new binding: of the entry points when given, else of dsound.dll.
    static std::shared_ptr<DirectSoundLibrary> Bind(const DirectSoundEntryPoints * entryPoints);

  private:
    bool loaded;
    DirectSoundEntryPoints entries;
};


// One device found by enumeration.
class DirectSoundDevice : public PObject
{
  PCLASSINFO(DirectSoundDevice, PObject)

  public:
    DirectSoundDevice(const GUID & identifier, const PString & name) : identifier(identifier), name(name) { }

    GUID identifier;
    PString name;
};


// The time of the DirectSound channel: its waits for room and data, and the
// pacing of a writer while the playback buffer is lost.
class DirectSoundClock
{
  public:
    virtual ~DirectSoundClock() = default;

    virtual PTime Now() const;
    virtual void Sleep(const PTimeInterval & delay);

    // The wall clock and real sleeps.
    static DirectSoundClock & System();
};


// An adaptive delay whose time comes from a DirectSoundClock.
class DirectSoundPacing : public PAdaptiveDelay
{
  PCLASSINFO(DirectSoundPacing, PAdaptiveDelay)

  public:
    DirectSoundPacing(DirectSoundClock & clock, unsigned maximumSlip, unsigned minimumDelay)
      : PAdaptiveDelay(maximumSlip, minimumDelay), clock(clock) { }

  protected:
    PTime Now() const override { return clock.Now(); }
    void Sleep(const PTimeInterval & delay) override { clock.Sleep(delay); }

  private:
    DirectSoundClock & clock;
};


class PSoundChannelDirectSound : public PSoundChannel
{
  PCLASSINFO(PSoundChannelDirectSound, PSoundChannel)

  public:
    static constexpr const char * DriverName = "DirectSound";

    // A closed channel on dsound.dll and the wall clock, mono 8000 Hz 16-bit.
    PSoundChannelDirectSound();
    // The same on other entry points (null: dsound.dll) and another clock;
    // both must outlive the channel.
    PSoundChannelDirectSound(const DirectSoundEntryPoints * entryPoints, DirectSoundClock & clock);
    ~PSoundChannelDirectSound() override;

    // "'<device name>' (0x<address>)".
    void PrintOn(std::ostream & strm) const override;

    // The devices the enumeration reports for the direction, without the
    // primary device; empty without the library.
    static PStringArray GetDeviceNames(Direction direction, const DirectSoundEntryPoints * entryPoints = nullptr);

    // The identifier of the first device of exactly that name.
    static bool GetDeviceGUID(const PString & name, Direction direction, GUID & identifier,
                              const DirectSoundEntryPoints * entryPoints = nullptr);

    // The process start-up's choice: when DirectSound lists a playback
    // device, every sound device is a DirectSound device and the wave driver
    // is withdrawn. True when it was.
    static bool WithdrawWaveDriverWhenDevicesFound(const DirectSoundEntryPoints * entryPoints = nullptr);

    // Reopening the open device with the same parameters does nothing.
    bool Open(const PString & device, Direction direction,
              unsigned numChannels = 1, unsigned sampleRate = 8000, unsigned bitsPerSample = 16) override;
    bool IsOpen() const override;
    PString GetName() const override;
    // Blocks until every byte sits in the playback buffer.
    bool Write(const void * buffer, PINDEX length) override;
    // Blocks until length bytes were captured.
    bool Read(void * buffer, PINDEX length) override;
    bool Close() override;

    // Reopens the device last opened; a channel never opened fails.
    bool SetFormat(unsigned numChannels, unsigned sampleRate, unsigned bitsPerSample) override;
    unsigned GetChannels() const override;
    unsigned GetSampleRate() const override;
    unsigned GetSampleSize() const override;
    // Only reported back: the DirectSound buffers keep their sizes.
    bool SetBuffers(PINDEX size, PINDEX count) override;
    bool GetBuffers(PINDEX & size, PINDEX & count) override;

    // Nothing to do.
    bool Abort() override;
    bool HasPlayCompleted() override;
    bool WaitForPlayCompletion() override;
    bool IsRecordBufferFull() override;
    bool AreAllRecordBuffersFull() override;
    bool WaitForRecordBufferFull() override;
    bool WaitForAllRecordBuffersFull() override;
    bool StartRecording() override;  // false: the first Read starts capturing

    // Not available with this driver: false.
    bool SetVolume(unsigned volume) override;
    bool GetVolume(unsigned & volume) override;
    bool PlaySound(const PSoundData & sound, bool wait = true) override;
    bool PlayFile(const PFilePath & file, bool wait = true) override;
    bool RecordSound(PSoundData & sound) override;
    bool RecordFile(const PFilePath & file) override;

    // Creates the device and its buffer for the direction in the current format.
    bool OpenDevice(const GUID & identifier);

  protected:
    // What the watchdog remembers between two notifications of the player.
    struct PlayWatch
    {
      unsigned seenChunks = 0;
      unsigned seenPosition = 0;
      unsigned quietCount = 0;
      unsigned filledBytes = 0;
    };

    // One notification of the watchdog: from the third without new audio on,
    // it silences one chunk ahead of the write position, at most one buffer.
    void OnPlayNotification(PlayWatch & watch);

    // The body of the "DSoundWatchDog:%x" thread.
    PDECLARE_NOTIFIER(PThread, PSoundChannelDirectSound, PlayWatchdogThread);

  private:
    enum { StopEvent = 0, NotificationCount = 8, EventCount = 9 };

    // Releases every object and stops the watchdog; the channel is closed after.
    void CloseDevice();
    bool OpenFailed(const char * what, HRESULT result, unsigned level = 1);

    // The first write after opening: notifications, silence, looping play, watchdog.
    bool StartPlayback();
    // Silence from the offset (wrapping round); filled gets the bytes silenced.
    HRESULT FillWithSilence(DWORD offset, DWORD bytes, DWORD & filled);
    bool WriteChunks(const BYTE * data, PINDEX length);
    bool ReadChunks(BYTE * data, PINDEX length);
    // Sleeps without the channel lock.
    void SleepUnlocked(unsigned milliseconds);
    void CloseEvents();
    bool ChannelError(ErrorCode code, HRESULT result, ErrorGroup group);

    const DirectSoundEntryPoints * entryPoints;  // null: dsound.dll
    DirectSoundClock & clock;

    GUID deviceIdentifier;
    bool deviceIdentified;  // false until a device was opened
    PString deviceName;
    Direction direction;
    PWaveFormat waveFormat;
    PCriticalSection channelMutex;
    DirectSoundPacing lostBufferPacing;
    PINDEX bufferSize;
    PINDEX bufferCount;

    std::shared_ptr<DirectSoundLibrary> library;  // while the objects below live
    IDirectSound8 * playbackDevice;
    IDirectSoundBuffer8 * playbackBuffer;
    HANDLE events[EventCount];
    bool bufferLost;
    DWORD writePosition;
    DWORD playbackBufferBytes;
    DWORD playbackChunkBytes;
    DWORD chunksWritten;
    std::unique_ptr<PThread> watchdog;
    IDirectSoundCapture8 * captureDevice;
    IDirectSoundCaptureBuffer8 * captureBuffer;
    DWORD readPosition;
    DWORD captureBufferBytes;
    DWORD captureChunkBytes;
    DWORD chunksRead;
    IDirectSoundNotify * notify;
};
