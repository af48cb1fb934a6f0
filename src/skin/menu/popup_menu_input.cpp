// The user's side of a skinned popup menu: the root holds the mouse capture
// and passes moves and presses down the chain of open sub-menus; the keys
// come from the thread's keyboard hook to the innermost menu.
#include "skin/menu/popup_menu_wnd.h"

#include "skin/menu/popup_menu.h"
#include "skin/wnd/skin_messages.h"

namespace {

LPARAM PackPoint(POINT point)
{
  return MAKELPARAM(point.x, point.y);
}

POINT ScreenOf(HWND window, POINT client)
{
  ClientToScreen(window, &client);
  return client;
}

POINT ClientOf(HWND window, POINT screen)
{
  ScreenToClient(window, &screen);
  return screen;
}

} // namespace

// Tells the owner which item is highlighted, as a standard menu does. The command id is cut to its
// low word, and MF_MOUSESELECT marks a mouse highlight.
void CSkinPopupMenuWnd::SelectForOwner(const CPopupMenuItem & item, bool byMouse)
{
  WORD flags = byMouse ? WORD(MF_HILITE | MF_MOUSESELECT) : WORD(MF_HILITE);
  SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(LOWORD(item.commandId), flags), reinterpret_cast<LPARAM>(menu));
}

void CSkinPopupMenuWnd::SelectNothing()
{
  // Flags 0xFFFF with a null menu is the WM_MENUSELECT form telling the owner that nothing is
  // selected any more.
  SendMessageW(owner, WM_MENUSELECT, 0xFFFF0000, 0);
}

void CSkinPopupMenuWnd::NotifyClosed()
{
  PostMessageW(owner, SkinMsgMenuClosed, 0, 0);
}

void CSkinPopupMenuWnd::ChooseByKey(const CPopupMenuItem & item)
{
  SelectNothing();
  // A sub-menu posts the choice to its parent, so it climbs to the root through OnItemChosen; the
  // root posts to itself, so the command is sent after the key handling returns.
  PostMessageW(parent != nullptr ? parent->GetHandle() : window, SkinMsgMenuItemChosen, item.commandId, 0);
}

void CSkinPopupMenuWnd::PickByKey(int index)
{
  CPopupMenuItem * item = GetItem(index);
  if (item->subMenu == nullptr) {
    ChooseByKey(*item);
    return;
  }
  // A sub-menu row has no command of its own: its mnemonic opens it, with
  // the row highlighted so that the sub-menu can be closed again.
  if (CPopupMenuItem * old = GetItem(highlighted))
    old->hot = 0;
  highlighted = index;
  item->hot = 1;
  keyboardHighlight = 1;
  SelectForOwner(*item, false);
  OpenSubMenu(item, GetItemRect(index));
}

// Returns true when this menu or an open descendant took the move. The innermost child is asked
// first, so a pointer over a sub-menu is handled there even where it overlaps this window.
bool CSkinPopupMenuWnd::OnMouseMove(POINT client)
{
  POINT screen = ScreenOf(window, client);
  RECT bounds = {};
  GetWindowRect(&bounds);
  bool inside = PtInRect(&bounds, screen) != FALSE;
  if (child != nullptr && child->OnMouseMove(ClientOf(child->GetHandle(), screen)))
    return true;
  // Outside this window the mouse highlight is dropped only if no sub-menu is open. In menu-bar
  // mode the owner gets the screen point so it can react to moves over the bar.
  if (!inside) {
    if (child == nullptr)
      DropMouseHighlight();
    if (mode == MenuBarMode)
      PostMessageW(owner, SkinMsgMenuOutsideMove, 0, PackPoint(screen));
    return false;
  }
  int index = HitTestItem(client);
  CPopupMenuItem * item = GetItem(index);
  if (item == nullptr) {
    if (child == nullptr)
      DropMouseHighlight();
    return true;
  }
  // Leaving a row un-highlights it and closes the sub-menu it opened; the pending open timer is
  // cancelled so a row the pointer only crossed never opens.
  if (highlighted != -1 && highlighted != index) {
    KillTimer(window, SubMenuTimer);
    if (CPopupMenuItem * old = GetItem(highlighted)) {
      old->hot = 0;
      RepaintRow(highlighted);
      if (old->subMenu != nullptr)
        DropChild();
    }
  }
  if (index != highlighted) {
    KillTimer(window, SubMenuTimer);
    keyboardHighlight = 0;
    highlighted = index;
    item->hot = 1;
    SelectForOwner(*item, true);
    // The sub-menu opens only after the pointer rests on the row for SubMenuDelay; OnSubMenuTimer
    // does the opening.
    SetTimer(window, SubMenuTimer, SubMenuDelay, nullptr);
  }
  RepaintRow(index);
  return true;
}

void CSkinPopupMenuWnd::DropMouseHighlight()
{
  if (IsWindowVisible(window)) {
    POINT cursor = {};
    GetCursorPos(&cursor);
    RECT bounds = {};
    GetWindowRect(&bounds);
    // A keyboard highlight survives the pointer leaving the window; only a mouse highlight is
    // cleared.
    if (!PtInRect(&bounds, cursor) && highlighted != -1 && keyboardHighlight == 0) {
      if (CPopupMenuItem * item = GetItem(highlighted))
        item->hot = 0;
      highlighted = -1;
      RepaintAll();
    }
  }
  if (child != nullptr)
    child->DropMouseHighlight();
}

void CSkinPopupMenuWnd::OnSubMenuTimer()
{
  KillTimer(window, SubMenuTimer);
  CPopupMenuItem * item = GetItem(highlighted);
  if (item != nullptr && item->subMenu != nullptr && item->IsEnabled())
    OpenSubMenu(item, GetItemRect(highlighted));
}

// A press goes to the innermost open menu first. A choice in a sub-menu climbs back as PressChosen
// with the command, and only the root hides the chain, sets done to end the loop and sends the
// command. PressStayOpen keeps all menus open; PressOutside from a child lets this level test the
// point itself.
CSkinPopupMenuWnd::Press CSkinPopupMenuWnd::OnButtonDown(bool right, POINT client, uint32_t * command)
{
  POINT screen = ScreenOf(window, client);
  if (child != nullptr) {
    uint32_t chosen = 0;
    Press below = child->OnButtonDown(right, ClientOf(child->GetHandle(), screen), &chosen);
    if (below == PressChosen) {
      if (!IsRoot()) {
        *command = chosen;
        return PressChosen;
      }
      SelectNothing();
      DropChild();
      NotifyClosed();
      SendCommand(chosen);
      done = 1;
      return PressChosen;
    }
    if (below == PressStayOpen)
      return PressStayOpen;
  }
  else if (PtInRect(&downArrow, client)) {
    if (firstVisible + visibleRows < GetItemCount())
      ++firstVisible;
    RepaintAll();
    return PressStayOpen;
  }
  else if (PtInRect(&upArrow, client)) {
    if (firstVisible > 0)
      --firstVisible;
    RepaintAll();
    return PressStayOpen;
  }
  if (CPopupMenuItem * item = GetItem(HitTestItem(client))) {
    // Separators, disabled items and sub-menu rows are no choice.
    if (item->subMenu != nullptr || item->IsSeparator() || !item->IsEnabled())
      return PressStayOpen;
    ShowWindow(window, SW_HIDE);
    if (!IsRoot()) {
      *command = item->commandId;
      return PressChosen;
    }
    SelectNothing();
    NotifyClosed();
    done = 1;
    SendCommand(item->commandId);
    return PressChosen;
  }
  RECT bounds = {};
  GetWindowRect(&bounds);
  if (PtInRect(&bounds, screen))
    return PressStayOpen;
  // A root press outside every menu ends the loop and forwards the point: in menu-bar mode to the
  // owner's own messages, otherwise as WM_NCLBUTTONDOWN.
  if (!IsRoot())
    return PressOutside;
  SelectNothing();
  NotifyClosed();
  done = 1;
  if (mode == MenuBarMode)
    PostMessageW(owner, right ? SkinMsgMenuOutsideRButton : SkinMsgMenuOutsideLButton, 0, PackPoint(screen));
  else
    PostMessageW(owner, WM_NCLBUTTONDOWN, 0, PackPoint(screen));
  return PressOutside;
}

// Receives choices posted by ChooseByKey or by a child. Each level forwards to its parent until
// the root hides itself, ends the loop and sends the command.
void CSkinPopupMenuWnd::OnItemChosen(uint32_t command)
{
  if (!IsRoot()) {
    PostMessageW(parent->GetHandle(), SkinMsgMenuItemChosen, command, 0);
    return;
  }
  ShowWindow(window, SW_HIDE);
  NotifyClosed();
  done = 1;
  SendCommand(command);
}

// Moves the keyboard highlight by step, wrapping and skipping separators but not disabled rows;
// with no highlight it starts at the first row going down or the last going up. Example: 5 rows,
// highlight 4, step 1 gives row 0. If every row is a separator, highlighted stays -1.
void CSkinPopupMenuWnd::MoveHighlight(int step)
{
  int count = GetItemCount();
  if (count == 0)
    return;
  KillTimer(window, SubMenuTimer);
  int row = step > 0 ? 0 : count - 1;
  if (CPopupMenuItem * old = GetItem(highlighted)) {
    old->hot = 0;
    // Adding count keeps the remainder non-negative; step -1 from row 0 of 5 gives 4.
    row = (highlighted + step + count) % count;
  }
  keyboardHighlight = 1;
  highlighted = -1;
  for (int tried = 0; tried < count; ++tried, row = (row + step + count) % count) {
    CPopupMenuItem * item = GetItem(row);
    if (item->IsSeparator())
      continue;
    item->hot = 1;
    highlighted = row;
    SelectForOwner(*item, false);
    return;
  }
}

// The key is compared as it comes; letter virtual-key codes equal the upper-case characters that
// SkinFindMnemonic stores.
int CSkinPopupMenuWnd::FindMnemonic(UINT key) const
{
  for (int i = 0; i < GetItemCount(); ++i)
    if (GetItem(i)->mnemonic != 0 && GetItem(i)->mnemonic == key)
      return i;
  return -1;
}

void CSkinPopupMenuWnd::OnKeyDown(UINT key)
{
  switch (key) {
    case VK_RETURN: {
      CPopupMenuItem * item = GetItem(highlighted);
      if (item == nullptr || !item->IsEnabled())
        return;
      if (item->subMenu != nullptr)
        OpenSubMenu(item, GetItemRect(highlighted));
      else
        ChooseByKey(*item);
      break;
    }
    // In a sub-menu, Escape and Left ask the parent to close it. In the root, Escape ends the loop
    // marked as escaped, while Left goes to the owner.
    case VK_ESCAPE:
    case VK_LEFT:
      SelectNothing();
      if (!IsRoot()) {
        PostMessageW(parent->GetHandle(), SkinMsgCloseSubMenu, 0, 0);
      }
      else if (key == VK_ESCAPE) {
        ShowWindow(window, SW_HIDE);
        NotifyClosed();
        done = 1;
        escaped = true;
      }
      else {
        PostMessageW(owner, SkinMsgMenuKey, VK_LEFT, 0);
      }
      break;
    case VK_DOWN:
      MoveHighlight(1);
      break;
    case VK_UP:
      MoveHighlight(-1);
      break;
    case VK_RIGHT: {
      CPopupMenuItem * item = GetItem(highlighted);
      if (item == nullptr || item->subMenu == nullptr || !item->IsEnabled()) {
        // Right on a row without an enabled sub-menu is passed to the owner.
        PostMessageW(owner, SkinMsgMenuKey, VK_RIGHT, 0);
        return;
      }
      OpenSubMenu(item, GetItemRect(highlighted));
      break;
    }
    default: {
      int index = FindMnemonic(key);
      CPopupMenuItem * item = GetItem(index);
      if (item == nullptr)
        break;
      // A disabled match consumes the key without a repaint.
      if (!item->IsEnabled())
        return;
      PickByKey(index);
      return;
    }
  }
  if (window != nullptr)
    RepaintAll();
}

// Acts only when keyData has bit 29, the context code set while Alt is held. A matching enabled
// item is picked; with no match, a command-mode loop ends and other modes pass the key to the
// owner.
LRESULT CSkinPopupMenuWnd::OnMenuKey(WPARAM key, LPARAM keyData)
{
  if ((keyData & 0x20000000) == 0)
    return 0;
  if (CPopupMenuItem * item = GetItem(FindMnemonic(UINT(key)))) {
    if (!item->IsEnabled())
      return 0;
    // Position equals the item's index in the model, because Load builds the items in menu order.
    PickByKey(item->position);
    return 1;
  }
  if (mode == CommandMode)
    GetRootMenu()->done = 1;
  else
    PostMessageW(owner, SkinMsgMenuKey, key, keyData);
  return 0;
}

// Losing activation ends this menu only while no sub-menu is open. DropChild clears notifyOwner on
// a child it closes, so that child ends without telling the owner.
void CSkinPopupMenuWnd::OnNcActivate(bool active)
{
  if (active || child != nullptr)
    return;
  if (notifyOwner)
    NotifyClosed();
  done = 1;
}

// Returns 1 and copies the first entry for key whose required Shift, Control and Alt are all down
// (GetKeyState is negative when down); extra held modifiers do not reject an entry. Returns 0 when
// none matches.
int SkinFindAccelerator(const ACCEL * table, int count, UINT key, ACCEL * entry)
{
  for (int i = 0; table != nullptr && i < count; ++i) {
    const ACCEL & accel = table[i];
    if (accel.key != key)
      continue;
    if (((accel.fVirt & FSHIFT) && GetKeyState(VK_SHIFT) >= 0) ||
        ((accel.fVirt & FCONTROL) && GetKeyState(VK_CONTROL) >= 0) ||
        ((accel.fVirt & FALT) && GetKeyState(VK_MENU) >= 0))
      continue;
    *entry = accel;
    return 1;
  }
  return 0;
}
