#include "skin/menu/menu_tracking.h"

#include "skin/data/skin_data_man.h"
#include "skin/draw/screen_geometry.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/menu/popup_menu_wnd.h"
#include "skin/wnd/skin_messages.h"

#include <memory>

namespace {

// Moves one side pair of a rectangle into the bounds; a span wider than
// the bounds takes the bounds.
void FitSpan(LONG & low, LONG & high, LONG boundLow, LONG boundHigh)
{
  if (high - low > boundHigh - boundLow) {
    low = boundLow;
    high = boundHigh;
    return;
  }
  if (low < boundLow) {
    high += boundLow - low;
    low = boundLow;
  }
  if (high > boundHigh) {
    low -= high - boundHigh;
    high = boundHigh;
  }
}

// The menu item with the item's text read into a buffer of the given
// length; longer texts are cut, the terminator kept.
void ReadItem(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW & info, wchar_t * text, UINT length)
{
  text[0] = L'\0';
  info.cbSize = sizeof info;
  info.dwTypeData = text;
  info.cch = length;
  if (!GetMenuItemInfoW(menu, item, byPosition, &info))
    text[0] = L'\0';
  text[length - 1] = L'\0';
}

} // namespace

int SkinTrackPopupMenuLoop(HMENU menu, UINT flags, int x, int y, HWND owner, BOOL systemMenu)
{
  int32_t mode = systemMenu ? CSkinPopupMenuWnd::SystemMenuMode
                            : (flags & TPM_RETURNCMD) ? CSkinPopupMenuWnd::ReturnMode : CSkinPopupMenuWnd::CommandMode;
  std::unique_ptr<CSkinPopupMenuWnd> popup(new CSkinPopupMenuWnd(owner, nullptr, mode));
  SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), systemMenu ? 0x10000 : 0);
  popup->Create();
  popup->Load(menu);
  if (CSkinDataMan * skin = SkinGetWndMan().GetSkinDataMan())
    if (CSkinData * look = skin->FindObjectByKind(SkinKindPopupMenu))
      popup->SetSkinData(look);
  RECT place = {};
  SkinPlacePopupMenu(&place, x, y, popup.get(), flags);
  popup->ShowAt(place);

  int result = 1;
  bool quit = false;
  int exitCode = 0;
  while (!popup->IsDone()) {
    // A menu whose owner is gone has no one to answer.
    if (!IsWindow(owner)) {
      result = 0;
      break;
    }
    MSG message = {};
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      exitCode = int(message.wParam);
      result = 0;
      break;
    }
    if (got == -1) {
      result = 0;
      break;
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
      result = 0;
      break;
    }
    if (systemMenu && (message.message == WM_NCLBUTTONDOWN || message.message == WM_NCLBUTTONDBLCLK)) {
      popup->Close();
      DispatchMessageW(&message);
      return 0;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    if (message.message == SkinMsgMenuClosed)
      break;
  }
  // Escape dismisses the menu (the keyboard hook hands it to the menu
  // window), and so does a press outside a system menu, which reaches the
  // owner through the queue.
  MSG press = {};
  if (popup->WasEscaped() || (systemMenu && !quit && IsWindow(owner) &&
                              PeekMessageW(&press, owner, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_NOREMOVE)))
    result = 0;
  // The closing notice posted together with the done flag is handed over
  // now: left in the queue it would end the next menu at once.
  MSG closed = {};
  while (!quit && IsWindow(owner) && PeekMessageW(&closed, owner, SkinMsgMenuClosed, SkinMsgMenuClosed, PM_REMOVE))
    DispatchMessageW(&closed);
  if (mode == CSkinPopupMenuWnd::ReturnMode && !quit)
    result = int(popup->GetResult());
  popup->Close();
  // The quit is for the outer loop.
  if (quit)
    PostQuitMessage(exitCode);
  return result;
}

RECT * SkinPlacePopupMenu(RECT * out, int x, int y, CSkinPopupMenuWnd * popup, UINT flags)
{
  SIZE size = {};
  popup->CalcSize(&size);
  RECT r = { x, y, x + size.cx, y + size.cy };
  if (flags & TPM_BOTTOMALIGN) {
    r.top = y - size.cy;
    r.bottom = y;
  }
  else if (flags & TPM_VCENTERALIGN) {
    r.top = y - size.cy / 2;
    r.bottom = y + size.cy / 2;
  }
  bool rtl = SkinIsRtlWindow(popup->GetHandle()) != 0;
  if (flags & TPM_CENTERALIGN) {
    r.left = x - size.cx / 2;
    r.right = x + size.cx / 2;
  }
  else if (((flags & TPM_RIGHTALIGN) != 0) != rtl) {
    r.left = x - size.cx;
    r.right = x;
  }
  RECT work = {};
  SkinGetMonitorRectFromPoint(x, y, &work, TRUE);
  FitSpan(r.left, r.right, work.left, work.right);
  FitSpan(r.top, r.bottom, work.top, work.bottom);
  *out = r;
  return out;
}

int SkinTrackSystemMenu(HWND window)
{
  HMENU system = GetSystemMenu(window, FALSE);
  if (system == nullptr)
    return 0;
  HMENU copy = CreatePopupMenu();
  if (copy == nullptr)
    return 0;
  SkinCopyMenu(system, copy);
  bool zoomed = IsZoomed(window) != FALSE, iconic = IsIconic(window) != FALSE;
  auto enable = [copy](UINT command, bool on) {
    EnableMenuItem(copy, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_DISABLED));
  };
  enable(SC_RESTORE, zoomed || iconic);
  enable(SC_SIZE, !(zoomed || iconic));
  enable(SC_MOVE, !(zoomed || iconic));
  enable(SC_MINIMIZE, !iconic);
  enable(SC_MAXIMIZE, !zoomed);
  POINT cursor = {};
  GetCursorPos(&cursor);
  int result = SkinTrackPopupMenuLoop(copy, 0, cursor.x + 2, cursor.y, window, TRUE);
  DestroyMenu(copy);
  return result;
}

int SkinCopyMenu(HMENU source, HMENU target)
{
  int count = GetMenuItemCount(source);
  for (int position = 0; position < count; ++position) {
    wchar_t text[SkinMenuTextLength];
    MENUITEMINFOW item = {};
    item.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_DATA | MIIM_STRING | MIIM_FTYPE;
    ReadItem(source, UINT(position), TRUE, item, text, SkinMenuTextLength);
    if (item.hSubMenu != nullptr) {
      HMENU copy = CreatePopupMenu();
      SkinCopyMenu(item.hSubMenu, copy);
      item.hSubMenu = copy;
    }
    item.dwTypeData = text;
    item.cch = UINT(wcslen(text));
    InsertMenuItemW(target, UINT(position), TRUE, &item);
  }
  return 1;
}

const wchar_t * SkinGetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition)
{
  static wchar_t text[SkinMenuTextLength];
  MENUITEMINFOW info = {};
  info.fMask = MIIM_TYPE;
  ReadItem(menu, item, byPosition, info, text, SkinMenuTextLength);
  // A separator or a bitmap item has no text.
  if (info.fType & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW))
    text[0] = L'\0';
  return text;
}
