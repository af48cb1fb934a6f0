// Factories: find objects of an abstract class by key without knowing the
// concrete class. Workers register themselves, usually as static objects.
#ifndef PBASE_CORE_FACTORY_H
#define PBASE_CORE_FACTORY_H

#include "pbase/core/object.h"
#include "pbase/core/string/pstring.h"
#include "pbase/core/thread/sync.h"

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

// Abstract base of every factory; the process-wide directory holds one
// factory per factory class, keyed by the class's type name.
class PFactoryBase
{
  public:
    virtual ~PFactoryBase() = default;

    // Looked up with the type name as it is, without a string made of it.
    typedef std::map<std::string, PFactoryBase *, std::less<>> FactoryMap;

    // The directory and its lock; both live until process exit, when the
    // directory deletes every factory it holds.
    static FactoryMap & GetFactories();
    static PCriticalSection & GetFactoriesMutex();

  protected:
    PFactoryBase() = default;

    // Finds the factory registered under typeName, or stores and returns the
    // one made by makeFactory when there is none.
    static PFactoryBase & FindOrAdd(const char * typeName, PFactoryBase * (*makeFactory)());

    PCriticalSection m_mutex;
};

template <class AbstractClass, typename KeyType = PString>
class PFactory : public PFactoryBase
{
  public:
    typedef std::vector<KeyType> KeyList_T;

    class WorkerBase
    {
      protected:
        // A static worker: not dynamic, owns no instance.
        explicit WorkerBase(bool singleton = false)
          : m_isDynamic(false), m_isSingleton(singleton), m_singletonInstance(nullptr), m_deleteSingleton(false)
        { }

        // A dynamic worker handing out an existing instance; the factory
        // deletes the worker when it is destroyed.
        explicit WorkerBase(AbstractClass * instance, bool deleteInstance = true)
          : m_isDynamic(true), m_isSingleton(true), m_singletonInstance(instance), m_deleteSingleton(deleteInstance)
        { }

      public:
        virtual ~WorkerBase()
        {
          if (m_deleteSingleton)
            delete m_singletonInstance;
        }

        bool IsSingleton() const { return m_isSingleton; }

      protected:
        virtual AbstractClass * Create(const KeyType & /*key*/) const { return m_singletonInstance; }

      private:
        // Called under the factory's lock, which makes a singleton's instance
        // at most once.
        AbstractClass * CreateInstance(const KeyType & key)
        {
          if (!m_isSingleton)
            return Create(key);
          if (m_singletonInstance == nullptr)
            m_singletonInstance = Create(key);
          return m_singletonInstance;
        }

        bool m_isDynamic;
        bool m_isSingleton;
        AbstractClass * m_singletonInstance;
        bool m_deleteSingleton;

      friend class PFactory;
    };

    // A worker making ConcreteClass objects, registered under its key when it
    // is constructed. When it is destroyed (process exit for a static worker)
    // it takes itself out of the factory, so no dangling worker stays behind.
    template <class ConcreteClass>
    class Worker : public WorkerBase
    {
      public:
        explicit Worker(const KeyType & key, bool singleton = false)
          : WorkerBase(singleton), m_key(key)
        {
          PFactory::Register(m_key, this);
        }

        ~Worker() override { PFactory::GetFactory().UnregisterWorker(m_key, this); }

      protected:
        AbstractClass * Create(const KeyType & /*key*/) const override { return new ConcreteClass; }

      private:
        KeyType m_key;
    };

    // The one factory of this class, found in the directory once.
    static PFactory & GetFactory()
    {
      static PFactory & factory = static_cast<PFactory &>(FindOrAdd(typeid(PFactory).name(), &MakeFactory));
      return factory;
    }

    // The first registration of a key wins; later ones are ignored.
    static void Register(const KeyType & key, WorkerBase * worker)
    {
      PFactory & factory = GetFactory();
      PScopedLock lock(factory.m_mutex);
      factory.m_keyMap.insert(typename KeyMap_T::value_type(key, worker));
    }

    // Removes the key; the worker is not deleted.
    static void Unregister(const KeyType & key)
    {
      PFactory & factory = GetFactory();
      PScopedLock lock(factory.m_mutex);
      factory.m_keyMap.erase(key);
    }

    // A new instance, the singleton instance, or null for an unknown key.
    static AbstractClass * CreateInstance(const KeyType & key)
    {
      PFactory & factory = GetFactory();
      PScopedLock lock(factory.m_mutex);
      typename KeyMap_T::const_iterator entry = factory.m_keyMap.find(key);
      return entry != factory.m_keyMap.end() ? entry->second->CreateInstance(key) : nullptr;
    }

    // Every registered key in ascending order.
    static KeyList_T GetKeyList()
    {
      PFactory & factory = GetFactory();
      PScopedLock lock(factory.m_mutex);
      KeyList_T keys;
      for (const typename KeyMap_T::value_type & entry : factory.m_keyMap)
        keys.push_back(entry.first);
      return keys;
    }

    static bool IsSingleton(const KeyType & key)
    {
      PFactory & factory = GetFactory();
      PScopedLock lock(factory.m_mutex);
      typename KeyMap_T::const_iterator entry = factory.m_keyMap.find(key);
      return entry != factory.m_keyMap.end() && entry->second->m_isSingleton;
    }

    ~PFactory() override
    {
      for (const typename KeyMap_T::value_type & entry : m_keyMap) {
        if (entry.second->m_isDynamic)
          delete entry.second;
      }
    }

  protected:
    PFactory() = default;

  private:
    typedef std::map<KeyType, WorkerBase *> KeyMap_T;

    static PFactoryBase * MakeFactory() { return new PFactory; }

    // Removes the key only while it still names this worker.
    void UnregisterWorker(const KeyType & key, const WorkerBase * worker)
    {
      PScopedLock lock(m_mutex);
      typename KeyMap_T::iterator entry = m_keyMap.find(key);
      if (entry != m_keyMap.end() && entry->second == worker)
        m_keyMap.erase(entry);
    }

    KeyMap_T m_keyMap;
};

// A process start-up hook: the process runs OnStartup of every registered
// hook when it is built and OnShutdown when it is destroyed.
class PProcessStartup : public PObject
{
    PCLASSINFO(PProcessStartup, PObject)
  public:
    virtual void OnStartup() { }
    virtual void OnShutdown() { }
};

typedef PFactory<PProcessStartup> PProcessStartupFactory;

#endif // PBASE_CORE_FACTORY_H
