/*
 * Areas are rectangles laid on a skinned window, painted from their area skin object. Layout moves
 * the design rectangle by how far the owner's new size differs from its skin's frame size,
 * following the anchor code; areas are only moved, never stretched. Visibility joins the shown
 * flag with a condition code on the owner window's state, and HitTest counts only visible areas.
 * Mouse events go to the owner as area messages carrying the area id and a point relative to the
 * area. Tooltip text is asked of the owner with a TTN_GETDISPINFOW-shaped structure.
 */
#include "skin/wnd/skin_area.h"

#include "skin/data/area_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/data/window_data.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/wnd/skin_messages.h"
#include "skin/wnd/skin_tooltip.h"
#include "skin/wnd/skin_wnd.h"

#include <commctrl.h>

CSkinArea::CSkinArea(int left, int top, int right, int bottom, CSkinWnd * owner, CSkinData * data)
  : shown(1), enabled(1), rect{ left, top, right, bottom }, owner(owner)
{
  CSkinObject::SetSkinData(data);
}

const CAreaSkinData * CSkinArea::AreaData() const
{
  return dynamic_cast<const CAreaSkinData *>(skinData);
}

uint32_t CSkinArea::GetAreaId() const
{
  const CAreaSkinData * data = AreaData();
  return data != nullptr ? data->areaId : 1000;
}

void CSkinArea::Paint(HDC dc)
{
  const CAreaSkinData * data = AreaData();
  if (data == nullptr)
    return;
  SkinImagePart part = data->image;
  SkinDrawImagePart(data->GetOwner(), dc, rect, part, data->color1, true, false);
}

int CSkinArea::SetEnabled(int enable)
{
  enabled = enable;
  Redraw();
  return 1;
}

void CSkinArea::Redraw()
{
  // It paints through the window DC, so rect is in window coordinates. Nothing is drawn without an
  // owner handle.
  if (owner == nullptr || owner->GetHandle() == nullptr)
    return;
  HDC dc = GetWindowDC(owner->GetHandle());
  Paint(dc);
  ReleaseDC(owner->GetHandle(), dc);
}

void CSkinArea::Notify(UINT message, int x, int y)
{
  if (owner == nullptr || owner->GetHandle() == nullptr)
    return;
  // For example, an area at 100,10 and a point 105,12 give 5,2. Each value is cut to 16 bits, so
  // points left of or above the area wrap around.
  LPARAM point = MAKELPARAM(WORD(x - rect.left), WORD(y - rect.top));
  SendMessageW(owner->GetHandle(), message, GetAreaId(), point);
}

void CSkinArea::OnMouseMove(int x, int y) { Notify(SkinMsgAreaMouseMove, x, y); }
void CSkinArea::OnLButtonDown(int x, int y) { Notify(SkinMsgAreaLButtonDown, x, y); }
void CSkinArea::OnRButtonDown(int x, int y) { Notify(SkinMsgAreaRButtonDown, x, y); }
void CSkinArea::OnLButtonUp(int x, int y) { Notify(SkinMsgAreaLButtonUp, x, y); }
void CSkinArea::OnRButtonUp(int x, int y) { Notify(SkinMsgAreaRButtonUp, x, y); }
void CSkinArea::OnLButtonDblClk(int x, int y) { Notify(SkinMsgAreaLButtonDblClk, x, y); }

int CSkinArea::OnMouseEvent(UINT message, int x, int y)
{
  switch (message) {
    case WM_MOUSEMOVE: OnMouseMove(x, y); break;
    case WM_LBUTTONDOWN: OnLButtonDown(x, y); break;
    case WM_LBUTTONUP: OnLButtonUp(x, y); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(x, y); break;
    case WM_RBUTTONDOWN: OnRButtonDown(x, y); break;
    case WM_RBUTTONUP: OnRButtonUp(x, y); break;
    default: break;
  }
  // Always 1, even for messages it ignores.
  return 1;
}

bool CSkinArea::HitTest(int x, int y)
{
  POINT point = { x, y };
  return IsVisible() && PtInRect(&rect, point);
}

bool CSkinArea::IsVisible() const
{
  if (shown == 0)
    return false;
  const CAreaSkinData * data = AreaData();
  uint32_t condition = data != nullptr ? data->visibility : 0;
  // A condition of 0, or no area data, means always visible. Codes 1 to 9 test the owner's
  // minimized, maximized, active and enabled states, and any other code hides the area.
  if (condition == 0)
    return true;
  HWND window = owner != nullptr ? owner->GetHandle() : nullptr;
  switch (condition) {
    case 1: return IsIconic(window) != 0;
    case 2: return IsIconic(window) == 0;
    case 3: return IsZoomed(window) != 0;
    case 4: return IsZoomed(window) == 0;
    case 5: return owner != nullptr && owner->IsActive();
    case 6: return owner == nullptr || !owner->IsActive();
    case 7: return IsWindowEnabled(window) != 0;
    case 8: return IsWindowEnabled(window) == 0;
    case 9: return IsZoomed(window) == 0 && IsIconic(window) == 0;
    default: return false;
  }
}

void CSkinArea::Layout(int left, int top, int right, int bottom)
{
  const CAreaSkinData * data = AreaData();
  if (data == nullptr)
    return;
  RECT design = data->rect;
  int dW = 0, dH = 0;
  if (auto * frame = owner != nullptr ? dynamic_cast<const CWndSkinData *>(owner->GetSkinData()) : nullptr) {
    uint32_t kind = frame->GetKind();
    // Only these window kinds give an offset. For any other owner dW and dH stay 0, and the design
    // rectangle is used as it is.
    if (kind == SkinKindFrameWnd || kind == SkinKindResizeableShapeWnd || kind == SkinKindPopupMenu) {
      RECT size = frame->GetFrameSize();
      dW = (right - left) - size.right;
      dH = (bottom - top) - size.bottom;
    }
  }
  // For example, a frame size of 300 by 200 and a new rectangle of 0,0,340,230 give dW 40 and dH
  // 30. Anchor 5 moves the area by 40,30, anchors 2 and 8 move it down only, and anchors 4 and 6
  // move it right only.
  switch (data->anchor) {
    case 2: case 8: OffsetRect(&design, 0, dH); break;
    case 4: case 6: OffsetRect(&design, dW, 0); break;
    case 5: OffsetRect(&design, dW, dH); break;
    default: break;
  }
  rect = design;
}

void CSkinArea::MirrorPoint(int * x) const
{
  if (owner == nullptr || !SkinIsRtlWindow(owner->GetHandle()))
    return;
  RECT window;
  GetWindowRect(owner->GetHandle(), &window);
  *x = (window.right - window.left) - *x;
}

std::wstring CSkinArea::GetTooltipText()
{
  if (owner == nullptr || owner->GetHandle() == nullptr)
    return CSkinObject::GetTooltipText();
  NMTTDISPINFOW info = {};
  SkinTooltipWindow * tooltip = SkinGetTooltipWnd();
  info.hdr.hwndFrom = tooltip != nullptr ? tooltip->GetHandle() : nullptr;
  info.hdr.idFrom = GetAreaId();
  info.hdr.code = TTN_GETDISPINFOW;
  info.uFlags = TTF_IDISHWND;
  // The owner may answer with a string resource (hinst plus the id in lpszText), a text pointer,
  // or inline szText, checked in that order.
  SendMessageW(owner->GetHandle(), SkinMsgAreaTooltipText, GetAreaId(), reinterpret_cast<LPARAM>(&info));
  if (info.hinst != nullptr) {
    wchar_t text[100] = {};
    int length = LoadStringW(info.hinst, UINT(reinterpret_cast<UINT_PTR>(info.lpszText)), text, 100);
    // Resource text is kept to 99 characters plus the terminator. A failed load falls back to the
    // object's own text.
    text[99] = L'\0';
    return length > 0 ? std::wstring(text) : CSkinObject::GetTooltipText();
  }
  if (info.lpszText != nullptr)
    return info.lpszText;
  if (info.szText[0] != L'\0')
    return std::wstring(info.szText, wcsnlen(info.szText, 80));
  return CSkinObject::GetTooltipText();
}

CSkinData * CSkinArea::GetTooltipSkinData()
{
  // The owner's own tooltip skin object wins over the area's.
  if (owner != nullptr)
    if (CSkinData * own = owner->FindChildSkinData(SkinKindTooltip, 0))
      return own;
  return CSkinObject::GetTooltipSkinData();
}
