/*
 * Skins a list view by giving it the skin's colours and keeping the skinned scroll bars in step
 * with the list. Attach and SetSkinData send SkinMsgControlSkinUpdate, which WindowProc answers
 * with ApplyColors. When NeedsResync holds, FollowScroll sends messages that move the list through
 * HandleThenResync; scroll and wheel messages instead update a single bar.
 */
#include "skin/ctrl/skin_list_ctrl.h"

#include "skin/data/skin_data.h"
#include "skin/hook/user32_hooks.h"
#include "skin/wnd/skin_messages.h"

CSkinListCtrl::CSkinListCtrl(CSkinWnd * owner)
  : CSkinScrollControl(owner, SkinKindListView)
{
}

WNDPROC CSkinListCtrl::Attach(HWND handle)
{
  // List views with LVS_OWNERDRAWFIXED are left to their owner: nullptr means the view is not
  // attached, and no colours are sent.
  if ((GetWindowLongW(handle, GWL_STYLE) & LVS_OWNERDRAWFIXED) != 0)
    return nullptr;
  WNDPROC previous = CSkinScrollControl::Attach(handle);
  if (previous != nullptr)
    SendMessageW(handle, SkinMsgControlSkinUpdate, 0, 0);
  return previous;
}

CSkinData * CSkinListCtrl::SetSkinData(CSkinData * data)
{
  CSkinData * previous = CSkinScrollControl::SetSkinData(data);
  if (window != nullptr)
    SendMessageW(window, SkinMsgControlSkinUpdate, 0, 0);
  return previous;
}

LRESULT CSkinListCtrl::ApplyColors()
{
  if (skinData == nullptr)
    return 0;
  // color1 serves as both the background and the text background, and color2 as the text colour.
  // The return is 1 once the colours are applied and 0 without skin data.
  SendMessageW(window, LVM_SETBKCOLOR, 0, LPARAM(skinData->color1));
  SendMessageW(window, LVM_SETTEXTBKCOLOR, 0, LPARAM(skinData->color1));
  SendMessageW(window, LVM_SETTEXTCOLOR, 0, LPARAM(skinData->color2));
  InvalidateRect(window, nullptr, TRUE);
  return 1;
}

LONG CSkinListCtrl::ViewType() const
{
  return GetWindowLongW(window, GWL_STYLE) & LVS_TYPEMASK;
}

bool CSkinListCtrl::ScrollsTheList(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_NOTIFY:
      return reinterpret_cast<const NMHDR *>(lParam)->code == UINT(NM_RELEASEDCAPTURE);
    case WM_KEYDOWN:
    case WM_KEYUP:
      return IsNavigationKey(wParam, true);
    case WM_LBUTTONDBLCLK:
    case LVM_DELETEITEM:
    case LVM_DELETEALLITEMS:
    case LVM_SETITEMPOSITION:
    case LVM_ENSUREVISIBLE:
    case LVM_DELETECOLUMN:
    case LVM_SETCOLUMNWIDTH:
    case LVM_SETICONSPACING:
    case LVM_SETCOLUMNORDERARRAY:
    case LVM_SETITEMW:
    case LVM_INSERTITEMW:
    case LVM_FINDITEMW:
    case LVM_SETCOLUMNW:
    case LVM_INSERTCOLUMNW:
      return true;
    case WM_STYLECHANGED: {
      const auto * change = reinterpret_cast<const STYLESTRUCT *>(lParam);
      // A style change counts only for GWL_STYLE, and only when the bits really differ.
      return wParam == WPARAM(GWL_STYLE) && change->styleOld != change->styleNew;
    }
    default:
      return false;
  }
}

LRESULT CSkinListCtrl::TrackThumb(int bar, WPARAM wParam)
{
  SCROLLINFO own = {};
  own.cbSize = sizeof own;
  own.fMask = SIF_ALL;
  SkinSystemScroll().getScrollInfo(window, bar, &own);
  // The move is the thumb position carried in wParam minus the position held in the skinned bar's
  // scroll info. Example: a thumb at 30 and a position of 20 give a move of 10, which is sent as
  // 160 pixels vertically in report view.
  int move = int(HIWORD(wParam)) - own.nPos;
  if (bar == SB_HORZ) {
    SendMessageW(window, LVM_SCROLL, WPARAM(move), 0);
  }
  else {
    // Report and list views scroll in lines of 16 pixels, the others in pixels.
    int unit = (ViewType() & 1) ? 16 : 1;
    SendMessageW(window, LVM_SCROLL, 0, LPARAM(move * unit));
  }
  UpdateBar(bar);
  return 0;
}

LRESULT CSkinListCtrl::FollowScroll(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (ScrollsTheList(message, wParam, lParam))
    return HandleThenResync(message, wParam, lParam);
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL: {
      int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
      if (LOWORD(wParam) == SB_THUMBTRACK)
        return TrackThumb(bar, wParam);
      return HandleThenUpdate(bar, message, wParam, lParam);
    }
    case WM_MOUSEWHEEL:
      // A list-style view scrolls sideways under the wheel, so its horizontal bar is the one
      // refreshed.
      return HandleThenUpdate(ViewType() == LVS_LIST ? SB_HORZ : SB_VERT, message, wParam, lParam);
    default:
      return CSkinScrollControl::WindowProc(message, wParam, lParam);
  }
}

LRESULT CSkinListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // Colour updates are handled before NeedsResync is checked, so they apply whatever it returns.
  if (message == SkinMsgControlSkinUpdate)
    return ApplyColors();
  if (NeedsResync())
    return FollowScroll(message, wParam, lParam);
  return CSkinScrollControl::WindowProc(message, wParam, lParam);
}
