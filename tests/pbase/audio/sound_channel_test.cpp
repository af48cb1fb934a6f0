/*
 * Tests the sound channel wrapper and its DirectSound and Windows Multimedia (wave) drivers as
 * reached through the plugin manager. The SoundDrivers fixture removes every registered sound
 * driver, registers two descriptors that build the real driver classes over fake DirectSound and
 * fake wave devices it owns, and restores the removed drivers afterwards. The tests cover the
 * driver order, device lists with driver prefixes, which driver a device name opens, the default
 * device from the registry, and the withdrawal of the wave driver when DirectSound has devices.
 * OpenDriver tells which driver serves a channel by asking which fake has a device open.
 */
#include "pbase/audio/PSoundChannelDirectSound.h"
#include "pbase/audio/PSoundChannelWin32.h"

#include "pbase/audio/fake_dsound.h"
#include "pbase/audio/fake_wave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Converts to std::string so whole lists compare with EXPECT_EQ and print readably on failure.
std::vector<std::string> Texts(const PStringList & list)
{
  std::vector<std::string> texts;
  for (const PString & text : list)
    texts.push_back(static_cast<const char *>(text));
  return texts;
}

PPluginManager & Manager()
{
  return PPluginManager::GetPluginManager();
}


// Both drivers over devices of the test's own: the real drivers are taken out
// for the test and put back, in their order, afterwards.
class SoundDrivers : public ::testing::Test
{
  protected:
    // Each driver's descriptor is kept with its name before it is unregistered, so the destructor
    // can put them back; the fakes are then registered DirectSound first, the same order the real
    // drivers have.
    SoundDrivers()
    {
      for (const PString & driver : PSoundChannel::GetDriverNames()) {
        withdrawn.emplace_back(driver, Manager().GetServiceDescriptor(driver, PSoundChannel::ServiceType));
        Manager().UnregisterService(driver, PSoundChannel::ServiceType);
      }
      Manager().RegisterService(PSoundChannelDirectSound::DriverName, PSoundChannel::ServiceType, &directSound);
      Manager().RegisterService(PSoundChannelWin32::DriverName, PSoundChannel::ServiceType, &wave);
    }

    // Withdraws whatever drivers the test left, fakes included, then registers the saved ones in
    // the order they were listed.
    ~SoundDrivers() override
    {
      for (const PString & driver : PSoundChannel::GetDriverNames())
        PSoundChannel::WithdrawDriver(driver);
      for (const auto & driver : withdrawn)
        Manager().RegisterService(driver.first, PSoundChannel::ServiceType, driver.second);
    }

    // One card that both drivers list, and one device of each of its own.
    void InstallDevices()
    {
      // Speakers and Microphone "(Fake Card)" are listed by both drivers, Headset only by
      // DirectSound and Line Out only by the wave driver; the device-list and driver-choice tests
      // depend on this split.
      world.playbackDevices = { { FakeDirectSound::Identifier(1), "Speakers (Fake Card)" },
                                { FakeDirectSound::Identifier(2), "Headset" } };
      world.captureDevices = { { FakeDirectSound::Identifier(3), "Microphone (Fake Card)" } };
      waveDevices.outputs = { { "Speakers (Fake Card)", WAVECAPS_VOLUME }, { "Line Out", WAVECAPS_VOLUME } };
      waveDevices.inputs = { { "Microphone (Fake Card)", 0 } };
    }

    // Which driver serves the open wrapper.
    std::string OpenDriver()
    {
      // The wave fake counts open devices; the DirectSound side is detected through references
      // held on the fake's device objects.
      if (waveDevices.OpenCount() > 0)
        return "WindowsMultimedia";
      if (world.playbackDevice.References() > 0 || world.captureDevice.References() > 0)
        return "DirectSound";
      return "none";
    }

    class DirectSoundDescriptor : public PDevicePluginServiceDescriptor
    {
      public:
        // Version 0 is what DriversRegisterDirectSoundFirst expects of the DirectSound descriptor;
        // the argument of CreateInstance is ignored.
        explicit DirectSoundDescriptor(SoundDrivers & test) : PDevicePluginServiceDescriptor(0), test(test) { }
        PObject * CreateInstance(int) const override
        {
          return new PSoundChannelDirectSound(&test.world.entryPoints, test.clock);
        }
        PStringList GetDeviceNames(int direction) const override
        {
          // Lists come from the driver's own lister over the fake's entry points, so they follow
          // whatever devices the test installs.
          return PStringList(PSoundChannelDirectSound::GetDeviceNames(PSoundChannel::Direction(direction),
                                                                      &test.world.entryPoints));
        }
      private:
        SoundDrivers & test;
    };

    class WaveDescriptor : public PDevicePluginServiceDescriptor
    {
      public:
        explicit WaveDescriptor(SoundDrivers & test) : PDevicePluginServiceDescriptor(0), test(test) { }
        // Each wave channel works on the fixture's fake wave devices, so OpenCount sees what it
        // opens.
        PObject * CreateInstance(int) const override { return new PSoundChannelWin32(test.waveDevices); }
        PStringList GetDeviceNames(int direction) const override
        {
          return PStringList(PSoundChannelWin32::GetDeviceNames(PSoundChannel::Direction(direction), test.waveDevices));
        }
      private:
        SoundDrivers & test;
    };

    // Members are built in declaration order: the fake world before the clock made from it, and
    // both fakes before the descriptors that refer to them.
    FakeDirectSound world;
    FakeSoundClock clock{ world };
    FakeWaveDevices waveDevices;
    DirectSoundDescriptor directSound{ *this };
    WaveDescriptor wave{ *this };
    std::vector<std::pair<PString, PPluginServiceDescriptor *>> withdrawn;
};


// Runs on the real registration, outside the fixture.
TEST(SoundChannelTest, DriversRegisterDirectSoundFirst)
{
  const std::vector<std::string> drivers = Texts(PSoundChannel::GetDriverNames());
  ASSERT_GE(drivers.size(), 2u);
  EXPECT_EQ(drivers[0], "DirectSound");
  EXPECT_EQ(drivers[1], "WindowsMultimedia");
  EXPECT_EQ(Manager().GetServiceDescriptor("DirectSound", "PSoundChannel")->GetVersion(), 0u);

  // Each driver has a worker in the sound channel factory.
  for (const char * driver : { "DirectSound", "WindowsMultimedia" }) {
    // The factory gives a new, closed channel for each driver, and the caller deletes it.
    PSoundChannel * channel = PFactory<PSoundChannel>::CreateInstance(driver);
    EXPECT_NE(channel, nullptr) << driver;
    EXPECT_FALSE(channel != nullptr && channel->IsOpen()) << driver;
    delete channel;
  }
  std::unique_ptr<PSoundChannel> wave(PSoundChannel::CreateChannel("WindowsMultimedia"));
  EXPECT_NE(dynamic_cast<PSoundChannelWin32 *>(wave.get()), nullptr);
  EXPECT_STREQ(wave->GetClassName(), "PSoundChannel");  // the wave driver has no class name of its own
  // An unknown driver name gives no channel.
  EXPECT_EQ(PSoundChannel::CreateChannel("Nobody"), nullptr);
}

TEST(SoundChannelTest, NeverOpenedWrapperAnswersForNoDriver)
{
  // With no driver channel, control calls answer true and data, format, buffer and volume calls
  // answer false; counts and rate are zero and the handle is -1.
  PSoundChannel channel;
  BYTE data[4] = {};
  PINDEX size;
  PINDEX count;
  unsigned volume;
  EXPECT_TRUE(channel.IsOpen());
  EXPECT_TRUE(channel.Close());
  EXPECT_TRUE(channel.WaitForPlayCompletion());
  EXPECT_TRUE(channel.Abort());
  EXPECT_TRUE(channel.StartRecording());
  EXPECT_FALSE(channel.Write(data, 4));
  EXPECT_FALSE(channel.Read(data, 4));
  EXPECT_FALSE(channel.SetFormat(1, 8000, 16));
  EXPECT_FALSE(channel.GetBuffers(size, count));
  EXPECT_FALSE(channel.GetVolume(volume));
  EXPECT_EQ(channel.GetLastWriteCount(), 0);
  EXPECT_EQ(channel.GetHandle(), -1);
  EXPECT_EQ(channel.GetSampleRate(), 0u);
  EXPECT_TRUE(channel.GetName().IsEmpty());
}

TEST_F(SoundDrivers, DeviceListsNameSharedDevicesPerDriver)
{
  InstallDevices();
  // Each name DirectSound lists comes first without a prefix; then each name both drivers list
  // appears again once per driver with its prefix; wave-only names come last without a prefix.
  EXPECT_EQ(Texts(PSoundChannel::GetDeviceNames(PSoundChannel::Playing)),
            (std::vector<std::string>{ "Speakers (Fake Card)", "Headset", "DirectSound:Speakers (Fake Card)",
                                       "WindowsMultimedia:Speakers (Fake Card)", "Line Out" }));
  EXPECT_EQ(Texts(PSoundChannel::GetDeviceNames(PSoundChannel::Recording)),
            (std::vector<std::string>{ "Microphone (Fake Card)", "DirectSound:Microphone (Fake Card)",
                                       "WindowsMultimedia:Microphone (Fake Card)" }));
}

TEST_F(SoundDrivers, PrefixChoosesTheDriverAndAChangeReplacesIt)
{
  InstallDevices();
  PSoundChannel channel;
  // The prefix picks the wave driver and is removed from the channel's name.
  ASSERT_TRUE(channel.Open("WindowsMultimedia:Speakers (Fake Card)", PSoundChannel::Playing, 1, 8000, 16));
  EXPECT_EQ(OpenDriver(), "WindowsMultimedia");
  EXPECT_EQ(channel.GetName(), "Speakers (Fake Card)");
  EXPECT_EQ(channel.GetHandle(), 0);
  EXPECT_EQ(channel.GetSampleRate(), 8000u);

  ASSERT_TRUE(channel.Open("DirectSound:Headset", PSoundChannel::Playing));
  // Opening with another prefix deleted the wave channel and made a DirectSound one.
  EXPECT_EQ(waveDevices.OpenCount(), 0u);  // the wave channel was deleted
  EXPECT_EQ(OpenDriver(), "DirectSound");
  EXPECT_EQ(channel.GetName(), "Headset");

  // Between names without a prefix the driver channel stays, whoever
  // lists the device.
  ASSERT_TRUE(channel.Open("Speakers (Fake Card)", PSoundChannel::Playing));
  EXPECT_FALSE(channel.Open("Line Out", PSoundChannel::Playing));
  EXPECT_TRUE(channel.Open("Headset", PSoundChannel::Playing));
  EXPECT_EQ(OpenDriver(), "DirectSound");

  ASSERT_TRUE(channel.Close());
  EXPECT_FALSE(channel.IsOpen());
}

TEST_F(SoundDrivers, NameWithoutPrefixGoesToTheFirstDriverThatKnowsIt)
{
  InstallDevices();
  // "*:" and a bare ":" act as no prefix; an unknown prefix opens nothing.
  const struct { const char * device; const char * driver; } cases[] = {
    { "Speakers (Fake Card)", "DirectSound" },
    { "*:Speakers (Fake Card)", "DirectSound" },
    { ":Headset", "DirectSound" },
    { "Line Out", "WindowsMultimedia" },
    { "line out", "WindowsMultimedia" },  // the wave driver ignores case
    { "Nowhere", "none" },
    { "Nobody:Headset", "none" },
  };
  for (const auto & c : cases) {
    {
      PSoundChannel channel;
      EXPECT_EQ(channel.Open(c.device, PSoundChannel::Playing), std::string(c.driver) != "none") << c.device;
      EXPECT_EQ(OpenDriver(), c.driver) << c.device;
    }
    // The channel's destruction closed its device.
    EXPECT_EQ(OpenDriver(), "none");
  }
}

TEST_F(SoundDrivers, OpenedChannelsForTheLocalEndpoint)
{
  InstallDevices();
  // A driver of "" or "*" leaves the choice to the device name; "#1" picks by position in the wave
  // list, where position 1 is Line Out; a named driver that does not list the device gives no
  // channel.
  const struct { const char * driver; const char * device; const char * opened; const char * name; } cases[] = {
    { "", "Headset", "DirectSound", "Headset" },
    { "", "WindowsMultimedia:Speakers (Fake Card)", "WindowsMultimedia", "Speakers (Fake Card)" },
    { "*", "Line Out", "WindowsMultimedia", "Line Out" },
    { "*", "DirectSound:Speakers (Fake Card)", "DirectSound", "Speakers (Fake Card)" },
    { "WindowsMultimedia", "#1", "WindowsMultimedia", "Line Out" },
    { "DirectSound", "Line Out", "none", "" },
  };
  for (const auto & c : cases) {
    std::unique_ptr<PSoundChannel> channel(
        PSoundChannel::CreateOpenedChannel(c.driver, c.device, PSoundChannel::Playing, 1, 8000, 16));
    EXPECT_EQ(OpenDriver(), c.opened) << c.driver << " / " << c.device;
    if (channel != nullptr) {
      EXPECT_EQ(channel->GetName(), c.name);
    }
  }
}

TEST_F(SoundDrivers, DefaultDeviceFromTheSoundMapper)
{
  // The test writes real values under the current user's Sound Mapper key; clear removes the four
  // values before and after so no run sees another's settings.
  const std::string key = "Software\\Microsoft\\Multimedia\\Sound Mapper";
  auto set = [&](const char * name, const char * value) {
    HKEY handle;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value), DWORD(strlen(value) + 1));
    RegCloseKey(handle);
  };
  auto clear = [&]() {
    for (const char * name : { "ConsoleVoiceComPlayback", "Playback", "ConsoleVoiceComRecord", "Record" })
      RegDeleteKeyValueA(HKEY_CURRENT_USER, key.c_str(), name);
  };
  clear();

  EXPECT_EQ(PSoundChannel::GetDefaultDevice(PSoundChannel::Playing), "");  // no devices at all
  InstallDevices();
  // With nothing set, the first listed playback device is the default.
  EXPECT_EQ(PSoundChannel::GetDefaultDevice(PSoundChannel::Playing), "Speakers (Fake Card)");

  set("Playback", "Line Out");
  EXPECT_EQ(PSoundChannel::GetDefaultDevice(PSoundChannel::Playing), "Line Out");
  set("ConsoleVoiceComPlayback", "Headset");  // the voice device comes first
  EXPECT_EQ(PSoundChannel::GetDefaultDevice(PSoundChannel::Playing), "Headset");
  set("ConsoleVoiceComPlayback", "Unplugged");  // named but not listed
  // A voice device that is not listed falls back to the first listed device, not to the Line Out
  // still set as Playback.
  EXPECT_EQ(PSoundChannel::GetDefaultDevice(PSoundChannel::Playing), "Speakers (Fake Card)");

  set("Record", "WindowsMultimedia:Microphone (Fake Card)");
  // A driver-prefixed name is accepted when it is in the list.
  EXPECT_EQ(PSoundChannel::GetDefaultDevice(PSoundChannel::Recording), "WindowsMultimedia:Microphone (Fake Card)");
  set("Record", "microphone (fake card)");  // names must match exactly
  // A name that differs only in case is not listed, so the first recording device is chosen.
  EXPECT_EQ(PSoundChannel::GetDefaultDevice(PSoundChannel::Recording), "Microphone (Fake Card)");
  clear();
}

TEST_F(SoundDrivers, WaveDriverIsWithdrawnWhenDirectSoundCanPlay)
{
  // Without DirectSound devices both drivers stay.
  waveDevices.outputs = { { "Line Out", WAVECAPS_VOLUME } };
  // With only wave outputs and no DirectSound devices, nothing is withdrawn and both drivers stay
  // listed.
  EXPECT_FALSE(PSoundChannelDirectSound::WithdrawWaveDriverWhenDevicesFound(&world.entryPoints));
  EXPECT_EQ(Texts(PSoundChannel::GetDriverNames()), (std::vector<std::string>{ "DirectSound", "WindowsMultimedia" }));

  InstallDevices();
  // Once withdrawn, the wave driver is gone from the driver list, the device lists and both ways
  // of creating it, and its names no longer open.
  EXPECT_TRUE(PSoundChannelDirectSound::WithdrawWaveDriverWhenDevicesFound(&world.entryPoints));
  EXPECT_EQ(Texts(PSoundChannel::GetDriverNames()), std::vector<std::string>{ "DirectSound" });
  EXPECT_EQ(Texts(PSoundChannel::GetDeviceNames(PSoundChannel::Playing)),
            (std::vector<std::string>{ "Speakers (Fake Card)", "Headset" }));
  EXPECT_EQ(PSoundChannel::CreateChannel("WindowsMultimedia"), nullptr);
  EXPECT_EQ(PFactory<PSoundChannel>::CreateInstance("WindowsMultimedia"), nullptr);

  PSoundChannel channel;
  EXPECT_FALSE(channel.Open("WindowsMultimedia:Speakers (Fake Card)", PSoundChannel::Playing));
  EXPECT_FALSE(channel.Open("Line Out", PSoundChannel::Playing));
  EXPECT_EQ(OpenDriver(), "none");

  // The wave driver still serves when made directly.
  PSoundChannelWin32 direct(waveDevices);
  EXPECT_TRUE(direct.Open("Line Out", PSoundChannel::Playing));
}

} // namespace
