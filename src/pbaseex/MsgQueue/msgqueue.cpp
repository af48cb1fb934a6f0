/*
 * Senders append to a locked list and signal the sync point a reader waits on; the reader rechecks
 * the list after each wake.
 */
#include "pbaseex/MsgQueue/msgqueue.h"

#include "pbase/core/trace.h"

PMsgQueue::PMsgQueue(PINDEX maxSize)
  : maxSize(maxSize)
  , wakeEvent(false, false)
{
  messages.DisallowDeleteObjects();
}


bool PMsgQueue::SendMsg(PMessage * msg)
{
  if (msg == nullptr)
    return false;

  PScopedLock lock(mutex);
  const PINDEX count = messages.GetSize();
  if (maxSize != 0 && count >= maxSize) {
    PTRACE(3, "[PMsgQueue::SendMsg] Queue is full. New message is ignored.");
    wakeEvent.Signal();
    return false;
  }

  messages.Enqueue(msg);
  // Only the first message into an empty queue signals; the reader empties the list before waiting
  // again.
  if (count == 0)
    wakeEvent.Signal();
  return true;
}


PMessage * PMsgQueue::GetMsg(PTimeInterval timeout)
{
  for (;;) {
    {
      PScopedLock lock(mutex);
      if (PMessage * msg = messages.Dequeue())
        return msg;
    }
    if (!wakeEvent.Wait(timeout))
      return nullptr;
  }
}


PINDEX PMsgQueue::GetSize() const
{
  PScopedLock lock(mutex);
  return messages.GetSize();
}
