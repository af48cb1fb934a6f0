// Sound channels: 16-bit linear PCM played to an output device or recorded
// from an input device. Drivers are classes derived from PSoundChannel that
// register as "PSoundChannel" services of the plug-in manager; a plain
// PSoundChannel is a wrapper that picks a driver when it is opened and
// forwards every operation to the driver channel it made.
#pragma once

#include "pbase/audio/winmm.h"
#include "pbase/core/channel.h"
#include "pbase/core/file.h"
#include "pbase/core/plugin.h"
#include "pbase/core/string/strlists.h"

#include <memory>

// A block of sound: the sample bytes and the format they are in.
class PSoundData : public PBYTEArray
{
  PCLASSINFO(PSoundData, PBYTEArray)

  public:
    // Empty, mono 8000 Hz 16-bit PCM.
    PSoundData();

    // PCM (encoding 0) in the given format; forgets any format information.
    void SetFormat(unsigned channels, unsigned sampleRate, unsigned bitsPerSample);

    // Another encoding, described by a complete wave format description.
    void SetEncoding(unsigned encoding, const PBYTEArray & waveFormat);

    unsigned GetEncoding() const { return encoding; }
    unsigned GetChannels() const { return channels; }
    unsigned GetSampleRate() const { return sampleRate; }
    unsigned GetSampleSize() const { return sampleSize; }
    const PBYTEArray & GetFormatInfo() const { return formatInfo; }

  private:
    unsigned encoding;
    unsigned channels;
    unsigned sampleRate;
    unsigned sampleSize;
    PBYTEArray formatInfo;
};


class PSoundChannel : public PChannel
{
  PCLASSINFO(PSoundChannel, PChannel)

  public:
    enum Direction
    {
      Recording = 0,  // input, microphone
      Playing = 1     // output, loudspeaker
    };

    // The service type under which drivers register.
    static constexpr const char * ServiceType = "PSoundChannel";

    // A closed wrapper without a driver channel.
    PSoundChannel();
    ~PSoundChannel() override;

    // The wrapper answers for its driver channel; without one, see each
    // operation. Drivers override every operation but GetHandle.
    bool IsOpen() const override;                       // none: true
    PString GetName() const override;                   // none: empty
    bool Read(void * buffer, PINDEX length) override;   // none: false
    PINDEX GetLastReadCount() const override;
    bool Write(const void * buffer, PINDEX length) override;  // none: false
    PINDEX GetLastWriteCount() const override;
    bool Close() override;                              // none: true

    // Chooses the driver from a "driver:" prefix naming a registered driver,
    // keeps the driver channel while the driver stays the same, and opens it.
    virtual bool Open(const PString & device, Direction direction,
                      unsigned numChannels = 1, unsigned sampleRate = 8000, unsigned bitsPerSample = 16);

    // The driver channel's operating-system handle; -1 without one.
    virtual int GetHandle() const;

    virtual bool Abort();                               // none: true
    virtual bool SetFormat(unsigned numChannels, unsigned sampleRate, unsigned bitsPerSample);
    virtual unsigned GetChannels() const;               // none: 0
    virtual unsigned GetSampleRate() const;
    virtual unsigned GetSampleSize() const;             // bits
    virtual bool SetBuffers(PINDEX size, PINDEX count);
    virtual bool GetBuffers(PINDEX & size, PINDEX & count);
    virtual bool SetVolume(unsigned volume);            // 0..100
    virtual bool GetVolume(unsigned & volume);
    virtual bool PlaySound(const PSoundData & sound, bool wait = true);
    virtual bool PlayFile(const PFilePath & file, bool wait = true);
    virtual bool HasPlayCompleted();                    // none: true
    virtual bool WaitForPlayCompletion();               // none: true
    virtual bool RecordSound(PSoundData & sound);
    virtual bool RecordFile(const PFilePath & file);
    virtual bool StartRecording();                      // none: true
    virtual bool IsRecordBufferFull();                  // none: true
    virtual bool AreAllRecordBuffersFull();             // none: true
    virtual bool WaitForRecordBufferFull();             // none: true
    virtual bool WaitForAllRecordBuffersFull();         // none: true

    // The registered drivers, in registration order.
    static PStringList GetDriverNames();

    // A new, unopened channel of the driver, or null.
    static PSoundChannel * CreateChannel(const PString & driverName);

    // A new, unopened channel of the driver named by a "driver:" prefix, or
    // else of the first driver that knows the device; null when none does.
    static PSoundChannel * CreateChannelByName(const PString & deviceName, Direction direction);

    // The devices of every driver; a device that several drivers list
    // appears plainly once, then once per driver as "driver:device".
    static PStringList GetDeviceNames(Direction direction);

    // The device the system's sound settings name for voice, else for all
    // sound, when it is listed; otherwise the first device; empty when there
    // are no devices.
    static PString GetDefaultDevice(Direction direction);

    // An opened channel owned by the caller, or null. An empty or "*" driver
    // lets the device name choose it (a "driver:" prefix is removed once).
    static PSoundChannel * CreateOpenedChannel(const PString & driverName, const PString & deviceName,
                                               Direction direction, unsigned numChannels,
                                               unsigned sampleRate, unsigned bitsPerSample);

    // Takes the driver out of every list and the channel factory.
    static void WithdrawDriver(const PString & driverName);

  private:
    std::unique_ptr<PSoundChannel> driverChannel;
    PString driverName;  // the driver that made driverChannel; may be empty
};


// The plug-in descriptor of a driver class, which provides a default
// constructor and a static GetDeviceNames(Direction).
template <class DriverClass>
class PSoundChannelPluginServiceDescriptor : public PDevicePluginServiceDescriptor
{
  public:
    PSoundChannelPluginServiceDescriptor() : PDevicePluginServiceDescriptor(0) { }

    PObject * CreateInstance(int) const override { return new DriverClass; }

    PStringList GetDeviceNames(int userData) const override
    {
      return PStringList(DriverClass::GetDeviceNames(static_cast<PSoundChannel::Direction>(userData)));
    }
};
