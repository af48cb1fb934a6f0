// The per-thread hooks of a skinned GUI thread: the window hook skins new
// dialogs, controls of skinned windows and free-standing tool bars as they
// are created; the keyboard hook gives skinned menu bars and popup menus
// their keys.
#pragma once

#include "pbase/core/platform.h"

#include <vector>

LRESULT CALLBACK SkinCallWndProcHook(int code, WPARAM sentByThread, LPARAM message);
LRESULT CALLBACK SkinKeyboardHook(int code, WPARAM key, LPARAM flags);

// The open skinned popup menus, innermost last. The popup menu windows push
// and pop themselves; the keyboard hook sends them the keys while any is open.
class SkinPopupMenuStack
{
  public:
    void Push(HWND menu) { menus.push_back(menu); }
    void Remove(HWND menu);
    bool IsEmpty() const { return menus.empty(); }
    HWND Innermost() const { return menus.empty() ? nullptr : menus.back(); }
    HWND Outermost() const { return menus.empty() ? nullptr : menus.front(); }

  private:
    std::vector<HWND> menus;
};

SkinPopupMenuStack & SkinGetPopupMenuStack();

// Window property of the engine's own windows that leads to their object.
extern const wchar_t SkinThisProperty[];  // "this"
