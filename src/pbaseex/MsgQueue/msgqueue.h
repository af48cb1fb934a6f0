// Carriers of messages between threads: the common interface and the bounded
// first-in, first-out queue read by a waiting thread.
#ifndef PBASEEX_MSGQUEUE_MSGQUEUE_H
#define PBASEEX_MSGQUEUE_MSGQUEUE_H

#include "pbase/core/string/objlist.h"
#include "pbase/core/thread/sync.h"
#include "pbase/core/timeinterval.h"
#include "pbaseex/MsgQueue/message.h"

class PMsgQueueBase : public PObject
{
  PCLASSINFO(PMsgQueueBase, PObject)

  public:
    // Hands the message on; see each carrier for who owns it afterwards.
    virtual bool SendMsg(PMessage * msg) = 0;
};


// Never deletes the messages it holds: a message refused by SendMsg stays
// with the caller, one taken by GetMsg goes to the taker.
class PMsgQueue : public PMsgQueueBase
{
  PCLASSINFO(PMsgQueue, PMsgQueueBase)

  public:
    // 0: unbounded.
    explicit PMsgQueue(PINDEX maxSize = 0);

    // Appends the message; false when the queue is full (or the message is
    // null). Any thread.
    bool SendMsg(PMessage * msg) override;

    // Takes the oldest message, waiting up to the time-out for one; null
    // when none came. A reader woken without finding a message waits the
    // whole time-out again.
    virtual PMessage * GetMsg(PTimeInterval timeout);

    PINDEX GetSize() const;

  private:
    mutable PCriticalSection mutex;   // guards the list and the size test
    PQueue<PMessage> messages;

  public:
    // The limit of waiting messages; 0 means none. An owner may set it
    // before the queue is used.
    PINDEX maxSize;

  private:
    // Set when the queue goes from empty to non-empty and when a message is
    // refused, so a reader that finds messages never waits.
    PSyncPoint wakeEvent;
};

#endif // PBASEEX_MSGQUEUE_MSGQUEUE_H
