#include "pbaseex/MsgQueue/msgqueueprocessor.h"

#include "pbase/core/trace.h"

namespace {

// The receive time-out of the loop: how soon an idle processor sees a Stop.
const PTimeInterval ReceiveTimeout(1000);

} // namespace


PMsgQueueProcessor::PMsgQueueProcessor(PObject * target)
  : PThread(1024, NoAutoDeleteThread, NormalPriority, "PMsgQueueProcessor")
  , queue(DefaultMaxMessages)
  , target(target)
  , running(false)
{
}


PMsgQueueProcessor::~PMsgQueueProcessor()
{
  Stop(PTimeInterval(0));

  // A loop still running would take messages from the queue being emptied
  // and then from a destroyed one: let it see the cleared flag first.
  if (GetCurrentThreadId() != GetThreadId() && !IsSuspended())
    WaitForTermination();

  while (PMessage * msg = queue.GetMsg(PTimeInterval(0))) {
    PTRACE(3, "[PMsgQueueProcessor destructor] Deleting message without processing:" << *msg);
    delete msg;
  }
}


void PMsgQueueProcessor::PostMsg(PMessage * msg)
{
  if (msg == nullptr)
    return;

  PTRACE(5, "[PMsgQueueProcessor::PostMsg] New message: " << *msg);
  if (!running)
    PTRACE(5, "[PMsgQueueProcessor::PostMsg] Warning! MsgQueueProcessor is suspended!");

  if (!queue.SendMsg(msg)) {
    PTRACE(3, "[PMsgQueueProcessor::PostMsg] Warning! Cannot put message in the queue. "
              "Message will be deleted without processing!");
    delete msg;
  }
}


bool PMsgQueueProcessor::Start()
{
  running = true;
  if (IsTerminated())
    Restart();
  else
    Resume();
  return true;
}


bool PMsgQueueProcessor::Stop(PTimeInterval timeout)
{
  running = false;
  if (GetCurrentThreadId() == GetThreadId())
    return true;
  return WaitForTermination(timeout);
}


void PMsgQueueProcessor::ProcessMessage(PMessage * msg)
{
  msg->Process(target);
}


void PMsgQueueProcessor::Main()
{
  while (running) {
    if (PMessage * msg = queue.GetMsg(ReceiveTimeout)) {
      ProcessMessage(msg);
      delete msg;
    }
  }
}
