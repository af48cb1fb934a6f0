/*
 * Keeps the process-wide directory of factories, one per type name, each made on first request
 * under one lock and all deleted when the directory is destroyed at exit.
 */
#include "pbase/core/factory.h"

namespace {

// Deletes the factories it holds at process exit.
struct FactoryDirectory
{
  ~FactoryDirectory()
  {
    for (const PFactoryBase::FactoryMap::value_type & entry : factories)
      delete entry.second;
  }

  PFactoryBase::FactoryMap factories;
};

} // namespace

PFactoryBase::FactoryMap & PFactoryBase::GetFactories()
{
  static FactoryDirectory directory;
  return directory.factories;
}

PCriticalSection & PFactoryBase::GetFactoriesMutex()
{
  static PCriticalSection mutex;
  return mutex;
}

PFactoryBase & PFactoryBase::FindOrAdd(const char * typeName, PFactoryBase * (*makeFactory)())
{
  PScopedLock lock(GetFactoriesMutex());
  FactoryMap & factories = GetFactories();
  FactoryMap::const_iterator entry = factories.find(typeName);
  if (entry != factories.end())
    return *entry->second;
  // Made while the lock is held, so two threads asking for the same type at once share one
  // factory.
  PFactoryBase * factory = makeFactory();
  factories[typeName] = factory;
  return *factory;
}
