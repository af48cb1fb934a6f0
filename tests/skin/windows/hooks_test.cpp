/*
 * Checks what the skin library's thread hooks do to windows as they are created and to the keys
 * that reach menus. While a default dialog skin is set, new dialogs and message boxes get it, and
 * clearing it or shutting the library down leaves new dialogs plain. A tool bar gets the tool-bar
 * skin only inside a child tool window. Windows of the popup menu class receive menu keys as
 * SkinMsgMenuKey, and while skinned menus sit on the popup stack keys go to the innermost one.
 * Every test runs on SkinnedTest and its helpers, which create, track and pump the windows.
 */
#include "skin/windows/window_test.h"

#include "skin/lib/skin_hooks.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/skin_messages.h"
#include "skin/wnd/skin_wnd.h"

#include <commctrl.h>

namespace {

// A captioned modal-frame popup: the dialog style the default dialog skin is tried on.
const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

class ThreadHooks : public SkinnedTest
{
};

TEST_F(ThreadHooks, NewDialogsTakeTheDefaultDialogSkin)
{
  // Setting the default returns 1; every dialog created afterwards on this thread takes the named
  // skin.
  ASSERT_EQ(1, SkinSetDialogDefault(L"Dialog"));
  HWND skinned = Track(CreateTestDialog(FramedStyle, 100, 100, 200, 100));
  CSkinWnd * object = SkinGetWndMan().FindSkinWnd(skinned);
  ASSERT_NE(nullptr, object);
  EXPECT_STREQ("Dialog", object->GetSkinName());

  // Clearing returns 1, and the next dialog gets no skin object.
  ASSERT_EQ(1, SkinClearDialogDefault());
  HWND plain = Track(CreateTestDialog(FramedStyle, 100, 100, 200, 100));
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(plain));
}

// The message box of the test, seen from inside its own modal loop.
HWND messageBox = nullptr;
// Set from inside MessageBoxW's modal loop, because the box is destroyed before MessageBoxW
// returns.
bool messageBoxSkinned = false;

// A thread timer callback dispatched by the message box's own loop: once the box titled Hooked
// exists, it stops the timer, records whether the manager skinned it, and posts IDOK so
// MessageBoxW returns.
void CALLBACK InspectMessageBox(HWND, UINT, UINT_PTR timer, DWORD)
{
  HWND box = FindWindowW(L"#32770", L"Hooked");
  if (box == nullptr)
    return;
  KillTimer(nullptr, timer);
  messageBox = box;
  messageBoxSkinned = SkinGetWndMan().FindSkinWnd(box) != nullptr;
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(ThreadHooks, MessageBoxesAreSkinnedToo)
{
  ASSERT_EQ(1, SkinSetDialogDefault(L"Dialog"));
  // A thread timer with no window, so the modal loop still dispatches it every 20 ms.
  SetTimer(nullptr, 0, 20, InspectMessageBox);
  EXPECT_EQ(IDOK, MessageBoxW(nullptr, L"A skinned message box", L"Hooked", MB_OK));
  EXPECT_NE(nullptr, messageBox);
  EXPECT_TRUE(messageBoxSkinned);
  // The box's skin object is dropped again when the box is destroyed.
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(messageBox)) << "forgotten when it was destroyed";
}

// A tool bar's holder inside a plain top-level window.
struct ToolBarHolder
{
  const char * name;
  const wchar_t * className;
  // A child of the top-level test window when true, else a top-level popup of its own.
  bool child;
  DWORD exStyle;
  // Whether a tool bar inside this holder is expected to take the skin.
  bool skinned;
};

// A plain procedure for the registered class, so the holder differs from the others only by its
// class name.
LRESULT CALLBACK DockingBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ThreadHooks, ToolBarsOutsideControlBarsTakeTheToolBarSkin)
{
  // The tool bar and rebar classes must be registered before they can be created.
  INITCOMMONCONTROLSEX classes = { sizeof classes, ICC_BAR_CLASSES | ICC_COOL_CLASSES };
  InitCommonControlsEx(&classes);
  WNDCLASSW docking = {};
  docking.lpfnWndProc = DockingBarProcedure;
  docking.hInstance = GetModuleHandleW(nullptr);
  docking.lpszClassName = L"AfxControlBar70";
  RegisterClassW(&docking);
  // Only the first holder, a child tool window, is expected to skin its tool bar.
  const ToolBarHolder holders[] = {
    { "child tool window", L"Static", true, WS_EX_TOOLWINDOW, true },
    { "child window", L"Static", true, 0, false },
    { "top-level tool window", L"Static", false, WS_EX_TOOLWINDOW, false },
    { "rebar", REBARCLASSNAMEW, true, WS_EX_TOOLWINDOW, false },
    { "docking bar", L"AfxControlBar70", true, WS_EX_TOOLWINDOW, false },
  };
  for (const ToolBarHolder & holder : holders) {
    SCOPED_TRACE(holder.name);
    HWND top = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 300, 120));
    // Child holders sit at 10,10 inside top; top-level ones at 110,110 on the screen.
    HWND parent = CreateWindowExW(holder.exStyle, holder.className, L"", (holder.child ? WS_CHILD : WS_POPUP) |
                                  WS_VISIBLE, holder.child ? 10 : 110, holder.child ? 10 : 110, 260, 60,
                                  holder.child ? top : nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, parent);
    HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | CCS_NOPARENTALIGN |
                               CCS_NORESIZE | CCS_NODIVIDER, 0, 0, 200, 40, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, bar);
    CSkinWnd * object = SkinGetWndMan().FindSkinWnd(bar);
    EXPECT_EQ(holder.skinned, object != nullptr);
    if (object != nullptr) {
      EXPECT_STREQ("ToolLook", object->GetSkinName());
      // Attaching an already skinned bar again returns 0.
      EXPECT_EQ(0, SkinGetWndMan().AttachToolBar(bar)) << "skinned once";
      // The skin's background: its left part at the bar's left.
      PumpPending();
      // The pixel at 5,5 inside the bar must show the skin's background colour.
      EXPECT_EQ(RGB(100, 100, 0), ScreenPixel(ScreenPoint(bar, 5, 5)));
    }
    // A top-level holder is not destroyed along with top, so it is destroyed here.
    if (!holder.child)
      DestroyWindow(parent);
  }
}

// A window of the popup menu class with its object property, recording.
HWND PopupMenuWindow()
{
  HWND menu = CreateWindowExW(0, SkinPopupMenuClass, L"", WS_POPUP | WS_VISIBLE, 10, 10, 40, 40, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  SetPropW(menu, SkinThisProperty, menu);
  SetWindowLongPtrW(menu, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingWindowProc));
  return menu;
}

TEST_F(ThreadHooks, MenuKeysReachTheMenus)
{
  HWND menu = PopupMenuWindow();
  SetForegroundWindow(menu);
  SetActiveWindow(menu);
  PumpPending();
  ASSERT_EQ(menu, GetActiveWindow());
  PressKey(VK_F10);
  // F10 reaches the menu window as SkinMsgMenuKey with the key code as wParam.
  EXPECT_TRUE(PumpUntil([] { return WasReceived(SkinMsgMenuKey, VK_F10); }));

  // Alt alone is offered as key -1.
  static bool altAlone = false;
  OnReceived = [](HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == SkinMsgMenuKey && wParam == WPARAM(-1))
      altAlone = true;
  };
  PressKey(VK_MENU);
  EXPECT_TRUE(PumpUntil([] { return altAlone; }));
  OnReceived = nullptr;

  // While a skinned popup menu is open, keys go to the innermost one.
  HWND inner = Track(CreateTestWindow(WS_POPUP, 60, 10, 40, 40));
  SetForegroundWindow(menu);
  SkinGetPopupMenuStack().Push(menu);
  SkinGetPopupMenuStack().Push(inner);
  PressKey(VK_DOWN);
  // The entries come off in reverse order, leaving the stack empty before the check.
  SkinGetPopupMenuStack().Remove(inner);
  SkinGetPopupMenuStack().Remove(menu);
  EXPECT_TRUE(WasReceived(WM_KEYDOWN, VK_DOWN));
  RemovePropW(menu, SkinThisProperty);
  DestroyWindow(menu);
}

TEST_F(ThreadHooks, AfterShutdownTheHooksStandAside)
{
  ASSERT_EQ(1, SkinSetDialogDefault(L"Dialog"));
  // Shutting down stops the hooks, whatever default dialog name was set.
  SkinLibShutdown();
  // A dialog created now is left alone, whatever the default was.
  HWND dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 200, 100));
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(dialog));
  // Starting again returns 1, with no default dialog name kept from before.
  ASSERT_EQ(1, SkinLibStartup(GetModuleHandleW(nullptr)));
  EXPECT_STREQ("", SkinGetDialogDefault()) << "the stop forgot the default dialog name";
}

} // namespace
