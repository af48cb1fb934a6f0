#include "pbaseex/utils/singleton.h"

#include "pbase/core/trace.h"

#include <list>

namespace {

// The registered singletons in creation order. Its lock serialises
// registrations made on different threads at the same time.
struct SingletonRegistry
{
  PCriticalSection mutex;
  std::list<SingletonBase *> singletons;
  bool deletingAll = false;
  int count = 0;
};

// Never destroyed: singletons are deleted at shutdown, which may come after
// static destruction has begun.
SingletonRegistry & Registry()
{
  static SingletonRegistry * registry = new SingletonRegistry;
  return *registry;
}

// Built during static initialisation, so the start-up hook exists before the
// process object runs the hooks.
PFactory<PProcessStartup>::Worker<SingletonsLoaderStartup> singletonsLoaderWorker("SingletonsLoader", true);

} // namespace

SingletonBase::SingletonBase(const char * name)
  : m_name(name)
{
  SingletonRegistry & registry = Registry();
  int count;
  {
    PScopedLock lock(registry.mutex);
    count = ++registry.count;
    registry.singletons.push_back(this);
  }
  PTRACE(2, "Create instance: " << m_name << "(" << count << ")");
}

SingletonBase::~SingletonBase()
{
  SingletonRegistry & registry = Registry();
  int count;
  {
    PScopedLock lock(registry.mutex);
    count = --registry.count;
  }
  PTRACE(2, "Delete instance: " << m_name << "(" << count << " objects left)");
  // Also while all are being deleted: an entry not yet reached must not be
  // deleted a second time when this singleton was deleted by another one.
  RemoveFromList(this);
}

void SingletonBase::DeleteAll()
{
  SingletonRegistry & registry = Registry();
  {
    PScopedLock lock(registry.mutex);
    if (registry.deletingAll)
      return;
  }
  DeleteList();
}

void SingletonBase::DeleteList()
{
  SingletonRegistry & registry = Registry();
  {
    PScopedLock lock(registry.mutex);
    registry.deletingAll = true;
  }

  // Each entry is taken out before it is deleted, so its destructor may
  // delete or create other singletons.
  for (;;) {
    SingletonBase * singleton;
    {
      PScopedLock lock(registry.mutex);
      if (registry.singletons.empty())
        break;
      singleton = registry.singletons.front();
      registry.singletons.pop_front();
    }
    delete singleton;
  }

  PScopedLock lock(registry.mutex);
  registry.deletingAll = false;
}

void SingletonBase::RemoveFromList(SingletonBase * singleton)
{
  SingletonRegistry & registry = Registry();
  PScopedLock lock(registry.mutex);
  registry.singletons.remove(singleton);
}

void SingletonsLoaderStartup::OnShutdown()
{
  SingletonBase::DeleteAll();
}
