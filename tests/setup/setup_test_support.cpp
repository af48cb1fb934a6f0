/*
 * Supplies the test doubles and input helpers the setup tests share. RecordingEngine turns each
 * engine call into a text line under a lock, and Calls filters those lines by prefix;
 * RecordingLaunchers installs itself as the shell opener and program launcher for its lifetime and
 * records what it is asked to open or start. SettingsTest deletes the settings singleton before
 * and after each test. RunSheet, PumpUntil, ClickAt and ClickTab drive modal windows with real
 * mouse input and wait for the resulting messages to be handled.
 */
#include "setup/setup_test_support.h"

#include "phone/Settings.h"
#include "phone/engine/PhoneApiMessages.h"

#include "winframe/window_test_support.h"

#include <commctrl.h>

namespace {

std::string Text(const PString & text)
{
  return std::string(static_cast<const char *>(text));
}

} // namespace

// The lock lets calls arrive from other threads while the recorded order stays the order of
// arrival.
void RecordingEngine::Record(const std::string & line)
{
  std::lock_guard<std::mutex> guard(lock);
  calls.push_back(line);
}


// Types are tried in turn and the first match decides the line, e.g. an unregister request for
// host, alice and port 5060 gives "unregister:host|alice|5060"; any other type records only
// "request".
void RecordingEngine::PostRequest(PMessage * request)
{
  if (auto * stun = dynamic_cast<SIPSetStunMsg *>(request))
    Record("stun:" + Text(stun->servers));
  else if (auto * unregister = dynamic_cast<SIPUnRegisterMsg *>(request))
    Record("unregister:" + Text(unregister->registrar) + "|" + Text(unregister->userName) + "|" +
           std::to_string(unregister->port));
  else if (auto * reg = dynamic_cast<SIPRegisterMsg *>(request))
    Record("register:" + Text(reg->registrars) + "|" + Text(reg->userName) + "|" + Text(reg->authName) + "|" +
           Text(reg->password) + "|" + Text(reg->realm) + "|" + std::to_string(reg->port));
  else
    Record("request");
  // The engine owns each posted request, so it is deleted once recorded.
  delete request;
}


void RecordingEngine::SetProxy(const PString & host, const PString & user, const PString & password)
{
  Record("proxy:" + Text(host) + "|" + Text(user) + "|" + Text(password));
}


void RecordingEngine::OpenTunnel(const PString & host, unsigned port)
{
  Record("tunnel:" + Text(host) + "|" + std::to_string(port));
}


void RecordingEngine::SetSendUserInputMode(int mode)
{
  Record("dtmf:" + std::to_string(mode));
}


void RecordingEngine::SetRegistrationState(int state, int code)
{
  Record("state:" + std::to_string(state) + "|" + std::to_string(code));
}


void RecordingEngine::SetDevice(bool playing, const PString & name)
{
  Record(std::string(playing ? "device:play:" : "device:record:") + Text(name));
}


void RecordingEngine::SetEchoCancelParams(int mode, int minBuffer, int maxBuffer)
{
  Record("echo:" + std::to_string(mode) + "|" + std::to_string(minBuffer) + "|" + std::to_string(maxBuffer));
}


bool RecordingEngine::ApplyTraceSettings()
{
  Record("trace");
  return true;
}


// compare(0, size, prefix) checks only the line's start, so "echo:" finds every "echo:" line; an
// empty prefix matches every line.
std::vector<std::string> RecordingEngine::Calls(const std::string & prefix) const
{
  std::lock_guard<std::mutex> guard(lock);
  std::vector<std::string> found;
  for (const std::string & call : calls) {
    if (call.compare(0, prefix.size(), prefix) == 0)
      found.push_back(call);
  }
  return found;
}


// Installs this object for its whole lifetime; the destructor removes it again so no later code
// calls a destroyed recorder.
RecordingLaunchers::RecordingLaunchers()
{
  SetShellOpener(this);
  SetProgramLauncher(this);
}


RecordingLaunchers::~RecordingLaunchers()
{
  SetShellOpener(nullptr);
  SetProgramLauncher(nullptr);
}


bool RecordingLaunchers::Open(const std::wstring & address)
{
  std::lock_guard<std::mutex> guard(lock);
  opened.push_back(address);
  return true;
}


// Every command line is kept, but only the most recent directory.
bool RecordingLaunchers::Start(const std::wstring & commandLine, const std::wstring & directory)
{
  std::lock_guard<std::mutex> guard(lock);
  started.push_back(commandLine);
  lastDirectory = directory;
  return true;
}


// Returns a copy taken under the lock, so the caller may read it while other threads keep
// recording.
std::vector<std::wstring> RecordingLaunchers::Opened() const
{
  std::lock_guard<std::mutex> guard(lock);
  return opened;
}


std::vector<std::wstring> RecordingLaunchers::Started() const
{
  std::lock_guard<std::mutex> guard(lock);
  return started;
}


// Deletes any settings object a previous test left, and again on teardown, so tests do not share
// one.
SettingsTest::SettingsTest()
  : registry("Quorbell")
{
  delete Settings::Instance();
}


SettingsTest::~SettingsTest()
{
  delete Settings::Instance();
}


PConfig SettingsTest::Store()
{
  return PConfig(PConfig::Application, "Varnel", "Quorbell");
}


namespace {

// A modeless sheet that was told to close keeps its window until its loop
// notices: it has no current page any more.
bool SheetIsOpen(CPropertySheet & sheet)
{
  return sheet.GetSafeHwnd() != nullptr && PropSheet_GetCurrentPageHwnd(sheet.GetSafeHwnd()) != nullptr;
}

} // namespace

INT_PTR RunSheet(CPropertySheet & sheet, const std::vector<std::function<void(HWND)>> & steps)
{
  ActionQueue actions;
  // Each step is queued once the one before has returned: a step that pumps
  // messages must not run the next one inside itself.
  size_t next = 0;
  // The lambda captures itself and the counter by reference; both live until DoModal returns,
  // after which nothing calls it.
  std::function<void()> runNext = [&] {
    if (!SheetIsOpen(sheet))
      return;
    if (next == steps.size()) {
      // Running out of steps while the sheet is still open is a test failure, and the sheet is
      // cancelled so DoModal still returns.
      ADD_FAILURE() << "the steps left the sheet open";
      sheet.SendMessage(WM_COMMAND, IDCANCEL);
      return;
    }
    steps[next++](sheet.GetSafeHwnd());
    actions.PostAfterInput(runNext);
  };
  actions.PostAfterInput(runNext);
  const INT_PTR result = sheet.DoModal();
  MSG quit;
  // Removes a WM_QUIT left on the queue, such as one PumpUntil reposts, so it cannot end the next
  // modal loop or pump.
  PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  return result;
}


// Dispatches messages, MFC pre-translation included, until done() holds or limitMs passes,
// sleeping up to 10 ms between rounds; the unsigned tick subtraction survives the counter
// wrapping.
bool PumpUntil(const std::function<bool()> & done, DWORD limitMs)
{
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Reposted so the enclosing loop still sees the quit it was meant to receive.
        PostQuitMessage(int(msg.wParam));
        return done();
      }
      if (!AfxPreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (done())
      return true;
    if (GetTickCount() - start > limitMs)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}


// Moves the pointer to a screen point and sends a left press and release there as real input.
void ClickAt(POINT point)
{
  MoveMouseTo(point);
  INPUT inputs[2] = {};
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1] = inputs[0];
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, inputs, sizeof(INPUT));
  // The click is served once the button reads up again and the queue is
  // empty.
  PumpUntil([] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0 && GetQueueStatus(QS_ALLINPUT) == 0; }, 1000);
  // Its condition never holds, so this always pumps the full 100 ms for messages the click
  // triggers later.
  PumpUntil([] { return false; }, 100);
}


void ClickControl(HWND control)
{
  RECT rect{};
  GetWindowRect(control, &rect);
  // The centre of the control's window rectangle, in screen coordinates.
  ClickAt(POINT{ (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
}


HWND SheetButton(HWND sheet, int id)
{
  return GetDlgItem(sheet, id);
}


void ClickTab(HWND sheet, int index)
{
  HWND tabs = PropSheet_GetTabControl(sheet);
  RECT item{};
  TabCtrl_GetItemRect(tabs, index, &item);
  // The item rectangle is in tab-control coordinates; mapping its two corners to the screen gives
  // the point ClickAt needs.
  MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT *>(&item), 2);
  ClickAt(POINT{ (item.left + item.right) / 2, (item.top + item.bottom) / 2 });
  // Waits until the clicked page has become the current one before returning.
  PumpUntil([sheet, index] { return PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet)) == index; });
}


// Reads at most 511 characters of the control's text.
std::wstring TextOf(HWND window, int id)
{
  wchar_t text[512] = {};
  GetDlgItemTextW(window, id, text, 512);
  return text;
}


bool IsShown(HWND window, int id)
{
  // Visibility counts the parent windows too, so a control on a hidden page reads as not shown.
  return IsWindowVisible(GetDlgItem(window, id)) != FALSE;
}
