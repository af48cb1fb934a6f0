/*
 * The wrapper keeps a driver channel made through the plug-in manager and passes each operation to
 * it. Without one, it answers with a fixed default: true for status checks and waits, false for
 * data and setting calls, and 0, empty or -1 for getters. Open reads any "driver:" prefix, keeps
 * the channel only while the driver stays the same, and otherwise builds a new one through
 * CreateOpenedChannel. The static helpers list drivers and devices, create channels, and choose a
 * default device from the system's sound settings.
 */
#include "pbase/audio/sound.h"

#include "pbase/core/os/registry.h"

namespace {

PPluginManager & Manager()
{
  return PPluginManager::GetPluginManager();
}

// Compares each entry for exact equality; an empty list gives false.
bool ListHolds(const PStringList & list, const PString & text)
{
  for (const PString & entry : list) {
    if (entry == text)
      return true;
  }
  return false;
}

// The system's sound settings; GetDefaultDevice reads from it and never writes.
const char SoundMapperKey[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Multimedia\\Sound Mapper";

} // namespace


// PSoundData

PSoundData::PSoundData()
  : encoding(0)
  , channels(1)
  , sampleRate(8000)
  , sampleSize(16)
{
}


void PSoundData::SetFormat(unsigned numChannels, unsigned rate, unsigned bitsPerSample)
{
  // Going back to PCM also clears formatInfo, so no earlier encoding's description stays attached
  // to plain PCM data.
  encoding = 0;
  channels = numChannels;
  sampleRate = rate;
  sampleSize = bitsPerSample;
  formatInfo.SetSize(0);
}


void PSoundData::SetEncoding(unsigned newEncoding, const PBYTEArray & waveFormat)
{
  // Channels, rate and sample size keep their earlier values; only the encoding and its
  // description change.
  encoding = newEncoding;
  formatInfo = waveFormat;
}


// PSoundChannel: the wrapper

PSoundChannel::PSoundChannel()
{
}


PSoundChannel::~PSoundChannel()
{
}


bool PSoundChannel::IsOpen() const
{
  // The qualified call reaches PChannel's own handle and skips PSoundChannel::GetHandle; a handle
  // of 0 or more counts as open.
  return driverChannel == nullptr || driverChannel->PChannel::GetHandle() >= 0;
}


PString PSoundChannel::GetName() const
{
  return driverChannel != nullptr ? driverChannel->GetName() : PString();
}


bool PSoundChannel::Read(void * buffer, PINDEX length)
{
  return driverChannel != nullptr && driverChannel->Read(buffer, length);
}


PINDEX PSoundChannel::GetLastReadCount() const
{
  // Without a driver channel, this falls back to the count this object keeps itself as a PChannel.
  return driverChannel != nullptr ? driverChannel->GetLastReadCount() : lastReadCount;
}


bool PSoundChannel::Write(const void * buffer, PINDEX length)
{
  return driverChannel != nullptr && driverChannel->Write(buffer, length);
}


PINDEX PSoundChannel::GetLastWriteCount() const
{
  return driverChannel != nullptr ? driverChannel->GetLastWriteCount() : lastWriteCount;
}


bool PSoundChannel::Close()
{
  return driverChannel == nullptr || driverChannel->Close();
}


bool PSoundChannel::Open(const PString & device, Direction direction,
                         unsigned numChannels, unsigned sampleRate, unsigned bitsPerSample)
{
  PString driver;
  PString deviceName = device;
  const PINDEX colon = device.Find(':');
  // The prefix is taken only when the text before the first colon is a registered driver. With
  // "abc:Speakers" and no driver "abc", driver stays empty and the whole text stays the device
  // name.
  if (colon != PMaxIndex && ListHolds(GetDriverNames(), device.Left(colon))) {
    driver = device.Left(colon);
    deviceName = device.Mid(colon + 1);
  }

  // The channel is dropped whenever the parsed driver differs from driverName. An unprefixed name
  // therefore drops a channel made with a prefix and keeps one made without.
  if (driverChannel != nullptr && driver != driverName)
    driverChannel.reset();

  // Names without a prefix keep whatever driver channel there is.
  if (driverChannel != nullptr)
    return driverChannel->Open(deviceName, direction, numChannels, sampleRate, bitsPerSample);

  // An empty driver makes CreateOpenedChannel search by device name. driverName is recorded even
  // when the result is null.
  driverChannel.reset(CreateOpenedChannel(driver, deviceName, direction, numChannels, sampleRate, bitsPerSample));
  driverName = driver;
  // True only when a channel was both created and opened, since CreateOpenedChannel returns null
  // if Open fails.
  return driverChannel != nullptr;
}


int PSoundChannel::GetHandle() const
{
  return driverChannel != nullptr ? driverChannel->PChannel::GetHandle() : -1;
}


bool PSoundChannel::Abort()
{
  return driverChannel == nullptr || driverChannel->Abort();
}


bool PSoundChannel::SetFormat(unsigned numChannels, unsigned sampleRate, unsigned bitsPerSample)
{
  return driverChannel != nullptr && driverChannel->SetFormat(numChannels, sampleRate, bitsPerSample);
}


unsigned PSoundChannel::GetChannels() const
{
  return driverChannel != nullptr ? driverChannel->GetChannels() : 0;
}


unsigned PSoundChannel::GetSampleRate() const
{
  return driverChannel != nullptr ? driverChannel->GetSampleRate() : 0;
}


unsigned PSoundChannel::GetSampleSize() const
{
  return driverChannel != nullptr ? driverChannel->GetSampleSize() : 0;
}


bool PSoundChannel::SetBuffers(PINDEX size, PINDEX count)
{
  return driverChannel != nullptr && driverChannel->SetBuffers(size, count);
}


bool PSoundChannel::GetBuffers(PINDEX & size, PINDEX & count)
{
  return driverChannel != nullptr && driverChannel->GetBuffers(size, count);
}


bool PSoundChannel::SetVolume(unsigned volume)
{
  return driverChannel != nullptr && driverChannel->SetVolume(volume);
}


bool PSoundChannel::GetVolume(unsigned & volume)
{
  return driverChannel != nullptr && driverChannel->GetVolume(volume);
}


bool PSoundChannel::PlaySound(const PSoundData & sound, bool wait)
{
  return driverChannel != nullptr && driverChannel->PlaySound(sound, wait);
}


bool PSoundChannel::PlayFile(const PFilePath & file, bool wait)
{
  return driverChannel != nullptr && driverChannel->PlayFile(file, wait);
}


bool PSoundChannel::HasPlayCompleted()
{
  return driverChannel == nullptr || driverChannel->HasPlayCompleted();
}


bool PSoundChannel::WaitForPlayCompletion()
{
  return driverChannel == nullptr || driverChannel->WaitForPlayCompletion();
}


bool PSoundChannel::RecordSound(PSoundData & sound)
{
  return driverChannel != nullptr && driverChannel->RecordSound(sound);
}


bool PSoundChannel::RecordFile(const PFilePath & file)
{
  return driverChannel != nullptr && driverChannel->RecordFile(file);
}


bool PSoundChannel::StartRecording()
{
  return driverChannel == nullptr || driverChannel->StartRecording();
}


bool PSoundChannel::IsRecordBufferFull()
{
  return driverChannel == nullptr || driverChannel->IsRecordBufferFull();
}


bool PSoundChannel::AreAllRecordBuffersFull()
{
  return driverChannel == nullptr || driverChannel->AreAllRecordBuffersFull();
}


bool PSoundChannel::WaitForRecordBufferFull()
{
  return driverChannel == nullptr || driverChannel->WaitForRecordBufferFull();
}


bool PSoundChannel::WaitForAllRecordBuffersFull()
{
  return driverChannel == nullptr || driverChannel->WaitForAllRecordBuffersFull();
}


// PSoundChannel: drivers and devices

PStringList PSoundChannel::GetDriverNames()
{
  return Manager().GetPluginsProviding(ServiceType);
}


namespace {

// Takes a device made by the plug-in manager, or deletes what is no sound channel.
PSoundChannel * AsSoundChannel(PObject * device)
{
  // A null device casts to null, and deleting null does nothing, so null comes back unharmed.
  PSoundChannel * channel = dynamic_cast<PSoundChannel *>(device);
  if (channel == nullptr)
    delete device;
  return channel;
}

} // namespace


PSoundChannel * PSoundChannel::CreateChannel(const PString & driverName)
{
  return AsSoundChannel(Manager().CreatePluginsDevice(driverName, ServiceType, 0));
}


PSoundChannel * PSoundChannel::CreateChannelByName(const PString & deviceName, Direction direction)
{
  return AsSoundChannel(Manager().CreatePluginsDeviceByName(deviceName, ServiceType, direction));
}


PStringList PSoundChannel::GetDeviceNames(Direction direction)
{
  return Manager().GetPluginsDeviceNames("*", ServiceType, direction);
}


PString PSoundChannel::GetDefaultDevice(Direction direction)
{
  RegistryKey key(SoundMapperKey, RegistryKey::ReadOnly);

  const PStringList devices = GetDeviceNames(direction);
  if (devices.IsEmpty())
    return PString();
  const PString first = devices[0];

  PString candidate;
  // The voice setting is read first; the general setting is read only when that query fails,
  // because || short-circuits.
  const bool named = direction == Playing
                       ? key.QueryValue("ConsoleVoiceComPlayback", candidate) || key.QueryValue("Playback", candidate)
                       : key.QueryValue("ConsoleVoiceComRecord", candidate) || key.QueryValue("Record", candidate);
  // A named device that the drivers no longer list falls back to the first listed device.
  if (!named || !ListHolds(devices, candidate))
    return first;
  return candidate;
}


PSoundChannel * PSoundChannel::CreateOpenedChannel(const PString & driverName, const PString & deviceName,
                                                   Direction direction, unsigned numChannels,
                                                   unsigned sampleRate, unsigned bitsPerSample)
{
  PString driver = driverName;
  PString device = deviceName;
  bool prefixRemoved = false;
  PINDEX colon = device.Find(':');
  // Unlike Open, any text before the first colon is taken as the driver here, whether or not it is
  // registered, and only when no driver was given.
  if (driver.IsEmpty() && colon != PMaxIndex) {
    driver = device.Left(colon);
    device = device.Mid(colon + 1);
    prefixRemoved = true;
  }

  std::unique_ptr<PSoundChannel> channel;
  // With driver "*" and device "abc:Mic", the search uses the full "abc:Mic", and then the
  // driver's Open receives "Mic".
  if (driver.IsEmpty() || driver == "*") {
    channel.reset(CreateChannelByName(device, direction));
    colon = device.Find(':');
    if (!prefixRemoved && colon != PMaxIndex)
      device = device.Mid(colon + 1);
  }
  else
    channel.reset(CreateChannel(driver));

  // If Open fails, the unique_ptr deletes the new channel on return, so the caller gets null and
  // owns nothing.
  if (channel == nullptr || !channel->Open(device, direction, numChannels, sampleRate, bitsPerSample))
    return nullptr;
  return channel.release();
}


void PSoundChannel::WithdrawDriver(const PString & driverName)
{
  // The driver is taken out of both the plug-in manager's services and the channel factory, so
  // neither listing nor creation finds it afterwards.
  Manager().UnregisterService(driverName, ServiceType);
  PFactory<PSoundChannel>::Unregister(driverName);
}
