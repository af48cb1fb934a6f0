/*
 * Recording windows and dialogs for the skin tests. One window class and one dialog procedure pass
 * every message to the OnReceived hook and keep the interesting ones in a process-wide list, which
 * CountReceived and WasReceived search. Input goes through SendInput and is delivered by pumping
 * the calling thread's queue, so the helpers run on the thread that owns the windows. SkinnedTest
 * resets the shared state and starts the engine before each test. Track saves each window's own
 * procedure, so that TearDown can check, after shutdown, that the procedure was restored before it
 * destroys the window.
 */
#include "skin/windows/window_test.h"

#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/skin_messages.h"
#include "skin/wnd/skin_wnd.h"

#include <windowsx.h>

// Runs before filtering, so a test sees every message, including those never recorded; SetUp and
// TearDown reset it.
std::function<void(HWND, UINT, WPARAM, LPARAM)> OnReceived;

namespace {

const wchar_t RecordingClass[] = L"SkinTestWindow";

// Application messages from WM_USER up to the registered-message range at 0xC000, plus commands,
// system commands, the skin's menu key, key presses and owner-draw requests.
bool Recorded(UINT message)
{
  return (message >= WM_USER && message < 0xC000) || message == WM_COMMAND ||
         message == WM_SYSCOMMAND || message == SkinMsgMenuKey || message == WM_KEYDOWN || message == WM_DRAWITEM;
}

void Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (OnReceived)
    OnReceived(window, message, wParam, lParam);
  if (Recorded(message))
    ReceivedMessages().push_back(Received{ message, wParam, lParam });
}

void RegisterRecordingClass()
{
  // The class is registered once per process and stays registered across tests.
  static bool registered = false;
  if (registered)
    return;
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  // CS_DBLCLKS makes a second quick click arrive as a double-click message instead of a second
  // press.
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = RecordingWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = RecordingClass;
  RegisterClassExW(&windowClass);
  registered = true;
}

} // namespace

LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  Record(window, message, wParam, lParam);
  // The system uses the low four bits of a system command, hence the mask; swallowing SC_CLOSE
  // keeps the close button from destroying a window that TearDown still expects to exist.
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)
    return 0;
  if (message == SkinMsgPreSkinQuery && RefusesAutomaticControl(window, lParam))
    return 1;
  return DefWindowProcW(window, message, wParam, lParam);
}

INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
  Record(dialog, message, wParam, lParam);
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)
    return TRUE;
  if (message == SkinMsgPreSkinQuery && RefusesAutomaticControl(dialog, lParam)) {
    // A dialog procedure's return value only says whether it handled the message, so the refusal
    // travels through DWLP_MSGRESULT.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
    return TRUE;
  }
  // TRUE for WM_INITDIALOG lets the system give the default focus; everything else is left to
  // default dialog handling.
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

bool AutomaticControls = false;

// A test that skins its controls itself refuses those the engine attaches
// when they are created.
bool RefusesAutomaticControl(HWND parent, LPARAM control)
{
  CSkinWnd * owner = SkinGetWndMan().FindFrameSkinWnd(parent);
  // Only a control the engine already lists under the parent's frame is refused; an unskinned
  // parent, or AutomaticControls turned on, lets every control through.
  return !AutomaticControls && owner != nullptr &&
         owner->FindChildControl(reinterpret_cast<HWND>(control)) != nullptr;
}

std::vector<Received> & ReceivedMessages()
{
  static std::vector<Received> messages;
  return messages;
}

int CountReceived(UINT message, WPARAM wParam)
{
  int count = 0;
  // WPARAM(-1) matches any wParam: CountReceived(WM_COMMAND) counts every command,
  // CountReceived(WM_COMMAND, 5) only those whose wParam is 5.
  for (const Received & received : ReceivedMessages())
    if (received.message == message && (wParam == WPARAM(-1) || received.wParam == wParam))
      ++count;
  return count;
}

bool WasReceived(UINT message, WPARAM wParam)
{
  return CountReceived(message, wParam) > 0;
}

void PumpPending()
{
  MSG msg;
  // Dispatching can post more messages, which this loop also handles until the queue is empty.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool PumpUntil(const std::function<bool()> & condition, int timeoutMs)
{
  DWORD start = GetTickCount();
  while (!condition()) {
    // Unsigned subtraction keeps the elapsed time right across a tick-count wrap; a condition
    // already true returns at once.
    if (GetTickCount() - start > DWORD(timeoutMs))
      return false;
    // Sleeps up to 10 ms until new input arrives, instead of spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    PumpPending();
  }
  return true;
}

HWND CreateTestWindow(DWORD style, int x, int y, int width, int height, DWORD exStyle)
{
  RegisterRecordingClass();
  HWND window = CreateWindowExW(exStyle, RecordingClass, L"Skinned", style, x, y, width, height, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  PumpPending();
  return window;
}

HWND CreateTestDialog(DWORD style, int x, int y, int clientWidth, int clientHeight)
{
  // A template without controls: the header, then no menu, the default
  // class and an empty title.
  struct alignas(4) Template
  {
    // Dialog templates must start on a 4-byte boundary, hence the struct's alignment.
    DLGTEMPLATE header;
    WORD menu, windowClass, title;
  } dialogTemplate = {};
  // The zero-initialised header lists no controls; the 100 by 50 dialog units are replaced by the
  // pixel size below.
  dialogTemplate.header.style = style;
  dialogTemplate.header.cx = 100;
  dialogTemplate.header.cy = 50;
  HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &dialogTemplate.header, nullptr,
                                           RecordingDialogProc, 0);
  if (dialog == nullptr)
    return nullptr;
  SetWindowTextW(dialog, L"Skinned dialog");
  RECT rect = { 0, 0, clientWidth, clientHeight };
  // Grows the client rectangle by the frame that the dialog's actual style gives it, so
  // clientWidth by clientHeight ends up as the client area.
  AdjustWindowRectEx(&rect, DWORD(GetWindowLongW(dialog, GWL_STYLE)), FALSE, 0);
  SetWindowPos(dialog, nullptr, x, y, rect.right - rect.left, rect.bottom - rect.top, SWP_NOZORDER);
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  PumpPending();
  return dialog;
}

POINT ScreenPoint(HWND window, int x, int y)
{
  RECT rect = {};
  GetWindowRect(window, &rect);
  // Offsets count from the outer window's top-left corner, frame included.
  return POINT{ rect.left + x, rect.top + y };
}

void MoveMouse(POINT screen)
{
  // Absolute input spans the primary screen in 0..65535.
  INPUT input = {};
  input.type = INPUT_MOUSE;
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // Maps a pixel to 0..65535 with rounding: on a 1920-pixel screen, x = 960 gives (960 * 65536 +
  // 960) / 1920 = 32768.
  input.mi.dx = LONG((screen.x * 65536 + width / 2) / width);
  input.mi.dy = LONG((screen.y * 65536 + height / 2) / height);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof input);
  // The input is processed asynchronously, so this waits up to a second for the cursor to reach
  // the exact pixel.
  PumpUntil([&] {
    POINT at = {};
    GetCursorPos(&at);
    return at.x == screen.x && at.y == screen.y;
  }, 1000);
  PumpPending();
}

void ClickAt(POINT screen)
{
  MoveMouse(screen);
  // Both at once: a press that starts a modal loop (moving the window)
  // finds its release already queued.
  INPUT inputs[2] = {};
  inputs[0].type = inputs[1].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, inputs, sizeof(INPUT));
  // The condition never holds, so this simply pumps for about 50 ms while the press and release
  // are handled.
  PumpUntil([] { return false; }, 50);
}

void PressKey(WORD key, bool release)
{
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  SendInput(1, &input, sizeof input);
  if (release) {
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
  }
  PumpUntil([] { return false; }, 30);
}

COLORREF ScreenPixel(POINT screen)
{
  HDC dc = GetDC(nullptr);
  COLORREF color = GetPixel(dc, screen.x, screen.y);
  ReleaseDC(nullptr, dc);
  return color;
}

void SkinnedTest::SetUp()
{
  ReceivedMessages().clear();
  OnReceived = nullptr;
  AutomaticControls = false;
  // A fatal failure in SetUp keeps the test body from running.
  ASSERT_EQ(1, SkinLibStartup(GetModuleHandleW(nullptr)));
  ASSERT_EQ(1, SkinOpenResource(GetModuleHandleW(nullptr), L"SKIN", L"SKINCRAFT"));
}

HWND SkinnedTest::Track(HWND window)
{
  // A window the hooks skinned as it was created has its own procedure saved.
  CSkinWnd * skinned = SkinGetWndMan().FindSkinWnd(window);
  // For a window the engine does not know, the current procedure is its own.
  LONG_PTR own = skinned != nullptr ? reinterpret_cast<LONG_PTR>(skinned->GetSavedProc())
                                    : GetWindowLongPtrW(window, GWLP_WNDPROC);
  windows.emplace_back(window, own);
  return window;
}

void SkinnedTest::TearDown()
{
  SkinLibShutdown();
  EXPECT_EQ(0u, SkinGetWndMan().GetWindowCount());
  // Shutting the engine down leaves no window subclassed.
  for (const auto & entry : windows) {
    // A test may already have destroyed the window.
    if (!IsWindow(entry.first))
      continue;
    EXPECT_EQ(nullptr, GetPropW(entry.first, L"OBJECT"));
    EXPECT_EQ(entry.second, GetWindowLongPtrW(entry.first, GWLP_WNDPROC));
    DestroyWindow(entry.first);
  }
  OnReceived = nullptr;
  PumpPending();
}
