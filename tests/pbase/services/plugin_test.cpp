/*
 * Tests for the process-wide plugin manager and for PDynaLink's loading of Windows libraries. The
 * plugin tests cover registering and withdrawing device services by driver name and type, lookup
 * that ignores case, device-name checks, merged device lists, creating devices by name, the
 * adapter that ties a device class's PFactory to the registered drivers, static registration, a
 * descriptor calling back into the manager, and registration racing with creation. Every test
 * reaches the same manager through PPluginManager::GetPluginManager(), so each one uses its own
 * service type and scopes its registrations with Services. The objects defined at namespace scope
 * register before any test runs.
 */
#include "pbase/core/dynalink.h"
#include "pbase/core/plugin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace {

// A device class standing in for the sound channels: it remembers the
// driver that made it and the user data it was made with.
class TestDevice : public PObject
{
    PCLASSINFO(TestDevice, PObject)
  public:
    // Keeps the driver name and the user data, so a test can tell which descriptor built a device
    // and what user data reached CreateInstance.
    TestDevice(const PString & driver, int userData) : driver(driver), userData(userData) { }
    PString driver;
    int userData;
};

// A driver offering a fixed list of devices for every user data.
class TestDescriptor : public PDevicePluginServiceDescriptor
{
  public:
    // The version goes to the base descriptor. The devices are appended in the given order, and
    // GetDeviceNames returns that list whatever user data it is asked with.
    TestDescriptor(const char * driver, std::initializer_list<const char *> devices, unsigned version = 1)
      : PDevicePluginServiceDescriptor(version), driver(driver)
    {
      for (const char * device : devices)
        names += device;
    }

    // The caller owns the new device; DriverOf and the tests delete it.
    PObject * CreateInstance(int userData) const override { return new TestDevice(driver, userData); }
    PStringList GetDeviceNames(int) const override { return names; }

  private:
    PString driver;
    PStringList names;
};

// Copies the list into std::vector<std::string>, keeping its order, so EXPECT_EQ can compare and
// print whole lists.
std::vector<std::string> Texts(const PStringList & list)
{
  std::vector<std::string> texts;
  for (const PString & text : list)
    texts.push_back(static_cast<const char *>(text));
  return texts;
}

// The driver of a created device, or "null".
std::string DriverOf(PObject * device)
{
  // The cast gives null both when creation returned null and when the object is not a TestDevice;
  // both cases report "null".
  TestDevice * typed = dynamic_cast<TestDevice *>(device);
  std::string driver = typed != nullptr ? static_cast<const char *>(typed->driver) : "null";
  // Deletes in every case, including null, so callers must not use the pointer afterwards.
  delete device;
  return driver;
}

// Registers services for one test and withdraws them afterwards, so tests
// sharing the process-wide manager stay apart (each test uses its own type).
class Services
{
  public:
    // Lookups ignore case but withdrawal does not, so the destructor withdraws with the same
    // spelling that was used to register.
    explicit Services(const char * type) : type(type) { }
    ~Services()
    {
      // Withdraws every name passed to Register, including refused ones. Withdrawing a name that
      // is no longer registered just returns false, and that result is ignored here.
      for (const PString & driver : registered)
        Manager().UnregisterService(driver, type);
    }

    bool Register(const char * driver, PPluginServiceDescriptor & descriptor)
    {
      // Recorded before registering, so a refused name is in the list too.
      registered += driver;
      return Manager().RegisterService(driver, type, &descriptor);
    }

    // Every call returns the same process-wide manager that all tests share.
    static PPluginManager & Manager() { return PPluginManager::GetPluginManager(); }

    PString type;

  private:
    PStringList registered;
};


// Registered while the static objects are built, before any other use, with
// the service ahead of the adapter of its device class.
class StaticDevice : public TestDevice
{
    PCLASSINFO(StaticDevice, TestDevice)
  public:
    StaticDevice() : TestDevice("StaticDriver", 0) { }
};

class StaticDescriptor : public PDevicePluginServiceDescriptor
{
  public:
    // Version 7 is what StaticRegistrationServesItsFactory reads back.
    StaticDescriptor() : PDevicePluginServiceDescriptor(7) { }
    PObject * CreateInstance(int) const override { return new StaticDevice; }
    PStringList GetDeviceNames(int) const override { PStringList names; names += "Static Speakers"; return names; }
};

// Namespace-scope objects in one file are built in the order they are defined. The descriptor
// therefore exists before the registration that points at it, and the service is registered before
// the adapter for StaticDevice is built.
StaticDescriptor staticDescriptor;
PDevicePluginRegistration staticRegistration("StaticDriver", "StaticDevice", &staticDescriptor);
PDevicePluginAdapterWorker<StaticDevice> staticAdapter;


TEST(PluginManagerTest, DuplicateRegistrationIsRefused)
{
  Services services("DupDevice");
  TestDescriptor first("DirectSound", { "Speakers" });
  TestDescriptor second("DirectSound", { "Other" });

  EXPECT_TRUE(services.Register("DirectSound", first));
  // Same driver and type: refused. The first descriptor stays in place and the driver is still
  // listed once.
  EXPECT_FALSE(services.Register("DirectSound", second));
  EXPECT_EQ(Texts(Services::Manager().GetPluginsProviding("DupDevice")), std::vector<std::string>{ "DirectSound" });
  // Compares addresses, showing that the manager hands back the registered descriptor object
  // itself.
  EXPECT_EQ(Services::Manager().GetServiceDescriptor("DirectSound", "DupDevice"), &first);

  // Same name, another type: a separate service.
  TestDescriptor third("DirectSound", { "Third" });
  // A separate Services object, so its own destructor withdraws the DupDeviceOther registration.
  Services others("DupDeviceOther");
  EXPECT_TRUE(others.Register("DirectSound", third));
}


TEST(PluginManagerTest, LookUpIgnoresCaseButWithdrawalDoesNot)
{
  Services services("CaseDevice");
  TestDescriptor descriptor("DirectSound", { "Speakers" }, 3);
  ASSERT_TRUE(services.Register("DirectSound", descriptor));

  // The driver and type are both spelled in lower case here and still find the descriptor
  // registered in mixed case.
  PPluginServiceDescriptor * found = Services::Manager().GetServiceDescriptor("directsound", "casedevice");
  ASSERT_EQ(found, &descriptor);
  EXPECT_EQ(found->GetVersion(), 3u);
  EXPECT_EQ(Texts(Services::Manager().GetPluginsProviding("CASEDEVICE")), std::vector<std::string>{ "DirectSound" });

  // A different case does not match on withdrawal: this returns false and leaves the service
  // registered.
  EXPECT_FALSE(Services::Manager().UnregisterService("directsound", "casedevice"));
  EXPECT_TRUE(Services::Manager().UnregisterService("DirectSound", "CaseDevice"));
  EXPECT_EQ(Services::Manager().GetServiceDescriptor("DirectSound", "CaseDevice"), nullptr);
  // Once withdrawn, a second withdrawal returns false.
  EXPECT_FALSE(Services::Manager().UnregisterService("DirectSound", "CaseDevice"));
}


TEST(PluginManagerTest, DeviceNamesByPositionOrByName)
{
  TestDescriptor twoDevices("Driver", { "Speakers", "Headset" });
  // "#n" picks a device by zero-based position. "#01" counts as position 1. "#2" is past the two
  // devices, "#" has no digits and "#1a" has trailing letters. An overlong number is rejected.
  // Names match ignoring case, and an empty name is invalid.
  const struct { const char * name; bool valid; } cases[] = {
    { "#0", true }, { "#1", true }, { "#01", true }, { "#2", false }, { "#", false }, { "#1a", false },
    { "#99999999999999999999", false }, { "speakers", true }, { "HEADSET", true }, { "Line", false }, { "", false },
  };
  for (const auto & c : cases)
    EXPECT_EQ(twoDevices.ValidateDeviceName(c.name, 0), c.valid) << c.name;

  // "#" alone and "#" with a letter after the digits are ordinary names.
  TestDescriptor oddNames("Odd", { "#", "#1a" });
  // Text that does not parse as a position can still match a listed name, ignoring case: "#1A"
  // matches "#1a".
  EXPECT_TRUE(oddNames.ValidateDeviceName("#", 0));
  EXPECT_TRUE(oddNames.ValidateDeviceName("#1A", 0));
  // A position too large for the list may still be a device's own name.
  TestDescriptor numbered("Numbered", { "#5" });
  // "#5" is past the one-device list, yet it is accepted because it equals a listed name.
  EXPECT_TRUE(numbered.ValidateDeviceName("#5", 0));
}


TEST(PluginManagerTest, SharedDeviceListedPlainlyAndPerDriver)
{
  Services services("MergeDevice");
  TestDescriptor first("First", { "Speakers", "Microphone" });
  TestDescriptor second("Second", { "speakers", "Line In" });
  TestDescriptor third("Third", { "Speakers" });
  ASSERT_TRUE(services.Register("First", first));
  ASSERT_TRUE(services.Register("Second", second));

  // First offers Speakers and Microphone, and Second offers speakers and Line In. "Speakers" is
  // offered twice ignoring case, so it appears plainly in First's spelling and also as
  // "First:Speakers" and "Second:speakers". Names offered by only one driver appear once. With
  // Third added, "Third:Speakers" comes last.
  const std::vector<std::string> twoDrivers = { "Speakers", "Microphone", "First:Speakers", "Second:speakers", "Line In" };
  // An empty driver name lists every driver, as "*" does below.
  EXPECT_EQ(Texts(Services::Manager().GetPluginsDeviceNames("", "MergeDevice")), twoDrivers);

  ASSERT_TRUE(services.Register("Third", third));
  const std::vector<std::string> threeDrivers = { "Speakers", "Microphone", "First:Speakers",
                                                  "Second:speakers", "Line In", "Third:Speakers" };
  EXPECT_EQ(Texts(Services::Manager().GetPluginsDeviceNames("*", "mergedevice")), threeDrivers);

  // The driver name matches ignoring case, and that driver's names come back without a prefix.
  EXPECT_EQ(Texts(Services::Manager().GetPluginsDeviceNames("second", "MergeDevice")),
            (std::vector<std::string>{ "speakers", "Line In" }));
  EXPECT_TRUE(Services::Manager().GetPluginsDeviceNames("Missing", "MergeDevice").IsEmpty());
}


TEST(PluginManagerTest, CreatesDevicesByName)
{
  Services services("NamedDevice");
  TestDescriptor first("First", { "Speakers", "Microphone" });
  TestDescriptor second("Second", { "Speakers", "Line In" });
  ASSERT_TRUE(services.Register("First", first));
  ASSERT_TRUE(services.Register("Second", second));
  PPluginManager & manager = Services::Manager();

  // With no service named, the first registered driver that knows the device is used. With a named
  // service, that driver is used when it knows the device, otherwise the first that does. "#1"
  // counts in the chosen driver's list. A "Driver:" prefix overrides the service argument and the
  // rest of the name goes unchecked. An unknown prefix, an unknown name and "#2" give null.
  const struct { const char * device; const char * service; const char * driver; } cases[] = {
    { "Speakers", "", "First" },        // the first driver that knows it
    { "Speakers", "Second", "Second" }, // the named driver when it knows it
    { "Microphone", "Second", "First" },// else the first that does
    { "line in", "", "Second" },
    { "#1", "", "First" },
    { "#1", "Second", "Second" },
    { "Second:Speakers", "", "Second" },
    { "Second:anything", "First", "Second" }, // the prefix chooses the driver
    { "Missing:Speakers", "", "null" },
    { "Headphones", "", "null" },
    { "#2", "", "null" },
  };
  for (const auto & c : cases)
    EXPECT_EQ(DriverOf(manager.CreatePluginsDeviceByName(c.device, "NamedDevice", 0, c.service)), c.driver)
        << c.device << " / " << c.service;

  // Driver and type match ignoring case, and the user data 42 reaches CreateInstance unchanged.
  TestDevice * device = dynamic_cast<TestDevice *>(manager.CreatePluginsDevice("first", "nameddevice", 42));
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->userData, 42);
  delete device;
  // An unregistered driver gives null; the user data argument is left at its default.
  EXPECT_EQ(manager.CreatePluginsDevice("Third", "NamedDevice"), nullptr);
}


// The adapter keeps the device class's own factory in step with the drivers.
class AdaptedDevice : public TestDevice
{
    PCLASSINFO(AdaptedDevice, TestDevice)
  public:
    explicit AdaptedDevice(const PString & driver) : TestDevice(driver, 0) { }
};

class AdaptedDescriptor : public PDevicePluginServiceDescriptor
{
  public:
    explicit AdaptedDescriptor(const char * driver) : PDevicePluginServiceDescriptor(1), driver(driver) { }
    PObject * CreateInstance(int) const override { return new AdaptedDevice(driver); }
    PStringList GetDeviceNames(int) const override { return PStringList(); }
  private:
    PString driver;
};

// Links PFactory<AdaptedDevice> to the drivers registered for type "AdaptedDevice", with one
// factory key per driver name.
PDevicePluginAdapterWorker<AdaptedDevice> adaptedAdapter;


TEST(PluginManagerTest, DeviceFactoryCreatesRegisteredDrivers)
{
  typedef PFactory<AdaptedDevice> DeviceFactory;
  // Before registration the factory creates nothing for "Adapted".
  EXPECT_EQ(DeviceFactory::CreateInstance("Adapted"), nullptr);

  // Declared outside the block so it is still alive when the block's Services destructor withdraws
  // it.
  AdaptedDescriptor descriptor("Adapted");
  {
    Services services("AdaptedDevice");
    ASSERT_TRUE(services.Register("Adapted", descriptor));

    AdaptedDevice * first = DeviceFactory::CreateInstance("Adapted");
    AdaptedDevice * second = DeviceFactory::CreateInstance("Adapted");
    ASSERT_NE(first, nullptr);
    // Each CreateInstance returns a new object rather than one shared instance.
    EXPECT_NE(first, second);   // a new device every time
    EXPECT_EQ(DriverOf(first), "Adapted");
    delete second;

    // Registering again after a withdrawal reuses the existing worker.
    ASSERT_TRUE(Services::Manager().UnregisterService("Adapted", "AdaptedDevice"));
    ASSERT_TRUE(Services::Manager().RegisterService("Adapted", "AdaptedDevice", &descriptor));
    size_t workers = 0;
    // Counts the factory keys equal to "Adapted". Exactly one shows that registering again did not
    // add a second worker.
    for (const PString & key : DeviceFactory::GetKeyList())
      workers += key == "Adapted";
    EXPECT_EQ(workers, 1u);
  }

  // Withdrawn: the worker stays and creates nothing.
  EXPECT_EQ(DeviceFactory::CreateInstance("Adapted"), nullptr);
}


TEST(PluginManagerTest, StaticRegistrationServesItsFactory)
{
  PPluginManager & manager = Services::Manager();
  // The static registration is visible without any setup in the test.
  EXPECT_EQ(Texts(manager.GetPluginsProviding("StaticDevice")), std::vector<std::string>{ "StaticDriver" });
  EXPECT_EQ(Texts(manager.GetPluginsDeviceNames("", "StaticDevice")), std::vector<std::string>{ "Static Speakers" });
  // The descriptor is dereferenced without a null check, so the test relies on the static
  // registration being present.
  EXPECT_EQ(manager.GetServiceDescriptor("StaticDriver", "StaticDevice")->GetVersion(), 7u);

  // The factory key is the driver name, and the device comes from
  // StaticDescriptor::CreateInstance.
  StaticDevice * device = PFactory<StaticDevice>::CreateInstance("StaticDriver");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->driver, "StaticDriver");
  delete device;
}


// A descriptor that asks the manager while the manager asks it.
class ReentrantDescriptor : public PDevicePluginServiceDescriptor
{
  public:
    ReentrantDescriptor() : PDevicePluginServiceDescriptor(1) { }
    PObject * CreateInstance(int) const override { return nullptr; }
    // Calls GetPluginsProviding on the same thread while the manager is collecting device names.
    // If the manager held a lock that does not allow re-entry during that call, this would
    // deadlock.
    PStringList GetDeviceNames(int) const override
    {
      PStringList names;
      for (const PString & driver : PPluginManager::GetPluginManager().GetPluginsProviding("ReentrantDevice"))
        names += "Device of " + driver;
      return names;
    }
};

TEST(PluginManagerTest, DescriptorMayCallBackOnTheSameThread)
{
  Services services("ReentrantDevice");
  ReentrantDescriptor descriptor;
  ASSERT_TRUE(services.Register("Loop", descriptor));
  // The single registered driver "Loop" makes the callback return exactly one name.
  EXPECT_EQ(Texts(Services::Manager().GetPluginsDeviceNames("*", "ReentrantDevice")),
            std::vector<std::string>{ "Device of Loop" });
}


// Registering drivers takes the device factory's lock (through the adapter)
// while the factory's workers take the manager's lock; the two orders must
// not deadlock when they meet.
class RacingDevice : public TestDevice
{
    PCLASSINFO(RacingDevice, TestDevice)
  public:
    RacingDevice() : TestDevice("Racing", 0) { }
};

class RacingDescriptor : public PDevicePluginServiceDescriptor
{
  public:
    RacingDescriptor() : PDevicePluginServiceDescriptor(1) { }
    PObject * CreateInstance(int) const override { return new RacingDevice; }
    PStringList GetDeviceNames(int) const override { return PStringList(); }
};

// Ties PFactory<RacingDevice> to the manager, so factory creation and registration both reach the
// manager and the factory.
PDevicePluginAdapterWorker<RacingDevice> racingAdapter;

TEST(PluginManagerTest, RegistrationAndFactoryCreationRunTogether)
{
  RacingDescriptor descriptor;
  // Eight driver names are reused in turn, so the creator asks sometimes for a driver that is
  // registered at that moment and sometimes for one that is not.
  const int rounds = 2000;

  std::thread registrar([&] {
    for (int round = 0; round < rounds; ++round) {
      const PString driver = psprintf("Racing%d", round % 8);
      // Results are ignored. Each round withdraws what it registered, so the same name is never
      // registered twice.
      Services::Manager().RegisterService(driver, "RacingDevice", &descriptor);
      Services::Manager().UnregisterService(driver, "RacingDevice");
    }
  });
  std::thread creator([&] {
    for (int round = 0; round < rounds; ++round) {
      // Creation gives null when the driver is withdrawn, and deleting null does nothing.
      delete PFactory<RacingDevice>::CreateInstance(psprintf("Racing%d", round % 8));
    }
  });
  // A deadlock between the two lock orders would hang here.
  registrar.join();
  creator.join();

  // Every registration was withdrawn, so none remain for the type.
  EXPECT_TRUE(Services::Manager().GetPluginsProviding("RacingDevice").IsEmpty());
}


// PDynaLink

PString SystemDirectory()
{
  char directory[MAX_PATH];
  // The returned length sets the size of the PString built from the buffer.
  const UINT length = GetSystemDirectoryA(directory, sizeof(directory));
  return PString(directory, PINDEX(length));
}

TEST(DynaLinkTest, LoadsSystemLibraryAndFindsFunctions)
{
  // A bare file name of a system library.
  PDynaLink link("version.dll");
  ASSERT_TRUE(link.IsLoaded());
  // GetName(false) is the bare name without directory or extension. GetName(true) is a path that
  // contains the file name; it is compared in lower case.
  EXPECT_TRUE(link.GetName(false).EqualsIgnoringCase("version")) << link.GetName(false);
  EXPECT_TRUE(link.GetName(true).ToLower().Find("version.dll") != PMaxIndex) << link.GetName(true);

  FARPROC function = nullptr;
  // GetFunction fills either a plain FARPROC or a typed function pointer.
  EXPECT_TRUE(link.GetFunction("GetFileVersionInfoSizeA", function));
  EXPECT_NE(function, nullptr);
  DWORD (WINAPI * typed)(LPCSTR, LPDWORD) = nullptr;
  EXPECT_TRUE(link.GetFunction("GetFileVersionInfoSizeA", typed));
  // An unknown export returns false.
  EXPECT_FALSE(link.GetFunction("NoSuchFunction", function));

  // After Close the link is unloaded, its name is empty and lookups fail.
  link.Close();
  EXPECT_FALSE(link.IsLoaded());
  EXPECT_TRUE(link.GetName(true).IsEmpty());
  EXPECT_FALSE(link.GetFunction("GetFileVersionInfoSizeA", function));
}

TEST(DynaLinkTest, NameWithoutPathLosesDirectoryAndExtensionInAnyCase)
{
  // A full path with the file name in upper case. The bare name still drops the directory and
  // extension, and compares equal to "version" ignoring case.
  PDynaLink link(SystemDirectory() + "\\VERSION.DLL");
  ASSERT_TRUE(link.IsLoaded());
  EXPECT_TRUE(link.GetName(false).EqualsIgnoringCase("version")) << link.GetName(false);
  EXPECT_EQ(link.GetName(false).Find('\\'), PMaxIndex);
}

TEST(DynaLinkTest, MissingLibraryIsNotLoaded)
{
  // A default-constructed link is not loaded. Missing or empty names fail to open and leave the
  // name empty.
  PDynaLink link;
  EXPECT_FALSE(link.IsLoaded());
  EXPECT_FALSE(link.Open("no-such-library.dll"));
  EXPECT_FALSE(link.Open(""));
  EXPECT_TRUE(link.GetName(false).IsEmpty());
}

TEST(DynaLinkTest, OpeningAnotherLibraryReleasesTheFirst)
{
  // A library nothing else in the test program loads.
  const char * first = "msimg32.dll";
  // Precondition: the library is not already loaded in the process, so GetModuleHandleA reflects
  // only this link.
  ASSERT_EQ(GetModuleHandleA(first), nullptr);
  PDynaLink link(first);
  ASSERT_TRUE(link.IsLoaded());
  ASSERT_NE(GetModuleHandleA(first), nullptr);

  // Opening a second library through the same link releases the first, as the vanished module
  // handle shows.
  ASSERT_TRUE(link.Open("version.dll"));
  EXPECT_EQ(GetModuleHandleA(first), nullptr);
}

// A bare name must not pick up a library planted in the working directory.
TEST(DynaLinkTest, BareNameIgnoresTheWorkingDirectory)
{
  char temp[MAX_PATH];
  ASSERT_NE(GetTempPathA(sizeof(temp), temp), 0u);
  const PString directory = temp;
  // GetTempPathA returns the directory with a trailing backslash, so the file name is appended
  // directly.
  const PString planted = directory + "pbase-planted.dll";
  // Copies a system library under a new name; FALSE allows overwriting a copy left from an earlier
  // run.
  ASSERT_TRUE(CopyFileA(SystemDirectory() + "\\msimg32.dll", planted, FALSE));

  char previous[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryA(sizeof(previous), previous), 0u);
  // With the working directory at the copy, a search that included the working directory would
  // find it by bare name.
  ASSERT_TRUE(SetCurrentDirectoryA(directory));

  PDynaLink bare;
  const bool bareLoaded = bare.Open("pbase-planted.dll");
  PDynaLink withPath;
  const bool pathLoaded = withPath.Open(planted);

  // Restores the directory, closes both links and deletes the copy before checking anything, so a
  // failed expectation leaves no changed directory or stray file behind.
  SetCurrentDirectoryA(previous);
  withPath.Close();
  bare.Close();
  DeleteFileA(planted);

  // Only the bare name fails. The full path loads the same file, so the failure comes from where
  // the bare name is searched, not from the file.
  EXPECT_FALSE(bareLoaded);
  EXPECT_TRUE(pathLoaded);
}

} // namespace
