/*
 * Wraps one system popup menu: items and separators are added to it, Clear empties it, and Track
 * shows it through the skin library at a screen point and returns the chosen command. The owner
 * window must be set before Track and Destroy use it.
 */
#include "gui/PopupMenuHandle.h"

#include "skin/lib/skin_lib.h"

PopupMenuHandle::PopupMenuHandle()
{
  menu = CreatePopupMenu();
}


void PopupMenuHandle::Destroy()
{
  if (owner != nullptr)
    DestroyMenu(menu);
}


bool PopupMenuHandle::InsertItem(bool enabled, bool checked, bool radio, bool isDefault, HMENU subMenu,
                                 const wchar_t * caption, UINT command)
{
  MENUITEMINFOW item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
  item.fType = MFT_STRING | (radio ? MFT_RADIOCHECK : 0);
  // A radio item is always marked checked; a disabled one is also grayed.
  item.fState = (enabled ? 0 : MFS_GRAYED | MFS_DISABLED) | (checked || radio ? MFS_CHECKED : 0) |
                (isDefault ? MFS_DEFAULT : 0);
  item.wID = command;
  item.hSubMenu = subMenu;
  item.dwTypeData = const_cast<wchar_t *>(caption != nullptr ? caption : L"");
  item.cch = UINT(wcslen(item.dwTypeData));
  InsertMenuItemW(menu, command, FALSE, &item);
  return true;
}


bool PopupMenuHandle::AppendSeparator()
{
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  return true;
}


bool PopupMenuHandle::Clear()
{
  // Deleting from the last position down keeps the remaining positions valid; DeleteMenu also
  // destroys a submenu that an item opens.
  for (int position = GetMenuItemCount(menu) - 1; position >= 0; --position)
    DeleteMenu(menu, UINT(position), MF_BYPOSITION);
  return true;
}


bool PopupMenuHandle::Track(int x, int y, UINT * command)
{
  // TPM_RETURNCMD makes the call return the command, or 0 when the menu is dismissed, instead of
  // posting WM_COMMAND.
  lastCommand = UINT(SkinPopupMenuTrack(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, x, y, owner));
  if (command != nullptr)
    *command = lastCommand;
  return true;
}
