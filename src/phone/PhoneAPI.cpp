/*
 * Runs the command window on a thread of its own. StartWindowThread creates the thread and waits
 * on the started sync point; OnWinThread signals it once it has stored the window handle, or null.
 * WindowProc finds the CPhoneAPI through a pointer placed in the window's extra bytes at WM_CREATE
 * and passes later messages to HandleMessage, which runs under the lock and turns WM_COPYDATA text
 * into host calls through ExecuteCommand. StopWindowThread closes the window, which ends the
 * message loop, and then collects the thread.
 */
#include "phone/PhoneAPI.h"

#include "pbase/core/timeinterval.h"
#include "pbase/core/trace.h"

#include <string>
#include <vector>

// Until registration the messages are 0 and the semaphore is null; HandleMessage tests for 0, so
// this state matches no message.
SingleInstanceRule SingleInstance = {0, 0, nullptr};

void RegisterSingleInstanceMessages()
{
  // A given name yields the same message number in every process of the session, which is how
  // another copy of the program reaches this window.
  SingleInstance.activateMessage = RegisterWindowMessageW(L"Varnel2.4.517Activate");
  SingleInstance.closeMessage = RegisterWindowMessageW(L"Varnel_Close");
}

namespace {

const wchar_t WindowClassName[] = L"QuorbellApi";
const size_t MaxTokenLength = 256;

// Splits only at spaces, and runs of spaces give no empty tokens: "  CALL  123 " gives CALL and
// 123. Tabs stay inside tokens.
std::vector<std::string> SplitAtBlanks(const char * text)
{
  std::vector<std::string> tokens;
  std::string token;
  for (const char * c = text;; ++c) {
    if (*c == ' ' || *c == '\0') {
      if (!token.empty())
        tokens.push_back(token);
      token.clear();
      if (*c == '\0')
        return tokens;
    } else {
      token += *c;
    }
  }
}

bool IsKeyword(const std::string & token, const char * keyword)
{
  // lstrcmpiA ignores case, so call, Call and CALL all match.
  return lstrcmpiA(token.c_str(), keyword) == 0;
}

bool AllOf(const std::string & text, bool (*allowed)(char))
{
  for (char c : text)
    if (!allowed(c))
      return false;
  return true;
}

bool IsDialCharacter(char c)
{
  return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+';
}

// Unreserved URL characters: nothing that could end the address or open a
// parameter, header or quoted part.
bool IsUrlSafe(char c)
{
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool IsIdentifierCharacter(char c)
{
  // Printable ASCII without the blank. Bytes of 0x80 and up fail either way: as signed char they
  // are negative and fail the first test, as unsigned they fail the second.
  return c > ' ' && c < 0x7F && c != '"' && c != '<' && c != '>' && c != ';';
}

// A dial string, or user@host of URL-safe characters.
bool IsDialable(const std::string & number)
{
  // Length must be 1 to 256 before any other test.
  if (number.empty() || number.size() > MaxTokenLength)
    return false;
  if (AllOf(number, &IsDialCharacter))
    return true;
  const size_t at = number.find('@');
  // Splits at the first @, and both sides must be non-empty, so "@host" and "user@" fail; a second
  // @ then fails the URL-safe test of the host part.
  if (at == std::string::npos || at == 0 || at + 1 == number.size())
    return false;
  return AllOf(number.substr(0, at), &IsUrlSafe) && AllOf(number.substr(at + 1), &IsUrlSafe);
}

bool IsCallIdentifier(const std::string & identifier)
{
  return !identifier.empty() && identifier.size() <= MaxTokenLength && AllOf(identifier, &IsIdentifierCharacter);
}

} // namespace

CPhoneAPI::CPhoneAPI(CPhoneApiHost & host)
  : windowThread(nullptr)
  , windowHandle(nullptr)
  , host(host)
{
}

CPhoneAPI::~CPhoneAPI()
{
  StopWindowThread();
}

bool CPhoneAPI::StartWindowThread()
{
  // Any earlier thread and window are removed first, so at most one command window runs per
  // object.
  StopWindowThread();
  windowThread = PThread::Create(PCREATE_NOTIFIER(OnWinThread), 0, PThread::NoAutoDeleteThread,
                                 PThread::NormalPriority, "PhoneAPI:%x", 65536);
  // OnWinThread signals whether or not the window was created, so a failed creation still ends
  // this wait, and the handle read under the lock is then null.
  started.Wait();
  PScopedLock guard(lock);
  return windowHandle != nullptr;
}

bool CPhoneAPI::StopWindowThread()
{
  HWND window;
  {
    PScopedLock guard(lock);
    window = windowHandle;
  }
  // Without the lock: the window takes it to close.
  if (window != nullptr)
    SendMessageW(window, WM_CLOSE, 0, 0);

  // A thread whose window is already gone (closed from outside, or never
  // created) ends by itself; it is collected all the same.
  if (windowThread != nullptr) {
    // Waits 3000 ms for the loop to end after WM_DESTROY's quit message. The thread was created
    // without auto-delete, so it is deleted here either way.
    if (!windowThread->WaitForTermination(PTimeInterval(3000))) {
      PTRACE(1, "PhoneAPI thread didn't terminate. Forcing it's termination.");
      windowThread->Terminate();
    }
    delete windowThread;
    windowThread = nullptr;
  }
  {
    PScopedLock guard(lock);
    // Cleared also when the window was closed from outside and the handle is already null.
    windowHandle = nullptr;
  }
  return window != nullptr;
}

void CPhoneAPI::OnWinThread(PThread &, int)
{
  PTRACE(5, "PhoneAPI\tThread Started");
  // The class is registered once per process. If that fails, the static stays 0, and every later
  // thread creates no window, signals, and ends at once.
  static const ATOM windowClass = [] {
    WNDCLASSW description = {};
    description.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    description.lpfnWndProc = &CPhoneAPI::WindowProc;
    description.cbWndExtra = sizeof(void *);
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = WindowClassName;
    return RegisterClassW(&description);
  }();

  // The creation parameter carries this to WindowProc's WM_CREATE handling.
  HWND window = windowClass == 0
                    ? nullptr
                    : CreateWindowExW(0, WindowClassName, WindowClassName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), this);
  {
    PScopedLock guard(lock);
    windowHandle = window;
  }
  // Signalled only after the handle is stored under the lock, so StartWindowThread reads the final
  // value.
  started.Signal();

  if (window != nullptr) {
    MSG message;
    // GetMessageW returns 0 for the quit message posted at WM_DESTROY and -1 on error; both end
    // the loop and the thread.
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
      DispatchMessageW(&message);
  }
  PTRACE(5, "PhoneAPI\tThread Finished");
}

LRESULT CALLBACK CPhoneAPI::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_CREATE) {
    const CREATESTRUCTW * creation = reinterpret_cast<const CREATESTRUCTW *>(lParam);
    // cbWndExtra reserved one pointer at offset 0. Messages arriving before WM_CREATE find 0 there
    // and go straight to DefWindowProcW.
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  CPhoneAPI * api = reinterpret_cast<CPhoneAPI *>(GetWindowLongPtrW(window, 0));
  if (api != nullptr)
    return api->HandleMessage(window, message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CPhoneAPI::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  PScopedLock guard(lock);
  switch (message) {
    case WM_COPYDATA: {
      const COPYDATASTRUCT * data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
      // A missing structure or data pointer counts as an empty command.
      const DWORD size = data != nullptr && data->lpData != nullptr ? data->cbData : 0;
      if (size > MaxCommandBytes) {
        PTRACE(3, "PhoneAPI\tError: Received WM_COPYDATA is too big: " << size);
        return 0;
      }
      // The command ends at the first zero byte or after the last byte.
      std::string text(size + 1, '\0');
      // For example, 4 bytes holding SHOW fill a 5-byte buffer whose last, zero byte ends the
      // text.
      if (size > 0)
        CopyMemory(&text[0], data->lpData, size);
      ExecuteCommand(text.c_str());
      break;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      break;
    case WM_CLOSE:
      DestroyWindow(window);
      // Cleared under the lock, so a later StopWindowThread finds no window to close.
      windowHandle = nullptr;
      break;
    case WM_DEVICECHANGE:
      host.OnDeviceChange(wParam, lParam);
      break;
    default:
      // The test for 0 keeps message 0 from matching a message that is not yet registered.
      if (message != 0 && message == SingleInstance.activateMessage) {
        host.ShowMainWindow();
        if (SingleInstance.semaphore != nullptr)
          ReleaseSemaphore(SingleInstance.semaphore, 1, nullptr);
      } else if (message != 0 && message == SingleInstance.closeMessage) {
        host.ExitApplication();
      }
  }
  // Every message, handled or not, also reaches DefWindowProcW, and its result is returned.
  return DefWindowProcW(window, message, wParam, lParam);
}

void CPhoneAPI::ExecuteCommand(const PString & command)
{
  PTRACE(5, "PhoneAPI\tReceived command: " << command);
  const std::vector<std::string> tokens = SplitAtBlanks(command);
  if (tokens.empty())
    return;

  // SHOW as the first token ignores any further tokens.
  if (IsKeyword(tokens[0], "SHOW")) {
    host.ShowMainWindow();
    return;
  }
  // Requires exactly two tokens. A number that is not dialable falls through and reads as action
  // CALL, which matches nothing and is logged as unknown.
  if (tokens.size() == 2 && IsKeyword(tokens[0], "CALL") && IsDialable(tokens[1])) {
    host.PostMakeCall(tokens[1].c_str());
    return;
  }

  // "CALL <id> <action>" or "<action> <id>".
  std::string identifier;
  std::string action;
  // "CALL 12 ANSWER" and "ANSWER 12" end the same way. Any other token count leaves both texts
  // empty, which fails IsCallIdentifier.
  if (tokens.size() == 3 && IsKeyword(tokens[0], "CALL")) {
    identifier = tokens[1];
    action = tokens[2];
  } else if (tokens.size() == 2) {
    action = tokens[0];
    identifier = tokens[1];
  }
  if (IsCallIdentifier(identifier)) {
    if (IsKeyword(action, "ANSWER")) {
      host.PostCallRequest(CPhoneApiHost::AnswerCall, identifier.c_str());
      return;
    }
    if (IsKeyword(action, "REJECT")) {
      host.PostCallRequest(CPhoneApiHost::RejectCall, identifier.c_str());
      return;
    }
    if (IsKeyword(action, "HANGUP")) {
      // Identifier 0 stands for every call, so both "HANGUP 0" and "CALL 0 HANGUP" clear all
      // calls.
      if (identifier == "0")
        host.PostCallRequest(CPhoneApiHost::ClearAllCalls, PString());
      else
        host.PostCallRequest(CPhoneApiHost::HangupCall, identifier.c_str());
      return;
    }
  }
  // Reached by every command not carried out above; nothing is reported back to the sender.
  PTRACE(3, "PhoneAPI\tUnknown command: " << command);
}
