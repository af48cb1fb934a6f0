/*
 * Test helpers: a hidden window that runs queued callbacks from posted messages or a timer, trace
 * capture into a static list of lines, a message pump, synthetic key presses and answering a
 * message box. Each Post adds exactly one posted message, which pops one entry from actions; each
 * timer tick pops one entry from afterInput.
 */
#include "winframe/window_test_support.h"

#include "winframe/trace.h"

#include <memory>

namespace {

std::vector<std::string> & CapturedLines()
{
  // One static list for every TraceCapture; each constructor clears it.
  static std::vector<std::string> lines;
  return lines;
}

void CaptureLine(unsigned, const std::string & line)
{
  CapturedLines().push_back(line);
}

const UINT RunActionMessage = WM_APP + 7;

} // namespace

BEGIN_MESSAGE_MAP(ActionQueue, CWnd)
  ON_MESSAGE(RunActionMessage, OnRunAction)
  ON_WM_TIMER()
END_MESSAGE_MAP()

ActionQueue::ActionQueue()
{
  CreateEx(0, L"STATIC", L"actions", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
}


void ActionQueue::Post(std::function<void()> action)
{
  actions.push(std::move(action));
  // One posted message per action keeps the queue and the messages in step.
  PostMessage(RunActionMessage);
}


void ActionQueue::PostAfterInput(std::function<void()> action)
{
  afterInput.push(std::move(action));
  // Calling SetTimer again with id 1 only resets that one timer, and OnTimer rearms it while
  // entries remain.
  SetTimer(1, 10);
}


void ActionQueue::Chain(std::vector<std::function<void()>> steps)
{
  auto remaining = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
  auto next = std::make_shared<std::function<void()>>();
  *next = [this, remaining, next] {
    if (remaining->empty()) {
      *next = nullptr;   // the closure holds itself: let it go
      return;
    }
    auto step = remaining->front();
    remaining->erase(remaining->begin());
    step();
    PostAfterInput(*next);
  };
  PostAfterInput(*next);
}


void ActionQueue::OnTimer(UINT_PTR id)
{
  // Killing the timer makes each tick one-shot, so one tick runs exactly one action.
  KillTimer(id);
  std::function<void()> action = std::move(afterInput.front());
  afterInput.pop();
  if (!afterInput.empty())
    SetTimer(1, 10);
  action();
}


LRESULT ActionQueue::OnRunAction(WPARAM, LPARAM)
{
  std::function<void()> action = std::move(actions.front());
  actions.pop();
  action();
  return 0;
}


void PumpMessages()
{
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Posts WM_QUIT again so that an outer loop still sees it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (!AfxPreTranslateMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}


TraceCapture::TraceCapture()
{
  CapturedLines().clear();
  winframe::SetTraceSink(&CaptureLine);
}


TraceCapture::~TraceCapture()
{
  winframe::SetTraceSink(nullptr);
}


const std::vector<std::string> & TraceCapture::Lines() const
{
  return CapturedLines();
}


bool TraceCapture::Contains(const std::string & text) const
{
  for (const std::string & line : CapturedLines()) {
    if (line.find(text) != std::string::npos)
      return true;
  }
  return false;
}


void SendKey(WORD virtualKey)
{
  INPUT inputs[2] = {};
  inputs[0].type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = virtualKey;
  inputs[1] = inputs[0];
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, inputs, sizeof(INPUT));
}


namespace {

BOOL CALLBACK AnswerIfMessageBox(HWND window, LPARAM answer)
{
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  // A message box is a dialog whose text has the identifier 0xFFFF.
  if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(window) && GetDlgItem(window, 0xFFFF) != nullptr) {
    // The button id is sent as a WM_COMMAND. Returning FALSE stops the enumeration after the first
    // message box.
    PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(answer), 0);
    return FALSE;
  }
  return TRUE;
}

} // namespace


void AnswerMessageBox(int button)
{
  EnumThreadWindows(GetCurrentThreadId(), &AnswerIfMessageBox, button);
}
