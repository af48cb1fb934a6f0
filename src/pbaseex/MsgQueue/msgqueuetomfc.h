// Hands messages to a window as posted window messages, so that each is
// carried out on the window's thread.
#ifndef PBASEEX_MSGQUEUE_MSGQUEUETOMFC_H
#define PBASEEX_MSGQUEUE_MSGQUEUETOMFC_H

#include "pbaseex/MsgQueue/msgqueue.h"

#include "pbase/core/platform.h"

#include <atomic>

// The window's handler for the message id calls ProcessMessage with the two
// message parameters and itself as target.
class PMsgQueueToMFC : public PMsgQueueBase
{
  PCLASSINFO(PMsgQueueToMFC, PMsgQueueBase)

  public:
    // A null window posts nothing.
    PMsgQueueToMFC(HWND window, UINT messageId);

    // The window that receives the messages from now on (set once the
    // window exists; any thread may be posting meanwhile).
    void SetWindow(HWND target) { window = target; }

    // PostMsg.
    bool SendMsg(PMessage * msg) override;

    // Takes the message over and posts it to the window (wParam: the
    // message, lParam: 0). Never blocks. False when there is no window or
    // the post was refused (the window is gone, its queue is full): the
    // message has then been deleted unprocessed.
    bool PostMsg(PMessage * msg);

    // On the window's thread: carries the posted message out on the target
    // and deletes it. A null message is only traced.
    void ProcessMessage(WPARAM wParam, LPARAM lParam, PObject * target);

  private:
    std::atomic<HWND> window;
    UINT messageId;
};

#endif // PBASEEX_MSGQUEUE_MSGQUEUETOMFC_H
