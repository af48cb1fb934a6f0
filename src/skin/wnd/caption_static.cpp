/*
 * Lays out, hit-tests and paints a static caption part of a skinned window. The part can follow
 * the window's size, contribute its shape to the window region, report a non-client hit code, and
 * draw window text, fixed text or an owner-drawn item over its picture.
 */
#include "skin/wnd/caption_static.h"

#include "skin/data/area_data.h"
#include "skin/data/skin_gdi.h"
#include "skin/data/window_data.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/wnd/skin_wnd.h"

#include <string>

const CCaptionStaticSkinData * CSkinCaptionStatic::StaticData() const
{
  return dynamic_cast<const CCaptionStaticSkinData *>(skinData);
}

void CSkinCaptionStatic::Layout(int left, int top, int right, int bottom)
{
  const CCaptionStaticSkinData * data = StaticData();
  if (data == nullptr)
    return;
  RECT design = data->rect;
  auto * frame = owner != nullptr ? dynamic_cast<const CWndSkinData *>(owner->GetSkinData()) : nullptr;
  uint32_t kind = frame != nullptr ? frame->GetKind() : 0;
  // Only frame, popup-menu and resizeable shape windows stretch their parts; for any other owner
  // the part keeps its design rectangle.
  if (kind != SkinKindFrameWnd && kind != SkinKindPopupMenu && kind != SkinKindResizeableShapeWnd) {
    rect = design;
    return;
  }
  RECT size = frame->GetFrameSize();
  // The growth is measured against the frame size. For example, a frame size with right 300 and a
  // window 400 wide gives dW 100, so a part following the right edge moves or widens by 100.
  int dW = (right - left) - size.right, dH = (bottom - top) - size.bottom;
  // Right (bottom) alone moves the part; with left (top) it stretches.
  if (data->rightFollows) {
    design.right += dW;
    if (!data->leftStays)
      design.left += dW;
  }
  if (data->bottomFollows) {
    design.bottom += dH;
    if (!data->topStays)
      design.top += dH;
  }
  rect = design;
}

// The caller owns the returned region and must delete it. Without a shaped resource, or if placing
// the shape fails, the region is the plain rectangle.
HRGN CSkinCaptionStatic::GetRegion()
{
  const CCaptionStaticSkinData * data = StaticData();
  if (data != nullptr) {
    const SkinPartResource & resource = data->GetPartResource();
    const SkinImagePart & part = data->image;
    if (resource.region != nullptr) {
      HRGN placed = SkinPlaceRegion(resource.region, part.mode, part.source.right - part.source.left,
                                    part.source.bottom - part.source.top, rect);
      if (placed != nullptr)
        return placed;
    }
  }
  return CreateRectRgnIndirect(&rect);
}

bool CSkinCaptionStatic::HitTest(int x, int y)
{
  HRGN region = GetRegion();
  bool inside = PtInRegion(region, x, y) != 0;
  DeleteObject(region);
  return inside;
}

int CSkinCaptionStatic::GetHitCode() const
{
  const CCaptionStaticSkinData * data = StaticData();
  // Values 1 and 10 make the part drag the window. Values 2 to 9 map to the frame edges and
  // corners clockwise from the left edge. Anything else, or missing data, gives 0 (HTNOWHERE).
  switch (data != nullptr ? data->textSource : 0) {
    case 1: case 10: return HTCAPTION;
    case 2: return HTLEFT;
    case 3: return HTTOPLEFT;
    case 4: return HTTOP;
    case 5: return HTTOPRIGHT;
    case 6: return HTRIGHT;
    case 7: return HTBOTTOMRIGHT;
    case 8: return HTBOTTOM;
    case 9: return HTBOTTOMLEFT;
    default: return 0;
  }
}

uint32_t CSkinCaptionStatic::GetCombineMode() const
{
  const CCaptionStaticSkinData * data = StaticData();
  // Without data the part is added to the window region (OR).
  return data != nullptr ? data->regionMode : 2;
}

void CSkinCaptionStatic::CombineRegion(HRGN windowRegion)
{
  HRGN own = GetRegion();
  switch (GetCombineMode()) {
    case 0: CombineRgn(windowRegion, windowRegion, own, RGN_AND); break;
    case 1: CombineRgn(windowRegion, windowRegion, own, RGN_DIFF); break;
    case 2: CombineRgn(windowRegion, windowRegion, own, RGN_OR); break;
    case 3: CombineRgn(windowRegion, windowRegion, own, RGN_XOR); break;
    // The whole rectangle is cut out and only the part's shape is added back, so inside the
    // rectangle only the shape remains.
    case 4: {
      HRGN whole = CreateRectRgnIndirect(&rect);
      CombineRgn(windowRegion, windowRegion, whole, RGN_DIFF);
      CombineRgn(windowRegion, windowRegion, own, RGN_OR);
      DeleteObject(whole);
      break;
    }
    default: break;
  }
  DeleteObject(own);
}

void CSkinCaptionStatic::Paint(HDC dc)
{
  const CCaptionStaticSkinData * data = StaticData();
  if (data == nullptr || owner == nullptr)
    return;
  HWND window = owner->GetHandle();
  bool rtl = SkinIsRtlWindow(window) != 0;
  HFONT font = SkinCreateFont(data->font);
  HGDIOBJ oldFont = SelectObject(dc, font);
  static const UINT vertical[] = { DT_TOP, DT_VCENTER, DT_BOTTOM };
  static const UINT horizontal[] = { DT_LEFT, DT_CENTER, DT_RIGHT };
  // An out-of-range alignment contributes 0, which is DT_TOP or DT_LEFT.
  UINT format = (data->verticalAlign < 3 ? vertical[data->verticalAlign] : 0) |
                (data->horizontalAlign < 3 ? horizontal[data->horizontalAlign] : 0) | DT_SINGLELINE;
  if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_RTLREADING)
    format |= DT_RTLREADING;
  auto drawText = [&](const wchar_t * text) {
    SkinDrawTextWithStyle(dc, data->style, rect, text, -1, format);
  };
  SkinImagePart part = data->image;
  switch (data->textSource) {
    case CCaptionStaticSkinData::WindowText: {
      wchar_t text[300] = {};
      // Up to 299 characters of the window title are drawn.
      GetWindowTextW(window, text, 300);
      SkinDrawImagePart(data->GetOwner(), dc, rect, part, 0, false, rtl);
      drawText(text);
      break;
    }
    case CCaptionStaticSkinData::OwnerDraw: {
      // The owner draws the whole part itself. No picture is drawn, and the item carries the area
      // id and the part's rectangle.
      DRAWITEMSTRUCT item = {};
      item.CtlType = ODT_STATIC;
      item.CtlID = GetAreaId();
      item.itemID = UINT(-1);
      item.itemAction = ODA_DRAWENTIRE;
      item.itemState = ODS_DEFAULT;
      item.hwndItem = window;
      item.hDC = dc;
      item.rcItem = rect;
      SendMessageW(window, WM_DRAWITEM, GetAreaId(), reinterpret_cast<LPARAM>(&item));
      break;
    }
    default: {
      SkinDrawImagePart(data->GetOwner(), dc, rect, part, 0, false, rtl);
      if (data->fixedText[0] != '\0') {
        char narrow[SkinTextSize + 1] = {};
        // Copying into a buffer one larger than the field keeps the text terminated even when the
        // field is full.
        memcpy(narrow, data->fixedText, SkinTextSize);
        wchar_t text[SkinTextSize + 1] = {};
        MultiByteToWideChar(CP_ACP, 0, narrow, -1, text, int(SkinTextSize + 1));
        drawText(text);
      }
      break;
    }
  }
  // The previous font is selected back before the created font is deleted.
  SelectObject(dc, oldFont);
  DeleteObject(font);
}
