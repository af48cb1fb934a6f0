/*
 * Skins edit and rich-edit controls on top of the scrolling base. Skin data of the rich-edit kind
 * has its first colour set as the control's own background through EM_SETBKGNDCOLOR. Other skin
 * data is coloured through the owner's WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC answers. Attaching
 * and changing skin data both reapply the background. For plain edits, messages that scroll the
 * content are followed by bringing the skinned bars in line.
 */
#include "skin/ctrl/skin_rich_edit.h"

#include "skin/data/control_data.h"

#include <richedit.h>

CSkinRichEdit::CSkinRichEdit(CSkinWnd * owner)
  : CSkinScrollControl(owner, SkinKindRichEdit)
{
}

bool CSkinRichEdit::IsRichEditObject() const
{
  return skinData != nullptr && skinData->GetKind() == SkinKindRichEdit;
}

void CSkinRichEdit::ApplyRichBackground()
{
  if (IsRichEditObject())
    SendMessageW(window, EM_SETBKGNDCOLOR, 0, LPARAM(skinData->color1));
}

WNDPROC CSkinRichEdit::Attach(HWND handle)
{
  WNDPROC previous = CSkinScrollControl::Attach(handle);
  // This runs only when the base attach returned a previous window procedure, that is, when the
  // window was taken over.
  if (previous != nullptr)
    ApplyRichBackground();
  return previous;
}

// The font goes through the control base, which keeps the edit's own font
// to give back on detaching.
CSkinData * CSkinRichEdit::SetSkinData(CSkinData * data)
{
  CSkinData * previous = CSkinScrollControl::SetSkinData(data);
  // With no window attached, the data is only stored, and the font and background wait for Attach.
  if (window == nullptr)
    return previous;
  // With the font flag set the control base has lent the font already.
  CControlSkinData * control = GetControlData();
  if (control != nullptr && !control->fontFlag && control->GetFont() != nullptr)
    PostFont(window, control->GetFont(), TRUE);
  ApplyRichBackground();
  return previous;
}

HBRUSH CSkinRichEdit::OnCtlColorEdit(HDC dc)
{
  if (skinData == nullptr)
    return nullptr;
  // The first colour fills the background and the second is the text. The returned brush paints
  // the rest of the control in the same first colour.
  SetBkColor(dc, skinData->color1);
  SetTextColor(dc, skinData->color2);
  return normalBrush.Get(skinData->color1);
}

HBRUSH CSkinRichEdit::OnCtlColorStatic(HDC dc)
{
  if (skinData == nullptr)
    return nullptr;
  SetBkColor(dc, skinData->color3);
  SetTextColor(dc, skinData->color2);
  return readOnlyBrush.Get(skinData->color3);
}

bool CSkinRichEdit::ScrollsTheEdit(UINT message, WPARAM wParam)
{
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Key messages count only for the navigation keys without Page Up and Page Down.
      return IsNavigationKey(wParam, false);
    case WM_SETTEXT:
    case WM_CHAR:
    case WM_LBUTTONDBLCLK:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
      return true;
    default:
      return false;
  }
}

LRESULT CSkinRichEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // Rich-edit objects go straight to the base. The resync and bar-update steps serve only edits
  // whose skin data is of another kind.
  if (!IsRichEditObject()) {
    if (ScrollsTheEdit(message, wParam))
      return HandleThenResync(message, wParam, lParam);
    if (message == WM_HSCROLL)
      return HandleThenUpdate(SB_HORZ, message, wParam, lParam);
    if (message == WM_VSCROLL || message == WM_MOUSEWHEEL)
      return HandleThenUpdate(SB_VERT, message, wParam, lParam);
  }
  return CSkinScrollControl::WindowProc(message, wParam, lParam);
}
