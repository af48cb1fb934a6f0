// Registered singletons: every long-lived service object of the process is
// listed here so that shutdown can delete them all in creation order.
#ifndef PBASEEX_UTILS_SINGLETON_H
#define PBASEEX_UTILS_SINGLETON_H

#include "pbase/core/factory.h"
#include "pbase/core/thread/sync.h"

#include <atomic>
#include <stdexcept>

class SingletonBase
{
  public:
    // Deletes every registered singleton, first created first; does nothing
    // when called while such a deletion is under way.
    static void DeleteAll();

    const char * GetSingletonName() const { return m_name; }

  protected:
    // Registers the object at the end of the list; name must outlive it.
    explicit SingletonBase(const char * name);
    virtual ~SingletonBase();

  private:
    static void DeleteList();
    static void RemoveFromList(SingletonBase * singleton);

    const char * m_name;
};

// Base of a class T with one process-wide instance: class T : public Singleton<T>.
template <class T>
class Singleton : public SingletonBase
{
  public:
    // The one T, created on first use.
    static T * Instance()
    {
      T * instance = s_instance.load(std::memory_order_acquire);
      if (instance != nullptr)
        return instance;
      PScopedLock lock(InstanceMutex());
      instance = s_instance.load(std::memory_order_relaxed);
      if (instance == nullptr) {
        instance = new T;
        s_instance.store(instance, std::memory_order_release);
      }
      return instance;
    }

  protected:
    explicit Singleton(const char * name)
      : SingletonBase(name)
    {
      if (s_instance.load() != nullptr)
        throw std::runtime_error("Duplicate instances");
    }

    ~Singleton() override
    {
      PScopedLock lock(InstanceMutex());
      s_instance.store(nullptr);
    }

  private:
    // Never destroyed: a singleton may still be deleted during static
    // destruction, after function-local statics have gone.
    static PCriticalSection & InstanceMutex()
    {
      static PCriticalSection * mutex = new PCriticalSection;
      return *mutex;
    }

    static std::atomic<T *> s_instance;
};

template <class T>
std::atomic<T *> Singleton<T>::s_instance{nullptr};

// The start-up hook whose shutdown deletes all singletons.
class SingletonsLoaderStartup : public PProcessStartup
{
    PCLASSINFO(SingletonsLoaderStartup, PProcessStartup)
  public:
    void OnShutdown() override;
};

#endif // PBASEEX_UTILS_SINGLETON_H
