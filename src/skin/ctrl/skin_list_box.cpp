/*
 * Skins list boxes through their window procedure. Messages that add, remove or select items, or
 * that move by keyboard, go through HandleThenResync. Scroll and wheel messages refresh one bar,
 * and the list's colour message returns the skin's colours. A font change also repaints the area
 * around the list in its grandparent window.
 */
#include "skin/ctrl/skin_list_box.h"

#include "skin/data/control_data.h"

CSkinListBox::CSkinListBox(CSkinWnd * owner)
  : CSkinScrollControl(owner, SkinKindListBox), comboList(0)
{
}

// A combo box's drop-down list is flagged and skinned even when it is owner-drawn. Any other
// owner-drawn list box gets nullptr and is not attached.
WNDPROC CSkinListBox::Attach(HWND handle)
{
  wchar_t className[16] = {};
  GetClassNameW(handle, className, 16);
  if (lstrcmpiW(className, L"ComboLBox") == 0)
    comboList = 1;
  else if (GetWindowLongW(handle, GWL_STYLE) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))
    return nullptr;
  return CSkinScrollControl::Attach(handle);
}

LRESULT CSkinListBox::OnCtlColorListBox(HDC dc)
{
  CControlSkinData * data = GetControlData();
  if (data == nullptr)
    return CSkinScrollControl::WindowProc(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                          reinterpret_cast<LPARAM>(window));
  SetBkColor(dc, data->color1);
  SetTextColor(dc, data->color2);
  // Background and text colours come from color1 and color2, and the returned brush paints the
  // list in color1. Without control skin data the default answer is kept.
  return reinterpret_cast<LRESULT>(backgroundBrush.Get(data->color1));
}

// A new font can change the list's height: the window that holds the list's
// owner repaints where the list was.
LRESULT CSkinListBox::OnSetFont(WPARAM wParam, LPARAM lParam)
{
  RECT before = {};
  ::GetWindowRect(window, &before);
  HWND parent = GetParent(window);
  HWND holder = parent != nullptr ? GetParent(parent) : nullptr;
  LRESULT result = CSkinScrollControl::WindowProc(WM_SETFONT, wParam, lParam);
  if (holder != nullptr) {
    MapWindowPoints(nullptr, holder, reinterpret_cast<POINT *>(&before), 2);
    InvalidateRect(holder, &before, TRUE);
    UpdateWindow(holder);
  }
  return result;
}

LRESULT CSkinListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_SETFONT:
      return OnSetFont(wParam, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (IsNavigationKey(wParam, true))
        return HandleThenResync(message, wParam, lParam);
      break;
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_SELITEMRANGEEX:
    case LB_SETSEL:
    case LB_SETCURSEL:
    case LB_SELECTSTRING:
    case LB_DIR:
    case LB_SETHORIZONTALEXTENT:
    case LB_ADDFILE:
    case LB_SELITEMRANGE:
    case WM_LBUTTONDBLCLK:
      return HandleThenResync(message, wParam, lParam);
    case WM_HSCROLL:
      return HandleThenUpdate(SB_HORZ, message, wParam, lParam);
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
      return HandleThenUpdate(SB_VERT, message, wParam, lParam);
    case WM_CTLCOLORLISTBOX:
      if (reinterpret_cast<HWND>(lParam) == window)
        return OnCtlColorListBox(reinterpret_cast<HDC>(wParam));
      break;
    default:
      break;
  }
  return CSkinScrollControl::WindowProc(message, wParam, lParam);
}
