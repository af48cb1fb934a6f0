/*
 * Carries message pointers through the window's message queue: PostMsg passes the pointer as
 * wParam, and the window's handler turns it back in ProcessMessage, runs it and deletes it.
 */
#include "pbaseex/MsgQueue/msgqueuetomfc.h"

#include "pbase/core/trace.h"

PMsgQueueToMFC::PMsgQueueToMFC(HWND window, UINT messageId)
  : window(window)
  , messageId(messageId)
{
}


bool PMsgQueueToMFC::SendMsg(PMessage * msg)
{
  return PostMsg(msg);
}


bool PMsgQueueToMFC::PostMsg(PMessage * msg)
{
  if (msg == nullptr)
    return false;

  // Read once, so a concurrent SetWindow cannot change the handle between the null test and the
  // post.
  const HWND target = window;
  if (target != nullptr && PostMessageA(target, messageId, reinterpret_cast<WPARAM>(msg), 0))
    return true;

  // Nobody will ever receive it: release it here rather than leak it.
  const DWORD error = target != nullptr ? GetLastError() : 0;
  // An error of 0 means no window was set.
  PTRACE(2, "[PMsgQueueToMFC::PostMsg] Error: cannot post " << *msg
            << " (error " << error << "). Message is deleted.");
  delete msg;
  return false;
}


void PMsgQueueToMFC::ProcessMessage(WPARAM wParam, LPARAM, PObject * target)
{
  PMessage * msg = reinterpret_cast<PMessage *>(wParam);
  if (msg == nullptr) {
    PTRACE(1, "[PMsgQueueToMFC::ProcessMessage] Error: Received message is not PMessage");
    return;
  }

  msg->Process(target);
  delete msg;
}
