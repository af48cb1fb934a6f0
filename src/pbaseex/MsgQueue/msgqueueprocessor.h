// A thread that takes messages from its own queue one at a time and carries
// each out against one fixed target.
#ifndef PBASEEX_MSGQUEUE_MSGQUEUEPROCESSOR_H
#define PBASEEX_MSGQUEUE_MSGQUEUEPROCESSOR_H

#include "pbase/core/thread/thread.h"
#include "pbaseex/MsgQueue/msgqueue.h"

#include <atomic>

// Calling order: construct; optionally lower the queue limit; Start; PostMsg
// from any thread; Stop with a real time-out; destroy only when Stop
// answered true.
class PMsgQueueProcessor : public PThread
{
  PCLASSINFO(PMsgQueueProcessor, PThread)

  public:
    enum { DefaultMaxMessages = 10000 };

    // The target is not owned. The thread is created suspended.
    explicit PMsgQueueProcessor(PObject * target);

    // Deletes the messages left in the queue without processing them.
    ~PMsgQueueProcessor() override;

    // Takes the message over: queues it, also while stopped, or deletes it
    // when the queue is full.
    virtual void PostMsg(PMessage * msg);

    // Starts, resumes or restarts the thread. Always true.
    virtual bool Start();

    // Ends the loop and waits up to the time-out for the thread; true when it
    // ended. On the processor's own thread it answers true without waiting.
    // Messages still queued stay queued.
    virtual bool Stop(PTimeInterval timeout);

    // Carries one message out against the target.
    virtual void ProcessMessage(PMessage * msg);

    PMsgQueue & GetQueue() { return queue; }
    bool IsRunning() const { return running; }

  protected:
    void Main() override;

  private:
    PMsgQueue queue;
    PObject * target;
    std::atomic<bool> running;
};

#endif // PBASEEX_MSGQUEUE_MSGQUEUEPROCESSOR_H
