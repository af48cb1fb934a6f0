/*
 * Takes objects out of the wrapped collection under the write lock and hands each to
 * ReleaseRemoved, which gives back the collection's reference and, when the collection deletes its
 * objects, first marks the object auto-delete. Synchronous RemoveAll then polls AllRemoved every
 * 100 ms until the time-out. GetSize reads under the read lock.
 */
#include "pbase/core/collections/safecoll.h"

#include "pbase/core/ptime.h"
#include "pbase/core/thread/thread.h"
#include "pbase/core/timeinterval.h"
#include "pbase/core/trace.h"

PSafeCollection::PSafeCollection(PCollection * coll)
  : collection(coll),
    deleteObjects(true)
{
  // Removed objects must live on as long as references remain, so only ReleaseRemoved may end
  // them.
  collection->DisallowDeleteObjects();
}


PSafeCollection::~PSafeCollection()
{
  PSafeCollection::RemoveAll();
  delete collection;
}


bool PSafeCollection::SafeRemove(PSafeObject * obj)
{
  if (obj == nullptr)
    return false;

  {
    PWriteLock lock(collectionMutex);
    if (!collection->Remove(obj))
      return false;
  }

  ReleaseRemoved(obj);
  return true;
}


bool PSafeCollection::SafeRemoveAt(PINDEX index)
{
  PSafeObject * obj;
  {
    PWriteLock lock(collectionMutex);
    // A null answer (no entry, or not a safe object) gives false.
    obj = dynamic_cast<PSafeObject *>(collection->RemoveAt(index));
  }

  if (obj == nullptr)
    return false;

  ReleaseRemoved(obj);
  return true;
}


bool PSafeCollection::RemoveAll(bool synchronous, const PTimeInterval & timeout)
{
  {
    PWriteLock lock(collectionMutex);
    // Always index 0: each removal shifts the rest forward.
    while (collection->GetSize() > 0) {
      PSafeObject * obj = dynamic_cast<PSafeObject *>(collection->RemoveAt(0));
      if (obj == nullptr)
        break;
      ReleaseRemoved(obj);
    }
  }

  if (!synchronous)
    return true;

  const PTime start;
  for (;;) {
    if (AllRemoved())
      return true;
    PThread::Sleep(PTimeInterval(100));
    // With a 500 ms time-out, about five sleeps pass before giving up.
    if (PTime() - start > timeout) {
      PTRACE(3, "SafeColl\tRemoveAll() Cannot remove all objects: Timeout expired ("
                << timeout.GetWaitTime() << " ms).");
      return false;
    }
  }
}


bool PSafeCollection::RemoveAll(bool synchronous)
{
  return RemoveAll(synchronous, PTimeInterval(9223372036854775807LL));
}


bool PSafeCollection::AllRemoved()
{
  return true;
}


PINDEX PSafeCollection::GetSize() const
{
  PReadLock lock(collectionMutex);
  return collection->GetSize();
}


void PSafeCollection::ReleaseRemoved(PSafeObject * obj) const
{
  if (obj == nullptr)
    return;

  if (deleteObjects)
    obj->SetAutoDelete();
  obj->RemoveReference();
}
