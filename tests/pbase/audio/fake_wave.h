// Test helper: wave devices of the test's own behind the wave driver's
// interface. Queued blocks finish only when the test says so, and every call
// that matters is recorded.
#ifndef TESTS_PBASE_AUDIO_FAKE_WAVE_H
#define TESTS_PBASE_AUDIO_FAKE_WAVE_H

#include "common/wait_until.h"
#include "pbase/audio/wavefunctions.h"

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <vector>

// Replaces the wave functions with in-memory devices. Open handles are the addresses of OpenDevice
// entries, and blocks stay queued until FinishBlock, Record or a reset.
class FakeWaveDevices : public WaveFunctions
{
  public:
    struct Device
    {
      std::string name;
      // Copied into dwSupport for outputs only. InGetDevCaps leaves it unset.
      DWORD support;
    };

    // What one open handle holds.
    struct OpenDevice
    {
      bool output;
      UINT id;
      WAVEFORMATEX format;
      // Signalled on open, on reset and whenever a block finishes, as the platform's completion
      // event would be.
      HANDLE event;
      // Holds the driver's own headers, oldest first.
      std::deque<WAVEHDR *> queue;
      bool started = false;
    };

    std::vector<Device> outputs;
    std::vector<Device> inputs;

    // Answers the test sets up.
    MMRESULT openResult = MMSYSERR_NOERROR;
    MMRESULT positionResult = MMSYSERR_NOERROR;
    MMRESULT writeResult = MMSYSERR_NOERROR;
    // Mutable because the const overrides set it. It starts at full volume on both channels.
    mutable DWORD volume = 0xFFFFFFFF;
    // When set, OutGetVolume still writes the stored value but reports MMSYSERR_NOTSUPPORTED.
    bool volumeFails = false;

    // What the driver did: byte counts of queued output blocks, volumes set.
    mutable std::vector<DWORD> written;
    mutable std::vector<DWORD> volumesSet;
    // Counts wave-out and wave-in queries together.
    mutable int positionQueries = 0;

    // The handle of the one open device, or null.
    OpenDevice * Current()
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Returns the most recently opened handle. The pointer stays valid until that device is
      // closed, although later use happens outside the lock.
      return open.empty() ? nullptr : &open.back();
    }

    size_t OpenCount()
    {
      std::lock_guard<std::mutex> lock(mutex);
      return open.size();
    }

    // Waits until that many output blocks were queued in all.
    bool WaitForWritten(size_t count)
    {
      std::unique_lock<std::mutex> lock(mutex);
      // OutWrite notifies this condition and the predicate is checked again on each wake-up. The
      // result is false if WaitLimit passes first.
      return changed.wait_for(lock, WaitLimit, [&] { return written.size() >= count; });
    }

    // Waits until the open device holds that many queued blocks.
    bool WaitForQueued(size_t count)
    {
      std::unique_lock<std::mutex> lock(mutex);
      return changed.wait_for(lock, WaitLimit,
                              [&] { return !open.empty() && open.back().queue.size() >= count; });
    }

    // Recording starts right after the blocks are queued.
    bool WaitForStarted()
    {
      std::unique_lock<std::mutex> lock(mutex);
      return changed.wait_for(lock, WaitLimit,
                              [&] { return !open.empty() && open.back().started; });
    }

    size_t QueuedCount()
    {
      std::lock_guard<std::mutex> lock(mutex);
      return open.empty() ? 0 : open.back().queue.size();
    }

    // The device plays its oldest queued block to the end.
    void FinishBlock()
    {
      std::lock_guard<std::mutex> lock(mutex);
      // There must be an open device with at least one queued block. No condition is notified, so
      // the Wait functions do not wake for this.
      OpenDevice & device = open.back();
      Finish(device.queue.front());
      device.queue.pop_front();
      SetEvent(device.event);
    }

    // The device records bytes into its oldest queued block.
    void Record(const void * data, DWORD count)
    {
      std::lock_guard<std::mutex> lock(mutex);
      OpenDevice & device = open.back();
      WAVEHDR * header = device.queue.front();
      device.queue.pop_front();
      // The count must fit in the block's lpData buffer, because dwBufferLength is not checked.
      std::memcpy(header->lpData, data, count);
      header->dwBytesRecorded = count;
      Finish(header);
      SetEvent(device.event);
    }

    UINT OutGetNumDevs() const override { return static_cast<UINT>(outputs.size()); }

    MMRESULT OutGetDevCaps(UINT_PTR device, WAVEOUTCAPSA & caps) const override
    {
      const Device * known = Find(outputs, device);
      if (known == nullptr)
        return MMSYSERR_BADDEVICEID;
      caps = WAVEOUTCAPSA();
      // The caps are zeroed first and at most size - 1 characters are copied, so a long name is
      // cut off and still terminated.
      std::strncpy(caps.szPname, known->name.c_str(), sizeof(caps.szPname) - 1);
      caps.dwSupport = known->support;
      return MMSYSERR_NOERROR;
    }

    MMRESULT OutOpen(HWAVEOUT & handle, UINT device, const WAVEFORMATEX * format, HANDLE event) const override
    {
      return Open(reinterpret_cast<void *&>(handle), true, device, format, event);
    }

    MMRESULT OutClose(HWAVEOUT handle) const override { return Close(handle); }
    MMRESULT OutPrepareHeader(HWAVEOUT, WAVEHDR & header) const override { return Prepare(header); }
    MMRESULT OutUnprepareHeader(HWAVEOUT handle, WAVEHDR & header) const override { return Unprepare(handle, header); }

    MMRESULT OutWrite(HWAVEOUT handle, WAVEHDR & header) const override
    {
      std::lock_guard<std::mutex> lock(mutex);
      // This is checked before the handle, so a set failure is returned even for an unknown
      // handle, and the block is neither queued nor recorded.
      if (writeResult != MMSYSERR_NOERROR)
        return writeResult;
      OpenDevice * device = Known(handle);
      if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
      Queue(*device, header);
      written.push_back(header.dwBufferLength);
      changed.notify_all();
      return MMSYSERR_NOERROR;
    }

    MMRESULT OutReset(HWAVEOUT handle) const override { return Reset(handle); }

    // Ignores the handle and reports no position, only the result the test set.
    MMRESULT OutGetPosition(HWAVEOUT) const override
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++positionQueries;
      return positionResult;
    }

    MMRESULT OutSetVolume(HWAVEOUT, DWORD value) const override
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Every value is recorded and setting never fails.
      volumesSet.push_back(value);
      volume = value;
      return MMSYSERR_NOERROR;
    }

    MMRESULT OutGetVolume(HWAVEOUT, DWORD & value) const override
    {
      std::lock_guard<std::mutex> lock(mutex);
      value = volume;
      return volumeFails ? MMSYSERR_NOTSUPPORTED : MMSYSERR_NOERROR;
    }

    MMRESULT OutGetErrorText(MMRESULT error, char * text, UINT size) const override
    {
      // snprintf cuts the text off to fit the given size.
      std::snprintf(text, size, "fake wave-out error %u", error);
      return MMSYSERR_NOERROR;
    }

    UINT InGetNumDevs() const override { return static_cast<UINT>(inputs.size()); }

    MMRESULT InGetDevCaps(UINT_PTR device, WAVEINCAPSA & caps) const override
    {
      const Device * known = Find(inputs, device);
      if (known == nullptr)
        return MMSYSERR_BADDEVICEID;
      caps = WAVEINCAPSA();
      std::strncpy(caps.szPname, known->name.c_str(), sizeof(caps.szPname) - 1);
      return MMSYSERR_NOERROR;
    }

    MMRESULT InOpen(HWAVEIN & handle, UINT device, const WAVEFORMATEX * format, HANDLE event) const override
    {
      return Open(reinterpret_cast<void *&>(handle), false, device, format, event);
    }

    MMRESULT InClose(HWAVEIN handle) const override { return Close(handle); }
    MMRESULT InPrepareHeader(HWAVEIN, WAVEHDR & header) const override { return Prepare(header); }
    MMRESULT InUnprepareHeader(HWAVEIN handle, WAVEHDR & header) const override { return Unprepare(handle, header); }

    MMRESULT InAddBuffer(HWAVEIN handle, WAVEHDR & header) const override
    {
      std::lock_guard<std::mutex> lock(mutex);
      OpenDevice * device = Known(handle);
      if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
      // Input blocks are queued but not added to written.
      Queue(*device, header);
      changed.notify_all();
      return MMSYSERR_NOERROR;
    }

    MMRESULT InStart(HWAVEIN handle) const override
    {
      std::lock_guard<std::mutex> lock(mutex);
      OpenDevice * device = Known(handle);
      if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
      // Reset clears this again.
      device->started = true;
      changed.notify_all();
      return MMSYSERR_NOERROR;
    }

    MMRESULT InReset(HWAVEIN handle) const override { return Reset(handle); }

    MMRESULT InGetPosition(HWAVEIN) const override
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++positionQueries;
      return positionResult;
    }

    MMRESULT InGetErrorText(MMRESULT error, char * text, UINT size) const override
    {
      std::snprintf(text, size, "fake wave-in error %u", error);
      return MMSYSERR_NOERROR;
    }

  private:
    // A device by number, or by the handle it was opened as.
    const Device * Find(const std::vector<Device> & devices, UINT_PTR device) const
    {
      std::lock_guard<std::mutex> lock(mutex);
      // A value that equals the address of an open handle is replaced by that handle's device
      // number. A handle opened as WAVE_MAPPER then has no caps.
      for (const OpenDevice & handle : open) {
        if (reinterpret_cast<UINT_PTR>(&handle) == device)
          device = handle.id;
      }
      return device < devices.size() ? &devices[device] : nullptr;
    }

    // Callers must already hold the mutex, since this does not lock.
    OpenDevice * Known(const void * handle) const
    {
      for (OpenDevice & device : open) {
        if (&device == handle)
          return &device;
      }
      return nullptr;
    }

    MMRESULT Open(void *& handle, bool output, UINT id, const WAVEFORMATEX * format, HANDLE event) const
    {
      std::lock_guard<std::mutex> lock(mutex);
      const size_t count = output ? outputs.size() : inputs.size();
      // The set failure takes precedence over the device check.
      if (openResult != MMSYSERR_NOERROR)
        return openResult;
      // WAVE_MAPPER is accepted even when no devices are listed.
      if (id != WAVE_MAPPER && id >= count)
        return MMSYSERR_BADDEVICEID;
      // std::list keeps earlier entries at fixed addresses, so handles already given out stay
      // valid as others open and close.
      open.push_back(OpenDevice{ output, id, *format, event, {} });
      handle = &open.back();
      SetEvent(event);  // as the platform signals the opening
      return MMSYSERR_NOERROR;
    }

    MMRESULT Close(const void * handle) const
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (auto device = open.begin(); device != open.end(); ++device) {
        if (&*device == handle) {
          // A device with queued blocks refuses to close until they finish or a reset clears them.
          if (!device->queue.empty())
            return WAVERR_STILLPLAYING;
          open.erase(device);
          return MMSYSERR_NOERROR;
        }
      }
      return MMSYSERR_INVALHANDLE;
    }

    // Checks no handle, so any header becomes prepared.
    static MMRESULT Prepare(WAVEHDR & header)
    {
      header.dwFlags |= WHDR_PREPARED;
      return MMSYSERR_NOERROR;
    }

    MMRESULT Unprepare(const void * handle, WAVEHDR & header) const
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (Known(handle) == nullptr)
        return MMSYSERR_INVALHANDLE;
      // A block still queued cannot be unprepared.
      if ((header.dwFlags & WHDR_INQUEUE) != 0)
        return WAVERR_STILLPLAYING;
      header.dwFlags &= ~WHDR_PREPARED;
      return MMSYSERR_NOERROR;
    }

    static void Queue(OpenDevice & device, WAVEHDR & header)
    {
      // Clears DONE and sets INQUEUE, and Finish does the reverse. This is how the driver tells
      // queued blocks from returned ones.
      header.dwFlags = (header.dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
      device.queue.push_back(&header);
    }

    static void Finish(WAVEHDR * header)
    {
      header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    }

    MMRESULT Reset(const void * handle) const
    {
      std::lock_guard<std::mutex> lock(mutex);
      OpenDevice * device = Known(handle);
      if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
      // Every queued block returns as done, and the event is signalled once for all of them.
      for (WAVEHDR * header : device->queue)
        Finish(header);
      device->queue.clear();
      device->started = false;
      SetEvent(device->event);
      return MMSYSERR_NOERROR;
    }

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::list<OpenDevice> open;
};

#endif // TESTS_PBASE_AUDIO_FAKE_WAVE_H
