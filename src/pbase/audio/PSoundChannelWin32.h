// The sound driver "WindowsMultimedia": plays and records through the Windows
// wave interface with a ring of blocks that the device reports finished by
// signalling one event.
#pragma once

#include "pbase/audio/sound.h"
#include "pbase/audio/wavebuffer.h"
#include "pbase/audio/waveformat.h"
#include "pbase/core/string/objarray.h"
#include "pbase/core/thread/sync.h"

class PSoundChannelWin32 : public PSoundChannel
{
  public:
    static constexpr const char * DriverName = "WindowsMultimedia";

    // A closed channel over the system's wave devices, mono 8000 Hz 16-bit,
    // with 3 blocks of 32768 bytes.
    PSoundChannelWin32();
    // The same over other wave functions.
    explicit PSoundChannelWin32(const WaveFunctions & functions);
    ~PSoundChannelWin32() override;

    // The names the devices of the direction report (at most 31 characters).
    static PStringArray GetDeviceNames(Direction direction);
    static PStringArray GetDeviceNames(Direction direction, const WaveFunctions & functions);

    // A device by its name, compared in its first 31 characters ignoring
    // case, or by "#" and its number.
    bool Open(const PString & device, Direction direction,
              unsigned numChannels = 1, unsigned sampleRate = 8000, unsigned bitsPerSample = 16) override;
    bool IsOpen() const override;
    PString GetName() const override;
    bool Read(void * buffer, PINDEX length) override;
    bool Write(const void * buffer, PINDEX length) override;
    bool Close() override;
    PString GetErrorText(ErrorGroup group = AnyGroup) const override;

    bool Abort() override;
    // Reopens the device in the new format; a closed channel opens the wave mapper.
    bool SetFormat(unsigned numChannels, unsigned sampleRate, unsigned bitsPerSample) override;
    unsigned GetChannels() const override;
    unsigned GetSampleRate() const override;
    unsigned GetSampleSize() const override;
    bool SetBuffers(PINDEX size, PINDEX count) override;
    bool GetBuffers(PINDEX & size, PINDEX & count) override;
    bool SetVolume(unsigned volume) override;
    bool GetVolume(unsigned & volume) override;
    bool PlaySound(const PSoundData & sound, bool wait = true) override;
    bool PlayFile(const PFilePath & file, bool wait = true) override;
    bool HasPlayCompleted() override;
    bool WaitForPlayCompletion() override;
    bool RecordSound(PSoundData & sound) override;
    bool RecordFile(const PFilePath & file) override;
    bool StartRecording() override;
    bool IsRecordBufferFull() override;
    bool AreAllRecordBuffersFull() override;
    bool WaitForRecordBufferFull() override;
    bool WaitForAllRecordBuffersFull() override;

    // The device number of a name for the direction; takes the device's
    // reported name. Fails with not found.
    bool GetDeviceID(const PString & device, Direction direction, unsigned & id);

    // Closes and opens the device (the wave mapper for -1) in the current
    // format and direction, emptying the ring's positions.
    bool OpenDevice(unsigned id);

  private:
    // A 2000 ms wait for the buffer event; a wait that timed out asks the
    // device for its position, and a device that no longer answers closes
    // the channel. False with the error values stored in the group.
    enum WaitResult { BufferEvent, DeviceSilent, Failed };
    WaitResult WaitForBufferEvent(ErrorGroup group);

    // Waits until the test holds (under the lock), starting recording first.
    bool WaitForRecordBuffers(bool (PSoundChannelWin32::*isFull)());

    // Resets both devices; the last result counts.
    MMRESULT ResetDevices();

    // Prepares every block for recording and queues it.
    MMRESULT QueueAllRecordBuffers();

    // Counts bytes moved and traces the running total once per second of audio.
    void CountBytes(PINDEX count, PINDEX & total, PINDEX & nextReport, const char * verb);

    PINDEX BytesPerSecond() const;

    bool SetPlatformError(ErrorCode code, MMRESULT result, ErrorGroup group);

    PWaveBuffer & Block(PINDEX index) const { return bufferRing[index]; }

    const WaveFunctions & functions;
    PString deviceName;
    Direction direction;
    HWAVEIN inputDevice;
    HWAVEOUT outputDevice;
    HANDLE bufferEvent;
    PWaveFormat waveFormat;
    PArray<PWaveBuffer> bufferRing;
    PINDEX bufferIndex;
    PINDEX bufferByteOffset;  // PMaxIndex while recording is not running
    PCriticalSection bufferMutex;
    PINDEX bytesWritten;
    PINDEX nextWriteReport;
    PINDEX bytesRead;
    PINDEX nextReadReport;
};
