/*
 * Keeps a tree view in the skin's colours and keeps its skinned scroll bars in step with it.
 * Attaching a window and changing skin data both ask for a skin update, and WindowProc answers
 * that update by sending the colours to the control. Messages that can move the tree's content go
 * to HandleThenResync. Horizontal and vertical scroll messages go to HandleThenUpdate with their
 * one bar. All other messages pass to the scroll control base.
 */
#include "skin/ctrl/skin_tree_ctrl.h"

#include "skin/data/list_data.h"
#include "skin/wnd/skin_messages.h"

CSkinTreeCtrl::CSkinTreeCtrl(CSkinWnd * owner)
  : CSkinScrollControl(owner, SkinKindTreeView)
{
}

WNDPROC CSkinTreeCtrl::Attach(HWND handle)
{
  WNDPROC previous = CSkinScrollControl::Attach(handle);
  // Asks for a skin update, which WindowProc answers with ApplyColors once a window is attached.
  PostSkinUpdate();
  return previous;
}

CSkinData * CSkinTreeCtrl::SetSkinData(CSkinData * data)
{
  CSkinData * previous = CSkinScrollControl::SetSkinData(data);
  PostSkinUpdate();
  return previous;
}

LRESULT CSkinTreeCtrl::ApplyColors()
{
  // Returns 0 when an update arrives before a window is attached or while no skin data is set, and
  // returns 1 otherwise.
  if (skinData == nullptr || window == nullptr)
    return 0;
  // color2 is the text and color1 the background. The line colour is sent only when the data
  // really is tree data.
  SendMessageW(window, TVM_SETTEXTCOLOR, 0, LPARAM(skinData->color2));
  SendMessageW(window, TVM_SETBKCOLOR, 0, LPARAM(skinData->color1));
  if (auto * tree = dynamic_cast<CTreeCtrlSkinData *>(skinData))
    SendMessageW(window, TVM_SETLINECOLOR, 0, LPARAM(tree->lineColor));
  // Erases and repaints the whole control so the new colours show at once.
  InvalidateRect(window, nullptr, TRUE);
  return 1;
}

bool CSkinTreeCtrl::ScrollsTheTree(UINT message, WPARAM wParam)
{
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Only keys that IsNavigationKey accepts count here; other keys fall through to the base.
      return IsNavigationKey(wParam, true);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case TVM_DELETEITEM:
    case TVM_EXPAND:
    case TVM_SETINDENT:
    case TVM_SETIMAGELIST:
    case TVM_SELECTITEM:
    case TVM_SORTCHILDREN:
    case TVM_ENSUREVISIBLE:
    case TVM_SETINSERTMARK:
    case TVM_SETITEMHEIGHT:
    case TVM_INSERTITEMW:
    case TVM_SETITEMW:
      return true;
    default:
      return false;
  }
}

LRESULT CSkinTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == SkinMsgControlSkinUpdate)
    return ApplyColors();
  // Checked before the scroll cases so that clicks, navigation keys and item changes go through
  // HandleThenResync.
  if (ScrollsTheTree(message, wParam))
    return HandleThenResync(message, wParam, lParam);
  if (message == WM_HSCROLL)
    return HandleThenUpdate(SB_HORZ, message, wParam, lParam);
  if (message == WM_VSCROLL || message == WM_MOUSEWHEEL)
    return HandleThenUpdate(SB_VERT, message, wParam, lParam);
  return CSkinScrollControl::WindowProc(message, wParam, lParam);
}
