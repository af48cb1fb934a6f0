#include "skin/windows/window_test.h"

#include "skin/lib/skin_hooks.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/skin_messages.h"
#include "skin/wnd/skin_wnd.h"

namespace {

const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

class ThreadHooks : public SkinnedTest
{
};

TEST_F(ThreadHooks, NewDialogsTakeTheDefaultDialogSkin)
{
  ASSERT_EQ(1, SkinSetDialogDefault(L"Dialog"));
  HWND skinned = Track(CreateTestDialog(FramedStyle, 100, 100, 200, 100));
  CSkinWnd * object = SkinGetWndMan().FindSkinWnd(skinned);
  ASSERT_NE(nullptr, object);
  EXPECT_STREQ("Dialog", object->GetSkinName());

  ASSERT_EQ(1, SkinClearDialogDefault());
  HWND plain = Track(CreateTestDialog(FramedStyle, 100, 100, 200, 100));
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(plain));
}

// The message box of the test, seen from inside its own modal loop.
HWND messageBox = nullptr;
bool messageBoxSkinned = false;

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
  SetTimer(nullptr, 0, 20, InspectMessageBox);
  EXPECT_EQ(IDOK, MessageBoxW(nullptr, L"A skinned message box", L"Hooked", MB_OK));
  EXPECT_NE(nullptr, messageBox);
  EXPECT_TRUE(messageBoxSkinned);
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(messageBox)) << "forgotten when it was destroyed";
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
  SkinGetPopupMenuStack().Remove(inner);
  SkinGetPopupMenuStack().Remove(menu);
  EXPECT_TRUE(WasReceived(WM_KEYDOWN, VK_DOWN));
  RemovePropW(menu, SkinThisProperty);
  DestroyWindow(menu);
}

TEST_F(ThreadHooks, AfterShutdownTheHooksStandAside)
{
  ASSERT_EQ(1, SkinSetDialogDefault(L"Dialog"));
  SkinLibShutdown();
  // A dialog created now is left alone, whatever the default was.
  HWND dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 200, 100));
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(dialog));
  ASSERT_EQ(1, SkinLibStartup(GetModuleHandleW(nullptr)));
  EXPECT_STREQ("", SkinGetDialogDefault()) << "the stop forgot the default dialog name";
}

} // namespace
