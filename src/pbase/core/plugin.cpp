/*
 * Keeps the process-wide list of plug-in services, each a driver name, a device type and a
 * descriptor, and answers look-ups, device listings and device creation from it. Every public
 * method takes the re-entrant services lock before it walks the list, and the private FindService
 * relies on its callers holding that lock. Descriptors do the per-driver work of listing,
 * validating and creating devices, while the manager picks which descriptor to ask. After each new
 * registration the device type's adapter, when one exists, is asked to add a factory worker for
 * the driver.
 */
#include "pbase/core/plugin.h"

#include <map>
#include <string>

namespace {

// "#" followed by one or more decimal digits.
bool IsPositionName(const PString & name)
{
  return name.GetLength() >= 2 && name[0] == '#' && name.FindSpan("0123456789", 1) == PMaxIndex;
}

std::string CaselessKey(const PString & text)
{
  return std::string(static_cast<const char *>(text.ToLower()));
}

} // namespace


// PDevicePluginServiceDescriptor

bool PDevicePluginServiceDescriptor::ValidateDeviceName(const PString & deviceName, int userData) const
{
  const PStringList devices = GetDeviceNames(userData);

  if (IsPositionName(deviceName)) {
    // Too many digits for a number can never be a valid position.
    const PString digits = deviceName.Mid(1);
    // Nine digits always fit in an int, so AsInteger cannot overflow; with three devices "#2"
    // passes here, while "#3" falls through to the name match below.
    if (digits.GetLength() <= 9 && digits.AsInteger(10) < devices.GetSize())
      return true;
  }

  for (const PString & device : devices) {
    if (device.EqualsIgnoringCase(deviceName))
      return true;
  }
  return false;
}


// PPluginManager

PPluginManager & PPluginManager::GetPluginManager()
{
  // A function-local static is built on the first call, and that call may come from another file's
  // static registration object whose construction order is unknown.
  static PPluginManager manager;
  return manager;
}


bool PPluginManager::RegisterService(const PString & serviceName, const PString & serviceType,
                                     PPluginServiceDescriptor * descriptor)
{
  {
    PScopedLock lock(servicesMutex);
    for (const PPluginService & service : services) {
      if (service.GetServiceName() == serviceName && service.GetServiceType() == serviceType)
        return false;
    }
    services.Append(new PPluginService(serviceName, serviceType, descriptor));
  }

  // Outside the services lock: the device factory's workers take the
  // factory's lock and then the services lock, so holding the services lock
  // here while the adapter takes the factory's lock could deadlock.
  PDevicePluginAdapterBase * adapter = PDevicePluginAdapterFactory::CreateInstance(serviceType);
  // With no adapter registered for the type yet, nothing more happens here; the adapter's own
  // worker catches up on the registered drivers when it is built.
  if (adapter != nullptr)
    adapter->CreateFactory(serviceName);
  return true;
}


bool PPluginManager::UnregisterService(const PString & serviceName, const PString & serviceType)
{
  PScopedLock lock(servicesMutex);
  for (PPluginService & service : services) {
    if (service.GetServiceName() == serviceName && service.GetServiceType() == serviceType)
      return services.Remove(&service);
  }
  return false;
}


PStringList PPluginManager::GetPluginsProviding(const PString & serviceType) const
{
  PScopedLock lock(servicesMutex);
  PStringList names;
  for (const PPluginService & service : services) {
    if (service.GetServiceType().EqualsIgnoringCase(serviceType))
      names += service.GetServiceName();
  }
  return names;
}


PPluginService * PPluginManager::FindService(const PString & serviceName, const PString & serviceType) const
{
  // Both names are matched ignoring case, unlike the exact check in RegisterService, so "wav"
  // finds a service registered as "WAV".
  for (PPluginService & service : services) {
    if (service.GetServiceName().EqualsIgnoringCase(serviceName) &&
        service.GetServiceType().EqualsIgnoringCase(serviceType))
      return &service;
  }
  return nullptr;
}


PPluginServiceDescriptor * PPluginManager::GetServiceDescriptor(const PString & serviceName,
                                                                const PString & serviceType) const
{
  PScopedLock lock(servicesMutex);
  PPluginService * service = FindService(serviceName, serviceType);
  return service != nullptr ? service->GetDescriptor() : nullptr;
}


PObject * PPluginManager::CreatePluginsDevice(const PString & serviceName, const PString & serviceType,
                                              int userData) const
{
  // Descriptors are static objects of the registering code, so this one
  // stays usable after the look-up has released the lock.
  PDevicePluginServiceDescriptor * descriptor =
      dynamic_cast<PDevicePluginServiceDescriptor *>(GetServiceDescriptor(serviceName, serviceType));
  return descriptor != nullptr ? descriptor->CreateInstance(userData) : nullptr;
}


PObject * PPluginManager::CreatePluginsDeviceByName(const PString & deviceName, const PString & serviceType,
                                                    int userData, const PString & serviceName) const
{
  const PINDEX colon = deviceName.Find(':');
  // The driver is the text before the first colon, so "WAV:out.wav" asks "WAV" only; the device
  // name is not validated and serviceName is ignored. This happens before the lock is taken,
  // because CreatePluginsDevice takes it itself.
  if (colon != PMaxIndex)
    return CreatePluginsDevice(deviceName.Left(colon), serviceType, userData);

  PScopedLock lock(servicesMutex);

  if (serviceName.IsNotEmpty()) {
    PPluginService * service = FindService(serviceName, serviceType);
    PDevicePluginServiceDescriptor * descriptor =
        service != nullptr ? dynamic_cast<PDevicePluginServiceDescriptor *>(service->GetDescriptor()) : nullptr;
    // When the named service is missing or rejects the name, the search goes on through every
    // service of the type, and that includes the named one again.
    if (descriptor != nullptr && descriptor->ValidateDeviceName(deviceName, userData))
      return descriptor->CreateInstance(userData);
  }

  for (const PPluginService & service : services) {
    if (!service.GetServiceType().EqualsIgnoringCase(serviceType))
      continue;
    PDevicePluginServiceDescriptor * descriptor =
        dynamic_cast<PDevicePluginServiceDescriptor *>(service.GetDescriptor());
    if (descriptor != nullptr && descriptor->ValidateDeviceName(deviceName, userData))
      return descriptor->CreateInstance(userData);
  }
  return nullptr;
}


PStringList PPluginManager::GetPluginsDeviceNames(const PString & serviceName, const PString & serviceType,
                                                  int userData) const
{
  if (serviceName.IsEmpty() || serviceName == "*")
    return GetAllDeviceNames(serviceType, userData);

  // The lock stays held while the descriptor lists its devices; GetServiceDescriptor takes it a
  // second time, which the re-entrant lock allows.
  PScopedLock lock(servicesMutex);
  PDevicePluginServiceDescriptor * descriptor =
      dynamic_cast<PDevicePluginServiceDescriptor *>(GetServiceDescriptor(serviceName, serviceType));
  return descriptor != nullptr ? descriptor->GetDeviceNames(userData) : PStringList();
}


PStringList PPluginManager::GetAllDeviceNames(const PString & serviceType, int userData) const
{
  // Device name (ignoring case) to the driver that offered it first, until a
  // second driver offers it too.
  struct FirstOffer
  {
    PString driver;
    PString device;
  };
  std::map<std::string, FirstOffer> firstOffers;

  PScopedLock lock(servicesMutex);
  PStringList names;
  for (const PPluginService & service : services) {
    if (!service.GetServiceType().EqualsIgnoringCase(serviceType))
      continue;
    PDevicePluginServiceDescriptor * descriptor =
        dynamic_cast<PDevicePluginServiceDescriptor *>(service.GetDescriptor());
    if (descriptor == nullptr)
      continue;

    for (const PString & device : descriptor->GetDeviceNames(userData)) {
      // The key is lower-cased so that "Mic" and "mic" count as the same device.
      const std::string key = CaselessKey(device);
      std::map<std::string, FirstOffer>::iterator seen = firstOffers.find(key);
      // Say A offers "Mic", then B offers "mic", then C offers "MIC": the list becomes "Mic", then
      // "A:Mic" and "B:mic" when B repeats it, then "C:MIC".
      if (seen == firstOffers.end()) {
        names += device;
        firstOffers[key] = FirstOffer{ service.GetServiceName(), device };
        continue;
      }
      if (seen->second.driver.IsNotEmpty()) {
        names += seen->second.driver + ":" + seen->second.device;
        // Clearing the driver marks that the first offer has already been written in prefixed
        // form, so later drivers add only their own entry.
        seen->second.driver = PString();
      }
      names += service.GetServiceName() + ":" + device;
    }
  }
  return names;
}
