// The main window's own popup menu: one system popup menu, filled by the
// window and shown at a point through the skin library, so that it takes
// the skin's look.
#pragma once

#include "pbase/core/platform.h"

class PopupMenuHandle
{
  public:
    PopupMenuHandle();
    PopupMenuHandle(const PopupMenuHandle &) = delete;
    PopupMenuHandle & operator=(const PopupMenuHandle &) = delete;

    // Destroys the menu once an owner has been set.
    void Destroy();

    // A string item at the end (an identifier the menu does not hold yet).
    bool InsertItem(bool enabled, bool checked, bool radio, bool isDefault, HMENU subMenu, const wchar_t * caption,
                    UINT command);
    bool AppendSeparator();
    bool Clear();

    // Shows the menu at the screen position and waits for the choice: the
    // chosen command, or 0, goes to *command and is kept as the last one.
    bool Track(int x, int y, UINT * command);

    HMENU GetMenu() const { return menu; }
    void SetOwner(HWND window) { owner = window; }
    HWND GetOwner() const { return owner; }
    UINT GetLastCommand() const { return lastCommand; }

  private:
    HMENU menu = nullptr;
    HWND owner = nullptr;
    UINT lastCommand = 0;
};
