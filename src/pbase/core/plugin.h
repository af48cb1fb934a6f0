// The process-wide registry of plug-in services: device drivers linked into
// the program register a descriptor under their driver name and device type,
// and devices are then listed, validated and created through the manager or
// through the device class's own factory.
#pragma once

#include "pbase/core/factory.h"
#include "pbase/core/string/objlist.h"
#include "pbase/core/string/strlists.h"
#include "pbase/core/thread/sync.h"

#include <vector>
#include <memory>

// What a registering service implements.
class PPluginServiceDescriptor
{
  public:
    explicit PPluginServiceDescriptor(unsigned version) : version(version) { }
    virtual ~PPluginServiceDescriptor() = default;

    virtual unsigned GetVersion() const { return version; }

  private:
    unsigned version;
};


// A device driver's descriptor. The user data passes through unchanged (for
// sound channels it is the direction).
class PDevicePluginServiceDescriptor : public PPluginServiceDescriptor
{
  public:
    explicit PDevicePluginServiceDescriptor(unsigned version) : PPluginServiceDescriptor(version) { }

    // A new, unopened device owned by the caller, or null.
    virtual PObject * CreateInstance(int userData) const = 0;

    virtual PStringList GetDeviceNames(int userData) const = 0;

    // "#n" (digits only after the "#") names the n-th device when there are
    // more than n; any other name must equal a device name, ignoring case.
    virtual bool ValidateDeviceName(const PString & deviceName, int userData) const;
};


// One registered service; the descriptor belongs to the registering code.
class PPluginService : public PObject
{
  PCLASSINFO(PPluginService, PObject)

  public:
    PPluginService(const PString & name, const PString & type, PPluginServiceDescriptor * descriptor)
      : serviceName(name), serviceType(type), descriptor(descriptor) { }

    const PString & GetServiceName() const { return serviceName; }
    const PString & GetServiceType() const { return serviceType; }
    PPluginServiceDescriptor * GetDescriptor() const { return descriptor; }

  private:
    PString serviceName;
    PString serviceType;
    PPluginServiceDescriptor * descriptor;
};


// Registration and look-up of services, safe from any thread. The services
// lock is held while descriptors list, validate and create devices; it is
// re-entrant, so a descriptor may call back into the manager from the thread
// that called it.
class PPluginManager : public PObject
{
  PCLASSINFO(PPluginManager, PObject)

  public:
    // The one manager of the process, built on first use.
    static PPluginManager & GetPluginManager();

    // False when a service of exactly this name and type (case-sensitive)
    // exists. Otherwise the service is added and then, outside the lock, the
    // device type's adapter (when one is registered) readies the type's
    // factory for the driver.
    bool RegisterService(const PString & serviceName, const PString & serviceType,
                         PPluginServiceDescriptor * descriptor);

    // Removes the first service of exactly this name and type; the device
    // factory keeps its worker for the driver.
    bool UnregisterService(const PString & serviceName, const PString & serviceType);

    // Names of the services of the type (ignoring case), in registration order.
    PStringList GetPluginsProviding(const PString & serviceType) const;

    // The first service's descriptor whose name and type match ignoring case.
    PPluginServiceDescriptor * GetServiceDescriptor(const PString & serviceName,
                                                    const PString & serviceType) const;

    // A new device of that driver, or null.
    PObject * CreatePluginsDevice(const PString & serviceName, const PString & serviceType,
                                  int userData = 0) const;

    // "driver:anything" asks that driver directly. Otherwise the named
    // service when it accepts the device name, else the first service of the
    // type that does.
    PObject * CreatePluginsDeviceByName(const PString & deviceName, const PString & serviceType,
                                        int userData = 0, const PString & serviceName = PString()) const;

    // One service's device names; for "" or "*" the devices of every service
    // of the type, where a device offered by several drivers appears plainly
    // once and then once as "driver:device" for each of them.
    PStringList GetPluginsDeviceNames(const PString & serviceName, const PString & serviceType,
                                       int userData = 0) const;

  private:
    PPluginManager() { }

    // The first service matching both texts ignoring case, or null.
    PPluginService * FindService(const PString & serviceName, const PString & serviceType) const;

    // Merges the device names of every service of the type.
    PStringList GetAllDeviceNames(const PString & serviceType, int userData) const;

    mutable PCriticalSection servicesMutex;
    PList<PPluginService> services;
};


// Keeps a device class's own factory able to create the devices of every
// registered driver. One adapter per device type lives in the adapter
// factory, keyed by the type name.
class PDevicePluginAdapterBase
{
  public:
    virtual ~PDevicePluginAdapterBase() = default;

    // Makes sure the device factory has a worker for the driver.
    virtual void CreateFactory(const PString & driverName) = 0;
};

typedef PFactory<PDevicePluginAdapterBase> PDevicePluginAdapterFactory;


// The adapter of the device class DeviceBase (which declares its class
// information): a driver without a worker in PFactory<DeviceBase> gets one
// that creates its devices through the plug-in manager. A driver keeps its
// worker after it is withdrawn; the worker then creates nothing.
template <class DeviceBase>
class PDevicePluginAdapter : public PDevicePluginAdapterBase
{
  public:
    void CreateFactory(const PString & driverName) override
    {
      PScopedLock lock(mutex);
      for (const PString & key : PFactory<DeviceBase>::GetKeyList()) {
        if (key == driverName)
          return;
      }
      workers.emplace_back(new Worker(driverName));
    }

  private:
    class Worker : public PFactory<DeviceBase>::WorkerBase
    {
      public:
        explicit Worker(const PString & driverName) { PFactory<DeviceBase>::Register(driverName, this); }

      protected:
        DeviceBase * Create(const PString & driverName) const override
        {
          PObject * device = PPluginManager::GetPluginManager().CreatePluginsDevice(driverName, DeviceBase::Class());
          DeviceBase * typed = dynamic_cast<DeviceBase *>(device);
          if (typed == nullptr)
            delete device;
          return typed;
        }
    };

    PCriticalSection mutex;
    // The adapter lives as long as the factory that holds the workers.
    std::vector<std::unique_ptr<Worker>> workers;
};


// Registers the adapter of a device class with the adapter factory while the
// static objects are built, e.g.
//   static PDevicePluginAdapterWorker<PSoundChannel> soundAdapter;
// Drivers registered before it (static objects of other files may be built
// first) get their factory workers at once.
template <class DeviceBase>
class PDevicePluginAdapterWorker : public PDevicePluginAdapterFactory::Worker<PDevicePluginAdapter<DeviceBase>>
{
  public:
    PDevicePluginAdapterWorker()
      : PDevicePluginAdapterFactory::Worker<PDevicePluginAdapter<DeviceBase>>(DeviceBase::Class(), true)
    {
      const PStringList drivers = PPluginManager::GetPluginManager().GetPluginsProviding(DeviceBase::Class());
      if (drivers.IsEmpty())
        return;
      PDevicePluginAdapterBase * adapter = PDevicePluginAdapterFactory::CreateInstance(DeviceBase::Class());
      if (adapter == nullptr)
        return;
      for (const PString & driver : drivers)
        adapter->CreateFactory(driver);
    }
};


// Registers a driver's descriptor with the plug-in manager while the static
// objects are built, e.g.
//   static MyDescriptor descriptor;
//   static PDevicePluginRegistration registration("MyDriver", "PSoundChannel", &descriptor);
// The registration stays for the life of the process unless withdrawn
// through the manager.
class PDevicePluginRegistration
{
  public:
    PDevicePluginRegistration(const char * driverName, const char * deviceType,
                              PDevicePluginServiceDescriptor * descriptor)
    {
      PPluginManager::GetPluginManager().RegisterService(driverName, deviceType, descriptor);
    }
};
