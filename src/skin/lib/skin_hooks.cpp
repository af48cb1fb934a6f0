#include "skin/lib/skin_hooks.h"

#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/skin_messages.h"
#include "skin/wnd/skin_wnd.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

const wchar_t SkinThisProperty[] = L"this";

void SkinPopupMenuStack::Remove(HWND menu)
{
  menus.erase(std::remove(menus.begin(), menus.end(), menu), menus.end());
}

SkinPopupMenuStack & SkinGetPopupMenuStack()
{
  static SkinPopupMenuStack stack;
  return stack;
}

namespace {

// A tool bar that no control bar holds: one in a child tool window other
// than a rebar or a docking bar of the class library.
bool IsFreeStandingToolBar(const char * className, HWND parent)
{
  if (strcmp(className, "ToolbarWindow32") != 0)
    return false;
  char parentClass[101] = {};
  GetClassNameA(parent, parentClass, 101);
  return strcmp(parentClass, "ReBarWindow32") != 0 && strncmp(parentClass, "AfxControlBar", 13) != 0 &&
         GetParent(parent) != nullptr && (GetWindowLongW(parent, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
}

void SkinNewWindow(HWND window)
{
  char className[101] = {};
  if (GetClassNameA(window, className, 101) == 0)
    return;
  CSkinWndMan & registry = SkinGetWndMan();
  const char * dialogName = SkinGetDialogDefault();
  if (strcmp(className, "#32770") == 0 && dialogName[0] != '\0') {
    registry.AttachDialog(window, dialogName);
    return;
  }
  HWND parent = GetParent(window);
  if (parent == nullptr)
    return;
  if (CSkinWnd * frame = registry.FindFrameSkinWnd(parent))
    frame->AttachChild(window, nullptr);
  else if (IsFreeStandingToolBar(className, parent))
    registry.AttachToolBar(window);
}

// The window that gets menu keys, and its skinned object.
struct KeyTarget
{
  HWND window;
  CSkinWnd * skinned;
  bool popupMenu;
};

KeyTarget FindKeyTarget()
{
  KeyTarget target = { GetActiveWindow(), nullptr, false };
  wchar_t className[64] = {};
  GetClassNameW(target.window, className, 64);
  if (_wcsicmp(className, SkinPopupMenuClass) == 0 && GetPropW(target.window, SkinThisProperty) != nullptr) {
    target.popupMenu = true;
    // Keys go to the top-level owner of the outermost menu of the chain.
    HWND outermost = SkinGetPopupMenuStack().Outermost();
    HWND owner = GetWindow(outermost != nullptr ? outermost : target.window, GW_OWNER);
    if (owner != nullptr)
      target.window = GetAncestor(owner, GA_ROOT);
  }
  target.skinned = SkinGetWndMan().FindSkinWnd(target.window);
  return target;
}

// Sends a menu key; true when the receiver used it.
bool SendMenuKey(const KeyTarget & target, WPARAM key, LPARAM flags)
{
  if (target.skinned != nullptr)
    return SendMessageW(target.skinned->GetHandle(), SkinMsgMenuKey, key, flags) != 0;
  if (target.popupMenu)
    return SendMessageW(target.window, SkinMsgMenuKey, key, flags) != 0;
  return false;
}

} // namespace

LRESULT CALLBACK SkinCallWndProcHook(int code, WPARAM sentByThread, LPARAM message)
{
  HHOOK hook = SkinFindWindowHook(GetCurrentThreadId());
  if (hook == nullptr)
    return 0;
  auto * record = reinterpret_cast<const CWPSTRUCT *>(message);
  if (code == HC_ACTION && record != nullptr && record->message == WM_CREATE)
    SkinNewWindow(record->hwnd);
  return CallNextHookEx(hook, code, sentByThread, message);
}

LRESULT CALLBACK SkinKeyboardHook(int code, WPARAM key, LPARAM flags)
{
  HHOOK hook = SkinFindKeyboardHook(GetCurrentThreadId());
  if (hook == nullptr)
    return 0;
  if (code != HC_ACTION)
    return CallNextHookEx(hook, code, key, flags);
  bool down = (flags & 0x80000000) == 0;
  bool altContext = (flags & 0x20000000) != 0;
  // While a skinned popup menu is open its innermost window takes every
  // key: keys with Alt as menu keys, the others as key presses.
  SkinPopupMenuStack & menus = SkinGetPopupMenuStack();
  if (!menus.IsEmpty()) {
    if (down && key != VK_MENU)
      SendMessageW(menus.Innermost(), altContext ? UINT(SkinMsgMenuKey) : UINT(WM_KEYDOWN), key, flags);
    return 1;
  }
  KeyTarget target = FindKeyTarget();
  if (key == VK_F10 || (down && altContext && key != VK_MENU)) {
    if (SendMenuKey(target, key, flags))
      return 1;
  }
  else if (key == VK_MENU) {
    if (!altContext)
      return 1;
    if (SendMenuKey(target, WPARAM(-1), flags))
      return 1;
  }
  if (target.skinned != nullptr && target.skinned->IsMenuBarActive()) {
    if (down)
      SendMessageW(target.window, SkinMsgMenuKey, key, flags);
    return 1;
  }
  return CallNextHookEx(hook, code, key, flags);
}
