// Shared pieces of the layer's tests: actions run from inside whatever
// message loop the thread is in, trace capture, and message pumping.
#pragma once

#include "winframe/wnd.h"

#include <functional>
#include <queue>
#include <string>
#include <vector>

// A hidden window whose posted actions run on the thread's loop, modal or
// not, in the order they were posted.
class ActionQueue : public CWnd
{
  public:
    ActionQueue();
    void Post(std::function<void()> action);
    // Runs the action once the thread's input queue has been served: timer
    // messages come after input and posted messages.
    void PostAfterInput(std::function<void()> action);
    // Runs the steps one after another, each once the input that the one
    // before it caused has been served.
    void Chain(std::vector<std::function<void()>> steps);

  protected:
    LRESULT OnRunAction(WPARAM, LPARAM);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

  private:
    std::queue<std::function<void()>> actions;
    std::queue<std::function<void()>> afterInput;
};

// Runs the thread's pending messages.
void PumpMessages();

// Captures the layer's trace lines while it lives.
class TraceCapture
{
  public:
    TraceCapture();
    ~TraceCapture();
    const std::vector<std::string> & Lines() const;
    bool Contains(const std::string & text) const;
};

// Presses and releases a key through the system's input queue.
void SendKey(WORD virtualKey);

// Ends the thread's message box (if one is shown) with the button.
void AnswerMessageBox(int button);
