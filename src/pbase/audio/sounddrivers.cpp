// The sound drivers, registered while the program's static objects are built.
// One file keeps their order: DirectSound first, so that it leads every
// device list and wins every search by device name.
#include "pbase/audio/PSoundChannelDirectSound.h"
#include "pbase/audio/PSoundChannelWin32.h"

namespace {

PDevicePluginAdapterWorker<PSoundChannel> soundChannelAdapter;

PSoundChannelPluginServiceDescriptor<PSoundChannelDirectSound> directSoundDescriptor;
PDevicePluginRegistration directSoundRegistration(PSoundChannelDirectSound::DriverName, PSoundChannel::ServiceType,
                                                  &directSoundDescriptor);

PSoundChannelPluginServiceDescriptor<PSoundChannelWin32> waveDescriptor;
PDevicePluginRegistration waveRegistration(PSoundChannelWin32::DriverName, PSoundChannel::ServiceType,
                                           &waveDescriptor);

} // namespace
